// The fills on threads against one call on one thread, value for value and state for state:
// through the slicing on every instruction-set level with slices short enough to start every
// thread asked for, and through the C interface at its own slice lengths.
#include <prngcore/parallel.h>
#include <prngcore/prngcore.h>
#include <prngcore/samplers.h>

#include <gtest/gtest.h>

#include "level_list.h"
#include <parallel/internal/slices.h>

#include <array>
#include <cstdint>
#include <string>
#include <vector>

// Defined in consumer_c.c, which is compiled as C, so the C linkage here is what lets the names
// match at link time. The linker does not compare parameter types, so both declarations must
// change together.
extern "C" int c_real1n_threads(uint64_t seed, double *out, long n, int threads);

namespace {

using prngcore_parallel::fill_on_threads;
using prngcore_parallel::kMinSliceExponentials;
using prngcore_parallel::kMinSlicePairs;
using prngcore_parallel::kMinSliceValues;

struct Gen {
    std::array<uint64_t, PRNGCORE_STATE_WORDS> mt{};
    int mti = PRNGCORE_UNSEEDED;
    // Compares every state word and the counter, so two states that would go on to give the same
    // draws but are stored differently count as unequal.
    bool operator==(const Gen &) const = default;
};

// A seeded generator with its counter at `counter`: 313 is never seeded, and seeds itself.
Gen gen_at(int counter)
{
    Gen g;
    init_genrand64(20261225, g.mt.data(), &g.mti);
    // One draw more than the state has words, so the block is one made by refills rather than the
    // seeded words, whatever counter is then set.
    for (int i = 0; i < PRNGCORE_STATE_WORDS + 1; ++i)
        genrand64_int64(g.mt.data(), &g.mti);
    g.mti = counter;
    return g;
}

const int kThreads[] = {1, 2, 3, 8};
// With 312 words to a block, 0 leaves the whole block unread, 311 leaves one word, and 312 leaves
// none, so the first draw refills.
const int kCounters[] = {0, 5, 311, 312, PRNGCORE_UNSEEDED};
// Around one and several blocks of 312 words, so that refills fall inside slices and on their
// edges; 8 * 312 + 5 leaves eight slices of uneven length.
const long kLengths[] = {0, 1, 2, 3, 7, 311, 312, 313, 624, 625, 1000, 8 * 312 + 5};

// The fills by level, each as fill(level, gen, outputs, first, count) over output arrays of
// n values (two for the normal pairs) and draws per value.
struct Kind {
    const char *name;
    int outputs;
    // Value i of a fill begins i * draws_per_value draws after the start: a slice from normal pair
    // 312 starts 624 draws in. A wrong count here would start later slices at the wrong place in
    // the stream.
    uint64_t draws_per_value;
    // Both first and count are in values, not draws, and the same offset applies to each output
    // array. A fill must write only [first, first + count), since other slices of the same arrays
    // may be written at the same time.
    void (*fill)(int level, uint64_t *mt, int *mti, std::vector<uint64_t> *out, long first, long count);
};

double *doubles(std::vector<uint64_t> &v, long first) { return reinterpret_cast<double *>(v.data() + first); }

// The lambdas capture nothing, which is what lets them convert to the plain function pointer in
// Kind.
const Kind kKinds[] = {
    {"int64n", 1, 1,
     [](int level, uint64_t *mt, int *mti, std::vector<uint64_t> *out, long first, long count) {
         genrand64_int64n_at(level, mt, mti, out[0].data() + first, count);
     }},
    {"real1n", 1, 1,
     [](int level, uint64_t *mt, int *mti, std::vector<uint64_t> *out, long first, long count) {
         genrand64_real1n_at(level, mt, mti, doubles(out[0], first), count);
     }},
    {"normal_pairs", 2, 2,
     [](int level, uint64_t *mt, int *mti, std::vector<uint64_t> *out, long first, long count) {
         prngcore_normal_pairs_at(level, mt, mti, doubles(out[0], first), doubles(out[1], first), count);
     }},
    {"exponential_fill", 1, 1,
     [](int level, uint64_t *mt, int *mti, std::vector<uint64_t> *out, long first, long count) {
         prngcore_exponential_fill_at(level, mt, mti, doubles(out[0], first), count);
     }},
};

class SlicesOnLevel : public ::testing::TestWithParam<Level> {
protected:
    // Skipping in SetUp keeps the test body from running, so no kernel executes instructions the
    // processor lacks.
    void SetUp() override
    {
        if (!prngcore_level_supported(GetParam().level))
            GTEST_SKIP() << "this processor lacks " << GetParam().name;
    }
};

INSTANTIATE_TEST_SUITE_P(Levels, SlicesOnLevel, ::testing::ValuesIn(all_levels()),
                         [](const auto &info) { return std::string(info.param.name); });

// Slices of one value on: every thread asked for starts whenever n allows.
TEST_P(SlicesOnLevel, EveryThreadCountGivesOneThreadsValuesAndState)
{
    const int level = GetParam().level;
    for (const Kind &kind : kKinds)
        for (int counter : kCounters)
            for (long n : kLengths) {
                Gen one = gen_at(counter);
                // One element more than n, preset to 7: a threaded fill that writes past its end
                // changes the last element and fails the comparison. It also keeps the arrays
                // non-empty at n = 0. Fills with one output leave the second vector alone.
                std::vector<uint64_t> expected[2] = {std::vector<uint64_t>(n + 1, 7), std::vector<uint64_t>(n + 1, 7)};
                kind.fill(level, one.mt.data(), &one.mti, expected, 0, n);
                for (int threads : kThreads) {
                    SCOPED_TRACE(std::string(kind.name) + " from counter " + std::to_string(counter) + ", n = " +
                                 std::to_string(n) + " on " + std::to_string(threads) + " threads");
                    Gen many = gen_at(counter);
                    std::vector<uint64_t> got[2] = {std::vector<uint64_t>(n + 1, 7), std::vector<uint64_t>(n + 1, 7)};
                    // A minimum slice of 1 lets even n = 2 be split. The callback gets the state
                    // and counter to draw from for its slice, and must use those rather than many,
                    // which it could also reach by reference.
                    const int rc = fill_on_threads(many.mt.data(), &many.mti, n, threads, 1, kind.draws_per_value,
                                                   [&](uint64_t *mt, int *mti, long first, long count) {
                                                       kind.fill(level, mt, mti, got, first, count);
                                                   });
                    EXPECT_EQ(rc, 0);
                    // The outputs are held as 64-bit words, so doubles are compared bit for bit:
                    // 0.0 and -0.0 would differ, and equal NaN patterns would match.
                    for (int k = 0; k < kind.outputs; ++k)
                        EXPECT_EQ(got[k], expected[k]) << "output " << k;
                    EXPECT_TRUE(many == one) << "the final state differs";
                }
            }
}

// Asked for more threads than a fill starts (kMostThreads), with slices of one value.
TEST(Slices, AThousandThreadsAndMoreGiveOneThreadsValues)
{
    const long n = 5000;
    // many is copied before either generator draws, so both fills start from the same state.
    Gen one = gen_at(100), many = one;
    std::vector<uint64_t> expected(n), got(n);
    genrand64_int64n(one.mt.data(), &one.mti, expected.data(), n);
    const int rc = fill_on_threads(many.mt.data(), &many.mti, n, 2147483647, 1, 1,
                                   [&](uint64_t *mt, int *mti, long first, long count) {
                                       genrand64_int64n(mt, mti, got.data() + first, count);
                                   });
    EXPECT_EQ(rc, 0);
    EXPECT_TRUE(got == expected);
    EXPECT_TRUE(many == one);
}

// The C interface's own slice lengths: just below and at the length that starts a second and a
// third thread, and far past it on 8 threads.
struct Case {
    const char *name;
    long n;
    int threads;
};

// Only the TEST_P below uses this fixture. The plain tests named Interface form a separate suite,
// as the parameterised one is registered as Lengths/Interface.
class Interface : public ::testing::TestWithParam<Case> {};

// The first case asks for 8 threads, but 2 * kMinSliceValues - 1 values cannot make two slices of
// the minimum length. The last leaves two values over after three minimum slices.
const Case kValueCases[] = {
    {"below_two_slices", 2 * kMinSliceValues - 1, 8},
    {"two_slices", 2 * kMinSliceValues, 8},
    {"three_uneven_slices", 3 * kMinSliceValues + 2, 3},
};

INSTANTIATE_TEST_SUITE_P(Lengths, Interface, ::testing::ValuesIn(kValueCases),
                         [](const auto &info) { return std::string(info.param.name); });

TEST_P(Interface, Int64nAndReal1nGiveOneThreadsValuesAndState)
{
    const auto [name, n, threads] = GetParam();
    Gen one = gen_at(17), many = one;
    std::vector<uint64_t> expected(n), got(n);
    genrand64_int64n(one.mt.data(), &one.mti, expected.data(), n);
    ASSERT_EQ(prngcore_int64n_threads(many.mt.data(), &many.mti, got.data(), n, threads), 0);
    EXPECT_TRUE(got == expected);
    EXPECT_TRUE(many == one);

    // This fill carries on from the states the integer fill left, so it also shows that a threaded
    // fill's final state can be drawn from further.
    std::vector<double> u(n), w(n);
    genrand64_real1n(one.mt.data(), &one.mti, u.data(), n);
    ASSERT_EQ(prngcore_real1n_threads(many.mt.data(), &many.mti, w.data(), n, threads), 0);
    EXPECT_TRUE(w == u);
    EXPECT_TRUE(many == one);
}

TEST(Interface, NormalPairsGiveOneThreadsValuesAndState)
{
    for (long n : {2 * kMinSlicePairs - 1, 3 * kMinSlicePairs + 2, 8 * kMinSlicePairs + 7}) {
        // Counter 311 leaves one word in the block, so the first pair takes its two draws from
        // either side of a refill.
        Gen one = gen_at(311), many = one;
        std::vector<double> x(n), y(n), xt(n), yt(n);
        prngcore_normal_pairs(one.mt.data(), &one.mti, x.data(), y.data(), n);
        ASSERT_EQ(prngcore_normal_pairs_threads(many.mt.data(), &many.mti, xt.data(), yt.data(), n, 8), 0);
        EXPECT_TRUE(xt == x && yt == y) << "n = " << n;
        EXPECT_TRUE(many == one) << "n = " << n;
    }
}

TEST(Interface, ExponentialsGiveOneThreadsValuesAndState)
{
    for (long n : {2 * kMinSliceExponentials - 1, 3 * kMinSliceExponentials + 2}) {
        Gen one = gen_at(0), many = one;
        std::vector<double> x(n), xt(n);
        prngcore_exponential_fill(one.mt.data(), &one.mti, x.data(), n);
        ASSERT_EQ(prngcore_exponential_fill_threads(many.mt.data(), &many.mti, xt.data(), n, 8), 0);
        EXPECT_TRUE(xt == x) << "n = " << n;
        EXPECT_TRUE(many == one) << "n = " << n;
    }
}

TEST(Interface, NoThreadsIsRefusedWithNothingDrawn)
{
    // The last value is the smallest int, written as a subtraction because 2147483648 does not fit
    // in an int and would give the list mixed types.
    for (int threads : {0, -1, -2147483647 - 1}) {
        const Gen before = gen_at(40);
        Gen g = before;
        uint64_t raw[4] = {1, 2, 3, 4};
        // x and y each serve two of the calls below, which works because a refused call leaves its
        // outputs as they were.
        double x[4] = {1, 2, 3, 4}, y[4] = {5, 6, 7, 8};
        EXPECT_EQ(prngcore_int64n_threads(g.mt.data(), &g.mti, raw, 4, threads), -1);
        EXPECT_EQ(prngcore_real1n_threads(g.mt.data(), &g.mti, x, 4, threads), -1);
        EXPECT_EQ(prngcore_normal_pairs_threads(g.mt.data(), &g.mti, x, y, 4, threads), -1);
        EXPECT_EQ(prngcore_exponential_fill_threads(g.mt.data(), &g.mti, y, 4, threads), -1);
        EXPECT_TRUE(g == before);
        EXPECT_EQ(raw[3], 4u);
        EXPECT_EQ(x[3], 4.0);
        EXPECT_EQ(y[3], 8.0);
    }
}

TEST(Interface, CallableFromC)
{
    double from_c[3], expected[3];
    ASSERT_EQ(c_real1n_threads(2026, from_c, 3, 2), 0);
    Gen g;
    init_genrand64(2026, g.mt.data(), &g.mti);
    genrand64_real1n(g.mt.data(), &g.mti, expected, 3);
    // The third value is the third draw after seeding, so it depends on the seed and the position
    // both passing through the C caller intact.
    EXPECT_EQ(from_c[2], expected[2]);
}

TEST(Interface, NothingToFillDrawsNothing)
{
    // An unseeded generator seeds itself at its first draw, so even one stray draw would change
    // the whole state. Lengths of 0 and below count as success and return 0, unlike a refused
    // thread count, which returns -1.
    const Gen before = gen_at(PRNGCORE_UNSEEDED);
    Gen g = before;
    double x[1] = {9.0};
    EXPECT_EQ(prngcore_real1n_threads(g.mt.data(), &g.mti, x, 0, 4), 0);
    EXPECT_EQ(prngcore_real1n_threads(g.mt.data(), &g.mti, x, -5, 4), 0);
    EXPECT_TRUE(g == before);
    EXPECT_EQ(x[0], 9.0);
}

}  // namespace
