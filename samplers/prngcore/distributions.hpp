// Normal, Poisson and exponential deviates in the <random> style over any engine of 64-bit or
// 32-bit words, their values from the samplers library's C functions of <prngcore/samplers.h>
// (the formulas live there, not here): over prngcore::mt64 exactly the values and the final
// state of those functions and of the Python module varnel, on every standard library, in every
// rounding mode.  (The algorithms of <random>'s own distributions are each standard library's
// choice, so their values differ between libstdc++, libc++ and MSVC.)  Link prngcore::samplers.
#ifndef PRNGCORE_DISTRIBUTIONS_HPP
#define PRNGCORE_DISTRIBUTIONS_HPP

// Under C++17 or older, one message that says what is needed, in place of the
// errors the code below would give; a C++2a draft mode is let through.
#if (defined(_MSVC_LANG) ? _MSVC_LANG : __cplusplus) <= 201703L
#error "<prngcore/distributions.hpp> needs C++20: compile with -std=c++20, or in CMake link prngcore::samplers, which asks for it"
#else

#include <prngcore/engine.hpp>
#include <prngcore/exact_math.h>
#include <prngcore/integers.hpp>
#include <prngcore/samplers.h>

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <exception>
#include <istream>
#include <limits>
#include <ostream>
#include <span>
#include <tuple>
#include <type_traits>

