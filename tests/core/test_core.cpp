/*
 * Checks the single-draw generator, its two ways of seeding, its conversions to integers and
 * doubles, and its word allocation. The expected values come from std::mt19937_64, from fixed
 * known outputs and from separate integer arithmetic written here. Gen holds the words and the
 * counter that each library call takes, and comparing two of them compares the complete state.
 * Where a test needs a particular draw, gen_drawing plants it in the words through untemper. The
 * death tests run their calls in a child process, because a failed allocation ends the program.
 */
#include <prngcore/prngcore.h>
#include <prngcore/internal/uint128.h>

#include <gtest/gtest.h>

#include "untemper.h"

#include <sys/resource.h>

#include <algorithm>
#include <array>
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <random>
#include <string>
#include <thread>
#include <vector>

// C linkage keeps the name unmangled, so the call reaches a function compiled as C.
extern "C" uint64_t c_first_draw(uint64_t seed);

namespace {

constexpr int kWords = PRNGCORE_STATE_WORDS;
// Not a multiple of 312, so draws end in the middle of a regeneration period.
constexpr int kLongRun = 7 * kWords + 127;

using Words = std::array<uint64_t, kWords>;

// One generator on storage of its own, as a C caller would hold it.
struct Gen {
    Words mt{};
    // The default is the unseeded mark, so a Gen made without a seed seeds itself on its first
    // draw.
    int mti = PRNGCORE_UNSEEDED;

