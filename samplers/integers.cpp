// Bounded and ranged integers, one at a time or over a series of one range, and samples of
// distinct integers, through the algorithms of <prngcore/integers.hpp> over the core's 64-bit
// draws; the series through a vector kernel per level (bounded_levels.h), chosen through the
// core's level table.  Integer arithmetic only, no floating point; no Python, no state of its own.
#include <prngcore/samplers.h>

#include "bounded_levels.h"
#include "internal/draws_ahead.h"

#include <prngcore/integers.hpp>
#include <prngcore/internal/levels.h>
#include <prngcore/prngcore.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>

namespace prngcore_samplers {
namespace {

namespace detail = prngcore::integers_detail;

// The core's draws one at a time, for single values, which rarely take more than one.
struct SingleWords {
    uint64_t *mt;
    int *mti;
    uint64_t operator()() { return genrand64_int64(mt, mti); }
};

// Draws taken from the core at a time by the fills, in a buffer on the stack.
constexpr long kBlock = 1024;
constexpr std::size_t kCacheLine = 64;

// Ranges r below this make x r from two 32-bit products, the others from four.
constexpr uint64_t kNarrowRanges = uint64_t{1} << 32;
// From this threshold on a candidate is rejected with a chance of at least 2^-10 (a vector of
// eight partly, of nearly 1/128), and the kernels pack every vector without a branch.  Measured,
// that is the faster at r = 10^18 (a chance of 2.4%) and r = 2^63 + 1, and the branch to the
// whole store at r = 1000, whose threshold, as every r < 2^32's, lies below 2^32.
constexpr uint64_t kOftenRejected = uint64_t{1} << 54;

long take_plain(const uint64_t *draws, long count, uint64_t r, uint64_t threshold, uint64_t low,
                uint64_t *out)
{
    return detail::take_accepted(draws, count, r, threshold, low, out);
}

// The kernel of the best level at or below `level` that this processor has, for the range r
// and its threshold; all give take_plain's values and count.
BoundedTake bounded_take_kernel(int level, uint64_t r, uint64_t threshold)
{
    return prngcore::detail::with_level(level, [r, threshold](auto l) -> BoundedTake {
#if defined(PRNGCORE_X86_SIMD)
        if constexpr (decltype(l)::value >= PRNGCORE_LEVEL_AVX512)
            return r < kNarrowRanges            ? avx512::bounded_take_narrow
                   : threshold < kOftenRejected ? avx512::bounded_take_wide
                                                : avx512::bounded_take_wide_packing;
        else if constexpr (decltype(l)::value >= PRNGCORE_LEVEL_AVX2)
            return r < kNarrowRanges            ? avx2::bounded_take_narrow
                   : threshold < kOftenRejected ? avx2::bounded_take_wide
                                                : avx2::bounded_take_wide_packing;
#endif
        (void)l;
        (void)r;
        (void)threshold;
        return take_plain;
    });
}

// x[i] = low + a value on [0, span], modulo 2^64, for i < n, on `level`.
void ranged_fill(int level, uint64_t *mt, int *mti, uint64_t low, uint64_t span, uint64_t *x,
                 long n)
{
    if (n <= 0)
        return;
    if (span == detail::kFullSpan) {
        // The draws themselves, in the core's vector kernels; low + draw is a bijection.
        genrand64_int64n_at(level, mt, mti, x, n);
        if (low != 0)
            for (long i = 0; i < n; ++i)
                x[i] += low;
        return;
    }
    const detail::BoundedSeries series(span);
    const BoundedTake take = bounded_take_kernel(level, series.range(), series.threshold());
    // On a cache line of its own: a vector that straddled two would cost much, and would come
    // and go with the stack's place from run to run.
    alignas(kCacheLine) uint64_t block[kBlock];
    for (long i = 0; i < n;) {
        const long want = std::min(kBlock, n - i);
        genrand64_int64n_at(level, mt, mti, block, want);
        i += take(block, want, series.range(), series.threshold(), low, x + i);
    }
}

}  // namespace
}  // namespace prngcore_samplers

