// The fast paths of the correctly rounded atan and acos and their error bounds, over lanes.h's
// vectors; always inlined into files compiled per instruction-set level: call those only through
// the level table.
#ifndef PRNGCORE_EXACT_INTERNAL_ATAN_FAST_H
#define PRNGCORE_EXACT_INTERNAL_ATAN_FAST_H

#include <exactmath/internal/atan_tables.h>
#include <exactmath/internal/lanes.h>

namespace prngcore::exact {

// y = P0 + m atan(t) for t = (ah + al) / bh in [0, 1 + 2^-50], as hi + lo with err, twice its
// bound; m is +-1 or +-2 and P0 = p0h + p0l is 0, pi/2 or pi (the callers' cases below).  The
// arguments are exact (the callers' own bounds count their errors): either al = 0 and
// (ah, bh) = (x, 1) with x <= 1 or (1, x) with x > 1, or bh = 1 and ah >= 0 with |al| <= 2^-51 ah.
//
// With k the integer nearest 256 ah / bh and c = k / 256 (|t - c| <= 2^-9 + 2^-51),
//   atan t = atan c + atan d,   d = (ah + al - c bh) / (bh + c (ah + al)),   |d| <= 2^-9 (1 + 2^-41),
// and atan d = d + d^3 P(d^2), P the Taylor series -1/3 + w/5 - w^2/7 + w^3/9 - w^4/11, whose
// remainder is below |d|^13 / 13 < 2^-111.7 |d| (tools/atan_poly.sollya prints it again).
// Errors:
//  - the numerator: c bh = p + pe exactly, ah - p is exact (Sterbenz: for (x, 1), x within 2^-9
//    of c >= 2^-8 or c = 0; for (1, x), c x = c / t lies in [1/2, 2], 256 / x having rounded
//    above 1/2 where k >= 1; for bh = 1, c is exact and ah within 2^-9 of it), and the two-sum
//    exact: the numerator is exact, nh + nl with |nl| <= u |nh|.
//  - the denominator: c ah = q + qe and bh + q = s + se exactly; the low part's two roundings and
//    c al (below 2^-51) leave it within 2^-104 of itself.
//  - the quotient dh + dl, dh = nh fl(1/D) within 2.01u of d: ph + pl = dh D exactly, nh - ph
//    exact (Sterbenz); the remainder, below 3.01u |nh|, its four roundings (20 u^2 |nh|), its
//    product with fl(1/D) (6 u^2 |d|), the denominator's low part in second order (6 u^2 |d|)
//    and the denominator's own error (4 u^2): within 36 u^2 < 2^-100 of |d|.
//  - T = d^3 P: dh^3 for d^3 (dl < 2^-52 dh: 3u), the products w = dh^2, dh w, T (3u), P's
//    coefficients and Horner steps (|w P'| < 2^-19 |P|, 2u): within 8u < 2^-49 of |T|.
//  - the table: 2^-106 |atan c|, and P0's double-double 2^-106 |P0|.
//  - the sums: h1 and hi are exact fast two-sums (|P0| > |m atan c| or P0 = 0; |h1| >= |m dh|, as
//    atan c > 2^-9 >= |d| unless c = 0, and |h1| > pi/4 where P0 is not 0); lo's five small
//    terms, each below 2^-51 |hi|, add within 2^-99.7 |hi|, and m T, added last, within u |m T|.
// As |m d| <= 1.01 |hi|, |m atan c| <= 2.01 |hi| and |P0| <= 2 |hi| in every case, the error is
// below 2^-98.9 |hi| + 2^-48.9 |m T|; err is 2^-97 |hi| + 2^-47 |m T|, which leaves room for the
// callers' own 2^-101 |hi| (acos's square root).
template <int W>
PRNGCORE_EXACT_INLINE typename Lanes<W>::D atan_combined(typename Lanes<W>::D ah,
                                                         typename Lanes<W>::D al,
                                                         typename Lanes<W>::D bh,
                                                         typename Lanes<W>::D p0h,
                                                         typename Lanes<W>::D p0l,
                                                         typename Lanes<W>::D m,
                                                         typename Lanes<W>::D &lo,
                                                         typename Lanes<W>::D &err)
{
    using D = typename Lanes<W>::D;
    using I = typename Lanes<W>::I;
    namespace t = tables;
    I k;
    const D kd = round_to_whole((ah / bh) * t::kAtanSteps, k);
    const D c = kd * (1.0 / t::kAtanSteps);
    static_assert(sizeof(t::AtanRow) == 2 * sizeof(double));
    D row[2];
    gather_rows2(&t::kAtan[0].hi, k, row);
    const D tch = row[0], tcl = row[1];

    D pe;
    const D p = two_prod(c, bh, pe);
    D nl;
    const D nh = two_sum(ah - p, al - pe, nl);
    D qe;
    const D q = two_prod(c, ah, qe);
    D se;
    const D den = two_sum(bh, q, se);
    const D den_lo = (se + qe) + c * al;

    // One division: the quotient's parts both through the rounded reciprocal.
    const D rd = 1.0 / den;
    const D dh = nh * rd;
    D pl;
    const D ph = two_prod(dh, den, pl);
    const D dl = (((nh - ph) - pl) + nl - dh * den_lo) * rd;

    const D w = dh * dh;
    D poly = D{} + -1.0 / 11;
    poly = mul_add(poly, w, 1.0 / 9);
    poly = mul_add(poly, w, -1.0 / 7);
    poly = mul_add(poly, w, 1.0 / 5);
    poly = mul_add(poly, w, -1.0 / 3);
    const D mt = m * ((w * dh) * poly);

    D l1, l2;
    const D h1 = fast_two_sum(p0h, m * tch, l1);
    const D hi = fast_two_sum(h1, m * dh, l2);
    lo = (l1 + l2 + p0l + m * tcl + m * dl) + mt;
    err = 0x1p-97 * abs(hi) + 0x1p-47 * abs(mt);
    return hi;
}

// atan x for every x.  |x| in [2^-27, 2^54]: for |x| <= 1, atan |x| from (|x|, 1); above,
// pi/2 - atan(1 / |x|) from (1, |x|); the sign of x then goes to the result, atan being odd.
// Below 2^-27, atan x rounds to x: x - atan x lies in (0, x^3 / 3), below 2^-54 |x|, half the gap
// to x's lower neighbour at least, and subnormals alike.  Above 2^54 (infinities included) it
// rounds to kHalfPiHi: pi/2 - atan |x| lies in (0, 2^-54), and pi/2 - kHalfPiHi is 2^-53.9, so
// atan |x| - kHalfPiHi lies in (2^-57.4, 2^-53.9), within half the gap 2^-52 either side.  NaN
// lanes are left undecided, for the accurate path.
template <int W>
PRNGCORE_EXACT_INLINE typename Lanes<W>::D atan_fast(typename Lanes<W>::D x,
                                                     typename Lanes<W>::I &decided)
{
    using D = typename Lanes<W>::D;
    using I = typename Lanes<W>::I;
    namespace t = tables;
    const D ax = abs(x);
    const I tiny = ax < 0x1p-27, huge = ax > 0x1p54;
    decided = (ax >= 0x1p-27) & (ax <= 0x1p54);
    // Outside the range, a harmless 1 keeps the arithmetic quiet.
    const D a = select(decided, ax, D{} + 1.0);
    const I inverted = a > 1.0;
    const D one = D{} + 1.0;
    D lo, err;
    const D hi = atan_combined<W>(select(inverted, one, a), D{}, select(inverted, a, one),
                                  select(inverted, D{} + t::kHalfPiHi, D{}),
                                  select(inverted, D{} + t::kHalfPiLo, D{}),
                                  select(inverted, D{} - 1.0, one), lo, err);
    D y = round_checked(hi, lo, err, decided);
    y = select(tiny, ax, select(huge, D{} + t::kHalfPiHi, y));
    decided |= tiny | huge;
    return bits<D>(bits<I>(y) ^ (bits<I>(x) & bits<I>(-D{})));
}

// acos x for |x| <= 1: acos x = 2 atan u for x >= 0 and pi - 2 atan u for x < 0, with
// u = sqrt(N / D), N = 1 - |x| and D = 1 + |x|, u in [0, 1]; x = 1 gives u = 0 and +0, x = -1
// u = 0 and pi rounded.  N and D are exact fast two-sums (1 >= |x|), normalized.
// Errors of u = uh + ul:
//  - the quotient qh + ql, through fl(1/D) as atan_combined's: qh D = ph + pl exactly and nh - ph
//    exact (Sterbenz); the remainder's roundings, its product with fl(1/D) and dl's omission in
//    second order leave qh + ql within 32 u^2 = 2^-101 of N / D.
//  - the square root: uh^2 = s + sl exactly, qh - s exact (Sterbenz), the remainder below
//    4u qh, rounded twice (8 u^2 qh) and divided (2 u^2 uh), and the dropped second-order term of
//    the root's expansion (2 u^2 uh): within 8 u^2 = 2^-103 of u, and half the quotient's error
//    more: below 2^-101.4 |u|, and |ul| <= 2^-51 uh.
// An error eps u of u moves atan u by at most eps u / (1 + u^2) <= eps atan u, and so the result
// by at most 2^-101.4 2 atan u <= 2^-101.4 |y| (2 atan u <= pi/2 <= y for x < 0), which
// atan_combined's err leaves room for.  |x| > 1 and NaN are left undecided.
template <int W>
PRNGCORE_EXACT_INLINE typename Lanes<W>::D acos_fast(typename Lanes<W>::D x,
                                                     typename Lanes<W>::I &decided)
{
    using D = typename Lanes<W>::D;
    using I = typename Lanes<W>::I;
    namespace t = tables;
    decided = abs(x) <= 1.0;
    const D xs = select(decided, x, D{} + 0.5);
    const D a = abs(xs);
    const D one = D{} + 1.0;
    D nl, dl;
    const D nh = fast_two_sum(one, -a, nl);
    const D dh = fast_two_sum(one, a, dl);
    const D rq = 1.0 / dh;
    const D qh = nh * rq;
    D pl;
    const D ph = two_prod(qh, dh, pl);
    const D ql = (((nh - ph) - pl) + nl - qh * dl) * rq;
    const D uh = square_root(qh);
    D sl;
    const D s = two_prod(uh, uh, sl);
    // uh = 0 (x = 1) leaves the remainder 0: any divisor but 0 gives ul = 0.
    const D ul = (((qh - s) - sl) + ql) / (select(uh == 0.0, one, uh) * 2.0);
    const I negative = xs < 0.0;
    D lo, err;
    const D hi = atan_combined<W>(uh, ul, one, select(negative, D{} + t::kPiHi, D{}),
                                  select(negative, D{} + t::kPiLo, D{}),
                                  select(negative, D{} - 2.0, D{} + 2.0), lo, err);
    return round_checked(hi, lo, err, decided);
}

}  // namespace prngcore::exact

#endif  // PRNGCORE_EXACT_INTERNAL_ATAN_FAST_H
