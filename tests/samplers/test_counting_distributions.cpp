// The counting laws' C++ distributions (hypergeometric, logseries, zipf) against the C library:
// over mt64 the values and final state of the C fills, over std::mt19937_64 the `_of` functions
// of the engine's draws; the fills against single calls; refused parameters; stream operators.
#include <prngcore/counting_distributions.hpp>
#include <prngcore/prngcore.h>
#include <prngcore/samplers.h>

#include <internal/counting.h>

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <random>
#include <sstream>
#include <vector>

namespace {

using prngcore::mt64;

// A copy of a generator's state words and position in the form the C functions take, so that C
// calls can start from an engine's state without moving the engine itself.
struct Core {
    uint64_t mt[PRNGCORE_STATE_WORDS];
    int mti;
};

// Takes g by non-const reference because with_core_state hands the callback mutable pointers; the
// callback only reads them, so g stays at the same draw.
Core core_of(mt64 &g)
{
    Core c;
    g.with_core_state([&](uint64_t *mt, int *mti) {
        std::copy(mt, mt + PRNGCORE_STATE_WORDS, c.mt);
        c.mti = *mti;
    });
    return c;
}

// The position counts as well as the words: two generators can hold the same words and still
// differ in how many of them are used up.
bool same_state(mt64 &g, const Core &c)
{
    const Core d = core_of(g);
    return std::equal(c.mt, c.mt + PRNGCORE_STATE_WORDS, d.mt) && c.mti == d.mti;
}

// The draw callback handed to the `_of` functions: g must point to a std::mt19937_64, which each
// call advances by one draw.
uint64_t next_of(void *g) { return (*static_cast<std::mt19937_64 *>(g))(); }

struct Case {
    int law;  // 0 hypergeometric, 1 logseries, 2 zipf
    // Law 0 reads all three, the other laws p[0] alone. The integers used here are exact as
    // doubles, so casting them back to int64_t loses nothing.
    double p[3];
};

// Besides ordinary parameters these hold the edges: a sample of 0, no items of the first kind, the
// whole urn (7 + 9 = 16, so the value must be 7), the largest double below 1, and an infinite
// exponent.
const Case kCases[] = {
    {0, {20, 30, 15}},   {0, {100, 200, 45}}, {0, {5, 1000, 10}},     {0, {40, 60, 0}},
    {0, {0, 50, 10}},    {0, {7, 9, 16}},     {0, {1000, 2000, 1500}}, {0, {999999999, 999999999, 1000000000}},
    {0, {30, 999999999, 100000000}},
    {1, {0.5}},          {1, {0.0}},          {1, {0.999999}},        {1, {0x1.fffffffffffffp-1}},
    {2, {2.0}},          {2, {1.0000001}},    {2, {5.0}},             {2, {INFINITY}},
};

class Counting : public ::testing::TestWithParam<Case> {};

// Leaves k advanced past the fill, so the caller can compare final states as well as values. The
// casts run for law 0 only: zipf's INFINITY has no int64_t value, and converting it would be
// undefined.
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

// One value from k, which moves on by the draws it took; n calls in a row must reproduce c_fill's
// n values.
int64_t c_single(const Case &c, Core &k)
{
    const auto i = [](double v) { return static_cast<int64_t>(v); };
    if (c.law == 0)
        return prngcore_hypergeometric(k.mt, &k.mti, i(c.p[0]), i(c.p[1]), i(c.p[2]));
    return c.law == 1 ? prngcore_logseries(k.mt, &k.mti, c.p[0]) : prngcore_zipf(k.mt, &k.mti, c.p[0]);
}

// The same laws as c_single, fed by e through next_of instead of by a C state.
int64_t c_of(const Case &c, std::mt19937_64 &e)
{
    const auto i = [](double v) { return static_cast<int64_t>(v); };
    if (c.law == 0)
        return prngcore_hypergeometric_of(next_of, &e, i(c.p[0]), i(c.p[1]), i(c.p[2]));
    return c.law == 1 ? prngcore_logseries_of(next_of, &e, c.p[0]) : prngcore_zipf_of(next_of, &e, c.p[0]);
}

// Builds a new distribution for every value, so no distribution object carries anything from one
// value to the next.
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

// Three copies of one stream run side by side: the fill on its own core, the single C calls on a
// second, and the C++ distribution on g.
TEST_P(Counting, CppOverMt64IsTheCFillAndItsSingleCalls)
{
    const Case &c = GetParam();
    // 311 draws leave one word of the generator's block of 312, so the values that follow run
    // across a refill.
    for (int skip : {0, 1, 311}) {
        mt64 g(20260104);
        for (int i = 0; i < skip; ++i)
            g();
        // Both copies must be taken before c_fill advances the first and before the loop advances
        // g.
        Core fill = core_of(g), singles = fill;
        const long n = 2000;
        const std::vector<int64_t> x = c_fill(c, fill, n);
        for (long i = 0; i < n; ++i) {
            ASSERT_EQ(cpp_value(c, g), x[i]) << i;
            ASSERT_EQ(c_single(c, singles), x[i]) << i;
        }
        // Equal values alone would miss a surplus draw at the end; equal states do not.
        EXPECT_TRUE(same_state(g, fill));
        EXPECT_TRUE(std::equal(fill.mt, fill.mt + PRNGCORE_STATE_WORDS, singles.mt) &&
                    fill.mti == singles.mti);
    }
}

// Two engines with one seed: a goes through the C++ distribution, b through the C function's
// callback. Their equality at the end shows that both took the same number of draws.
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
    // 11 items from an urn of 5 + 5.
    EXPECT_EQ(prngcore_hypergeometric(k.mt, &k.mti, 5, 5, 11), -1);
    EXPECT_EQ(prngcore_hypergeometric(k.mt, &k.mti, int64_t{1} << 31, 1, 1), -1);
    EXPECT_EQ(prngcore_logseries(k.mt, &k.mti, 1.0), -1);
    // Every ordered comparison with a NaN is false, so a check that only looked for p >= 1 or p <
    // 0 would let it pass.
    EXPECT_EQ(prngcore_logseries(k.mt, &k.mti, NAN), -1);
    EXPECT_EQ(prngcore_logseries(k.mt, &k.mti, -0.5), -1);
    EXPECT_EQ(prngcore_zipf(k.mt, &k.mti, 1.0), -1);
    EXPECT_EQ(prngcore_zipf(k.mt, &k.mti, NAN), -1);
    int64_t colors[2] = {5, -1}, x[2];
    EXPECT_EQ(prngcore_multivariate_hypergeometric_fill(k.mt, &k.mti, colors, 2, 1, PRNGCORE_MVHG_COUNT, x, 1), -1);
    // All the calls above share k, so this one comparison shows that none of them drew.
    EXPECT_TRUE(std::equal(before.mt, before.mt + PRNGCORE_STATE_WORDS, k.mt) && before.mti == k.mti);
}

