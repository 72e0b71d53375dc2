// The library's rounding guard around a callback, for the inline arithmetic of
// <prngcore/distributions.hpp>, whose installed header cannot include the guard's internal one.
#include <prngcore/samplers.h>

#include <exactmath/internal/round_to_nearest.h>

extern "C" {

// The arithmetic lies in f, called through a pointer, so no operation of it leaves the guard.
void prngcore_in_round_to_nearest(void (*f)(void *), void *context)
{
    prngcore::exact::RoundToNearest nearest;
    f(context);
}

}  // extern "C"
