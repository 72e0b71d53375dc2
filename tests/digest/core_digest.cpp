// Prints one line per group of the core's functions, its name and a 64-bit
// FNV-1a hash of their outputs and states, so that a build for another
// target can prove it gives the same bits as the x86-64 build.
#include <prngcore/engine.hpp>
#include <prngcore/prngcore.h>

#include "../shared/level_list.h"

#include <array>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sstream>
#include <string>
#include <vector>

namespace {

constexpr int kWords = PRNGCORE_STATE_WORDS;

struct Gen {
    std::array<uint64_t, kWords> mt;
    int mti;
    bool operator==(const Gen &) const = default;
};

// Words that no seeding gives, for counters that must ignore them (313) or
// regenerate from them (400, which behaves as 312).
Gen garbage(int counter)
{
    Gen g;
    for (int i = 0; i < kWords; ++i)
        g.mt[i] = static_cast<uint64_t>(i + 1) * 0x9E3779B97F4A7C15ULL;
    g.mti = counter;
    return g;
}

// A generator whose counter is `counter`: regenerated words for 0 to 311,
// freshly seeded ones for 312, garbage for 313.
Gen gen_at(int counter)
{
    if (counter == PRNGCORE_UNSEEDED)
        return garbage(counter);
    Gen g;
    init_genrand64(2026, g.mt.data(), &g.mti);
    if (counter < kWords) {
        genrand64_int64(g.mt.data(), &g.mti);
        g.mti = counter;
    }
    return g;
}

uint64_t bits_of(uint64_t v) { return v; }
uint64_t bits_of(int64_t v) { return static_cast<uint64_t>(v); }
uint64_t bits_of(double d)
{
    uint64_t b;
    std::memcpy(&b, &d, sizeof b);
    return b;
}

// 64-bit FNV-1a over each value's bytes, least significant first whatever
// the machine's byte order.
class Fnv {
public:
    void byte(unsigned char b) { h_ = (h_ ^ b) * 0x100000001B3ULL; }
    template <class T>
    void value(T v)
    {
        const uint64_t b = bits_of(v);
        for (int shift = 0; shift < 64; shift += 8)
            byte(static_cast<unsigned char>(b >> shift));
    }
    void state(const Gen &g)
    {
        for (uint64_t w : g.mt)
            value(w);
        value(static_cast<uint64_t>(g.mti));
    }
    void text(const std::string &s)
    {
        for (char c : s)
            byte(static_cast<unsigned char>(c));
    }
    uint64_t digest() const { return h_; }

private:
    uint64_t h_ = 0xCBF29CE484222325ULL;
};

void print(const char *section, const Fnv &h)
{
    std::printf("%s %016llx\n", section, static_cast<unsigned long long>(h.digest()));
}

// `draws` 64-bit single draws (700 cross two regenerations), five of each
// other kind, then the state they leave.
void single_draws(Fnv &h, Gen &g, int draws)
{
    for (int i = 0; i < draws; ++i)
        h.value(genrand64_int64(g.mt.data(), &g.mti));
    for (int i = 0; i < 5; ++i) {
        h.value(genrand64_int63(g.mt.data(), &g.mti));
        h.value(genrand64_real1(g.mt.data(), &g.mti));
        h.value(genrand64_real2(g.mt.data(), &g.mti));
        h.value(genrand64_real3(g.mt.data(), &g.mti));
    }
    h.state(g);
}

void section_init_genrand64()
{
    Fnv h;
    const uint64_t seeds[] = {0, 1, 5489, 20261222, ~uint64_t{0}};
    for (uint64_t seed : seeds) {
        Gen g;
        init_genrand64(seed, g.mt.data(), &g.mti);
        h.state(g);
        single_draws(h, g, 700);
    }
    for (int counter : {int{PRNGCORE_UNSEEDED}, 400}) {
        Gen g = garbage(counter);
        single_draws(h, g, 320);
    }
    print("init_genrand64", h);
}

void section_init_by_array64()
{
    Fnv h;
    for (uint64_t length : {0, 1, 4, 312, 313, 1000}) {
        std::vector<uint64_t> keys(length);
        for (uint64_t i = 0; i < length; ++i)
            keys[i] = ((i + 1) * 0xBF58476D1CE4E5B9ULL) ^ (length << 32);
        Gen g;
        init_by_array64(length == 0 ? nullptr : keys.data(), length, g.mt.data(), &g.mti);
        h.state(g);
        single_draws(h, g, 400);
    }
    print("init_by_array64", h);
}

constexpr int kPlain = -1;  // the plain function, on the level it picks itself

template <class T>
void append(std::vector<uint64_t> &bits, const std::vector<T> &values)
{
    for (T v : values)
        bits.push_back(bits_of(v));
}

// Takes n values ahead through plain or at(level, ...), using all of each
// call's before the next as a sampler would; n = 0 makes one call with max 0.
// Each call's count goes in too, since it depends on where the block ends.
template <class T>
void take_ahead(int (*plain)(uint64_t *, int *, T *, int),
                int (*at)(int, uint64_t *, int *, T *, int), int level, Gen &g, long n,
                std::vector<uint64_t> &bits)
{
    std::vector<T> out(n);
    long taken = 0;
    do {
        const int max = static_cast<int>(n - taken);
        T *to = out.data() + taken;
        const int k = level == kPlain ? plain(g.mt.data(), &g.mti, to, max)
                                      : at(level, g.mt.data(), &g.mti, to, max);
        bits.push_back(static_cast<uint64_t>(k));
        g.mti += k;
        taken += k;
    } while (taken < n);
    append(bits, out);
}

// One bulk function: runs it for n values on `level` (kPlain for the plain
// function) and appends its outputs' bits.
struct Bulk {
    const char *name;
    bool has_levels;
    void (*run)(int level, Gen &g, long n, std::vector<uint64_t> &bits);
};

const Bulk kBulk[] = {
    {"genrand64_int64n", true,
     [](int level, Gen &g, long n, std::vector<uint64_t> &bits) {
         std::vector<uint64_t> out(n);
         if (level == kPlain)
             genrand64_int64n(g.mt.data(), &g.mti, out.data(), n);
         else
             genrand64_int64n_at(level, g.mt.data(), &g.mti, out.data(), n);
         append(bits, out);
     }},
    {"genrand64_int63n", false,
     [](int, Gen &g, long n, std::vector<uint64_t> &bits) {
         std::vector<int64_t> out(n);
         genrand64_int63n(g.mt.data(), &g.mti, out.data(), n);
         append(bits, out);
     }},
    {"genrand64_real1n", true,
     [](int level, Gen &g, long n, std::vector<uint64_t> &bits) {
         std::vector<double> out(n);
         if (level == kPlain)
             genrand64_real1n(g.mt.data(), &g.mti, out.data(), n);
         else
             genrand64_real1n_at(level, g.mt.data(), &g.mti, out.data(), n);
         append(bits, out);
     }},
    {"genrand64_real2n", false,
     [](int, Gen &g, long n, std::vector<uint64_t> &bits) {
         std::vector<double> out(n);
         genrand64_real2n(g.mt.data(), &g.mti, out.data(), n);
         append(bits, out);
     }},
    {"genrand64_real3n", false,
     [](int, Gen &g, long n, std::vector<uint64_t> &bits) {
         std::vector<double> out(n);
         genrand64_real3n(g.mt.data(), &g.mti, out.data(), n);
         append(bits, out);
     }},
    {"genrand64_real1n_pairs", true,
     [](int level, Gen &g, long n, std::vector<uint64_t> &bits) {
         std::vector<double> x(n), y(n);
         if (level == kPlain)
             genrand64_real1n_pairs(g.mt.data(), &g.mti, x.data(), y.data(), n);
         else
             genrand64_real1n_pairs_at(level, g.mt.data(), &g.mti, x.data(), y.data(), n);
         append(bits, x);
         append(bits, y);
     }},
    {"genrand64_real1_ahead", true,
     [](int level, Gen &g, long n, std::vector<uint64_t> &bits) {
         take_ahead<double>(genrand64_real1_ahead, genrand64_real1_ahead_at, level, g, n, bits);
     }},
    {"genrand64_int64_ahead", true,
     [](int level, Gen &g, long n, std::vector<uint64_t> &bits) {
         take_ahead<uint64_t>(genrand64_int64_ahead, genrand64_int64_ahead_at, level, g, n, bits);
     }},
};

struct Outcome {
    Gen g;
    std::vector<uint64_t> bits;
    bool operator==(const Outcome &) const = default;
};

Outcome outcome(const Bulk &b, int level, int start, long n)
{
    Outcome o{gen_at(start), {}};
    b.run(level, o.g, n, o.bits);
    return o;
}

[[noreturn]] void differs(const Bulk &b, const std::string &how, int start, long n)
{
    std::fprintf(stderr, "core_digest: %s %s differs from the scalar level (counter %d, n %ld)\n",
                 b.name, how.c_str(), start, n);
    std::exit(1);
}

// Every bulk function from several counters and over block ends; the
// functions with levels must give the scalar level's values and state on
// every level this processor runs, so stdout is the same on any processor.
void section_bulk()
{
    const std::vector<Level> levels = all_levels();
    std::string checked = "scalar";
    for (const Level &l : levels)
        if (l.level != PRNGCORE_LEVEL_SCALAR && prngcore_level_supported(l.level))
            checked += std::string(" ") + l.name;
    std::fprintf(stderr, "core_digest: bulk levels checked: %s\n", checked.c_str());

    for (const Bulk &b : kBulk) {
        Fnv h;
        for (int start : {0, 1, 155, 311, 312, 313}) {
            for (long n : {0, 1, 3, 311, 312, 313, 1000}) {
                const Outcome plain = outcome(b, kPlain, start, n);
                if (b.has_levels) {
                    const Outcome scalar = outcome(b, PRNGCORE_LEVEL_SCALAR, start, n);
                    if (!(plain == scalar))
                        differs(b, "on the level it picks", start, n);
                    for (const Level &l : levels)
                        if (l.level != PRNGCORE_LEVEL_SCALAR && prngcore_level_supported(l.level) &&
                            !(outcome(b, l.level, start, n) == scalar))
                            differs(b, std::string("on level ") + l.name, start, n);
                }
                for (uint64_t v : plain.bits)
                    h.value(v);
                h.state(plain.g);
            }
        }
        print(b.name, h);
    }
}

void after_draws(Fnv &h, Gen &g)
{
    h.state(g);
    for (int i = 0; i < 3; ++i)
        h.value(genrand64_int64(g.mt.data(), &g.mti));
}

// Advances from 2^19 draws on take the polynomial path, about 3 ms each.
void section_jump_advance()
{
    Fnv h;
    for (int start : {1, 312, 313}) {
        Gen g = gen_at(start);
        genrand64_jump(g.mt.data(), &g.mti);
        after_draws(h, g);
    }
    const uint64_t counts[] = {
        0, 1, 311, 312, 12345, (uint64_t{1} << 19) + 7, (uint64_t{1} << 63) + 12345, ~uint64_t{0}};
    for (int start : {0, 155, 313}) {
        for (uint64_t n : counts) {
            Gen g = gen_at(start);
            genrand64_advance(n, g.mt.data(), &g.mti);
            after_draws(h, g);
        }
    }
    print("jump_advance", h);
}

// k * 2^e draws below and beyond 2^64, at 2^128 and past it, and past the exponents' round of
// 19937.
void section_advance_pow2()
{
    struct Case {
        int start;
        uint64_t k;
        unsigned e;
    };
    const Case cases[] = {
        {313, 0, 1000},
        {0, 5, 7},
        {155, 3, 63},
        {313, 1, 128},
        {0, 2, 128},
        {155, 12345, 155},
        {313, (uint64_t{1} << 27) - 1, 182},
        {0, ~uint64_t{0}, 300},
        {155, 1, 965},
        {0, 3, 19937 + 5},
    };
    Fnv h;
    for (const Case &c : cases) {
        Gen g = gen_at(c.start);
        genrand64_advance_pow2(c.k, c.e, g.mt.data(), &g.mti);
        after_draws(h, g);
    }
    print("advance_pow2", h);
}

void section_engine()
{
    Fnv h;
    const uint64_t keys[] = {1, 2, 3, ~uint64_t{0}};
    prngcore::mt64 engines[] = {prngcore::mt64(20261222), prngcore::mt64(std::span(keys))};
    for (prngcore::mt64 &e : engines) {
        for (int i = 0; i < 5; ++i)
            h.value(e());
        std::vector<uint64_t> words(400);
        e.fill(words);
        std::vector<double> reals(300);
        e.fill_real1(reals);
        for (uint64_t w : words)
            h.value(w);
        for (double r : reals)
            h.value(r);
        e.discard(1000);
        h.value(e());
        std::ostringstream text;
        text << e;
        h.text(text.str());
    }
    print("engine", h);
}

}  // namespace

int main()
{
    section_init_genrand64();
    section_init_by_array64();
    section_bulk();
    section_jump_advance();
    section_advance_pow2();
    section_engine();
    return std::fflush(stdout) == 0 ? 0 : 1;
}
