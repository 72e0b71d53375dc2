// The correctly rounded functions of the samplers against MPFR, bit for bit: every published
// hardest-to-round argument, the special values and thresholds, and random arguments over the
// samplers' ranges and over all doubles.  PRNGCORE_EXACT_MATH_LONG=<count> sets the number of
// random arguments per function and range (a long run; the regular one takes 300000).
#include <exactmath/internal/accurate.h>
#include "exact_math_cases.h"
#include "oracle.h"
#include "same_bits.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <limits>
#include <random>
#include <sstream>
#include <string>
#include <vector>

namespace {

using exact_math_cases::Function;
using exact_math_cases::Named;
using exact_math_cases::oracle;

double ours(Function f, double x)
{
    switch (f) {
    case Function::log:
        return prngcore::exact::accurate_log(x);
    case Function::exp:
        return prngcore::exact::accurate_exp(x);
    case Function::sin:
        return prngcore::exact::accurate_sin(x);
    case Function::cos:
        return prngcore::exact::accurate_cos(x);
    case Function::tan:
        return prngcore::exact::accurate_tan(x);
    case Function::log1p:
        return prngcore::exact::accurate_log1p(x);
    case Function::expm1:
        return prngcore::exact::accurate_expm1(x);
    }
    return 0;
}

// Checks every argument; reports how many differ and the first few.
void expect_correct(Function f, const std::vector<double> &arguments)
{
    long wrong = 0;
    std::ostringstream first;
    for (double x : arguments) {
        const double got = ours(f, x), want = oracle(f, x);
        if (!same(got, want) && wrong++ < 10)
            first << "\n  at " << std::hexfloat << x << ": " << got << ", correctly rounded " << want;
    }
    EXPECT_EQ(wrong, 0) << "of " << arguments.size() << " arguments" << first.str();
}

class ExactMath : public testing::TestWithParam<Named> {};

std::string function_name(const testing::TestParamInfo<Named> &info)
{
    return info.param.name;
}

// The worst cases of Lefevre and Muller's searches ("Worst cases for correct rounding of the
// elementary functions in double precision", and Lefevre's later lists; see data/hard-to-round/
// README.md), within the samplers' ranges; their negatives too, except for log, where they are
// NaN's arguments.
TEST_P(ExactMath, HardestToRoundArguments)
{
    const Function f = GetParam().function;
    std::vector<double> arguments = exact_math_cases::read_arguments(
        std::string(PRNG_HARD_TO_ROUND_DIR) + "/" + GetParam().name + ".txt");
    ASSERT_GT(arguments.size(), 1000u);
    if (f != Function::log && exact_math_cases::list_of_magnitudes(f))
        for (size_t i = 0, n = arguments.size(); i < n; ++i)
            arguments.push_back(-arguments[i]);
    expect_correct(f, arguments);
}

TEST_P(ExactMath, SpecialValuesThresholdsAndPowersOfTwo)
{
    std::vector<double> arguments = exact_math_cases::list_of_magnitudes(GetParam().function)
                                        ? exact_math_cases::special_arguments()
                                        : exact_math_cases::log1p_expm1_arguments();
    const std::vector<double> powers = exact_math_cases::powers_of_two(1);
    arguments.insert(arguments.end(), powers.begin(), powers.end());
    expect_correct(GetParam().function, arguments);
}

long random_count()
{
    const char *text = std::getenv("PRNGCORE_EXACT_MATH_LONG");
    return text != nullptr ? std::atol(text) : 300000;
}

TEST_P(ExactMath, RandomArgumentsOverTheSamplersRanges)
{
    std::mt19937_64 g(20261222 + static_cast<int>(GetParam().function));
    std::vector<double> arguments(random_count());
    for (double &x : arguments)
        x = exact_math_cases::sampler_argument(GetParam().function, g);
    expect_correct(GetParam().function, arguments);
}

TEST_P(ExactMath, RandomBitPatterns)
{
    std::mt19937_64 g(19970101 + static_cast<int>(GetParam().function));
    std::vector<double> arguments(random_count());
    for (double &x : arguments)
        x = exact_math_cases::any_double(g);
    expect_correct(GetParam().function, arguments);
}

// Each working precision alone is right whenever its bound decides, and from 256 bits on the
// bound decides every hardest-to-round argument: the wider precisions, which the functions seldom
// reach, are checked on a sample of them (every 64th) and on random arguments.
TEST_P(ExactMath, EachPrecisionIsRightWheneverItDecides)
{
    const Function f = GetParam().function;
    std::vector<double> hard = exact_math_cases::read_arguments(
        std::string(PRNG_HARD_TO_ROUND_DIR) + "/" + GetParam().name + ".txt");
    if (f != Function::log && exact_math_cases::list_of_magnitudes(f))
        for (size_t i = 0, n = hard.size(); i < n; ++i)
            hard.push_back(-hard[i]);
    std::vector<double> sample = exact_math_cases::special_arguments();
    for (size_t i = 0; i < hard.size(); i += 64)
        sample.push_back(hard[i]);
    std::mt19937_64 g(27182818 + static_cast<int>(f));
    for (int i = 0; i < 500; ++i) {
        sample.push_back(exact_math_cases::sampler_argument(f, g));
        sample.push_back(exact_math_cases::any_double(g));
    }
    for (int limbs : {2, 4, 8, 16}) {
        const std::vector<double> &arguments = limbs <= 4 ? hard : sample;
        long wrong = 0, undecided = 0;
        for (double x : arguments) {
            bool decided;
            const double got =
                prngcore::exact::accurate_at_precision(f, x, limbs, &decided);
            undecided += !decided;
            wrong += decided && !same(got, oracle(f, x));
        }
        EXPECT_EQ(wrong, 0) << limbs << " limbs, of " << arguments.size();
        if (limbs >= 4) {
            EXPECT_EQ(undecided, 0) << limbs << " limbs, of " << arguments.size();
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Functions, ExactMath, testing::ValuesIn(exact_math_cases::kFunctions),
                         function_name);

// The values that the rules fix, independently of the oracle.
TEST(ExactMathRules, SpecialValues)
{
    constexpr double inf = std::numeric_limits<double>::infinity();
    const struct {
        Function f;
        double x, want;
    } cases[] = {{Function::log, 1.0, 0.0},   {Function::log, 0.0, -inf}, {Function::log, -0.0, -inf},
                 {Function::log, inf, inf},   {Function::exp, 0.0, 1.0},  {Function::exp, -0.0, 1.0},
                 {Function::exp, -inf, 0.0},  {Function::exp, inf, inf},  {Function::exp, 710.0, inf},
                 {Function::sin, -0.0, -0.0}, {Function::sin, 0.0, 0.0},  {Function::tan, -0.0, -0.0},
                 {Function::cos, -0.0, 1.0},  {Function::cos, 0.0, 1.0}};
    for (const auto &c : cases)
        EXPECT_TRUE(same(ours(c.f, c.x), c.want)) << static_cast<int>(c.f) << " at " << c.x;
    for (Function f : {Function::sin, Function::cos, Function::tan})
        for (double x : {inf, -inf, std::numeric_limits<double>::quiet_NaN()})
            EXPECT_TRUE(ours(f, x) != ours(f, x)) << static_cast<int>(f) << " at " << x;
    for (double x : {-1.0, -inf, -0x1p-1074})
        EXPECT_TRUE(ours(Function::log, x) != ours(Function::log, x)) << x;
    const struct {
        Function f;
        double x, want;
    } new_cases[] = {{Function::log1p, -1.0, -inf},     {Function::log1p, 0.0, 0.0},
                     {Function::log1p, -0.0, -0.0},     {Function::log1p, inf, inf},
                     {Function::log1p, 0x1p-1074, 0x1p-1074}, {Function::expm1, -inf, -1.0},
                     {Function::expm1, 0.0, 0.0},       {Function::expm1, -0.0, -0.0},
                     {Function::expm1, inf, inf},       {Function::expm1, 709.8, inf},
                     {Function::expm1, -0x1p-1074, -0x1p-1074}, {Function::expm1, -38.5, -1.0}};
    for (const auto &c : new_cases)
        EXPECT_TRUE(same(ours(c.f, c.x), c.want)) << static_cast<int>(c.f) << " at " << c.x;
    for (double x : {-1.5, -inf, std::nextafter(-1.0, -2.0), std::numeric_limits<double>::quiet_NaN()})
        EXPECT_TRUE(ours(Function::log1p, x) != ours(Function::log1p, x)) << x;
    EXPECT_TRUE(ours(Function::expm1, std::numeric_limits<double>::quiet_NaN()) !=
                ours(Function::expm1, std::numeric_limits<double>::quiet_NaN()));
}

}  // namespace
