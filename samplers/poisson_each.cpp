// The Generator's Poisson deviates over arrays of means (prngcore_poisson_each): inversion below
// a mean of 10, Hormann's PTRS from 10 up (poisson_draws.h), with the mean's constants per thread.
#include <prngcore/samplers.h>

#include "internal/fill.h"
#include "poisson_draws.h"

#include <algorithm>
#include <cmath>
#include <iterator>

namespace prngcore_samplers::poisson_generator {

const double *log_factorials_small()
{
    static const struct Sums {
        double v[16];
        Sums()
        {
            prngcore::table::Guard nearest;
            v[0] = v[1] = 0.0;
            for (int j = 2; j < 16; ++j)
                v[j] = v[j - 1] + prngcore_log(static_cast<double>(j));
        }
    } sums;
    return sums.v;
}

namespace {
thread_local EachConstants each_constants;
}

EachConstants &each_cache() { return each_constants; }

void refresh(EachConstants &c, double mean)
{
    c.mean = mean;
    c.cdf_size = 0;
    c.met = false;
    c.has_log_mean = false;
    if (mean < kEachInversionBelow) {
        c.exp_minus_mean = prngcore_exp(-mean);
        return;
    }
    // After 2^32 - 1 changes of mean the generations come round again: all entries go.
    if (++c.generation == 0) {
        std::fill(std::begin(c.memo_generation), std::end(c.memo_generation), 0u);
        c.generation = 1;
    }
    // Far below any count where the memo is not used: no slot is found.
    c.memo_base = mean < EachConstants::kMemoBelow ? std::floor(mean) - EachConstants::kMemoSlots / 2 : -0x1p60;
    c.b = 0.931 + 2.53 * std::sqrt(mean);
    c.a = -0.059 + 0.02483 * c.b;
    c.inv_alpha = 1.1239 + 1.1328 / (c.b - 3.4);
    c.v_r = 0.9277 - 3.6224 / (c.b - 2.0);
}

void make_cdf(EachConstants &c)
{
    // The search's own sums, in its order, up to where it would stop.
    double p = c.exp_minus_mean, cdf = p, k = 0.0;
    while (c.cdf_size < EachConstants::kCdfSlots - 1) {
        c.cdf[c.cdf_size++] = cdf;
        k += 1.0;
        p *= c.mean / k;
        if (p < 0x1p-60 * cdf)
            break;
        cdf += p;
    }
}

void make_log_mean(EachConstants &c)
{
    c.log_mean = prngcore_log(c.mean);
    c.has_log_mean = true;
}

}  // namespace prngcore_samplers::poisson_generator

using namespace prngcore_samplers::poisson_generator;

extern "C" double prngcore_poisson_each(uint64_t *mt, int *mti, double mean)
{
    prngcore::table::Guard nearest;
    Direct s{mt, mti};
    return each_deviate(mean, s, each_cache());
}

extern "C" double prngcore_poisson_each_of(uint64_t (*next)(void *context), void *context, double mean)
{
    prngcore::table::Guard nearest;
    Callback s{next, context};
    return each_deviate(mean, s, each_cache());
}

extern "C" void prngcore_poisson_each_fill(uint64_t *mt, int *mti, const double *means, double *x, long n)
{
    if (n <= 0)
        return;
    prngcore::table::Guard nearest;
    EachConstants &cache = each_cache();
    constexpr long kBlock = 256;
    uint64_t buf[2 * kBlock];
    for (long done = 0; done < n;) {
        const long m = std::min(kBlock, n - done);
        // The draws the block's values take at least: two a PTRS deviate, one any other.
        long ahead = 0;
        for (long i = 0; i < m; ++i) {
            const double mean = means[done + i];
            ahead += mean >= kEachInversionBelow && mean < HUGE_VAL ? 2 : 1;
        }
        genrand64_int64n(mt, mti, buf, ahead);
        Queued s{buf, 0, ahead, mt, mti};
        for (long i = 0; i < m; ++i)
            x[done + i] = each_deviate(means[done + i], s, cache);
        done += m;
    }
}
