// Standard exponential deviates, -log(u) of one 64-bit draw each, one at a time or a block of
// draws at a time through one kernel per level (exponential_levels.h) that takes each draw's u
// and its correctly rounded log in one pass, chosen through the core's level table.  Each value
// is a function of its own draw, so computing them a vector at a time changes none.  No Python,
// no state of its own.
#include <prngcore/samplers.h>

#include "exponential_levels.h"
#include "internal/fill.h"

#include <prngcore/exact_math.h>
#include <exactmath/internal/round_to_nearest.h>
#include <prngcore/internal/levels.h>
#include <prngcore/prngcore.h>

#include <algorithm>
#include <cstdint>

namespace prngcore_samplers {
namespace {

// Draws taken this many at a time, in a buffer on the stack that stays in the first-level cache
// with the deviates written from it.
constexpr long kBlock = 512;

using ExponentialKernel = void (*)(const uint64_t *draws, double *x, long n);

ExponentialKernel exponential_kernel(int level)
{
    return prngcore::detail::with_level(level, [](auto l) -> ExponentialKernel {
#if defined(PRNGCORE_X86_SIMD)
        if constexpr (decltype(l)::value >= PRNGCORE_LEVEL_AVX512)
            return avx512::exponential_n;
        else if constexpr (decltype(l)::value >= PRNGCORE_LEVEL_AVX2)
            return avx2::exponential_n;
#endif
        (void)l;
        return plain::exponential_n;
    });
}

using ExponentialOne = void (*)(const uint64_t *draw, double *x);

// One deviate: with FMA from the AVX2 level up, as prngcore_log's one-value form.
ExponentialOne exponential_one()
{
    return prngcore::detail::with_level(prngcore::detail::kBestLevel, [](auto l) -> ExponentialOne {
#if defined(PRNGCORE_X86_SIMD)
        if constexpr (decltype(l)::value >= PRNGCORE_LEVEL_AVX2)
            return avx2::exponential_1;
#endif
        (void)l;
        return plain::exponential_1;
    });
}

constexpr double kStep = 0x1p-53;
constexpr int kDroppedBits = 11;

// -log(u) for the point u of (0, 1] that draw x stands for, (x >> 11) 2^-53 + 2^-53 (exact in
// every mode, a whole number of 2^-53 steps up to 2^53 of them); log(u) <= 0 is negated, exactly,
// and is +0 at u = 1.
inline double exponential_of(uint64_t x)
{
    const double y = prngcore_log(static_cast<double>(x >> kDroppedBits) * kStep + kStep);
    return y < 0 ? -y : 0.0;
}

// exponential_distribution's values: e / lambda, a rate, where the table's exponential scales.
struct ExponentialRate {
    static constexpr const prngcore::table::Base &base = prngcore::table::kStandardExponentialBase;
    static constexpr prngcore::table::Param params[] = {
        {"lambda", 1.0, prngcore::table::Constraint::positive}};
    // e / 1 is e: rate 1, the standard deviates, saves the division.
    static double value(double e, const double *p) { return p[0] == 1 ? e : e / p[0]; }
};

}  // namespace
}  // namespace prngcore_samplers

// One at a time for a few (a C++ distribution's one value), else through the level's kernel.
void prngcore::table::bases::standard_exponential_of(const uint64_t *draws, double *x, long n)
{
    constexpr long kFew = 8;
    if (n > kFew) {
        prngcore_samplers::exponential_kernel(prngcore::detail::kBestLevel)(draws, x, n);
        return;
    }
    // One lane of the kernels' steps, under the caller's guard (prngcore_log would read the mode
    // again); the log is correctly rounded on every path, so the bits are prngcore_log's.
    const auto one = prngcore_samplers::exponential_one();
    for (long i = 0; i < n; ++i)
        one(draws + i, x + i);
}

PRNGCORE_FORMULA_OF_FUNCTION(prngcore_exponential_rate, prngcore_samplers::ExponentialRate,
                             (double lambda), (lambda))

extern "C" {

double prngcore_exponential(uint64_t *mt, int *mti)
{
    prngcore::exact::RoundToNearest nearest;
    return prngcore_samplers::exponential_of(genrand64_int64(mt, mti));
}

void prngcore_exponential_fill_at(int level, uint64_t *mt, int *mti, double *x, long n)
{
    prngcore::exact::RoundToNearest nearest;
    const auto kernel = prngcore_samplers::exponential_kernel(level);
    uint64_t draws[prngcore_samplers::kBlock];
    for (long done = 0; done < n;) {
        const long m = std::min(prngcore_samplers::kBlock, n - done);
        genrand64_int64n_at(level, mt, mti, draws, m);
        kernel(draws, x + done, m);
        done += m;
    }
}

void prngcore_exponential_fill(uint64_t *mt, int *mti, double *x, long n)
{
    prngcore_exponential_fill_at(prngcore::detail::kBestLevel, mt, mti, x, n);
}

}  // extern "C"
