// One fill cut into slices over threads: where each slice starts, how many threads are worth
// starting, and the run of the slices on std::threads.  No Python; for the parallel library,
// varnel_streams and the tests, never installed.
#ifndef PRNGCORE_PARALLEL_SLICES_H
#define PRNGCORE_PARALLEL_SLICES_H

#include <prngcore/prngcore.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <new>
#include <thread>

namespace prngcore_parallel {

constexpr int kStateWords = PRNGCORE_STATE_WORDS;

// Shortest slices worth a thread, in values: each slice but the first pays an advance of up to
// a millisecond (a jump from 2^19 draws on), so a slice should take about as long to fill.  A
// real1 or raw value costs about 0.35 ns, a normal pair about 12, an exponential about 6.
constexpr long kMinSliceValues = 1L << 21;
constexpr long kMinSlicePairs = 1L << 16;
constexpr long kMinSliceExponentials = 1L << 17;

// A generator's words and counter, as a slice's thread owns them: on cache lines of its own,
// since each regeneration writes the first and last words.  With states side by side, sharing a
// line at each edge, 8 threads filled 10^8 doubles in 25 ms; on lines of their own, in 16.
constexpr size_t kCacheLine = 64;

struct alignas(kCacheLine) GenState {
    uint64_t mt[kStateWords];
    int mti;
};

// The most threads a fill starts, whatever it is asked: each costs a state copy and a stack.
constexpr int kMostThreads = 1024;

// How many threads to start for n values: at most `asked` and kMostThreads, at least one, and
// no more than leave every slice min_slice values.
inline int threads_worth(long n, int asked, long min_slice)
{
    const long most = std::min<long>(n / std::max(min_slice, 1L), kMostThreads);
    return static_cast<int>(std::clamp<long>(most, 1, std::max(asked, 1)));
}

// The first value of slice k of n values cut into `slices`; slice_first(n, slices, slices) is
// n.  The first n % slices slices hold one value more than the others.
inline long slice_first(long n, int slices, int k)
{
    return n / slices * k + std::min<long>(k, n % slices);
}

// Runs fill(mt, mti, first, count) for the slices of n values on up to `threads` threads,
// each slice on its own copy of the caller's state advanced by draws_per_value draws for each
// value before the slice; the caller's state ends as the last slice's does.  Returns 0, or -1
// with nothing drawn when threads <= 0.  A thread that cannot be started (no memory, no
// threads left) has its slice filled on the calling thread: the values are the same.
template <class Fill>
int fill_on_threads(uint64_t *mt, int *mti, long n, int threads, long min_slice,
                    uint64_t draws_per_value, Fill fill)
{
    if (threads <= 0)
        return -1;
    if (n <= 0)
        return 0;
    const int t = threads_worth(n, threads, min_slice);
    std::unique_ptr<GenState[]> states(t > 1 ? new (std::nothrow) GenState[t] : nullptr);
    std::unique_ptr<std::thread[]> workers(states ? new (std::nothrow) std::thread[t] : nullptr);
    if (!workers) {
        fill(mt, mti, 0, n);
        return 0;
    }
    for (int k = 0; k < t; ++k) {
        std::copy(mt, mt + kStateWords, states[k].mt);
        states[k].mti = *mti;
    }
    auto run_slice = [&, n, t](int k) {
        const long first = slice_first(n, t, k);
        GenState &s = states[k];
        genrand64_advance(static_cast<uint64_t>(first) * draws_per_value, s.mt, &s.mti);
        fill(s.mt, &s.mti, first, slice_first(n, t, k + 1) - first);
    };
    int started = 1;
    for (; started < t; ++started) {
        try {
            workers[started] = std::thread(run_slice, started);
        } catch (...) {
            break;
        }
    }
    for (int k = started; k < t; ++k)
        run_slice(k);
    run_slice(0);
    for (int k = 1; k < started; ++k)
        workers[k].join();
    std::copy(states[t - 1].mt, states[t - 1].mt + kStateWords, mt);
    *mti = states[t - 1].mti;
    return 0;
}

}  // namespace prngcore_parallel

#endif  // PRNGCORE_PARALLEL_SLICES_H
