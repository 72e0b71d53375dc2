// The correctly rounded functions against a table of MPFR's values (data/exact_math_expected.txt,
// made by tools/make_exact_math_expected.cpp): the same bits on every target, MPFR or not.
#include "exact_accurate.h"

#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <map>
#include <sstream>
#include <string>

namespace {

// Each table line names a function, an argument and the expected value; the test calls that
// function and counts the results whose bits differ. Comparing bits tells 0.0 from -0.0, which ==
// would not, while two NaNs match whatever their payloads.
bool same(double a, double b)
{
    return (a != a && b != b) || std::bit_cast<uint64_t>(a) == std::bit_cast<uint64_t>(b);
}

TEST(ExactMathTable, EveryTabulatedValue)
{
    const std::map<std::string, double (*)(double)> functions = {
        {"log", prngcore_samplers::accurate_log},
        {"exp", prngcore_samplers::accurate_exp},
        {"sin", prngcore_samplers::accurate_sin},
        {"cos", prngcore_samplers::accurate_cos},
        {"tan", prngcore_samplers::accurate_tan}};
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
        ASSERT_NE(f, functions.end()) << line;
        // strtod also takes hexadecimal floats, inf and nan, which stream extraction into a double
        // may not.
        const double x = std::strtod(argument.c_str(), nullptr);
        const double want = std::strtod(value.c_str(), nullptr);
        const double got = f->second(x);
        ++checked[name];
        // wrong goes up only on a mismatch, so mismatches 1 to 10 are printed and the 11th is just
        // counted.
        if (!same(got, want) && wrong++ < 10)
            first << "\n  " << line << ": got " << std::hexfloat << got;
    }
    EXPECT_EQ(wrong, 0) << first.str();
    // An empty or truncated table would give wrong == 0; a function with no lines reads as 0 here
    // and fails.
    for (const auto &f : functions)
        EXPECT_GT(checked[f.first], 1000) << f.first;
}

}  // namespace
