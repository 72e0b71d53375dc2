// The C++ distributions of the samplers' table that <random> lacks or defines otherwise: every
// row of the Generator's but the normal, the standard exponential and varnel's Poisson (which
// are <prngcore/distributions.hpp>'s; the Generator's Poisson is generator_poisson_distribution),
// in the <random> style over any engine of 64-bit or 32-bit
// words, each one tag over the body of <prngcore/table_distribution.hpp>: over prngcore::mt64
// exactly the values and final state of the C function prngcore_`name` (one value a call), in
// every rounding mode; over another engine the values of the same algorithm from its draws.
// The algorithms and their draws are those of the Generator's methods (their docstrings).
// Link prngcore::samplers.
#ifndef PRNGCORE_GENERATOR_DISTRIBUTIONS_HPP
#define PRNGCORE_GENERATOR_DISTRIBUTIONS_HPP

// Under C++17 or older, one message that says what is needed, in place of the
// errors the code below would give; a C++2a draft mode is let through.
#if (defined(_MSVC_LANG) ? _MSVC_LANG : __cplusplus) <= 201703L
#error "<prngcore/generator_distributions.hpp> needs C++20: compile with -std=c++20, or in CMake link prngcore::samplers, which asks for it"
#else

#include <prngcore/distributions.hpp>
#include <prngcore/samplers.h>
#include <prngcore/table_distribution.hpp>

#include <array>

