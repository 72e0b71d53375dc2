// The kernels of the correctly rounded atan and acos, one namespace per instruction-set level as
// kernel_table.h's, defined in each src/kernels_*.cpp by the macros below and compiled for its
// level: call the vector levels only through the level table (exact_math_atan.cpp).  Internal.
#ifndef PRNGCORE_EXACT_SRC_KERNELS_ATAN_H
#define PRNGCORE_EXACT_SRC_KERNELS_ATAN_H

#include <exactmath/internal/accurate_atan.h>
#include <exactmath/internal/acos_first.h>
#include <exactmath/internal/atan_fast.h>
#include <exactmath/internal/atan_first.h>
#include <exactmath/internal/lanes.h>

namespace prngcore::exact {

// Declares the atan and acos kernels of each level and supplies the code that defines them. An
// array call is cut into blocks of W lanes; each block takes a vector fast path that reports which
// lanes it settled, and the others go one by one to the accurate function. The one-value forms try
// cheaper first steps, then enter the same block code with W = 1. AtanOp and AcosOp are the only
// difference between the two functions there, and the level tables reach it all through
// AtanKernels.
#define PRNGCORE_EXACT_DECLARE_ATAN_KERNELS                                                   \
    void atan_n(const double *x, double *y, long n);                                         \
    void acos_n(const double *x, double *y, long n);
#define PRNGCORE_EXACT_DECLARE_ATAN_ONE_VALUE_KERNELS                                         \
    double atan1(double x);                                                                  \
    double acos1(double x);

namespace plain {
PRNGCORE_EXACT_DECLARE_ATAN_KERNELS
PRNGCORE_EXACT_DECLARE_ATAN_ONE_VALUE_KERNELS
}  // namespace plain

#if defined(__x86_64__) && !defined(PRNGCORE_PORTABLE)
namespace avx2 {
PRNGCORE_EXACT_DECLARE_ATAN_KERNELS
PRNGCORE_EXACT_DECLARE_ATAN_ONE_VALUE_KERNELS
}
namespace avx512 {
// No one-value forms at this level: the level tables pair these array kernels with avx2::atan1 and
// avx2::acos1.
PRNGCORE_EXACT_DECLARE_ATAN_KERNELS
}
#endif

#undef PRNGCORE_EXACT_DECLARE_ATAN_KERNELS
#undef PRNGCORE_EXACT_DECLARE_ATAN_ONE_VALUE_KERNELS

// One level's kernels, as exact_math_atan.cpp chooses them.
struct AtanKernels {
    // The level tables fill this struct by position, and atan_n and acos_n have the same type, so
    // a changed field order would still compile and swap the functions.
    void (*atan_n)(const double *x, double *y, long n);
    void (*acos_n)(const double *x, double *y, long n);
    double (*atan1)(double x);
    double (*acos1)(double x);
};

// The functions, each its fast path and its accurate one.
struct AtanOp {
    // Sets decided lane by lane, nonzero where the result is final; the caller replaces the result
    // of a lane left at zero.
    template <int W>
    PRNGCORE_EXACT_INLINE static typename Lanes<W>::D fast(typename Lanes<W>::D x,
                                                           typename Lanes<W>::I &decided)
    {
        return atan_fast<W>(x, decided);
    }
    static double accurate(double x) { return accurate_atan(x); }
};

struct AcosOp {
    template <int W>
    PRNGCORE_EXACT_INLINE static typename Lanes<W>::D fast(typename Lanes<W>::D x,
                                                           typename Lanes<W>::I &decided)
    {
        return acos_fast<W>(x, decided);
    }
    static double accurate(double x) { return accurate_acos(x); }
};

// W values from x to y: the fast path, then the accurate one for the lanes it left undecided.
// Reads all of x before it writes, so y may be x.
template <int W, class Op>
PRNGCORE_EXACT_INLINE void map_atan_lanes(const double *x, double *y)
{
    using D = typename Lanes<W>::D;
    using I = typename Lanes<W>::I;
    // The accurate path below takes its arguments from this copy, not from x.
    const D v = load<D>(x);
    // Starts uninitialized, so Op::fast has to set every lane.
    I decided;
    D out = Op::template fast<W>(v, decided);
    if (any_undecided(decided)) [[unlikely]] {
        for (int l = 0; l < W; ++l)
            if (!decided[l])
                out[l] = Op::accurate(v[l]);
    }
    store(y, out);
}

// n values, W lanes at a time; the last few through a padded copy.
template <int W, class Op>
PRNGCORE_EXACT_INLINE void map_atan_array(const double *x, double *y, long n)
{
    long i = 0;
    // Each block is loaded before it is stored, so y == x works, but a y that starts a few
    // elements after x can overwrite inputs of later blocks. With n <= 0 neither this loop nor the
    // tail runs.
    for (; i + W <= n; i += W)
        map_atan_lanes<W, Op>(x + i, y + i);
    // For n = 10 and W = 4 the loop stops at i = 8: in becomes x[8], x[9], 0.5, 0.5, and only
    // out[0] and out[1] are copied back, so nothing past x[n - 1] or y[n - 1] is touched.
    if (i < n) {
        double in[W], out[W];
        // The padding 0.5 lies in the domain of both functions, and its results are dropped.
        for (int l = 0; l < W; ++l)
            in[l] = i + l < n ? x[i + l] : 0.5;
        map_atan_lanes<W, Op>(in, out);
        for (int l = 0; i + l < n; ++l)
            y[i + l] = out[l];
    }
}

// Expand once inside a level's namespace, so that the definitions match the declarations above; W
// is that level's lane count.
#define PRNGCORE_EXACT_ATAN_ARRAY_KERNELS(W)                                                 \
    void atan_n(const double *x, double *y, long n) { map_atan_array<W, AtanOp>(x, y, n); } \
    void acos_n(const double *x, double *y, long n) { map_atan_array<W, AcosOp>(x, y, n); }

// y is read only after a first step has returned true. For atan1 the order is atan_first, then the
// one-lane fast path, then accurate_atan; acos1 has one more stage, acos_first_direct before
// acos_first. The _rest functions stay out of line, which keeps the common path short.
#define PRNGCORE_EXACT_ATAN_ONE_VALUE_KERNELS                                              \
    [[gnu::noinline]] static double atan1_rest(double x)                                   \
    {                                                                                      \
        double y;                                                                          \
        map_atan_lanes<1, AtanOp>(&x, &y);                                                 \
        return y;                                                                          \
    }                                                                                      \
    double atan1(double x)                                                                 \
    {                                                                                      \
        double y;                                                                          \
        return atan_first(x, y) ? y : atan1_rest(x);                                       \
    }                                                                                      \
    [[gnu::noinline]] static double acos1_rest(double x)                                   \
    {                                                                                      \
        double y;                                                                          \
        if (acos_first(x, y))                                                              \
            return y;                                                                      \
        map_atan_lanes<1, AcosOp>(&x, &y);                                                 \
        return y;                                                                          \
    }                                                                                      \
    double acos1(double x)                                                                 \
    {                                                                                      \
        double y;                                                                          \
        return acos_first_direct(x, y) ? y : acos1_rest(x);                                \
    }

}  // namespace prngcore::exact

#endif  // PRNGCORE_EXACT_SRC_KERNELS_ATAN_H
