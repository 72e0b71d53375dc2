// Numbers of N 64-bit limbs for the accurate path: Big<N>, floating, and Fixed<N>, fixed-point
// for the series, with their operations, each stating its error bound at its definition.
// Integer and exact double operations only.  Included by accurate.cpp and accurate_atan.cpp alone.
#ifndef PRNGCORE_EXACT_SRC_BIGNUM_H
#define PRNGCORE_EXACT_SRC_BIGNUM_H

#include "constants.h"

#include <prngcore/internal/uint128.h>

#include <algorithm>
#include <bit>
#include <cstdint>
#include <limits>
#include <type_traits>

namespace prngcore::exact {

constexpr int kLimbBits = 64;
constexpr uint64_t kTopBit = uint64_t{1} << 63;
constexpr uint64_t kSignBit = uint64_t{1} << 63;
constexpr uint64_t kFractionMask = (uint64_t{1} << 52) - 1;
constexpr uint64_t kInfinityBits = uint64_t{0x7ff} << 52;

// x y + a + b, which fits 128 bits: (2^64 - 1)^2 + 2 (2^64 - 1) = 2^128 - 1.
inline void multiply_add(uint64_t x, uint64_t y, uint64_t a, uint64_t b, uint64_t &high,
                         uint64_t &low)
{
    const u128 p = u128(x) * u128(y) + u128(a) + u128(b);
    high = static_cast<uint64_t>(p >> kLimbBits);
    low = static_cast<uint64_t>(p);
}

// Shifts of n limbs, most significant first, by 0 <= s bits: zeros come in, bits shifted out
// are lost.
inline void shift_left(uint64_t *a, int n, int s)
{
    const int words = s / kLimbBits, bits = s % kLimbBits;
    for (int i = 0; i < n; ++i) {
        const int j = i + words;
        uint64_t v = j < n ? a[j] << bits : 0;
        if (bits != 0 && j + 1 < n)
            v |= a[j + 1] >> (kLimbBits - bits);
        a[i] = v;
    }
}

inline void shift_right(uint64_t *a, int n, int s)
{
    const int words = s / kLimbBits, bits = s % kLimbBits;
    for (int i = n - 1; i >= 0; --i) {
        const int j = i - words;
        uint64_t v = j >= 0 ? a[j] >> bits : 0;
        if (bits != 0 && j >= 1)
            v |= a[j - 1] << (kLimbBits - bits);
        a[i] = v;
    }
}

// Whether the number in the low nbits bits of the n limbs m (complemented first, if asked) is at
// most bound.
inline bool low_bits_at_most(const uint64_t *m, int n, int nbits, uint64_t bound, bool complement)
{
    for (int w = 0; w * kLimbBits < nbits; ++w) {
        uint64_t limb = complement ? ~m[n - 1 - w] : m[n - 1 - w];
        const int bits = nbits - w * kLimbBits;
        if (bits < kLimbBits)
            limb &= (uint64_t{1} << bits) - 1;
        if (w == 0 ? limb > bound : limb != 0)
            return false;
    }
    return true;
}

// A binary floating number of P = 64 N bits: (-1)^neg (m / 2^P) 2^e, with m[0] >= 2^63 (so the
// magnitude lies in [2^(e-1), 2^e)), or every limb 0 for zero.
//
// Error of each operation, proven at its definition, as a bound on |computed - exact| for exact
// operands:
//   mul: below 2^(1-P) of the exact result's magnitude;
//   add of equal signs: below 2^(2-P) of the result's magnitude;
//   add of opposite signs: below one unit in the last place of the larger operand, 2^(e-P).
// Conversions from doubles and integers are exact.
template <int N>
struct Big {
    static constexpr int kBits = kLimbBits * N;
    uint64_t m[N] = {};
    int e = 0;
    bool neg = false;

