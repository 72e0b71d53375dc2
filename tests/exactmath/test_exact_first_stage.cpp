// The one-value first stages of log, exp, log1p and expm1 (exactmath/internal/*_first.h), called directly in
// both their variants (plain and fused): right whenever they decide, on random arguments and on
// the published hardest-to-round ones; declining every argument whose value lies too near a
// rounding boundary for their bound (so that the later stages get it), and those later stages
// right on it through the C API in every rounding mode.
#include "first_stage_variants.h"
#include "mpfr_oracle.h"
#include "same_bits.h"

#include <exactmath/internal/log_first_table.h>
#include <prngcore/exact_math.h>

#include <gtest/gtest.h>
#include <mpfr.h>

#include <cfenv>
#include <cmath>
#include <cstdio>
#include <ostream>
#include <random>
#include <string>
#include <vector>

namespace {

struct Function {
    const char *name;
    double (*oracle)(double);
    int (*mpfr_f)(mpfr_ptr, mpfr_srcptr, mpfr_rnd_t);
    double (*one)(double);
    bool (*first_stage::Variant::*stage)(double, double &);
    // A random argument over the range the stage covers and a little beyond.
    double (*argument)(std::mt19937_64 &g);
    // The least share of those it should decide.
    double decides;
    // From here up its err exceeds twice 2^-40 of an ulp of the value (see near_a_midpoint).
    double near_from;
};

void PrintTo(const Function &f, std::ostream *os) { *os << f.name; }

double uniform(std::mt19937_64 &g) { return static_cast<double>(g() >> 11) * 0x1p-53; }

const Function kFunctions[] = {
    {"log", mpfr_oracle::log, mpfr_log, prngcore_log, &first_stage::Variant::log,
     [](std::mt19937_64 &g) {
         const double u = uniform(g);
         const uint64_t which = g() % 4;
         return which == 0 ? 1.0 + (u - 0.5) * 0x1p-7       // near 1
                : which == 1 ? u                              // (0, 1)
                             : std::exp2(2100.0 * u - 1050.0);  // every exponent, subnormals too
     },
     0.9, -INFINITY},
    {"exp", mpfr_oracle::exp, mpfr_exp, prngcore_exp, &first_stage::Variant::exp,
     [](std::mt19937_64 &g) {
         const double u = uniform(g);
         return g() % 2 ? 60.0 * u - 30.0 : 1460.0 * u - 746.0;
     },
     0.9, -INFINITY},
    {"log1p", mpfr_oracle::log1p, mpfr_log1p, prngcore_log1p, &first_stage::Variant::log1p,
     [](std::mt19937_64 &g) {
         const double u = uniform(g);
         const uint64_t which = g() % 4;
         return which == 0 ? (u - 0.5) * 0x1p-7                  // near 0
                : which == 1 ? 2.0 * u - 1.0                        // (-1, 1)
                             : std::exp2(1100.0 * u - 60.0) - 1.0;  // up to every exponent
     },
     0.9, -INFINITY},
    {"expm1", mpfr_oracle::expm1, mpfr_expm1, prngcore_expm1, &first_stage::Variant::expm1,
     [](std::mt19937_64 &g) {
         const double u = uniform(g);
         const uint64_t which = g() % 4;
         return which == 0 ? (u - 0.5) * 0x1p-6                  // k = 0 and its edges
                : which == 1 ? 2.0 * u - 1.0                        // [-1, 1]
                             : 60.0 * u - 30.0;
     },
     0.75, 0.01},
};

std::vector<double> hard_list(const char *name)
{
    const std::string path = std::string(PRNGCORE_HARD_TO_ROUND_DIR) + "/" + name + ".txt";
    std::vector<double> xs;
    FILE *file = std::fopen(path.c_str(), "r");
    if (!file)
        return xs;
    char line[128];
    while (std::fgets(line, sizeof line, file))
        if (line[0] != '#' && line[0] != '\n')
            xs.push_back(std::strtod(line, nullptr));
    std::fclose(file);
    const size_t n = xs.size();
    for (size_t i = 0; i < n; ++i)
        xs.push_back(-xs[i]);
    return xs;
}

// Whether f(x) lies within 2^-40 of an ulp of a midpoint between two doubles: every first stage's
// err exceeds twice that (log's and log1p's are at least 2^-80 for a value below 2^10, exp's
// 2^-59.41 of its table value, expm1's 2^-58.83 of 2^K th > e^x - 1 for x above 0.01, where
// k > 0), so it must decline such an x if its bound holds.
bool near_a_midpoint(const Function &f, double x)
{
    const double y = f.oracle(x);
    if (!std::isfinite(y) || y == 0.0 || std::fabs(y) < 0x1p-1021)
        return false;
    mpfr_t v, mid, d;
    mpfr_inits2(256, v, mid, d, static_cast<mpfr_ptr>(nullptr));
    mpfr_set_d(v, x, MPFR_RNDN);
    f.mpfr_f(v, v, MPFR_RNDN);
    bool near = false;
    for (const double neighbour : {std::nextafter(y, -INFINITY), std::nextafter(y, INFINITY)}) {
        mpfr_set_d(mid, y, MPFR_RNDN);
        mpfr_add_d(mid, mid, neighbour, MPFR_RNDN);  // exact at 256 bits
        mpfr_div_2ui(mid, mid, 1, MPFR_RNDN);
        mpfr_sub(d, v, mid, MPFR_RNDN);
        mpfr_abs(d, d, MPFR_RNDN);
        mpfr_div_d(d, d, std::fabs(neighbour - y), MPFR_RNDN);
        near = near || mpfr_cmp_d(d, 0x1p-40) < 0;
    }
    mpfr_clears(v, mid, d, static_cast<mpfr_ptr>(nullptr));
    return near;
}

std::vector<const first_stage::Variant *> variants()
{
    std::vector<const first_stage::Variant *> v{&first_stage::kPlain};
    if (const first_stage::Variant *f = first_stage::fused())
        v.push_back(f);
    return v;
}

class FirstStage : public testing::TestWithParam<Function> {};

// Right whenever it decides, and deciding nearly every argument: the first stage is worth its
// place (a bound far too loose would send most arguments on).
TEST_P(FirstStage, RightWheneverItDecidesOnRandomArguments)
{
    const Function &f = GetParam();
    for (const first_stage::Variant *v : variants()) {
        std::mt19937_64 g(20270104);
        long decided = 0, wrong = 0;
        constexpr long kCount = 1 << 18;
        for (long i = 0; i < kCount; ++i) {
            const double x = f.argument(g);
            double y;
            if (!(v->*f.stage)(x, y))
                continue;
            ++decided;
            const double want = f.oracle(x);
            if (!same(y, want) && wrong++ < 5)
                ADD_FAILURE() << v->name << " " << f.name << "(" << std::hexfloat << x << ") = " << y
                              << ", not " << want;
        }
        EXPECT_EQ(wrong, 0) << v->name << " " << f.name;
        EXPECT_GT(decided, kCount * f.decides) << v->name << " " << f.name;
    }
}

// On the hardest-to-round arguments: right where it decides, declining wherever the value lies
// too near a midpoint for its bound; and the C API, which then takes the later stages, right on
// every one of them in every rounding mode.
TEST_P(FirstStage, DeclinesTheHardestToRoundAndTheLaterStagesGetThemRight)
{
    const Function &f = GetParam();
    const std::vector<double> xs = hard_list(f.name);
    ASSERT_GT(xs.size(), 2000u) << f.name;
    std::vector<double> want(xs.size());
    std::vector<bool> near(xs.size());
    long near_count = 0;
    for (size_t i = 0; i < xs.size(); ++i) {
        want[i] = f.oracle(xs[i]);
        near[i] = xs[i] >= f.near_from && near_a_midpoint(f, xs[i]);
        near_count += near[i];
    }
    EXPECT_GT(near_count, 100) << f.name << ": the list should hold arguments hard to round to nearest";
    for (const first_stage::Variant *v : variants()) {
        long wrong = 0, decided_near = 0;
        for (size_t i = 0; i < xs.size(); ++i) {
            double y;
            if (!(v->*f.stage)(xs[i], y))
                continue;
            if (near[i] && decided_near++ < 5)
                ADD_FAILURE() << v->name << " " << f.name << " decided " << std::hexfloat << xs[i];
            if (!same(y, want[i]) && wrong++ < 5)
                ADD_FAILURE() << v->name << " " << f.name << "(" << std::hexfloat << xs[i]
                              << ") = " << y << ", not " << want[i];
        }
        EXPECT_EQ(decided_near, 0) << v->name << " " << f.name;
        EXPECT_EQ(wrong, 0) << v->name << " " << f.name;
    }
    for (const int mode : {FE_TONEAREST, FE_UPWARD, FE_DOWNWARD, FE_TOWARDZERO}) {
        std::vector<double> y(xs.size());
        ASSERT_EQ(std::fesetround(mode), 0);
        for (size_t i = 0; i < xs.size(); ++i)
            y[i] = f.one(xs[i]);
        const int after = std::fegetround();
        std::fesetround(FE_TONEAREST);
        EXPECT_EQ(after, mode);
        long wrong = 0;
        for (size_t i = 0; i < xs.size(); ++i)
            if (!same(y[i], want[i]) && wrong++ < 5)
                ADD_FAILURE() << "mode " << mode << " " << f.name << "(" << std::hexfloat << xs[i]
                              << ") = " << y[i] << ", not " << want[i];
        EXPECT_EQ(wrong, 0) << "mode " << mode << " " << f.name;
    }
}

// log_first's table: kLog's r and halved, its L split so that E kLn2Hi + l_hi is exact for every
// exponent the stage meets (the step log_first.h's bound rests on), l_lo small, the split's sum
// kLog's to within l_lo's rounding.
TEST(LogFirstTable, KeepsKLogsRowsAndMakesEveryExponentsHighSumExact)
{
    namespace t = prngcore::exact::tables;
    for (int i = 0; i < t::kLogBuckets; ++i) {
        const t::LogRow &old = t::kLog[i];
        const t::LogFirstRow &row = t::kLogFirst[i];
        SCOPED_TRACE(i);
        EXPECT_TRUE(same(row.r, old.r));
        EXPECT_TRUE(same(row.halved, old.halved));
        EXPECT_EQ(std::trunc(row.l_hi * 0x1p42), row.l_hi * 0x1p42);
        EXPECT_LT(std::fabs(row.l_lo), 0x1p-43);
        // Both highs share their exponent: the first difference is exact (Sterbenz).
        EXPECT_LE(std::fabs((row.l_hi - old.minus_log_hi) + (row.l_lo - old.minus_log_lo)), 0x1p-96);
        long inexact = 0;
        for (int e = -1075; e <= 1025; ++e) {
            const double p = e * t::kLn2Hi, s = p + row.l_hi;
            inexact += std::fma(e, t::kLn2Hi, -p) != 0.0 || (s - p) != row.l_hi || (s - row.l_hi) != p;
        }
        EXPECT_EQ(inexact, 0);
    }
}

INSTANTIATE_TEST_SUITE_P(Functions, FirstStage, testing::ValuesIn(kFunctions),
                         [](const testing::TestParamInfo<Function> &i) { return std::string(i.param.name); });

}  // namespace
