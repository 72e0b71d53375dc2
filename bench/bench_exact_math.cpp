// The correctly rounded functions' kernels, per value, on each instruction-set level, against the
// C library's functions called one value at a time; and the share of the samplers' arguments
// that each fast path decides by itself (each row's label).  Then the one-value functions and
// the samplers' lngamma against the C library's, one call a value, by argument range, and the
// array kernels against glibc's vector functions (libmvec) on the same level, ending in two
// Markdown tables; and the normal pairs on each level.  Reads the fast paths through the maths'
// internal headers, for that share alone.
#include <prngcore/exact_math.h>
#include <prngcore/prngcore.h>
#include <prngcore/samplers.h>

#include <exactmath/internal/atan_fast.h>
#include <exactmath/internal/exp_fast.h>
#include <exactmath/internal/log_fast.h>
#include <exactmath/internal/trig_fast.h>

#include <benchmark/benchmark.h>

#include "bench_notes.h"

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <iterator>
#include <map>
#include <random>
#include <string>
#include <utility>
#include <vector>

namespace {

namespace exact = prngcore::exact;

constexpr long kValues = 4096;

enum Which { kLog, kExp, kSinCos, kTan, kAtan, kAcos };
const char *const kNames[] = {"log", "exp", "sincos", "tan", "atan", "acos"};
const char *const kCNames[] = {"log", "exp", "sin and cos", "tan", "atan", "acos"};

// atan's arguments: slopes of either sign, evenly in logarithm over [2^-8, 2^8], through the table
// and the reciprocal; acos's: von Mises's cosines, on [-1, 1].
double slope(double u, uint64_t draw)
{
    const double x = std::exp2(16.0 * u - 8.0);
    return draw & 1 ? -x : x;
}

// The samplers' arguments: Box-Muller's radius draws and angles, the Poisson tangents' angles
// and the acceptance test's exponents.
std::vector<double> arguments(Which f)
{
    std::mt19937_64 g(20261222);
    std::vector<double> x(kValues);
    for (double &v : x) {
        const double u = static_cast<double>(g() >> 11) * (1.0 / 9007199254740991.0);
        v = f == kLog ? u : f == kExp ? -40.0 * u : f == kSinCos ? 6.283185307179586 * u
            : f == kTan ? 3.141592653589793 * u : f == kAtan ? slope(u, g()) : 2.0 * u - 1.0;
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
        else if (f == kTan)
            exact::tan_fast<1>(d, ok);
        else if (f == kAtan)
            exact::atan_fast<1>(d, ok);
        else
            exact::acos_fast<1>(d, ok);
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
        else if (f == kTan)
            prngcore_tan_n_at(level, x.data(), y.data(), kValues);
        else if (f == kAtan)
            prngcore_atan_n_at(level, x.data(), y.data(), kValues);
        else
            prngcore_acos_n_at(level, x.data(), y.data(), kValues);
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
            } else if (f == kTan)
                y[i] = std::tan(x[i]);
            else if (f == kAtan)
                y[i] = std::atan(x[i]);
            else
                y[i] = std::acos(x[i]);
        }
        benchmark::DoNotOptimize(y.data());
        benchmark::ClobberMemory();
    }
    count_values(state);
}

// The one-value functions, each with its C library peer, by argument range: radius draws on
// (0, 1] for log, [-30, 30] for exp, and for sine, cosine and tangent [-10, 10], (2 pi, 10^4]
// and large arguments, spread evenly in logarithm from 10^4 to 10^300; lngamma's whole numbers
// k + 1 of Poisson candidates k, spread evenly in logarithm from 12 to 10^6; slopes for atan
// and cosines for acos; log over every exponent, exp over nearly its whole range, log1p on
// (-1, 1) and expm1 on [-30, 30].
// Then the trigonometric functions on [-pi/4, pi/4], [-6.29, 6.29] and (2 pi, 2^14] (the short
// reduction's whole range), atan on |x| evenly in logarithm over [2^-30, 2^-4] and [16, 2^60]
// and uniform on [-4, 4], and acos within 2^-44 to 2^-4 of +-1, evenly in logarithm.
enum Arguments { kRadii, kExponents, kTrigSmall, kTrigMedium, kTrigLarge, kWholeNumbers, kSlopes, kCosines,
                 kLogWide, kExpWide, kLog1pArguments, kExpm1Arguments,
                 kTrigQuarter, kTrigPeriod, kTrigShort, kSlopesSmall, kSlopesMedium, kSlopesLarge,
                 kCosinesNearOne };
