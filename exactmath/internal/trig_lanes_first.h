// The array sincos's first stage on the vector levels with fused multiply-adds (AVX2, AVX-512):
// trig_fast.h's reduction and table with a shorter evaluation and its own proved bound and
// rounding test, in front of sincos_fast for the vectors it leaves a lane undecided.  Always
// inlined into files compiled per level: call those only through the level table.
#ifndef PRNGCORE_EXACT_INTERNAL_TRIG_LANES_FIRST_H
#define PRNGCORE_EXACT_INTERNAL_TRIG_LANES_FIRST_H

#include <exactmath/internal/exp_lanes_first.h>
#include <exactmath/internal/lanes.h>
#include <exactmath/internal/tables.h>
#include <exactmath/internal/trig_fast.h>

namespace prngcore::exact {

#if defined(__FMA__)
// One function of the pair, f = P + Q r + P c2 + Q s3 as in sincos_combine (trig_fast.h), with
// P = p + pl, Q = q + ql from the table, r = rh + rl (|rl| <= u |rh|, u = 2^-53, |r| < 2^-6.3)
// and M = |p| + |q rh|.  Every number here is checked again by tools/trig_lanes_first.sollya.
//  - hi + l1 = p + qr exactly (sincos_combine's first fast two-sum), qr + qr_lo = q rh exactly.
//  - lo = (l1 + qr_lo) + (a3 + q s3), a3 = p c2 + (q rl + (ql rh + pl)) in fused steps: every
//    partial sum is below 2^-13.1 M (|p c2| <= 2^-13.6 |p| and |q s3| <= 2^-15.1 |q rh| lead),
//    so the three roundings that meet them add 2^-64.5 M, the others below 2^-104 M.
//  - c2 is cos r - 1 within 4.01 u |c2| (sincos_first): p c2 within 2^-64.59 M.
//  - s3 and q s3 are sincos_combine's (the same operations), within its 2^-48 |q s3| / 2.
//  - dropped: pl c2 (2^-66.59 M), ql rl and ql s3 (2^-68 M); the table's 2^-106 of S and C
//    gives 2^-105 M.
//  - the rounding test's own rounding, u (|lo| + err), is below 2^-66 M.
// So |hi + lo - f| < 2^-63.1 M + 2^-48 |q s3| / 2 + abs_err / 2, and err = 2^-62 M +
// 2^-48 |q s3| + abs_err (three roundings) is twice that.
template <class D>
PRNGCORE_EXACT_INLINE D sincos_first_combine(D p, D pl, D q, D ql, D rh, D rl, D c2, D s3,
                                             D abs_err, D &lo, D &err)
{
    D qr_lo;
    const D qr = two_prod(q, rh, qr_lo);
    D l1;
    const D hi = fast_two_sum(p, qr, l1);
    const D qs3 = q * s3;
    const D a3 = fused(p, c2, fused(q, rl, fused(ql, rh, pl)));
    lo = (l1 + qr_lo) + (a3 + qs3);
    err = fused(abs(p) + abs(qr), D{} + 0x1p-62, fused(abs(qs3), D{} + 0x1p-48, abs_err));
    return hi;
}

// sin a and cos a for |a| <= 2^14 (trig_fast.h's short reduction, unchanged, with its abs_err);
// the lanes beyond, the subnormal and tiny ones, infinities and NaN are left undecided.
// c2 = cos r - 1 = -r^2/2 + r^4 (1/24 - r^2/720 + r^4/40320) + a remainder below 2^-71 |c2|, is
// -q2/2 + q2^2 pc in one fused step (u |c2|) from q2 = rh^2 rounded (u q2 = 2 u |c2| (1 + r^2),
// half of it in c2), pc as in trig_fast (3 u, times q2^2: 2^-67.5 |c2|), and rl's part, -rh rl
// (2 u |c2|), dropped: c2 within 4.01 u |c2|.
template <int W>
PRNGCORE_EXACT_INLINE void sincos_first(typename Lanes<W>::D a, typename Lanes<W>::D &s,
                                        typename Lanes<W>::D &c, typename Lanes<W>::I &decided)
{
    using D = typename Lanes<W>::D;
    using I = typename Lanes<W>::I;
    namespace t = tables;
    const D x = abs(a);
    decided = (x <= kShortReductionLimit) & ((x >= 0x1p-200) | (x == 0.0));  // false for NaN
    const D xs = select(decided, x, D{});
    I k;
    const D kd = round_to_whole(xs * t::kInvPiStep, k);
    D e, rl;
    const D h = two_sum(fused(kd, D{} - t::kPiWide1, xs), kd * -t::kPiWide2, e);
    const D rh = two_sum(h, e - kd * t::kPiWide3, rl);
    const D abs_err = fused(abs(kd), D{} + 4 * t::kPiWideStepError, D{} + 0x1p-140);
    k &= t::kSinCosSteps - 1;

    const D q2 = rh * rh;
    D pc = D{} + 1.0 / 40320;
    pc = mul_add(-pc, q2, 1.0 / 720);
    pc = mul_add(-pc, q2, 1.0 / 24);
    const D c2 = fused(q2 * q2, pc, q2 * -0.5);
    D ps = D{} + 1.0 / 362880;
    ps = mul_add(-ps, q2, 1.0 / 5040);
    ps = mul_add(-ps, q2, 1.0 / 120);
    ps = mul_add(ps, q2, -1.0 / 6);
    const D s3 = (rh * q2) * ps;

    D fields[4];
    gather_rows4(&t::kSinCos[0].sin_hi, k, fields);
    const D sh = fields[0], sl = fields[1], ch = fields[2], cl = fields[3];
    D lo, err;
    const D s_hi = sincos_first_combine(sh, sl, ch, cl, rh, rl, c2, s3, abs_err, lo, err);
    s = round_checked(s_hi, lo, err, decided);
    const D c_hi = sincos_first_combine(ch, cl, -sh, -sl, rh, rl, c2, s3, abs_err, lo, err);
    c = round_checked(c_hi, lo, err, decided);
    s = bits<D>(bits<I>(s) ^ (bits<I>(a) & bits<I>(-D{})));
}
#endif

// sin a and cos a over lanes for the arrays, as exp_lanes and exp_lanes_retry for exp.
template <int W>
constexpr bool kSinCosFirstStage = kExpFirstStage<W>;

template <int W>
PRNGCORE_EXACT_INLINE void sincos_lanes(typename Lanes<W>::D a, typename Lanes<W>::D &s,
                                        typename Lanes<W>::D &c, typename Lanes<W>::I &decided)
{
#if defined(__FMA__)
    if constexpr (kSinCosFirstStage<W>) {
        sincos_first<W>(a, s, c, decided);
        return;
    }
#endif
    sincos_fast<W>(a, s, c, decided);
}

template <int W>
PRNGCORE_EXACT_INLINE void sincos_lanes_retry(typename Lanes<W>::D a, typename Lanes<W>::D &s,
                                              typename Lanes<W>::D &c,
                                              typename Lanes<W>::I &decided)
{
    if constexpr (kSinCosFirstStage<W>) {
        const typename Lanes<W>::I first = decided;
        typename Lanes<W>::D s2, c2;
        sincos_fast<W>(a, s2, c2, decided);
        decided |= first;
        s = select(first, s, s2);
        c = select(first, c, c2);
    }
}

}  // namespace prngcore::exact

#endif  // PRNGCORE_EXACT_INTERNAL_TRIG_LANES_FIRST_H
