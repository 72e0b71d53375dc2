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
#include <cstddef>
#include <cstdint>
#include <limits>
#include <span>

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

// Normal deviates one at a time in the <random> style: the standard values
// come in the order x[0], y[0], x[1], y[1], ... of normal_pairs, one pair of
// draws per two values, each scaled as mean + stddev z.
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
        double z;
        if (has_second_) {
            z = second_;
            has_second_ = false;
        } else {
            normal_pairs(g, std::span<double>(&z, 1), std::span<double>(&second_, 1));
            has_second_ = true;
        }
        // 0 + 1 z is not z when z is -0: the standard form is returned as it is.
        if (mean_ == 0 && stddev_ == 1)
            return static_cast<RealType>(z);
        return static_cast<RealType>(mean_ + stddev_ * z);
    }

private:
    RealType mean_, stddev_;
    double second_ = 0;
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
        if (p.lambda() == 1)
            return static_cast<RealType>(e);
        return static_cast<RealType>(e / static_cast<double>(p.lambda()));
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
