// The C++ distributions of the samplers' table that <random> lacks or defines otherwise (random,
// uniform, the scaled exponential, rayleigh, the Generator's poisson), in the <random> style over any engine of 64-bit or
// 32-bit words, their values from the library's `name`_of functions of <prngcore/samplers.h>:
// over prngcore::mt64 exactly the values and final state of the C functions, in every rounding
// mode.  The table's other rows are <prngcore/distributions.hpp>'s.  Link prngcore::samplers.
#ifndef PRNGCORE_GENERATOR_DISTRIBUTIONS_HPP
#define PRNGCORE_GENERATOR_DISTRIBUTIONS_HPP

// Under C++17 or older, one message that says what is needed, in place of the
// errors the code below would give; a C++2a draft mode is let through.
#if (defined(_MSVC_LANG) ? _MSVC_LANG : __cplusplus) <= 201703L
#error "<prngcore/generator_distributions.hpp> needs C++20: compile with -std=c++20, or in CMake link prngcore::samplers, which asks for it"
#else

#include <prngcore/distributions.hpp>
#include <prngcore/samplers.h>

#include <istream>
#include <limits>
#include <ostream>
#include <random>

namespace prngcore {

// (x >> 11) 2^-53 of one 64-bit draw x, on [0, 1): genrand64_real2's values, those of
// prngcore_random_of (the Generator's `random`).  No parameters.
template <class RealType = double>
class random_distribution {
public:
    using result_type = RealType;

    class param_type {
    public:
        using distribution_type = random_distribution;
        friend bool operator==(const param_type &, const param_type &) = default;
    };

    random_distribution() = default;
    explicit random_distribution(const param_type &) {}

    void reset() {}
    param_type param() const { return {}; }
    void param(const param_type &) {}
    static constexpr result_type min() { return 0; }
    // 1 - 2^-53, or 1 in a float, to which that rounds.
    static constexpr result_type max() { return static_cast<RealType>(0x1.fffffffffffffp-1); }

    template <full_word_engine G>
    result_type operator()(G &g)
    {
        return distributions_detail::one_value_of<RealType>(g, prngcore_random_of);
    }

    template <full_word_engine G>
    result_type operator()(G &g, const param_type &)
    {
        return (*this)(g);
    }

    friend bool operator==(const random_distribution &, const random_distribution &) = default;

    // Nothing to write or read.
    template <class CharT, class Traits>
    friend std::basic_ostream<CharT, Traits> &operator<<(std::basic_ostream<CharT, Traits> &os,
                                                         const random_distribution &)
    {
        return os;
    }

    template <class CharT, class Traits>
    friend std::basic_istream<CharT, Traits> &operator>>(std::basic_istream<CharT, Traits> &is,
                                                         random_distribution &)
    {
        return is;
    }
};

// a + (b - a) u, u = (x >> 11) 2^-53 of one 64-bit draw x, each operation rounded to nearest: the
// values of prngcore_uniform_of (the Generator's `uniform(low, high)`).  Unlike
// std::uniform_real_distribution (whose u is generate_canonical's, each standard library's own
// choice of draws and bits, and whose result it may nudge below b), u has 53 bits of one draw
// whatever RealType, and the rounding may give b itself; b - a must be finite.  A RealType other
// than double is computed in double and converted.
template <class RealType = double>
class uniform_distribution {
public:
    using result_type = RealType;

    class param_type {
    public:
        using distribution_type = uniform_distribution;
        param_type() : param_type(0) {}
        explicit param_type(RealType a, RealType b = 1) : a_(a), b_(b) {}
        RealType a() const { return a_; }
        RealType b() const { return b_; }
        friend bool operator==(const param_type &, const param_type &) = default;

    private:
        RealType a_, b_;
    };

    uniform_distribution() : uniform_distribution(0) {}
    explicit uniform_distribution(RealType a, RealType b = 1) : p_(a, b) {}
    explicit uniform_distribution(const param_type &p) : p_(p) {}

    void reset() {}
    RealType a() const { return p_.a(); }
    RealType b() const { return p_.b(); }
    param_type param() const { return p_; }
    void param(const param_type &p) { p_ = p; }
    result_type min() const { return p_.a(); }
    result_type max() const { return p_.b(); }

    template <full_word_engine G>
    result_type operator()(G &g)
    {
        return (*this)(g, p_);
    }

    template <full_word_engine G>
    result_type operator()(G &g, const param_type &p)
    {
        return distributions_detail::one_value_of<RealType>(g, prngcore_uniform_of, p.a(), p.b());
    }

    friend bool operator==(const uniform_distribution &x, const uniform_distribution &y)
    {
        return x.p_ == y.p_;
    }

    // a and b, separated by a space, each as its bits in decimal for a float or a double (exact
    // in every rounding mode), else to max_digits10 digits.
    template <class CharT, class Traits>
    friend std::basic_ostream<CharT, Traits> &operator<<(std::basic_ostream<CharT, Traits> &os,
                                                         const uniform_distribution &d)
    {
        distributions_detail::write_values(os, d.a(), d.b());
        return os;
    }

    // Reads what operator<< writes; malformed input sets failbit and leaves d as it was.
    template <class CharT, class Traits>
    friend std::basic_istream<CharT, Traits> &operator>>(std::basic_istream<CharT, Traits> &is,
                                                         uniform_distribution &d)
    {
        RealType a, b;
        if (distributions_detail::read_values(is, a, b))
            d.p_ = param_type(a, b);
        return is;
    }

private:
    param_type p_;
};

namespace distributions_detail {

// A distribution of one scale parameter over one draw a value, `Of` its library function (a
// `name`_of of <prngcore/samplers.h>); Tag tells the distributions apart.
template <class Tag, class RealType, auto Of>
class scaled_distribution {
public:
    using result_type = RealType;

