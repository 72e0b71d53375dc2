// The counting laws (hypergeometric, logarithmic series, Zipf) in the <random> style over any
// engine of 64-bit or 32-bit words, their values from the C functions of
// <prngcore/samplers_counting.h>: over prngcore::mt64 exactly the values and final state of
// prngcore_hypergeometric and the others, over another engine those of their `_of` forms over
// its draws (see prngcore::draw64).  Link prngcore::samplers.
#ifndef PRNGCORE_COUNTING_DISTRIBUTIONS_HPP
#define PRNGCORE_COUNTING_DISTRIBUTIONS_HPP

#if (defined(_MSVC_LANG) ? _MSVC_LANG : __cplusplus) <= 201703L
#error "<prngcore/counting_distributions.hpp> needs C++20: compile with -std=c++20, or in CMake link prngcore::samplers, which asks for it"
#else

#include <prngcore/distributions.hpp>
#include <prngcore/samplers.h>

#include <cstdint>
#include <istream>
#include <limits>
#include <ostream>
#include <type_traits>

namespace prngcore {

namespace counting_detail {

template <class G>
uint64_t next_draw(void *g)
{
    return draw64(*static_cast<G *>(g));
}

// One value of `Law` (a tag with static state(mt, mti, p...) and of(next, context, p...)).
template <class IntType, class Law, class G, class... P>
IntType value(G &g, P... p)
{
    int64_t v;
    if constexpr (std::is_same_v<G, mt64>)
        v = g.with_core_state([&](uint64_t *mt, int *mti) { return Law::state(mt, mti, p...); });
    else
        v = Law::of(next_draw<G>, &g, p...);
    // A value that IntType cannot hold comes back as its maximum.
    constexpr auto kMax = std::numeric_limits<IntType>::max();
    return static_cast<uint64_t>(v) <= static_cast<uint64_t>(kMax) || v < 0 ? static_cast<IntType>(v) : kMax;
}

struct Hypergeometric {
    static int64_t state(uint64_t *mt, int *mti, int64_t g, int64_t b, int64_t n)
    {
        return prngcore_hypergeometric(mt, mti, g, b, n);
    }
    static int64_t of(uint64_t (*next)(void *), void *c, int64_t g, int64_t b, int64_t n)
    {
        return prngcore_hypergeometric_of(next, c, g, b, n);
    }
};
struct Logseries {
    static int64_t state(uint64_t *mt, int *mti, double p) { return prngcore_logseries(mt, mti, p); }
    static int64_t of(uint64_t (*next)(void *), void *c, double p) { return prngcore_logseries_of(next, c, p); }
};
struct Zipf {
    static int64_t state(uint64_t *mt, int *mti, double a) { return prngcore_zipf(mt, mti, a); }
    static int64_t of(uint64_t (*next)(void *), void *c, double a) { return prngcore_zipf_of(next, c, a); }
};

}  // namespace counting_detail

// The good items among nsample drawn without replacement from good + bad (good, bad >= 0,
// good + bad <= 2^31, 0 <= nsample <= good + bad; other parameters give -1 and draw nothing).
template <class IntType = int64_t>
class hypergeometric_distribution {
public:
    using result_type = IntType;

    class param_type {
    public:
        using distribution_type = hypergeometric_distribution;
        explicit param_type(int64_t good = 1, int64_t bad = 1, int64_t nsample = 1)
            : good_(good), bad_(bad), nsample_(nsample) {}
        int64_t good() const { return good_; }
        int64_t bad() const { return bad_; }
        int64_t nsample() const { return nsample_; }
        friend bool operator==(const param_type &, const param_type &) = default;

    private:
        int64_t good_, bad_, nsample_;
    };

    explicit hypergeometric_distribution(int64_t good = 1, int64_t bad = 1, int64_t nsample = 1)
        : p_(good, bad, nsample) {}
    explicit hypergeometric_distribution(const param_type &p) : p_(p) {}

    int64_t good() const { return p_.good(); }
    int64_t bad() const { return p_.bad(); }
    int64_t nsample() const { return p_.nsample(); }
    param_type param() const { return p_; }
    void param(const param_type &p) { p_ = p; }
    result_type min() const { return std::max<int64_t>(0, p_.nsample() - p_.bad()); }
    result_type max() const { return std::min(p_.nsample(), p_.good()); }
    void reset() {}

