// Rounding to nearest for the span of one call, whatever mode the caller has set: the
// error-free transformations, the reductions' rounding shortcuts and the conversions of draws
// all assume it.  For the exact maths' and the samplers' C entry points; never installed.
#ifndef PRNGCORE_EXACTMATH_INTERNAL_ROUND_TO_NEAREST_H
#define PRNGCORE_EXACTMATH_INTERNAL_ROUND_TO_NEAREST_H

#include <cfenv>

namespace prngcore::exact {

// Costs one read of the mode when it is round-to-nearest already, as it almost always is.  The
// arithmetic it guards lies in calls into other translation units, or depends on their results,
// so the compiler cannot move it out of the guard.
class RoundToNearest {
public:
    RoundToNearest() : saved_(std::fegetround())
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
