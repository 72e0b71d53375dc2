// The long argument reduction of the trigonometric fast paths, for |x| beyond their short one
// (src/trig_reduce.cpp): Payne and Hanek's, by integer products with 2/pi's bits.  For the fast
// paths and the tests; never installed.  No state; any thread.
#ifndef PRNGCORE_EXACT_INTERNAL_TRIG_REDUCE_H
#define PRNGCORE_EXACT_INTERNAL_TRIG_REDUCE_H

#include <cstdint>

namespace prngcore::exact {

// Where the fast paths' short reduction (Cody and Waite's, trig_fast.h) ends: |x| <= 2^14.
constexpr double kShortReductionLimit = 0x1p14;

// Twice the bound on |rh + rl - r| that reduce_long proves, absolute, beside a relative part
// of 2^-101 |r| that the fast paths' own bounds hold (trig_fast.h).
constexpr double kLongReductionError = 0x1p-136;

// For finite ax > 2^14: ax = (k + f) pi/128 with k whole and |f| <= 1/2; returns k mod 256 and
// r = f pi/128 as rh + rl, |rl| <= 2^-52 |rh|.  Returns -1 (leaving rh, rl zero) where |f| is
// below 2^-120, which no double is known to reach: the caller then takes the accurate path.
// The same bits on every level and processor: integer arithmetic and exact double operations,
// in one translation unit compiled once.
int reduce_long(double ax, double &rh, double &rl);

}  // namespace prngcore::exact

#endif  // PRNGCORE_EXACT_INTERNAL_TRIG_REDUCE_H
