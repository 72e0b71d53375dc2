// The first stage of the one-value expm1: exp_first.h's evaluation in doubles, less 1, tried
// before expm1_fast.h's double-double path; always inlined into files compiled per
// instruction-set level (call those only through the level table).  Round-to-nearest only, as
// exp_first.
#ifndef PRNGCORE_EXACT_INTERNAL_EXPM1_FIRST_H
#define PRNGCORE_EXACT_INTERNAL_EXPM1_FIRST_H

#include <exactmath/internal/exp_first.h>
#include <exactmath/internal/expm1_fast.h>
#include <exactmath/internal/lanes.h>

namespace prngcore::exact {

// expm1 x for 2^-54 <= |x|, -38 <= x <= 708, in doubles; decided false elsewhere (the later
// stages give x itself, -1 and the special values) and where the bound does not decide.  With
// exp_first_parts (exp_first.h: e^x = 2^K (th + lo + e1), K = k >> 7, |e1| < 2^-60.45 th fused,
// 2^-59.85 th unfused; the numbers checked by tools/log_exp_first.sollya):
//  - k = 0 (|x| <= 1.01 log 2 / 256): rh = x exactly (kd = 0), and e^x - 1 = x + tail + d with
//    |d| <= B x^2, B = 0.502 (2^-57.8 + 2^-51.99 + 2.0001 u) + 0.502 u < 2^-51.6 (exp_first's
//    terms of d, relative to rh^2, tail's rounding in them): hi = x, lo = tail, and
//    err = 2^-50 r2 is more than twice B x^2 (r2 >= x^2 (1 - u)).
//  - k != 0: S = 2^K th, exact (K >= -56 for x >= -38), S - 1 = hi0 + e0 by an exact two-sum, and
//    L = 2^K lo exact (lo is 0 or above 2^-170, its terms being multiples of that: no underflow);
//    hi = hi0, lo = e0 + L rounded, within u (|e0| + |L|) <= 2^-106 |hi| + 2^-61.49 S
//    (|lo| < 2^-8.49 th, exp_first's).  So |hi + lo - (e^x - 1)| < 2^-59.85 S + 2^-106 |hi| fused,
//    2^-59.4 S + 2^-106 |hi| unfused; |hi| < S for x > 0 and |hi| < 1 for x < 0, so
//    err = 2^-58.83 S + 2^-105 fused and 2^-58.36 S + 2^-105 unfused are more than twice that.
// Near x = +-log 2 / 256 the bound is a large part of |e^x - 1| (S / |e^x - 1| up to 2^8.54), so
// more of those arguments go on; beyond 1/2 about as few as exp's.
PRNGCORE_EXACT_INLINE double expm1_first(double x, bool &decided)
{
    if (!(x >= kExpm1MinusOne && x <= 708.0 && __builtin_fabs(x) >= kExpm1Tiny)) [[unlikely]] {
        decided = false;
        return x;
    }
    const ExpFirstParts p = exp_first_parts(x);
    double hi, lo, err;
    if (p.k == 0) {
        hi = x;
        lo = p.tail;
        err = 0x1p-50 * p.r2;
    } else {
        const double scale = exp_first_scale(p.k);
        const double s = p.th * scale;
        Lanes<1>::D e0;
        hi = two_sum(Lanes<1>::D{s}, Lanes<1>::D{-1.0}, e0)[0];
        lo = e0[0] + p.lo * scale;
        err = first_mul_add(s, kFirstFused ? 0x1.2p-59 : 0x1.9p-59, 0x1p-105);
    }
    const double below = hi + (lo - err), above = hi + (lo + err);
    decided = below == above;
    return below;
}

}  // namespace prngcore::exact

#endif  // PRNGCORE_EXACT_INTERNAL_EXPM1_FIRST_H
