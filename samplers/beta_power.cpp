// The fills of beta and F deviates where a shape is 1 (beta_power.h): one draw a value, through
// the exponentials' fill and the correctly rounded maths' vector fills.  No Python.
#include "beta_power.h"

#include <prngcore/prngcore.h>
#include <prngcore/samplers.h>

#include <algorithm>

#if defined(__FAST_MATH__)
#error "the samplers must be built without -ffast-math: their values are part of their interface"
#endif

namespace prngcore_samplers {

namespace {

// x[i] = P(l_i / by) for n exponential deviates e_i (prngcore_exponential_fill's), l_i = 0 - e_i
// (negate) or e_i, P exp or expm1, then finish(x, m) over each block.
enum class Power { exp, expm1 };

template <class Finish>
void power_fill(int level, uint64_t *mt, int *mti, bool negate, double by, Power power,
                double *x, long n, Finish finish)
{
    prngcore_exponential_fill_at(level, mt, mti, x, n);
    constexpr long kChunk = 512;
    for (long i = 0; i < n; i += kChunk) {
        const long m = std::min(kChunk, n - i);
        double *l = x + i;
        for (long j = 0; j < m; ++j)
            l[j] = (negate ? 0.0 - l[j] : l[j]) / by;
        if (power == Power::exp)
            prngcore_exp_n_at(level, l, l, m);
        else
            prngcore_expm1_n_at(level, l, l, m);
        finish(l, static_cast<int>(m));
    }
}

}  // namespace

void beta_power_fill(int level, uint64_t *mt, int *mti, double a, double b, double *x, long n)
{
    if (b == 1.0) {
        power_fill(level, mt, mti, true, a, Power::exp, x, n, [](double *, int) {});
        return;
    }
    power_fill(level, mt, mti, true, b, Power::expm1, x, n, [](double *l, int m) {
        for (int j = 0; j < m; ++j)
            l[j] = 0.0 - l[j];
    });
}

void f_power_fill(int level, uint64_t *mt, int *mti, double dfnum, double dfden, double *x,
                  long n)
{
    const double ratio = dfden / dfnum;
    if (dfnum == 2.0) {
        power_fill(level, mt, mti, false, dfden / 2.0, Power::expm1, x, n, [=](double *l, int m) {
            for (int j = 0; j < m; ++j)
                l[j] = l[j] * ratio;
        });
        return;
    }
    power_fill(level, mt, mti, false, dfnum / 2.0, Power::expm1, x, n, [=](double *l, int m) {
        for (int j = 0; j < m; ++j)
            l[j] = ratio / l[j];
    });
}

}  // namespace prngcore_samplers
