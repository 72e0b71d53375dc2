// Beta and F deviates where a shape is 1, from a power of one uniform draw: the single values and
// the fills' declarations (beta_power.cpp).  Internal; no Python.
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

// F(dfnum, dfden), dfnum or dfden being 2 (neither NaN), of the draw u > 0: X / Y for X of shape
// 1 and Y of shape b = dfden / 2 is U^(-1/b) - 1 = expm1(-log(u) / b), so the value is
// expm1(-log(u) / (dfden / 2)) (dfden / dfnum) for dfnum = 2, else, Y being of shape 1,
// (dfden / dfnum) / expm1(-log(u) / (dfnum / 2)) (+inf at u = 1).
inline double f_power(double dfnum, double dfden, double u)
{
    const double l = 0.0 - prngcore_log(u);
    return dfnum == 2.0 ? prngcore_expm1(l / (dfden / 2.0)) * (dfden / dfnum)
                        : (dfden / dfnum) / prngcore_expm1(l / (dfnum / 2.0));
}

// n values of f_power, as beta_power_fill's of beta_power.
void f_power_fill(int level, uint64_t *mt, int *mti, double dfnum, double dfden, double *x,
                  long n);

}  // namespace prngcore_samplers

#endif  // PRNGCORE_SAMPLERS_BETA_POWER_H
