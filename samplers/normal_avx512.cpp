// Box-Muller eight pairs at a time: this file alone is compiled with -mavx512f -mfma, so call it
// only through the level table.  Empty elsewhere.
#include "normal_levels.h"

#if defined(__x86_64__) && !defined(PRNGCORE_PORTABLE)
#include "box_muller.h"

namespace prngcore_samplers::avx512 {

void box_muller_n(double *x, double *y, long n)
{
    box_muller_array<8>(x, y, n);
}

void box_muller_interleaved_n(const double *u, const double *v, double *out, long n)
{
    box_muller_interleaved<8>(u, v, out, n);
}

}  // namespace prngcore_samplers::avx512
#endif
