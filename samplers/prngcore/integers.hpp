// Bounded integers, shuffles and samples over any 64-bit random number engine: the algorithms
// of <prngcore/samplers.h>'s prngcore_bounded, prngcore_shuffle and prngcore_sample, written
// once here as templates over a source of 64-bit draws, which the samplers library instantiates
// for its C functions.  Over prngcore::mt64 they give exactly the C functions' values and leave
// the same state.  Header-only, no static data; nothing here throws but sample()'s allocation.
#ifndef PRNGCORE_INTEGERS_HPP
#define PRNGCORE_INTEGERS_HPP

// Under C++17 or older, one message that says what is needed, in place of the
// errors the code below would give; a C++2a draft mode is let through.
#if (defined(_MSVC_LANG) ? _MSVC_LANG : __cplusplus) <= 201703L
#error "<prngcore/integers.hpp> needs C++20: compile with -std=c++20, or in CMake link prngcore::samplers, which asks for it"
#else

#include <algorithm>
#include <bit>
#include <concepts>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <istream>
#include <iterator>
#include <limits>
#include <ostream>
#include <random>
#include <type_traits>
#include <utility>
#include <vector>

namespace prngcore {

namespace integers_detail {

constexpr uint64_t kFullSpan = std::numeric_limits<uint64_t>::max();
constexpr int kWordBits = 64;

// The 128-bit product x r as its two words: the compiler's 128-bit type where it has one, else
// the same halves as the project's internal U128Words (uint128.h), which an installed header
// cannot include; the tests check both against it.
struct WideProduct {
    uint64_t high;
    uint64_t low;
};

inline WideProduct wide_product(uint64_t x, uint64_t r)
{
#if defined(__SIZEOF_INT128__) && !defined(PRNGCORE_PORTABLE)
    const unsigned __int128 m = static_cast<unsigned __int128>(x) * r;
    return {static_cast<uint64_t>(m >> kWordBits), static_cast<uint64_t>(m)};
#else
    // Four products of 32-bit halves; the middle column with the carries into it stays below
    // 3 * 2^32 and so fits a word.
    constexpr int kHalfBits = 32;
    constexpr uint64_t kHalf = 0xFFFFFFFFULL;
    const uint64_t x0 = x & kHalf, x1 = x >> kHalfBits, r0 = r & kHalf, r1 = r >> kHalfBits;
    const uint64_t p00 = x0 * r0, p01 = x0 * r1, p10 = x1 * r0, p11 = x1 * r1;
    const uint64_t middle = (p00 >> kHalfBits) + (p01 & kHalf) + (p10 & kHalf);
    return {p11 + (p01 >> kHalfBits) + (p10 >> kHalfBits) + (middle >> kHalfBits),
            (middle << kHalfBits) | (p00 & kHalf)};
#endif
}

// Writes low + the high word of x r for each draw x of draws[0, count) whose low word is at
// least `threshold` to out, in order, and returns how many: each candidate is written and kept
// unless rejected, so out needs room for count.  The caller draws as many again as are still
// missing: the block's last draw is then drawn only when every draw before it left a value short.
template <class T>
inline long take_accepted(const uint64_t *draws, long count, uint64_t r, uint64_t threshold,
                          uint64_t low, T *out)
{
    long kept = 0;
    for (long j = 0; j < count; ++j) {
        const WideProduct m = wide_product(draws[j], r);
        out[kept] = static_cast<T>(low + m.high);
        kept += m.low >= threshold;
    }
    return kept;
}

// A series of integers on [0, span], span < 2^64 - 1, from a block of draws at a time, with
// r = span + 1 and the rejection threshold 2^64 mod r found once.  The threshold is below r, so
// a low word of at least r is never rejected, and a series takes exactly the draws that
// bounded(), which finds the threshold only when the low word is below r, takes.
class BoundedSeries {
public:
    explicit BoundedSeries(uint64_t span) : r_(span + 1), threshold_((0 - r_) % r_) {}

    uint64_t range() const { return r_; }
    uint64_t threshold() const { return threshold_; }