const char *const kRangeNames[] = {"(0, 1]", "[-30, 30]", "[-10, 10]", "(2 pi, 1e4]",
                                   "[1e4, 1e300]", "k + 1, k in [12, 1e6]", "slopes", "[-1, 1]",
                                   "2^[-1000, 1000]", "[-700, 700]", "(-1, 1)", "[-30, 30]",
                                   "[-pi/4, pi/4]", "[-6.29, 6.29]", "(2 pi, 2^14]",
                                   "|x| in [2^-30, 2^-4]", "[-4, 4]", "|x| in [16, 2^60]",
                                   "1 - |x| in [2^-44, 2^-4]"};

// v with the sign of the draw's lowest bit.
double signed_by(double v, uint64_t draw) { return draw & 1 ? -v : v; }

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
    constexpr double kTwoPi = 6.283185307179586;
    for (double &v : x) {
        const double draw = static_cast<double>(g() >> 11);
        const double u = draw * kTwoToMinus53;
        v = kind == kRadii         ? (draw + 1.0) * kTwoToMinus53
            : kind == kExponents   ? -30.0 + 60.0 * u
            : kind == kTrigSmall   ? -10.0 + 20.0 * u
            : kind == kTrigMedium  ? std::nextafter(kTwoPi, 1e4) + (1e4 - kTwoPi) * u
            : kind == kTrigLarge   ? std::pow(10.0, 4.0 + 296.0 * u)
            : kind == kSlopes      ? slope(u, g())
            : kind == kCosines     ? 2.0 * u - 1.0
            : kind == kLogWide     ? std::exp2(-1000.0 + 2000.0 * u)
            : kind == kExpWide     ? -700.0 + 1400.0 * u
            : kind == kLog1pArguments ? std::nextafter(-1.0, 0.0) + 2.0 * u
            : kind == kExpm1Arguments ? -30.0 + 60.0 * u
            : kind == kTrigQuarter ? (-1.0 + 2.0 * u) * 0.7853981633974483
            : kind == kTrigPeriod  ? -6.29 + 12.58 * u
            : kind == kTrigShort   ? std::nextafter(kTwoPi, 1e4) + (0x1p14 - kTwoPi) * u
            : kind == kSlopesSmall ? signed_by(std::exp2(-30.0 + 26.0 * u), g())
            : kind == kSlopesMedium ? -4.0 + 8.0 * u
            : kind == kSlopesLarge ? signed_by(std::exp2(4.0 + 56.0 * u), g())
            : kind == kCosinesNearOne ? signed_by(1.0 - std::exp2(-44.0 + 40.0 * u), g())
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
double c_atan(double x) { return std::atan(x); }
double c_acos(double x) { return std::acos(x); }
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
    {prngcore_sin, "prngcore_sin", c_sin, "sin", kTrigSmall},
    {prngcore_cos, "prngcore_cos", c_cos, "cos", kTrigSmall},
    {prngcore_tan, "prngcore_tan", c_tan, "tan", kTrigSmall},
    {prngcore_sin, "prngcore_sin", c_sin, "sin", kTrigMedium},
    {prngcore_cos, "prngcore_cos", c_cos, "cos", kTrigMedium},
    {prngcore_tan, "prngcore_tan", c_tan, "tan", kTrigMedium},
    {prngcore_sin, "prngcore_sin", c_sin, "sin", kTrigLarge},
    {prngcore_cos, "prngcore_cos", c_cos, "cos", kTrigLarge},
    {prngcore_tan, "prngcore_tan", c_tan, "tan", kTrigLarge},
    {prngcore_lngamma, "prngcore_lngamma", c_lgamma, "lgamma", kWholeNumbers},
    {prngcore_atan, "prngcore_atan", c_atan, "atan", kSlopes},
    {prngcore_acos, "prngcore_acos", c_acos, "acos", kCosines},
    {prngcore_log, "prngcore_log", c_log, "log", kLogWide},
    {prngcore_exp, "prngcore_exp", c_exp, "exp", kExpWide},
    {prngcore_log1p, "prngcore_log1p", c_log1p, "log1p", kLog1pArguments},
    {prngcore_expm1, "prngcore_expm1", c_expm1, "expm1", kExpm1Arguments},
    {prngcore_sin, "prngcore_sin", c_sin, "sin", kTrigQuarter},
    {prngcore_cos, "prngcore_cos", c_cos, "cos", kTrigQuarter},
    {prngcore_tan, "prngcore_tan", c_tan, "tan", kTrigQuarter},
    {prngcore_sin, "prngcore_sin", c_sin, "sin", kTrigPeriod},
    {prngcore_cos, "prngcore_cos", c_cos, "cos", kTrigPeriod},
    {prngcore_tan, "prngcore_tan", c_tan, "tan", kTrigPeriod},
    {prngcore_sin, "prngcore_sin", c_sin, "sin", kTrigShort},
    {prngcore_cos, "prngcore_cos", c_cos, "cos", kTrigShort},
    {prngcore_tan, "prngcore_tan", c_tan, "tan", kTrigShort},
    {prngcore_atan, "prngcore_atan", c_atan, "atan", kSlopesSmall},
    {prngcore_atan, "prngcore_atan", c_atan, "atan", kSlopesMedium},
    {prngcore_atan, "prngcore_atan", c_atan, "atan", kSlopesLarge},
    {prngcore_acos, "prngcore_acos", c_acos, "acos", kCosinesNearOne},
};

