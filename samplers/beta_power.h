// Beta deviates where a shape is 1, from a power of one uniform draw: the single value and the
// fill's declaration (beta_power.cpp).  Internal; no Python.
#ifndef PRNGCORE_SAMPLERS_BETA_POWER_H
#define PRNGCORE_SAMPLERS_BETA_POWER_H

#include <prngcore/exact_math.h>

#include <cstdint>

namespace prngcore_samplers {

// beta(a, b), a or b being 1 (neither NaN), of the draw u > 0: U^(1/a) = exp(log(u) / a) for
// b = 1, else 1 - u^(1/b) = 0 - expm1(log(u) / b), exact near 0 (and +0 at u = 1).
inline double beta_power(double a, double b, double u)
{
    const double l = prngcore_log(u);
    return b == 1.0 ? prngcore_exp(l / a) : 0.0 - prngcore_expm1(l / b);
}

// n values of beta_power, one draw each (a draw of 0 taken as 2^-53 (1 + 2^-52)), exactly as
// many single values' values, draws and state; the logs and powers a block at a time in the
// level's vector kernels.
void beta_power_fill(int level, uint64_t *mt, int *mti, double a, double b, double *x, long n);

}  // namespace prngcore_samplers

#endif  // PRNGCORE_SAMPLERS_BETA_POWER_H
