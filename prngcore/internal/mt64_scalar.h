// The scalar generator: its constants, the twist and the tempering, the regeneration of a block,
// the seeding loop and the lazy seeding before a draw, the scalar block kernels and the
// conversions of a draw.  Header-only; every file of the core includes it, and the level table
// (levels.h) takes its scalar row from it for the project's other libraries; never installed.
#ifndef PRNGCORE_INTERNAL_MT64_SCALAR_H
#define PRNGCORE_INTERNAL_MT64_SCALAR_H

#include <prngcore/prngcore.h>

#include <cstdint>

// The vector kernels and carry-less products are x86-64 only; every other target, and a build
// for the portable paths alone, runs the plain code, which gives the same values.
#if defined(__x86_64__) && !defined(PRNGCORE_PORTABLE)
#define PRNGCORE_X86_SIMD 1
#endif

#if defined(__FAST_MATH__)
#error "prngcore must be built without -ffast-math: its doubles are part of its interface"
#endif
#if defined(__i386__) && !defined(__SSE2_MATH__)
#error "prngcore on 32-bit x86 needs -msse2 -mfpmath=sse: x87 arithmetic rounds its doubles twice"
#endif

namespace prngcore::detail {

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

inline uint64_t temper(uint64_t y)
{
    y ^= (y >> kTemperShift1) & kTemperMask1;
    y ^= (y << kTemperShift2) & kTemperMask2;
    y ^= (y << kTemperShift3) & kTemperMask3;
    y ^= y >> kTemperShift4;
    return y;
}

inline uint64_t twist(uint64_t partner, uint64_t word, uint64_t next)
{
    const uint64_t mag01[2] = {0, kTwistConstant};
    const uint64_t x = (word & kUpperMask) | (next & kLowerMask);
    return partner ^ (x >> 1) ^ mag01[x & 1];
}

// Conversions of one draw.  Its upper 53 (or 52) bits convert to double
// exactly; real1 then rounds one product, real2 and real3 are exact.
inline int64_t int63_of(uint64_t draw) { return static_cast<int64_t>(draw >> 1); }

inline double real1_of(uint64_t draw) { return static_cast<double>(draw >> 11) * kReal1Multiplier; }

inline double real2_of(uint64_t draw) { return static_cast<double>(draw >> 11) * kReal2Multiplier; }

inline double real3_of(uint64_t draw)
{
    return (static_cast<double>(draw >> 12) + kReal3Offset) * kReal3Multiplier;
}

// Replaces the 312 words in place, in ascending order.  Stretch 2 reads
// partners that stretch 1 has already replaced, and word 311 reads the new
// words 155 and 0; a version that writes elsewhere must read the same words.
inline void regenerate_scalar(uint64_t *mt)
{
    int i = 0;
    for (; i < kStateWords - kPartnerDistance; ++i)
        mt[i] = twist(mt[i + kPartnerDistance], mt[i], mt[i + 1]);
    for (; i < kLastIndex; ++i)
        mt[i] = twist(mt[i - kPartnerDistance], mt[i], mt[i + 1]);
    mt[kLastIndex] = twist(mt[kLastIndex - kPartnerDistance], mt[kLastIndex], mt[0]);
}

// Words 0 to 311 from one seed, every value 0 included; the caller sets the counter to 312.
inline void seed_words(uint64_t seed, uint64_t *mt)
{
    mt[0] = seed;
    for (int i = 1; i < kStateWords; ++i) {
        const uint64_t prev = mt[i - 1];
        mt[i] = kSeedMultiplier * (prev ^ (prev >> kSeedShift)) + static_cast<uint64_t>(i);
    }
}

// Makes the next draw's word ready: seeds an unseeded generator, regenerates
// a used-up one, and returns the index of the word.  The caller stores the
// counter.
template <class Regenerate>
inline int ready_index(uint64_t *mt, int counter, Regenerate regenerate)
{
    if (counter > kLastIndex) {
        if (counter == kUnseeded)
            seed_words(kDefaultSeed, mt);
        regenerate(mt);
        counter = 0;
    }
    return counter;
}

// The scalar level's block kernels (see BulkKernels in prngcore/internal/levels.h), which are
// also the tails of the vector ones.
inline void temper_block_scalar(const uint64_t *w, uint64_t *out, int k)
{
    for (int i = 0; i < k; ++i)
        out[i] = temper(w[i]);
}

inline void real1_block_scalar(const uint64_t *w, double *out, int k)
{
    for (int i = 0; i < k; ++i)
        out[i] = real1_of(temper(w[i]));
}

inline void real2_block_scalar(const uint64_t *w, double *out, int k)
{
    for (int i = 0; i < k; ++i)
        out[i] = real2_of(temper(w[i]));
}

inline void real3_block_scalar(const uint64_t *w, double *out, int k)
{
    for (int i = 0; i < k; ++i)
        out[i] = real3_of(temper(w[i]));
}

inline void int63_block_scalar(const uint64_t *w, int64_t *out, int k)
{
    for (int i = 0; i < k; ++i)
        out[i] = int63_of(temper(w[i]));
}

inline void real1_pairs_scalar(const uint64_t *w, double *x, double *y, int pairs)
{
    for (int i = 0; i < pairs; ++i) {
        x[i] = real1_of(temper(w[2 * i]));
        y[i] = real1_of(temper(w[2 * i + 1]));
    }
}

}  // namespace prngcore::detail

#endif  // PRNGCORE_INTERNAL_MT64_SCALAR_H
