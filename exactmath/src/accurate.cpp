// Correctly rounded log, exp, sin, cos and tan for every double: each evaluated in bignum.h's
// numbers of N 64-bit limbs with a proven error bound and rounded when the bound decides the
// rounding (Ziv's strategy), else again with twice the limbs.
// Integer and exact double operations only, no C library maths: the bits are the same on every
// platform.  No state; any thread.
#include <exactmath/internal/accurate.h>

#include "bignum.h"
#include "constants.h"

#include <algorithm>
#include <bit>
#include <cstdint>
#include <limits>
#include <type_traits>

#if defined(__FAST_MATH__)
#error "the exact functions must be built without -ffast-math: they rely on IEEE division"
#endif

namespace prngcore::exact {
namespace {

template <int N>
Big<N> ln2()
{
    return from_words<N>(kLn2Words, 0);
}

template <int N>
Big<N> pi_over_2()
{
    return from_words<N>(kPiOver4Words, 1);
}

// exp(x) for 2^-54 <= |x| <= 746.  x = k ln 2 + r with k the integer nearest x / ln 2 (any
// integer near it serves: only the bound |r| <= 0.3466 + 2^-40 depends on it), and
// exp(x) = 2^k (exp(a))^(2^8), a = r 2^-8, in fixed point.
//
// Error, in fixed units 2^(1-P).  r: ln 2 truncated (below 2^-P, times |k| <= 1077), the product
// (2^(1-P) of at most 747) and the difference (one unit of the last place of at most 2^10) err
// below 2^(10.1-P) + 2^(10.6-P) + 2^(10-P) < 2^(12-P); so a within 8 units, and 1 more for its
// truncation to fixed point, which change exp(a) < 1.003 by 9.1 units.  The Taylor series of
// exp(a), |a| < 2^-9.5: terms with errors e_k <= e_(k-2) 2^-19 + 3 < 3.01, at most 80 of them
// for P <= 1024, and tails below 4.1: below 3.01 80 + 4.1 + 9.1 < 254 units, 2^(9.01-P) of the
// sum (> 0.99).  Each squaring doubles the relative error and adds one unit of a result at least
// 0.7, 2^(1.52-P): after 8, below 2^8 2^(9.01-P) + 2^8 2^(1.52-P) < 2^(17.02-P); as the result
// lies in [2^(e-1), 2^e), below 2^(18-P) 2^e.
constexpr int kExpHalvings = 8;
constexpr double kInverseLn2 = 1.4426950408889634;
constexpr int kExpErrorUnits = 18;

template <int N>
bool attempt_exp(double x, double &out)
{
    const double scaled = x * kInverseLn2;
    const int k = static_cast<int>(scaled < 0 ? scaled - 0.5 : scaled + 0.5);
    Big<N> a = add(from_double<N>(x), negate(mul(from_int<N>(k), ln2<N>())));
    a.e -= kExpHalvings;
    Fixed<N> y = fixed_series(to_fixed(a), a.neg, [](uint32_t n) { return n; });
    for (int i = 0; i < kExpHalvings; ++i)
        y = fixed_multiply(y, y);
    Big<N> result = to_big(y);
    result.e += k;
    return round_to_double(result, kExpErrorUnits, out);
}

// 2^(-j/8) for j = -4 to 4 but 0, truncated (below 2^(1-P) of it).
template <int N>
Big<N> eighth_power_of_two(int j)
{
    return from_words<N>(kEighthPowersOfTwoWords[(8 - j) % 8 - 1], j < 0 ? 1 : 0);
}

// log(2^E m) for m in [2^-0.5, 2^0.5] within 2^(1/16) (1 + 2^-50) of 2^(j/8), j in [-4, 4], not 1
// when E = 0: (8E + j) ln 2 / 8 + 2 atanh(z), z = (m' - 1)/(m' + 1) for m' = m 2^(-j/8), so
// |z| <= 0.02166; 2 atanh(z) = 2 z A, A = 1 + w/3 + w^2/5 + ..., w = z^2 < 2^-11.05, A in fixed
// point.  For j = 0, m' = m, and m - 1 and m + 1 are exact (55 bits at most).
//
// Error.  m' for j != 0: the truncated constant and the product, below 2^(2.08-P) absolute; m' - 1
// adds one unit of 1's last place, 2^(1-P); m' + 1 errs below 2^(2.65-P) of itself.  So z, with
// the reciprocal's 2^(4-P) and the product's 2^(1-P), errs by less than
// delta = 2^(2.65-P) / 1.95 + |z| (2^(2.65-P) + 2^(4-P) + 2^(1-P)) < 2^(1.91-P) + |z| 2^(4.2-P),
// and for j = 0 by less than |z| 2^(4.2-P).  w's error is far below a unit 2^(1-P) in fixed point,
// one more for its truncation, which change A (dA/dw < 0.34) by under one unit.  A's terms: w^j =
// w^(j-2) w^2 errs by at most e_j <= e_(j-2) w^2 + 2 < 2.01 units, its quotient by 2j+1 by at
// most 2.01/3 + 1 < 1.68; at most P/11 + 2 <= 95 terms for P <= 1024, and the tail after the first
// vanishing one is below 1.7 units: below 1.68 95 + 1.7 + 1 < 163 units, 2^(8.35-P) of A >= 1.
// 2 z A: below 2 1.0002 delta + |2 z A| 2^(8.4-P) < 2^(2.92-P) + |2 z A| 2^(8.5-P), and for
// (E, j) = (0, 0), below 2^(8.5-P) of the result.  Otherwise K = 8E + j != 0 (|j| <= 4), and
// K ln 2 / 8 (|K| <= 8604: the truncated constant, 2^(0.53-P) of it, and the product; the division
// by 8 is exact) errs below 2^(1.8-P) of itself; |K ln 2 / 8| >= 0.0866 >= 2 |2 atanh z|, so the
// result is at least half the first part, at least 0.0433, and at least the second: the parts'
// errors are below 2^(2.8-P) + 2^(2.92-P) / 0.0433 + 2^(8.5-P) < 2^(9.07-P) of it, and the sum
// adds 2^(2-P) of it (equal signs) or one unit of the first part's last place, 4 2^-P of it.
// Relative error below 2^(9.1-P), absolute below 2^(10-P) 2^e.
constexpr int kLogErrorUnits = 10;

template <int N>
bool attempt_log(int E, int j, double m, double &out)
{
    const Big<N> one = from_int<N>(1);
    Big<N> reduced = from_double<N>(m);
    if (j != 0)
        reduced = mul(reduced, eighth_power_of_two<N>(j));
    const Big<N> z = mul(add(reduced, negate(one)), reciprocal(add(reduced, one)));
    const Fixed<N> w = to_fixed(mul(z, z)), w2 = fixed_multiply(w, w);
    // The powers of w in two chains, odd and even, side by side.
    Fixed<N> sum = fixed_one<N>(), even = sum, odd = w;
    for (uint32_t i = 1;; i += 2) {
        const Fixed<N> odd_term = fixed_divide(odd, 2 * i + 1);
        if (odd_term.is_zero())
            break;
        even = fixed_multiply(even, w2);
        sum = fixed_add(fixed_add(sum, odd_term), fixed_divide(even, 2 * i + 3));
        odd = fixed_multiply(odd, w2);
    }
    Big<N> y = mul(z, to_big(sum));
    ++y.e;
    Big<N> eighths = mul(from_int<N>(8 * E + j), ln2<N>());
    eighths.e -= 3;
    y = add(eighths, y);
    return round_to_double(y, kLogErrorUnits, out);
}

// |x| = (n + f) pi/2 with n an integer and |f| <= 1/2 (plus the reduction's error): r = f pi/2,
// the quadrant n mod 4, and error_units c, the bound on r's relative error 2^(c-P).
template <int N>
struct Reduced {
    Big<N> r;
    int quadrant = 0;
    int error_units = 0;
};

// Below this no reduction is needed: |x| < pi/4.
constexpr double kNoReductionBelow = 0.78125;
// The reduction's window of 2/pi, in words beyond the working precision.
constexpr int kReductionGuardWords = 3;

// Payne and Hanek's reduction: ax = mi 2^q (mi < 2^53) times 2/pi, modulo 4.  A word i of 2/pi
// (weight 2^(-64(i+1)) for its last bit) contributes a multiple of 4 when q - 64(i+1) >= 2: the
// product starts at word i0 = floor((q-2)/64) and keeps K = N + 3 words, so X = mi W[i0 .. i0+K-1]
// has its last bit at 2^-b0, b0 = 64(i0 + K) - q, between 64K - 65 and 64K + 53.  The words left
// out add less than mi 2^-b0 < 2^(53-b0): the true fraction lies in [f, f + 2^(53-b0)).  As a
// relative error of r: 2^(53-b0) / |f| <= 2^(54-b0-ef) for |f| in [2^(ef-1), 2^ef), then the
// fraction's truncation to P bits, pi/2's (2^(1-P)) and the product's (2^(1-P)): with
// 2^(1-P) + 2^(1-P) + 2^(1-P) < 2^(2.6-P).  For every double, |f| > 2^-62 (the closest double to a
// multiple of pi/2 is about 2^-61 from it) and b0 >= 64N + 127, so the first term stays below
// 2^(-10-P); it is computed here for the argument at hand, not assumed.
template <int N>
Reduced<N> reduce(double ax)
{
    Reduced<N> red;
    if (ax < kNoReductionBelow) {
        red.r = from_double<N>(ax);
        red.error_units = -Big<N>::kBits;
        return red;
    }
    constexpr int K = N + kReductionGuardWords;
    const uint64_t bits = std::bit_cast<uint64_t>(ax);
    const uint64_t mi = (bits & kFractionMask) | (uint64_t{1} << 52);
    const int q = static_cast<int>(bits >> 52) - 1075;
    const int i0 = q > 2 ? (q - 2) / kLimbBits : 0;
    static_assert(971 / kLimbBits + 16 + kReductionGuardWords <= kTwoOverPiWordCount,
                  "the reduction of the largest double reads this many words of 2/pi");
    uint64_t x[K + 1];
    uint64_t carry = 0;
    for (int j = K - 1; j >= 0; --j)
        multiply_add(mi, kTwoOverPiWords[i0 + j], carry, 0, carry, x[j + 1]);
    x[0] = carry;
    const int b0 = kLimbBits * (i0 + K) - q;
    const auto bit = [&x](int position) {
        return static_cast<int>((x[K - position / kLimbBits] >> (position % kLimbBits)) & 1);
    };
    red.quadrant = bit(b0) | (bit(b0 + 1) << 1);
    const bool upper = bit(b0 - 1) != 0;
    // Clears the bits of weight 1 and up, keeping the fraction's b0 bits.
    const auto keep_fraction = [&x, b0]() {
        for (int l = 0; l <= K; ++l) {
            const int low = kLimbBits * l;
            uint64_t &word = x[K - l];
            if (low >= b0)
                word = 0;
            else if (b0 - low < kLimbBits)
                word &= (uint64_t{1} << (b0 - low)) - 1;
        }
    };
    keep_fraction();
    if (upper) {
        // f - 1 for f >= 1/2: 2^b0 - F for the fraction's bits F, as the two's complement of F
        // over all the words, then masked again to b0 bits.
        uint64_t borrow = 0;
        for (int i = K; i >= 0; --i) {
            const uint64_t w = x[i];
            x[i] = 0 - w - borrow;
            borrow = static_cast<uint64_t>(w != 0 || borrow != 0);
        }
        keep_fraction();
        ++red.quadrant;
    }
    red.quadrant &= 3;
    Big<N> f = from_limbs<N>(x, K + 1, -b0);
    if (f.is_zero()) {
        red.error_units = std::numeric_limits<int>::max() / 2;
        return red;
    }
    red.error_units = std::max(54 - b0 - f.e + Big<N>::kBits, 3) + 1;
    f.neg = upper;
    red.r = mul(f, pi_over_2<N>());
    return red;
}

// sin(r) = r S and cos(r) = C for |r| <= pi/4 + 2^-60, S and C the alternating series
// 1 - u/3! + u^2/5! - ... and 1 - u/2! + u^2/4! - ... of u = r^2 < 0.62 in fixed point.
// u errs by under 2 units (the product and the truncation), which change S by under 0.4 and
// C by under 1.  Terms: e_k <= e_(k-2) 0.39/120 + 3 + 2 (u^2's error from u's) < 5.1 for S,
// e_k <= e_(k-2) 0.39/24 + 5 < 5.1 for C, at most 100 of them for P <= 1024 (and the divisors'
// products below 2^32), tails below 7 units: S within 5.1 100 + 7 + 0.4 < 518 units of
// S >= 0.89, below 2^(10.2-P) of it, and r S adds the product's 2^(1-P): 2^(10.22-P); C within
// 5.1 100 + 7 + 1 < 518 units of C >= 0.7, below 2^(10.53-P).  An error of r of relative size eps changes sin r by at most eps (r cot r <= 1) and
// cos r by at most eps (r tan r <= 1), tan r and cot r by at most 2 eps (2r / sin 2r <= pi/2).
template <int N>
Big<N> sine(const Big<N> &r)
{
    const Fixed<N> u = to_fixed(mul(r, r));
    return mul(r, to_big(fixed_series(u, true, [](uint32_t k) { return (2 * k) * (2 * k + 1); })));
}

template <int N>
Big<N> cosine(const Big<N> &r)
{
    const Fixed<N> u = to_fixed(mul(r, r));
    return to_big(fixed_series(u, true, [](uint32_t k) { return (2 * k - 1) * (2 * k); }));
}

enum class Trig { sine, cosine, tangent };

// sin, cos or tan of |x| = ax >= 2^-27, the sign of x applied for the odd functions.  By the
// quadrant: sin = (sin r, cos r, -sin r, -cos r), cos = (cos r, -sin r, -cos r, sin r),
// tan = sin r / cos r for even quadrants and -cos r / sin r for odd ones.  Error: the series'
// below 2^(10.53-P), r's below 2^(c-P) (c = the reduction's error units), tan's quotient adds the
// reciprocal's 2^(4-P) and the product's 2^(1-P) to its two series': below 2^(11.45-P) +
// 2 2^(c-P) in all, at most 2^(max(12.45, c+2)-P), and absolute below twice that in units of the
// last place.
template <int N>
bool attempt_trig(Trig function, double ax, bool negative, double &out)
{
    const Reduced<N> red = reduce<N>(ax);
    const int units = std::max(14, red.error_units + 3);
    const int n = red.quadrant;
    Big<N> y;
    switch (function) {
    case Trig::sine:
        y = (n & 1) != 0 ? cosine(red.r) : sine(red.r);
        if ((n & 2) != 0)
            y = negate(y);
        break;
    case Trig::cosine:
        y = (n & 1) != 0 ? sine(red.r) : cosine(red.r);
        if (n == 1 || n == 2)
            y = negate(y);
        break;
    case Trig::tangent: {
        const Big<N> s = sine(red.r), c = cosine(red.r);
        y = (n & 1) != 0 ? negate(mul(c, reciprocal(s))) : mul(s, reciprocal(c));
        break;
    }
    }
    if (negative && function != Trig::cosine)
        y = negate(y);
    const bool decided = round_to_double(y, std::min(units, kMaxErrorUnits), out);
    return decided && units <= kMaxErrorUnits;
}

// Ziv's strategy over 128, 256, 512 and 1024 bits: each attempt's error bound, below 2^-100 of
// the value even at 128 bits, decides all but a few arguments in 2^40.  Lefevre and Muller's
// searches for the hardest cases ("Worst cases for correct rounding of the elementary functions
// in double precision", ARITH 15, 2001, and Lefevre's later lists) find no value of log or exp
// at any double, nor of sin, cos or tan over the ranges searched, within 2^-(53+80) of a double
// or a midpoint; 256 bits (a bound below 2^-230) decide all of those.  The last rounding, at
// 1024 bits (a bound below 2^-1000), is returned even undecided: for a value that close to a
// boundary, expected nowhere.
struct Ziv {
    template <class Attempt>
    double operator()(Attempt attempt) const
    {
        double out = 0;
        if (attempt(std::integral_constant<int, 2>{}, out) ||
            attempt(std::integral_constant<int, 4>{}, out) ||
            attempt(std::integral_constant<int, 8>{}, out))
            return out;
        attempt(std::integral_constant<int, 16>{}, out);
        return out;
    }
};

// One precision alone, for the tests: whether it decided, into decided.
struct OnePrecision {
    int limbs;
    bool *decided;

