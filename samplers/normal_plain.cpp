// Box-Muller two pairs a vector, two vectors a step, and one pair, in portable code, with the
// library's flags.
#include "box_muller.h"
#include "normal_levels.h"

namespace prngcore_samplers::plain {

void box_muller_n(double *x, double *y, long n)
{
    box_muller_array<2, 2>(x, y, n);
}

void box_muller_1(double *x, double *y)
{
    box_muller_lanes<1>(x, y);
}

void box_muller_interleaved_n(const double *u, const double *v, double *out, long n)
{
    box_muller_interleaved<2>(u, v, out, n);
}

}  // namespace prngcore_samplers::plain
