// Standard normal pairs by the Box-Muller method over the core's pair fill, with the correctly
// rounded log, sin and cos over whole blocks in vector kernels.  No Python; no state of its own.
#include <prngcore/samplers.h>

#include "exact_levels.h"
#include "levels.h"

#include <prngcore/prngcore.h>

#include <cmath>
#include <cstdint>

#if defined(__FAST_MATH__)
#error "the samplers must be built without -ffast-math: their values are part of their interface"
#endif
#if defined(__i386__) && !defined(__SSE2_MATH__)
#error "the samplers on 32-bit x86 need -msse2 -mfpmath=sse: x87 arithmetic rounds twice"
#endif

namespace {

constexpr int kNormalBlock = 512;
constexpr double kTwoPi = 6.283185307179586;

// Box-Muller in place on one block: x holds the radius draws u and y the angle draws v, and
// they become sqrt(-2 log u) cos(2 pi v) and sqrt(-2 log u) sin(2 pi v).  Each value is a
// function of its own draws, so computing the logarithms, then the angles, then the products
// block by block changes none.
void box_muller_block(const prngcore_samplers::exact::ArrayKernels &k, double *x, double *y, int m)
{
    double s[kNormalBlock], c[kNormalBlock];
    k.log_n(x, x, m);
    for (int i = 0; i < m; ++i)
        y[i] *= kTwoPi;
    k.sincos_n(y, s, c, m);
    for (int i = 0; i < m; ++i) {
        const double radius = std::sqrt(-2.0 * x[i]);
        x[i] = radius * c[i];
        y[i] = radius * s[i];
    }
}

}  // namespace

extern "C" {

void prngcore_normal_pairs_at(int level, uint64_t *mt, int *mti, double *x, double *y, long n)
{
    // The radius draws (2i) land in x and the angle draws (2i + 1) in y.
    genrand64_real1n_pairs_at(level, mt, mti, x, y, n);
    const prngcore_samplers::exact::ArrayKernels k = prngcore_samplers::exact::kernels_at(level);
    for (long b = 0; b < n; b += kNormalBlock)
        box_muller_block(k, x + b, y + b,
                         n - b < kNormalBlock ? static_cast<int>(n - b) : kNormalBlock);
}

void prngcore_normal_pairs(uint64_t *mt, int *mti, double *x, double *y, long n)
{
    prngcore_normal_pairs_at(prngcore::detail::kBestLevel, mt, mti, x, y, n);
}

}  // extern "C"
