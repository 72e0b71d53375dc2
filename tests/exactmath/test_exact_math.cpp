// The correctly rounded log, exp, sin, cos and tan of <prngcore/exact_math.h> through their C API:
// every instruction-set level's array kernels and the one-value forms against MPFR, on the
// samplers' own arguments, on the published hardest-to-round arguments, and on special values.
// PRNGCORE_EXACT_MATH_LONG=<count> checks <count> arguments of each kind instead of the default.
#include <prngcore/exact_math.h>
#include <prngcore/prngcore.h>

#include "level_list.h"
#include "mpfr_oracle.h"
#include "same_bits.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <random>
#include <string>
#include <vector>

namespace {

uint64_t bits(double d)
{
    uint64_t b;
    std::memcpy(&b, &d, sizeof b);
    return b;
}

struct Function {
    const char *name;
    double (*oracle)(double);
    double (*one)(double);
    // The array kernel at a level; sincos writes sin to y and cos to c.
    void (*array_at)(int level, const double *x, double *y, double *c, long n);
    // A draw of the samplers' own arguments from a generator draw.
    double (*argument)(uint64_t draw, uint64_t other);
};

double real1(uint64_t draw)
{
    return static_cast<double>(draw >> 11) * (1.0 / 9007199254740991.0);
}

const Function kFunctions[] = {
    {"log", mpfr_oracle::log, prngcore_log,
     [](int l, const double *x, double *y, double *, long n) { prngcore_log_n_at(l, x, y, n); },
     // Box-Muller's radius draws, and the Poisson means and lngamma's arguments up to 2^40.
     [](uint64_t d, uint64_t o) {
         return o % 4 ? real1(d) : std::ldexp(1.0 + real1(d), static_cast<int>(o >> 58) % 41);
     }},
    {"exp", mpfr_oracle::exp, prngcore_exp,
     [](int l, const double *x, double *y, double *, long n) { prngcore_exp_n_at(l, x, y, n); },
     // The Poisson exponents: -mean below 12, and the acceptance test's, mostly in [-60, 0];
     // and the whole range where exp is finite and not 0.
     [](uint64_t d, uint64_t o) {
         return o % 4 == 0 ? -12.0 * real1(d) : o % 4 == 1 ? -746.0 + 1456.0 * real1(d) : -60.0 * real1(d);
     }},
    {"sin", mpfr_oracle::sin, prngcore_sin,
     [](int l, const double *x, double *y, double *c, long n) { prngcore_sincos_n_at(l, x, y, c, n); },
     [](uint64_t d, uint64_t) { return 6.283185307179586 * real1(d); }},
    {"cos", mpfr_oracle::cos, prngcore_cos,
     [](int l, const double *x, double *y, double *s, long n) { prngcore_sincos_n_at(l, x, s, y, n); },
     [](uint64_t d, uint64_t) { return 6.283185307179586 * real1(d); }},
    {"tan", mpfr_oracle::tan, prngcore_tan,
     [](int l, const double *x, double *y, double *, long n) { prngcore_tan_n_at(l, x, y, n); },
     [](uint64_t d, uint64_t) { return 3.141592653589793 * real1(d); }},
};

long count_of_each(long regular)
{
    const char *n = std::getenv("PRNGCORE_EXACT_MATH_LONG");
    return n ? std::atol(n) : regular;
}

// Every value of xs through every level and the one-value form, against MPFR; failures name the
// first few arguments.
void expect_correct(const Function &f, const std::vector<double> &xs)
{
    const long n = static_cast<long>(xs.size());
    std::vector<double> want(xs.size());
    for (long i = 0; i < n; ++i)
        want[i] = f.oracle(xs[i]);
    for (const Level &level : all_levels()) {
        if (!prngcore_level_supported(level.level))
            continue;
        std::vector<double> y(xs.size()), other(xs.size());
        f.array_at(level.level, xs.data(), y.data(), other.data(), n);
        int shown = 0;
        long wrong = 0;
        for (long i = 0; i < n; ++i) {
            if (same(y[i], want[i]))
                continue;
            ++wrong;
            if (shown++ < 5)
                ADD_FAILURE() << level.name << " " << f.name << "(" << std::hexfloat << xs[i]
                              << ") = " << y[i] << ", not " << want[i];
        }
        EXPECT_EQ(wrong, 0) << level.name << " " << f.name << " of " << n;
    }
    long wrong = 0;
    for (long i = 0; i < n; ++i)
        wrong += !same(f.one(xs[i]), want[i]);
    EXPECT_EQ(wrong, 0) << "one-value " << f.name << " of " << n;
}

TEST(ExactMath, SamplersArgumentsOnEveryLevel)
{
    std::mt19937_64 g(20261222);
    for (const Function &f : kFunctions) {
        std::vector<double> xs(count_of_each(1 << 19));
        for (double &x : xs) {
            const uint64_t d = g();
            x = f.argument(d, g());
        }
        expect_correct(f, xs);
    }
}

// Random bit patterns: every double, of any size and sign.
TEST(ExactMath, AnyDouble)
{
    std::mt19937_64 g(7);
    for (const Function &f : kFunctions) {
        std::vector<double> xs(count_of_each(1 << 15));
        for (double &x : xs) {
            const uint64_t b = g();
            std::memcpy(&x, &b, sizeof x);
        }
        expect_correct(f, xs);
    }
}

// Lefevre and Muller's published worst cases of these functions in double precision (their
// searches' lists as the CORE-MATH project collects them; tests/data/hard-to-round/README.md):
// each lies within 2^-40 of an ulp or closer of a rounding boundary, so the fast path's rounding
// test must send it to the accurate path, or decide it rightly.
TEST(ExactMath, HardestToRoundArguments)
{
    for (const Function &f : kFunctions) {
        const std::string path = std::string(PRNGCORE_HARD_TO_ROUND_DIR) + "/" + f.name + ".txt";
        FILE *file = std::fopen(path.c_str(), "r");
        ASSERT_NE(file, nullptr) << path;
        std::vector<double> xs;
        char line[128];
        while (std::fgets(line, sizeof line, file))
            if (line[0] != '#' && line[0] != '\n')
                xs.push_back(std::strtod(line, nullptr));
        std::fclose(file);
        ASSERT_GT(xs.size(), 1000u) << path;
        const size_t n = xs.size();
        for (size_t i = 0; i < n; ++i)
            xs.push_back(-xs[i]);
        expect_correct(f, xs);
    }
}

TEST(ExactMath, SpecialValuesAndRangeEdges)
{
    const double inf = std::numeric_limits<double>::infinity();
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double tiny = std::numeric_limits<double>::denorm_min();
    const double small = std::numeric_limits<double>::min();
    const double big = std::numeric_limits<double>::max();
    std::vector<double> xs = {0.0, -0.0, inf, -inf, nan, tiny, -tiny, small, -small, big, -big,
                              1.0, -1.0, 0x1p-200, 0x1p-201, 0x1p-27, 0x1p-26, 6.29, 6.2900000000000001,
                              708.0, 708.0000000000001, -708.0, -708.0000000000001, 709.782712893384,
                              709.7827128933841, -745.1332191019411, -745.1332191019412, -744.44,
                              0x1.62e42fefa39efp+9, 3.141592653589793, 1.5707963267948966,
                              4.71238898038469, 6.283185307179586, 0x1.921fb54442d18p+0,
                              0x1.6a09e667f3bccp+0, 0x1.6a09e667f3bcdp-1, std::nextafter(1.0, 0.0),
                              std::nextafter(1.0, 2.0), 0x1.ffp-1, 0x1.01p+0, 0x1p+1023, 0x1p-1022};
    for (int k = 1; k <= 256; ++k) {
        const double a = k * (3.141592653589793 / 128);
        xs.push_back(a);
        xs.push_back(std::nextafter(a, 0.0));
        xs.push_back(std::nextafter(a, 7.0));
    }
    for (int e = -1074; e <= 1023; e += 7)
        xs.push_back(std::ldexp(1.0, e));
    for (const Function &f : kFunctions) {
        std::vector<double> want(xs.size());
        for (size_t i = 0; i < xs.size(); ++i) {
            const double got = f.one(xs[i]), w = f.oracle(xs[i]);
            if (std::isnan(w))
                EXPECT_TRUE(std::isnan(got)) << f.name << "(" << std::hexfloat << xs[i] << ")";
            else
                EXPECT_EQ(bits(got), bits(w)) << f.name << "(" << std::hexfloat << xs[i] << ") = "
                                              << got << ", not " << w;
        }
    }
    EXPECT_EQ(bits(prngcore_log(1.0)), bits(0.0));
    EXPECT_EQ(bits(prngcore_sin(-0.0)), bits(-0.0));
    EXPECT_EQ(bits(prngcore_tan(-0.0)), bits(-0.0));
    EXPECT_EQ(prngcore_exp(-inf), 0.0);
    EXPECT_EQ(prngcore_log(0.0), -inf);
    EXPECT_TRUE(std::isnan(prngcore_log(-1.0)));
}

// The array forms in place and over every length of the last, padded vector.
TEST(ExactMath, InPlaceAndEveryTailLength)
{
    for (const Level &level : all_levels()) {
        if (!prngcore_level_supported(level.level))
            continue;
        for (long n = 0; n <= 19; ++n) {
            std::vector<double> x(n + 1, -7.0), s(n + 1, -7.0), c(n + 1, -7.0);
            for (long i = 0; i < n; ++i)
                x[i] = 0.1 + 0.3 * i;
            std::vector<double> in = x;
            prngcore_sincos_n_at(level.level, x.data(), s.data(), c.data(), n);
            prngcore_log_n_at(level.level, x.data(), x.data(), n);
            for (long i = 0; i < n; ++i) {
                EXPECT_EQ(bits(x[i]), bits(prngcore_log(in[i]))) << level.name << " " << n;
                EXPECT_EQ(bits(s[i]), bits(prngcore_sin(in[i])));
                EXPECT_EQ(bits(c[i]), bits(prngcore_cos(in[i])));
            }
            EXPECT_EQ(x[n], -7.0);
            EXPECT_EQ(s[n], -7.0);
            EXPECT_EQ(c[n], -7.0);
        }
    }
}

}  // namespace
