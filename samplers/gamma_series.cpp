// Marsaglia and Tsang's gamma candidates a block of draws at a time (gamma_series.h): laid out
// before any decision, decided in the level's kernel (gamma_kernels.h), read off in order.
// No Python.
#include "gamma_series.h"

#include "gamma_kernels.h"
#include "internal/draws_ahead.h"

#include <prngcore/exact_math.h>
#include <prngcore/internal/mt64_scalar.h>
#include <prngcore/prngcore.h>

#include <algorithm>

#if defined(__FAST_MATH__)
#error "the samplers must be built without -ffast-math: their values are part of their interface"
#endif

namespace prngcore_samplers {
namespace {

// gamma.cpp's: a draw of exactly 0 enters its log as the smallest positive draw.
constexpr double kSmallestDraw = 0x1.0000000000001p-53;
inline double positive(double u) { return u == 0.0 ? kSmallestDraw : u; }
inline double real1_of(uint64_t x) { return prngcore::detail::real1_of(x); }

}  // namespace

// n deviates into x, value i of shape sh[i % kinds] (kinds 1 or 2, of the same draws a
// candidate), and the accepted candidates' sine normals into `normals` when not null: exactly
// gamma_candidates' values, draws and state n times over.  Every candidate takes a fixed number
// of draws whichever value it serves, so the candidates of a block of draws are known before any
// decision: the level's kernel decides each under every shape, then the verdicts are read off in
// order; the boosts' logs and exponentials run over each block's values at once.
void gamma_series(int level, uint64_t *mt, int *mti, const Shape *sh, int kinds, double *x,
                  double *normals, long n)
{
    const int draws = sh[0].draws;
    const GammaKernels &kernels = gamma_kernels_of(level);
    WordsAhead ahead(mt, mti, n * draws + n * draws / 16 + 8);
    // A block's candidates, rounded up to 8 (the widest vector) with harmless draws.
    constexpr int kMost = kGammaMostCandidates;
    static_assert(kStateWords / 3 + 8 <= kMost);
    double r[kMost], t[kMost], u3[kMost], w4[kMost], sine[kMost], dv[2 * kMost];
    int64_t accept[2 * kMost];
    const double d[2] = {sh[0].d, sh[kinds - 1].d}, c[2] = {sh[0].c, sh[kinds - 1].c};
    const bool boost = sh[0].boost || sh[kinds - 1].boost;
    // One shape: the kernel boosts every candidate.  A pair: only the accepted values of its
    // boosted shapes, after the read-off (the kernel sees shapes of 1 or more: no boost).
    const bool pair_boost = boost && kinds == 2;
    const double a[2] = {pair_boost ? 1.0 : sh[0].a, pair_boost ? 1.0 : sh[kinds - 1].a};
    const int64_t boosted[2] = {sh[0].boost ? 1 : 0, sh[kinds - 1].boost ? 1 : 0};
    double bw[kMost];
    long bi[kMost];
    long i = 0;
    while (i < n) {
        const uint64_t *u;
        int ready = ahead.ahead(u);
        // A candidate across the end of the block leads the next block's: its draws taken one
        // by one (it is always used, being the first while a value is wanted).
        uint64_t carry[4];
        int lead = 0;
        if (ready < draws) {
            for (int q = 0; q < draws; ++q)
                carry[q] = ahead();
            lead = 1;
            ready = ahead.ahead(u);
        }
        const long left = n - i;
        const int m =
            lead + static_cast<int>(std::min<long>(ready / draws, left + left / 16 + 4));
        const int mp = (m + 7) & ~7;
        for (int j = 0; j < m; ++j) {
            const uint64_t *cw = j < lead ? carry : u + (j - lead) * draws;
            r[j] = real1_of(cw[0]);
            t[j] = real1_of(cw[1]);
            u3[j] = real1_of(cw[2]);
            if (draws == 4)
                w4[j] = positive(real1_of(cw[3]));
        }
        for (int j = m; j < mp; ++j) {
            r[j] = 1.0;
            t[j] = 0.0;
            u3[j] = 0.0;
            w4[j] = 1.0;
        }
        kernels.decide(r, t, u3, boost && !pair_boost ? w4 : nullptr, mp, a, d, c, kinds, dv,
                       accept, normals != nullptr ? sine : nullptr);
        int nb = 0;
        // The verdicts in order, without a branch a candidate; with two shapes, value i's is k
        // (i % 2), which moves on with each acceptance.
        int j = 0;
        if (kinds == 1 && normals == nullptr) {
            for (; j < m && i < n; ++j) {
                x[i] = dv[j];
                i += accept[j];
            }
        } else {
            int64_t k = kinds == 1 ? 0 : i % 2;
            const int64_t toggle = kinds - 1;
            for (; j < m && i < n; ++j) {
                const int64_t yes = k != 0 ? accept[mp + j] : accept[j];
                x[i] = k != 0 ? dv[mp + j] : dv[j];
                if (normals != nullptr)
                    normals[i] = sine[j];
                if (pair_boost) {
                    bw[nb] = w4[j];
                    bi[nb] = i;
                    nb += static_cast<int>(yes & boosted[k]);
                }
                i += yes;
                k ^= toggle & yes;
            }
        }
        // The candidates used: through the last accepted one where the values are complete.
        ahead.skip(((i < n ? m : j) - lead) * draws);
        if (nb > 0) {
            // boosted(): d v exp(log(w) / a), value i being of shape sh[i % 2].
            prngcore_log_n_at(level, bw, bw, nb);
            for (int q = 0; q < nb; ++q)
                bw[q] = bw[q] / sh[bi[q] & 1].a;
            prngcore_exp_n_at(level, bw, bw, nb);
            for (int q = 0; q < nb; ++q)
                x[bi[q]] = x[bi[q]] * bw[q];
        }
    }
}

}  // namespace prngcore_samplers
