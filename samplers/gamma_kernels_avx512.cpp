// The gamma and Cheng's beta candidates' block kernels 8 lanes at a time: this file alone is
// compiled with -mavx512f -mfma, so call it only through the level table.  Empty elsewhere.
#include "gamma_kernels.h"

#if defined(__x86_64__) && !defined(PRNGCORE_PORTABLE)
#include "beta_lanes.h"
#include "gamma_lanes.h"

namespace prngcore_samplers::avx512 {
namespace {

void decide_n(const double *r, const double *t, const double *u, const double *w, int m,
              const double *a, const double *d, const double *c, int kinds, double *dv,
              int64_t *accept, double *sine)
{
    gamma_decide_array<8>(r, t, u, w, m, a, d, c, kinds, dv, accept, sine);
}

void cheng_decide_n(const double *u1, const double *u2, int m, const ChengShapes &k, double *w,
                    int64_t *accept)
{
    cheng_decide_array<8>(u1, u2, m, k, w, accept);
}

}  // namespace

extern const GammaKernels gamma_kernels = {decide_n, cheng_decide_n};

}  // namespace prngcore_samplers::avx512
#endif
