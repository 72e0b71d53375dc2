// The bulk functions against their definition: n single calls on an
// identical generator, value for value and state for state, on every
// instruction-set level, from every counter position.
#include <prngcore/prngcore.h>

#include <gtest/gtest.h>

#include "level_list.h"
#include "untemper.h"

#include <array>
#include <climits>
#include <cstdint>
#include <cstring>
#include <random>
#include <string>
#include <tuple>
#include <vector>

namespace {

constexpr int kWords = PRNGCORE_STATE_WORDS;
constexpr int kUnseeded = PRNGCORE_UNSEEDED;

// A plain value: copying it gives an identical generator, and == compares every word and the
// counter, which is how the tests check the state left behind.
struct Gen {
    std::array<uint64_t, kWords> mt{};
    int mti = PRNGCORE_UNSEEDED;
    bool operator==(const Gen &) const = default;
};

// A generator whose counter is `counter`: regenerated words for 0 to 311,
// words as a used-up generator holds them for 312 and above, and garbage
// words for 313, which must be ignored.
Gen gen_at(int counter)
{
    Gen g;
    // The counter keeps its default, PRNGCORE_UNSEEDED; the filler words are ones that no draw
    // should depend on.
    if (counter == PRNGCORE_UNSEEDED) {
        g.mt.fill(0x0123456789ABCDEFULL);
        return g;
    }
    // Seeding leaves the block used up, so the first draw regenerates it, 312 draws empty it and
    // the 313th regenerates it again. The words are then a full block of output state.
    init_genrand64(2026, g.mt.data(), &g.mti);
    for (int i = 0; i < kWords + 1; ++i)
        genrand64_int64(g.mt.data(), &g.mti);
    // Only the counter moves, so every counter from 0 up to 312 is tested over the same words.
    g.mti = counter;
    return g;
}

// Counters 0 to 311, then 312, unseeded and two above 313.
std::vector<int> all_counters()
{
    std::vector<int> c;
    for (int i = 0; i <= PRNGCORE_UNSEEDED; ++i)
        c.push_back(i);
    // Values above 313 must act as a used-up block. INT_MAX would also expose code that adds to
    // the counter before testing it.
    c.push_back(400);
    c.push_back(INT_MAX);
    return c;
}

// Lengths sit on either side of one block (311, 312, 313) and of two (624, 625). From counter 312,
// 1000 draws take three whole blocks and 64 words of a fourth.
const long kLengths[] = {0, 1, 2, 3, 7, 127, 311, 312, 313, 624, 625, 1000};

class BulkLevel : public ::testing::TestWithParam<Level> {
protected:
    // Skipping in SetUp keeps the test body from running, so instructions the processor lacks are
    // never reached.
    void SetUp() override
    {
        if (!prngcore_level_supported(GetParam().level))
            GTEST_SKIP() << "this processor lacks " << GetParam().name;
    }
    int level() const { return GetParam().level; }
};

// The level's name replaces the index in the test's name. GoogleTest wants such names unique and
// made of letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Levels, BulkLevel, ::testing::ValuesIn(all_levels()),
                         [](const auto &info) { return std::string(info.param.name); });

TEST_P(BulkLevel, Int64nEqualsSingleDraws)
{
    for (int counter : all_counters())
        for (long n : kLengths) {
            // The copy is taken before the bulk call, so both generators start from the same
            // state.
            Gen bulk = gen_at(counter), single = bulk;
            // One element more than asked for holds a marker that shows a write past the end; it
            // also keeps the vector from being empty at n = 0.
            std::vector<uint64_t> out(n + 1, 0xAAAAAAAAAAAAAAAAULL);
            genrand64_int64n_at(level(), bulk.mt.data(), &bulk.mti, out.data(), n);
            for (long i = 0; i < n; ++i)
                ASSERT_EQ(out[i], genrand64_int64(single.mt.data(), &single.mti))
                    << "counter " << counter << " n " << n << " draw " << i;
            ASSERT_EQ(out[n], 0xAAAAAAAAAAAAAAAAULL) << "wrote past the end";
            // Equal values are not enough: a wrong counter or word would only show in later draws.
            ASSERT_EQ(bulk, single) << "counter " << counter << " n " << n;
        }
}

