/*
 * prngcore samplers: standard normal pairs, Poisson deviates, bounded integers, shuffles,
 * samples, exponential deviates and the Generator's samplers of fixed draws (uniform, normal,
 * scaled exponential, ...) drawn from a prngcore generator; the normal pairs and Poisson
 * deviates are the values of the Python module varnel's normal and poisson for the same state.
 * No Python: every function takes the generator's state from its caller, as the core's bulk
 * functions do, and leaves it exactly where as many single draws would.
 *
 * Their logarithms, exponentials, sines, cosines and tangents are the correctly rounded ones of
 * <prngcore/exact_math.h>, so every value is the same on every processor, compiler, C library
 * and instruction-set level.
 *
 * The samplers keep a small cache of values derived from the last Poisson
 * mean, one per thread, so they may be called from any thread; one generator
 * is driven by one thread at a time.
 */
#ifndef PRNGCORE_SAMPLERS_H
#define PRNGCORE_SAMPLERS_H

#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

/*
 * n pairs of independent standard normal deviates by the Box-Muller method:
 * draws 2i and 2i + 1 (genrand64_real1 values u and v) give
 * x[i] = sqrt(-2 log u) cos(2 pi v) and y[i] = sqrt(-2 log u) sin(2 pi v).
 * A radius draw u of 0 is taken as the smallest positive draw, 2^-53 (1 + 2^-52), so that
 * every value is finite (since 0.3.0; it gave an infinite radius before).  n <= 0 draws
 * nothing.
 */
void prngcore_normal_pairs(uint64_t *mt, int *mti, double *x, double *y, long n);

/*
 * One pair of prngcore_normal_pairs, exactly its draws and values for n = 1, in scalar code (for
 * one value at a time, where the vector kernels would cost several times as much), each scaled:
 * x = mean + stddev x0 and y = mean + stddev y0, or x0 and y0 themselves (-0 kept) for mean 0
 * and standard deviation 1.
 */
void prngcore_normal_pair(uint64_t *mt, int *mti, double mean, double stddev, double *x,
                          double *y);

/*
 * prngcore_normal_pairs on the best instruction-set level at or below `level` (a
 * PRNGCORE_LEVEL_ value of <prngcore/prngcore.h>) that the processor has: the same values on
 * every level; for tests and benchmarks.
 */
void prngcore_normal_pairs_at(int level, uint64_t *mt, int *mti, double *x, double *y, long n);

/*
 * One Poisson deviate of mean `mean`, as a whole number in a double: the
 * direct method (a product of uniform draws) below 12, rejection from a
 * Lorentzian from 12 up.  From a mean of 2^40 up the acceptance test's
 * exponent comes from the deviance and Stirling's correction, free of the
 * cancellation of terms of size mean log(mean) (since 0.4.0; the deviates
 * there differ from 0.3.0's, whose variance was 1.016 times the mean at 3e13
 * and 8 times at 1e16).  From 2^53 up doubles hold only some whole numbers
 * (every second from 2^53, every 16th at 1e17) and the deviates are those:
 * each is drawn with about s times the Poisson probability of its value, s
 * the spacing there, as if a Poisson deviate were rounded to the nearest
 * double (the mean kept, the variance up by about s^2 / 12).  At a power of
 * two, where the spacing doubles, the share is lopsided: 2^53 takes the
 * candidates from 2^53 - 1/2 to 2^53 + 1, 1.5 times its probability.
 * From 2^220 up to DBL_MAX every deviate is the mean itself: no candidate,
 * mean + sqrt(2 mean) tan(pi u) with the tangent below 2^54, leaves it.  Up
 * to 0.4.0 every finite mean from 2^1023 up, where 2 mean overflows, gave
 * +inf, from the draws it still took.
 *
 * The mean is not checked: a mean of 0 or below (-0.0 and -inf included)
 * gives 0, from one draw; a NaN mean gives NaN and +inf gives +inf or NaN,
 * from two draws each.  (varnel and varnel_streams refuse negative, NaN and
 * infinite means before they draw.)
 */
