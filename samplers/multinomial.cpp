// prngcore_multinomial_fill: multinomial vectors as conditional binomials (internal/binomial.h),
// the first count's setup once a fill.  No Python.
#include "internal/binomial.h"
#include "internal/draws_ahead.h"
#include "internal/fill.h"

#include <prngcore/samplers_discrete.h>

namespace bin = prngcore_samplers::binomial;

extern "C" void prngcore_multinomial_fill(uint64_t *mt, int *mti, int64_t n, const double *pvals,
                                          long k, int64_t *x, long count)
{
    if (count <= 0 || k <= 0)
        return;
    prngcore::table::Guard nearest;
    // The conditional probability of outcome j given those before, as the C function states.
    auto conditional = [](double pj, double rest) { return rest > 0.0 && pj < rest ? pj / rest : 1.0; };
    const bin::Setup first = bin::setup_of(static_cast<double>(n), k > 1 ? conditional(pvals[0], 1.0) : 1.0);
    prngcore_samplers::WordsAhead next(mt, mti, count * (k - 1));
    for (long v = 0; v < count; ++v) {
        int64_t *out = x + v * k;
        int64_t left = n;
        double rest = 1.0;
        for (long j = 0; j + 1 < k; ++j) {
            if (left == 0) {
                out[j] = 0;
                continue;
            }
            const double c = conditional(pvals[j], rest);
            const double d = j == 0 ? bin::deviate(first, next)
                                    : bin::deviate(bin::setup_of(static_cast<double>(left), c), next);
            const int64_t got = d < 0x1p63 ? static_cast<int64_t>(d) : INT64_MAX;
            out[j] = got < left ? got : left;
            left -= out[j];
            rest -= pvals[j];
        }
        out[k - 1] = left;
    }
}
