// The correctly rounded atan and acos of <prngcore/exact_math.h> against MPFR: every level's array
// kernel and the one-value form in every rounding mode of the caller, on the published
// hardest-to-round arguments, random bit patterns, the ranges' own draws and special values; the
// accurate path at each of its precisions.  PRNGCORE_EXACT_MATH_LONG=<count> draws <count>
// random arguments of each kind instead of the default.
#include <exactmath/internal/accurate_atan.h>
#include <prngcore/exact_math.h>
#include <prngcore/prngcore.h>

#include "level_list.h"
#include "mpfr_oracle.h"
#include "same_bits.h"

#include <gtest/gtest.h>

#include <cfenv>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <limits>
#include <random>
#include <string>
#include <vector>

namespace {

namespace exact = prngcore::exact;

struct Function {
    const char *name;
    double (*oracle)(double);
    double (*one)(double);
    void (*array_at)(int level, const double *x, double *y, long n);
    double (*accurate)(double);
    bool acos;
    // A draw over the function's own domain.
    double (*argument)(std::mt19937_64 &g);
};

double unit(std::mt19937_64 &g)
{
    return static_cast<double>(g() >> 11) * 0x1p-53;
}

const Function kFunctions[] = {
    {"atan", mpfr_oracle::atan, prngcore_atan, prngcore_atan_n_at, exact::accurate_atan, false,
     // Every scale the table and the reciprocal meet, and the cut-offs beyond.
     [](std::mt19937_64 &g) {
         const double x = std::ldexp(1.0 + unit(g), static_cast<int>(g() % 128) - 64);
         return g() % 2 ? x : -x;
     }},
    {"acos", mpfr_oracle::acos, prngcore_acos, prngcore_acos_n_at, exact::accurate_acos, true,
     // [-1, 1], and within 2^-k of either end, where 1 -+ x cancels.
     [](std::mt19937_64 &g) {
         const double u = unit(g);
         if (g() % 2)
             return 2.0 * u - 1.0;
         const double x = 1.0 - std::ldexp(u, -static_cast<int>(g() % 60));
         return g() % 2 ? x : -x;
     }},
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

std::vector<double> read_list(const char *name)
{
    std::vector<double> out;
    std::ifstream in(std::string(PRNGCORE_HARD_TO_ROUND_DIR) + "/" + name + ".txt");
    std::string line;
    while (std::getline(in, line))
        if (!line.empty() && line[0] != '#')
            out.push_back(std::strtod(line.c_str(), nullptr));
    return out;
}

// Every value of xs through every level's array kernel and the one-value form, in each rounding
// mode of the caller, against MPFR (computed first, to nearest); failures name the first few.
void expect_correct(const Function &f, const std::vector<double> &xs)
{
    const long n = static_cast<long>(xs.size());
    std::vector<double> want(xs.size()), y(xs.size());
    for (long i = 0; i < n; ++i)
        want[i] = f.oracle(xs[i]);
    for (const Mode &mode : kModes) {
        for (const Level &level : all_levels()) {
            if (!prngcore_level_supported(level.level))
                continue;
            ASSERT_EQ(std::fesetround(mode.mode), 0);
            f.array_at(level.level, xs.data(), y.data(), n);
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
            if (!same(y[i], want[i]) && wrong++ < 5)
                ADD_FAILURE() << mode.name << " one-value " << f.name << "(" << std::hexfloat
                              << xs[i] << ") = " << y[i] << ", not " << want[i];
        EXPECT_EQ(wrong, 0) << mode.name << " one-value " << f.name << " of " << n;
    }
}

class ExactAtan : public testing::TestWithParam<Function> {};

std::string function_name(const testing::TestParamInfo<Function> &info)
{
    return info.param.name;
}

// Lefevre and Muller's published worst cases and the later searches' (tests/data/hard-to-round/
// README.md), each within 2^-40 of an ulp or closer of a rounding boundary: the fast path's
// rounding test must send each to the accurate path, or decide it rightly.  atan is odd, so its
// list holds |x| alone and -x is checked too; acos's holds both signs.  Every one, on every level
// and in every rounding mode.
TEST_P(ExactAtan, HardestToRoundArguments)
{
    const Function &f = GetParam();
    std::vector<double> xs = read_list(f.name);
    ASSERT_GT(xs.size(), 50000u) << f.name;
    if (!f.acos) {
        const size_t n = xs.size();
        for (size_t i = 0; i < n; ++i)
            xs.push_back(-xs[i]);
    }
    expect_correct(f, xs);
}

// Random bit patterns (every size and sign, NaNs and infinities), and draws over the domain.
TEST_P(ExactAtan, RandomArguments)
{
    const Function &f = GetParam();
    std::mt19937_64 g(f.acos ? 20270104 : 20270105);
    std::vector<double> xs(2 * count_of_each(1 << 16));
    for (size_t i = 0; i < xs.size(); i += 2) {
        const uint64_t b = g();
        std::memcpy(&xs[i], &b, sizeof b);
        xs[i + 1] = f.argument(g);
    }
    expect_correct(f, xs);
}

// Next to the cut-offs and branches: 0 and the subnormals, atan's 2^-27 and 2^54, the table's
// steps and the reciprocal's switch at 1, acos's ends, 1/2 (where 1 - x stops being exact) and
// the domain's edges, each with neighbours; and the infinities and NaN.
TEST_P(ExactAtan, SpecialValuesAndCutOffs)
{
    const Function &f = GetParam();
    const double inf = std::numeric_limits<double>::infinity();
    std::vector<double> xs = {0.0, -0.0, inf, -inf, std::numeric_limits<double>::quiet_NaN(),
                              std::numeric_limits<double>::max(), -std::numeric_limits<double>::max()};
    auto with_neighbours = [&xs, inf](double x, int count) {
        double below = x, above = x;
        xs.push_back(x);
        for (int i = 0; i < count; ++i) {
            below = std::nextafter(below, -inf);
            above = std::nextafter(above, inf);
            xs.push_back(below);
            xs.push_back(above);
        }
    };
    for (double x : {std::numeric_limits<double>::denorm_min(), std::numeric_limits<double>::min(),
                     0x1p-27, 0x1p-26, 0x1p53, 0x1p54, 0x1p55, 1.0, 0.5, 0x1p-9, 0x1p-8, 1e300})
        for (double s : {1.0, -1.0})
            with_neighbours(s * x, 8);
    for (int k = 0; k <= 256; ++k)
        for (double s : {1.0, -1.0}) {
            with_neighbours(s * k / 256.0, 2);
            with_neighbours(s * (k + 0.5) / 256.0, 2);
            if (k > 0)
                with_neighbours(s * 256.0 / k, 2);
        }
    for (int e = -1074; e <= 1023; e += 3)
        for (double s : {1.0, -1.0})
            xs.push_back(s * std::ldexp(1.0, e));
    expect_correct(f, xs);
}

// The values Annex F names, bit for bit (MPFR agrees above; this states them).
TEST(ExactAtanSpecial, AnnexFValues)
{
    const double inf = std::numeric_limits<double>::infinity();
    const double half_pi = 0x1.921fb54442d18p+0, pi = 0x1.921fb54442d18p+1;
    const double tiny = std::numeric_limits<double>::denorm_min();
    struct Case {
        double (*f)(double);
        double x, want;
    } cases[] = {{prngcore_atan, 0.0, 0.0},        {prngcore_atan, -0.0, -0.0},
                 {prngcore_atan, inf, half_pi},    {prngcore_atan, -inf, -half_pi},
                 {prngcore_atan, tiny, tiny},      {prngcore_atan, -tiny, -tiny},
                 {prngcore_atan, 0x1p-1022, 0x1p-1022},
                 {prngcore_acos, 1.0, 0.0},        {prngcore_acos, -1.0, pi},
                 {prngcore_acos, 0.0, half_pi},    {prngcore_acos, -0.0, half_pi},
                 {exact::accurate_atan, -0.0, -0.0}, {exact::accurate_atan, -inf, -half_pi},
                 {exact::accurate_acos, 1.0, 0.0}, {exact::accurate_acos, -1.0, pi}};
    for (const Case &c : cases)
        EXPECT_TRUE(same(c.f(c.x), c.want)) << std::hexfloat << c.x << ": " << c.f(c.x);
    for (double x : {std::nextafter(1.0, 2.0), -std::nextafter(1.0, 2.0), inf, -inf, 2.0,
                     std::numeric_limits<double>::quiet_NaN()}) {
        EXPECT_TRUE(std::isnan(prngcore_acos(x))) << x;
        EXPECT_TRUE(std::isnan(exact::accurate_acos(x))) << x;
    }
    EXPECT_TRUE(std::isnan(prngcore_atan(std::numeric_limits<double>::quiet_NaN())));
}

// The accurate path alone, and each of its precisions: a precision that says it decided gives
// MPFR's value; 128 bits decide every published hard case (their distances, 2^-78 ulp at the
// closest, are far above its bound); the whole path is right on the lists and random arguments.
TEST_P(ExactAtan, AccuratePathAtEachPrecision)
{
    const Function &f = GetParam();
    std::vector<double> xs = read_list(f.name);
    std::vector<double> sample;
    for (size_t i = 0; i < xs.size(); i += 16)
        sample.push_back(xs[i]);
    std::mt19937_64 g(99);
    for (int i = 0; i < 4000; ++i)
        sample.push_back(f.argument(g));
    long wrong = 0, undecided = 0;
    for (double x : sample) {
        const double want = f.oracle(x);
        wrong += !same(f.accurate(x), want);
        for (int limbs : {2, 4, 8, 16}) {
            bool decided = false;
            const double got = exact::accurate_atan_at_precision(f.acos, x, limbs, &decided);
            if (decided && !same(got, want) && wrong++ < 5)
                ADD_FAILURE() << f.name << " at " << limbs << " limbs (" << std::hexfloat << x
                              << ") = " << got << ", not " << want;
            undecided += limbs == 2 && !decided;
        }
    }
    EXPECT_EQ(wrong, 0) << f.name << " of " << sample.size();
    EXPECT_EQ(undecided, 0) << f.name << " undecided at 128 bits";
}

// The array forms in place and over every length of the last, padded vector, each value the
// one-value form's.
TEST_P(ExactAtan, InPlaceAndEveryTailLength)
{
    const Function &f = GetParam();
    for (const Level &level : all_levels()) {
        if (!prngcore_level_supported(level.level))
            continue;
        for (long n = 0; n <= 19; ++n) {
            std::vector<double> x(n + 1, -7.0);
            for (long i = 0; i < n; ++i)
                x[i] = -0.95 + 0.1 * i;
            const std::vector<double> in = x;
            f.array_at(level.level, x.data(), x.data(), n);
            for (long i = 0; i < n; ++i)
                EXPECT_TRUE(same(x[i], f.one(in[i]))) << level.name << " " << n << " " << i;
            EXPECT_EQ(x[n], -7.0);
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Functions, ExactAtan, testing::ValuesIn(kFunctions), function_name);

}  // namespace
