// The fast path of the correctly rounded log1p and its error bound, over lanes.h's vectors; always
// inlined into files compiled per instruction-set level: call those only through the level table.
#ifndef PRNGCORE_EXACT_INTERNAL_LOG1P_FAST_H
#define PRNGCORE_EXACT_INTERNAL_LOG1P_FAST_H

#include <exactmath/internal/lanes.h>
#include <exactmath/internal/log_fast.h>
#include <exactmath/internal/tables.h>

namespace prngcore::exact {

// Below this log1p x rounds to x itself: log1p x = x - x^2/2 (1 - 2x/3 + ...) lies within
// x^2/2 (1 + |x|) < 2^-55 |x| of x, under half the gap to either neighbour of x, which is at
// least 2^-54 |x| (half a subnormal's gap, 2^-1075, is more than x^2 there).
constexpr double kLog1pTiny = 0x1p-54;

// log1p x for -1 < x < inf, |x| >= 2^-54: log_fast_normal's evaluation (log_fast.h) at
// 1 + x = sh + sl exactly (a two-sum: sh > 0 is normal, at least 2^-53, and |sl| <= 2^-53 sh).
// sh = 2^e m, and with the bucket's r, E and L as there,
//   log(1 + x) = E log 2 + L + log(1 + z),  z = (m + t) r - 1,  t = sl 2^-e,
// so x near 0 keeps every bit: sh = 1, sl = x, r = 1, z = x exactly.  z as zh + zl:
//  - t is exact: for e <= 0 a scaling up; for 1 <= e <= 53, sl is a multiple of 2^-52 (1 and x
//    are), so t one of 2^(-52-e) >= 2^-105; for e >= 54, sl is 0 or +-1 (x is a whole number)
//    and t one of 2^-e >= 2^-1023.  Computed as (sl 2^(1-e)) / 2, 2^(1-e) being normal.
//  - m r = p + pe exactly, p - 1 exact (Sterbenz) as there; q = t r is rounded, within
//    u |q| + 2^-1075 <= 2^-106 + 2^-1075 (|t| <= 2^-53, r <= 1); b + bl = (p - 1) + q and
//    zh + zl = b + (bl + pe) are exact two-sums, bl + pe within u (|bl| + |pe|) < 2^-105.99;
//    so z within 2^-104.98, and |zl| <= u |zh|.  Where L = 0 (r = 1 or 1/2) q is exact, pe = 0
//    and z exact; elsewhere |hi| >= |log(511/512)| (1 - 2^-52) > 2^-9.02 where E = 0 (the
//    buckets' ends nearest 1), |hi| > 0.33 where E != 0, and log(1 + z) moves by at most
//    2^-104.97 < 2^-95.95 |hi|.
//  - |z| <= 2^-8 + 2^-53: the table's |L| > 2 |z| holds with |z| + 2^-52 too (by a factor 1.48
//    at least), so the fast two-sums keep their order.
// With log_fast_normal's own 2^-98 |hi| + 2^-48 |T4|: below 2^-95.6 |hi| + 2^-48 |T4|, and err
// is more than twice that.  The numbers are checked by tools/log1p_expm1_bounds.sollya.
template <int W>
PRNGCORE_EXACT_INLINE typename Lanes<W>::D log1p_fast_inner(typename Lanes<W>::D x,
                                                             typename Lanes<W>::I &decided)
{
    using D = typename Lanes<W>::D;
    using I = typename Lanes<W>::I;
    using U = typename Lanes<W>::U;
    namespace t = tables;
    constexpr uint64_t kOne = 0x3ff0000000000000, kMantissa = 0x000fffffffffffff;
    constexpr uint64_t kExponentMagic = 0x4330000000000000;
    D sl;
    const D sh = two_sum(D{} + 1.0, x, sl);
    const U sb = bits<U>(sh);
    decided = ~I{};
    const I row = bits<I>((sb >> 44) & (t::kLogBuckets - 1));
    const D m = bits<D>((sb & kMantissa) | kOne);
    static_assert(sizeof(t::LogRow) == 4 * sizeof(double));
    D fields[4];
    gather_rows4(&t::kLog[0].r, row, fields);
    const D r = fields[0], l_hi = fields[1], l_lo = fields[2];
    const D big_e = (bits<D>((sb >> 52) | kExponentMagic) - (0x1p52 + 1023)) + fields[3];
    // 2^(1-e): biased exponent 2047 - (e + 1023), between 1 and 1077.
    const D t_sl = (sl * bits<D>(((U{} + 2047) - (sb >> 52)) << 52)) * 0.5;

    D pe;
    const D p = two_prod(m, r, pe);
    D bl;
    const D b = two_sum(p - 1.0, t_sl * r, bl);
    D zl;
    const D zh = two_sum(b, bl + pe, zl);
    return log_of_reduced<W>(zh, zl, big_e, l_hi, l_lo, 0x1p-94, decided);
}

// log1p x for every x: x itself below 2^-54 (so +-0 and the subnormals too); the lanes at or
// below -1, infinite or NaN are left undecided, for the accurate path's special values.
template <int W>
PRNGCORE_EXACT_INLINE typename Lanes<W>::D log1p_fast(typename Lanes<W>::D x,
                                                      typename Lanes<W>::I &decided)
{
    using D = typename Lanes<W>::D;
    using I = typename Lanes<W>::I;
    const D ax = abs(x);
    const I tiny = ax < kLog1pTiny;
    const I inside = (x > -1.0) & (ax <= 0x1.fffffffffffffp+1023) & ~tiny;
    // Outside the range, a harmless 1 keeps the arithmetic quiet.
    const D y = log1p_fast_inner<W>(select(inside, x, D{} + 1.0), decided);
    decided = (decided & inside) | tiny;
    return select(tiny, x, y);
}

}  // namespace prngcore::exact

#endif  // PRNGCORE_EXACT_INTERNAL_LOG1P_FAST_H
