// The Poisson rejection's kernels 4 lanes at a time: this file alone is compiled with -mavx2, so
// call it only through the level table.  Empty elsewhere.
#include "poisson_kernels.h"

#if defined(__x86_64__) && !defined(PRNGCORE_PORTABLE)
namespace prngcore_samplers::avx2 {
namespace {

void candidates_n(const double *x, double *count, double *scale_lo, double *scale_hi, int n,
                  double sqrt_twice_mean, double mean)
{
    candidates_array<4>(x, count, scale_lo, scale_hi, n, sqrt_twice_mean, mean);
}

void lanczos_n(const double *x, double *t, double *scaled, int n)
{
    lanczos_array<4>(x, t, scaled, n);
}

}  // namespace

extern const PoissonKernels poisson_kernels = {candidates_n, lanczos_n};

}  // namespace prngcore_samplers::avx2
#endif
