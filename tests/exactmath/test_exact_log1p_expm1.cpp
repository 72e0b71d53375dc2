// The correctly rounded log1p and expm1 of <prngcore/exact_math.h> through their C API against
// MPFR: every level's array kernels and the one-value forms, in every rounding mode of the
// caller, on random bit patterns over their domains, on the published hardest-to-round lists
// (data/hard-to-round/log1p.txt, expm1.txt) and on special values; the array forms in place, at
// every tail length, and equal to the one-value forms.
// PRNGCORE_EXACT_MATH_LONG=<count> checks <count> random arguments of each kind instead.
#include <prngcore/exact_math.h>
#include <prngcore/prngcore.h>

#include "exact_math_cases.h"
#include "level_list.h"
#include "mpfr_oracle.h"
#include "same_bits.h"

#include <gtest/gtest.h>

#include <cfenv>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <random>
#include <string>
#include <vector>

namespace {

struct Function {
    const char *name;
    double (*oracle)(double);
    double (*one)(double);
    void (*array_at)(int level, const double *x, double *y, long n);
    // A random argument over the function's domain, of any size: x from a draw's bits.
    double (*argument)(uint64_t draw);
};

double from_bits(uint64_t b)
{
    double d;
    std::memcpy(&d, &b, sizeof d);
    return d;
}

const Function kFunctions[] = {
    {"log1p", mpfr_oracle::log1p, prngcore_log1p, prngcore_log1p_n_at,
     // Positive doubles of any size, and (-1, 0) by its bit patterns, dense near 0.
     [](uint64_t d) {
         const double x = from_bits(d >> 1);
         return d & 1 ? x : -from_bits((d >> 1) % 0x3ff0000000000000);
     }},
    {"expm1", mpfr_oracle::expm1, prngcore_expm1, prngcore_expm1_n_at,
     // Both signs, every exponent up to 2^10 (beyond, the results are -1 or +inf).
     [](uint64_t d) { return from_bits(d % 0x4090000000000000 | (d & 0x8000000000000000)); }},
};

struct Mode {
    int mode;
    const char *name;
};

const Mode kModes[] = {{FE_TONEAREST, "to nearest"},
                       {FE_UPWARD, "upward"},
                       {FE_DOWNWARD, "downward"},
                       {FE_TOWARDZERO, "toward zero"}};

long count_of_each(long regular)
{
    const char *n = std::getenv("PRNGCORE_EXACT_MATH_LONG");
    return n ? std::atol(n) : regular;
}

// Every value of xs through every level and the one-value form under each mode in `modes`,
// against MPFR; the caller's mode is left as it was.  Failures name the first few arguments.
void expect_correct(const Function &f, const std::vector<double> &xs, const std::vector<Mode> &modes)
{
    const long n = static_cast<long>(xs.size());
    std::vector<double> want(xs.size()), y(xs.size());
    for (long i = 0; i < n; ++i)
        want[i] = f.oracle(xs[i]);
    for (const Mode &mode : modes) {
        for (const Level &level : all_levels()) {
            if (!prngcore_level_supported(level.level))
                continue;
            ASSERT_EQ(std::fesetround(mode.mode), 0);
            f.array_at(level.level, xs.data(), y.data(), n);
            EXPECT_EQ(std::fegetround(), mode.mode);
            std::fesetround(FE_TONEAREST);
            long wrong = 0;
            for (long i = 0; i < n; ++i)
                if (!same(y[i], want[i]) && wrong++ < 5)
                    ADD_FAILURE() << mode.name << " " << level.name << " " << f.name << "("
                                  << std::hexfloat << xs[i] << ") = " << y[i] << ", not " << want[i];
            EXPECT_EQ(wrong, 0) << mode.name << " " << level.name << " " << f.name << " of " << n;
        }
        ASSERT_EQ(std::fesetround(mode.mode), 0);
        for (long i = 0; i < n; ++i)
            y[i] = f.one(xs[i]);
        std::fesetround(FE_TONEAREST);
        long wrong = 0;
        for (long i = 0; i < n; ++i)
            wrong += !same(y[i], want[i]);
        EXPECT_EQ(wrong, 0) << mode.name << " one-value " << f.name << " of " << n;
    }
}

const std::vector<Mode> kEveryMode(std::begin(kModes), std::end(kModes));

class Log1pExpm1 : public testing::TestWithParam<Function> {};

std::string function_name(const testing::TestParamInfo<Function> &info)
{
    return info.param.name;
}

TEST_P(Log1pExpm1, RandomBitPatternsOverTheDomain)
{
    std::mt19937_64 g(GetParam().name[0] == 'l' ? 1979 : 1980);
    std::vector<double> xs(count_of_each(1 << 16));
    for (double &x : xs)
        x = GetParam().argument(g());
    expect_correct(GetParam(), xs, kEveryMode);
}

// Every double's bits, NaNs, infinities and the arguments outside the domain included.
TEST_P(Log1pExpm1, AnyDouble)
{
    std::mt19937_64 g(GetParam().name[0] == 'l' ? 11 : 12);
    std::vector<double> xs(count_of_each(1 << 14));
    for (double &x : xs)
        x = from_bits(g());
    expect_correct(GetParam(), xs, kEveryMode);
}

// Lefevre and Muller's published worst cases (and CRlibm's test arguments) of log1p and expm1
// in double precision, as data/hard-to-round/README.md says; both signs are in the lists.  Each
// lies within 2^-40 ulp or closer of a rounding boundary, nearly all within the fast paths'
// bounds, so they take the accurate path: the whole lists, on every level, in every mode.
TEST_P(Log1pExpm1, HardestToRoundArguments)
{
    const std::vector<double> xs = exact_math_cases::read_arguments(
        std::string(PRNGCORE_HARD_TO_ROUND_DIR) + "/" + GetParam().name + ".txt");
    ASSERT_GT(xs.size(), 60000u);
    expect_correct(GetParam(), xs, kEveryMode);
}

TEST_P(Log1pExpm1, EdgesAndPowersOfTwo)
{
    std::vector<double> xs = exact_math_cases::log1p_expm1_arguments();
    for (double p : exact_math_cases::powers_of_two(1))
        xs.push_back(p);
    expect_correct(GetParam(), xs, kEveryMode);
}

// The array forms in place and over every length of the last, padded vector, equal to the
// one-value forms.
TEST_P(Log1pExpm1, InPlaceAndEveryTailLength)
{
    const Function &f = GetParam();
    for (const Level &level : all_levels()) {
        if (!prngcore_level_supported(level.level))
            continue;
        for (long n = 0; n <= 19; ++n) {
            std::vector<double> x(n + 1, -7.0), y(n + 1, -7.0);
            for (long i = 0; i < n; ++i)
                x[i] = -0.9 + 0.37 * i;
            const std::vector<double> in = x;
            f.array_at(level.level, x.data(), y.data(), n);
            f.array_at(level.level, x.data(), x.data(), n);
            for (long i = 0; i < n; ++i) {
                EXPECT_TRUE(same(x[i], f.one(in[i]))) << level.name << " " << n << " " << i;
                EXPECT_TRUE(same(y[i], x[i])) << level.name << " " << n << " " << i;
            }
            EXPECT_EQ(x[n], -7.0);
            EXPECT_EQ(y[n], -7.0);
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Functions, Log1pExpm1, testing::ValuesIn(kFunctions), function_name);

// The values IEEE 754 and C's Annex F fix, independently of the oracle, through the public
// one-value and array forms.
TEST(Log1pExpm1Rules, SpecialValues)
{
    constexpr double inf = std::numeric_limits<double>::infinity();
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double tiny = std::numeric_limits<double>::denorm_min();
    const struct {
        double (*f)(double);
        void (*array)(const double *, double *, long);
        double x, want;
    } cases[] = {{prngcore_log1p, prngcore_log1p_n, -1.0, -inf},
                 {prngcore_log1p, prngcore_log1p_n, 0.0, 0.0},
                 {prngcore_log1p, prngcore_log1p_n, -0.0, -0.0},
                 {prngcore_log1p, prngcore_log1p_n, inf, inf},
                 {prngcore_log1p, prngcore_log1p_n, -tiny, -tiny},
                 {prngcore_log1p, prngcore_log1p_n, -inf, nan},
                 {prngcore_log1p, prngcore_log1p_n, -1.5, nan},
                 {prngcore_log1p, prngcore_log1p_n, std::nextafter(-1.0, -2.0), nan},
                 {prngcore_log1p, prngcore_log1p_n, nan, nan},
                 {prngcore_expm1, prngcore_expm1_n, -inf, -1.0},
                 {prngcore_expm1, prngcore_expm1_n, 0.0, 0.0},
                 {prngcore_expm1, prngcore_expm1_n, -0.0, -0.0},
                 {prngcore_expm1, prngcore_expm1_n, inf, inf},
                 {prngcore_expm1, prngcore_expm1_n, 709.79, inf},
                 {prngcore_expm1, prngcore_expm1_n, 709.78, 0x1.fe9ce5c4c52b4p+1023},
                 {prngcore_expm1, prngcore_expm1_n, -50.0, -1.0},
                 {prngcore_expm1, prngcore_expm1_n, tiny, tiny},
                 {prngcore_expm1, prngcore_expm1_n, nan, nan}};
    for (const auto &c : cases) {
        double y = 0;
        c.array(&c.x, &y, 1);
        EXPECT_TRUE(same(c.f(c.x), c.want)) << std::hexfloat << c.x << ": " << c.f(c.x);
        EXPECT_TRUE(same(y, c.want)) << std::hexfloat << c.x << ": " << y;
    }
}

}  // namespace
