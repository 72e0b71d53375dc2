// Prints one line per group of the samplers' outputs, its name and a 64-bit FNV-1a hash of
// their values and final states, so that every target, level and later version can prove it
// gives the same bits.  Exits nonzero where a level or the single deviates disagree with the
// scalar fill.
#include <prngcore/prngcore.h>
#include <prngcore/samplers.h>

#include "../shared/level_list.h"

#include <array>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

constexpr int kWords = PRNGCORE_STATE_WORDS;

struct Gen {
    std::array<uint64_t, kWords> mt;
    int mti;
    bool operator==(const Gen &) const = default;
};

// A seeded generator moved on by `skip` draws, so that series start at several counters.
Gen gen_at(uint64_t seed, int skip)
{
    Gen g;
    init_genrand64(seed, g.mt.data(), &g.mti);
    for (int i = 0; i < skip; ++i)
        genrand64_int64(g.mt.data(), &g.mti);
    return g;
}

class Fnv {
public:
    void value(double d)
    {
        uint64_t b;
        std::memcpy(&b, &d, sizeof b);
        word(b);
    }
    void word(uint64_t b)
    {
        for (int shift = 0; shift < 64; shift += 8)
            h_ = (h_ ^ ((b >> shift) & 0xFF)) * 0x100000001B3ULL;
    }
    void state(const Gen &g)
    {
        for (uint64_t w : g.mt)
            word(w);
        word(static_cast<uint64_t>(g.mti));
    }
    uint64_t digest() const { return h_; }

private:
    uint64_t h_ = 0xCBF29CE484222325ULL;
};

void print(const std::string &section, const Fnv &h)
{
    std::printf("%s %016llx\n", section.c_str(), static_cast<unsigned long long>(h.digest()));
}

[[noreturn]] void differs(const std::string &what)
{
    std::fprintf(stderr, "samplers_digest: %s differs from the scalar fill\n", what.c_str());
    std::exit(1);
}

bool same_bits(const std::vector<double> &a, const std::vector<double> &b)
{
    return a.size() == b.size() &&
           (a.empty() || std::memcmp(a.data(), b.data(), a.size() * sizeof(double)) == 0);
}

std::vector<Level> other_levels()
{
    std::vector<Level> levels;
    for (const Level &l : all_levels())
        if (l.level != PRNGCORE_LEVEL_SCALAR && prngcore_level_supported(l.level))
            levels.push_back(l);
    return levels;
}

struct Pairs {
    Gen g;
    std::vector<double> x, y;
    bool operator==(const Pairs &o) const { return g == o.g && same_bits(x, o.x) && same_bits(y, o.y); }
};

Pairs pairs_at(int level, int skip, long n)
{
    Pairs p{gen_at(20261225, skip), std::vector<double>(n), std::vector<double>(n)};
    prngcore_normal_pairs_at(level, p.g.mt.data(), &p.g.mti, p.x.data(), p.y.data(), n);
    return p;
}

void section_normal()
{
    Fnv h;
    for (int skip : {0, 1, 155, 311, 312})
        for (long n : {0L, 1L, 3L, 155L, 156L, 157L, 1000L, 100000L}) {
            const Pairs scalar = pairs_at(PRNGCORE_LEVEL_SCALAR, skip, n);
            for (const Level &l : other_levels())
                if (!(pairs_at(l.level, skip, n) == scalar))
                    differs(std::string("normal pairs on level ") + l.name);
            for (long i = 0; i < n; ++i) {
                h.value(scalar.x[i]);
                h.value(scalar.y[i]);
            }
            h.state(scalar.g);
        }
    print("normal_pairs", h);
}

struct Deviates {
    Gen g;
    std::vector<double> x;
    bool operator==(const Deviates &o) const { return g == o.g && same_bits(x, o.x); }
};

Deviates poisson_fill(int level, double mean, int skip, long n)
{
    Deviates d{gen_at(1234567 + skip, skip), std::vector<double>(n)};
    prngcore_poisson_fill_at(level, d.g.mt.data(), &d.g.mti, mean, d.x.data(), n);
    return d;
}

// Each mean's fill from two counters, on every level, and as many single deviates as the
// short fill holds; the long fill is what carries the rarely taken paths.
void hash_poisson(Fnv &h, double mean)
{
    char name[64];
    std::snprintf(name, sizeof name, "Poisson mean %a", mean);
    for (int skip : {0, 200}) {
        for (long n : {1000L, 50000L}) {
            const Deviates scalar = poisson_fill(PRNGCORE_LEVEL_SCALAR, mean, skip, n);
            for (const Level &l : other_levels())
                if (!(poisson_fill(l.level, mean, skip, n) == scalar))
                    differs(std::string(name) + " on level " + l.name);
            if (n == 1000) {
                Deviates single{gen_at(1234567 + skip, skip), std::vector<double>(n)};
                for (double &v : single.x)
                    v = prngcore_poisson(single.g.mt.data(), &single.g.mti, mean);
                if (!(single == scalar))
                    differs(std::string(name) + " one deviate at a time");
            }
            for (double v : scalar.x)
                h.value(v);
            h.state(scalar.g);
        }
    }
}

// Below 2^40 every deviate is kept as it is; the means from 2^40 up are a line of their own.
void section_poisson()
{
    Fnv direct, rejection, huge;
    for (double mean : {0.0, 0.5, 3.5, 4.5, 11.99})
        hash_poisson(direct, mean);
    for (double mean : {12.0, 12.5, 40.0, 1000.0, 1e6, 1e9, 1e12, std::ldexp(1.0, 40) - 1024.0})
        hash_poisson(rejection, mean);
    for (double mean : {std::ldexp(1.0, 40), 3e13, 1e15, std::ldexp(1.0, 53), 1e17})
        hash_poisson(huge, mean);
    print("poisson_direct", direct);
    print("poisson_rejection", rejection);
    print("poisson_from_2^40", huge);
}

void section_lngamma()
{
    Fnv h;
    for (double x : {0x1p-1074, 0x1p-1017, 1e-300, 0.5, 1.0, 2.0, 3.5, 12.0, 41.0, 1001.0, 1e6 + 1,
                     1e12 + 1, 1e17, 1e300})
        h.value(prngcore_lngamma(x));
    print("lngamma", h);
}

}  // namespace

int main()
{
    section_normal();
    section_poisson();
    section_lngamma();
    return std::fflush(stdout) == 0 ? 0 : 1;
}
