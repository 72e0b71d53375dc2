// The correctly rounded functions' kernels, per value, on each instruction-set level, against the
// C library's functions called one value at a time; and the share of the samplers' arguments
// that each fast path decides by itself (each row's label).  Then the one-value functions and
// the samplers' lngamma against the C library's, one call a value, ending in a Markdown table;
// and the normal pairs on each level.  Reads the fast paths through the maths' internal headers, for that share alone.
#include <prngcore/exact_math.h>
#include <prngcore/prngcore.h>
#include <prngcore/samplers.h>

#include <exactmath/internal/exp_fast.h>
#include <exactmath/internal/expm1_fast.h>
#include <exactmath/internal/log1p_fast.h>
#include <exactmath/internal/log_fast.h>
#include <exactmath/internal/trig_fast.h>

#include <benchmark/benchmark.h>

#include "bench_notes.h"

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <iterator>
#include <map>
#include <random>
#include <string>
#include <utility>
#include <vector>

namespace {

namespace exact = prngcore::exact;

constexpr long kValues = 4096;

enum Which { kLog, kExp, kSinCos, kTan, kLog1p, kExpm1 };
const char *const kNames[] = {"log", "exp", "sincos", "tan", "log1p", "expm1"};
const char *const kCNames[] = {"log", "exp", "sin and cos", "tan", "log1p", "expm1"};

// The samplers' arguments: Box-Muller's radius draws and angles, the Poisson tangents' angles
// and the acceptance test's exponents; the geometric's log1p(-p), and expm1 on [-5, 5].
std::vector<double> arguments(Which f)
{
    std::mt19937_64 g(20261222);
    std::vector<double> x(kValues);
    for (double &v : x) {
        const double u = static_cast<double>(g() >> 11) * (1.0 / 9007199254740991.0);
        v = f == kLog ? u : f == kExp ? -40.0 * u : f == kSinCos ? 6.283185307179586 * u
                                                : f == kTan ? 3.141592653589793 * u
                                                : f == kLog1p ? -u
                                                              : 10.0 * u - 5.0;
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
        else if (f == kLog1p)
            exact::log1p_fast<1>(d, ok);
        else if (f == kExpm1)
            exact::expm1_fast<1>(d, ok);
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
        else if (f == kLog1p)
            prngcore_log1p_n_at(level, x.data(), y.data(), kValues);
        else if (f == kExpm1)
            prngcore_expm1_n_at(level, x.data(), y.data(), kValues);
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

void CLibrary(benchmark::State &state, Which f)
{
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
            } else if (f == kLog1p)
                y[i] = std::log1p(x[i]);
            else if (f == kExpm1)
                y[i] = std::expm1(x[i]);
            else
                y[i] = std::tan(x[i]);
        }
        benchmark::DoNotOptimize(y.data());
        benchmark::ClobberMemory();
    }
    count_values(state);
}

// The one-value functions, each with its C library peer and the samplers' kind of argument:
// radius draws on (0, 1] for log, the acceptance test's exponents for exp, angles for sine,
// cosine and tangent, and lngamma's whole numbers k + 1 of Poisson candidates k, spread
// evenly in logarithm from 12 to 10^6; the geometric's -p for log1p, and [-5, 5] for expm1.
enum Arguments { kRadii, kExponents, kAngles, kTanAngles, kWholeNumbers, kMinusP, kExpm1Range };

// A candidate k from 12 to 10^6, evenly in logarithm for u on [0, 1), and lngamma's k + 1.
double candidate_plus_one(double u)
{
    constexpr double kFewest = 12.0, kMost = 1e6;
    return std::floor(kFewest * std::pow(kMost / kFewest, u)) + 1.0;
}

std::vector<double> one_value_arguments(Arguments kind)
{
    std::mt19937_64 g(20261222);
    std::vector<double> x(kValues);
    constexpr double kTwoToMinus53 = 1.0 / 9007199254740992.0;
    constexpr double kPi = 3.141592653589793;
    for (double &v : x) {
        const double draw = static_cast<double>(g() >> 11);
        const double u = draw * kTwoToMinus53;
        v = kind == kRadii       ? (draw + 1.0) * kTwoToMinus53
            : kind == kExponents ? -40.0 * u
            : kind == kAngles    ? 2.0 * kPi * u
            : kind == kTanAngles ? kPi * u
            : kind == kMinusP    ? -u
            : kind == kExpm1Range ? 10.0 * u - 5.0
                                 : candidate_plus_one(u);
    }
    return x;
}

double c_log(double x) { return std::log(x); }
double c_exp(double x) { return std::exp(x); }
double c_sin(double x) { return std::sin(x); }
double c_cos(double x) { return std::cos(x); }
double c_tan(double x) { return std::tan(x); }
double c_lgamma(double x) { return std::lgamma(x); }
double c_log1p(double x) { return std::log1p(x); }
double c_expm1(double x) { return std::expm1(x); }

// Ours and the C library's function, by name, and their arguments.
struct OneValuePair {
    double (*ours)(double);
    const char *ours_name;
    double (*theirs)(double);
    const char *theirs_name;
    Arguments arguments;
};

