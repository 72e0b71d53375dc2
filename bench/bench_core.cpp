// The core against std::mt19937_64: one draw at a time, and bulk fills on
// each instruction-set level the processor has, over sizes 1e2 to 1e7; the
// C++ engine one at a time, through a distribution and by fill.
#include <prngcore/engine.hpp>
#include <prngcore/prngcore.h>

#include <benchmark/benchmark.h>

#include "bench_notes.h"

#include <cstdint>
#include <random>
#include <string>
#include <utility>
#include <vector>

namespace {

constexpr uint64_t kSeed = 20261222;

struct State {
    uint64_t mt[PRNGCORE_STATE_WORDS];
    int mti;
    State() { init_genrand64(kSeed, mt, &mti); }
};

// Draws one at a time into a buffer; next() is one draw.
template <class Next>
void one_at_a_time(benchmark::State &st, Next next)
{
    std::vector<uint64_t> out(st.range(0));
    for (auto _ : st) {
        for (auto &v : out)
            v = next();
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
    st.SetItemsProcessed(st.iterations() * st.range(0));
}

void StdMt19937_64(benchmark::State &st)
{
    std::mt19937_64 g(kSeed);
    one_at_a_time(st, [&g] { return g(); });
}

void ScalarInt64(benchmark::State &st)
{
    State s;
    one_at_a_time(st, [&s] { return genrand64_int64(s.mt, &s.mti); });
}

// The C++ engine beside the core it wraps: one draw at a time, and its fill.
// A draw comes from the block tempered ahead, so it should cost a small
// multiple of a fill's share: twice on AVX2, three to four times on AVX-512.
void EngineDraw(benchmark::State &st)
{
    prngcore::mt64 g(kSeed);
    one_at_a_time(st, [&g] { return g(); });
}

// What a <random> distribution pays per value, on either engine.
template <class Engine>
void UniformReal(benchmark::State &st)
{
    Engine g(kSeed);
    std::uniform_real_distribution<double> uniform;
    std::vector<double> out(st.range(0));
    for (auto _ : st) {
        for (auto &v : out)
            v = uniform(g);
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
    st.SetItemsProcessed(st.iterations() * st.range(0));
}

void EngineUniformReal(benchmark::State &st) { UniformReal<prngcore::mt64>(st); }
void StdMt19937_64UniformReal(benchmark::State &st) { UniformReal<std::mt19937_64>(st); }

void EngineFill(benchmark::State &st)
{
    prngcore::mt64 g(kSeed);
    std::vector<uint64_t> out(st.range(0));
    for (auto _ : st) {
        g.fill(out);
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
    st.SetItemsProcessed(st.iterations() * st.range(0));
}

template <class T, void (*Fill)(int, uint64_t *, int *, T *, long)>
void BulkAt(benchmark::State &st, int level)
{
    State s;
    std::vector<T> out(st.range(0));
    for (auto _ : st) {
        Fill(level, s.mt, &s.mti, out.data(), static_cast<long>(out.size()));
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
    st.SetItemsProcessed(st.iterations() * st.range(0));
}

void Int64n(benchmark::State &st, int level) { BulkAt<uint64_t, genrand64_int64n_at>(st, level); }
void Real1n(benchmark::State &st, int level) { BulkAt<double, genrand64_real1n_at>(st, level); }

// Independent generators on independent threads: the rate per thread should
// not fall as threads are added (up to the machine's cores).
void Real1nThreads(benchmark::State &st)
{
    bench_notes::label_if_oversubscribed(st);
    State s;
    std::vector<double> out(1 << 16);
    for (auto _ : st) {
        genrand64_real1n(s.mt, &s.mti, out.data(), static_cast<long>(out.size()));
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
    st.SetItemsProcessed(st.iterations() * static_cast<int64_t>(out.size()));
}

// A jump of 2^128 draws, and an advance by a large 64-bit count: each is a
// fixed cost, whatever the distance.
void Jump(benchmark::State &st)
{
    State s;
    for (auto _ : st) {
        genrand64_jump(s.mt, &s.mti);
        benchmark::DoNotOptimize(s.mt);
    }
}

void AdvanceFar(benchmark::State &st)
{
    State s;
    std::mt19937_64 counts(kSeed);
    for (auto _ : st) {
        genrand64_advance(counts() | (1ULL << 63), s.mt, &s.mti);
        benchmark::DoNotOptimize(s.mt);
    }
}

// k * 2^e draws for the offsets of spawned generators, j * 2^(128 + 27 d) with j < 2^27: the time
// grows with e = range(0).
constexpr uint64_t kSpawnIndexMask = (uint64_t{1} << 27) - 1;

void AdvancePow2(benchmark::State &st)
{
    State s;
    std::mt19937_64 counts(kSeed);
    const auto e = static_cast<unsigned>(st.range(0));
    for (auto _ : st) {
        genrand64_advance_pow2((counts() & kSpawnIndexMask) | 1, e, s.mt, &s.mti);
        benchmark::DoNotOptimize(s.mt);
    }
}

void Sizes(benchmark::internal::Benchmark *b)
{
    b->ArgName("n")->RangeMultiplier(10)->Range(100, 10000000);
}

// Rows named for what they time, with the level where there is one; the
// bulk fills on every level this build and processor can run.
void register_benchmarks()
{
    using benchmark::RegisterBenchmark;
    RegisterBenchmark("std::mt19937_64, one at a time", StdMt19937_64)->Apply(Sizes);
    RegisterBenchmark("genrand64_int64, one at a time", ScalarInt64)->Apply(Sizes);
    RegisterBenchmark("prngcore::mt64, one at a time", EngineDraw)->Apply(Sizes);
    RegisterBenchmark("prngcore::mt64::fill", EngineFill)->Apply(Sizes);
    RegisterBenchmark("uniform_real_distribution on prngcore::mt64", EngineUniformReal)
        ->Apply(Sizes);
    RegisterBenchmark("uniform_real_distribution on std::mt19937_64", StdMt19937_64UniformReal)
        ->Apply(Sizes);
    using Fill = void (*)(benchmark::State &, int);
    for (auto [name, fill] :
         {std::pair<const char *, Fill>{"genrand64_int64n", Int64n}, {"genrand64_real1n", Real1n}})
        for (int l = 0; prngcore_level_name(l); ++l)
            if (prngcore_level_supported(l))
                RegisterBenchmark((name + (", " + bench_notes::level_label(l))).c_str(), fill, l)
                    ->Apply(Sizes);
    RegisterBenchmark("genrand64_real1n, a generator a thread", Real1nThreads)
        ->ThreadRange(1, 8)
        ->UseRealTime();
    RegisterBenchmark("genrand64_jump, 2^128 draws", Jump)->Unit(benchmark::kMillisecond);
    RegisterBenchmark("genrand64_advance, a random 64-bit count", AdvanceFar)
        ->Unit(benchmark::kMillisecond);
    RegisterBenchmark("genrand64_advance_pow2, k * 2^e draws", AdvancePow2)
        ->ArgName("e")
        ->Arg(155)
        ->Arg(965)
        ->Unit(benchmark::kMillisecond);
}

}  // namespace

int main(int argc, char **argv) { return bench_notes::run(argc, argv, register_benchmarks); }