TEST_P(BulkLevel, Real1nEqualsSingleDraws)
{
    for (int counter : all_counters())
        for (long n : kLengths) {
            Gen bulk = gen_at(counter), single = bulk;
            // -1.0 lies outside real1's range of 0 to 1, so no draw can be mistaken for the
            // marker.
            std::vector<double> out(n + 1, -1.0);
            genrand64_real1n_at(level(), bulk.mt.data(), &bulk.mti, out.data(), n);
            for (long i = 0; i < n; ++i)
                ASSERT_EQ(out[i], genrand64_real1(single.mt.data(), &single.mti))
                    << "counter " << counter << " n " << n << " draw " << i;
            ASSERT_EQ(out[n], -1.0) << "wrote past the end";
            ASSERT_EQ(bulk, single) << "counter " << counter << " n " << n;
        }
}

TEST_P(BulkLevel, PairsSplitTheDrawsInOrder)
{
    for (int counter : all_counters())
        for (long n : kLengths) {
            Gen bulk = gen_at(counter), single = bulk;
            std::vector<double> x(n + 1, -1.0), y(n + 1, -1.0);
            genrand64_real1n_pairs_at(level(), bulk.mt.data(), &bulk.mti, x.data(), y.data(), n);
            for (long i = 0; i < n; ++i) {
                // Pair i takes draws 2i and 2i + 1, x before y. From counter 311 the first pair
                // straddles a regeneration: x is the old block's last word and y the new block's
                // first.
                ASSERT_EQ(x[i], genrand64_real1(single.mt.data(), &single.mti))
                    << "counter " << counter << " n " << n << " pair " << i;
                ASSERT_EQ(y[i], genrand64_real1(single.mt.data(), &single.mti))
                    << "counter " << counter << " n " << n << " pair " << i;
            }
            ASSERT_EQ(x[n], -1.0);
            ASSERT_EQ(y[n], -1.0);
            ASSERT_EQ(bulk, single) << "counter " << counter << " n " << n;
        }
}

TEST_P(BulkLevel, AheadShowsTheNextDrawsAndAdvancesOnlyWhenTold)
{
    for (int counter : all_counters())
        for (int max : {1, 2, 5, 100, 311, 312, 1000}) {
            Gen ahead = gen_at(counter), single = ahead;
            // A single call gives at most one block, even for max = 1000, so kWords elements and
            // the marker are enough.
            std::vector<double> out(kWords + 1, -1.0);
            const int k =
                genrand64_real1_ahead_at(level(), ahead.mt.data(), &ahead.mti, out.data(), max);
            // A used-up block is regenerated first, which puts the counter at 0; otherwise the
            // counter stays. Counter 311 with max 5 gives k = 1, and counter 312 with max 1000
            // gives k = 312.
            const int ready = counter > kWords - 1 ? 0 : counter;
            ASSERT_EQ(k, std::min(max, kWords - ready)) << "counter " << counter;
            ASSERT_EQ(ahead.mti, ready);
            ASSERT_EQ(out[k], -1.0);
            // The 64-bit twin stops where it does and leaves the same state.
            Gen ints = gen_at(counter), twin = single;
            std::vector<uint64_t> draws(kWords + 1, 0xAAAAAAAAAAAAAAAAULL);
            ASSERT_EQ(
                genrand64_int64_ahead_at(level(), ints.mt.data(), &ints.mti, draws.data(), max), k)
                << "counter " << counter;
            // Compared before the counter is moved below, while both hold the state that the call
            // itself left.
            ASSERT_EQ(ints, ahead);
            ASSERT_EQ(draws[k], 0xAAAAAAAAAAAAAAAAULL);
            for (int i = 0; i < k; ++i) {
                ASSERT_EQ(out[i], genrand64_real1(single.mt.data(), &single.mti))
                    << "counter " << counter << " max " << max << " draw " << i;
                ASSERT_EQ(draws[i], genrand64_int64(twin.mt.data(), &twin.mti))
                    << "counter " << counter << " max " << max << " draw " << i;
            }
            // The caller marks the draws as used by adding to the counter; only then does the
            // state match k single draws.
            ahead.mti += k;
            ASSERT_EQ(ahead, single) << "counter " << counter << " max " << max;
        }
}

TEST_P(BulkLevel, AheadOfNothingTouchesNothing)
{
    // With max 0 even a used-up or unseeded generator must stay as it is: no early regeneration
    // and no seeding.
    for (int counter : {0, 312, kUnseeded}) {
        Gen g = gen_at(counter);
        const Gen before = g;
        double out[1];
        uint64_t draws[1];
        EXPECT_EQ(genrand64_real1_ahead_at(level(), g.mt.data(), &g.mti, out, 0), 0);
        EXPECT_EQ(genrand64_int64_ahead_at(level(), g.mt.data(), &g.mti, draws, 0), 0);
        EXPECT_EQ(g, before);
    }
}

