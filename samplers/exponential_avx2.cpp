// Exponential deviates four at a time: this file alone is compiled with -mavx2 -mfma, so call it
// only through the level table.  Empty elsewhere.
#include "exponential_levels.h"

#if defined(__x86_64__) && !defined(PRNGCORE_PORTABLE)
#include "exponential_lanes.h"

namespace prngcore_samplers::avx2 {

void exponential_n(const uint64_t *draws, double *x, long n)
{
    exponential_array<4>(draws, x, n);
}

void exponential_1(const uint64_t *draw, double *x) { exponential_lanes<1, 1>(draw, x); }

}  // namespace prngcore_samplers::avx2
#endif
