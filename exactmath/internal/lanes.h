// The lanes of the correctly rounded functions' fast paths: vectors of W doubles (W = 1 is the
// scalar path), their loads, stores and bit casts, the exact double-double steps, the reduction,
// the table gathers and the rounding test that every fast path ends with.  Everything here is
// always inlined into files compiled per instruction-set level: call those only through the
// level table, so that no copy compiled for one level serves another.  No Python, no state.
//
// Each fast path evaluates the function as an unevaluated sum hi + lo together with a bound err
// on |hi + lo - f(x)| proved beside it (log_fast.h, exp_fast.h, trig_fast.h), and rounds
// hi + (lo - err) and hi + (lo + err): where the two agree, rounding to nearest is monotonic, so
// they are the correctly rounded f(x); elsewhere (and outside the path's range) the lane is
// marked undecided and the caller takes the accurate path.
// Every operation is an IEEE operation on doubles (the build forbids contraction), so the fast
// path gives the same hi, lo and decision on every level and every processor; the results are
// correctly rounded in any case, whichever path decides them.
//
// Units: u = 2^-53, the unit roundoff.  Each err is at least twice the proved bound; the margin
// covers the rounding of err itself and of lo -+ err, which is below u (|lo| + err): each bound
// exceeds u |lo| by far, lo being either within 2^-52 |hi| or, where a term of lo is larger,
// the bound holding 2^-48 of that term.
#ifndef PRNGCORE_EXACT_INTERNAL_LANES_H
#define PRNGCORE_EXACT_INTERNAL_LANES_H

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

// Every step is inlined into its caller, so each level's file compiles its own copy: a macro, as
// an attribute has no other alias.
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

