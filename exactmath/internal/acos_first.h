// The one-value acos's first stage: asin's series F(t) = asin(sqrt t) / sqrt t from a table of
// short polynomials (acos_first_table.h), its proved bound and a rounding test, in front of
// atan_first.h's acos_first and acos_fast, which take every argument it does not decide.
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

// With a = |x| and asin x = x F(x^2), two forms:
//  A. a <= 1/2: acos x = pi/2 - x F(t), t = x^2 = th + tl exactly (a two-product);
//  B. a > 1/2: acos a = 2 z F(s), z = sqrt s, s = (1 - a) / 2 exact (Sterbenz, then a halving
//     of a number >= 2^-53), and acos(-a) = pi - acos a;
// both as P0 + m F, F = fh + fl: A m = -x, P0 = pi/2; B m = +-2 (zh + zl), P0 = 0 or pi.
// Units u = 2^-53; F's argument below is th (A) or s (B, tl = 0).  tools/acos_first.sollya
// checks every number here:
//  - th in [0, 1/4]: th + 2^44 rounds it to c = k / 256, k <= 64, d = th - c exact (Sterbenz
//    for k >= 1), |d| <= 2^-9.  Row k's p(d) = f0 + f1 d + d^2 q(d), f0 and f1 as hi + lo, is
//    within 2^-74 of F(th) (Sollya's supremum norms; row 0 by F's series).
//  - q by Estrin, two roundings a step allowed: |q| <= 0.13, within 0.27u of itself; dd = d^2
//    rounded, rest = dd q rounded: within 2^-71.9 of d^2 q, |rest| < 2^-20.9.
//  - f1h d = ph + pe exactly, f0h + ph = fh + e1 exactly (|ph| < 2^-10 < f0h).  fl sums f0l,
//    pe, f1l d and tl g, g = f1h + 2 f2 d (each below 2^-52.8), then rest, then e1: roundings
//    below 2^-72.8, |fl| < 2^-20.8.
//  - A only: F(t) - F(th) = F'(xi) tl, |tl| <= 2^-55, |xi - c| <= 2^-9 + 2^-55; F'(xi) - g is
//    below 2^-55.3 (f1l, g's rounding) + F''(0.26) 2^-55 + F'''(0.26) (2^-9 + 2^-55)^2 / 2 (F's
//    series has positive terms, so they rise; F'' < 0.27, F''' < 1), so tl g errs by < 2^-73.9.
//  - So |fh + fl - F| < 2^-70.8 (A), 2^-71 (B), F in [1, 1.0473].
//  - B: zh = sqrt s rounded (s >= 2^-54: no underflow), res = s - zh^2 exactly (fused, or a
//    two-product and two subtractions, exact as res is representable), zl = res / (2 zh)
//    rounded: z - zh = res / (z + zh), |z - zh| <= u zh, so zl is within 1.51 u^2 zh of it.
//  - m fh = mph + mpe exactly; pl = mpe + (m fl + ml fh), ml = 0 (A) or +-2 zl (B), drops ml fl
//    and rounds thrice: within 2^-71.6 |m|, |pl| < 2^-20.7 |m|.
//  - p0h + mph = hi + e2 exactly (|mph| <= 1.0473 <= p0h, or p0h = 0); lo = (pl + p0l) + e2,
//    two roundings below 2u |lo|; P0 = p0h + p0l within 2^-106 of pi or pi/2.
// A: acos x >= pi/3 > 1.047 and |x| <= 1/2: within 2^-70.9 of it; B, x > 0: within 2^-70;
// B, x < 0: m F <= 1.0473 against acos x >= 2.094, within 2^-70.8.  |lo| < 2^-20.6 |hi|, so
// the bound is below 2^-69.99 |hi|; err = 2^-68 |hi| (exact: |hi| >= 2^-26.5) exceeds twice it
// with the roundings of lo -+ err.  Where x underflows (|x| < 2^-511) the products lose at most
// 2^-1074 each, nothing against err.  x = +-0 gives pi/2 rounded, x = +-1 +0 and pi rounded.

// F(th + tl) = fh + fl, the steps above from the row to fl.
PRNGCORE_EXACT_INLINE double acos_first_series(double th, double tl, double &fl)
{
    using D = Lanes<1>::D;
    constexpr double kShift = 0x1p44;  // its ulp is 2^-8
    const double shifted = th + kShift;
    const int64_t k = bits<int64_t>(shifted) - bits<int64_t>(kShift);
    const double d = th - (shifted - kShift);
    const tables::AcosRow &row = tables::kAcosFirst[k];
    const double dd = d * d;
    const D q01 = mul_add(D{row.f[1]}, D{d}, row.f[0]);
    const D q23 = mul_add(D{row.f[3]}, D{d}, row.f[2]);
    const D q45 = mul_add(D{row.f[5]}, D{d}, row.f[4]);
    const D q = mul_add(mul_add(q45, D{dd}, q23[0]), D{dd}, q01[0]);
    const double rest = dd * q[0];
    const D g = mul_add(D{2.0 * row.f[0]}, D{d}, row.f1h);
    D pe, e1;
    const D ph = two_prod(D{row.f1h}, D{d}, pe);
    const D fh = fast_two_sum(D{row.f0h}, ph, e1);
    fl = ((((row.f0l + pe[0]) + (row.f1l * d + tl * g[0])) + rest) + e1[0]);
    return fh[0];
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
    double m, ml, p0h, p0l, fh, fl;
    if (a <= 0.5) {
        D tl;
        const D tt = two_prod(D{x}, D{x}, tl);
        fh = acos_first_series(tt[0], tl[0], fl);
        m = -x;
        ml = 0.0;
        p0h = t::kHalfPiHi;
        p0l = t::kHalfPiLo;
    } else {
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
        fh = acos_first_series(s, 0.0, fl);
        const bool negative = x < 0.0;
        m = negative ? -2.0 * zh : 2.0 * zh;
        ml = negative ? -2.0 * zl : 2.0 * zl;
        p0h = negative ? t::kPiHi : 0.0;
        p0l = negative ? t::kPiLo : 0.0;
    }
    D mpe, e2;
    const D mph = two_prod(D{m}, D{fh}, mpe);
    const double pl = mpe[0] + (m * fl + ml * fh);
    const D hi = fast_two_sum(D{p0h}, mph, e2);
    const double lo = (pl + p0l) + e2[0];
    const double err = 0x1p-68 * __builtin_fabs(hi[0]);
    const double below = hi[0] + (lo - err), above = hi[0] + (lo + err);
    y = below;
    return below == above;
}

}  // namespace prngcore::exact

#endif  // PRNGCORE_EXACT_INTERNAL_ACOS_FIRST_H
