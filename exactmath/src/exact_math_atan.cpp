// The C API of the correctly rounded atan and acos: one value at a time and arrays, each through
// the core's level table, each in round-to-nearest whatever the caller's rounding mode.  No
// Python, no state.
#include <prngcore/exact_math.h>

#include "kernels_atan.h"
#include <exactmath/internal/round_to_nearest.h>

#include <prngcore/internal/levels.h>

#include <atomic>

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

// The one-value forms' kernels, resolved at the first call and kept, as exact_math.cpp's: a load
// and an indirect call after that, where asking for the level each call cost several times the
// function.  Every thread that resolves stores a pointer to the same constant row, so relaxed
// order suffices.
#if defined(PRNGCORE_X86_SIMD)
constexpr AtanKernels kAtanAvx512 = {avx512::atan_n, avx512::acos_n, avx2::atan1, avx2::acos1};
constexpr AtanKernels kAtanAvx2 = {avx2::atan_n, avx2::acos_n, avx2::atan1, avx2::acos1};
#endif
constexpr AtanKernels kAtanPlain = {plain::atan_n, plain::acos_n, plain::atan1, plain::acos1};

std::atomic<const AtanKernels *> best_atan_resolved{nullptr};

[[gnu::noinline]] const AtanKernels &resolve_best_atan()
{
    const AtanKernels *k = prngcore::detail::with_level(
        prngcore::detail::kBestLevel, [](auto l) -> const AtanKernels * {
#if defined(PRNGCORE_X86_SIMD)
            if constexpr (decltype(l)::value >= PRNGCORE_LEVEL_AVX512)
                return &kAtanAvx512;
            else if constexpr (decltype(l)::value >= PRNGCORE_LEVEL_AVX2)
                return &kAtanAvx2;
#endif
            (void)l;
            return &kAtanPlain;
        });
    best_atan_resolved.store(k, std::memory_order_relaxed);
    return *k;
}

inline const AtanKernels &best_atan_kernels()
{
    const AtanKernels *k = best_atan_resolved.load(std::memory_order_relaxed);
    return k ? *k : resolve_best_atan();
}

}  // namespace
}  // namespace prngcore::exact

using namespace prngcore::exact;

extern "C" {

// As the other one-value forms: to nearest already (almost always), a probe of the mode and a
// tail call of the resolved kernel; in another mode the same kernel under the guard, out of line.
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
