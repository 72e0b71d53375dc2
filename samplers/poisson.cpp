// The Poisson sampler: the direct method below a mean of 12, rejection from a
// Lorentzian above, one deviate at a time or over a series, with a per-thread
// cache of the mean's constants and memo of e^a.  No Python; runs on any thread.
#include <prngcore/samplers.h>

#include "internal/draws_ahead.h"
#include "poisson_deviance.h"
#include "poisson_runs.h"
#include "poisson_kernels.h"

#include <prngcore/exact_math.h>
#include <exactmath/internal/round_to_nearest.h>
#include <prngcore/internal/levels.h>
#include <prngcore/prngcore.h>

#include <algorithm>
#include <bit>
#include <cfloat>
#include <cmath>
#include <cstdint>

namespace prngcore_samplers {
namespace {

// Values that depend on the mean alone, kept between deviates.  One per
// thread (below); under the interpreter lock it behaves as one process-wide cache.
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
    // Which mean the memo's entries belong to: a new one at each change of mean, never 0.
    uint32_t generation = 0;
    // The first count of the memo's window (kNoWindow where the memo is not used).
    uint64_t memo_base = 0;
};

// e^a, the acceptance test's exponential, for the whole candidate counts in a window about the
// mean: a depends on the count and the mean alone, and a series meets the counts near the mean
// again and again.  Slot k holds the count memo_base + k, so that the counts far out, each met
// about once, never push out those near; each slot is tagged with the generation of the mean
// it was computed for, so that a change of mean empties the memo at no cost.  The zero-filled
// memo starts empty, generation 0 being nobody's.
struct ExpMemo {
    // 192 KB a thread: at a mean of 10^6, whose candidates spread as a Lorentzian of half-width
    // 1414, about one candidate in nine falls outside the window.
    static constexpr int kSlots = 16384;
    uint32_t generation[kSlots];
    double e_a[kSlots];
};

// The window's place: centred on the mean, from 0 up.  From 2^52 up, where a candidate falls in
// the window about once in 10^4, the memo is not used: its base is then kNoWindow, which no
// count reaches (counts are taken as at most kCountCap, the base subtracted modulo 2^64).
constexpr double kMemoBelow = 0x1p52;
constexpr double kCountCap = 0x1p62;
constexpr uint64_t kNoWindow = uint64_t{1} << 63;

inline uint64_t memo_base_for(double mean)
{
    return mean < kMemoBelow
               ? static_cast<uint64_t>(std::max(0.0, std::floor(mean) - ExpMemo::kSlots / 2))
               : kNoWindow;
}

// One of each per thread, so the exported samplers are safe from any thread.
thread_local PoissonCache cache;
thread_local ExpMemo exp_memo;

constexpr double kDirectBelow = 12.0;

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
    // After 2^32 - 1 changes of mean the generations come round again: entries of the
    // generation about to be reused would pass for the new mean's, so all go.
    if (++cache.generation == 0) {
        std::fill(std::begin(exp_memo.generation), std::end(exp_memo.generation), 0);
        cache.generation = 1;
    }
    if (mean < kDirectBelow) {
        cache.exp_minus_mean = prngcore_exp(-mean);
    } else {
        // 2 mean overflows from 2^1023 up; there 2 sqrt(mean / 2), exact halving and doubling
        // about one correctly rounded root, is the same rounding of sqrt(2 mean).
        cache.sqrt_twice_mean =
            mean < 0x1p1023 ? std::sqrt(2.0 * mean) : 2.0 * std::sqrt(0.5 * mean);
        cache.log_mean = prngcore_log(mean);
        cache.log_norm = mean * cache.log_mean - prngcore_lngamma(mean + 1.0);
        if (mean >= kDevianceFrom && mean < HUGE_VAL) {
            cache.by_deviance = true;
            cache.stirling_mean = stirling_correction(mean);
        }
        cache.memo_base = memo_base_for(mean);
    }
    return cache;
}

