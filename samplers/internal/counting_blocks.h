// The counting laws' fills of scalar parameters by blocks: the draws are looked at ahead
// (WordsAhead), a block of candidates is computed with the array forms of the correctly rounded
// functions, and only the draws of the candidates used are taken, so that the values, draws and
// final state are those of n single values (internal/counting.h).  Never installed.
#ifndef PRNGCORE_SAMPLERS_INTERNAL_COUNTING_BLOCKS_H
#define PRNGCORE_SAMPLERS_INTERNAL_COUNTING_BLOCKS_H

#include "counting.h"
#include "draws_ahead.h"

#include <algorithm>

namespace prngcore::counting {

inline constexpr int kCandidates = 160;  // at least half a tempered block of draws

// Zipf: two draws a candidate, the formulas of zipf_value operation for operation.
template <class Out>
void zipf_fill_blocks(uint64_t *mt, int *mti, const Zipf &z, Out *x, long n)
{
    prngcore_samplers::WordsAhead src(mt, mti, 3 * n);
    double e[kCandidates], xs[kCandidates], t[kCandidates], v[kCandidates];
    for (long i = 0; i < n;) {
        const uint64_t *u;
        const int nc = std::min(src.ahead(u) / 2, kCandidates);
        if (nc == 0) {  // one draw left in the block: this value one draw at a time
            x[i++] = static_cast<Out>(zipf_value(z, src));
            continue;
        }
        for (int j = 0; j < nc; ++j) {
            e[j] = -(unit(u[2 * j]) * z.span);
            v[j] = unit(u[2 * j + 1]);
        }
        prngcore_log1p_n(e, e, nc);
        for (int j = 0; j < nc; ++j)
            e[j] = -e[j] / z.c;
        prngcore_exp_n(e, xs, nc);
        for (int j = 0; j < nc; ++j) {
            xs[j] = __builtin_floor(xs[j]);
            t[j] = 1.0 / xs[j];
        }
        prngcore_log1p_n(t, t, nc);
        for (int j = 0; j < nc; ++j)
            t[j] = -z.c * t[j];
        prngcore_expm1_n(t, t, nc);
        int j = 0;
        while (j < nc && i < n) {
            if (xs[j] < 0x1p63 && v[j] * xs[j] * -t[j] <= z.accept)
                x[i++] = static_cast<Out>(xs[j]);
            ++j;
        }
        src.skip(2 * j);
    }
}

// Hypergeometric by the ratio of uniforms: two draws a candidate, as hypergeometric_value; the
// logarithms only for the candidates far from the mode, gathered.
template <class Out>
void hypergeometric_fill_blocks(uint64_t *mt, int *mti, const Hypergeometric &h, Out *x, long n)
{
    prngcore_samplers::WordsAhead src(mt, mti, 3 * n);
    const double top = static_cast<double>(h.hi) + 1.0;
    double u_of[kCandidates], lu[kCandidates], d[kCandidates], y[4][kCandidates];
    int64_t k_of[kCandidates];
    double series[kCandidates];
    bool small[kCandidates];
    int far_at[kCandidates];  // candidate j's place among the far ones, -1 near, -2 outside
    // Wide laws, where few candidates are near the mode: every candidate's logarithms, in a
    // straight loop (the near ones still take the product's test).
    const bool wide = h.s > 8.0 * kProductSteps;
    for (long i = 0; i < n;) {
        const uint64_t *u;
        const int nc = std::min(src.ahead(u) / 2, kCandidates);
        if (nc == 0) {
            x[i++] = static_cast<Out>(hypergeometric_value(h, src));
            continue;
        }
        int nf = 0;
        for (int j = 0; j < nc; ++j) {
            const double uu = 1.0 - unit(u[2 * j]);
            const double vv = unit(u[2 * j + 1]) - 0.5;
            const double xx = h.a + h.s * vv / uu;
            u_of[j] = uu;
            far_at[j] = -2;
            if (!(xx >= 0.0 && xx < top))
                continue;
            k_of[j] = static_cast<int64_t>(xx);
            far_at[j] = -1;
            if (!wide && near_mode(h, k_of[j]))
                continue;
            far_at[j] = nf;
            d[nf] = static_cast<double>(k_of[j] - h.mode);
            lu[nf] = uu;
            double yj[4];
            hypergeometric_log1p_args(h, d[nf], yj);
            for (int q = 0; q < 4; ++q)
                y[q][nf] = yj[q];
            ++nf;
        }
        if (nf > 0) {
            prngcore_log_n(lu, lu, nf);
            // log1p_step: the array log1p, then the series where |y| <= 2^-8.
            for (int q = 0; q < 4; ++q) {
                int large = 0;
                for (int f = 0; f < nf; ++f) {
                    series[f] = log1p_series(y[q][f]);
                    small[f] = log1p_by_series(y[q][f]);
                    large += !small[f];
                }
                if (large > 0)
                    prngcore_log1p_n(y[q], y[q], nf);
                for (int f = 0; f < nf; ++f)
                    y[q][f] = small[f] ? series[f] : y[q][f];
            }
        }
        int j = 0;
        while (j < nc && i < n) {
            const int f = far_at[j];
            if (f != -2) {
                bool taken;
                if (f == -1 || near_mode(h, k_of[j])) {
                    taken = u_of[j] * u_of[j] <= hypergeometric_ratio_product(h, k_of[j]);
                } else {
                    const double l1[4] = {y[0][f], y[1][f], y[2][f], y[3][f]};
                    taken = 2.0 * lu[f] <= hypergeometric_log_ratio(h, d[f], l1);
                }
                if (taken)
                    x[i++] = static_cast<Out>(h.offset + h.sign * k_of[j]);
            }
            ++j;
        }
        src.skip(2 * j);
    }
}

// Any hypergeometric fill: the ratio of uniforms by blocks, the other methods value by value.
template <class Out>
void hypergeometric_fill_any(uint64_t *mt, int *mti, const Hypergeometric &h, Out *x, long n)
{
    if (h.method == Hypergeometric::ratio_of_uniforms) {
        hypergeometric_fill_blocks(mt, mti, h, x, n);
        return;
    }
    StateSource src{mt, mti};
    for (long i = 0; i < n; ++i)
        x[i] = static_cast<Out>(hypergeometric_value(h, src));
}

// Logarithmic series: one draw a value where v >= p, else two; the draws a value are known
// from v alone, so a block's values are found first and their functions computed after.
template <class Out>
void logseries_fill_blocks(uint64_t *mt, int *mti, const Logseries &c, Out *x, long n)
{
    prngcore_samplers::WordsAhead src(mt, mti, 2 * n);
    double v[kCandidates], ru[kCandidates], q[kCandidates], t[kCandidates], lv[kCandidates];
    long at[kCandidates];  // where the value goes
    for (long i = 0; i < n;) {
        const uint64_t *u;
        const int avail = src.ahead(u);
        int pos = 0, m = 0;
        while (i < n && m < kCandidates && pos < avail) {
            const double vv = 1.0 - unit(u[pos]);
            if (vv >= c.p) {
                x[i++] = 1;
                ++pos;
                continue;
            }
            if (pos + 1 == avail)
                break;  // its second draw is in the next block
            v[m] = vv;
            ru[m] = c.r * unit(u[pos + 1]);
            at[m++] = i++;
            pos += 2;
        }
        if (pos == 0) {  // one draw left, whose value takes two
            x[i++] = static_cast<Out>(logseries_value(c, src));
            continue;
        }
        if (m > 0) {
            prngcore_expm1_n(ru, q, m);
            prngcore_exp_n(ru, t, m);
            for (int j = 0; j < m; ++j) {
                q[j] = -q[j];
                // the argument of the logarithm of q: log1p(-t) or log(q), chosen below
                lv[j] = t[j] < 0.5 ? -t[j] : q[j];
            }
            // log1p and log over the same array: each element through its own function.
            double a1[kCandidates], a2[kCandidates], r1[kCandidates], r2[kCandidates];
            int n1 = 0, n2 = 0;
            for (int j = 0; j < m; ++j)
                (t[j] < 0.5 ? a1[n1++] : a2[n2++]) = lv[j];
            prngcore_log1p_n(a1, r1, n1);
            prngcore_log_n(a2, r2, n2);
            for (int j = 0, k1 = 0, k2 = 0; j < m; ++j)
                lv[j] = t[j] < 0.5 ? r1[k1++] : r2[k2++];
            prngcore_log_n(v, t, m);  // t now log(v)
            for (int j = 0; j < m; ++j) {
                const double value = v[j] > q[j] ? 1.0 : v[j] > q[j] * q[j] ? 2.0
                                     : __builtin_floor(1.0 + t[j] / lv[j]);
                x[at[j]] = static_cast<Out>(value);
            }
        }
        src.skip(pos);
    }
}

}  // namespace prngcore::counting

#endif  // PRNGCORE_SAMPLERS_INTERNAL_COUNTING_BLOCKS_H
