// The array exp's first stage on the vector levels with fused multiply-adds (AVX2, AVX-512): a
// shorter evaluation than exp_fast.h's, with its own proved bound and rounding test, in front of
// exp_fast for the vectors it leaves a lane undecided.  Always inlined into files compiled per
// level: call those only through the level table.
#ifndef PRNGCORE_EXACT_INTERNAL_EXP_LANES_FIRST_H
#define PRNGCORE_EXACT_INTERNAL_EXP_LANES_FIRST_H

#include <exactmath/internal/exp_fast.h>
#include <exactmath/internal/lanes.h>
#include <exactmath/internal/tables.h>

namespace prngcore::exact {

#if defined(__FMA__)
// a b + c with one rounding: the instruction, on the vectors of four and eight lanes alone (no
// level without it compiles a caller).
template <class D>
PRNGCORE_EXACT_INLINE D fused(D a, D b, D c)
{
#if defined(__AVX512F__)
    if constexpr (sizeof(D) == 64)
        return reinterpret_cast<D>(_mm512_fmadd_pd(reinterpret_cast<__m512d>(a),
                                                   reinterpret_cast<__m512d>(b),
                                                   reinterpret_cast<__m512d>(c)));
#endif
    static_assert(sizeof(D) == 32 || sizeof(D) == 64);
    if constexpr (sizeof(D) == 32)
        return reinterpret_cast<D>(_mm256_fmadd_pd(reinterpret_cast<__m256d>(a),
                                                   reinterpret_cast<__m256d>(b),
                                                   reinterpret_cast<__m256d>(c)));
}

// exp x for |x| <= 708, the same reduction and table as exp_fast but a double, not a
// double-double, for the small parts.  u = 2^-53, R = 1.01 log 2 / 256 < 2^-8.5 bounds |r|.
// Every number below is checked again by tools/exp_lanes_first.sollya.
//  - k = x 128 / log 2 rounded to a whole number (one fused rounding of the exact product, so
//    |r| <= R as in exp_fast), |k| <= 130743; k kLn2Step1 and k kLn2Step2 are exact (35-bit
//    constants), so x - k kLn2Step1 is exact (Sterbenz, as in exp_fast) and is r1, the fused
//    value; rh + e = r1 - k kLn2Step2 exactly (two-sum); rl = e - k kLn2Step3 (|k kLn2Step3| <
//    2^-65.1, |e| <= u 2^-8.5) rounds by 2^-114 at most, the constants' own error is 2^-119: rh +
//    rl is the reduced argument within 2^-113, and |rl| < 2^-61.3.
//  - e^(rh + rl) = (1 + rh + rh^2 H(rh)) (1 + rl), within 2^-71.8 (for H the Taylor polynomial
//    1/2 + r/6 + ... + r^4/720 in its double coefficients; rl^2 and beyond are below 2^-122).
//  - h = H(rh) by fused Horner steps, |h - H(rh)| <= 2^-53.9 (each step's rounding and each
//    coefficient's, times the powers of R they meet); q = rh^2 and t = q h, each rounded:
//    |t - rh^2 H(rh)| < 2^-69.4, |t| < 2^-18.
//  - T = th + tl, th in [1, 2), |tl| <= u, within 2^-106 of 2^(j/128), relative (tables.h).
//    T e^r = th + th rh + th (t + rl) + tl (1 + rh) + tl t + th rh rl, the last two dropped
//    (below 2^-70.99 and 2^-68.8).  a + ae = th rh exactly (the fused remainder of a product is
//    exact: none here underflows, and rh = x where k = 0), hi + l1 = th + a exactly (fast
//    two-sum, th >= 1 > |a|); c = tl (1 + rh) fused (error 2^-106), s = t + rl (2^-71, 2^-70
//    once multiplied by th), d = th s + c fused (|d| < 2^-16.99, error 2^-69.98), lo = (l1 + ae)
//    + d (|l1| <= 2^-52: two roundings, 2^-69 together).
// T e^r < 2.02, so the errors (the table's and r's 2.02 (2^-106 + 2^-113), the remainder's
// 2^-70.7, t's 2^-68.3, s's, d's and lo's, the dropped terms) add to below 2^-66.5, and with the
// rounding test's own rounding (below u (|lo| + err)) to below 2^-66.4: err = 2^-65, an
// absolute bound, is more than twice that.  It decides all but about 2^-11 of the lanes.
// Scaling by 2^(k >> 7) is exact, the result being normal (exp_fast).  Lanes outside |x| <= 708
// (and NaN) are left undecided, their arithmetic harmless (the row k & 127 is in the table).
template <int W>
PRNGCORE_EXACT_INLINE typename Lanes<W>::D exp_first(typename Lanes<W>::D x,
                                                     typename Lanes<W>::I &decided)
{
    using D = typename Lanes<W>::D;
    using I = typename Lanes<W>::I;
    namespace t = tables;
    decided = abs(x) <= 708.0;  // false for NaN
    // shifted holds k in its low bits (kRoundMagic's are zero): j = k & 127 is theirs, and
    // (k << 45) with bits 45 to 51 cleared is (k >> 7) << 52, two's complement either way.
    const D shifted = fused(x, D{} + t::kInvLn2Step, D{} + kRoundMagic);
    const I kb = bits<I>(shifted);
    const D kd = shifted - kRoundMagic;
    const D r1 = fused(kd, D{} - t::kLn2Step1, x);
    D e;
    const D rh = two_sum(r1, kd * -t::kLn2Step2, e);
    const D rl = fused(kd, D{} - t::kLn2Step3, e);

    D h = D{} + 1.0 / 720;
    h = fused(h, rh, D{} + 1.0 / 120);
    h = fused(h, rh, D{} + 1.0 / 24);
    h = fused(h, rh, D{} + 1.0 / 6);
    h = fused(h, rh, D{} + 0.5);
    const D tt = (rh * rh) * h;

    static_assert(sizeof(t::ExpRow) == 2 * sizeof(double));
    D fields[2];
    gather_rows2(&t::kExp2[0].hi, kb & (t::kExpSteps - 1), fields);
    const D th = fields[0], tl = fields[1];
    const D a = th * rh;
    const D ae = fused(th, rh, -a);
    D l1;
    const D hi = fast_two_sum(th, a, l1);
    const D c = fused(tl, rh, tl);
    const D d = fused(th, tt + rl, c);
    const D lo = (l1 + ae) + d;
    const D rounded = round_checked(hi, lo, D{} + 0x1p-65, decided);
    // The scaling as an addition to the exponent field: rounded is in [1/2, 4) and the result
    // normal, so the same as the product by 2^(k >> 7).
    // In unsigned lanes: a lane whose result is not normal (declined, its value unused) wraps
    // instead of overflowing a signed integer.
    using U = typename Lanes<W>::U;
    constexpr uint64_t kExponentField = ~uint64_t{0} << 52;
    return bits<D>(bits<U>(rounded) + ((bits<U>(kb) << 45) & kExponentField));
}
#endif

// exp x over lanes for the arrays: the first stage above where the level has it, else
// exp_fast (the one-value and plain forms).  exp_lanes_retry then gives exp_fast's values to
// the lanes the first stage left undecided, and leaves those exp_fast leaves undecided to the
// caller's accurate path.  Each decided lane is correctly rounded, so the stages agree
// wherever both decide.
template <int W>
constexpr bool kExpFirstStage =
#if defined(__FMA__)
    W >= 4;
#else
    false;
#endif

template <int W>
PRNGCORE_EXACT_INLINE typename Lanes<W>::D exp_lanes(typename Lanes<W>::D x,
                                                     typename Lanes<W>::I &decided)
{
#if defined(__FMA__)
    if constexpr (kExpFirstStage<W>)
        return exp_first<W>(x, decided);
#endif
    return exp_fast<W>(x, decided);
}

template <int W>
PRNGCORE_EXACT_INLINE typename Lanes<W>::D exp_lanes_retry(typename Lanes<W>::D x,
                                                           typename Lanes<W>::D y,
                                                           typename Lanes<W>::I &decided)
{
    if constexpr (!kExpFirstStage<W>)
        return y;
    const typename Lanes<W>::I first = decided;
    const typename Lanes<W>::D z = exp_fast<W>(x, decided);
    decided |= first;
    return select(first, y, z);
}

}  // namespace prngcore::exact

#endif  // PRNGCORE_EXACT_INTERNAL_EXP_LANES_FIRST_H
