// Tests of the advances and jumps, through the core's internal headers as well as its C API.
// Single draws are the reference for every state.
#include <prngcore/src/jump.h>

#include "modulus.h"
#include "prngcore_jump_table.h"

#include <gtest/gtest.h>

#include <bit>

#include <algorithm>
#include <array>
#include <random>
#include <vector>

using namespace prngcore::detail;

namespace {

constexpr uint64_t kFar = kFarAdvanceDraws;
constexpr uint64_t kTwo63 = uint64_t{1} << 63;
constexpr uint64_t kMax64 = ~uint64_t{0};
// Long enough to pass two block ends from any counter: from counter 0 the second regeneration
// comes at draw 625.
constexpr int kShortDistances = 700;

// A generator's block and counter as a plain value. The helpers below take it by value, so one
// start can be sent down several paths without being disturbed.
struct State {
    std::array<uint64_t, kStateWords> mt;
    int mti;
};

::testing::AssertionResult same_state(const State &got, const State &want)
{
    // The counter is compared as strictly as the words: the same future draws from a different
    // block position do not count as the same state.
    if (got.mti != want.mti)
        return ::testing::AssertionFailure() << "counter " << got.mti << ", want " << want.mti;
    for (int j = 0; j < kStateWords; ++j)
        if (got.mt[j] != want.mt[j])
            return ::testing::AssertionFailure()
                   << "word " << j << ": " << got.mt[j] << ", want " << want.mt[j];
    return ::testing::AssertionSuccess();
}

// A block that seeding and one regeneration give, or 312 words of noise, which at counter 0 need
// not be any state a draw can reach; then the counter.
State with_counter(int counter, bool noise, uint64_t salt)
{
    State s;
    // Both branches fill all the words, since s starts uninitialised. The counter that seeding
    // sets is replaced below, so block and position can be chosen independently.
    if (noise) {
        std::mt19937_64 rng(salt);
        for (auto &w : s.mt)
            w = rng();
    } else {
        init_genrand64(salt, s.mt.data(), &s.mti);
        regenerate_scalar(s.mt.data());
    }
    s.mti = counter;
    return s;
}

State drawn(State s, uint64_t n)
{
    // The reference for the tests: slow, one draw at a time, but with no jump arithmetic in it.
    for (uint64_t i = 0; i < n; ++i)
        genrand64_int64(s.mt.data(), &s.mti);
    return s;
}

State advanced(State s, uint64_t n)
{
    genrand64_advance(n, s.mt.data(), &s.mti);
    return s;
}

State jumped(State s)
{
    genrand64_jump(s.mt.data(), &s.mti);
    return s;
}

// The polynomial path for any n >= 1, n - 1 given.
State far(State s, u128 n_minus_1, bool hw = true)
{
    // The distance is passed less one so that 2^128, which overflows a u128, can be asked for as
    // ~u128{0}. In return, a distance of 0 cannot be expressed.
    advance_far(&modulus(hw), n_minus_1, s.mt.data(), &s.mti);
    return s;
}

State near(State s, uint64_t n)
{
    advance_near(n, s.mt.data(), &s.mti);
    return s;
}

// Checks every path against the states that n = 0, 1, ... single draws leave.  The polynomial
// path is slower, so it runs at every distance only when asked, else at the distances where the
// counter wraps.
void expect_short_distances_match(const State &s, bool far_everywhere)
{
    // A counter past 312 means a spent block, just as 312 does, so distances to the next wrap are
    // measured from 312.
    const int c = s.mti >= kStateWords ? kStateWords : s.mti;
    // The pairs are the last draw of a block and the first of the next. From counter 311 they are
    // 1 and 2, then 313 and 314. From 312 the second entry is 0, which the n > 0 test below keeps
    // from being used.
    const std::array<int, 6> edges = {1,
                                      kStateWords - c,
                                      kStateWords + 1 - c,
                                      2 * kStateWords - c,
                                      2 * kStateWords + 1 - c,
                                      kShortDistances};
    // d is kept equal to s after n draws by drawing once per pass, so the reference costs 700
    // draws in total instead of n for each distance.
    State d = s;
    for (int n = 0; n <= kShortDistances; ++n) {
        SCOPED_TRACE(::testing::Message() << "counter " << s.mti << ", n " << n);
        const auto un = static_cast<uint64_t>(n);
        EXPECT_TRUE(same_state(advanced(s, un), d));
        // Only the public advance is asked for a distance of 0, which must leave the state
        // unchanged; the two inner paths are called from 1 up.
        if (n > 0) {
            EXPECT_TRUE(same_state(near(s, un), d));
            if (far_everywhere || std::find(edges.begin(), edges.end(), n) != edges.end()) {
                EXPECT_TRUE(same_state(far(s, un - 1), d));
            }
        }
        d = drawn(d, 1);
    }
}

TEST(Advance, EqualsDrawsFromEveryCounterOverShortDistances)
{
    for (int c = 0; c <= kUnseeded; ++c)
        expect_short_distances_match(with_counter(c, false, 1000 + static_cast<uint64_t>(c)),
                                     false);
    expect_short_distances_match(with_counter(400, false, 77), false);
    // Here the polynomial path runs at all 700 distances, from counters at the start, middle and
    // end of a block and from spent or unseeded ones.
    for (int c : {0, 1, 155, 311, 312, 313, 400})
        expect_short_distances_match(with_counter(c, false, 2000 + static_cast<uint64_t>(c)), true);
}

// Past 19937 steps the jump polynomial is reduced modulo P, and a block outside the image of the
// step would then come out wrong in the low 31 bits of word 0 for about half of all distances.
TEST(Advance, EqualsDrawsFromArbitraryWords)
{
    std::mt19937_64 rng(8);
    for (int c : {0, 5, 311, 312, 313, 400}) {
        const State s = with_counter(c, true, 3000 + static_cast<uint64_t>(c));
        expect_short_distances_match(s, true);
        for (int i = 0; i < 8; ++i) {
            // The first distance is just past the switch to the polynomial path, the others run
            // from 20000 to 319999, beyond the degree 19937. Passes 1 and 5 take the portable
            // modulus.
            const uint64_t n = i == 0 ? kFar + 1 : 20000 + rng() % 300000;
            SCOPED_TRACE(::testing::Message() << "counter " << c << ", n " << n);
            const State d = drawn(s, n);
            EXPECT_TRUE(same_state(advanced(s, n), d));
            EXPECT_TRUE(same_state(far(s, n - 1, i % 4 != 1), d));
        }
    }
}

TEST(Advance, EqualsDrawsOverScatteredDistances)
{
    std::mt19937_64 rng(9);
    for (int i = 0; i < 40; ++i) {
        // Gives 0 to 314, where 314 stands for a counter far out of range, 5000. Odd passes start
        // from noise.
        const int c = static_cast<int>(rng() % (kUnseeded + 2));
        const State s = with_counter(c == kUnseeded + 1 ? 5000 : c, i % 2, rng());
        const uint64_t n = kShortDistances + 1 + rng() % 4000;
        SCOPED_TRACE(::testing::Message() << "counter " << s.mti << ", n " << n);
        const State d = drawn(s, n);
        EXPECT_TRUE(same_state(advanced(s, n), d));
        EXPECT_TRUE(same_state(near(s, n), d));
        EXPECT_TRUE(same_state(far(s, n - 1), d));
    }
}

TEST(Advance, EqualsDrawsAroundTheThresholdAndFarther)
{
    // The distances straddle the switch between the two paths, including nearly a block to either
    // side, so the result must not depend on which path is chosen.
    const std::vector<uint64_t> distances = {kFar - kStateWords - 1, kFar - 1, kFar, kFar + 1,
                                             kFar + kStateWords - 1};
    for (int c : {0, 200, 312, 313, 400}) {
        const State s = with_counter(c, c == 0, 4000 + static_cast<uint64_t>(c));
        for (uint64_t n : distances) {
            SCOPED_TRACE(::testing::Message() << "counter " << c << ", n " << n);
            EXPECT_TRUE(same_state(advanced(s, n), drawn(s, n)));
        }
    }
    for (uint64_t n :
         {(uint64_t{1} << 21) + 12345, (uint64_t{1} << 23) - 1, (uint64_t{1} << 23) + 311}) {
        const State s = with_counter(static_cast<int>(n % kStateWords), true, n);
        SCOPED_TRACE(::testing::Message() << "n " << n);
        EXPECT_TRUE(same_state(advanced(s, n), drawn(s, n)));
    }
}

TEST(Advance, Composes)
{
    struct Case {
        uint64_t a, b;
    };
    const std::vector<Case> cases = {
        {(uint64_t{1} << 40) + 7, kTwo63 + 12345},
        {kTwo63 + 12345, (uint64_t{1} << 40) + 7},
        {kMax64 - (uint64_t{1} << 50), uint64_t{1} << 50},
        {kFar - 1, 1},
        {1, kFar - 1},
        {3, (uint64_t{1} << 62) + 1},
        {0x123456789ABCDEFULL, 0xFEDCBA987654321ULL},
        // a + b overflows: compared with steps of 2^63 and the rest.
        {kMax64, kMax64},
        {kTwo63 + 5, kTwo63 + 7},
        {kMax64, 1},
        {kMax64 - 310, 312},
    };
    int i = 0;
    for (const Case &k : cases) {
        const State s =
            with_counter(i * 61 % (kUnseeded + 1), i % 2, 5000 + static_cast<uint64_t>(i));
        ++i;
        SCOPED_TRACE(::testing::Message() << k.a << " + " << k.b << " from counter " << s.mti);
        // The sum can need 65 bits, while one advance takes 64, so steps of 2^63 are taken until
        // the rest fits. For 2^64 - 1 plus 1 that is one step, leaving 2^63.
        State sum = s;
        u128 left = static_cast<u128>(k.a) + k.b;
        for (; left > kMax64; left -= kTwo63)
            sum = advanced(sum, kTwo63);
        EXPECT_TRUE(same_state(advanced(advanced(s, k.a), k.b),
                               advanced(sum, static_cast<uint64_t>(left))));
    }
}

// 2^128 mod 312 by doubling, apart from the code under test.
int two_to_128_mod_state_words()
{
    // Reducing after each doubling keeps r below 312. The result is 256.
    int r = 1;
    for (int i = 0; i < 128; ++i)
        r = 2 * r % kStateWords;
    return r;
}

TEST(Jump, EqualsTheSquaringPathFromEveryKindOfCounter)
{
    const int lift = two_to_128_mod_state_words();
    for (int c : {0, 1, 155, 311, 312, 313, 400}) {
        for (bool noise : {false, true}) {
            SCOPED_TRACE(::testing::Message() << "counter " << c << (noise ? ", noise" : ""));
            const State s = with_counter(c, noise, 6000 + static_cast<uint64_t>(c));
            const State j = jumped(s);
            // All ones is 2^128 - 1, and the argument is the distance less one, so this goes
            // exactly 2^128 draws.
            EXPECT_TRUE(same_state(j, far(s, ~u128{0})));
            const int from = c > kStateWords ? kStateWords : c;
            // After at least one draw the counter lies in 1 to 312, with a finished block shown as
            // 312 and not 0; hence the shift by one around the modulo. With the lift of 256,
            // counter 0 goes to 256 and counter 155 to 411 - 312 = 99.
            EXPECT_EQ(j.mti, (from + lift + kStateWords - 1) % kStateWords + 1);
        }
    }
}

TEST(Jump, CommutesWithAdvance)
{
    // Both operations repeat the same single step, so their order must not matter, for the counter
    // as well as the words.
    for (uint64_t a : {uint64_t{1}, uint64_t{311}, (uint64_t{1} << 40) + 3}) {
        const State s = with_counter(static_cast<int>(a % kUnseeded), true, a);
        EXPECT_TRUE(same_state(jumped(advanced(s, a)), advanced(jumped(s), a))) << "a " << a;
    }
}

State pow2(State s, uint64_t k, unsigned e)
{
    genrand64_advance_pow2(k, e, s.mt.data(), &s.mti);
    return s;
}

// The polynomial path of advance_pow2 alone, for counts that reach a regeneration.
State pow2_far(State s, uint64_t k, unsigned e)
{
    advance_pow2_far(&modulus(), kJumpPoly2To128, k, e, s.mt.data(), &s.mti);
    return s;
}

const std::array<int, 6> kPow2Counters = {0, 1, 311, 312, 313, 400};

// k 2^e where it is below 2^64, else 0.
uint64_t count_below_2to64(uint64_t k, unsigned e)
{
    // The bits that k << e would lose are k >> (64 - e), split into two shifts because at e = 0
    // that would be a shift by 64. For k = 3, e = 62 nothing is lost; for k = 2, e = 63 a bit is,
    // and the result is 0.
    return e < 64 && (k >> (63 - e)) >> 1 == 0 ? k << e : 0;
}

TEST(AdvancePow2, EqualsAdvanceBelow2To64)
{
    struct Case {
        uint64_t k;
        unsigned e;
    };
    const std::vector<Case> cases = {
        {0, 0}, {0, 64}, {0, 1000}, {1, 0},  {7, 0},      {kMax64, 0},     {5, 7},
        {1, 9}, {1, 19}, {3, 62},   {1, 63}, {12345, 20}, {kMax64 >> 5, 5},
    };
    int i = 0;
    for (const Case &k : cases)
        for (int c : kPow2Counters) {
            ++i;
            const State s = with_counter(c, i % 2, 7000 + static_cast<uint64_t>(i));
            SCOPED_TRACE(::testing::Message() << k.k << " * 2^" << k.e << " from counter " << c);
            const uint64_t n = count_below_2to64(k.k, k.e);
            const State want = advanced(s, n);
            EXPECT_TRUE(same_state(pow2(s, k.k, k.e), want));
            const int from = c > kStateWords ? kStateWords : c;
            // The polynomial path needs a count that goes past the current block. From counter 311
            // one draw only ends the block, so it qualifies from 2 on.
            if (k.k != 0 && n > static_cast<uint64_t>(kStateWords - from)) {
                EXPECT_TRUE(same_state(pow2_far(s, k.k, k.e), want));
            }
        }
}

// Below 2^128 the u128 path of genrand64_advance is another route to the same state.
TEST(AdvancePow2, EqualsTheU128PathBelow2To128)
{
    struct Case {
        uint64_t k;
        unsigned e;
    };
    // The counts run from 2^64 to just under 2^128: the largest k at e = 64 gives 2^128 - 2^64,
    // which still fits in a u128.
    const std::vector<Case> cases = {{1, 64},          {3, 64},  {kMax64, 64},  {kMax64 >> 1, 65},
                                     {kTwo63 + 1, 63}, {1, 100}, {12345, 100}, {1, 127}};
    int i = 0;
    for (const Case &k : cases) {
        const int c = kPow2Counters[static_cast<size_t>(i) % kPow2Counters.size()];
        ++i;
        const State s = with_counter(c, i % 2, 7500 + static_cast<uint64_t>(i));
        SCOPED_TRACE(::testing::Message() << k.k << " * 2^" << k.e << " from counter " << c);
        EXPECT_TRUE(same_state(pow2(s, k.k, k.e), far(s, (static_cast<u128>(k.k) << k.e) - 1)));
    }
}

TEST(AdvancePow2, At128IsThatManyJumps)
{
    int i = 0;
    for (int c : kPow2Counters) {
        const State s = with_counter(c, i % 2, 8000 + static_cast<uint64_t>(c));
        State j = s;
        // j gains one jump per pass, so it is k jumps from s when compared with k 2^128 draws.
        for (uint64_t k = 1; k <= 3; ++k) {
            j = jumped(j);
            EXPECT_TRUE(same_state(pow2(s, k, 128), j)) << "k " << k << ", counter " << c;
        }
        ++i;
    }
}

// The counter after k 2^e draws from counter c, by doubling e times modulo 312.
int counter_after(int c, uint64_t k, unsigned e)
{
    // Works modulo 312 from the start, so exponents in the hundreds need no wide integers.
    int r = static_cast<int>(k % kStateWords);
    for (unsigned i = 0; i < e; ++i)
        r = 2 * r % kStateWords;
    const int from = c > kStateWords ? kStateWords : c;
    return (from + r + kStateWords - 1) % kStateWords + 1;
}

// One more exponent doubles the count, and counts at one exponent add up; the counters are those
// the count gives.
TEST(AdvancePow2, Composes)
{
    struct Case {
        unsigned e;
        uint64_t k1, k2;
        int counter;
    };
    // The exponents cross 128, where the jump table's polynomial applies directly, and go far
    // beyond what a u128 can count. k1 + k2 must fit in 64 bits; 2^63 - 1 plus 2^63 is the largest
    // such sum.
    const std::vector<Case> cases = {
        {127, 1, 1, 400},
        {129, 1, 3, 0},
        {155, (uint64_t{1} << 27) - 1, 1, 311},
        {155, 12345, 54321, 313},
        {300, 2, 5, 1},
        {300, kTwo63 - 1, kTwo63, 400},
        {965, 3, 6, 312},
    };
    int i = 0;
    for (const Case &k : cases) {
        ++i;
        const State s = with_counter(k.counter, i % 2, 9000 + k.e);
        SCOPED_TRACE(::testing::Message() << "e " << k.e << ", k " << k.k1 << " + " << k.k2
                                          << ", counter " << k.counter);
        const State one = pow2(s, 1, k.e), first = pow2(s, k.k1, k.e);
        EXPECT_TRUE(same_state(pow2(s, 1, k.e + 1), pow2(one, 1, k.e)));
        EXPECT_TRUE(same_state(pow2(first, k.k2, k.e), pow2(s, k.k1 + k.k2, k.e)));
        EXPECT_EQ(one.mti, counter_after(k.counter, 1, k.e));
        EXPECT_EQ(first.mti, counter_after(k.counter, k.k1, k.e));
    }
}

// Over two blocks of output, for states that are equivalent without being equal word for word.
std::vector<uint64_t> next_draws(State s)
{
    std::vector<uint64_t> out(kShortDistances);
    for (auto &v : out)
        v = genrand64_int64(s.mt.data(), &s.mti);
    return out;
}

// The words repeat with period 2^19937 - 1, so k 2^(e + 19937 w) draws lead on to the draws that
// k 2^e do, though block and counter differ.
TEST(AdvancePow2, LargeExponentsGoRoundThePeriod)
{
    constexpr unsigned kRound = kCharPolyDegree;
    // The largest multiple of 19937 that an unsigned holds. Exponents added to it must stay below
    // the remainder or the sum would wrap; the case that uses it adds 5.
    constexpr unsigned kLastRound = ~0u / kRound * kRound;
    struct Case {
        uint64_t k;
        unsigned e, rounds;
        int counter;
    };
    const std::vector<Case> cases = {
        {1, 0, kRound, 0},     {3, 5, kRound, 1},            {5, 7, 2 * kRound, 311},
        {1, 128, kRound, 312}, {kTwo63, 5, kLastRound, 313}, {12345, 155, kRound, 400},
    };
    int i = 0;
    for (const Case &k : cases) {
        ++i;
        const State s = with_counter(k.counter, i % 2, 9500 + static_cast<uint64_t>(i));
        SCOPED_TRACE(::testing::Message() << k.k << " * 2^(" << k.e << " + " << k.rounds
                                          << "), counter " << k.counter);
        const uint64_t n = count_below_2to64(k.k, k.e);
        // Counts of at most 700 (1, 96 and 640 here) are checked against single draws; the larger
        // ones fall back on pow2 at the small exponent, which the tests above cover.
        const State want = n != 0 && n <= kShortDistances ? drawn(s, n) : pow2(s, k.k, k.e);
        // Since 2^19937 is 1 modulo the period, both counts agree modulo the period. The period is
        // odd and so no multiple of 312, which is why the position in the block may differ and
        // outputs are compared, not states.
        EXPECT_EQ(next_draws(pow2(s, k.k, k.e + k.rounds)), next_draws(want));
    }
}

}  // namespace