double prngcore_poisson(uint64_t *mt, int *mti, double mean);

/*
 * One deviate of prngcore_poisson from the caller's 64-bit draws: next(context) gives each draw in
 * turn, as many as the deviate takes, and the same draws give the same deviate (so over the
 * generator's own draws, exactly prngcore_poisson's).  For the C++ poisson_distribution over any
 * engine.  next must not throw (a C++ exception must not pass through this library).
 */
double prngcore_poisson_of(uint64_t (*next)(void *context), void *context, double mean);

/*
 * n Poisson deviates of mean `mean` into x: exactly the values, the draws
 * and the final state of n calls of prngcore_poisson.  n <= 0 draws nothing.
 */
void prngcore_poisson_fill(uint64_t *mt, int *mti, double mean, double *x, long n);

/*
 * prngcore_poisson_fill on the best instruction-set level at or below
 * `level` (a PRNGCORE_LEVEL_ value of <prngcore/prngcore.h>) that the
 * processor has: the same values on every level; for tests and benchmarks.
 */
void prngcore_poisson_fill_at(int level, uint64_t *mt, int *mti, double mean, double *x, long n);

/* The natural logarithm of the gamma function of x > 0, by Lanczos' series
 * (about 2e-10 relative), as the Poisson sampler uses it; -log(x) below
 * 2^-1017, subnormals included; +inf at +inf and at 0 (either sign).  A NaN gives NaN;
 * a negative x is outside its domain and gives NaN or an infinity. */
double prngcore_lngamma(double x);

/*
 * Integers, shuffles and samples, each from the generator's 64-bit draws (genrand64_int64):
 * the same values on every platform and level, and the values of <prngcore/integers.hpp> over
 * prngcore::mt64.  Every fill draws exactly what as many single calls draw and leaves the same
 * state; nothing is kept outside the state, so a series drawn in pieces equals the series drawn
 * at once.  n <= 0 draws nothing.
 */

/*
 * A uniform integer on [0, span], both ends included, for every span.  span = 2^64 - 1 is the
 * draw itself.  Otherwise, with r = span + 1, Lemire's multiply-and-reject: a draw x gives the
 * 128-bit product x r; its low word l is rejected, and x drawn again, while l < 2^64 mod r, and
 * the value is the high word.  One draw per candidate: a candidate is rejected with chance
 * (2^64 mod r) / 2^64, below 1/2 for every span and below 2^-54 for spans under 1000.
 */
uint64_t prngcore_bounded(uint64_t *mt, int *mti, uint64_t span);

/* n values of prngcore_bounded(span) into x. */
void prngcore_bounded_fill(uint64_t *mt, int *mti, uint64_t span, uint64_t *x, long n);

/*
 * A uniform integer on [low, high], both ends included: low + prngcore_bounded(high - low),
 * computed modulo 2^64, so the int64 and uint64 forms give the same bits for the same bounds.
 * low > high is the caller's to refuse: it gives low, and draws nothing (the fills write low
 * n times).
 */
int64_t prngcore_uniform_int64(uint64_t *mt, int *mti, int64_t low, int64_t high);
void prngcore_uniform_int64_fill(uint64_t *mt, int *mti, int64_t low, int64_t high, int64_t *x,
                                 long n);
uint64_t prngcore_uniform_uint64(uint64_t *mt, int *mti, uint64_t low, uint64_t high);
void prngcore_uniform_uint64_fill(uint64_t *mt, int *mti, uint64_t low, uint64_t high, uint64_t *x,
                                  long n);

/*
 * prngcore_bounded_fill and prngcore_uniform_int64_fill on the best instruction-set level at or
 * below `level` (a PRNGCORE_LEVEL_ value of <prngcore/prngcore.h>) that the processor has: the
 * same values and state on every level; for tests and benchmarks.
 */
void prngcore_bounded_fill_at(int level, uint64_t *mt, int *mti, uint64_t span, uint64_t *x,
                              long n);
