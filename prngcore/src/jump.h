// The jumps on a block of the generator, for any P that fits (see gf2.h): moving by n draws
// block by block or by one polynomial, by 2^128 draws given x^(2^128) mod P, and by k 2^e draws.
// Internal to the core, shared with the jump-table tool and the jump tests; needs no jump table.
#ifndef PRNGCORE_SRC_JUMP_H
#define PRNGCORE_SRC_JUMP_H

#include "gf2.h"

#include <cstdint>

namespace prngcore::detail {

// Below this many draws, regenerating block by block costs less than one jump (both take about
// half a millisecond at 2^19 with the scalar regeneration).
constexpr uint64_t kFarAdvanceDraws = uint64_t{1} << 19;

// The table's jump J is x^(2^kJumpLog2) mod P.
constexpr int kJumpLog2 = 128;

// n >= 1 draws, regenerating in place block by block as single draws do.
void advance_near(uint64_t n, uint64_t *mt, int *mti);

// n >= 1 draws by one polynomial jump, n - 1 given.
void advance_far(const Gf2Modulus *m, u128 n_minus_1, uint64_t *mt, int *mti);

// 2^128 draws, given j128 = x^(2^128) mod P.
void jump_2to128(const Gf2Modulus *m, const uint64_t *j128, uint64_t *mt, int *mti);

// k 2^e draws, k >= 1, enough to reach a regeneration (more than 312 - c from the counter c that
// a draw reads), given j128 = x^(2^128) mod P and an irreducible P.
void advance_pow2_far(const Gf2Modulus *m, const uint64_t *j128, uint64_t k, unsigned e,
                      uint64_t *mt, int *mti);

}  // namespace prngcore::detail

#endif  // PRNGCORE_SRC_JUMP_H
