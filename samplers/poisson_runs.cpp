// The Poisson direct method's run counter: sixteen starts at a time in
// four-lane vectors.  No Python; no state of its own.
#include "poisson_runs.h"

#include <cstring>

namespace prngcore_samplers {

// On x86-64 with the GNU C library (whose loader picks a clone at load time),
// a clone for AVX2 beside the plain one; the two give the same counts.
#if defined(__x86_64__) && defined(__GLIBC__) && !defined(PRNGCORE_PORTABLE)
#define PRNGCORE_RUNS_CLONES [[gnu::target_clones("avx2", "default")]]
#else
#define PRNGCORE_RUNS_CLONES
#endif

PRNGCORE_RUNS_CLONES void direct_runs(const double *buf, int from, int to, double g, int16_t *em)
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


}  // namespace prngcore_samplers
