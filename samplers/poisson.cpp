// The Poisson sampler: the direct method below a mean of 12, rejection from a
// Lorentzian above, one deviate at a time or over a series, with a per-thread
// cache of the mean's constants.  No Python; runs on any thread.
#include <prngcore/samplers.h>

#include "draws_ahead.h"
#include "poisson_deviance.h"
#include "poisson_runs.h"

#include <prngcore/exact_math.h>
#include <exactmath/internal/round_to_nearest.h>
#include <prngcore/internal/levels.h>
#include <prngcore/prngcore.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>

namespace prngcore_samplers {
namespace {

// Values that depend on the mean alone, kept between deviates.  One per
// thread, so the exported samplers are safe from any thread; under the
// interpreter lock it behaves as one process-wide cache.
struct PoissonCache {
    bool filled = false;
    double mean = 0;
    // Below kDirectBelow: e^-mean, the bound under which the direct method's
    // product of uniform draws ends a deviate.
    double exp_minus_mean = 0;
    // From kDirectBelow up, the rejection method's constants: sqrt(2 mean),
    // log(mean), and mean log(mean) - lngamma(mean + 1), the logarithm of the
    // Poisson weight at the mean times e^mean.
    double sqrt_twice_mean = 0, log_mean = 0, log_norm = 0;
    // From kDevianceFrom up, finite means only: the exponent by the deviance, with Stirling's
    // correction at the mean.  An infinite mean keeps the terms' difference, a NaN.
    bool by_deviance = false;
    double stirling_mean = 0;
    // For the series: the draws u in (1/2, negative_below) give a candidate below 0; found when
    // a series first needs it (0 until then).
    double negative_below = 0;
};

thread_local PoissonCache cache;

constexpr double kDirectBelow = 12.0;
constexpr double kAcceptScale = 0.9;

// The cache for `mean`, refreshed first if it holds another mean; a NaN
// mean never equals the cached one, so it always refreshes.
PoissonCache &cache_for(double mean)
{
    if (cache.filled && mean == cache.mean)
        return cache;
    cache.filled = true;
    cache.mean = mean;
    cache.negative_below = 0;
    cache.by_deviance = false;
    if (mean < kDirectBelow) {
        cache.exp_minus_mean = prngcore_exp(-mean);
    } else {
        cache.sqrt_twice_mean = std::sqrt(2.0 * mean);
        cache.log_mean = prngcore_log(mean);
        cache.log_norm = mean * cache.log_mean - prngcore_lngamma(mean + 1.0);
        if (mean >= kDevianceFrom && mean < HUGE_VAL) {
            cache.by_deviance = true;
            cache.stirling_mean = stirling_correction(mean);
        }
    }
    return cache;
}

// One deviate by each method.  `next` gives the generator's next real1
// draw; `lngamma` computes prngcore_lngamma.  The plain sampler and the bulk one share
// these bodies, so they take the same draws and make the same decisions.
template <class Next>
inline double direct_deviate(double g, Next &next)
{
    double count = -1.0, t = 1.0;
    do {
        count += 1.0;
        t *= next();
    } while (t > g);
    return count;
}

// Whether u <= scale * exp(a) can be told without computing exp: e^a >= 1 + a for every a, and
// e^a <= 1 / (1 - a) for a < 1.  exp is correctly rounded, within half a unit in the last place
// of e^a, and each bound, as computed, is moved outwards by 2^-50 relative, more than its own
// rounding and exp's together; rounding the product with scale is monotonic, so the answer is
// the one the full test gives.  NaN, infinite and out-of-range operands fail both tests and go
// to exp.
constexpr double kOutwards = 0x1p-50;

inline bool surely_accept(double u, double scale, double a)
{
    return u <= scale * ((1.0 + a) * (1.0 - kOutwards));
}

inline bool surely_reject(double u, double scale, double a)
{
    return (a < 1.0) & (u > scale * ((1.0 / (1.0 - a)) * (1.0 + kOutwards)));
}

// The exponent a of the acceptance test u <= scale * e^a for the candidate `count`: the log of
// its Poisson weight over the weight at the mean times e^mean.  From 2^40 up the difference of
// terms of size mean log(mean) loses too much (0.1 near 1.5e13, 1 near 1e14).
template <class LnGamma>
inline double acceptance_exponent(double count, const PoissonCache &c, LnGamma &lngamma)
{
    if (c.by_deviance)
        return deviance_exponent(count, c.mean, c.stirling_mean);
    return count * c.log_mean - lngamma(count + 1.0) - c.log_norm;
}

template <class Next, class LnGamma>
inline double rejection_deviate(double mean, const PoissonCache &c, Next &next, LnGamma &lngamma)
{
    for (;;) {
        double count, y;
        do {
            y = next.tangent();
            count = c.sqrt_twice_mean * y + mean;
        } while (count < 0.0);  // NaN is not below 0 and goes on
        count = std::floor(count);
        const double scale = kAcceptScale * (1.0 + y * y);
        const double a = acceptance_exponent(count, c, lngamma);
        const double u = next();
        // Accepted where u <= scale * e^a; equality and a NaN product accept.
        if (surely_accept(u, scale, a) ||
            (!surely_reject(u, scale, a) && !(u > scale * prngcore_exp(a))))
            return count;
    }
}

// lngamma of whole numbers, remembered: a candidate deviate is a whole
// number, so a series of one mean meets the same few arguments again and
// again.  Direct-mapped; an argument of 0 never occurs (arguments are at
// least 1), so the zero-filled table starts empty.  One per thread.
struct LnGammaMemo {
    static constexpr int kSize = 1024;
    double arg[kSize];
    double value[kSize];

