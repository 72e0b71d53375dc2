// The one-value sin, cos and tan's first stage: the short reduction and a double-precision
// evaluation with its proved bound and a rounding test, in front of trig_fast.h's double-double
// path, which takes every argument it does not decide.  Always inlined into the level files.
#ifndef PRNGCORE_EXACT_INTERNAL_TRIG_FIRST_H
#define PRNGCORE_EXACT_INTERNAL_TRIG_FIRST_H

#include <exactmath/internal/lanes.h>
#include <exactmath/internal/tables.h>

#include <cstdint>

namespace prngcore::exact {

// The range the first stage takes: |x| in [2^-100, 2^14], where every intermediate below is a
// normal double; elsewhere (subnormal, tiny, long reduction, infinite, NaN) it declines.
constexpr double kTrigFirstLow = 0x1p-100;
constexpr double kTrigFirstHigh = 0x1p14;

// One function of the pair at a = |x| = k pi/128 + r: f = P + Q r + P c2 + Q s3 with (P, Q) =
// (S, C) for sin and (C, -S) for cos, S, C = sin, cos (k mod 256) pi/128 (the table, each within
// 2^-106 of its value), c2 = cos r - 1, s3 = sin r - r.  Returns hi, and lo and err, err at least
// twice the bound on |hi + lo - f|.  M = |P| + |Q r| is the scale of every error below.
//  - The reduction is trig_fast.h's short one: rh + rl within |k| kPiWideStepError of r (0 for
//    k = 0), |rl| <= 2^-53 |rh|, |r| <= 1.01 pi/256 < 2^-6.33; an error of r moves f by at most
//    as much (|f'| <= 1): abs_err holds it twice.
//  - Q rh = t + te exactly (a two-product), and S + t = hi + e1 exactly: a fast two-sum, as
//    |P| >= sin(pi/128) > 1.9 |Q r| wherever P is not 0.
//  - rl in first order: f(rh + rl) = f(rh) + f'(rh) rl + O(rl^2), f' = Q cos - P sin; taking
//    Q - P rh for f'(rh) and the second order leave below (2 u^2 b + u b^2/2 + u b^3/6) M <
//    2^-66.6 M (b = 1.01 pi/256, |rl| <= u |rh|, M >= |r|).
//  - c2 = z p(z), z = rh^2 rounded, p = -1/2 + z/24 - z^2/720 + z^3/40320 by Horner: the Taylor
//    remainder (alternating, below r^10/10!) is 2^-85 |P|; p's coefficients and three steps
//    leave it within 1.001 u |p| (each inner term is below 2^-16 of 1/2), z's rounding and the
//    product add 2u: 3.001 u |c2| with |c2| <= z/2 (1 + 2^-16) < 2^-13.66, so 2^-65.07 |P|, and
//    P c2's rounding u 2^-13.66 |P|: 2^-64.58 |P|.
//  - s3 = (rh z) q(z), q = -1/6 + z/120 - z^2/5040 + z^3/362880: remainder below r^11/11! <
//    2^-88 |r|; z, rh z, q (1.26u, 1/6 being rounded) and the product: 4.27 u |s3|, and Q s3's
//    rounding u: with |Q s3| <= |Q r| r^2 / 6 < 2^-15.24 M, below 5.27 u 2^-15.24 M < 2^-65.8 M.
//  - Sl (the table's 2^-106 |P| beside it) and Cl rh enter lo; Cl rl and the rest, below
//    2^-104 M.  The sum: the small terms first (each below 2^-52 M, their roundings below
//    2^-104 M), then P c2 (the partial sum below 2^-13.6 M) and Q s3 (|lo| < 2^-13.2 M): two
//    roundings, below u (2^-13.6 + 2^-13.2) M < 2^-65.35 M.
// The whole: below (2^-64.58 + 2^-65.8 + 2^-65.35 + 2^-66.6 + 2^-70) M < 2^-63.29 M.  err is
// 2^-62 (|Ph| + |t|) + abs_err (|Ph| + |t| >= M (1 - 2^-51)), over twice the bound with the
// rounding of err and of lo -+ err (below u (|lo| + err) < 2^-66 M) to spare.
// tools/trig_first.sollya checks each number above (the remainders sampled too), and
// tools/trig_first.gappa proves the polynomials' evaluation bounds (p's, q's, tan's Q's).
PRNGCORE_EXACT_INLINE double trig_first_part(double ph, double pl, double qh, double ql,
                                             double rh, double rl, double c2, double s3,
                                             double abs_err, double &lo, double &err)
{
    using D = Lanes<1>::D;
    D te;
    const D t = two_prod(D{qh}, D{rh}, te);
    D e1;
    const D hi = fast_two_sum(D{ph}, t, e1);
    const double small = (e1[0] + te[0]) + (pl + ((qh - ph * rh) * rl + ql * rh));
    lo = (small + ph * c2) + qh * s3;
    err = 0x1p-62 * (__builtin_fabs(ph) + __builtin_fabs(t[0])) + abs_err;
    return hi[0];
}

// The reduction and both polynomials, shared by sin, cos and tan.
struct TrigFirstArgs {
    double rh, rl, c2, s3, abs_err;
    const tables::SinCosRow *row;
};

PRNGCORE_EXACT_INLINE TrigFirstArgs trig_first_args(double a)
{
    using D = Lanes<1>::D;
    namespace t = tables;
    TrigFirstArgs out;
    Lanes<1>::I k;
    const D kd = round_to_whole(D{a * t::kInvPiStep}, k);
    D e;
    const D h = two_sum(D{a} - kd * t::kPiWide1, kd * -t::kPiWide2, e);
    D rl;
    const D rh = two_sum(h, e - kd * t::kPiWide3, rl);
    out.rh = rh[0];
    out.rl = rl[0];
    out.abs_err = __builtin_fabs(kd[0]) * (4 * t::kPiWideStepError);
    const double z = out.rh * out.rh;
    D pc = D{1.0 / 40320};
    pc = mul_add(-pc, D{z}, 1.0 / 720);
    pc = mul_add(-pc, D{z}, 1.0 / 24);
    pc = mul_add(pc, D{z}, -0.5);
    out.c2 = z * pc[0];
    D ps = D{1.0 / 362880};
    ps = mul_add(-ps, D{z}, 1.0 / 5040);
    ps = mul_add(-ps, D{z}, 1.0 / 120);
    ps = mul_add(ps, D{z}, -1.0 / 6);
    out.s3 = (out.rh * z) * ps[0];
    out.row = &t::kSinCos[k[0] & (t::kSinCosSteps - 1)];
    return out;
}

// hi + lo rounded where err decides it: below and above the same double.
PRNGCORE_EXACT_INLINE bool trig_first_round(double hi, double lo, double err, double &y)
{
    const double below = hi + (lo - err), above = hi + (lo + err);
    y = below;
    return below == above;
}

PRNGCORE_EXACT_INLINE bool trig_first_in_range(double a)
{
    return a >= kTrigFirstLow && a <= kTrigFirstHigh;
}

// sin x into y where the first stage decides it (true); false leaves y unspecified.
PRNGCORE_EXACT_INLINE bool sin_first(double x, double &y)
{
    const double a = __builtin_fabs(x);
    if (!trig_first_in_range(a)) [[unlikely]]
        return false;
    const TrigFirstArgs g = trig_first_args(a);
    double lo, err;
    const double hi = trig_first_part(g.row->sin_hi, g.row->sin_lo, g.row->cos_hi,
                                             g.row->cos_lo, g.rh, g.rl, g.c2, g.s3,
                                             g.abs_err, lo, err);
    const bool ok = trig_first_round(hi, lo, err, y);
    // sin is odd: x's sign goes to the rounded sin |x| (rounding to nearest is symmetric).
    y = __builtin_bit_cast(double, __builtin_bit_cast(uint64_t, y) ^
                                       (__builtin_bit_cast(uint64_t, x) & (uint64_t{1} << 63)));
    return ok;
}

PRNGCORE_EXACT_INLINE bool cos_first(double x, double &y)
{
    const double a = __builtin_fabs(x);
    if (!trig_first_in_range(a)) [[unlikely]]
        return false;
    const TrigFirstArgs g = trig_first_args(a);
    double lo, err;
    const double hi = trig_first_part(g.row->cos_hi, g.row->cos_lo, -g.row->sin_hi,
                                            -g.row->sin_lo, g.rh, g.rl, g.c2, g.s3,
                                            g.abs_err, lo, err);
    return trig_first_round(hi, lo, err, y);
}

// tan x, from tan a = (S + C tan r) / (C - S tan r), one polynomial where sin and cos take two:
//  - tan r = rh + trl, trl = rl + tq, tq = (rh z) Q(z), Q = 1/3 + 2z/15 + 17z^2/315 + 62z^3/2835:
//    the remainder (the Taylor tail, its coefficients' ratios below 0.406) below 2^-70 |r|;
//    tq's evaluation (z, rh z, Q within 2.01u by Estrin's scheme, the product) 5.011 u |tq| with
//    |tq| < 2^-14.2 |r|, 2^-64.87 |r|; trl's rounding 2^-67.19 |r|; the first order in rl,
//    (1 + tan^2 rh) rl, taken as rl: 2^-65.6 |r| where |rl| <= u |rh|.  Here rh + rl is the
//    short reduction's h + (e - k kPiWide3) without its last two-sum, within the same bound of r
//    (that two-sum is exact), but |rl| <= u |rh| + 1.0001 |k| kPiWide3 only: the second part,
//    times tan^2 rh < 1.0002 b^2, is below 2^-87.4 |k|, which abs_err holds twice (2^-86 |k|)
//    beside the reduction's 4 |k| kPiWideStepError; its other effects (on trl's rounding, the
//    fast two-sums' order) are below 2^-100 |k|.  In all below 2^-63.97 |r| and those.
//  - N = S + C tan r and D = C - S tan r as trig_first_part's hi + lo, with (P, Q) = (S, C) and
//    (C, -S): Q rh = t + te and P + t = hi + e1 exactly (|P| >= sin(pi/128) > 1.89 |Q tan r|
//    where P is not 0), lo = (e1 + te) + (Pl + Ql rh) + Q trl.  With M = |P| + |Q rh| (the
//    scale, within 2^-12 of |P| + |Q tan r|): tan r's error 2^-63.97 M, Q trl's rounding and
//    Ql trl's omission 2^-67.19 M each, the sum's last rounding 2^-67.19 M, the table 2^-105 M:
//    below 2^-63.55 M; the reduction's error moves N and D by at most 1.0002 times its own.
//  - the quotient: N and D renormalized (exact fast two-sums), qh = nh / dh rounded, rc = 1/dh
//    rounded; the remainder nh - qh dh, below u |nh|, exactly (qh dh = ph + pl, nh - ph exact
//    by Sterbenz) or by one fused multiply-add (2.01 u^2 |nh|); R = it + nl - qh dl, below
//    6u |nh|, with its roundings (18 u^2 |nh|), R rc (2u |R / dh|) and dl in second order
//    (u |R / D|): ql is within 36 u^2 < 2^-97.8 |qh| of N / D - qh; and
//    |tan a - N / D| <= (eN + |tan a| eD) / |D| (1 + 2^-60) for eN, eD the bounds of N and D.
// err = (2^-62 (MN + |qh| MD) + 1.001 (1 + |qh|) abs_err) |rc| + 2^-96 |qh|: twice the bound
// (abs_err being twice the reduction's, |rc| within 2^-52 of 1/|D|), with the roundings of err
// and lo -+ err to spare.  cos near 0 makes err large (the test declines); dh = 0 would make
// ql NaN, which the test declines too.  tools/trig_first.sollya checks these numbers.
PRNGCORE_EXACT_INLINE bool tan_first(double x, double &y)
{
    using D = Lanes<1>::D;
    namespace t = tables;
    const double a = __builtin_fabs(x);
    if (!trig_first_in_range(a)) [[unlikely]]
        return false;
    Lanes<1>::I k;
    const D kd = round_to_whole(D{a * t::kInvPiStep}, k);
    D e;
    const D h = two_sum(D{a} - kd * t::kPiWide1, kd * -t::kPiWide2, e);
    // r = h + rl, not renormalized (a step shorter): see the bound above.
    const double rh = h[0], rl = (e - kd * t::kPiWide3)[0];
    const double abs_err = __builtin_fabs(kd[0]) * (4 * t::kPiWideStepError + 0x1p-86);
    const double z = rh * rh;
    // Q by Estrin's scheme, two steps deep where Horner's is three: (1/3 + 2z/15) + z^2 (17/315 +
    // 62z/2835).
    const D qa = mul_add(D{2.0 / 15}, D{z}, 1.0 / 3);
    const D qb = mul_add(D{62.0 / 2835}, D{z}, 17.0 / 315);
    const D pq = mul_add(qb, D{z * z}, qa[0]);
    // The late terms by fused multiply-adds where the level has them, a rounding and a step
    // fewer: each bound below counts the product's rounding and the sum's.
    const double trl = mul_add(D{rh * z}, pq, rl)[0];
    const t::SinCosRow &row = t::kSinCos[k[0] & (t::kSinCosSteps - 1)];
    const double s = row.sin_hi, sl = row.sin_lo, c = row.cos_hi, cl = row.cos_lo;
    D te, ue, e1, e2;
    const D tn = two_prod(D{c}, D{rh}, te);
    const D n_hi = fast_two_sum(D{s}, tn, e1);
    const double n_lo = mul_add(D{c}, D{trl}, (e1[0] + te[0]) + (sl + cl * rh))[0];
    const D td = two_prod(D{-s}, D{rh}, ue);
    const D d_hi = fast_two_sum(D{c}, td, e2);
    const double d_lo = mul_add(D{-s}, D{trl}, (e2[0] + ue[0]) + (cl - sl * rh))[0];
    const double mn = __builtin_fabs(s) + __builtin_fabs(tn[0]);
    const double md = __builtin_fabs(c) + __builtin_fabs(td[0]);
    D nl, dl;
    const D nh = fast_two_sum(n_hi, D{n_lo}, nl);
    const D dh = fast_two_sum(d_hi, D{d_lo}, dl);
    // qh by its own division, beside rc, for ql: a step shorter than nh rc.
    const double rc = 1.0 / dh[0];
    const D qh = nh / dh;
#if defined(__FMA__)
    // nh - qh dh rounded once, a remainder below 2.01u |nh|: within 2.01 u^2 |nh| of itself.
    const double rem = __builtin_fma(-qh[0], dh[0], nh[0]);
#else
    D pl;
    const D ph = two_prod(qh, dh, pl);
    const double rem = ((nh - ph) - pl)[0];
#endif
    const double ql = ((rem + nl[0]) - qh[0] * dl[0]) * rc;
    const double aq = __builtin_fabs(qh[0]);
    const double err = (0x1p-62 * (mn + aq * md) + 1.001 * (1.0 + aq) * abs_err) *
                           __builtin_fabs(rc) + 0x1p-96 * aq;
    const bool ok = trig_first_round(qh[0], ql, err, y);
    y = __builtin_bit_cast(double, __builtin_bit_cast(uint64_t, y) ^
                                       (__builtin_bit_cast(uint64_t, x) & (uint64_t{1} << 63)));
    return ok;
}

}  // namespace prngcore::exact

#endif  // PRNGCORE_EXACT_INTERNAL_TRIG_FIRST_H
