// The Dirichlet and multivariate normal distributions of the samplers in the <random> style, a
// std::vector a value, over any engine of 64-bit or 32-bit words: over prngcore::mt64 exactly
// the vectors and final state of prngcore_dirichlet_fill and prngcore_multivariate_normal_fill
// for one vector a call, in every rounding mode; over another engine the same algorithms of its
// draws (prngcore_dirichlet_from, prngcore_multivariate_normal_of).  Link prngcore::samplers.
#ifndef PRNGCORE_VECTOR_DISTRIBUTIONS_HPP
#define PRNGCORE_VECTOR_DISTRIBUTIONS_HPP

#if (defined(_MSVC_LANG) ? _MSVC_LANG : __cplusplus) <= 201703L
#error "<prngcore/vector_distributions.hpp> needs C++20: compile with -std=c++20, or in CMake link prngcore::samplers, which asks for it"
#else

#include <prngcore/distributions.hpp>
#include <prngcore/samplers.h>
#include <prngcore/table_distribution.hpp>

#include <cstddef>
#include <cstdint>
#include <istream>
#include <ostream>
#include <type_traits>
#include <utility>
#include <vector>

namespace prngcore {

namespace distributions_detail {

// x as RealType, converted in round-to-nearest.
template <class RealType>
std::vector<RealType> converted(const std::vector<double> &x)
{
    if constexpr (std::is_same_v<RealType, double>) {
        return x;
    } else {
        std::vector<RealType> v(x.size());
        auto convert = [&] {
            for (std::size_t i = 0; i < x.size(); ++i)
                v[i] = static_cast<RealType>(x[i]);
        };
        in_round_to_nearest(convert);
        return v;
    }
}

// A count then that many doubles (their bits), as write_values writes them; read back all or none.
template <class CharT, class Traits>
void write_doubles(std::basic_ostream<CharT, Traits> &os, const std::vector<double> &v)
{
    write_values(os, static_cast<unsigned long long>(v.size()));
    for (double x : v) {
        os << os.widen(' ');
        write_values(os, x);
    }
}

template <class CharT, class Traits>
bool read_doubles(std::basic_istream<CharT, Traits> &is, std::vector<double> &v)
{
    unsigned long long n = 0;
    if (!read_values(is, n))
        return false;
    std::vector<double> read;
    for (unsigned long long i = 0; i < n; ++i) {
        double x;
        if (!read_values(is, x))
            return false;
        read.push_back(x);
    }
    v = std::move(read);
    return true;
}

}  // namespace distributions_detail

// Vectors of k = alpha.size() from k standard gammas of the alphas divided by their sum (or
// stick-breaking where it is 0), as prngcore_dirichlet_fill states; the alphas must be >= 0,
// +inf or NaN (a caller refuses the others, as the Generator does).  The engine must not throw.
template <class RealType = double>
class dirichlet_distribution {
public:
    using result_type = std::vector<RealType>;

    class param_type {
    public:
        using distribution_type = dirichlet_distribution;
        param_type() : param_type(std::vector<double>{1.0, 1.0}) {}
        explicit param_type(std::vector<double> alpha) : alpha_(std::move(alpha)) {}
        const std::vector<double> &alpha() const { return alpha_; }
        friend bool operator==(const param_type &, const param_type &) = default;

    private:
        std::vector<double> alpha_;
    };

    dirichlet_distribution() = default;
    explicit dirichlet_distribution(std::vector<double> alpha) : p_(std::move(alpha)) {}
    explicit dirichlet_distribution(const param_type &p) : p_(p) {}

    void reset() {}
    const std::vector<double> &alpha() const { return p_.alpha(); }
    param_type param() const { return p_; }
    void param(const param_type &p) { p_ = p; }

    template <full_word_engine G>
    result_type operator()(G &g)
    {
        return (*this)(g, p_);
    }

    template <full_word_engine G>
    result_type operator()(G &g, const param_type &p)
    {
        const std::vector<double> &alpha = p.alpha();
        const long k = static_cast<long>(alpha.size());
        std::vector<double> x(alpha.size());
        if constexpr (std::is_same_v<G, mt64>)
            g.with_core_state([&](uint64_t *mt, int *mti) {
                prngcore_dirichlet_fill(mt, mti, alpha.data(), k, x.data(), 1);
            });
        else
            prngcore_dirichlet_from(alpha.data(), k, x.data(),
                                    distributions_detail::next_draw_of<G>, &g);
        return distributions_detail::converted<RealType>(x);
    }

    friend bool operator==(const dirichlet_distribution &x, const dirichlet_distribution &y)
    {
        return x.p_ == y.p_;
    }

    // k, then the alphas, each as its bits in decimal.
    template <class CharT, class Traits>
    friend std::basic_ostream<CharT, Traits> &operator<<(std::basic_ostream<CharT, Traits> &os,
                                                         const dirichlet_distribution &d)
    {
        distributions_detail::write_doubles(os, d.alpha());
        return os;
    }

