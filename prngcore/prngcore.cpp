// prngcore: the generator on caller-owned state, its vector kernels, the jump algebra and the C
// API.  No static data, no locks: every function works on the state it is given.
#include "prngcore.h"

#include "uint128.h"

#include <bit>
#include <climits>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <utility>

// The GNU C library reports an exhausted heap through its own error(); other C libraries get
// the same line from a plain fallback below.
#if defined(__GLIBC__) && !defined(PRNGCORE_PORTABLE)
#define PRNGCORE_GLIBC_ERROR 1
#include <error.h>
#elif defined(__linux__)
#include <cerrno>  // program_invocation_name
#endif

// The vector kernels and carry-less products are x86-64 only; every other target, and a build
// for the portable paths alone, runs the plain code, which gives the same values.
#if defined(__x86_64__) && !defined(PRNGCORE_PORTABLE)
#define PRNGCORE_X86_SIMD 1
#include <immintrin.h>
#endif

#if defined(__FAST_MATH__)
#error "prngcore must be built without -ffast-math: its doubles are part of its interface"
#endif
#if defined(__i386__) && !defined(__SSE2_MATH__)
#error "prngcore on 32-bit x86 needs -msse2 -mfpmath=sse: x87 arithmetic rounds its doubles twice"
#endif

constexpr int kStateWords = PRNGCORE_STATE_WORDS;
constexpr int kLastIndex = kStateWords - 1;
constexpr int kPartnerDistance = 156;
constexpr int kUnseeded = PRNGCORE_UNSEEDED;

constexpr uint64_t kSeedMultiplier = 6364136223846793005ULL;
constexpr int kSeedShift = 62;
constexpr uint64_t kDefaultSeed = 5489;

constexpr uint64_t kTwistConstant = 0xB5026F5AA96619E9ULL;
constexpr uint64_t kUpperMask = 0xFFFFFFFF80000000ULL;
constexpr uint64_t kLowerMask = 0x7FFFFFFFULL;

constexpr int kTemperShift1 = 29;
constexpr uint64_t kTemperMask1 = 0x5555555555555555ULL;
constexpr int kTemperShift2 = 17;
constexpr uint64_t kTemperMask2 = 0x71D67FFFEDA60000ULL;
constexpr int kTemperShift3 = 37;
constexpr uint64_t kTemperMask3 = 0xFFF7EEE000000000ULL;
constexpr int kTemperShift4 = 43;

constexpr uint64_t kArraySeed = 19650218;
constexpr uint64_t kFirstPassMultiplier = 3935559000370003845ULL;
constexpr uint64_t kSecondPassMultiplier = 2862933555777941757ULL;
constexpr int kArrayShift = 62;
constexpr uint64_t kSecondPassSteps = kStateWords - 1;
constexpr uint64_t kFinalWord0 = 0x8000000000000000ULL;

// The double nearest to 1/(2^53 - 1): 2^-53 * (1 + 2^-52).
constexpr double kReal1Multiplier = 0x1.0000000000001p-53;
constexpr double kReal2Multiplier = 0x1p-53;
constexpr double kReal3Multiplier = 0x1p-52;
constexpr double kReal3Offset = 0.5;

static_assert(kUpperMask == ~kLowerMask, "the upper and lower masks split a word in two");
static_assert(2 * kPartnerDistance == kStateWords,
              "the regeneration's stretches assume the partner is half the state away");
static_assert(kReal1Multiplier == 1.0 / 9007199254740991.0,
              "the real1 multiplier is the double nearest to 1/(2^53 - 1)");

static inline uint64_t temper(uint64_t y)
{
    y ^= (y >> kTemperShift1) & kTemperMask1;
    y ^= (y << kTemperShift2) & kTemperMask2;
    y ^= (y << kTemperShift3) & kTemperMask3;
    y ^= y >> kTemperShift4;
    return y;
}

static inline uint64_t twist(uint64_t partner, uint64_t word, uint64_t next)
{
    const uint64_t mag01[2] = {0, kTwistConstant};
    const uint64_t x = (word & kUpperMask) | (next & kLowerMask);
    return partner ^ (x >> 1) ^ mag01[x & 1];
}

// Conversions of one draw.  Its upper 53 (or 52) bits convert to double
// exactly; real1 then rounds one product, real2 and real3 are exact.
static inline int64_t int63_of(uint64_t draw) { return static_cast<int64_t>(draw >> 1); }

static inline double real1_of(uint64_t draw)
{
    return static_cast<double>(draw >> 11) * kReal1Multiplier;
}

static inline double real2_of(uint64_t draw)
{
    return static_cast<double>(draw >> 11) * kReal2Multiplier;
}

static inline double real3_of(uint64_t draw)
{
    return (static_cast<double>(draw >> 12) + kReal3Offset) * kReal3Multiplier;
}

// Replaces the 312 words in place, in ascending order.  Stretch 2 reads
// partners that stretch 1 has already replaced, and word 311 reads the new
// words 155 and 0; a version that writes elsewhere must read the same words.
static inline void regenerate_scalar(uint64_t *mt)
{
    int i = 0;
    for (; i < kStateWords - kPartnerDistance; ++i)
        mt[i] = twist(mt[i + kPartnerDistance], mt[i], mt[i + 1]);
    for (; i < kLastIndex; ++i)
        mt[i] = twist(mt[i - kPartnerDistance], mt[i], mt[i + 1]);
    mt[kLastIndex] = twist(mt[kLastIndex - kPartnerDistance], mt[kLastIndex], mt[0]);
}

// Makes the next draw's word ready: seeds an unseeded generator, regenerates
// a used-up one, and returns the index of the word.  The caller stores the
// counter.
template <class Regenerate>
static inline int ready_index(uint64_t *mt, int counter, Regenerate regenerate)
{
    if (counter > kLastIndex) {
        if (counter == kUnseeded)
            init_genrand64(kDefaultSeed, mt, &counter);
        regenerate(mt);
        counter = 0;
    }
    return counter;
}

