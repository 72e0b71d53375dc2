// The Generator's Poisson deviates over arrays of means (prngcore_poisson_each): inversion below
// a mean of 10, Hormann's PTRS from 10 up (poisson_draws.h), with the mean's constants per thread.
#include <prngcore/samplers.h>

#include "internal/fill.h"
#include "poisson_draws.h"

#include <cmath>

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
thread_local EachConstants each_cache;
}

EachConstants &each_constants(double mean)
{
    EachConstants &c = each_cache;
    if (c.mean == mean)
        return c;
    c.mean = mean;
    if (mean < kEachInversionBelow) {
        c.exp_minus_mean = prngcore_exp(-mean);
        // The search's own sums, in its order, up to where it would stop.
        double p = c.exp_minus_mean, cdf = p, k = 0.0;
        c.cdf_size = 0;
        while (c.cdf_size < EachConstants::kCdfSlots - 1) {
            c.cdf[c.cdf_size++] = cdf;
            k += 1.0;
            p *= mean / k;
            if (p < 0x1p-60 * cdf)
                break;
            cdf += p;
        }
        return c;
    }
    c.log_mean = prngcore_log(mean);
    c.b = 0.931 + 2.53 * std::sqrt(mean);
    c.a = -0.059 + 0.02483 * c.b;
    c.inv_alpha = 1.1239 + 1.1328 / (c.b - 3.4);
    c.v_r = 0.9277 - 3.6224 / (c.b - 2.0);
    return c;
}

}  // namespace prngcore_samplers::poisson_generator

using namespace prngcore_samplers::poisson_generator;

extern "C" double prngcore_poisson_each(uint64_t *mt, int *mti, double mean)
{
    prngcore::table::Guard nearest;
    Direct s{mt, mti};
    return each_deviate(mean, s);
}

extern "C" double prngcore_poisson_each_of(uint64_t (*next)(void *context), void *context, double mean)
{
    prngcore::table::Guard nearest;
    Callback s{next, context};
    return each_deviate(mean, s);
}
