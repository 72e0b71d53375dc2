// Unsigned 128-bit integers for the core's jump arithmetic, its table tool, the exact maths'
// accurate path and their tests: the compiler's own type where it has one, else U128Words, two
// 64-bit words with the same operators.  For the project's own libraries, never installed; C++
// only, no static data.
#ifndef PRNGCORE_INTERNAL_UINT128_H
#define PRNGCORE_INTERNAL_UINT128_H

#include <cstdint>
#include <type_traits>

// Arithmetic modulo 2^128 on a high and a low word, for the operators the core uses: shifts and
// bitwise operations, comparison, sum, difference, product, and quotient and remainder.
class U128Words {
public:
    constexpr U128Words() = default;
    constexpr U128Words(uint64_t lo) : lo_(lo) {}  // NOLINT: converts as an integer does
    constexpr U128Words(uint64_t hi, uint64_t lo) : hi_(hi), lo_(lo) {}

    constexpr uint64_t high() const { return hi_; }
    constexpr uint64_t low() const { return lo_; }

    constexpr explicit operator bool() const { return (hi_ | lo_) != 0; }
    template <class T, class = std::enable_if_t<std::is_integral_v<T> && !std::is_same_v<T, bool>>>
    constexpr explicit operator T() const
    {
        return static_cast<T>(lo_);
    }

    friend constexpr U128Words operator~(U128Words a) { return {~a.hi_, ~a.lo_}; }
    friend constexpr U128Words operator^(U128Words a, U128Words b)
    {
        return {a.hi_ ^ b.hi_, a.lo_ ^ b.lo_};
    }
    friend constexpr U128Words operator&(U128Words a, U128Words b)
    {
        return {a.hi_ & b.hi_, a.lo_ & b.lo_};
    }
    friend constexpr U128Words operator|(U128Words a, U128Words b)
    {
        return {a.hi_ | b.hi_, a.lo_ | b.lo_};
    }

    // Shifts by 0 to 127 bits, as for the built-in type.
    friend constexpr U128Words operator<<(U128Words a, int s)
    {
        if (s == 0)
            return a;
        if (s >= kWordBits)
            return {a.lo_ << (s - kWordBits), 0};
        return {(a.hi_ << s) | (a.lo_ >> (kWordBits - s)), a.lo_ << s};
    }
    friend constexpr U128Words operator>>(U128Words a, int s)
    {
        if (s == 0)
            return a;
        if (s >= kWordBits)
            return {0, a.hi_ >> (s - kWordBits)};
        return {a.hi_ >> s, (a.lo_ >> s) | (a.hi_ << (kWordBits - s))};
    }

    friend constexpr bool operator==(U128Words a, U128Words b)
    {
        return a.hi_ == b.hi_ && a.lo_ == b.lo_;
    }
    friend constexpr bool operator<(U128Words a, U128Words b)
    {
        return a.hi_ != b.hi_ ? a.hi_ < b.hi_ : a.lo_ < b.lo_;
    }
    friend constexpr bool operator>(U128Words a, U128Words b) { return b < a; }
    friend constexpr bool operator<=(U128Words a, U128Words b) { return !(b < a); }
    friend constexpr bool operator>=(U128Words a, U128Words b) { return !(a < b); }

    friend constexpr U128Words operator+(U128Words a, U128Words b)
    {
        const uint64_t lo = a.lo_ + b.lo_;
        return {a.hi_ + b.hi_ + (lo < a.lo_), lo};
    }
    friend constexpr U128Words operator-(U128Words a, U128Words b)
    {
        return {a.hi_ - b.hi_ - (a.lo_ < b.lo_), a.lo_ - b.lo_};
    }
    friend constexpr U128Words operator*(U128Words a, U128Words b)
    {
        const U128Words low = product(a.lo_, b.lo_);
        return {low.hi_ + a.hi_ * b.lo_ + a.lo_ * b.hi_, low.lo_};
    }
    friend constexpr U128Words operator/(U128Words a, U128Words b)
    {
        U128Words rest;
        return divide(a, b, rest);
    }
    friend constexpr U128Words operator%(U128Words a, U128Words b)
    {
        U128Words rest;
        divide(a, b, rest);
        return rest;
    }

    constexpr U128Words &operator++() { return *this = *this + 1; }
    constexpr U128Words &operator^=(U128Words b) { return *this = *this ^ b; }
    constexpr U128Words &operator-=(U128Words b) { return *this = *this - b; }
    constexpr U128Words &operator<<=(int s) { return *this = *this << s; }
    constexpr U128Words &operator>>=(int s) { return *this = *this >> s; }

private:
    static constexpr int kWordBits = 64;
    static constexpr int kHalfBits = 32;
    static constexpr uint64_t kHalf = 0xFFFFFFFFULL;

    // The full product of two words, from four products of their halves.
    static constexpr U128Words product(uint64_t a, uint64_t b)
    {
        const uint64_t a0 = a & kHalf, a1 = a >> kHalfBits, b0 = b & kHalf, b1 = b >> kHalfBits;
        const uint64_t p00 = a0 * b0, p01 = a0 * b1, p10 = a1 * b0, p11 = a1 * b1;
        // At most 3 (2^32 - 1) < 2^34: the middle column and the carries into it fit a word.
        const uint64_t middle = (p00 >> kHalfBits) + (p01 & kHalf) + (p10 & kHalf);
        return {p11 + (p01 >> kHalfBits) + (p10 >> kHalfBits) + (middle >> kHalfBits),
                (middle << kHalfBits) | (p00 & kHalf)};
    }

    // The quotient a / b by long division a bit at a time, and the remainder in rest; b != 0.
    static constexpr U128Words divide(U128Words a, U128Words b, U128Words &rest)
    {
        U128Words quotient;
        rest = 0;
        for (int i = 2 * kWordBits - 1; i >= 0; --i) {
            // rest < b before the shift.  A top bit shifted out means rest * 2 + 1 >= 2^128 > b;
            // subtracting b modulo 2^128 then gives the true difference, which is below b.
            const bool carry = (rest.hi_ >> (kWordBits - 1)) != 0;
            rest = (rest << 1) | ((a >> i) & 1);
            if (carry || rest >= b) {
                rest = rest - b;
                quotient = quotient | (U128Words{1} << i);
            }
        }
        return quotient;
    }

    uint64_t hi_ = 0;
    uint64_t lo_ = 0;
};

#if defined(__SIZEOF_INT128__) && !defined(PRNGCORE_PORTABLE)
using u128 = unsigned __int128;
#else
using u128 = U128Words;
#endif

#endif  // PRNGCORE_INTERNAL_UINT128_H