namespace prngcore {

// Standard normal pairs by Box-Muller, as varnel.normal gives them: pair i
// from draws 2i and 2i + 1 into x[i] and y[i], for the shorter span's size.
inline void normal_pairs(mt64 &g, std::span<double> x, std::span<double> y)
{
    const auto n = static_cast<long>(std::min(x.size(), y.size()));
    g.with_core_state([&](uint64_t *mt, int *mti) {
        prngcore_normal_pairs(mt, mti, x.data(), y.data(), n);
    });
}

// Poisson deviates of one mean, as varnel.poisson gives them.
inline void poisson_fill(mt64 &g, double mean, std::span<double> out)
{
    g.with_core_state([&](uint64_t *mt, int *mti) {
        prngcore_poisson_fill(mt, mti, mean, out.data(), static_cast<long>(out.size()));
    });
}

// The engines the distributions here take, as prngcore::draw64 does: all of whose values are the
// 64-bit words, or all the 32-bit words (two values a draw, the first the high half).  Any other
// is refused at compile time (a distribution is not invocable with it).
template <class G>
concept full_word_engine =
    integers_detail::full_64_bit_engine<G> || integers_detail::full_32_bit_engine<G>;

namespace distributions_detail {

// f() in round-to-nearest, whatever the caller's mode, as the library's C functions compute: for
// the inline arithmetic of the distributions below (a scale, a conversion).  The library calls
// f through a pointer inside its guard, so none of f's operations can move out of it.
template <class F>
void in_round_to_nearest(F &f)
{
    prngcore_in_round_to_nearest([](void *context) { (*static_cast<F *>(context))(); }, &f);
}

// The bits of a float or double as an unsigned integer of its size, for exact comparison and
// text in every rounding mode (decimal text rounds in the caller's mode); void for other types.
template <class T>
using bits_of = std::conditional_t<
    std::is_same_v<T, double>, uint64_t,
    std::conditional_t<std::is_same_v<T, float>, uint32_t, void>>;

template <class T>
bool same_bits(T a, T b)
{
    if constexpr (std::is_void_v<bits_of<T>>)
        return a == b && std::signbit(a) == std::signbit(b);
    else
        return std::bit_cast<bits_of<T>>(a) == std::bit_cast<bits_of<T>>(b);
}

// A value as the stream operators write it: its bits as an unsigned decimal for a float or a
// double, else to max_digits10 digits (os in decimal and scientific), exact in every mode.
// f() in round-to-nearest, an exception it throws (a stream's, under exceptions()) rethrown after,
// outside the library.
template <class F>
void in_round_to_nearest_rethrowing(F &f)
{
    std::exception_ptr error;
    auto guarded = [&] {
        try {
            f();
        } catch (...) {
            error = std::current_exception();
        }
    };
    in_round_to_nearest(guarded);
    if (error)
        std::rethrow_exception(error);
}

// Decimal text of another type (a long double, an integer) is written and read in
// round-to-nearest, where max_digits10 digits carry a value exactly.
template <class T, class CharT, class Traits>
void write_value(std::basic_ostream<CharT, Traits> &os, T v)
{
    if constexpr (std::is_integral_v<T>) {
        os << v;
    } else if constexpr (std::is_void_v<bits_of<T>>) {
        auto write = [&] { os << v; };
        in_round_to_nearest_rethrowing(write);
    } else {
        os << std::bit_cast<bits_of<T>>(v);
    }
}

template <class T, class CharT, class Traits>
void read_value(std::basic_istream<CharT, Traits> &is, T &v)
{
    if constexpr (std::is_integral_v<T>) {
        is >> v;
    } else if constexpr (std::is_void_v<bits_of<T>>) {
        auto read = [&] { is >> v; };
        in_round_to_nearest_rethrowing(read);
    } else {
        bits_of<T> bits{};
        is >> bits;
        v = std::bit_cast<T>(bits);
    }
}

// The values separated by spaces, each as write_value writes it, os's format kept.
template <class CharT, class Traits, class... T>
void write_values(std::basic_ostream<CharT, Traits> &os, const T &...v)
{
    const auto flags = os.flags();
    const auto fill = os.fill();
    const auto precision = os.precision();
    os.flags(std::ios_base::dec | std::ios_base::left | std::ios_base::scientific);
    os.fill(os.widen(' '));
    int i = 0;
    ((os << (i++ == 0 ? "" : " "), os.precision(std::numeric_limits<T>::max_digits10),
      write_value(os, v)),
     ...);
    os.flags(flags);
    os.fill(fill);
    os.precision(precision);
}

// Reads what write_values writes into v, all or none: false (failbit set, v as it was) on
// malformed input.
template <class CharT, class Traits, class... T>
bool read_values(std::basic_istream<CharT, Traits> &is, T &...v)
{
    const auto flags = is.flags();
    is.flags(std::ios_base::dec | std::ios_base::skipws);
    std::tuple<T...> read;
    std::apply([&](auto &...r) { (read_value(is, r), ...); }, read);
    is.flags(flags);
    if (!is)
        return false;
    std::tie(v...) = read;
    return true;
}

// The 64-bit draws of N values' worth, in order, from g (draw64).
template <int N, class G>
std::array<uint64_t, N> draws_of(G &g)
{
    std::array<uint64_t, N> d;
    for (auto &x : d)
        x = draw64(g);
    return d;
}

// N values of the library's `of` (a `name`_of function of <prngcore/samplers.h>) from `draws` and
// the parameters p, as RealType: for a double, what `of` writes; else `of` of the parameters as
// doubles, each value converted, all in round-to-nearest.
template <class RealType, int N, class Of, class... P>
void values_of(Of of, const uint64_t *draws, RealType *out, P... p)
{
    if constexpr (std::is_same_v<RealType, double>) {
        of(draws, p..., out, N);
    } else {
        auto convert = [&] {
            double x[N];
            of(draws, static_cast<double>(p)..., x, N);
            for (int i = 0; i < N; ++i)
                out[i] = static_cast<RealType>(x[i]);
        };
        in_round_to_nearest(convert);
    }
}

// One value of a distribution of one draw a value over g.
template <class RealType, class G, class Of, class... P>
RealType one_value_of(G &g, Of of, P... p)
{
    const uint64_t draw = draw64(g);
    RealType v;
    values_of<RealType, 1>(of, &draw, &v, p...);
    return v;
}

}  // namespace distributions_detail

// Normal deviates one at a time in the <random> style over any engine (see prngcore::draw64):
// the standard values come in the order x[0], y[0], x[1], y[1], ... of normal_pairs, one pair of
// draws per two values, those of prngcore_standard_normal_of for the standard form (0, 1) and of
// prngcore_normal_of, mean + stddev z, for the others (so over mt64 the values of
// prngcore_standard_normal_fill and prngcore_normal_fill; a RealType other than double scaled
// in double and converted, long double in long double by prngcore_normal_of_long_double).  The
// second value of a pair is kept in the distribution, as std::normal_distribution keeps it: it
// is part of the state that operator== compares and the stream operators carry, and reset()
// forgets it.  It belongs to the distribution's own parameters: a call with other parameters
// draws a pair of its own and keeps nothing, and a change of parameters forgets it.
template <class RealType = double>
class normal_distribution {
public:
    using result_type = RealType;

    class param_type {
    public:
        using distribution_type = normal_distribution;
        param_type() : param_type(0) {}
        explicit param_type(RealType mean, RealType stddev = 1) : mean_(mean), stddev_(stddev) {}
        RealType mean() const { return mean_; }
        RealType stddev() const { return stddev_; }
        friend bool operator==(const param_type &, const param_type &) = default;

    private:
        RealType mean_, stddev_;
    };

    normal_distribution() : normal_distribution(0) {}
    explicit normal_distribution(RealType mean, RealType stddev = 1) : p_(mean, stddev) {}
    explicit normal_distribution(const param_type &p) : p_(p) {}