// Block kernels, one struct of static functions per instruction-set level:
// regenerate the vector, and turn k consecutive state words into k draws,
// into k real1 doubles, or into pairs split between two outputs.  Every
// level gives exactly the values of the scalar one.
struct Scalar {
    static void regenerate(uint64_t *mt) { regenerate_scalar(mt); }
    static void temper_block(const uint64_t *w, uint64_t *out, int k)
    {
        for (int i = 0; i < k; ++i)
            out[i] = temper(w[i]);
    }
    static void real1_block(const uint64_t *w, double *out, int k)
    {
        for (int i = 0; i < k; ++i)
            out[i] = real1_of(temper(w[i]));
    }
    static void real1_pairs(const uint64_t *w, double *x, double *y, int pairs)
    {
        for (int i = 0; i < pairs; ++i) {
            x[i] = real1_of(temper(w[2 * i]));
            y[i] = real1_of(temper(w[2 * i + 1]));
        }
    }
};

#if defined(PRNGCORE_X86_SIMD)
// GCC vector types of W 64-bit lanes: operations are lane-wise and a scalar
// operand is broadcast.  The kernels are written once over W and built for
// AVX2 (W = 4) and AVX-512 (W = 8); they are always inlined into a function
// with the level's target, so they are compiled for that instruction set.
template <int W>
struct Lanes;
template <>
struct Lanes<4> {
    typedef uint64_t u __attribute__((vector_size(32)));
    typedef int64_t i __attribute__((vector_size(32)));
    typedef double d __attribute__((vector_size(32)));
};
template <>
struct Lanes<8> {
    typedef uint64_t u __attribute__((vector_size(64)));
    typedef int64_t i __attribute__((vector_size(64)));
    typedef double d __attribute__((vector_size(64)));
};

// Unaligned loads and stores; memcpy of a vector compiles to one move.
template <class V>
[[gnu::always_inline]] inline V load(const void *p)
{
    V v;
    std::memcpy(&v, p, sizeof v);
    return v;
}

template <class V>
[[gnu::always_inline]] inline void store(void *p, V v)
{
    std::memcpy(p, &v, sizeof v);
}

template <class V>
[[gnu::always_inline]] inline V twist_v(V partner, V word, V next)
{
    const V x = (word & kUpperMask) | (next & kLowerMask);
    // All ones where the low bit of x is set: the lane-wise mag01 lookup.
    const V mask = -(x & 1);
    return partner ^ (x >> 1) ^ (mask & kTwistConstant);
}

template <class V>
[[gnu::always_inline]] inline V temper_v(V y)
{
    y ^= (y >> kTemperShift1) & kTemperMask1;
    y ^= (y << kTemperShift2) & kTemperMask2;
    y ^= (y << kTemperShift3) & kTemperMask3;
    y ^= y >> kTemperShift4;
    return y;
}

// real1 of W tempered draws.  The upper 53 bits convert exactly without a
// 64-bit integer conversion: OR-ing them into the double 2^52 gives
// 2^52 + m, m being their low 52 bits (the 53rd bit falls on an exponent bit
// that 2^52 already has set), and 2^52 is taken off again unless that 53rd
// bit, bit 63 of the draw, is set.  Both steps are exact.
template <int W>
[[gnu::always_inline]] inline typename Lanes<W>::d real1_v(typename Lanes<W>::u y)
{
    using D = typename Lanes<W>::d;
    using I = typename Lanes<W>::i;
    constexpr uint64_t kTwo52Bits = 0x4330000000000000ULL;  // the double 2^52
    static_assert((kTwo52Bits >> 52) & 1, "2^52 has the lowest exponent bit set");
    const auto two52_plus_m = (y >> 11) | kTwo52Bits;
    const auto top_set = (I)y < 0;  // all ones in lanes whose bit 63 is set
    const auto take_off = ~top_set & static_cast<int64_t>(kTwo52Bits);
    return ((D)two52_plus_m - (D)take_off) * kReal1Multiplier;
}

template <int W>
[[gnu::always_inline]] inline void regenerate_v(uint64_t *mt)
{
    using V = typename Lanes<W>::u;
    constexpr int kStretch1End = kStateWords - kPartnerDistance;
    // A vector at i reads words i + 1 to i + W before the next vector
    // replaces them, so each stretch reads the same old and new words as the
    // scalar loop.  The tails and word 311 go one word at a time.
    int i = 0;
    for (; i + W <= kStretch1End; i += W)
        store(mt + i,
              twist_v(load<V>(mt + i + kPartnerDistance), load<V>(mt + i), load<V>(mt + i + 1)));
    for (; i < kStretch1End; ++i)
        mt[i] = twist(mt[i + kPartnerDistance], mt[i], mt[i + 1]);
    for (; i + W <= kLastIndex; i += W)
        store(mt + i,
              twist_v(load<V>(mt + i - kPartnerDistance), load<V>(mt + i), load<V>(mt + i + 1)));
    for (; i < kLastIndex; ++i)
        mt[i] = twist(mt[i - kPartnerDistance], mt[i], mt[i + 1]);
    mt[kLastIndex] = twist(mt[kLastIndex - kPartnerDistance], mt[kLastIndex], mt[0]);
}

template <int W>
[[gnu::always_inline]] inline void temper_block_v(const uint64_t *w, uint64_t *out, int k)
{
    using V = typename Lanes<W>::u;
    int i = 0;
    for (; i + W <= k; i += W)
        store(out + i, temper_v(load<V>(w + i)));
    Scalar::temper_block(w + i, out + i, k - i);
}

template <int W>
[[gnu::always_inline]] inline void real1_block_v(const uint64_t *w, double *out, int k)
{
    using V = typename Lanes<W>::u;
    int i = 0;
    for (; i + W <= k; i += W)
        store(out + i, real1_v<W>(temper_v(load<V>(w + i))));
    Scalar::real1_block(w + i, out + i, k - i);
}

// Lanes First, First + 2, First + 4, ... of the concatenation of a and b: the even (First = 0)
// or odd (First = 1) members of W pairs.  Constant indices, which GCC and clang both take.
template <int First, class D, size_t... L>
[[gnu::always_inline]] inline D every_other(D a, D b, std::index_sequence<L...>)
{
    return __builtin_shufflevector(a, b, (First + 2 * static_cast<int>(L))...);
}

template <int W>
[[gnu::always_inline]] inline void real1_pairs_v(const uint64_t *w, double *x, double *y, int pairs)
{
    using V = typename Lanes<W>::u;
    constexpr auto lanes = std::make_index_sequence<W>{};
    int i = 0;
    for (; i + W <= pairs; i += W) {
        const auto a = real1_v<W>(temper_v(load<V>(w + 2 * i)));
        const auto b = real1_v<W>(temper_v(load<V>(w + 2 * i + W)));
        store(x + i, every_other<0>(a, b, lanes));
        store(y + i, every_other<1>(a, b, lanes));
    }
    Scalar::real1_pairs(w + 2 * i, x + i, y + i, pairs - i);
}

