// The slow, exact path of the correctly rounded functions: log, exp, sin, cos and tan rounded
// correctly (to nearest, ties to even) for every double, by integer arithmetic alone, so that
// every processor, compiler and C library gives the same bits (src/accurate.cpp).  For the
// fast paths, the samplers and the tests; never installed.  No state, safe from any thread.
#ifndef PRNGCORE_EXACT_INTERNAL_ACCURATE_H
#define PRNGCORE_EXACT_INTERNAL_ACCURATE_H

namespace prngcore::exact {

// Each returns the double nearest to the exact value of the function at x (ties to even), with
// the special values of IEEE 754 and C's Annex F: log(1) = +0, log(+-0) = -inf, log(x < 0) = NaN,
// exp(-inf) = +0, exp overflowing to +inf and underflowing gradually to +0, sin and tan odd
// (+-0 kept), cos(+-0) = 1, trigonometric functions of +-inf NaN, NaN in, NaN out.  A few
// microseconds a call at most: for the arguments whose rounding a fast path cannot decide.
double accurate_log(double x);
double accurate_exp(double x);
double accurate_sin(double x);
double accurate_cos(double x);
double accurate_tan(double x);
// log1p(-1) = -inf, log1p(x < -1) = NaN, log1p(+-0) = +-0; expm1(-inf) = -1, expm1(+-0) = +-0,
// expm1 overflowing to +inf (src/accurate_log1p.cpp).
double accurate_log1p(double x);
double accurate_expm1(double x);

// For the tests: f(x) from one working precision of 64 limbs bits alone (limbs 2, 4, 8 or 16),
// whether or not its error bound decides the rounding; *decided says whether it did (special
// values always do).  The functions above try 2, 4, 8 and 16 limbs in turn.
enum class AccurateFunction { log, exp, sin, cos, tan, log1p, expm1 };
double accurate_at_precision(AccurateFunction f, double x, int limbs, bool *decided);
// The same for log1p and expm1, which accurate_at_precision passes on to.
double accurate_log1p_expm1_at_precision(AccurateFunction f, double x, int limbs, bool *decided);

}  // namespace prngcore::exact

#endif  // PRNGCORE_EXACT_INTERNAL_ACCURATE_H
