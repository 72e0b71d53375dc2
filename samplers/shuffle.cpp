// Fisher-Yates shuffles of elements of any size, and permutations, through the algorithm of
// <prngcore/integers.hpp> over the core's 64-bit draws ahead a block at a time.  No Python, no
// state of its own.
#include <prngcore/samplers.h>

#include "internal/draws_ahead.h"

#include <prngcore/integers.hpp>

#include <algorithm>
#include <climits>
#include <cstddef>
#include <cstdint>
#include <cstring>

namespace prngcore_samplers {
namespace {

// Swaps elements of `Size` bytes, a size known at compile time.
template <std::size_t Size>
struct FixedSwap {
    unsigned char *base;
    void operator()(std::size_t i, std::size_t j) const
    {
        unsigned char tmp[Size];
        unsigned char *a = base + i * Size, *b = base + j * Size;
        std::memcpy(tmp, a, Size);
        std::memmove(a, b, Size);
        std::memcpy(b, tmp, Size);
    }
};

// Any other size, a stretch of bytes at a time.
struct BytesSwap {
    unsigned char *base;
    std::size_t size;
    void operator()(std::size_t i, std::size_t j) const
    {
        if (i == j)
            return;
        constexpr std::size_t kStretch = 64;
        unsigned char tmp[kStretch];
        unsigned char *a = base + i * size, *b = base + j * size;
        for (std::size_t left = size; left > 0;) {
            const std::size_t c = std::min(left, kStretch);
            std::memcpy(tmp, a, c);
            std::memcpy(a, b, c);
            std::memcpy(b, tmp, c);
            a += c;
            b += c;
            left -= c;
        }
    }
};

template <class Swap>
void shuffle_with(uint64_t *mt, int *mti, std::size_t count, Swap swap)
{
    if (count <= 1)
        return;
    const long expected =
        count - 1 > static_cast<std::size_t>(LONG_MAX) ? LONG_MAX : static_cast<long>(count - 1);
    WordsAhead draws(mt, mti, expected);
    prngcore::integers_detail::shuffle_positions(draws, count, swap);
}

}  // namespace
}  // namespace prngcore_samplers

extern "C" {

void prngcore_shuffle(uint64_t *mt, int *mti, void *base, size_t count, size_t size)
{
    using namespace prngcore_samplers;
    auto *bytes = static_cast<unsigned char *>(base);
    switch (size) {
    case 1:
        return shuffle_with(mt, mti, count, FixedSwap<1>{bytes});
    case 2:
        return shuffle_with(mt, mti, count, FixedSwap<2>{bytes});
    case 4:
        return shuffle_with(mt, mti, count, FixedSwap<4>{bytes});
    case 8:
        return shuffle_with(mt, mti, count, FixedSwap<8>{bytes});
    case 16:
        return shuffle_with(mt, mti, count, FixedSwap<16>{bytes});
    default:
        return shuffle_with(mt, mti, count, BytesSwap{bytes, size});
    }
}

void prngcore_permutation(uint64_t *mt, int *mti, int64_t *x, long n)
{
    if (n <= 0)
        return;
    for (long i = 0; i < n; ++i)
        x[i] = i;
    prngcore_shuffle(mt, mti, x, static_cast<size_t>(n), sizeof(int64_t));
}

}  // extern "C"