void prngcore_uniform_int64_fill_at(int level, uint64_t *mt, int *mti, int64_t low, int64_t high,
                                    int64_t *x, long n);

/*
 * Shuffles `count` elements of `size` bytes each at `base` in place by Fisher-Yates: for
 * i = count - 1 down to 1, j = prngcore_bounded(i) and elements i and j swap.  count - 1
 * bounded draws; a count of 0 or 1 draws nothing.
 */
void prngcore_shuffle(uint64_t *mt, int *mti, void *base, size_t count, size_t size);

/* x[i] = i for i < n, then shuffled as prngcore_shuffle does. */
void prngcore_permutation(uint64_t *mt, int *mti, int64_t *x, long n);

/*
 * k distinct integers of [0, n) into out, in the order of a partial forward Fisher-Yates over
 * a = 0, ..., n - 1: for i = 0 to k - 1, j = i + prngcore_bounded(n - 1 - i), a[i] and a[j]
 * swap, and out[i] = a[i]: k bounded values.  Returns 0, or -1 having drawn nothing when k > n
 * or the working memory (at most 8 k + 256 words, or 32 k words up to 2^21) cannot be had;
 * k <= 0 returns 0.
 */
int prngcore_sample(uint64_t *mt, int *mti, uint64_t n, uint64_t *out, long k);

/*
 * A standard exponential deviate from one draw x: -log(u) for u = (x >> 11) 2^-53 + 2^-53,
 * which lies in (0, 1] and is exact, with the correctly rounded log of <prngcore/exact_math.h>.
 * Never infinite (at most 53 log 2, about 36.74); +0 when u = 1.
 */
double prngcore_exponential(uint64_t *mt, int *mti);

/* n values of prngcore_exponential into x, each draw's u and its log in one vector pass. */
void prngcore_exponential_fill(uint64_t *mt, int *mti, double *x, long n);

/*
 * prngcore_exponential_fill on the best instruction-set level at or below `level` (a
 * PRNGCORE_LEVEL_ value of <prngcore/prngcore.h>) that the processor has: the same values on
 * every level; for tests and benchmarks.
 */
void prngcore_exponential_fill_at(int level, uint64_t *mt, int *mti, double *x, long n);

/*
 * Every function here computes in round-to-nearest whatever the caller's rounding mode, and
 * leaves the caller's mode as it was.  This one gives the same to f, for the inline arithmetic of
 * <prngcore/distributions.hpp> (a scale, a conversion): f(context) in round-to-nearest, then the
 * caller's mode again.  f must not throw.
 */
void prngcore_in_round_to_nearest(void (*f)(void *), void *context);

/*
 * The samplers of the Generator methods of the same names (varnel_streams.Generator), each
 * value from a fixed number of draws and a formula of IEEE basic operations (each rounded to
 * nearest) and correctly rounded functions, computed in round-to-nearest whatever the caller's
 * mode.  A fill gives exactly the values, draws and final state of as many single calls (but for
 * the standard normals': see there), and a fill cut into pieces equals the whole.  The
 * parameters are not checked: the Generator refuses what NumPy's does before it draws.  n <= 0
 * draws nothing.  The method `random` is genrand64_real2 and genrand64_real2n of
 * <prngcore/prngcore.h>: (x >> 11) 2^-53 of one draw x, on [0, 1).
 */

/* low + (high - low) u, u = (x >> 11) 2^-53 of one draw x: on [low, high), except that the
 * rounding of the product and sum may give high itself. */
double prngcore_uniform(uint64_t *mt, int *mti, double low, double high);
void prngcore_uniform_fill(uint64_t *mt, int *mti, double low, double high, double *x, long n);

/*
 * Standard normal deviates, the Box-Muller pairs of prngcore_normal_pairs interleaved: n values
 * are x[0], y[0], x[1], y[1], ... of ceil(n / 2) pairs, two draws a pair; an odd n takes a last
 * pair and drops its y.  So a fill cut into pieces of even lengths (the last of any length)
 * equals the whole, and prngcore_standard_normal, the fill of one, takes a whole pair (two
 * draws) for its one value: n single calls are not a fill of n.
 */
