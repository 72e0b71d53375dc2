// The Poisson rejection's kernels two lanes at a time in portable code, built with the
// library's own flags.
#include "poisson_kernels.h"

namespace prngcore_samplers::plain {
namespace {

void candidates_n(const double *x, double *count, double *scale_lo, double *scale_hi, int n,
                  double sqrt_twice_mean, double mean)
{
    candidates_array<2>(x, count, scale_lo, scale_hi, n, sqrt_twice_mean, mean);
}

void lanczos_n(const double *x, double *t, double *scaled, int n)
{
    lanczos_array<2>(x, t, scaled, n);
}

}  // namespace

extern const PoissonKernels poisson_kernels = {candidates_n, lanczos_n};

}  // namespace prngcore_samplers::plain
