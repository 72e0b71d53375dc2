// The one-value acos's first stage: asin's series F(t) = asin(sqrt t) / sqrt t from a table of
// short polynomials (acos_first_table.h), its proved bound and a rounding test, in front of
// atan_first.h's acos_first and acos_fast, which take every argument it does not decide.
// Always inlined into the level files; the callers set rounding to nearest.
#ifndef PRNGCORE_EXACT_INTERNAL_ACOS_FIRST_H
#define PRNGCORE_EXACT_INTERNAL_ACOS_FIRST_H

#include <exactmath/internal/acos_first_table.h>
#include <exactmath/internal/atan_tables.h>
#include <exactmath/internal/lanes.h>

namespace prngcore::exact {

// acos x into y where the bound decides it (true); |x| > 1 and NaN are declined, x = +-1 give +0
// and kPiHi (pi rounded).  With a = |x| and asin x = x F(x^2):
//  A. a <= 1/2: acos x = pi/2 - x F(t), t = x^2 = th + tl exactly (a two-product);
//  B. a > 1/2: acos a = 2 z F(s), z = sqrt s, s = (1 - a) / 2 exact (Sterbenz, then a halving
//     of a number >= 2^-53), and acos(-a) = pi - acos a.
// Both as P0 + m F with F = Fh + Fl: A m = -x, P0 = pi/2; B m = +-2 (zh + zl), P0 = 0 or pi.
// Units u = 2^-53; t and d below are th's.  The proof, step by step (tools/acos_first.sollya
// checks the numbers):
//  - th in [0, 1/4]; row k = floor(256 th) <= 64, c = 0 (k = 0) or (k + 1/2) / 256, d = th - c
//    exact (Sterbenz for k >= 1), |d| <= 2^-9, or d in [0, 2^-8] for k = 0.  The row's
//    p(d) = f0 + f1 d + d^2 q(d), f0 and f1 as hi + lo, is within 2^-69 of F(th) (Sollya).
//  - q by Horner, two roundings a step allowed: |q| <= 0.13 and |d| <= 2^-8, so within 0.14u of
//    itself; dd = d^2 rounded, rest = dd q rounded: within 2^-16 (0.14 + 0.131 * 2.0001) u
//    < 2^-70.3 of d^2 q, and |rest| < 2^-18.9.
//  - f1h d = ph + pe exactly, f0h + ph = Fh + e1 exactly (|ph| < 2^-10 < f0h).  Fl sums f0l, e1,
//    pe, f1l d and f1h tl (each below 2^-51.5, four roundings below 2^-102) and then rest (one
//    rounding, below u 2^-18.8 = 2^-71.8); |Fl| < 2^-18.8.
//  - A only: F(t) - F(th) = F'(xi) tl, |tl| <= 2^-55, and |F'(xi) - f1h| <= F''(0.26) (2^-9 +
//    2^-55) + 2^-55 < 2^-10.8 (F's series has positive terms, so F' and F'' rise; Sollya), so
//    adding f1h tl leaves below 2^-65.8.
//  - So |Fh + Fl - F(t)| < 2^-69 + 2^-70.3 + 2^-71.7 (+ 2^-65.8 in A) < 2^-68.2 (B), 2^-65.5 (A).
//  - B: zh = sqrt s rounded (s >= 2^-54, so no underflow), s - zh^2 = res exactly (fused, or a
//    two-product and two exact subtractions: it is representable), zl = res / (2 zh) rounded:
//    z - zh = res / (z + zh) and |z - zh| <= u zh, so zl is within 1.51 u^2 zh < 2^-105.4 zh.
//  - m Fh = ph' + pe' exactly; pl = pe' + (m Fl + ml Fh), ml = 0 (A) or +-2 zl (B), drops ml Fl
//    (below u 2^-18.8 |m|) and rounds three times (below 2u 2^-18.7 |m| with m Fl's): below
//    2^-69.6 |m|, and |pl| < 2^-18.7 |m|.
//  - P0h + ph' = hi + e2 exactly (|ph'| <= 1.05 <= P0h, or P0h = 0); lo = (P0l + e2) + pl, two
//    roundings below 2u 2^-18.6 |hi|; P0 = P0h + P0l within 2^-106 of pi or pi/2.
// A: acos x >= pi/3 > 1.047 and |x| <= 1/2, so the error is below (0.5 (2^-65.5 + 2^-69.6) +
// 2^-70.6 + 2^-105) / 1.047 < 2^-66.4 of it; B, x > 0: 2z F(s) within 2^-68.2 + 2^-69.6 < 2^-67.8
// of itself plus 2^-70.6; B, x < 0: m F <= 1.0473 against a result >= 2.094, within 2^-68.
// Everywhere |lo| < 2^-18.5 |hi|, so the bound is below 2^-66.39 |hi|; err = 2^-65 |hi|, exact
// (|hi| >= 2^-26.5), exceeds twice it, leaving the roundings of lo -+ err (below u 2^-18.4 |hi|)
// room.  Where x underflows (|x| < 2^-511) the products lose at most 2^-1074 each, nothing
// against err >= 2^-66.  x = +-0 gives pi/2 rounded.
PRNGCORE_EXACT_INLINE bool acos_first_direct(double x, double &y)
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
    const bool near_one = a > 0.5;
    const double s = (1.0 - a) * 0.5;
    D tl;
    const D tt = two_prod(D{x}, D{x}, tl);
    const double th = near_one ? s : tt[0];
    const double tlow = near_one ? 0.0 : tl[0];
    const t::AcosRow &row = t::kAcosFirst[static_cast<int>(th * 256.0)];
    const double d = th - row.c;
    D q = D{row.f[5]};
    q = mul_add(q, D{d}, row.f[4]);
    q = mul_add(q, D{d}, row.f[3]);
    q = mul_add(q, D{d}, row.f[2]);
    q = mul_add(q, D{d}, row.f[1]);
    q = mul_add(q, D{d}, row.f[0]);
    const double rest = (d * d) * q[0];
    D pe, e1;
    const D ph = two_prod(D{row.f1h}, D{d}, pe);
    const D fh = fast_two_sum(D{row.f0h}, ph, e1);
    const double fl = (((row.f0l + e1[0]) + pe[0]) + (row.f1l * d + row.f1h * tlow)) + rest;
    // The square root and the division wait on nothing but s, beside the polynomial.
    const D zh = square_root(D{s});
#if defined(__FMA__)
    const double res = __builtin_fma(-zh[0], zh[0], s);
#else
    D zz;
    const D z2 = two_prod(zh, zh, zz);
    const double res = (s - z2[0]) - zz[0];
#endif
    const double zl = res / (2.0 * zh[0]);
    const bool negative = x < 0.0;
    const double m = near_one ? (negative ? -2.0 * zh[0] : 2.0 * zh[0]) : -x;
    const double ml = near_one ? (negative ? -2.0 * zl : 2.0 * zl) : 0.0;
    const double p0h = near_one ? (negative ? t::kPiHi : 0.0) : t::kHalfPiHi;
    const double p0l = near_one ? (negative ? t::kPiLo : 0.0) : t::kHalfPiLo;
    D mpe, e2;
    const D mph = two_prod(D{m}, fh, mpe);
    const double pl = mpe[0] + (m * fl + ml * fh[0]);
    const D hi = fast_two_sum(D{p0h}, mph, e2);
    const double lo = (p0l + e2[0]) + pl;
    const double err = 0x1p-65 * __builtin_fabs(hi[0]);
    const double below = hi[0] + (lo - err), above = hi[0] + (lo + err);
    y = below;
    return below == above;
}

}  // namespace prngcore::exact

#endif  // PRNGCORE_EXACT_INTERNAL_ACOS_FIRST_H
