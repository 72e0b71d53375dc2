// Standard normal pairs by the Box-Muller method over the core's pair fill, with the correctly
// rounded log, sin and cos in one vector kernel per level (normal_levels.h), chosen through the
// core's level table, and one pair in scalar code; and the same pairs interleaved, the table's
// standard normals.  Each value is a function of its own two draws, so computing them a vector
// at a time changes none.  No Python; no state of its own.
#include <prngcore/samplers.h>

#include "internal/fill.h"
#include "normal_levels.h"

#include <exactmath/internal/round_to_nearest.h>
#include <prngcore/internal/levels.h>
#include <prngcore/internal/mt64_scalar.h>
#include <prngcore/prngcore.h>

#include <algorithm>
#include <cstdint>

#if defined(__FAST_MATH__)
#error "the samplers must be built without -ffast-math: their values are part of their interface"
#endif
#if defined(__i386__) && !defined(__SSE2_MATH__)
#error "the samplers on 32-bit x86 need -msse2 -mfpmath=sse: x87 arithmetic rounds twice"
#endif

namespace prngcore_samplers {
namespace {

using BoxMullerKernel = void (*)(double *x, double *y, long n);

BoxMullerKernel box_muller_kernel(int level)
{
    return prngcore::detail::with_level(level, [](auto l) -> BoxMullerKernel {
#if defined(PRNGCORE_X86_SIMD)
        if constexpr (decltype(l)::value >= PRNGCORE_LEVEL_AVX512)
            return avx512::box_muller_n;
        else if constexpr (decltype(l)::value >= PRNGCORE_LEVEL_AVX2)
            return avx2::box_muller_n;
#endif
        (void)l;
        return plain::box_muller_n;
    });
}

using BoxMullerOne = void (*)(double *x, double *y);

// One pair: with FMA from the AVX2 level up, as the correctly rounded functions' one-value forms.
BoxMullerOne box_muller_one()
{
    return prngcore::detail::with_level(prngcore::detail::kBestLevel, [](auto l) -> BoxMullerOne {
#if defined(PRNGCORE_X86_SIMD)
        if constexpr (decltype(l)::value >= PRNGCORE_LEVEL_AVX2)
            return avx2::box_muller_1;
#endif
        (void)l;
        return plain::box_muller_1;
    });
}

using InterleavedKernel = void (*)(const double *u, const double *v, double *out, long n);

InterleavedKernel interleaved_kernel(int level)
{
    return prngcore::detail::with_level(level, [](auto l) -> InterleavedKernel {
#if defined(PRNGCORE_X86_SIMD)
        if constexpr (decltype(l)::value >= PRNGCORE_LEVEL_AVX512)
            return avx512::box_muller_interleaved_n;
        else if constexpr (decltype(l)::value >= PRNGCORE_LEVEL_AVX2)
            return avx2::box_muller_interleaved_n;
#endif
        (void)l;
        return plain::box_muller_interleaved_n;
    });
}

}  // namespace
}  // namespace prngcore_samplers

// The pairs' draws 1024 at a time into two buffers (16 KB) that stay in the first-level cache, and
// Box-Muller from them straight into x, interleaved: no pass more than the pairs' own fill.
void prngcore::table::bases::standard_normal_at(int level, uint64_t *mt, int *mti, double *x, long n)
{
    prngcore::exact::RoundToNearest nearest;
    const auto kernel = prngcore_samplers::interleaved_kernel(level);
    constexpr long kPairs = 1024;
    double u[kPairs], v[kPairs];
    const long pairs = n / 2 + n % 2;
    for (long done = 0; done < pairs;) {
        const long k = std::min(kPairs, pairs - done);
        genrand64_real1n_pairs_at(level, mt, mti, u, v, k);
        if (done + k == pairs && n % 2 != 0) {
            // The last pair of an odd n gives its x alone.
            kernel(u, v, x + 2 * done, k - 1);
            double last[2];
            kernel(u + k - 1, v + k - 1, last, 1);
            x[n - 1] = last[0];
        } else {
            kernel(u, v, x + 2 * done, k);
        }
        done += k;
    }
}

// Pairs from draws 2i and 2i + 1: one at a time in scalar code for a few (a C++ distribution's
// one pair), else their real1 values a block at a time through the level's kernel.
void prngcore::table::bases::standard_normal_of(const uint64_t *draws, double *x, long n)
{
    using prngcore::detail::real1_of;
    const long pairs = n / 2 + n % 2;
    constexpr long kFew = 8;
    if (pairs <= kFew) {
        const auto one = prngcore_samplers::box_muller_one();
        for (long i = 0; i < pairs; ++i) {
            double u = real1_of(draws[2 * i]);
            double v = real1_of(draws[2 * i + 1]);
            one(&u, &v);
            x[2 * i] = u;
            if (2 * i + 1 < n)
                x[2 * i + 1] = v;
        }
        return;
    }
    const auto kernel = prngcore_samplers::interleaved_kernel(prngcore::detail::kBestLevel);
    constexpr long kPairs = 1024;
    double u[kPairs], v[kPairs];
    for (long done = 0; done < pairs;) {
        const long k = std::min(kPairs, pairs - done);
        for (long i = 0; i < k; ++i) {
            u[i] = real1_of(draws[2 * (done + i)]);
            v[i] = real1_of(draws[2 * (done + i) + 1]);
        }
        if (done + k == pairs && n % 2 != 0) {
            kernel(u, v, x + 2 * done, k - 1);
            double last[2];
            kernel(u + k - 1, v + k - 1, last, 1);
            x[n - 1] = last[0];
        } else {
            kernel(u, v, x + 2 * done, k);
        }
        done += k;
    }
}

extern "C" {

void prngcore_normal_pairs_at(int level, uint64_t *mt, int *mti, double *x, double *y, long n)
{
    prngcore::exact::RoundToNearest nearest;
    // The radius draws (2i) land in x and the angle draws (2i + 1) in y.
    genrand64_real1n_pairs_at(level, mt, mti, x, y, n);
    prngcore_samplers::box_muller_kernel(level)(x, y, n);
}

// One lane of the same Box-Muller steps: every step of a lane is the same IEEE operation at
// every width, so the bits are the vector kernels'.  The scale is normal_distribution's:
// prngcore_normal's loc + scale z, or z itself (-0 kept) for the standard form.
void prngcore_normal_pair(uint64_t *mt, int *mti, double mean, double stddev, double *x,
                          double *y)
{
    prngcore::exact::RoundToNearest nearest;
    double u = genrand64_real1(mt, mti);
    double v = genrand64_real1(mt, mti);
    prngcore_samplers::box_muller_one()(&u, &v);
    const bool standard = mean == 0 && stddev == 1;
    *x = standard ? u : mean + stddev * u;
    *y = standard ? v : mean + stddev * v;
}

void prngcore_normal_pairs(uint64_t *mt, int *mti, double *x, double *y, long n)
{
    prngcore_normal_pairs_at(prngcore::detail::kBestLevel, mt, mti, x, y, n);
}

}  // extern "C"
