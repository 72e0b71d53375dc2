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
    // The samplers of varying draws and real values again at their parameters' edges (each
    // parameter in turn, the others at 2.5): small, half, large and huge shapes.
    for (int r = 0; r < kSamplerCount; ++r) {
        const Sampler &s = *kSamplers[r];
        if (s.kind != Kind::per_value || s.result != Result::float64)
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
    return std::fflush(stdout) == 0 ? 0 : 1;
}
