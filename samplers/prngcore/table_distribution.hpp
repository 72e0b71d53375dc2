// The one body of the C++ distributions of the samplers' table (generator_distributions.hpp):
// param_type, the constructors, operator() over any engine of 64-bit or 32-bit words, ==, and
// the stream operators, for a tag that holds the parameters' defaults and how a value is drawn
// (fixed draws through a C `_of` function, or varying draws through the C state function over
// mt64 and its `_from` form over another engine).  Link prngcore::samplers.
#ifndef PRNGCORE_TABLE_DISTRIBUTION_HPP
#define PRNGCORE_TABLE_DISTRIBUTION_HPP

#if (defined(_MSVC_LANG) ? _MSVC_LANG : __cplusplus) <= 201703L
#error "<prngcore/table_distribution.hpp> needs C++20: compile with -std=c++20, or in CMake link prngcore::samplers, which asks for it"
#else

#include <prngcore/distributions.hpp>
#include <prngcore/samplers.h>

#include <array>
#include <cstddef>
#include <cstdint>
#include <istream>
#include <limits>
#include <ostream>
#include <tuple>
#include <type_traits>

namespace prngcore::distributions_detail {

// Draws of a value known ahead: Draws 64-bit draws (draw64) give one value of Of, a `name`_of
// function of <prngcore/samplers.h>, of the parameters (as doubles for another RealType, the
// value converted, in round-to-nearest).  Over mt64 the draws are the state's next, so the
// values are those of the C function prngcore_`name` of the same state.
template <int Draws, auto Of>
struct fixed_draws {
    static constexpr double lowest = -std::numeric_limits<double>::infinity();
    static constexpr double highest = std::numeric_limits<double>::infinity();

    template <class RealType, class G, class... P>
    static RealType value(G &g, P... p)
    {
        const auto draws = draws_of<Draws>(g);
        RealType v;
        values_of<RealType, 1>(Of, draws.data(), &v, p...);
        return v;
    }
};

// noexcept: an engine that throws ends the program here, rather than unwinding the library.
template <class G>
uint64_t next_draw_of(void *g) noexcept
{
    return draw64(*static_cast<G *>(g));
}

// Draws that vary by value: over mt64 the C function State on its state (its values and final
// state exactly), over another engine its `_from` form From of the engine's draws, the same
// algorithm (the same draws give the same value).  The engine must not throw (its draws are
// taken inside the library).  Parameters of another RealType are converted to double, and the
// value back, in round-to-nearest.
template <auto State, auto From>
struct per_value_draws {
    static constexpr double lowest = -std::numeric_limits<double>::infinity();
    static constexpr double highest = std::numeric_limits<double>::infinity();