    bool is_zero() const { return m[0] == 0; }
};

template <int N>
void normalize(Big<N> &a)
{
    int i = 0;
    while (i < N && a.m[i] == 0)
        ++i;
    if (i == N)
        return;
    const int s = kLimbBits * i + std::countl_zero(a.m[i]);
    shift_left(a.m, N, s);
    a.e -= s;
}

// magnitude * 2^q, exactly.
template <int N>
Big<N> from_integer(uint64_t magnitude, int q, bool neg)
{
    Big<N> a;
    a.m[0] = magnitude;
    a.e = q + kLimbBits;
    a.neg = neg && magnitude != 0;
    normalize(a);
    return a;
}

template <int N>
Big<N> from_int(int k)
{
    const uint64_t magnitude = k < 0 ? uint64_t{0} - static_cast<uint64_t>(k) : static_cast<uint64_t>(k);
    return from_integer<N>(magnitude, 0, k < 0);
}

// A finite double, exactly: x = mantissa 2^q.
template <int N>
Big<N> from_double(double x)
{
    const uint64_t bits = std::bit_cast<uint64_t>(x);
    const int field = static_cast<int>((bits >> 52) & 0x7ff);
    const uint64_t fraction = bits & kFractionMask;
    if (field == 0)
        return from_integer<N>(fraction, -1074, (bits & kSignBit) != 0);
    return from_integer<N>(fraction | (uint64_t{1} << 52), field - 1075, (bits & kSignBit) != 0);
}

// The integer in count limbs w (most significant first) times 2^scale, truncated to P bits: below
// 2^(1-P) of its magnitude.
template <int N>
Big<N> from_limbs(const uint64_t *w, int count, int scale)
{
    Big<N> a;
    int i = 0;
    while (i < count && w[i] == 0)
        ++i;
    if (i == count)
        return a;
    uint64_t t[N + 1];
    for (int j = 0; j <= N; ++j)
        t[j] = i + j < count ? w[i + j] : 0;
    const int leading = std::countl_zero(w[i]);
    shift_left(t, N + 1, leading);
    std::copy(t, t + N, a.m);
    a.e = kLimbBits * (count - i) - leading + scale;
    return a;
}

// 0.w 2^e for a constant's words, truncated to N of them: below 2^-P 2^e, and w[0] >= 2^63.
template <int N>
Big<N> from_words(const uint64_t *w, int e)
{
    static_assert(N <= kExactConstantWords, "the constants hold at most this many limbs");
    Big<N> a;
    std::copy(w, w + N, a.m);
    a.e = e;
    return a;
}

template <int N>
Big<N> negate(Big<N> a)
{
    a.neg = !a.neg && !a.is_zero();
    return a;
}

template <int N>
bool magnitude_less(const Big<N> &a, const Big<N> &b)
{
    if (a.e != b.e)
        return a.e < b.e;
    for (int i = 0; i < N; ++i)
        if (a.m[i] != b.m[i])
            return a.m[i] < b.m[i];
    return false;
}

// The smaller operand, aligned to the larger's exponent, loses its bits below the larger's last
// place: less than 2^(e-P) for the larger's exponent e.  With equal signs the sum is at least
// 2^(e-1), and a carry out costs one more bit, below 2^(e+1-P) of a sum of at least 2^e: in all,
// below 3 2^(e-P) <= 2^(2-P) of the result.  With opposite signs the difference is exact for the
// truncated operand and normalizing shifts in zeros.
template <int N>
Big<N> add(const Big<N> &a, const Big<N> &b)
{
    if (b.is_zero())
        return a;
    if (a.is_zero())
        return b;
    const bool swap = magnitude_less(a, b);
    const Big<N> &x = swap ? b : a;
    const Big<N> &y = swap ? a : b;
    uint64_t t[N];
    std::copy(y.m, y.m + N, t);
    const int distance = x.e - y.e;
    if (distance >= Big<N>::kBits)
        std::fill(t, t + N, 0);
    else
        shift_right(t, N, distance);
    Big<N> r;
    r.e = x.e;
    r.neg = x.neg;
    if (x.neg == y.neg) {
        uint64_t carry = 0;
        for (int i = N - 1; i >= 0; --i) {
            const uint64_t s = x.m[i] + t[i];
            const uint64_t s2 = s + carry;
            carry = static_cast<uint64_t>(s < x.m[i]) | static_cast<uint64_t>(s2 < s);
            r.m[i] = s2;
        }
        if (carry != 0) {
            shift_right(r.m, N, 1);
            r.m[0] |= kTopBit;
            ++r.e;
        }
    } else {
        uint64_t borrow = 0;
        for (int i = N - 1; i >= 0; --i) {
            const uint64_t d = x.m[i] - t[i];
            const uint64_t d2 = d - borrow;
            borrow = static_cast<uint64_t>(x.m[i] < t[i]) | static_cast<uint64_t>(d < borrow);
            r.m[i] = d2;
        }
        normalize(r);
        if (r.is_zero())
            r.neg = false;
    }
    return r;
}

// The full 2P-bit product of mantissas in [2^(P-1), 2^P) lies in [2^(2P-2), 2^(2P)); its top P
// bits after at most one shift drop less than one unit of the result's last place, below
// 2^(1-P) of the result.
template <int N>
Big<N> mul(const Big<N> &a, const Big<N> &b)
{
    Big<N> r;
    if (a.is_zero() || b.is_zero())
        return r;
    uint64_t p[2 * N] = {};
    for (int i = N - 1; i >= 0; --i) {
        uint64_t carry = 0;
        for (int j = N - 1; j >= 0; --j)
            multiply_add(a.m[i], b.m[j], p[i + j + 1], carry, carry, p[i + j + 1]);
        p[i] = carry;
    }
    r.e = a.e + b.e;
    r.neg = a.neg != b.neg;
    if ((p[0] & kTopBit) == 0) {
        shift_left(p, 2 * N, 1);
        --r.e;
    }
    std::copy(p, p + N, r.m);
    return r;
}

// Newton steps for the reciprocal: from a start within 2^-51.4, the relative error d becomes at
// most d^2 + 2^(3.1-P) a step (below), so 51.4 2^steps >= P + 8 steps bring it below 2^(4-P).
constexpr int reciprocal_steps(int bits)
{
    int steps = 0;
    for (int reach = 51; reach < bits + 8; reach *= 2)
        ++steps;
    return steps;
}

// 1 / a, within 2^(4-P) of it.  The start is the double 2^53 / t for the top 53 bits t of a's
// mantissa M / 2^P = t 2^-53 (1 + tau), 0 <= tau < 2^-52: with the division's rounding, within
// 2^-52 + 2^-53 + 2^-104 < 2^-51.4.  A step r' = r + r (1 - a r) from r = (1 - d) / a: the
// product a r has error below 2^(1.01-P) and the difference from 1 (both within a binade of 1)
// below 2^(1-P) more, so 1 - a r = d + eta with |eta| < 2^(2.1-P); the product with r is small
// (|d| < 2^-51) and the final sum errs below 2^(2.01-P) of r', so
// a r' = (1 - d)(1 + d + eta)(1 + xi) = 1 - d^2 + eta (1 - d) + xi (...) and the new error is at
// most d^2 + 2^(3.1-P).
template <int N>
Big<N> reciprocal(const Big<N> &a)
{
    const double top = static_cast<double>(a.m[0] >> 11);
    Big<N> r = from_double<N>(0x1p53 / top);
    r.e -= a.e;
    Big<N> magnitude = a;
    magnitude.neg = false;
    const Big<N> one = from_int<N>(1);
    for (int i = 0; i < reciprocal_steps(Big<N>::kBits); ++i)
        r = add(r, mul(r, add(one, negate(mul(magnitude, r)))));
    r.neg = a.neg;
    return r;
}

// y rounded to the nearest double (ties to even), with gradual underflow and overflow, into out;
// true if every value within 2^c units of y's last place (|error| <= 2^(c-P) 2^e, 0 <= c < 64)
// rounds to the same double.
//
// The double keeps the k top bits of the mantissa: 53 for a normal result, fewer below 2^-1022,
// where the last place is 2^-1074.  The remainder R below them (t = P - k bits) decides the
// rounding: up if R > 2^(t-1), down if below; only |R - 2^(t-1)| <= 2^c leaves the rounding
// open.  An error that crosses a power of 2 needs R near 0 or near 2^t, far from the midpoint,
// and rounds to that power of 2 from either side.  Below 2^-1075 (k < 0) the result is 0 unless
// the error reaches 2^-1075.
template <int N>
bool round_to_double(const Big<N> &y, int c, double &out)
{
    constexpr int P = Big<N>::kBits;
    const uint64_t sign = y.neg ? kSignBit : 0;
    const uint64_t bound = uint64_t{1} << c;
    if (y.is_zero()) {
        out = std::bit_cast<double>(sign);
        return false;
    }
    if (y.e > 1024) {
        out = std::bit_cast<double>(sign | kInfinityBits);
        return true;
    }
    const int k = y.e >= -1021 ? 53 : y.e + 1074;
    if (k < 0) {
        out = std::bit_cast<double>(sign);
        return k < -1 || !low_bits_at_most(y.m, N, P, bound - 1, true);
    }
    const int t = P - k;
    const uint64_t round_up = (y.m[0] >> (63 - k)) & 1;
    const bool open = round_up != 0 ? low_bits_at_most(y.m, N, t - 1, bound, false)
                                    : low_bits_at_most(y.m, N, t - 1, bound - 1, true);
    const uint64_t kept = k == 0 ? 0 : y.m[0] >> (kLimbBits - k);
    // A normal result: the biased exponent e + 1022, less the one that the hidden bit in kept
    // adds.  Rounding up carries into the exponent, up to infinity.
    const uint64_t bits = k == 53 ? (static_cast<uint64_t>(y.e + 1021) << 52) + kept : kept;
    out = std::bit_cast<double>(sign | (bits + round_up));
    return !open;
}

// An unsigned fixed-point number of N limbs, X / 2^(P-1) in [0, 2), for the series: their sums
// lie in [0.7, 1.42], where a fixed last place serves as a relative one.  Errors are counted in
// units of that last place, 2^(1-P): sums and differences are exact, and a product or a
// quotient by an integer, truncated, errs by less than one unit.
template <int N>
struct Fixed {
    uint64_t x[N] = {};

