// What the benchmark programs share: readable names for the instruction-set
// levels, the list of levels left out, and the notes they print before
// Google Benchmark's own header.
#ifndef PRNG_BENCH_NOTES_H
#define PRNG_BENCH_NOTES_H

#include <prngcore/prngcore.h>

#include <benchmark/benchmark.h>

#include <cctype>
#include <iostream>
#include <sstream>
#include <string>
#include <thread>

#if defined(__linux__)
#include <sched.h>
#endif

namespace bench_notes {

// "scalar", and the instruction sets as they are written: "AVX2", "AVX512".
inline std::string level_label(int level)
{
    std::string name = prngcore_level_name(level);
    if (level != 0)
        for (char &c : name)
            c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return name;
}

// The processors this program may run on, as nproc counts them (a CPU
// affinity mask counts), or 0 if unknown.
inline unsigned processors()
{
#if defined(__linux__)
    cpu_set_t set;
    if (sched_getaffinity(0, sizeof set, &set) == 0)
        return static_cast<unsigned>(CPU_COUNT(&set));
#endif
    return std::thread::hardware_concurrency();
}

// A row's label when it runs more threads than there are processors.
inline void label_if_oversubscribed(benchmark::State &state)
{
    const unsigned n = processors();
    if (n != 0 && static_cast<unsigned>(state.threads()) > n)
        state.SetLabel("more threads than the " + std::to_string(n) + " processors here");
}

// Says which levels have no rows, and why; and, when the Google Benchmark
// library in use was built without NDEBUG (Debian's is), that the warning it
// prints about that is about the library, not about the code it times.
inline void print_notes()
{
    for (int l = 0; prngcore_level_name(l); ++l)
        if (!prngcore_level_supported(l))
            std::cout << "The " << level_label(l)
                      << " rows are left out: this machine or build cannot run that level.\n";
    std::cout.flush();
    std::ostringstream context;
    benchmark::BenchmarkReporter::PrintBasicContext(&context,
                                                    benchmark::BenchmarkReporter::Context());
    if (context.str().find("built as DEBUG") != std::string::npos)
        std::cerr << "Note: the ***WARNING*** below concerns Debian's build of the Google Benchmark\n"
                     "library, made without NDEBUG, not this project's code: the timed loops are\n"
                     "compiled here, with this project's Release flags.\n";
}

// The main of each benchmark program: its rows registered by register_rows, then the notes,
// then the run, shown by `display` if given, else by the reporter --benchmark_format names.
inline int run(int argc, char **argv, void (*register_rows)(),
               benchmark::BenchmarkReporter *display = nullptr)
{
    register_rows();
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    print_notes();
    if (display)
        benchmark::RunSpecifiedBenchmarks(display);
    else
        benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

}  // namespace bench_notes

#endif  // PRNG_BENCH_NOTES_H
