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

// G vectors of W pairs side by side, the radius draws at u_draws + g W and the angle draws at
// v_draws + g W, into c_values[g] (the cosines' values) and s_values[g] (the sines'): their fast
// paths are independent chains, which the processor overlaps when they stand in one stretch of
// code.
template <int W, int G = 1>
[[gnu::always_inline]] inline void box_muller_values(const double *u_draws, const double *v_draws,
                                                     typename exact::Lanes<W>::D (&c_values)[G],
                                                     typename exact::Lanes<W>::D (&s_values)[G])
{
    using D = typename exact::Lanes<W>::D;
    using I = typename exact::Lanes<W>::I;
    D u[G], angle[G], log_u[G], s[G], c[G];
    I log_decided[G], trig_decided[G];
    I all_decided = ~I{};
    for (int g = 0; g < G; ++g) {
        const D drawn = exact::load<D>(u_draws + g * W);
        u[g] = exact::select(drawn == 0.0, drawn + kSmallestRadiusDraw, drawn);
        angle[g] = exact::load<D>(v_draws + g * W) * kTwoPi;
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
        c_values[g] = radius * c[g];
        s_values[g] = radius * s[g];
    }
}

template <int W, int G = 1>
[[gnu::always_inline]] inline void box_muller_lanes(double *x, double *y)
{
    typename exact::Lanes<W>::D c[G], s[G];
    box_muller_values<W, G>(x, y, c, s);
    for (int g = 0; g < G; ++g) {
        exact::store(x + g * W, c[g]);
        exact::store(y + g * W, s[g]);
    }
}

// The same W pairs written interleaved, c[0], s[0], c[1], s[1], ... into out[0, 2W).
template <int W>
[[gnu::always_inline]] inline void box_muller_lanes_interleaved(const double *u_draws,
                                                                const double *v_draws, double *out)
{
    typename exact::Lanes<W>::D cv[1], sv[1];
    box_muller_values<W>(u_draws, v_draws, cv, sv);
    const auto c = cv[0], s = sv[0];
    if constexpr (W == 2) {
        exact::store(out, __builtin_shufflevector(c, s, 0, 2));
        exact::store(out + 2, __builtin_shufflevector(c, s, 1, 3));
    } else if constexpr (W == 4) {
        exact::store(out, __builtin_shufflevector(c, s, 0, 4, 1, 5));
        exact::store(out + 4, __builtin_shufflevector(c, s, 2, 6, 3, 7));
    } else {
        static_assert(W == 8);
        exact::store(out, __builtin_shufflevector(c, s, 0, 8, 1, 9, 2, 10, 3, 11));
        exact::store(out + 8, __builtin_shufflevector(c, s, 4, 12, 5, 13, 6, 14, 7, 15));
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

// n pairs from the radius draws in u and the angle draws in v, interleaved into out[0, 2n).
template <int W>
[[gnu::always_inline]] inline void box_muller_interleaved(const double *u, const double *v,
                                                          double *out, long n)
{
    long i = 0;
    for (; i + W <= n; i += W)
        box_muller_lanes_interleaved<W>(u + i, v + i, out + 2 * i);
    if (i < n) {
        double pu[W], pv[W], po[2 * W];
        for (int l = 0; l < W; ++l) {
            pu[l] = i + l < n ? u[i + l] : 1.0;
            pv[l] = i + l < n ? v[i + l] : 0.0;
        }
        box_muller_lanes_interleaved<W>(pu, pv, po);
        for (long l = 0; l < 2 * (n - i); ++l)
            out[2 * i + l] = po[l];
    }
}

}  // namespace prngcore_samplers

#endif  // PRNGCORE_SAMPLERS_BOX_MULLER_H
