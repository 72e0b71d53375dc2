// Prints one line per group of the bounded integers, ranges, shuffles, samples and exponentials,
// its name and a 64-bit FNV-1a hash of their outputs and final states, so that a build for
// another target can prove it gives the x86-64 build's bits.  Every level must give the plain
// function's values: a difference ends the program with a failure.
#include <prngcore/distributions.hpp>
#include <prngcore/integers.hpp>
#include <prngcore/prngcore.h>
#include <prngcore/samplers.h>

#include "../shared/level_list.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <limits>
#include <numeric>
#include <random>
#include <vector>

namespace {

// The extremes of the 64-bit types, used as spans, bounds and population sizes. Each section below
// starts generators from fixed seeds, feeds results into its own Fnv and prints one line, so
// sections share no state. Where a function has levels, only the plain function's values are
// hashed; the levels are compared with them, so the printed line doesn't depend on which levels
// the processor supports.
constexpr uint64_t kMax = std::numeric_limits<uint64_t>::max();
constexpr int64_t kMin64 = std::numeric_limits<int64_t>::min();
constexpr int64_t kMax64 = std::numeric_limits<int64_t>::max();

// The words and counter that the C functions take as separate pointers. Keeping them in one struct
// lets plain assignment copy a whole generator, array included.
struct Gen {
    uint64_t mt[PRNGCORE_STATE_WORDS];
    int mti;
};

// Seeded with 2026, `skip` draws in: starts in the middle of a block, at its last word, and
// where the next draw regenerates.
Gen gen_after(int skip)
{
    Gen g;
    init_genrand64(2026, g.mt, &g.mti);
    for (int i = 0; i < skip; ++i)
        genrand64_int64(g.mt, &g.mti);
    return g;
}

// With 312 words to a block, 0 and 312 make the next draw regenerate, 311 leaves one word, and
// 1000 = 3 * 312 + 64 stands 64 words into the fourth block.
constexpr int kSkips[] = {0, 311, 312, 1000};

// 64-bit FNV-1a over each value's bytes, least significant first whatever the machine's byte
// order.
class Fnv {
public:
    // The shift picks bytes by value, not by memory layout: 0x0102 goes in as 02, 01 and six zeros
    // on any machine.
    void value(uint64_t b)
    {
        for (int shift = 0; shift < 64; shift += 8)
            h_ = (h_ ^ static_cast<unsigned char>(b >> shift)) * 0x100000001B3ULL;
    }
    // A plain int would be ambiguous between the three overloads, so callers cast to int64_t or
    // uint64_t first.
    void value(int64_t v) { value(static_cast<uint64_t>(v)); }
    // Hashes the bit pattern, so results that compare equal but differ in bits, such as 0.0 and
    // -0.0, give different hashes.
    void value(double d)
    {
        uint64_t b;
        std::memcpy(&b, &d, sizeof b);
        value(b);
    }
    // The element type picks the value() overload. The length isn't hashed, so two vectors in a
    // row count the same as one holding all their elements.
    template <class T>
    void values(const std::vector<T> &v)
    {
        for (T x : v)
            value(x);
    }
    void state(const Gen &g)
    {
        for (uint64_t w : g.mt)
            value(w);
        value(static_cast<uint64_t>(g.mti));
    }
    void print(const char *section) const
    {
        std::printf("%s %016llx\n", section, static_cast<unsigned long long>(h_));
    }

private:
    uint64_t h_ = 0xCBF29CE484222325ULL;
};

// The plain fill's values, checked against every level's.
void section_bounded()
{
    // Small spans, the largest 32-bit value, 2^63 and the value after it, 3 * 2^62, and the top
    // two 64-bit values.
    const uint64_t spans[] = {0,
                              1,
                              2,
                              6,
                              999,
                              0xFFFFFFFFULL,
                              uint64_t{1} << 63,
                              (uint64_t{1} << 63) + 1,
                              uint64_t{3} << 62,
                              kMax - 1,
                              kMax};
    Fnv h;
    for (int skip : kSkips)
        for (uint64_t span : spans) {
            Gen g = gen_after(skip);
            for (int i = 0; i < 300; ++i)
                h.value(prngcore_bounded(g.mt, &g.mti, span));
            // The copy must be taken after the single draws and before the plain fill, so that
            // each level starts exactly where the plain fill did.
            const Gen before = g;
            std::vector<uint64_t> x(1000);
            prngcore_bounded_fill(g.mt, &g.mti, span, x.data(), 1000);
            for (const Level &l : all_levels()) {
                if (!prngcore_level_supported(l.level))
                    continue;
                Gen at = before;
                std::vector<uint64_t> y(1000);
                prngcore_bounded_fill_at(l.level, at.mt, &at.mti, span, y.data(), 1000);
                // Equal values aren't enough: the words and counter must match too, which shows
                // that the level used up the same draws.
                if (y != x || std::memcmp(at.mt, g.mt, sizeof at.mt) != 0 || at.mti != g.mti) {
                    std::fprintf(stderr, "prngcore_bounded_fill differs on level %s\n", l.name);
                    std::exit(EXIT_FAILURE);
                }
            }
            h.values(x);
            h.state(g);
        }
    h.print("bounded");
}

void section_ranges()
{
    // Inclusive of extremes: the full signed range, a range ending at -1, one touching the
    // maximum, and {3, 3}, where both bounds are the same.
    const int64_t bounds[][2] = {{-5, 5},
                                 {kMin64, kMax64},
                                 {kMin64, -1},
                                 {-1, 0},
                                 {kMax64 - 2, kMax64},
                                 {3, 3},
                                 {-1000, 1000000000000000000}};
    Fnv h;
    for (int skip : kSkips)
        for (const auto &b : bounds) {
            Gen g = gen_after(skip);
            for (int i = 0; i < 300; ++i) {
                h.value(prngcore_uniform_int64(g.mt, &g.mti, b[0], b[1]));
                h.value(prngcore_uniform_uint64(g.mt, &g.mti, static_cast<uint64_t>(b[1]),
                                                static_cast<uint64_t>(b[1]) + 1000));
            }
            std::vector<int64_t> x(700);
            // The fill carries on from the state the 300 rounds of single draws left, so changing
            // that count changes the hash of the fill too.
            prngcore_uniform_int64_fill(g.mt, &g.mti, b[0], b[1], x.data(), 700);
            h.values(x);
            std::vector<uint64_t> y(700);
            prngcore_uniform_uint64_fill(g.mt, &g.mti, static_cast<uint64_t>(b[0]),
                                         static_cast<uint64_t>(b[0]) + 999999, y.data(), 700);
            h.values(y);
            h.state(g);
        }
    h.print("uniform_int64_uint64");
}

void section_shuffles()
{
    Fnv h;
    for (int skip : kSkips) {
        // Item sizes in bytes; the buffer holds 1000 items, so size 24 takes 24000 bytes. Byte i
        // starts as i modulo 256, and hashing byte by byte covers the order within items as well
        // as between them.
        for (size_t size : {1, 3, 8, 24}) {
            Gen g = gen_after(skip);
            std::vector<unsigned char> bytes(size * 1000);
            for (size_t i = 0; i < bytes.size(); ++i)
                bytes[i] = static_cast<unsigned char>(i);
            prngcore_shuffle(g.mt, &g.mti, bytes.data(), 1000, size);
            for (unsigned char c : bytes)
                h.value(uint64_t{c});
            h.state(g);
        }
        Gen g = gen_after(skip);
        std::vector<int64_t> p(1000);
        prngcore_permutation(g.mt, &g.mti, p.data(), 1000);
        h.values(p);
        h.state(g);
    }
    h.print("shuffle_permutation");
}

void section_samples()
{
    // Both paths (dense up to n = 256 or from n <= 4k, hashed otherwise), and the largest n.
    const uint64_t cases[][2] = {{10, 10},
                                 {256, 3},
                                 {257, 3},
                                 {1000, 250},
                                 {100000, 300},
                                 {1000003, 5},
                                 {uint64_t{1} << 63, 2000},
                                 {kMax, 1000}};
    Fnv h;
    for (int skip : kSkips)
        for (const auto &c : cases) {
            Gen g = gen_after(skip);
            std::vector<uint64_t> out(c[1]);
            // A nonzero return ends the program before anything from the failed call is hashed.
            if (prngcore_sample(g.mt, &g.mti, c[0], out.data(), static_cast<long>(c[1])) != 0) {
                std::fprintf(stderr, "prngcore_sample failed\n");
                std::exit(EXIT_FAILURE);
            }
            h.values(out);
            h.state(g);
        }
    h.print("sample");
}

// The plain fill's values, checked against every level's.
void section_exponential()
{
    Fnv h;
    for (int skip : kSkips) {
        Gen g = gen_after(skip);
        std::vector<double> x(1500);
        prngcore_exponential_fill(g.mt, &g.mti, x.data(), 1500);
        for (const Level &l : all_levels()) {
            if (!prngcore_level_supported(l.level))
                continue;
            // The plain fill was the first call on g, so a fresh generator with the same skip
            // gives each level the same start.
            Gen at = gen_after(skip);
            std::vector<double> y(1500);
            prngcore_exponential_fill_at(l.level, at.mt, &at.mti, y.data(), 1500);
            // Comparing bytes rather than doubles also catches a zero of the other sign.
            if (std::memcmp(x.data(), y.data(), x.size() * sizeof(double)) != 0 ||
                std::memcmp(at.mt, g.mt, sizeof at.mt) != 0 || at.mti != g.mti) {
                std::fprintf(stderr, "prngcore_exponential_fill differs on level %s\n", l.name);
                std::exit(EXIT_FAILURE);
            }
        }
        h.values(x);
        // The single draws advance g, so they must come after the levels have been compared with
        // the state the fill left.
        for (int i = 0; i < 300; ++i)
            h.value(prngcore_exponential(g.mt, &g.mti));
        h.state(g);
    }
    h.print("exponential");
}

// The C++ side over prngcore::mt64, and over std::mt19937, whose values the standard fixes, for
// the composition of two 32-bit values into a 64-bit draw.
void section_engine()
{
    Fnv h;
    prngcore::mt64 g(2026);
    prngcore::uniform_int<int> dice(1, 6);
    prngcore::uniform_int<uint8_t> bytes;
    prngcore::uniform_int<int64_t> wide(kMin64, kMax64);
    prngcore::exponential_distribution<double> e(0.5);
    // All four distributions draw from the same engine, so the order of these calls is part of the
    // hash.
    for (int i = 0; i < 1000; ++i) {
        h.value(static_cast<int64_t>(dice(g)));
        h.value(uint64_t{bytes(g)});
        h.value(wide(g));
        h.value(e(g));
    }
    std::vector<int64_t> v(500);
    // Distinct values from 0 to 499 make each change of position show in the hash.
    std::iota(v.begin(), v.end(), int64_t{0});
    prngcore::shuffle(v.begin(), v.end(), g);
    h.values(v);
    std::vector<uint64_t> s;
    prngcore::sample(kMax, 100, std::back_inserter(s), g);
    h.values(s);
    // One last draw stands in for the state: it depends on how many draws everything above
    // consumed.
    h.value(g());

    std::mt19937 narrow(2026);
    prngcore::uniform_int<uint64_t> any;
    // The same dice object serves a second engine type here, alternating with full-range 64-bit
    // values.
    for (int i = 0; i < 500; ++i) {
        h.value(any(narrow));
        h.value(static_cast<int64_t>(dice(narrow)));
    }
    h.print("integers_engine");
}

}  // namespace

// The order of the calls fixes the order of the printed lines. A level that differs or a failed
// sample exits with failure from inside its section, so reaching the return means each comparison
// held.
int main()
{
    section_bounded();
    section_ranges();
    section_shuffles();
    section_samples();
    section_exponential();
    section_engine();
    return 0;
}
