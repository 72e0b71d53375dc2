// The raw stream program: its bytes against std::mt19937_64, its endings,
// and its refusals.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdint>
#include <cstdio>
#include <random>
#include <string>
#include <vector>

namespace {

// Runs the program through a shell and compares the bytes, exit status and messages it gives. Each
// test passes a command line to shell(), which returns standard output and the status in a Result;
// tests that want the messages redirect standard error into that output. Expected bytes come from
// std::mt19937_64 through oracle() and little_endian(). The status stays -1 if the shell can't be
// started or doesn't exit normally.
struct Result {
    int status = -1;
    std::string out;
};

// Runs a shell command line with the program's command in $STREAM: its path,
// behind the emulator in a cross build.
Result shell(const std::string &line)
{
    // The line sits inside single quotes, so it must not contain one itself. $STREAM is left
    // unquoted in the lines so that it splits into emulator and path, and bash is named because
    // PIPESTATUS is not in plain sh.
    const std::string cmd = "STREAM='" PRNG_EMULATOR " " PRNGSTREAM_PATH "' bash -c '" + line + "'";
    Result r;
    FILE *p = popen(cmd.c_str(), "r");
    if (p == nullptr)
        return r;
    char buf[1 << 16];
    for (size_t n; (n = fread(buf, 1, sizeof buf, p)) > 0;)
        r.out.append(buf, n);
    const int status = pclose(p);
    r.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return r;
}

// Shifts give the same bytes on a host of either byte order: 0x2a becomes 2a and seven zeros.
std::string little_endian(const std::vector<uint64_t> &draws)
{
    std::string bytes;
    for (uint64_t d : draws)
        for (int b = 0; b < 8; ++b)
            bytes.push_back(static_cast<char>(d >> (8 * b)));
    return bytes;
}

std::vector<uint64_t> oracle(uint64_t seed, size_t n)
{
    std::mt19937_64 g(seed);
    std::vector<uint64_t> v(n);
    for (auto &x : v)
        x = g();
    return v;
}

TEST(Stream, WritesTheDrawsLeastSignificantByteFirst)
{
    const Result r = shell("$STREAM --seed 0x2a --count 10000");
    EXPECT_EQ(r.status, 0);
    // 0x2a is 42. These 80000 bytes exceed the 65536-byte buffer in shell(), so they take more
    // than one read.
    EXPECT_EQ(r.out, little_endian(oracle(42, 10000)));
    EXPECT_EQ(shell("$STREAM --count 3").out, little_endian(oracle(5489, 3)));
    EXPECT_EQ(shell("$STREAM --count 0").out, "");
}

TEST(Stream, SeedsFromKeys)
{
    const Result r = shell("$STREAM --keys 0x12345,0x23456,0x34567,0x45678 --count 2");
    // Literals, because std::mt19937_64 has no seeding from a key array like this one to compare
    // with.
    EXPECT_EQ(r.out, little_endian({7266447313870364031ULL, 4946485549665804864ULL}));
}

TEST(Stream, RunsUntilTheReaderStopsAndThenEndsCleanly)
{
    // 800000 bytes are 100000 draws of 8. The status is echoed to standard error to stay out of
    // the compared bytes.
    const Result r =
        shell("$STREAM --seed 7 | head -c 800000 > /dev/stdout; echo \"${PIPESTATUS[0]}\" >&2");
    EXPECT_EQ(r.out, little_endian(oracle(7, 100000)));
    // Here the status is the only output. PIPESTATUS[0] is the program's own, not head's; death by
    // SIGPIPE would show as 141.
    const Result status =
        shell("$STREAM --seed 7 | head -c 8 > /dev/null; echo -n \"${PIPESTATUS[0]}\"");
    EXPECT_EQ(status.out, "0");
}

TEST(Stream, HelpGoesToStandardOutput)
{
    const Result r = shell("$STREAM --help");
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out.rfind("Usage: prngstream", 0), 0u);
}

// Every write is checked, the help text's too.
TEST(Stream, AFailedWriteEndsWithStatus1AndAMessage)
{
    for (const char *args : {"--help", "--count 10", "--count 100000"}) {
        // The order of redirections matters: standard error joins the pipe first, then standard
        // output alone goes to /dev/full, where writes fail for lack of space.
        const Result r = shell(std::string("$STREAM ") + args + " 2>&1 >/dev/full");
        EXPECT_EQ(r.status, 1) << args;
        EXPECT_EQ(r.out.rfind("prngstream: write error: ", 0), 0u) << args << ": " << r.out;
    }
}

// Numbers are digits, or 0x and hexadecimal digits, in either case.
TEST(Stream, TakesDecimalAndHexadecimalNumbers)
{
    // 0042 must be decimal 42; read as octal it would be 34.
    for (const char *seed : {"42", "0042", "0x2a", "0X2A", "0x002A"})
        EXPECT_EQ(shell(std::string("$STREAM --count 2 --seed ") + seed).out,
                  little_endian(oracle(42, 2)))
            << seed;
    EXPECT_EQ(shell("$STREAM --count 1 --seed 0xFFFFFFFFFFFFFFFF").out,
              shell("$STREAM --count 1 --seed 18446744073709551615").out);
}

class StreamRefuses : public ::testing::TestWithParam<const char *> {};

// strtoull would skip leading blanks and take a sign, turning -1 into 2^64 - 1, so such forms are
// listed for each option. 18446744073709551616 and 0x10000000000000000 are both 2^64, one past the
// largest seed.
INSTANTIATE_TEST_SUITE_P(BadArguments, StreamRefuses,
                         ::testing::Values("--seed", "--seed abc", "--seed -1", "--seed 1x",
                                           "--seed 18446744073709551616", "--count", "--count -5",
                                           "--keys 1,,2", "--keys", "--seed 1 --keys 2",
                                           "--count 1 --count 2", "--bogus", "5",
                                           // Only digits after the 0x, and nothing around.
                                           "--seed 0x-1", "--count 0x-1", "--keys 0x-1",
                                           "--keys 1,0x-1", "--seed 0x+5", "--seed +5",
                                           "--seed 0x", "--seed 0x10000000000000000",
                                           "--seed \"$(printf \"\\t5\")\"", "--seed \" 5\"",
                                           "--seed \"5 \"", "--seed \"\"", "--seed 0b101",
                                           "--count 5e3"));

TEST_P(StreamRefuses, WithAMessageAndStatus2)
{
    // Standard output is dropped, so r.out holds only the message.
    const Result r = shell(std::string("$STREAM ") + GetParam() + " 2>&1 >/dev/null");
    EXPECT_EQ(r.status, 2) << GetParam();
    EXPECT_EQ(r.out.rfind("prngstream: ", 0), 0u) << r.out;
    EXPECT_NE(r.out.find("Try 'prngstream --help'."), std::string::npos) << r.out;
}

}  // namespace
