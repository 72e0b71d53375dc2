// The fast paths of the correctly rounded sin, cos and tan and their error bounds, over lanes.h's
// vectors; always inlined into files compiled per instruction-set level: call those only through
// the level table.
#ifndef PRNGCORE_EXACT_INTERNAL_TRIG_FAST_H
#define PRNGCORE_EXACT_INTERNAL_TRIG_FAST_H

#include <exactmath/internal/lanes.h>
#include <exactmath/internal/tables.h>

namespace prngcore::exact {

// sin a and cos a for |a| <= 6.29 (a little beyond 2 pi) as double-doubles with their error
// bounds, and their lanes' range.  |a| = k pi / 128 + r with k whole, 0 <= k <= 256, and
// |r| <= 1.01 pi / 256 < 2^-6.3; with S, C = sin, cos of k pi / 128 from the table,
//   sin a = S + C r + S c2 + C s3,   cos a = C - S r + C c2 - S s3,
//   c2 = cos r - 1,   s3 = sin r - r.
// Errors:
//  - r: k kPiStep1 and k kPiStep2 are exact (44 bits by 9), the first difference is exact
//    (Sterbenz) and the two-sum exact; k kPiStep3 and the parts' error (2^-151 k) leave r within
//    2^-142, which moves the results by at most that much.
//  - c2 = -rh^2/2 + c2l: rh^2 exact, c2l = -(ql/2 + rh rl) + q^2 (1/24 - q/720 + q^2/40320),
//    truncated below r^10 / 10! < 2^-85; c2l < 2^-30 is within 2^-52 of itself: 2^-82.
//  - s3 = rh q (-1/6 + q/120 - q^2/5040 + q^3/362880): remainder below |r|^11 / 11! < 2^-94 |r|,
//    and rounding, with rl's omission, within 2^-50 |s3|.
//  - the tables: 2^-106 (|S| + |C|); the products S c2h and C rh keep their high parts exact and
//    round the others (each below 2^-52 of the sum) within 2^-104 (|S| + |C r|); the two-sums
//    are exact (|S| >= sin(pi/128) > 2 |C r| unless S = 0, likewise for C) and the six low terms
//    add within 2^-100 (|S| + |C r|).
// So the bound for sin is 2^-98 (|S| + |C r| + |S|) + 2^-80 |S| + 2^-49 |C s3| + 2^-141, below
// 2^-79 (|S| + |C r|) + 2^-49 |C s3| + 2^-141, and the same for cos with S and C exchanged; err
// is twice that.
template <int W>
struct SinCosParts {
    typename Lanes<W>::D sin_hi, sin_lo, sin_err, cos_hi, cos_lo, cos_err;
    typename Lanes<W>::I in_range;
};

// One function of the pair: f = P + Q r + P c2 + Q s3, for (P, Q) = (S, C) gives sin and
// (C, -S) cos; hi + lo and twice its bound.
template <class D>
PRNGCORE_EXACT_INLINE void sincos_combine(D p, D pl, D q, D ql, D rh, D rl, D c2h, D c2l, D s3,
                                          D &hi, D &lo, D &err)
{
    D qr_lo;
    const D qr = two_prod(q, rh, qr_lo);
    D pc2_lo;
    const D pc2 = two_prod(p, c2h, pc2_lo);
    const D qs3 = q * s3;
    D l1, l2;
    const D h1 = fast_two_sum(p, qr, l1);
    hi = fast_two_sum(h1, pc2, l2);
    // Q s3 reaches 2^-21 |hi|, so lo is not within an ulp of hi; the rounding test does not need
    // it to be (err holds 2^-48 of Q s3), and tan renormalizes.
    lo = l1 + l2 + pl + (q * rl + ql * rh + qr_lo) + (pc2_lo + pl * c2h + p * c2l) + qs3;
    err = 0x1p-78 * (abs(p) + abs(qr)) + 0x1p-48 * abs(qs3) + 0x1p-140;
}

// Which of the pair to evaluate: the one-value sin and cos take one.
enum class Pair { both, sin, cos };

// kInRange: the caller knows every lane is +0 or in [2^-200, 6.29], so the checks are left out
// (in_range is then all ones) and the values are what the checks would let through.
template <int W, Pair kWhich = Pair::both, bool kInRange = false>
PRNGCORE_EXACT_INLINE SinCosParts<W> sincos_parts(typename Lanes<W>::D a)
{
    using D = typename Lanes<W>::D;
    using I = typename Lanes<W>::I;
    namespace t = tables;
    SinCosParts<W> out;
    D x = a;
    if constexpr (kInRange) {
        out.in_range = ~I{};
    } else {
        x = abs(a);
        // Below 2^-200 (but 0) the cubes would underflow: the accurate path takes those.
        out.in_range = (x <= 6.29) & ((x >= 0x1p-200) | (x == 0.0));
        x = select(out.in_range, x, D{});
    }
    I k;
    D rl;
    const D rh = cody_waite(x, t::kInvPiStep, t::kPiStep1, t::kPiStep2, t::kPiStep3, k, rl);

    D ql;
    const D q = two_prod(rh, rh, ql);
    D pc = D{} + 1.0 / 40320;
    pc = mul_add(-pc, q, 1.0 / 720);
    pc = mul_add(-pc, q, 1.0 / 24);
    const D c2h = q * -0.5;
    const D c2l = -(ql * 0.5 + rh * rl) + (q * q) * pc;
    D ps = D{} + 1.0 / 362880;
    ps = mul_add(-ps, q, 1.0 / 5040);
    ps = mul_add(-ps, q, 1.0 / 120);
    ps = mul_add(ps, q, -1.0 / 6);
    const D s3 = (rh * q) * ps;

    static_assert(sizeof(t::SinCosRow) == 4 * sizeof(double));
    D fields[4];
    gather_rows4(&t::kSinCos[0].sin_hi, k, fields);
    const D s = fields[0], sl = fields[1], c = fields[2], cl = fields[3];

    if constexpr (kWhich != Pair::cos)
        sincos_combine(s, sl, c, cl, rh, rl, c2h, c2l, s3, out.sin_hi, out.sin_lo, out.sin_err);
    if constexpr (kWhich != Pair::sin)
        sincos_combine(c, cl, -s, -sl, rh, rl, c2h, c2l, s3, out.cos_hi, out.cos_lo, out.cos_err);
    return out;
}

template <int W>
PRNGCORE_EXACT_INLINE void sincos_fast(typename Lanes<W>::D a, typename Lanes<W>::D &s,
                                       typename Lanes<W>::D &c, typename Lanes<W>::I &decided)
{
    using D = typename Lanes<W>::D;
    using I = typename Lanes<W>::I;
    const SinCosParts<W> p = sincos_parts<W>(a);
    decided = p.in_range;
    s = round_checked(p.sin_hi, p.sin_lo, p.sin_err, decided);
    c = round_checked(p.cos_hi, p.cos_lo, p.cos_err, decided);
    // sin is odd: the sign of a, -0 included, goes to the rounded sin of |a|.
    const I sign = bits<I>(a) & bits<I>(-D{});
    s = bits<D>(bits<I>(s) ^ sign);
}

// sin a and cos a for a known to be +0 or in [2^-200, 6.29], as sincos_fast gives them there:
// no range checks, and no sign to restore.
template <int W>
PRNGCORE_EXACT_INLINE void sincos_fast_in_range(typename Lanes<W>::D a, typename Lanes<W>::D &s,
                                                typename Lanes<W>::D &c,
                                                typename Lanes<W>::I &decided)
{
    const SinCosParts<W> p = sincos_parts<W, Pair::both, true>(a);
    decided = p.in_range;
    s = round_checked(p.sin_hi, p.sin_lo, p.sin_err, decided);
    c = round_checked(p.cos_hi, p.cos_lo, p.cos_err, decided);
}

// sin a alone, or cos a alone, with the same bounds.
template <int W>
PRNGCORE_EXACT_INLINE typename Lanes<W>::D sin_fast(typename Lanes<W>::D a,
                                                    typename Lanes<W>::I &decided)
{
    using D = typename Lanes<W>::D;
    using I = typename Lanes<W>::I;
    const SinCosParts<W> p = sincos_parts<W, Pair::sin>(a);
    decided = p.in_range;
    const D s = round_checked(p.sin_hi, p.sin_lo, p.sin_err, decided);
    return bits<D>(bits<I>(s) ^ (bits<I>(a) & bits<I>(-D{})));
}

template <int W>
PRNGCORE_EXACT_INLINE typename Lanes<W>::D cos_fast(typename Lanes<W>::D a,
                                                    typename Lanes<W>::I &decided)
{
    const SinCosParts<W> p = sincos_parts<W, Pair::cos>(a);
    decided = p.in_range;
    return round_checked(p.cos_hi, p.cos_lo, p.cos_err, decided);
}

// tan a = sin a / cos a from the double-doubles above, |a| <= 6.29: qh = sh / ch and
// ql = (sh - qh ch + sl - qh cl) / ch, where qh ch is a two-product and sh - qh ch exact
// (Sterbenz).  With |ds|, |dc| the bounds of sin and cos,
// |tan a - s / c| <= (|ds| + |tan a| |dc|) / |c| (1 + 2^-60), and the division's own rounding
// leaves ql within 2^-104 |qh|; err is (ds + |qh| dc) / |ch| (1 + 2^-50) + 2^-100 |qh|, ds and dc
// being already twice the bounds.
template <int W>
PRNGCORE_EXACT_INLINE typename Lanes<W>::D tan_fast(typename Lanes<W>::D a,
                                                    typename Lanes<W>::I &decided)
{
    using D = typename Lanes<W>::D;
    using I = typename Lanes<W>::I;
    const SinCosParts<W> p = sincos_parts<W>(a);
    decided = p.in_range;
    // The division's first-order step needs each lo within half an ulp of its hi.
    D sl, cl;
    const D sh = fast_two_sum(p.sin_hi, p.sin_lo, sl);
    const D ch = fast_two_sum(p.cos_hi, p.cos_lo, cl);
    const D qh = sh / ch;
    D pl;
    const D ph = two_prod(qh, ch, pl);
    const D ql = (((sh - ph) - pl) + sl - qh * cl) / ch;
    const D aq = abs(qh);
    const D err = (p.sin_err + aq * p.cos_err) / abs(ch) * (1.0 + 0x1p-50) + 0x1p-100 * aq;
    // tan is odd, like sin.
    const D t = round_checked(qh, ql, err, decided);
    return bits<D>(bits<I>(t) ^ (bits<I>(a) & bits<I>(-D{})));
}

}  // namespace prngcore::exact

#endif  // PRNGCORE_EXACT_INTERNAL_TRIG_FAST_H