TEST(CountingStreams, ParametersRoundTrip)
{
    prngcore::hypergeometric_distribution<> h(3, 4, 5), h2;
    std::stringstream s;
    s << h;
    s >> h2;
    EXPECT_EQ(h, h2);
    // The least value is the sample beyond the second kind, 5 - 4 = 1; the greatest is the whole
    // first kind, 3, as it is smaller than the sample.
    EXPECT_EQ(h.min(), 1);
    EXPECT_EQ(h.max(), 3);
    prngcore::zipf_distribution<> z(1.25), z2;
    std::stringstream t;
    t << z;
    t >> z2;
    EXPECT_EQ(z, z2);
    // 1.25 is exact in binary, so this equality depends on the streaming alone and not on a
    // rounded literal.
    EXPECT_EQ(z2.a(), 1.25);
    prngcore::logseries_distribution<int> l(0.75);
    EXPECT_EQ(l.p(), 0.75);
    EXPECT_EQ(l.param(), prngcore::logseries_distribution<int>::param_type(0.75));
}

// The multivariate fills: each variate sums to nsample within the colours; 'marginals' is the
// successive hypergeometrics of the C function, value for value, whatever the memo of setups
// holds (few variates: a memo of few entries; large urns: thousands of triples, far candidates;
// beyond its 16384 entries).
struct MarginalsCase {
    std::vector<int64_t> colors;
    int64_t nsample;
    // Variates in the fill; each takes colors.size() consecutive places in the output.
    long n;
};

// GoogleTest finds this by argument-dependent lookup and uses it to show the parameter.
void PrintTo(const MarginalsCase &c, std::ostream *os)
{
    *os << c.colors.size() << " colours from " << c.colors[0] << ", nsample " << c.nsample << ", " << c.n
        << " variates";
}