    bool is_zero() const
    {
        for (uint64_t w : x)
            if (w != 0)
                return false;
        return true;
    }
};

template <int N>
Fixed<N> fixed_one()
{
    Fixed<N> a;
    a.x[0] = kTopBit;
    return a;
}

// |a| for |a| < 2, truncated: below one unit.
template <int N>
Fixed<N> to_fixed(const Big<N> &a)
{
    Fixed<N> f;
    std::copy(a.m, a.m + N, f.x);
    if (a.e < 1)
        shift_right(f.x, N, std::min(1 - a.e, Big<N>::kBits));
    return f;
}

// Exactly.
template <int N>
Big<N> to_big(const Fixed<N> &f)
{
    Big<N> a;
    std::copy(f.x, f.x + N, a.m);
    a.e = 1;
    normalize(a);
    return a;
}

template <int N>
Fixed<N> fixed_add(const Fixed<N> &a, const Fixed<N> &b)
{
    Fixed<N> r;
    uint64_t carry = 0;
    for (int i = N - 1; i >= 0; --i) {
        const uint64_t s = a.x[i] + b.x[i];
        const uint64_t s2 = s + carry;
        carry = static_cast<uint64_t>(s < a.x[i]) | static_cast<uint64_t>(s2 < s);
        r.x[i] = s2;
    }
    return r;
}

// a - b for a >= b.
template <int N>
Fixed<N> fixed_subtract(const Fixed<N> &a, const Fixed<N> &b)
{
    Fixed<N> r;
    uint64_t borrow = 0;
    for (int i = N - 1; i >= 0; --i) {
        const uint64_t d = a.x[i] - b.x[i];
        const uint64_t d2 = d - borrow;
        borrow = static_cast<uint64_t>(a.x[i] < b.x[i]) | static_cast<uint64_t>(d < borrow);
        r.x[i] = d2;
    }
    return r;
}

// a b for a product below 2: the 2N-limb product p is (a b) 2^(2P-2), so the result is p / 2^(P-1),
// the top N limbs of 2p.
template <int N>
Fixed<N> fixed_multiply(const Fixed<N> &a, const Fixed<N> &b)
{
    uint64_t p[2 * N] = {};
    for (int i = N - 1; i >= 0; --i) {
        uint64_t carry = 0;
        for (int j = N - 1; j >= 0; --j)
            multiply_add(a.x[i], b.x[j], p[i + j + 1], carry, carry, p[i + j + 1]);
        p[i] = carry;
    }
    Fixed<N> r;
    for (int i = 0; i < N; ++i)
        r.x[i] = (p[i] << 1) | (p[i + 1] >> 63);
    return r;
}

// a / d for 1 <= d < 2^32, truncated: long division in 32-bit digits, each partial dividend
// below d 2^32 <= 2^64.
template <int N>
Fixed<N> fixed_divide(const Fixed<N> &a, uint32_t d)
{
    Fixed<N> q;
    uint64_t rest = 0;
    for (int k = 0; k < N; ++k) {
        uint64_t part = (rest << 32) | (a.x[k] >> 32);
        const uint64_t high = part / d;
        rest = part % d;
        part = (rest << 32) | (a.x[k] & 0xffffffffU);
        q.x[k] = (high << 32) | (part / d);
        rest = part % d;
    }
    return q;
}

// 1 + sum over k >= 1 of (-1 if alternate, else 1)^k t_k, with t_0 = 1 and
// t_k = t_(k-1) u / divisor(k), until the terms vanish; divisor(k) divisor(k+1) < 2^32.  The
// even and the odd terms are two chains, t_k = t_(k-2) u^2 / (divisor(k-1) divisor(k)), that the
// processor runs side by side.  The computed t_k errs by at most
// e_k <= e_(k-2) u^2 / (divisor(k-1) divisor(k)) + 3 units (u^2, a product, a quotient), plus
// what u's own error brings, which the callers count; the sums add exactly, and the alternating
// sum is their difference, even minus odd; the first vanishing term of a chain was below e_k + 1
// units, and so (times the terms' ratio) is the rest of that chain.
template <int N, class Divisor>
Fixed<N> fixed_series(const Fixed<N> &u, bool alternate, Divisor divisor)
{
    const Fixed<N> u2 = fixed_multiply(u, u);
    Fixed<N> even_sum = fixed_one<N>(), even = even_sum;
    Fixed<N> odd = fixed_divide(u, divisor(1)), odd_sum = odd;
    for (uint32_t k = 2; !even.is_zero() || !odd.is_zero(); k += 2) {
        even = fixed_divide(fixed_multiply(even, u2), divisor(k - 1) * divisor(k));
        odd = fixed_divide(fixed_multiply(odd, u2), divisor(k) * divisor(k + 1));
        even_sum = fixed_add(even_sum, even);
        odd_sum = fixed_add(odd_sum, odd);
    }
    return alternate ? fixed_subtract(even_sum, odd_sum) : fixed_add(even_sum, odd_sum);
}

// The largest error bound that round_to_double takes.
constexpr int kMaxErrorUnits = 62;

}  // namespace prngcore::exact

#endif  // PRNGCORE_EXACT_SRC_BIGNUM_H