double prngcore_standard_normal(uint64_t *mt, int *mti);
void prngcore_standard_normal_fill(uint64_t *mt, int *mti, double *x, long n);

/* loc + scale z, z the standard normals above, from the same draws. */
double prngcore_normal(uint64_t *mt, int *mti, double loc, double scale);
void prngcore_normal_fill(uint64_t *mt, int *mti, double loc, double scale, double *x, long n);

/* scale e, e prngcore_exponential's deviate, one draw a value (the Generator's exponential;
 * prngcore_exponential is its standard_exponential). */
double prngcore_exponential_scaled(uint64_t *mt, int *mti, double scale);
void prngcore_exponential_scaled_fill(uint64_t *mt, int *mti, double scale, double *x, long n);

/* scale sqrt(2 e), e prngcore_exponential's deviate, one draw a value: 2 e is exact and the
 * square root IEEE's, correctly rounded. */
double prngcore_rayleigh(uint64_t *mt, int *mti, double scale);
void prngcore_rayleigh_fill(uint64_t *mt, int *mti, double scale, double *x, long n);

/* From here on each NaN value (from NaN parameters, or such as inf - inf) is +qNaN without a
 * payload, the same bits on every processor. */

/* exp(mean + sigma z), z the standard normals above (the same draws and pairs): the correctly
 * rounded exponential of prngcore_normal's value. */
double prngcore_lognormal(uint64_t *mt, int *mti, double mean, double sigma);
void prngcore_lognormal_fill(uint64_t *mt, int *mti, double mean, double sigma, double *x, long n);

/* One draw a value, u = (x >> 11) 2^-53: v = 1 - 2u (u < 1/2) or 2 - 2u, exact in (0, 1], and
 * loc + scale log(v) or loc - scale log(v) respectively: within 36.04 scale of loc. */
double prngcore_laplace(uint64_t *mt, int *mti, double loc, double scale);
void prngcore_laplace_fill(uint64_t *mt, int *mti, double loc, double scale, double *x, long n);

/* One draw a value, u and v as prngcore_laplace's, t = log(2 - v) - log(v): loc - scale t
 * (u < 1/2) or loc + scale t; within 36.74 scale of loc. */
double prngcore_logistic(uint64_t *mt, int *mti, double loc, double scale);
void prngcore_logistic_fill(uint64_t *mt, int *mti, double loc, double scale, double *x, long n);

/* loc - scale log(e), e prngcore_exponential's deviate (one draw), e = 0 taken as 2^-54: from
 * loc - 3.61 scale to loc + 37.43 scale. */
double prngcore_gumbel(uint64_t *mt, int *mti, double loc, double scale);
void prngcore_gumbel_fill(uint64_t *mt, int *mti, double loc, double scale, double *x, long n);

/* exp(log(e) / a), e prngcore_exponential's deviate (one draw); a = 0 gives 0, a = +inf 1. */
double prngcore_weibull(uint64_t *mt, int *mti, double a);
void prngcore_weibull_fill(uint64_t *mt, int *mti, double a, double *x, long n);

/* exp(-e / a), e prngcore_exponential's deviate (one draw): in [0, 1]; a = +inf gives 1. */
double prngcore_power(uint64_t *mt, int *mti, double a);
void prngcore_power_fill(uint64_t *mt, int *mti, double a, double *x, long n);

/* One draw a value, w = (x >> 11) 2^-53 - 1/2 + 2^-54 (exact, never 0 or +-1/2): tan(pi w) for
 * |w| <= 1/4, else 1 / tan(pi (1/2 - |w|)) with the sign of w; finite, nonzero, symmetric. */
double prngcore_standard_cauchy(uint64_t *mt, int *mti);
void prngcore_standard_cauchy_fill(uint64_t *mt, int *mti, double *x, long n);

/* One draw a value, u = (x >> 11) 2^-53, d = right - left, c = (mode - left) / d: left +
 * d sqrt(u c) for u <= c, else right - d sqrt((1 - u) ((right - mode) / d)), kept in [left,
 * right]; in halves where d overflows, so finite bounds give finite values. */
