// The one-value acos's direct first stage (exactmath/internal/acos_first.h) against MPFR: on the
// published hardest-to-round arguments it declines whatever acos_fast's double-double path
// declines, decides only MPFR's values, and the one-value form is MPFR's there in every rounding
// mode; on random arguments it decides MPFR's values and declines under 1 %; the ends.
#include <exactmath/internal/acos_first.h>
#include <exactmath/internal/atan_fast.h>

#include <prngcore/exact_math.h>

#include "exact_math_cases.h"
#include "mpfr_oracle.h"
#include "same_bits.h"

#include <gtest/gtest.h>

#include <cfenv>
#include <cmath>
#include <random>
#include <string>
#include <vector>

namespace {

namespace exact = prngcore::exact;

// Runs the double-double path on a single lane and keeps only its flag: the tests need to know
// whether that path settles x, so the value it computes is dropped.
bool second_decides(double x)
{
    exact::Lanes<1>::D d = {x};
    exact::Lanes<1>::I ok;
    exact::acos_fast<1>(d, ok);
    return ok[0] != 0;
}

// Three passes share one argument list: MPFR's values first, then the first stage alone, then the
// one-value form under each rounding mode.
TEST(AcosFirstDirect, HardestToRoundDeclinedAndRightThroughTheFallbackInEveryMode)
{
    std::vector<double> xs = exact_math_cases::read_arguments(
        std::string(PRNGCORE_HARD_TO_ROUND_DIR) + "/acos.txt");
    // A short or empty list would let the loops below pass while checking almost nothing, so the
    // test stops here.
    ASSERT_GT(xs.size(), 1000u);
    // Taken before the loop because push_back grows xs; a bound of xs.size() would never be
    // reached.
    const size_t n = xs.size();
    for (size_t i = 0; i < n; ++i)
        xs.push_back(-xs[i]);
    // Computed before any change of rounding mode. The same values serve all four modes, since the
    // result must not depend on the caller's mode.
    std::vector<double> want(xs.size());
    for (size_t i = 0; i < xs.size(); ++i)
        want[i] = mpfr_oracle::acos(xs[i]);
    long declined = 0, wrong = 0;
    for (size_t i = 0; i < xs.size(); ++i) {
        double y;
        if (!exact::acos_first_direct(xs[i], y)) {
            ++declined;
            continue;
        }
        // Deciding where the double-double path declines counts as wrong even if y has the right
        // bits. The increment runs only after a mismatch, so messages stop after five while the
        // count goes on.
        if (!second_decides(xs[i]) && wrong++ < 5)
            ADD_FAILURE() << "acos_first_direct(" << std::hexfloat << xs[i]
                          << ") decided what the double-double path declines";
        else if (!same(y, want[i]) && wrong++ < 5)
            ADD_FAILURE() << "acos_first_direct(" << std::hexfloat << xs[i] << ") = " << y
                          << ", not " << want[i];
    }
    EXPECT_EQ(wrong, 0) << "of " << xs.size();
    // Shows that the list really exercises the declining branch; a stage that decided nearly
    // everything would fail here.
    EXPECT_GT(declined, 1000) << "of " << xs.size();
    for (int mode : {FE_TONEAREST, FE_UPWARD, FE_DOWNWARD, FE_TOWARDZERO}) {
        ASSERT_EQ(std::fesetround(mode), 0);
        long wrong_one = 0;
        for (size_t i = 0; i < xs.size(); ++i) {
            const double got = prngcore_acos(xs[i]);
            if (!same(got, want[i]) && wrong_one++ < 5)
                ADD_FAILURE() << "mode " << mode << ": acos(" << std::hexfloat << xs[i]
                              << ") = " << got << ", not " << want[i];
        }
        // Must come before the reset below: it checks that the calls left the caller's mode as
        // they found it.
        EXPECT_EQ(std::fegetround(), mode);
        // Later modes and tests, and MPFR's conversions, start again from rounding to nearest.
        std::fesetround(FE_TONEAREST);
        EXPECT_EQ(wrong_one, 0) << "mode " << mode;
    }
}

struct Draw {
    // Becomes part of the test's name, so it must be unique and hold only letters, digits and
    // underscores.
    const char *name;
    double (*draw)(std::mt19937_64 &g);
};

// The top 53 bits convert exactly, giving multiples of 2^-53 from 0 to 1 - 2^-53; 1 itself never
// occurs.
double unit(std::mt19937_64 &g) { return static_cast<double>(g() >> 11) * 0x1p-53; }
double signed_by(double v, std::mt19937_64 &g) { return g() & 1 ? -v : v; }

// Uniform on [-1, 1]; within 2^-53 to 2^-1 of +-1, evenly in logarithm; |x| evenly in logarithm
// over [2^-60, 2^-1] (where x^2 is inexact and the table's first rows serve).
const Draw kDraws[] = {
    {"uniform", [](std::mt19937_64 &g) { return 2.0 * unit(g) - 1.0; }},
    {"near_one", [](std::mt19937_64 &g) {
         // The exponent runs from -53 to -2. With -53 and unit 0 the value is 1 - 2^-53, the
         // double just below 1, so x never reaches 1.
         return signed_by(1.0 - std::ldexp(1.0 + unit(g), -53 + static_cast<int>(g() % 52)), g);
     }},
    {"small", [](std::mt19937_64 &g) {
         // Exponents -60 to -2 times a factor in [1, 2) keep |x| below 1/2.
         return signed_by(std::ldexp(1.0 + unit(g), -60 + static_cast<int>(g() % 59)), g);
     }},
};

class AcosFirstDirectRandom : public testing::TestWithParam<Draw> {};

TEST_P(AcosFirstDirectRandom, DecidedAsMpfrAndFewDeclined)
{
    // The fixed seed repeats the same sequence on each run, so a failure can be reproduced.
    std::mt19937_64 g(20270104);
    constexpr long kCount = 1 << 17;
    long declined = 0, wrong = 0;
    for (long i = 0; i < kCount; ++i) {
        const double x = GetParam().draw(g);
        double y;
        if (!exact::acos_first_direct(x, y)) {
            ++declined;
            continue;
        }
        const double want = mpfr_oracle::acos(x);
        if (!same(y, want) && wrong++ < 5)
            ADD_FAILURE() << "acos_first_direct(" << std::hexfloat << x << ") = " << y
                          << ", not " << want;
    }
    EXPECT_EQ(wrong, 0);
    // kCount is 131072, so the limit is 1310 and at most 1309 declined arguments pass.
    EXPECT_LT(declined, kCount / 100);
}

INSTANTIATE_TEST_SUITE_P(Draws, AcosFirstDirectRandom, testing::ValuesIn(kDraws),
                         [](const testing::TestParamInfo<Draw> &info) {
                             return std::string(info.param.name);
                         });

// The ends and the switches: +-1, +-0, +-1/2, +-3/4, +-7/8 and their neighbours, subnormals, the
// tables' row edges in every form, |x| > 1, infinities and NaN (declined); the one-value form is
// MPFR's on each.
TEST(AcosFirstDirect, Ends)
{
    const double inf = INFINITY;
    std::vector<double> xs = {0.0, 0x1p-1074, 0x1p-1022, 0x1p-600, 0x1p-511, 0x1p-30, 1.0,
                              std::nextafter(1.0, 0.0), std::nextafter(1.0, 2.0), 0.5,
                              std::nextafter(0.5, 0.0), std::nextafter(0.5, 1.0), 0x1p-4,
                              std::nextafter(0x1p-4, 0.0), 0.75, std::nextafter(0.75, 0.0),
                              std::nextafter(0.75, 1.0), 0.875, std::nextafter(0.875, 0.0),
                              std::nextafter(0.875, 1.0), 2.0, inf, NAN};
    // Halfway between rows, where the shift rounds to even: (2k + 1) / 256 up to 1/2, / 512 up
    // to 3/4, / 1024 up to 7/8, and (1 - |x|) / 2 = (2k + 1) / 512 beyond.
    for (int k = 0; k < 448; ++k) {
        // The numerators run on across the switches: k = 63 gives 127/256, k = 64 gives 129/512, k
        // = 192 gives 385/1024, and the last, k = 447, gives 895/1024, just under 7/8.
        const double r = k < 64 ? (2 * k + 1) / 256.0 : k < 192 ? (2 * k + 1) / 512.0
                                                                : (2 * k + 1) / 1024.0;
        // k = 0 gives b = 255/256, where (1 - b) / 2 = 1/512. The remainder cycles through 32
        // values, down to b = 193/256, so repeats are expected.
        const double b = 1.0 - (2 * (k % 32) + 1) / 256.0;
        if (r < 0.875)
            xs.insert(xs.end(), {r, std::nextafter(r, 0.0), std::nextafter(r, 1.0)});
        xs.insert(xs.end(), {b, std::nextafter(b, 0.0)});
    }
    const size_t n = xs.size();
    for (size_t i = 0; i < n; ++i)
        xs.push_back(-xs[i]);
    for (double x : xs) {
        double y = 0.0;
        const bool decided = exact::acos_first_direct(x, y);
        const double want = mpfr_oracle::acos(x);
        // Outside [-1, 1] and for NaN, the first stage must decline and the one-value form must
        // still return a NaN, whose bits are not compared.
        if (std::isnan(want)) {
            EXPECT_FALSE(decided) << std::hexfloat << x;
            EXPECT_TRUE(std::isnan(prngcore_acos(x))) << std::hexfloat << x;
            continue;
        }
        // Declining is allowed at these points; the one-value form must be right either way.
        if (decided) {
            EXPECT_TRUE(same(y, want)) << "acos_first_direct(" << std::hexfloat << x << ") = " << y
                                       << ", not " << want;
        }
        EXPECT_TRUE(same(prngcore_acos(x), want)) << std::hexfloat << x;
    }
    double y = 0.0;
    // Here declining is a failure too: the first stage must settle these arguments itself.
    for (double x : {1.0, -1.0, 0.0, -0.0, 0x1p-1074, 0.5, -0.5}) {
        EXPECT_TRUE(exact::acos_first_direct(x, y)) << std::hexfloat << x;
        EXPECT_TRUE(same(y, mpfr_oracle::acos(x))) << std::hexfloat << x;
    }
}

}  // namespace
