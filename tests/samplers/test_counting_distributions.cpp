// The counting laws' C++ distributions (hypergeometric, logseries, zipf) against the C library:
// over mt64 the values and final state of the C fills, over std::mt19937_64 the `_of` functions
// of the engine's draws; the fills against single calls; refused parameters; stream operators.
#include <prngcore/counting_distributions.hpp>
#include <prngcore/prngcore.h>
#include <prngcore/samplers.h>

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <random>
#include <sstream>
#include <vector>

namespace {

using prngcore::mt64;

struct Core {
    uint64_t mt[PRNGCORE_STATE_WORDS];
    int mti;
};

Core core_of(mt64 &g)
{
    Core c;
    g.with_core_state([&](uint64_t *mt, int *mti) {
        std::copy(mt, mt + PRNGCORE_STATE_WORDS, c.mt);
        c.mti = *mti;
    });
    return c;
}

bool same_state(mt64 &g, const Core &c)
{
    const Core d = core_of(g);
    return std::equal(c.mt, c.mt + PRNGCORE_STATE_WORDS, d.mt) && c.mti == d.mti;
}

uint64_t next_of(void *g) { return (*static_cast<std::mt19937_64 *>(g))(); }

struct Case {
    int law;  // 0 hypergeometric, 1 logseries, 2 zipf
    double p[3];
};

const Case kCases[] = {
    {0, {20, 30, 15}},   {0, {100, 200, 45}}, {0, {5, 1000, 10}},     {0, {40, 60, 0}},
    {0, {0, 50, 10}},    {0, {7, 9, 16}},     {0, {1000, 2000, 1500}}, {0, {999999999, 999999999, 1000000000}},
    {0, {30, 999999999, 100000000}},
    {1, {0.5}},          {1, {0.0}},          {1, {0.999999}},        {1, {0x1.fffffffffffffp-1}},
    {2, {2.0}},          {2, {1.0000001}},    {2, {5.0}},             {2, {INFINITY}},
};

class Counting : public ::testing::TestWithParam<Case> {};

std::vector<int64_t> c_fill(const Case &c, Core &k, long n)
{
    std::vector<int64_t> x(n);
    const auto i = [](double v) { return static_cast<int64_t>(v); };
    if (c.law == 0)
        prngcore_hypergeometric_fill(k.mt, &k.mti, i(c.p[0]), i(c.p[1]), i(c.p[2]), x.data(), n);
    else if (c.law == 1)
        prngcore_logseries_fill(k.mt, &k.mti, c.p[0], x.data(), n);
    else
        prngcore_zipf_fill(k.mt, &k.mti, c.p[0], x.data(), n);
    return x;
}

int64_t c_single(const Case &c, Core &k)
{
    const auto i = [](double v) { return static_cast<int64_t>(v); };
    if (c.law == 0)
        return prngcore_hypergeometric(k.mt, &k.mti, i(c.p[0]), i(c.p[1]), i(c.p[2]));
    return c.law == 1 ? prngcore_logseries(k.mt, &k.mti, c.p[0]) : prngcore_zipf(k.mt, &k.mti, c.p[0]);
}

int64_t c_of(const Case &c, std::mt19937_64 &e)
{
    const auto i = [](double v) { return static_cast<int64_t>(v); };
    if (c.law == 0)
        return prngcore_hypergeometric_of(next_of, &e, i(c.p[0]), i(c.p[1]), i(c.p[2]));
    return c.law == 1 ? prngcore_logseries_of(next_of, &e, c.p[0]) : prngcore_zipf_of(next_of, &e, c.p[0]);
}

template <class G>
int64_t cpp_value(const Case &c, G &g)
{
    if (c.law == 0) {
        prngcore::hypergeometric_distribution<int64_t> d(static_cast<int64_t>(c.p[0]),
                                                          static_cast<int64_t>(c.p[1]),
                                                          static_cast<int64_t>(c.p[2]));
        return d(g);
    }
    if (c.law == 1)
        return prngcore::logseries_distribution<int64_t>(c.p[0])(g);
    return prngcore::zipf_distribution<int64_t>(c.p[0])(g);
}

TEST_P(Counting, CppOverMt64IsTheCFillAndItsSingleCalls)
{
    const Case &c = GetParam();
    for (int skip : {0, 1, 311}) {
        mt64 g(20260104);
        for (int i = 0; i < skip; ++i)
            g();
        Core fill = core_of(g), singles = fill;
        const long n = 2000;
        const std::vector<int64_t> x = c_fill(c, fill, n);
        for (long i = 0; i < n; ++i) {
            ASSERT_EQ(cpp_value(c, g), x[i]) << i;
            ASSERT_EQ(c_single(c, singles), x[i]) << i;
        }
        EXPECT_TRUE(same_state(g, fill));
        EXPECT_TRUE(std::equal(fill.mt, fill.mt + PRNGCORE_STATE_WORDS, singles.mt) &&
                    fill.mti == singles.mti);
    }
}

TEST_P(Counting, CppOverAnotherEngineIsTheOfFunctionOfItsDraws)
{
    const Case &c = GetParam();
    std::mt19937_64 a(7), b(7);
    for (int i = 0; i < 1000; ++i)
        ASSERT_EQ(cpp_value(c, a), c_of(c, b)) << i;
    EXPECT_EQ(a, b);
}

INSTANTIATE_TEST_SUITE_P(Laws, Counting, ::testing::ValuesIn(kCases));

TEST(CountingRefusals, OutsideTheirRangesGiveMinusOneWithoutDrawing)
{
    mt64 g(1);
    const Core before = core_of(g);
    Core k = before;
    EXPECT_EQ(prngcore_hypergeometric(k.mt, &k.mti, -1, 5, 1), -1);
    EXPECT_EQ(prngcore_hypergeometric(k.mt, &k.mti, 5, 5, 11), -1);
    EXPECT_EQ(prngcore_hypergeometric(k.mt, &k.mti, int64_t{1} << 31, 1, 1), -1);
    EXPECT_EQ(prngcore_logseries(k.mt, &k.mti, 1.0), -1);
    EXPECT_EQ(prngcore_logseries(k.mt, &k.mti, NAN), -1);
    EXPECT_EQ(prngcore_logseries(k.mt, &k.mti, -0.5), -1);
    EXPECT_EQ(prngcore_zipf(k.mt, &k.mti, 1.0), -1);
    EXPECT_EQ(prngcore_zipf(k.mt, &k.mti, NAN), -1);
    int64_t colors[2] = {5, -1}, x[2];
    EXPECT_EQ(prngcore_multivariate_hypergeometric_fill(k.mt, &k.mti, colors, 2, 1, PRNGCORE_MVHG_COUNT, x, 1), -1);
    EXPECT_TRUE(std::equal(before.mt, before.mt + PRNGCORE_STATE_WORDS, k.mt) && before.mti == k.mti);
}

TEST(CountingStreams, ParametersRoundTrip)
{
    prngcore::hypergeometric_distribution<> h(3, 4, 5), h2;
    std::stringstream s;
    s << h;
    s >> h2;
    EXPECT_EQ(h, h2);
    EXPECT_EQ(h.min(), 1);
    EXPECT_EQ(h.max(), 3);
    prngcore::zipf_distribution<> z(1.25), z2;
    std::stringstream t;
    t << z;
    t >> z2;
    EXPECT_EQ(z, z2);
    EXPECT_EQ(z2.a(), 1.25);
    prngcore::logseries_distribution<int> l(0.75);
    EXPECT_EQ(l.p(), 0.75);
    EXPECT_EQ(l.param(), prngcore::logseries_distribution<int>::param_type(0.75));
}

// The multivariate fills: each variate sums to nsample within the colours; 'marginals' is the
// successive hypergeometrics of the C function, value for value.
TEST(MultivariateHypergeometric, MarginalsAreSuccessiveHypergeometrics)
{
    const int64_t colors[4] = {50, 0, 120, 30};
    mt64 g(3);
    Core a = core_of(g), b = a;
    std::vector<int64_t> x(4 * 100);
    ASSERT_EQ(prngcore_multivariate_hypergeometric_fill(a.mt, &a.mti, colors, 4, 90, PRNGCORE_MVHG_MARGINALS, x.data(), 100), 0);
    for (int i = 0; i < 100; ++i) {
        int64_t rest = 200, left = 90;
        for (int j = 0; j < 4; ++j) {
            rest -= colors[j];
            const int64_t v = left == 0 ? 0 : prngcore_hypergeometric(b.mt, &b.mti, colors[j], rest, left);
            ASSERT_EQ(x[4 * i + j], v);
            left -= v;
        }
    }
    EXPECT_TRUE(std::equal(a.mt, a.mt + PRNGCORE_STATE_WORDS, b.mt) && a.mti == b.mti);
    for (int method : {PRNGCORE_MVHG_MARGINALS, PRNGCORE_MVHG_COUNT})
        for (int64_t nsample : {0, 1, 90, 150, 200}) {
            ASSERT_EQ(prngcore_multivariate_hypergeometric_fill(a.mt, &a.mti, colors, 4, nsample, method, x.data(), 100), 0);
            for (int i = 0; i < 100; ++i) {
                int64_t sum = 0;
                for (int j = 0; j < 4; ++j) {
                    ASSERT_GE(x[4 * i + j], 0);
                    ASSERT_LE(x[4 * i + j], colors[j]);
                    sum += x[4 * i + j];
                }
                ASSERT_EQ(sum, nsample);
            }
        }
}

}  // namespace
