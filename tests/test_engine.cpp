// prngcore::mt64 as a C++ engine: its values, its bulk fill and discard, and
// its text form.
#include <prngcore/engine.hpp>

#include <gtest/gtest.h>

#include <iomanip>
#include <random>
#include <sstream>
#include <string>
#include <vector>

namespace {

using prngcore::mt64;

// Checks the engine against std::mt19937_64 and against itself. Single draws are first matched
// with the standard engine, and then serve as the measure for bulk fills, discards and the text
// form. Equality of engines means equality of state, so many tests end by comparing whole engines
// rather than further draws.
TEST(Engine, GivesTheValuesOfStdMt19937_64)
{
    for (uint64_t seed : {0ULL, 5489ULL, 0xFFFFFFFFFFFFFFFFULL}) {
        mt64 g(seed);
        std::mt19937_64 oracle(seed);
        for (int i = 0; i < 2000; ++i)
            ASSERT_EQ(g(), oracle()) << "seed " << seed << " draw " << i;
    }
    EXPECT_EQ(mt64()(), std::mt19937_64()());
}

TEST(Engine, SeedsFromKeys)
{
    const uint64_t keys[] = {0x12345, 0x23456, 0x34567, 0x45678};
    mt64 g{std::span<const uint64_t>(keys)};
    EXPECT_EQ(g(), 7266447313870364031ULL);
    EXPECT_EQ(g(), 4946485549665804864ULL);
    // Reseeding after two draws must start the sequence over, with nothing left of the old
    // position.
    g.seed(std::span<const uint64_t>(keys));
    EXPECT_EQ(g(), 7266447313870364031ULL);
}

TEST(Engine, PlugsIntoStandardDistributions)
{
    mt64 g(42);
    std::mt19937_64 oracle(42);
    // One distribution object per engine: normal_distribution keeps a value.
    std::uniform_int_distribution<int> die(1, 6), die_oracle(1, 6);
    // Equal results need the same range from both engines as well as the same draws, since the
    // distributions scale by min() and max().
    std::normal_distribution<double> normal, normal_oracle;
    for (int i = 0; i < 500; ++i) {
        ASSERT_EQ(die(g), die_oracle(oracle));
        ASSERT_EQ(normal(g), normal_oracle(oracle));
    }
}

TEST(Engine, FillAndDiscardEqualSingleDraws)
{
    // One draw is taken first, so 311 more end exactly at the 312-word block's edge, 312 go one
    // past it, and 1000 cross several blocks.
    for (size_t n : {0u, 1u, 311u, 312u, 313u, 1000u}) {
        mt64 bulk(9), single(9), skipped(9);
        bulk();
        single();
        skipped();
        std::vector<uint64_t> out(n);
        bulk.fill(out);
        for (uint64_t v : out)
            ASSERT_EQ(v, single());
        skipped.discard(n);
        EXPECT_EQ(bulk, single) << n;
        EXPECT_EQ(skipped, single) << n;

        std::vector<double> reals(n);
        bulk.fill_real1(reals);
        for (double v : reals)
            ASSERT_EQ(v, static_cast<double>(single() >> 11) * 0x1.0000000000001p-53);
        EXPECT_EQ(bulk, single) << n;
    }
}

TEST(Engine, ComparesByState)
{
    mt64 a(1), b(1);
    EXPECT_EQ(a, b);
    a();
    EXPECT_NE(a, b);
    b();
    EXPECT_EQ(a, b);
    EXPECT_NE(mt64(1), mt64(2));
}

TEST(Engine, TextRoundTripIsExactAndLeavesTheStreamAsItWas)
{
    mt64 g(77);
    for (int i = 0; i < 400; ++i)
        g();
    std::ostringstream os;
    // Hex, a fill character and a width are set to show that none of them leaks into the state's
    // text, which is read back below as plain decimal.
    os << std::hex << std::setfill('*') << std::setw(30);
    os << g;
    EXPECT_TRUE(os.flags() & std::ios_base::hex);
    EXPECT_EQ(os.fill(), '*');

    const std::string text = os.str();
    std::istringstream words(text);
    std::vector<uint64_t> fields;
    for (uint64_t v; words >> v;)
        fields.push_back(v);
    // 312 state words and the position. After 400 draws the position is 400 - 312 = 88 in the
    // second block.
    ASSERT_EQ(fields.size(), 313u);
    EXPECT_EQ(fields.back(), 400u - 312u);
    EXPECT_EQ(text.find("  "), std::string::npos);

    mt64 h;
    std::istringstream is(text);
    is >> std::hex >> h;
    ASSERT_TRUE(is);
    EXPECT_TRUE(is.flags() & std::ios_base::hex);
    EXPECT_EQ(h, g);
    // From position 88, 700 draws pass two block edges, so the restored words are used and also
    // regenerated from.
    for (int i = 0; i < 700; ++i)
        ASSERT_EQ(h(), g());
}

TEST(Engine, MalformedTextIsRefusedAndChangesNothing)
{
    const mt64 original(3);
    std::ostringstream os;
    os << mt64(4);
    const std::string good = os.str();
    // A state cut short, text with no number, and a full state whose position is -1, which stream
    // extraction into an unsigned type would accept as a huge value.
    for (const std::string &text : {good.substr(0, good.size() / 2), std::string("not a state"),
                                    good.substr(0, good.rfind(' ')) + " -1"}) {
        mt64 g = original;
        std::istringstream is(text);
        is >> g;
        EXPECT_TRUE(is.fail()) << text.substr(0, 40);
        // A reader that stored words as it went would fail here on the half-length text.
        EXPECT_EQ(g, original);
    }
}

}  // namespace
