// Correctly rounded atan and acos for every double: each evaluated in bignum.h's numbers of N
// 64-bit limbs with a proven error bound and rounded when the bound decides the rounding (Ziv's
// strategy), else again with twice the limbs.  Integer and exact double operations only (and
// IEEE's square root, for a Newton start), no C library maths.  No state; any thread.
#include <exactmath/internal/accurate_atan.h>
#include <exactmath/internal/atan_tables.h>

#include "atan_constants.h"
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

// Newton steps for the reciprocal square root: from a start within 2^-51.4, the relative error d
// becomes at most 1.5 d^2 + 2^(2.9-P) a step (below): reach r (d = 2^-r) becomes 2 r - 1 or more.
constexpr int reciprocal_square_root_steps(int bits)
{
    int steps = 0;
    for (int reach = 51; reach < bits + 8; reach = 2 * reach - 1)
        ++steps;
    return steps;
}

// sqrt a for a > 0, within 2^(3.4-P) of it.  a = f 2^e (1 + tau), f the top 53 bits of the
// mantissa, 0 <= tau < 2^-52; with g = f or 2 f, of an even exponent left, the start
// 1 / sqrt(g) in doubles (two roundings) is within 2^-53 (1 + 2 + 1) < 2^-51.4 of 1 / sqrt a.
// A step r' = r + r (1 - a r^2) / 2 from r = (1 - d) / sqrt a: a r r errs below 2^(2.02-P), the
// difference from 1 (within 2^-50 of it) one unit of 1's last place, 2^(1-P): 1 - a r^2 =
// 2 d - d^2 + eta, |eta| < 2^(2.6-P); the correction is small and the last sum errs below
// 2^(2.01-P) of r', so r' sqrt a = (1 - d)(1 + d - d^2/2 + eta/2) (1 + xi) and the new error is
// at most 1.5 d^2 + |d|^3 / 2 + 2^(1.6-P) + 2^(2.01-P) <= 1.5 d^2 + 2^(2.9-P).  After the
// steps, r is within 2^(3-P), and a r within 2^(3-P) + 2^(1-P) < 2^(3.4-P).
template <int N>
Big<N> square_root(const Big<N> &a)
{
    const int odd = a.e & 1;
    const double g = static_cast<double>(a.m[0] >> 11) * (odd != 0 ? 0x1p-52 : 0x1p-53);
    Big<N> r = from_double<N>(1.0 / __builtin_sqrt(g));
    r.e -= (a.e - odd) / 2;
    const Big<N> one = from_int<N>(1);
    for (int i = 0; i < reciprocal_square_root_steps(Big<N>::kBits); ++i) {
        Big<N> correction = mul(r, add(one, negate(mul(mul(a, r), r))));
        --correction.e;
        r = add(r, correction);
    }
    return mul(a, r);
}

// atan t for 0 <= t <= 1 + 2^-40 (a value as given: the callers count its own error), within
// 2^(9.3-P) of it.  With k the integer nearest 16 t (from t rounded to a double) and c = k / 16,
// atan t = atan c + atan d, d = (t - c) / (1 + t c), |d| <= 1/32 + 2^-40, and
// atan d = d S, S = 1 - w/3 + w^2/5 - ..., w = d^2 <= 2^-9.99, in fixed point.
//
// Error, in fixed units 2^(1-P) for the series.  d for k >= 1: t - c errs below one unit of the
// last place of t < 2, 2^(1-P); 1 + t c within 2^(2.6-P) of itself, its reciprocal 2^(4-P) and
// the product 2^(1-P): d within 2^(1-P) + 2^(4.6-P) |d| < 2^(1.26-P); for k = 0, d = t exactly.
// w: d's error moves it by 0.08 units, the product and the truncation by less than 1.01, which
// move S (|dS/dw| < 0.34) by under 0.38.  S's terms as log's (accurate.cpp): the powers of w in
// two chains err by at most 2.01 units, each quotient by 2j + 1 >= 3 by at most 1.68, at most
// P/10 + 2 <= 105 terms for P <= 1024, and the tail after the first vanishing term below 1.7
// units: S within 180 units, 2^(8.49-P), of S in [0.9996, 1].  d S: below
// 2^(8.49-P) |d| + 2^(1.26-P) + 2^(1-P) |d S| < 2^(3.78-P) for k >= 1 (|d| < 2^-4.99), and below
// 2^(8.6-P) of it for k = 0.  For k >= 1, atan c truncated (below 2^-P, as atan c < 1) and the
// sum (2^(2-P) of a result below 0.82, or one unit of the last place of atan c, 2^-P): below
// 2^(4.17-P) in all, of a result at least atan(1/32) - 2^-40 > 2^-5.01: 2^(9.18-P) of it.
template <int N>
Big<N> atan_positive(const Big<N> &t)
{
    double estimate = 0;
    round_to_double(t, 0, estimate);
    const int k = static_cast<int>(estimate * kAtanSixteenths + 0.5);
    Big<N> d = t;
    if (k != 0) {
        Big<N> c = from_int<N>(k);
        c.e -= 4;
        static_assert(kAtanSixteenths == 16, "c = k / 2^4");
        const Big<N> one = from_int<N>(1);
        d = mul(add(t, negate(c)), reciprocal(add(one, mul(t, c))));
    }
    const Fixed<N> w = to_fixed(mul(d, d)), w2 = fixed_multiply(w, w);
    // 1 + w^2/5 + w^4/9 + ... less w/3 + w^3/7 + ..., the powers in two chains side by side.
    Fixed<N> plus = fixed_one<N>(), minus, even = plus, odd = w;
    for (uint32_t i = 1;; i += 2) {
        const Fixed<N> odd_term = fixed_divide(odd, 2 * i + 1);
        if (odd_term.is_zero())
            break;
        minus = fixed_add(minus, odd_term);
        even = fixed_multiply(even, w2);
        plus = fixed_add(plus, fixed_divide(even, 2 * i + 3));
        odd = fixed_multiply(odd, w2);
    }
    Big<N> y = mul(d, to_big(fixed_subtract(plus, minus)));
    if (k != 0)
        y = add(from_words<N>(kAtanSixteenthsWords[k - 1], kAtanSixteenthsExponents[k - 1]), y);
    return y;
}

