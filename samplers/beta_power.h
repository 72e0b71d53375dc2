// Beta and F deviates where a shape is 1, from a power of one uniform draw taken through its
// exponential deviate e = -log(u) (prngcore_exponential's, of one draw): the single values and
// the fills' declarations (beta_power.cpp).  Internal; no Python.
#ifndef PRNGCORE_SAMPLERS_BETA_POWER_H
#define PRNGCORE_SAMPLERS_BETA_POWER_H

#include <prngcore/exact_math.h>

#include <cstdint>

namespace prngcore_samplers {

// beta(a, b), a or b being 1 (neither NaN), of e = -log(u): u^(1/a) = exp((0 - e) / a) for
// b = 1, else 1 - u^(1/b) = 0 - expm1((0 - e) / b), exact near 0 (and +0 at u = 1).
inline double beta_power(double a, double b, double e)
{
    const double l = 0.0 - e;
    return b == 1.0 ? prngcore_exp(l / a) : 0.0 - prngcore_expm1(l / b);
}

// n values of beta_power, one draw each, exactly as many single values' values, draws and
// state: the exponentials' fill, then the powers a block at a time in the vector fills.
void beta_power_fill(int level, uint64_t *mt, int *mti, double a, double b, double *x, long n);

// F(dfnum, dfden), dfnum or dfden being 2 (neither NaN), of e = -log(u): X / Y for X of shape 1
// and Y of shape b = dfden / 2 is u^(-1/b) - 1 = expm1(e / b), so the value is
// expm1(e / (dfden / 2)) (dfden / dfnum) for dfnum = 2, else, Y being of shape 1,
// (dfden / dfnum) / expm1(e / (dfnum / 2)) (+inf at u = 1).
inline double f_power(double dfnum, double dfden, double e)
{
    return dfnum == 2.0 ? prngcore_expm1(e / (dfden / 2.0)) * (dfden / dfnum)
                        : (dfden / dfnum) / prngcore_expm1(e / (dfnum / 2.0));
}

// n values of f_power, as beta_power_fill's of beta_power.
void f_power_fill(int level, uint64_t *mt, int *mti, double dfnum, double dfden, double *x,
                  long n);

}  // namespace prngcore_samplers

#endif  // PRNGCORE_SAMPLERS_BETA_POWER_H
