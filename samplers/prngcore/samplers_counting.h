/*
 * prngcore samplers of counting laws, included by <prngcore/samplers.h>: the hypergeometric,
 * the multivariate hypergeometric (NumPy's 'marginals' and 'count'), the logarithmic series and
 * Zipf's law, each from the generator's 64-bit draws x, with unit = (x >> 11) 2^-53 in [0, 1).
 * Every fill is n single calls in values, draws and final state.  The `_of` forms take the
 * draws from next(context) (which must not throw), for the C++ distributions of
 * <prngcore/counting_distributions.hpp>: the same draws give the same values.
 */
#ifndef PRNGCORE_SAMPLERS_COUNTING_H
#define PRNGCORE_SAMPLERS_COUNTING_H

#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

/*
 * Hypergeometric: the good items among nsample drawn without replacement from good + bad.
 * Taken: good, bad >= 0, good + bad <= 2^31, 0 <= nsample <= good + bad; else -1, drawing
 * nothing.  Reduced to K, the minority colour's count in m = min(nsample, N - nsample) items
 * (N = good + bad); m = 0 or a colour of none draws nothing.  Mean of K below 12: inversion from
 * 0 up, one draw (P(0) a product of at most 64 ratios, else exp of log-factorial steps, then
 * P(k + 1) = P(k) (g - k)(m - k) / ((k + 1)(b - m + k + 1))).  Else Stadlober's (1989) ratio of
 * uniforms, two draws a candidate: u = 1 - unit, v = unit - 1/2, k = floor(mean + 1/2 + s v / u)
 * with s = 2 sqrt(2/e) sqrt(var + 1/2) + 3 - 2 sqrt(3/e), taken when k <= min(m, g) and, within
 * 24 of the mode, u^2 <= P(k) / P(mode) by the product of the pmf's ratios, farther
 * 2 log u <= log(P(k) / P(mode)) by log-factorials (a table below 65, Stirling's series above;
 * about 25 |k - mode| 2^-53 in the exponent).  The whole docstring of the Generator's method
 * states it in full.
 */
int64_t prngcore_hypergeometric(uint64_t *mt, int *mti, int64_t good, int64_t bad, int64_t nsample);
void prngcore_hypergeometric_fill(uint64_t *mt, int *mti, int64_t good, int64_t bad,
                                  int64_t nsample, int64_t *x, long n);
int64_t prngcore_hypergeometric_of(uint64_t (*next)(void *context), void *context, int64_t good,
                                   int64_t bad, int64_t nsample);

/*
 * Logarithmic series, P(k) = -p^k / (k log(1 - p)), for 0 <= p < 1 (else -1, drawing nothing):
 * Kemp's (1981) method LK.  v = 1 - unit; v >= p gives 1 (one draw; p = 0 always).  Else
 * u = unit, q = -expm1(r u) with r = log1p(-p); v > q gives 1, v > q^2 2, else floor(1 +
 * log(v) / log(q)), log(q) as log1p(-exp(r u)) where exp(r u) < 1/2.
 */
int64_t prngcore_logseries(uint64_t *mt, int *mti, double p);
void prngcore_logseries_fill(uint64_t *mt, int *mti, double p, int64_t *x, long n);
int64_t prngcore_logseries_of(uint64_t (*next)(void *context), void *context, double p);

/*
 * Zipf's law P(k) = k^-a / zeta(a), conditioned on k < 2^63 as NumPy's Generator, for a > 1
 * (+inf gives 1; else -1, drawing nothing): Devroye's (1986) rejection, two draws a candidate
 * w = unit, v = unit.  With c = a - 1 and L = 63 c log 2 (1 + 2^-40): e = -log1p(-w (-expm1(-L))),
 * x = floor(exp(e / c)), taken when x < 2^63 and v x (-expm1(-c log1p(1 / x))) <=
 * -expm1(-c log 2).
 */
int64_t prngcore_zipf(uint64_t *mt, int *mti, double a);
void prngcore_zipf_fill(uint64_t *mt, int *mti, double a, int64_t *x, long n);
int64_t prngcore_zipf_of(uint64_t (*next)(void *context), void *context, double a);

/*
 * Multivariate hypergeometric: n variates of k counts each (x[i k + j], colour j of variate i)
 * of nsample items drawn without replacement from colors[0..k) (each >= 0).  Taken: 0 <=
 * nsample <= sum(colors), the sum below 2^31 for MARGINALS and below 2^63 for COUNT; else -1 and
 * nothing drawn.  MARGINALS: colour j's count is prngcore_hypergeometric(colors[j], rest_j,
 * left_j) in turn, rest_j the colours after j, left_j the items not yet counted; the last
 * colour with items takes what is left, drawing nothing.  COUNT: d = min(nsample, sum - nsample)
 * items are drawn (above sum / 2, those left behind are counted and taken from colors), one at
 * a time, each from one prngcore_bounded value (one draw a try).  Sum up to 2^22: a row of the
 * items' labels, colour j's colors[j] in index order; item i swaps place i with
 * i + prngcore_bounded(sum - 1 - i) and counts the label it brings; the swaps are undone after
 * each variate.  Larger sums: r = prngcore_bounded(remaining - 1), then the colour whose running
 * sum of remaining counts first exceeds r, whose count drops by one.  Returns 0; -2 where the
 * row's memory (COUNT) or the memo of setups (MARGINALS) cannot be had (nothing drawn).
 */
enum { PRNGCORE_MVHG_MARGINALS = 0, PRNGCORE_MVHG_COUNT = 1 };
int prngcore_multivariate_hypergeometric_fill(uint64_t *mt, int *mti, const int64_t *colors,
                                              long k, int64_t nsample, int method, int64_t *x,
                                              long n);

#ifdef __cplusplus
}
#endif

#endif /* PRNGCORE_SAMPLERS_COUNTING_H */
