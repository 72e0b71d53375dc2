// The Poisson direct method's run counter, sixteen starts at a time in
// four-lane vectors: the plain build and one per instruction-set level,
// chosen through the core's level table.  No Python; no state of its own.
#include "poisson_runs.h"

#include <prngcore/internal/levels.h>

#include <cstring>

namespace prngcore_samplers {
namespace {

// Written once, compiled into each level's kernel below.
[[gnu::always_inline]] inline void count_runs(const double *buf, int from, int to, double g,
                                              int16_t *em)
{
    typedef double d4 __attribute__((vector_size(32)));
    typedef int64_t i4 __attribute__((vector_size(32)));
    constexpr int kLanes = 4, kVectors = kRunGroup / kLanes;
    for (int p = from; p < to; p += kRunGroup) {
        d4 t[kVectors];
        i4 above_count[kVectors];
        for (int v = 0; v < kVectors; ++v) {
            t[v] = d4{1.0, 1.0, 1.0, 1.0};
            above_count[v] = i4{0, 0, 0, 0};
        }
        for (int j = p;; ++j) {
            i4 any = {0, 0, 0, 0};
            for (int v = 0; v < kVectors; ++v) {
                d4 u;
                std::memcpy(&u, buf + j + v * kLanes, sizeof u);
                t[v] *= u;
                const i4 above = t[v] > g;  // all ones in lanes still above g
                above_count[v] -= above;
                any |= above;
            }
            if ((any[0] | any[1] | any[2] | any[3]) == 0)
                break;
        }
        int64_t counts[kRunGroup];
        std::memcpy(counts, above_count, sizeof counts);
        for (int l = 0; l < kRunGroup; ++l)
            em[p + l] = static_cast<int16_t>(counts[l]);
    }
}


void direct_runs_plain(const double *buf, int from, int to, double g, int16_t *em)
{
    count_runs(buf, from, to, g, em);
}

#if defined(PRNGCORE_X86_SIMD)
[[gnu::target("avx2")]] void direct_runs_avx2(const double *buf, int from, int to, double g,
                                              int16_t *em)
{
    count_runs(buf, from, to, g, em);
}
#endif

}  // namespace

RunsKernel direct_runs_kernel(int level)
{
    return prngcore::detail::with_level(level, [](auto l) -> RunsKernel {
#if defined(PRNGCORE_X86_SIMD)
        if constexpr (decltype(l)::value >= PRNGCORE_LEVEL_AVX2)
            return direct_runs_avx2;
#endif
        (void)l;
        return direct_runs_plain;
    });
}

}  // namespace prngcore_samplers
