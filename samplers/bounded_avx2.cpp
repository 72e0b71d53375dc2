// The bounded integers' multiply-and-reject four draws at a time: this file alone is compiled
// with -mavx2, so call it only through the level table.  Empty elsewhere.
#include "bounded_levels.h"

#if defined(__x86_64__) && !defined(PRNGCORE_PORTABLE)
#include "bounded_lanes.h"

#include <immintrin.h>

namespace prngcore_samplers::avx2 {
namespace {

struct Ops {
    typedef uint64_t U __attribute__((vector_size(32)));
    static constexpr long kLanes = 4;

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
    // No compress instruction: each lane written and kept when accepted, in lane order.
    [[gnu::always_inline]] static long store_accepted(uint64_t *out, U v, unsigned bits)
    {
        long kept = 0;
        for (int lane = 0; lane < kLanes; ++lane) {
            out[kept] = v[lane];
            kept += (bits >> lane) & 1;
        }
        return kept;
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