struct Avx2 {
    [[gnu::target("avx2")]] static void regenerate(uint64_t *mt) { regenerate_v<4>(mt); }
    [[gnu::target("avx2")]] static void temper_block(const uint64_t *w, uint64_t *out, int k)
    {
        temper_block_v<4>(w, out, k);
    }
    [[gnu::target("avx2")]] static void real1_block(const uint64_t *w, double *out, int k)
    {
        real1_block_v<4>(w, out, k);
    }
    [[gnu::target("avx2")]] static void real1_pairs(const uint64_t *w, double *x, double *y,
                                                    int pairs)
    {
        real1_pairs_v<4>(w, x, y, pairs);
    }
};

struct Avx512 {
    [[gnu::target("avx512f")]] static void regenerate(uint64_t *mt) { regenerate_v<8>(mt); }
    [[gnu::target("avx512f")]] static void temper_block(const uint64_t *w, uint64_t *out, int k)
    {
        temper_block_v<8>(w, out, k);
    }
    [[gnu::target("avx512f")]] static void real1_block(const uint64_t *w, double *out, int k)
    {
        real1_block_v<8>(w, out, k);
    }
    [[gnu::target("avx512f")]] static void real1_pairs(const uint64_t *w, double *x, double *y,
                                                       int pairs)
    {
        real1_pairs_v<8>(w, x, y, pairs);
    }
};
#endif

// Jump-ahead.  The untempered words form one stream u: a block is u[0..311] and each regeneration
// gives the next 312, u[k + 312] = twist(u[k + 156], u[k], u[k + 1]).  Let T step the window
// u[k..k+311] to u[k+1..k+312]; it is linear over GF(2).  The low 31 bits of a window's first word
// never feed a later word, so T maps to zero the blocks that are nonzero only there, and on the
// quotient by them (19937 bits) its characteristic polynomial is P.  Hence P(T) maps every block
// into those 31 bits and P(T) T = T P(T) = 0: on the image of T, which holds every window after
// the first, whatever words the caller gave, T^e acts as (x^e mod P)(T), and as P(0) = 1 it is
// invertible there, so e may be negative.  The caller's block itself need not lie in that image
// (a jump from it by a reduced polynomial can miss in exactly those 31 bits), so every jump starts
// from the block one regeneration ahead, and lands on a whole block: the one that the
// regenerations of single draws would leave, with their counter beside it.
//
// Polynomials over GF(2) are bit arrays: coefficient j is bit j % 64 of word j / 64.

constexpr int kWordBits = 64;
constexpr int kLowerBits = 31;
static_assert(kLowerMask == (uint64_t{1} << kLowerBits) - 1,
              "the lower mask is the low 31 bits of a word");
constexpr int kCharPolyDegree = kStateWords * kWordBits - kLowerBits;
static_assert(kCharPolyDegree == 19937, "the step acts on 19937 bits");

// Reduced polynomials, and P itself, fit in a block's worth of words.
constexpr int kPolyWords = kStateWords;
constexpr int kPolyBits = kPolyWords * kWordBits;
static_assert(kCharPolyDegree < kPolyBits, "P fits in kPolyWords words");

// Products are reduced as A x^kAlignShift, where P x^kAlignShift has its leading term at the bottom
// of word kPolyWords, so that every quotient digit is a whole word.
constexpr int kAlignShift = kPolyBits - kCharPolyDegree;
static_assert(kAlignShift > 0 && kAlignShift < kWordBits,
              "the alignment shift stays within a word");
constexpr int kShiftedProductWords = 2 * kPolyWords + 1;

constexpr int kHalfWordBits = kWordBits / 2;
constexpr uint64_t kLowHalf = 0xFFFFFFFFULL;
constexpr int kNibbleBits = 4;
constexpr int kNibbleValues = 1 << kNibbleBits;

// Carry-less products of rows: for b < nq and j < n, dst[offset[b] + j] ^= the low word of
// q[b] * src[j] and dst[offset[b] + j + 1] ^= its high word.  dst must not overlap q or src.
using ClmulRows = void (*)(const uint64_t *q, const int *offset, int nq, const uint64_t *src, int n,
                           uint64_t *dst);

static void clmul_rows_portable(const uint64_t *q, const int *offset, int nq, const uint64_t *src,
                                int n, uint64_t *dst)
{
    for (int b = 0; b < nq; ++b) {
        // Shift-and-add four bits at a time, from q times every polynomial of degree below 4.
        u128 tbl[kNibbleValues];
        tbl[0] = 0;
        tbl[1] = q[b];
        for (int t = 2; t < kNibbleValues; ++t)
            tbl[t] = (t & 1) ? (tbl[t - 1] ^ q[b]) : (tbl[t / 2] << 1);
        uint64_t *d = dst + offset[b];
        uint64_t carry = 0;
        for (int j = 0; j < n; ++j) {
            u128 acc = 0;
            for (int s = kWordBits - kNibbleBits; s >= 0; s -= kNibbleBits)
                acc = (acc << kNibbleBits) ^ tbl[(src[j] >> s) & (kNibbleValues - 1)];
            d[j] ^= static_cast<uint64_t>(acc) ^ carry;
            carry = static_cast<uint64_t>(acc >> kWordBits);
        }
        d[n] ^= carry;
    }
}

#if defined(PRNGCORE_X86_SIMD)
// Immediates of _mm_clmulepi64_si128, choosing the low word of the first operand and the low or
// the high word of the second; and a word's shift in bytes.
constexpr int kClmulLowLow = 0x00;
constexpr int kClmulLowHigh = 0x10;
constexpr int kWordBytes = sizeof(uint64_t);

[[gnu::target("pclmul")]] static inline uint64_t high_word(__m128i x)
{
    return static_cast<uint64_t>(_mm_cvtsi128_si64(_mm_unpackhi_epi64(x, x)));
}