static_assert(sizeof(int64_t) == sizeof(uint64_t) && alignof(int64_t) == alignof(uint64_t),
              "an int64 array is read as its words");

extern "C" {

uint64_t prngcore_bounded(uint64_t *mt, int *mti, uint64_t span)
{
    prngcore_samplers::SingleWords draws{mt, mti};
    return prngcore::integers_detail::bounded(draws, span);
}

void prngcore_bounded_fill_at(int level, uint64_t *mt, int *mti, uint64_t span, uint64_t *x, long n)
{
    prngcore_samplers::ranged_fill(level, mt, mti, 0, span, x, n);
}

void prngcore_bounded_fill(uint64_t *mt, int *mti, uint64_t span, uint64_t *x, long n)
{
    prngcore_bounded_fill_at(prngcore::detail::kBestLevel, mt, mti, span, x, n);
}

uint64_t prngcore_uniform_uint64(uint64_t *mt, int *mti, uint64_t low, uint64_t high)
{
    if (high < low)
        return low;
    return low + prngcore_bounded(mt, mti, high - low);
}

void prngcore_uniform_uint64_fill(uint64_t *mt, int *mti, uint64_t low, uint64_t high, uint64_t *x,
                                  long n)
{
    if (high < low) {
        for (long i = 0; i < n; ++i)
            x[i] = low;
        return;
    }
    prngcore_samplers::ranged_fill(prngcore::detail::kBestLevel, mt, mti, low, high - low, x, n);
}

int64_t prngcore_uniform_int64(uint64_t *mt, int *mti, int64_t low, int64_t high)
{
    if (high < low)
        return low;
    const uint64_t base = static_cast<uint64_t>(low);
    return static_cast<int64_t>(base +
                                prngcore_bounded(mt, mti, static_cast<uint64_t>(high) - base));
}

void prngcore_uniform_int64_fill_at(int level, uint64_t *mt, int *mti, int64_t low, int64_t high,
                                    int64_t *x, long n)
{
    if (high < low) {
        for (long i = 0; i < n; ++i)
            x[i] = low;
        return;
    }
    const uint64_t base = static_cast<uint64_t>(low);
    prngcore_samplers::ranged_fill(level, mt, mti, base, static_cast<uint64_t>(high) - base,
                                   reinterpret_cast<uint64_t *>(x), n);
}

void prngcore_uniform_int64_fill(uint64_t *mt, int *mti, int64_t low, int64_t high, int64_t *x,
                                 long n)
{
    prngcore_uniform_int64_fill_at(prngcore::detail::kBestLevel, mt, mti, low, high, x, n);
}

int prngcore_sample(uint64_t *mt, int *mti, uint64_t n, uint64_t *out, long k)
{
    namespace detail = prngcore::integers_detail;
    if (k <= 0)
        return 0;
    const uint64_t count = static_cast<uint64_t>(k);
    if (count > n)
        return -1;
    const auto emit = [&out](uint64_t v) { *out++ = v; };
    if (detail::sample_is_dense(n, count)) {
        auto *scratch =
            static_cast<uint64_t *>(std::malloc(static_cast<size_t>(n) * sizeof(uint64_t)));
        if (scratch == nullptr)
            return -1;
        prngcore_samplers::WordsAhead draws(mt, mti, k);
        detail::sample_dense(draws, n, count, scratch, emit);
        std::free(scratch);
        return 0;
    }
    const size_t slots = detail::sample_table_slots(count);
    auto *table =
        slots == 0
            ? nullptr
            : static_cast<detail::SampleSlot *>(std::malloc(slots * sizeof(detail::SampleSlot)));
    if (table == nullptr)
        return -1;
    for (size_t s = 0; s < slots; ++s)
        table[s] = {detail::kEmptySlot, 0};
    {
        prngcore_samplers::WordsAhead draws(mt, mti, k);
        detail::sample_hashed(draws, n, count, table, slots, emit);
    }
    std::free(table);
    return 0;
}

}  // extern "C"
