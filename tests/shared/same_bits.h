// same(): two doubles with the same bits, or both NaN (of any payload or sign), as the tests
// compare results: zeros of either sign differ.
#ifndef PRNGCORE_TESTS_SAME_BITS_H
#define PRNGCORE_TESTS_SAME_BITS_H

#include <bit>
#include <cstdint>

inline bool same(double a, double b)
{
    return (a != a && b != b) || std::bit_cast<uint64_t>(a) == std::bit_cast<uint64_t>(b);
}

#endif  // PRNGCORE_TESTS_SAME_BITS_H