    template <class CharT, class Traits>
    friend std::basic_istream<CharT, Traits> &operator>>(std::basic_istream<CharT, Traits> &is,
                                                         dirichlet_distribution &d)
    {
        std::vector<double> alpha;
        if (distributions_detail::read_doubles(is, alpha))
            d.p_ = param_type(std::move(alpha));
        return is;
    }

private:
    param_type p_;
};

// Vectors mean + A z of k = mean.size(), z k standard normals (the cosine and sine halves of
// ceil(k / 2) Box-Muller pairs, 2 ceil(k / 2) draws, an odd k dropping the last sine) and A the
// factor of cov (k x k, C order) by prngcore_multivariate_normal_factor with `method` (one of
// PRNGCORE_MVN_SVD, _EIGH, _CHOLESKY, as NumPy's method=) and tol.  The factor is computed once,
// by param_type; status() is the factor's (PRNGCORE_MVN_VALID or why not), and the vectors are
// drawn from the factor as it is whatever it says, as NumPy's check_valid='ignore'.  mean and cov
// must agree in size (cov.size() == k k).  The engine must not throw.
template <class RealType = double>
class multivariate_normal_distribution {
public:
    using result_type = std::vector<RealType>;

    class param_type {
    public:
        using distribution_type = multivariate_normal_distribution;
        param_type() : param_type({0.0}, {1.0}) {}
        param_type(std::vector<double> mean, std::vector<double> cov, int method = PRNGCORE_MVN_SVD,
                   double tol = 1e-8)
            : mean_(std::move(mean)), cov_(std::move(cov)), method_(method), tol_(tol)
        {
            const long k = static_cast<long>(mean_.size());
            factor_.assign(cov_.size() == mean_.size() * mean_.size() ? cov_.size() : 0, 0.0);
            if (factor_.size() != cov_.size()) {
                status_ = -1;
                return;
            }
            std::vector<double> work(cov_.size());
            status_ = prngcore_multivariate_normal_factor(cov_.data(), k, method_, tol_,
                                                          factor_.data(), work.data());
        }
        const std::vector<double> &mean() const { return mean_; }
        const std::vector<double> &cov() const { return cov_; }
        int method() const { return method_; }
        double tol() const { return tol_; }
        // PRNGCORE_MVN_VALID, or the factor's complaint; -1 where cov is not k x k.
        int status() const { return status_; }
        const std::vector<double> &factor() const { return factor_; }
        friend bool operator==(const param_type &x, const param_type &y)
        {
            return x.mean_ == y.mean_ && x.cov_ == y.cov_ && x.method_ == y.method_ &&
                   x.tol_ == y.tol_;
        }

    private:
        std::vector<double> mean_, cov_, factor_;
        int method_;
        double tol_;
        int status_ = 0;
    };

    multivariate_normal_distribution() = default;
    multivariate_normal_distribution(std::vector<double> mean, std::vector<double> cov,
                                     int method = PRNGCORE_MVN_SVD, double tol = 1e-8)
        : p_(std::move(mean), std::move(cov), method, tol)
    {
    }
    explicit multivariate_normal_distribution(const param_type &p) : p_(p) {}

    void reset() {}
    const std::vector<double> &mean() const { return p_.mean(); }
    const std::vector<double> &cov() const { return p_.cov(); }
    int status() const { return p_.status(); }
    param_type param() const { return p_; }
    void param(const param_type &p) { p_ = p; }

    template <full_word_engine G>
    result_type operator()(G &g)
    {
        return (*this)(g, p_);
    }

    // An empty vector where cov is not k x k (status() -1), drawing nothing.
    template <full_word_engine G>
    result_type operator()(G &g, const param_type &p)
    {
        if (p.status() == -1)
            return {};
        const std::vector<double> &mean = p.mean();
        const long k = static_cast<long>(mean.size());
        std::vector<double> x(mean.size()), work(mean.size());
        if constexpr (std::is_same_v<G, mt64>) {
            g.with_core_state([&](uint64_t *mt, int *mti) {
                prngcore_multivariate_normal_fill(mt, mti, mean.data(), p.factor().data(), k,
                                                  x.data(), work.data(), 1);
            });
        } else {
            std::vector<uint64_t> draws(2 * ((mean.size() + 1) / 2));
            for (auto &d : draws)
                d = draw64(g);
            prngcore_multivariate_normal_of(draws.data(), mean.data(), p.factor().data(), k,
                                            x.data(), work.data());
        }
        return distributions_detail::converted<RealType>(x);
    }

    friend bool operator==(const multivariate_normal_distribution &x,
                           const multivariate_normal_distribution &y)
    {
        return x.p_ == y.p_;
    }

    // The method, tol, then k and the means, then k k and the covariances, separated by spaces,
    // each double as its bits in decimal; the factor is computed again when read.
    template <class CharT, class Traits>
    friend std::basic_ostream<CharT, Traits> &operator<<(std::basic_ostream<CharT, Traits> &os,
                                                         const multivariate_normal_distribution &d)
    {
        distributions_detail::write_values(os, d.p_.method(), d.p_.tol());
        os << os.widen(' ');
        distributions_detail::write_doubles(os, d.mean());
        os << os.widen(' ');
        distributions_detail::write_doubles(os, d.cov());
        return os;
    }

    template <class CharT, class Traits>
    friend std::basic_istream<CharT, Traits> &operator>>(std::basic_istream<CharT, Traits> &is,
                                                         multivariate_normal_distribution &d)
    {
        int method = 0;
        double tol = 0;
        std::vector<double> mean, cov;
        if (distributions_detail::read_values(is, method, tol) &&
            distributions_detail::read_doubles(is, mean) &&
            distributions_detail::read_doubles(is, cov))
            d.p_ = param_type(std::move(mean), std::move(cov), method, tol);
        return is;
    }

private:
    param_type p_;
};

}  // namespace prngcore

#endif  // C++20
#endif  // PRNGCORE_VECTOR_DISTRIBUTIONS_HPP