    class param_type {
    public:
        using distribution_type = typename Tag::template distribution<RealType>;
        param_type() : param_type(1) {}
        explicit param_type(RealType scale) : scale_(scale) {}
        RealType scale() const { return scale_; }
        friend bool operator==(const param_type &, const param_type &) = default;

    private:
        RealType scale_;
    };

    scaled_distribution() : scaled_distribution(1) {}
    explicit scaled_distribution(RealType scale) : p_(scale) {}
    explicit scaled_distribution(const param_type &p) : p_(p) {}

    void reset() {}
    RealType scale() const { return p_.scale(); }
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
        return one_value_of<RealType>(g, Of, p.scale());
    }

    friend bool operator==(const scaled_distribution &x, const scaled_distribution &y)
    {
        return x.p_ == y.p_;
    }

    // The scale as its bits in decimal for a float or a double, else to max_digits10 digits.
    template <class CharT, class Traits>
    friend std::basic_ostream<CharT, Traits> &operator<<(std::basic_ostream<CharT, Traits> &os,
                                                         const scaled_distribution &d)
    {
        write_values(os, d.scale());
        return os;
    }

    template <class CharT, class Traits>
    friend std::basic_istream<CharT, Traits> &operator>>(std::basic_istream<CharT, Traits> &is,
                                                         scaled_distribution &d)
    {
        RealType scale;
        if (read_values(is, scale))
            d.p_ = param_type(scale);
        return is;
    }

private:
    param_type p_;
};

struct scaled_exponential_tag;
struct rayleigh_tag;

}  // namespace distributions_detail

// scale E, E the standard exponential deviate of one draw (prngcore_exponential's): the values of
// prngcore_exponential_scaled_of (the Generator's `exponential(scale)`).  It multiplies by a
// scale where exponential_distribution divides by a rate, so scale 1 / lambda is not always
// rate lambda's value.
template <class RealType = double>
class scaled_exponential_distribution
    : public distributions_detail::scaled_distribution<distributions_detail::scaled_exponential_tag,
                                                       RealType, prngcore_exponential_scaled_of> {
    using base = distributions_detail::scaled_distribution<
        distributions_detail::scaled_exponential_tag, RealType, prngcore_exponential_scaled_of>;

public:
    using base::base;
};

// scale sqrt(2 E), E as above: the values of prngcore_rayleigh_of (the Generator's
// `rayleigh(scale)`).
template <class RealType = double>
class rayleigh_distribution
    : public distributions_detail::scaled_distribution<distributions_detail::rayleigh_tag, RealType,
                                                       prngcore_rayleigh_of> {
    using base = distributions_detail::scaled_distribution<distributions_detail::rayleigh_tag,
                                                           RealType, prngcore_rayleigh_of>;

public:
    using base::base;
};

namespace distributions_detail {
struct scaled_exponential_tag {
    template <class R>
    using distribution = scaled_exponential_distribution<R>;
};
struct rayleigh_tag {
    template <class R>
    using distribution = rayleigh_distribution<R>;
};
}  // namespace distributions_detail


// The Generator's Poisson deviates of a scalar mean, one at a time over any engine (see
// prngcore::draw64): the values of prngcore_poisson_table (over mt64, its own draws; over another
// engine, prngcore_poisson_table_of over the engine's), the table of the last mean kept per
// thread.  varnel.poisson's are poisson_distribution's.  A deviate that IntType cannot hold (or a
// NaN mean's) comes back as IntType's maximum.  The engine must not throw.
template <class IntType = int>
class generator_poisson_distribution {
public:
    using result_type = IntType;

    class param_type {
    public:
        using distribution_type = generator_poisson_distribution;
        explicit param_type(double mean = 1.0) : mean_(mean) {}
        double mean() const { return mean_; }
        friend bool operator==(const param_type &, const param_type &) = default;

    private:
        double mean_;
    };

    explicit generator_poisson_distribution(double mean = 1.0) : p_(mean) {}
    explicit generator_poisson_distribution(const param_type &p) : p_(p) {}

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
                [&](uint64_t *mt, int *mti) { return prngcore_poisson_table(mt, mti, p.mean()); });
        else
            d = prngcore_poisson_table_of(next_draw<G>, &g, p.mean());
        constexpr double kCeiling = static_cast<double>(std::numeric_limits<IntType>::max());
        return d < kCeiling ? static_cast<IntType>(d) : max();
    }

    friend bool operator==(const generator_poisson_distribution &x,
                           const generator_poisson_distribution &y)
    {
        return x.p_ == y.p_;
    }

    // The mean as its bits in decimal, exact in every rounding mode.
    template <class CharT, class Traits>
    friend std::basic_ostream<CharT, Traits> &operator<<(std::basic_ostream<CharT, Traits> &os,
                                                         const generator_poisson_distribution &d)
    {
        distributions_detail::write_values(os, d.mean());
        return os;
    }

    template <class CharT, class Traits>
    friend std::basic_istream<CharT, Traits> &operator>>(std::basic_istream<CharT, Traits> &is,
                                                         generator_poisson_distribution &d)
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

}  // namespace prngcore

#endif  // C++20
#endif  // PRNGCORE_GENERATOR_DISTRIBUTIONS_HPP