// Rows of neighbouring offsets overlap, so dst is read and written a word at a time: a wider
// access straddling two earlier narrower ones would stall store-to-load forwarding.
[[gnu::target("pclmul")]] static void clmul_rows_pclmul(const uint64_t *q, const int *offset,
                                                        int nq, const uint64_t *src, int n,
                                                        uint64_t *dst)
{
    for (int b = 0; b < nq; ++b) {
        const __m128i qq = _mm_cvtsi64_si128(static_cast<long long>(q[b]));
        uint64_t *d = dst + offset[b];
        uint64_t carry = 0;  // the high word of the previous product, bound for d[j]
        int j = 0;
        for (; j + 2 <= n; j += 2) {
            const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i *>(src + j));
            const __m128i p0 = _mm_clmulepi64_si128(qq, v, kClmulLowLow);
            const __m128i p1 = _mm_clmulepi64_si128(qq, v, kClmulLowHigh);
            const __m128i x = _mm_xor_si128(p0, _mm_slli_si128(p1, kWordBytes));
            d[j] ^= static_cast<uint64_t>(_mm_cvtsi128_si64(x)) ^ carry;
            d[j + 1] ^= high_word(x);
            carry = high_word(p1);
        }
        if (j < n) {
            const __m128i v = _mm_loadl_epi64(reinterpret_cast<const __m128i *>(src + j));
            const __m128i p = _mm_clmulepi64_si128(qq, v, kClmulLowLow);
            d[j] ^= static_cast<uint64_t>(_mm_cvtsi128_si64(p)) ^ carry;
            carry = high_word(p);
        }
        d[n] ^= carry;
    }
}
#endif

// The hardware kernel when allowed and the processor has it, asked on every call (the core keeps
// no cached answer); both kernels give the same results.
static ClmulRows clmul_rows(bool allow_hw)
{
#if defined(PRNGCORE_X86_SIMD)
    if (allow_hw && __builtin_cpu_supports("pclmul"))
        return clmul_rows_pclmul;
#endif
    (void)allow_hw;
    return clmul_rows_portable;
}

static constexpr bool gf2_coeff(const uint64_t *a, int i)
{
    return (a[i / kWordBits] >> (i % kWordBits)) & 1;
}

// Reduction clears this many quotient words at once, which needs their products with the rest of
// P to fall below them.
constexpr int kReduceBatch = 4;

// Whether P suits the arithmetic below: degree 19937, P(0) = 1, and P - x^19937 low enough for
// batched reduction.  The MT19937-64 P has a gap of 311 below its leading term.
static constexpr bool gf2_modulus_fits(const uint64_t *p)
{
    if (!gf2_coeff(p, kCharPolyDegree) || !(p[0] & 1))
        return false;
    int below = kCharPolyDegree - 1;
    while (below > 0 && !gf2_coeff(p, below))
        --below;
    return below + kAlignShift < (kPolyWords - kReduceBatch) * kWordBits;
}

// Arithmetic modulo a P that fits, given at run time so that the table tool can use it on the P
// it has just found.
struct Gf2Modulus {
    uint64_t p[kPolyWords];
    // The nonzero words of P x^kAlignShift without its leading term, and their indices.
    uint64_t tail[kPolyWords];
    int tail_index[kPolyWords];
    int tail_count;
    ClmulRows rows;
};

static void modulus_init(Gf2Modulus *m, const uint64_t *p, bool allow_hw)
{
    std::memcpy(m->p, p, sizeof m->p);
    uint64_t low[kPolyWords];
    std::memcpy(low, p, sizeof low);
    low[kCharPolyDegree / kWordBits] ^= uint64_t{1} << (kCharPolyDegree % kWordBits);
    m->tail_count = 0;
    for (int j = 0; j < kPolyWords; ++j) {
        const uint64_t w =
            (low[j] << kAlignShift) | (j ? low[j - 1] >> (kWordBits - kAlignShift) : 0);
        if (w) {
            m->tail[m->tail_count] = w;
            m->tail_index[m->tail_count++] = j;
        }
    }
    m->rows = clmul_rows(allow_hw);
}

// out = A mod P, for A of degree below 2 * kPolyBits - kAlignShift given as A x^kAlignShift in t,
// which this destroys.  A batch of top words v, from word lo up, is cleared by
// v x^(64 (lo - kPolyWords)) P x^kAlignShift: its leading term cancels v, and its tail lands
// wholly below word lo.
static void reduce_shifted(const Gf2Modulus *m, uint64_t *t, uint64_t *out)
{
    for (int hi = kShiftedProductWords - 1; hi >= kPolyWords; hi -= kReduceBatch) {
        const int lo = hi - kReduceBatch + 1 > kPolyWords ? hi - kReduceBatch + 1 : kPolyWords;
        uint64_t v[kReduceBatch] = {};
        uint64_t any = 0;
        for (int s = 0; s <= hi - lo; ++s) {
            v[s] = t[lo + s];
            any |= v[s];
            t[lo + s] = 0;
        }
        if (any)
            m->rows(m->tail, m->tail_index, m->tail_count, v, kReduceBatch, t + lo - kPolyWords);
    }
    for (int j = 0; j < kPolyWords; ++j)
        out[j] = (t[j] >> kAlignShift) | (t[j + 1] << (kWordBits - kAlignShift));
}

static inline uint64_t spread32(uint64_t x)
{
    x = (x | (x << 16)) & 0x0000FFFF0000FFFFULL;
    x = (x | (x << 8)) & 0x00FF00FF00FF00FFULL;
    x = (x | (x << 4)) & 0x0F0F0F0F0F0F0F0FULL;
    x = (x | (x << 2)) & 0x3333333333333333ULL;
    x = (x | (x << 1)) & 0x5555555555555555ULL;
    return x;
}

// out = a^2 mod P; out may be a.  Squaring over GF(2) only spreads the bits apart.
static void sqr_mod(const Gf2Modulus *m, const uint64_t *a, uint64_t *out)
{
    uint64_t t[kShiftedProductWords] = {};
    for (int j = 0; j < kPolyWords; ++j) {
        const uint64_t lo = spread32(a[j] & kLowHalf), hi = spread32(a[j] >> kHalfWordBits);
        t[2 * j] ^= lo << kAlignShift;
        t[2 * j + 1] ^= (lo >> (kWordBits - kAlignShift)) | (hi << kAlignShift);
        t[2 * j + 2] ^= hi >> (kWordBits - kAlignShift);
    }
    reduce_shifted(m, t, out);
}

// a = a x mod P.
static void mul_x(const Gf2Modulus *m, uint64_t *a)
{
    for (int j = kPolyWords - 1; j > 0; --j)
        a[j] = (a[j] << 1) | (a[j - 1] >> (kWordBits - 1));
    a[0] <<= 1;
    if (gf2_coeff(a, kCharPolyDegree))
        for (int j = 0; j < kPolyWords; ++j)
            a[j] ^= m->p[j];
}

