// Rounding to nearest for the span of one call, whatever mode the caller has set: the
// error-free transformations, the reductions' rounding shortcuts and the conversions of draws
// all assume it.  For the exact maths' and the samplers' C entry points; never installed.
#ifndef PRNGCORE_EXACTMATH_INTERNAL_ROUND_TO_NEAREST_H
#define PRNGCORE_EXACTMATH_INTERNAL_ROUND_TO_NEAREST_H

#include <cfenv>

#if defined(__SSE2_MATH__)
#include <xmmintrin.h>
#endif

namespace prngcore::exact {

// Whether the arithmetic this code does rounds to nearest.  Where doubles are SSE2 arithmetic,
// that is the SSE control register's rounding field alone, read in a cycle or two, where
// fegetround also reads the x87 control word and costs about 9 ns.
inline bool rounds_to_nearest()
{
#if defined(__SSE2_MATH__)
    constexpr unsigned kRoundingField = 0x6000;
    return (_mm_getcsr() & kRoundingField) == 0;
#else
    return std::fegetround() == FE_TONEAREST;
#endif
}

// Costs one read of the mode when it is round-to-nearest already, as it almost always is.  The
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
