// Standard normal pairs by the Box-Muller method over the core's pair fill, with the correctly
// rounded log, sin and cos in one vector kernel per level.  Each value is a function of its own
// two draws, so computing them a vector at a time changes none.  No Python; no state of its own.
#include <prngcore/samplers.h>

#include "exact_levels.h"
#include <prngcore/internal/levels.h>

#include <prngcore/prngcore.h>

#include <cstdint>

#if defined(__FAST_MATH__)
#error "the samplers must be built without -ffast-math: their values are part of their interface"
#endif
#if defined(__i386__) && !defined(__SSE2_MATH__)
#error "the samplers on 32-bit x86 need -msse2 -mfpmath=sse: x87 arithmetic rounds twice"
#endif

extern "C" {

void prngcore_normal_pairs_at(int level, uint64_t *mt, int *mti, double *x, double *y, long n)
{
    // The radius draws (2i) land in x and the angle draws (2i + 1) in y.
    genrand64_real1n_pairs_at(level, mt, mti, x, y, n);
    prngcore_samplers::exact::kernels_at(level).box_muller_n(x, y, n);
}

void prngcore_normal_pairs(uint64_t *mt, int *mti, double *x, double *y, long n)
{
    prngcore_normal_pairs_at(prngcore::detail::kBestLevel, mt, mti, x, y, n);
}

}  // extern "C"
