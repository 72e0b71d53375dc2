// The loop of BinomialKernels::candidates in lanes of N doubles (GCC's vector types; the floor a
// level's instruction), included by the binomial_kernels_*.cpp files alone, each with its N.
#ifndef PRNGCORE_SAMPLERS_BINOMIAL_LANES_H
#define PRNGCORE_SAMPLERS_BINOMIAL_LANES_H

#include "binomial_kernels.h"

#include <cstdint>
#include <cstring>

#if defined(__AVX2__) || defined(__AVX512F__)
#include <immintrin.h>
#endif

// Internal to each level's file (no inline function shared between levels' objects).
namespace prngcore_samplers::binomial_lanes {
namespace {

template <int N>
struct Lanes {
    typedef double D __attribute__((vector_size(8 * N)));
    typedef uint64_t U __attribute__((vector_size(8 * N)));
    typedef int64_t I __attribute__((vector_size(8 * N)));
};

// floor, exactly, lane by lane: the level's rounding instruction, or the scalar floor.
template <class D>
D floor_of(D x)
{
#if defined(__AVX512F__)
    if constexpr (sizeof(D) == 64)
        return reinterpret_cast<D>(_mm512_mask_roundscale_pd(reinterpret_cast<__m512d>(x), 0xFF, reinterpret_cast<__m512d>(x), 0x09));
#endif
#if defined(__AVX2__)
    if constexpr (sizeof(D) == 32)
        return reinterpret_cast<D>(_mm256_round_pd(reinterpret_cast<__m256d>(x), 0x09));
#endif
    D r;
    for (unsigned i = 0; i < sizeof(D) / 8; ++i)
        r[i] = __builtin_floor(x[i]);
    return r;
}

// (x >> 11) 2^-53 exactly, from the two halves of x >> 11 (each below 2^32, made exact doubles
// by the 2^52 bias), as no level before AVX-512DQ converts 64-bit integers in lanes.
template <int N>
typename Lanes<N>::D unit_of(typename Lanes<N>::U x)
{
    using D = typename Lanes<N>::D;
    using U = typename Lanes<N>::U;
    const U y = x >> 11;
    const U bias = U{} + 0x4330000000000000u;
    const D lo = reinterpret_cast<D>((y & 0xFFFFFFFFu) | bias) - 0x1p52;
    const D hi = reinterpret_cast<D>((y >> 32) | bias) - 0x1p52;
    return (hi * 0x1p32 + lo) * 0x1p-53;
}

template <int N>
void candidates(const BtrdConstants &s, const uint64_t *w, int count, double *v_out,
                double *kt_out, double *kc_out, double *vt_out)
{
    using D = typename Lanes<N>::D;
    using U = typename Lanes<N>::U;
    const D inv_vr = D{} + s.inv_vr, vr = D{} + s.vr, a = D{} + s.a, a2 = D{} + s.a2,
            b = D{} + s.b, c = D{} + s.c, alpha = D{} + s.alpha, half = D{} + 0.5;
    const U abs_mask = U{} + 0x7FFFFFFFFFFFFFFFu, sign = U{} + 0x8000000000000000u;
    auto fabs_of = [&](D x) { return reinterpret_cast<D>(reinterpret_cast<U>(x) & abs_mask); };
    for (int j = 0; j < count; j += N) {
        U x1, x2;
        std::memcpy(&x1, w + j, sizeof x1);
        std::memcpy(&x2, w + j + 1, sizeof x2);
        const D v = unit_of<N>(x1), u2 = unit_of<N>(x2);
        // the triangle (btrd's step 1)
        const D ut = v * inv_vr - 0.43;
        const D kt = floor_of((a2 / (half - fabs_of(ut)) + b) * ut + c);
        // binomial::candidate, both of its cases computed and one taken: big (v >= vr) takes
        // u = u2 - 1/2 and v; else u = (t < 0 ? -1/2 : 1/2) - t (t = v / vr - 0.93, never -0
        // in round to nearest, so the sign bit of t gives the sign) and u2 vr.
        const D t = v * inv_vr - 0.93;
        const U big = reinterpret_cast<U>(v >= vr);
        const D ua = u2 - 0.5;
        const D ub = reinterpret_cast<D>(reinterpret_cast<U>(half) | (reinterpret_cast<U>(t) & sign)) - t;
        const D u = reinterpret_cast<D>((reinterpret_cast<U>(ua) & big) | (reinterpret_cast<U>(ub) & ~big));
        const D vb = u2 * vr;
        const D vv = reinterpret_cast<D>((reinterpret_cast<U>(v) & big) | (reinterpret_cast<U>(vb) & ~big));
        const D us = half - fabs_of(u);
        const D kc = floor_of((a2 / us + b) * u + c);
        const D us2 = us * us;
        const D vt = (vv * alpha) * us2 / (a + b * us2);
        std::memcpy(v_out + j, &v, sizeof v);
        std::memcpy(kt_out + j, &kt, sizeof kt);
        std::memcpy(kc_out + j, &kc, sizeof kc);
        std::memcpy(vt_out + j, &vt, sizeof vt);
    }
}

}  // namespace
}  // namespace prngcore_samplers::binomial_lanes

#endif  // PRNGCORE_SAMPLERS_BINOMIAL_LANES_H
