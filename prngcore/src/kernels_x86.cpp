// The AVX2 and AVX-512 bulk kernels.  Each exported kernel carries its level's target attribute,
// so only it and what it inlines use that instruction set: call them only through the level
// table, which checks the processor first.  Empty off x86-64 and in portable builds.
#include <prngcore/internal/levels.h>

#if defined(PRNGCORE_X86_SIMD)

#include <cstddef>
#include <cstring>
#include <utility>

namespace prngcore::detail {
namespace {

// GCC vector types of W 64-bit lanes: operations are lane-wise and a scalar
// operand is broadcast.  The kernels are written once over W and built for
// AVX2 (W = 4) and AVX-512 (W = 8); they are always inlined into a function
// with the level's target, so they are compiled for that instruction set.
template <int W>
struct Lanes;
template <>
struct Lanes<4> {
    typedef uint64_t u __attribute__((vector_size(32)));
    typedef int64_t i __attribute__((vector_size(32)));
    typedef double d __attribute__((vector_size(32)));
};
template <>
struct Lanes<8> {
    typedef uint64_t u __attribute__((vector_size(64)));
    typedef int64_t i __attribute__((vector_size(64)));
    typedef double d __attribute__((vector_size(64)));
};

// Unaligned loads and stores; memcpy of a vector compiles to one move.
template <class V>
[[gnu::always_inline]] inline V load(const void *p)
{
    V v;
    std::memcpy(&v, p, sizeof v);
    return v;
}

template <class V>
[[gnu::always_inline]] inline void store(void *p, V v)
{
    std::memcpy(p, &v, sizeof v);
}

template <class V>
[[gnu::always_inline]] inline V twist_v(V partner, V word, V next)
{
    const V x = (word & kUpperMask) | (next & kLowerMask);
    // All ones where the low bit of x is set: the lane-wise mag01 lookup.
    const V mask = -(x & 1);
    return partner ^ (x >> 1) ^ (mask & kTwistConstant);
}

template <class V>
[[gnu::always_inline]] inline V temper_v(V y)
{
    y ^= (y >> kTemperShift1) & kTemperMask1;
    y ^= (y << kTemperShift2) & kTemperMask2;
    y ^= (y << kTemperShift3) & kTemperMask3;
    y ^= y >> kTemperShift4;
    return y;
}

// real1 of W tempered draws.  The upper 53 bits convert exactly without a
// 64-bit integer conversion: OR-ing them into the double 2^52 gives
// 2^52 + m, m being their low 52 bits (the 53rd bit falls on an exponent bit
// that 2^52 already has set), and 2^52 is taken off again unless that 53rd
// bit, bit 63 of the draw, is set.  Both steps are exact.
constexpr uint64_t kTwo52Bits = 0x4330000000000000ULL;  // the double 2^52
static_assert((kTwo52Bits >> 52) & 1, "2^52 has the lowest exponent bit set");

// The upper 53 bits of W draws as doubles, exactly.
template <int W>
[[gnu::always_inline]] inline typename Lanes<W>::d upper53_v(typename Lanes<W>::u y)
{
    using D = typename Lanes<W>::d;
    using I = typename Lanes<W>::i;
    const auto two52_plus_m = (y >> 11) | kTwo52Bits;
    const auto top_set = (I)y < 0;  // all ones in lanes whose bit 63 is set
    const auto take_off = ~top_set & static_cast<int64_t>(kTwo52Bits);
    return (D)two52_plus_m - (D)take_off;
}

template <int W>
[[gnu::always_inline]] inline typename Lanes<W>::d real1_v(typename Lanes<W>::u y)
{
    return upper53_v<W>(y) * kReal1Multiplier;
}

// real2: the upper 53 bits times 2^-53, both steps exact, as real2_of.
template <int W>
[[gnu::always_inline]] inline typename Lanes<W>::d real2_v(typename Lanes<W>::u y)
{
    return upper53_v<W>(y) * kReal2Multiplier;
}

// real3: the upper 52 bits m ORed into 2^52 give 2^52 + m; taking off 2^52 - 1/2 leaves m + 1/2
// exactly (below 2^52, doubles are spaced 1/2 at most), as real3_of's sum; times 2^-52, exact.
template <int W>
[[gnu::always_inline]] inline typename Lanes<W>::d real3_v(typename Lanes<W>::u y)
{
    using D = typename Lanes<W>::d;
    constexpr double kTwo52LessOffset = 0x1p52 - kReal3Offset;
    static_assert(kTwo52LessOffset + kReal3Offset == 0x1p52, "2^52 - 1/2 is a double");
    return ((D)((y >> 12) | kTwo52Bits) - kTwo52LessOffset) * kReal3Multiplier;
}

template <int W>
[[gnu::always_inline]] inline void regenerate_v(uint64_t *mt)
{
    using V = typename Lanes<W>::u;
    constexpr int kStretch1End = kStateWords - kPartnerDistance;
    // A vector at i reads words i + 1 to i + W before the next vector
    // replaces them, so each stretch reads the same old and new words as the
    // scalar loop.  The tails and word 311 go one word at a time.
    int i = 0;
    for (; i + W <= kStretch1End; i += W)
        store(mt + i,
              twist_v(load<V>(mt + i + kPartnerDistance), load<V>(mt + i), load<V>(mt + i + 1)));
    for (; i < kStretch1End; ++i)
        mt[i] = twist(mt[i + kPartnerDistance], mt[i], mt[i + 1]);
    for (; i + W <= kLastIndex; i += W)
        store(mt + i,
              twist_v(load<V>(mt + i - kPartnerDistance), load<V>(mt + i), load<V>(mt + i + 1)));
    for (; i < kLastIndex; ++i)
        mt[i] = twist(mt[i - kPartnerDistance], mt[i], mt[i + 1]);
    mt[kLastIndex] = twist(mt[kLastIndex - kPartnerDistance], mt[kLastIndex], mt[0]);
}

template <int W>
[[gnu::always_inline]] inline void temper_block_v(const uint64_t *w, uint64_t *out, int k)
{
    using V = typename Lanes<W>::u;
    int i = 0;
    for (; i + W <= k; i += W)
        store(out + i, temper_v(load<V>(w + i)));
    temper_block_scalar(w + i, out + i, k - i);
}

template <int W>
[[gnu::always_inline]] inline void real1_block_v(const uint64_t *w, double *out, int k)
{
    using V = typename Lanes<W>::u;
    int i = 0;
    for (; i + W <= k; i += W)
        store(out + i, real1_v<W>(temper_v(load<V>(w + i))));
    real1_block_scalar(w + i, out + i, k - i);
}

// The conversions of the real2, real3 and int63 fills, chosen at compile time.
enum class Conversion { real2, real3, int63 };

// k draws converted by the conversion C of their tempered lanes, W at a time; the tail by the
// scalar kernel.  The conversion is inlined here, never passed as a callable: a lambda or a
// function's address would be a function of its own without the caller's target attribute,
// which an unoptimised build calls with its vectors in the wrong form.
template <int W, Conversion C, class T>
[[gnu::always_inline]] inline void convert_block_v(const uint64_t *w, T *out, int k,
                                                   void (*tail)(const uint64_t *, T *, int))
{
    using V = typename Lanes<W>::u;
    int i = 0;
    for (; i + W <= k; i += W) {
        const V y = temper_v(load<V>(w + i));
        if constexpr (C == Conversion::real2)
            store(out + i, real2_v<W>(y));
        else if constexpr (C == Conversion::real3)
            store(out + i, real3_v<W>(y));
        else
            store(out + i, (typename Lanes<W>::i)(y >> 1));
    }
    tail(w + i, out + i, k - i);
}

// Lanes First, First + 2, First + 4, ... of the concatenation of a and b: the even (First = 0)
// or odd (First = 1) members of W pairs.  Constant indices, which GCC and clang both take.
template <int First, class D, size_t... L>
[[gnu::always_inline]] inline D every_other(D a, D b, std::index_sequence<L...>)
{
    return __builtin_shufflevector(a, b, (First + 2 * static_cast<int>(L))...);
}

template <int W>
[[gnu::always_inline]] inline void real1_pairs_v(const uint64_t *w, double *x, double *y, int pairs)
{
    using V = typename Lanes<W>::u;
    constexpr auto lanes = std::make_index_sequence<W>{};
    int i = 0;
    for (; i + W <= pairs; i += W) {
        const auto a = real1_v<W>(temper_v(load<V>(w + 2 * i)));
        const auto b = real1_v<W>(temper_v(load<V>(w + 2 * i + W)));
        store(x + i, every_other<0>(a, b, lanes));
        store(y + i, every_other<1>(a, b, lanes));
    }
    real1_pairs_scalar(w + 2 * i, x + i, y + i, pairs - i);
}

}  // namespace

[[gnu::target("avx2")]] void avx2::regenerate(uint64_t *mt) { regenerate_v<4>(mt); }

[[gnu::target("avx2")]] void avx2::temper_block(const uint64_t *w, uint64_t *out, int k)
{
    temper_block_v<4>(w, out, k);
}

[[gnu::target("avx2")]] void avx2::real1_block(const uint64_t *w, double *out, int k)
{
    real1_block_v<4>(w, out, k);
}

[[gnu::target("avx2")]] void avx2::real2_block(const uint64_t *w, double *out, int k)
{
    convert_block_v<4, Conversion::real2>(w, out, k, real2_block_scalar);
}

[[gnu::target("avx2")]] void avx2::real3_block(const uint64_t *w, double *out, int k)
{
    convert_block_v<4, Conversion::real3>(w, out, k, real3_block_scalar);
}

[[gnu::target("avx2")]] void avx2::int63_block(const uint64_t *w, int64_t *out, int k)
{
    convert_block_v<4, Conversion::int63>(w, out, k, int63_block_scalar);
}

[[gnu::target("avx2")]] void avx2::real1_pairs(const uint64_t *w, double *x, double *y, int pairs)
{
    real1_pairs_v<4>(w, x, y, pairs);
}

[[gnu::target("avx512f")]] void avx512::regenerate(uint64_t *mt) { regenerate_v<8>(mt); }

[[gnu::target("avx512f")]] void avx512::temper_block(const uint64_t *w, uint64_t *out, int k)
{
    temper_block_v<8>(w, out, k);
}

[[gnu::target("avx512f")]] void avx512::real1_block(const uint64_t *w, double *out, int k)
{
    real1_block_v<8>(w, out, k);
}

[[gnu::target("avx512f")]] void avx512::real2_block(const uint64_t *w, double *out, int k)
{
    convert_block_v<8, Conversion::real2>(w, out, k, real2_block_scalar);
}

[[gnu::target("avx512f")]] void avx512::real3_block(const uint64_t *w, double *out, int k)
{
    convert_block_v<8, Conversion::real3>(w, out, k, real3_block_scalar);
}

[[gnu::target("avx512f")]] void avx512::int63_block(const uint64_t *w, int64_t *out, int k)
{
    convert_block_v<8, Conversion::int63>(w, out, k, int63_block_scalar);
}

[[gnu::target("avx512f")]] void avx512::real1_pairs(const uint64_t *w, double *x, double *y,
                                                    int pairs)
{
    real1_pairs_v<8>(w, x, y, pairs);
}

}  // namespace prngcore::detail

#endif  // PRNGCORE_X86_SIMD