constexpr OneValuePair kOneValuePairs[] = {
    {prngcore_log, "prngcore_log", c_log, "log", kRadii},
    {prngcore_exp, "prngcore_exp", c_exp, "exp", kExponents},
    {prngcore_sin, "prngcore_sin", c_sin, "sin", kAngles},
    {prngcore_cos, "prngcore_cos", c_cos, "cos", kAngles},
    {prngcore_tan, "prngcore_tan", c_tan, "tan", kTanAngles},
    {prngcore_lngamma, "prngcore_lngamma", c_lgamma, "lgamma", kWholeNumbers},
    {prngcore_log1p, "prngcore_log1p", c_log1p, "log1p", kMinusP},
    {prngcore_expm1, "prngcore_expm1", c_expm1, "expm1", kExpm1Range},
};

std::string one_value_row(const char *function)
{
    return std::string(function) + ", one call a value";
}

// Throughput, not latency: no call's argument depends on another call's result, so the processor
// may overlap successive calls.  The calls are direct: the function pointer is a template
// argument, as a caller's would be.
template <double (*F)(double)>
void OneValue(benchmark::State &state, Arguments kind)
{
    const std::vector<double> x = one_value_arguments(kind);
    std::vector<double> y(kValues);
    for (auto _ : state) {
        for (long i = 0; i < kValues; ++i)
            y[i] = F(x[i]);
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

// Google Benchmark's console output, and at its end the one-value rows again as a Markdown
// table with each pair's ratio.
class WithOneValueTable : public benchmark::ConsoleReporter {
public:
    WithOneValueTable() : benchmark::ConsoleReporter(OO_None) {}

    void ReportRuns(const std::vector<Run> &runs) override
    {
        benchmark::ConsoleReporter::ReportRuns(runs);
        for (const Run &run : runs) {
            const auto per_value = run.counters.find("per_value");
            if (run.run_type != Run::RT_Iteration || run.error_occurred ||
                per_value == run.counters.end())
                continue;
            const double ns = per_value->second.value * 1e9;
            const auto [at, fresh] = ns_per_value_.emplace(run.benchmark_name(), ns);
            if (!fresh && ns < at->second)
                at->second = ns;
        }
    }

    void Finalize() override
    {
        std::ostream &out = GetOutputStream();
        bool header = false;
        for (const OneValuePair &p : kOneValuePairs) {
            const auto ours = ns_per_value_.find(one_value_row(p.ours_name));
            const auto theirs = ns_per_value_.find(one_value_row(p.theirs_name) + ", C library");
            if (ours == ns_per_value_.end() || theirs == ns_per_value_.end())
                continue;
            if (!header) {
                out << "\nOne call a value, ns per value (throughput: the calls are independent, "
                       "so the processor may overlap them); ratio = ours / the C library's, "
                       "below 1 ours is faster:\n\n"
                       "| function | ours | C library | ours / C library |\n|---|---|---|---|\n";
                header = true;
            }
            char line[160];
            std::snprintf(line, sizeof line, "| `%s` against `%s` | %.2f | %.2f | %.2f |\n",
                          p.ours_name, p.theirs_name, ours->second, theirs->second,
                          ours->second / theirs->second);
            out << line;
        }
        out.flush();
    }

private:
    std::map<std::string, double> ns_per_value_;
};

template <std::size_t... I>
void register_one_value_rows(std::index_sequence<I...>)
{
    (benchmark::RegisterBenchmark(one_value_row(kOneValuePairs[I].ours_name).c_str(),
                                  OneValue<kOneValuePairs[I].ours>, kOneValuePairs[I].arguments),
     ...);
    (benchmark::RegisterBenchmark(
         (one_value_row(kOneValuePairs[I].theirs_name) + ", C library").c_str(),
         OneValue<kOneValuePairs[I].theirs>, kOneValuePairs[I].arguments),
     ...);
}

// Rows named for the function and the level ("log, AVX2"), on every level this build and
// processor can run, then the C library's; then the one-value functions and their peers; then
// the normal pairs on each level.
void register_benchmarks()
{
    for (int f = kLog; f <= kExpm1; ++f)
        for (int level = 0; prngcore_level_name(level); ++level)
            if (prngcore_level_supported(level))
                benchmark::RegisterBenchmark(
                    (kNames[f] + (", " + bench_notes::level_label(level))).c_str(), Exact,
                    static_cast<Which>(f), level);
    for (int f = kLog; f <= kExpm1; ++f)
        benchmark::RegisterBenchmark((std::string(kCNames[f]) + ", C library").c_str(), CLibrary,
                                     static_cast<Which>(f));
    register_one_value_rows(std::make_index_sequence<std::size(kOneValuePairs)>());
    for (int level = 0; prngcore_level_name(level); ++level)
        if (prngcore_level_supported(level))
            benchmark::RegisterBenchmark(("normal, " + bench_notes::level_label(level)).c_str(),
                                         Normal, level);
}

}  // namespace

// The Markdown table comes with the console output only: another --benchmark_format gets its
// own reporter, as in the other programs.
int main(int argc, char **argv)
{
    bool console = true;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg.rfind("--benchmark_format=", 0) == 0)
            console = arg == "--benchmark_format=console";
    }
    WithOneValueTable display;
    return bench_notes::run(argc, argv, register_benchmarks, console ? &display : nullptr);
}