double prngcore_triangular(uint64_t *mt, int *mti, double left, double mode, double right);
void prngcore_triangular_fill(uint64_t *mt, int *mti, double left, double mode, double right,
                              double *x, long n);

/* expm1(e / a), e prngcore_exponential's deviate (one draw): the Lomax (Pareto II) law, in
 * [0, +inf]; a = +inf gives 0. */
double prngcore_pareto(uint64_t *mt, int *mti, double a);
void prngcore_pareto_fill(uint64_t *mt, int *mti, double a, double *x, long n);

/* The Wald (inverse Gaussian) law by Michael, Schucany and Haas (1976), three draws a value in
 * this order: z = prngcore_standard_normal (a whole pair, two draws), then u, genrand64_real2
 * (one).  c = (mean / scale) z^2, g = (2 / (sqrt(c) + sqrt(c + 4)))^2: mean g when
 * u (1 + g) <= 1, else mean / g; scale = +inf gives mean, mean = +inf NaN.  n single calls are
 * the fill. */
double prngcore_wald(uint64_t *mt, int *mti, double mean, double scale);
void prngcore_wald_fill(uint64_t *mt, int *mti, double mean, double scale, double *x, long n);

/* The von Mises law on [-pi, pi), P = 2 pi rounded, u = genrand64_real2's: NaN mu or kappa, or
 * infinite mu, give NaN and draw nothing; kappa < 1e-8: pi (2u - 1), one draw; else m, the exact
 * remainder of mu by P in [-pi, pi), and for kappa > 1e6 m + z / sqrt(kappa), z of
 * prngcore_standard_normal (two draws), wrapped; otherwise Best and Fisher (1979), candidates of
 * two draws u1, u2 (z = cos(pi u1), f = (s z + 1) / (s + z), c = kappa (s - f), accepted if
 * c (2 - c) > u2 or log(c / u2) + 1 - c >= 0), then one draw u3: m -+ acos(f) for u3 < 1/2 or
 * not, wrapped.  n single calls are the fill. */
double prngcore_vonmises(uint64_t *mt, int *mti, double mu, double kappa);
void prngcore_vonmises_fill(uint64_t *mt, int *mti, double mu, double kappa, double *x, long n);

/* Noncentral chi-square: NaN df or nonc give NaN, nonc = +inf +inf, drawing nothing; nonc = 0
 * is prngcore_chisquare(df); df > 1: c + (z + sqrt(nonc))^2, c = prngcore_chisquare(df - 1)
 * (its draws first), then z = prngcore_standard_normal (two draws); df <= 1: the Poisson
 * mixture prngcore_chisquare(df + 2 i), i = prngcore_poisson(nonc / 2) (its draws first). */
double prngcore_noncentral_chisquare(uint64_t *mt, int *mti, double df, double nonc);
void prngcore_noncentral_chisquare_fill(uint64_t *mt, int *mti, double df, double nonc, double *x,
                                        long n);

/* Noncentral F: (X dfden) / (Y dfnum), X = prngcore_noncentral_chisquare(dfnum, nonc) then
 * Y = prngcore_chisquare(dfden), from their draws in that order; an infinite df gives NaN. */
double prngcore_noncentral_f(uint64_t *mt, int *mti, double dfnum, double dfden, double nonc);
void prngcore_noncentral_f_fill(uint64_t *mt, int *mti, double dfnum, double dfden, double nonc,
                                double *x, long n);