namespace prngcore {

namespace distributions_detail {

// Fixed draws: one a value unless said, through the row's `_of` function.
struct random_tag : fixed_draws<1, prngcore_random_of> {
    static constexpr std::array<double, 0> defaults{};
    static constexpr double lowest = 0;
    static constexpr double highest = 0x1.fffffffffffffp-1;
    template <class Self, class R>
    struct names : named<Self> {
    };
};
struct uniform_tag : fixed_draws<1, prngcore_uniform_of> {
    static constexpr std::array<double, 2> defaults{0, 1};
    template <class Self, class R>
    struct names : named<Self> {
        R a() const { return this->template p<0>(); }
        R b() const { return this->template p<1>(); }
    };
    template <class Self, class R>
    struct bounds {
        R min() const { return static_cast<const Self *>(this)->template get<0>(); }
        R max() const { return static_cast<const Self *>(this)->template get<1>(); }
    };
};
struct scaled_exponential_tag : fixed_draws<1, prngcore_exponential_scaled_of> {
    static constexpr std::array<double, 1> defaults{1};
    static constexpr double lowest = 0;
    template <class Self, class R>
    struct names : named<Self> {
        R scale() const { return this->template p<0>(); }
    };
};
struct rayleigh_tag : fixed_draws<1, prngcore_rayleigh_of> {
    static constexpr std::array<double, 1> defaults{1};
    static constexpr double lowest = 0;
    template <class Self, class R>
    struct names : named<Self> {
        R scale() const { return this->template p<0>(); }
    };
};
struct lognormal_tag : fixed_draws<2, prngcore_lognormal_of> {
    static constexpr std::array<double, 2> defaults{0, 1};
    static constexpr double lowest = 0;
    template <class Self, class R>
    struct names : named<Self> {
        R mean() const { return this->template p<0>(); }
        R sigma() const { return this->template p<1>(); }
    };
};
struct laplace_tag : fixed_draws<1, prngcore_laplace_of> {
    static constexpr std::array<double, 2> defaults{0, 1};
    template <class Self, class R>
    struct names : named<Self> {
        R loc() const { return this->template p<0>(); }
        R scale() const { return this->template p<1>(); }
    };
};
struct logistic_tag : fixed_draws<1, prngcore_logistic_of> {
    static constexpr std::array<double, 2> defaults{0, 1};
    template <class Self, class R>
    struct names : named<Self> {
        R loc() const { return this->template p<0>(); }
        R scale() const { return this->template p<1>(); }
    };
};
struct gumbel_tag : fixed_draws<1, prngcore_gumbel_of> {
    static constexpr std::array<double, 2> defaults{0, 1};
    template <class Self, class R>
    struct names : named<Self> {
        R loc() const { return this->template p<0>(); }
        R scale() const { return this->template p<1>(); }
    };
};
struct weibull_tag : fixed_draws<1, prngcore_weibull_of> {
    static constexpr std::array<double, 1> defaults{1};
    static constexpr double lowest = 0;
    template <class Self, class R>
    struct names : named<Self> {
        R a() const { return this->template p<0>(); }
    };
};
struct power_tag : fixed_draws<1, prngcore_power_of> {
    static constexpr std::array<double, 1> defaults{1};
    static constexpr double lowest = 0;
    static constexpr double highest = 1;
    template <class Self, class R>
    struct names : named<Self> {
        R a() const { return this->template p<0>(); }
    };
};
struct pareto_tag : fixed_draws<1, prngcore_pareto_of> {
    static constexpr std::array<double, 1> defaults{1};
    static constexpr double lowest = 0;
    template <class Self, class R>
    struct names : named<Self> {
        R a() const { return this->template p<0>(); }
    };
};
struct standard_cauchy_tag : fixed_draws<1, prngcore_standard_cauchy_of> {
    static constexpr std::array<double, 0> defaults{};
    template <class Self, class R>
    struct names : named<Self> {
    };
};
struct triangular_tag : fixed_draws<1, prngcore_triangular_of> {
    static constexpr std::array<double, 3> defaults{0, 0.5, 1};
    template <class Self, class R>
    struct names : named<Self> {
        R left() const { return this->template p<0>(); }
        R mode() const { return this->template p<1>(); }
        R right() const { return this->template p<2>(); }
    };
    template <class Self, class R>
    struct bounds {
        R min() const { return static_cast<const Self *>(this)->template get<0>(); }
        R max() const { return static_cast<const Self *>(this)->template get<2>(); }
    };
};
struct wald_tag : fixed_draws<3, prngcore_wald_of> {
    static constexpr std::array<double, 2> defaults{1, 1};
    static constexpr double lowest = 0;
    template <class Self, class R>
    struct names : named<Self> {
        R mean() const { return this->template p<0>(); }
        R scale() const { return this->template p<1>(); }
    };
};
// Varying draws: the C state function over mt64, its `_from` form over another engine.
struct standard_gamma_tag : per_value_draws<prngcore_standard_gamma, prngcore_standard_gamma_from> {
    static constexpr std::array<double, 1> defaults{1};
    static constexpr double lowest = 0;
    template <class Self, class R>
    struct names : named<Self> {
        R shape() const { return this->template p<0>(); }
    };
};
struct gamma_tag : per_value_draws<prngcore_gamma, prngcore_gamma_from> {
    static constexpr std::array<double, 2> defaults{1, 1};
    static constexpr double lowest = 0;
    template <class Self, class R>
    struct names : named<Self> {
        R shape() const { return this->template p<0>(); }
        R scale() const { return this->template p<1>(); }
    };
};
struct chisquare_tag : per_value_draws<prngcore_chisquare, prngcore_chisquare_from> {
    static constexpr std::array<double, 1> defaults{1};
    static constexpr double lowest = 0;
    template <class Self, class R>
    struct names : named<Self> {
        R df() const { return this->template p<0>(); }
    };
};
struct standard_t_tag : per_value_draws<prngcore_standard_t, prngcore_standard_t_from> {
    static constexpr std::array<double, 1> defaults{1};
    template <class Self, class R>
    struct names : named<Self> {
        R df() const { return this->template p<0>(); }
    };
};
struct beta_tag : per_value_draws<prngcore_beta, prngcore_beta_from> {
    static constexpr std::array<double, 2> defaults{1, 1};
    static constexpr double lowest = 0;
    static constexpr double highest = 1;
    template <class Self, class R>
    struct names : named<Self> {
        R a() const { return this->template p<0>(); }
        R b() const { return this->template p<1>(); }
    };
};
struct f_tag : per_value_draws<prngcore_f, prngcore_f_from> {
    static constexpr std::array<double, 2> defaults{1, 1};
    static constexpr double lowest = 0;
    template <class Self, class R>
    struct names : named<Self> {
        R dfnum() const { return this->template p<0>(); }
        R dfden() const { return this->template p<1>(); }
    };
};
struct noncentral_chisquare_tag
    : per_value_draws<prngcore_noncentral_chisquare, prngcore_noncentral_chisquare_from> {
    static constexpr std::array<double, 2> defaults{1, 1};
    static constexpr double lowest = 0;
    template <class Self, class R>
    struct names : named<Self> {
        R df() const { return this->template p<0>(); }
        R nonc() const { return this->template p<1>(); }
    };
};
struct noncentral_f_tag : per_value_draws<prngcore_noncentral_f, prngcore_noncentral_f_from> {
    static constexpr std::array<double, 3> defaults{1, 1, 1};
    static constexpr double lowest = 0;
    template <class Self, class R>
    struct names : named<Self> {
        R dfnum() const { return this->template p<0>(); }
        R dfden() const { return this->template p<1>(); }
        R nonc() const { return this->template p<2>(); }
    };
};
struct vonmises_tag : per_value_draws<prngcore_vonmises, prngcore_vonmises_from> {
    static constexpr std::array<double, 2> defaults{0, 1};
    static constexpr double lowest = -0x1.921fb54442d18p+1;
    static constexpr double highest = 0x1.921fb54442d18p+1;
    template <class Self, class R>
    struct names : named<Self> {
        R mu() const { return this->template p<0>(); }
        R kappa() const { return this->template p<1>(); }
    };
};

}  // namespace distributions_detail

// Each distribution's parameters are its C function's, in order, with the defaults of the
// Generator's method (or a typical value where it has none); RealType float or long double is
// computed in double and converted.

// (x >> 11) 2^-53 of one draw x, on [0, 1): genrand64_real2's values (the Generator's `random`);
// max() is 1 - 2^-53, or 1 in a float, to which that rounds.
template <class RealType = double>
using random_distribution =
    distributions_detail::table_distribution<distributions_detail::random_tag, RealType>;

// a + (b - a) u, u = (x >> 11) 2^-53 of one draw x, each operation rounded to nearest (the
// Generator's `uniform(low, high)`).  Unlike std::uniform_real_distribution (whose u is
// generate_canonical's, each standard library's own choice of draws and bits, and whose result it
// may nudge below b), u has 53 bits of one draw whatever RealType, and the rounding may give b
// itself; b - a must be finite.  min() and max() are a and b.
template <class RealType = double>
using uniform_distribution =
    distributions_detail::table_distribution<distributions_detail::uniform_tag, RealType>;

// scale E, E the standard exponential deviate of one draw (prngcore_exponential's): the Generator's
// `exponential(scale)`.  It multiplies by a scale where exponential_distribution divides by a
// rate, so scale 1 / lambda is not always rate lambda's value.
template <class RealType = double>
using scaled_exponential_distribution =
    distributions_detail::table_distribution<distributions_detail::scaled_exponential_tag,
                                             RealType>;

// scale sqrt(2 E), E as above: the Generator's `rayleigh(scale)`.
template <class RealType = double>
using rayleigh_distribution =
    distributions_detail::table_distribution<distributions_detail::rayleigh_tag, RealType>;

// exp(mean + sigma z): two draws a value, z the cosine half of a whole Box-Muller pair, as
// prngcore_lognormal's single value (not its fill's pairs).
template <class RealType = double>
using lognormal_distribution =
    distributions_detail::table_distribution<distributions_detail::lognormal_tag, RealType>;

template <class RealType = double>
using laplace_distribution =
    distributions_detail::table_distribution<distributions_detail::laplace_tag, RealType>;

template <class RealType = double>
using logistic_distribution =
    distributions_detail::table_distribution<distributions_detail::logistic_tag, RealType>;

template <class RealType = double>
using gumbel_distribution =
    distributions_detail::table_distribution<distributions_detail::gumbel_tag, RealType>;

template <class RealType = double>
using weibull_distribution =
    distributions_detail::table_distribution<distributions_detail::weibull_tag, RealType>;

template <class RealType = double>
using power_distribution =
    distributions_detail::table_distribution<distributions_detail::power_tag, RealType>;

// NumPy's pareto, the Lomax law (Pareto minus 1), from 0.
template <class RealType = double>
using pareto_distribution =
    distributions_detail::table_distribution<distributions_detail::pareto_tag, RealType>;

template <class RealType = double>
using standard_cauchy_distribution =
    distributions_detail::table_distribution<distributions_detail::standard_cauchy_tag, RealType>;

// min() and max() are left and right.
template <class RealType = double>
using triangular_distribution =
    distributions_detail::table_distribution<distributions_detail::triangular_tag, RealType>;

// Three draws a value: a whole Box-Muller pair (its cosine half), then a uniform.
template <class RealType = double>
using wald_distribution =
    distributions_detail::table_distribution<distributions_detail::wald_tag, RealType>;

template <class RealType = double>
using standard_gamma_distribution =
    distributions_detail::table_distribution<distributions_detail::standard_gamma_tag, RealType>;

template <class RealType = double>
using gamma_distribution =
    distributions_detail::table_distribution<distributions_detail::gamma_tag, RealType>;

template <class RealType = double>
using chisquare_distribution =
    distributions_detail::table_distribution<distributions_detail::chisquare_tag, RealType>;

template <class RealType = double>
using standard_t_distribution =
    distributions_detail::table_distribution<distributions_detail::standard_t_tag, RealType>;

template <class RealType = double>
using beta_distribution =
    distributions_detail::table_distribution<distributions_detail::beta_tag, RealType>;

template <class RealType = double>
using f_distribution =
    distributions_detail::table_distribution<distributions_detail::f_tag, RealType>;

template <class RealType = double>
using noncentral_chisquare_distribution =
    distributions_detail::table_distribution<distributions_detail::noncentral_chisquare_tag,
                                             RealType>;

template <class RealType = double>
using noncentral_f_distribution =
    distributions_detail::table_distribution<distributions_detail::noncentral_f_tag, RealType>;

// On [-pi, pi), pi rounded to a double.
template <class RealType = double>
using vonmises_distribution =
    distributions_detail::table_distribution<distributions_detail::vonmises_tag, RealType>;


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
