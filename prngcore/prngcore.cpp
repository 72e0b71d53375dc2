#include "prngcore.h"

#include <error.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>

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

static_assert(kUpperMask == ~kLowerMask,
              "the upper and lower masks split a word in two");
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

static inline uint64_t twist(uint64_t partner, uint64_t word, uint64_t next,
                             const uint64_t mag01[2])
{
    const uint64_t x = (word & kUpperMask) | (next & kLowerMask);
    return partner ^ (x >> 1) ^ mag01[x & 1];
}

// Replaces the 312 words in place, in ascending order.  Stretch 2 reads
// partners that stretch 1 has already replaced, and word 311 reads the new
// words 155 and 0; a version that writes elsewhere must read the same words.
static inline void regenerate(uint64_t *mt, const uint64_t mag01[2])
{
    int i = 0;
    for (; i < kStateWords - kPartnerDistance; ++i)
        mt[i] = twist(mt[i + kPartnerDistance], mt[i], mt[i + 1], mag01);
    for (; i < kLastIndex; ++i)
        mt[i] = twist(mt[i - kPartnerDistance], mt[i], mt[i + 1], mag01);
    mt[kLastIndex] = twist(mt[kLastIndex - kPartnerDistance], mt[kLastIndex], mt[0], mag01);
}

// The upper 53 bits of a draw fill a double's significand exactly.
static inline uint64_t upper53(uint64_t draw) { return draw >> 11; }
static inline uint64_t upper52(uint64_t draw) { return draw >> 12; }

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
    const uint64_t mag01[2] = {0, kTwistConstant};
    if (*mti > kLastIndex) {
        if (*mti == kUnseeded)
            init_genrand64(kDefaultSeed, mt, mti);
        regenerate(mt, mag01);
        *mti = 0;
    }
    const int k = *mti;
    *mti = k + 1;
    return temper(mt[k]);
}

int64_t genrand64_int63(uint64_t *mt, int *mti)
{
    return static_cast<int64_t>(genrand64_int64(mt, mti) >> 1);
}

double genrand64_real1(uint64_t *mt, int *mti)
{
    return static_cast<double>(upper53(genrand64_int64(mt, mti))) * kReal1Multiplier;
}

double genrand64_real2(uint64_t *mt, int *mti)
{
    return static_cast<double>(upper53(genrand64_int64(mt, mti))) * kReal2Multiplier;
}

double genrand64_real3(uint64_t *mt, int *mti)
{
    return (static_cast<double>(upper52(genrand64_int64(mt, mti))) + kReal3Offset) * kReal3Multiplier;
}

}  // extern "C"
