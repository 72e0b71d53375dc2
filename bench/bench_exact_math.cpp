// The correctly rounded functions' kernels, per value, on each instruction-set level, their
// one-value forms against the C library's functions called one value at a time, and the normal
// pairs on each level; and the share of the samplers' arguments that each fast path decides by
// itself (each row's label).  Reads the fast paths through the
// maths' internal headers, for that share alone.
#include <prngcore/exact_math.h>
#include <prngcore/prngcore.h>
#include <prngcore/samplers.h>

#include <exactmath/internal/exp_fast.h>
#include <exactmath/internal/log_fast.h>
#include <exactmath/internal/trig_fast.h>

#include <benchmark/benchmark.h>

#include "bench_notes.h"

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <random>
#include <string>
#include <vector>

namespace {

namespace exact = prngcore::exact;

constexpr long kValues = 4096;

// sin and cos alone have one-value rows only.
enum Which { kLog, kExp, kSinCos, kTan, kSin, kCos };
const char *const kNames[] = {"log", "exp", "sincos", "tan", "sin", "cos"};
const char *const kCNames[] = {"log", "exp", "sin and cos", "tan", "sin", "cos"};

// The samplers' arguments: Box-Muller's radius draws and angles, the Poisson tangents' angles
// and the acceptance test's exponents.
std::vector<double> arguments(Which f)
{
    std::mt19937_64 g(20261222);
    std::vector<double> x(kValues);
    for (double &v : x) {
        const double u = static_cast<double>(g() >> 11) * (1.0 / 9007199254740991.0);
        v = f == kLog ? u : f == kExp ? -40.0 * u : f == kTan ? 3.141592653589793 * u
                                                             : 6.283185307179586 * u;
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

// Each row's time per value, in the column per_value.
void count_values(benchmark::State &state)
{
    state.counters["per_value"] =
        benchmark::Counter(static_cast<double>(kValues),
                           benchmark::Counter::kIsIterationInvariantRate |
                               benchmark::Counter::kInvert);
}

void Exact(benchmark::State &state, Which f, int level)
{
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
    count_values(state);
    char label[64];
    std::snprintf(label, sizeof label, "fast path decides %.2f %%", 100.0 * fast_path_share(f, x));
    state.SetLabel(label);
}

// One value at a time, by this library's functions or the C library's.
template <bool kCLibrary>
void OneValue(benchmark::State &state, Which f)
{
    const std::vector<double> x = arguments(f);
    std::vector<double> y(kValues), c(kValues);
    for (auto _ : state) {
        for (long i = 0; i < kValues; ++i) {
            if (f == kLog)
                y[i] = kCLibrary ? std::log(x[i]) : prngcore_log(x[i]);
            else if (f == kExp)
                y[i] = kCLibrary ? std::exp(x[i]) : prngcore_exp(x[i]);
            else if (f == kSinCos) {
                if constexpr (kCLibrary) {
                    y[i] = std::sin(x[i]);
                    c[i] = std::cos(x[i]);
                } else {
                    prngcore_sincos(x[i], &y[i], &c[i]);
                }
            } else if (f == kTan)
                y[i] = kCLibrary ? std::tan(x[i]) : prngcore_tan(x[i]);
            else if (f == kSin)
                y[i] = kCLibrary ? std::sin(x[i]) : prngcore_sin(x[i]);
            else
                y[i] = kCLibrary ? std::cos(x[i]) : prngcore_cos(x[i]);
        }
        benchmark::DoNotOptimize(y.data());
        benchmark::ClobberMemory();
    }
    count_values(state);
}

// Normal pairs, draws included; per value, two a pair.
void Normal(benchmark::State &state, int level)
{
    uint64_t mt[PRNGCORE_STATE_WORDS];
    int mti;
    init_genrand64(20261222, mt, &mti);
    std::vector<double> x(kValues / 2), y(kValues / 2);
    for (auto _ : state) {
        prngcore_normal_pairs_at(level, mt, &mti, x.data(), y.data(), kValues / 2);
        benchmark::DoNotOptimize(x.data());
        benchmark::DoNotOptimize(y.data());
        benchmark::ClobberMemory();
    }
    count_values(state);
}

// Rows named for the function and the level ("log, AVX2"), on every level this build and
// processor can run; then each one-value form beside the C library's; then the normal pairs.
void register_benchmarks()
{
    for (int f = kLog; f <= kTan; ++f)
        for (int level = 0; prngcore_level_name(level); ++level)
            if (prngcore_level_supported(level))
                benchmark::RegisterBenchmark(
                    (kNames[f] + (", " + bench_notes::level_label(level))).c_str(), Exact,
                    static_cast<Which>(f), level);
    for (int f = kLog; f <= kCos; ++f) {
        benchmark::RegisterBenchmark((std::string(kNames[f]) + ", one value").c_str(),
                                     OneValue<false>, static_cast<Which>(f));
        benchmark::RegisterBenchmark((std::string(kCNames[f]) + ", C library").c_str(),
                                     OneValue<true>, static_cast<Which>(f));
    }
    for (int level = 0; prngcore_level_name(level); ++level)
        if (prngcore_level_supported(level))
            benchmark::RegisterBenchmark(("normal, " + bench_notes::level_label(level)).c_str(),
                                         Normal, level);
}

}  // namespace

int main(int argc, char **argv) { return bench_notes::run(argc, argv, register_benchmarks); }
