// The table's fills, every row on every level the processor has, at its parameters' defaults,
// against their peers: the normal pairs (as many values, half as many pairs) beside the
// interleaved standard normals, so that the interleaving's cost is their ratio.
#include <samplers/internal/sampler_table.h>

#include <prngcore/prngcore.h>
#include <prngcore/samplers.h>

#include <benchmark/benchmark.h>

#include "bench_notes.h"

#include <cstdint>
#include <string>
#include <vector>

namespace {

using prngcore::table::kSamplerCount;
using prngcore::table::kSamplers;
using prngcore::table::Sampler;

struct State {
    uint64_t mt[PRNGCORE_STATE_WORDS];
    int mti;
    State() { init_genrand64(20261222, mt, &mti); }
};

void RowFill(benchmark::State &st, const Sampler *row, int level)
{
    State s;
    double p[3];
    for (int k = 0; k < row->nparams; ++k)
        p[k] = row->params[k].default_value;
    std::vector<double> out(st.range(0));
    for (auto _ : st) {
        row->fill_at(level, s.mt, &s.mti, p, out.data(), static_cast<long>(out.size()));
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
    st.SetItemsProcessed(st.iterations() * st.range(0));
}

// n values as n / 2 pairs.
void NormalPairs(benchmark::State &st, int level)
{
    State s;
    const long pairs = st.range(0) / 2;
    std::vector<double> x(pairs), y(pairs);
    for (auto _ : st) {
        prngcore_normal_pairs_at(level, s.mt, &s.mti, x.data(), y.data(), pairs);
        benchmark::DoNotOptimize(x.data());
        benchmark::DoNotOptimize(y.data());
        benchmark::ClobberMemory();
    }
    st.SetItemsProcessed(st.iterations() * st.range(0));
}

void OneAndMillion(benchmark::internal::Benchmark *b) { b->ArgName("n")->Arg(100)->Arg(1000000); }

void register_benchmarks()
{
    for (int l = 0; prngcore_level_name(l); ++l) {
        if (!prngcore_level_supported(l))
            continue;
        const std::string on = ", " + bench_notes::level_label(l);
        benchmark::RegisterBenchmark(("prngcore_normal_pairs (values)" + on).c_str(), NormalPairs, l)
            ->Apply(OneAndMillion);
        for (int i = 0; i < kSamplerCount; ++i)
            benchmark::RegisterBenchmark((std::string("table ") + kSamplers[i]->name + on).c_str(),
                                         RowFill, kSamplers[i], l)
                ->Apply(OneAndMillion);
    }
}

}  // namespace

int main(int argc, char **argv) { return bench_notes::run(argc, argv, register_benchmarks); }
