// The one-value acos's first stage: short polynomials from tables (acos_first_table.h), acos's
// own about k / 128, k / 256 and k / 512 for |x| <= 7/8 and asin(sqrt t) / sqrt t's beyond,
// its proved bounds and a rounding test, in front of atan_first.h's acos_first and acos_fast,
// which take every argument it does not decide.
// Always inlined into the level files; the callers set rounding to nearest.
#ifndef PRNGCORE_EXACT_INTERNAL_ACOS_FIRST_H
#define PRNGCORE_EXACT_INTERNAL_ACOS_FIRST_H

#include <exactmath/internal/acos_first_table.h>
#include <exactmath/internal/atan_tables.h>
#include <exactmath/internal/lanes.h>

#include <cstdint>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace prngcore::exact {

// Two forms, a = |x|; units u = 2^-53; tools/acos_first.sollya checks every number here, and
// tools/acos_first_{direct,middle,outer,sqrt}.gappa prove the polynomials' evaluation bounds.
// A. a <= 1/2: acos x from kAcosDirect's row about c = k / 128 (x + 1.5 2^45 rounds x to c,
//    |k| <= 64), d = x - c exact (Sterbenz for k != 0), |d| <= 2^-8:
//  - g0 + g1 d + d^2 Q(d), g0 and g1 as hi + lo, is within 2^-69 of acos x (supremum norms);
//  - Q by Horner and one Estrin step, two roundings a step allowed: |Q|, |g2 + g3 d| <= 0.45,
//    within 0.91u of itself; rest = d^2 Q rounded twice, within 2^-68.1, |rest| < 2^-17.1;
//  - g1h d = ph + pe, g0h + ph = hi + e exactly (|ph| < 2^-7.7 < 1.047 <= g0h);
//    lo = (((g0l + pe) + g1l d) + e) + rest, roundings below 2^-69.9;
//  - so within 2^-67.1 of acos x >= pi/3 > 1.047, and |lo| < 2^-17 |hi|: below 2^-67.16 |hi|;
//    err = 2^-66 |hi| exceeds twice it with the roundings of lo -+ err.  Where x underflows the
//    products lose at most 2^-1074 each, nothing against err; x = +-0 gives pi/2 rounded.
// A'. 1/2 < a <= 3/4: as A from kAcosMiddle's row about c = k / 256 (x + 1.5 2^44 rounds x to
//    c, 128 <= |k| <= 192), |d| <= 2^-9: the polynomial within 2^-69; |Q|, |g2 + g3 d| <= 1.4,
//    within 2.81u, rest within 2^-68.5, |rest| < 2^-17.5; |ph| < 2^-8.3 < 0.719 < g0h; lo's
//    roundings below 2^-70.3: within 2^-67.4 of acos x >= acos(3/4 + 2^-9) > 0.719, below
//    2^-66.9 |hi|; err = 2^-65 |hi|.
// A''. 3/4 < a <= 7/8: as A' from kAcosOuter's row about c = k / 512 (x + 1.5 2^43 rounds x to
//    c, 384 <= |k| <= 448), |d| <= 2^-10: the polynomial within 2^-69; |Q|, |g2 + g3 d| <= 3.9,
//    within 7.82u, rest within 2^-69, |rest| < 2^-18; |ph| < 2^-8.9 < 0.503 < g0h; lo's
//    roundings below 2^-70.8: within 2^-67.6 of acos x >= acos(7/8 + 2^-10) > 0.503, below
//    2^-66.6 |hi|; err = 2^-65 |hi|.
// B. a > 7/8 (the proof holds for a > 1/2): acos a = 2 z F(s), F(t) = asin(sqrt t) / sqrt t,
//    z = sqrt s, s = (1 - a) / 2 exact (Sterbenz, then a halving of a number >= 2^-53), and
//    acos(-a) = pi - acos a: P0 + m F with m = +-2 (zh + zl), P0 = 0 or pi, |m| <= 1:
//  - s in (0, 1/4): s + 2^44 rounds it to c = k / 256, k <= 64, d = s - c exact (Sterbenz for
//    k >= 1), |d| <= 2^-9.  Row k's p(d) = f0 + f1 d + d^2 q(d), f0 and f1 as hi + lo, is
//    within 2^-74 of F(s) (supremum norms; row 0 by F's series, whose terms are positive).
//  - q by Estrin, two roundings a step allowed: |q| <= 0.13, within 0.27u of itself;
//    rest = (m d^2) q, three products rounded: within 2^-71.5 |m| of m d^2 q, below 2^-20.9 |m|.
//  - f1h d = ph + pe, f0h + ph = fh + e1 exactly (|ph| < 2^-10 < f0h); fl0 sums f0l, pe, f1l d
//    and e1, each below 2^-51.9: |fl0| < 2^-49.
//  - zh = sqrt s rounded (s >= 2^-54: no underflow), res = s - zh^2 exactly (fused, or a
//    two-product and two subtractions, exact as res is representable), zl = res / (2 zh)
//    rounded: z - zh = res / (z + zh), |z - zh| <= u zh, so zl is within 1.51 u^2 zh of it;
//    ml = +-2 zl, |ml| <= u |m|.
//  - m fh = mph + mpe exactly; p0h + mph = hi + e2 exactly (|mph| <= 1.0473 <= p0h, or
//    p0h = 0); early = ((mpe + m fl0) + ml fh) + (p0l + e2), terms below 2^-48 max(|m|, |hi|),
//    four roundings; lo = early + rest, one rounding below u 2^-20.8 |hi| (|m| <= |hi|);
//    ml fl0 and ml rest dropped (below u 2^-20.8 |m|); P0 within 2^-106 of pi.
//  - So P0 + m F errs by below 2^-70.8 |m| + 2^-100 |hi|; against the result R (x > 0:
//    R >= |m|; x < 0: |m| <= 1, R >= 2pi/3) below 2^-70.75 R; |lo| < 2^-20.8 |hi|, so below
//    2^-70.7 |hi|; err = 2^-68 |hi| (exact: |hi| >= 2^-26.5) exceeds twice it with the
//    roundings of lo -+ err.  x = +-1 give +0 and pi rounded.