    // take_accepted() over this series' r and threshold.
    template <class T>
    long take(const uint64_t *draws, long count, uint64_t low, T *out) const
    {
        return take_accepted(draws, count, r_, threshold_, low, out);
    }

private:
    uint64_t r_;
    uint64_t threshold_;
};

// One value on [0, span]: the division for the threshold only when the first low word is below r.
template <class Draw>
inline uint64_t bounded(Draw &draw, uint64_t span)
{
    if (span == kFullSpan) [[unlikely]]
        return draw();
    const uint64_t r = span + 1;
    WideProduct m = wide_product(draw(), r);
    if (m.low < r) [[unlikely]] {
        const uint64_t threshold = (0 - r) % r;
        while (m.low < threshold)
            m = wide_product(draw(), r);
    }
    return m.high;
}

// Fisher-Yates: for i = count - 1 down to 1, swap(i, j) with j uniform on [0, i].  swap(i, i)
// may be called.
template <class Draw, class Swap>
inline void shuffle_positions(Draw &draw, std::size_t count, Swap swap)
{
    for (std::size_t i = count; i-- > 1;)
        swap(i, static_cast<std::size_t>(bounded(draw, i)));
}

// The partial forward Fisher-Yates over the virtual array a = 0, ..., n - 1, on a dense copy of
// it: `scratch` holds n words.  emit(a[i]) for i = 0 to k - 1, k <= n.
template <class Draw, class Emit>
inline void sample_dense(Draw &draw, uint64_t n, uint64_t k, uint64_t *scratch, Emit emit)
{
    for (uint64_t i = 0; i < n; ++i)
        scratch[i] = i;
    for (uint64_t i = 0; i < k; ++i) {
        const uint64_t j = i + bounded(draw, n - 1 - i);
        std::swap(scratch[i], scratch[j]);
        emit(scratch[i]);
    }
}

// The same virtual array as an open-addressing table of the displaced entries: a position not
// in the table holds its own index.  Position i is never read after step i (every later j is
// above it), so a step stores only a[j]; k steps store at most k entries, and a table of at
// least 2k slots stays at most half full.
struct SampleSlot {
    uint64_t position;
    uint64_t value;
};

// No position reaches 2^64 - 1: positions lie below n <= 2^64 - 1.
constexpr uint64_t kEmptySlot = kFullSpan;
// 2^64 over the golden ratio, odd: multiplying by it scatters neighbouring positions.
constexpr uint64_t kScatter = 0x9E3779B97F4A7C15ULL;

// The table's size for k entries: a power of two of at least 2k slots (and 2 at least); 0 when
// that many bytes cannot be addressed.
inline std::size_t sample_table_slots(uint64_t k)
{
    constexpr uint64_t kMostSlots =
        static_cast<uint64_t>(std::numeric_limits<std::size_t>::max()) / sizeof(SampleSlot) / 2;
    if (k > kMostSlots / 2)
        return 0;
    return static_cast<std::size_t>(std::bit_ceil(std::max<uint64_t>(2 * k, 2)));
}

// `slots` entries of `table` (a power of two from sample_table_slots), filled with kEmptySlot.
template <class Draw, class Emit>
inline void sample_hashed(Draw &draw, uint64_t n, uint64_t k, SampleSlot *table, std::size_t slots,
                          Emit emit)
{
    const int shift = kWordBits - std::countr_zero(static_cast<uint64_t>(slots));
    const std::size_t mask = slots - 1;
    // The slot that holds `position`, or the empty one where it would go.
    const auto find = [&](uint64_t position) -> SampleSlot & {
        std::size_t s = static_cast<std::size_t>((position * kScatter) >> shift);
        while (table[s].position != position && table[s].position != kEmptySlot)
            s = (s + 1) & mask;
        return table[s];
    };
    for (uint64_t i = 0; i < k; ++i) {
        const uint64_t j = i + bounded(draw, n - 1 - i);
        const SampleSlot &at_i = find(i);
        const uint64_t value_i = at_i.position == i ? at_i.value : i;
        SampleSlot &at_j = find(j);
        emit(at_j.position == j ? at_j.value : j);
        at_j = {j, value_i};
    }
}

// The path of the smaller measured cost (bench_core's "prngcore_sample's dense path" and
// "hashed path" rows); the two give the same values.  A dense step costs about 1.7 ns and a
// hashed one 7 to 11, and setting up a word of the dense array 0.23 ns while the array stays
// within 2^21 words (16 MiB: the allocator reuses it, and it stays in the cache), some 4 ns
// beyond (fresh pages at each call).  So the dense array where it is small outright, or up to
// 2^21 words where n <= 32 k, or beyond where n <= 8 k, no more than the table's 8 k words
// (written as (n - 1) / r < k, which cannot overflow, for n >= k >= 1), and addressable.
constexpr uint64_t kDenseUpTo = 256;
constexpr uint64_t kCachedDenseWords = uint64_t{1} << 21;
constexpr uint64_t kCachedDenseRatio = 32;
constexpr uint64_t kDenseRatio = 8;
constexpr uint64_t kMostDenseWords =
    static_cast<uint64_t>(std::numeric_limits<std::size_t>::max()) / sizeof(uint64_t) / 2;
inline bool sample_is_dense(uint64_t n, uint64_t k)
{
    if (n <= kDenseUpTo)
        return true;
    if (n <= kCachedDenseWords)
        return (n - 1) / kCachedDenseRatio < k;
    return (n - 1) / kDenseRatio < k && n <= kMostDenseWords;
}

template <class G>
concept full_64_bit_engine = std::uniform_random_bit_generator<G> && G::min() == 0 &&
                             G::max() == std::numeric_limits<uint64_t>::max();

template <class G>
concept full_32_bit_engine =
    std::uniform_random_bit_generator<G> && G::min() == 0 && G::max() == 0xFFFFFFFFULL;

// Wraps an engine as a source of 64-bit draws.
template <class G>
struct EngineDraws {
    G &g;
    uint64_t operator()()
    {
        if constexpr (full_64_bit_engine<G>) {
            return static_cast<uint64_t>(g());
        } else {
            static_assert(full_32_bit_engine<G>,
                          "prngcore's integers need an engine whose values are all 64-bit words "
                          "or all 32-bit words");
            constexpr int kHalfBits = 32;
            const uint64_t high = static_cast<uint64_t>(g());
            return (high << kHalfBits) | static_cast<uint64_t>(g());
        }
    }
};

// An integer of type T as its 64-bit word modulo 2^64, and back.
template <class T>
constexpr uint64_t as_word(T v)
{
    if constexpr (std::is_signed_v<T>)
        return static_cast<uint64_t>(static_cast<int64_t>(v));
    else
        return static_cast<uint64_t>(v);
}

}  // namespace integers_detail

// The 64-bit draw that the integers here take from an engine: g() itself for an engine of all
// 64-bit words (prngcore::mt64, std::mt19937_64); for one of all 32-bit words
// (std::mt19937), two values, the first the high half.  Other engines are refused at compile
// time.
template <std::uniform_random_bit_generator G>
uint64_t draw64(G &g)
{
    return integers_detail::EngineDraws<G>{g}();
}

// Uniform integers on [a, b], both ends included, in the manner of
// std::uniform_int_distribution, with the values of prngcore_uniform_int64 and
// prngcore_uniform_uint64 for the same bounds: a + a value on [0, b - a] by Lemire's
// multiply-and-reject, modulo 2^64, so every integer type gives the same values for the same
// bounds.  a > b gives a and draws nothing.  No state between values: reset() does nothing.
template <class IntType = int>
class uniform_int {
    static_assert(std::is_integral_v<IntType> && !std::is_same_v<IntType, bool> &&
                      sizeof(IntType) <= sizeof(uint64_t),
                  "uniform_int draws integer types of at most 64 bits");

public:
    using result_type = IntType;

