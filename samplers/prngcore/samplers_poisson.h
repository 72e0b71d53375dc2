/* The Generator's Poisson deviates (varnel_streams.Generator.poisson), C and C++: a table of the CDF
 * for a scalar mean, a per-deviate method for arrays of means.  Included by <prngcore/samplers.h>. */
#ifndef PRNGCORE_SAMPLERS_POISSON_H
#define PRNGCORE_SAMPLERS_POISSON_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

/*
 * One Poisson deviate of mean `mean` for a scalar mean (the Generator's poisson(lam, size)).
 *
 * Below a mean of 2^20: inversion of one 64-bit draw u against a table of the CDF in units of
 * 2^-64.  With m = floor(mean), weights w_m = 1, w_(k+1) = w_k (mean / (k + 1)) up and
 * w_(k-1) = w_k (k / mean) down (each operation rounded to nearest), out to where a weight
 * falls below 2^-110 (and 2^-64 of the first one past the mode); W their sum, each side from its
 * far end inward, then the two sides.  The table runs from lo to hi, the counts about the mode
 * whose tails beyond, P_L = (sum of the weights below lo) / W and P_U (above hi), are at most
 * 2^-24; a count k != m of the table holds floor(2^64 w_k / W) units, the lower tail
 * L = ceil(2^64 P_L) units, the upper U = ceil(2^64 P_U), and the mode the rest of 2^64.  The
 * deviate is the entry into whose units u falls (u = 0 the first unit of the lower tail), found
 * through a guide of u's top bits.  In a tail's units a second draw takes the tail with
 * probability 2^64 P / units (else lo or hi), and then further draws give a count of the tail
 * conditioned on it exactly: a geometric walk outward of ratio r, the ratio of the first two
 * weights, one exact Bernoulli trial a step, accepted with the exact Bernoulli probability of
 * the weights' ratio to the walk's.  (An exact Bernoulli trial of a double probability a < 1:
 * while a < 2^-64, a draw that is not 0 says no, else a *= 2^64; then a draw d says yes where
 * d < 2^64 a.)  Each tabulated probability is within about 10^-11 of the exact one relatively,
 * plus 2^-64 absolutely (the mode: plus (hi - lo + 3) 2^-64): see README.
 *
 * From 2^20 up: prngcore_poisson_each's transformed rejection.  A mean of 0 gives 0 from one
 * draw; the mean is not checked otherwise (a negative mean gives 0, a NaN NaN, +inf +inf, each
 * from one draw).
 *
 * The table of the last mean is kept per thread: a change of mean builds it again, about 3 ns a
 * weight (some 25,000 weights at 2^20, 75 us; 46 at 3.5).  The values do not depend on it.
 */
double prngcore_poisson_table(uint64_t *mt, int *mti, double mean);

/* n deviates of prngcore_poisson_table: exactly its values, draws and final state of n calls. */
void prngcore_poisson_table_fill(uint64_t *mt, int *mti, double mean, double *x, long n);

/* The same on every instruction-set level: `level` is taken for the table's interface. */
void prngcore_poisson_table_fill_at(int level, uint64_t *mt, int *mti, double mean, double *x,
                                    long n);

/* One deviate of prngcore_poisson_table from the caller's 64-bit draws (next(context) gives each
 * in turn); the same draws give the same deviate.  next must not throw. */
double prngcore_poisson_table_of(uint64_t (*next)(void *context), void *context, double mean);

/*
 * One Poisson deviate for a mean that may change from call to call (the Generator's poisson
 * over an array of means).  Below a mean of 10: inversion of u = (d >> 11) 2^-53 of one draw d,
 * the sequential search from 0 (p = e^-mean, then p *= mean / k, F += p, the first k with
 * u < F; it also ends where p falls below 2^-60 F): probabilities are resolved to 2^-53.
 * From 10 up: Hormann's transformed rejection with squeeze (PTRS), each round two draws u, v,
 * U = (u >> 11) 2^-53 - 1/2, V = ((v >> 11) + 1/2) 2^-53, us = 1/2 - |U|, with
 * b = 0.931 + 2.53 sqrt(mean), a = -0.059 + 0.02483 b, 1/alpha = 1.1239 + 1.1328 / (b - 3.4),
 * v_r = 0.9277 - 3.6224 / (b - 2): k = floor((2a / us + b) U + mean + 0.43); k is taken where
 * us >= 0.07 and V <= v_r; the round is lost where k < 0 or (us < 0.013 and V > us); else k is
 * taken where x = V (1/alpha) / (a / us^2 + b) <= p_k = exp(log p_k) below a mean of 2^16,
 * where log(x) <= log p_k from 2^16 up; log p_k by the deviance and Stirling's series (about
 * 10^-14 absolutely).  About 2.2 draws a deviate from 10 up.
 * A mean of 0 or below gives 0 from one draw, a NaN NaN, +inf +inf.
 */
double prngcore_poisson_each(uint64_t *mt, int *mti, double mean);

/* n deviates of prngcore_poisson_each, x[i] of mean means[i]: exactly its values, draws and final
 * state of n calls. */
void prngcore_poisson_each_fill(uint64_t *mt, int *mti, const double *means, double *x, long n);

/* prngcore_poisson_each from the caller's draws. */
double prngcore_poisson_each_of(uint64_t (*next)(void *context), void *context, double mean);

#ifdef __cplusplus
}
#endif

#endif /* PRNGCORE_SAMPLERS_POISSON_H */
