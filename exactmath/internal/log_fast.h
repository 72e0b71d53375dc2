// The fast path of the correctly rounded log and its error bound, over lanes.h's vectors; always
// inlined into files compiled per instruction-set level: call those only through the level table.
#ifndef PRNGCORE_EXACT_INTERNAL_LOG_FAST_H
#define PRNGCORE_EXACT_INTERNAL_LOG_FAST_H

#include <exactmath/internal/lanes.h>
#include <exactmath/internal/tables.h>

namespace prngcore::exact {

// E log 2 + L + log(1 + z) for z = zh + zl (|zl| <= u |zh|), the table row's L = l_hi + l_lo and
// E = big_e, rounded when within err_hi |hi| + 2^-47 |T4| of hi + lo (the bound is the caller's:
// log_fast_normal's below, log1p_fast_inner's in log1p_fast.h, each twice its proved error).
template <int W>
PRNGCORE_EXACT_INLINE typename Lanes<W>::D log_of_reduced(typename Lanes<W>::D zh, typename Lanes<W>::D zl,
                                                          typename Lanes<W>::D big_e,
                                                          typename Lanes<W>::D l_hi,
                                                          typename Lanes<W>::D l_lo, double err_hi,
                                                          typename Lanes<W>::I &decided)
{
    using D = typename Lanes<W>::D;
    namespace t = tables;
    D s_lo;
    const D s_hi = two_prod(zh, zh, s_lo);
    const D z3 = s_hi * zh;
    D poly = D{} + -1.0 / 8;
    poly = mul_add(poly, zh, 1.0 / 7);
    poly = mul_add(poly, zh, -1.0 / 6);
    poly = mul_add(poly, zh, 1.0 / 5);
    poly = mul_add(poly, zh, -1.0 / 4);
    poly = mul_add(poly, zh, 1.0 / 3);
    const D t4 = z3 * poly;

    D l0, l1, l2, l3;
    const D h0 = fast_two_sum(big_e * t::kLn2Hi, big_e * t::kLn2Mid, l0);
    const D h1 = fast_two_sum(h0, l_hi, l1);
    const D h2 = fast_two_sum(h1, zh, l2);
    const D h3 = fast_two_sum(h2, s_hi * -0.5, l3);
    const D lo = l0 + l1 + l2 + l3 + big_e * t::kLn2Lo + l_lo + zl - (s_lo * 0.5 + zh * zl) + t4;
    const D err = err_hi * abs(h3) + 0x1p-47 * abs(t4);
    return round_checked(h3, lo, err, decided);
}

// log x, for positive normal x.  x = 2^e m with m in [1, 2); the bucket i of m's top eight bits
// gives r ~ 1/m, and for the buckets above sqrt 2 the pair (m / 2, e + 1), so that
//   log x = E log 2 + L + log(1 + z),  z = m r - 1,  L = -log r or -log 2r,
// with |z| <= 2^-8 (2^-9 but in the first and last buckets, where r is 1 and 1/2 and L = 0, so
// that x near 1 loses nothing to cancellation).  z is exact as zh + zl: m r = p + pe exactly,
// and p - 1 is exact (Sterbenz).  log(1 + z) = z - z^2/2 + T4 with T4 = z^3 P(z) and P the Taylor
// series to z^8, whose remainder is below 3 z^6 / (9 (1 - z)^2) < 2^-49.5 of |T4|.  Error of
// hi + lo:
//  - E log 2: E kLn2Hi and E kLn2Mid are exact and their sum a two-sum (E kLn2Mid reaches
//    2^-44 |hi|, too much for lo's own rounding), E kLn2Lo is within u 2^-89 |E|, and the three
//    parts are within 2^-142 of log 2: together below 2^-140 |E| <= 2^-138 |hi| (|hi| > 0.33 |E|).
//  - L as a double-double: 2^-106 |L| <= 2^-104 |hi| (|L| < 2 |hi| in every bucket).
//  - z^2 / 2: zh^2 is exact, zh zl is within u |zh zl| and zl^2 < 2^-106 |z| is dropped.
//  - T4: P's coefficients and Horner steps in double (|z P'| < |P| / 16), zh^2 zh and zl's omission
//    give T4 within 2^-50 |T4|.
//  - the sums: h0 to h3 are exact two-sums (fast two-sums: the table asserts |L| > 2 |z| where
//    L is not 0, and |E log 2| > 2 |L|); the ten terms of lo, each below 2^-52 |hi| but T4, are
//    added with an error below 10 u 2^-51 |hi| < 2^-99 |hi|.
// So |hi + lo - log x| < 2^-98 |hi| + 2^-48 |T4| (2^-50 + 2^-49.5 < 2^-48.7): err is twice
// that.  T4 is below 2^-16 |hi| where L = 0 and 2^-20 elsewhere, so the fast path decides all
// but about one logarithm in 2^11 of x within 2^-8 of 1, and all but one in 2^14 of the rest.
// Every lane of x must be positive and normal; decided is the rounding test's alone.
template <int W>
PRNGCORE_EXACT_INLINE typename Lanes<W>::D log_fast_normal(typename Lanes<W>::D x,
                                                           typename Lanes<W>::I &decided)
{
    using D = typename Lanes<W>::D;
    using I = typename Lanes<W>::I;
    using U = typename Lanes<W>::U;
    namespace t = tables;
    constexpr uint64_t kOne = 0x3ff0000000000000, kMantissa = 0x000fffffffffffff;
    // 2^52 + n for the biased exponent n < 2^11, exactly: e = n - 1023 without a conversion.
    constexpr uint64_t kExponentMagic = 0x4330000000000000;
    const U xb = bits<U>(x);
    decided = ~I{};
    const I row = bits<I>((xb >> 44) & (t::kLogBuckets - 1));
    const D m = bits<D>((xb & kMantissa) | kOne);
    static_assert(sizeof(t::LogRow) == 4 * sizeof(double));
    D fields[4];
    gather_rows4(&t::kLog[0].r, row, fields);
    const D r = fields[0], l_hi = fields[1], l_lo = fields[2];
    const D big_e = (bits<D>((xb >> 52) | kExponentMagic) - (0x1p52 + 1023)) + fields[3];

    D pe;
    const D p = two_prod(m, r, pe);
    D zl;
    const D zh = fast_two_sum(p - 1.0, pe, zl);
    return log_of_reduced<W>(zh, zl, big_e, l_hi, l_lo, 0x1p-97, decided);
}

// log x for every x: the lanes outside the positive normals are left undecided, for the accurate
// path (which gives the special values).
template <int W>
PRNGCORE_EXACT_INLINE typename Lanes<W>::D log_fast(typename Lanes<W>::D x,
                                                    typename Lanes<W>::I &decided)
{
    using I = typename Lanes<W>::I;
    using U = typename Lanes<W>::U;
    using D = typename Lanes<W>::D;
    constexpr uint64_t kMinNormal = 0x0010000000000000, kInfinity = 0x7ff0000000000000;
    constexpr int64_t kOne = 0x3ff0000000000000;
    const U xb = bits<U>(x);
    const I normal = (xb - kMinNormal) < (U{} + (kInfinity - kMinNormal));
    // Outside the range, a harmless 1 keeps the arithmetic quiet.
    const D y = log_fast_normal<W>(bits<D>(select(normal, bits<I>(xb), I{} + kOne)), decided);
    decided &= normal;
    return y;
}

}  // namespace prngcore::exact

#endif  // PRNGCORE_EXACT_INTERNAL_LOG_FAST_H
