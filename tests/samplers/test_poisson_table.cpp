// prngcore_poisson_table's tails, reached by choosing its first draw (the last unit of 2^64, or
// the first): the counts drawn there against the exact law conditioned on the tail, by a
// chi-square; the edges of its means; its fills and prngcore_poisson_each_fill against single calls.  The bulk of the law is test_generator_poisson.py's.
#include <prngcore/prngcore.h>
#include <prngcore/samplers.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <iterator>
#include <cstdint>
#include <map>
#include <random>
#include <vector>

namespace {

// The first draw given, the rest from a seeded std::mt19937_64.
struct Draws {
    uint64_t first;
    bool used = false;
    std::mt19937_64 rest;
    static uint64_t next(void *p)
    {
        auto &d = *static_cast<Draws *>(p);
        if (!d.used) {
            d.used = true;
            return d.first;
        }
        return d.rest();
    }
};

std::map<long, long> tail_counts(double mean, uint64_t first, int n)
{
    std::map<long, long> counts;
    std::mt19937_64 seeds(static_cast<uint64_t>(mean * 7) + first % 13);
    for (int i = 0; i < n; ++i) {
        Draws d{first, false, std::mt19937_64(seeds())};
        counts[static_cast<long>(prngcore_poisson_table_of(Draws::next, &d, mean))]++;
    }
    return counts;
}

// The chi-square of the counts beyond `edge` (above it, or below it where `up` is false) against
// p_k conditioned on them, in bins of at least 10 expected, over its degrees of freedom in
// standard deviations: (chi2 - df) / sqrt(2 df).
double tail_z(const std::map<long, long> &counts, long edge, bool up, double mean)
{
    // Weights relative to the count next to the edge, in long double.
    std::vector<long double> w;
    std::vector<long> observed;
    long total = 0;
    const long first = up ? edge + 1 : edge - 1;
    long double weight = 1.0L, sum = 0.0L;
    for (long k = first; up ? true : k >= 0; k += up ? 1 : -1) {
        if (weight < 1e-30L * sum)
            break;
        w.push_back(weight);
        sum += weight;
        const auto it = counts.find(k);
        observed.push_back(it == counts.end() ? 0 : it->second);
        total += observed.back();
        weight *= up ? static_cast<long double>(mean) / (k + 1) : k / static_cast<long double>(mean);
    }
    double chi2 = 0;
    int bins = 0;
    long double e = 0;
    long o = 0;
    for (size_t i = 0; i < w.size(); ++i) {
        e += total * w[i] / sum;
        o += observed[i];
        if (e >= 10 || i + 1 == w.size()) {
            chi2 += static_cast<double>((o - e) * (o - e) / e);
            ++bins;
            e = 0;
            o = 0;
        }
    }
    const int df = bins - 1;
    EXPECT_GE(df, 1);
    return (chi2 - df) / std::sqrt(2.0 * df);
}

struct TailCase {
    double mean;
    bool upper;
};

class Tail : public ::testing::TestWithParam<TailCase> {};

TEST_P(Tail, FollowsTheLawConditionedOnIt)
{
    const TailCase c = GetParam();
    const auto counts = tail_counts(c.mean, c.upper ? UINT64_MAX : 0, 100000);
    // The tail starts past the table's end, which the tail's rejected trials give (rarely):
    // every count lies beyond the table's mode side of it.
    const long edge = c.upper ? counts.begin()->first : counts.rbegin()->first;
    const double sd = std::sqrt(c.mean);
    if (c.upper)
        EXPECT_GT(edge, c.mean + 4 * sd) << "the tail begins within 4 sigma";
    else
        EXPECT_LT(edge, c.mean - 4 * sd) << "the tail begins within 4 sigma";
    EXPECT_LT(std::fabs(tail_z(counts, edge, c.upper, c.mean)), 6.0);
}

INSTANTIATE_TEST_SUITE_P(Means, Tail,
                         ::testing::Values(TailCase{0.5, true}, TailCase{3.5, true},
                                           TailCase{40, true}, TailCase{40, false},
                                           TailCase{1000, true}, TailCase{1000, false},
                                           TailCase{1e6, true}, TailCase{1e6, false}),
                         [](const auto &info) {
                             return std::to_string(static_cast<long>(info.param.mean * 10)) +
                                    (info.param.upper ? "_upper" : "_lower");
                         });

// A mean of 0 or far below 2^-64 has no tail that a draw can reach but by a trial of its exact
// probability; the last unit gives 0 with the next draw's trial.
TEST(PoissonTable, TinyMeansGiveZeroEvenAtTheLastUnit)
{
    for (double mean : {0.0, 1e-300, 4.9e-324}) {
        Draws d{UINT64_MAX, false, std::mt19937_64(3)};
        EXPECT_EQ(prngcore_poisson_table_of(Draws::next, &d, mean), 0.0) << mean;
    }
}

// The first unit at a mean whose table starts at 0 is the count 0.
TEST(PoissonTable, TheFirstUnitIsTheLeastCount)
{
    for (double mean : {1e-300, 0.5, 3.5, 12.0}) {
        Draws d{0, false, std::mt19937_64(3)};
        EXPECT_EQ(prngcore_poisson_table_of(Draws::next, &d, mean), 0.0) << mean;
    }
}

struct Core {
    uint64_t mt[PRNGCORE_STATE_WORDS];
    int mti;
    explicit Core(int skip)
    {
        init_genrand64(41, mt, &mti);
        for (int i = 0; i < skip; ++i)
            genrand64_int64(mt, &mti);
    }
    bool operator==(const Core &o) const
    {
        return mti == o.mti && std::equal(std::begin(mt), std::end(mt), std::begin(o.mt));
    }
};

bool same(const std::vector<double> &a, const std::vector<double> &b)
{
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (!(a[i] == b[i] || (a[i] != a[i] && b[i] != b[i])))
            return false;
    return true;
}

// The fills are their single calls in values, draws and state, about the blocks' ends, for
// means on both sides of each method's ends (and the means an array may hold but the
// Generator refuses: NaN, infinite, negative).
TEST(PoissonTable, FillsAreTheirSingleCalls)
{
    for (double mean : {0.0, 1e-300, 0.5, 3.5, 12.0, 1e6, 0x1p20 - 0.5, 0x1p20, 3e9, 1e18})
        for (long n : {1L, 2L, 255L, 256L, 257L, 511L, 512L, 513L, 1025L})
            for (int skip : {0, 1, 311}) {
                Core a(skip), b(skip);
                std::vector<double> x(n), y(n);
                prngcore_poisson_table_fill(a.mt, &a.mti, mean, x.data(), n);
                for (long i = 0; i < n; ++i)
                    y[i] = prngcore_poisson_table(b.mt, &b.mti, mean);
                EXPECT_TRUE(same(x, y) && a == b) << mean << " " << n << " " << skip;
            }
    const double kinds[] = {0.0, 1e-300, 0.5, 3.5, 9.99, 10.0, 40.0, 1000.0, 1e6, 1e15, -1.0,
                            NAN, HUGE_VAL};
    for (long n : {1L, 13L, 255L, 256L, 257L, 600L})
        for (int skip : {0, 1, 311}) {
            std::vector<double> means(n), x(n), y(n);
            for (long i = 0; i < n; ++i)
                means[i] = kinds[(i * 7 + skip) % std::size(kinds)];
            Core a(skip), b(skip);
            prngcore_poisson_each_fill(a.mt, &a.mti, means.data(), x.data(), n);
            for (long i = 0; i < n; ++i)
                y[i] = prngcore_poisson_each(b.mt, &b.mti, means[i]);
            EXPECT_TRUE(same(x, y) && a == b) << n << " " << skip;
        }
}

// Arrays whose means repeat, change and come back (a small mean around PTRS's, NaN, 0 and the
// infinite ones, about the blocks' ends): the fill, whose thread's constants follow the changes
// of mean, is its single calls.
TEST(PoissonEach, FillsOfRunsAndReturnsAreTheirSingleCalls)
{
    const std::vector<std::vector<double>> patterns = {
        {3.5, 3.5, 40.0, 3.5},          {3.5, NAN, 3.5, 0.0, 3.5, -1.0, 3.5, HUGE_VAL, 3.5},
        {9.99, 1e6, 9.99, 9.99, 2.25},  {0.5, 0.75, 0.5, 1e15, 1e15, 0.75, 0.5},
        {7.0, 7.0, 7.0, 7.0, 7.0, 12.0}};
    for (const auto &pattern : patterns)
        for (long n : {5L, 256L, 257L, 700L})
            for (int skip : {0, 311}) {
                std::vector<double> means(n), x(n), y(n);
                for (long i = 0; i < n; ++i)
                    means[i] = pattern[(i + skip) % pattern.size()];
                Core a(skip), b(skip);
                prngcore_poisson_each(a.mt, &a.mti, 40.0);
                prngcore_poisson_each(b.mt, &b.mti, 40.0);
                prngcore_poisson_each_fill(a.mt, &a.mti, means.data(), x.data(), n);
                for (long i = 0; i < n; ++i)
                    y[i] = prngcore_poisson_each(b.mt, &b.mti, means[i]);
                EXPECT_TRUE(same(x, y) && a == b) << pattern[0] << " " << n << " " << skip;
            }
}

// The per-deviate method's memo of p_k for a mean met again gives the values computed afresh:
// a fill of one mean against single calls each after a call of another mean (on a state of its
// own), which empties the thread's constants.
TEST(PoissonEach, TheMemoIsTheValuesComputedAfresh)
{
    for (double mean : {10.0, 12.0, 40.0, 1000.0, 30000.5, 65535.0}) {
        const long n = 3000;
        std::vector<double> means(n, mean), x(n), y(n);
        Core a(5), b(5), other(0);
        prngcore_poisson_each_fill(a.mt, &a.mti, means.data(), x.data(), n);
        for (long i = 0; i < n; ++i) {
            prngcore_poisson_each(other.mt, &other.mti, 7.75);
            y[i] = prngcore_poisson_each(b.mt, &b.mti, mean);
        }
        EXPECT_TRUE(same(x, y) && a == b) << mean;
    }
}

}  // namespace
