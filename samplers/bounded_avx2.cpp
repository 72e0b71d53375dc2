// The bounded integers' multiply-and-reject four draws at a time: this file alone is compiled
// with -mavx2, so call it only through the level table.  Empty elsewhere.
#include "bounded_levels.h"

#if defined(__x86_64__) && !defined(PRNGCORE_PORTABLE)
#include "bounded_lanes.h"

#include <immintrin.h>

#include <cstring>

namespace prngcore_samplers::avx2 {
namespace {

constexpr unsigned kLanes = 4;

// For each mask of four lanes, the order that packs its lanes to the front is four 2-bit lane
// numbers, a byte; the bytes of masks first_mask to first_mask + 7 as one word.  Two such words
// make the sixteen orders, found at compile time.
constexpr uint64_t pack_orders(unsigned first_mask)
{
    uint64_t orders = 0;
    for (unsigned m = first_mask; m < first_mask + 8; ++m) {
        uint64_t order = 0;
        for (unsigned lane = 0, slot = 0; lane < kLanes; ++lane)
            if ((m >> lane) & 1)
                order |= uint64_t{lane} << (2 * slot++);
        orders |= order << (8 * (m - first_mask));
    }
    return orders;
}
constexpr uint64_t kOrdersLow = pack_orders(0), kOrdersHigh = pack_orders(8);
static_assert(((kOrdersLow >> 8 * 0b0101) & 0xFF) == (0 | 2 << 2) &&
                  ((kOrdersHigh >> 8 * (0b1110 - 8)) & 0xFF) == (1 | 2 << 2 | 3 << 4),
              "lanes 0 and 2, and lanes 1, 2 and 3, pack to the front in their order");

struct Ops {
    typedef uint64_t U __attribute__((vector_size(32)));
    static constexpr long kLanes = avx2::kLanes;

    [[gnu::always_inline]] static U mul_halves(U a, U b)
    {
        return reinterpret_cast<U>(
            _mm256_mul_epu32(reinterpret_cast<__m256i>(a), reinterpret_cast<__m256i>(b)));
    }
    // AVX2 compares signed words only: flipping both sides' top bits makes it the unsigned
    // compare.  A lane is rejected where t > low.
    [[gnu::always_inline]] static unsigned accepted(U low, U t)
    {
        constexpr uint64_t kSignBit = uint64_t{1} << 63;
        const __m256i rejected = _mm256_cmpgt_epi64(reinterpret_cast<__m256i>(t ^ kSignBit),
                                                    reinterpret_cast<__m256i>(low ^ kSignBit));
        constexpr unsigned kAllLanes = (1u << kLanes) - 1;
        return ~static_cast<unsigned>(_mm256_movemask_pd(_mm256_castsi256_pd(rejected))) &
               kAllLanes;
    }
    // No compress instruction: vpermd with the indices that bring the accepted lanes to the
    // front, in lane order, found from the mask's packed order.
    [[gnu::always_inline]] static long store_accepted(uint64_t *out, U v, unsigned bits)
    {
        typedef uint32_t Halves __attribute__((vector_size(32)));
        const uint64_t orders = (bits & 8) != 0 ? kOrdersHigh : kOrdersLow;
        const auto order = static_cast<uint32_t>(orders >> (8 * (bits & 7))) & 0xFF;
        // 64-bit lane i of the result is lane (order >> 2i) & 3 of v: its two 32-bit halves.
        const Halves lane = ((Halves{} + order) >> Halves{0, 0, 2, 2, 4, 4, 6, 6}) & 3;
        const Halves halves = lane + lane + Halves{0, 1, 0, 1, 0, 1, 0, 1};
        const __m256i packed = _mm256_permutevar8x32_epi32(reinterpret_cast<__m256i>(v),
                                                           reinterpret_cast<__m256i>(halves));
        std::memcpy(out, &packed, sizeof packed);
        return __builtin_popcount(bits);
    }
};

}  // namespace

long bounded_take_narrow(const uint64_t *draws, long count, uint64_t r, uint64_t threshold,
                         uint64_t low, uint64_t *out)
{
    return bounded_lanes::take<Ops, true, false>(draws, count, r, threshold, low, out);
}

long bounded_take_wide(const uint64_t *draws, long count, uint64_t r, uint64_t threshold,
                       uint64_t low, uint64_t *out)
{
    return bounded_lanes::take<Ops, false, false>(draws, count, r, threshold, low, out);
}

long bounded_take_wide_packing(const uint64_t *draws, long count, uint64_t r, uint64_t threshold,
                               uint64_t low, uint64_t *out)
{
    return bounded_lanes::take<Ops, false, true>(draws, count, r, threshold, low, out);
}

}  // namespace prngcore_samplers::avx2
#endif
