// Normal and Poisson deviates over prngcore::mt64, through the samplers
// library: for the same state, exactly the values and the final state of
// <prngcore/samplers.h> and of the Python module varnel, on every standard
// library; exponential deviates over any 64-bit engine, with the values of
// prngcore_exponential over mt64.  (The algorithms of <random>'s own
// distributions are each standard library's choice, so their values differ
// between libstdc++, libc++ and MSVC.)  Link prngcore::samplers.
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
#include <bit>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <istream>
#include <limits>
#include <ostream>
#include <span>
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

namespace distributions_detail {

// f() in round-to-nearest, whatever the caller's mode, as the library's C functions compute: for
// the inline arithmetic of the distributions below (a scale, a conversion).  The library calls
// f through a pointer inside its guard, so none of f's operations can move out of it.
template <class F>
void in_round_to_nearest(F &f)
{
    prngcore_in_round_to_nearest([](void *context) { (*static_cast<F *>(context))(); }, &f);
}

// A normal deviate of mean m and standard deviation s from a standard one, z: m + s z, or z as
// it is for the standard form (0 + 1 z is not z when z is -0).  In the caller's rounding mode:
// prngcore_normal_pair and the distribution call it in round-to-nearest.
template <class C>
C normal_scaled(C m, C s, C z)
{
    if (m == 0 && s == 1)
        return z;
    return m + s * z;
}

// An exponential deviate of rate lambda from a standard one, e: e / lambda, likewise.
inline double exponential_scaled(double e, double lambda) { return e / lambda; }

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
// double, else to max_digits10 digits (os in decimal and scientific).
template <class T, class CharT, class Traits>
void write_value(std::basic_ostream<CharT, Traits> &os, T v)
{
    if constexpr (std::is_void_v<bits_of<T>>)
        os << v;
    else
        os << std::bit_cast<bits_of<T>>(v);
}

template <class T, class CharT, class Traits>
void read_value(std::basic_istream<CharT, Traits> &is, T &v)
{
    if constexpr (std::is_void_v<bits_of<T>>) {
        is >> v;
    } else {
        bits_of<T> bits{};
        is >> bits;
        v = std::bit_cast<T>(bits);
    }
}

}  // namespace distributions_detail

// Normal deviates one at a time in the <random> style: the standard values
// come in the order x[0], y[0], x[1], y[1], ... of normal_pairs, one pair of
// draws per two values, each scaled as mean + stddev z in round-to-nearest
// whatever the caller's rounding mode.  The second value of a pair is kept in
// the distribution, as std::normal_distribution keeps it: it is part of the
// state that operator== compares and the stream operators carry, and reset()
// forgets it.
template <class RealType = double>
class normal_distribution {
public:
    using result_type = RealType;

    explicit normal_distribution(RealType mean = 0, RealType stddev = 1)
        : mean_(mean), stddev_(stddev)
    {
    }

    RealType mean() const { return mean_; }
    RealType stddev() const { return stddev_; }
    static constexpr result_type min() { return -std::numeric_limits<RealType>::infinity(); }
    static constexpr result_type max() { return std::numeric_limits<RealType>::infinity(); }

    // Forgets the second value of a pair, so that the next one starts a pair.
    void reset() { has_second_ = false; }

    result_type operator()(mt64 &g)
    {
        if (has_second_) {
            has_second_ = false;
            return second_;
        }
        has_second_ = true;
        if constexpr (std::is_same_v<RealType, double>) {
            double first;
            g.with_core_state([&](uint64_t *mt, int *mti) {
                prngcore_normal_pair(mt, mti, mean_, stddev_, &first, &second_);
            });
            return first;
        } else {
            // Scaled in RealType's arithmetic with double's, and converted, in round-to-nearest.
            using C = std::common_type_t<RealType, double>;
            RealType first;
            auto pair = [&] {
                double x, y;
                g.with_core_state(
                    [&](uint64_t *mt, int *mti) { prngcore_normal_pair(mt, mti, 0, 1, &x, &y); });
                first = static_cast<RealType>(
                    distributions_detail::normal_scaled<C>(mean_, stddev_, x));
                second_ = static_cast<RealType>(
                    distributions_detail::normal_scaled<C>(mean_, stddev_, y));
            };
            distributions_detail::in_round_to_nearest(pair);
            return first;
        }
    }

    // The same parameters and the same kept value (bit for bit), or none kept by either.
    friend bool operator==(const normal_distribution &x, const normal_distribution &y)
    {
        return x.mean_ == y.mean_ && x.stddev_ == y.stddev_ && x.has_second_ == y.has_second_ &&
               (!x.has_second_ || distributions_detail::same_bits(x.second_, y.second_));
    }

