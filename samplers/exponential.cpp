// Standard exponential deviates, -log(u) of one 64-bit draw each, one at a time or a block of
// draws at a time through one kernel per level (exponential_levels.h) that takes each draw's u
// and its correctly rounded log in one pass, chosen through the core's level table.  Each value
// is a function of its own draw, so computing them a vector at a time changes none.  No Python,
// no state of its own.
#include <prngcore/samplers.h>

#include "exponential_levels.h"

#include <prngcore/distributions.hpp>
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

}  // namespace
}  // namespace prngcore_samplers

extern "C" {

double prngcore_exponential(uint64_t *mt, int *mti)
{
    prngcore::exact::RoundToNearest nearest;
    return prngcore::exponential_detail::exponential_of(genrand64_int64(mt, mti));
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
