// BTRD's candidates a block of draws at a time (binomial's fill): for each draw the triangle's
// deviate and the candidate it makes with the next draw, one copy per instruction-set level
// (binomial_kernels_plain.cpp, _avx2.cpp, _avx512.cpp), each compiled for its level: call the
// vector levels only after the core's level table has checked the processor.  Internal; no Python.
#ifndef PRNGCORE_SAMPLERS_BINOMIAL_KERNELS_H
#define PRNGCORE_SAMPLERS_BINOMIAL_KERNELS_H

#include <prngcore/internal/levels.h>

#include <cstdint>

namespace prngcore_samplers {

// BTRD's constants of internal/binomial.h's Setup that its candidates use.
struct BtrdConstants {
    double inv_vr, vr, a, a2, b, c, alpha;
};

// The widest lanes' doubles: the padding of a kernel's arrays.
constexpr int kBinomialPad = 8;

struct BinomialKernels {
    // For j < count: v[j] = unit(w[j]); kt[j] the triangle's deviate of v[j] (btrd's step 1);
    // kc[j], vt[j] binomial::candidate's k and vt from v[j] and unit(w[j + 1]), whatever v[j] is.
    // Whole lanes: w[0, count + kBinomialPad] is read, and the outputs' [count, count rounded up
    // to kBinomialPad) are written too.  The same operations as binomial.h's, so the same values.
    void (*candidates)(const BtrdConstants &s, const uint64_t *w, int count, double *v,
                       double *kt, double *kc, double *vt);
};

namespace plain { extern const BinomialKernels binomial_kernels; }
#if defined(__x86_64__) && !defined(PRNGCORE_PORTABLE)
namespace avx2 { extern const BinomialKernels binomial_kernels; }
namespace avx512 { extern const BinomialKernels binomial_kernels; }
#endif

// The level's kernels (a level the core's table has checked).
static inline const BinomialKernels &binomial_kernels_of(int level)
{
    return *prngcore::detail::with_level(level, [](auto l) -> const BinomialKernels * {
#if defined(PRNGCORE_X86_SIMD)
        if constexpr (decltype(l)::value >= PRNGCORE_LEVEL_AVX512)
            return &avx512::binomial_kernels;
        else if constexpr (decltype(l)::value >= PRNGCORE_LEVEL_AVX2)
            return &avx2::binomial_kernels;
#endif
        (void)l;
        return &plain::binomial_kernels;
    });
}

}  // namespace prngcore_samplers

#endif  // PRNGCORE_SAMPLERS_BINOMIAL_KERNELS_H