// a = a x^-k mod P, up to a word of powers at a time: a + h P with h = a / P mod x^s is
// divisible by x^s, which P(0) = 1 makes possible, and its quotient stays below the degree.
static void div_x_pow(const Gf2Modulus *m, uint64_t *a, int k)
{
    uint64_t t[kPolyWords + 1];
    while (k > 0) {
        const int s = k < kWordBits ? k : kWordBits;
        uint64_t h = 0, w = a[0];
        for (int b = 0; b < s; ++b)
            if ((w >> b) & 1) {
                h |= uint64_t{1} << b;
                w ^= m->p[0] << b;
            }
        std::memcpy(t, a, sizeof(uint64_t) * kPolyWords);
        t[kPolyWords] = 0;
        const int at = 0;
        m->rows(&h, &at, 1, m->p, kPolyWords, t);
        for (int j = 0; j < kPolyWords; ++j)
            a[j] = s == kWordBits ? t[j + 1] : (t[j] >> s) | (t[j + 1] << (kWordBits - s));
        k -= s;
    }
}

static inline int top_bit(u128 e)
{
    const uint64_t hi = static_cast<uint64_t>(e >> kWordBits), lo = static_cast<uint64_t>(e);
    if (hi)
        return 2 * kWordBits - 1 - std::countl_zero(hi);
    return lo ? kWordBits - 1 - std::countl_zero(lo) : -1;
}

// out = x^e mod P, by squaring and multiplying by x from the top bit of e down.
static void powx(const Gf2Modulus *m, u128 e, uint64_t *out)
{
    std::memset(out, 0, sizeof(uint64_t) * kPolyWords);
    int b = top_bit(e);
    if (b < 0) {
        out[0] = 1;
        return;
    }
    // The longest leading run of e's bits that stays below the degree costs nothing.
    int v = 1;
    while (b > 0 && ((v << 1) | static_cast<int>((e >> (b - 1)) & 1)) < kCharPolyDegree) {
        v = (v << 1) | static_cast<int>((e >> (b - 1)) & 1);
        --b;
    }
    out[v / kWordBits] = uint64_t{1} << (v % kWordBits);
    for (int i = b - 1; i >= 0; --i) {
        sqr_mod(m, out, out);
        if ((e >> i) & 1)
            mul_x(m, out);
    }
}

// Transposes a 64 x 64 bit matrix in place (bit j of a[i] trades places with bit i of a[j]) by
// swapping the off-diagonal blocks of each size from 32 down to 1.
static inline void transpose64(uint64_t *a)
{
    uint64_t mask = 0x00000000FFFFFFFFULL;
    for (int w = kHalfWordBits; w != 0; w >>= 1, mask ^= mask << w)
        for (int i = 0; i < kWordBits; i = (i + w + 1) & ~w) {
            const uint64_t t = ((a[i] >> w) ^ a[i + w]) & mask;
            a[i] ^= t << w;
            a[i + w] ^= t;
        }
}

static inline uint64_t reverse64(uint64_t x)
{
    x = ((x >> 1) & 0x5555555555555555ULL) | ((x & 0x5555555555555555ULL) << 1);
    x = ((x >> 2) & 0x3333333333333333ULL) | ((x & 0x3333333333333333ULL) << 2);
    x = ((x >> 4) & 0x0F0F0F0F0F0F0F0FULL) | ((x & 0x0F0F0F0F0F0F0F0FULL) << 4);
    // The bytes in reverse order; compilers make this one byte-swap instruction.
    x = ((x >> 8) & 0x00FF00FF00FF00FFULL) | ((x & 0x00FF00FF00FF00FFULL) << 8);
    x = ((x >> 16) & 0x0000FFFF0000FFFFULL) | ((x & 0x0000FFFF0000FFFFULL) << 16);
    return (x >> 32) | (x << 32);
}

// A block's 312 words as bits of a bit plane; a plane's accumulator has a word more on either
// side and fills a cache line.
constexpr int kPlaneWords = (kStateWords + kWordBits - 1) / kWordBits;
constexpr int kPlaneStride = kPlaneWords + 3;
constexpr int kReversedWords = kPolyWords + 1;
constexpr int kStreamChunks = kPolyWords + kPlaneWords;

// Replaces the block mt by r(T) applied to the block one regeneration ahead of it.  Word j of the
// result is sum_i r_i u[i + j], u counted from that block: for each bit position, a correlation of
// r with that bit's stream, which is coefficient kPolyBits + j of the carry-less product of r
// reversed (coefficient kPolyBits - i holding r_i) with the stream's bit plane.  The stream is made
// a block at a time and transposed 64 words at a time into plane words, and each of those meets
// only the few words of reversed r whose product reaches the result's coefficients.
static void apply_poly(const Gf2Modulus *m, const uint64_t *r, uint64_t *mt)
{
    uint64_t rev[kReversedWords];
    for (int j = 0; j < kPolyWords; ++j)
        rev[j] = reverse64(r[kPolyWords - 1 - j]);
    rev[kPolyWords] = 0;
    for (int j = kReversedWords - 1; j >= 0; --j)
        rev[j] = (rev[j] << 1) | (j ? rev[j - 1] >> (kWordBits - 1) : 0);

    // Plane b, word w + 1 collects result words kPolyWords + w of the product; words 0 and
    // kPlaneWords + 1 catch the halves of products that straddle the result.
    uint64_t acc[kWordBits * kPlaneStride] = {};
    int plane_offset[kWordBits];
    for (int b = 0; b < kWordBits; ++b)
        plane_offset[b] = b * kPlaneStride;
    uint64_t block[kStateWords], chunk[kWordBits];
    std::memcpy(block, mt, sizeof block);
    int next = kStateWords;
    for (int k = 0; k < kStreamChunks; ++k) {
        for (int s = 0; s < kWordBits; ++s) {
            if (next == kStateWords) {
                regenerate_scalar(block);
                next = 0;
            }
            chunk[s] = block[next++];
        }
        transpose64(chunk);
        // Reversed word a times plane word k lands on product words a + k and a + k + 1.
        const int first = k < kPolyWords - 1 ? kPolyWords - 1 - k : 0;
        const int last = kPolyWords + kPlaneWords - 1 - k < kReversedWords - 1
                             ? kPolyWords + kPlaneWords - 1 - k
                             : kReversedWords - 1;
        m->rows(chunk, plane_offset, kWordBits, rev + first, last - first + 1,
                acc + first + k - (kPolyWords - 1));
    }

    for (int w = 0; w < kPlaneWords; ++w) {
        for (int b = 0; b < kWordBits; ++b)
            chunk[b] = acc[b * kPlaneStride + 1 + w];
        transpose64(chunk);
        for (int j = 0; j < kWordBits && w * kWordBits + j < kStateWords; ++j)
            mt[w * kWordBits + j] = chunk[j];
    }
}