// F(s) = fh + fl0 + d^2 q, the steps of B above from the row to fl0; dd = d^2 and q out.
PRNGCORE_EXACT_INLINE double acos_first_series(double s, double &fl0, double &dd, double &q)
{
    using D = Lanes<1>::D;
    constexpr double kShift = 0x1p44;  // its ulp is 2^-8
    const double shifted = s + kShift;
    const int64_t k = bits<int64_t>(shifted) - bits<int64_t>(kShift);
    const double d = s - (shifted - kShift);
    const tables::AcosRow &row = tables::kAcosFirst[k];
    dd = d * d;
    const D q01 = mul_add(D{row.f[1]}, D{d}, row.f[0]);
    const D q23 = mul_add(D{row.f[3]}, D{d}, row.f[2]);
    const D q45 = mul_add(D{row.f[5]}, D{d}, row.f[4]);
    q = mul_add(mul_add(q45, D{dd}, q23[0]), D{dd}, q01[0])[0];
    D pe, e1;
    const D ph = two_prod(D{row.f1h}, D{d}, pe);
    const D fh = fast_two_sum(D{row.f0h}, ph, e1);
    fl0 = ((row.f0l + pe[0]) + row.f1l * d) + e1[0];
    return fh[0];
}

// acos x into y where the bound decides it, from the row about c = x + kShift - kShift (A, A'
// and A'' above): kAcosDirect's for |x| <= 1/2 (part 0), kAcosMiddle's for 1/2 < |x| <= 3/4
// (1), kAcosOuter's for 3/4 < |x| <= 7/8 (2).
template <int kPart>
PRNGCORE_EXACT_INLINE bool acos_first_rows(double x, double &y)
{
    using D = Lanes<1>::D;
    // Its ulp is 2^-7, 2^-8 or 2^-9, for either sign of x.
    constexpr double kShift = kPart == 0 ? 0x1.8p45 : kPart == 1 ? 0x1.8p44 : 0x1.8p43;
    const double shifted = x + kShift;
    const int64_t k = bits<int64_t>(shifted) - bits<int64_t>(kShift);
    const double d = x - (shifted - kShift);
    const tables::AcosDirectRow &row =
        kPart == 0   ? tables::kAcosDirect[k + 64]
        : kPart == 1 ? tables::kAcosMiddle[k < 0 ? k + 192 : k - 63]
                     : tables::kAcosOuter[k < 0 ? k + 448 : k - 319];
    const double dd = d * d;
    const D q6 = mul_add(mul_add(D{row.g[6]}, D{d}, row.g[5]), D{d}, row.g[4]);
    const D q23 = mul_add(D{row.g[3]}, D{d}, row.g[2]);
    const D q01 = mul_add(D{row.g[1]}, D{d}, row.g[0]);
    const D q = mul_add(mul_add(q6, D{dd}, q23[0]), D{dd}, q01[0]);
    D pe, e;
    const D ph = two_prod(D{row.g1h}, D{d}, pe);
    const D hi = fast_two_sum(D{row.g0h}, ph, e);
    const double lo = (((row.g0l + pe[0]) + row.g1l * d) + e[0]) + dd * q[0];
    const double err = (kPart == 0 ? 0x1p-66 : 0x1p-65) * __builtin_fabs(hi[0]);
    const double below = hi[0] + (lo - err), above = hi[0] + (lo + err);
    y = below;
    return below == above;
}

