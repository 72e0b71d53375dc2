// The Poisson rejection's candidates two at a time in portable code, built with the library's
// own flags.
#include "poisson_candidates.h"

namespace prngcore_samplers::plain {

void candidates_n(const double *x, double *count, double *scale_lo, double *scale_hi, int n,
                  double sqrt_twice_mean, double mean)
{
    candidates_array<2>(x, count, scale_lo, scale_hi, n, sqrt_twice_mean, mean);
}

}  // namespace prngcore_samplers::plain