    RealType mean() const { return p_.mean(); }
    RealType stddev() const { return p_.stddev(); }
    param_type param() const { return p_; }
    void param(const param_type &p)
    {
        if (!same_parameters(p, p_))
            reset();
        p_ = p;
    }
    static constexpr result_type min() { return -std::numeric_limits<RealType>::infinity(); }
    static constexpr result_type max() { return std::numeric_limits<RealType>::infinity(); }

    // Forgets the second value of a pair, so that the next one starts a pair.
    void reset() { has_second_ = false; }

    template <full_word_engine G>
    result_type operator()(G &g)
    {
        if (has_second_) {
            has_second_ = false;
            return second_;
        }
        RealType pair[2];
        pair_of(g, p_, pair);
        second_ = pair[1];
        has_second_ = true;
        return pair[0];
    }

    template <full_word_engine G>
    result_type operator()(G &g, const param_type &p)
    {
        if (same_parameters(p, p_))
            return (*this)(g);
        RealType pair[2];
        pair_of(g, p, pair);
        return pair[0];
    }

    // The same parameters and the same kept value (bit for bit), or none kept by either.
    friend bool operator==(const normal_distribution &x, const normal_distribution &y)
    {
        return x.p_ == y.p_ && x.has_second_ == y.has_second_ &&
               (!x.has_second_ || distributions_detail::same_bits(x.second_, y.second_));
    }

    // The mean, the standard deviation, then 0, or 1 and the kept value, separated by spaces:
    // each value as its bits in decimal for a float or a double, exact in every rounding mode
    // (decimal fractions round in the caller's), else to max_digits10 digits in round-to-nearest.
    template <class CharT, class Traits>
    friend std::basic_ostream<CharT, Traits> &operator<<(std::basic_ostream<CharT, Traits> &os,
                                                         const normal_distribution &d)
    {
        if (d.has_second_)
            distributions_detail::write_values(os, d.mean(), d.stddev(), 1, d.second_);
        else
            distributions_detail::write_values(os, d.mean(), d.stddev(), 0);
        return os;
    }

    // Reads what operator<< writes; malformed input sets failbit and leaves d as it was.
    template <class CharT, class Traits>
    friend std::basic_istream<CharT, Traits> &operator>>(std::basic_istream<CharT, Traits> &is,
                                                         normal_distribution &d)
    {
        RealType mean{}, stddev{}, second{};
        int kept = -1;
        if (!distributions_detail::read_values(is, mean, stddev, kept))
            return is;
        if (kept == 1 && !distributions_detail::read_values(is, second))
            return is;
        if (kept == 0 || kept == 1) {
            d.p_ = param_type(mean, stddev);
            d.has_second_ = kept == 1;
            d.second_ = second;
        } else {
            is.setstate(std::ios_base::failbit);
        }
        return is;
    }

private:
    static bool same_parameters(const param_type &a, const param_type &b)
    {
        return distributions_detail::same_bits(a.mean(), b.mean()) &&
               distributions_detail::same_bits(a.stddev(), b.stddev());
    }

    template <class G>
    static void pair_of(G &g, const param_type &p, RealType (&pair)[2])
    {
        const auto draws = distributions_detail::draws_of<2>(g);
        if (p.mean() == 0 && p.stddev() == 1)
            distributions_detail::values_of<RealType, 2>(prngcore_standard_normal_of, draws.data(),
                                                         pair);
        else if constexpr (std::is_same_v<RealType, long double>)
            prngcore_normal_of_long_double(draws.data(), p.mean(), p.stddev(), pair, 2);
        else
            distributions_detail::values_of<RealType, 2>(prngcore_normal_of, draws.data(), pair,
                                                         p.mean(), p.stddev());
    }

    param_type p_;
    // The second value of the last pair, scaled: what the next call returns.
    RealType second_ = 0;
    bool has_second_ = false;
};

// Poisson deviates one at a time in the <random> style over any engine (see prngcore::draw64),
// the values of prngcore_poisson (over mt64, its own draws; over another engine,
// prngcore_poisson_of over the engine's: the same draws give the same values).  The mean should
// be positive and finite; a deviate that IntType cannot hold (or a NaN mean's) comes back as
// IntType's maximum.  The engine must not throw.
template <class IntType = int>
class poisson_distribution {
public:
    using result_type = IntType;

    class param_type {
    public:
        using distribution_type = poisson_distribution;
        explicit param_type(double mean = 1.0) : mean_(mean) {}
        double mean() const { return mean_; }
        friend bool operator==(const param_type &, const param_type &) = default;

    private:
        double mean_;
    };

    explicit poisson_distribution(double mean = 1.0) : p_(mean) {}
    explicit poisson_distribution(const param_type &p) : p_(p) {}

