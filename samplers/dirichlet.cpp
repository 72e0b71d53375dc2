// The Dirichlet vectors: standard gammas of the alphas divided by their sum, or, where every
// gamma is 0, stick-breaking with the library's beta.  No Python.
#include <prngcore/samplers.h>

#include "internal/draw_source.h"

#include <exactmath/internal/round_to_nearest.h>

#if defined(__FAST_MATH__)
#error "the samplers must be built without -ffast-math: their values are part of their interface"
#endif

namespace {

// One vector into x from `source` (internal/draw_source.h), for alphas >= 0 or NaN (the caller
// refuses the others).
template <class Source>
void dirichlet_one(Source source, const double *alpha, long k, double *x)
{
    double sum = 0.0;
    for (long i = 0; i < k; ++i) {
        x[i] = source.standard_gamma(alpha[i]);
        sum += x[i];
    }
    if (sum != 0.0) {  // a NaN sum gives NaN throughout, as NumPy's
        for (long i = 0; i < k; ++i)
            x[i] = x[i] / sum;
        return;
    }
    // Every gamma underflowed (or every alpha is 0): x_i = rest * beta(alpha_i, the alphas after
    // i), the first positive alpha with none after it taking the rest.  The alphas after i are
    // summed from the end, so x[i] holds them until its value is written.
    double after = 0.0;
    for (long i = k - 1; i >= 0; --i) {
        const double a = alpha[i];
        x[i] = after;
        after += a;
    }
    double rest = 1.0;
    for (long i = 0; i < k; ++i) {
        const double a = alpha[i], t = x[i];
        if (!(a > 0.0)) {
            x[i] = 0.0;
        } else if (!(t > 0.0)) {
            x[i] = rest;
            rest = 0.0;
        } else {
            x[i] = rest * source.beta(a, t);
            rest = rest - x[i];
        }
    }
}

}  // namespace

extern "C" void prngcore_dirichlet_fill(uint64_t *mt, int *mti, const double *alpha, long k,
                                        double *x, long n)
{
    prngcore::exact::RoundToNearest nearest;
    if (k <= 0)
        return;
    for (long v = 0; v < n; ++v)
        dirichlet_one(prngcore::table::StateSource{mt, mti}, alpha, k, x + v * k);
}

extern "C" void prngcore_dirichlet_from(const double *alpha, long k, double *x,
                                        uint64_t (*next)(void *), void *context)
{
    prngcore::exact::RoundToNearest nearest;
    if (k > 0)
        dirichlet_one(prngcore::table::CallbackSource{next, context}, alpha, k, x);
}
