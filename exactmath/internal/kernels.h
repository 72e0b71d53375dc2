// The fast paths of the correctly rounded log, exp, sin, cos and tan, written once over vectors of
// W doubles (W = 1 is the scalar path), and the loops that map them over arrays; included by
// one source file per instruction-set level, each compiled for its level's instruction set
// (src/kernels_plain.cpp, _avx2.cpp, _avx512.cpp): call those only through the level table.
// Everything here is always inlined, so no copy compiled for one level can serve another.
// No Python, no state.
//
// Each fast path evaluates the function as an unevaluated sum hi + lo together with a bound err
// on |hi + lo - f(x)| proved below, and rounds hi + (lo - err) and hi + (lo + err): where the two
// agree, rounding to nearest is monotonic, so they are the correctly rounded f(x); elsewhere (and
// outside the path's range) the lane is marked undecided and the caller takes the accurate path.
// Every operation is an IEEE operation on doubles (the build forbids contraction), so the fast
// path gives the same hi, lo and decision on every level and every processor; the results are
// correctly rounded in any case, whichever path decides them.
//
// Units: u = 2^-53, the unit roundoff.  Each err is at least twice the proved bound; the margin
// covers the rounding of err itself and of lo -+ err, which is below u (|lo| + err): each bound
// exceeds u |lo| by far, lo being either within 2^-52 |hi| or, where a term of lo is larger,
// the bound holding 2^-48 of that term.
#ifndef PRNGCORE_EXACT_INTERNAL_KERNELS_H
#define PRNGCORE_EXACT_INTERNAL_KERNELS_H

#include <exactmath/internal/accurate.h>
#include <exactmath/internal/tables.h>

#include <cstdint>
#include <cstring>

#if defined(__AVX2__) || defined(__AVX512F__)
#include <immintrin.h>
#endif

