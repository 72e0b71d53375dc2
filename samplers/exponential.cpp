// Standard exponential deviates, -log(u) of one 64-bit draw each, one at a time or a block at a
// time through the correctly rounded log's array kernels, chosen through the core's level
// table.  No Python, no state of its own.
#include <prngcore/samplers.h>

#include <prngcore/distributions.hpp>
#include <prngcore/exact_math.h>
#include <exactmath/internal/round_to_nearest.h>
#include <prngcore/internal/levels.h>
#include <prngcore/prngcore.h>

#include <algorithm>
#include <cstdint>

namespace {

// Draws converted and their logarithms taken this many at a time, in a buffer on the stack.
constexpr long kBlock = 512;

}  // namespace

extern "C" {

double prngcore_exponential(uint64_t *mt, int *mti)
{
    prngcore::exact::RoundToNearest nearest;
    return prngcore::exponential_detail::exponential_of(genrand64_int64(mt, mti));
}

void prngcore_exponential_fill_at(int level, uint64_t *mt, int *mti, double *x, long n)
{
    namespace e = prngcore::exponential_detail;
    prngcore::exact::RoundToNearest nearest;
    uint64_t draws[kBlock];
    for (long done = 0; done < n;) {
        const long m = std::min(kBlock, n - done);
        genrand64_int64n_at(level, mt, mti, draws, m);
        double *y = x + done;
        for (long i = 0; i < m; ++i)
            y[i] = e::exponential_point(draws[i]);
        prngcore_log_n_at(level, y, y, m);
        for (long i = 0; i < m; ++i)
            y[i] = e::exponential_of_log(y[i]);
        done += m;
    }
}

void prngcore_exponential_fill(uint64_t *mt, int *mti, double *x, long n)
{
    prngcore_exponential_fill_at(prngcore::detail::kBestLevel, mt, mti, x, n);
}

}  // extern "C"
