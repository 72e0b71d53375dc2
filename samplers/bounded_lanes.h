// The bounded integers' multiply-and-reject over vectors of W 64-bit lanes, written once for the
// vector kernels and built by bounded_avx2.cpp and bounded_avx512.cpp, each for its own level:
// include it only in a file compiled for one level, whose kernels inline all of it.  Internal;
// no Python.
#ifndef PRNGCORE_SAMPLERS_BOUNDED_LANES_H
#define PRNGCORE_SAMPLERS_BOUNDED_LANES_H

#include <cstdint>
#include <cstring>

namespace prngcore_samplers::bounded_lanes {

constexpr int kHalfBits = 32;
constexpr uint64_t kHalf = 0xFFFFFFFFULL;

// A level's few operations that GCC's vector types do not spell, as static members of Ops:
//   U                                 uint64_t lanes, vector_size(8 kLanes)
//   mul_halves(a, b)                  the 64-bit products of the lanes' low halves (vpmuludq)
//   accepted(low, t)                  bit i set where lane i's low >= t, unsigned
//   store_accepted(out, v, bits)      the lanes of v whose bit is set to out, in lane order
template <class Ops>
struct Product {
    typename Ops::U high;
    typename Ops::U low;
};

// x r for r < 2^32 from x = xh 2^32 + xl: x r = (xh r) 2^32 + xl r, two products of at most
// 64 bits.  xh r <= (2^32 - 1)^2 and (xl r) >> 32 < 2^32, so their sum, whose top half is the
// high word, does not wrap.
template <class Ops>
[[gnu::always_inline]] inline Product<Ops> narrow_product(typename Ops::U x, typename Ops::U r)
{
    const auto p0 = Ops::mul_halves(x, r);
    const auto p1 = Ops::mul_halves(x >> kHalfBits, r);
    return {(p1 + (p0 >> kHalfBits)) >> kHalfBits, p0 + (p1 << kHalfBits)};
}

// Any r: the four products of 32-bit halves, summed as wide_product's portable form sums them;
// the middle column with the carries into it stays below 3 2^32.
template <class Ops>
[[gnu::always_inline]] inline Product<Ops> wide_product(typename Ops::U x, typename Ops::U r_low,
                                                        typename Ops::U r_high)
{
    const auto x_high = x >> kHalfBits;
    const auto p00 = Ops::mul_halves(x, r_low), p01 = Ops::mul_halves(x, r_high);
    const auto p10 = Ops::mul_halves(x_high, r_low), p11 = Ops::mul_halves(x_high, r_high);
    const auto middle = (p00 >> kHalfBits) + (p01 & kHalf) + (p10 & kHalf);
    return {p11 + (p01 >> kHalfBits) + (p10 >> kHalfBits) + (middle >> kHalfBits),
            (middle << kHalfBits) | (p00 & kHalf)};
}

// take_accepted's values and count, kLanes candidates at a time.  Where rejections are rare, a
// vector all of whose candidates are accepted is stored whole and only the others are packed;
// with kPackEvery, where they are frequent, every vector is packed, without a branch the
// processor would often mispredict.  Either way the accepted lanes go out in lane order, which
// is draw order, and every store lands below out + count.  The last count mod kLanes draws one
// at a time.
template <class Ops, bool kNarrow, bool kPackEvery>
[[gnu::always_inline]] inline long take(const uint64_t *draws, long count, uint64_t r,
                                        uint64_t threshold, uint64_t low, uint64_t *out)
{
    using U = typename Ops::U;
    constexpr long kLanes = Ops::kLanes;
    constexpr unsigned kAllLanes = (1u << kLanes) - 1;
    const U r_low = U{} + r, r_high = U{} + (r >> kHalfBits), t = U{} + threshold, base = U{} + low;
    long kept = 0, j = 0;
    for (; j + kLanes <= count; j += kLanes) {
        U x;
        std::memcpy(&x, draws + j, sizeof x);
        const Product<Ops> m =
            kNarrow ? narrow_product<Ops>(x, r_low) : wide_product<Ops>(x, r_low, r_high);
        const unsigned accepted = Ops::accepted(m.low, t);
        const U v = m.high + base;
        if (!kPackEvery && accepted == kAllLanes) {
            std::memcpy(out + kept, &v, sizeof v);
            kept += kLanes;
        } else {
            kept += Ops::store_accepted(out + kept, v, accepted);
        }
    }
    for (; j < count; ++j) {
        const unsigned __int128 m = static_cast<unsigned __int128>(draws[j]) * r;
        out[kept] = low + static_cast<uint64_t>(m >> (2 * kHalfBits));
        kept += static_cast<uint64_t>(m) >= threshold;
    }
    return kept;
}

}  // namespace prngcore_samplers::bounded_lanes

#endif  // PRNGCORE_SAMPLERS_BOUNDED_LANES_H
