// The accurate paths of the correctly rounded atan and acos (src/accurate_atan.cpp), for their
// fast paths and the tests; never installed.  No state, safe from any thread.
#ifndef PRNGCORE_EXACT_INTERNAL_ACCURATE_ATAN_H
#define PRNGCORE_EXACT_INTERNAL_ACCURATE_ATAN_H

namespace prngcore::exact {

// The double nearest atan x and acos x (ties to even), with the special values of IEEE 754 and
// C's Annex F: atan(+-0) = +-0, atan(+-inf) = +-pi/2 rounded, acos(1) = +0, acos(-1) = pi
// rounded, acos(|x| > 1) = NaN, NaN in, NaN out.  A few microseconds a call at most.
double accurate_atan(double x);
double accurate_acos(double x);

// For the tests: the function (acos if `acos`, else atan) from one working precision of 64 limbs
// bits alone (limbs 2, 4, 8 or 16); *decided says whether its error bound decided the rounding
// (special values always do).  The functions above try 2, 4, 8 and 16 limbs in turn.
double accurate_atan_at_precision(bool acos, double x, int limbs, bool *decided);

}  // namespace prngcore::exact

#endif  // PRNGCORE_EXACT_INTERNAL_ACCURATE_ATAN_H
