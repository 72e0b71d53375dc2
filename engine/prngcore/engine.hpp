// prngcore::mt64: the core's MT19937-64 as a C++20 random number engine.
//
// An mt64 owns its 312 state words and its counter, and draws through the
// core's functions, inlined here to plain calls: it costs nothing over
// calling the core directly.  It satisfies std::uniform_random_bit_generator,
// so it plugs into <random>'s distributions, and for every seed it gives the
// same values as std::mt19937_64 and as the core's C interface.
#ifndef PRNGCORE_ENGINE_HPP
#define PRNGCORE_ENGINE_HPP

#include <prngcore/prngcore.h>

#include <array>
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

    void seed(result_type value = default_seed) { init_genrand64(value, words_.data(), &counter_); }
    void seed(std::span<const uint64_t> keys)
    {
        init_by_array64(keys.data(), keys.size(), words_.data(), &counter_);
    }

    result_type operator()() { return genrand64_int64(words_.data(), &counter_); }

    // Exactly what out.size() calls of operator() would give, much faster.
    void fill(std::span<uint64_t> out)
    {
        genrand64_int64n(words_.data(), &counter_, out.data(), static_cast<long>(out.size()));
    }

    // Doubles on [0, 1], both ends included, as genrand64_real1 gives them.
    void fill_real1(std::span<double> out)
    {
        genrand64_real1n(words_.data(), &counter_, out.data(), static_cast<long>(out.size()));
    }

    // Skips z draws, leaving the state exactly as z calls of operator() would.
    void discard(unsigned long long z) { genrand64_advance(z, words_.data(), &counter_); }

    // Equal when their words and counters are: for generators made by seeding
    // and drawing, that is when they will give the same values.
    friend bool operator==(const mt64 &, const mt64 &) = default;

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
        os << g.counter_;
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
            g.words_ = words;
            g.counter_ = counter;
        } else {
            is.setstate(std::ios_base::failbit);
        }
        is.flags(flags);
        return is;
    }

private:
    std::array<uint64_t, state_words> words_;
    int counter_;
};

static_assert(std::uniform_random_bit_generator<mt64>);

}  // namespace prngcore

#endif  // PRNGCORE_ENGINE_HPP
