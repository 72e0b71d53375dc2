// What the one-value first stages (log_first.h, exp_first.h) share: their multiply-add, fused
// where the level has it.  Always inlined into files compiled per instruction-set level.
#ifndef PRNGCORE_EXACT_INTERNAL_FIRST_STAGE_H
#define PRNGCORE_EXACT_INTERNAL_FIRST_STAGE_H

#include <exactmath/internal/lanes.h>

namespace prngcore::exact {

// a b + c: one rounding where the level has a fused multiply-add, two elsewhere; each first
// stage's bound allows for the case it is compiled for (kFirstFused).
PRNGCORE_EXACT_INLINE double first_mul_add(double a, double b, double c)
{
#if defined(__FMA__)
    return __builtin_fma(a, b, c);
#else
    return a * b + c;
#endif
}

#if defined(__FMA__)
constexpr bool kFirstFused = true;
#else
constexpr bool kFirstFused = false;
#endif

}  // namespace prngcore::exact

#endif  // PRNGCORE_EXACT_INTERNAL_FIRST_STAGE_H
