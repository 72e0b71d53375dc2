// The fast path of the correctly rounded exp and its error bound, over lanes.h's vectors; always
// inlined into files compiled per instruction-set level: call those only through the level table.
#ifndef PRNGCORE_EXACT_INTERNAL_EXP_FAST_H
#define PRNGCORE_EXACT_INTERNAL_EXP_FAST_H

#include <exactmath/internal/lanes.h>
#include <exactmath/internal/tables.h>

namespace prngcore::exact {

// exp x for |x| <= 708, where e^x is a normal double.  x = k log 2 / 128 + r with k whole and
// |r| <= 1.01 log 2 / 256 < 2^-8.5; e^x = 2^(k >> 7) 2^((k & 127) / 128) e^r, the middle factor
// T from the table.  Error of hi + lo, relative to hi (in [1, 2)):
//  - r: k kLn2Step1 and k kLn2Step2 are exact (|k| < 2^17), x - k kLn2Step1 is exact (Sterbenz),
//    the two-sum with k kLn2Step2 is exact, and k kLn2Step3 and the parts' own error (2^-136 k)
//    leave r within 2^-118.
//  - e^r - 1 = r + r^2/2 + r^3 P(r), P to r^7: remainder below r^8 / 8! < 2^-83.  rh^2 is exact;
//    r^3 P(r) < 2^-28 is within 2^-50 of itself (2^-78).
//  - T as a double-double: 2^-106; the products T (e^r - 1) keep Th ph exact and round the rest
//    (below 2^-52 each) with errors below 2^-103; the sums: below 2^-100.
// So |hi + lo - e^x / 2^(k >> 7)| < 2^-77 |hi|; err is 2^-76 |hi|.  Scaling by 2^(k >> 7) is
// exact, the result being normal.
template <int W>
PRNGCORE_EXACT_INLINE typename Lanes<W>::D exp_fast(typename Lanes<W>::D x,
                                                    typename Lanes<W>::I &decided)
{
    using D = typename Lanes<W>::D;
    using I = typename Lanes<W>::I;
    namespace t = tables;
    decided = abs(x) <= 708.0;  // false for NaN
    x = select(decided, x, D{});
    I k;
    D rl;
    const D rh = cody_waite(x, t::kInvLn2Step, t::kLn2Step1, t::kLn2Step2, t::kLn2Step3, k, rl);

    D sl;
    const D sh = two_prod(rh, rh, sl);
    D poly = D{} + 1.0 / 5040;
    poly = mul_add(poly, rh, 1.0 / 720);
    poly = mul_add(poly, rh, 1.0 / 120);
    poly = mul_add(poly, rh, 1.0 / 24);
    poly = mul_add(poly, rh, 1.0 / 6);
    const D t3 = (sh * rh) * poly;
    D pl;
    const D ph = fast_two_sum(rh, sh * 0.5, pl);
    pl += rl + (sl * 0.5 + rh * rl) + t3;

    const I j = k & (t::kExpSteps - 1);
    static_assert(sizeof(t::ExpRow) == 2 * sizeof(double));
    D fields[2];
    gather_rows2(&t::kExp2[0].hi, j, fields);
    const D th = fields[0], tl = fields[1];
    D al;
    const D ah = two_prod(th, ph, al);
    D l1;
    const D hi = fast_two_sum(th, ah, l1);
    const D lo = l1 + al + tl + th * pl + tl * ph;
    const D rounded = round_checked(hi, lo, 0x1p-76 * hi, decided);
    const D scale = bits<D>(((k >> 7) + 1023) << 52);
    return rounded * scale;
}

}  // namespace prngcore::exact

#endif  // PRNGCORE_EXACT_INTERNAL_EXP_FAST_H
