// The multivariate hypergeometric fill, NumPy's two methods: 'marginals' by successive
// hypergeometrics (internal/counting.h), 'count' by drawing items one at a time.
#include "internal/counting.h"
#include "internal/draws_ahead.h"
#include "internal/fill.h"

#include <prngcore/integers.hpp>

#include <cstdlib>
#include <new>
#include <utility>

namespace {

namespace counting = prngcore::counting;

// One variate by 'count' into x[0..k): `draw` items of the urn (colors, total items), each
// r = prngcore_bounded(remaining - 1)'s value (its algorithm over the draws ahead), the colour
// whose running sum of what remains first exceeds r; x counts them, or what stays behind when
// `behind`.
template <class Draws>
void count_variate(Draws &draws, const int64_t *colors, long k, int64_t total, int64_t draw,
                   bool behind, int64_t *x)
{
    // x is the urn while drawing: each item drawn leaves it.
    for (long j = 0; j < k; ++j)
        x[j] = colors[j];
    int64_t remaining = total;
    for (int64_t i = 0; i < draw; ++i, --remaining) {
        uint64_t r = prngcore::integers_detail::bounded(draws, static_cast<uint64_t>(remaining - 1));
        long j = 0;
        while (r >= static_cast<uint64_t>(x[j]))
            r -= static_cast<uint64_t>(x[j++]);
        --x[j];
    }
    if (!behind)
        for (long j = 0; j < k; ++j)
            x[j] = colors[j] - x[j];
}

// Urns of at most kRowItems items: 'count' over a row of their labels (colour j's colors[j]
// items in index order), item i < draw swapping place i with i + prngcore_bounded(total - 1 - i)
// (a partial Fisher-Yates shuffle) and counted by the label it brings; the swaps are undone in
// reverse after, so that every variate starts from the same row.  No walk over the colours.
constexpr int64_t kRowItems = int64_t{1} << 22;

template <class Draws>
void count_variate_row(Draws &draws, uint32_t *row, uint32_t *undo, const int64_t *colors,
                       long k, int64_t total, int64_t draw, bool behind, int64_t *x)
{
    for (long j = 0; j < k; ++j)
        x[j] = 0;
    for (int64_t i = 0; i < draw; ++i) {
        const int64_t j = i + static_cast<int64_t>(prngcore::integers_detail::bounded(
                                  draws, static_cast<uint64_t>(total - 1 - i)));
        undo[i] = static_cast<uint32_t>(j);
        std::swap(row[i], row[j]);
        ++x[row[i]];
    }
    for (int64_t i = draw; i-- > 0;)
        std::swap(row[i], row[undo[i]]);
    if (behind)
        for (long j = 0; j < k; ++j)
            x[j] = colors[j] - x[j];
}


// 'marginals' repeats hypergeometric triples (good, bad, sample) across variates: the first
// colour's always, later ones as the counts before them repeat.  A memo keeps each
// triple's setup, its lazily found logarithms and a table of the ratio product near the mode
// (entry j: the product's value at mode + j or mode - j, built factor by factor in the product's
// order, so the very same double).  Every entry is a function of its key alone: a miss or a
// collision recomputes it, and the values are those of the setup and product made afresh.
struct MemoEntry {
    int64_t good = -1, bad = 0, sample = 0;  // the key; good = -1: empty
    counting::Hypergeometric h;
    int up = 0, down = 0;  // table entries built on each side
    double ratio_up[counting::kProductSteps + 1], ratio_down[counting::kProductSteps + 1];
};

// near(h, k) for hypergeometric_value from an entry's table, extended as far as k.
struct RatioByTable {
    MemoEntry *e;
    double operator()(const counting::Hypergeometric &h, int64_t k) const
    {
        if (k >= h.mode) {
            const int j = static_cast<int>(k - h.mode);
            for (; e->up < j; ++e->up)
                e->ratio_up[e->up + 1] = e->ratio_up[e->up] * counting::hypergeometric_ratio_up(h, h.mode + e->up);
            return e->ratio_up[j];
        }
        const int j = static_cast<int>(h.mode - k);
        for (; e->down < j; ++e->down)
            e->ratio_down[e->down + 1] =
                e->ratio_down[e->down] * counting::hypergeometric_ratio_down(h, h.mode - e->down);
        return e->ratio_down[j];
    }
};

// Open addressing: a slot holds an entry's index (-1: free) and 32 bits of its hash; entries are
// made as triples come, up to as many as the hypergeometrics to draw and kMaxEntries, the
// slots twice as many.  Past that a triple not held is set up afresh in a spare entry.
class SetupMemo {
public:
    static constexpr long kMaxEntries = 16384;
    explicit SetupMemo(long calls)
    {
        cap_ = calls < kMaxEntries ? calls : kMaxEntries;
        while (slots_n_ < 2 * cap_)
            slots_n_ *= 2;
        slots_ = static_cast<Slot *>(std::malloc(static_cast<size_t>(slots_n_) * sizeof(Slot)));
        // Raw memory: an entry is made where it is first taken.
        entries_ = static_cast<MemoEntry *>(std::malloc(static_cast<size_t>(cap_) * sizeof(MemoEntry)));
        if (slots_ != nullptr)
            for (long i = 0; i < slots_n_; ++i)
                slots_[i] = Slot{-1, 0};
    }
    ~SetupMemo()
    {
        for (long i = 0; i < used_; ++i)
            entries_[i].~MemoEntry();
        std::free(entries_);
        std::free(slots_);
    }
    SetupMemo(const SetupMemo &) = delete;
    SetupMemo &operator=(const SetupMemo &) = delete;
    bool ok() const { return slots_ != nullptr && entries_ != nullptr; }