    double mean() const { return p_.mean(); }
    param_type param() const { return p_; }
    void param(const param_type &p) { p_ = p; }
    static constexpr result_type min() { return 0; }
    static constexpr result_type max() { return std::numeric_limits<IntType>::max(); }
    void reset() {}

    template <full_word_engine G>
    result_type operator()(G &g)
    {
        return (*this)(g, p_);
    }

    template <full_word_engine G>
    result_type operator()(G &g, const param_type &p)
    {
        double d;
        if constexpr (std::is_same_v<G, mt64>)
            d = g.with_core_state(
                [&](uint64_t *mt, int *mti) { return prngcore_poisson(mt, mti, p.mean()); });
        else
            d = prngcore_poisson_of(next_draw<G>, &g, p.mean());
        constexpr double kCeiling = static_cast<double>(std::numeric_limits<IntType>::max());
        return d < kCeiling ? static_cast<IntType>(d) : max();
    }

    friend bool operator==(const poisson_distribution &x, const poisson_distribution &y)
    {
        return x.p_ == y.p_;
    }

    // The mean as its bits in decimal, exact in every rounding mode.
    template <class CharT, class Traits>
    friend std::basic_ostream<CharT, Traits> &operator<<(std::basic_ostream<CharT, Traits> &os,
                                                         const poisson_distribution &d)
    {
        distributions_detail::write_values(os, d.mean());
        return os;
    }

    template <class CharT, class Traits>
    friend std::basic_istream<CharT, Traits> &operator>>(std::basic_istream<CharT, Traits> &is,
                                                         poisson_distribution &d)
    {
        double mean;
        if (distributions_detail::read_values(is, mean))
            d.p_ = param_type(mean);
        return is;
    }

private:
    template <class G>
    static uint64_t next_draw(void *g)
    {
        return draw64(*static_cast<G *>(g));
    }

    param_type p_;
};

// Exponential deviates of rate lambda over any engine (see prngcore::draw64): E / lambda, E the
// standard deviate of one 64-bit draw, the values of prngcore_exponential_rate_of (for lambda 1
// those of prngcore_exponential_of, E itself; a RealType other than double computed in double
// and converted).  Over prngcore::mt64 the standard values and the final state are those of
// prngcore_exponential for the same state.
template <class RealType = double>
class exponential_distribution {
public:
    using result_type = RealType;

    class param_type {
    public:
        using distribution_type = exponential_distribution;
        param_type() : param_type(1) {}
        explicit param_type(RealType lambda) : lambda_(lambda) {}
        RealType lambda() const { return lambda_; }
        friend bool operator==(const param_type &, const param_type &) = default;

    private:
        RealType lambda_;
    };

    exponential_distribution() : exponential_distribution(1) {}
    explicit exponential_distribution(RealType lambda) : p_(lambda) {}
    explicit exponential_distribution(const param_type &p) : p_(p) {}

    void reset() {}
    RealType lambda() const { return p_.lambda(); }
    param_type param() const { return p_; }
    void param(const param_type &p) { p_ = p; }
    static constexpr result_type min() { return 0; }
    static constexpr result_type max() { return std::numeric_limits<RealType>::infinity(); }

    template <full_word_engine G>
    result_type operator()(G &g)
    {
        return (*this)(g, p_);
    }

    template <full_word_engine G>
    result_type operator()(G &g, const param_type &p)
    {
        return distributions_detail::one_value_of<RealType>(g, prngcore_exponential_rate_of,
                                                            p.lambda());
    }

    friend bool operator==(const exponential_distribution &x, const exponential_distribution &y)
    {
        return x.p_ == y.p_;
    }

    // lambda as its bits in decimal for a float or a double, else to max_digits10 digits.
    template <class CharT, class Traits>
    friend std::basic_ostream<CharT, Traits> &operator<<(std::basic_ostream<CharT, Traits> &os,
                                                         const exponential_distribution &d)
    {
        distributions_detail::write_values(os, d.lambda());
        return os;
    }

    template <class CharT, class Traits>
    friend std::basic_istream<CharT, Traits> &operator>>(std::basic_istream<CharT, Traits> &is,
                                                         exponential_distribution &d)
    {
        RealType lambda;
        if (distributions_detail::read_values(is, lambda))
            d.p_ = param_type(lambda);
        return is;
    }

private:
    param_type p_;
};

// Standard exponential deviates over mt64 into out, as prngcore_exponential_fill gives them.
inline void exponential_fill(mt64 &g, std::span<double> out)
{
    g.with_core_state([&](uint64_t *mt, int *mti) {
        prngcore_exponential_fill(mt, mti, out.data(), static_cast<long>(out.size()));
    });
}

}  // namespace prngcore

#endif  // C++20
#endif  // PRNGCORE_DISTRIBUTIONS_HPP
