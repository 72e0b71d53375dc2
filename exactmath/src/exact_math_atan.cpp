// The C API of the correctly rounded atan and acos: one value at a time and arrays, each through
// the core's level table, each in round-to-nearest whatever the caller's rounding mode.  No
// Python, no state.
#include <prngcore/exact_math.h>

#include "kernels_atan.h"
#include <exactmath/internal/round_to_nearest.h>

#include <prngcore/internal/levels.h>

#if defined(__FAST_MATH__)
#error "the exact maths must be built without -ffast-math"
#endif

namespace prngcore::exact {
namespace {

// The kernels of the best level at or below `level` that the processor has.
AtanKernels atan_kernels_at(int level)
{
    return prngcore::detail::with_level(level, [](auto l) -> AtanKernels {
#if defined(PRNGCORE_X86_SIMD)
        if constexpr (decltype(l)::value >= PRNGCORE_LEVEL_AVX512)
            return {avx512::atan_n, avx512::acos_n, avx2::atan1, avx2::acos1};
        else if constexpr (decltype(l)::value >= PRNGCORE_LEVEL_AVX2)
            return {avx2::atan_n, avx2::acos_n, avx2::atan1, avx2::acos1};
#endif
        (void)l;
        return {plain::atan_n, plain::acos_n, plain::atan1, plain::acos1};
    });
}

AtanKernels best_atan_kernels() { return atan_kernels_at(prngcore::detail::kBestLevel); }

}  // namespace
}  // namespace prngcore::exact

using namespace prngcore::exact;

extern "C" {

// As the other one-value forms: to nearest already (almost always), a probe of the mode and the
// kernel; in another mode the same kernel under the guard, out of line.
[[gnu::noinline]] static double atan_guarded(double x)
{
    RoundToNearest nearest;
    return best_atan_kernels().atan1(x);
}

[[gnu::noinline]] static double acos_guarded(double x)
{
    RoundToNearest nearest;
    return best_atan_kernels().acos1(x);
}

double prngcore_atan(double x)
{
    if (rounds_to_nearest()) [[likely]]
        return best_atan_kernels().atan1(x);
    return atan_guarded(x);
}

double prngcore_acos(double x)
{
    if (rounds_to_nearest()) [[likely]]
        return best_atan_kernels().acos1(x);
    return acos_guarded(x);
}

void prngcore_atan_n_at(int level, const double *x, double *y, long n)
{
    RoundToNearest nearest;
    atan_kernels_at(level).atan_n(x, y, n);
}

void prngcore_acos_n_at(int level, const double *x, double *y, long n)
{
    RoundToNearest nearest;
    atan_kernels_at(level).acos_n(x, y, n);
}

void prngcore_atan_n(const double *x, double *y, long n)
{
    prngcore_atan_n_at(prngcore::detail::kBestLevel, x, y, n);
}

void prngcore_acos_n(const double *x, double *y, long n)
{
    prngcore_acos_n_at(prngcore::detail::kBestLevel, x, y, n);
}

}  // extern "C"
