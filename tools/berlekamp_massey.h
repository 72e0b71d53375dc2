// Berlekamp-Massey over GF(2), for the jump-table tool and its tests: the shortest recurrence of a
// bit sequence and its characteristic polynomial.  Header-only; not part of the core.
#ifndef PRNGCORE_TOOLS_BERLEKAMP_MASSEY_H
#define PRNGCORE_TOOLS_BERLEKAMP_MASSEY_H

#include <prngcore/src/gf2.h>

#include <bit>
#include <cstdint>
#include <cstring>

namespace prngcore::detail {

// kBmMaxBits bits pin down a recurrence of length 19937.
constexpr int kBmMaxBits = 2 * kPolyBits;
constexpr int kBmWords = kBmMaxBits / kWordBits;
constexpr int kBmPolyWords = kBmWords + 2;

// 64 bits of a from bit pos on; a must have a word after the one holding pos.
inline uint64_t bits_at(const uint64_t *a, int pos)
{
    const int w = pos / kWordBits, b = pos % kWordBits;
    return b ? (a[w] >> b) | (a[w + 1] << (kWordBits - b)) : a[w];
}

// The shortest C = 1 + c_1 x + ... + c_L x^L with s_n = c_1 s_{n-1} + ... + c_L s_{n-L} for
// L <= n < nbits, for nbits <= kBmMaxBits bits s; writes C to c (kBmPolyWords words), returns L.
inline int berlekamp_massey(const uint64_t *s, int nbits, uint64_t *c)
{
    // Stored reversed, the sequence turns the discrepancy sum_i c_i s_{n-i} into a word-wise AND
    // of C with the reversed bits read from offset nbits - 1 - n; deg C <= L <= n keeps every
    // read inside rev.
    uint64_t rev[kBmWords + 2] = {};
    for (int k = 0; k < nbits; ++k)
        if (gf2_coeff(s, k)) {
            const int r = nbits - 1 - k;
            rev[r / kWordBits] |= uint64_t{1} << (r % kWordBits);
        }

    uint64_t b_words[kBmPolyWords] = {}, t_words[kBmPolyWords] = {};
    uint64_t *b = b_words, *t = t_words;
    std::memset(c, 0, sizeof(uint64_t) * kBmPolyWords);
    c[0] = b[0] = 1;
    int cw = 1, bw = 1;  // words in use
    int len = 0, m = -1;
    for (int n = 0; n < nbits; ++n) {
        const int a = nbits - 1 - n;
        uint64_t acc = 0;
        for (int j = 0; j < cw; ++j)
            acc ^= c[j] & bits_at(rev, a + kWordBits * j);
        if (!(std::popcount(acc) & 1))
            continue;

        const bool grow = 2 * len <= n;
        if (grow)
            std::memcpy(t, c, sizeof(uint64_t) * cw);
        const int sh = n - m, ws = sh / kWordBits, bs = sh % kWordBits;
        for (int j = 0; j <= bw && j + ws < kBmPolyWords; ++j) {
            const uint64_t lo = j < bw ? b[j] << bs : 0;
            const uint64_t hi = (bs && j > 0) ? b[j - 1] >> (kWordBits - bs) : 0;
            c[j + ws] ^= lo | hi;
        }
        const int old_cw = cw;
        cw = bw + ws + 1 > cw ? bw + ws + 1 : cw;
        if (cw > kBmPolyWords)
            cw = kBmPolyWords;
        while (cw > 1 && !c[cw - 1])
            --cw;
        if (grow) {
            len = n + 1 - len;
            m = n;
            uint64_t *swap = b;
            b = t;
            t = swap;
            bw = old_cw;
        }
    }
    return len;
}

// x^L C(1/x), the characteristic polynomial of the recurrence, into kPolyWords words; L <
// kPolyBits.
inline void reciprocal(const uint64_t *c, int len, uint64_t *p)
{
    std::memset(p, 0, sizeof(uint64_t) * kPolyWords);
    for (int j = 0; j <= len; ++j)
        if (gf2_coeff(c, len - j))
            p[j / kWordBits] |= uint64_t{1} << (j % kWordBits);
}

}  // namespace prngcore::detail

#endif  // PRNGCORE_TOOLS_BERLEKAMP_MASSEY_H
