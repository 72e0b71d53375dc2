// prngcore::mt64 as a C++ engine: its values, its bulk fill and discard, and
// its text form.
#include <prngcore/engine.hpp>

#include <gtest/gtest.h>

#include <array>
#include <iomanip>
#include <optional>
#include <random>
#include <sstream>
#include <string>
#include <vector>

namespace {

using prngcore::mt64;

TEST(Engine, GivesTheValuesOfStdMt19937_64)
{
    // 5489 is the seed a default-constructed std::mt19937_64 uses, and the other two are the ends
    // of the seed range. From a fresh seed, 2000 draws regenerate the 312-word block seven times,
    // at draws 1, 313, 625 and so on, so block ends are compared as well as the first block.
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
    // A four-word key, with the first two words it must give. The second seeding comes after two
    // draws, so the first value returns only if seeding drops whatever the generator still held.
    const uint64_t keys[] = {0x12345, 0x23456, 0x34567, 0x45678};
    mt64 g{std::span<const uint64_t>(keys)};
    EXPECT_EQ(g(), 7266447313870364031ULL);
    EXPECT_EQ(g(), 4946485549665804864ULL);
    g.seed(std::span<const uint64_t>(keys));
    EXPECT_EQ(g(), 7266447313870364031ULL);
}

TEST(Engine, PlugsIntoStandardDistributions)
{
    // Both sides use the same library distributions, so the results agree when the engine offers
    // the same range and values as the standard one. The two distributions take turns on one
    // engine, so an extra or missing draw in one would shift what the other gives next.
    mt64 g(42);
    std::mt19937_64 oracle(42);
    // One distribution object per engine: normal_distribution keeps a value.
    std::uniform_int_distribution<int> die(1, 6), die_oracle(1, 6);
    std::normal_distribution<double> normal, normal_oracle;
    for (int i = 0; i < 500; ++i) {
        ASSERT_EQ(die(g), die_oracle(oracle));
        ASSERT_EQ(normal(g), normal_oracle(oracle));
    }
}

TEST(Engine, FillAndDiscardEqualSingleDraws)
{
    // One draw comes first, so the fills start inside a block: 311 more values end it exactly, 312
    // need one word of the next, and 1000 pass several block ends. A count of 0 must leave the
    // state alone.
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

        // The fill of reals goes on from where the integer fill stopped, and must use one draw per
        // value for the states to agree again afterwards.
        std::vector<double> reals(n);
        bulk.fill_real1(reals);
        // The top 53 bits are scaled by 1/(2^53 - 1) rounded to a double, which is 2^-53 (1 +
        // 2^-52). The largest input, 2^53 - 1, then rounds to exactly 1.0, so both ends of [0, 1]
        // can occur. Equality is exact, with no tolerance.
        for (double v : reals)
            ASSERT_EQ(v, static_cast<double>(single() >> 11) * 0x1.0000000000001p-53);
        EXPECT_EQ(bulk, single) << n;
    }
}

TEST(Engine, ComparesByState)
{
    mt64 a(1), b(1);
    EXPECT_EQ(a, b);
    // Equality takes in how far a generator has drawn: one draw on a alone breaks it, and the
    // matching draw on b restores it.
    a();
    EXPECT_NE(a, b);
    b();
    EXPECT_EQ(a, b);
    EXPECT_NE(mt64(1), mt64(2));
}

TEST(Engine, TextRoundTripIsExactAndLeavesTheStreamAsItWas)
{
    mt64 g(77);
    // The first of the 400 draws regenerates the block and so does draw 313, which leaves the
    // counter at 400 - 312 = 88, the last field checked below.
    for (int i = 0; i < 400; ++i)
        g();
    std::ostringstream os;
    // These settings would spoil the text if the output operator obeyed them: hex digits or '*'
    // padding would stop the decimal parse below short of 313 fields. They must also still be set
    // afterwards.
    os << std::hex << std::setfill('*') << std::setw(30);
    os << g;
    EXPECT_TRUE(os.flags() & std::ios_base::hex);
    EXPECT_EQ(os.fill(), '*');

    const std::string text = os.str();
    std::istringstream words(text);
    std::vector<uint64_t> fields;
    for (uint64_t v; words >> v;)
        fields.push_back(v);
    ASSERT_EQ(fields.size(), 313u);
    EXPECT_EQ(fields.back(), 400u - 312u);
    EXPECT_EQ(text.find("  "), std::string::npos);

    mt64 h;
    std::istringstream is(text);
    is >> std::hex >> h;
    ASSERT_TRUE(is);
    EXPECT_TRUE(is.flags() & std::ios_base::hex);
    EXPECT_EQ(h, g);
    // From counter 88 the block has 224 words left, so 700 draws regenerate twice and show that
    // the words read back carry on correctly, beyond merely comparing equal.
    for (int i = 0; i < 700; ++i)
        ASSERT_EQ(h(), g());
}

