// The inverse of the generator's output tempering, so that a test can set
// up state words whose next draws are values of its choosing.
#ifndef PRNGCORE_TESTS_UNTEMPER_H
#define PRNGCORE_TESTS_UNTEMPER_H

#include <cstdint>

inline uint64_t undo_xorshift(uint64_t y, int shift, uint64_t mask, bool left)
{
    uint64_t x = y;
    for (int i = 0; i < 64 / shift + 1; ++i)
        x = y ^ ((left ? x << shift : x >> shift) & mask);
    return x;
}

inline uint64_t untemper(uint64_t y)
{
    y = undo_xorshift(y, 43, ~0ULL, false);
    y = undo_xorshift(y, 37, 0xFFF7EEE000000000ULL, true);
    y = undo_xorshift(y, 17, 0x71D67FFFEDA60000ULL, true);
    return undo_xorshift(y, 29, 0x5555555555555555ULL, false);
}

#endif  // PRNGCORE_TESTS_UNTEMPER_H