TEST_P(BulkLevel, ASeriesSplitAtAnyOffsetEqualsTheWhole)
{
    // 681 draws cross at least two regenerations from each of the counters below, so the split
    // falls before, on and after block ends.
    constexpr long kTotal = 2 * kWords + 57;
    for (int counter : {0, 1, 155, 311, 312}) {
        Gen whole = gen_at(counter);
        std::vector<double> expected(kTotal);
        genrand64_real1n_at(level(), whole.mt.data(), &whole.mti, expected.data(), kTotal);
        // Both ends are included, so one of the two calls is at times for 0 values, at split =
        // kTotal with a pointer just past the buffer.
        for (long split = 0; split <= kTotal; ++split) {
            Gen parts = gen_at(counter);
            std::vector<double> got(kTotal);
            genrand64_real1n_at(level(), parts.mt.data(), &parts.mti, got.data(), split);
            genrand64_real1n_at(level(), parts.mt.data(), &parts.mti, got.data() + split,
                                kTotal - split);
            ASSERT_EQ(got, expected) << "counter " << counter << " split " << split;
            ASSERT_EQ(parts, whole) << "counter " << counter << " split " << split;
        }
    }
}

TEST_P(BulkLevel, ExtremeDrawsConvertExactly)
{
    // Draws at the ends of real1's range and at the top bit of the upper 53
    // bits, where the vector conversion switches: words chosen so that the
    // tempered outputs are exactly these.
    const uint64_t draws[] = {0,
                              ~0ULL,
                              1ULL << 63,
                              (1ULL << 63) - 1,
                              0x7FF,
                              0x800,
                              (1ULL << 63) | 0x7FF,
                              ~0ULL << 11,
                              0xFFFFFFFFFFFFF800ULL >> 1};
    // Ordinary draws to fill the rest of the block; the fixed seed makes each run the same.
    std::mt19937_64 oracle(7);
    std::vector<uint64_t> want;
    // The nine values repeat over the first 72 words. As 9 and 8 have no common factor, each value
    // meets each position modulo 8 once, and so every lane of a vector of up to eight words.
    for (int i = 0; i < kWords; ++i)
        want.push_back(i < static_cast<int>(std::size(draws)) * 8 ? draws[i % std::size(draws)]
                                                                  : oracle());
    Gen g;
    for (int i = 0; i < kWords; ++i)
        g.mt[i] = untemper(want[i]);
    // Counter 0 marks the block as ready, so the words are tempered as they stand; a regeneration
    // would replace them.
    g.mti = 0;
    Gen single = g;
    std::vector<double> out(kWords);
    genrand64_real1n_at(level(), g.mt.data(), &g.mti, out.data(), kWords);
    for (int i = 0; i < kWords; ++i) {
        // Checks the setup itself: the words written through untemper must come out as the chosen
        // draws.
        ASSERT_EQ(genrand64_int64(single.mt.data(), &single.mti), want[i]);
        // The expected value is computed here rather than taken from genrand64_real1. The shift
        // keeps 53 bits, so 0x7FF gives 0 and 0x800 gives the factor itself, while ~0 gives 2^53 -
        // 1, whose product rounds to exactly 1.0.
        ASSERT_EQ(out[i], static_cast<double>(want[i] >> 11) * 0x1.0000000000001p-53) << i;
    }
}

// A level's real2, real3 and int63 fills against single draws, value, bits and state, from every
// counter; then on draws at the ends of each conversion's range.
template <class T>
void expect_level_equals_single(int level, void (*bulk)(int, uint64_t *, int *, T *, long),
                                T (*single)(uint64_t *, int *))
{
    // Compares bytes because == would accept 0.0 for -0.0.
    auto same = [](T a, T b) { return std::memcmp(&a, &b, sizeof a) == 0; };
    for (int counter : all_counters())
        for (long n : kLengths) {
            Gen b = gen_at(counter), s = b;
            std::vector<T> out(n + 1, T(-1));
            bulk(level, b.mt.data(), &b.mti, out.data(), n);
            for (long i = 0; i < n; ++i)
                ASSERT_PRED2(same, out[i], single(s.mt.data(), &s.mti))
                    << "counter " << counter << " n " << n << " draw " << i;
            ASSERT_EQ(out[n], T(-1)) << "wrote past the end";
            ASSERT_EQ(b, s) << "counter " << counter << " n " << n;
        }
    // 0x7FF and 0x800 lie on either side of a shift by 11, 0xFFF and 0x1000 on either side of a
    // shift by 12, the one real3 uses.
    const uint64_t draws[] = {0, ~0ULL, 1ULL << 63, (1ULL << 63) - 1, 0x7FF, 0x800, 0xFFF, 0x1000,
                              (1ULL << 63) | 0xFFF, ~0ULL << 12, ~0ULL >> 1};
    Gen g;
    // Eleven values in turn fill the block; 11 and 8 share no factor, so each value reaches every
    // position modulo 8.
    for (int i = 0; i < kWords; ++i)
        g.mt[i] = untemper(draws[i % std::size(draws)]);
    g.mti = 0;
    Gen s = g;
    std::vector<T> out(kWords);
    bulk(level, g.mt.data(), &g.mti, out.data(), kWords);
    for (int i = 0; i < kWords; ++i)
        ASSERT_PRED2(same, out[i], single(s.mt.data(), &s.mti)) << "draw " << i;
}

