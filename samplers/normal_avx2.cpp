// Box-Muller four pairs at a time, and one pair with FMA (for the AVX-512 level too): this file
// alone is compiled with -mavx2 -mfma, so call it only through the level table.  Empty elsewhere.
#include "normal_levels.h"

#if defined(__x86_64__) && !defined(PRNGCORE_PORTABLE)
#include "box_muller.h"

namespace prngcore_samplers::avx2 {

void box_muller_n(double *x, double *y, long n)
{
    box_muller_array<4>(x, y, n);
}

void box_muller_1(double *x, double *y)
{
    box_muller_lanes<1>(x, y);
}

void box_muller_interleaved_n(const double *u, const double *v, double *out, long n)
{
    box_muller_interleaved<4>(u, v, out, n);
}

}  // namespace prngcore_samplers::avx2
#endif
