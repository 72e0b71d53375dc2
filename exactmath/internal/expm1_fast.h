// The fast path of the correctly rounded expm1 and its error bound, over lanes.h's vectors; always
// inlined into files compiled per instruction-set level: call those only through the level table.
#ifndef PRNGCORE_EXACT_INTERNAL_EXPM1_FAST_H
#define PRNGCORE_EXACT_INTERNAL_EXPM1_FAST_H

#include <exactmath/internal/lanes.h>
#include <exactmath/internal/tables.h>

namespace prngcore::exact {

// Below 2^-54 expm1 x rounds to x: it lies within x^2/2 (1 + |x|) < 2^-55 |x| of x, under half
// the gap to either neighbour.  Below -38 it rounds to -1: e^x < 2^-54.8, under half the gap
// 2^-53 below 1.
constexpr double kExpm1Tiny = 0x1p-54;
constexpr double kExpm1MinusOne = -38.0;

// 1/6 = kSixthHi + kSixthLo within 2^-110.
constexpr double kSixthHi = 0x1.5555555555555p-3;
constexpr double kSixthLo = 0x1.5555555555555p-57;

// expm1 x for 2^-54 <= |x| <= 708.  As exp_fast (exp_fast.h): x = k log 2 / 128 + r, k whole,
// r = rh + rl within 2^-118 of it, |rh| <= 1.01 log 2 / 256 = rho < 2^-8.51, and
// |rl| <= u |rh| + |k kLn2Step3| <= 2^-61.4; for k = 0, rh = x and rl = 0 exactly.
// p = e^r - 1 = rh + rh^2/2 + rh^3/6 + rh^4 P(rh) + rl (1 + rh + rh^2/2), P the Taylor series
// 1/4! + ... + rh^5/9!.  Error of ph + pl, absolute:
//  - the series' remainder: below 1.001 |rh|^10 / 10! < 2^-98.4 |rh|; rl's terms dropped,
//    rl rh^3/6 and rl^2: below 2^-28 |rl|.
//  - rh^2 = sh + sl, sh rh = c + cl exactly; rh^3/6 = t3h + t3l within 2^-100 |rh| (sl rh, the
//    products by the parts of 1/6 and the sums rounded, each below 2^-103 of rh^3/6).
//  - t4 = sh^2 P: sh's rounding counted twice, sh^2's, P's coefficients and two roundings a
//    Horner step (its inner terms below 2^-10.8 of P): within 6.2 u < 2^-50.36 of itself, and
//    t4 < 2^-30.12 |rh|: below 2^-80.45 |rh|.
//  - the sums: fast two-sums, and pl's six terms, t4 last: the five before it below 2^-50 |ph|,
//    so their roundings below 2^-100 |rh|, and the last within u (|t4| + 2^-50 |ph|) < 2^-83 |rh|.
// So |ph + pl - p| < 2^-80.2 |rh| + 2^-28 |rl|.
//  - k = 0: ph + pl is expm1 x, within 2^-80.1 |ph|.
//  - k != 0 (|x| >= log 2 / 256 (1 - 2^-50) = x0): e^x - 1 = 2^K T (1 + p) - 1 for K = k >> 7 and
//    T = 2^((k & 127) / 128) from the table.  T (1 + p) as in exp_fast, within 2^-100 of it
//    beyond T's share of p's error (the table's 2^-106, the products' and sums' roundings);
//    scaled exactly by 2^K (e^x >= 2^-55: no underflow); -1 by an exact two-sum; the lower parts'
//    sum within u (u |s| + 2^-52 e^x).  With 2^K T < 1.003 e^x and r's own 2^-118:
//    below 1.003 e^x (2^-80.2 |rh| + 2^-89.4) + 2^-99.9 e^x + 2^-106 |e^x - 1|.  Relative to
//    |e^x - 1|: e^x |rh| / |e^x - 1| <= rho / (1 - e^-x0) < 1.0116 for x > 0 (rho / (e^x0 - 1)
//    for x < 0), and e^x / |e^x - 1| < 2^8.54: below 2^-79.44 of it.
// err, 2^-78 |hi|, is more than twice either bound.  The numbers are checked by
// tools/log1p_expm1_bounds.sollya.
template <int W>
PRNGCORE_EXACT_INLINE typename Lanes<W>::D expm1_fast_inner(typename Lanes<W>::D x,
                                                             typename Lanes<W>::I &decided)
{
    using D = typename Lanes<W>::D;
    using I = typename Lanes<W>::I;
    namespace t = tables;
    I k;
    D rl;
    const D rh = cody_waite(x, t::kInvLn2Step, t::kLn2Step1, t::kLn2Step2, t::kLn2Step3, k, rl);

    D sl;
    const D sh = two_prod(rh, rh, sl);
    D cl;
    const D c = two_prod(sh, rh, cl);
    D t3l;
    const D t3h = two_prod(c, D{} + kSixthHi, t3l);
    t3l += (cl + sl * rh) * kSixthHi + c * kSixthLo;
    D poly = D{} + 1.0 / 362880;
    poly = mul_add(poly, rh, 1.0 / 40320);
    poly = mul_add(poly, rh, 1.0 / 5040);
    poly = mul_add(poly, rh, 1.0 / 720);
    poly = mul_add(poly, rh, 1.0 / 120);
    poly = mul_add(poly, rh, 1.0 / 24);
    const D t4 = (sh * sh) * poly;
    D pl0, pl1;
    const D ph0 = fast_two_sum(rh, sh * 0.5, pl0);
    const D ph1 = fast_two_sum(ph0, t3h, pl1);
    const D pl2 = pl0 + pl1 + sl * 0.5 + t3l + rl * ((1.0 + rh) + sh * 0.5) + t4;
    D pl;
    const D ph = fast_two_sum(ph1, pl2, pl);

    // k != 0: 2^K T (1 + p) - 1.
    const I j = k & (t::kExpSteps - 1);
    static_assert(sizeof(t::ExpRow) == 2 * sizeof(double));
    D fields[2];
    gather_rows2(&t::kExp2[0].hi, j, fields);
    const D th = fields[0], tl = fields[1];
    D al;
    const D ah = two_prod(th, ph, al);
    D l1;
    const D a_hi = fast_two_sum(th, ah, l1);
    const D a_lo = l1 + al + tl + th * pl + tl * ph;
    const D scale = bits<D>(((k >> 7) + 1023) << 52);
    D se;
    const D s = two_sum(a_hi * scale, D{} - 1.0, se);
    D g_lo;
    const D g_hi = fast_two_sum(s, se + a_lo * scale, g_lo);

    const I small = k == 0;
    const D hi = select(small, ph, g_hi), lo = select(small, pl, g_lo);
    return round_checked(hi, lo, 0x1p-78 * abs(hi), decided);
}

// expm1 x for every x: x itself below 2^-54 in magnitude (+-0 and the subnormals too), -1 below
// -38 (-inf too); the lanes above 708 and NaN are left undecided, for the accurate path.
template <int W>
PRNGCORE_EXACT_INLINE typename Lanes<W>::D expm1_fast(typename Lanes<W>::D x,
                                                      typename Lanes<W>::I &decided)
{
    using D = typename Lanes<W>::D;
    using I = typename Lanes<W>::I;
    const D ax = abs(x);
    const I tiny = ax < kExpm1Tiny;
    const I minus_one = x < kExpm1MinusOne;
    const I inside = (ax <= 708.0) & ~tiny & ~minus_one;
    decided = ~I{};
    const D y = expm1_fast_inner<W>(select(inside, x, D{} + 1.0), decided);
    decided = (decided & inside) | tiny | minus_one;
    return select(tiny, x, select(minus_one, D{} - 1.0, y));
}

}  // namespace prngcore::exact

#endif  // PRNGCORE_EXACT_INTERNAL_EXPM1_FAST_H
