/* Compiled as C: the public header must serve C callers as it is. */
#include <prngcore/parallel.h>
#include <prngcore/prngcore.h>

int c_real1n_threads(uint64_t seed, double *out, long n, int threads);

int c_real1n_threads(uint64_t seed, double *out, long n, int threads)
{
    uint64_t mt[PRNGCORE_STATE_WORDS];
    int mti;
    init_genrand64(seed, mt, &mti);
    return prngcore_real1n_threads(mt, &mti, out, n, threads);
}