    double operator()(double x)
    {
        if (!(x < 0x1p31))  // also NaN
            return prngcore_lngamma(x);
        const int slot = static_cast<int>(static_cast<int64_t>(x) & (kSize - 1));
        if (arg[slot] != x) {
            arg[slot] = x;
            value[slot] = prngcore_lngamma(x);
        }
        return value[slot];
    }
};

thread_local LnGammaMemo lngamma_memo;


// Means below this take the four-lane runs; above it, the runs are so long
// that computing one from every start costs more than the plain loop.
constexpr double kRunsBelow = 4.5;

// Goes on with a run of the direct method over buf[q] to buf[ready - 1]:
// true when the run ends there, false when it needs the next window.
bool continue_run(const double *buf, int &q, int ready, double g, double &t, double &count)
{
    while (q < ready) {
        count += 1.0;
        t *= buf[q++];
        if (!(t > g))
            return true;
    }
    return false;
}

void direct_series(RunsKernel direct_runs, uint64_t *mt, int *mti, double mean, double g, double *x,
                   long n)
{
    double buf[kStateWords + kRunChunk + kRunPad];
    int16_t em_at[kStateWords + kRunChunk];
    const bool runs = mean < kRunsBelow;
    // A run that crosses from one window into the next.
    bool open = false;
    double t = 1.0, count = -1.0;
    for (long i = 0; i < n;) {
        const int ready = genrand64_real1_ahead(mt, mti, buf, kStateWords);
        int p = 0;
        if (open) {
            if (!continue_run(buf, p, ready, g, t, count)) {
                *mti += p;
                continue;
            }
            x[i++] = count;
            open = false;
        }
        std::fill(buf + ready, buf + ready + kRunChunk + kRunPad, 0.0);
        int counted = 0;
        while (i < n) {
            int q;
            double deviate;
            if (runs) {
                // Runs are counted a chunk at a time as the walk reaches
                // them, so that a short call does not count them from every
                // start of the window; one long run may pass over chunks.
                if (p >= counted) {
                    counted = p - p % kRunGroup;
                    direct_runs(buf, counted, counted + kRunChunk, g, em_at);
                    counted += kRunChunk;
                }
                q = p + em_at[p] + 1;
                deviate = em_at[p];
            } else {
                q = p;
                double tq = 1.0;
                do
                    tq *= buf[q++];
                while (tq > g);
                deviate = static_cast<double>(q - p - 1);
            }
            if (q > ready) {
                // The run reached the zeros: it goes on in the next window.
                open = true;
                t = 1.0;
                count = -1.0;
                continue_run(buf, p, ready, g, t, count);
                break;
            }
            x[i++] = deviate;
            p = q;
        }
        *mti += p;
    }
}

// std::floor of a candidate that is not below 0, without the C library's call (x86-64's
// baseline has no rounding instruction): below 2^52 truncation is the floor and both
// conversions are exact; from 2^52 up every double is whole, and NaN stays NaN.
inline double floor_of_candidate(double x)
{
    return x < 0x1p52 ? static_cast<double>(static_cast<int64_t>(x)) : x;
}

// Whether the candidate of draw u, c sqrt(2 mean) tan(pi u) + mean, is below 0 and so takes
// one draw only.
bool candidate_is_negative(double u, double mean, const PoissonCache &c)
{
    return c.sqrt_twice_mean * prngcore_tan(kPi * u) + mean < 0.0;
}

// The draws whose candidate is below 0 form one interval (1/2, u*): for u <= 1/2, pi u rounds
// to at most pi/2's double below pi/2, where tan is positive; on (1/2, 1] the rounded product,
// the correctly rounded tan (a monotonic function's), and the candidate's product and sum are
// each non-decreasing in u.  u* is found once per mean by bisection over the doubles' bits;
// an empty interval (an infinite or NaN mean) gives 1/2.
double negative_below(double mean, PoissonCache &c)
{
    if (c.negative_below != 0)
        return c.negative_below;
    uint64_t below = std::bit_cast<uint64_t>(std::nextafter(0.5, 1.0));
    uint64_t above = std::bit_cast<uint64_t>(1.0);
    if (!candidate_is_negative(std::bit_cast<double>(below), mean, c)) {
        c.negative_below = 0.5;
        return 0.5;
    }
    while (above - below > 1) {
        const uint64_t mid = below + (above - below) / 2;
        (candidate_is_negative(std::bit_cast<double>(mid), mean, c) ? below : above) = mid;
    }
    c.negative_below = std::bit_cast<double>(above);
    return c.negative_below;
}

// The rejection method over a series, a block of draws at a time, making rejection_deviate's
// decisions in its order.  Which draws start candidates depends only on which candidates are
// below 0 (one draw) and which are not (two, the second the acceptance draw), which the draw
// alone tells; so the candidates of a block are found first, their tangents and e^a computed by
// the vector kernels, and the decisions then read off.  A candidate whose acceptance draw lies
// past the block is made by rejection_deviate itself.
void rejection_series(int level, uint64_t *mt, int *mti, double mean, PoissonCache &c, double *x,
                      long n, LnGammaMemo &lngamma)
{
    const double u_star = negative_below(mean, c);
    DrawsAhead next(mt, mti, 4 * n);
    double y[kStateWords], counts[kStateWords], a[kStateWords], e_a[kStateWords];
    int start[kStateWords];
    long i = 0;
    while (i < n) {
        const double *u;
        const int ready = next.ahead(u);
        // Without branches: which way a draw goes is a coin toss.
        int m = 0, p = 0;
        while (p + 1 < ready) {
            const int negative = (u[p] > 0.5) & (u[p] < u_star);
            start[m] = p;
            y[m] = kPi * u[p];
            m += 1 - negative;
            p += 2 - negative;
        }
        if (m == 0) {
            x[i++] = rejection_deviate(mean, c, next, lngamma);
            continue;
        }
        prngcore_tan_n_at(level, y, y, m);
        for (int j = 0; j < m; ++j) {
            counts[j] = floor_of_candidate(c.sqrt_twice_mean * y[j] + mean);
            a[j] = acceptance_exponent(counts[j], c, lngamma);
        }
        prngcore_exp_n_at(level, a, e_a, m);
        int used = p;
        for (int j = 0; j < m; ++j) {
            const double scale = kAcceptScale * (1.0 + y[j] * y[j]);
            const double v = u[start[j] + 1];
            // The decision of rejection_deviate, without branches.
            const bool sure_yes = surely_accept(v, scale, a[j]);
            const bool sure_no = surely_reject(v, scale, a[j]);
            const bool accept = sure_yes | (!sure_no & !(v > scale * e_a[j]));
            x[i] = counts[j];
            i += accept;
            if (i == n) {
                used = start[j] + 2;
                break;
            }
        }
        next.skip(used);
    }
}


}  // namespace
}  // namespace prngcore_samplers

