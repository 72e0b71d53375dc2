// Rounding to nearest for the span of one call, whatever mode the caller has set: the
// error-free transformations, the reductions' rounding shortcuts and the conversions of draws
// all assume it.  For the exact maths' and the samplers' C entry points; never installed.
#ifndef PRNGCORE_EXACTMATH_INTERNAL_ROUND_TO_NEAREST_H
#define PRNGCORE_EXACTMATH_INTERNAL_ROUND_TO_NEAREST_H

#include <cfenv>

namespace prngcore::exact {

// Whether the arithmetic this code does rounds to nearest.  Where doubles are SSE2 arithmetic,
// by two additions in that arithmetic: 1 + 3/4 ulp rounds up and 1 + 1/4 ulp down to nearest,
// both up upward, both down downward and toward zero: the two differ in that mode alone, one
// comparison.  The operands pass through an empty asm so that the compiler cannot fold them;
// volatile keeps each probe where it is written.  About
// a cycle of throughput, where reading the SSE control register (stmxcsr, microcoded) cost
// about 1.7 ns a call on AMD Zen 4, and fegetround, which also reads the x87 control word,
// about 9 ns.
inline bool rounds_to_nearest()
{
#if defined(__SSE2_MATH__)
    double one = 1.0, three_quarters = 0x1.8p-53, quarter = 0x1p-54;
    __asm__ volatile("" : "+x"(one), "+x"(three_quarters), "+x"(quarter));
    return one + three_quarters != one + quarter;
#else
    return std::fegetround() == FE_TONEAREST;
#endif
}

// Costs one probe of the mode when it is round-to-nearest already, as it almost always is.  The
// arithmetic it guards lies in calls into other translation units, or depends on their results,
// so the compiler cannot move it out of the guard.
class RoundToNearest {
public:
    RoundToNearest() : saved_(rounds_to_nearest() ? FE_TONEAREST : std::fegetround())
    {
        if (saved_ != FE_TONEAREST)
            std::fesetround(FE_TONEAREST);
    }
    RoundToNearest(const RoundToNearest &) = delete;
    RoundToNearest &operator=(const RoundToNearest &) = delete;
    ~RoundToNearest()
    {
        if (saved_ != FE_TONEAREST)
            std::fesetround(saved_);
    }

private:
    int saved_;
};

}  // namespace prngcore::exact

#endif  // PRNGCORE_EXACTMATH_INTERNAL_ROUND_TO_NEAREST_H
