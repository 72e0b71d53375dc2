// binomial, geometric, negative_binomial and multinomial of <prngcore/samplers_discrete.h> and the
// C++ distributions of <prngcore/discrete_distributions.hpp>: each fill equals single calls in
// values, draws and final state; the `_of` forms over a caller's draws equal the state functions;
// the C++ distributions over mt64 equal the C functions and over std::mt19937_64 the `_of` forms;
// binomial's row gives the single calls' values on every level.
#include <samplers/internal/sampler_table.h>

#include <prngcore/discrete_distributions.hpp>
#include <prngcore/prngcore.h>
#include <prngcore/samplers.h>

#include "../shared/level_list.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <random>
#include <sstream>
#include <vector>

namespace {

// Runs the same generator state down two or more routes through a sampler and requires the doubles
// to match bit for bit and the states word for word. Plain copies of one Gen give each route the
// same start, and equal final states show that the routes consumed the same number of draws.
// Binomial's two callbacks let its `_of` form draw from either kind of generator, and as_int64
// turns the C functions' doubles into what the integer distributions return.
struct Gen {
    uint64_t mt[PRNGCORE_STATE_WORDS];
    int mti;
    bool operator==(const Gen &o) const { return mti == o.mti && std::memcmp(mt, o.mt, sizeof mt) == 0; }
};

// Seeding leaves the counter at the end of the 312-word block, so with skip 0 the first draw
// refills the state. With skip 311 one word is left, and the second draw made afterwards refills
// it.
Gen gen_at(int skip)
{
    Gen g;
    init_genrand64(20270104, g.mt, &g.mti);
    for (int i = 0; i < skip; ++i)
        genrand64_int64(g.mt, &g.mti);
    return g;
}

// memcmp tells 0.0 from -0.0 and accepts NaNs of equal bits, which == on doubles would not. The
// size test comes first so that memcmp stays within both arrays.
bool same_bits(const std::vector<double> &a, const std::vector<double> &b)
{
    return a.size() == b.size() && std::memcmp(a.data(), b.data(), a.size() * sizeof(double)) == 0;
}

uint64_t next_of_gen(void *g)
{
    Gen *s = static_cast<Gen *>(g);
    return genrand64_int64(s->mt, &s->mti);
}

struct Binomial {
    int64_t n;
    double p;
};

class BinomialCase : public ::testing::TestWithParam<Binomial> {};

// The rows mix the ends of the ranges with ordinary cases: n = 0, p = 0, 1 and -0.0, and n up to
// INT64_MAX. The rows 59 and 61 at p = 0.5 put n p at 29.5 and 30.5, and 2^62 at 1e-17 pairs a
// huge n with a mean of only about 46.
const Binomial kBinomial[] = {
    {0, 0.5},        {10, 0.0},       {10, 1.0},          {1, 0.5},         {10, 0.3},
    {29, 0.9},       {59, 0.5},       {61, 0.5},          {100, 0.3},       {150, 0.8},
    {1000, 0.97},    {1000000, 0.4},  {1000000000, 1e-6}, {int64_t{1} << 62, 1e-17},
    {int64_t{1} << 62, 0.5},          {INT64_MAX, 0.25},  {INT64_MAX, 1.0}, {5, -0.0},
};

TEST_P(BinomialCase, FillIsSingleCallsAndOfIsTheStateFunction)
{
    const Binomial c = GetParam();
    for (int skip : {0, 311})
        for (long n : {1L, 7L, 1000L, 5001L}) {
            // The copies are taken before the fill advances a, so all three routes start at the
            // same draw.
            Gen a = gen_at(skip), b = a, d = a;
            std::vector<double> x(n), y(n), z(n);
            prngcore_binomial_fill(a.mt, &a.mti, c.n, c.p, x.data(), n);
            for (long i = 0; i < n; ++i) {
                y[i] = prngcore_binomial(b.mt, &b.mti, c.n, c.p);
                z[i] = prngcore_binomial_of(next_of_gen, &d, c.n, c.p);
            }
            ASSERT_TRUE(same_bits(x, y)) << c.n << " " << c.p << " " << n;
            ASSERT_TRUE(same_bits(x, z));
            ASSERT_TRUE(a == b && a == d);
            // For n = INT64_MAX the bound converts to 2^63, since a double cannot hold 2^63 - 1. A
            // NaN fails the first comparison.
            for (double v : x)
                ASSERT_TRUE(v >= 0 && v <= static_cast<double>(c.n) && v == std::floor(v)) << v;
        }
}

// A double of 2^63 is out of int64_t's range and casting it is undefined, so it becomes INT64_MAX.
// A NaN compares false and goes the same way.
int64_t as_int64(double v) { return v < 0x1p63 ? static_cast<int64_t>(v) : INT64_MAX; }

uint64_t next_of_std(void *e) { return (*static_cast<std::mt19937_64 *>(e))(); }

TEST_P(BinomialCase, DistributionOverMt64IsTheCFunctionAndOverOthersTheOfForm)
{
    const Binomial c = GetParam();
    prngcore::mt64 g(99), h(99);
    prngcore::binomial_distribution<int64_t> d(c.n, c.p);
    std::mt19937_64 e(7), f(7);
    for (int i = 0; i < 2000; ++i) {
        // with_core_state lends the engine's own words and counter to the C function, so h
        // advances just as g does inside the distribution and the two can be compared after the
        // loop.
        const double v = h.with_core_state(
            [&](uint64_t *mt, int *mti) { return prngcore_binomial(mt, mti, c.n, c.p); });
        ASSERT_EQ(d(g), as_int64(v));
        ASSERT_EQ(d(e), as_int64(prngcore_binomial_of(next_of_std, &f, c.n, c.p)));
    }
    EXPECT_TRUE(g == h);
    EXPECT_TRUE(e == f);
    std::stringstream text;
    text << d;
    // Built with default parameters, so for a row that differs from them n and p must have come
    // through the text.
    prngcore::binomial_distribution<int64_t> read;
    text >> read;
    EXPECT_TRUE(read == d && read.t() == c.n);
}

INSTANTIATE_TEST_SUITE_P(Table, BinomialCase, ::testing::ValuesIn(kBinomial));

// BTRD's long fills (candidates a block at a time in each level's lanes, the far memo filled
// ahead and over arrays) against single calls, on every level the processor has.
class BinomialLevels : public ::testing::TestWithParam<Binomial> {};

const Binomial kBinomialLong[] = {
    {100, 0.3},      {1000, 0.3},        {1000, 0.97},           {1000000, 0.4},
    {1000000000, 0.01}, {int64_t{1} << 62, 0.5}, {INT64_MAX, 0.25},
};

TEST_P(BinomialLevels, RowOnEveryLevelIsSingleCalls)
{
    const Binomial c = GetParam();
    const prngcore::table::Sampler *row = nullptr;
    for (int r = 0; r < prngcore::table::kSamplerCount; ++r)
        if (std::strcmp(prngcore::table::kSamplers[r]->name, "binomial") == 0)
            row = prngcore::table::kSamplers[r];
    ASSERT_NE(row, nullptr);
    // A table row takes its parameters as doubles, so INT64_MAX arrives as 2^63. The values must
    // still be those of the single calls, which get the integer itself.
    const double p[3] = {static_cast<double>(c.n), c.p, 0.0};
    // 313 is one more than the 312 words of a state block, so even the shortest fill needs a
    // refill on the way.
    for (long n : {313L, 20011L, 120001L}) {
        Gen b = gen_at(5);
        std::vector<double> y(n);
        for (long i = 0; i < n; ++i)
            y[i] = prngcore_binomial(b.mt, &b.mti, c.n, c.p);
        for (const Level &l : all_levels()) {
            if (!prngcore_level_supported(l.level))
                continue;
            Gen a = gen_at(5);
            std::vector<double> x(n);
            row->fill_at(l.level, a.mt, &a.mti, p, x.data(), n);
            ASSERT_TRUE(same_bits(x, y)) << c.n << " " << c.p << " " << n << " " << l.name;
            ASSERT_TRUE(a == b) << l.name;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Table, BinomialLevels, ::testing::ValuesIn(kBinomialLong));

TEST(Binomial, RefusedParametersGiveNaNWithoutDrawing)
{
    // One row each for a negative n, p below 0, p above 1 and p NaN. The copy b is never drawn
    // from, so a == b at the end shows that neither call took a draw.
    for (auto [n, p] : {std::pair<int64_t, double>{-1, 0.5}, {5, -0.1}, {5, 1.5}, {5, NAN}}) {
        Gen a = gen_at(3), b = a;
        EXPECT_TRUE(std::isnan(prngcore_binomial(a.mt, &a.mti, n, p)));
        double x[3];
        prngcore_binomial_fill(a.mt, &a.mti, n, p, x, 3);
        EXPECT_TRUE(std::isnan(x[0]) && std::isnan(x[2]));
        EXPECT_TRUE(a == b);
    }
}

TEST(Geometric, FillIsSingleCallsOfIsTheFillAndTheDistributionIsTheCFunction)
{
    // The mean is 1/p, so 1e-300 and 5e-324 would call for values far beyond int64_t. The range
    // check below holds them to 2^63, which as_int64 then maps to INT64_MAX.
    for (double p : {1.0, 1 - 0x1p-40, 0.5, 0.1, 1e-3, 1e-12, 1e-300, 5e-324}) {
        Gen a = gen_at(311), b = a, d = a;
        std::vector<double> x(1001), y(1001), z(1001);
        std::vector<uint64_t> draws(1001);
        prngcore_geometric_fill(a.mt, &a.mti, p, x.data(), 1001);
        // Exactly one raw draw is stored per value. The later a == d therefore also fixes the
        // fill's use of the generator at one draw per value, for each p.
        for (auto &w : draws)
            w = genrand64_int64(d.mt, &d.mti);
        prngcore_geometric_of(draws.data(), p, z.data(), 1001);
        for (auto &v : y)
            v = prngcore_geometric(b.mt, &b.mti, p);
        ASSERT_TRUE(same_bits(x, y) && same_bits(x, z)) << p;
        ASSERT_TRUE(a == b && a == d);
        for (double v : x)
            ASSERT_TRUE(v >= 1 && v <= 0x1p63 && v == std::floor(v)) << v;
        prngcore::mt64 g(5), h(5);
        prngcore::geometric_distribution<int64_t> dist(p);
        std::mt19937_64 e(9), f(9);
        for (int i = 0; i < 500; ++i) {
            const double v = h.with_core_state([&](uint64_t *mt, int *mti) { return prngcore_geometric(mt, mti, p); });
            ASSERT_EQ(dist(g), as_int64(v));
            // The draw is taken from f by hand and passed to the `_of` form as an array of one, so
            // e == f at the end requires the distribution to take one engine draw per value too.
            const uint64_t w = f();
            double o;
            prngcore_geometric_of(&w, p, &o, 1);
            ASSERT_EQ(dist(e), as_int64(o));
        }
        EXPECT_TRUE(g == h && e == f);
    }
}

// The fill goes a block of 256 values at a time (the block's gammas, then its Poisson deviates):
// pieces of multiples of 256 give the whole fill, and a single value is a fill of one.
TEST(NegativeBinomial, FillIsBlocksOf256SingleIsAFillOfOneAndTheDistributionIsTheCFunction)
{
    for (const auto &np : {std::pair<double, double>{5.0, 0.5}, {0.5, 0.3}, {1e17, 0.5}, {2.5, 1.0}, {1e-3, 0.9}}) {
        const double n = np.first, p = np.second;  // not a structured binding: clang's lambdas refuse those
        Gen a = gen_at(1), b = a, c = a, d1 = a;
        std::vector<double> x(777), y(777);
        prngcore_negative_binomial_fill(a.mt, &a.mti, n, p, x.data(), 777);
        // 777 is 3 * 256 + 9, so the pieces are 256, 256, 256 and 9 long. Cutting elsewhere would
        // change which draws go to gammas and which to Poisson deviates, and the values with them.
        for (long at : {0L, 256L, 512L, 768L})
            prngcore_negative_binomial_fill(b.mt, &b.mti, n, p, y.data() + at, std::min(256L, 777 - at));
        ASSERT_TRUE(same_bits(x, y) && a == b) << n << " " << p;
        double one;
        prngcore_negative_binomial_fill(c.mt, &c.mti, n, p, &one, 1);
        const double single = prngcore_negative_binomial(d1.mt, &d1.mti, n, p);
        ASSERT_TRUE(same_bits(std::vector<double>{one}, std::vector<double>{single}) && c == d1) << n << " " << p;
        prngcore::mt64 g(5), h(5);
        prngcore::negative_binomial_distribution<int64_t> d(n, p);
        for (int i = 0; i < 300; ++i) {
            const double v = h.with_core_state(
                [&](uint64_t *mt, int *mti) { return prngcore_negative_binomial(mt, mti, n, p); });
            ASSERT_EQ(d(g), as_int64(v));
        }
        EXPECT_TRUE(g == h);
    }
}

TEST(Multinomial, VectorsAreThoseOfOneVectorFillsAndSumToN)
{
    // The zero sits between positive entries, so a category that must stay empty is followed by
    // others that still have to share out the remainder.
    const std::vector<double> pvals = {0.2, 0.0, 0.3, 0.1, 0.4};
    for (int64_t n : {int64_t{0}, int64_t{1}, int64_t{17}, int64_t{100000}, INT64_MAX / 2}) {
        Gen a = gen_at(5), b = a;
        const long count = 333, k = static_cast<long>(pvals.size());
        // Vector v occupies the k counts from v * k on, which is why the one-vector fills below
        // write at y.data() + v * k.
        std::vector<int64_t> x(count * k), y(count * k);
        prngcore_multinomial_fill(a.mt, &a.mti, n, pvals.data(), k, x.data(), count);
        for (long v = 0; v < count; ++v)
            prngcore_multinomial_fill(b.mt, &b.mti, n, pvals.data(), k, y.data() + v * k, 1);
        ASSERT_EQ(x, y);
        ASSERT_TRUE(a == b);
        for (long v = 0; v < count; ++v) {
            int64_t sum = 0;
            for (long j = 0; j < k; ++j) {
                ASSERT_GE(x[v * k + j], 0);
                // The largest n is INT64_MAX / 2, so a correct total fits in int64_t with room to
                // spare.
                sum += x[v * k + j];
            }
            ASSERT_EQ(sum, n);
            ASSERT_EQ(x[v * k + 1], 0);  // p = 0
        }
    }
}

}  // namespace
