// The C API of the correctly rounded log, exp, sin, cos and tan: one value at a time and
// arrays, each through the core's level table, each in round-to-nearest whatever the
// caller's rounding mode.  No Python, no state.
#include <prngcore/exact_math.h>

#include "kernel_table.h"
#include <exactmath/internal/round_to_nearest.h>

#include <prngcore/internal/levels.h>

#if defined(__FAST_MATH__)
#error "the exact maths must be built without -ffast-math"
#endif
#if defined(__i386__) && !defined(__SSE2_MATH__)
#error "the exact maths on 32-bit x86 need -msse2 -mfpmath=sse: x87 arithmetic rounds twice"
#endif

namespace prngcore::exact {
namespace {

// The kernels of the best level at or below `level` that the processor has, asked at each call:
// inlined, a query of the level, a branch and a jump to the kernel.
Kernels kernels_at(int level)
{
    return prngcore::detail::with_level(level, [](auto l) -> Kernels {
#if defined(PRNGCORE_X86_SIMD)
        if constexpr (decltype(l)::value >= PRNGCORE_LEVEL_AVX512)
            return {avx512::log_n, avx512::exp_n, avx512::tan_n, avx512::sincos_n,
                    avx2::log1,    avx2::exp1,    avx2::tan1,    avx2::sincos1,
                    avx2::sin1,    avx2::cos1,
                    avx512::log1p_n, avx512::expm1_n, avx2::log1p1, avx2::expm11};
        else if constexpr (decltype(l)::value >= PRNGCORE_LEVEL_AVX2)
            return {avx2::log_n, avx2::exp_n, avx2::tan_n, avx2::sincos_n,
                    avx2::log1,  avx2::exp1,  avx2::tan1,  avx2::sincos1,
                    avx2::sin1,  avx2::cos1,
                    avx2::log1p_n, avx2::expm1_n, avx2::log1p1, avx2::expm11};
#endif
        (void)l;
        return {plain::log_n, plain::exp_n, plain::tan_n, plain::sincos_n,
                plain::log1,  plain::exp1,  plain::tan1,  plain::sincos1,
                plain::sin1,  plain::cos1,
                plain::log1p_n, plain::expm1_n, plain::log1p1, plain::expm11};
    });
}

Kernels best_kernels() { return kernels_at(prngcore::detail::kBestLevel); }

}  // namespace
}  // namespace prngcore::exact

using namespace prngcore::exact;

extern "C" {

double prngcore_log(double x)
{
    RoundToNearest nearest;
    return best_kernels().log1(x);
}

double prngcore_exp(double x)
{
    RoundToNearest nearest;
    return best_kernels().exp1(x);
}

double prngcore_tan(double x)
{
    RoundToNearest nearest;
    return best_kernels().tan1(x);
}

double prngcore_sin(double x)
{
    RoundToNearest nearest;
    return best_kernels().sin1(x);
}

double prngcore_cos(double x)
{
    RoundToNearest nearest;
    return best_kernels().cos1(x);
}

void prngcore_sincos(double x, double *s, double *c)
{
    RoundToNearest nearest;
    *s = best_kernels().sincos1(x, c);
}

void prngcore_log_n_at(int level, const double *x, double *y, long n)
{
    RoundToNearest nearest;
    kernels_at(level).log_n(x, y, n);
}

void prngcore_exp_n_at(int level, const double *x, double *y, long n)
{
    RoundToNearest nearest;
    kernels_at(level).exp_n(x, y, n);
}

void prngcore_tan_n_at(int level, const double *x, double *y, long n)
{
    RoundToNearest nearest;
    kernels_at(level).tan_n(x, y, n);
}

void prngcore_sincos_n_at(int level, const double *x, double *s, double *c, long n)
{
    RoundToNearest nearest;
    kernels_at(level).sincos_n(x, s, c, n);
}

void prngcore_log_n(const double *x, double *y, long n)
{
    RoundToNearest nearest;
    prngcore_log_n_at(prngcore::detail::kBestLevel, x, y, n);
}

void prngcore_exp_n(const double *x, double *y, long n)
{
    RoundToNearest nearest;
    prngcore_exp_n_at(prngcore::detail::kBestLevel, x, y, n);
}

void prngcore_tan_n(const double *x, double *y, long n)
{
    RoundToNearest nearest;
    prngcore_tan_n_at(prngcore::detail::kBestLevel, x, y, n);
}

void prngcore_sincos_n(const double *x, double *s, double *c, long n)
{
    RoundToNearest nearest;
    prngcore_sincos_n_at(prngcore::detail::kBestLevel, x, s, c, n);
}

double prngcore_log1p(double x)
{
    RoundToNearest nearest;
    return best_kernels().log1p1(x);
}

double prngcore_expm1(double x)
{
    RoundToNearest nearest;
    return best_kernels().expm11(x);
}

void prngcore_log1p_n_at(int level, const double *x, double *y, long n)
{
    RoundToNearest nearest;
    kernels_at(level).log1p_n(x, y, n);
}

void prngcore_expm1_n_at(int level, const double *x, double *y, long n)
{
    RoundToNearest nearest;
    kernels_at(level).expm1_n(x, y, n);
}

void prngcore_log1p_n(const double *x, double *y, long n)
{
    RoundToNearest nearest;
    prngcore_log1p_n_at(prngcore::detail::kBestLevel, x, y, n);
}

void prngcore_expm1_n(const double *x, double *y, long n)
{
    RoundToNearest nearest;
    prngcore_expm1_n_at(prngcore::detail::kBestLevel, x, y, n);
}

}  // extern "C"