TEST_P(BulkLevel, Real2Real3AndInt63EqualSingleDraws)
{
    expect_level_equals_single<double>(level(), genrand64_real2n_at, genrand64_real2);
    expect_level_equals_single<double>(level(), genrand64_real3n_at, genrand64_real3);
    expect_level_equals_single<int64_t>(level(), genrand64_int63n_at, genrand64_int63);
}

// The plain bulk functions, on the best level.
template <class T>
void expect_bulk_equals_single(void (*bulk)(uint64_t *, int *, T *, long),
                               T (*single)(uint64_t *, int *))
{
    // A shorter list than all_counters: inside a block, at its end, unseeded and above 313.
    for (int counter : {0, 17, 311, 312, kUnseeded, 400})
        for (long n : kLengths) {
            Gen b = gen_at(counter), s = b;
            // No spare element here, so at n = 0 the function may be handed a null pointer.
            std::vector<T> out(n);
            bulk(b.mt.data(), &b.mti, out.data(), n);
            for (long i = 0; i < n; ++i)
                ASSERT_EQ(out[i], single(s.mt.data(), &s.mti)) << "counter " << counter;
            ASSERT_EQ(b, s) << "counter " << counter << " n " << n;
        }
}

TEST(Bulk, OtherConversionsEqualSingleDraws)
{
    expect_bulk_equals_single<int64_t>(genrand64_int63n, genrand64_int63);
    expect_bulk_equals_single<double>(genrand64_real2n, genrand64_real2);
    expect_bulk_equals_single<double>(genrand64_real3n, genrand64_real3);
    expect_bulk_equals_single<uint64_t>(genrand64_int64n, genrand64_int64);
    expect_bulk_equals_single<double>(genrand64_real1n, genrand64_real1);
}

TEST(Bulk, NegativeCountsDrawNothing)
{
    Gen g = gen_at(PRNGCORE_UNSEEDED);
    const Gen before = g;
    // Null outputs make any write crash. LONG_MIN is the count that cannot be negated or doubled
    // without overflow.
    genrand64_int64n(g.mt.data(), &g.mti, nullptr, -5);
    genrand64_real1n(g.mt.data(), &g.mti, nullptr, -1);
    genrand64_real1n_pairs(g.mt.data(), &g.mti, nullptr, nullptr, LONG_MIN);
    EXPECT_EQ(g, before);
}

TEST(Bulk, LevelsAreOrderedAndTheBestIsSupported)
{
    EXPECT_TRUE(prngcore_level_supported(PRNGCORE_LEVEL_SCALAR));
    EXPECT_TRUE(prngcore_level_supported(prngcore_level()));
    EXPECT_FALSE(prngcore_level_supported(-1));
    EXPECT_FALSE(prngcore_level_supported(PRNGCORE_LEVEL_AVX512 + 1));
    // No level above the chosen one may be supported, which makes prngcore_level() the highest.
    // The loop is empty when that is already AVX512.
    for (int l = prngcore_level() + 1; l <= PRNGCORE_LEVEL_AVX512; ++l)
        EXPECT_FALSE(prngcore_level_supported(l));
}

TEST(Bulk, EveryLevelUpToTheBestHasAName)
{
    // The list's size stands for the first number past the last level, which relies on levels
    // being numbered from 0 without gaps.
    const int count = static_cast<int>(all_levels().size());
    EXPECT_STREQ(prngcore_level_name(PRNGCORE_LEVEL_SCALAR), "scalar");
    EXPECT_EQ(prngcore_level_name(-1), nullptr);
    EXPECT_LT(prngcore_level(), count);
    EXPECT_FALSE(prngcore_level_supported(count));
}

}  // namespace
