// Arguments for the tests of the correctly rounded functions and for the tool that tabulates
// MPFR's values at them: special values and thresholds, the hardest-to-round lists, and draws
// over the samplers' ranges and over all doubles.  Test-only; no MPFR here, and of the samplers'
// internal header only its names of the functions.
#ifndef PRNGCORE_TESTS_EXACT_MATH_CASES_H
#define PRNGCORE_TESTS_EXACT_MATH_CASES_H

#include <exactmath/internal/accurate.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <limits>
#include <random>
#include <string>
#include <vector>

namespace exact_math_cases {

using Function = prngcore::exact::AccurateFunction;

struct Named {
    Function function;
    const char *name;
};

inline constexpr Named kFunctions[] = {{Function::log, "log"},
                                       {Function::exp, "exp"},
                                       {Function::sin, "sin"},
                                       {Function::cos, "cos"},
                                       {Function::tan, "tan"},
                                       {Function::log1p, "log1p"},
                                       {Function::expm1, "expm1"}};

// Whether a function's hardest-to-round list holds |x| only (the function odd or even, or log's
// positive domain), so that the tests add -x: the lists of log1p and expm1 hold both signs.
inline bool list_of_magnitudes(Function f)
{
    return f != Function::log1p && f != Function::expm1;
}

inline double from_bits(uint64_t b)
{
    return std::bit_cast<double>(b);
}

// x and its count nearest neighbours on either side.
inline void with_neighbours(std::vector<double> &out, double x, int count)
{
    out.push_back(x);
    double below = x, above = x;
    for (int i = 0; i < count; ++i) {
        below = std::nextafter(below, -std::numeric_limits<double>::infinity());
        above = std::nextafter(above, std::numeric_limits<double>::infinity());
        out.push_back(below);
        out.push_back(above);
    }
}

// 2^k for every k whose k + 1074 is a multiple of step, and their negatives.
inline std::vector<double> powers_of_two(int step)
{
    std::vector<double> out;
    for (int k = -1074; k <= 1023; k += step) {
        const double p = std::ldexp(1.0, k);
        out.push_back(p);
        out.push_back(-p);
    }
    return out;
}

// Arguments where the functions' special rules, thresholds and branches lie, each function's
// among them, for every function to be checked at.
inline std::vector<double> special_arguments()
{
    constexpr double inf = std::numeric_limits<double>::infinity();
    std::vector<double> out = {0.0, -0.0, inf, -inf, std::numeric_limits<double>::quiet_NaN()};
    const double ends[] = {from_bits(1),                     // the least subnormal
                           from_bits(3),
                           from_bits(0x000fffffffffffff),    // the largest subnormal
                           std::numeric_limits<double>::min(),
                           std::numeric_limits<double>::max(),
                           0x1p1023,
                           1e22,
                           1e300};
    for (double x : ends) {
        with_neighbours(out, x, 1);
        with_neighbours(out, -x, 1);
    }
    // log near 1; exp's overflow threshold (log of the largest double), the thresholds of
    // 2^-1074, 2^-1075 and the least normal; the cut-offs to 1, x and 1 near 0.
    const double thresholds[] = {1.0,
                                 0x1.62e42fefa39efp+9,
                                 -0x1.74385446d71c3p+9,
                                 -0x1.74910d52d3052p+9,
                                 -0x1.6232bdd7abcd2p+9,
                                 710.0,
                                 -746.0,
                                 0x1p-54,
                                 0x1p-27,
                                 0x1p-26,
                                 0.78125};
    for (double x : thresholds) {
        with_neighbours(out, x, 16);
        with_neighbours(out, -x, 16);
    }
    // Near multiples of pi/2: the double nearest pi/2 and products of it, and the double closest
    // to a multiple of pi/2 of all, 6381956970095103 2^797.
    with_neighbours(out, std::ldexp(6381956970095103.0, 797), 4);
    for (int k = 1; k <= 64; ++k)
        with_neighbours(out, k * 0x1.921fb54442d18p+0, 2);
    return out;
}

// log1p's and expm1's own edges: -1, where log1p's domain ends and 1 + x is exact, the cut-offs
// to x (2^-54) and to -1 (-38, and -54 log 2 where expm1 starts rounding to -1), expm1's
// overflow threshold (log of the largest double), the accurate paths' switch at 1/2, the fast
// paths' ends (708, 2^53, where sl turns whole), and the largest and least subnormal doubles.
inline std::vector<double> log1p_expm1_arguments()
{
    std::vector<double> out = special_arguments();
    const double edges[] = {1.0, 0x1p-54, 0x1p-53, 38.0, 0x1.2b708872320e1p+5, 0x1.62e42fefa39efp+9,
                            709.79, 0.5, 708.0, 0x1p53, 0x1p54, 0x1.6a09e667f3bcdp-1, 0x1p-1022};
    for (double x : edges) {
        with_neighbours(out, x, 16);
        with_neighbours(out, -x, 16);
    }
    return out;
}

// A random argument over the range a sampler meets: log's on (0, 1] (the generator's 64-bit
// draws times 2^-64, and 53-bit ones) and on [1, 2^40] (a random exponent and mantissa), exp's
// on [-746, 710], sin's and cos's on [0, 2 pi], tan's on [0, pi].
inline double sampler_argument(Function f, std::mt19937_64 &g)
{
    const double u = static_cast<double>(g() >> 11) * 0x1p-53;
    switch (f) {
    case Function::log: {
        const uint64_t k = g();
        switch (k % 3) {
        case 0:
            return static_cast<double>(g() | 1) * 0x1p-64;
        case 1:
            return static_cast<double>((g() >> 11) + 1) * 0x1p-53;
        default:
            return from_bits(((uint64_t{1023} + (g() % 40)) << 52) | (g() >> 12));
        }
    }
    case Function::exp:
        return -746.0 + 1456.0 * u;
    case Function::sin:
    case Function::cos:
        return 6.283185307179586 * u;
    case Function::tan:
        return 3.141592653589793 * u;
    case Function::log1p:
        // The geometric and negative binomial -p, p in (0, 1), log-series' too, and x of any
        // size up to 2^60 of either sign's domain.
        return g() % 2 ? -u : std::ldexp(u, static_cast<int>(g() % 121) - 60);
    case Function::expm1:
        // Pareto's and log-series' exponents, and expm1's whole finite range.
        return g() % 2 ? -40.0 * u : -38.0 + 748.0 * u;
    }
    return 0;
}

// A random double: any bit pattern, NaNs and infinities included.
inline double any_double(std::mt19937_64 &g)
{
    return from_bits(g());
}

// The arguments of a hardest-to-round list: one C99 hex float a line, # for comments.
inline std::vector<double> read_arguments(const std::string &path)
{
    std::vector<double> out;
    std::ifstream in(path);
    std::string line;
    while (std::getline(in, line))
        if (!line.empty() && line[0] != '#')
            out.push_back(std::strtod(line.c_str(), nullptr));
    return out;
}

}  // namespace exact_math_cases

#endif  // PRNGCORE_TESTS_EXACT_MATH_CASES_H
