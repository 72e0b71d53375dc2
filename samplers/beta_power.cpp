// The fill of beta deviates where a shape is 1 (beta_power.h): one draw a value, a block of
// draws at a time through the correctly rounded maths' vector fills.  No Python.
#include "beta_power.h"

#include "internal/draws_ahead.h"

#include <prngcore/prngcore.h>

#include <algorithm>

#if defined(__FAST_MATH__)
#error "the samplers must be built without -ffast-math: their values are part of their interface"
#endif

namespace prngcore_samplers {

namespace {

// x[i] = log(u_i) / by, or (0 - log(u_i)) / by (negate: +0 at u_i = 1, as the single value's),
// for n draws u_i (0 taken as the smallest positive draw), then
// exp or expm1 of it (Power::exp, Power::expm1), and then finish(x, m) over each block.
enum class Power { exp, expm1 };

template <class Finish>
void power_fill(int level, uint64_t *mt, int *mti, bool negate, double by, Power power,
                double *x, long n, Finish finish)
{
    constexpr double kSmallestDraw = 0x1.0000000000001p-53;
    WordsAhead ahead(mt, mti, n);
    for (long i = 0; i < n;) {
        const uint64_t *u;
        const int m = static_cast<int>(std::min<long>(ahead.ahead(u), n - i));
        double *l = x + i;
        for (int j = 0; j < m; ++j) {
            const double r = prngcore::detail::real1_of(u[j]);
            l[j] = r == 0.0 ? kSmallestDraw : r;
        }
        ahead.skip(m);
        prngcore_log_n_at(level, l, l, m);
        for (int j = 0; j < m; ++j)
            l[j] = (negate ? 0.0 - l[j] : l[j]) / by;
        if (power == Power::exp)
            prngcore_exp_n_at(level, l, l, m);
        else
            prngcore_expm1_n_at(level, l, l, m);
        finish(l, m);
        i += m;
    }
}

}  // namespace

void beta_power_fill(int level, uint64_t *mt, int *mti, double a, double b, double *x, long n)
{
    if (b == 1.0) {
        power_fill(level, mt, mti, false, a, Power::exp, x, n, [](double *, int) {});
        return;
    }
    power_fill(level, mt, mti, false, b, Power::expm1, x, n, [](double *l, int m) {
        for (int j = 0; j < m; ++j)
            l[j] = 0.0 - l[j];
    });
}

void f_power_fill(int level, uint64_t *mt, int *mti, double dfnum, double dfden, double *x,
                  long n)
{
    const double ratio = dfden / dfnum;
    if (dfnum == 2.0) {
        power_fill(level, mt, mti, true, dfden / 2.0, Power::expm1, x, n, [=](double *l, int m) {
            for (int j = 0; j < m; ++j)
                l[j] = l[j] * ratio;
        });
        return;
    }
    power_fill(level, mt, mti, true, dfnum / 2.0, Power::expm1, x, n, [=](double *l, int m) {
        for (int j = 0; j < m; ++j)
            l[j] = ratio / l[j];
    });
}

}  // namespace prngcore_samplers
