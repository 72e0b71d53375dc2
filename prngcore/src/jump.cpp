// The jumps (see jump.h): landings, the application of a polynomial in the step to a block, and
// advances near and far.  Needs no jump table: the tool that makes it runs on this.
//
// The untempered words form one stream u: a block is u[0..311] and each regeneration
// gives the next 312, u[k + 312] = twist(u[k + 156], u[k], u[k + 1]).  Let T step the window
// u[k..k+311] to u[k+1..k+312]; it is linear over GF(2).  The low 31 bits of a window's first word
// never feed a later word, so T maps to zero the blocks that are nonzero only there, and on the
// quotient by them (19937 bits) its characteristic polynomial is P.  Hence P(T) maps every block
// into those 31 bits and P(T) T = T P(T) = 0: on the image of T, which holds every window after
// the first, whatever words the caller gave, T^e acts as (x^e mod P)(T), and as P(0) = 1 it is
// invertible there, so e may be negative.  The caller's block itself need not lie in that image
// (a jump from it by a reduced polynomial can miss in exactly those 31 bits), so every jump starts
// from the block one regeneration ahead, and lands on a whole block: the one that the
// regenerations of single draws would leave, with their counter beside it.
#include "jump.h"

#include <bit>
#include <cstring>

namespace prngcore::detail {

// Transposes a 64 x 64 bit matrix in place (bit j of a[i] trades places with bit i of a[j]) by
// swapping the off-diagonal blocks of each size from 32 down to 1.
static inline void transpose64(uint64_t *a)
{
    uint64_t mask = 0x00000000FFFFFFFFULL;
    for (int w = kHalfWordBits; w != 0; w >>= 1, mask ^= mask << w)
        for (int i = 0; i < kWordBits; i = (i + w + 1) & ~w) {
            const uint64_t t = ((a[i] >> w) ^ a[i + w]) & mask;
            a[i] ^= t << w;
            a[i + w] ^= t;
        }
}

static inline uint64_t reverse64(uint64_t x)
{
    x = ((x >> 1) & 0x5555555555555555ULL) | ((x & 0x5555555555555555ULL) << 1);
    x = ((x >> 2) & 0x3333333333333333ULL) | ((x & 0x3333333333333333ULL) << 2);
    x = ((x >> 4) & 0x0F0F0F0F0F0F0F0FULL) | ((x & 0x0F0F0F0F0F0F0F0FULL) << 4);
    // The bytes in reverse order; compilers make this one byte-swap instruction.
    x = ((x >> 8) & 0x00FF00FF00FF00FFULL) | ((x & 0x00FF00FF00FF00FFULL) << 8);
    x = ((x >> 16) & 0x0000FFFF0000FFFFULL) | ((x & 0x0000FFFF0000FFFFULL) << 16);
    return (x >> 32) | (x << 32);
}

// A block's 312 words as bits of a bit plane; a plane's accumulator has a word more on either
// side and fills a cache line.
constexpr int kPlaneWords = (kStateWords + kWordBits - 1) / kWordBits;
constexpr int kPlaneStride = kPlaneWords + 3;
constexpr int kReversedWords = kPolyWords + 1;
constexpr int kStreamChunks = kPolyWords + kPlaneWords;

// Replaces the block mt by r(T) applied to the block one regeneration ahead of it.  Word j of the
// result is sum_i r_i u[i + j], u counted from that block: for each bit position, a correlation of
// r with that bit's stream, which is coefficient kPolyBits + j of the carry-less product of r
// reversed (coefficient kPolyBits - i holding r_i) with the stream's bit plane.  The stream is made
// a block at a time and transposed 64 words at a time into plane words, and each of those meets
// only the few words of reversed r whose product reaches the result's coefficients.
static void apply_poly(const Gf2Modulus *m, const uint64_t *r, uint64_t *mt)
{
    uint64_t rev[kReversedWords];
    for (int j = 0; j < kPolyWords; ++j)
        rev[j] = reverse64(r[kPolyWords - 1 - j]);
    rev[kPolyWords] = 0;
    for (int j = kReversedWords - 1; j >= 0; --j)
        rev[j] = (rev[j] << 1) | (j ? rev[j - 1] >> (kWordBits - 1) : 0);

    // Plane b, word w + 1 collects result words kPolyWords + w of the product; words 0 and
    // kPlaneWords + 1 catch the halves of products that straddle the result.
    uint64_t acc[kWordBits * kPlaneStride] = {};
    int plane_offset[kWordBits];
    for (int b = 0; b < kWordBits; ++b)
        plane_offset[b] = b * kPlaneStride;
    uint64_t block[kStateWords], chunk[kWordBits];
    std::memcpy(block, mt, sizeof block);
    int next = kStateWords;
    for (int k = 0; k < kStreamChunks; ++k) {
        for (int s = 0; s < kWordBits; ++s) {
            if (next == kStateWords) {
                regenerate_scalar(block);
                next = 0;
            }
            chunk[s] = block[next++];
        }
        transpose64(chunk);
        // Reversed word a times plane word k lands on product words a + k and a + k + 1.
        const int first = k < kPolyWords - 1 ? kPolyWords - 1 - k : 0;
        const int last = kPolyWords + kPlaneWords - 1 - k < kReversedWords - 1
                             ? kPolyWords + kPlaneWords - 1 - k
                             : kReversedWords - 1;
        m->rows(chunk, plane_offset, kWordBits, rev + first, last - first + 1,
                acc + first + k - (kPolyWords - 1));
    }

    for (int w = 0; w < kPlaneWords; ++w) {
        for (int b = 0; b < kWordBits; ++b)
            chunk[b] = acc[b * kPlaneStride + 1 + w];
        transpose64(chunk);
        for (int j = 0; j < kWordBits && w * kWordBits + j < kStateWords; ++j)
            mt[w * kWordBits + j] = chunk[j];
    }
}

// The counter as a draw reads it, for a move of at least one draw: an unseeded generator is
// seeded first, and any counter above 312 behaves as 312.
static inline int ready_counter(uint64_t *mt, int counter)
{
    if (counter == kUnseeded)
        seed_words(kDefaultSeed, mt);
    return counter > kStateWords ? kStateWords : counter;
}

// Where n >= 1 draws from counter c (0 to 312) leave the generator; n - 1 is given so that 2^128
// fits.  With q = c + n, no regeneration happens when q <= 312 and the counter becomes q; else the
// block is the one m = floor((q - 1) / 312) regenerations on, with counter q - 312 m in 1..312
// (312: used up and not yet regenerated).
struct Landing {
    int counter;
    u128 regenerations;
};

static inline Landing landing(int c, u128 n_minus_1)
{
    if (n_minus_1 < static_cast<u128>(kStateWords - c))
        return {c + static_cast<int>(n_minus_1) + 1, 0};
    // q - 1 = c + n - 1 may not fit in 128 bits; its remainder and quotient by 312 do.
    const int rest = c + static_cast<int>(n_minus_1 % kStateWords);
    return {rest % kStateWords + 1,
            n_minus_1 / kStateWords + static_cast<u128>(rest / kStateWords)};
}

// n >= 1 draws, regenerating in place block by block as single draws do.
void advance_near(uint64_t n, uint64_t *mt, int *mti)
{
    const Landing l = landing(ready_counter(mt, *mti), n - 1);
    for (u128 g = 0; g < l.regenerations; ++g)
        regenerate_scalar(mt);
    *mti = l.counter;
}

// n >= 1 draws by one polynomial jump: block m is 312 (m - 1) steps past block 1.
void advance_far(const Gf2Modulus *m, u128 n_minus_1, uint64_t *mt, int *mti)
{
    const Landing l = landing(ready_counter(mt, *mti), n_minus_1);
    if (l.regenerations > 0) {
        uint64_t r[kPolyWords];
        powx(m, kStateWords * (l.regenerations - 1), r);
        apply_poly(m, r, mt);
    }
    *mti = l.counter;
}

// 2^128 draws, given j128 = x^(2^128) mod P: block m lies 2^128 + c - c' - 312 steps past block 1,
// so the jump is by J x^-(312 + c' - c), c' being the final counter.
void jump_2to128(const Gf2Modulus *m, const uint64_t *j128, uint64_t *mt, int *mti)
{
    const int c = ready_counter(mt, *mti);
    const Landing l = landing(c, ~u128{0});
    uint64_t r[kPolyWords];
    std::memcpy(r, j128, sizeof r);
    div_x_pow(m, r, kStateWords + l.counter - c);
    apply_poly(m, r, mt);
    *mti = l.counter;
}

// k 2^e mod `modulus`, by squaring 2 modulo it.
static inline int pow2_multiple_mod(uint64_t k, unsigned e, int modulus)
{
    const auto mod = static_cast<uint64_t>(modulus);
    uint64_t r = k % mod, square = 2 % mod;
    for (; e != 0; e >>= 1) {
        if (e & 1)
            r = r * square % mod;
        square = square * square % mod;
    }
    return static_cast<int>(r);
}

// x^(k 2^e) mod P, k >= 1, as x^k squared e times.  On an irreducible P of degree 19937, squaring
// 19937 times is the identity (a^(2^19937) = a in the field of 2^19937 elements), so only e mod
// 19937 squarings are due; and when k's odd part is 1, j128 stands for the first 128.
static void powx_pow2(const Gf2Modulus *m, const uint64_t *j128, uint64_t k, unsigned e,
                      uint64_t *out)
{
    const int zeros = std::countr_zero(k);
    const uint64_t odd = k >> zeros;
    int squarings = static_cast<int>((e % kCharPolyDegree + static_cast<unsigned>(zeros)) %
                                     kCharPolyDegree);
    if (odd == 1 && squarings >= kJumpLog2) {
        std::memcpy(out, j128, sizeof(uint64_t) * kPolyWords);
        squarings -= kJumpLog2;
    } else {
        powx(m, odd, out);
    }
    for (; squarings > 0; --squarings)
        sqr_mod(m, out, out);
}

// k 2^e draws: as in jump_2to128, the jump is by x^(k 2^e) x^-(312 + c' - c), and c' needs only
// k 2^e mod 312.
void advance_pow2_far(const Gf2Modulus *m, const uint64_t *j128, uint64_t k, unsigned e,
                      uint64_t *mt, int *mti)
{
    const int c = ready_counter(mt, *mti);
    const int counter =
        (c + pow2_multiple_mod(k, e, kStateWords) + kStateWords - 1) % kStateWords + 1;
    uint64_t r[kPolyWords];
    powx_pow2(m, j128, k, e, r);
    div_x_pow(m, r, kStateWords + counter - c);
    apply_poly(m, r, mt);
    *mti = counter;
}

}  // namespace prngcore::detail
