// A tangent within a proved relative error, for the Poisson rejection's interval test: inline,
// portable, internal to the samplers; no Python.  Every operation is one IEEE double operation
// rounded to nearest as written (the build keeps -ffp-contract=off), so the bound holds on
// every target and level.
#ifndef PRNGCORE_SAMPLERS_BOUNDED_TAN_H
#define PRNGCORE_SAMPLERS_BOUNDED_TAN_H

#include <exactmath/internal/lanes.h>

namespace prngcore_samplers {

// bounded_tan(x) is within kBoundedTanError of tan(x), relative, for every double x in [0, pi's
// double]; it has tan(x)'s sign and is 0 at 0.  The bound, term by term:
//
// Reduction.  Below kTanQuarter, r = x.  Up to kTanThreeQuarters, tan x = -1/tan(x - pi/2);
// above, tan x = tan(x - pi).  x - C1 (C1 the double of pi/2, or of pi) is exact, x lying
// within [C1 / 2, 2 C1] (Sterbenz); subtracting C2, the double of what C1 misses, rounds once,
// within 2^-53 relative.  What C1 + C2 misses is below 1.5e-33 (3.0e-33 for pi), and the exact
// reduced argument r* is at least pi/2 - C1 = 6.1e-17 (pi - C1 = 1.2e-16) from 0, no double
// lying nearer to pi/2 (to pi) than C1: 2^-55.18 relative.  So r = r* (1 + e), |e| <= 2^-52.7,
// with |r| <= 0.7855; d log tan(r) / d log r = 2r / sin 2r <= 1.572 there, so tan r is within
// 2^-52.04 of tan r*, and so is its reciprocal.
//
// Approximation.  tan r = r P(r^2) / Q(r^2), P and Q the convergent of Lambert's continued
// fraction tan r = r / (1 - s / (3 - s / (5 - ... ))), s = r^2, cut at 17.  With f_k the true
// tails, f_k = 2k + 1 - s / f_(k+1), and g_k those of the convergent (g_8 = 17), f_k, g_k >= 2k
// for k >= 1 and s <= 1, and g_k - f_k = s (g_(k+1) - f_(k+1)) / (f_(k+1) g_(k+1)), so
// |g_0 - f_0| <= s^9 / (18 prod_(k=1..8) (2k)^2); over g_0 >= 1 - s / 2 that is at most
// 2^-56.35 relative for |r| <= 0.79 (bounded_tan.sollya prints the bound and the error itself,
// 2^-59.8).
//
// Evaluation.  s, the two Horner evaluations (integer coefficients, exact in doubles), r P and
// the quotient, r P / Q or -Q / (r P), are within 2^-50.61 of the exact rational function of
// the rounded r for 2^-55 <= |r| <= 0.79 (machine-checked: bounded_tan.gappa; the function is
// odd and its evaluation exactly so, and every nonzero r is above 6e-17).
//
// Together: 2^-50.61 + 2^-56.35 + 2^-52.04 and their products, below 2^-50.
constexpr double kBoundedTanError = 0x1p-50;

constexpr double kTanQuarter = 0.7854;        // above pi/4 and C1 / 2, so that x - C1 is exact
constexpr double kTanThreeQuarters = 2.3562;  // above 3 pi/4
// pi/2 as C1 + C2; pi's C1 and C2 are twice these, exactly.
constexpr double kHalfPiHi = 0x1.921fb54442d18p+0;
constexpr double kHalfPiLo = 0x1.1a62633145c07p-54;
static_assert(kTanQuarter >= kHalfPiHi / 2 && kTanQuarter - kHalfPiHi >= -0.7855 &&
                  kTanThreeQuarters - kHalfPiHi <= 0.7855 &&
                  kTanThreeQuarters - 2 * kHalfPiHi >= -0.7855,
              "every reduced argument lies within 0.7855 of 0");

// bounded_tan on W lanes (W = 1 for one value): always inlined, so that each level's file
// (poisson_tan_*.cpp) compiles its own copy; the same value on every level.  No branch: the
// quadrant is a coin toss.
template <int W>
PRNGCORE_EXACT_INLINE typename prngcore::exact::Lanes<W>::D
bounded_tan(typename prngcore::exact::Lanes<W>::D x)
{
    using D = typename prngcore::exact::Lanes<W>::D;
    using I = typename prngcore::exact::Lanes<W>::I;
    using prngcore::exact::select;
    const D zero = {}, one = zero + 1.0;
    const I past_quarter = x >= kTanQuarter, past_three_quarters = x > kTanThreeQuarters;
    // k times pi/2 off, k = 0, 1 or 2: k C1 and k C2 are exact, and k = 0 leaves x as it is.
    const D k = select(past_quarter, one, zero) + select(past_three_quarters, one, zero);
    const D r = (x - k * kHalfPiHi) - k * kHalfPiLo;
    const D s = r * r;
    const D p = (((s - 990.0) * s + 135135.0) * s - 4729725.0) * s + 34459425.0;
    const D q = ((((45.0 * s) - 13860.0) * s + 945945.0) * s - 16216200.0) * s + 34459425.0;
    const D n = r * p;
    // One division: -Q / (r P) in the middle, r P / Q outside.
    const I middle = past_quarter & ~past_three_quarters;
    return select(middle, -q, n) / select(middle, n, q);
}

inline double bounded_tan(double x)
{
    using D1 = prngcore::exact::Lanes<1>::D;
    return bounded_tan<1>(D1{x})[0];
}

}  // namespace prngcore_samplers

#endif  // PRNGCORE_SAMPLERS_BOUNDED_TAN_H
