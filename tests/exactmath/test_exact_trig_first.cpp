// The one-value sin, cos and tan's first stage (exactmath/internal/trig_first.h) against MPFR: it
// declines every published hardest-to-round argument in its range, so that the double-double path
// behind it decides them, and the one-value forms are right on them in every rounding mode; where
// it decides a random argument, its value is MPFR's, and it declines only a few.
#include <exactmath/internal/trig_fast.h>
#include <exactmath/internal/trig_first.h>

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

// The double-double path's decision on x (trig_fast.h).
template <int F>
bool second_decides(double x)
{
    exact::Lanes<1>::D d = {x};
    exact::Lanes<1>::I ok;
    if constexpr (F == 0)
        exact::sin_fast<1>(d, ok);
    else if constexpr (F == 1)
        exact::cos_fast<1>(d, ok);
    else
        exact::tan_fast<1>(d, ok);
    return ok[0] != 0;
}

struct Stage {
    const char *name;
    bool (*first)(double x, double &y);
    bool (*second_decides)(double x);
    double (*oracle)(double);
    double (*one)(double);
};

const Stage kSin = {"sin", exact::sin_first, second_decides<0>, mpfr_oracle::sin, prngcore_sin};
const Stage kCos = {"cos", exact::cos_first, second_decides<1>, mpfr_oracle::cos, prngcore_cos};
const Stage kTan = {"tan", exact::tan_first, second_decides<2>, mpfr_oracle::tan, prngcore_tan};

// least_declined: how many of the list's arguments, with their negatives, the stage declines at
// least (its hardest ones; the reduction's list holds arguments near multiples of pi/2, which
// are hard to reduce, not to round).
struct ListCase {
    const Stage *f;
    const char *list;
    long least_declined;
};

std::vector<double> list_with_negatives(const char *name)
{
    std::vector<double> xs = exact_math_cases::read_arguments(
        std::string(PRNGCORE_HARD_TO_ROUND_DIR) + "/" + name + ".txt");
    EXPECT_GT(xs.size(), 1000u) << name;
    const size_t n = xs.size();
    for (size_t i = 0; i < n; ++i)
        xs.push_back(-xs[i]);
    return xs;
}

class FirstStageLists : public testing::TestWithParam<ListCase> {};

// The lists hold the hardest-to-round arguments, each within 2^-40 ulp or closer of a rounding
// boundary, far inside the stage's bound (2^-62 of the result's scale), with runs of their
// neighbours: what the stage decides must be MPFR's value, and it must decline the hard ones (a
// stage with too small a bound would decide them, some wrongly), which the fallback then takes.
// The one-value form is MPFR's on every argument in every mode.
TEST_P(FirstStageLists, DecidedRightDeclinedTheHardestAndTheFallbackRightInEveryMode)
{
    const Stage &f = *GetParam().f;
    const std::vector<double> xs = list_with_negatives(GetParam().list);
    std::vector<double> want(xs.size());
    for (size_t i = 0; i < xs.size(); ++i)
        want[i] = f.oracle(xs[i]);
    long in_range = 0, declined = 0, wrong = 0;
    for (size_t i = 0; i < xs.size(); ++i) {
        const double a = std::fabs(xs[i]);
        if (!(a >= exact::kTrigFirstLow && a <= exact::kTrigFirstHigh))
            continue;
        ++in_range;
        double y;
        if (!f.first(xs[i], y)) {
            ++declined;
            continue;
        }
        // Within 2^-78 of a boundary, where the double-double path declines, is within the
        // first stage's bound too.
        if (!f.second_decides(xs[i]) && wrong++ < 5)
            ADD_FAILURE() << "first " << f.name << "(" << std::hexfloat << xs[i]
                          << ") decided what the double-double path declines";
        else if (!same(y, want[i]) && wrong++ < 5)
            ADD_FAILURE() << "first " << f.name << "(" << std::hexfloat << xs[i] << ") = " << y
                          << ", not " << want[i];
    }
    EXPECT_EQ(wrong, 0) << f.name << " of " << in_range;
    EXPECT_GE(declined, GetParam().least_declined) << f.name << " of " << in_range;
    for (int mode : {FE_TONEAREST, FE_UPWARD, FE_DOWNWARD, FE_TOWARDZERO}) {
        ASSERT_EQ(std::fesetround(mode), 0);
        long wrong_one = 0;
        for (size_t i = 0; i < xs.size(); ++i) {
            const double got = f.one(xs[i]);
            if (same(got, want[i]))
                continue;
            if (wrong_one++ < 5)
                ADD_FAILURE() << "mode " << mode << ": " << f.name << "(" << std::hexfloat
                              << xs[i] << ") = " << got << ", not " << want[i];
        }
        EXPECT_EQ(std::fegetround(), mode);
        std::fesetround(FE_TONEAREST);
        EXPECT_EQ(wrong_one, 0) << f.name << " in mode " << mode;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Lists, FirstStageLists,
    testing::Values(ListCase{&kSin, "sin", 1}, ListCase{&kCos, "cos", 1}, ListCase{&kTan, "tan", 1},
                    ListCase{&kSin, "sin_wide", 1}, ListCase{&kCos, "cos_wide", 1},
                    ListCase{&kTan, "tan_wide", 1}, ListCase{&kSin, "trig_reduction", 0},
                    ListCase{&kCos, "trig_reduction", 0}, ListCase{&kTan, "trig_reduction", 0}),
    [](const testing::TestParamInfo<ListCase> &info) {
        return std::string(info.param.f->name) + "_" + info.param.list;
    });

class FirstStageRandom : public testing::TestWithParam<const Stage *> {};

// Uniform on [-2^14, 2^14] and with a uniform exponent over [2^-100, 2^14]: what the stage
// decides is MPFR's value, and it declines below 1 % (its bound leaves about 2^-9 of the
// arguments to the fallback), so that it is the path the calls take.
TEST_P(FirstStageRandom, DecidedValuesAreMpfrs)
{
    const Stage &f = *GetParam();
    std::mt19937_64 g(20270104);
    constexpr long kCount = 1 << 17;
    long declined = 0, wrong = 0;
    for (long i = 0; i < kCount; ++i) {
        const double u = static_cast<double>(g() >> 11) * 0x1p-53;
        const double x = i % 2 == 0 ? (2.0 * u - 1.0) * 0x1p14
                                    : std::ldexp(1.0 + u, -100 + static_cast<int>(g() % 114));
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

INSTANTIATE_TEST_SUITE_P(Functions, FirstStageRandom, testing::Values(&kSin, &kCos, &kTan),
                         [](const testing::TestParamInfo<const Stage *> &info) {
                             return std::string(info.param->name);
                         });

}  // namespace
