// The exponential fill's kernels on every level against -prngcore_log(u) taken one value at a
// time: a million draws, and the draws at the edges of u's range and of the kernels' conversion
// of a draw to u, set up through untempered state words.
#include <prngcore/exact_math.h>
#include <prngcore/prngcore.h>
#include <prngcore/samplers.h>

#include "level_list.h"
#include "../core/untemper.h"

#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <vector>

namespace {

struct Core {
    uint64_t mt[PRNGCORE_STATE_WORDS];
    int mti;
};

bool same_state(const Core &a, const Core &b)
{
    return a.mti == b.mti && std::equal(std::begin(a.mt), std::end(a.mt), std::begin(b.mt));
}

// -log u for u = (x >> 11) 2^-53 + 2^-53, from the definition, one value at a time.
uint64_t definition(uint64_t x)
{
    const double u = static_cast<double>(x >> 11) * 0x1p-53 + 0x1p-53;
    return std::bit_cast<uint64_t>(u == 1.0 ? 0.0 : -prngcore_log(u));
}

// Fills n values on the level from `from`, and checks each against the definition over the
// same draws, and the final state against n single draws'.
void expect_definition(int level, const Core &from, long n)
{
    Core c = from, single = from;
    std::vector<double> x(n);
    prngcore_exponential_fill_at(level, c.mt, &c.mti, x.data(), n);
    long wrong = 0, first = -1;
    for (long i = 0; i < n; ++i)
        if (std::bit_cast<uint64_t>(x[i]) != definition(genrand64_int64(single.mt, &single.mti)) &&
            wrong++ == 0)
            first = i;
    EXPECT_EQ(wrong, 0) << "first at " << first;
    EXPECT_TRUE(same_state(c, single));
}

TEST(ExponentialFill, AMillionValuesAreTheDefinitionOnEveryLevel)
{
    Core from;
    init_genrand64(20261225, from.mt, &from.mti);
    genrand64_int64(from.mt, &from.mti);  // a counter within the block, so refills fall mid-call
    for (const Level &l : all_levels()) {
        if (!prngcore_level_supported(l.level))
            continue;
        SCOPED_TRACE(l.name);
        expect_definition(l.level, from, 1000003);
    }
}

// Draws whose u are 2^-53 (the smallest), 1 and every power of two 2^-i and the u just below
// each, and those whose k = x >> 11 lies on either side of the conversion's split at 2^32 and
// of 2^52, and some whose logs need the accurate path, each with its dropped bits all clear and
// all set.
std::vector<uint64_t> edge_draws()
{
    constexpr uint64_t kDropped = 2047;
    std::vector<uint64_t> k;
    for (int i = 0; i <= 53; ++i) {
        const uint64_t j = uint64_t{1} << (53 - i);  // u = j 2^-53 = 2^-i
        for (uint64_t d : {j - 1, j})
            if (d >= 1 && d <= uint64_t{1} << 53)
                k.push_back(d - 1);
    }
    for (uint64_t d : {(uint64_t{1} << 32) - 1, uint64_t{1} << 32, (uint64_t{1} << 32) + 1,
                       (uint64_t{1} << 52) - 1, uint64_t{1} << 52, (uint64_t{1} << 53) - 1})
        k.push_back(d);
    // u whose log the fast path leaves undecided (about one in 2^23 is), on each level, found by
    // running it over random draws: the accurate path gives these.
    for (uint64_t d : {0x8681d82db4444ULL, 0xf704349346a00ULL, 0x105eab066f5199ULL,
                       0x1a0083af0c2affULL, 0x1ff0bc7b6b6a61ULL, 0x1ffa387a8af838ULL})
        k.push_back(d);
    std::vector<uint64_t> draws;
    for (uint64_t v : k)
        for (uint64_t low : {uint64_t{0}, kDropped})
            draws.push_back(v << 11 | low);
    return draws;
}

TEST(ExponentialFill, TheEdgeDrawsAreTheDefinitionOnEveryLevel)
{
    const std::vector<uint64_t> draws = edge_draws();
    ASSERT_LE(draws.size(), size_t{PRNGCORE_STATE_WORDS});
    Core from;
    init_genrand64(7, from.mt, &from.mti);
    genrand64_int64(from.mt, &from.mti);
    from.mti = 0;
    for (size_t i = 0; i < draws.size(); ++i)
        from.mt[i] = untemper(draws[i]);
    Core probe = from;
    for (uint64_t d : draws)
        ASSERT_EQ(genrand64_int64(probe.mt, &probe.mti), d);
    for (const Level &l : all_levels()) {
        if (!prngcore_level_supported(l.level))
            continue;
        // Every length up to the table's, so that each draw falls in a full vector and in the
        // padded tail, at each offset in the tail.
        for (long n = 1; n <= static_cast<long>(draws.size()); ++n) {
            SCOPED_TRACE(::testing::Message() << l.name << ", " << n << " values");
            expect_definition(l.level, from, n);
        }
    }
}

}  // namespace
