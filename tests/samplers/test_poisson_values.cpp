// The Poisson sampler's rejection method keeps its values: long fills on every level against
// digests recorded from its first version, single deviates against the fill, and a per-thread
// memo that stays right when the mean changes between calls, on one thread and on several.
#include <prngcore/exact_math.h>
#include <prngcore/prngcore.h>
#include <prngcore/samplers.h>

#include "level_list.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <bit>
#include <cfloat>
#include <cmath>
#include <cstdint>
#include <string>
#include <thread>
#include <vector>

namespace {

constexpr int kWords = PRNGCORE_STATE_WORDS;
// Natively each fill runs to 10^6 deviates; under an emulator, to the first 10^5 only.
constexpr long kShortFill = 100000;
constexpr long kLongFill = 1000000;
#if defined(PRNG_UNDER_EMULATOR)
constexpr bool kLongFills = false;
#else
constexpr bool kLongFills = true;
#endif
constexpr long kSingles = 20000;

struct Gen {
    std::array<uint64_t, kWords> mt;
    int mti;
    bool operator==(const Gen &) const = default;
};

Gen seeded(uint64_t seed)
{
    Gen g;
    init_genrand64(seed, g.mt.data(), &g.mti);
    return g;
}

// FNV-1a over the values' bits and the final state.
uint64_t digest(const std::vector<double> &x, const Gen &g)
{
    uint64_t h = 0xCBF29CE484222325ULL;
    auto word = [&h](uint64_t b) {
        for (int shift = 0; shift < 64; shift += 8)
            h = (h ^ ((b >> shift) & 0xFF)) * 0x100000001B3ULL;
    };
    for (double v : x)
        word(std::bit_cast<uint64_t>(v));
    for (uint64_t w : g.mt)
        word(w);
    word(static_cast<uint64_t>(g.mti));
    return h;
}

// The digests of a fill from seed 777 + the case's place, its values and the state after them:
// of its first kShortFill deviates, and of its kLongFill.
struct Case {
    const char *name;
    double mean;
    uint64_t short_digest, long_digest;
};

// Means from the switch to rejection up to 2^39, where sqrt(2 mean) y + mean falls on a whole
// number for about one candidate in 2^13 (its last place is 2^-13) and so on a floor's boundary.
constexpr Case kCases[] = {
    {"m12", 12.0, 0x935d9ed1137e14f1ULL, 0xf4d106f325525b5dULL},
    {"m12_5", 12.5, 0x22d81c1471c8193aULL, 0xbcb65947cd787b1bULL},
    {"m13", 13.0, 0x59f77d251dd97b7fULL, 0x10b117dd45d990c6ULL},
    {"m20", 20.0, 0x2cda267239a28233ULL, 0x4f281050f42fa908ULL},
    {"m40", 40.0, 0x166929bb4a0cd3e6ULL, 0x6891d5194fd6e95bULL},
    {"m100", 100.0, 0xdd476c7a01a4ac5eULL, 0x89cbb6a938b7ef45ULL},
    {"m1000", 1000.0, 0x2ca436be2d6de315ULL, 0x9c069779d2c7834dULL},
    {"m1e4", 1e4, 0x5e33cb1d1b46b61fULL, 0x1eafd842abbc40c6ULL},
    {"m1e6", 1e6, 0x06ee28d30e77a61dULL, 0x0f1e0ebe4bf07e0cULL},
    {"m1e9", 1e9, 0x861eb9eadedafc11ULL, 0x6c6872f8c686da5bULL},
    {"m1e12", 1e12, 0x94d69df113836ce3ULL, 0x56a02f026aa89c4cULL},
    {"m2p39", 0x1p39, 0xd876b9045630e478ULL, 0x1dab8db5dd76d419ULL},
};

class PoissonValues : public ::testing::TestWithParam<int> {};

// The long fill goes on from the short one, as one fill would (a split fill's values and state
// are the whole fill's).
TEST_P(PoissonValues, FillsOnEveryLevelGiveTheRecordedValues)
{
    const Case &c = kCases[GetParam()];
    for (const Level &l : all_levels()) {
        if (!prngcore_level_supported(l.level))
            continue;
        Gen g = seeded(777 + GetParam());
        std::vector<double> x(kShortFill);
        prngcore_poisson_fill_at(l.level, g.mt.data(), &g.mti, c.mean, x.data(), kShortFill);
        EXPECT_EQ(digest(x, g), c.short_digest) << "level " << l.name;
        if (!kLongFills)
            continue;
        x.resize(kLongFill);
        prngcore_poisson_fill_at(l.level, g.mt.data(), &g.mti, c.mean, x.data() + kShortFill,
                                 kLongFill - kShortFill);
        EXPECT_EQ(digest(x, g), c.long_digest) << "level " << l.name;
    }
}

TEST_P(PoissonValues, SingleDeviatesAreTheFillsValues)
{
    const Case &c = kCases[GetParam()];
    Gen filled = seeded(99), single = filled;
    std::vector<double> x(kSingles);
    prngcore_poisson_fill(filled.mt.data(), &filled.mti, c.mean, x.data(), kSingles);
    for (long i = 0; i < kSingles; ++i)
        ASSERT_EQ(prngcore_poisson(single.mt.data(), &single.mti, c.mean), x[i]) << "deviate " << i;
    EXPECT_TRUE(single == filled);
}

INSTANTIATE_TEST_SUITE_P(Means, PoissonValues,
                         ::testing::Range(0, static_cast<int>(std::size(kCases))),
                         [](const auto &info) { return std::string(kCases[info.param].name); });

// From 2^1023 up, where 2 mean overflows, and just below.  The doubles there are 2^970 or 2^971
// apart, and sqrt(2 mean) tan(pi u) + mean, under 2^513 * 2^54 from the mean, rounds to the mean
// itself: the Poisson deviate rounded to a double is the mean (its standard deviation, 2^512,
// is 2^-458 of the spacing), and every candidate is the mean, of exponent 0, accepted where
// u <= 0.9 (1 + y^2).  That walk, with the correctly rounded tangent, tells which draws the
// deviates take.
struct HugeMean {
    const char *name;
    double mean;
};
constexpr HugeMean kHugeMeans[] = {
    {"below_2p1023", 0x1.fffffffffffffp1022}, {"m2p1023", 0x1p1023},
    {"m1_5x2p1023", 0x1.8p1023}, {"dbl_max", DBL_MAX}};

Gen walked_past_huge_deviates(uint64_t seed, long n)
{
    Gen g = seeded(seed);
    for (long i = 0; i < n;) {
        const double y = prngcore_tan(3.141592653589793 * genrand64_real1(g.mt.data(), &g.mti));
        i += !(genrand64_real1(g.mt.data(), &g.mti) > 0.9 * (1.0 + y * y));
    }
    return g;
}

class PoissonHugeMeans : public ::testing::TestWithParam<HugeMean> {};

TEST_P(PoissonHugeMeans, DeviatesAreTheMeanFromTheDrawsOfTheWalkOnEveryLevelAndOneByOne)
{
    const double mean = GetParam().mean;
    constexpr long kN = 5000;
    const Gen walked = walked_past_huge_deviates(31, kN);
    Gen single = seeded(31);
    std::vector<double> one_by_one(kN);
    for (double &v : one_by_one)
        v = prngcore_poisson(single.mt.data(), &single.mti, mean);
    for (long i = 0; i < kN; ++i)
        ASSERT_EQ(one_by_one[i], mean) << "deviate " << i;
    EXPECT_TRUE(single == walked);
    for (const Level &l : all_levels()) {
        if (!prngcore_level_supported(l.level))
            continue;
        Gen g = seeded(31);
        std::vector<double> x(kN);
        prngcore_poisson_fill_at(l.level, g.mt.data(), &g.mti, mean, x.data(), kN);
        EXPECT_EQ(x, one_by_one) << "level " << l.name;
        EXPECT_TRUE(g == walked) << "level " << l.name;
    }
}

INSTANTIATE_TEST_SUITE_P(Means, PoissonHugeMeans, ::testing::ValuesIn(kHugeMeans),
                         [](const auto &info) { return std::string(info.param.name); });

// Deviates of each mean, from a generator of its own, with the calls of the means interleaved in
// short pieces and by single deviates; each mean's series must be what one fill of it gives.
void interleaved_means_agree(const std::vector<double> &means, uint64_t seed)
{
    constexpr long kEach = 3000;
    std::vector<std::vector<double>> whole(means.size()), pieces(means.size());
    std::vector<Gen> alone, mixed;
    for (size_t k = 0; k < means.size(); ++k) {
        alone.push_back(seeded(seed + k));
        mixed.push_back(alone.back());
        whole[k].resize(kEach);
        prngcore_poisson_fill(alone[k].mt.data(), &alone[k].mti, means[k], whole[k].data(), kEach);
    }
    for (long done = 0, piece = 1; done < kEach; piece = piece % 7 + 1)
        for (size_t k = 0; k < means.size(); ++k) {
            const long n = std::min(piece, kEach - done);
            if (piece == 1) {
                pieces[k].push_back(prngcore_poisson(mixed[k].mt.data(), &mixed[k].mti, means[k]));
            } else {
                pieces[k].resize(done + n);
                prngcore_poisson_fill(mixed[k].mt.data(), &mixed[k].mti, means[k],
                                      pieces[k].data() + done, n);
            }
            if (k + 1 == means.size())
                done += n;
        }
    for (size_t k = 0; k < means.size(); ++k) {
        EXPECT_EQ(pieces[k], whole[k]) << "mean " << means[k];
        EXPECT_TRUE(mixed[k] == alone[k]) << "mean " << means[k];
    }
}

// Neighbouring means share most candidate counts, whose memo entries must not pass between them.
const std::vector<double> kAlternating = {40.0, 40.5, 41.0, 1e6, 1e6 + 1, 3.5, 40.0, 12.0};

TEST(PoissonMemo, MeansInterleavedOnOneThread) { interleaved_means_agree(kAlternating, 5); }

TEST(PoissonMemo, MeansInterleavedOnSeveralThreads)
{
    std::vector<std::thread> threads;
    for (uint64_t t = 0; t < 4; ++t)
        threads.emplace_back([t] {
            std::vector<double> means = kAlternating;
            std::rotate(means.begin(), means.begin() + t, means.end());
            interleaved_means_agree(means, 100 * t);
        });
    for (auto &t : threads)
        t.join();
}

}  // namespace
