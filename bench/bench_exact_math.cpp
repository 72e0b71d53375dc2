// The correctly rounded functions' kernels, per value, on each instruction-set level, against the
// C library's functions called one value at a time; and the share of the samplers' arguments
// that each fast path decides by itself (the counter fast_path_share).  Reads the fast paths
// through the maths' internal headers, for that share alone.
#include <prngcore/exact_math.h>
#include <prngcore/prngcore.h>

#include <exactmath/internal/exp_fast.h>
#include <exactmath/internal/log_fast.h>
#include <exactmath/internal/trig_fast.h>

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <random>
#include <vector>

namespace {

namespace exact = prngcore::exact;

constexpr long kValues = 4096;

enum Which { kLog, kExp, kSinCos, kTan };

// The samplers' arguments: Box-Muller's radius draws and angles, the Poisson tangents' angles
// and the acceptance test's exponents.
std::vector<double> arguments(Which f)
{
    std::mt19937_64 g(20261222);
    std::vector<double> x(kValues);
    for (double &v : x) {
        const double u = static_cast<double>(g() >> 11) * (1.0 / 9007199254740991.0);
        v = f == kLog ? u : f == kExp ? -40.0 * u : f == kSinCos ? 6.283185307179586 * u
                                                                : 3.141592653589793 * u;
    }
    return x;
}

double fast_path_share(Which f, const std::vector<double> &x)
{
    long decided = 0;
    for (double v : x) {
        exact::Lanes<1>::D d = {v}, s, c;
        exact::Lanes<1>::I ok;
        if (f == kLog)
            exact::log_fast<1>(d, ok);
        else if (f == kExp)
            exact::exp_fast<1>(d, ok);
        else if (f == kSinCos)
            exact::sincos_fast<1>(d, s, c, ok);
        else
            exact::tan_fast<1>(d, ok);
        decided += ok[0] != 0;
    }
    return static_cast<double>(decided) / static_cast<double>(x.size());
}

void Exact(benchmark::State &state)
{
    const Which f = static_cast<Which>(state.range(0));
    const int level = static_cast<int>(state.range(1));
    if (!prngcore_level_supported(level)) {
        state.SkipWithError("this processor lacks the level");
        return;
    }
    const std::vector<double> x = arguments(f);
    std::vector<double> y(kValues), c(kValues);
    for (auto _ : state) {
        if (f == kLog)
            prngcore_log_n_at(level, x.data(), y.data(), kValues);
        else if (f == kExp)
            prngcore_exp_n_at(level, x.data(), y.data(), kValues);
        else if (f == kSinCos)
            prngcore_sincos_n_at(level, x.data(), y.data(), c.data(), kValues);
        else
            prngcore_tan_n_at(level, x.data(), y.data(), kValues);
        benchmark::DoNotOptimize(y.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kValues);
    state.counters["fast_path_share"] = fast_path_share(f, x);
}

void CLibrary(benchmark::State &state)
{
    const Which f = static_cast<Which>(state.range(0));
    const std::vector<double> x = arguments(f);
    std::vector<double> y(kValues), c(kValues);
    for (auto _ : state) {
        for (long i = 0; i < kValues; ++i) {
            if (f == kLog)
                y[i] = std::log(x[i]);
            else if (f == kExp)
                y[i] = std::exp(x[i]);
            else if (f == kSinCos) {
                y[i] = std::sin(x[i]);
                c[i] = std::cos(x[i]);
            } else
                y[i] = std::tan(x[i]);
        }
        benchmark::DoNotOptimize(y.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kValues);
}

void Functions(benchmark::internal::Benchmark *b)
{
    b->ArgNames({"log0_exp1_sincos2_tan3"});
    for (int f = kLog; f <= kTan; ++f)
        b->Args({f});
}

void FunctionsAndLevels(benchmark::internal::Benchmark *b)
{
    b->ArgNames({"log0_exp1_sincos2_tan3", "level"});
    for (int f = kLog; f <= kTan; ++f)
        for (int level = 0; prngcore_level_name(level); ++level)
            b->Args({f, level});
}

}  // namespace

BENCHMARK(Exact)->Apply(FunctionsAndLevels);
BENCHMARK(CLibrary)->Apply(Functions);

BENCHMARK_MAIN();
