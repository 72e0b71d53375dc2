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

void beta_power_fill(int level, uint64_t *mt, int *mti, double a, double b, double *x, long n)
{
    constexpr double kSmallestDraw = 0x1.0000000000001p-53;
    const double by = b == 1.0 ? a : b;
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
            l[j] = l[j] / by;
        if (b == 1.0) {
            prngcore_exp_n_at(level, l, l, m);
        } else {
            prngcore_expm1_n_at(level, l, l, m);
            for (int j = 0; j < m; ++j)
                l[j] = 0.0 - l[j];
        }
        i += m;
    }
}

}  // namespace prngcore_samplers
