// The first stage of the one-value log1p: log_first.h's evaluation in doubles at a reduction of
// 1 + x like log1p_fast.h's, tried before its double-double path; always inlined into files
// compiled per instruction-set level (call those only through the level table).  Round-to-nearest
// only, as log_first.
#ifndef PRNGCORE_EXACT_INTERNAL_LOG1P_FIRST_H
#define PRNGCORE_EXACT_INTERNAL_LOG1P_FIRST_H

#include <exactmath/internal/lanes.h>
#include <exactmath/internal/log1p_fast.h>
#include <exactmath/internal/log_first.h>
#include <exactmath/internal/tables.h>

namespace prngcore::exact {

// log1p x for -1 < x < inf, |x| >= 2^-54, in doubles; decided false elsewhere (the later stages
// give x itself below 2^-54 and the special values), and where the bound does not decide.
// 1 + x = sh + sl exactly, and z = (m + t) r - 1 as in log1p_fast_inner, t = sl 2^-e exact, but
// with one two-sum: zh + zl = (p - 1) + (q + pe) exactly, q = t r rounded (within
// u |q| + 2^-1075, |q| <= 2^-53) and q + pe rounded (within u 2^-52, |pe| <= 2^-53): z within
// 2^-104.4 of its value, and exact where L = 0 (q exact, pe = 0).  |zh| <= 2^-8 + 2^-52,
// |zl| <= u |zh|, and log(1 + z) within 1.004 2^-104.4 of its value at the exact z where
// L != 0.  log_first_of_reduced's proof holds (log_first.h) with that term added to A, over
// 0.346, and to D (2 A 710 < 2^-80 and 2 D < 2^-80 still; tools/log_exp_first.sollya), and in
// its case C (L = 0, E = 0) with zl != 0: the terms e1, l_lo and E kLn2MidLo are 0, zl - zl zh
// is below 2^-52.9 |zh| and rounds within 2^-106 |zh|, and t's sum rounds within u |t| (in B)
// and 2^-105.9 |zh|, below the constant 2^-80 for |zh| <= 2^-8; d1's |zl| zh^2 <= u zh^2 as
// there.  So err = 2^-49 z2 + 2^-80 bounds it twice over, as for log.
PRNGCORE_EXACT_INLINE double log1p_first(double x, bool &decided)
{
    using D = Lanes<1>::D;
    using U = Lanes<1>::U;
    namespace t = tables;
    const double ax = __builtin_fabs(x);
    if (!(x > -1.0 && ax >= kLog1pTiny && ax <= 0x1.fffffffffffffp+1023)) [[unlikely]] {
        decided = false;
        return x;
    }
    constexpr uint64_t kOne = 0x3ff0000000000000, kMantissa = 0x000fffffffffffff;
    D sl;
    const D sh = two_sum(D{} + 1.0, D{x}, sl);
    const U sb = bits<U>(sh);
    const t::LogFirstRow &row = t::kLogFirst[(sb[0] >> 44) & (t::kLogBuckets - 1)];
    const D m = bits<D>((sb & kMantissa) | kOne);
    const double big_e = static_cast<double>(static_cast<int>(sb[0] >> 52) - 1023) + row.halved;
    // 2^(1-e): biased exponent 2047 - (e + 1023), between 1 and 1077 (log1p_fast_inner's).
    const D t_sl = (sl * bits<D>(((U{} + 2047) - (sb >> 52)) << 52)) * 0.5;
    D pe;
    const D p = two_prod(m, D{row.r}, pe);
    D zl;
    const D zh = two_sum(p - 1.0, t_sl * row.r + pe, zl);
    return log_first_of_reduced(zh[0], zl[0], big_e, row, decided);
}

}  // namespace prngcore::exact

#endif  // PRNGCORE_EXACT_INTERNAL_LOG1P_FIRST_H
