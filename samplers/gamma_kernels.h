// Marsaglia and Tsang's candidates a block at a time: their cosine normals (and sines where
// wanted) and their decisions, in lanes, under one or two shapes; and Cheng's beta candidates; one copy per instruction-set
// level (gamma_kernels_plain.cpp, _avx2.cpp, _avx512.cpp), each compiled for its level: call the
// vector levels only after the core's level table has checked the processor (gamma.cpp does).
// Internal; no Python.
#ifndef PRNGCORE_SAMPLERS_GAMMA_KERNELS_H
#define PRNGCORE_SAMPLERS_GAMMA_KERNELS_H

#include <prngcore/internal/levels.h>

#include <cstdint>

namespace prngcore_samplers {

// Candidate j's draws r, t, u are real1 values at r[j], t[j], u[j]; under shape k (d[k], c[k]) its
// verdict is accept[k m + j] (1 or 0) and its value d v at dv[k m + j], times the boost
// exp(log(w[j]) / a[k]) where a[k] < 1 (w, the fourth draws with 0 taken as the smallest positive
// draw, is not read without such a shape); its sine normal goes to sine[j] where sine is not null.
// Exactly gamma.cpp's accepted() and boosted(): the cosine and sine are the Box-Muller kernels'
// (both correctly rounded), and the logarithms and exponentials prngcore_log's and prngcore_exp's.
// The most candidates a call decides (m): a block's 312 draws over 3, rounded up to 8.
constexpr int kGammaMostCandidates = 312 / 3 + 8;

// The most of Cheng's candidates (two draws each) a call decides: 312 / 2 rounded up to 8.
constexpr int kChengMostCandidates = 312 / 2 + 8;

struct ChengShapes;

struct GammaKernels {
    void (*decide)(const double *r, const double *t, const double *u, const double *w, int m,
                   const double *a, const double *d, const double *c, int kinds, double *dv,
                   int64_t *accept, double *sine);
    // Cheng's BB candidates of draws u1[j], u2[j]: see beta_lanes.h.
    void (*cheng_decide)(const double *u1, const double *u2, int m, const ChengShapes &k,
                         double *w, int64_t *accept);
};

namespace plain { extern const GammaKernels gamma_kernels; }
#if defined(__x86_64__) && !defined(PRNGCORE_PORTABLE)
namespace avx2 { extern const GammaKernels gamma_kernels; }
namespace avx512 { extern const GammaKernels gamma_kernels; }
#endif

// The level's kernels (a level the core's table has checked).
static inline const GammaKernels &gamma_kernels_of(int level)
{
    return *prngcore::detail::with_level(level, [](auto l) -> const GammaKernels * {
#if defined(PRNGCORE_X86_SIMD)
        if constexpr (decltype(l)::value >= PRNGCORE_LEVEL_AVX512)
            return &avx512::gamma_kernels;
        else if constexpr (decltype(l)::value >= PRNGCORE_LEVEL_AVX2)
            return &avx2::gamma_kernels;
#endif
        (void)l;
        return &plain::gamma_kernels;
    });
}

}  // namespace prngcore_samplers

#endif  // PRNGCORE_SAMPLERS_GAMMA_KERNELS_H
