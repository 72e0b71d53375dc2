/* The discrete samplers of the Generator (binomial, geometric, negative_binomial, multinomial)
 * for C and C++, included by <prngcore/samplers.h>; link prngcore::samplers.  Each value is a
 * whole number in a double (the Python layer converts to int64), from IEEE operations and the
 * correctly rounded functions of <prngcore/exact_math.h> alone, the same on every machine.  A
 * refused parameter gives NaN without drawing. */
#ifndef PRNGCORE_SAMPLERS_DISCRETE_H
#define PRNGCORE_SAMPLERS_DISCRETE_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

/* Binomial(n, p), n >= 0, 0 <= p <= 1 (NaN else).  With q = min(p, 1 - p) (p > 1/2: n minus
 * the deviate of 1 - p) and u = (x >> 11) 2^-53 of each 64-bit draw x: n = 0, p = 0 and p = 1
 * draw nothing; n q < 30, inversion (one draw u, the least k with u < C_k = f_0 + ... + f_k
 * summed in order, f_0 = exp(n log1p(-q)), f_k = f_(k-1) (r ((n + 1 - k) / k)), r = q / (1 - q),
 * k <= n and f_k > 0; a new draw should u reach the last C_k); n q >= 30, Hormann's BTRD (one
 * draw, a second outside its
 * triangle, from the start when refused).  n above 2^53 is taken as its nearest double, and
 * the deviates there are whole doubles (multiples of their spacing).
 * _fill computes the setup once: the values, draws and final state of count single calls.
 * _of takes the caller's 64-bit draws, next(context) each (for the C++ distribution). */
double prngcore_binomial(uint64_t *mt, int *mti, int64_t n, double p);
void prngcore_binomial_fill(uint64_t *mt, int *mti, int64_t n, double p, double *x, long count);
double prngcore_binomial_of(uint64_t (*next)(void *context), void *context, int64_t n, double p);

/* Geometric(p), 0 < p <= 1: floor(log(1 - u) / log1p(-p)) + 1, u = (x >> 11) 2^-53 of one draw
 * x, trials to the first success (k >= 1); p = 1 gives 1; values from 2^63 up are 2^63.  _of:
 * the n values of the n given draws, those _fill writes when they are the state's next. */
double prngcore_geometric(uint64_t *mt, int *mti, double p);
void prngcore_geometric_fill(uint64_t *mt, int *mti, double p, double *x, long n);
void prngcore_geometric_of(const uint64_t *draws, double p, double *x, long n);

/* Negative binomial(n, p), n > 0, 0 < p <= 1: Poisson deviates of means lam = g ((1 - p) / p),
 * a block of 256 values at a time: the block's gammas g by prngcore_standard_gamma_fill (their
 * draws first), then each one's deviate in turn, by inversion below 10, Hormann's PTRS from 10
 * below 2^40 (two draws a candidate), prngcore_poisson's from 2^40 up.  Every mean is taken
 * (a NaN one, g = 0 with 1 / p infinite or g infinite with p = 1, gives NaN without drawing).
 * A single value is a fill of one; a fill cut into pieces of multiples of 256 equals the whole. */
double prngcore_negative_binomial(uint64_t *mt, int *mti, double n, double p);
void prngcore_negative_binomial_fill(uint64_t *mt, int *mti, double n, double p, double *x,
                                     long count);

/* count multinomial vectors of k >= 1 counts into x (count k of them), n >= 0 trials of pvals
 * pvals[0 .. k - 1], the last taken as the rest (as NumPy's): conditional binomials, x_j =
 * prngcore_binomial(m, min(1, pvals[j] / rest)) for j < k - 1 in turn, m the trials left and
 * rest = 1 - pvals[0] - ... - pvals[j - 1] (a rest <= 0 gives 1), each from its draws; once m is 0
 * the remaining counts are 0 without drawing; x_(k-1) = m.  pvals must be in [0, 1]; the
 * caller checks their sum.  A vector's values and draws do not depend on count. */
void prngcore_multinomial_fill(uint64_t *mt, int *mti, int64_t n, const double *pvals, long k,
                               int64_t *x, long count);

#ifdef __cplusplus
}
#endif

#endif /* PRNGCORE_SAMPLERS_DISCRETE_H */
