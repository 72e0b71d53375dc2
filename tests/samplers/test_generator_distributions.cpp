// The C++ distributions of every row of the samplers' table against the library: over mt64 the C
// fills' values and final states, over std::mt19937_64 and std::mt19937 the `_of` functions of
// the engine's draws; each row's `_of` against its fill; param_type, operator() with a param and
// the stream operators.  (Their rounding modes are test_rounding_modes.cpp's.)
#include <prngcore/distributions.hpp>
#include <prngcore/generator_distributions.hpp>
#include <prngcore/prngcore.h>
#include <prngcore/samplers.h>
#include <samplers/internal/sampler_table.h>

#include "../shared/same_bits.h"

#include <gtest/gtest.h>

#include <cfenv>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <functional>
#include <random>
#include <sstream>
#include <string>
#include <vector>

namespace {

using prngcore::mt64;
using Values = std::vector<long double>;  // holds every float, double and long double exactly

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

const prngcore::table::Sampler &row(const std::string &name)
{
    for (int i = 0; i < prngcore::table::kSamplerCount; ++i)
        if (name == prngcore::table::kSamplers[i]->name)
            return *prngcore::table::kSamplers[i];
    throw std::invalid_argument(name);
}

// Draws the values from n given draws the library takes for n values of `row`.
long draws_for(const prngcore::table::Sampler &s, long n)
{
    const long values = (n + s.granule - 1) / s.granule * s.granule;
    return static_cast<long>(static_cast<uint64_t>(values) * s.draws_num / s.draws_den);
}

struct Core {
    uint64_t mt[PRNGCORE_STATE_WORDS];
    int mti;
};

// What the library gives for n values of one distribution: over the core's state (its C fill,
// which must leave the state the distribution leaves over mt64), and from given draws (its `_of`).
struct Library {
    std::function<Values(Core &, long n)> fill;
    std::function<Values(const std::vector<uint64_t> &draws, long n)> of;
    std::function<long(long n)> draws;  // how many draws n values take (Poisson: -1, not fixed)
    double poisson_mean = 0;
    double (*poisson_of)(uint64_t (*)(void *), void *, double) = prngcore_poisson_of;
};

template <class T>
Values as_values(const std::vector<T> &x)
{
    return Values(x.begin(), x.end());
}

// A fixed row with parameters p, its values converted to T in round-to-nearest (the tests run in
// it).
template <class T = double>
Library of_row(const char *name, std::vector<double> p)
{
    const auto &s = row(name);
    return {[&s, p](Core &c, long n) {
                std::vector<double> x(n);
                s.fill(c.mt, &c.mti, p.data(), x.data(), n);
                return as_values(std::vector<T>(x.begin(), x.end()));
            },
            [&s, p](const std::vector<uint64_t> &d, long n) {
                std::vector<double> x(n);
                s.of(d.data(), p.data(), x.data(), n);
                return as_values(std::vector<T>(x.begin(), x.end()));
            },
            [&s](long n) { return draws_for(s, n); }};
}

// exponential_distribution's rate and the long double normal, which have no fill of their own:
// over mt64 the `_of` of the core's next draws.
Library of_rate(double lambda, bool in_float)
{
    auto of = [lambda, in_float](const std::vector<uint64_t> &d, long n) {
        std::vector<double> x(n);
        prngcore_exponential_rate_of(d.data(), lambda, x.data(), n);
        return in_float ? as_values(std::vector<float>(x.begin(), x.end())) : as_values(x);
    };
    return {[of](Core &c, long n) {
                std::vector<uint64_t> d(n);
                genrand64_int64n(c.mt, &c.mti, d.data(), n);
                return of(d, n);
            },
            of, [](long n) { return n; }};
}

Library of_long_double_normal(long double loc, long double scale)
{
    auto of = [=](const std::vector<uint64_t> &d, long n) {
        std::vector<long double> x(n);
        prngcore_normal_of_long_double(d.data(), loc, scale, x.data(), n);
        return as_values(x);
    };
    return {[of](Core &c, long n) {
                std::vector<uint64_t> d(n + n % 2);
                genrand64_int64n(c.mt, &c.mti, d.data(), static_cast<long>(d.size()));
                return of(d, n);
            },
            of, [](long n) { return n + n % 2; }};
}

Library of_poisson(double mean)
{
    return {[mean](Core &c, long n) {
                std::vector<double> x(n);
                prngcore_poisson_fill(c.mt, &c.mti, mean, x.data(), n);
                return as_values(x);
            },
            nullptr, [](long) { return -1L; }, mean};
}

// The Generator's poisson row (prngcore_poisson_table).
Library of_poisson_table(double mean)
{
    return {[mean](Core &c, long n) {
                std::vector<double> x(n);
                prngcore_poisson_table_fill(c.mt, &c.mti, mean, x.data(), n);
                return as_values(x);
            },
            nullptr, [](long) { return -1L; }, mean, prngcore_poisson_table_of};
}

// A distribution's n values one at a time over an engine, type-erased.
struct Case {
    const char *name;
    std::function<Values(mt64 &, long)> on_mt64;
    std::function<Values(std::mt19937_64 &, long)> on_mt19937_64;
    std::function<Values(std::mt19937 &, long)> on_mt19937;
    Library library;
};

template <class D>
Case make_case(const char *name, D d, Library library)
{
    auto run = [d](auto &g, long n) {
        D copy = d;
        Values v;
        for (long i = 0; i < n; ++i)
            v.push_back(static_cast<long double>(copy(g)));
        return v;
    };
    return {name, run, run, run, library};
}

std::vector<Case> cases()
{
    using namespace prngcore;
    return {
        make_case("random", random_distribution<>(), of_row("random", {})),
        make_case("random in float", random_distribution<float>(), of_row<float>("random", {})),
        make_case("uniform(-2, 3)", uniform_distribution<>(-2, 3), of_row("uniform", {-2, 3})),
        make_case("uniform(0.5, 1e30) in float", uniform_distribution<float>(0.5f, 1e30f),
                  of_row<float>("uniform", {0.5, static_cast<double>(1e30f)})),
        make_case("normal", normal_distribution<>(), of_row("standard_normal", {})),
        make_case("normal in float", normal_distribution<float>(),
                  of_row<float>("standard_normal", {})),
        make_case("normal(2, 3)", normal_distribution<>(2, 3), of_row("normal", {2, 3})),
        make_case("normal(0.1, 0.7) in float", normal_distribution<float>(0.1f, 0.7f),
                  of_row<float>("normal", {0.1f, 0.7f})),
        make_case("normal(2, 3) in long double", normal_distribution<long double>(2, 3),
                  of_long_double_normal(2, 3)),
        make_case("normal(0, 1) in long double", normal_distribution<long double>(),
                  of_row<long double>("standard_normal", {})),
        make_case("exponential", exponential_distribution<>(), of_row("standard_exponential", {})),
        make_case("exponential(3)", exponential_distribution<>(3), of_rate(3, false)),
        make_case("exponential(3) in float", exponential_distribution<float>(3), of_rate(3, true)),
        make_case("scaled exponential(2.5)", scaled_exponential_distribution<>(2.5),
                  of_row("exponential", {2.5})),
        make_case("scaled exponential(1/3) in float",
                  scaled_exponential_distribution<float>(1.0f / 3),
                  of_row<float>("exponential", {1.0f / 3})),
        make_case("rayleigh", rayleigh_distribution<>(), of_row("rayleigh", {1})),
        make_case("rayleigh(0.25) in long double", rayleigh_distribution<long double>(0.25L),
                  of_row<long double>("rayleigh", {0.25})),
        make_case("poisson(3.5)", poisson_distribution<>(3.5), of_poisson(3.5)),
        make_case("poisson(40)", poisson_distribution<long long>(40), of_poisson(40)),
        make_case("poisson(1e6)", poisson_distribution<long long>(1e6), of_poisson(1e6)),
        make_case("generator poisson(3.5)", generator_poisson_distribution<>(3.5), of_poisson_table(3.5)),
        make_case("generator poisson(1e-300)", generator_poisson_distribution<>(1e-300), of_poisson_table(1e-300)),
        make_case("generator poisson(1e6)", generator_poisson_distribution<long long>(1e6),
                  of_poisson_table(1e6)),
        make_case("generator poisson(3e9)", generator_poisson_distribution<long long>(3e9),
                  of_poisson_table(3e9)),
    };
}

class Distribution : public ::testing::TestWithParam<Case> {};

std::string text(const Core &c)
{
    std::ostringstream os;
    for (uint64_t w : c.mt)
        os << w << ' ';
    os << c.mti;
    return os.str();
}

template <class G>
std::string text(const G &g)
{
    std::ostringstream os;
    os << g;
    return os.str();
}

// An odd count ends a normal on a kept value, the state past its pair, as the fill's.
constexpr long kCounts[] = {1, 2, 7, 312, 1001};

TEST_P(Distribution, OverMt64IsTheCFillWithItsState)
{
    const Case &c = GetParam();
    for (uint64_t seed : {uint64_t{0}, uint64_t{5489}, ~uint64_t{0}})
        for (long n : kCounts) {
            SCOPED_TRACE(::testing::Message() << "seed " << seed << ", n " << n);
            mt64 g(seed);
            Core core;
            init_genrand64(seed, core.mt, &core.mti);
            EXPECT_TRUE(same_values(c.on_mt64(g, n), c.library.fill(core, n)));
            EXPECT_EQ(text(g), text(core));
        }
}

// std::mt19937_64 draws what mt64 draws for the same seed, so the C fill too; and the `_of`
// function of the draws, of a copy of the engine, which the distribution leaves where they do.
TEST_P(Distribution, OverStdMt19937_64IsTheLibraryOfItsDraws)
{
    const Case &c = GetParam();
    for (long n : kCounts) {
        SCOPED_TRACE(::testing::Message() << "n " << n);
        std::mt19937_64 g(2026), h = g;
        Core core;
        init_genrand64(2026, core.mt, &core.mti);
        const Values got = c.on_mt19937_64(g, n);
        EXPECT_TRUE(same_values(got, c.library.fill(core, n)));
        const long k = c.library.draws(n);
        if (k < 0)
            continue;
        std::vector<uint64_t> draws(k);
        for (auto &d : draws)
            d = h();
        EXPECT_TRUE(same_values(got, c.library.of(draws, n)));
        EXPECT_EQ(g, h);
    }
}

// A 32-bit engine: a draw of two values, the first the high half.
TEST_P(Distribution, OverStdMt19937IsTheLibraryOfItsPairedDraws)
{
    const Case &c = GetParam();
    for (long n : kCounts) {
        SCOPED_TRACE(::testing::Message() << "n " << n);
        std::mt19937 g(7), h = g;
        const Values got = c.on_mt19937(g, n);
        const long k = c.library.draws(n);
        if (k < 0) {
            // Poisson: the library's deviates of a source over the copy's draws.
            auto next = [](void *e) {
                auto &engine = *static_cast<std::mt19937 *>(e);
                const uint64_t high = engine();
                return (high << 32) | engine();
            };
            std::vector<long double> want;
            const double mean = c.library.poisson_mean;
            for (long i = 0; i < n; ++i)
                want.push_back(static_cast<long double>(c.library.poisson_of(next, &h, mean)));
            EXPECT_TRUE(same_values(got, want));
        } else {
            std::vector<uint64_t> draws(k);
            for (auto &d : draws)
                d = (static_cast<uint64_t>(h()) << 32) | h();
            EXPECT_TRUE(same_values(got, c.library.of(draws, n)));
        }
        EXPECT_EQ(g, h);
    }
}

INSTANTIATE_TEST_SUITE_P(EveryRow, Distribution, ::testing::ValuesIn(cases()),
                         [](const auto &info) {
                             std::string s;
                             for (const char *p = info.param.name; *p; ++p)
                                 s += std::isalnum(static_cast<unsigned char>(*p)) ? *p : '_';
                             return s;
                         });

// Engines of all 64-bit or all 32-bit words are taken; another is refused at compile time.
template <class D>
constexpr bool takes_the_engines()
{
    return std::is_invocable_v<D &, mt64 &> && std::is_invocable_v<D &, std::mt19937_64 &> &&
           std::is_invocable_v<D &, std::mt19937 &> &&
           !std::is_invocable_v<D &, std::minstd_rand &> &&
           !std::is_invocable_v<D &, std::ranlux48 &>;
}
static_assert(takes_the_engines<prngcore::random_distribution<>>());
static_assert(takes_the_engines<prngcore::uniform_distribution<float>>());
static_assert(takes_the_engines<prngcore::normal_distribution<>>());
static_assert(takes_the_engines<prngcore::exponential_distribution<>>());
static_assert(takes_the_engines<prngcore::scaled_exponential_distribution<>>());
static_assert(takes_the_engines<prngcore::rayleigh_distribution<long double>>());
static_assert(takes_the_engines<prngcore::poisson_distribution<>>());
static_assert(takes_the_engines<prngcore::generator_poisson_distribution<>>());

// Each fixed row's `_of` is its fill of the same draws, on defaults and other parameters, for
// counts about the block and the pairs' ends; and takes the draws it says.
TEST(RowOf, IsTheFillOfTheSameDraws)
{
    for (int i = 0; i < prngcore::table::kSamplerCount; ++i) {
        const auto &s = *prngcore::table::kSamplers[i];
        if (s.kind != prngcore::table::Kind::fixed) {
            EXPECT_EQ(s.of, nullptr) << s.name;
            continue;
        }
        ASSERT_NE(s.of, nullptr) << s.name;
        for (const auto &p : {std::array<double, 3>{s.params[0].default_value,
                                                    s.params[1].default_value, 0},
                              std::array<double, 3>{0.75, 1e3 / 3, 0}})
            for (long n : {0L, 1L, 2L, 3L, 9L, 17L, 511L, 512L, 513L, 2049L}) {
                SCOPED_TRACE(::testing::Message() << s.name << ", n " << n << ", p " << p[0]);
                Core c;
                init_genrand64(31, c.mt, &c.mti);
                Core d = c;
                std::vector<double> want(n), got(n);
                s.fill(c.mt, &c.mti, p.data(), want.data(), n);
                const long k = draws_for(s, n);
                std::vector<uint64_t> draws(k);
                genrand64_int64n(d.mt, &d.mti, draws.data(), k);
                EXPECT_EQ(text(c), text(d)) << "the fill takes the draws the row says";
                // Exactly k draws: a read past them is a sanitizer build's error.
                s.of(draws.data(), p.data(), got.data(), n);
                for (long j = 0; j < n; ++j)
                    ASSERT_TRUE(same(got[j], want[j])) << j;
            }
    }
}

bool same_value(long double a, long double b) { return same_values({a}, {b}); }

// One value (a pair for the normals) at a time, the C++ distributions' calls, takes the scalar
// paths: over enough draws that some values take the accurate log, sine or cosine, the fill's
// values.
TEST(RowOf, OneAtATimeIsTheFill)
{
    constexpr long kValues = 200000;
    for (int i = 0; i < prngcore::table::kSamplerCount; ++i) {
        const auto &s = *prngcore::table::kSamplers[i];
        if (s.kind != prngcore::table::Kind::fixed)
            continue;
        SCOPED_TRACE(s.name);
        const double p[] = {s.params[0].default_value, 2.5, 0};
        Core c;
        init_genrand64(8, c.mt, &c.mti);
        Core d = c;
        std::vector<double> want(kValues);
        s.fill(c.mt, &c.mti, p, want.data(), kValues);
        std::vector<uint64_t> draws(draws_for(s, kValues));
        genrand64_int64n(d.mt, &d.mti, draws.data(), static_cast<long>(draws.size()));
        const long step = s.granule;
        for (long j = 0; j < kValues; j += step) {
            double x[2];
            s.of(draws.data() + draws_for(s, j), p, x, step);
            for (long k = 0; k < step; ++k)
                ASSERT_TRUE(same(x[k], want[j + k])) << j + k;
        }
    }
}

// param_type: built from the parameters and back, equal; operator() with the distribution's own
// as without; and with `other`, as a fresh distribution of `other` (a normal's call with other
// parameters draws a pair of its own and keeps nothing), changing nothing.
template <class D>
void check_params(D d, typename D::param_type other)
{
    using P = typename D::param_type;
    static_assert(std::is_same_v<typename P::distribution_type, D>);
    const P p = d.param();
    EXPECT_TRUE(D(p) == d);
    EXPECT_TRUE(D(p).param() == p);
    D e;
    e.param(p);
    EXPECT_TRUE(e == d);
    std::mt19937_64 g(5), h(5);
    D own = d;
    for (int i = 0; i < 9; ++i)
        ASSERT_TRUE(same_value(own(g, p), d(h))) << i;
    EXPECT_TRUE(g == h);
    D x(other);
    const D unchanged = x;
    for (int i = 0; i < 9; ++i) {
        D fresh(p);
        ASSERT_TRUE(same_value(x(g, p), fresh(h))) << i;
    }
    EXPECT_TRUE(g == h);
    EXPECT_TRUE(x == unchanged);
}

TEST(ParamType, RoundTripsAndDrawsAsTheDistributions)
{
    using namespace prngcore;
    check_params(uniform_distribution<>(-1, 5), uniform_distribution<>::param_type(2, 3));
    check_params(uniform_distribution<float>(-1, 5), uniform_distribution<float>::param_type(2));
    check_params(random_distribution<>(), random_distribution<>::param_type());
    check_params(rayleigh_distribution<>(2), rayleigh_distribution<>::param_type(3));
    check_params(scaled_exponential_distribution<>(2),
                 scaled_exponential_distribution<>::param_type(3));
    check_params(exponential_distribution<>(2), exponential_distribution<>::param_type(3));
    check_params(poisson_distribution<>(2), poisson_distribution<>::param_type(30));
    check_params(normal_distribution<>(2, 3), normal_distribution<>::param_type(2, 4));
    check_params(normal_distribution<float>(), normal_distribution<float>::param_type(2, 4));
}

// A normal's kept value belongs to its parameters: a change of them forgets it.
TEST(ParamType, ANewParamForgetsTheKeptNormal)
{
    prngcore::normal_distribution<> d(2, 3), same_params(2, 3);
    std::mt19937_64 g(9);
    d(g);
    same_params = d;
    same_params.param(d.param());
    EXPECT_TRUE(same_params == d) << "the same parameters keep it";
    d.param(prngcore::normal_distribution<>::param_type(2, 4));
    EXPECT_TRUE(d == prngcore::normal_distribution<>(2, 4));
}

template <class D>
std::string text_of(const D &d)
{
    std::ostringstream os;
    os << d;
    return os.str();
}

// The text carries the parameters (and a kept normal) bit for bit: read back in every rounding
// mode it gives an equal distribution, which goes on with the same values; malformed text sets
// failbit and leaves the distribution as it was.
template <class D>
void check_stream(D d, int draws_first)
{
    std::mt19937_64 g(11);
    for (int i = 0; i < draws_first; ++i)
        d(g);
    const std::string t = text_of(d);
    for (int mode : {FE_TONEAREST, FE_UPWARD, FE_DOWNWARD, FE_TOWARDZERO}) {
        ASSERT_EQ(std::fesetround(mode), 0);
        std::istringstream is(t);
        D read;
        is >> read;
        std::fesetround(FE_TONEAREST);
        ASSERT_FALSE(is.fail()) << t << ", mode " << mode;
        EXPECT_TRUE(read == d) << t << ", mode " << mode;
        EXPECT_EQ(text_of(read), t);
        std::mt19937_64 h = g, k = g;
        D again = d;
        for (int i = 0; i < 3; ++i)
            ASSERT_TRUE(same_value(read(h), again(k))) << i;
        EXPECT_TRUE(h == k);
    }
    for (const char *bad : {"", "x"}) {
        std::istringstream is(bad);
        D read = d;
        is >> read;
        EXPECT_TRUE(is.fail()) << bad;
        EXPECT_TRUE(read == d) << bad;
    }
}

TEST(Streams, RoundTripTheParametersAndAKeptNormal)
{
    using namespace prngcore;
    check_stream(uniform_distribution<>(-0.1, 0.7), 1);
    check_stream(uniform_distribution<float>(-0.1f, 0.7f), 1);
    check_stream(uniform_distribution<long double>(-0.1L, 0.7L), 1);
    check_stream(rayleigh_distribution<>(0.1), 1);
    check_stream(scaled_exponential_distribution<float>(0.1f), 1);
    check_stream(exponential_distribution<>(0.1), 1);
    check_stream(poisson_distribution<>(0.1), 1);
    check_stream(generator_poisson_distribution<>(0.1), 1);
    check_stream(normal_distribution<>(0.1, 0.3), 0);
    check_stream(normal_distribution<>(0.1, 0.3), 1);  // a kept value
    check_stream(normal_distribution<float>(0.1f, 0.3f), 1);
    check_stream(normal_distribution<long double>(0.1L, 0.3L), 1);
    // random has no parameters: no text, and reading none changes nothing.
    EXPECT_EQ(text_of(random_distribution<>()), "");
}

}  // namespace