// One deviate by each method.  `next` gives the generator's next real1 draw.  The plain sampler
// and the bulk one share these bodies, so they take the same draws and make the same decisions.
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

// lngamma(x) from its series' terms (lanczos_terms) and their logarithms.
inline double lanczos_sum(double x, double t, double log_t, double log_scaled)
{
    return -(t - (x + 0.5) * log_t) + log_scaled;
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

// Whether the memo holds a slot for `count` (a whole number from 0 up, infinite or NaN, which
// have none), and which (0 where it holds none).  One unsigned comparison, without a branch on which side of
// the window the count falls, at a large mean a coin toss: counts below the base wrap round to
// the largest numbers.
inline bool memo_slot(double count, const PoissonCache &c, int &slot)
{
    const double capped = count < kCountCap ? count : kCountCap;
    const uint64_t k = static_cast<uint64_t>(static_cast<int64_t>(capped)) - c.memo_base;
    const bool fits = k < ExpMemo::kSlots;
    slot = static_cast<int>(k & (0 - static_cast<uint64_t>(fits)));
    return fits;
}

// e^a for the candidate `count`, from the memo where its window holds the count.
inline double exp_of_exponent(double count, const PoissonCache &c, ExpMemo &memo)
{
    int slot;
    if (!memo_slot(count, c, slot))
        return prngcore_exp(acceptance_exponent(count, c, prngcore_lngamma));
    if (memo.generation[slot] != c.generation) {
        memo.generation[slot] = c.generation;
        memo.e_a[slot] = prngcore_exp(acceptance_exponent(count, c, prngcore_lngamma));
    }
    return memo.e_a[slot];
}

// exp_of_exponent for m candidates, into e_a: the memo's entries, and the counts it lacks a
// block at a time, lngamma's series from the level's kernel, its logarithms and the
// exponentials from the vector kernels.  A count outside the memo's window is computed so too
// but not remembered; an infinite or NaN one goes to exp_of_exponent.  lngamma is handed only
// its value at count + 1, any other argument being computed in full, so that the block gives
// acceptance_exponent's values whatever its form.
void exps_of_exponents(int level, const PoissonKernels &kernels, const PoissonCache &c,
                       ExpMemo &memo, const double *counts, double *e_a, int m)
{
    int miss[kStateWords];
    double x[kStateWords], t[kStateWords], scaled[kStateWords], log_t[kStateWords],
        log_scaled[kStateWords], a[kStateWords];
    int k = 0;
    for (int j = 0; j < m; ++j) {
        const double count = counts[j];
        if (!(count <= DBL_MAX)) [[unlikely]] {
            e_a[j] = exp_of_exponent(count, c, memo);
            continue;
        }
        // Without a branch on the memo's answer, which at a large mean is a coin toss: slot 0
        // stands in for a count that has none, and a miss is listed and overwritten below.
        int slot;
        const bool hit = memo_slot(count, c, slot) & (memo.generation[slot] == c.generation);
        e_a[j] = memo.e_a[slot];
        miss[k] = j;
        k += !hit;
    }
    if (k == 0)
        return;
    for (int i = 0; i < k; ++i)
        x[i] = counts[miss[i]] + 1.0;
    kernels.lanczos(x, t, scaled, k);
    prngcore_log_n_at(level, t, log_t, k);
    prngcore_log_n_at(level, scaled, log_scaled, k);
    for (int i = 0; i < k; ++i) {
        const double value = lanczos_sum(x[i], t[i], log_t[i], log_scaled[i]);
        auto lngamma = [&](double arg) { return arg == x[i] ? value : prngcore_lngamma(arg); };
        a[i] = acceptance_exponent(counts[miss[i]], c, lngamma);
    }
    prngcore_exp_n_at(level, a, a, k);
    for (int i = 0; i < k; ++i) {
        e_a[miss[i]] = a[i];
        int slot;
        if (memo_slot(counts[miss[i]], c, slot)) {
            memo.generation[slot] = c.generation;
            memo.e_a[slot] = a[i];
        }
    }
}

// Accepted where u <= scale * e^a; equality and a NaN product accept.
inline bool accepted(double u, double scale, double e_a) { return !(u > scale * e_a); }

inline double scale_of(double y) { return kAcceptScale * (1.0 + y * y); }

// A candidate that the interval left undecided, from the correctly rounded tangent y: its count
// and scale, computed as they always were; false where it is below 0.
inline bool exact_candidate(double x, double mean, const PoissonCache &c, double &count,
                            double &scale)
{
    const double y = prngcore_tan(x);
    const double candidate = c.sqrt_twice_mean * y + mean;
    if (candidate < 0.0)  // NaN is not below 0 and goes on
        return false;
    count = std::floor(candidate);
    scale = scale_of(y);
    return true;
}

// The acceptance test with draw u of the candidate of angle x, whose scale lies in
// [scale_lo, scale_hi]: the test is monotonic in the scale (e^a being at least 0, or NaN, which
// accepts), so where the two ends agree that is its answer; elsewhere the exact tangent's.
inline bool accepts(double u, double x, double scale_lo, double scale_hi, double e_a)
{
    const bool at_most = accepted(u, scale_hi, e_a);
    if (accepted(u, scale_lo, e_a) == at_most)
        return at_most;
    return accepted(u, scale_of(prngcore_tan(x)), e_a);
}

template <class Next>
inline double rejection_deviate(double mean, const PoissonCache &c, Next &next, ExpMemo &memo)
{
    using D1 = prngcore::exact::Lanes<1>::D;
    for (;;) {
        double x, count, scale_lo, scale_hi;
        for (;;) {
            x = kPi * next();
            D1 k, lo, hi;
            const D1 top = interval_candidates<1>(D1{x}, c.sqrt_twice_mean, mean, k, lo, hi);
            count = k[0];
            scale_lo = lo[0];
            scale_hi = hi[0];
            if (count != kUndecided)
                break;
            if (top[0] < 0.0)  // the interval's top below 0: so is the candidate
                continue;
            if (exact_candidate(x, mean, c, count, scale_lo)) {
                scale_hi = scale_lo;
                break;
            }
        }
        if (accepts(next(), x, scale_lo, scale_hi, exp_of_exponent(count, c, memo)))
            return count;
    }
}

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

// Whether a draw lies in (1/2, u*), whose candidates are below 0, by one unsigned comparison:
// the bits of doubles from 0 up are in their order, and subtracting the first draw above 1/2
// takes those at or below 1/2 round to the largest numbers.
class NegativeDraws {
public:
    explicit NegativeDraws(double u_star)
        : first_(std::bit_cast<uint64_t>(0.5) + 1),
          width_(u_star > 0.5 ? std::bit_cast<uint64_t>(u_star) - first_ : 0)
    {
    }
    bool holds(double u) const { return std::bit_cast<uint64_t>(u) - first_ < width_; }

private:
    uint64_t first_, width_;
};

const PoissonKernels &poisson_kernels(int level)
{
    return *prngcore::detail::with_level(level, [](auto l) -> const PoissonKernels * {
#if defined(PRNGCORE_X86_SIMD)
        if constexpr (decltype(l)::value >= PRNGCORE_LEVEL_AVX512)
            return &avx512::poisson_kernels;
        else if constexpr (decltype(l)::value >= PRNGCORE_LEVEL_AVX2)
            return &avx2::poisson_kernels;
#endif
        (void)l;
        return &plain::poisson_kernels;
    });
}

// The rejection method over a series, a block of draws at a time, making rejection_deviate's
// decisions in its order.  Which draws start candidates depends only on which candidates are
// below 0 (one draw) and which are not (two, the second the acceptance draw), which the draw
// alone tells; so the candidates of a block are found first, their counts and scales told by
// the level's kernel from bounded_tan's intervals (the exact tangent taken for the few they
// leave undecided), e^a taken from the memo or the vector kernels, and the decisions then read
// off.  A candidate whose acceptance draw lies past the block is made by rejection_deviate
// itself.
void rejection_series(int level, uint64_t *mt, int *mti, double mean, PoissonCache &c, double *x,
                      long n, ExpMemo &memo)
{
    const NegativeDraws negative(negative_below(mean, c));
    const PoissonKernels &kernels = poisson_kernels(level);
    DrawsAhead next(mt, mti, 4 * n);
    double angle[kStateWords], v[kStateWords], counts[kStateWords], scale_lo[kStateWords],
        scale_hi[kStateWords], e_a[kStateWords];
    int start[kStateWords], verdict[kStateWords];
    long i = 0;
    while (i < n) {
        const double *u;
        const int ready = next.ahead(u);
        // A draw of a negative candidate is the rare case, and one predictable branch: the next
        // start is known before the draw is loaded, so the walk does not wait on each load.
        int m = 0, p = 0;
        while (p + 1 < ready) {
            if (negative.holds(u[p])) {
                ++p;
                continue;
            }
            start[m] = p;
            angle[m] = kPi * u[p];
            v[m] = u[p + 1];
            ++m;
            p += 2;
        }
        if (m == 0) {
            x[i++] = rejection_deviate(mean, c, next, memo);
            continue;
        }
        kernels.candidates(angle, counts, scale_lo, scale_hi, m, c.sqrt_twice_mean, mean);
        // Every candidate here is at least 0, as the parse found.
        for (int j = 0; j < m; ++j)
            if (counts[j] == kUndecided) {
                exact_candidate(angle[j], mean, c, counts[j], scale_lo[j]);
                scale_hi[j] = scale_lo[j];
            }
        exps_of_exponents(level, kernels, c, memo, counts, e_a, m);
        // Each candidate's test at both ends of its scale, in a loop free of branches: 2
        // accepts, 0 rejects, 1 is the exact tangent's to tell.
        for (int j = 0; j < m; ++j)
            verdict[j] = static_cast<int>(accepted(v[j], scale_lo[j], e_a[j])) +
                         static_cast<int>(accepted(v[j], scale_hi[j], e_a[j]));
        int used = p;
        for (int j = 0; j < m; ++j) {
            int verdict_j = verdict[j];
            if (verdict_j == 1) [[unlikely]]
                verdict_j = 2 * accepted(v[j], scale_of(prngcore_tan(angle[j])), e_a[j]);
            x[i] = counts[j];
            i += verdict_j >> 1;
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
    using D1 = prngcore::exact::Lanes<1>::D;
    D1 t, scaled;
    lanczos_terms<1>(D1{x}, t, scaled);
    return lanczos_sum(x, t[0], prngcore_log(t[0]), prngcore_log(scaled[0]));
}

double prngcore_poisson(uint64_t *mt, int *mti, double mean)
{
    prngcore::exact::RoundToNearest nearest;
    PoissonCache &c = cache_for(mean);
    SingleDraws next{mt, mti};
    if (mean < kDirectBelow)
        return direct_deviate(c.exp_minus_mean, next);
    return rejection_deviate(mean, c, next, exp_memo);
}

// The same bodies over the caller's draws: the same draws give the same deviate.
double prngcore_poisson_of(uint64_t (*next)(void *context), void *context, double mean)
{
    prngcore::exact::RoundToNearest nearest;
    PoissonCache &c = cache_for(mean);
    CallbackDraws draws{next, context};
    if (mean < kDirectBelow)
        return direct_deviate(c.exp_minus_mean, draws);
    return rejection_deviate(mean, c, draws, exp_memo);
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
        rejection_series(level, mt, mti, mean, c, x, n, exp_memo);
    }
}

}  // extern "C"
