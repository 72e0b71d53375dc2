// Correctly rounded log1p and expm1 for every double, by bignum.h's numbers of N 64-bit limbs
// with a proven error bound, rounded when the bound decides (Ziv's strategy, as accurate.cpp).
// Integer and exact double operations only, no C library maths.  No state; any thread.
#include <exactmath/internal/accurate.h>

#include "bignum.h"
#include "constants.h"

#include <bit>
#include <cstdint>
#include <limits>
#include <type_traits>

#if defined(__FAST_MATH__)
#error "the exact functions must be built without -ffast-math: they rely on IEEE division"
#endif

namespace prngcore::exact {
namespace {

// Below 2^-54 both round to x (internal/log1p_fast.h, internal/expm1_fast.h say why); expm1
// rounds to -1 below -38.
constexpr double kTiny = 0x1p-54;
constexpr double kExpm1MinusOneBelow = -38.0;

inline double magnitude(double x)
{
    return std::bit_cast<double>(std::bit_cast<uint64_t>(x) & ~kSignBit);
}

// 2^(-j/8) for j = -4 to 4 but 0, truncated (below 2^(1-P) of it), as accurate.cpp's.
template <int N>
Big<N> eighth_power_of_two(int j)
{
    return from_words<N>(kEighthPowersOfTwoWords[(8 - j) % 8 - 1], j < 0 ? 1 : 0);
}

// 2^(k/16) for odd k from -7 to 7, rounded, as accurate.cpp's.
constexpr double kOddSixteenthPowersOfTwo[8] = {
    0x1.7a11473eb0187p-1, 0x1.9c49182a3f090p-1, 0x1.c199bdd85529cp-1, 0x1.ea4afa2a490dap-1,
    0x1.0b5586cf9890fp+0, 0x1.2387a6e756238p+0, 0x1.3dea64c123422p+0, 0x1.5ab07dd485429p+0};

// sqrt(1/2) in 64 bits, rounded up.
constexpr uint64_t kHalfSqrt2Top = 0xb504f333f9de6485;

// log1p x for -1 < x < inf, |x| >= 2^-54, as accurate.cpp's log of u = 1 + x (P-bit: exact for
// x < 0, where x's bits reach 2^-54 at most or 1 + x >= 1/2 takes the truncation's one unit of
// 1, and within 2^(2-P) for x > 0: |delta0| <= 2^(2-P) relative either way).  u = 2^E m, m in
// [2^-0.5, 2^0.5] (within 2^-64), j from m's top 53 bits: m within 2^(1/16) (1 + 2^-51) of
// 2^(j/8), so |z| <= 0.02166 below.
//
// (E, j) = (0, 0): z = x / (2 + x) from the exact x, log1p x = 2 atanh z = 2 z A as in
// accurate.cpp.  2 + x within 2^(2-P) of itself, the reciprocal's 2^(4-P), the product's
// 2^(1-P): z within 2^(4.46-P) of itself; w = z^2 (< 2^-11.05) within 1.02 units in fixed
// point, A within 163 units (accurate.cpp's count), 2^(8.35-P); 2 z A within
// 2^(4.46-P) + 2^(8.35-P) + 2^(1-P) < 2^(8.46-P) of itself.
// Otherwise, as accurate.cpp's log with m = m_exact (1 + delta0): m' = m 2^(-j/8) within
// 2^(2.08-P) + 1.0445 2^(2-P) < 2^(3.08-P), m' - 1 within 2^(3.39-P), m' + 1 within 2^(3.06-P)
// of itself, the reciprocal and the product: z within 2^(2.43-P) + |z| 2^(4.74-P); 2 z A within
// 2^(3.44-P) + |2 z A| 2^(8.5-P); K ln 2 / 8 (K = 8E + j != 0, |K| <= 8196) within 2^(1.8-P).
// |2 atanh z| <= log 2 / 16 + 2^-51, so the result is at least 0.0433 and (1 - 2^-44) of half
// the first part and of the second; with the sum's 4 2^-P: below
// 2 2^(1.8-P) (1 + 2^-44) + 2^(3.44-P) / 0.0433 + 2^(8.5-P) (1 + 2^-44) + 4 2^-P < 2^(9.3-P).
// Relative error below 2^(9.3-P) in both, absolute below 2^(10.3-P) 2^e.  The numbers here and
// below are checked by tools/log1p_expm1_bounds.sollya.
constexpr int kLog1pErrorUnits = 11;

template <int N>
bool attempt_log1p(double x, double &out)
{
    const Big<N> one = from_int<N>(1);
    const Big<N> u = add(from_double<N>(x), one);
    Big<N> m = u;
    int E = u.e;
    m.e = 0;
    if (m.m[0] < kHalfSqrt2Top) {
        m.e = 1;
        --E;
    }
    double md = static_cast<double>(m.m[0] >> 11) * 0x1p-53;
    if (m.e == 1)
        md *= 2;
    int j = -4;
    for (double bound : kOddSixteenthPowersOfTwo)
        j += md > bound;
    Big<N> z;
    if (E == 0 && j == 0) {
        const Big<N> xb = from_double<N>(x);
        z = mul(xb, reciprocal(add(xb, from_int<N>(2))));
    } else {
        Big<N> reduced = m;
        if (j != 0)
            reduced = mul(reduced, eighth_power_of_two<N>(j));
        z = mul(add(reduced, negate(one)), reciprocal(add(reduced, one)));
    }
    const Fixed<N> w = to_fixed(mul(z, z)), w2 = fixed_multiply(w, w);
    // The powers of w in two chains, odd and even, side by side (accurate.cpp's series).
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
    if (E != 0 || j != 0) {
        Big<N> eighths = mul(from_int<N>(8 * E + j), from_words<N>(kLn2Words, 0));
        eighths.e -= 3;
        y = add(eighths, y);
    }
    return round_to_double(y, kLog1pErrorUnits, out);
}

// e^x for 2^-54 <= |x| <= 746 as accurate.cpp's attempt_exp: x = k ln 2 + r, e^x =
// 2^k (e^(r 2^-8))^(2^8), relative error below 2^(17.02-P) (its proof).
template <int N>
Big<N> exponential(double x)
{
    constexpr double kInverseLn2 = 1.4426950408889634;
    constexpr int kHalvings = 8;
    const double scaled = x * kInverseLn2;
    const int k = static_cast<int>(scaled < 0 ? scaled - 0.5 : scaled + 0.5);
    Big<N> a = add(from_double<N>(x), negate(mul(from_int<N>(k), from_words<N>(kLn2Words, 0))));
    a.e -= kHalvings;
    Fixed<N> y = fixed_series(to_fixed(a), a.neg, [](uint32_t n) { return n; });
    for (int i = 0; i < kHalvings; ++i)
        y = fixed_multiply(y, y);
    Big<N> result = to_big(y);
    result.e += k;
    return result;
}

// expm1 x for 2^-54 <= |x| <= 710 and x >= -38.
// |x| < 1/2: x S with S = (e^x - 1) / x = sum of x^k / (k+1)! in [0.786, 1.298], in fixed point
// by fixed_series (divisor k + 1, alternating for x < 0).  |x| truncated: one unit, which moves
// S (S' < 0.71) by under one; terms e_k < 3.01 units, at most 160 of them for P <= 1024
// (|x|^k / (k+1)! < 2^-1025 from k = 152), tails below 2 units: below 3.01 160 + 3 < 485 units,
// 2^(9.93-P), 2^(10.28-P) of S; the product adds 2^(1-P): below 2^(10.3-P), absolute
// 2^(11.3-P) 2^e.
// |x| >= 1/2: e^x - 1.  e^x / |e^x - 1| <= 2.5415, so e^x's error is below 2^(18.37-P) of the
// result; the difference of opposite signs errs by one unit of the larger operand's last place,
// below 2^(2.35-P) of the result (|e^x - 1| >= 0.3935 and >= e^x / 2.5415): below 2^(18.4-P),
// absolute 2^(19.4-P) 2^e.
constexpr int kExpm1SeriesErrorUnits = 12;
constexpr int kExpm1ErrorUnits = 20;

template <int N>
bool attempt_expm1(double x, double &out)
{
    const Big<N> xb = from_double<N>(x);
    if (magnitude(x) < 0.5) {
        Big<N> ax = xb;
        ax.neg = false;
        const Fixed<N> s = fixed_series(to_fixed(ax), x < 0, [](uint32_t k) { return k + 1; });
        return round_to_double(mul(xb, to_big(s)), kExpm1SeriesErrorUnits, out);
    }
    const Big<N> y = add(exponential<N>(x), negate(from_int<N>(1)));
    return round_to_double(y, kExpm1ErrorUnits, out);
}

// As accurate.cpp's Ziv: 128, 256, 512 and 1024 bits, the last returned even undecided.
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

template <class Run>
double log1p_by(double x, Run run)
{
    if (x != x)
        return x + x;
    if (magnitude(x) < kTiny)
        return x;
    if (x == -1.0)
        return -std::numeric_limits<double>::infinity();
    if (x < -1.0)
        return std::numeric_limits<double>::quiet_NaN();
    if (x == std::numeric_limits<double>::infinity())
        return x;
    return run([=](auto limbs, double &out) {
        return attempt_log1p<decltype(limbs)::value>(x, out);
    });
}

template <class Run>
double expm1_by(double x, Run run)
{
    if (x != x)
        return x + x;
    if (magnitude(x) < kTiny)
        return x;
    if (x < kExpm1MinusOneBelow)
        return -1.0;
    if (x > 710.0)
        return std::numeric_limits<double>::infinity();
    return run([=](auto limbs, double &out) {
        return attempt_expm1<decltype(limbs)::value>(x, out);
    });
}

}  // namespace

double accurate_log1p(double x)
{
    return log1p_by(x, Ziv{});
}

double accurate_expm1(double x)
{
    return expm1_by(x, Ziv{});
}

double accurate_log1p_expm1_at_precision(AccurateFunction f, double x, int limbs, bool *decided)
{
    *decided = true;
    return f == AccurateFunction::log1p ? log1p_by(x, OnePrecision{limbs, decided})
                                        : expm1_by(x, OnePrecision{limbs, decided});
}

}  // namespace prngcore::exact
