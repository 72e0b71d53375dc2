// The gamma family's fills (their candidates decided in vector kernels a block at a time) give
// on every level the scalar level's values and final state, and those of as many single calls,
// at a table of parameters that reaches each path: one shape and its boost, the sine normals,
// pairs alike and straddling 1, the powers of one draw, Cheng's BB and its boost, and beyond.
#include <prngcore/prngcore.h>
#include <prngcore/samplers.h>

#include "level_list.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cctype>
#include <cstring>
#include <string>
#include <vector>

namespace {

// Takes the scalar level's fill as the reference and requires each supported level, and a loop of
// single calls, to reproduce its bits and its final state. A table row carries a sampler as two
// function pointers, one for the fill on a given level and one for a single value, so one test
// body serves samplers of one and of two parameters. Fills advance the state, so each route builds
// its own start from the same skip.
struct Gen {
    uint64_t mt[PRNGCORE_STATE_WORDS];
    int mti;
};

// Skip 0 makes the first draw refill the 312-word state, 311 leaves one word before a refill, and
// 1 and 2 start at an odd and an even counter inside the block.
Gen gen_at(int skip)
{
    Gen g;
    init_genrand64(20270104, g.mt, &g.mti);
    for (int i = 0; i < skip; ++i)
        genrand64_int64(g.mt, &g.mti);
    return g;
}

// Both functions take q even where the sampler has one parameter; those rows store 0.0 and their
// lambdas ignore it.
struct Case {
    const char *name;
    double p, q;
    void (*fill_at)(int level, Gen &g, double p, double q, double *x, long n);
    double (*single)(Gen &g, double p, double q);
};

// The macros paste `_fill_at` onto the sampler's name, so a new row needs both functions under
// that naming. The lambdas capture nothing, which lets them convert to the plain function
// pointers. The label keeps the arguments as they are spelt here, such as "prngcore_beta(0.5,
// 3.0)".
const Case kCases[] = {
#define ONE(fn, p)                                                                              \
    {#fn "(" #p ")", p, 0.0,                                                                  \
     [](int l, Gen &g, double a, double, double *x, long n) { fn##_fill_at(l, g.mt, &g.mti, a, x, n); }, \
     [](Gen &g, double a, double) { return fn(g.mt, &g.mti, a); }}
#define TWO(fn, p, q)                                                                           \
    {#fn "(" #p ", " #q ")", p, q,                                                            \
     [](int l, Gen &g, double a, double b, double *x, long n) { fn##_fill_at(l, g.mt, &g.mti, a, b, x, n); }, \
     [](Gen &g, double a, double b) { return fn(g.mt, &g.mti, a, b); }}
    ONE(prngcore_standard_gamma, 1e-3), ONE(prngcore_standard_gamma, 0.5),
    ONE(prngcore_standard_gamma, 3.0), ONE(prngcore_standard_gamma, 1e15),
    ONE(prngcore_chisquare, 1.0), ONE(prngcore_standard_t, 1.0), ONE(prngcore_standard_t, 1.5),
    ONE(prngcore_standard_t, 10.0),
    TWO(prngcore_beta, 0.5, 0.5), TWO(prngcore_beta, 1e-300, 1e-300), TWO(prngcore_beta, 1.0, 3.0),
    TWO(prngcore_beta, 3.0, 1.0), TWO(prngcore_beta, 2.0, 3.0), TWO(prngcore_beta, 1e6, 1e6),
    TWO(prngcore_beta, 0.5, 3.0), TWO(prngcore_beta, 3.0, 0.5), TWO(prngcore_beta, 1e-3, 2.0),
    TWO(prngcore_beta, 2.0, 1e7), TWO(prngcore_beta, 0.5, 1e7), TWO(prngcore_beta, 1e-13, 2.0),
    TWO(prngcore_f, 2.0, 7.0), TWO(prngcore_f, 7.0, 2.0), TWO(prngcore_f, 5.0, 10.0),
    TWO(prngcore_f, 1.0, 10.0), TWO(prngcore_f, 10.0, 0.5), TWO(prngcore_f, 1.0, 1.0),
    TWO(prngcore_f, 3.0, 3e7),
#undef ONE
#undef TWO
};

class GammaLevels : public ::testing::TestWithParam<Case> {};

// The byte count comes from x alone, so y must be at least as long; the callers size both with the
// same n.
bool same(const Gen &a, const std::vector<double> &x, const Gen &b, const std::vector<double> &y)
{
    return std::memcmp(a.mt, b.mt, sizeof a.mt) == 0 && a.mti == b.mti &&
           std::memcmp(x.data(), y.data(), x.size() * sizeof(double)) == 0;
}

TEST_P(GammaLevels, EveryLevelAndSingleCallsGiveTheScalarLevelsBits)
{
    const Case &c = GetParam();
    for (int skip : {0, 1, 2, 311})
        for (long n : {1L, 7L, 1000L, 20001L}) {
            Gen g = gen_at(skip);
            std::vector<double> x(n);
            // The reference is filled once per skip and length, and both the level loop and the
            // single calls are compared with it.
            c.fill_at(PRNGCORE_LEVEL_SCALAR, g, c.p, c.q, x.data(), n);
            for (const Level &l : all_levels()) {
                if (!prngcore_level_supported(l.level))
                    continue;
                Gen gl = gen_at(skip);
                std::vector<double> xl(n);
                c.fill_at(l.level, gl, c.p, c.q, xl.data(), n);
                EXPECT_TRUE(same(g, x, gl, xl)) << c.name << " on " << l.name << ", skip " << skip
                                                << ", n " << n;
            }
            Gen gs = gen_at(skip);
            std::vector<double> xs(n);
            // One state runs through the whole loop, so a single call that took more or fewer
            // draws than its share of the fill would shift the values after it.
            for (long i = 0; i < n; ++i)
                xs[i] = c.single(gs, c.p, c.q);
            EXPECT_TRUE(same(g, x, gs, xs)) << c.name << " one at a time, skip " << skip << ", n "
                                            << n;
        }
}

// Test names may hold only letters, digits and underscores, so other characters are replaced. The
// index keeps names distinct when two labels become alike: "prngcore_beta(0.5, 3.0)", row 14
// counting from 0, becomes "prngcore_beta_0_5__3_0__14".
INSTANTIATE_TEST_SUITE_P(Table, GammaLevels, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<Case> &info) {
                             std::string s;
                             for (const char *p = info.param.name; *p; ++p)
                                 s += (std::isalnum(static_cast<unsigned char>(*p)) ? *p : '_');
                             return s + "_" + std::to_string(info.index);
                         });

}  // namespace
