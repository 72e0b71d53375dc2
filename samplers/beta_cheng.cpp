// The fill of Cheng's BB beta deviates (beta_cheng.h): two draws a candidate, so a block's
// candidates are laid out before any decision and decided in the level's vector kernel, then read
// off in order.  No Python.
#include "beta_cheng.h"

#include "gamma_kernels.h"
#include "internal/draws_ahead.h"

#include <prngcore/prngcore.h>

#include <algorithm>

#if defined(__FAST_MATH__)
#error "the samplers must be built without -ffast-math: their values are part of their interface"
#endif

namespace prngcore_samplers {

void cheng_fill(int level, uint64_t *mt, int *mti, const ChengShapes &k, double *x, long n)
{
    const GammaKernels &kernels = gamma_kernels_of(level);
    WordsAhead ahead(mt, mti, 2 * n + n / 2 + 8);
    struct Next {
        WordsAhead &words;
        double operator()() { return prngcore::detail::real1_of(words()); }
    } next{ahead};
    constexpr int kMost = kChengMostCandidates;
    static_assert(kStateWords / 2 + 8 <= kMost);
    double u1[kMost], u2[kMost], w[kMost];
    int64_t accept[kMost];
    long i = 0;
    while (i < n) {
        const uint64_t *u;
        const int ready = ahead.ahead(u);
        const long left = n - i;
        const int m = static_cast<int>(std::min<long>(ready / 2, left + left / 2 + 4));
        if (m == 0) {
            // A candidate across the end of the block: one value in scalar code.
            x[i++] = cheng_one(k, next);
            continue;
        }
        const int mp = (m + 7) & ~7;
        for (int j = 0; j < m; ++j) {
            u1[j] = prngcore::detail::real1_of(u[2 * j]);
            u2[j] = prngcore::detail::real1_of(u[2 * j + 1]);
        }
        for (int j = m; j < mp; ++j)
            u1[j] = u2[j] = 0.5;
        kernels.cheng_decide(u1, u2, mp, k, w, accept);
        int j = 0;
        for (; j < m && i < n; ++j) {
            x[i] = cheng_value(k, w[j]);
            i += accept[j];
        }
        ahead.skip((i < n ? m : j) * 2);
    }
}

}  // namespace prngcore_samplers
