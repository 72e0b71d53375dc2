// The one-value atan and acos's first stage: atan_fast.h's reduction with a shorter polynomial,
// its proved bound and a rounding test, in front of atan_fast.h's path, which takes every
// argument it does not decide.  Always inlined into the level files.
#ifndef PRNGCORE_EXACT_INTERNAL_ATAN_FIRST_H
#define PRNGCORE_EXACT_INTERNAL_ATAN_FIRST_H

#include <exactmath/internal/atan_tables.h>
#include <exactmath/internal/lanes.h>

#include <cstdint>

namespace prngcore::exact {

// y = P0 + m (atan c + atan d) as hi + lo with err, for atan_combined's arguments and cases
// (atan_fast.h), whose proof covers every step here up to the polynomial: the exact numerator,
// the denominator within 2^-104, d = dh + dl within 2^-100 |d|, |d| <= b = 2^-9 (1 + 2^-41), the
// table's 2^-106, the exact fast two-sums, lo's five small terms within 2^-99.7 |hi|, and
// |m d| <= 1.01 |hi|.  The difference is atan d = d + T, T = d^3 P(d^2) with P = -1/3 + w/5 -
// w^2/7, three terms where atan_combined has five:
//  - the remainder, alternating, below |d|^9 / 9 <= 2^-75.16 |d|;
//  - T's evaluation from dh alone: dh is within 2.01u of nh / D and nl / nh below u, so
//    |d - dh| <= 3.02u |d| and dh^3 is within 9.07u of d^3; w = dh^2, dh w, P (1.26u, 1/3 being
//    rounded: tools/atan_first.gappa) and the product add 4.26u: within 13.4 u |T|, with
//    |T| <= |d|^3 / 3 (1 + 2^-17) < 2^-19.58 |d|, so 2^-68.83 |d|;
//  - m T added last to lo: u |m T| < 2^-72.58 |m d|.
// With |m d| <= 1.01 |hi| the whole is below 1.01 (2^-75.16 + 2^-68.83 + 2^-72.58) |hi| +
// 2^-98.9 |hi| < 2^-68.69 |hi|; err is 2^-67 |hi|, over twice that with the roundings of lo -+ err
// (each below u (|lo| + err) < 2^-72.4 |hi|, as |m T| < 2^-19.5 |hi|) added; err itself is exact.
// ratio is ah / bh rounded, as atan_combined computes it (atan), or within 6u of it (acos);
// bl is 0 (atan) or D's low part (acos), whose numerator's rounded low part acos_first counts.
// tools/atan_first.sollya checks these numbers.
PRNGCORE_EXACT_INLINE double atan_first_combined(double ratio, double ah, double al, double bh,
                                                 double bl, double p0h, double p0l, double m,
                                                 double &lo, double &err)
{
    using D = Lanes<1>::D;
    namespace t = tables;
    Lanes<1>::I k;
    const D kd = round_to_whole(D{ratio * t::kAtanSteps}, k);
    const double c = kd[0] * (1.0 / t::kAtanSteps);
    const t::AtanRow &row = t::kAtan[k[0]];
    D pe;
    const D p = two_prod(D{c}, D{bh}, pe);
    D nl;
    const D nh = two_sum(D{ah} - p, D{al} - pe - c * bl, nl);
    D qe;
    const D q = two_prod(D{c}, D{ah}, qe);
    D se;
    const D den = two_sum(D{bh}, q, se);
    const double den_lo = ((se[0] + qe[0]) + c * al) + bl;
    // One division: the remainder nh - dh den exactly, or by one fused multiply-add (below
    // 2.01u |nh|, so within 2.01 u^2 |nh| of itself).  Divisions and square roots share one
    // unit, which the one-value throughput waits on: none is added.
    const double rd = 1.0 / den[0];
    const D dh = nh * rd;
#if defined(__FMA__)
    const double rem = __builtin_fma(-dh[0], den[0], nh[0]);
#else
    D pl;
    const D ph = two_prod(dh, den, pl);
    const double rem = ((nh - ph) - pl)[0];
#endif
    const double dl = ((rem + nl[0]) - dh[0] * den_lo) * rd;
    const double w = dh[0] * dh[0];
    D poly = D{-1.0 / 7};
    poly = mul_add(poly, D{w}, 1.0 / 5);
    poly = mul_add(poly, D{w}, -1.0 / 3);
    const double mt = m * ((w * dh[0]) * poly[0]);
    D l1, l2;
    const D h1 = fast_two_sum(D{p0h}, D{m * row.hi}, l1);
    const D hi = fast_two_sum(h1, D{m} * dh, l2);
    lo = (l1[0] + l2[0] + p0l + m * row.lo + m * dl) + mt;
    err = 0x1p-67 * __builtin_fabs(hi[0]);
    return hi[0];
}

PRNGCORE_EXACT_INLINE bool atan_first_round(double hi, double lo, double err, double &y)
{
    const double below = hi + (lo - err), above = hi + (lo + err);
    y = below;
    return below == above;
}

PRNGCORE_EXACT_INLINE double with_sign_of(double y, double x)
{
    return __builtin_bit_cast(double, __builtin_bit_cast(uint64_t, y) ^
                                          (__builtin_bit_cast(uint64_t, x) & (uint64_t{1} << 63)));
}

// atan x into y where the first stage decides it (true).  Below 2^-27 atan x rounds to x and
// above 2^54 (infinities included) to kHalfPiHi, with x's sign (atan_fast.h proves both); NaN
// is declined.  Between, atan_fast's cases: (|x|, 1) for |x| <= 1, pi/2 - atan(1/|x|) above.
PRNGCORE_EXACT_INLINE bool atan_first(double x, double &y)
{
    namespace t = tables;
    const double ax = __builtin_fabs(x);
    if (ax < 0x1p-27) [[unlikely]] {
        y = x;
        return true;
    }
    if (ax > 0x1p54) [[unlikely]] {
        y = with_sign_of(t::kHalfPiHi, x);
        return true;
    }
    if (!(ax >= 0x1p-27)) [[unlikely]]
        return false;  // NaN
    const bool inverted = ax > 1.0;
    double lo, err;
    const double hi = atan_first_combined(inverted ? 1.0 / ax : ax, inverted ? 1.0 : ax, 0.0,
                                          inverted ? ax : 1.0, 0.0,
                                          inverted ? t::kHalfPiHi : 0.0,
                                          inverted ? t::kHalfPiLo : 0.0, inverted ? -1.0 : 1.0,
                                          lo, err);
    const bool ok = atan_first_round(hi, lo, err, y);
    y = with_sign_of(y, x);
    return ok;
}

// acos x into y where the first stage decides it: acos x = 2 atan u for x >= 0 and pi - 2 atan u
// for x < 0, u = sqrt(N / D), N = 1 - |x|, D = 1 + |x| (acos_fast's), with atan u = atan(v / D),
// v = sqrt(N D): no division before the square root, and one beside it, 1 / (N D) rounded.
// N = nh + nl and D = dh + dl exactly (fast two-sums, 1 >= |x|); N D = pp + pl' exactly by a
// two-product, plus nh dl + nl dh (within 2^-104 N D, nl dl below that); vh = sqrt(pp) rounded,
// and vl = (pp - vh^2 + the low parts) / (2 vh) through 1 / (2 vh) ~ vh / (2 pp), within 6u of
// itself: vl below 2^-52 vh, so v = vh + vl within 2^-101.5 |v|.  The combined step takes
// ah + al = v and bh + bl = D, its numerator's low part al - pe - c bl rounded (below 3u^2 |v|,
// so 3u^2 |t| in t and 2^-103 of the result), its ratio vh / dh as vh nh / pp: within 6u of t,
// so |t - c| <= 2^-9 (1 + 2^-41.4) and its bounds hold.  The errors in t (2^-101.5 relative,
// and that absolute) move 2 atan t by at most that relative to it, which err leaves room for.
// x = 1 gives +0 exactly, x = -1 kPiHi; |x| > 1 and NaN are declined.
PRNGCORE_EXACT_INLINE bool acos_first(double x, double &y)
{
    using D = Lanes<1>::D;
    namespace t = tables;
    const double a = __builtin_fabs(x);
    if (!(a < 1.0)) [[unlikely]] {
        if (a != 1.0)
            return false;
        y = x > 0.0 ? 0.0 : t::kPiHi;
        return true;
    }
    D nl, dl;
    const D nh = fast_two_sum(D{1.0}, D{-a}, nl);
    const D dh = fast_two_sum(D{1.0}, D{a}, dl);
    D ppl;
    const D pp = two_prod(nh, dh, ppl);
    // 1 / (N D), beside the square root: 1/D = N / (N D) and 1 / (2 vh) = vh / (2 N D) from it.
    const double rnd = 1.0 / pp[0];
    const double rdd = nh[0] * rnd;
    const double plow = ppl[0] + (nh[0] * dl[0] + nl[0] * dh[0]);
    const D vh = square_root(pp);
    D sl;
    const D s = two_prod(vh, vh, sl);
    const double vl = ((((pp - s) - sl)[0]) + plow) * (0.5 * vh[0] * rnd);
    const bool negative = x < 0.0;
    double lo, err;
    const double hi = atan_first_combined(vh[0] * rdd, vh[0], vl, dh[0], dl[0],
                                          negative ? t::kPiHi : 0.0, negative ? t::kPiLo : 0.0,
                                          negative ? -2.0 : 2.0, lo, err);
    return atan_first_round(hi, lo, err, y);
}

}  // namespace prngcore::exact

#endif  // PRNGCORE_EXACT_INTERNAL_ATAN_FIRST_H