/*
 * The gamma family, each value from a varying number of genrand64_real1 draws (u below) and
 * IEEE basic operations, sqrt and the correctly rounded log and exp; the parameters are not
 * checked.  Every fill gives exactly the values, draws and final state of as many single calls;
 * the _at forms run on the best level at or below `level` (the same values on every level).
 *
 * Standard gamma of shape a: NaN, +inf and 0 give themselves and draw nothing; a = 1 is
 * prngcore_exponential (one draw).  Otherwise Marsaglia and Tsang (2000) at b = a (a > 1) or
 * b = a + 1 (a < 1), with d = b - 1/3 and c = 1 / (3 sqrt(d)): candidates of 3 draws r, t, u
 * (a < 1: 4 draws r, t, u, w), each the same whichever value it serves, until one is accepted:
 * x = sqrt(-2 log r) cos(2 pi t), Box-Muller's x of prngcore_normal_pairs for the pair (r, t);
 * rejected if 1 + c x <= 0; v = (1 + c x)^3; accepted if u < 1 - 0.0331 x^4 or
 * log(u) < x^2 / 2 + d (1 - v + log v); the value d v, and for a < 1 (d v) exp(log(w) / a).
 * A draw u or w of exactly 0 enters a logarithm as 2^-53 (1 + 2^-52), as a radius draw does.
 */
double prngcore_standard_gamma(uint64_t *mt, int *mti, double shape);
void prngcore_standard_gamma_fill(uint64_t *mt, int *mti, double shape, double *x, long n);
void prngcore_standard_gamma_fill_at(int level, uint64_t *mt, int *mti, double shape, double *x,
                                     long n);

/* scale g, g the standard gamma of shape `shape`, from its draws. */
double prngcore_gamma(uint64_t *mt, int *mti, double shape, double scale);
void prngcore_gamma_fill(uint64_t *mt, int *mti, double shape, double scale, double *x, long n);
void prngcore_gamma_fill_at(int level, uint64_t *mt, int *mti, double shape, double scale,
                            double *x, long n);

/* 2 g, g the standard gamma of shape df / 2. */
double prngcore_chisquare(uint64_t *mt, int *mti, double df);
void prngcore_chisquare_fill(uint64_t *mt, int *mti, double df, double *x, long n);
void prngcore_chisquare_fill_at(int level, uint64_t *mt, int *mti, double df, double *x, long n);

/*
 * Student's t: y / sqrt(2 g / df), g the standard gamma of shape df / 2 by the candidates above
 * (shape 1, df = 2, too) and y = sqrt(-2 log r) sin(2 pi t), the Box-Muller sine of its accepted
 * candidate (independent of the candidate's cosine and u, so of g): no draws of its own.  A NaN
 * df gives NaN and df = +inf NaN (as NumPy's), drawing nothing.
 */
double prngcore_standard_t(uint64_t *mt, int *mti, double df);
void prngcore_standard_t_fill(uint64_t *mt, int *mti, double df, double *x, long n);
void prngcore_standard_t_fill_at(int level, uint64_t *mt, int *mti, double df, double *x, long n);

/*
 * Beta: a or b NaN gives NaN, drawing nothing.  a <= 1 and b <= 1: Johnk's method, candidates
 * of 2 draws U, V, lx = log(U) / a, ly = log(V) / b, accepted when exp(lx) + exp(ly) <= 1; the
 * value exp(lx) / (exp(lx) + exp(ly)), or, where either is below 2^-1022, X / (X + Y) with
 * X = exp(lx - m), Y = exp(ly - m), m = max(lx, ly) (so a = b = 1e-300 gives 0 or 1, each half
 * the time).  Otherwise X / (X + Y) for X the standard gamma of shape a, then Y of shape b.
 */
double prngcore_beta(uint64_t *mt, int *mti, double a, double b);
void prngcore_beta_fill(uint64_t *mt, int *mti, double a, double b, double *x, long n);
void prngcore_beta_fill_at(int level, uint64_t *mt, int *mti, double a, double b, double *x,
                           long n);

/* F: (X / dfnum) / (Y / dfden), X = 2 g(dfnum / 2) then Y = 2 g(dfden / 2); NaN gives NaN. */
double prngcore_f(uint64_t *mt, int *mti, double dfnum, double dfden);
void prngcore_f_fill(uint64_t *mt, int *mti, double dfnum, double dfden, double *x, long n);
void prngcore_f_fill_at(int level, uint64_t *mt, int *mti, double dfnum, double dfden, double *x,
                        long n);

