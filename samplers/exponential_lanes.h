// Exponential deviates over vectors of W draws, on the correctly rounded log's fast path, its
// accurate path for the lanes that leaves undecided; included by one source file per
// instruction-set level (exponential_plain.cpp, _avx2.cpp, _avx512.cpp), each compiled for its
// level: call those only through the level table.  Everything here is always inlined, so no
// copy compiled for one level can serve another.  Rounding to nearest is the caller's to set.
#ifndef PRNGCORE_SAMPLERS_EXPONENTIAL_LANES_H
#define PRNGCORE_SAMPLERS_EXPONENTIAL_LANES_H

#include <exactmath/internal/accurate.h>
#include <exactmath/internal/lanes.h>
#include <exactmath/internal/log_fast.h>

#include <cstdint>

namespace prngcore_samplers {

namespace exact = prngcore::exact;

// u = (k + 1) 2^-53 for k = x >> 11 < 2^53, without a 64-bit conversion (AVX2 has none): with
// k = h 2^32 + l, the double of 2^31's bits | h is 2^31 + h 2^-21 (h < 2^21) and that of 0.5's
// bits | l is 0.5 + l 2^-53 (l < 2^32).  The differences below, h 2^-21 and (l + 1) 2^-53
// (0.5 - 2^-53 is a double), are exact, each being a double of at most 33 bits, and so is their
// sum, (k + 1) 2^-53 with k + 1 <= 2^53.
constexpr uint64_t kTwoTo31Bits = 0x41e0000000000000;
constexpr uint64_t kHalfBits = 0x3fe0000000000000;
constexpr int kDroppedBits = 11;
constexpr int kLowBits = 32;

template <int W>
[[gnu::always_inline]] inline typename exact::Lanes<W>::D
exponential_point(typename exact::Lanes<W>::U x)
{
    using D = typename exact::Lanes<W>::D;
    const D high = exact::bits<D>((x >> (kDroppedBits + kLowBits)) | kTwoTo31Bits) - 0x1p31;
    const D low = exact::bits<D>(((x >> kDroppedBits) & 0xffffffffu) | kHalfBits) - (0.5 - 0x1p-53);
    return high + low;
}

// N vectors of W draws to their deviates: u in [2^-53, 1] is normal, so the log's fast path
// needs no range test, and |log u| is -log u, log u being at most 0, and +0 at u = 1.
// Reads all its draws before it writes.
template <int W, int N>
[[gnu::always_inline]] inline void exponential_lanes(const uint64_t *draws, double *x)
{
    using D = typename exact::Lanes<W>::D;
    using I = typename exact::Lanes<W>::I;
    using U = typename exact::Lanes<W>::U;
    D u[N], y[N];
    I decided[N];
    for (int k = 0; k < N; ++k) {
        U w;
        __builtin_memcpy(&w, draws + k * W, sizeof w);
        u[k] = exponential_point<W>(w);
    }
    for (int k = 0; k < N; ++k)
        y[k] = exact::log_fast_normal<W>(u[k], decided[k]);
    for (int k = 0; k < N; ++k) {
        if (exact::any_undecided(decided[k])) [[unlikely]] {
            for (int l = 0; l < W; ++l)
                if (!decided[k][l])
                    y[k][l] = exact::accurate_log(u[k][l]);
        }
        exact::store(x + k * W, exact::abs(y[k]));
    }
}

// Three vectors a step on every level: the log's chains are long and its registers few, so the
// scheduled code interleaves them.  Measured on Zen 4, three take about 10% less a value than two
// on AVX2 and AVX-512 and four spill; on the two portable lanes three take 35% less than one.
constexpr int kVectorsAStep = 3;

// n draws to n deviates, the last few through a padded copy.
template <int W>
[[gnu::always_inline]] inline void exponential_array(const uint64_t *draws, double *x, long n)
{
    constexpr int kStep = kVectorsAStep * W;
    long i = 0;
    for (; i + kStep <= n; i += kStep)
        exponential_lanes<W, kVectorsAStep>(draws + i, x + i);
    for (; i + W <= n; i += W)
        exponential_lanes<W, 1>(draws + i, x + i);
    if (i < n) {
        uint64_t in[W];
        double out[W];
        for (int l = 0; l < W; ++l)
            in[l] = i + l < n ? draws[i + l] : 0;
        exponential_lanes<W, 1>(in, out);
        for (int l = 0; i + l < n; ++l)
            x[i + l] = out[l];
    }
}

}  // namespace prngcore_samplers

#endif  // PRNGCORE_SAMPLERS_EXPONENTIAL_LANES_H