// The counter as a draw reads it, for a move of at least one draw: an unseeded generator is
// seeded first, and any counter above 312 behaves as 312.
static inline int ready_counter(uint64_t *mt, int counter)
{
    if (counter == kUnseeded)
        init_genrand64(kDefaultSeed, mt, &counter);
    return counter > kStateWords ? kStateWords : counter;
}

// Where n >= 1 draws from counter c (0 to 312) leave the generator; n - 1 is given so that 2^128
// fits.  With q = c + n, no regeneration happens when q <= 312 and the counter becomes q; else the
// block is the one m = floor((q - 1) / 312) regenerations on, with counter q - 312 m in 1..312
// (312: used up and not yet regenerated).
struct Landing {
    int counter;
    u128 regenerations;
};

static inline Landing landing(int c, u128 n_minus_1)
{
    if (n_minus_1 < static_cast<u128>(kStateWords - c))
        return {c + static_cast<int>(n_minus_1) + 1, 0};
    // q - 1 = c + n - 1 may not fit in 128 bits; its remainder and quotient by 312 do.
    const int rest = c + static_cast<int>(n_minus_1 % kStateWords);
    return {rest % kStateWords + 1,
            n_minus_1 / kStateWords + static_cast<u128>(rest / kStateWords)};
}

// n >= 1 draws, regenerating in place block by block as single draws do.
static void advance_near(uint64_t n, uint64_t *mt, int *mti)
{
    const Landing l = landing(ready_counter(mt, *mti), n - 1);
    for (u128 g = 0; g < l.regenerations; ++g)
        regenerate_scalar(mt);
    *mti = l.counter;
}

// n >= 1 draws by one polynomial jump: block m is 312 (m - 1) steps past block 1.
static void advance_far(const Gf2Modulus *m, u128 n_minus_1, uint64_t *mt, int *mti)
{
    const Landing l = landing(ready_counter(mt, *mti), n_minus_1);
    if (l.regenerations > 0) {
        uint64_t r[kPolyWords];
        powx(m, kStateWords * (l.regenerations - 1), r);
        apply_poly(m, r, mt);
    }
    *mti = l.counter;
}

// 2^128 draws, given j128 = x^(2^128) mod P: block m lies 2^128 + c - c' - 312 steps past block 1,
// so the jump is by J x^-(312 + c' - c), c' being the final counter.
static void jump_2to128(const Gf2Modulus *m, const uint64_t *j128, uint64_t *mt, int *mti)
{
    const int c = ready_counter(mt, *mti);
    const Landing l = landing(c, ~u128{0});
    uint64_t r[kPolyWords];
    std::memcpy(r, j128, sizeof r);
    div_x_pow(m, r, kStateWords + l.counter - c);
    apply_poly(m, r, mt);
    *mti = l.counter;
}

// Berlekamp-Massey, for the table tool: kBmMaxBits bits pin down a recurrence of length 19937.
constexpr int kBmMaxBits = 2 * kPolyBits;
constexpr int kBmWords = kBmMaxBits / kWordBits;
constexpr int kBmPolyWords = kBmWords + 2;

// 64 bits of a from bit pos on; a must have a word after the one holding pos.
static inline uint64_t bits_at(const uint64_t *a, int pos)
{
    const int w = pos / kWordBits, b = pos % kWordBits;
    return b ? (a[w] >> b) | (a[w + 1] << (kWordBits - b)) : a[w];
}

// The shortest C = 1 + c_1 x + ... + c_L x^L with s_n = c_1 s_{n-1} + ... + c_L s_{n-L} for
// L <= n < nbits, for nbits <= kBmMaxBits bits s; writes C to c (kBmPolyWords words), returns L.
[[maybe_unused]] static int berlekamp_massey(const uint64_t *s, int nbits, uint64_t *c)
{
    // Stored reversed, the sequence turns the discrepancy sum_i c_i s_{n-i} into a word-wise AND
    // of C with the reversed bits read from offset nbits - 1 - n; deg C <= L <= n keeps every
    // read inside rev.
    uint64_t rev[kBmWords + 2] = {};
    for (int k = 0; k < nbits; ++k)
        if (gf2_coeff(s, k)) {
            const int r = nbits - 1 - k;
            rev[r / kWordBits] |= uint64_t{1} << (r % kWordBits);
        }

    uint64_t b_words[kBmPolyWords] = {}, t_words[kBmPolyWords] = {};
    uint64_t *b = b_words, *t = t_words;
    std::memset(c, 0, sizeof(uint64_t) * kBmPolyWords);
    c[0] = b[0] = 1;
    int cw = 1, bw = 1;  // words in use
    int len = 0, m = -1;
    for (int n = 0; n < nbits; ++n) {
        const int a = nbits - 1 - n;
        uint64_t acc = 0;
        for (int j = 0; j < cw; ++j)
            acc ^= c[j] & bits_at(rev, a + kWordBits * j);
        if (!(std::popcount(acc) & 1))
            continue;

        const bool grow = 2 * len <= n;
        if (grow)
            std::memcpy(t, c, sizeof(uint64_t) * cw);
        const int sh = n - m, ws = sh / kWordBits, bs = sh % kWordBits;
        for (int j = 0; j <= bw && j + ws < kBmPolyWords; ++j) {
            const uint64_t lo = j < bw ? b[j] << bs : 0;
            const uint64_t hi = (bs && j > 0) ? b[j - 1] >> (kWordBits - bs) : 0;
            c[j + ws] ^= lo | hi;
        }
        const int old_cw = cw;
        cw = bw + ws + 1 > cw ? bw + ws + 1 : cw;
        if (cw > kBmPolyWords)
            cw = kBmPolyWords;
        while (cw > 1 && !c[cw - 1])
            --cw;
        if (grow) {
            len = n + 1 - len;
            m = n;
            uint64_t *swap = b;
            b = t;
            t = swap;
            bw = old_cw;
        }
    }
    return len;
}

