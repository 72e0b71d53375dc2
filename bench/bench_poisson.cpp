// The samplers' fills per value: prngcore_poisson_fill on each instruction-set level the
// processor has, at means on both sides of the switch to rejection and far above it, and
// prngcore_poisson one deviate at a time.
#include <prngcore/prngcore.h>
#include <prngcore/samplers.h>

#include <benchmark/benchmark.h>

#include "bench_notes.h"

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace {

constexpr uint64_t kSeed = 20261225;
constexpr long kValues = 1000000;
constexpr double kMeans[] = {3.5, 12, 40, 1000, 1e6, 1e9};

struct State {
    uint64_t mt[PRNGCORE_STATE_WORDS];
    int mti;
    State() { init_genrand64(kSeed, mt, &mti); }
};

void PoissonFill(benchmark::State &st, int level, double mean)
{
    State s;
    std::vector<double> out(kValues);
    for (auto _ : st) {
        prngcore_poisson_fill_at(level, s.mt, &s.mti, mean, out.data(), kValues);
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
    st.SetItemsProcessed(st.iterations() * kValues);
}

void PoissonOneAtATime(benchmark::State &st, double mean)
{
    State s;
    std::vector<double> out(kValues);
    for (auto _ : st) {
        for (double &v : out)
            v = prngcore_poisson(s.mt, &s.mti, mean);
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
    st.SetItemsProcessed(st.iterations() * kValues);
}

std::string mean_label(double mean)
{
    char text[32];
    std::snprintf(text, sizeof text, "mean %g", mean);
    return text;
}

// Rows named for the function, the mean and the level, 10^6 values an iteration.
void register_benchmarks()
{
    using benchmark::RegisterBenchmark;
    for (double mean : kMeans) {
        for (int l = 0; prngcore_level_name(l); ++l)
            if (prngcore_level_supported(l))
                RegisterBenchmark(("prngcore_poisson_fill, " + mean_label(mean) + ", " +
                                   bench_notes::level_label(l))
                                      .c_str(),
                                  PoissonFill, l, mean)
                    ->Unit(benchmark::kMillisecond);
        RegisterBenchmark(("prngcore_poisson, one at a time, " + mean_label(mean)).c_str(),
                          PoissonOneAtATime, mean)
            ->Unit(benchmark::kMillisecond);
    }
}

}  // namespace

int main(int argc, char **argv) { return bench_notes::run(argc, argv, register_benchmarks); }
