// The fills of Cheng's BB beta deviates and of their boosted form (beta_cheng.h): two or three
// draws a candidate, so a block's candidates are laid out before any decision and decided in the
// level's vector kernel, then read off in order.  No Python.
#include "beta_cheng.h"

#include "gamma_kernels.h"
#include "internal/draws_ahead.h"

#include <prngcore/prngcore.h>

#include <algorithm>

#if defined(__FAST_MATH__)
#error "the samplers must be built without -ffast-math: their values are part of their interface"
#endif

namespace prngcore_samplers {

namespace {

// n values into x from candidates of `draws` draws (2, or 3 with the boost c): the kernel decides
// a block's candidates, the accepted ones read off in order; with the boost, the accepted
// values' third draws go through the vector log and exp after each block.
void bb_fill(int level, uint64_t *mt, int *mti, const ChengBoost &c, bool boost, double f_scale,
             double *x, long n)
{
    const ChengShapes &k = c.k;
    const int draws = boost ? 3 : 2;
    const GammaKernels &kernels = gamma_kernels_of(level);
    WordsAhead ahead(mt, mti, draws * n + n / 2 + 8);
    constexpr double kSmallestDraw = 0x1.0000000000001p-53;
    constexpr int kMost = kChengMostCandidates;
    static_assert(kStateWords / 2 + 8 <= kMost);
    double u1[kMost], u2[kMost], u3[kMost], w[kMost], p[kMost];
    int64_t accept[kMost];
    long i = 0;
    while (i < n) {
        const uint64_t *u;
        int ready = ahead.ahead(u);
        // A candidate across the end of the block leads the next block's (it is always used).
        uint64_t carry[3];
        int lead = 0;
        if (ready < draws) {
            for (int q = 0; q < draws; ++q)
                carry[q] = ahead();
            lead = 1;
            ready = ahead.ahead(u);
        }
        const long left = n - i;
        const int m = lead + static_cast<int>(std::min<long>(ready / draws, left + left / 2 + 4));
        const int mp = (m + 7) & ~7;
        for (int j = 0; j < m; ++j) {
            const uint64_t *cw = j < lead ? carry : u + (j - lead) * draws;
            u1[j] = prngcore::detail::real1_of(cw[0]);
            u2[j] = prngcore::detail::real1_of(cw[1]);
            if (boost) {
                const double r = prngcore::detail::real1_of(cw[2]);
                u3[j] = r == 0.0 ? kSmallestDraw : r;
            }
        }
        for (int j = m; j < mp; ++j)
            u1[j] = u2[j] = 0.5;
        kernels.cheng_decide(u1, u2, mp, k, w, accept);
        const long first = i;
        int j = 0;
        if (!boost) {
            for (; j < m && i < n; ++j) {
                x[i] = f_scale == 0.0 ? cheng_value(k, w[j]) : cheng_ratio(k, w[j]) * f_scale;
                i += accept[j];
            }
        } else {
            for (; j < m && i < n; ++j) {
                x[i] = cheng_ratio(k, w[j]);
                p[i - first] = u3[j];
                i += accept[j];
            }
        }
        ahead.skip(((i < n ? m : j) - lead) * draws);
        if (boost && i > first) {
            const long got = i - first;
            prngcore_log_n_at(level, p, p, got);
            for (long q = 0; q < got; ++q)
                p[q] = p[q] / c.s;
            prngcore_exp_n_at(level, p, p, got);
            for (long q = 0; q < got; ++q)
                x[first + q] = f_scale == 0.0 ? cheng_boost_value(c, x[first + q], p[q])
                                              : cheng_boost_ratio(c, x[first + q], p[q]) * f_scale;
        }
    }
}

}  // namespace

void cheng_fill(int level, uint64_t *mt, int *mti, const ChengShapes &k, double f_scale,
                double *x, long n)
{
    ChengBoost c;
    c.k = k;
    c.s = 1.0;
    c.boost_a = false;
    bb_fill(level, mt, mti, c, false, f_scale, x, n);
}

void cheng_boost_fill(int level, uint64_t *mt, int *mti, const ChengBoost &c, double f_scale,
                      double *x, long n)
{
    bb_fill(level, mt, mti, c, true, f_scale, x, n);
}

}  // namespace prngcore_samplers