    template <class RealType, class G, class... P>
    static RealType value(G &g, P... p)
    {
        if constexpr (std::is_same_v<RealType, double>) {
            return of_doubles(g, p...);
        } else {
            std::tuple<decltype(static_cast<double>(p))...> q;
            auto to_doubles = [&] { q = {static_cast<double>(p)...}; };
            in_round_to_nearest(to_doubles);
            const double d = std::apply([&](auto... v) { return of_doubles(g, v...); }, q);
            RealType v;
            auto convert = [&] { v = static_cast<RealType>(d); };
            in_round_to_nearest(convert);
            return v;
        }
    }

private:
    template <class G, class... P>
    static double of_doubles(G &g, P... p)
    {
        if constexpr (std::is_same_v<G, mt64>)
            return g.with_core_state([&](uint64_t *mt, int *mti) { return State(mt, mti, p...); });
        else
            return From(p..., next_draw_of<G>, &g);
    }
};

// The parameters' named accessors and the bounds of a tag: Self's get<K>() by name, and
// min() and max() of Tag::lowest and Tag::highest (static, as <random>'s), unless the tag has
// bounds of its own (of the parameters: uniform, triangular).
template <class Self>
struct named {
    template <std::size_t K>
    auto p() const
    {
        return static_cast<const Self *>(this)->template get<K>();
    }
};

template <class Tag, class RealType>
struct fixed_bounds {
    static constexpr RealType min() { return static_cast<RealType>(Tag::lowest); }
    static constexpr RealType max() { return static_cast<RealType>(Tag::highest); }
};

template <class Tag, class Self, class RealType>
struct bounds_of {
    using type = fixed_bounds<Tag, RealType>;
};

template <class Tag, class Self, class RealType>
    requires requires { typename Tag::template bounds<Self, RealType>; }
struct bounds_of<Tag, Self, RealType> {
    using type = typename Tag::template bounds<Self, RealType>;
};

// A distribution of the table: Tag derives from fixed_draws or per_value_draws and holds
//   static constexpr std::array<double, N> defaults;  // the parameters' defaults, N of 0 to 3
//   static constexpr double lowest, highest;         // min() and max(), as RealType
//   template <class Self, class R> struct names;     // the accessors, on named<Self>
// and may hold template <class Self, class R> struct bounds (min() and max() of Self's get<K>()).
// Its param_type and the distribution have the accessors.  The parameters are compared with ==
// (so 0 equals -0 and a NaN nothing); the stream operators write each parameter as write_values
// does (a float's or a double's bits, exact in every rounding mode) and read them all or none.
template <class Tag, class RealType>
class table_distribution
    : public Tag::template names<table_distribution<Tag, RealType>, RealType>,
      public bounds_of<Tag, table_distribution<Tag, RealType>, RealType>::type {
    static constexpr std::size_t kParams = Tag::defaults.size();
    using values_type = std::array<RealType, kParams>;

    template <class... P>
    static constexpr values_type with(P... p)
    {
        values_type v{};
        for (std::size_t k = 0; k < kParams; ++k)
            v[k] = static_cast<RealType>(Tag::defaults[k]);
        [[maybe_unused]] std::size_t k = 0;
        ((v[k++] = p), ...);
        return v;
    }

public:
    using result_type = RealType;

    class param_type : public Tag::template names<param_type, RealType> {
    public:
        using distribution_type = table_distribution;
        param_type() : v_(with()) {}
        explicit param_type(RealType p0) requires(kParams >= 1) : v_(with(p0)) {}
        explicit param_type(RealType p0, RealType p1) requires(kParams >= 2) : v_(with(p0, p1)) {}
        explicit param_type(RealType p0, RealType p1, RealType p2) requires(kParams >= 3)
            : v_(with(p0, p1, p2))
        {
        }
        // Parameter K in the order of the C function's (and the Generator method's).
        template <std::size_t K>
        RealType get() const
        {
            return std::get<K>(v_);
        }
        const values_type &values() const { return v_; }
        friend bool operator==(const param_type &x, const param_type &y) { return x.v_ == y.v_; }

    private:
        values_type v_;
    };

    table_distribution() = default;
    explicit table_distribution(RealType p0) requires(kParams >= 1) : p_(p0) {}
    explicit table_distribution(RealType p0, RealType p1) requires(kParams >= 2) : p_(p0, p1) {}
    explicit table_distribution(RealType p0, RealType p1, RealType p2) requires(kParams >= 3)
        : p_(p0, p1, p2)
    {
    }
    explicit table_distribution(const param_type &p) : p_(p) {}

    void reset() {}
    param_type param() const { return p_; }
    void param(const param_type &p) { p_ = p; }
    template <std::size_t K>
    RealType get() const
    {
        return p_.template get<K>();
    }

    template <full_word_engine G>
    result_type operator()(G &g)
    {
        return (*this)(g, p_);
    }

    template <full_word_engine G>
    result_type operator()(G &g, const param_type &p)
    {
        return std::apply([&](auto... v) { return Tag::template value<RealType>(g, v...); },
                          p.values());
    }

    friend bool operator==(const table_distribution &x, const table_distribution &y)
    {
        return x.p_ == y.p_;
    }

    // The parameters separated by spaces (none: no text).
    template <class CharT, class Traits>
    friend std::basic_ostream<CharT, Traits> &operator<<(std::basic_ostream<CharT, Traits> &os,
                                                         const table_distribution &d)
    {
        std::apply([&](const auto &...v) { write_values(os, v...); }, d.p_.values());
        return os;
    }

    // Reads what operator<< writes; malformed input sets failbit and leaves d as it was.
    template <class CharT, class Traits>
    friend std::basic_istream<CharT, Traits> &operator>>(std::basic_istream<CharT, Traits> &is,
                                                         table_distribution &d)
    {
        values_type v{};
        if (std::apply([&](auto &...r) { return read_values(is, r...); }, v))
            d.p_ = std::apply([](auto... r) { return param_type(r...); }, v);
        return is;
    }

private:
    param_type p_;
};

}  // namespace prngcore::distributions_detail

#endif  // C++20
#endif  // PRNGCORE_TABLE_DISTRIBUTION_HPP
