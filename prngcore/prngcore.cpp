#include "prngcore.h"

#include <error.h>

#include <climits>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#if defined(__FAST_MATH__)
#error "prngcore must be built without -ffast-math: its doubles are part of its interface"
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

#if defined(__x86_64__)
#define PRNGCORE_X86_SIMD 1


// GCC vector types of W 64-bit lanes: operations are lane-wise and a scalar
// operand is broadcast.  The kernels are written once over W and built for
// AVX2 (W = 4) and AVX-512 (W = 8); they are always inlined into a function
// with the level's target, so they are compiled for that instruction set.
template <int W> struct Lanes;
template <> struct Lanes<4> {
    typedef uint64_t u __attribute__((vector_size(32)));
    typedef int64_t i __attribute__((vector_size(32)));
    typedef double d __attribute__((vector_size(32)));
};
template <> struct Lanes<8> {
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
        store(mt + i, twist_v(load<V>(mt + i + kPartnerDistance), load<V>(mt + i),
                              load<V>(mt + i + 1)));
    for (; i < kStretch1End; ++i)
        mt[i] = twist(mt[i + kPartnerDistance], mt[i], mt[i + 1]);
    for (; i + W <= kLastIndex; i += W)
        store(mt + i, twist_v(load<V>(mt + i - kPartnerDistance), load<V>(mt + i),
                              load<V>(mt + i + 1)));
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

template <int W>
[[gnu::always_inline]] inline void real1_pairs_v(const uint64_t *w, double *x, double *y,
                                                 int pairs)
{
    using V = typename Lanes<W>::u;
    using I = typename Lanes<W>::i;
    I even, odd;  // lane indices into the concatenation of two vectors
    for (int l = 0; l < W; ++l) {
        even[l] = 2 * l;
        odd[l] = 2 * l + 1;
    }
    int i = 0;
    for (; i + W <= pairs; i += W) {
        const auto a = real1_v<W>(temper_v(load<V>(w + 2 * i)));
        const auto b = real1_v<W>(temper_v(load<V>(w + 2 * i + W)));
        store(x + i, __builtin_shuffle(a, b, even));
        store(y + i, __builtin_shuffle(a, b, odd));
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
    case PRNGCORE_LEVEL_AVX512: return fn(Avx512{});
    case PRNGCORE_LEVEL_AVX2: return fn(Avx2{});
#endif
    default: return fn(Scalar{});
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

extern "C" {

uint64_t *ul64vector(int n)
{
    void *p = nullptr;
    if (n >= 0)
        p = std::malloc(static_cast<size_t>(n) * sizeof(uint64_t));
    if (p == nullptr)
        error(EXIT_FAILURE, 0, "allocation failure in dvector()");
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

void genrand64_advance(uint64_t n, uint64_t *mt, int *mti)
{
    // As n draws that nobody looks at: only the regenerations are done.
    with_level(PRNGCORE_LEVEL_AVX512, [=](auto l) {
        for (uint64_t left = n; left != 0;) {
            const long step = left > static_cast<uint64_t>(LONG_MAX) ? LONG_MAX : static_cast<long>(left);
            draw_blocks(l, mt, mti, step, [](const uint64_t *, int, long) {});
            left -= static_cast<uint64_t>(step);
        }
    });
}

}  // extern "C"

// The rarer conversions draw into the output's own memory and convert each
// element in place: a draw and its result are both 8 bytes.
template <class T, class Convert>
static void convert_in_place(uint64_t *mt, int *mti, T *out, long n, Convert convert)
{
    static_assert(sizeof(T) == sizeof(uint64_t), "outputs are 64-bit");
    genrand64_int64n(mt, mti, reinterpret_cast<uint64_t *>(out), n);
    for (long i = 0; i < n; ++i) {
        uint64_t draw;
        std::memcpy(&draw, &out[i], sizeof draw);
        out[i] = convert(draw);
    }
}

extern "C" {

void genrand64_int63n(uint64_t *mt, int *mti, int64_t *out, long n)
{
    convert_in_place(mt, mti, out, n, int63_of);
}

void genrand64_real2n(uint64_t *mt, int *mti, double *out, long n)
{
    convert_in_place(mt, mti, out, n, real2_of);
}

void genrand64_real3n(uint64_t *mt, int *mti, double *out, long n)
{
    convert_in_place(mt, mti, out, n, real3_of);
}

}  // extern "C"
