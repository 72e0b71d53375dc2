// The C++ distributions give the samplers library's values and final states
// for the same state, whatever the standard library (the Python tests tie the
// library to varnel in turn).
#include <prngcore/distributions.hpp>
#include <prngcore/exact_math.h>

#include "same_bits.h"
#include "../core/untemper.h"

#include <gtest/gtest.h>

#include <cfenv>
#include <cmath>
#include <cstdint>
#include <limits>
#include <sstream>
#include <string>
#include <vector>

namespace {

struct Core {
    uint64_t mt[PRNGCORE_STATE_WORDS];
    int mti;
};

// An engine and a core state alike: seeded with `seed`, `skip` draws in.
void started(uint64_t seed, int skip, prngcore::mt64 &g, Core &c)
{
    g.seed(seed);
    init_genrand64(seed, c.mt, &c.mti);
    for (int i = 0; i < skip; ++i) {
        g();
        genrand64_int64(c.mt, &c.mti);
    }
}

std::string text(const Core &c)
{
    std::ostringstream os;
    for (uint64_t w : c.mt)
        os << w << ' ';
    os << c.mti;
    return os.str();
}

std::string text(const prngcore::mt64 &g)
{
    std::ostringstream os;
    os << g;
    return os.str();
}

constexpr uint64_t kSeeds[] = {0, 5489, ~uint64_t{0}};
constexpr int kLengths[] = {0, 1, 311, 312, 1000};
const double kMeans[] = {0.0,  -1.0, 5e-324, 3.5,  4.6, std::nextafter(12.0, 0.0),
                         12.0, 40.0, 1e6,    std::numeric_limits<double>::quiet_NaN()};

TEST(Distributions, NormalPairsAndOneAtATimeEqualTheSamplers)
{
    for (uint64_t seed : kSeeds)
        for (int n : kLengths) {
            SCOPED_TRACE(::testing::Message() << "seed " << seed << ", n " << n);
            prngcore::mt64 g, h;
            Core c;
            started(seed, n % 313, g, c);
            h = g;
            std::vector<double> x(n), y(n), cx(n), cy(n);
            prngcore::normal_pairs(g, x, y);
            prngcore_normal_pairs(c.mt, &c.mti, cx.data(), cy.data(), n);
            for (int i = 0; i < n; ++i)
                ASSERT_TRUE(same(x[i], cx[i]) && same(y[i], cy[i])) << i;
            EXPECT_EQ(text(g), text(c));

            prngcore::normal_distribution<double> z;
            for (int i = 0; i < n; ++i) {
                ASSERT_TRUE(same(z(h), x[i])) << i;
                ASSERT_TRUE(same(z(h), y[i])) << i;
            }
            EXPECT_EQ(h, g);
            // Scaled, from the next pair.
            double a, b;
            prngcore_normal_pairs(c.mt, &c.mti, &a, &b, 1);
            prngcore::normal_distribution<double> scaled(2.0, 3.0);
            EXPECT_EQ(scaled(h), 2.0 + 3.0 * a);
            EXPECT_EQ(scaled(h), 2.0 + 3.0 * b);
        }
}

TEST(Distributions, PoissonFillAndOneAtATimeEqualTheSamplers)
{
    for (uint64_t seed : kSeeds)
        for (double mean : kMeans)
            for (int n : kLengths) {
                SCOPED_TRACE(::testing::Message() << "seed " << seed << ", mean " << mean << ", n " << n);
                prngcore::mt64 g, h;
                Core c;
                started(seed, n % 313, g, c);
                h = g;
                std::vector<double> x(n), cx(n);
                prngcore::poisson_fill(g, mean, x);
                prngcore_poisson_fill(c.mt, &c.mti, mean, cx.data(), n);
                for (int i = 0; i < n; ++i)
                    ASSERT_TRUE(same(x[i], cx[i])) << i;
                EXPECT_EQ(text(g), text(c));

                prngcore::poisson_distribution<long long> p(mean);
                for (int i = 0; i < n; ++i) {
                    const long long want = x[i] == x[i] ? static_cast<long long>(x[i])
                                                        : std::numeric_limits<long long>::max();
                    ASSERT_EQ(p(h), want) << i;
                }
                EXPECT_EQ(h, g);
            }
}

// The direct method's run counter and the rejection method's tangents and
// exponentials have a kernel per instruction-set level: every level the
// processor has gives the one-at-a-time deviates.
TEST(Samplers, PoissonFillIsTheSameOnEveryLevel)
{
    for (int level = 0; prngcore_level_name(level) != nullptr; ++level) {
        if (!prngcore_level_supported(level))
            continue;
        for (double mean : {0.5, 3.5, 4.4, 12.0, 40.0, 1e6})
            for (int skip : {0, 1, 200, 311}) {
                SCOPED_TRACE(::testing::Message() << prngcore_level_name(level) << ", mean "
                                                  << mean << ", skip " << skip);
                prngcore::mt64 unused;
                Core fill, single;
                started(77, skip, unused, fill);
                single = fill;
                std::vector<double> x(2000);
                prngcore_poisson_fill_at(level, fill.mt, &fill.mti, mean, x.data(), 2000);
                for (int i = 0; i < 2000; ++i)
                    ASSERT_EQ(x[i], prngcore_poisson(single.mt, &single.mti, mean)) << i;
                EXPECT_EQ(text(fill), text(single));
            }
    }
}

// A radius draw of exactly 0, made the next draw by its untempered word at counter 0, gives the
// radius of the smallest positive draw, sqrt(-2 log(2^-53 (1 + 2^-52))), on every level, in a
// lane of its own beside ordinary pairs.
TEST(Samplers, AZeroRadiusDrawGivesAFiniteNormalOnEveryLevel)
{
    Core base;
    init_genrand64(5, base.mt, &base.mti);
    genrand64_int64(base.mt, &base.mti);
    base.mti = 0;
    base.mt[0] = untemper(0);
    const double smallest = 0x1.0000000000001p-53;
    const double radius = std::sqrt(-2.0 * prngcore_log(smallest));
    for (int level = 0; prngcore_level_name(level) != nullptr; ++level) {
        if (!prngcore_level_supported(level))
            continue;
        SCOPED_TRACE(prngcore_level_name(level));
        Core c = base;
        std::vector<double> x(9), y(9);
        prngcore_normal_pairs_at(level, c.mt, &c.mti, x.data(), y.data(), 9);
        EXPECT_EQ(c.mti, 18);
        Core angle = base;
        genrand64_int64(angle.mt, &angle.mti);
        const double v = genrand64_real1(angle.mt, &angle.mti);
        double s, co;
        prngcore_sincos(6.283185307179586 * v, &s, &co);
        EXPECT_TRUE(same(x[0], radius * co) && same(y[0], radius * s));
        for (int i = 0; i < 9; ++i)
            EXPECT_TRUE(std::isfinite(x[i]) && std::isfinite(y[i])) << i;
    }
}

// The scalar pair is the vector kernels' pair on every level, over enough pairs that some lanes
// take the accurate log, sine or cosine, and draws that cross blocks of the state.
TEST(Samplers, TheScalarPairIsEveryLevelsPair)
{
    constexpr int kPairs = 40000;
    for (int level = 0; prngcore_level_name(level) != nullptr; ++level) {
        if (!prngcore_level_supported(level))
            continue;
        SCOPED_TRACE(prngcore_level_name(level));
        Core fill, single;
        init_genrand64(314, fill.mt, &fill.mti);
        genrand64_int64(fill.mt, &fill.mti);
        single = fill;
        std::vector<double> x(kPairs), y(kPairs);
        prngcore_normal_pairs_at(level, fill.mt, &fill.mti, x.data(), y.data(), kPairs);
        for (int i = 0; i < kPairs; ++i) {
            double a, b;
            prngcore_normal_pair(single.mt, &single.mti, 0, 1, &a, &b);
            ASSERT_TRUE(same(a, x[i]) && same(b, y[i])) << i;
        }
        EXPECT_EQ(text(single), text(fill));
    }
    // The radius draw of 0 too.
    Core c, d;
    init_genrand64(5, c.mt, &c.mti);
    genrand64_int64(c.mt, &c.mti);
    c.mti = 0;
    c.mt[0] = untemper(0);
    d = c;
    double x, y, a, b;
    prngcore_normal_pairs(c.mt, &c.mti, &x, &y, 1);
    prngcore_normal_pair(d.mt, &d.mti, 0, 1, &a, &b);
    EXPECT_TRUE(same(a, x) && same(b, y));
    EXPECT_TRUE(std::isfinite(a));
}

struct NormalCase {
    double mean, stddev;
    int skip;
};

class NormalOneAtATime : public ::testing::TestWithParam<NormalCase> {};

// A sequence of one-at-a-time values is the fill's x[0], y[0], x[1], ..., each scaled, and leaves
// the fill's state; an odd count ends with a kept value, which the next draw returns.
TEST_P(NormalOneAtATime, IsTheFillFirstThenSecond)
{
    const NormalCase &p = GetParam();
    constexpr int kPairs = 1001;
    prngcore::mt64 g;
    Core c;
    started(99, p.skip, g, c);
    std::vector<double> x(kPairs), y(kPairs);
    prngcore_normal_pairs(c.mt, &c.mti, x.data(), y.data(), kPairs);
    prngcore::normal_distribution<double> d(p.mean, p.stddev);
    const auto scaled = [&p](double z) {
        return p.mean == 0 && p.stddev == 1 ? z : p.mean + p.stddev * z;
    };
    for (int i = 0; i < kPairs - 1; ++i) {
        ASSERT_TRUE(same(d(g), scaled(x[i]))) << i;
        ASSERT_TRUE(same(d(g), scaled(y[i]))) << i;
    }
    ASSERT_TRUE(same(d(g), scaled(x[kPairs - 1])));
    EXPECT_EQ(text(g), text(c));
    EXPECT_TRUE(same(d(g), scaled(y[kPairs - 1]))) << "the kept value, drawing nothing";
    EXPECT_EQ(text(g), text(c));
}

INSTANTIATE_TEST_SUITE_P(Scales, NormalOneAtATime,
                         ::testing::Values(NormalCase{0, 1, 0}, NormalCase{0, 1, 311},
                                           NormalCase{-0.0, 1, 7}, NormalCase{2, 3, 0},
                                           NormalCase{2, 3, 311}, NormalCase{-1e300, 1e-300, 1},
                                           NormalCase{0.1, 0.7, 200}));

std::string text(const prngcore::normal_distribution<double> &d)
{
    std::ostringstream os;
    os << d;
    return os.str();
}

// The kept value is state: operator== sees it, reset() forgets it, and the text carries it bit for
// bit in every rounding mode, so that a distribution read back goes on with the same values.
TEST(Distributions, NormalKeepsTheSecondValueAsState)
{
    prngcore::mt64 g(17);
    prngcore::normal_distribution<double> d(0.1, 0.3), fresh(0.1, 0.3);
    EXPECT_EQ(d, fresh);
    EXPECT_EQ(text(d), text(fresh));
    d(g);
    EXPECT_NE(d, fresh) << "a kept value";
    prngcore::normal_distribution<double> copy = d;
    EXPECT_EQ(copy, d);
    copy.reset();
    EXPECT_EQ(copy, fresh);
    for (int mode : {FE_TONEAREST, FE_UPWARD, FE_DOWNWARD, FE_TOWARDZERO}) {
        ASSERT_EQ(std::fesetround(mode), 0);
        std::istringstream is(text(d));
        prngcore::normal_distribution<double> read;
        is >> read;
        std::fesetround(FE_TONEAREST);
        ASSERT_TRUE(is) << mode;
        EXPECT_EQ(read, d) << mode;
        prngcore::mt64 h = g, h2 = g;
        prngcore::normal_distribution<double> again = d;
        EXPECT_TRUE(same(read(h), again(h2)));
        EXPECT_EQ(h, g) << "the kept value, not a new pair";
        EXPECT_TRUE(same(read(h), again(h2)));
    }
    prngcore::normal_distribution<double> e = d, f = d;
    const double kept = e(g);
    EXPECT_EQ(e, fresh) << "nothing kept after the second value";
    EXPECT_TRUE(same(f(g), kept));
    for (const char *bad : {"", "1 2", "1 2 2", "1 2 1", "1 x 0", "0.1 0.3 0"}) {
        std::istringstream is(bad);
        prngcore::normal_distribution<double> read = d;
        is >> read;
        EXPECT_TRUE(is.fail()) << bad;
        EXPECT_EQ(read, d) << bad;
    }
}

// Single draws and the distributions interleave as one stream.
TEST(Distributions, MixWithSingleDrawsInStep)
{
    prngcore::mt64 g(2026);
    Core c;
    init_genrand64(2026, c.mt, &c.mti);
    prngcore::poisson_distribution<int> p(40.0);
    for (int i = 0; i < 700; ++i) {
        ASSERT_EQ(g(), genrand64_int64(c.mt, &c.mti));
        ASSERT_EQ(p(g), static_cast<int>(prngcore_poisson(c.mt, &c.mti, 40.0)));
    }
    EXPECT_EQ(text(g), text(c));
}

}  // namespace
