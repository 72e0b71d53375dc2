// The gamma candidates' block kernel two lanes a vector, in portable code, with the library's
// flags.
#include "gamma_lanes.h"

namespace prngcore_samplers::plain {
namespace {

void decide_n(const double *r, const double *t, const double *u, const double *w, int m,
              const double *a, const double *d, const double *c, int kinds, double *dv,
              int64_t *accept, double *sine)
{
    gamma_decide_array<2>(r, t, u, w, m, a, d, c, kinds, dv, accept, sine);
}

}  // namespace

extern const GammaKernels gamma_kernels = {decide_n};

}  // namespace prngcore_samplers::plain