/*
 * `length` raw bytes into out: ceil(length / 8) draws (genrand64_int64), each giving its eight
 * bytes least significant first, the last cut short to length.  A length of 0 draws nothing.
 */
void prngcore_bytes(uint64_t *mt, int *mti, void *out, size_t length);

/*
 * k indices of [0, n) with replacement, index i with chance p[i] / sum(p): cdf[i] is the running
 * sum p[0] + ... + p[i] in index order, in double, divided by its last element; each index takes
 * one draw, u = (x >> 11) 2^-53 (genrand64_real2), and is the first i with cdf[i] > u, never one
 * whose weight is 0.  k draws.  Returns 0, or -1 having drawn nothing when a weight is negative
 * or NaN, the sum is not positive and finite, n <= 0, or the working memory (n doubles) cannot be
 * had; k <= 0 returns 0.
 */
int prngcore_choice_weighted(uint64_t *mt, int *mti, const double *p, long n, int64_t *out, long k);

/*
 * k distinct indices of [0, n) without replacement, drawn successively with chances
 * proportional to the weights p (Efraimidis and Spirakis' exponential keys): each entry i, in
 * index order, takes one prngcore_exponential deviate e[i], zero weights too (n draws); its key
 * is e[i] / p[i], and out holds the k indices of positive weight with the smallest keys, in
 * increasing order of key, ties by index.  An entry whose weight is 0 is never chosen.  Returns
 * 0, or -1 having drawn nothing when a weight is negative or NaN, fewer than k weights are
 * positive, or the working memory (n doubles and as many indices) cannot be had; k <= 0
 * returns 0.
 */
int prngcore_sample_weighted(uint64_t *mt, int *mti, const double *p, long n, int64_t *out, long k);

/*
 * The same values from given draws, for engines other than the generator (the C++ distributions
 * of <prngcore/generator_distributions.hpp> call them): each `name`_of(draws, params..., x, n)
 * writes to x the n values that `name`_fill writes when draws are the state's next draws, in
 * round-to-nearest.  It reads n draws, the standard normals' and normals' 2 ceil(n / 2) (a pair
 * of draws for each two values, an odd n dropping the last pair's second).  n <= 0 reads
 * nothing.  prngcore_random_of gives genrand64_real2's values, and prngcore_exponential_of
 * prngcore_exponential's.
 */
void prngcore_random_of(const uint64_t *draws, double *x, long n);
void prngcore_uniform_of(const uint64_t *draws, double low, double high, double *x, long n);
void prngcore_standard_normal_of(const uint64_t *draws, double *x, long n);
void prngcore_normal_of(const uint64_t *draws, double loc, double scale, double *x, long n);
void prngcore_exponential_of(const uint64_t *draws, double *x, long n);
void prngcore_exponential_scaled_of(const uint64_t *draws, double scale, double *x, long n);
void prngcore_rayleigh_of(const uint64_t *draws, double scale, double *x, long n);
void prngcore_lognormal_of(const uint64_t *draws, double mean, double sigma, double *x, long n);
void prngcore_laplace_of(const uint64_t *draws, double loc, double scale, double *x, long n);
void prngcore_logistic_of(const uint64_t *draws, double loc, double scale, double *x, long n);
void prngcore_gumbel_of(const uint64_t *draws, double loc, double scale, double *x, long n);
void prngcore_weibull_of(const uint64_t *draws, double a, double *x, long n);
void prngcore_power_of(const uint64_t *draws, double a, double *x, long n);
void prngcore_triangular_of(const uint64_t *draws, double left, double mode, double right,
                            double *x, long n);
void prngcore_pareto_of(const uint64_t *draws, double a, double *x, long n);

/* Two more of the same kind for the C++ distributions of <prngcore/distributions.hpp>: e / lambda
 * at rate lambda, e prngcore_exponential's deviate (exponential_distribution's values, where
 * prngcore_exponential_scaled_of multiplies by a scale); and loc + scale z in long double, z the
 * standard normals of prngcore_standard_normal_of from the same draws (those of
 * normal_distribution<long double>). */
