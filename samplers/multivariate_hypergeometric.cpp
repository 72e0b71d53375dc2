// The multivariate hypergeometric fill, NumPy's two methods: 'marginals' by successive
// hypergeometrics (internal/counting.h), 'count' by drawing items one at a time.
#include "internal/counting.h"
#include "internal/draws_ahead.h"
#include "internal/fill.h"

#include <prngcore/integers.hpp>

#include <cstdlib>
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
    counting::StateSource src{mt, mti};
    for (long i = 0; i < n; ++i) {
        int64_t *v = x + i * k, rest = total, left = nsample;
        for (long j = 0; j < k; ++j) {
            rest -= colors[j];
            // The last colour with items (rest = 0) takes what is left: setup's constant.
            const int64_t c = left == 0 ? 0
                              : counting::hypergeometric_value(
                                    counting::hypergeometric_setup(colors[j], rest, left), src);
            v[j] = c;
            left -= c;
        }
    }
    return 0;
}