// Every attempt's error, in units of the result's last place (round_to_double's c).
constexpr int kAtanErrorUnits = 10;

// atan ax for ax in [2^-27, 2^54], negated if asked.  ax <= 1: atan_positive's 2^(9.3-P).
// Above: pi/2 - atan t, t = 1 / ax within 2^(4-P) (an error eps t of t moves atan t by at most
// eps t / (1 + t^2) <= eps atan t), so atan t within 2^(9.33-P) of its value below pi/4, 2^(9-P);
// pi/2 truncated (2^(1-P)) and the difference (one unit of pi/2's last place, 2^(1-P)): below
// 2^(9.1-P) of a result above pi/4.  Both below 2^10 units of the last place.
template <int N>
bool attempt_atan(double ax, bool negative, double &out)
{
    Big<N> y;
    if (ax <= 1.0)
        y = atan_positive(from_double<N>(ax));
    else
        y = add(from_words<N>(kPiOver4Words, 1),
                negate(atan_positive(reciprocal(from_double<N>(ax)))));
    y.neg = negative;
    return round_to_double(y, kAtanErrorUnits, out);
}

// acos x for |x| < 1: 2 atan u for x >= 0, pi - 2 atan u for x < 0, u = sqrt((1 - |x|) / (1 + |x|))
// in [0, 1).  1 - |x| is exact for |x| >= 1/2 and within 2^(1-P) of a result above 1/2 below;
// 1 + |x| within 2^(2-P); the reciprocal's 2^(4-P) and the product's 2^(1-P): the quotient within
// 2^(4.7-P), and its square root within 2^(3.7-P) + 2^(3.4-P) < 2^(4.53-P) of u, which moves
// atan u by at most that much of it (as above).  With atan_positive's own 2^(9.3-P): 2 atan u
// within 2^(9.35-P) of it, below 2^10 units; for x < 0, with pi truncated (2^(2-P)) and the
// difference (one unit of pi's last place, 2^(2-P)), below 2^(10-P) + 2^(3-P) of a result above
// pi/2, below 2^9.1 units.
template <int N>
bool attempt_acos(double x, double &out)
{
    const Big<N> one = from_int<N>(1), a = from_double<N>(x < 0 ? -x : x);
    const Big<N> q = mul(add(one, negate(a)), reciprocal(add(one, a)));
    Big<N> y = atan_positive(square_root(q));
    ++y.e;
    if (x < 0)
        y = add(from_words<N>(kPiOver4Words, 2), negate(y));
    return round_to_double(y, kAtanErrorUnits, out);
}

// Ziv's strategy over 128, 256, 512 and 1024 bits, as accurate.cpp's: each attempt's bound,
// below 2^-108 of the value at 128 bits, decides all but a few arguments in 2^50 there; the
// published hardest cases lie no closer than about 2^-(53+78) to a boundary, which 256 bits
// decide.  The last rounding, at 1024 bits, is returned even undecided.
template <class Attempt>
double ziv(Attempt attempt)
{
    double out = 0;
    if (attempt(std::integral_constant<int, 2>{}, out) ||
        attempt(std::integral_constant<int, 4>{}, out) ||
        attempt(std::integral_constant<int, 8>{}, out))
        return out;
    attempt(std::integral_constant<int, 16>{}, out);
    return out;
}

// One precision alone, for the tests.
template <class Attempt>
double one_precision(Attempt attempt, int limbs, bool *decided)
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

// The special values and the ranges that round without evaluation (atan_fast.h proves them):
// atan x rounds to x below 2^-27 and to +-kHalfPiHi above 2^54.  Otherwise run(attempt).
template <class Run>
double atan_by(double x, Run run)
{
    const double ax = std::bit_cast<double>(std::bit_cast<uint64_t>(x) & ~kSignBit);
    if (ax != ax)
        return x + x;
    if (ax < 0x1p-27)
        return x;
    const bool negative = ax != x;
    if (ax > 0x1p54)
        return negative ? -tables::kHalfPiHi : tables::kHalfPiHi;
    return run([=](auto limbs, double &out) {
        return attempt_atan<decltype(limbs)::value>(ax, negative, out);
    });
}

template <class Run>
double acos_by(double x, Run run)
{
    if (x != x)
        return x + x;
    if (x > 1.0 || x < -1.0)
        return std::numeric_limits<double>::quiet_NaN();
    if (x == 1.0)
        return 0.0;
    if (x == -1.0)
        return tables::kPiHi;
    return run([=](auto limbs, double &out) {
        return attempt_acos<decltype(limbs)::value>(x, out);
    });
}

}  // namespace

double accurate_atan(double x)
{
    return atan_by(x, [](auto attempt) { return ziv(attempt); });
}

double accurate_acos(double x)
{
    return acos_by(x, [](auto attempt) { return ziv(attempt); });
}

double accurate_atan_at_precision(bool acos, double x, int limbs, bool *decided)
{
    *decided = true;
    const auto run = [=](auto attempt) { return one_precision(attempt, limbs, decided); };
    return acos ? acos_by(x, run) : atan_by(x, run);
}

}  // namespace prngcore::exact