std::string one_value_row(const char *function, Arguments kind)
{
    return std::string(function) + ", one call a value, " + kRangeNames[kind];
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

// glibc's vector functions (libmvec), the peers of the array kernels on their own level: not
// correctly rounded.  Declared here; CMake links libmvec where it finds it (glibc 2.22 on).
#if defined(__x86_64__) && defined(PRNG_BENCH_LIBMVEC)
typedef double Mvec4 __attribute__((vector_size(32)));
typedef double Mvec8 __attribute__((vector_size(64)));
typedef long MvecP4 __attribute__((vector_size(32)));
typedef long MvecP8 __attribute__((vector_size(64)));
extern "C" {
Mvec4 _ZGVdN4v_log(Mvec4);
Mvec4 _ZGVdN4v_exp(Mvec4);
void _ZGVdN4vvv_sincos(Mvec4, MvecP4, MvecP4);
Mvec8 _ZGVeN8v_log(Mvec8);
Mvec8 _ZGVeN8v_exp(Mvec8);
void _ZGVeN8vvv_sincos(Mvec8, MvecP8, MvecP8);
}

template <class V, class P, int W>
[[gnu::always_inline]] inline void mvec_loop(Which f, const double *x, double *y, double *c,
                                             V (*log_v)(V), V (*exp_v)(V),
                                             void (*sincos_v)(V, P, P))
{
    for (long i = 0; i < kValues; i += W) {
        V v;
        std::memcpy(&v, x + i, sizeof v);
        if (f == kSinCos) {
            P ps, pc;
            for (int l = 0; l < W; ++l) {
                ps[l] = reinterpret_cast<long>(y + i + l);
                pc[l] = reinterpret_cast<long>(c + i + l);
            }
            sincos_v(v, ps, pc);
        } else {
            const V r = f == kLog ? log_v(v) : exp_v(v);
            std::memcpy(y + i, &r, sizeof r);
        }
    }
}

__attribute__((target("avx2,fma"))) void mvec_avx2(Which f, const double *x, double *y, double *c)
{
    mvec_loop<Mvec4, MvecP4, 4>(f, x, y, c, _ZGVdN4v_log, _ZGVdN4v_exp, _ZGVdN4vvv_sincos);
}

__attribute__((target("avx512f,fma"))) void mvec_avx512(Which f, const double *x, double *y,
                                                         double *c)
{
    mvec_loop<Mvec8, MvecP8, 8>(f, x, y, c, _ZGVeN8v_log, _ZGVeN8v_exp, _ZGVeN8vvv_sincos);
}

// The level's libmvec kernel of f, or null where this C library has none.
void (*mvec_at(int level, Which f))(Which, const double *, double *, double *)
{
    if (level == PRNGCORE_LEVEL_AVX2)
        return mvec_avx2;
    if (level == PRNGCORE_LEVEL_AVX512)
        return mvec_avx512;
    (void)f;
    return nullptr;
}
#else
void (*mvec_at(int, Which))(Which, const double *, double *, double *) { return nullptr; }
#endif

void Mvec(benchmark::State &state, Which f, int level)
{
    const std::vector<double> x = arguments(f);
    std::vector<double> y(kValues), c(kValues);
    const auto kernel = mvec_at(level, f);
    for (auto _ : state) {
        kernel(f, x.data(), y.data(), c.data());
        benchmark::DoNotOptimize(y.data());
        benchmark::DoNotOptimize(c.data());
        benchmark::ClobberMemory();
    }
    count_values(state);
}

std::string mvec_row(Which f, int level)
{
    return std::string(kNames[f]) + ", " + bench_notes::level_label(level) + ", libmvec";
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
            const auto ours = ns_per_value_.find(one_value_row(p.ours_name, p.arguments));
            const auto theirs =
                ns_per_value_.find(one_value_row(p.theirs_name, p.arguments) + ", C library");
            if (ours == ns_per_value_.end() || theirs == ns_per_value_.end())
                continue;
            if (!header) {
                out << "\nOne call a value, ns per value (throughput: the calls are independent, "
                       "so the processor may overlap them); ratio = ours / the C library's, "
                       "below 1 ours is faster:\n\n"
                       "| function | arguments | ours | C library | ours / C library |\n"
                       "|---|---|---|---|---|\n";
                header = true;
            }
            char line[200];
            std::snprintf(line, sizeof line, "| `%s` against `%s` | %s | %.2f | %.2f | %.2f |\n",
                          p.ours_name, p.theirs_name, kRangeNames[p.arguments], ours->second,
                          theirs->second, ours->second / theirs->second);
            out << line;
        }
        header = false;
        for (int f = kLog; f <= kSinCos; ++f)
            for (int level = 0; prngcore_level_name(level); ++level) {
                const auto ours = ns_per_value_.find(
                    std::string(kNames[f]) + ", " + bench_notes::level_label(level));
                const auto theirs = ns_per_value_.find(mvec_row(static_cast<Which>(f), level));
                if (ours == ns_per_value_.end() || theirs == ns_per_value_.end())
                    continue;
                if (!header) {
                    out << "\nArrays, ns per value, against glibc's vector functions (libmvec) "
                           "on the same level; ratio = ours / libmvec's:\n\n"
                           "| function | level | ours | libmvec | ours / libmvec |\n"
                           "|---|---|---|---|---|\n";
                    header = true;
                }
                char line[200];
                std::snprintf(line, sizeof line, "| %s | %s | %.2f | %.2f | %.2f |\n", kNames[f],
                              bench_notes::level_label(level).c_str(), ours->second,
                              theirs->second, ours->second / theirs->second);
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
    (benchmark::RegisterBenchmark(
         one_value_row(kOneValuePairs[I].ours_name, kOneValuePairs[I].arguments).c_str(),
         OneValue<kOneValuePairs[I].ours>, kOneValuePairs[I].arguments),
     ...);
    (benchmark::RegisterBenchmark(
         (one_value_row(kOneValuePairs[I].theirs_name, kOneValuePairs[I].arguments) +
          ", C library")
             .c_str(),
         OneValue<kOneValuePairs[I].theirs>, kOneValuePairs[I].arguments),
     ...);
}

// Rows named for the function and the level ("log, AVX2"), on every level this build and
// processor can run, with libmvec's on the same level where it has them, then the C library's;
// then the one-value functions and their peers; then the normal pairs on each level.
void register_benchmarks()
{
    bool mvec_missing = false;
    for (int f = kLog; f <= kAcos; ++f)
        for (int level = 0; prngcore_level_name(level); ++level)
            if (prngcore_level_supported(level)) {
                benchmark::RegisterBenchmark(
                    (kNames[f] + (", " + bench_notes::level_label(level))).c_str(), Exact,
                    static_cast<Which>(f), level);
                if (f == kTan || f > kTan || level == PRNGCORE_LEVEL_SCALAR)
                    continue;
                if (mvec_at(level, static_cast<Which>(f)))
                    benchmark::RegisterBenchmark(mvec_row(static_cast<Which>(f), level).c_str(),
                                                 Mvec, static_cast<Which>(f), level);
                else
                    mvec_missing = true;
            }
    if (mvec_missing)
        std::cout << "The libmvec rows are left out: this build found no glibc vector maths.\n";
    for (int f = kLog; f <= kAcos; ++f)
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
