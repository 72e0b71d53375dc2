// genrand64_advance, genrand64_jump and genrand64_advance_pow2: the jumps on the P and J that the
// build's tool found (prngcore_jump_table.h), and the choice between regenerating and jumping.
#include "jump.h"

#include "prngcore_jump_table.h"

using namespace prngcore::detail;

static_assert(sizeof kJumpCharPoly == sizeof(uint64_t) * kPolyWords &&
                  sizeof kJumpPoly2To128 == sizeof(uint64_t) * kPolyWords,
              "the jump tables hold one polynomial of kPolyWords words each");
static_assert(gf2_modulus_fits(kJumpCharPoly),
              "P has degree 19937, P(0) = 1 and a gap below its leading term");

extern "C" {

void genrand64_advance(uint64_t n, uint64_t *mt, int *mti)
{
    if (n == 0)
        return;
    if (n < kFarAdvanceDraws) {
        advance_near(n, mt, mti);
        return;
    }
    Gf2Modulus m;
    modulus_init(&m, kJumpCharPoly, true);
    advance_far(&m, n - 1, mt, mti);
}

void genrand64_jump(uint64_t *mt, int *mti)
{
    Gf2Modulus m;
    modulus_init(&m, kJumpCharPoly, true);
    jump_2to128(&m, kJumpPoly2To128, mt, mti);
}

void genrand64_advance_pow2(uint64_t k, unsigned e, uint64_t *mt, int *mti)
{
    if (k == 0)
        return;
    // k < 2^(64 - e), in shifts that stay below 64 bits.
    if (e < kWordBits && (k >> (kWordBits - 1 - e)) >> 1 == 0) {
        genrand64_advance(k << e, mt, mti);
        return;
    }
    Gf2Modulus m;
    modulus_init(&m, kJumpCharPoly, true);
    advance_pow2_far(&m, kJumpPoly2To128, k, e, mt, mti);
}

}  // extern "C"
