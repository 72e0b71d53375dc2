// Box-Muller two pairs a vector, two vectors a step, in portable code, with the library's flags.
#include "box_muller.h"
#include "normal_levels.h"

namespace prngcore_samplers::plain {

void box_muller_n(double *x, double *y, long n)
{
    box_muller_array<2, 2>(x, y, n);
}

}  // namespace prngcore_samplers::plain
