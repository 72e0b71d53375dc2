// Prints one line per row of the samplers' table (and one more, "table_<name>_edges", per row of
// varying draws and real values, at its parameters' edges), "table_<name>" and a 64-bit FNV-1a hash of
// its fills' values and final states, from several counters, lengths and parameters, so that
// every target can prove it gives the x86-64 build's bits; a new row is a new line.  Exits
// nonzero where a level disagrees with the scalar one.
#include <samplers/internal/sampler_table.h>

#include <prngcore/prngcore.h>

#include "../shared/level_list.h"

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <array>
#include <cmath>
#include <vector>

namespace {

using namespace prngcore::table;

struct Gen {
    uint64_t mt[PRNGCORE_STATE_WORDS];
    int mti;
};

class Fnv {
public:
    void value(uint64_t b)
    {
        for (int shift = 0; shift < 64; shift += 8)
            h_ = (h_ ^ static_cast<unsigned char>(b >> shift)) * 0x100000001B3ULL;
    }
    void value(double d)
    {
        uint64_t b;
        std::memcpy(&b, &d, sizeof b);
        value(b);
    }
    void state(const Gen &g)
    {
        for (uint64_t w : g.mt)
            value(w);
        value(static_cast<uint64_t>(g.mti));
    }
    uint64_t digest() const { return h_; }

private:
    uint64_t h_ = 0xCBF29CE484222325ULL;
};

// Parameter k's values: its default, and two others its constraint lets through.
double parameter(const Param &p, int set)
{
    if (set == 0)
        return p.default_value;
    switch (p.constraint) {
    case Constraint::any:
        return set == 1 ? -2.5 : 1e3 / 3;
    case Constraint::non_negative:
    case Constraint::positive:
    case Constraint::positive_or_nan:
        return set == 1 ? 2.5 : 1.0 / 3;
    case Constraint::poisson_lam:
        return set == 1 ? 40.0 : 3.5;
    case Constraint::count:
        return set == 1 ? 1000.0 : 7.0;
    case Constraint::probability:
    case Constraint::open_probability:
        return set == 1 ? 0.75 : 1.0 / 3;
    case Constraint::positive_not_nan:
        return set == 1 ? 2.5 : 1.0 / 3;
    }
    return 0;
}

Gen gen_at(int skip)
{
    Gen g;
    init_genrand64(20261231, g.mt, &g.mti);
    for (int i = 0; i < skip; ++i)
        genrand64_int64(g.mt, &g.mti);
    return g;
}

bool same(const Gen &a, const std::vector<double> &x, const Gen &b, const std::vector<double> &y)
{
    return std::memcmp(a.mt, b.mt, sizeof a.mt) == 0 && a.mti == b.mti &&
           (x.empty() || std::memcmp(x.data(), y.data(), x.size() * sizeof(double)) == 0);
}

}  // namespace