class MarginalsAreSuccessive : public ::testing::TestWithParam<MarginalsCase> {};

// Rebuilds the fill from single hypergeometric calls on a second copy of the state. For colours
// {5, 10, 15} and nsample 10 the first call is (5, 25, 10); if it gives 2, the next is (10, 15,
// 8); if that gives 3, the last is (15, 0, 5), which can only give 5.
TEST_P(MarginalsAreSuccessive, ValueForValueAndState)
{
    const MarginalsCase &c = GetParam();
    const long k = static_cast<long>(c.colors.size());
    int64_t total = 0;
    for (int64_t v : c.colors)
        total += v;
    mt64 g(3);
    Core a = core_of(g), b = a;
    std::vector<int64_t> x(static_cast<size_t>(k * c.n));
    ASSERT_EQ(prngcore_multivariate_hypergeometric_fill(a.mt, &a.mti, c.colors.data(), k, c.nsample,
                                                        PRNGCORE_MVHG_MARGINALS, x.data(), c.n), 0);
    for (long i = 0; i < c.n; ++i) {
        int64_t rest = total, left = c.nsample;
        for (long j = 0; j < k; ++j) {
            // Taken off before the call, so that rest counts only the colours after j.
            rest -= c.colors[j];
            // Once nothing is left to sample, 0 is expected without a call, so the reference draws
            // nothing for the remaining colours and the final state holds the fill to the same.
            const int64_t v = left == 0 ? 0 : prngcore_hypergeometric(b.mt, &b.mti, c.colors[j], rest, left);
            ASSERT_EQ(x[k * i + j], v) << "variate " << i << " colour " << j;
            left -= v;
        }
    }
    EXPECT_TRUE(std::equal(a.mt, a.mt + PRNGCORE_STATE_WORDS, b.mt) && a.mti == b.mti);
}

INSTANTIATE_TEST_SUITE_P(
    Urns, MarginalsAreSuccessive,
    ::testing::Values(MarginalsCase{{50, 0, 120, 30}, 90, 100}, MarginalsCase{{5, 10, 15}, 10, 3000},
                      MarginalsCase{std::vector<int64_t>(10, 100), 300, 2000},
                      MarginalsCase{std::vector<int64_t>(10, 100), 300, 3},
                      MarginalsCase{std::vector<int64_t>(5, 1000000), 100000, 3000},
                      MarginalsCase{std::vector<int64_t>(5, 1000000), 100000, 40},
                      MarginalsCase{{300000000, 1, 500000000, 7, 199999990}, 400000000, 500},
                      // more triples than the memo holds: the rest set up afresh
                      MarginalsCase{std::vector<int64_t>(9, 100000000), 400000000, 10000}));

