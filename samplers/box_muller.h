// Box-Muller over vectors of W pairs, written once on the correctly rounded maths' fast paths;
// included by one source file per instruction-set level (normal_plain.cpp, _avx2.cpp,
// _avx512.cpp), each compiled for its level: call those only through the level table.
// Everything here is always inlined, so no copy compiled for one level can serve another.
#ifndef PRNGCORE_SAMPLERS_BOX_MULLER_H
#define PRNGCORE_SAMPLERS_BOX_MULLER_H

#include <exactmath/internal/accurate.h>
#include <exactmath/internal/lanes.h>
#include <exactmath/internal/log_fast.h>
#include <exactmath/internal/trig_fast.h>

namespace prngcore_samplers {

namespace exact = prngcore::exact;

// Box-Muller on W pairs in place: the radius draws u in x and the angle draws v in y become
// sqrt(-2 log u) cos(2 pi v) and sqrt(-2 log u) sin(2 pi v), by the fast paths of the correctly
// rounded log, sin and cos, and their accurate paths for the lanes those leave undecided.
constexpr double kTwoPi = 6.283185307179586;

// A radius draw of exactly 0 (one pair in 2^53) would give an infinite radius, and a NaN beside
// a zero sine: it is taken as the smallest positive draw, 2^-53 (1 + 2^-52), whose radius is
// about 8.57, so that every normal is finite.  No other draw changes.
constexpr double kSmallestRadiusDraw = 0x1.0000000000001p-53;

// G vectors of W pairs side by side, at x + g W and y + g W: their fast paths are independent
// chains, which the processor overlaps when they stand in one stretch of code.
template <int W, int G = 1>
[[gnu::always_inline]] inline void box_muller_lanes(double *x, double *y)
{
    using D = typename exact::Lanes<W>::D;
    using I = typename exact::Lanes<W>::I;
    D u[G], angle[G], log_u[G], s[G], c[G];
    I log_decided[G], trig_decided[G];
    I all_decided = ~I{};
    for (int g = 0; g < G; ++g) {
        const D drawn = exact::load<D>(x + g * W);
        u[g] = exact::select(drawn == 0.0, drawn + kSmallestRadiusDraw, drawn);
        angle[g] = exact::load<D>(y + g * W) * kTwoPi;
        // u is in [2^-53, 1], a positive normal, and the angle +0 or in [2^-53 2 pi, 2 pi]: the
        // paths' own range checks would pass every lane.
        log_u[g] = exact::log_fast_normal<W>(u[g], log_decided[g]);
        exact::sincos_fast_in_range<W>(angle[g], s[g], c[g], trig_decided[g]);
        all_decided &= log_decided[g] & trig_decided[g];
    }
    if (exact::any_undecided(all_decided)) [[unlikely]] {
        for (int g = 0; g < G; ++g)
            for (int l = 0; l < W; ++l) {
                if (!log_decided[g][l])
                    log_u[g][l] = exact::accurate_log(u[g][l]);
                if (!trig_decided[g][l]) {
                    s[g][l] = exact::accurate_sin(angle[g][l]);
                    c[g][l] = exact::accurate_cos(angle[g][l]);
                }
            }
    }
    for (int g = 0; g < G; ++g) {
        const D radius = exact::square_root(log_u[g] * -2.0);
        exact::store(x + g * W, radius * c[g]);
        exact::store(y + g * W, radius * s[g]);
    }
}

// G groups of W pairs a step: two help where the vectors are narrow (the plain level), not where
// they fill the registers (AVX-512).
template <int W, int G = 1>
[[gnu::always_inline]] inline void box_muller_array(double *x, double *y, long n)
{
    long i = 0;
    if constexpr (G > 1)
        for (; i + G * W <= n; i += G * W)
            box_muller_lanes<W, G>(x + i, y + i);
    for (; i + W <= n; i += W)
        box_muller_lanes<W>(x + i, y + i);
    if (i < n) {
        double px[W], py[W];
        for (int l = 0; l < W; ++l) {
            px[l] = i + l < n ? x[i + l] : 1.0;
            py[l] = i + l < n ? y[i + l] : 0.0;
        }
        box_muller_lanes<W>(px, py);
        for (int l = 0; i + l < n; ++l) {
            x[i + l] = px[l];
            y[i + l] = py[l];
        }
    }
}

}  // namespace prngcore_samplers

#endif  // PRNGCORE_SAMPLERS_BOX_MULLER_H