    template <class Attempt>
    double operator()(Attempt attempt) const
    {
        double out = 0;
        switch (limbs) {
        case 2:
            *decided = attempt(std::integral_constant<int, 2>{}, out);
            break;
        case 4:
            *decided = attempt(std::integral_constant<int, 4>{}, out);
            break;
        case 8:
            *decided = attempt(std::integral_constant<int, 8>{}, out);
            break;
        default:
            *decided = attempt(std::integral_constant<int, 16>{}, out);
            break;
        }
        return out;
    }
};

// Below 2^-27 the odd functions round to x itself and cos to 1: sin x lies in (x - x^3/6, x),
// and x^3/6 < 2^-54 |x| is less than half the gap to x's lower neighbour (at least 2^-53 |x|,
// or a subnormal's whole gap); tan x lies in (x, x + 0.34 x^3), and the gap above x is more than
// 2^-53 |x|; cos x lies in (1 - 2^-55, 1], above the midpoint 1 - 2^-54.
constexpr double kTinyTrig = 0x1p-27;

inline double magnitude(double x)
{
    return std::bit_cast<double>(std::bit_cast<uint64_t>(x) & ~kSignBit);
}

template <class Run>
double trig_by(Trig function, double x, Run run)
{
    const double ax = magnitude(x);
    if (!(ax <= std::numeric_limits<double>::max()))
        return x - x;
    if (ax < kTinyTrig)
        return function == Trig::cosine ? 1.0 : x;
    const bool negative = ax != x;
    return run([=](auto limbs, double &out) {
        return attempt_trig<decltype(limbs)::value>(function, ax, negative, out);
    });
}

// Beyond [-746, 710] exp is below 2^-1076 or above 2^1024, rounding to 0 or infinity; within
// 2^-54 of 0 it lies in (1 - 2^-54, 1 + 2^-53), rounding to 1.
template <class Run>
double exp_by(double x, Run run)
{
    if (x != x)
        return x + x;
    if (x > 710.0)
        return std::numeric_limits<double>::infinity();
    if (x < -746.0)
        return 0.0;
    if (magnitude(x) < 0x1p-54)
        return 1.0;
    return run([=](auto limbs, double &out) { return attempt_exp<decltype(limbs)::value>(x, out); });
}

// 2^(k/16) for odd k from -7 to 7, rounded: m in [2^-0.5, 2^0.5] above j + 4 of them lies
// within 2^(1/16) (1 + 2^-52) of 2^(j/8).
constexpr double kOddSixteenthPowersOfTwo[8] = {
    0x1.7a11473eb0187p-1, 0x1.9c49182a3f090p-1, 0x1.c199bdd85529cp-1, 0x1.ea4afa2a490dap-1,
    0x1.0b5586cf9890fp+0, 0x1.2387a6e756238p+0, 0x1.3dea64c123422p+0, 0x1.5ab07dd485429p+0};

template <class Run>
double log_by(double x, Run run)
{
    if (x != x)
        return x + x;
    if (x == 0)
        return -std::numeric_limits<double>::infinity();
    if (x < 0)
        return std::numeric_limits<double>::quiet_NaN();
    if (x == std::numeric_limits<double>::infinity())
        return x;
    if (x == 1.0)
        return 0.0;
    // x = 2^E m with m in [1, 2), subnormals normalized; then m in [2^-0.5, 2^0.5).
    const uint64_t bits = std::bit_cast<uint64_t>(x);
    int field = static_cast<int>(bits >> 52);
    uint64_t fraction = bits & kFractionMask;
    if (field == 0) {
        const int s = std::countl_zero(fraction) - 11;
        fraction = (fraction << s) & kFractionMask;
        field = 1 - s;
    }
    int E = field - 1023;
    double m = std::bit_cast<double>(fraction | (uint64_t{1023} << 52));
    if (m > 0x1.6a09e667f3bcdp+0) {
        m *= 0.5;
        ++E;
    }
    int j = -4;
    for (double bound : kOddSixteenthPowersOfTwo)
        j += m > bound;
    return run([=](auto limbs, double &out) {
        return attempt_log<decltype(limbs)::value>(E, j, m, out);
    });
}

template <class Run>
double evaluate(AccurateFunction f, double x, Run run)
{
    switch (f) {
    case AccurateFunction::log:
        return log_by(x, run);
    case AccurateFunction::exp:
        return exp_by(x, run);
    case AccurateFunction::sin:
        return trig_by(Trig::sine, x, run);
    case AccurateFunction::cos:
        return trig_by(Trig::cosine, x, run);
    case AccurateFunction::tan:
        return trig_by(Trig::tangent, x, run);
    case AccurateFunction::log1p:
    case AccurateFunction::expm1:
        break;
    }
    return 0;
}

}  // namespace

double accurate_log(double x)
{
    return log_by(x, Ziv{});
}

double accurate_exp(double x)
{
    return exp_by(x, Ziv{});
}

double accurate_sin(double x)
{
    return trig_by(Trig::sine, x, Ziv{});
}

double accurate_cos(double x)
{
    return trig_by(Trig::cosine, x, Ziv{});
}

double accurate_tan(double x)
{
    return trig_by(Trig::tangent, x, Ziv{});
}

double accurate_at_precision(AccurateFunction f, double x, int limbs, bool *decided)
{
    if (f == AccurateFunction::log1p || f == AccurateFunction::expm1)
        return accurate_log1p_expm1_at_precision(f, x, limbs, decided);
    *decided = true;
    return evaluate(f, x, OnePrecision{limbs, decided});
}

}  // namespace prngcore::exact