TEST(Engine, MalformedTextIsRefusedAndChangesNothing)
{
    const mt64 original(3);
    std::ostringstream os;
    os << mt64(4);
    const std::string good = os.str();
    // Three ways to fail: the text ends early, it holds no number at all, or its 312 words are
    // good and the counter is out of range. The last shows up only at the final field, so a reader
    // that stored words as it went would already have changed g.
    for (const std::string &text : {good.substr(0, good.size() / 2), std::string("not a state"),
                                    good.substr(0, good.rfind(' ')) + " -1"}) {
        mt64 g = original;
        std::istringstream is(text);
        is >> g;
        EXPECT_TRUE(is.fail()) << text.substr(0, 40);
        EXPECT_EQ(g, original);
    }
}

// The plain core, driven one draw at a time: the definition that the
// engine's buffered draws must follow word for word and state for state.
struct Core {
    std::array<uint64_t, PRNGCORE_STATE_WORDS> mt{};
    int mti = PRNGCORE_UNSEEDED;

    // Writes the engine's own format, the words and then the counter in decimal with single
    // spaces, so that states can be compared as strings and a core state can be read into an
    // engine.
    std::string text() const
    {
        std::ostringstream os;
        for (uint64_t w : mt)
            os << w << ' ';
        os << mti;
        return os.str();
    }
};

mt64 from_text(const std::string &text)
{
    mt64 g;
    std::istringstream is(text);
    is >> g;
    EXPECT_TRUE(is) << text.substr(0, 40);
    return g;
}

std::string text_of(const mt64 &g)
{
    std::ostringstream os;
    os << g;
    return os.str();
}

// A core state with its counter at `counter`, from regenerated words; 313
// comes with words that no seeding gives, which must be ignored.
Core core_at(int counter)
{
    Core c;
    // The 313 draws regenerate twice, at the first and the last, so the block lies past the
    // seeding. The counter is then simply overwritten: a whole block is valid at whatever position
    // it is read from.
    init_genrand64(2026, c.mt.data(), &c.mti);
    for (int i = 0; i < PRNGCORE_STATE_WORDS + 1; ++i)
        genrand64_int64(c.mt.data(), &c.mti);
    if (counter == PRNGCORE_UNSEEDED)
        c.mt.fill(0x0123456789ABCDEFULL);
    c.mti = counter;
    return c;
}

enum class Op { Draw, Fill, Real1, Discard, Copy, Text, Seed };

struct Step {
    Op op;
    // The count for Draw, Fill, Real1 and Discard, the seed for Seed; Copy and Text ignore it.
    int n;
};

// Each script runs from every start below; between steps the engine must
// hold the core's state exactly, whatever its buffer holds.
const std::vector<Step> kScripts[] = {
    {{Op::Draw, 1}, {Op::Fill, 5}, {Op::Draw, 3}, {Op::Real1, 2}, {Op::Draw, 1},
     {Op::Discard, 4}, {Op::Draw, 2}, {Op::Fill, 0}, {Op::Real1, 0}, {Op::Discard, 0}},
    {{Op::Draw, 311}, {Op::Fill, 1}, {Op::Draw, 1}, {Op::Draw, 1}, {Op::Fill, 313}},
    {{Op::Draw, 310}, {Op::Real1, 3}, {Op::Draw, 1}, {Op::Draw, 310}, {Op::Real1, 2},
     {Op::Draw, 1}},
    {{Op::Draw, 1}, {Op::Copy, 0}, {Op::Draw, 400}, {Op::Text, 0}, {Op::Draw, 5},
     {Op::Fill, 700}, {Op::Draw, 1}},
    {{Op::Draw, 5}, {Op::Discard, 307}, {Op::Draw, 1}, {Op::Discard, 311}, {Op::Draw, 1},
     {Op::Discard, 1000}, {Op::Draw, 1}},
    {{Op::Draw, 2}, {Op::Seed, 7}, {Op::Draw, 3}, {Op::Text, 0}, {Op::Fill, 400},
     {Op::Seed, 8}, {Op::Text, 0}},
    {{Op::Text, 0}, {Op::Draw, 1}, {Op::Text, 0}, {Op::Real1, 313}, {Op::Draw, 1},
     {Op::Copy, 0}, {Op::Fill, 312}, {Op::Draw, 1}},
};