namespace prngcore::exact {

template <int W>
struct Lanes {
    typedef double D __attribute__((vector_size(8 * W)));
    typedef int64_t I __attribute__((vector_size(8 * W)));
    typedef uint64_t U __attribute__((vector_size(8 * W)));
};

#define PRNGCORE_EXACT_INLINE [[gnu::always_inline]] inline

template <class V>
PRNGCORE_EXACT_INLINE V load(const double *p)
{
    V v;
    std::memcpy(&v, p, sizeof v);
    return v;
}

template <class V>
PRNGCORE_EXACT_INLINE void store(double *p, V v)
{
    std::memcpy(p, &v, sizeof v);
}

template <class To, class From>
PRNGCORE_EXACT_INLINE To bits(From v)
{
    return __builtin_bit_cast(To, v);
}

// mask ? a : b lane by lane, mask all ones or all zeros in each lane.
template <class D, class I>
PRNGCORE_EXACT_INLINE D select(I mask, D a, D b)
{
    return bits<D>((mask & bits<I>(a)) | (~mask & bits<I>(b)));
}

// s + e = a + b exactly (Knuth).
template <class D>
PRNGCORE_EXACT_INLINE D two_sum(D a, D b, D &e)
{
    const D s = a + b;
    const D bb = s - a;
    e = (a - (s - bb)) + (b - bb);
    return s;
}

// s + e = a + b exactly, given |a| >= |b| or a = 0 (Dekker).
template <class D>
PRNGCORE_EXACT_INLINE D fast_two_sum(D a, D b, D &e)
{
    const D s = a + b;
    e = b - (s - a);
    return s;
}

// a b - p exactly, for p = a b rounded, by one fused multiply-add where the level has it, and
// otherwise by Dekker and Veltkamp's splitting (for |a|, |b| < 2^995 and a b free of underflow,
// which every operand here is).  Both are exact, so the levels agree.
template <class D>
PRNGCORE_EXACT_INLINE D product_error(D a, D b, D p)
{
#if defined(__AVX512F__)
    if constexpr (sizeof(D) == 64)
        return reinterpret_cast<D>(_mm512_fmsub_pd(reinterpret_cast<__m512d>(a),
                                                   reinterpret_cast<__m512d>(b),
                                                   reinterpret_cast<__m512d>(p)));
#endif
#if defined(__FMA__)
    if constexpr (sizeof(D) == 32)
        return reinterpret_cast<D>(_mm256_fmsub_pd(reinterpret_cast<__m256d>(a),
                                                   reinterpret_cast<__m256d>(b),
                                                   reinterpret_cast<__m256d>(p)));
#endif
    constexpr double kSplit = 134217729.0;  // 2^27 + 1
    const D ca = kSplit * a, cb = kSplit * b;
    const D ah = ca - (ca - a), bh = cb - (cb - b);
    const D al = a - ah, bl = b - bh;
    return ((ah * bh - p) + ah * bl + al * bh) + al * bl;
}

// a b + c, for the polynomials' Horner steps: one rounding where the level has a fused
// multiply-add, two elsewhere; each bound below allows for two.  The levels may then differ in
// the last bits of hi and lo, never in a result, which is correctly rounded on each.
template <class D>
PRNGCORE_EXACT_INLINE D mul_add(D a, D b, double c)
{
#if defined(__AVX512F__)
    if constexpr (sizeof(D) == 64)
        return reinterpret_cast<D>(_mm512_fmadd_pd(reinterpret_cast<__m512d>(a),
                                                   reinterpret_cast<__m512d>(b),
                                                   _mm512_set1_pd(c)));
#endif
#if defined(__FMA__)
    if constexpr (sizeof(D) == 32)
        return reinterpret_cast<D>(_mm256_fmadd_pd(reinterpret_cast<__m256d>(a),
                                                   reinterpret_cast<__m256d>(b),
                                                   _mm256_set1_pd(c)));
#endif
    return a * b + c;
}

// p + e = a b exactly.
template <class D>
PRNGCORE_EXACT_INLINE D two_prod(D a, D b, D &e)
{
    const D p = a * b;
    e = product_error(a, b, p);
    return p;
}

template <class D>
PRNGCORE_EXACT_INLINE D abs(D a)
{
    using I = decltype(a < a);
    return bits<D>(bits<I>(a) & ~bits<I>(-D{}));
}

// x rounded to a whole number k, |x| < 2^50, both as a double and as an integer, without the
// conversions AVX2 lacks: x + 1.5 * 2^52 rounds x to nearest and holds k in its low bits.
constexpr double kRoundMagic = 0x1.8p52;

template <class D, class I>
PRNGCORE_EXACT_INLINE D round_to_whole(D x, I &k)
{
    const D shifted = x + kRoundMagic;
    k = bits<I>(shifted) - bits<I>(D{} + kRoundMagic);
    return shifted - kRoundMagic;
}

// Cody and Waite's reduction: x = k (c1 + c2 + c3) + rh + rl with k whole, the nearest to
// x * inv, for c1 and c2 of few enough bits that k c1 and k c2 are exact and x within half a
// step of k c1 (so x - k c1 is exact, by Sterbenz), and the two-sum exact; what k c3 leaves
// is each caller's bound.
template <class D, class I>
PRNGCORE_EXACT_INLINE D cody_waite(D x, double inv, double c1, double c2, double c3, I &k, D &rl)
{
    const D kd = round_to_whole(x * inv, k);
    const D rh = two_sum(x - kd * c1, kd * -c2, rl);
    rl -= kd * c3;
    return rh;
}

// Element `row * stride` of a table, lane by lane.
template <class D, class I>
PRNGCORE_EXACT_INLINE D gather(const double *table, I row, int stride)
{
#if defined(__AVX512F__)
    if constexpr (sizeof(D) == 64)
        return reinterpret_cast<D>(_mm512_mask_i64gather_pd(
            _mm512_setzero_pd(), 0xff, reinterpret_cast<__m512i>(row * stride), table, 8));
#endif
#if defined(__AVX2__)
    if constexpr (sizeof(D) == 32)
        return reinterpret_cast<D>(
            _mm256_i64gather_pd(table, reinterpret_cast<__m256i>(row * stride), 8));
#endif
    D out;
    for (int l = 0; l < static_cast<int>(sizeof(D) / sizeof(double)); ++l)
        out[l] = table[row[l] * stride];
    return out;
}

// The four fields of rows `row` of a table of rows of four doubles: out[f] holds field f of each
// lane's row.  On AVX2 four row loads and a transposition, cheaper than four gathers.
template <class D, class I>
PRNGCORE_EXACT_INLINE void gather_rows4(const double *table, I row, D out[4])
{
#if defined(__AVX2__)
    if constexpr (sizeof(D) == 32) {
        const __m256d r0 = _mm256_loadu_pd(table + 4 * row[0]);
        const __m256d r1 = _mm256_loadu_pd(table + 4 * row[1]);
        const __m256d r2 = _mm256_loadu_pd(table + 4 * row[2]);
        const __m256d r3 = _mm256_loadu_pd(table + 4 * row[3]);
        const __m256d t0 = _mm256_unpacklo_pd(r0, r1), t1 = _mm256_unpackhi_pd(r0, r1);
        const __m256d t2 = _mm256_unpacklo_pd(r2, r3), t3 = _mm256_unpackhi_pd(r2, r3);
        out[0] = reinterpret_cast<D>(_mm256_permute2f128_pd(t0, t2, 0x20));
        out[1] = reinterpret_cast<D>(_mm256_permute2f128_pd(t1, t3, 0x20));
        out[2] = reinterpret_cast<D>(_mm256_permute2f128_pd(t0, t2, 0x31));
        out[3] = reinterpret_cast<D>(_mm256_permute2f128_pd(t1, t3, 0x31));
        return;
    }
#endif
    for (int f = 0; f < 4; ++f)
        out[f] = gather<D>(table + f, row, 4);
}

// The rounding test: r is the correctly rounded hi + lo where `decided` is all ones.
template <class D, class I>
PRNGCORE_EXACT_INLINE D round_checked(D hi, D lo, D err, I &decided)
{
    const D below = hi + (lo - err), above = hi + (lo + err);
    decided &= below == above;
    return below;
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
template <int W>
PRNGCORE_EXACT_INLINE typename Lanes<W>::D log_fast(typename Lanes<W>::D x,
                                                    typename Lanes<W>::I &decided)
{
    using D = typename Lanes<W>::D;
    using I = typename Lanes<W>::I;
    using U = typename Lanes<W>::U;
    namespace t = tables;
    constexpr uint64_t kMinNormal = 0x0010000000000000, kInfinity = 0x7ff0000000000000;
    constexpr uint64_t kOne = 0x3ff0000000000000, kMantissa = 0x000fffffffffffff;
    // 2^52 + n for the biased exponent n < 2^11, exactly: e = n - 1023 without a conversion.
    constexpr uint64_t kExponentMagic = 0x4330000000000000;
    U xb = bits<U>(x);
    decided = (xb - kMinNormal) < (U{} + (kInfinity - kMinNormal));
    // Outside the range, a harmless 1 keeps the arithmetic quiet.
    xb = bits<U>(select(decided, bits<I>(xb), I{} + static_cast<int64_t>(kOne)));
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
    const D err = 0x1p-97 * abs(h3) + 0x1p-47 * abs(t4);
    return round_checked(h3, lo, err, decided);
}

// exp x for |x| <= 708, where e^x is a normal double.  x = k log 2 / 128 + r with k whole and
// |r| <= 1.01 log 2 / 256 < 2^-8.5; e^x = 2^(k >> 7) 2^((k & 127) / 128) e^r, the middle factor
// T from the table.  Error of hi + lo, relative to hi (in [1, 2)):
//  - r: k kLn2Step1 and k kLn2Step2 are exact (|k| < 2^17), x - k kLn2Step1 is exact (Sterbenz),
//    the two-sum with k kLn2Step2 is exact, and k kLn2Step3 and the parts' own error (2^-136 k)
//    leave r within 2^-118.
//  - e^r - 1 = r + r^2/2 + r^3 P(r), P to r^7: remainder below r^8 / 8! < 2^-83.  rh^2 is exact;
//    r^3 P(r) < 2^-28 is within 2^-50 of itself (2^-78).
//  - T as a double-double: 2^-106; the products T (e^r - 1) keep Th ph exact and round the rest
//    (below 2^-52 each) with errors below 2^-103; the sums: below 2^-100.
// So |hi + lo - e^x / 2^(k >> 7)| < 2^-77 |hi|; err is 2^-76 |hi|.  Scaling by 2^(k >> 7) is
// exact, the result being normal.
template <int W>
PRNGCORE_EXACT_INLINE typename Lanes<W>::D exp_fast(typename Lanes<W>::D x,
                                                    typename Lanes<W>::I &decided)
{
    using D = typename Lanes<W>::D;
    using I = typename Lanes<W>::I;
    namespace t = tables;
    decided = abs(x) <= 708.0;  // false for NaN
    x = select(decided, x, D{});
    I k;
    D rl;
    const D rh = cody_waite(x, t::kInvLn2Step, t::kLn2Step1, t::kLn2Step2, t::kLn2Step3, k, rl);

    D sl;
    const D sh = two_prod(rh, rh, sl);
    D poly = D{} + 1.0 / 5040;
    poly = mul_add(poly, rh, 1.0 / 720);
    poly = mul_add(poly, rh, 1.0 / 120);
    poly = mul_add(poly, rh, 1.0 / 24);
    poly = mul_add(poly, rh, 1.0 / 6);
    const D t3 = (sh * rh) * poly;
    D pl;
    const D ph = fast_two_sum(rh, sh * 0.5, pl);
    pl += rl + (sl * 0.5 + rh * rl) + t3;

    const I j = k & (t::kExpSteps - 1);
    const D th = gather<D>(&t::kExp2[0].hi, j, 2);
    const D tl = gather<D>(&t::kExp2[0].lo, j, 2);
    D al;
    const D ah = two_prod(th, ph, al);
    D l1;
    const D hi = fast_two_sum(th, ah, l1);
    const D lo = l1 + al + tl + th * pl + tl * ph;
    const D rounded = round_checked(hi, lo, 0x1p-76 * hi, decided);
    const D scale = bits<D>(((k >> 7) + 1023) << 52);
    return rounded * scale;
}

// sin a and cos a for |a| <= 6.29 (a little beyond 2 pi) as double-doubles with their error
// bounds, and their lanes' range.  |a| = k pi / 128 + r with k whole, 0 <= k <= 256, and
// |r| <= 1.01 pi / 256 < 2^-6.3; with S, C = sin, cos of k pi / 128 from the table,
//   sin a = S + C r + S c2 + C s3,   cos a = C - S r + C c2 - S s3,
//   c2 = cos r - 1,   s3 = sin r - r.
// Errors:
//  - r: k kPiStep1 and k kPiStep2 are exact (44 bits by 9), the first difference is exact
//    (Sterbenz) and the two-sum exact; k kPiStep3 and the parts' error (2^-151 k) leave r within
//    2^-142, which moves the results by at most that much.
//  - c2 = -rh^2/2 + c2l: rh^2 exact, c2l = -(ql/2 + rh rl) + q^2 (1/24 - q/720 + q^2/40320),
//    truncated below r^10 / 10! < 2^-85; c2l < 2^-30 is within 2^-52 of itself: 2^-82.
//  - s3 = rh q (-1/6 + q/120 - q^2/5040 + q^3/362880): remainder below |r|^11 / 11! < 2^-94 |r|,
//    and rounding, with rl's omission, within 2^-50 |s3|.
//  - the tables: 2^-106 (|S| + |C|); the products S c2h and C rh keep their high parts exact and
//    round the others (each below 2^-52 of the sum) within 2^-104 (|S| + |C r|); the two-sums
//    are exact (|S| >= sin(pi/128) > 2 |C r| unless S = 0, likewise for C) and the six low terms
//    add within 2^-100 (|S| + |C r|).
// So the bound for sin is 2^-98 (|S| + |C r| + |S|) + 2^-80 |S| + 2^-49 |C s3| + 2^-141, below
// 2^-79 (|S| + |C r|) + 2^-49 |C s3| + 2^-141, and the same for cos with S and C exchanged; err
// is twice that.
template <int W>
struct SinCosParts {
    typename Lanes<W>::D sin_hi, sin_lo, sin_err, cos_hi, cos_lo, cos_err;
    typename Lanes<W>::I in_range;
};

// One function of the pair: f = P + Q r + P c2 + Q s3, for (P, Q) = (S, C) gives sin and
// (C, -S) cos; hi + lo and twice its bound.
template <class D>
PRNGCORE_EXACT_INLINE void sincos_combine(D p, D pl, D q, D ql, D rh, D rl, D c2h, D c2l, D s3,
                                          D &hi, D &lo, D &err)
{
    D qr_lo;
    const D qr = two_prod(q, rh, qr_lo);
    D pc2_lo;
    const D pc2 = two_prod(p, c2h, pc2_lo);
    const D qs3 = q * s3;
    D l1, l2;
    const D h1 = fast_two_sum(p, qr, l1);
    hi = fast_two_sum(h1, pc2, l2);
    // Q s3 reaches 2^-21 |hi|, so lo is not within an ulp of hi; the rounding test does not need
    // it to be (err holds 2^-48 of Q s3), and tan renormalizes.
    lo = l1 + l2 + pl + (q * rl + ql * rh + qr_lo) + (pc2_lo + pl * c2h + p * c2l) + qs3;
    err = 0x1p-78 * (abs(p) + abs(qr)) + 0x1p-48 * abs(qs3) + 0x1p-140;
}

template <int W>
PRNGCORE_EXACT_INLINE SinCosParts<W> sincos_parts(typename Lanes<W>::D a)
{
    using D = typename Lanes<W>::D;
    using I = typename Lanes<W>::I;
    namespace t = tables;
    SinCosParts<W> out;
    D x = abs(a);
    // Below 2^-200 (but 0) the cubes would underflow: the accurate path takes those.
    out.in_range = (x <= 6.29) & ((x >= 0x1p-200) | (x == 0.0));
    x = select(out.in_range, x, D{});
    I k;
    D rl;
    const D rh = cody_waite(x, t::kInvPiStep, t::kPiStep1, t::kPiStep2, t::kPiStep3, k, rl);

    D ql;
    const D q = two_prod(rh, rh, ql);
    D pc = D{} + 1.0 / 40320;
    pc = mul_add(-pc, q, 1.0 / 720);
    pc = mul_add(-pc, q, 1.0 / 24);
    const D c2h = q * -0.5;
    const D c2l = -(ql * 0.5 + rh * rl) + (q * q) * pc;
    D ps = D{} + 1.0 / 362880;
    ps = mul_add(-ps, q, 1.0 / 5040);
    ps = mul_add(-ps, q, 1.0 / 120);
    ps = mul_add(ps, q, -1.0 / 6);
    const D s3 = (rh * q) * ps;

    static_assert(sizeof(t::SinCosRow) == 4 * sizeof(double));
    D fields[4];
    gather_rows4(&t::kSinCos[0].sin_hi, k, fields);
    const D s = fields[0], sl = fields[1], c = fields[2], cl = fields[3];

    sincos_combine(s, sl, c, cl, rh, rl, c2h, c2l, s3, out.sin_hi, out.sin_lo, out.sin_err);
    sincos_combine(c, cl, -s, -sl, rh, rl, c2h, c2l, s3, out.cos_hi, out.cos_lo, out.cos_err);
    return out;
}

template <int W>
PRNGCORE_EXACT_INLINE void sincos_fast(typename Lanes<W>::D a, typename Lanes<W>::D &s,
                                       typename Lanes<W>::D &c, typename Lanes<W>::I &decided)
{
    using D = typename Lanes<W>::D;
    using I = typename Lanes<W>::I;
    const SinCosParts<W> p = sincos_parts<W>(a);
    decided = p.in_range;
    s = round_checked(p.sin_hi, p.sin_lo, p.sin_err, decided);
    c = round_checked(p.cos_hi, p.cos_lo, p.cos_err, decided);
    // sin is odd: the sign of a, -0 included, goes to the rounded sin of |a|.
    const I sign = bits<I>(a) & bits<I>(-D{});
    s = bits<D>(bits<I>(s) ^ sign);
}

// tan a = sin a / cos a from the double-doubles above, |a| <= 6.29: qh = sh / ch and
// ql = (sh - qh ch + sl - qh cl) / ch, where qh ch is a two-product and sh - qh ch exact
// (Sterbenz).  With |ds|, |dc| the bounds of sin and cos,
// |tan a - s / c| <= (|ds| + |tan a| |dc|) / |c| (1 + 2^-60), and the division's own rounding
// leaves ql within 2^-104 |qh|; err is (ds + |qh| dc) / |ch| (1 + 2^-50) + 2^-100 |qh|, ds and dc
// being already twice the bounds.
template <int W>
PRNGCORE_EXACT_INLINE typename Lanes<W>::D tan_fast(typename Lanes<W>::D a,
                                                    typename Lanes<W>::I &decided)
{
    using D = typename Lanes<W>::D;
    using I = typename Lanes<W>::I;
    const SinCosParts<W> p = sincos_parts<W>(a);
    decided = p.in_range;
    // The division's first-order step needs each lo within half an ulp of its hi.
    D sl, cl;
    const D sh = fast_two_sum(p.sin_hi, p.sin_lo, sl);
    const D ch = fast_two_sum(p.cos_hi, p.cos_lo, cl);
    const D qh = sh / ch;
    D pl;
    const D ph = two_prod(qh, ch, pl);
    const D ql = (((sh - ph) - pl) + sl - qh * cl) / ch;
    const D aq = abs(qh);
    const D err = (p.sin_err + aq * p.cos_err) / abs(ch) * (1.0 + 0x1p-50) + 0x1p-100 * aq;
    // tan is odd, like sin.
    const D t = round_checked(qh, ql, err, decided);
    return bits<D>(bits<I>(t) ^ (bits<I>(a) & bits<I>(-D{})));
}

// The square root of each lane: IEEE's, correctly rounded, whichever instruction computes it.
template <class D>
PRNGCORE_EXACT_INLINE D square_root(D x)
{
#if defined(__AVX512F__)
    if constexpr (sizeof(D) == 64)
        return reinterpret_cast<D>(_mm512_mask_sqrt_pd(reinterpret_cast<__m512d>(x), 0xff,
                                                       reinterpret_cast<__m512d>(x)));
#endif
#if defined(__AVX2__)
    if constexpr (sizeof(D) == 32)
        return reinterpret_cast<D>(_mm256_sqrt_pd(reinterpret_cast<__m256d>(x)));
#endif
    D out;
    for (int l = 0; l < static_cast<int>(sizeof(D) / sizeof(double)); ++l)
        out[l] = __builtin_sqrt(x[l]);
    return out;
}

// Any lane undecided.
template <class I>
PRNGCORE_EXACT_INLINE bool any_undecided(I decided)
{
#if defined(__AVX2__)
    if constexpr (sizeof(I) == 32)
        return _mm256_movemask_pd(reinterpret_cast<__m256d>(decided)) != 0xf;
#endif
    int64_t all = -1;
    for (int l = 0; l < static_cast<int>(sizeof(I) / sizeof(int64_t)); ++l)
        all &= decided[l];
    return all == 0;
}

enum class Function { log, exp, tan, sincos };

// W values from x to y (and c for sincos): the fast path, then the accurate one for the lanes
// it left undecided.  Reads all of x before it writes, so y may be x.
template <int W, Function F>
PRNGCORE_EXACT_INLINE void map_lanes(const double *x, double *y, double *c)
{
    using D = typename Lanes<W>::D;
    using I = typename Lanes<W>::I;
    const D v = load<D>(x);
    I decided;
    D out, out_c{};
    if constexpr (F == Function::log)
        out = log_fast<W>(v, decided);
    else if constexpr (F == Function::exp)
        out = exp_fast<W>(v, decided);
    else if constexpr (F == Function::tan)
        out = tan_fast<W>(v, decided);
    else
        sincos_fast<W>(v, out, out_c, decided);
    if (any_undecided(decided)) [[unlikely]] {
        for (int l = 0; l < W; ++l) {
            if (decided[l])
                continue;
            if constexpr (F == Function::log)
                out[l] = accurate_log(v[l]);
            else if constexpr (F == Function::exp)
                out[l] = accurate_exp(v[l]);
            else if constexpr (F == Function::tan)
                out[l] = accurate_tan(v[l]);
            else {
                out[l] = accurate_sin(v[l]);
                out_c[l] = accurate_cos(v[l]);
            }
        }
    }
    store(y, out);
    if constexpr (F == Function::sincos)
        store(c, out_c);
}

// n values, W lanes at a time; the last few through a padded copy.
template <int W, Function F>
PRNGCORE_EXACT_INLINE void map_array(const double *x, double *y, double *c, long n)
{
    long i = 0;
    for (; i + W <= n; i += W)
        map_lanes<W, F>(x + i, y + i, c ? c + i : nullptr);
    if (i < n) {
        double in[W], out[W], out_c[W];
        for (int l = 0; l < W; ++l)
            in[l] = i + l < n ? x[i + l] : 1.0;
        map_lanes<W, F>(in, out, out_c);
        for (int l = 0; i + l < n; ++l) {
            y[i + l] = out[l];
            if (c)
                c[i + l] = out_c[l];
        }
    }
}

// The array kernels of one level, defined in its source file by this, in a namespace named
// for the level.
#define PRNGCORE_EXACT_ARRAY_KERNELS(W)                                                          \
    void log_n(const double *x, double *y, long n) { map_array<W, Function::log>(x, y, nullptr, n); } \
    void exp_n(const double *x, double *y, long n) { map_array<W, Function::exp>(x, y, nullptr, n); } \
    void tan_n(const double *x, double *y, long n) { map_array<W, Function::tan>(x, y, nullptr, n); } \
    void sincos_n(const double *x, double *s, double *c, long n)                                  \
    {                                                                                             \
        map_array<W, Function::sincos>(x, s, c, n);                                               \
    }

#undef PRNGCORE_EXACT_INLINE

}  // namespace prngcore::exact

#endif  // PRNGCORE_EXACT_INTERNAL_KERNELS_H