void prngcore_exponential_rate_of(const uint64_t *draws, double lambda, double *x, long n);
void prngcore_normal_of_long_double(const uint64_t *draws, long double loc, long double scale,
                                    long double *x, long n);

/*
 * Dirichlet: n vectors of k into x (n k values, C order), each from k standard gammas g_i of
 * shapes alpha[i] in index order (prngcore_standard_gamma's values and draws) and their sum s in
 * index order: x_i = g_i / s.  Where s is 0 (every alpha 0, or every gamma underflowed): the
 * same draws spent, then stick-breaking, x_i = r prngcore_beta(alpha_i, t_i) with r the rest
 * (1 at first, then r - x_i) and t_i the sum of the alphas after i from the end; x_i = 0 for
 * alpha_i = 0, and the last positive alpha (t_i = 0) takes the rest, drawing nothing.  The
 * alphas must be >= 0, +inf or NaN (the caller refuses the others): a NaN gives NaNs and a
 * +inf 0s and NaN, as NumPy's.  k <= 0 or n <= 0 draws nothing.
 */
void prngcore_dirichlet_fill(uint64_t *mt, int *mti, const double *alpha, long k, double *x,
                             long n);

/*
 * Multivariate normal.  prngcore_multivariate_normal_factor writes A (k x k, C order) with
 * A A^T = cov, reading cov's lower triangle (svd's check reads all of it): method CHOLESKY, the
 * lower Cholesky factor column by column, each sum in increasing index order (a pivot <= 0:
 * NOT_POSITIVE_DEFINITE); EIGH or SVD, the symmetric matrix of the lower triangle diagonalised
 * by cyclic Jacobi (rows p, then columns q > p, in order; a_pq skipped where
 * |a_pq| <= 2^-54 (|a_pp| + |a_qq|); theta = (a_qq - a_pp) / (2 a_pq), t = sign(theta) /
 * (|theta| + sqrt(theta^2 + 1)) (1 / (2 theta) above 2^500), c = 1 / sqrt(t^2 + 1), s = t c;
 * ending after a sweep that rotates nothing, or 100 sweeps), A = V sqrt(|lambda|) as NumPy's.
 * NOT_PSD: EIGH where an eigenvalue is below -tol; SVD where an element of A A^T differs from
 * cov's by more than tol + tol |cov|.  SVD of a NaN: NOT_CONVERGED.  work holds k k doubles.
 * prngcore_multivariate_normal_fill: n k standard normals (prngcore_standard_normal_fill) into
 * x, each vector z then x_i = mean_i + sum_j A_ij z_j, the sum in increasing j; work holds k.
 */
enum {
    PRNGCORE_MVN_SVD = 0,
    PRNGCORE_MVN_EIGH = 1,
    PRNGCORE_MVN_CHOLESKY = 2,
    PRNGCORE_MVN_VALID = 0,
    PRNGCORE_MVN_NOT_PSD = 1,
    PRNGCORE_MVN_NOT_POSITIVE_DEFINITE = 2,
    PRNGCORE_MVN_NOT_CONVERGED = 3
};
int prngcore_multivariate_normal_factor(const double *cov, long k, int method, double tol,
                                        double *A, double *work);
void prngcore_multivariate_normal_fill(uint64_t *mt, int *mti, const double *mean,
                                       const double *A, long k, double *x, double *work, long n);

#ifdef __cplusplus
}
#endif

/* The per-value samplers from a caller's draws, and more `_of` forms. */
#include <prngcore/samplers_from.h>
/* The counting laws: hypergeometric, multivariate hypergeometric, logarithmic series, Zipf. */
#include <prngcore/samplers_counting.h>
/* The Generator's Poisson: a CDF table for a scalar mean, PTRS over arrays of means. */
#include <prngcore/samplers_poisson.h>
/* binomial, negative binomial, geometric, multinomial. */
#include <prngcore/samplers_discrete.h>

#endif /* PRNGCORE_SAMPLERS_H */
