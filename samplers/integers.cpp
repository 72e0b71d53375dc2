// Bounded and ranged integers, one at a time or over a series of one range, and samples of
// distinct integers, through the algorithms of <prngcore/integers.hpp> over the core's 64-bit
// draws.  Integer arithmetic only, no floating point; no Python, no state of its own.
#include <prngcore/samplers.h>

#include "draws_ahead.h"

#include <prngcore/integers.hpp>
#include <prngcore/prngcore.h>

#include <algorithm>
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

// x[i] = low + a value on [0, span], modulo 2^64, for i < n.
template <class T>
void ranged_fill(uint64_t *mt, int *mti, uint64_t low, uint64_t span, T *x, long n)
{
    if (n <= 0)
        return;
    if (span == detail::kFullSpan) {
        // The draws themselves, in the core's vector kernels; low + draw is a bijection.
        uint64_t *words = reinterpret_cast<uint64_t *>(x);
        genrand64_int64n(mt, mti, words, n);
        if (low != 0)
            for (long i = 0; i < n; ++i)
                words[i] += low;
        return;
    }
    const detail::BoundedSeries series(span);
    uint64_t block[kBlock];
    for (long i = 0; i < n;) {
        const long want = std::min(kBlock, n - i);
        genrand64_int64n(mt, mti, block, want);
        i += series.take(block, want, low, x + i);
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

void prngcore_bounded_fill(uint64_t *mt, int *mti, uint64_t span, uint64_t *x, long n)
{
    prngcore_samplers::ranged_fill(mt, mti, 0, span, x, n);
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
    prngcore_samplers::ranged_fill(mt, mti, low, high - low, x, n);
}

int64_t prngcore_uniform_int64(uint64_t *mt, int *mti, int64_t low, int64_t high)
{
    if (high < low)
        return low;
    const uint64_t base = static_cast<uint64_t>(low);
    return static_cast<int64_t>(base +
                                prngcore_bounded(mt, mti, static_cast<uint64_t>(high) - base));
}

void prngcore_uniform_int64_fill(uint64_t *mt, int *mti, int64_t low, int64_t high, int64_t *x,
                                 long n)
{
    if (high < low) {
        for (long i = 0; i < n; ++i)
            x[i] = low;
        return;
    }
    const uint64_t base = static_cast<uint64_t>(low);
    prngcore_samplers::ranged_fill(mt, mti, base, static_cast<uint64_t>(high) - base, x, n);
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