    // The mean, the standard deviation, then 0, or 1 and the kept value, separated by spaces:
    // each value as its bits in decimal for a float or a double, exact in every rounding mode
    // (decimal fractions round in the caller's), else to max_digits10 digits.
    template <class CharT, class Traits>
    friend std::basic_ostream<CharT, Traits> &operator<<(std::basic_ostream<CharT, Traits> &os,
                                                         const normal_distribution &d)
    {
        const auto flags = os.flags();
        const auto fill = os.fill();
        const auto precision = os.precision();
        os.flags(std::ios_base::dec | std::ios_base::left | std::ios_base::scientific);
        os.fill(os.widen(' '));
        os.precision(std::numeric_limits<RealType>::max_digits10);
        const CharT space = os.widen(' ');
        distributions_detail::write_value(os, d.mean_);
        os << space;
        distributions_detail::write_value(os, d.stddev_);
        os << space << (d.has_second_ ? 1 : 0);
        if (d.has_second_) {
            os << space;
            distributions_detail::write_value(os, d.second_);
        }
        os.flags(flags);
        os.fill(fill);
        os.precision(precision);
        return os;
    }

    // Reads what operator<< writes; malformed input sets failbit and leaves d as it was.
    template <class CharT, class Traits>
    friend std::basic_istream<CharT, Traits> &operator>>(std::basic_istream<CharT, Traits> &is,
                                                         normal_distribution &d)
    {
        const auto flags = is.flags();
        is.flags(std::ios_base::dec | std::ios_base::skipws);
        RealType mean{}, stddev{}, second{};
        int kept = -1;
        distributions_detail::read_value(is, mean);
        distributions_detail::read_value(is, stddev);
        is >> kept;
        if (kept == 1)
            distributions_detail::read_value(is, second);
        if (is && (kept == 0 || kept == 1)) {
            d.mean_ = mean;
            d.stddev_ = stddev;
            d.has_second_ = kept == 1;
            d.second_ = second;
        } else {
            is.setstate(std::ios_base::failbit);
        }
        is.flags(flags);
        return is;
    }

private:
    RealType mean_, stddev_;
    // The second value of the last pair, scaled: what the next call returns.
    RealType second_ = 0;
    bool has_second_ = false;
};

// Poisson deviates one at a time in the <random> style, the values of
// prngcore_poisson.  The mean should be positive and finite; a deviate that
// IntType cannot hold (or a NaN mean's) comes back as IntType's maximum.
template <class IntType = int>
class poisson_distribution {
public:
    using result_type = IntType;

    explicit poisson_distribution(double mean = 1.0) : mean_(mean) {}

    double mean() const { return mean_; }
    static constexpr result_type min() { return 0; }
    static constexpr result_type max() { return std::numeric_limits<IntType>::max(); }
    void reset() {}

    result_type operator()(mt64 &g)
    {
        const double d = g.with_core_state(
            [&](uint64_t *mt, int *mti) { return prngcore_poisson(mt, mti, mean_); });
        constexpr double kCeiling = static_cast<double>(std::numeric_limits<IntType>::max());
        return d < kCeiling ? static_cast<IntType>(d) : max();
    }

private:
    double mean_;
};

namespace exponential_detail {

constexpr double kStep = 0x1p-53;
constexpr int kDroppedBits = 11;

// The point of (0, 1] that draw x stands for: (x >> 11) 2^-53 + 2^-53, exact in every rounding
// mode (a whole number of 2^-53 steps up to 2^53 of them).
inline double exponential_point(uint64_t x)
{
    return static_cast<double>(x >> kDroppedBits) * kStep + kStep;
}

// -log(u) from y = log(u) <= 0, by negation, exact in every rounding mode; +0 at u = 1, where
// y is +0.
inline double exponential_of_log(double y) { return y < 0 ? -y : 0.0; }

inline double exponential_of(uint64_t x)
{
    return exponential_of_log(prngcore_log(exponential_point(x)));
}

}  // namespace exponential_detail

// Exponential deviates of rate lambda over any engine of 64-bit or 32-bit words (see
// prngcore::draw64): a standard deviate E from one 64-bit draw, as prngcore_exponential gives
// it, and E / lambda (E itself for lambda = 1).  Over prngcore::mt64 the standard values and
// the final state are those of prngcore_exponential for the same state.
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

    template <std::uniform_random_bit_generator G>
    result_type operator()(G &g)
    {
        return (*this)(g, p_);
    }

    template <std::uniform_random_bit_generator G>
    result_type operator()(G &g, const param_type &p)
    {
        const double e = exponential_detail::exponential_of(draw64(g));
        if constexpr (std::is_same_v<RealType, double>)
            if (p.lambda() == 1)
                return e;
        // e / lambda in double whatever RealType, and the conversion, in round-to-nearest.
        RealType value;
        auto scale = [&] {
            value = static_cast<RealType>(
                p.lambda() == 1 ? e
                                : distributions_detail::exponential_scaled(
                                      e, static_cast<double>(p.lambda())));
        };
        distributions_detail::in_round_to_nearest(scale);
        return value;
    }

    friend bool operator==(const exponential_distribution &x, const exponential_distribution &y)
    {
        return x.p_ == y.p_;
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
