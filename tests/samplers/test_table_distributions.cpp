// The C++ distributions of <prngcore/generator_distributions.hpp> and
// <prngcore/vector_distributions.hpp> against the C library, one table of rows: over mt64 the C
// function's values (one call a value) and final state, in every rounding mode; over
// std::mt19937_64 the same (it draws what mt64 draws) and the `_of` / `_from` form of a copy's
// draws; over std::mt19937 that form of its paired draws; param_type and streams round trips.
#include <prngcore/generator_distributions.hpp>
#include <prngcore/prngcore.h>
#include <prngcore/samplers.h>
#include <prngcore/vector_distributions.hpp>

#include <gtest/gtest.h>

#include <cfenv>
#include <cmath>
#include <cstdint>
#include <functional>
#include <random>
#include <sstream>
#include <string>
#include <vector>

namespace {

using prngcore::mt64;
using Values = std::vector<long double>;  // holds every float, double and long double exactly
using Next = uint64_t (*)(void *);

// Two runs match when they have the same length and agree element by element. A NaN matches a NaN,
// which plain == would refuse, and the sign bits must agree too, so 0.0 and -0.0 are different and
// so are NaNs of opposite sign.
bool same_values(const Values &a, const Values &b)
{
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (!((a[i] == b[i] || (a[i] != a[i] && b[i] != b[i])) &&
              std::signbit(a[i]) == std::signbit(b[i])))
            return false;
    return true;
}

// The generator state as the C functions take it: the word array and the index, passed to them as
// c.mt and &c.mti. A call advances both in place, so a Core used for n calls ends in the state
// that the engine under test has to reach.
struct Core {
    uint64_t mt[PRNGCORE_STATE_WORDS];
    int mti;
};

std::string text(const Core &c)
{
    // The words come first and the index last, separated by single spaces, because this string is
    // compared with what operator<< writes for an mt64. Changing the order or the separators
    // breaks that comparison.
    std::ostringstream os;
    for (uint64_t w : c.mt)
        os << w << ' ';
    os << c.mti;
    return os.str();
}

// Takes any engine that has operator<<. A Core goes to the overload above, since a non-template
// function is preferred over a template when both match equally well.
template <class G>
std::string text(const G &g)
{
    std::ostringstream os;
    os << g;
    return os.str();
}

template <class D>
std::string text_of(const D &d)
{
    std::ostringstream os;
    os << d;
    return os.str();
}

// Sources of draws in the shape of Next: the context pointer is the engine itself, advanced in
// place. The cast is unchecked, so next_64 must be given a std::mt19937_64 and next_paired a
// std::mt19937.
uint64_t next_64(void *e) { return (*static_cast<std::mt19937_64 *>(e))(); }
uint64_t next_paired(void *e)
{
    auto &g = *static_cast<std::mt19937 *>(e);
    // The first output becomes the high half. It is taken in a statement of its own because the
    // operands of | have no fixed order of evaluation; outputs 1 and then 2 have to give
    // 0x100000002.
    const uint64_t high = g();
    return (high << 32) | g();
}

// A value (or a vector's values) as Values.
template <class T>
void append(Values &v, const T &x)
{
    // Anything with a size() is spread out flat, so 7 calls of a distribution over 3 components
    // give 21 entries. A scalar adds one entry and is widened to long double without loss.
    if constexpr (requires { x.size(); })
        v.insert(v.end(), x.begin(), x.end());
    else
        v.push_back(static_cast<long double>(x));
}

// One row: the distribution over each engine, n values one call at a time; and the library's
// values, one a call, over the core's state (the C function) and from a source of draws (the
// same algorithm's `_of` or `_from` form), as the distribution's RealType.
struct Case {
    // Shown when a test fails, and also the base of the test's name, so it has to stay distinct
    // from the other rows after punctuation is replaced by underscores.
    std::string name;
    std::function<Values(mt64 &, long)> on_mt64;
    std::function<Values(std::mt19937_64 &, long)> on_mt19937_64;
    std::function<Values(std::mt19937 &, long)> on_mt19937;
    // Advances the Core it is given, so the caller can compare the final state as well as the
    // values.
    std::function<Values(Core &, long)> state;
    std::function<Values(Next, void *, long)> source;
    // The round trips need the distribution's type, which a Case does not carry. They are kept as
    // calls that already hold the distribution, so rows of different types fit in one vector.
    std::function<void()> params, stream;
};

// The library's value of type R from a double, converted in round-to-nearest (the tests' mode).
template <class R>
long double as(double v)
{
    // The inner cast rounds to R and the outer one only widens. For float, 0.1 becomes
    // 0.100000001490116..., which is what a float distribution can return. The inner cast follows
    // the current rounding mode, so this must run in round-to-nearest.
    return static_cast<long double>(static_cast<R>(v));
}

// Declared ahead of make_case because its lambdas call them on a dependent type. At instantiation
// only argument-dependent lookup is repeated, and that searches the namespaces of D's type, not
// this one.
template <class D>
void check_params(const D &d);
template <class D>
void check_stream(const D &d);

// Builds a row from a distribution and two callables that each append the result of a single call
// to v: state(core, v) and source(next, context, v). The loops over n live here, so a helper for a
// new kind of row supplies just the one-call versions.
template <class D, class State, class Source>
Case make_case(std::string name, D d, State state, Source source)
{
    auto run = [d](auto &g, long n) {
        // Each run starts from a fresh copy of d, so runs do not affect one another. Within a run
        // the same copy serves all n calls, and anything it kept between calls would show up as a
        // difference from the C function.
        D copy = d;
        Values v;
        for (long i = 0; i < n; ++i)
            append(v, copy(g));
        return v;
    };
    // Aggregate initialization, so the order is that of the members of Case. The generic lambda is
    // given three times because each std::function instantiates it for its own engine type.
    return {name,
            run,
            run,
            run,
            [state](Core &c, long n) {
                Values v;
                for (long i = 0; i < n; ++i)
                    state(c, v);
                return v;
            },
            [source](Next next, void *context, long n) {
                Values v;
                for (long i = 0; i < n; ++i)
                    source(next, context, v);
                return v;
            },
            [d] { check_params(d); },
            [d] { check_stream(d); }};
}

// A row of fixed draws: D(p...), prngcore_`name`(mt, mti, p...) and its `_of` from Draws draws.
template <class D, int Draws, class State, class Of, class... P>
Case fixed(std::string name, State state, Of of, P... p)
{
    using R = typename D::result_type;
    // Parameters go through R on both sides: the distribution holds R(p), so the C function is
    // handed double(R(p)) rather than p. For 0.1 in a float row both then work from
    // 0.100000001490116...; passing p itself would compare two different laws.
    return make_case(
        name, D{static_cast<R>(p)...},
        [=](Core &c, Values &v) { v.push_back(as<R>(state(c.mt, &c.mti, double(R(p))...))); },
        [=](Next next, void *context, Values &v) {
            // Exactly Draws values are taken for each result, in order. If the distribution used
            // more or fewer, the copy of the engine would end elsewhere and the final engine
            // comparison would fail, even where the values happened to agree.
            uint64_t draws[Draws];
            for (auto &x : draws)
                x = next(context);
            double x;
            of(draws, double(R(p))..., &x, 1);
            v.push_back(as<R>(x));
        });
}

// A row of varying draws: D(p...), prngcore_`name`(mt, mti, p...) and its `_from`.
template <class D, class State, class From, class... P>
Case per_value(std::string name, State state, From from, P... p)
{
    using R = typename D::result_type;
    // The number of draws is not known beforehand here, so next and context are handed on and the
    // library pulls as many as it needs. Parameters pass through R as in fixed().
    return make_case(
        name, D{static_cast<R>(p)...},
        [=](Core &c, Values &v) { v.push_back(as<R>(state(c.mt, &c.mti, double(R(p))...))); },
        [=](Next next, void *context, Values &v) {
            v.push_back(as<R>(from(double(R(p))..., next, context)));
        });
}

Case dirichlet(std::string name, std::vector<double> alpha)
{
    // The lambdas capture alpha and k by value, so the data() pointers they pass refer to their
    // own copies and stay valid after this function returns.
    const long k = static_cast<long>(alpha.size());
    return make_case(
        name, prngcore::dirichlet_distribution<>(alpha),
        [=](Core &c, Values &v) {
            std::vector<double> x(k);
            prngcore_dirichlet_fill(c.mt, &c.mti, alpha.data(), k, x.data(), 1);
            append(v, x);
        },
        [=](Next next, void *context, Values &v) {
            std::vector<double> x(k);
            prngcore_dirichlet_from(alpha.data(), k, x.data(), next, context);
            append(v, x);
        });
}

Case multivariate_normal(std::string name, std::vector<double> mean, std::vector<double> cov,
                         int method)
{
    const long k = static_cast<long>(mean.size());
    // A is filled once, when the row is built, and copied into both lambdas, so the C calls share
    // one factor. The distribution is given cov and the method instead. work is not used after the
    // factoring.
    std::vector<double> A(k * k), work(k * k);
    prngcore_multivariate_normal_factor(cov.data(), k, method, 1e-8, A.data(), work.data());
    return make_case(
        name, prngcore::multivariate_normal_distribution<>(mean, cov, method),
        [=](Core &c, Values &v) {
            std::vector<double> x(k), w(k);
            prngcore_multivariate_normal_fill(c.mt, &c.mti, mean.data(), A.data(), k, x.data(),
                                              w.data(), 1);
            append(v, x);
        },
        [=](Next next, void *context, Values &v) {
            // The count is k rounded up to an even number: k = 3 takes 4 draws and k = 2 takes 2.
            // An odd k therefore uses a draw more than it has components, and the engine
            // comparison checks that the distribution does so too.
            std::vector<uint64_t> draws(2 * ((k + 1) / 2));
            for (auto &d : draws)
                d = next(context);
            std::vector<double> x(k), w(k);
            prngcore_multivariate_normal_of(draws.data(), mean.data(), A.data(), k, x.data(),
                                            w.data());
            append(v, x);
        });
}

// Each row is run by all the TEST_P bodies below, so a new law needs just a line here. The rows
// mix float, double and long double, and include extreme parameters such as a zero shape, an
// infinite one and 1e-300. For fixed rows the second template argument is the number of 64-bit
// draws per value.
std::vector<Case> cases()
{
    using namespace prngcore;
    return {
        fixed<lognormal_distribution<>, 2>("lognormal(0.5, 0.75)", prngcore_lognormal,
                                           prngcore_lognormal_of, 0.5, 0.75),
        fixed<lognormal_distribution<float>, 2>("lognormal in float", prngcore_lognormal,
                                                prngcore_lognormal_of, 0.1, 0.3),
        fixed<laplace_distribution<>, 1>("laplace(1, 2)", prngcore_laplace, prngcore_laplace_of, 1.0,
                                         2.0),
        fixed<logistic_distribution<long double>, 1>("logistic(1, 2) in long double",
                                                     prngcore_logistic, prngcore_logistic_of, 1.0,
                                                     2.0),
        fixed<gumbel_distribution<>, 1>("gumbel(1, 2)", prngcore_gumbel, prngcore_gumbel_of, 1.0,
                                        2.0),
        fixed<weibull_distribution<>, 1>("weibull(1.5)", prngcore_weibull, prngcore_weibull_of, 1.5),
        fixed<weibull_distribution<>, 1>("weibull(0)", prngcore_weibull, prngcore_weibull_of, 0.0),
        fixed<power_distribution<float>, 1>("power(2) in float", prngcore_power, prngcore_power_of,
                                            2.0),
        fixed<pareto_distribution<>, 1>("pareto(3)", prngcore_pareto, prngcore_pareto_of, 3.0),
        fixed<standard_cauchy_distribution<>, 1>("standard_cauchy", prngcore_standard_cauchy,
                                                 prngcore_standard_cauchy_of),
        fixed<triangular_distribution<>, 1>("triangular(-1, 0.25, 2)", prngcore_triangular,
                                            prngcore_triangular_of, -1.0, 0.25, 2.0),
        fixed<wald_distribution<>, 3>("wald(1.5, 2)", prngcore_wald, prngcore_wald_of, 1.5, 2.0),
        fixed<wald_distribution<float>, 3>("wald(1e3, 0.1) in float", prngcore_wald,
                                           prngcore_wald_of, 1e3, 0.1),
        per_value<standard_gamma_distribution<>>("standard_gamma(0.5)", prngcore_standard_gamma,
                                                 prngcore_standard_gamma_from, 0.5),
        per_value<standard_gamma_distribution<>>("standard_gamma(1)", prngcore_standard_gamma,
                                                 prngcore_standard_gamma_from, 1.0),
        per_value<standard_gamma_distribution<float>>("standard_gamma(1e-3) in float",
                                                      prngcore_standard_gamma,
                                                      prngcore_standard_gamma_from, 1e-3),
        per_value<gamma_distribution<>>("gamma(3, 2)", prngcore_gamma, prngcore_gamma_from, 3.0,
                                        2.0),
        per_value<gamma_distribution<long double>>("gamma(1000, 0.5) in long double",
                                                   prngcore_gamma, prngcore_gamma_from, 1000.0,
                                                   0.5),
        per_value<chisquare_distribution<>>("chisquare(1)", prngcore_chisquare,
                                            prngcore_chisquare_from, 1.0),
        per_value<standard_t_distribution<>>("standard_t(4)", prngcore_standard_t,
                                             prngcore_standard_t_from, 4.0),
        per_value<standard_t_distribution<>>("standard_t(inf)", prngcore_standard_t,
                                             prngcore_standard_t_from, HUGE_VAL),
        per_value<beta_distribution<>>("beta(0.5, 0.5)", prngcore_beta, prngcore_beta_from, 0.5,
                                       0.5),
        per_value<beta_distribution<>>("beta(1e-300, 1e-300)", prngcore_beta, prngcore_beta_from,
                                       1e-300, 1e-300),
        per_value<beta_distribution<float>>("beta(2, 5) in float", prngcore_beta,
                                            prngcore_beta_from, 2.0, 5.0),
        per_value<f_distribution<>>("f(5, 10)", prngcore_f, prngcore_f_from, 5.0, 10.0),
        per_value<noncentral_chisquare_distribution<>>("noncentral_chisquare(3, 2)",
                                                       prngcore_noncentral_chisquare,
                                                       prngcore_noncentral_chisquare_from, 3.0, 2.0),
        per_value<noncentral_chisquare_distribution<>>("noncentral_chisquare(0.5, 40)",
                                                       prngcore_noncentral_chisquare,
                                                       prngcore_noncentral_chisquare_from, 0.5,
                                                       40.0),
        per_value<noncentral_f_distribution<>>("noncentral_f(5, 10, 2)", prngcore_noncentral_f,
                                               prngcore_noncentral_f_from, 5.0, 10.0, 2.0),
        per_value<vonmises_distribution<>>("vonmises(0.5, 2)", prngcore_vonmises,
                                           prngcore_vonmises_from, 0.5, 2.0),
        per_value<vonmises_distribution<>>("vonmises(10, 1e7)", prngcore_vonmises,
                                           prngcore_vonmises_from, 10.0, 1e7),
        per_value<vonmises_distribution<>>("vonmises(-1, 1e-9)", prngcore_vonmises,
                                           prngcore_vonmises_from, -1.0, 1e-9),
        dirichlet("dirichlet(0.5, 2, 3)", {0.5, 2.0, 3.0}),
        dirichlet("dirichlet(1e-300, 1e-300)", {1e-300, 1e-300}),  // stick-breaking
        multivariate_normal("multivariate_normal odd k, svd", {1, -1, 0.5},
                            {2, 0.3, 0.1, 0.3, 1, -0.2, 0.1, -0.2, 0.5}, PRNGCORE_MVN_SVD),
        multivariate_normal("multivariate_normal k 2, cholesky", {0, 3}, {1, 0.5, 0.5, 2},
                            PRNGCORE_MVN_CHOLESKY),
    };
}

// GoogleTest finds this by argument-dependent lookup and prints the row's name in place of the raw
// bytes of the Case.
void PrintTo(const Case &c, std::ostream *os) { *os << c.name; }

class Distribution : public ::testing::TestWithParam<Case> {};

// The last count goes past one full state even for a law that takes a single draw per value:
// std::mt19937_64 has 312 words, and 313 paired draws take 626 outputs from std::mt19937, which
// has 624.
constexpr long kCounts[] = {1, 2, 7, 313};

struct Mode {
    int mode;
    const char *name;
};
constexpr Mode kModes[] = {{FE_TONEAREST, "to nearest"},
                           {FE_UPWARD, "upward"},
                           {FE_DOWNWARD, "downward"},
                           {FE_TOWARDZERO, "toward zero"}};

// The C function's values one call a value and its final state, in every mode (the library's
// values are taken in round-to-nearest).
TEST_P(Distribution, OverMt64IsTheCFunctionWithItsStateInEveryMode)
{
    const Case &c = GetParam();
    for (const Mode &m : kModes)
        for (uint64_t seed : {uint64_t{0}, uint64_t{5489}})
            for (long n : kCounts) {
                SCOPED_TRACE(::testing::Message() << m.name << ", seed " << seed << ", n " << n);
                Core core;
                // The expected values are computed before the rounding mode is changed, and core
                // is left in its final state for the comparison at the end.
                init_genrand64(seed, core.mt, &core.mti);
                const Values want = c.state(core, n);
                mt64 g(seed);
                // From here to the restoring call only the distribution runs. Anything else done
                // in the changed mode could round differently and blur what is being tested.
                ASSERT_EQ(std::fesetround(m.mode), 0);
                const Values got = c.on_mt64(g, n);
                // Read before the mode is restored, since afterwards it would say nothing about
                // the distribution. The check is that the draws leave the caller's mode as they
                // found it.
                const bool kept = std::fegetround() == m.mode;
                // Restored ahead of the expectations, so that comparing, formatting and the next
                // pass's expected values run in round-to-nearest.
                std::fesetround(FE_TONEAREST);
                EXPECT_TRUE(kept);
                EXPECT_TRUE(same_values(got, want));
                // Compares the whole state, words and index, so a wrong number of draws is caught
                // even when the values agree.
                EXPECT_EQ(text(g), text(core));
            }
}

// std::mt19937_64 draws what mt64 draws for the same seed: the C function's values again, twice
// the same; and the `_of` / `_from` form of a copy's draws, leaving the engine where the copy is.
TEST_P(Distribution, OverStdMt19937_64IsTheLibraryOfItsDraws)
{
    const Case &c = GetParam();
    for (long n : kCounts) {
        SCOPED_TRACE(::testing::Message() << "n " << n);
        // Separate engines from one seed: g for the distribution, again for repeating the run, and
        // h as the source of raw draws for the library's own form.
        std::mt19937_64 g(2026), again(2026), h(2026);
        Core core;
        init_genrand64(2026, core.mt, &core.mti);
        const Values got = c.on_mt19937_64(g, n);
        EXPECT_TRUE(same_values(got, c.state(core, n)));
        EXPECT_TRUE(same_values(got, c.on_mt19937_64(again, n)));
        EXPECT_TRUE(same_values(got, c.source(next_64, &h, n)));
        // Equal engines mean that both sides consumed the same number of outputs.
        EXPECT_EQ(g, h);
    }
}

TEST_P(Distribution, OverStdMt19937IsTheLibraryOfItsPairedDraws)
{
    const Case &c = GetParam();
    for (long n : kCounts) {
        SCOPED_TRACE(::testing::Message() << "n " << n);
        // Each 64-bit draw costs two outputs of this 32-bit engine. The values agree only if the
        // distribution joins them as next_paired does, first output high, and the engines agree
        // only if it takes as many pairs.
        std::mt19937 g(7), h(7);
        EXPECT_TRUE(same_values(c.on_mt19937(g, n), c.source(next_paired, &h, n)));
        EXPECT_EQ(g, h);
    }
}

TEST_P(Distribution, ParamTypeRoundTripsAndDrawsAsTheDistribution) { GetParam().params(); }

TEST_P(Distribution, StreamsRoundTripInEveryMode) { GetParam().stream(); }

INSTANTIATE_TEST_SUITE_P(EveryRow, Distribution, ::testing::ValuesIn(cases()),
                         [](const auto &info) {
                             // GoogleTest accepts only letters, digits and underscores in a test
                             // name, so "beta(0.5, 0.5)" becomes "beta_0_5__0_5_". The cast to
                             // unsigned char is needed because isalnum is undefined for negative
                             // values other than EOF.
                             std::string s;
                             for (char ch : info.param.name)
                                 s += std::isalnum(static_cast<unsigned char>(ch)) ? ch : '_';
                             return s;
                         });

// The distribution is taken by value, so the caller's object is not changed, while the engine
// advances for the caller to inspect. A null p draws with the distribution's own parameters;
// otherwise *p is passed to each call.
template <class D>
Values values_of(D d, std::mt19937_64 &g, int n, const typename D::param_type *p = nullptr)
{
    Values v;
    for (int i = 0; i < n; ++i)
        append(v, p ? d(g, *p) : d(g));
    return v;
}

// param_type: from the distribution and back, equal; operator() with it as without, and a
// default-made distribution given it is equal.
template <class D>
void check_params(const D &d)
{
    using P = typename D::param_type;
    static_assert(std::is_same_v<typename P::distribution_type, D>);
    const P p = d.param();
    EXPECT_TRUE(D(p) == d);
    EXPECT_TRUE(D(p).param() == p);
    // Starts from default parameters, so equality with d after param(p) shows that the setter
    // replaced them.
    D e;
    e.param(p);
    EXPECT_TRUE(e == d);
    std::mt19937_64 g(5), h(5);
    // The left side is a default-made distribution given p at each call, so it matches d only if
    // the argument takes precedence over the object's own parameters.
    EXPECT_TRUE(same_values(values_of(D(), g, 9, &p), values_of(d, h, 9)));
    EXPECT_TRUE(g == h);
}

// The text carries the parameters bit for bit: read back in every mode it is an equal
// distribution, which draws the same values; malformed text sets failbit and changes nothing.
template <class D>
void check_stream(const D &d)
{
    // Written once in round-to-nearest; the same text is then parsed in each mode.
    const std::string t = text_of(d);
    for (const Mode &m : kModes) {
        ASSERT_EQ(std::fesetround(m.mode), 0);
        std::istringstream is(t);
        D read;
        is >> read;
        // Restored before the assertion, because a failing ASSERT returns at once and would leave
        // the changed mode to later tests.
        std::fesetround(FE_TONEAREST);
        ASSERT_FALSE(is.fail()) << t << ", " << m.name;
        EXPECT_TRUE(read == d) << t << ", " << m.name;
        // Writing the result again must give the same text, and the draws below must match as
        // well, so the check does not rest on operator== alone.
        EXPECT_EQ(text_of(read), t);
        std::mt19937_64 h(11), k(11);
        EXPECT_TRUE(same_values(values_of(read, h, 3), values_of(d, k, 3)));
    }
    if (t.empty())
        return;  // no parameters: nothing to read
    for (const char *bad : {"", "x"}) {
        std::istringstream is(bad);
        // Starts as a copy of d rather than a default, so that equality after the failed read
        // shows the parameters were left alone.
        D read = d;
        is >> read;
        EXPECT_TRUE(is.fail()) << bad;
        EXPECT_TRUE(read == d) << bad;
    }
}

// The accessors read the parameters in the C function's order, on the distribution and its
// param_type; the bounds are the law's.
TEST(Accessors, NameTheParametersInOrder)
{
    using namespace prngcore;
    // The two arguments differ, so accessors returning them in swapped order would fail. The
    // values used here, 0.25f included, are exact in binary, which makes plain equality sound.
    const gamma_distribution<> g(3, 2);
    EXPECT_EQ(g.shape(), 3);
    EXPECT_EQ(g.param().scale(), 2);
    const triangular_distribution<float> t(-1, 0.25f, 2);
    EXPECT_EQ(t.left(), -1);
    EXPECT_EQ(t.param().mode(), 0.25f);
    EXPECT_EQ(t.min(), -1);
    EXPECT_EQ(t.max(), 2);
    const noncentral_f_distribution<> nf(5, 10, 2);
    EXPECT_EQ(nf.dfden(), 10);
    EXPECT_EQ(nf.nonc(), 2);
    EXPECT_EQ(beta_distribution<>::min(), 0);
    EXPECT_EQ(beta_distribution<>::max(), 1);
    EXPECT_EQ(standard_t_distribution<>::min(), -HUGE_VAL);
    // The double nearest to pi, written in hexadecimal so that no decimal conversion is involved.
    EXPECT_EQ(vonmises_distribution<>::max(), 0x1.921fb54442d18p+1);
    EXPECT_EQ(wald_distribution<>().mean(), 1);
    // This matrix is symmetric with eigenvalues 3 and -1, so it is not positive semidefinite, and
    // the object reports that through status().
    const multivariate_normal_distribution<> mvn({0, 0}, {1, 2, 2, 1}, PRNGCORE_MVN_EIGH);
    EXPECT_EQ(mvn.status(), PRNGCORE_MVN_NOT_PSD);
    // Two means call for a 2 x 2 covariance of four entries; three are given, and status() is -1.
    EXPECT_EQ(multivariate_normal_distribution<>({0, 0}, {1, 0, 0}).status(), -1);
}

// A covariance that is not k x k draws nothing and gives an empty vector.
TEST(MultivariateNormal, AMismatchedCovarianceDrawsNothing)
{
    prngcore::multivariate_normal_distribution<> d({0, 0}, {1, 0, 0});
    std::mt19937_64 g(1), h(1);
    EXPECT_TRUE(d(g).empty());
    // The engine still equals an untouched one from the same seed, so the failed call consumed no
    // output.
    EXPECT_EQ(g, h);
}

}  // namespace
