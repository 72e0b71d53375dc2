// The fast paths of the correctly rounded sin, cos and tan and their error bounds, over lanes.h's
// vectors; always inlined into files compiled per instruction-set level: call those only through
// the level table.
#ifndef PRNGCORE_EXACT_INTERNAL_TRIG_FAST_H
#define PRNGCORE_EXACT_INTERNAL_TRIG_FAST_H

#include <exactmath/internal/lanes.h>
#include <exactmath/internal/tables.h>
#include <exactmath/internal/trig_reduce.h>

namespace prngcore::exact {

// sin a and cos a for every finite a as double-doubles with their error bounds, and their lanes'
// range.  |a| = k pi / 128 + r with k whole and |r| <= 1.01 pi / 256 < 2^-6.3; with S, C = sin,
// cos of (k mod 256) pi / 128 from the table,
//   sin a = S + C r + S c2 + C s3,   cos a = C - S r + C c2 - S s3,
//   c2 = cos r - 1,   s3 = sin r - r.
// Errors:
//  - r, for |a| <= 6.29 where the caller says so (kInRange): k kPiStep1 and k kPiStep2 are exact
//    (44 bits by 9), the first difference is exact (Sterbenz) and the two-sum exact; k kPiStep3
//    and the parts' error (2^-151 k) leave r within 2^-142, which moves the results by at most
//    that much.
//  - r, for |a| <= 2^14 otherwise (the short reduction): k < 2^20 (|a| 128/pi (1 + 2^-52) <
//    667545), so k kPiWide1 and k kPiWide2 are exact (33 bits by 20), a - k kPiWide1 exact
//    (Sterbenz: k kPiWide1 is within 0.0124 of a, and at least 0.0245 for k > 0) and the two-sum
//    exact; k kPiWide3's rounding and the parts' own error leave r within |k| kPiWideStepError
//    (tables.h), the subtraction adds 2^-106 |r| at most and the last two-sum renormalizes
//    exactly, |rl| <= 2^-53 |rh|.  Beyond, the long reduction (trig_reduce.h): within
//    2^-102 |r| + kLongReductionError / 2.  Those absolute parts count twice in the bound (abs_err
//    below, 2^-140 + 4 |k| kPiWideStepError, or 2^-140 + kLongReductionError), as each moves sin
//    and cos by at most as much; the relative parts (2^-101 |r| twice) lie within the slack of the
//    2^-79 (|S| + |C r|) below, as |S| + |C r| >= (|S| + |C|) |r| >= |r|.
template <int W>
struct SinCosParts {
    typename Lanes<W>::D sin_hi, sin_lo, sin_err, cos_hi, cos_lo, cos_err;
    typename Lanes<W>::I in_range;
};

// One function of the pair: f = P + Q r + P c2 + Q s3, for (P, Q) = (S, C) gives sin and
// (C, -S) cos; hi + lo and twice its bound, abs_err twice the reduction's absolute one.
template <class D>
PRNGCORE_EXACT_INLINE void sincos_combine(D p, D pl, D q, D ql, D rh, D rl, D c2h, D c2l, D s3,
                                          D abs_err, D &hi, D &lo, D &err)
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
    err = 0x1p-78 * (abs(p) + abs(qr)) + 0x1p-48 * abs(qs3) + abs_err;
}

// Which of the pair to evaluate: the one-value sin and cos take one.
enum class Pair { both, sin, cos };

// kInRange: the caller knows every lane is +0 or in [2^-200, 6.29], so the checks are left out
// (in_range is then all ones) and the values are what the checks would let through.  Otherwise
// every finite lane is in range but the subnormal and tiny ones; the lanes beyond the short
// reduction take the long one, one at a time.
template <int W, Pair kWhich = Pair::both, bool kInRange = false>
PRNGCORE_EXACT_INLINE SinCosParts<W> sincos_parts(typename Lanes<W>::D a)
{
    using D = typename Lanes<W>::D;
    using I = typename Lanes<W>::I;
    namespace t = tables;
    SinCosParts<W> out;
    I k;
    D rh, rl, abs_err;
    if constexpr (kInRange) {
        out.in_range = ~I{};
        rh = cody_waite(a, t::kInvPiStep, t::kPiStep1, t::kPiStep2, t::kPiStep3, k, rl);
        abs_err = D{} + 0x1p-140;
    } else {
        const D x = abs(a);
        // Below 2^-200 (but 0) the cubes would underflow: the accurate path takes those.
        out.in_range = (x <= 0x1.fffffffffffffp1023) & ((x >= 0x1p-200) | (x == 0.0));
        const I short_lanes = x <= kShortReductionLimit;
        const D xs = select(out.in_range & short_lanes, x, D{});
        const D kd = round_to_whole(xs * t::kInvPiStep, k);
        D e;
        const D h = two_sum(xs - kd * t::kPiWide1, kd * -t::kPiWide2, e);
        rh = two_sum(h, e - kd * t::kPiWide3, rl);
        abs_err = 0x1p-140 + abs(kd) * (4 * t::kPiWideStepError);
        const I long_lanes = out.in_range & ~short_lanes;
        if (any_undecided(~long_lanes)) [[unlikely]] {
            for (int l = 0; l < W; ++l) {
                if (!long_lanes[l])
                    continue;
                double lh, ll;
                const int kl = reduce_long(x[l], lh, ll);
                out.in_range[l] = kl >= 0 ? -1 : 0;
                k[l] = kl >= 0 ? kl : 0;
                rh[l] = lh;
                rl[l] = ll;
                abs_err[l] = 0x1p-140 + kLongReductionError;
            }
        }
        k &= t::kSinCosSteps - 1;
    }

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
        sincos_combine(s, sl, c, cl, rh, rl, c2h, c2l, s3, abs_err, out.sin_hi, out.sin_lo,
                       out.sin_err);
    if constexpr (kWhich != Pair::sin)
        sincos_combine(c, cl, -s, -sl, rh, rl, c2h, c2l, s3, abs_err, out.cos_hi, out.cos_lo,
                       out.cos_err);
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

// tan a = sin a / cos a from the double-doubles above: qh = sh / ch and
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
