// The gamma candidates' block kernel over vectors of W lanes, written once on the correctly
// rounded maths' fast paths; included by one source file per instruction-set level
// (gamma_kernels_plain.cpp, _avx2.cpp, _avx512.cpp): call those only through the level table.
#ifndef PRNGCORE_SAMPLERS_GAMMA_LANES_H
#define PRNGCORE_SAMPLERS_GAMMA_LANES_H

#include "box_muller.h"
#include "gamma_kernels.h"

#include <exactmath/internal/exp_fast.h>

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

// exp x on W lanes, correctly rounded: the fast path, and prngcore_exp for the lanes it leaves
// undecided (beyond |x| = 708, NaN, the rare hard cases).
template <int W>
[[gnu::always_inline]] inline typename exact::Lanes<W>::D gamma_exp_lanes(
    typename exact::Lanes<W>::D x)
{
    typename exact::Lanes<W>::I decided;
    typename exact::Lanes<W>::D y = exact::exp_fast<W>(x, decided);
    if (exact::any_undecided(decided)) [[unlikely]]
        for (int l = 0; l < W; ++l)
            if (!decided[l])
                y[l] = prngcore_exp(x[l]);
    return y;
}

// W candidates from r + j, t + j, u + j: see GammaKernels::decide.  The squeeze decides about
// nine in ten; for the rest (tested[k m + j] = 1) dv and v3 keep v, and the caller takes the
// logarithms' test over all of them at once.
template <int W>
[[gnu::always_inline]] inline void gamma_squeeze_lanes(const double *r, const double *t,
                                                       const double *u, const double *w, int j,
                                                       int m, const double *a,
                                                       const double *d, const double *c,
                                                       int kinds, double *dv, double *v3,
                                                       double *x2_out, int64_t *accept,
                                                       int64_t *tested, double *sine)
{
    using D = typename exact::Lanes<W>::D;
    using I = typename exact::Lanes<W>::I;
    D x;
    if (sine != nullptr) {
        D cv[1], sv[1];
        box_muller_values<W>(r + j, t + j, cv, sv);
        x = cv[0];
        exact::store(sine + j, sv[0]);
    } else {
        // The cosine alone: correctly rounded, so the value box_muller_values gives.
        const D drawn = exact::load<D>(r + j);
        const D radius_draw = exact::select(drawn == 0.0, drawn + kSmallestRadiusDraw, drawn);
        const D angle = exact::load<D>(t + j) * kTwoPi;
        I log_decided;
        D log_r = exact::log_fast_normal<W>(radius_draw, log_decided);
        const exact::SinCosParts<W> p = exact::sincos_parts<W, exact::Pair::cos, true>(angle);
        I cos_decided = p.in_range;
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
    const D x2 = x * x;
    const I squeezed = uu < 1.0 - 0.0331 * (x2 * x2);
    exact::store(x2_out + j, x2);
    const I one = I{} + 1;
    D log_w = {};
    if (w != nullptr)
        log_w = gamma_log_lanes<W>(exact::load<D>(w + j));
    for (int k = 0; k < kinds; ++k) {
        const D tt = 1.0 + c[k] * x;
        const I positive = tt > 0.0;
        const D v = tt * tt * tt;
        exact::store(v3 + k * m + j, v);
        D value = d[k] * v;
        if (a[k] < 1.0)
            value = value * gamma_exp_lanes<W>(log_w / a[k]);
        exact::store(dv + k * m + j, value);
        exact::store(reinterpret_cast<double *>(accept + k * m + j),
                     exact::bits<D>(positive & squeezed & one));
        exact::store(reinterpret_cast<double *>(tested + k * m + j),
                     exact::bits<D>(positive & ~squeezed & one));
    }
}

// log x over n values, W lanes at a time, correctly rounded.
template <int W>
[[gnu::always_inline]] inline void gamma_log_array(double *x, int n)
{
    using D = typename exact::Lanes<W>::D;
    for (int i = 0; i < n; i += W)
        exact::store(x + i, gamma_log_lanes<W>(exact::load<D>(x + i)));
}

// m candidates (m a multiple of 8: the lanes past the caller's hold draws of 1, 0, 0 and their
// results are not read).
template <int W>
[[gnu::always_inline]] inline void gamma_decide_array(const double *r, const double *t,
                                                      const double *u, const double *w, int m,
                                                      const double *a, const double *d,
                                                      const double *c, int kinds, double *dv,
                                                      int64_t *accept, double *sine)
{
    constexpr int kMost = 2 * kGammaMostCandidates;
    double v3[kMost], x2[kMost / 2], lu[kMost + 8], lv[kMost + 8];
    int64_t tested[kMost];
    int at[kMost];
    for (int j = 0; j < m; j += W)
        gamma_squeeze_lanes<W>(r, t, u, w, j, m, a, d, c, kinds, dv, v3, x2, accept, tested,
                               sine);
    int q = 0;
    for (int k = 0; k < kinds; ++k)
        for (int j = 0; j < m; ++j) {
            at[q] = k * m + j;
            // A u of 0 enters its log as the smallest positive draw.
            lu[q] = u[j] == 0.0 ? 0x1.0000000000001p-53 : u[j];
            lv[q] = v3[k * m + j];
            q += static_cast<int>(tested[k * m + j]);
        }
    if (q == 0)
        return;
    const int qp = (q + W - 1) / W * W;
    for (int i = q; i < qp; ++i)
        lu[i] = lv[i] = 1.0;
    gamma_log_array<W>(lu, qp);
    gamma_log_array<W>(lv, qp);
    for (int i = 0; i < q; ++i) {
        const int jk = at[i];
        const int k = jk >= m ? 1 : 0;
        const double v = v3[jk];
        accept[jk] = lu[i] < 0.5 * x2[jk - k * m] + d[k] * (1.0 - v + lv[i]);
    }
}

}  // namespace prngcore_samplers

#endif  // PRNGCORE_SAMPLERS_GAMMA_LANES_H
