// The correctly rounded functions against a table of MPFR's values (data/exact_math_expected.txt,
// made by exactmath/tools/make_expected.cpp): the same bits on every target, MPFR or not, from
// the accurate path alone and from the public functions, whose fast paths decide most of them.
#include <exactmath/internal/accurate.h>
#include <exactmath/internal/accurate_atan.h>

#include <prngcore/exact_math.h>

#include "same_bits.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <map>
#include <sstream>
#include <string>

namespace {

// Takes a function name, an argument and an expected result from each table line, runs both
// implementations registered under that name and compares each with the expected value. Mismatches
// are tallied rather than fatal, so one run reports their total, while an unknown name ends the
// test. Row counts kept per name then catch a table that is truncated or lacks a function.
TEST(ExactMathTable, EveryTabulatedValue)
{
    struct Pair {
        double (*accurate)(double);
        double (*exact)(double);
    };
    const std::map<std::string, Pair> functions = {
        {"log", {prngcore::exact::accurate_log, prngcore_log}},
        {"exp", {prngcore::exact::accurate_exp, prngcore_exp}},
        {"sin", {prngcore::exact::accurate_sin, prngcore_sin}},
        {"cos", {prngcore::exact::accurate_cos, prngcore_cos}},
        {"tan", {prngcore::exact::accurate_tan, prngcore_tan}},
        {"atan", {prngcore::exact::accurate_atan, prngcore_atan}},
        {"acos", {prngcore::exact::accurate_acos, prngcore_acos}},
        {"log1p", {prngcore::exact::accurate_log1p, prngcore_log1p}},
        {"expm1", {prngcore::exact::accurate_expm1, prngcore_expm1}}};
    std::ifstream in(PRNG_EXACT_EXPECTED);
    ASSERT_TRUE(in) << PRNG_EXACT_EXPECTED;
    std::map<std::string, long> checked;
    long wrong = 0;
    std::ostringstream first;
    std::string line;
    while (std::getline(in, line)) {
        if (line.empty() || line[0] == '#')
            continue;
        std::istringstream fields(line);
        std::string name, argument, value;
        fields >> name >> argument >> value;
        const auto f = functions.find(name);
        // Must precede the uses of f below, since end() cannot be dereferenced.
        ASSERT_NE(f, functions.end()) << line;
        // strtod accepts hexadecimal floats, infinities and NaNs, which stream extraction into a
        // double may not.
        const double x = std::strtod(argument.c_str(), nullptr);
        const double want = std::strtod(value.c_str(), nullptr);
        const double accurate = f->second.accurate(x), exact = f->second.exact(x);
        ++checked[name];
        // The increment runs only on a mismatch: the eleventh sees wrong at 10, so it is counted
        // but not printed.
        if (!(same(accurate, want) && same(exact, want)) && wrong++ < 10)
            first << "\n  " << line << ": got " << std::hexfloat << accurate << " and " << exact;
    }
    EXPECT_EQ(wrong, 0) << first.str();
    // Indexing inserts 0 for a name never read, so an absent function fails as 0 > 1000.
    for (const auto &f : functions)
        EXPECT_GT(checked[f.first], 1000) << f.first;
}

}  // namespace