TEST(MultivariateHypergeometric, VariatesSumToNsample)
{
    const int64_t colors[4] = {50, 0, 120, 30};
    mt64 g(3);
    Core a = core_of(g);
    std::vector<int64_t> x(4 * 100);
    for (int method : {PRNGCORE_MVHG_MARGINALS, PRNGCORE_MVHG_COUNT})
        for (int64_t nsample : {0, 1, 90, 150, 200}) {
            // The state runs on from one combination to the next, so each sees fresh draws. With
            // nsample 200, the whole urn, the checks below leave only the colours' own counts.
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

// The ratio of uniforms' far test by bounds (on log u, and on the log1p near their series)
// against the plain one: every log1p_step, the ratio, 2 log(u) <= it; u on the grid of 1 - unit
// around exp(ratio / 2), where the bounds cannot decide, and beyond.
struct FarCase {
    int64_t good, bad, sample;
};

void PrintTo(const FarCase &c, std::ostream *os)
{
    *os << "(" << c.good << ", " << c.bad << ", " << c.sample << ")";
}

class FarTestByBounds : public ::testing::TestWithParam<FarCase> {};

TEST_P(FarTestByBounds, SameAnswerAsTheLogarithms)
{
    namespace counting = prngcore::counting;
    const FarCase &c = GetParam();
    const counting::Hypergeometric h = counting::hypergeometric_setup(c.good, c.bad, c.sample);
    // The far test belongs to this method, so an urn set up for another one would make the case
    // meaningless.
    ASSERT_EQ(h.method, counting::Hypergeometric::ratio_of_uniforms);
    long taken = 0, refused = 0, checked = 0;
    // k within 12 widths of the mode, where u can pass.
    const int64_t reach = 12 * static_cast<int64_t>(h.s), from = h.mode > reach ? h.mode - reach : 0,
                  to = h.hi - h.mode > reach ? h.mode + reach : h.hi;
    // The stride keeps this to at most 4000 values of k: a span of 3999 visits each one, a span of
    // 10000 steps by 3 and visits 3334.
    for (int64_t k = from; k <= to; k += 1 + (to - from) / 4000) {
        if (counting::near_mode(h, k))
            continue;
        const double d = static_cast<double>(k - h.mode);
        // Holds the four arguments first, then their log1p_step values in place, which is what
        // hypergeometric_log_ratio takes.
        double l1[4];
        counting::hypergeometric_log1p_args(h, d, l1);
        for (double &y : l1)
            y = counting::log1p_step(y);
        const double r = counting::hypergeometric_log_ratio(h, d, l1);
        // 2 log(u) <= r turns at u = exp(r / 2); scaled by 2^53 this is the turning point's place
        // on the grid. For r = -2 it is 2^53 / e, about 3.3e15.
        const double at = prngcore_exp(0.5 * r) * 0x1p53;
        for (double step : {-64.0, -3.0, -2.0, -1.0, 0.0, 1.0, 2.0, 3.0, 64.0}) {
            const double grid = __builtin_floor(at) + step;
            // Keeps u within [2^-53, 1], so the logarithm never sees 0; a positive r puts the
            // turning point above 1, where only steps that fall back to 1 or below count.
            if (!(grid >= 1.0 && grid <= 0x1p53))
                continue;
            const double u = grid * 0x1p-53;
            const bool plain = 2.0 * prngcore_log(u) <= r;
            ASSERT_EQ(counting::hypergeometric_far_taken(h, d, u), plain) << "k " << k << " u " << u;
            ASSERT_EQ(counting::twice_log_at_most(u, counting::TwiceLogBounds(u), r), plain);
            (plain ? taken : refused) += 1;
            ++checked;
        }
    }
    // Without both answers among the checks, a test that always said the same could pass.
    EXPECT_GT(taken, 0);
    EXPECT_GT(refused, 0);
    EXPECT_GT(checked, 100);
}

INSTANTIATE_TEST_SUITE_P(Urns, FarTestByBounds,
                         ::testing::Values(FarCase{1000000, 4000000, 100000}, FarCase{1000000, 3000000, 80000},
                                           FarCase{100, 900, 300}, FarCase{200, 300, 250},
                                           FarCase{300, 700, 120}, FarCase{400000000, 500000000, 400000000},
                                           FarCase{999999999, 999999999, 999999999}));

// 2 log(u) <= r by the bounds on log u at the ends of (0, 1] and around r = 2 log(u) rounded.
TEST(FarTestByBounds, TwiceLogAtMostAtTheEnds)
{
    namespace counting = prngcore::counting;
    mt64 g(11);
    std::vector<double> us = {0x1p-53, 0x1p-52, 3 * 0x1p-53, 0.5, 0.5 + 0x1p-53, 1.0 - 0x1p-53, 1.0};
    for (int i = 0; i < 2000; ++i)
        us.push_back(1.0 - counting::unit(g()));
    // Doubles in [1/2, 1) lie 2^-53 apart, so these are exactly the 4096 doubles next below 1.
    for (int j = 1; j <= 4096; ++j)  // near 1, where the bounds close in on log u
        us.push_back(1.0 - j * 0x1p-53);
    for (double u : us) {
        // Doubling is exact here, so l2 carries only the logarithm's own rounding.
        const double l2 = 2.0 * prngcore_log(u);
        const counting::TwiceLogBounds lu(u);
        // The strict order demands a gap even at u = 1, where log u is exactly 0.
        ASSERT_LT(lu.below, lu.above);
        // At r = l2 the answer must be yes, one double lower no, one higher yes; for u = 1 those
        // neighbours are the smallest subnormals on either side of 0. The values at and just below
        // the bounds try the edges of the undecided interval, and 1e-9 to each side a wider miss.
        for (double r : {l2, __builtin_nextafter(l2, -1e300), __builtin_nextafter(l2, 1e300), lu.above,
                         lu.below, __builtin_nextafter(lu.below, -1e300), l2 - 1e-9, l2 + 1e-9})
            ASSERT_EQ(counting::twice_log_at_most(u, lu, r), l2 <= r) << "u " << u << " r " << r;
    }
}

}  // namespace