    Gen() = default;
    explicit Gen(uint64_t seed) { init_genrand64(seed, mt.data(), &mti); }
    uint64_t next() { return genrand64_int64(mt.data(), &mti); }
    bool operator==(const Gen &) const = default;
};

// A generator whose next draw is `draw`, with no regeneration before it.
Gen gen_drawing(uint64_t draw)
{
    // The seed only fills the other 311 words. With the counter at 0 the next call reads mt[0] and
    // tempers it, which undoes untemper and yields the wanted draw.
    Gen g(1);
    g.mt[0] = untemper(draw);
    g.mti = 0;
    return g;
}

// The double nearest to (draw >> 11) / (2^53 - 1) as the product with the
// double c = (2^52 + 1) * 2^-105, rounded once, to nearest, ties to even.
double exact_real1(uint64_t draw)
{
    // The shifted draw is below 2^53 and the factor below 2^53, so the product stays under 2^106
    // and is exact in 128 bits.
    const u128 p = static_cast<u128>(draw >> 11) * ((1ULL << 52) + 1);
    int bits = 0;
    for (u128 v = p; v != 0; v >>= 1)
        ++bits;
    // Up to 53 bits fit a double without rounding. That is the case only for shifted draws of 0
    // and 1; from 2 on the product has at least 54 bits.
    if (bits <= 53)
        return std::ldexp(static_cast<double>(static_cast<uint64_t>(p)), -105);
    // The lowest bits beyond 53 are cut off and decide the rounding. For an all-ones draw the
    // product is 2^105 + 2^52 - 1, with 106 bits: 53 are dropped, q is 2^52 and the rest 2^52 - 1,
    // just under the half of 2^52. So q stays, and 2^52 times 2^-52 gives 1.
    const int drop = bits - 53;
    uint64_t q = static_cast<uint64_t>(p >> drop);
    const u128 rest = p & ((static_cast<u128>(1) << drop) - 1);
    const u128 half = static_cast<u128>(1) << (drop - 1);
    if (rest > half || (rest == half && (q & 1)))
        ++q;
    // Rounding up can carry q to 2^53, which a double still holds exactly, so the conversion adds
    // no second rounding.
    return std::ldexp(static_cast<double>(q), drop - 105);
}

constexpr uint64_t kSeeds[] = {
    0, 1, 5489, 19650218, 0x8000000000000000ULL, 0xFFFFFFFFFFFFFFFFULL, 0x0123456789ABCDEFULL};

class SeedTest : public ::testing::TestWithParam<uint64_t> {};

INSTANTIATE_TEST_SUITE_P(Seeds, SeedTest, ::testing::ValuesIn(kSeeds),
                         [](const auto &info) { return "seed_" + std::to_string(info.param); });

TEST_P(SeedTest, MatchesStdMt19937_64AcrossRegenerations)
{
    Gen g(GetParam());
    std::mt19937_64 oracle(GetParam());
    // The 2311 draws cover eight regenerations, the last of them at draw 2185 and only partly
    // used.
    for (int i = 0; i < kLongRun; ++i)
        ASSERT_EQ(g.next(), oracle()) << "draw " << i;
}

TEST_P(SeedTest, CounterCyclesOncePerRegeneration)
{
    Gen g(GetParam());
    EXPECT_EQ(g.mti, kWords);
    for (int d = 1; d <= 3 * kWords + 1; ++d) {
        g.next();
        // Seeding leaves the counter at 312, so draw 1 regenerates and leaves 1, draw 312 leaves
        // 312 and draw 313 leaves 1 again.
        ASSERT_EQ(g.mti, (d - 1) % kWords + 1) << "after draw " << d;
    }
}

TEST(Seeding, CallableFromC) { EXPECT_EQ(c_first_draw(2026), std::mt19937_64(2026)()); }

TEST(Seeding, StandardsTenThousandthDraw)
{
    Gen g(5489);
    // Discards 9999 draws. The C++ standard fixes the 10000th output of a default-seeded
    // std::mt19937_64, whose seed is 5489.
    for (int i = 1; i < 10000; ++i)
        g.next();
    EXPECT_EQ(g.next(), 9981545732273789042ULL);
}

TEST(Seeding, SeedZeroAndTopBitSeedAreUsedWhole)
{
    // Seeding stores the seed unchanged as word 0 and derives the others from it, so a seed cut to
    // fewer bits would show in mt[0]. For seed 0 the recurrence gives 0 times its multiplier plus
    // 1, hence word 1 is 1.
    const Gen zero(0);
    EXPECT_EQ(zero.mt[0], 0u);
    EXPECT_EQ(zero.mt[1], 1u);
    const Gen top(0xF000000000000001ULL);
    EXPECT_EQ(top.mt[0], 0xF000000000000001ULL);
}

TEST(Counter, UnseededGeneratorSeedsWith5489WhateverItsWords)
{
    Gen g;
    g.mt.fill(0xDEADBEEFDEADBEEFULL);
    g.mti = PRNGCORE_UNSEEDED;
    Gen reference(5489);
    EXPECT_EQ(g.next(), reference.next());
    EXPECT_EQ(g.mti, 1);
    EXPECT_EQ(g, reference);
}

// Counters that mean the words are used up. 313 is left out because it is the unseeded mark, which
// seeds instead of regenerating.
class AboveRange : public ::testing::TestWithParam<int> {};

INSTANTIATE_TEST_SUITE_P(Counters, AboveRange, ::testing::Values(312, 314, 400, INT_MAX),
                         [](const auto &info) { return "counter_" + std::to_string(info.param); });

TEST_P(AboveRange, RegeneratesFromTheWordsAsTheyStand)
{
    // Words that are not a fresh seeding, so that a stray re-seed shows.
    Gen used(42);
    for (int i = 0; i < 500; ++i)
        used.next();
    Gen g = used;
    g.mti = GetParam();
    std::mt19937_64 oracle(42);
    // The 500 draws regenerated twice, so the words are those of the second block. Regenerating
    // from them gives draw 625, the one after the 624 discarded here.
    oracle.discard(2 * kWords);
    EXPECT_EQ(g.next(), oracle());
    EXPECT_EQ(g.mti, 1);
    // Counter 312 is the ordinary used-up state; each counter above it must lead to the same words
    // and counter.
    used.mti = kWords;
    used.next();
    EXPECT_EQ(g, used);
}

TEST(Counter, TouchesNothingBesideTheCounterAndTheWords)
{
    constexpr uint32_t kGuard = 0xA5A5A5A5u;
    constexpr uint64_t kGuardWord = 0x5A5A5A5A5A5A5A5AULL;
    // The guard word lies directly behind the 312 words and the two 32-bit guards on either side
    // of the counter, so a write one element too far, or a 64-bit store to the counter, changes a
    // guard.
    struct {
        std::array<uint64_t, kWords + 1> words;
        uint32_t before;
        int mti;
        uint32_t after;
    } s;
    s.words.fill(0);
    s.words[kWords] = kGuardWord;
    s.before = s.after = kGuard;

    const uint64_t keys[] = {1, 2, 3};
    init_genrand64(7, s.words.data(), &s.mti);
    for (int i = 0; i < kLongRun; ++i)
        genrand64_int64(s.words.data(), &s.mti);
    genrand64_int63(s.words.data(), &s.mti);
    genrand64_real1(s.words.data(), &s.mti);
    genrand64_real2(s.words.data(), &s.mti);
    genrand64_real3(s.words.data(), &s.mti);
    init_by_array64(keys, 3, s.words.data(), &s.mti);
    // Sends the last draw through the default seeding as well, the one path that the calls above
    // do not take.
    s.mti = PRNGCORE_UNSEEDED;
    genrand64_int64(s.words.data(), &s.mti);

    EXPECT_EQ(s.words[kWords], kGuardWord);
    EXPECT_EQ(s.before, kGuard);
    EXPECT_EQ(s.after, kGuard);
}

TEST(Counter, GeneratorsSeededAlikeAgreeHoweverInterleaved)
{
    Gen a(99), b(99);
    std::vector<uint64_t> from_a, from_b;
    for (int round = 0; round < 200; ++round) {
        for (int i = 0; i < round % 7; ++i)
            from_a.push_back(a.next());
        for (int i = 0; i < round % 5; ++i)
            from_b.push_back(b.next());
    }
    // Over the 200 rounds a draws 594 values and b 400, so b has to catch up before the sequences
    // can be compared.
    while (from_b.size() < from_a.size())
        from_b.push_back(b.next());
    from_b.resize(from_a.size());
    EXPECT_EQ(from_a, from_b);
}

TEST(Counter, ThreadsWithTheirOwnGeneratorsMatchTheSerialSequence)
{
    constexpr int kThreads = 8;
    // Sized before the threads start and not resized after, so each thread appends only to its own
    // inner vector and needs no lock. The results are read after every thread has been joined.
    std::vector<std::vector<uint64_t>> out(kThreads);
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([&out, t] {
            Gen g(1000 + t % 4);  // pairs of threads share a seed, not a state
            for (int i = 0; i < 50 * kWords; ++i)
                out[t].push_back(g.next());
        });
    for (auto &th : threads)
        th.join();
    for (int t = 0; t < kThreads; ++t) {
        std::mt19937_64 oracle(1000 + t % 4);
        for (size_t i = 0; i < out[t].size(); ++i)
            ASSERT_EQ(out[t][i], oracle()) << "thread " << t << " draw " << i;
    }
}

TEST(Derived, EachCallAdvancesByExactlyOneDraw)
{
    Gen g(3), ref(3);
    for (int i = 0; i < kLongRun; ++i) {
        // Mixes the five calls on one generator and compares its complete state with one that
        // makes plain draws, so a conversion that took two draws, or none, fails at once.
        switch (i % 5) {
        case 0:
            genrand64_int63(g.mt.data(), &g.mti);
            break;
        case 1:
            genrand64_real1(g.mt.data(), &g.mti);
            break;
        case 2:
            genrand64_real2(g.mt.data(), &g.mti);
            break;
        case 3:
            genrand64_real3(g.mt.data(), &g.mti);
            break;
        default:
            g.next();
        }
        ref.next();
        ASSERT_EQ(g, ref) << "call " << i;
    }
}

TEST(Derived, ConversionsOfTheSameDrawsAreExact)
{
    // One generator for each conversion, all seeded alike, so at step i all four convert the same
    // draw d that the oracle gives.
    Gen g63(11), g1(11), g2(11), g3(11);
    std::mt19937_64 oracle(11);
    for (int i = 0; i < kLongRun; ++i) {
        const uint64_t d = oracle();
        const int64_t i63 = genrand64_int63(g63.mt.data(), &g63.mti);
        ASSERT_GE(i63, 0);
        ASSERT_EQ(static_cast<uint64_t>(i63), d >> 1);
        ASSERT_EQ(genrand64_real1(g1.mt.data(), &g1.mti), exact_real1(d));
        ASSERT_EQ(genrand64_real2(g2.mt.data(), &g2.mti),
                  std::ldexp(static_cast<double>(d >> 11), -53));
        // An odd multiple of 2^-53 from the upper 52 bits, which never reaches 0 or 1: a draw of 0
        // gives 2^-53 and all ones gives (2^53 - 1) 2^-53. The odd number stays below 2^53, so the
        // expected value is exact.
        ASSERT_EQ(genrand64_real3(g3.mt.data(), &g3.mti),
                  std::ldexp(static_cast<double>(2 * (d >> 12) + 1), -53));
    }
}

// One planted draw and the doubles that the three real conversions must return for it, bit for
// bit. The name becomes part of the test's name, so it may hold only letters, digits and
// underscores.
struct IntervalEnd {
    const char *name;
    uint64_t draw;
    double real1, real2, real3;
};

class IntervalEnds : public ::testing::TestWithParam<IntervalEnd> {};

constexpr uint64_t kAllOnes = ~0ULL;
// Upper 53 bits 2^52 + 2^51 + 1: one rounding gives 3/4 + 3 * 2^-53, where
// rounding first to 64 and then to 53 significant bits would give 3/4 + 2^-52.
constexpr uint64_t kHalfwayAfterFirstRounding = ((1ULL << 52) + (1ULL << 51) + 1) << 11;

// The low 11 bits are shifted out, so 0x7FF converts like 0. In the last case the upper 53 bits
// are odd, so real2 and real3 agree at 3/4 + 2^-53. The exact real1 is a little more than 3/4 +
// 2.5 * 2^-53, and doubles there are 2^-53 apart, so it rounds up to 3 * 2^-53.
INSTANTIATE_TEST_SUITE_P(
    Draws, IntervalEnds,
    ::testing::Values(IntervalEnd{"zero", 0, 0.0, 0.0, 0x1p-53},
                      IntervalEnd{"all_ones", kAllOnes, 1.0, 1.0 - 0x1p-53, 1.0 - 0x1p-53},
                      IntervalEnd{"low_11_bits_only", 0x7FF, 0.0, 0.0, 0x1p-53},
                      IntervalEnd{"one_rounding", kHalfwayAfterFirstRounding, 0.75 + 3 * 0x1p-53,
                                  0.75 + 0x1p-53, 0.75 + 0x1p-53}),
    [](const auto &info) { return std::string(info.param.name); });

TEST_P(IntervalEnds, GiveTheirExactDoubles)
{
    const IntervalEnd &c = GetParam();
    Gen g1 = gen_drawing(c.draw), g2 = gen_drawing(c.draw), g3 = gen_drawing(c.draw);
    Gen g = gen_drawing(c.draw);
    // Confirms that the planted word tempers to the wanted draw; otherwise the three checks below
    // would test another value.
    ASSERT_EQ(g.next(), c.draw);
    EXPECT_EQ(genrand64_real1(g1.mt.data(), &g1.mti), c.real1);
    EXPECT_EQ(genrand64_real2(g2.mt.data(), &g2.mti), c.real2);
    EXPECT_EQ(genrand64_real3(g3.mt.data(), &g3.mti), c.real3);
}

// A second formulation of seeding by array, with every index taken modulo
// the word count instead of tested for its wrap.
Words model_init_by_array(const std::vector<uint64_t> &keys)
{
    Words mt;
    Gen base(19650218);
    mt = base.mt;
    const uint64_t len = keys.size();
    // The first pass has as many steps as there are words or keys, whichever is more. There must
    // be at least one key, since the steps take their number modulo the key count.
    const uint64_t first = std::max<uint64_t>(kWords, len);
    auto mix = [&mt](uint64_t step, uint64_t mult, auto add) {
        // The index runs through 1 to 311 and skips 0. After word 311 is mixed it is copied to
        // word 0, so that the next step, at index 1, finds it as its predecessor.
        const uint64_t i = 1 + step % (kWords - 1);
        const uint64_t prev = mt[i - 1];
        mt[i] = (mt[i] ^ ((prev ^ (prev >> 62)) * mult)) + add(i);
        if (i == kWords - 1)
            mt[0] = mt[kWords - 1];
    };
    for (uint64_t s = 0; s < first; ++s)
        mix(s, 3935559000370003845ULL, [&](uint64_t) { return keys[s % len] + s % len; });
    // The step number carries on from the first pass, so the index does too: with 4 keys the first
    // pass ends at step 311 on index 1 and this one starts on index 2. Its 311 steps visit each
    // index once, and 0 - i subtracts the index modulo 2^64.
    for (uint64_t s = first; s < first + kWords - 1; ++s)
        mix(s, 2862933555777941757ULL, [](uint64_t i) { return 0 - i; });
    mt[0] = 0x8000000000000000ULL;
    return mt;
}

class ArraySeeding : public ::testing::TestWithParam<int> {};

// Key counts below, at and just above 312, where the longer of the two counts changes, and around
// 624, where the keys fill two rounds of the words.
INSTANTIATE_TEST_SUITE_P(KeyLengths, ArraySeeding,
                         ::testing::Values(1, 2, 4, 311, 312, 313, 400, 623, 624, 1000),
                         [](const auto &info) { return "keys_" + std::to_string(info.param); });

TEST_P(ArraySeeding, MatchesTheModuloFormulationAndKeepsItsContract)
{
    std::mt19937_64 keygen(GetParam());
    std::vector<uint64_t> keys(GetParam());
    for (auto &k : keys)
        k = keygen();
    const std::vector<uint64_t> original = keys;

    Gen g;
    // Seeding by array must overwrite these words and the unseeded counter completely; anything
    // left of them would differ from the model.
    g.mt.fill(0xFEEDFACECAFEBEEFULL);
    g.mti = PRNGCORE_UNSEEDED;
    init_by_array64(keys.data(), keys.size(), g.mt.data(), &g.mti);

    EXPECT_EQ(keys, original);
    EXPECT_EQ(g.mt, model_init_by_array(keys));
    EXPECT_EQ(g.mt[0], 0x8000000000000000ULL);
    EXPECT_EQ(g.mti, kWords);
}

TEST(ArraySeeding, PublishedOutputs)
{
    const uint64_t keys[] = {0x12345, 0x23456, 0x34567, 0x45678};
    Gen g;
    init_by_array64(keys, 4, g.mt.data(), &g.mti);
    const uint64_t published[] = {7266447313870364031ULL, 4946485549665804864ULL,
                                  16945909448695747420ULL, 16394063075524226720ULL,
                                  4873882236456199058ULL};
    for (uint64_t expected : published)
        EXPECT_EQ(g.next(), expected);
}

TEST(ArraySeeding, EndsSeededWhateverTheCounterHeld)
{
    const uint64_t keys[] = {5, 6};
    Gen reference;
    init_by_array64(keys, 2, reference.mt.data(), &reference.mti);
    for (int counter : {0, 17, 311, 312, 313, 400}) {
        // The counter value also serves as the seed here, so the words differ from case to case
        // along with the counter.
        Gen g(counter);
        g.mti = counter;
        init_by_array64(keys, 2, g.mt.data(), &g.mti);
        EXPECT_EQ(g, reference) << "counter " << counter;
    }
}

TEST(ArraySeeding, NoKeysReadsNothingAndSeedsAsTheKeyZero)
{
    const uint64_t zero = 0;
    Gen with_zero, empty;
    init_by_array64(&zero, 1, with_zero.mt.data(), &with_zero.mti);
    // A null pointer with a count of 0 must not be read, and the state must equal that of a single
    // key of 0.
    init_by_array64(nullptr, 0, empty.mt.data(), &empty.mti);
    EXPECT_EQ(empty, with_zero);
}

TEST(Allocation, VectorsAreUsableAndFreeAcceptsNull)
{
    uint64_t *mt = newmt();
    ASSERT_NE(mt, nullptr);
    int mti;
    init_genrand64(5489, mt, &mti);
    EXPECT_EQ(genrand64_int64(mt, &mti), std::mt19937_64(5489)());
    freemt(mt);
    // A request for no words still returns a pointer that is not null and that freemt accepts, so
    // null never stands for an empty vector.
    uint64_t *empty = ul64vector(0);
    EXPECT_NE(empty, nullptr);
    freemt(empty);
    freemt(nullptr);
}

// The report is "program: message" on a line of its own, as the C library's
// error() writes it.
// A death test re-runs this program in a thread-safe style; under an
// emulator, which cannot start a foreign program by itself, it forks instead.
#if defined(PRNG_UNDER_EMULATOR)
constexpr const char *kDeathTestStyle = "fast";
#else
constexpr const char *kDeathTestStyle = "threadsafe";
#endif

// A regular expression, hence the escaped parentheses. It contains the program's name, so a test
// binary with another name would not match.
constexpr const char *kAllocationReport = "test_core: allocation failure in dvector\\(\\)\n";

TEST(AllocationDeathTest, NegativeCountFailsLikeAnExhaustedHeap)
{
    GTEST_FLAG_SET(death_test_style, kDeathTestStyle);
    // A negative count must end the process with the failure status and the report, not return
    // null to the caller.
    EXPECT_EXIT(ul64vector(-1), ::testing::ExitedWithCode(EXIT_FAILURE), kAllocationReport);
    EXPECT_EXIT(ul64vector(INT_MIN), ::testing::ExitedWithCode(EXIT_FAILURE), kAllocationReport);
}

// Caps the address space so that the heap really runs out, whatever the
// machine's memory and overcommit policy.
void allocate_beyond_address_space()
{
    // Soft and hard limit are both 64 MiB, while INT_MAX words of 8 bytes need nearly 16 GiB. The
    // limit holds for the whole process and cannot be raised again without privilege, so this
    // function belongs only in a death test's child.
    const rlimit small{64 << 20, 64 << 20};
    setrlimit(RLIMIT_AS, &small);
    ul64vector(INT_MAX);
}

TEST(AllocationDeathTest, ExhaustedHeapEndsTheProcess)
{
#if defined(PRNG_UNDER_EMULATOR)
    // Where size_t has 32 bits, INT_MAX words do not fit it and the request
    // fails before any allocation, limit or not.
    if (sizeof(size_t) > 4)
        GTEST_SKIP() << "an emulator keeps the address-space limit for itself";
#endif
    GTEST_FLAG_SET(death_test_style, kDeathTestStyle);
    EXPECT_EXIT(allocate_beyond_address_space(), ::testing::ExitedWithCode(EXIT_FAILURE),
                kAllocationReport);
}

}  // namespace