// a b - p exactly, for p = a b rounded, by one fused multiply-add where the level has it (the
// one-value forms too, on the levels with FMA), and otherwise by Dekker and Veltkamp's
// splitting (for |a|, |b| < 2^995 and a b free of underflow, which every operand here is).
// Both are exact, so the levels agree.
template <class D>
PRNGCORE_EXACT_INLINE D product_error(D a, D b, D p)
{
#if defined(__FMA__)
    if constexpr (sizeof(D) == 8)
        return D{__builtin_fma(a[0], b[0], -p[0])};
#endif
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
// multiply-add (a vector or one value), two elsewhere; each bound below allows for two, and so
// for one, which is the case of two whose first is exact.  The levels may then differ in the
// last bits of hi and lo, never in a result, which is correctly rounded on each.
template <class D>
PRNGCORE_EXACT_INLINE D mul_add(D a, D b, double c)
{
#if defined(__FMA__)
    if constexpr (sizeof(D) == 8)
        return D{__builtin_fma(a[0], b[0], c)};
#endif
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
    // One lane: the compiler would clear the sign in an integer register and move it back.
    if constexpr (sizeof(D) == 8)
        return D{__builtin_fabs(a[0])};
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

// The two fields of rows `row` of a table of rows of two doubles: out[f] holds field f of each
// lane's row.  On AVX-512 and AVX2 a load of each row and a transposition, cheaper than two
// gathers; the same elements either way.
template <class D, class I>
PRNGCORE_EXACT_INLINE void gather_rows2(const double *table, I row, D out[2])
{
#if defined(__AVX512F__)
    if constexpr (sizeof(D) == 64) {
        // Rows 0, 2, 4, 6 in a's 128-bit lanes, rows 1, 3, 5, 7 in b's: the unpacks then give
        // each field in lane order.
        using D2 = Lanes<2>::D;
        using D4 = Lanes<4>::D;
        auto pair = [&](int i, int j) {
            return __builtin_shufflevector(load<D2>(table + 2 * row[i]),
                                           load<D2>(table + 2 * row[j]), 0, 1, 2, 3);
        };
        auto four = [&](int i, int j, int k, int l) {
            const D4 lo = pair(i, j), hi = pair(k, l);
            return __builtin_shufflevector(lo, hi, 0, 1, 2, 3, 4, 5, 6, 7);
        };
        const D a = four(0, 2, 4, 6), b = four(1, 3, 5, 7);
        out[0] = __builtin_shufflevector(a, b, 0, 8, 2, 10, 4, 12, 6, 14);
        out[1] = __builtin_shufflevector(a, b, 1, 9, 3, 11, 5, 13, 7, 15);
        return;
    }
#endif
#if defined(__AVX2__)
    if constexpr (sizeof(D) == 32) {
        using D2 = Lanes<2>::D;
        auto pair = [&](int i, int j) {
            return __builtin_shufflevector(load<D2>(table + 2 * row[i]),
                                           load<D2>(table + 2 * row[j]), 0, 1, 2, 3);
        };
        const D a = pair(0, 2), b = pair(1, 3);
        out[0] = __builtin_shufflevector(a, b, 0, 4, 2, 6);
        out[1] = __builtin_shufflevector(a, b, 1, 5, 3, 7);
        return;
    }
#endif
    for (int f = 0; f < 2; ++f)
        out[f] = gather<D>(table + f, row, 2);
}

// The four fields of rows `row` of a table of rows of four doubles: out[f] holds field f of each
// lane's row.  On AVX-512 and AVX2 a load of each row and a transposition, cheaper than four
// gathers (on AVX-512 an 8-lane gather costs about as much as eight row loads and the whole
// transposition); the same elements either way.
template <class D, class I>
PRNGCORE_EXACT_INLINE void gather_rows4(const double *table, I row, D out[4])
{
#if defined(__AVX512F__)
    if constexpr (sizeof(D) == 64) {
        // a_i holds rows i and i + 2 of a group of four; the unpacks give fields 0 and 2 (lo),
        // 1 and 3 (hi) of two rows a 128-bit lane, which the last step puts in lane order.
        using D4 = Lanes<4>::D;
        auto rows = [&](int i, int j) {
            return __builtin_shufflevector(load<D4>(table + 4 * row[i]),
                                           load<D4>(table + 4 * row[j]), 0, 1, 2, 3, 4, 5, 6, 7);
        };
        const D a0 = rows(0, 2), a1 = rows(1, 3), a2 = rows(4, 6), a3 = rows(5, 7);
        const D t0 = __builtin_shufflevector(a0, a1, 0, 8, 2, 10, 4, 12, 6, 14);
        const D t1 = __builtin_shufflevector(a0, a1, 1, 9, 3, 11, 5, 13, 7, 15);
        const D t2 = __builtin_shufflevector(a2, a3, 0, 8, 2, 10, 4, 12, 6, 14);
        const D t3 = __builtin_shufflevector(a2, a3, 1, 9, 3, 11, 5, 13, 7, 15);
        out[0] = __builtin_shufflevector(t0, t2, 0, 1, 4, 5, 8, 9, 12, 13);
        out[1] = __builtin_shufflevector(t1, t3, 0, 1, 4, 5, 8, 9, 12, 13);
        out[2] = __builtin_shufflevector(t0, t2, 2, 3, 6, 7, 10, 11, 14, 15);
        out[3] = __builtin_shufflevector(t1, t3, 2, 3, 6, 7, 10, 11, 14, 15);
        return;
    }
#endif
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
#if defined(__AVX512F__)
    if constexpr (sizeof(I) == 64) {
        const __m512i d = reinterpret_cast<__m512i>(decided);
        constexpr __mmask8 kEveryLane = 0xff;
        return _mm512_test_epi64_mask(d, d) != kEveryLane;
    }
#endif
#if defined(__AVX2__)
    if constexpr (sizeof(I) == 32)
        return _mm256_movemask_pd(reinterpret_cast<__m256d>(decided)) != 0xf;
#endif
    int64_t all = -1;
    for (int l = 0; l < static_cast<int>(sizeof(I) / sizeof(int64_t)); ++l)
        all &= decided[l];
    return all == 0;
}

}  // namespace prngcore::exact

#endif  // PRNGCORE_EXACT_INTERNAL_LANES_H
