// The Generator's binomial, geometric and negative binomial deviates in the <random> style, their
// values from the C functions of <prngcore/samplers_discrete.h>: binomial over any engine of
// 64-bit or 32-bit words (prngcore_binomial_of over its draws), geometric likewise
// (prngcore_geometric_of), negative binomial over prngcore::mt64 (its gamma and Poisson draw from
// the state).  Over mt64 exactly the values and final state of the C functions.  Link
// prngcore::samplers.
#ifndef PRNGCORE_DISCRETE_DISTRIBUTIONS_HPP
#define PRNGCORE_DISCRETE_DISTRIBUTIONS_HPP

// Under C++17 or older, one message that says what is needed, in place of the
// errors the code below would give; a C++2a draft mode is let through.
#if (defined(_MSVC_LANG) ? _MSVC_LANG : __cplusplus) <= 201703L
#error "<prngcore/discrete_distributions.hpp> needs C++20: compile with -std=c++20, or in CMake link prngcore::samplers, which asks for it"
#else

#include <prngcore/distributions.hpp>
#include <prngcore/samplers_discrete.h>

#include <cstdint>
#include <istream>
#include <limits>
#include <ostream>

namespace prngcore {

namespace distributions_detail {

template <class G>
uint64_t next_draw_of(void *g)
{
    return draw64(*static_cast<G *>(g));
}

// A whole double as IntType: from IntType's maximum up (or NaN), the maximum.
template <class IntType>
IntType clamped(double d)
{
    constexpr double kCeiling = static_cast<double>(std::numeric_limits<IntType>::max());
    return d < kCeiling ? static_cast<IntType>(d) : std::numeric_limits<IntType>::max();
}

}  // namespace distributions_detail

// Binomial deviates of t trials of probability p (t >= 0, 0 <= p <= 1), as Generator.binomial:
// the values of prngcore_binomial (over mt64 its draws and state; over another engine
// prngcore_binomial_of over the engine's 64-bit draws).  A deviate IntType cannot hold is its
// maximum.  The engine must not throw.
template <class IntType = int>
class binomial_distribution {
public:
    using result_type = IntType;

    class param_type {
    public:
        using distribution_type = binomial_distribution;
        explicit param_type(IntType t = 1, double p = 0.5) : t_(t), p_(p) {}
        IntType t() const { return t_; }
        double p() const { return p_; }
        friend bool operator==(const param_type &, const param_type &) = default;

    private:
        IntType t_;
        double p_;
    };

    explicit binomial_distribution(IntType t = 1, double p = 0.5) : p_(t, p) {}
    explicit binomial_distribution(const param_type &p) : p_(p) {}

    IntType t() const { return p_.t(); }
    double p() const { return p_.p(); }
    param_type param() const { return p_; }
    void param(const param_type &p) { p_ = p; }
    static constexpr result_type min() { return 0; }
    result_type max() const { return p_.t(); }
    void reset() {}

    template <full_word_engine G>
    result_type operator()(G &g)
    {
        return (*this)(g, p_);
    }

    template <full_word_engine G>
    result_type operator()(G &g, const param_type &p)
    {
        const auto t = static_cast<int64_t>(p.t());
        double d;
        if constexpr (std::is_same_v<G, mt64>)
            d = g.with_core_state([&](uint64_t *mt, int *mti) { return prngcore_binomial(mt, mti, t, p.p()); });
        else
            d = prngcore_binomial_of(distributions_detail::next_draw_of<G>, &g, t, p.p());
        return distributions_detail::clamped<IntType>(d);
    }

    friend bool operator==(const binomial_distribution &x, const binomial_distribution &y) { return x.p_ == y.p_; }

    template <class CharT, class Traits>
    friend std::basic_ostream<CharT, Traits> &operator<<(std::basic_ostream<CharT, Traits> &os,
                                                         const binomial_distribution &d)
    {
        distributions_detail::write_values(os, d.t(), d.p());
        return os;
    }

