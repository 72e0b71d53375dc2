// The one-value atan and acos's first stage (exactmath/internal/atan_first.h) against MPFR: on the
// published hardest-to-round arguments it declines whatever atan_fast.h's path declines (those lie
// within that path's far smaller bound of a rounding boundary), decides only MPFR's values, and
// the one-value forms, taking the fallback there, are MPFR's in every rounding mode; on random
// arguments what it decides is MPFR's and it declines few.
#include <exactmath/internal/atan_fast.h>
#include <exactmath/internal/atan_first.h>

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

template <bool kAcos>
bool second_decides(double x)
{
    exact::Lanes<1>::D d = {x};
    exact::Lanes<1>::I ok;
    if constexpr (kAcos)
        exact::acos_fast<1>(d, ok);
    else
        exact::atan_fast<1>(d, ok);
    return ok[0] != 0;
}

struct Stage {
    const char *name;
    bool (*first)(double x, double &y);
    bool (*second_decides)(double x);
    double (*oracle)(double);
    double (*one)(double);
    double (*draw)(std::mt19937_64 &g);
};

// atan: |x| with a uniform exponent over [2^-40, 2^60] and either sign; acos: uniform on [-1, 1]
// and within 2^-50 to 2^-1 of +-1.
double atan_draw(std::mt19937_64 &g)
{
    const double x = std::ldexp(1.0 + static_cast<double>(g() >> 11) * 0x1p-53,
                                -40 + static_cast<int>(g() % 100));
    return g() & 1 ? -x : x;
}

double acos_draw(std::mt19937_64 &g)
{
    const double u = static_cast<double>(g() >> 11) * 0x1p-53;
    if (g() & 1)
        return 2.0 * u - 1.0;
    const double x = 1.0 - std::ldexp(1.0 + u, -50 + static_cast<int>(g() % 49));
    return g() & 1 ? -x : x;
}

const Stage kAtan = {"atan", exact::atan_first, second_decides<false>, mpfr_oracle::atan,
                     prngcore_atan, atan_draw};
const Stage kAcos = {"acos", exact::acos_first, second_decides<true>, mpfr_oracle::acos,
                     prngcore_acos, acos_draw};

class AtanFirstStage : public testing::TestWithParam<const Stage *> {};

TEST_P(AtanFirstStage, HardestToRoundDeclinedAndRightThroughTheFallbackInEveryMode)
{
    const Stage &f = *GetParam();
    std::vector<double> xs = exact_math_cases::read_arguments(
        std::string(PRNGCORE_HARD_TO_ROUND_DIR) + "/" + f.name + ".txt");
    ASSERT_GT(xs.size(), 1000u);
    const size_t n = xs.size();
    for (size_t i = 0; i < n; ++i)
        xs.push_back(-xs[i]);
    std::vector<double> want(xs.size());
    for (size_t i = 0; i < xs.size(); ++i)
        want[i] = f.oracle(xs[i]);
    long declined = 0, wrong = 0;
    for (size_t i = 0; i < xs.size(); ++i) {
        double y;
        if (!f.first(xs[i], y)) {
            ++declined;
            continue;
        }
        if (!f.second_decides(xs[i]) && wrong++ < 5)
            ADD_FAILURE() << "first " << f.name << "(" << std::hexfloat << xs[i]
                          << ") decided what the double-double path declines";
        else if (!same(y, want[i]) && wrong++ < 5)
            ADD_FAILURE() << "first " << f.name << "(" << std::hexfloat << xs[i] << ") = " << y
                          << ", not " << want[i];
    }
    EXPECT_EQ(wrong, 0) << f.name << " of " << xs.size();
    EXPECT_GT(declined, 1000) << f.name << " of " << xs.size();
    for (int mode : {FE_TONEAREST, FE_UPWARD, FE_DOWNWARD, FE_TOWARDZERO}) {
        ASSERT_EQ(std::fesetround(mode), 0);
        long wrong_one = 0;
        for (size_t i = 0; i < xs.size(); ++i) {
            const double got = f.one(xs[i]);
            if (!same(got, want[i]) && wrong_one++ < 5)
                ADD_FAILURE() << "mode " << mode << ": " << f.name << "(" << std::hexfloat
                              << xs[i] << ") = " << got << ", not " << want[i];
        }
        EXPECT_EQ(std::fegetround(), mode);
        std::fesetround(FE_TONEAREST);
        EXPECT_EQ(wrong_one, 0) << f.name << " in mode " << mode;
    }
}

// What it decides is MPFR's; it declines below 1 % (its bound, 2^-68 of the result, leaves about
// 2^-14 to the fallback), so that it is the path the calls take.
TEST_P(AtanFirstStage, RandomArgumentsDecidedAsMpfr)
{
    const Stage &f = *GetParam();
    std::mt19937_64 g(20270104);
    constexpr long kCount = 1 << 17;
    long declined = 0, wrong = 0;
    for (long i = 0; i < kCount; ++i) {
        const double x = f.draw(g);
        double y;
        if (!f.first(x, y)) {
            ++declined;
            continue;
        }
        const double want = f.oracle(x);
        if (!same(y, want) && wrong++ < 5)
            ADD_FAILURE() << "first " << f.name << "(" << std::hexfloat << x << ") = " << y
                          << ", not " << want;
    }
    EXPECT_EQ(wrong, 0) << f.name;
    EXPECT_LT(declined, kCount / 100) << f.name;
}

// The ends: zeros, subnormals, the switches at 2^-27 and 2^54, infinities, +-1, NaN (declined).
TEST_P(AtanFirstStage, Ends)
{
    const Stage &f = *GetParam();
    const double inf = INFINITY;
    for (double x : {0.0, -0.0, 0x1p-1074, -0x1p-1074, 0x1p-1022, std::nextafter(0x1p-27, 0.0),
                     0x1p-27, std::nextafter(0x1p-27, 1.0), 1.0, -1.0, std::nextafter(1.0, 0.0),
                     std::nextafter(-1.0, 0.0), std::nextafter(1.0, 2.0), 0x1p54,
                     std::nextafter(0x1p54, inf), -0x1p60, inf, -inf}) {
        double y;
        const bool decided = f.first(x, y);
        const double want = f.oracle(x);
        if (std::isnan(want)) {
            EXPECT_FALSE(decided) << f.name << "(" << std::hexfloat << x << ")";
            continue;
        }
        if (decided) {
            EXPECT_TRUE(same(y, want)) << f.name << "(" << std::hexfloat << x << ") = " << y
                                       << ", not " << want;
        }
        EXPECT_TRUE(same(f.one(x), want)) << f.name << "(" << std::hexfloat << x << ")";
    }
    double y;
    EXPECT_FALSE(f.first(NAN, y));
}

INSTANTIATE_TEST_SUITE_P(Functions, AtanFirstStage, testing::Values(&kAtan, &kAcos),
                         [](const testing::TestParamInfo<const Stage *> &info) {
                             return std::string(info.param->name);
                         });

}  // namespace