    template <full_word_engine G>
    result_type operator()(G &g)
    {
        return (*this)(g, p_);
    }
    template <full_word_engine G>
    result_type operator()(G &g, const param_type &p)
    {
        return counting_detail::value<IntType, counting_detail::Hypergeometric>(g, p.good(), p.bad(),
                                                                                p.nsample());
    }

    friend bool operator==(const hypergeometric_distribution &x, const hypergeometric_distribution &y)
    {
        return x.p_ == y.p_;
    }
    template <class CharT, class Traits>
    friend std::basic_ostream<CharT, Traits> &operator<<(std::basic_ostream<CharT, Traits> &os,
                                                         const hypergeometric_distribution &d)
    {
        distributions_detail::write_values(os, d.good(), d.bad(), d.nsample());
        return os;
    }
    template <class CharT, class Traits>
    friend std::basic_istream<CharT, Traits> &operator>>(std::basic_istream<CharT, Traits> &is,
                                                         hypergeometric_distribution &d)
    {
        int64_t g, b, n;
        if (distributions_detail::read_values(is, g, b, n))
            d.p_ = param_type(g, b, n);
        return is;
    }

private:
    param_type p_;
};

// One real parameter (logseries' p, zipf's a); Tag names the law and its default.
template <class IntType, class Law, class Tag>
class counting_distribution_1 {
public:
    using result_type = IntType;

    class param_type {
    public:
        using distribution_type = typename Tag::template distribution<IntType>;
        explicit param_type(double v = Tag::kDefault) : v_(v) {}
        double value() const { return v_; }
        friend bool operator==(const param_type &x, const param_type &y)
        {
            return distributions_detail::same_bits(x.v_, y.v_);
        }

    private:
        double v_;
    };

    explicit counting_distribution_1(double v = Tag::kDefault) : p_(v) {}
    explicit counting_distribution_1(const param_type &p) : p_(p) {}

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
        return counting_detail::value<IntType, Law>(g, p.value());
    }

    friend bool operator==(const counting_distribution_1 &x, const counting_distribution_1 &y)
    {
        return x.p_ == y.p_;
    }
    // The parameter as its bits in decimal, exact in every rounding mode.
    template <class CharT, class Traits>
    friend std::basic_ostream<CharT, Traits> &operator<<(std::basic_ostream<CharT, Traits> &os,
                                                         const counting_distribution_1 &d)
    {
        distributions_detail::write_values(os, d.p_.value());
        return os;
    }
    template <class CharT, class Traits>
    friend std::basic_istream<CharT, Traits> &operator>>(std::basic_istream<CharT, Traits> &is,
                                                         counting_distribution_1 &d)
    {
        double v;
        if (distributions_detail::read_values(is, v))
            d.p_ = param_type(v);
        return is;
    }

private:
    param_type p_;
};

namespace counting_detail {
struct logseries_tag;
struct zipf_tag;
}  // namespace counting_detail

// The logarithmic series of p in [0, 1), default 0.5 (other p give -1 and draw nothing).
template <class IntType = int64_t>
class logseries_distribution
    : public counting_distribution_1<IntType, counting_detail::Logseries, counting_detail::logseries_tag> {
    using base = counting_distribution_1<IntType, counting_detail::Logseries, counting_detail::logseries_tag>;

public:
    using base::base;
    double p() const { return this->param().value(); }
};

// Zipf's law of a > 1 below 2^63, default 2 (other a give -1 and draw nothing).
template <class IntType = int64_t>
class zipf_distribution
    : public counting_distribution_1<IntType, counting_detail::Zipf, counting_detail::zipf_tag> {
    using base = counting_distribution_1<IntType, counting_detail::Zipf, counting_detail::zipf_tag>;

public:
    using base::base;
    double a() const { return this->param().value(); }
};

namespace counting_detail {
struct logseries_tag {
    static constexpr double kDefault = 0.5;
    template <class I>
    using distribution = logseries_distribution<I>;
};
struct zipf_tag {
    static constexpr double kDefault = 2.0;
    template <class I>
    using distribution = zipf_distribution<I>;
};
}  // namespace counting_detail

}  // namespace prngcore

#endif
#endif  // PRNGCORE_COUNTING_DISTRIBUTIONS_HPP
