// The gamma candidates' block kernel 4 lanes at a time: this file alone is compiled with
// -mavx2 -mfma, so call it only through the level table.  Empty elsewhere.
#include "gamma_kernels.h"

#if defined(__x86_64__) && !defined(PRNGCORE_PORTABLE)
#include "gamma_lanes.h"

namespace prngcore_samplers::avx2 {
namespace {

void decide_n(const double *r, const double *t, const double *u, const double *w, int m,
              const double *a, const double *d, const double *c, int kinds, double *dv,
              int64_t *accept, double *sine)
{
    gamma_decide_array<4>(r, t, u, w, m, a, d, c, kinds, dv, accept, sine);
}

}  // namespace

extern const GammaKernels gamma_kernels = {decide_n};

}  // namespace prngcore_samplers::avx2
#endif
