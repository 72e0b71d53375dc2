// The array log's first stage on the vector levels with fused multiply-adds (AVX2, AVX-512): a
// shorter evaluation than log_fast.h's, with its own proved bound and rounding test, in front of
// log_fast for the vectors it leaves a lane undecided.  Always inlined into files compiled per
// level: call those only through the level table.
#ifndef PRNGCORE_EXACT_INTERNAL_LOG_LANES_FIRST_H
#define PRNGCORE_EXACT_INTERNAL_LOG_LANES_FIRST_H

#include <exactmath/internal/exp_lanes_first.h>
#include <exactmath/internal/lanes.h>
#include <exactmath/internal/log_fast.h>
#include <exactmath/internal/tables.h>

namespace prngcore::exact {

#if defined(__FMA__)
// c - a b with one rounding.
template <class D>
PRNGCORE_EXACT_INLINE D fused_negated(D a, D b, D c)
{
#if defined(__AVX512F__)
    if constexpr (sizeof(D) == 64)
        return reinterpret_cast<D>(_mm512_fnmadd_pd(reinterpret_cast<__m512d>(a),
                                                    reinterpret_cast<__m512d>(b),
                                                    reinterpret_cast<__m512d>(c)));
#endif
    static_assert(sizeof(D) == 32 || sizeof(D) == 64);
    if constexpr (sizeof(D) == 32)
        return reinterpret_cast<D>(_mm256_fnmadd_pd(reinterpret_cast<__m256d>(a),
                                                    reinterpret_cast<__m256d>(b),
                                                    reinterpret_cast<__m256d>(c)));
}

// log x, the reduction and table of log_fast_normal (log_fast.h, whose facts this uses: |z| <=
// 2^-8, |L| > 2 |z| where L is not 0, |E log 2| > 2 |L|, |hi| > 0.33 |E|, |L| < 2 |hi|), with
// the parts below the leading ones in one double.  u = 2^-53.
//  - z = m r - 1 = zh + pe exactly, unrenormalized: p + pe = m r exactly (a fused remainder),
//    zh = p - 1 exact (Sterbenz).  In the end buckets (r = 1, 1/2; L = 0, E = 0) pe = 0;
//    elsewhere |log x| >= |L| - |z| (1 + |z|) > 0.498 |L| >= 2^-9.5 (the least nonzero |L| is
//    above 2^-8.42), or E is not 0 and |log x| > 0.33.
//  - log(1 + z) = z - z^2/2 + T4, T4 = z^3 P(z) as in log_fast; z^2 = q + qe + 2 zh pe + pe^2
//    with q = zh^2 rounded and qe its exact remainder, pe^2 / 2 < 2^-106.9 dropped.  t4 is T4
//    evaluated at zs = zh + pe rounded (|zs - z| <= u |z|, as log_fast's zh) with one more
//    rounding in zs^3 than log_fast's: within 2^-49.9 |T4|; with the series' remainder (2^-49.5
//    |T4|), |t4 - T4| < 2^-48.68 |t4|.
//  - hi = s3: s1 + e1 = E kLn2Hi + l_hi, s2 + e2 = s1 + zh, s3 + e3 = s2 - q/2, exact
//    fast two-sums: s1 = 0 (then s2 = zh, and q/2 <= 2^-9 |zh|) or |s1| > 2 |z| and 2^-8.42,
//    so |s1| > |zh| and |s2| > 2^-9.5 > q/2.  lo = (e1 + e2) + (e3 + v) + (w + pe),
//    v = E kLn2Mid + l_lo fused, w = t4 - qe/2 - zh pe (two fused steps).
//  - Error: E kLn2Lo and log 2's parts' own error dropped, 2^-89.2 |E| <= 2^-87.6 |hi|; L's
//    2^-106 |L| <= 2^-105 |hi|; pe^2 / 2 <= 2^-97.3 |hi|.  Every partial sum of lo is below
//    |t4| + 2^-41.8 |hi| (|v| <= 2^-42.35 |hi|, |pe| <= 2^-43.48 |hi|, |e1| <= 2^-51 |hi|, the
//    rest smaller), so its eight roundings add 2^-49.99 |t4| + 2^-91.79 |hi|; the rounding test's
//    own, u (|lo| + err), below u |t4| (1 + 2^-46) + 2^-94 |hi|.  In all below
//    2^-87.4 |hi| + 2^-48.02 |t4| (tools/log_lanes_first.sollya): err = 2^-86 |hi| + 2^-47 |t4|
//    (one fused rounding) is twice that, and decides about as many lanes as log_fast's (whose
//    2^-47 |T4| dominates its bound too).
// Lanes outside the positive normals are left undecided, their arithmetic harmless (the row is
// always in the table).
template <int W>
PRNGCORE_EXACT_INLINE typename Lanes<W>::D log_first(typename Lanes<W>::D x,
                                                     typename Lanes<W>::I &decided)
{
    using D = typename Lanes<W>::D;
    using I = typename Lanes<W>::I;
    using U = typename Lanes<W>::U;
    namespace t = tables;
    constexpr uint64_t kOne = 0x3ff0000000000000, kMantissa = 0x000fffffffffffff;
    constexpr uint64_t kExponentMagic = 0x4330000000000000;
    constexpr uint64_t kMinNormal = 0x0010000000000000, kInfinity = 0x7ff0000000000000;
    const U xb = bits<U>(x);
    decided = (xb - kMinNormal) < (U{} + (kInfinity - kMinNormal));
    const I row = bits<I>((xb >> 44) & (t::kLogBuckets - 1));
    const D m = bits<D>((xb & kMantissa) | kOne);
    D fields[4];
    gather_rows4(&t::kLog[0].r, row, fields);
    const D r = fields[0], l_hi = fields[1], l_lo = fields[2];
    const D big_e = (bits<D>((xb >> 52) | kExponentMagic) - (0x1p52 + 1023)) + fields[3];

    const D p = m * r;
    const D pe = fused(m, r, -p);
    const D zh = p - 1.0;
    const D zs = zh + pe;
    const D q = zh * zh;
    const D qe = fused(zh, zh, -q);
    D poly = D{} + -1.0 / 8;
    poly = fused(poly, zs, D{} + 1.0 / 7);
    poly = fused(poly, zs, D{} + -1.0 / 6);
    poly = fused(poly, zs, D{} + 1.0 / 5);
    poly = fused(poly, zs, D{} + -1.0 / 4);
    poly = fused(poly, zs, D{} + 1.0 / 3);
    const D t4 = ((zs * zs) * zs) * poly;

    D e1, e2, e3;
    const D s1 = fast_two_sum(big_e * t::kLn2Hi, l_hi, e1);
    const D s2 = fast_two_sum(s1, zh, e2);
    const D s3 = fast_two_sum(s2, q * -0.5, e3);
    const D v = fused(big_e, D{} + t::kLn2Mid, l_lo);
    const D w = fused_negated(zh, pe, fused(qe, D{} - 0.5, t4));
    const D lo = ((e1 + e2) + (e3 + v)) + (w + pe);
    const D err = fused(abs(t4), D{} + 0x1p-47, 0x1p-86 * abs(s3));
    return round_checked(s3, lo, err, decided);
}
#endif

// log x over lanes for the arrays, as exp_lanes and exp_lanes_retry (exp_lanes_first.h) for exp.
template <int W>
constexpr bool kLogFirstStage = kExpFirstStage<W>;

template <int W>
PRNGCORE_EXACT_INLINE typename Lanes<W>::D log_lanes(typename Lanes<W>::D x,
                                                     typename Lanes<W>::I &decided)
{
#if defined(__FMA__)
    if constexpr (kLogFirstStage<W>)
        return log_first<W>(x, decided);
#endif
    return log_fast<W>(x, decided);
}

template <int W>
PRNGCORE_EXACT_INLINE typename Lanes<W>::D log_lanes_retry(typename Lanes<W>::D x,
                                                           typename Lanes<W>::D y,
                                                           typename Lanes<W>::I &decided)
{
    if constexpr (!kLogFirstStage<W>)
        return y;
    const typename Lanes<W>::I first = decided;
    const typename Lanes<W>::D z = log_fast<W>(x, decided);
    decided |= first;
    return select(first, y, z);
}

}  // namespace prngcore::exact

#endif  // PRNGCORE_EXACT_INTERNAL_LOG_LANES_FIRST_H
