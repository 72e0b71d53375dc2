// The Generator's Poisson deviates for a scalar mean (prngcore_poisson_table): inversion of one
// 64-bit draw against a guide-indexed table of the CDF below a mean of 2^20, the tails exact by
// further draws; PTRS from 2^20 up.  The last mean's table is kept per thread.
#include <prngcore/samplers.h>

#include "internal/fill.h"
#include "poisson_draws.h"

#include <algorithm>
#include <cstdint>
#include <vector>

namespace prngcore_samplers::poisson_generator {
namespace {

// Below this mean the table; its width is about 11 standard deviations (some 11,500 counts
// at the top), the weights computed about 25.
constexpr double kTableBelow = 0x1p20;
// Each tail beyond the table holds at most this probability.
constexpr double kTailMass = 0x1p-24;
// So the table's entries (about 11.3 sqrt(mean) + 4) number below 2^16, the guide's type.

struct Table {
    bool built = false;
    double mean = 0;
    double lo = 0, hi = 0;  // the first and last counts of the table
    // Entry 0 the lower tail, 1 + (k - lo) the count k, n + 1 the upper tail (n = hi - lo + 1);
    // last[i] the largest draw in entry i's units (cumulative units - 1, modulo 2^64).
    std::vector<uint64_t> last;
    // guide[t] the first entry whose units reach t << shift (from entry 1 up where the lower
    // tail has no units), so that the search starts there and moves up.
    std::vector<uint16_t> guide;  // entries < 2^16 below 2^20 (some 11,500)
    int shift = 64;
    // A tail's units hold this probability over their own (2^64 P / units), and the first ratio
    // of its walk outward.
    double accept_low = 0, accept_high = 0, ratio_low = 0, ratio_high = 0;
};

thread_local Table table;

// Units of 2^-64 of probability p <= 2^-24: ceil(2^64 p), and 2^64 p over them.
uint64_t tail_units(double p, double &accept)
{
    const double scaled = p * 0x1p64;
    uint64_t units = static_cast<uint64_t>(scaled);
    if (static_cast<double>(units) < scaled)
        ++units;
    accept = units > 0 ? scaled / static_cast<double>(units) : 0.0;
    return units;
}

void build(Table &t, double mean)
{
    const double m = std::floor(mean);
    // Weights from the mode: up[j] of the count m + j (up[0] = 1), down[j] of m - 1 - j.
    std::vector<double> up{1.0}, down;
    for (double k = m, w = 1.0;; k += 1.0) {
        const double next = w * (mean / (k + 1.0));
        if (next == 0.0 || (up.size() > 1 && next < 0x1p-110 && next < 0x1p-64 * up[1]))
            break;
        up.push_back(next);
        w = next;
    }
    for (double k = m - 1.0, w = 1.0; k >= 0.0; k -= 1.0) {
        const double next = w * ((k + 1.0) / mean);
        if (next == 0.0 || (!down.empty() && next < 0x1p-110 && next < 0x1p-64 * down[0]))
            break;
        down.push_back(next);
        w = next;
    }
    // Each side's sums from its far end inward: beyond_up[j] the weights of up[j..], likewise down.
    std::vector<double> beyond_up(up.size() + 1, 0.0), beyond_down(down.size() + 1, 0.0);
    for (size_t j = up.size(); j-- > 0;)
        beyond_up[j] = beyond_up[j + 1] + up[j];
    for (size_t j = down.size(); j-- > 0;)
        beyond_down[j] = beyond_down[j + 1] + down[j];
    const double total = beyond_down[0] + beyond_up[0];
    // hi = m + jh, the first count from the mode up whose tail beyond is within kTailMass;
    // lo = m - jl likewise down.
    size_t jh = 0, jl = 0;
    while (beyond_up[jh + 1] > kTailMass * total)
        ++jh;
    while (beyond_down[jl] > kTailMass * total)
        ++jl;
    t.lo = m - static_cast<double>(jl);
    t.hi = m + static_cast<double>(jh);
    const uint64_t low_units = tail_units(beyond_down[jl] / total, t.accept_low);
    const uint64_t high_units = tail_units(beyond_up[jh + 1] / total, t.accept_high);
    t.ratio_low = (t.lo - 1.0) / mean;
    t.ratio_high = mean / (t.hi + 2.0);
    // The counts' units, the mode's the rest of 2^64 (modulo 2^64: 0 stands for 2^64).
    const size_t n = jl + jh + 1;
    std::vector<uint64_t> units(n);
    uint64_t others = low_units + high_units;
    for (size_t i = 0; i < n; ++i) {
        if (i == jl)
            continue;
        const double w = i < jl ? down[jl - 1 - i] : up[i - jl];
        units[i] = static_cast<uint64_t>((w / total) * 0x1p64);
        others += units[i];
    }
    units[jl] = 0 - others;
    t.last.assign(n + 2, 0);
    uint64_t covered = low_units;
    t.last[0] = low_units - 1;
    for (size_t i = 0; i < n; ++i) {
        covered += units[i];
        t.last[i + 1] = covered - 1;
    }
    t.last[n + 1] = UINT64_MAX;
    // 2^bits >= 16 (n + 2) guide slots up to 2048 entries, 8 (n + 2) beyond (n + 2 < 2^16: see
    // kTableBelow; at most 2^17 slots, 256 KB), the fastest of 4 to 32 times at 3.5 to 2^20
    // (3 to 8 % faster than 4 times): a second comparison is rarer, and the guide's slots are
    // read where the probability is, a few cache lines.
    int bits = 4;
    while ((size_t{1} << bits) < (n + 2 <= 2048 ? 16 : 8) * (n + 2))
        ++bits;
    t.shift = 64 - bits;
    // Slot s starts at s 2^shift: entry e is the first to reach it where last[e - 1] < s 2^shift
    // <= last[e], the slots from (last[e - 1] >> shift) + 1 to last[e] >> shift.
    t.guide.resize(size_t{1} << bits);
    size_t slot = 0;
    for (size_t e = low_units == 0 ? 1 : 0; e < n + 2; ++e) {
        const size_t to = static_cast<size_t>(t.last[e] >> t.shift) + 1;
        if (to > slot) {
            std::fill(t.guide.begin() + slot, t.guide.begin() + to, static_cast<uint16_t>(e));
            slot = to;
        }
    }
    t.mean = mean;
    t.built = true;
}

const Table &table_for(double mean)
{
    if (!table.built || table.mean != mean)
        build(table, mean);
    return table;
}

// A count of the upper tail, conditioned on it: from hi + 1 a geometric walk of ratio
// r = mean / (hi + 2) (the weights' first ratio, at least each later one), accepted with the
// weights' ratio to the walk's, the product of (hi + 2) / (k + 1) over its steps from k.
template <class S>
double upper_tail(const Table &t, S &s)
{
    for (;;) {
        double k = t.hi + 1.0, accept = 1.0;
        while (bernoulli(t.ratio_high, s)) {
            accept *= (t.hi + 2.0) / (k + 1.0);
            k += 1.0;
        }
        if (bernoulli(accept, s))
            return k;
    }
}

// A count of the lower tail (lo >= 1 here), conditioned on it: from lo - 1 a walk down of ratio
// r = (lo - 1) / mean, accepted with the product of k / (lo - 1) over its steps from k (0 below 0).
template <class S>
double lower_tail(const Table &t, S &s)
{
    for (;;) {
        double k = t.lo - 1.0, accept = 1.0;
        while (bernoulli(t.ratio_low, s)) {
            accept *= k / (t.lo - 1.0);
            k -= 1.0;
            if (accept == 0.0)
                break;
        }
        if (bernoulli(accept, s))
            return k;
    }
}

// The deviate of draw u (then s's draws, in a tail).
template <class S>
inline double table_deviate(const Table &t, uint64_t u, S &s)
{
    // One step without a branch (where the guide's slot holds an entry's end, a coin toss),
    // then the rare further ones.
    uint32_t i = t.guide[u >> t.shift];
    i += t.last[i] < u;
    while (t.last[i] < u) [[unlikely]]
        ++i;
    const uint32_t n = static_cast<uint32_t>(t.last.size() - 2);
    if (i - 1 < n) [[likely]]
        return t.lo + static_cast<double>(i - 1);
    if (i == 0)
        return bernoulli(t.accept_low, s) ? lower_tail(t, s) : t.lo;
    return bernoulli(t.accept_high, s) ? upper_tail(t, s) : t.hi;
}

// 0 too (-0.0 included): its table is the one count 0 of all 2^64 units.
inline bool by_table(double mean) { return mean >= 0.0 && mean < kTableBelow; }

template <class S>
double one(double mean, S &s)
{
    if (!by_table(mean))
        return each_deviate(mean, s, each_cache());
    const Table &t = table_for(mean);
    return table_deviate(t, s.next(), s);
}

}  // namespace
}  // namespace prngcore_samplers::poisson_generator