// x^L C(1/x), the characteristic polynomial of the recurrence, into kPolyWords words; L <
// kPolyBits.
[[maybe_unused]] static void reciprocal(const uint64_t *c, int len, uint64_t *p)
{
    std::memset(p, 0, sizeof(uint64_t) * kPolyWords);
    for (int j = 0; j <= len; ++j)
        if (gf2_coeff(c, len - j))
            p[j / kWordBits] |= uint64_t{1} << (j % kWordBits);
}

#ifndef PRNGCORE_JUMP_TABLE_TOOL
#include "prngcore_jump_table.h"

static_assert(sizeof kJumpCharPoly == sizeof(uint64_t) * kPolyWords &&
                  sizeof kJumpPoly2To128 == sizeof(uint64_t) * kPolyWords,
              "the jump tables hold one polynomial of kPolyWords words each");
static_assert(gf2_modulus_fits(kJumpCharPoly),
              "P has degree 19937, P(0) = 1 and a gap below its leading term");

// Below this many draws, regenerating block by block costs less than one jump (both take about
// half a millisecond at 2^19 with the scalar regeneration).
constexpr uint64_t kFarAdvanceDraws = uint64_t{1} << 19;

extern "C" {

void genrand64_advance(uint64_t n, uint64_t *mt, int *mti)
{
    if (n == 0)
        return;
    if (n < kFarAdvanceDraws) {
        advance_near(n, mt, mti);
        return;
    }
    Gf2Modulus m;
    modulus_init(&m, kJumpCharPoly, true);
    advance_far(&m, n - 1, mt, mti);
}

void genrand64_jump(uint64_t *mt, int *mti)
{
    Gf2Modulus m;
    modulus_init(&m, kJumpCharPoly, true);
    jump_2to128(&m, kJumpPoly2To128, mt, mti);
}

}  // extern "C"
#endif

// The best level at or below `level` that this processor supports.  Asked
// on every call: the core keeps no static data, not even a cached answer.
static int supported_level(int level)
{
#if defined(PRNGCORE_X86_SIMD)
    if (level >= PRNGCORE_LEVEL_AVX512 && __builtin_cpu_supports("avx512f"))
        return PRNGCORE_LEVEL_AVX512;
    if (level >= PRNGCORE_LEVEL_AVX2 && __builtin_cpu_supports("avx2"))
        return PRNGCORE_LEVEL_AVX2;
#endif
    (void)level;
    return PRNGCORE_LEVEL_SCALAR;
}

// Calls fn with the kernels of the best supported level at or below `level`.
template <class Fn>
static inline auto with_level(int level, Fn fn)
{
    switch (supported_level(level)) {
#if defined(PRNGCORE_X86_SIMD)
    case PRNGCORE_LEVEL_AVX512:
        return fn(Avx512{});
    case PRNGCORE_LEVEL_AVX2:
        return fn(Avx2{});
#endif
    default:
        return fn(Scalar{});
    }
}

// Gives n draws in order, a block of state words at a time: emit(words, k,
// at) turns the k words into the call's draws at to at + k - 1.  It
// regenerates only when a draw needs it, as a single draw does, so the words
// and the counter end where n single draws leave them.
template <class L, class Emit>
static inline void draw_blocks(L, uint64_t *mt, int *mti, long n, Emit emit)
{
    if (n <= 0)
        return;
    int c = *mti;
    for (long at = 0; at < n;) {
        c = ready_index(mt, c, L::regenerate);
        const int k = n - at < kStateWords - c ? static_cast<int>(n - at) : kStateWords - c;
        emit(mt + c, k, at);
        c += k;
        at += k;
    }
    *mti = c;
}

#if !defined(PRNGCORE_GLIBC_ERROR)
// The name that the C library's error() would put before the message.
static const char *program_name()
{
#if defined(__linux__)
    return program_invocation_name;
#elif defined(__APPLE__) || defined(__FreeBSD__) || defined(__NetBSD__) || defined(__OpenBSD__)
    return getprogname();
#else
    return "prngcore";
#endif
}
#endif

// An exhausted heap ends the process: "program: message" on standard error after the pending
// standard output, and the failure status, as error() does it.
[[noreturn]] static void allocation_failure()
{
#if defined(PRNGCORE_GLIBC_ERROR)
    error(EXIT_FAILURE, 0, "allocation failure in dvector()");
#else
    std::fflush(stdout);
    std::fprintf(stderr, "%s: allocation failure in dvector()\n", program_name());
#endif
    std::exit(EXIT_FAILURE);
}

