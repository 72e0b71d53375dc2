// The C interface of <prngcore/parallel.h>: each fill is the single-thread fill of the core or
// the samplers, run on the slices of internal/slices.h.  No Python.
#include <prngcore/parallel.h>

#include <prngcore/prngcore.h>
#include <prngcore/samplers.h>

#include <parallel/internal/slices.h>

using namespace prngcore_parallel;

extern "C" {

int prngcore_int64n_threads(uint64_t *mt, int *mti, uint64_t *out, long n, int threads)
{
    // With n = 5,000,000 and 8 threads asked, 5,000,000 / 2^21 gives 2 slices; the second advances
    // its state by 2,500,000 draws, one a value.
    return fill_on_threads(mt, mti, n, threads, kMinSliceValues, 1,
                           [out](uint64_t *s, int *si, long first, long count) {
                               // Slices write disjoint ranges of out, so the threads need no lock.
                               genrand64_int64n(s, si, out + first, count);
                           });
}

int prngcore_real1n_threads(uint64_t *mt, int *mti, double *out, long n, int threads)
{
    // Below 2^22 values this makes one slice, filled directly on the caller's state with no copy
    // or advance.
    return fill_on_threads(mt, mti, n, threads, kMinSliceValues, 1,
                           [out](uint64_t *s, int *si, long first, long count) {
                               genrand64_real1n(s, si, out + first, count);
                           });
}

int prngcore_normal_pairs_threads(uint64_t *mt, int *mti, double *x, double *y, long n, int threads)
{
    // n counts pairs, so the advance is doubled: 200,000 pairs make at most 3 slices, and the
    // second, from pair 66,667, skips 133,334 draws.
    return fill_on_threads(mt, mti, n, threads, kMinSlicePairs, 2,
                           [x, y](uint64_t *s, int *si, long first, long count) {
                               prngcore_normal_pairs(s, si, x + first, y + first, count);
                           });
}

int prngcore_exponential_fill_threads(uint64_t *mt, int *mti, double *x, long n, int threads)
{
    // The slices join up only while each value takes exactly one draw.
    return fill_on_threads(mt, mti, n, threads, kMinSliceExponentials, 1,
                           [x](uint64_t *s, int *si, long first, long count) {
                               prngcore_exponential_fill(s, si, x + first, count);
                           });
}

}  // extern "C"
