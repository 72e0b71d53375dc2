/*
 * prngcore exact maths: the natural logarithm, the exponential, sine, cosine and tangent of a
 * double (and log1p and expm1, below), correctly rounded (the exact value rounded to the nearest double, ties to even), so
 * the same on every processor, compiler, C library and instruction-set level.  They are the
 * functions the samplers use.  Special values follow IEEE 754 and C's Annex F: log(1) = +0,
 * log(+-0) = -inf, log of a negative number or NaN is NaN; exp(-inf) = 0; sin, cos and tan of
 * an infinity or NaN are NaN.  No state; safe from any thread.
 */
#ifndef PRNGCORE_EXACT_MATH_H
#define PRNGCORE_EXACT_MATH_H

#ifdef __cplusplus
extern "C" {
#endif

double prngcore_log(double x);
double prngcore_exp(double x);
double prngcore_sin(double x);
double prngcore_cos(double x);
double prngcore_tan(double x);
/* sin x and cos x in one call; s and c must not be null. */
void prngcore_sincos(double x, double *s, double *c);

/*
 * The same over arrays of n values, in vector kernels: y[i] = f(x[i]) (s[i], c[i] for sincos).
 * y (s, c) may be x itself; otherwise the arrays must not overlap.  n <= 0 does nothing.
 */
void prngcore_log_n(const double *x, double *y, long n);
void prngcore_exp_n(const double *x, double *y, long n);
void prngcore_tan_n(const double *x, double *y, long n);
void prngcore_sincos_n(const double *x, double *s, double *c, long n);

/*
 * The array forms on the best instruction-set level at or below `level` (a PRNGCORE_LEVEL_
 * value of <prngcore/prngcore.h>) that the processor has: the same values on every level; for
 * tests and benchmarks.
 */
void prngcore_log_n_at(int level, const double *x, double *y, long n);
void prngcore_exp_n_at(int level, const double *x, double *y, long n);
void prngcore_tan_n_at(int level, const double *x, double *y, long n);
void prngcore_sincos_n_at(int level, const double *x, double *s, double *c, long n);

/*
 * The arc tangent and arc cosine, correctly rounded likewise, in their single, array and
 * level forms as above: atan(+-0) = +-0, atan(+-inf) = +-pi/2 rounded, acos(1) = +0,
 * acos(-1) = pi rounded, acos of |x| > 1 or NaN is NaN.
 */
double prngcore_atan(double x);
double prngcore_acos(double x);
void prngcore_atan_n(const double *x, double *y, long n);
void prngcore_acos_n(const double *x, double *y, long n);
void prngcore_atan_n_at(int level, const double *x, double *y, long n);
void prngcore_acos_n_at(int level, const double *x, double *y, long n);

/*
 * log(1 + x) and e^x - 1, correctly rounded likewise, with their forms over arrays and at a
 * level as above.  log1p(-1) = -inf, log1p(x < -1) = NaN, log1p(+-0) = +-0,
 * log1p(+inf) = +inf; expm1(-inf) = -1, expm1(+-0) = +-0, expm1 of x above about 709.78 is +inf;
 * NaN in, NaN out.
 */
double prngcore_log1p(double x);
double prngcore_expm1(double x);
void prngcore_log1p_n(const double *x, double *y, long n);
void prngcore_expm1_n(const double *x, double *y, long n);
void prngcore_log1p_n_at(int level, const double *x, double *y, long n);
void prngcore_expm1_n_at(int level, const double *x, double *y, long n);

#ifdef __cplusplus
}
#endif

#endif /* PRNGCORE_EXACT_MATH_H */