using namespace prngcore_samplers::poisson_generator;

extern "C" double prngcore_poisson_table(uint64_t *mt, int *mti, double mean)
{
    prngcore::table::Guard nearest;
    Direct s{mt, mti};
    return one(mean, s);
}

extern "C" double prngcore_poisson_table_of(uint64_t (*next)(void *context), void *context, double mean)
{
    prngcore::table::Guard nearest;
    Callback s{next, context};
    return one(mean, s);
}

extern "C" void prngcore_poisson_table_fill(uint64_t *mt, int *mti, double mean, double *x, long n)
{
    if (n <= 0)
        return;
    prngcore::table::Guard nearest;
    constexpr long kBlock = 512;
    uint64_t buf[kBlock];
    if (!by_table(mean)) {
        // PTRS takes two draws a round, a NaN, negative or infinite mean one a value.
        const long least = mean >= kEachInversionBelow && mean < HUGE_VAL ? 2 : 1;
        for (long done = 0; done < n;) {
            const long m = std::min(kBlock / least, n - done);
            genrand64_int64n(mt, mti, buf, m * least);
            Queued s{buf, 0, m * least, mt, mti};
            EachConstants &cache = each_cache();
            for (long i = 0; i < m; ++i)
                x[done + i] = each_deviate(mean, s, cache);
            done += m;
        }
        return;
    }
    const Table &t = table_for(mean);
    for (long done = 0; done < n;) {
        // At most one draw a value still to come: the state never runs ahead of single calls.
        const long m = std::min(kBlock, n - done);
        genrand64_int64n(mt, mti, buf, m);
        Queued s{buf, 0, m, mt, mti};
        // The values of the block's own draws, one each, up to the first that falls in a tail:
        // table_deviate's search, with the table's parts in registers.
        const uint64_t *last = t.last.data();
        const uint16_t *guide = t.guide.data();
        const int shift = t.shift;
        const uint32_t entries = static_cast<uint32_t>(t.last.size() - 2);
        const double before = t.lo - 1.0;
        // A table beyond the first cache (from some 2048 entries, a mean of about 30,000): the
        // entry the guide gives draw i + 8 fetched ahead (10 % faster at 10^6; the values the
        // same, a prefetch reads nothing into them).
        const bool big = entries > 2048;
        constexpr long kAhead = 8;
        double *to = x + done;
        long i = 0;
        for (; i < m; ++i) {
            const uint64_t u = buf[i];
            if (big)
                __builtin_prefetch(&last[guide[buf[i + kAhead < m ? i + kAhead : i] >> shift]]);
            uint32_t e = guide[u >> shift];
            e += last[e] < u;
            while (last[e] < u) [[unlikely]]
                ++e;
            if (e - 1 >= entries) [[unlikely]]
                break;
            to[i] = before + static_cast<double>(e);
        }
        s.pos = i;
        for (; i < m; ++i)
            to[i] = table_deviate(t, s.next(), s);
        done += m;
    }
}

extern "C" void prngcore_poisson_table_fill_at(int, uint64_t *mt, int *mti, double mean, double *x, long n)
{
    prngcore_poisson_table_fill(mt, mti, mean, x, n);
}
