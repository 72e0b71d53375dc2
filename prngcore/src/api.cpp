// The C API's allocation, seeding and single draws.
#include <prngcore/internal/mt64_scalar.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

// The GNU C library reports an exhausted heap through its own error(); other C libraries get
// the same line from a plain fallback below.
#if defined(__GLIBC__) && !defined(PRNGCORE_PORTABLE)
#define PRNGCORE_GLIBC_ERROR 1
#include <error.h>
#elif defined(__linux__)
#include <cerrno>  // program_invocation_name
#endif

using namespace prngcore::detail;

constexpr uint64_t kArraySeed = 19650218;
constexpr uint64_t kFirstPassMultiplier = 3935559000370003845ULL;
constexpr uint64_t kSecondPassMultiplier = 2862933555777941757ULL;
constexpr int kArrayShift = 62;
constexpr uint64_t kSecondPassSteps = kStateWords - 1;
constexpr uint64_t kFinalWord0 = 0x8000000000000000ULL;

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
    seed_words(seed, mt);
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

}  // extern "C"
