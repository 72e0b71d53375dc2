// Polynomials over GF(2) modulo P, the characteristic polynomial of the MT19937-64 step: products
// of rows of words (portable and PCLMUL), reduction (on those or AVX-512), squaring, powers of x
// and division by them.  Internal to the core, shared with the jump-table tool and the jump tests;
// needs no jump table.
//
// A polynomial is a bit array: coefficient j is bit j % 64 of word j / 64.
#ifndef PRNGCORE_SRC_GF2_H
#define PRNGCORE_SRC_GF2_H

#include <prngcore/internal/mt64_scalar.h>

#include <prngcore/internal/uint128.h>

#include <cstdint>

namespace prngcore::detail {

constexpr int kWordBits = 64;
constexpr int kHalfWordBits = kWordBits / 2;
constexpr int kLowerBits = 31;
static_assert(kLowerMask == (uint64_t{1} << kLowerBits) - 1,
              "the lower mask is the low 31 bits of a word");
constexpr int kCharPolyDegree = kStateWords * kWordBits - kLowerBits;
static_assert(kCharPolyDegree == 19937, "the step acts on 19937 bits");

// Reduced polynomials, and P itself, fit in a block's worth of words.
constexpr int kPolyWords = kStateWords;
constexpr int kPolyBits = kPolyWords * kWordBits;
static_assert(kCharPolyDegree < kPolyBits, "P fits in kPolyWords words");

// Products are reduced as A x^kAlignShift, where P x^kAlignShift has its leading term at the bottom
// of word kPolyWords, so that every quotient digit is a whole word.
constexpr int kAlignShift = kPolyBits - kCharPolyDegree;
static_assert(kAlignShift > 0 && kAlignShift < kWordBits,
              "the alignment shift stays within a word");

// Reduction clears this many quotient words at once, which needs their products with the rest of
// P to fall below them.
constexpr int kReduceBatch = 4;

// Carry-less products of rows: for b < nq and j < n, dst[offset[b] + j] ^= the low word of
// q[b] * src[j] and dst[offset[b] + j + 1] ^= its high word.  dst must not overlap q or src.
using ClmulRows = void (*)(const uint64_t *q, const int *offset, int nq, const uint64_t *src, int n,
                           uint64_t *dst);

// The hardware kernel when allowed and the processor has it, asked at every call (the core keeps
// no cached answer), else the portable one; both give the same results.
ClmulRows clmul_rows(bool allow_hw);

// A product before reduction: A x^kAlignShift, for A of degree below 2 kPolyBits - kAlignShift.
constexpr int kShiftedProductWords = 2 * kPolyWords + 1;

struct Gf2Modulus;

// out = A mod P for A x^kAlignShift in t (kShiftedProductWords words), which this destroys.
using ReduceShifted = void (*)(const Gf2Modulus *m, uint64_t *t, uint64_t *out);

// The AVX-512 reduction when allowed and the processor has it (asked at every call), else the
// one on the modulus's row kernel; both give the same results.
ReduceShifted reduce_shifted_kernel(bool allow_hw);

constexpr bool gf2_coeff(const uint64_t *a, int i)
{
    return (a[i / kWordBits] >> (i % kWordBits)) & 1;
}

// Whether P suits the arithmetic below: degree 19937, P(0) = 1, and P - x^19937 low enough for
// batched reduction.  The MT19937-64 P has a gap of 311 below its leading term.
constexpr bool gf2_modulus_fits(const uint64_t *p)
{
    if (!gf2_coeff(p, kCharPolyDegree) || !(p[0] & 1))
        return false;
    int below = kCharPolyDegree - 1;
    while (below > 0 && !gf2_coeff(p, below))
        --below;
    return below + kAlignShift < (kPolyWords - kReduceBatch) * kWordBits;
}

// Arithmetic modulo a P that fits, given at run time so that the table tool can use it on the P
// it has just found.
struct Gf2Modulus {
    uint64_t p[kPolyWords];
    // The nonzero words of P x^kAlignShift without its leading term, and their indices.
    uint64_t tail[kPolyWords];
    int tail_index[kPolyWords];
    int tail_count;
    ClmulRows rows;
    ReduceShifted reduce;
};

void modulus_init(Gf2Modulus *m, const uint64_t *p, bool allow_hw);

// out = a^2 mod P; out may be a.
void sqr_mod(const Gf2Modulus *m, const uint64_t *a, uint64_t *out);

// a = a x mod P.
void mul_x(const Gf2Modulus *m, uint64_t *a);

// a = a x^-k mod P.
void div_x_pow(const Gf2Modulus *m, uint64_t *a, int k);

// out = x^e mod P.
void powx(const Gf2Modulus *m, u128 e, uint64_t *out);

}  // namespace prngcore::detail

#endif  // PRNGCORE_SRC_GF2_H
