// The bounded integers' multiply-and-reject eight draws at a time: this file alone is compiled
// with -mavx512f, so call it only through the level table.  Empty elsewhere.
#include "bounded_levels.h"

#if defined(__x86_64__) && !defined(PRNGCORE_PORTABLE)
#include "bounded_lanes.h"

#include <immintrin.h>

namespace prngcore_samplers::avx512 {
namespace {

struct Ops {
    typedef uint64_t U __attribute__((vector_size(64)));
    static constexpr long kLanes = 8;
    static constexpr __mmask8 kEvery = 0xFF;

    // The zero-masking form over every lane is the same vpmuludq; the plain intrinsic draws a
    // false "uninitialized" warning from GCC 12.
    [[gnu::always_inline]] static U mul_halves(U a, U b)
    {
        return reinterpret_cast<U>(_mm512_maskz_mul_epu32(kEvery, reinterpret_cast<__m512i>(a),
                                                          reinterpret_cast<__m512i>(b)));
    }
    [[gnu::always_inline]] static unsigned accepted(U low, U t)
    {
        return _mm512_cmpge_epu64_mask(reinterpret_cast<__m512i>(low),
                                       reinterpret_cast<__m512i>(t));
    }
    // vpcompressq packs the lanes of the mask to the front, in lane order, and the whole vector
    // is stored: the form that stores to memory directly is microcoded and many times slower
    // on some processors (AMD's Zen 4).
    [[gnu::always_inline]] static long store_accepted(uint64_t *out, U v, unsigned bits)
    {
        const __m512i packed =
            _mm512_maskz_compress_epi64(static_cast<__mmask8>(bits), reinterpret_cast<__m512i>(v));
        _mm512_storeu_si512(out, packed);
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

}  // namespace prngcore_samplers::avx512
#endif