TEST(Engine, InterleavedCallsFollowSingleDrawsOfTheCore)
{
    struct Start {
        std::string name;
        Core core;
        std::optional<uint64_t> seed;  // for std::mt19937_64 as a second oracle
    };
    std::vector<Start> starts;
    // Nothing drawn yet, one drawn, one left, block spent, unseeded, and a counter beyond the
    // named values. These starts enter the engine as text, while the seeded one below goes through
    // the constructor.
    for (int counter : {0, 1, 311, 312, int{PRNGCORE_UNSEEDED}, 400})
        starts.push_back({"counter " + std::to_string(counter), core_at(counter), {}});
    Core seeded;
    init_genrand64(42, seeded.mt.data(), &seeded.mti);
    starts.push_back({"seed 42", seeded, 42});

    // The scripts aim at block ends. From counter 312, the second draws 311, fills one value to
    // end the block, then draws the first word of a new one; the third has fills of reals that
    // straddle the end.
    for (const Start &start : starts)
        for (const std::vector<Step> &script : kScripts) {
            Core core = start.core;
            mt64 g = start.seed ? mt64(*start.seed) : from_text(core.text());
            std::optional<std::mt19937_64> oracle;
            if (start.seed)
                oracle.emplace(*start.seed);
            // One reference draw from the core, checked against the standard engine when there is
            // one. The two must move in step, so the cases that bypass this lambda advance or
            // reseed the oracle themselves. The check is an EXPECT because a fatal assertion
            // cannot return from a function that yields a value.
            const auto next = [&] {
                const uint64_t v = genrand64_int64(core.mt.data(), &core.mti);
                if (oracle) {
                    EXPECT_EQ(v, (*oracle)());
                }
                return v;
            };
            for (size_t at = 0; at < script.size(); ++at) {
                SCOPED_TRACE(start.name + ", script " +
                             std::to_string(&script - kScripts) + ", step " + std::to_string(at));
                const int n = script[at].n;
                switch (script[at].op) {
                case Op::Draw:
                    for (int i = 0; i < n; ++i)
                        ASSERT_EQ(g(), next()) << "draw " << i;
                    break;
                case Op::Fill: {
                    std::vector<uint64_t> out(n);
                    g.fill(out);
                    for (int i = 0; i < n; ++i)
                        ASSERT_EQ(out[i], next()) << "value " << i;
                    break;
                }
                case Op::Real1: {
                    std::vector<double> out(n);
                    g.fill_real1(out);
                    for (int i = 0; i < n; ++i) {
                        // genrand64_real1 takes one draw from the core, so the oracle drops one
                        // value to stay level.
                        ASSERT_EQ(out[i], genrand64_real1(core.mt.data(), &core.mti)) << i;
                        if (oracle)
                            (*oracle)();
                    }
                    break;
                }
                case Op::Discard:
                    g.discard(n);
                    for (int i = 0; i < n; ++i)
                        next();
                    break;
                case Op::Copy: {
                    const mt64 copy(g);
                    ASSERT_EQ(copy, g);
                    // Overwriting g with an unrelated generator first means that the assignment
                    // back has to restore everything, including draws g had buffered.
                    g = mt64(99);
                    g = copy;
                    break;
                }
                case Op::Text: {
                    // Into a generator with a buffer of its own, which must go.
                    mt64 read(99);
                    read();
                    std::stringstream text;
                    text << g;
                    text >> read;
                    // The counter ends the text, so reading it may set eofbit; the stream still
                    // converts to true unless the read itself failed.
                    ASSERT_TRUE(text);
                    g = read;
                    break;
                }
                case Op::Seed:
                    g.seed(static_cast<uint64_t>(n));
                    init_genrand64(static_cast<uint64_t>(n), core.mt.data(), &core.mti);
                    if (oracle)
                        oracle->seed(static_cast<uint64_t>(n));
                    break;
                }
                // The logical state, however it came about: the text is the
                // core's, and the engine equals one read fresh from it but
                // no longer once that one has drawn.
                ASSERT_EQ(text_of(g), core.text());
                mt64 fresh = from_text(core.text());
                ASSERT_EQ(g, fresh);
                fresh();
                ASSERT_NE(g, fresh);
            }
        }
}

}  // namespace
