// The Generator's Poisson methods' shared parts (poisson_table.cpp, poisson_each.cpp): sources of
// 64-bit draws in stream order, the exact Bernoulli trial, log p_k, and the per-deviate method.
// Internal to the samplers; no Python, no state of its own beyond a thread's constants.
#ifndef PRNGCORE_SAMPLERS_POISSON_DRAWS_H
#define PRNGCORE_SAMPLERS_POISSON_DRAWS_H

#include <prngcore/exact_math.h>
#include <prngcore/prngcore.h>

#include <cmath>
#include <cstdint>

namespace prngcore_samplers::poisson_generator {

// The generator's own draws, one at a time.
struct Direct {
    uint64_t *mt;
    int *mti;
    uint64_t next() { return genrand64_int64(mt, mti); }
};

// Draws taken ahead into buf[0, len) (never more than the values still to come take, each at least
// one), handed out in order, then the generator's own: the stream order of single calls.
struct Queued {
    const uint64_t *buf;
    long pos, len;
    uint64_t *mt;
    int *mti;
    uint64_t next() { return pos < len ? buf[pos++] : genrand64_int64(mt, mti); }
};

// The caller's draws (the `_of` functions).
struct Callback {
    uint64_t (*fn)(void *);
    void *context;
    uint64_t next() { return fn(context); }
};

// An exact Bernoulli trial of probability a (a double; <= 0 or NaN: no, >= 1: yes, no draw):
// while a < 2^-64 a draw that is not 0 says no, else a *= 2^64 (exact); then a draw d says yes
// where d < 2^64 a, compared exactly (2^64 a is in [1, 2^64): its floor f converts exactly, and
// d < 2^64 a is d < f where it is whole, d <= f where not).
template <class S>
inline bool bernoulli(double a, S &s)
{
    if (!(a > 0.0))
        return false;
    if (a >= 1.0)
        return true;
    while (a < 0x1p-64) {
        if (s.next() != 0)
            return false;
        a *= 0x1p64;
    }
    const uint64_t d = s.next();
    const double scaled = a * 0x1p64;
    const uint64_t f = static_cast<uint64_t>(scaled);
    return static_cast<double>(f) == scaled ? d < f : d <= f;
}

// ln(2 pi), rounded.
constexpr double kLogTwoPi = 0x1.d67f1c864beb5p+0;

// Stirling's correction delta(k) = ln k! - (k ln k - k + 1/2 ln(2 pi k)) for a whole k >= 16: its
// series to the k^-9 term, whose truncation is below the next term, 691/(360360 k^11)
// (the series encloses delta), under 10^-16 at 16.
inline double stirling_delta(double k)
{
    const double r = 1.0 / k, r2 = r * r;
    return r * (1.0 / 12.0 - r2 * (1.0 / 360.0 - r2 * (1.0 / 1260.0 - r2 * (1.0 / 1680.0 - r2 * (1.0 / 1188.0)))));
}

// ln k! for whole k < 16: the sums of the correctly rounded logs 2..k, in increasing order
// (computed once).
const double *log_factorials_small();

// ln p_k = k ln m - m - ln k! for a whole k >= 0 and a mean m >= 10, to about 10^-14 absolutely
// near the mean: below k = 16 directly; from 16 up by the deviance bd0 = k ln(k / m) + m - k,
// ln p_k = -bd0 - 1/2 ln(2 pi k) - delta(k).  Where |v| < 0.1, v = (k - m) / (k + m), by the
// series ln(k / m) = 2 (v + S), S = v^3/3 + v^5/5 + ...: bd0 = (k - m) v + 2k S and
// 1/2 ln k = 1/2 ln m + v + S; elsewhere directly, where ln p_k < -0.017 m is far below the
// acceptance bounds.
inline double log_poisson(double k, double m, double log_m)
{
    if (k < 16.0)
        return k * log_m - m - log_factorials_small()[static_cast<int>(k)];
    const double d = k - m;
    const double half_sum = 0.5 * k + 0.5 * m;
    if (d < 0.2 * half_sum && -d < 0.2 * half_sum) {
        const double v = (0.5 * d) / half_sum;
        const double v2 = v * v;
        // v^(2j+1) times the rounded 1/(2j+1), while the sum changes (at most 16 terms: |v| <
        // 0.1, each term below a hundredth of the one before).
        static constexpr double kOdd[] = {1.0 / 3, 1.0 / 5, 1.0 / 7, 1.0 / 9, 1.0 / 11, 1.0 / 13,
                                          1.0 / 15, 1.0 / 17, 1.0 / 19, 1.0 / 21, 1.0 / 23, 1.0 / 25,
                                          1.0 / 27, 1.0 / 29, 1.0 / 31, 1.0 / 33};
        double s = 0.0, power = v;
        for (double r : kOdd) {
            power *= v2;
            const double next = s + power * r;
            if (next == s)
                break;
            s = next;
        }
        const double bd0 = d * v + k * (2.0 * s);
        return -bd0 - (0.5 * (kLogTwoPi + log_m) + (v + s)) - stirling_delta(k);
    }
    const double log_k = prngcore_log(k);
    const double bd0 = k * (log_k - log_m) + (m - k);
    return -bd0 - 0.5 * (kLogTwoPi + log_k) - stirling_delta(k);
}

// Below this mean the per-deviate method inverts; from it up, PTRS.
constexpr double kEachInversionBelow = 10.0;

// The per-deviate method's constants for one mean, kept per thread between deviates.
struct EachConstants {
    double mean = -1.0;  // no mean yet (a NaN mean never matches, and is not cached)
    double exp_minus_mean = 0, log_mean = 0, a = 0, b = 0, inv_alpha = 0, v_r = 0;
    // Below kEachInversionBelow: the search's sums F_0, F_1, ... while they change (cdf_size of
    // them, up to kCdfSlots), the same sums the search makes, made at the mean's second deviate
    // in a row (means that change from element to element do not pay for them).
    static constexpr int kCdfSlots = 64;
    int cdf_size = 0;
    bool met = false;
    // From kEachInversionBelow up: log(mean), made at the first deviate that needs it.
    bool has_log_mean = false;
    double cdf[kCdfSlots];
    // p_k = e^(ln p_k) for the counts from memo_base up, the slot of count k tagged with the
    // generation of the mean it was made for (a new one at each change of mean, never 0), so
    // that a mean met again and again computes each count's once, and a change of mean empties
    // the memo at no cost.  Used from a mean's second deviate in a row (`met`), below kMemoBelow
    // (above it the candidates spread too wide for the window, and the memo only costs).
    static constexpr int kMemoSlots = 4096;
    static constexpr double kMemoBelow = 0x1p16;
    uint32_t generation = 0;
    double memo_base = 0;
    uint32_t memo_generation[kMemoSlots] = {};
    double memo[kMemoSlots];
};

// This thread's constants, their refresh for another mean, and the parts made later.
EachConstants &each_cache();
void refresh(EachConstants &c, double mean);
void make_cdf(EachConstants &c);
void make_log_mean(EachConstants &c);

// p_k = e^(ln p_k) for a whole k >= 0 and the constants' mean (>= 10), from the memo where its
// window holds k and use_memo says (the same value either way).
inline double poisson_probability(double k, EachConstants &c, bool use_memo)
{
    const double slot = k - c.memo_base;
    if (use_memo && slot >= 0.0 && slot < EachConstants::kMemoSlots) {
        const int j = static_cast<int>(slot);
        if (c.memo_generation[j] != c.generation) {
            if (!c.has_log_mean) [[unlikely]]
                make_log_mean(c);
            c.memo[j] = prngcore_exp(log_poisson(k, c.mean, c.log_mean));
            c.memo_generation[j] = c.generation;
        }
        return c.memo[j];
    }
    if (!c.has_log_mean) [[unlikely]]
        make_log_mean(c);
    return prngcore_exp(log_poisson(k, c.mean, c.log_mean));
}

// prngcore_poisson_each's deviate from the draws of s, under the caller's rounding guard.
template <class S>
inline double each_deviate(double mean, S &s, EachConstants &cache)
{
    if (!(mean > 0.0) || mean == HUGE_VAL) {
        s.next();
        return mean == mean ? (mean > 0.0 ? mean : 0.0) : mean;
    }
    if (cache.mean != mean)
        refresh(cache, mean);
    EachConstants &c = cache;
    const bool met = c.met;
    c.met = true;
    if (mean < kEachInversionBelow) {
        if (c.cdf_size == 0 && met) [[unlikely]]
            make_cdf(c);
        const double u = static_cast<double>(s.next() >> 11) * 0x1p-53;
        int j = 0;
        while (j < c.cdf_size && u >= c.cdf[j])
            ++j;
        if (j < c.cdf_size)
            return static_cast<double>(j);
        double p = c.exp_minus_mean, cdf = p, k = 0.0;
        while (u >= cdf) {
            k += 1.0;
            p *= mean / k;
            if (p < 0x1p-60 * cdf)
                break;
            cdf += p;
        }
        return k;
    }
    for (;;) {
        const double U = static_cast<double>(s.next() >> 11) * 0x1p-53 - 0.5;
        // On (0, 1): a V of 0 would accept any candidate, however far.
        const double V = (static_cast<double>(s.next() >> 11) + 0.5) * 0x1p-53;
        const double us = 0.5 - std::fabs(U);
        const double k = std::floor((2.0 * c.a / us + c.b) * U + mean + 0.43);
        if (us >= 0.07 && V <= c.v_r)
            return k;
        if (k < 0.0 || (us < 0.013 && V > us))
            continue;
        // Below kMemoBelow against p_k itself (memoized for a repeated mean), from it up by
        // the logarithms (the exponential of a far count costs more than the log of x).
        const double x = V * c.inv_alpha / (c.a / (us * us) + c.b);
        if (mean < EachConstants::kMemoBelow) {
            if (x <= poisson_probability(k, c, met))
                return k;
            continue;
        }
        if (!c.has_log_mean) [[unlikely]]
            make_log_mean(c);
        if (prngcore_log(x) <= log_poisson(k, mean, c.log_mean))
            return k;
    }
}

}  // namespace prngcore_samplers::poisson_generator

#endif  // PRNGCORE_SAMPLERS_POISSON_DRAWS_H