using namespace prngcore_samplers;

extern "C" {

// Below this, 2.5066282746310007 * ser / x, about 102 / x, can overflow; ln
// Gamma(x) = -ln x - gamma x + O(x^2) there, and gamma x is below 2^-1017,
// far under half an ulp of -ln x (about 705).
constexpr double kLnGammaTiny = 0x1p-1017;

double prngcore_lngamma(double x)
{
    prngcore::exact::RoundToNearest nearest;
    if (x < kLnGammaTiny && x > 0.0)
        return -prngcore_log(x);
    if (x == HUGE_VAL || x == 0.0)
        return HUGE_VAL;
    static constexpr double cof[6] = {76.18009172947146,    -86.50532032941678,
                                      24.01409824083091,    -1.231739572450155,
                                      0.001208650973866179, -5.395239384953e-06};
    double y = x;
    double tmp = x + 5.5;
    tmp -= (x + 0.5) * prngcore_log(tmp);
    double ser = 1.000000000190015;
    for (double c : cof)
        ser += c / ++y;
    return -tmp + prngcore_log(2.5066282746310007 * ser / x);
}

double prngcore_poisson(uint64_t *mt, int *mti, double mean)
{
    prngcore::exact::RoundToNearest nearest;
    const PoissonCache &c = cache_for(mean);
    SingleDraws next{mt, mti};
    if (mean < kDirectBelow)
        return direct_deviate(c.exp_minus_mean, next);
    return rejection_deviate(mean, c, next, prngcore_lngamma);
}

void prngcore_poisson_fill(uint64_t *mt, int *mti, double mean, double *x, long n)
{
    prngcore_poisson_fill_at(prngcore::detail::kBestLevel, mt, mti, mean, x, n);
}

void prngcore_poisson_fill_at(int level, uint64_t *mt, int *mti, double mean, double *x, long n)
{
    prngcore::exact::RoundToNearest nearest;
    if (n <= 0)
        return;
    PoissonCache &c = cache_for(mean);
    if (mean < kDirectBelow) {
        direct_series(direct_runs_kernel(level), mt, mti, mean, c.exp_minus_mean, x, n);
    } else {
        rejection_series(level, mt, mti, mean, c, x, n, lngamma_memo);
    }
}

}  // extern "C"
