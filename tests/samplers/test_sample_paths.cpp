// prngcore_sample's choice between its dense array and its table of moved entries, as measured
// (bench_core's "prngcore_sample's dense path" and "hashed path" rows), and the same values on
// either path and from the C++ template.
#include <prngcore/engine.hpp>
#include <prngcore/integers.hpp>
#include <prngcore/prngcore.h>
#include <prngcore/samplers.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <iterator>
#include <random>
#include <vector>

namespace {

namespace d = prngcore::integers_detail;

struct PathCase {
    uint64_t n, k;
    bool dense;
};

class SamplePath : public ::testing::TestWithParam<PathCase> {};

TEST_P(SamplePath, IsTheCheaperOneWithTheSameValues)
{
    const PathCase &p = GetParam();
    EXPECT_EQ(d::sample_is_dense(p.n, p.k), p.dense);
    // A 64-bit engine whose draws both paths take alike.
    std::mt19937_64 a(5), b(5);
    d::EngineDraws<std::mt19937_64> da{a}, db{b};
    std::vector<uint64_t> scratch(p.n), dense, hashed;
    d::sample_dense(da, p.n, p.k, scratch.data(), [&](uint64_t v) { dense.push_back(v); });
    const size_t slots = d::sample_table_slots(p.k);
    std::vector<d::SampleSlot> table(slots, {d::kEmptySlot, 0});
    d::sample_hashed(db, p.n, p.k, table.data(), slots, [&](uint64_t v) { hashed.push_back(v); });
    ASSERT_EQ(dense, hashed);
    EXPECT_EQ(a, b);
    // The C function and the template over mt64 give them too.
    uint64_t mt[PRNGCORE_STATE_WORDS];
    int mti;
    init_genrand64(5, mt, &mti);
    std::vector<uint64_t> out(p.k), cpp;
    ASSERT_EQ(prngcore_sample(mt, &mti, p.n, out.data(), static_cast<long>(p.k)), 0);
    EXPECT_EQ(out, dense);
    prngcore::mt64 g(5);
    prngcore::sample(p.n, p.k, std::back_inserter(cpp), g);
    EXPECT_EQ(cpp, dense);
    EXPECT_EQ(g(), genrand64_int64(mt, &mti));
}

// Dense where n <= 256, up to 2^21 words where n <= 32 k, beyond where n <= 8 k; at the
// boundaries and at k = n / 10, where the table cost 2.3 times the array at n = 10^6.
INSTANTIATE_TEST_SUITE_P(
    Boundaries, SamplePath,
    ::testing::Values(PathCase{256, 1, true}, PathCase{257, 1, false}, PathCase{1000, 31, false},
                      PathCase{1000, 32, true}, PathCase{10000, 1000, true},
                      PathCase{1000000, 31249, false}, PathCase{1000000, 31250, true},
                      PathCase{1000000, 100000, true}, PathCase{2097152, 65536, true},
                      PathCase{2097153, 262144, false}, PathCase{2097153, 262145, true},
                      PathCase{10000000, 1000000, false}, PathCase{10000000, 1250000, true}));

}  // namespace
