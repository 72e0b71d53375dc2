// Exponential deviates two at a time in portable code, built with the library's own flags.
#include "exponential_lanes.h"
#include "exponential_levels.h"

namespace prngcore_samplers::plain {

void exponential_n(const uint64_t *draws, double *x, long n)
{
    exponential_array<2>(draws, x, n);
}

void exponential_1(const uint64_t *draw, double *x) { exponential_lanes<1, 1>(draw, x); }

}  // namespace prngcore_samplers::plain
