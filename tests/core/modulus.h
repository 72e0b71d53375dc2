// P's arithmetic for the core's tests: the modulus of the build's table, with the hardware
// carry-less product where the processor has it, or with the portable one.
#ifndef PRNGCORE_TESTS_CORE_MODULUS_H
#define PRNGCORE_TESTS_CORE_MODULUS_H

#include <prngcore/src/gf2.h>

#include "prngcore_jump_table.h"

inline const prngcore::detail::Gf2Modulus &modulus(bool hw = true)
{
    using prngcore::detail::Gf2Modulus;
    static const Gf2Modulus with_hw = [] {
        Gf2Modulus m;
        modulus_init(&m, kJumpCharPoly, true);
        return m;
    }();
    static const Gf2Modulus portable = [] {
        Gf2Modulus m;
        modulus_init(&m, kJumpCharPoly, false);
        return m;
    }();
    return hw ? with_hw : portable;
}

#endif  // PRNGCORE_TESTS_CORE_MODULUS_H
