// The fills on threads of <prngcore/parallel.h> into one array of 10^8 doubles, against the
// same array filled with a constant on as many threads: the memory's own speed, the most a
// fill on threads can reach.
#include <prngcore/parallel.h>
#include <prngcore/prngcore.h>
#include <prngcore/samplers.h>

#include <benchmark/benchmark.h>

#include "bench_notes.h"

#include <algorithm>
#include <cstdint>
#include <thread>
#include <vector>

namespace {

constexpr uint64_t kSeed = 20261225;
constexpr long kValues = 100'000'000;

struct State {
    uint64_t mt[PRNGCORE_STATE_WORDS];
    int mti;
    State() { init_genrand64(kSeed, mt, &mti); }
};

// The output, written once before the timing so that its pages are in place, as a caller's
// array's are.
std::vector<double> &output()
{
    static std::vector<double> out(kValues, 1.0);
    return out;
}

void finish(benchmark::State &st, long values)
{
    st.SetItemsProcessed(st.iterations() * values);
    st.SetBytesProcessed(st.iterations() * values * static_cast<int64_t>(sizeof(double)));
}

void Real1nThreads(benchmark::State &st)
{
    bench_notes::label_if_oversubscribed(st);
    State s;
    std::vector<double> &out = output();
    const int threads = static_cast<int>(st.range(0));
    for (auto _ : st) {
        prngcore_real1n_threads(s.mt, &s.mti, out.data(), kValues, threads);
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
    finish(st, kValues);
}

// The peer: the same slices of the same array, each written with a constant by a thread of
// its own, started and joined as the fill's are.
void ConstantThreads(benchmark::State &st)
{
    std::vector<double> &out = output();
    const int threads = static_cast<int>(st.range(0));
    double value = 0.5;
    for (auto _ : st) {
        std::vector<std::thread> workers;
        const long slice = kValues / threads;
        for (int k = 1; k < threads; ++k)
            workers.emplace_back([&out, k, slice, threads, value] {
                const long last = k + 1 == threads ? kValues : (k + 1) * slice;
                std::fill(out.begin() + k * slice, out.begin() + last, value);
            });
        std::fill(out.begin(), out.begin() + (threads == 1 ? kValues : slice), value);
        for (auto &w : workers)
            w.join();
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
        value += 1.0;
    }
    finish(st, kValues);
}

// Normal pairs cost about thirty times a uniform value: 10^7 pairs, two arrays of their own.
constexpr long kPairs = 10'000'000;

void NormalPairsThreads(benchmark::State &st)
{
    bench_notes::label_if_oversubscribed(st);
    State s;
    std::vector<double> x(kPairs, 1.0), y(kPairs, 1.0);
    const int threads = static_cast<int>(st.range(0));
    for (auto _ : st) {
        prngcore_normal_pairs_threads(s.mt, &s.mti, x.data(), y.data(), kPairs, threads);
        benchmark::DoNotOptimize(x.data());
        benchmark::DoNotOptimize(y.data());
        benchmark::ClobberMemory();
    }
    st.SetItemsProcessed(st.iterations() * kPairs);
}

void Threads(benchmark::internal::Benchmark *b)
{
    b->ArgName("threads")->Arg(1)->Arg(2)->Arg(4)->Arg(8)->UseRealTime()->Unit(benchmark::kMillisecond);
}

void register_benchmarks()
{
    using benchmark::RegisterBenchmark;
    RegisterBenchmark("prngcore_real1n_threads, 10^8 doubles", Real1nThreads)->Apply(Threads);
    RegisterBenchmark("a constant into the same 10^8 doubles", ConstantThreads)->Apply(Threads);
    RegisterBenchmark("prngcore_normal_pairs_threads, 10^7 pairs", NormalPairsThreads)->Apply(Threads);
}

}  // namespace

int main(int argc, char **argv) { return bench_notes::run(argc, argv, register_benchmarks); }
