// The Poisson rejection's candidates 8 at a time: this file alone is compiled with -mavx512f, so
// call it only through the level table.  Empty elsewhere.
#include "poisson_candidates.h"

#if defined(__x86_64__) && !defined(PRNGCORE_PORTABLE)
namespace prngcore_samplers::avx512 {

void candidates_n(const double *x, double *count, double *scale_lo, double *scale_hi, int n,
                  double sqrt_twice_mean, double mean)
{
    candidates_array<8>(x, count, scale_lo, scale_hi, n, sqrt_twice_mean, mean);
}

}  // namespace prngcore_samplers::avx512
#endif
