// The C API of the correctly rounded log, exp, sin, cos and tan: one value at a time and
// arrays, each through the core's level table, each in round-to-nearest whatever the
// caller's rounding mode.  No Python, no state.
#include <prngcore/exact_math.h>

#include "kernel_table.h"
#include <exactmath/internal/round_to_nearest.h>

#include <prngcore/internal/levels.h>

#include <atomic>

#if defined(__FAST_MATH__)
#error "the exact maths must be built without -ffast-math"
#endif
#if defined(__i386__) && !defined(__SSE2_MATH__)
#error "the exact maths on 32-bit x86 need -msse2 -mfpmath=sse: x87 arithmetic rounds twice"
#endif

namespace prngcore::exact {
namespace {

// Each level's kernels, constant: the table is read only through the level dispatch.
#if defined(PRNGCORE_X86_SIMD)
constexpr Kernels kAvx512 = {avx512::log_n,   avx512::exp_n,   avx512::tan_n, avx512::sincos_n,
                             avx2::log1,      avx2::exp1,      avx2::tan1,    avx2::sincos1,
                             avx2::sin1,      avx2::cos1,
                             avx512::log1p_n, avx512::expm1_n, avx2::log1p1,  avx2::expm11};
constexpr Kernels kAvx2 = {avx2::log_n,   avx2::exp_n,   avx2::tan_n,  avx2::sincos_n,
                           avx2::log1,    avx2::exp1,    avx2::tan1,   avx2::sincos1,
                           avx2::sin1,    avx2::cos1,
                           avx2::log1p_n, avx2::expm1_n, avx2::log1p1, avx2::expm11};
#endif
constexpr Kernels kPlain = {plain::log_n,   plain::exp_n,   plain::tan_n,  plain::sincos_n,
                            plain::log1,    plain::exp1,    plain::tan1,   plain::sincos1,
                            plain::sin1,    plain::cos1,
                            plain::log1p_n, plain::expm1_n, plain::log1p1, plain::expm11};

// The kernels of the best level at or below `level` that the processor has: a query of the
// level, for the array forms, whose calls are long.
const Kernels &kernels_at(int level)
{
    return *prngcore::detail::with_level(level, [](auto l) -> const Kernels * {
#if defined(PRNGCORE_X86_SIMD)
        if constexpr (decltype(l)::value >= PRNGCORE_LEVEL_AVX512)
            return &kAvx512;
        else if constexpr (decltype(l)::value >= PRNGCORE_LEVEL_AVX2)
            return &kAvx2;
#endif
        (void)l;
        return &kPlain;
    });
}

// The one-value forms' kernels, resolved at the first call and kept: a load and an indirect
// call after that, where asking for the level cost about a nanosecond.  Every thread that
// resolves stores the same pointer, so relaxed order suffices; the kept answer is the
// processor's, which no call can change.
std::atomic<const Kernels *> best_resolved{nullptr};

[[gnu::noinline]] const Kernels &resolve_best()
{
    const Kernels &k = kernels_at(prngcore::detail::kBestLevel);
    best_resolved.store(&k, std::memory_order_relaxed);
    return k;
}

inline const Kernels &best_kernels()
{
    const Kernels *k = best_resolved.load(std::memory_order_relaxed);
    return k ? *k : resolve_best();
}

}  // namespace
}  // namespace prngcore::exact

using namespace prngcore::exact;

extern "C" {

// The one-value forms: to nearest already (almost always), a probe of the mode and a tail call
// of the kernel, with no frame; in another mode the same kernel under the guard, out of line.
#define PRNGCORE_EXACT_ONE_VALUE(name, kernel)                                                 \
    [[gnu::noinline]] static double name##_guarded(double x)                                  \
    {                                                                                          \
        RoundToNearest nearest;                                                                \
        return best_kernels().kernel(x);                                                       \
    }                                                                                          \
    double prngcore_##name(double x)                                                           \
    {                                                                                          \
        if (rounds_to_nearest()) [[likely]]                                                    \
            return best_kernels().kernel(x);                                                   \
        return name##_guarded(x);                                                              \
    }

PRNGCORE_EXACT_ONE_VALUE(log, log1)
PRNGCORE_EXACT_ONE_VALUE(exp, exp1)
PRNGCORE_EXACT_ONE_VALUE(tan, tan1)
PRNGCORE_EXACT_ONE_VALUE(sin, sin1)
PRNGCORE_EXACT_ONE_VALUE(cos, cos1)
PRNGCORE_EXACT_ONE_VALUE(log1p, log1p1)
PRNGCORE_EXACT_ONE_VALUE(expm1, expm11)
#undef PRNGCORE_EXACT_ONE_VALUE

[[gnu::noinline]] static void sincos_guarded(double x, double *s, double *c)
{
    RoundToNearest nearest;
    *s = best_kernels().sincos1(x, c);
}

void prngcore_sincos(double x, double *s, double *c)
{
    if (rounds_to_nearest()) [[likely]]
        *s = best_kernels().sincos1(x, c);
    else
        sincos_guarded(x, s, c);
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
