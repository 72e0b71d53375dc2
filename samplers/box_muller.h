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

template <int W>
[[gnu::always_inline]] inline void box_muller_lanes(double *x, double *y)
{
    using D = typename exact::Lanes<W>::D;
    using I = typename exact::Lanes<W>::I;
    const D drawn = exact::load<D>(x);
    const D u = exact::select(drawn == 0.0, drawn + kSmallestRadiusDraw, drawn);
    const D angle = exact::load<D>(y) * kTwoPi;
    I log_decided, trig_decided;
    // u is in [2^-53, 1], a positive normal, and the angle +0 or in [2^-53 2 pi, 2 pi]: the
    // paths' own range checks would pass every lane.
    D log_u = exact::log_fast_normal<W>(u, log_decided);
    D s, c;
    exact::sincos_fast_in_range<W>(angle, s, c, trig_decided);
    if (exact::any_undecided(log_decided & trig_decided)) [[unlikely]] {
        for (int l = 0; l < W; ++l) {
            if (!log_decided[l])
                log_u[l] = exact::accurate_log(u[l]);
            if (!trig_decided[l]) {
                s[l] = exact::accurate_sin(angle[l]);
                c[l] = exact::accurate_cos(angle[l]);
            }
        }
    }
    const D radius = exact::square_root(log_u * -2.0);
    exact::store(x, radius * c);
    exact::store(y, radius * s);
}

template <int W>
[[gnu::always_inline]] inline void box_muller_array(double *x, double *y, long n)
{
    long i = 0;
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
