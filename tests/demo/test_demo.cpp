// Runs the demonstration with its clock fixed by a preloaded stand-in for
// time() and checks every line against std::mt19937_64, an independent
// implementation of the same generator.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <set>
#include <string>
#include <vector>

namespace {

// The outcome of one run: run_demo() fills it from the program's exit and standard output, and the
// tests check status before they look at the lines. Status stays -1 if the pipe can't be opened or
// the command doesn't exit normally, so it can't pass for a success.
struct Output {
    int status = -1;
    std::vector<std::string> lines;
    bool ends_with_newline = false;
};

// The shell behind popen() splits omp_env and args at spaces, so "OMP_NUM_THREADS=6
// OMP_THREAD_LIMIT=2" becomes two settings for env and "--help -n 7 extra" four arguments.
Output run_demo(const std::string &clock, const std::string &omp_env, const std::string &args = "")
{
    // A clean environment, so that no OpenMP setting of the caller leaks in;
    // only a sanitizer build's own settings pass through.
    std::string cmd =
        "env -i LD_PRELOAD='" FAKE_TIME_PATH "' PRNG_FAKE_TIME=" + clock + " " + omp_env;
    for (const char *name : {"ASAN_OPTIONS", "UBSAN_OPTIONS"})
        if (const char *value = std::getenv(name))
            cmd += std::string(" ") + name + "='" + value + "'";
    cmd += " " PRNG_EMULATOR " '" PRNGDEMO_PATH "' " + args;
    Output out;
    FILE *pipe = popen(cmd.c_str(), "r");
    if (pipe == nullptr)
        return out;
    std::string text;
    char buf[4096];
    // Reading goes on to the end of the output before pclose(), or a program with more to print
    // could block on a full pipe or die writing to a closed one.
    for (size_t n; (n = fread(buf, 1, sizeof buf, pipe)) > 0;)
        text.append(buf, n);
    const int status = pclose(pipe);
    out.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    out.ends_with_newline = !text.empty() && text.back() == '\n';
    // "a\nb\n" and "a\nb" both split into "a" and "b", which is why the final newline is recorded
    // separately. Without a newline, end is npos and substr() clips the oversized count to the
    // rest of the text.
    for (size_t start = 0; start < text.size();) {
        const size_t end = text.find('\n', start);
        out.lines.push_back(text.substr(start, end - start));
        start = end == std::string::npos ? text.size() : end + 1;
    }
    return out;
}

// A draw right-aligned in 20 characters, as the demonstration prints it.
std::string field20(uint64_t v)
{
    const std::string digits = std::to_string(v);
    // The largest 64-bit value has exactly 20 digits, so the subtraction can't wrap; 42 gets 18
    // spaces.
    return std::string(20 - digits.size(), ' ') + digits;
}

// The clock is the text the preloaded time() parses, and seed is the same number as an unsigned
// 64-bit value: "-1" becomes 2^64 - 1.
struct DemoCase {
    const char *name;
    const char *clock;
    uint64_t seed;
    int threads;       // OMP_NUM_THREADS: the reported thread count
    int thread_limit;  // OMP_THREAD_LIMIT, 0 for none
};

class Demo : public ::testing::TestWithParam<DemoCase> {};

INSTANTIATE_TEST_SUITE_P(Runs, Demo,
                         ::testing::Values(DemoCase{"one_thread", "1234567890", 1234567890, 1, 0},
                                           DemoCase{"four_threads", "1700000000", 1700000000, 4, 0},
                                           DemoCase{"region_below_thread_count", "42", 42, 6, 2},
                                           DemoCase{"failed_clock", "-1", 0xFFFFFFFFFFFFFFFFULL, 3,
                                                    0},
                                           DemoCase{"clock_zero", "0", 0, 2, 0}),
                         [](const auto &info) { return std::string(info.param.name); });

TEST_P(Demo, PrintsEveryPredictableNumber)
{
    const DemoCase &c = GetParam();
    std::string omp = "OMP_NUM_THREADS=" + std::to_string(c.threads);
    if (c.thread_limit != 0)
        omp += " OMP_THREAD_LIMIT=" + std::to_string(c.thread_limit);
    const Output out = run_demo(c.clock, omp);
    ASSERT_EQ(out.status, 0);
    ASSERT_TRUE(out.ends_with_newline);

    // A thread limit shrinks the parallel region but not the reported count or the number of seed
    // lines: 6 threads with a limit of 2 give six seeds and a region of two.
    const int region = c.thread_limit != 0 ? std::min(c.threads, c.thread_limit) : c.threads;
    // Twelve fixed lines (heading, ten draws, thread count), one seed line per thread and two
    // lines per region thread: 12 + 6 + 2 * 2 = 22 for the limited case. This has to be an ASSERT,
    // because the code below indexes the lines.
    ASSERT_EQ(out.lines.size(), static_cast<size_t>(12 + c.threads + 2 * region));

    std::mt19937_64 master(c.seed);
    EXPECT_EQ(out.lines[0], "10 outputs of genrand64_int64()");
    for (int i = 1; i <= 10; ++i)
        EXPECT_EQ(out.lines[i], field20(master()) + " ");
    EXPECT_EQ(out.lines[11], "Number of Threads #" + std::to_string(c.threads));
    std::vector<uint64_t> seeds;
    for (int t = 0; t < c.threads; ++t) {
        // The seeds continue the master stream after the ten printed draws, so thread 0 gets draw
        // 11 and thread 3 draw 14.
        seeds.push_back(master());
        EXPECT_EQ(out.lines[12 + t], "Sead associated with thread #" + std::to_string(t) + " :  " +
                                         field20(seeds[t]) + " ");
    }

    // Region lines interleave across threads, but each thread greets first.
    std::vector<std::string> expected, got(out.lines.begin() + 12 + c.threads, out.lines.end());
    for (int t = 0; t < region; ++t) {
        const std::string hello = "Hello from OpenMP Thread #" + std::to_string(t) + "!";
        const std::string result = "Trhead #" + std::to_string(t) +
                                   " generates :  " + field20(std::mt19937_64(seeds[t])()) + " ";
        const auto h = std::find(got.begin(), got.end(), hello);
        const auto r = std::find(got.begin(), got.end(), result);
        // Both end checks are needed: a missing result would leave r at the end, and h < r would
        // still hold.
        EXPECT_TRUE(h != got.end() && r != got.end() && h < r) << "thread " << t;
        expected.push_back(hello);
        expected.push_back(result);
    }
    // Sorting both sides removes the interleaving while still catching a missing, extra or
    // repeated line.
    std::sort(expected.begin(), expected.end());
    std::sort(got.begin(), got.end());
    EXPECT_EQ(got, expected);
}

TEST(DemoArguments, ChangeNothing)
{
    const Output plain = run_demo("5", "OMP_NUM_THREADS=3");
    const Output with_args = run_demo("5", "OMP_NUM_THREADS=3", "--help -n 7 extra");
    ASSERT_EQ(plain.status, 0);
    ASSERT_EQ(with_args.status, 0);
    // Two runs may interleave their region lines differently, so whole outputs are compared as
    // multisets.
    std::multiset<std::string> a(plain.lines.begin(), plain.lines.end());
    std::multiset<std::string> b(with_args.lines.begin(), with_args.lines.end());
    EXPECT_EQ(a, b);
    // With three threads, the first 12 + 3 = 15 lines come before the region, so their order must
    // match too.
    EXPECT_TRUE(std::equal(plain.lines.begin(), plain.lines.begin() + 15, with_args.lines.begin()));
}

}  // namespace
