// The Poisson rejection's block kernels: candidates from bounded_tan's interval (the count and
// the bounds on the acceptance test's scale that the correctly rounded tangent would give,
// wherever the interval tells), and the terms of lngamma's series; one copy per instruction-set
// level (poisson_kernels_plain.cpp, _avx2.cpp, _avx512.cpp), each compiled for its level: call
// the vector levels only after the core's level table has checked the processor (poisson.cpp
// does).  Internal; no Python.
#ifndef PRNGCORE_SAMPLERS_POISSON_KERNELS_H
#define PRNGCORE_SAMPLERS_POISSON_KERNELS_H

#include "bounded_tan.h"

namespace prngcore_samplers {

constexpr double kAcceptScale = 0.9;

// How far, relative, the candidates' intervals reach either side of bounded_tan's value:
// 2^6 times its proved error.  A test build widens it, to send many candidates to the exact
// tangent.
#ifndef PRNGCORE_POISSON_TAN_MARGIN
#define PRNGCORE_POISSON_TAN_MARGIN 0x1p-44
#endif
constexpr double kTanMargin = PRNGCORE_POISSON_TAN_MARGIN;
static_assert(kTanMargin >= 64 * kBoundedTanError && kTanMargin <= 0x1p-4,
              "the margin holds bounded_tan's error and its own roundings with room");

// What a count of -1 means: the interval left the candidate undecided.
constexpr double kUndecided = -1.0;

// std::floor of v >= 0, infinities and NaN included, on W lanes: below 2^52, v + 2^52 - 2^52
// is v rounded to a whole number (both steps exact but the rounding), one too many where
// that rounded up; from 2^52 up every double is whole.
template <int W>
PRNGCORE_EXACT_INLINE typename prngcore::exact::Lanes<W>::D
floor_of_lanes(typename prngcore::exact::Lanes<W>::D v)
{
    using D = typename prngcore::exact::Lanes<W>::D;
    using prngcore::exact::select;
    constexpr double kWhole = 0x1p52;
    const D zero = {};
    const D r = (v + kWhole) - kWhole;
    return select(v < kWhole, r - select(r > v, zero + 1.0, zero), v);
}

// For W candidates of angles x = pi u: count, the floor of sqrt(2 mean) y + mean with y the
// correctly rounded tan x, or kUndecided; and bounds on kAcceptScale (1 + y^2).  Returns the
// interval's upper end of sqrt(2 mean) y + mean, which, below 0, puts the candidate below 0.
//
// Why the interval tells what y would: |t| = a (t = bounded_tan(x)) is within kBoundedTanError
// of |tan x|, so a - a m and a + a m (m = kTanMargin; a m is exact, and each sum rounds within
// 2^-53) bound |tan x|, and, being doubles, bound its rounding |y| too; y has t's sign (both 0
// at x = 0 only), so t - a m and t + a m, rounding to nearest being symmetric, bound y.  Every
// operation after y is rounded and monotonic in y (sqrt(2 mean) y + mean, its floor) or in |y|
// (the scale), so the same expressions at the ends bound what y gives: where the two floors
// agree, from a lower end at least 0, that is the count.
template <int W>
PRNGCORE_EXACT_INLINE typename prngcore::exact::Lanes<W>::D
interval_candidates(typename prngcore::exact::Lanes<W>::D x, double sqrt_twice_mean, double mean,
                    typename prngcore::exact::Lanes<W>::D &count,
                    typename prngcore::exact::Lanes<W>::D &scale_lo,
                    typename prngcore::exact::Lanes<W>::D &scale_hi)
{
    using D = typename prngcore::exact::Lanes<W>::D;
    using I = typename prngcore::exact::Lanes<W>::I;
    using prngcore::exact::select;
    const D t = bounded_tan<W>(x);
    const D a = prngcore::exact::abs(t), reach = a * kTanMargin;
    const D below = a - reach, above = a + reach;
    const D lo = sqrt_twice_mean * (t - reach) + mean;
    const D hi = sqrt_twice_mean * (t + reach) + mean;
    const D floor_hi = floor_of_lanes<W>(hi);
    const I decided = (lo >= 0.0) & (floor_of_lanes<W>(lo) == floor_hi);
    const D zero = {};
    count = select(decided, floor_hi, zero + kUndecided);
    scale_lo = kAcceptScale * (1.0 + below * below);
    scale_hi = kAcceptScale * (1.0 + above * above);
    return hi;
}

// interval_candidates over a block of n candidates not below 0, W lanes at a time.
template <int W>
PRNGCORE_EXACT_INLINE void candidates_array(const double *x, double *count, double *scale_lo,
                                            double *scale_hi, int n, double sqrt_twice_mean,
                                            double mean)
{
    using prngcore::exact::load;
    using prngcore::exact::store;
    using D = typename prngcore::exact::Lanes<W>::D;
    using D1 = prngcore::exact::Lanes<1>::D;
    int i = 0;
    for (; i + W <= n; i += W) {
        D k, lo, hi;
        interval_candidates<W>(load<D>(x + i), sqrt_twice_mean, mean, k, lo, hi);
        store(count + i, k);
        store(scale_lo + i, lo);
        store(scale_hi + i, hi);
    }
    for (; i < n; ++i) {
        D1 k, lo, hi;
        interval_candidates<1>(load<D1>(x + i), sqrt_twice_mean, mean, k, lo, hi);
        store(count + i, k);
        store(scale_lo + i, lo);
        store(scale_hi + i, hi);
    }
}

// lngamma(x) by Lanczos' series, for finite x from kLnGammaTiny up, in two halves around its
// two logarithms so that a block of arguments can take them from the vector kernels:
// lngamma(x) = (x + 1/2) log t - t + log(scaled), t = x + 5.5 and scaled sqrt(2 pi) times the
// series over x.  The same operations on every lane and level, so the same values.
constexpr double kLanczos[6] = {76.18009172947146,  -86.50532032941678,   24.01409824083091,
                                -1.231739572450155, 0.001208650973866179, -5.395239384953e-06};

template <int W>
PRNGCORE_EXACT_INLINE void lanczos_terms(typename prngcore::exact::Lanes<W>::D x,
                                         typename prngcore::exact::Lanes<W>::D &t,
                                         typename prngcore::exact::Lanes<W>::D &scaled)
{
    using D = typename prngcore::exact::Lanes<W>::D;
    D y = x;
    D ser = D{} + 1.000000000190015;
    for (double c : kLanczos) {
        y = y + 1.0;
        ser = ser + c / y;
    }
    t = x + 5.5;
    scaled = 2.5066282746310007 * ser / x;
}

template <int W>
PRNGCORE_EXACT_INLINE void lanczos_array(const double *x, double *t, double *scaled, int n)
{
    using prngcore::exact::load;
    using prngcore::exact::store;
    using D = typename prngcore::exact::Lanes<W>::D;
    using D1 = prngcore::exact::Lanes<1>::D;
    int i = 0;
    for (; i + W <= n; i += W) {
        D ti, si;
        lanczos_terms<W>(load<D>(x + i), ti, si);
        store(t + i, ti);
        store(scaled + i, si);
    }
    for (; i < n; ++i) {
        D1 ti, si;
        lanczos_terms<1>(load<D1>(x + i), ti, si);
        store(t + i, ti);
        store(scaled + i, si);
    }
}

// One level's kernels.
struct PoissonKernels {
    void (*candidates)(const double *x, double *count, double *scale_lo, double *scale_hi, int n,
                       double sqrt_twice_mean, double mean);
    void (*lanczos)(const double *x, double *t, double *scaled, int n);
};

namespace plain {
extern const PoissonKernels poisson_kernels;
}

#if defined(__x86_64__) && !defined(PRNGCORE_PORTABLE)
namespace avx2 {
extern const PoissonKernels poisson_kernels;
}
namespace avx512 {
extern const PoissonKernels poisson_kernels;
}
#endif

}  // namespace prngcore_samplers

#endif  // PRNGCORE_SAMPLERS_POISSON_KERNELS_H
