// Cheng's BB candidates over vectors of W lanes (beta_cheng.h's cheng_accepts, the same
// operations in the same order, on the correctly rounded maths' fast paths); included by one
// source file per instruction-set level (gamma_kernels_plain.cpp, _avx2.cpp, _avx512.cpp).
#ifndef PRNGCORE_SAMPLERS_BETA_LANES_H
#define PRNGCORE_SAMPLERS_BETA_LANES_H

#include "beta_cheng.h"
#include "gamma_lanes.h"

namespace prngcore_samplers {

// m candidates (m a multiple of 8; the caller pads with draws 0.5, 0.5), each of draws u1[j],
// u2[j]: w[j] and accept[j] as cheng_accepts gives them (w unread where not accepted).
template <int W>
[[gnu::always_inline]] inline void cheng_decide_array(const double *u1, const double *u2, int m,
                                                      const ChengShapes &k, double *w,
                                                      int64_t *accept)
{
    using D = typename exact::Lanes<W>::D;
    using I = typename exact::Lanes<W>::I;
    // The candidates the squeeze leaves to the logarithms: index, s, r, w and z.
    int at[kChengMostCandidates];
    double ts[kChengMostCandidates + 8], tr[kChengMostCandidates + 8],
        tw[kChengMostCandidates + 8], tz[kChengMostCandidates + 8];
    int count = 0;
    const I one = I{} + 1;
    for (int j = 0; j < m; j += W) {
        const D a = exact::load<D>(u1 + j), b = exact::load<D>(u2 + j);
        const I valid = (a > 0.0) & (a < 1.0);
        const D zero = {};
        const D x = exact::select(valid, a, zero + 0.5);
        const D v = k.beta * gamma_log_lanes<W>(x / (1.0 - x));
        const D wv = k.p * gamma_exp_lanes<W>(v);
        const D z = (x * x) * b;
        const D r = k.gamma * v - k.log4;
        const D s = (k.p + r) - wv;
        const I squeezed = s + kChengSqueeze >= 5.0 * z;
        exact::store(w + j, wv);
        exact::store(reinterpret_cast<double *>(accept + j), exact::bits<D>(valid & squeezed & one));
        const I tested = valid & ~squeezed;
        for (int l = 0; l < W; ++l) {
            at[count] = j + l;
            ts[count] = s[l];
            tr[count] = r[l];
            tw[count] = wv[l];
            tz[count] = z[l];
            count += static_cast<int>(tested[l] & 1);
        }
    }
    const int padded = (count + W - 1) / W * W;
    for (int i = count; i < padded; ++i) {
        ts[i] = tr[i] = tw[i] = 0.0;
        tz[i] = 1.0;
    }
    for (int i = 0; i < padded; i += W) {
        const D s = exact::load<D>(ts + i), r = exact::load<D>(tr + i);
        const D wv = exact::load<D>(tw + i), z = exact::load<D>(tz + i);
        const D t = gamma_log_lanes<W>(z);
        const I yes = (s > t) | (r + k.alpha * gamma_log_lanes<W>(k.alpha / (k.q + wv)) >= t);
        for (int l = 0; l < W && i + l < count; ++l)
            accept[at[i + l]] = yes[l] & 1;
    }
}

}  // namespace prngcore_samplers

#endif  // PRNGCORE_SAMPLERS_BETA_LANES_H
