// prngcore::mt64: the core's MT19937-64 as a C++20 random number engine.
//
// An mt64 owns its 312 state words and its counter, and draws through the
// core's functions.  operator() serves the draws from a buffer that the core
// tempers ahead, the rest of the current block at a time, so a single draw
// costs close to a bulk fill's share.  It satisfies
// std::uniform_random_bit_generator, so it plugs into <random>'s
// distributions, and for every seed it gives the same values as
// std::mt19937_64 and as the core's C interface.
#ifndef PRNGCORE_ENGINE_HPP
#define PRNGCORE_ENGINE_HPP

// Under C++17 or older, one message that says what is needed, in place of the
// errors the code below would give; a C++2a draft mode is let through.
#if (defined(_MSVC_LANG) ? _MSVC_LANG : __cplusplus) <= 201703L
#error "<prngcore/engine.hpp> needs C++20: compile with -std=c++20, or in CMake link prngcore::prngcore, which asks for it"
#else

#include <prngcore/prngcore.h>

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <istream>
#include <limits>
#include <ostream>
#include <random>
#include <span>

namespace prngcore {

class mt64 {
public:
    using result_type = uint64_t;
    static constexpr result_type default_seed = 5489;
    static constexpr int state_words = PRNGCORE_STATE_WORDS;

    static constexpr result_type min() { return 0; }
    static constexpr result_type max() { return std::numeric_limits<result_type>::max(); }

    mt64() : mt64(default_seed) {}
    explicit mt64(result_type value) { seed(value); }
    // Seeds from keys of which all 64 bits count; no keys seeds as the key 0.
    explicit mt64(std::span<const uint64_t> keys) { seed(keys); }

    void seed(result_type value = default_seed)
    {
        drop_buffer();
        init_genrand64(value, words_.data(), &counter_);
    }
    void seed(std::span<const uint64_t> keys)
    {
        drop_buffer();
        init_by_array64(keys.data(), keys.size(), words_.data(), &counter_);
    }

    result_type operator()()
    {
        if (next_ == end_) [[unlikely]]
            refill();
        return buffer_[next_++];
    }

    // Exactly what out.size() calls of operator() would give, much faster.
    void fill(std::span<uint64_t> out)
    {
        // The buffered draws come first; the core goes on from after them.
        const std::size_t buffered = std::min(out.size(), static_cast<std::size_t>(end_ - next_));
        std::copy_n(buffer_.begin() + next_, buffered, out.begin());
        next_ += static_cast<int>(buffered);
        if (buffered == out.size())
            return;
        sync();
        genrand64_int64n(words_.data(), &counter_, out.data() + buffered,
                         static_cast<long>(out.size() - buffered));
    }

    // Doubles on [0, 1], both ends included, as genrand64_real1 gives them.
    void fill_real1(std::span<double> out)
    {
        // Draws within the buffered stretch only read the words, so the
        // buffer stays good and a draw after a few of these costs no refill.
        if (out.size() <= static_cast<std::size_t>(end_ - next_)) {
            int at = counter();
            genrand64_real1n(words_.data(), &at, out.data(), static_cast<long>(out.size()));
            next_ = at - counter_;
            return;
        }
        sync();
        genrand64_real1n(words_.data(), &counter_, out.data(), static_cast<long>(out.size()));
    }

    // Skips z draws, leaving the state exactly as z calls of operator() would.
    void discard(unsigned long long z)
    {
        if (z <= static_cast<unsigned long long>(end_ - next_)) {
            next_ += static_cast<int>(z);
            return;
        }
        sync();
        genrand64_advance(z, words_.data(), &counter_);
    }

    // Calls fn(mt, mti) on the state as the core's C functions take it, the
    // draws served so far accounted for, and returns what fn returns: for
    // the samplers and other code written against the C interface.  fn may
    // draw any number of values; the engine goes on from where it leaves.
    template <class Fn>
    decltype(auto) with_core_state(Fn &&fn)
    {
        sync();
        return fn(words_.data(), &counter_);
    }

    // Equal when their words and counters, as single draws would have left
    // them, are: for generators made by seeding and drawing, that is when
    // they will give the same values.  The buffer is not compared.
    friend bool operator==(const mt64 &a, const mt64 &b)
    {
        return a.counter() == b.counter() && a.words_ == b.words_;
    }

    // The whole state as text: the 312 words, then the counter, in decimal,
    // separated by single spaces.  Reading it back gives an equal generator.
    template <class CharT, class Traits>
    friend std::basic_ostream<CharT, Traits> &operator<<(std::basic_ostream<CharT, Traits> &os,
                                                         const mt64 &g)
    {
        const auto flags = os.flags();
        const auto fill = os.fill();
        os.flags(std::ios_base::dec | std::ios_base::left);
        os.fill(os.widen(' '));
        os.width(0);
        for (uint64_t w : g.words_)
            os << w << os.widen(' ');
        os << g.counter();
        os.flags(flags);
        os.fill(fill);
        return os;
    }

    // Reads what operator<< writes.  A negative counter sets failbit and
    // leaves the generator unchanged, as does any malformed input.
    template <class CharT, class Traits>
    friend std::basic_istream<CharT, Traits> &operator>>(std::basic_istream<CharT, Traits> &is,
                                                         mt64 &g)
    {
        const auto flags = is.flags();
        is.flags(std::ios_base::dec | std::ios_base::skipws);
        std::array<uint64_t, state_words> words;
        int counter = -1;
        for (uint64_t &w : words)
            is >> w;
        is >> counter;
        if (is && counter >= 0) {
            g.drop_buffer();
            g.words_ = words;
            g.counter_ = counter;
        } else {
            is.setstate(std::ios_base::failbit);
        }
        is.flags(flags);
        return is;
    }

private:
    // Draws tempered ahead per refill: the rest of the block, up to this.
    static constexpr int buffer_words = state_words;

    // The counter that single draws would have left.
    int counter() const { return counter_ + next_; }

    // Moves counter_ past the draws used from the buffer and empties it,
    // for the core functions that go on from counter_.
    void sync()
    {
        counter_ += next_;
        drop_buffer();
    }

    void drop_buffer() { next_ = end_ = 0; }

    // Called only when a draw is due, so the regeneration the core may do
    // here is the one the draw needs; the draw then takes buffer_[0], so a
    // non-empty buffer always has next_ >= 1.
    void refill()
    {
        sync();
        end_ = genrand64_int64_ahead(words_.data(), &counter_, buffer_.data(), buffer_words);
    }

    // words_ and counter_ are always a core state, behind the logical one by
    // next_: buffer_[0] to buffer_[end_ - 1] are the tempered words
    // counter_ to counter_ + end_ - 1, of which next_ are used.  An empty
    // buffer has next_ == end_ == 0.
    std::array<uint64_t, state_words> words_;
    int counter_;
    int next_ = 0;
    int end_ = 0;
    std::array<uint64_t, buffer_words> buffer_{};
};

static_assert(std::uniform_random_bit_generator<mt64>);

}  // namespace prngcore

#endif  // C++20
#endif  // PRNGCORE_ENGINE_HPP