    class param_type {
    public:
        using distribution_type = uniform_int;
        param_type() : param_type(0) {}
        explicit param_type(IntType a, IntType b = std::numeric_limits<IntType>::max())
            : a_(a), b_(b)
        {
        }
        IntType a() const { return a_; }
        IntType b() const { return b_; }
        friend bool operator==(const param_type &, const param_type &) = default;

    private:
        IntType a_, b_;
    };

    uniform_int() : uniform_int(0) {}
    explicit uniform_int(IntType a, IntType b = std::numeric_limits<IntType>::max()) : p_(a, b) {}
    explicit uniform_int(const param_type &p) : p_(p) {}

    void reset() {}
    IntType a() const { return p_.a(); }
    IntType b() const { return p_.b(); }
    param_type param() const { return p_; }
    void param(const param_type &p) { p_ = p; }
    result_type min() const { return p_.a(); }
    result_type max() const { return p_.b(); }

    template <std::uniform_random_bit_generator G>
    result_type operator()(G &g)
    {
        return (*this)(g, p_);
    }

    template <std::uniform_random_bit_generator G>
    result_type operator()(G &g, const param_type &p)
    {
        if (p.b() < p.a())
            return p.a();
        const uint64_t low = integers_detail::as_word(p.a());
        integers_detail::EngineDraws<G> draws{g};
        const uint64_t span = integers_detail::as_word(p.b()) - low;
        return static_cast<IntType>(low + integers_detail::bounded(draws, span));
    }

