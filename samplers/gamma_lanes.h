// The gamma candidates' block kernel over vectors of W lanes, written once on the correctly
// rounded maths' fast paths; included by one source file per instruction-set level
// (gamma_kernels_plain.cpp, _avx2.cpp, _avx512.cpp): call those only through the level table.
#ifndef PRNGCORE_SAMPLERS_GAMMA_LANES_H
#define PRNGCORE_SAMPLERS_GAMMA_LANES_H

#include "box_muller.h"
#include "gamma_kernels.h"

#include <prngcore/exact_math.h>

namespace prngcore_samplers {

// log x on W lanes, correctly rounded: the fast path, and prngcore_log for the lanes it leaves
// undecided (0, subnormals, the rare hard cases).
template <int W>
[[gnu::always_inline]] inline typename exact::Lanes<W>::D gamma_log_lanes(
    typename exact::Lanes<W>::D x)
{
    typename exact::Lanes<W>::I decided;
    typename exact::Lanes<W>::D y = exact::log_fast<W>(x, decided);
    if (exact::any_undecided(decided)) [[unlikely]]
        for (int l = 0; l < W; ++l)
            if (!decided[l])
                y[l] = prngcore_log(x[l]);
    return y;
}

// W candidates from r + j, t + j, u + j: see GammaKernels::decide.
template <int W>
[[gnu::always_inline]] inline void gamma_decide_lanes(const double *r, const double *t,
                                                      const double *u, int j, int m,
                                                      const double *d, const double *c, int kinds,
                                                      double *dv, int64_t *accept, double *sine)
{
    using D = typename exact::Lanes<W>::D;
    using I = typename exact::Lanes<W>::I;
    D x, y;
    if (sine != nullptr) {
        D cv[1], sv[1];
        box_muller_values<W>(r + j, t + j, cv, sv);
        x = cv[0];
        y = sv[0];
        exact::store(sine + j, y);
    } else {
        // The cosine alone: correctly rounded, so the value box_muller_values gives.
        const D drawn = exact::load<D>(r + j);
        const D radius_draw = exact::select(drawn == 0.0, drawn + kSmallestRadiusDraw, drawn);
        const D angle = exact::load<D>(t + j) * kTwoPi;
        I log_decided, cos_decided;
        D log_r = exact::log_fast_normal<W>(radius_draw, log_decided);
        const exact::SinCosParts<W> p = exact::sincos_parts<W, exact::Pair::cos, true>(angle);
        cos_decided = p.in_range;
        D cs = exact::round_checked(p.cos_hi, p.cos_lo, p.cos_err, cos_decided);
        if (exact::any_undecided(log_decided & cos_decided)) [[unlikely]]
            for (int l = 0; l < W; ++l) {
                if (!log_decided[l])
                    log_r[l] = exact::accurate_log(radius_draw[l]);
                if (!cos_decided[l])
                    cs[l] = exact::accurate_cos(angle[l]);
            }
        x = exact::square_root(log_r * -2.0) * cs;
    }
    const D uu = exact::load<D>(u + j);
    const D zero = {};
    const D x2 = x * x;
    const I squeezed = uu < 1.0 - 0.0331 * (x2 * x2);
    // A u of 0 enters its log as the smallest positive draw.
    const D u_pos = exact::select(uu == 0.0, zero + 0x1.0000000000001p-53, uu);
    D log_u = zero;
    bool have_log_u = false;
    for (int k = 0; k < kinds; ++k) {
        const D tt = 1.0 + c[k] * x;
        const I positive = tt > 0.0;
        const D v = tt * tt * tt;
        const D dvk = d[k] * v;
        I ok = positive & squeezed;
        const I tested = positive & ~squeezed;
        if (exact::any_undecided(~tested)) {
            if (!have_log_u) {
                log_u = gamma_log_lanes<W>(u_pos);
                have_log_u = true;
            }
            // v of a rejected lane: a harmless 1 keeps its log quiet.
            const D log_v = gamma_log_lanes<W>(exact::select(positive, v, zero + 1.0));
            ok |= tested & (log_u < 0.5 * x2 + d[k] * (1.0 - v + log_v));
        }
        exact::store(dv + k * m + j, dvk);
        for (int l = 0; l < W; ++l)
            accept[k * m + j + l] = ok[l] != 0;
    }
}

// m candidates, W lanes at a time; the arrays hold at least m rounded up to W (the lanes past m
// hold draws of 1, 0, 0 and their results are not read).
template <int W>
[[gnu::always_inline]] inline void gamma_decide_array(const double *r, const double *t,
                                                      const double *u, int m, const double *d,
                                                      const double *c, int kinds, double *dv,
                                                      int64_t *accept, double *sine)
{
    for (int j = 0; j < m; j += W)
        gamma_decide_lanes<W>(r, t, u, j, m, d, c, kinds, dv, accept, sine);
}

}  // namespace prngcore_samplers

#endif  // PRNGCORE_SAMPLERS_GAMMA_LANES_H