// IEEE's square root of s >= 0, without the C library's error path for negative arguments.
PRNGCORE_EXACT_INLINE double acos_first_sqrt(double s)
{
#if defined(__SSE2__)
    return _mm_cvtsd_f64(_mm_sqrt_sd(_mm_set_sd(s), _mm_set_sd(s)));
#else
    return __builtin_sqrt(s);
#endif
}

// acos x into y where the bound decides it (true); |x| > 1 and NaN are declined.
PRNGCORE_EXACT_INLINE bool acos_first_direct(double x, double &y)
{
    using D = Lanes<1>::D;
    namespace t = tables;
    const double a = __builtin_fabs(x);
    if (a <= 0.875) {
        if (a <= 0.5)
            return acos_first_rows<0>(x, y);
        return a <= 0.75 ? acos_first_rows<1>(x, y) : acos_first_rows<2>(x, y);
    }
    if (!(a < 1.0)) [[unlikely]] {
        if (a != 1.0)
            return false;
        y = x > 0.0 ? 0.0 : t::kPiHi;
        return true;
    }
    const double s = (1.0 - a) * 0.5;
    // The square root and the division wait on nothing but s, beside the polynomial.
    const double zh = acos_first_sqrt(s);
#if defined(__FMA__)
    const double res = __builtin_fma(-zh, zh, s);
#else
    D zz;
    const D z2 = two_prod(D{zh}, D{zh}, zz);
    const double res = (s - z2[0]) - zz[0];
#endif
    const double zl = res / (2.0 * zh);
    double fl0, dd, q;
    const double fh = acos_first_series(s, fl0, dd, q);
    const bool negative = x < 0.0;
    const double m = negative ? -2.0 * zh : 2.0 * zh;
    const double ml = negative ? -2.0 * zl : 2.0 * zl;
    const double p0h = negative ? t::kPiHi : 0.0;
    const double p0l = negative ? t::kPiLo : 0.0;
    // Everything but rest waits only on the row, not on q: rest is added last.
    D mpe, e2;
    const D mph = two_prod(D{m}, D{fh}, mpe);
    const D hi = fast_two_sum(D{p0h}, mph, e2);
    const double early = ((mpe[0] + m * fl0) + ml * fh) + (p0l + e2[0]);
    const double lo = early + (m * dd) * q;
    const double err = 0x1p-68 * __builtin_fabs(hi[0]);
    const double below = hi[0] + (lo - err), above = hi[0] + (lo + err);
    y = below;
    return below == above;
}

}  // namespace prngcore::exact

#endif  // PRNGCORE_EXACT_INTERNAL_ACOS_FIRST_H