    friend bool operator==(const uniform_int &x, const uniform_int &y) { return x.p_ == y.p_; }

    // a and b in decimal, separated by a space, as std::uniform_int_distribution writes them.
    template <class CharT, class Traits>
    friend std::basic_ostream<CharT, Traits> &operator<<(std::basic_ostream<CharT, Traits> &os,
                                                         const uniform_int &d)
    {
        const auto flags = os.flags();
        const auto fill = os.fill();
        os.flags(std::ios_base::dec | std::ios_base::left);
        os.fill(os.widen(' '));
        os << +d.a() << os.widen(' ') << +d.b();
        os.flags(flags);
        os.fill(fill);
        return os;
    }

    template <class CharT, class Traits>
    friend std::basic_istream<CharT, Traits> &operator>>(std::basic_istream<CharT, Traits> &is,
                                                         uniform_int &d)
    {
        const auto flags = is.flags();
        is.flags(std::ios_base::dec | std::ios_base::skipws);
        using Wide = std::conditional_t<std::is_signed_v<IntType>, long long, unsigned long long>;
        Wide a{}, b{};
        is >> a >> b;
        if (is && std::in_range<IntType>(a) && std::in_range<IntType>(b))
            d.param(param_type(static_cast<IntType>(a), static_cast<IntType>(b)));
        else
            is.setstate(std::ios_base::failbit);
        is.flags(flags);
        return is;
    }

private:
    param_type p_;
};

// Shuffles [first, last) in place by Fisher-Yates, as prngcore_shuffle does: for
// i = n - 1 down to 1, elements i and j swap, j uniform on [0, i].  n - 1 bounded values.
template <std::random_access_iterator It, std::uniform_random_bit_generator G>
void shuffle(It first, It last, G &g)
{
    integers_detail::EngineDraws<G> draws{g};
    const auto count = static_cast<std::size_t>(last - first);
    integers_detail::shuffle_positions(draws, count, [&](std::size_t i, std::size_t j) {
        using Diff = std::iter_difference_t<It>;
        std::ranges::iter_swap(first + static_cast<Diff>(i), first + static_cast<Diff>(j));
    });
}

// k distinct integers of [0, n) written to out in the order of prngcore_sample (a partial
// forward Fisher-Yates over 0, ..., n - 1), k bounded values; returns the end of what it wrote.
// k > n writes and draws nothing.  Working memory of at most 8 k + 256 words, or of 32 k words
// up to 2^21 (16 MiB), from the heap.
template <std::output_iterator<uint64_t> Out, std::uniform_random_bit_generator G>
Out sample(uint64_t n, uint64_t k, Out out, G &g)
{
    using namespace integers_detail;
    if (k > n || k == 0)
        return out;
    EngineDraws<G> draws{g};
    const auto emit = [&](uint64_t v) { *out++ = v; };
    if (sample_is_dense(n, k)) {
        std::vector<uint64_t> scratch(static_cast<std::size_t>(n));
        sample_dense(draws, n, k, scratch.data(), emit);
    } else {
        const std::size_t slots = sample_table_slots(k);
        std::vector<SampleSlot> table;
        // A table too large to address fails as any other allocation does (std::length_error).
        table.reserve(slots != 0 ? slots : std::numeric_limits<std::size_t>::max());
        table.assign(slots, SampleSlot{kEmptySlot, 0});
        sample_hashed(draws, n, k, table.data(), slots, emit);
    }
    return out;
}

}  // namespace prngcore

#endif  // C++20
#endif  // PRNGCORE_INTEGERS_HPP