    template <class CharT, class Traits>
    friend std::basic_istream<CharT, Traits> &operator>>(std::basic_istream<CharT, Traits> &is,
                                                         binomial_distribution &d)
    {
        IntType t;
        double p;
        if (distributions_detail::read_values(is, t, p))
            d.p_ = param_type(t, p);
        return is;
    }

private:
    param_type p_;
};

// Geometric deviates as Generator.geometric: the number of trials to the first success, k >= 1
// (std::geometric_distribution counts the failures, k - 1), one 64-bit draw a value, those of
// prngcore_geometric_of (over mt64 those of prngcore_geometric).  0 < p <= 1.
template <class IntType = int>
class geometric_distribution {
public:
    using result_type = IntType;

    class param_type {
    public:
        using distribution_type = geometric_distribution;
        explicit param_type(double p = 0.5) : p_(p) {}
        double p() const { return p_; }
        friend bool operator==(const param_type &, const param_type &) = default;

    private:
        double p_;
    };

    explicit geometric_distribution(double p = 0.5) : p_(p) {}
    explicit geometric_distribution(const param_type &p) : p_(p) {}

    double p() const { return p_.p(); }
    param_type param() const { return p_; }
    void param(const param_type &p) { p_ = p; }
    static constexpr result_type min() { return 1; }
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
        const uint64_t draw = draw64(g);
        double d;
        prngcore_geometric_of(&draw, p.p(), &d, 1);
        return distributions_detail::clamped<IntType>(d);
    }

    friend bool operator==(const geometric_distribution &x, const geometric_distribution &y) { return x.p_ == y.p_; }

    template <class CharT, class Traits>
    friend std::basic_ostream<CharT, Traits> &operator<<(std::basic_ostream<CharT, Traits> &os,
                                                         const geometric_distribution &d)
    {
        distributions_detail::write_values(os, d.p());
        return os;
    }

    template <class CharT, class Traits>
    friend std::basic_istream<CharT, Traits> &operator>>(std::basic_istream<CharT, Traits> &is,
                                                         geometric_distribution &d)
    {
        double p;
        if (distributions_detail::read_values(is, p))
            d.p_ = param_type(p);
        return is;
    }

private:
    param_type p_;
};

// Negative binomial deviates of k > 0 (real) successes and probability 0 < p <= 1 over
// prngcore::mt64, as Generator.negative_binomial: the values and state of
// prngcore_negative_binomial.
template <class IntType = int>
class negative_binomial_distribution {
public:
    using result_type = IntType;

    class param_type {
    public:
        using distribution_type = negative_binomial_distribution;
        explicit param_type(double k = 1.0, double p = 0.5) : k_(k), p_(p) {}
        double k() const { return k_; }
        double p() const { return p_; }
        friend bool operator==(const param_type &, const param_type &) = default;

    private:
        double k_, p_;
    };

    explicit negative_binomial_distribution(double k = 1.0, double p = 0.5) : p_(k, p) {}
    explicit negative_binomial_distribution(const param_type &p) : p_(p) {}

    double k() const { return p_.k(); }
    double p() const { return p_.p(); }
    param_type param() const { return p_; }
    void param(const param_type &p) { p_ = p; }
    static constexpr result_type min() { return 0; }
    static constexpr result_type max() { return std::numeric_limits<IntType>::max(); }
    void reset() {}

    result_type operator()(mt64 &g) { return (*this)(g, p_); }

    result_type operator()(mt64 &g, const param_type &p)
    {
        const double d = g.with_core_state(
            [&](uint64_t *mt, int *mti) { return prngcore_negative_binomial(mt, mti, p.k(), p.p()); });
        return distributions_detail::clamped<IntType>(d);
    }

    friend bool operator==(const negative_binomial_distribution &x, const negative_binomial_distribution &y)
    {
        return x.p_ == y.p_;
    }

    template <class CharT, class Traits>
    friend std::basic_ostream<CharT, Traits> &operator<<(std::basic_ostream<CharT, Traits> &os,
                                                         const negative_binomial_distribution &d)
    {
        distributions_detail::write_values(os, d.k(), d.p());
        return os;
    }

    template <class CharT, class Traits>
    friend std::basic_istream<CharT, Traits> &operator>>(std::basic_istream<CharT, Traits> &is,
                                                         negative_binomial_distribution &d)
    {
        double k, p;
        if (distributions_detail::read_values(is, k, p))
            d.p_ = param_type(k, p);
        return is;
    }

private:
    param_type p_;
};

}  // namespace prngcore

#endif  // C++20
#endif  // PRNGCORE_DISCRETE_DISTRIBUTIONS_HPP
