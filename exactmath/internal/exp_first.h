// The first stage of the one-value exp: the table-driven evaluation in doubles with its proved
// bound, tried before exp_fast.h's double-double path; always inlined into files compiled per
// instruction-set level (call those only through the level table).  Round-to-nearest only: the
// one-value entry points run it after their probe of the mode, or under RoundToNearest.
#ifndef PRNGCORE_EXACT_INTERNAL_EXP_FIRST_H
#define PRNGCORE_EXACT_INTERNAL_EXP_FIRST_H

#include <exactmath/internal/first_stage.h>
#include <exactmath/internal/lanes.h>
#include <exactmath/internal/tables.h>

namespace prngcore::exact {

// q(r) = c0 + ... + c4 r^4, r^2 q(r) within 2^-57.8 of e^r - 1 - r, relative, for
// |r| <= 1.01 log 2 / 256: a minimax in doubles (Sollya's fpminimax); the bound is checked by
// tools/log_exp_first.sollya.
constexpr double kExpFirstQ[5] = {0x1p-1, 0x1.55555555554d8p-3, 0x1.5555555555569p-5,
                                  0x1.1111150db60dp-7, 0x1.6c16c3d58eb53p-10};

// ln 2 / 128 - kLn2Step1, rounded: within 2^-96.8 of it (tools/log_exp_first.sollya).
constexpr double kLn2StepRest = -0x1.c610ca86c3899p-44;

// exp x for |x| <= 708, in doubles; decided false elsewhere, and where the bound does not decide
// the rounding (the caller then takes the double-double path).  As exp_fast: x = k log 2 / 128
// + r* with k whole and |r*| <= rho = 1.01 log 2 / 256 < 2^-8.51 (|k| < 2^17), and
// e^x = 2^(k >> 7) T e^r*, T = 2^((k & 127) / 128) = th + tl from the table (2^-106).  Relative
// to th (the numbers checked by tools/log_exp_first.sollya):
//  - r: x1 = x - k kLn2Step1 is exact (exp_fast's reduction); rh = x1 - k kLn2StepRest rounded
//    once (fused) or twice (the product's within u 2^17 |kLn2StepRest|), and kLn2StepRest's own
//    error 2^17 2^-96.8: |rh - r*| < 2^-61.49, so e^rh within 1.003 2^-61.49 of e^r*.
//  - e^rh = 1 + rh + t + d,  t = r2 q(rh), r2 = rh^2 rounded, rh^2 <= 2^-17.02: q against its
//    target 2^-57.8; q's evaluation: qa and q round at half an ulp of numbers below 1, 2^-54
//    each, and qb's and r2's errors reach q through qb r2 < 2^-21: below 2^-52 of q >= 0.498,
//    fused or not; r2's and t's roundings: with |q| <= 0.502, |d| < 2^-68.6.
//  - lo = th rh + (th t + tl (1 + rh)), dropping tl t < 2^-70.9 th; the inner terms rounded at
//    3 u 2^-17 th: with d, below 2^-67.3 th.  The outer sum rounds once (fused), below
//    u |lo| < 2^-61.5 th, or twice (th rh's product too): 2 2^-61.5 th.
// So |th + lo - T e^r*| < 2^-60.45 th fused and 2^-59.85 th unfused; err = 2^-59.41 th and
// 2^-58.83 th are more than twice that.  th + lo rounds once, to the test's result, which scales
// exactly by 2^(k >> 7) (the result is normal).  About one in 60 goes on fused (2 err / ulp).
// exp_first's evaluation, which expm1_first (expm1_first.h) shares: for |x| <= 708,
// e^x = 2^(k >> 7) (th + lo) within the bound below of th, and rh, r2 and tail = r2 q(rh).
struct ExpFirstParts {
    int64_t k;
    double th, lo, rh, r2, tail;
};

PRNGCORE_EXACT_INLINE ExpFirstParts exp_first_parts(double x)
{
    namespace t = tables;
    const double shifted = x * t::kInvLn2Step + kRoundMagic;
    const int64_t k = bits<int64_t>(shifted) - bits<int64_t>(kRoundMagic);
    const double kd = shifted - kRoundMagic;
    const double x1 = first_mul_add(kd, -t::kLn2Step1, x);
    const double rh = first_mul_add(kd, -kLn2StepRest, x1);
    const double r2 = rh * rh;
    const double qa = first_mul_add(kExpFirstQ[1], rh, kExpFirstQ[0]);
    const double qb = first_mul_add(first_mul_add(kExpFirstQ[4], rh, kExpFirstQ[3]), rh, kExpFirstQ[2]);
    const double q = first_mul_add(qb, r2, qa);
    const double tail = r2 * q;

    const t::ExpRow &row = t::kExp2[k & (t::kExpSteps - 1)];
    const double th = row.hi;
    const double lo = first_mul_add(th, rh, first_mul_add(th, tail, first_mul_add(row.lo, rh, row.lo)));
    return {k, th, lo, rh, r2, tail};
}

// 2^(k >> 7), for k >> 7 from -1022 to 1023.
PRNGCORE_EXACT_INLINE double exp_first_scale(int64_t k)
{
    return bits<double>(static_cast<uint64_t>((k >> 7) + 1023) << 52);
}

PRNGCORE_EXACT_INLINE double exp_first(double x, bool &decided)
{
    if (!(__builtin_fabs(x) <= 708.0)) [[unlikely]] {
        decided = false;  // beyond 708, infinite or NaN: the later stages' cases
        return x;
    }
    const ExpFirstParts p = exp_first_parts(x);
    const double err = (kFirstFused ? 0x1.8p-60 : 0x1.2p-59) * p.th;
    const double below = p.th + (p.lo - err), above = p.th + (p.lo + err);
    decided = below == above;
    return below * exp_first_scale(p.k);
}

}  // namespace prngcore::exact

#endif  // PRNGCORE_EXACT_INTERNAL_EXP_FIRST_H