int main()
{
    for (int r = 0; r < kSamplerCount; ++r) {
        const Sampler &s = *kSamplers[r];
        Fnv h;
        for (int set = 0; set < 3; ++set) {
            double p[3] = {0, 0, 0};
            for (int k = 0; k < s.nparams; ++k)
                p[k] = parameter(s.params[k], set);
            for (int skip : {0, 1, 311, 312})
                for (long n : {1L, 2L, 3L, 1000L, 5001L}) {
                    Gen g = gen_at(skip);
                    std::vector<double> x(n);
                    s.fill_at(PRNGCORE_LEVEL_SCALAR, g.mt, &g.mti, p, x.data(), n);
                    for (const Level &l : all_levels()) {
                        Gen gl = gen_at(skip);
                        std::vector<double> xl(n);
                        s.fill_at(l.level, gl.mt, &gl.mti, p, xl.data(), n);
                        if (!same(g, x, gl, xl)) {
                            std::fprintf(stderr, "table_digest: %s on level %s differs\n", s.name,
                                         l.name);
                            return 1;
                        }
                    }
                    for (double v : x)
                        h.value(v);
                    h.state(g);
                }
        }
        std::printf("table_%s %016llx\n", s.name, static_cast<unsigned long long>(h.digest()));
    }
    // The samplers without a base (of varying draws, and wald) and of real values again at their
    // parameters' edges (each parameter in turn, the others at 2.5): small, half, large and huge
    // shapes.
    for (int r = 0; r < kSamplerCount; ++r) {
        const Sampler &s = *kSamplers[r];
        if (s.base != nullptr || s.result != Result::float64)
            continue;
        Fnv h;
        for (int k = 0; k < s.nparams; ++k)
            for (double edge : {1e-3, 0.5, 1.0, 2.0, 3.0, 1000.0, 1e15, 1e-300}) {
                double p[3] = {2.5, 2.5, 2.5};
                p[k] = edge;
                for (long n : {1L, 3L, 1000L}) {
                    Gen g = gen_at(311);
                    std::vector<double> x(n);
                    s.fill_at(PRNGCORE_LEVEL_SCALAR, g.mt, &g.mti, p, x.data(), n);
                    for (const Level &l : all_levels()) {
                        Gen gl = gen_at(311);
                        std::vector<double> xl(n);
                        s.fill_at(l.level, gl.mt, &gl.mti, p, xl.data(), n);
                        if (!same(g, x, gl, xl)) {
                            std::fprintf(stderr, "table_digest: %s on level %s differs\n", s.name, l.name);
                            return 1;
                        }
                    }
                    for (double v : x)
                        h.value(v);
                    h.state(g);
                }
            }
        std::printf("table_%s_edges %016llx\n", s.name, static_cast<unsigned long long>(h.digest()));
    }
    // The counting laws at a table of their parameters, edges included (their rows' "any"
    // parameters take only these), on every level.
    struct Counting {
        const char *name;
        std::vector<std::array<double, 3>> sets;
    };
    const Counting counting[] = {
        {"hypergeometric", {{20, 30, 15}, {100, 200, 45}, {5, 1000, 10}, {40, 60, 0}, {0, 50, 10},
                            {50, 0, 10}, {1e9 - 1, 1e9 - 1, 1e9}, {1e9 - 1, 1, 5}, {1e6, 1e6, 1e5},
                            {7, 9, 16}, {1000, 2000, 1500}}},
        {"logseries", {{0.5}, {0.0}, {0.9}, {0.999999}, {0x1.fffffffffffffp-1}, {1e-300}}},
        {"zipf", {{2.0}, {1.5}, {1.0000001}, {1.0 + 0x1p-52}, {5.0}, {1100.0}, {INFINITY}}},
    };
    for (const Counting &c : counting) {
        const Sampler *s = nullptr;
        for (int r = 0; r < kSamplerCount; ++r)
            if (std::strcmp(kSamplers[r]->name, c.name) == 0)
                s = kSamplers[r];
        if (s == nullptr)
            return 1;
        Fnv h;
        for (const auto &p : c.sets)
            for (long n : {1L, 3L, 1000L}) {
                Gen g = gen_at(311);
                std::vector<double> x(n);
                s->fill_at(PRNGCORE_LEVEL_SCALAR, g.mt, &g.mti, p.data(), x.data(), n);
                for (const Level &l : all_levels()) {
                    Gen gl = gen_at(311);
                    std::vector<double> xl(n);
                    s->fill_at(l.level, gl.mt, &gl.mti, p.data(), xl.data(), n);
                    if (!same(g, x, gl, xl)) {
                        std::fprintf(stderr, "table_digest: %s on level %s differs\n", s->name, l.name);
                        return 1;
                    }
                }
                for (double v : x)
                    h.value(v);
                h.state(g);
            }
        std::printf("table_%s_edges %016llx\n", c.name, static_cast<unsigned long long>(h.digest()));
    }
    // The rows with a method of their own over arrays of parameters (`each`): their fills, then
    // `each` value by value, at a table of one-parameter values from the edges up (poisson's
    // means: 0, tiny, the ends of its methods, NumPy's largest).
    for (int r = 0; r < kSamplerCount; ++r) {
        const Sampler &s = *kSamplers[r];
        if (s.each == nullptr || s.nparams != 1)
            continue;
        Fnv h;
        for (double v : {0.0, 1e-300, 1e-9, 0.5, 3.5, 9.99, 10.0, 11.99, 12.0, 40.0, 1000.0, 1e6,
                         0x1p20 - 0.5, 0x1p20, 1e9, 1e15, 0x1.ffffffe3b73a0p+62}) {
            const double p[3] = {v, 0, 0};
            for (long n : {1L, 3L, 1000L}) {
                Gen g = gen_at(311);
                std::vector<double> x(n);
                s.fill_at(PRNGCORE_LEVEL_SCALAR, g.mt, &g.mti, p, x.data(), n);
                for (const Level &l : all_levels()) {
                    Gen gl = gen_at(311);
                    std::vector<double> xl(n);
                    s.fill_at(l.level, gl.mt, &gl.mti, p, xl.data(), n);
                    if (!same(g, x, gl, xl)) {
                        std::fprintf(stderr, "table_digest: %s on level %s differs\n", s.name, l.name);
                        return 1;
                    }
                }
                for (double v : x)
                    h.value(v);
                h.state(g);
                Gen ge = gen_at(311);
                for (long i = 0; i < n; ++i)
                    h.value(s.each(ge.mt, &ge.mti, p));
                h.state(ge);
            }
        }
        std::printf("table_%s_each %016llx\n", s.name, static_cast<unsigned long long>(h.digest()));
    }
    return std::fflush(stdout) == 0 ? 0 : 1;
}