extern "C" {

uint64_t *ul64vector(int n)
{
    void *p = nullptr;
    // A byte for n = 0, where malloc may answer null.  Where size_t has 32 bits, n words may
    // not fit it: such a request fails as the heap would.
    if (n >= 0 && static_cast<size_t>(n) <= SIZE_MAX / sizeof(uint64_t))
        p = std::malloc(n != 0 ? static_cast<size_t>(n) * sizeof(uint64_t) : 1);
    if (p == nullptr)
        allocation_failure();
    return static_cast<uint64_t *>(p);
}

uint64_t *newmt(void) { return ul64vector(kStateWords); }

void freemt(uint64_t *mt) { std::free(mt); }

void init_genrand64(uint64_t seed, uint64_t *mt, int *mti)
{
    mt[0] = seed;
    for (int i = 1; i < kStateWords; ++i) {
        const uint64_t prev = mt[i - 1];
        mt[i] = kSeedMultiplier * (prev ^ (prev >> kSeedShift)) + static_cast<uint64_t>(i);
    }
    // Every word is fresh, so the first draw regenerates them all.
    *mti = kStateWords;
}

void init_by_array64(const uint64_t *init_key, uint64_t key_length, uint64_t *mt, int *mti)
{
    init_genrand64(kArraySeed, mt, mti);
    uint64_t i = 1;
    uint64_t j = 0;
    uint64_t k = key_length > kStateWords ? key_length : kStateWords;
    for (; k != 0; --k) {
        // With no keys, j stays 0 and the missing key counts as 0.
        const uint64_t key = key_length != 0 ? init_key[j] : 0;
        const uint64_t prev = mt[i - 1];
        mt[i] = (mt[i] ^ ((prev ^ (prev >> kArrayShift)) * kFirstPassMultiplier)) + key + j;
        ++i;
        ++j;
        if (i >= kStateWords) {
            mt[0] = mt[kLastIndex];
            i = 1;
        }
        if (j >= key_length)
            j = 0;
    }
    for (k = kSecondPassSteps; k != 0; --k) {
        const uint64_t prev = mt[i - 1];
        mt[i] = (mt[i] ^ ((prev ^ (prev >> kArrayShift)) * kSecondPassMultiplier)) - i;
        ++i;
        if (i >= kStateWords) {
            mt[0] = mt[kLastIndex];
            i = 1;
        }
    }
    mt[0] = kFinalWord0;
}

uint64_t genrand64_int64(uint64_t *mt, int *mti)
{
    const int k = ready_index(mt, *mti, regenerate_scalar);
    *mti = k + 1;
    return temper(mt[k]);
}

int64_t genrand64_int63(uint64_t *mt, int *mti) { return int63_of(genrand64_int64(mt, mti)); }

double genrand64_real1(uint64_t *mt, int *mti) { return real1_of(genrand64_int64(mt, mti)); }

double genrand64_real2(uint64_t *mt, int *mti) { return real2_of(genrand64_int64(mt, mti)); }

double genrand64_real3(uint64_t *mt, int *mti) { return real3_of(genrand64_int64(mt, mti)); }

int prngcore_level(void) { return supported_level(PRNGCORE_LEVEL_AVX512); }

int prngcore_level_supported(int level)
{
    return level >= PRNGCORE_LEVEL_SCALAR && level <= PRNGCORE_LEVEL_AVX512 &&
           supported_level(level) == level;
}

void genrand64_int64n_at(int level, uint64_t *mt, int *mti, uint64_t *out, long n)
{
    with_level(level, [=](auto l) {
        draw_blocks(l, mt, mti, n, [out](const uint64_t *w, int k, long at) {
            decltype(l)::temper_block(w, out + at, k);
        });
    });
}

void genrand64_real1n_at(int level, uint64_t *mt, int *mti, double *out, long n)
{
    with_level(level, [=](auto l) {
        draw_blocks(l, mt, mti, n, [out](const uint64_t *w, int k, long at) {
            decltype(l)::real1_block(w, out + at, k);
        });
    });
}

void genrand64_real1n_pairs_at(int level, uint64_t *mt, int *mti, double *x, double *y, long n)
{
    // 2n draws must fit a long: a larger n goes in two calls, which give
    // the same as one.
    constexpr long kMostPairs = LONG_MAX / 2;
    if (n > kMostPairs) {
        genrand64_real1n_pairs_at(level, mt, mti, x, y, kMostPairs);
        genrand64_real1n_pairs_at(level, mt, mti, x + kMostPairs, y + kMostPairs, n - kMostPairs);
        return;
    }
    if (n <= 0)
        return;
    with_level(level, [=](auto l) {
        // A block may begin or end in the middle of a pair.
        draw_blocks(l, mt, mti, 2 * n, [x, y](const uint64_t *w, int k, long at) {
            if (at & 1) {
                y[at / 2] = real1_of(temper(w[0]));
                ++w;
                --k;
                ++at;
            }
            const int pairs = k / 2;
            decltype(l)::real1_pairs(w, x + at / 2, y + at / 2, pairs);
            if (k & 1)
                x[at / 2 + pairs] = real1_of(temper(w[2 * pairs]));
        });
    });
}

int genrand64_real1_ahead_at(int level, uint64_t *mt, int *mti, double *out, int max)
{
    if (max <= 0)
        return 0;
    return with_level(level, [=](auto l) {
        const int c = ready_index(mt, *mti, decltype(l)::regenerate);
        *mti = c;
        const int k = max < kStateWords - c ? max : kStateWords - c;
        decltype(l)::real1_block(mt + c, out, k);
        return k;
    });
}

int genrand64_int64_ahead_at(int level, uint64_t *mt, int *mti, uint64_t *out, int max)
{
    if (max <= 0)
        return 0;
    return with_level(level, [=](auto l) {
        const int c = ready_index(mt, *mti, decltype(l)::regenerate);
        *mti = c;
        const int k = max < kStateWords - c ? max : kStateWords - c;
        decltype(l)::temper_block(mt + c, out, k);
        return k;
    });
}

void genrand64_int64n(uint64_t *mt, int *mti, uint64_t *out, long n)
{
    genrand64_int64n_at(PRNGCORE_LEVEL_AVX512, mt, mti, out, n);
}

void genrand64_real1n(uint64_t *mt, int *mti, double *out, long n)
{
    genrand64_real1n_at(PRNGCORE_LEVEL_AVX512, mt, mti, out, n);
}

void genrand64_real1n_pairs(uint64_t *mt, int *mti, double *x, double *y, long n)
{
    genrand64_real1n_pairs_at(PRNGCORE_LEVEL_AVX512, mt, mti, x, y, n);
}

int genrand64_real1_ahead(uint64_t *mt, int *mti, double *out, int max)
{
    return genrand64_real1_ahead_at(PRNGCORE_LEVEL_AVX512, mt, mti, out, max);
}

int genrand64_int64_ahead(uint64_t *mt, int *mti, uint64_t *out, int max)
{
    return genrand64_int64_ahead_at(PRNGCORE_LEVEL_AVX512, mt, mti, out, max);
}

}  // extern "C"

// The rarer conversions draw a block at a time into a buffer of their own
// and convert from it.
template <class T, class Convert>
static void convert_draws(uint64_t *mt, int *mti, T *out, long n, Convert convert)
{
    uint64_t draws[kStateWords];
    for (long at = 0; at < n; at += kStateWords) {
        const long k = n - at < kStateWords ? n - at : kStateWords;
        genrand64_int64n(mt, mti, draws, k);
        for (long i = 0; i < k; ++i)
            out[at + i] = convert(draws[i]);
    }
}

extern "C" {

void genrand64_int63n(uint64_t *mt, int *mti, int64_t *out, long n)
{
    convert_draws(mt, mti, out, n, int63_of);
}

void genrand64_real2n(uint64_t *mt, int *mti, double *out, long n)
{
    convert_draws(mt, mti, out, n, real2_of);
}

void genrand64_real3n(uint64_t *mt, int *mti, double *out, long n)
{
    convert_draws(mt, mti, out, n, real3_of);
}

}  // extern "C"