    MemoEntry &at(int64_t good, int64_t bad, int64_t sample)
    {
        uint64_t hash = (static_cast<uint64_t>(good) * 0x9E3779B97F4A7C15u) ^
                        (static_cast<uint64_t>(bad) * 0xC2B2AE3D27D4EB4Fu) ^
                        (static_cast<uint64_t>(sample) * 0x165667B19E3779F9u);
        hash ^= hash >> 29;
        const uint32_t tag = static_cast<uint32_t>(hash >> 32);
        const uint64_t mask = static_cast<uint64_t>(slots_n_ - 1);
        for (uint64_t i = hash & mask;; i = (i + 1) & mask) {
            Slot &slot = slots_[i];
            if (slot.index < 0) {
                if (used_ == cap_) {
                    make(spare_, good, bad, sample);
                    return spare_;
                }
                slot = Slot{static_cast<int32_t>(used_), tag};
                MemoEntry *e = new (&entries_[used_++]) MemoEntry;
                make(*e, good, bad, sample);
                return *e;
            }
            if (slot.tag == tag) {
                MemoEntry &e = entries_[slot.index];
                if (e.good == good && e.bad == bad && e.sample == sample)
                    return e;
            }
        }
    }

private:
    struct Slot {
        int32_t index;
        uint32_t tag;
    };
    static void make(MemoEntry &e, int64_t good, int64_t bad, int64_t sample)
    {
        e.good = good;
        e.bad = bad;
        e.sample = sample;
        // Made in place (the copy of a returned setup was a tenth of the time at large urns).
        e.h.~Hypergeometric();
        new (&e.h) counting::Hypergeometric(counting::hypergeometric_setup(good, bad, sample));
        e.up = e.down = 0;
        e.ratio_up[0] = e.ratio_down[0] = 1.0;
    }
    long cap_ = 0, used_ = 0, slots_n_ = 1;
    Slot *slots_ = nullptr;
    MemoEntry *entries_ = nullptr;
    MemoEntry spare_;
};

}  // namespace

extern "C" int prngcore_multivariate_hypergeometric_fill(uint64_t *mt, int *mti,
                                                         const int64_t *colors, long k,
                                                         int64_t nsample, int method, int64_t *x,
                                                         long n)
{
    if (k < 0 || (method != PRNGCORE_MVHG_MARGINALS && method != PRNGCORE_MVHG_COUNT))
        return -1;
    int64_t total = 0;
    const int64_t limit = method == PRNGCORE_MVHG_MARGINALS ? int64_t{1} << 31 : INT64_MAX;
    for (long j = 0; j < k; ++j) {
        if (colors[j] < 0 || colors[j] > limit - total)
            return -1;
        total += colors[j];
    }
    if (method == PRNGCORE_MVHG_MARGINALS && total >= limit)
        return -1;
    if (nsample < 0 || nsample > total)
        return -1;
    if (method == PRNGCORE_MVHG_COUNT) {
        const bool behind = nsample > total - nsample;
        const int64_t draw = behind ? total - nsample : nsample;
        if (n <= 0 || draw == 0) {  // every variate the same, drawing nothing
            for (long i = 0; i < n; ++i)
                for (long j = 0; j < k; ++j)
                    x[i * k + j] = behind ? colors[j] : 0;
            return 0;
        }
        if (total <= kRowItems) {
            auto *row = static_cast<uint32_t *>(std::malloc(static_cast<size_t>(total + draw) * sizeof(uint32_t)));
            if (row == nullptr)
                return -2;
            for (long j = 0, at = 0; j < k; ++j)
                for (int64_t c = 0; c < colors[j]; ++c)
                    row[at++] = static_cast<uint32_t>(j);
            {
                prngcore_samplers::WordsAhead draws(mt, mti, n * draw);
                for (long i = 0; i < n; ++i)
                    count_variate_row(draws, row, row + total, colors, k, total, draw, behind, x + i * k);
            }
            std::free(row);
            return 0;
        }
        prngcore_samplers::WordsAhead draws(mt, mti, n * draw);
        for (long i = 0; i < n; ++i)
            count_variate(draws, colors, k, total, draw, behind, x + i * k);
        return 0;
    }
    prngcore::table::Guard nearest;
    SetupMemo memo(n > 0 && k > 0 ? n * k : 1);
    if (!memo.ok())
        return -2;
    // The draws tempered ahead (as many used as single draws would be: the same state after);
    // at most about three a count (a ratio-of-uniforms colour takes about 2.8).
    prngcore_samplers::WordsAhead src(mt, mti, 4 * n * k);
    for (long i = 0; i < n; ++i) {
        int64_t *v = x + i * k, rest = total, left = nsample;
        for (long j = 0; j < k; ++j) {
            rest -= colors[j];
            // The last colour with items (rest = 0) takes what is left: setup's constant.
            int64_t c = 0;
            if (left != 0) {
                MemoEntry &e = memo.at(colors[j], rest, left);
                c = counting::hypergeometric_value(e.h, src, RatioByTable{&e});
            }
            v[j] = c;
            left -= c;
        }
    }
    return 0;
}
