/*
 * prngcore parallel fills: the fixed-draw fills of the core and the samplers
 * spread over several threads, with exactly the values and the final state
 * of one call on one thread.  No Python.
 *
 * Each thread takes a copy of the caller's state, advances it to the first
 * draw of its slice of the output (genrand64_advance, about a millisecond)
 * and fills the slice with the ordinary single-thread fill; the caller's
 * state ends where the last slice's fill leaves it, which is where one call
 * on one thread leaves it.  So the values depend on the state and n only,
 * never on `threads`.  Fewer threads than asked run when slices would be too
 * short to repay their advance, and never more than 1024; the calling
 * thread fills one slice itself, and any slice whose thread the system
 * refuses.  The caller's state must not be used by another thread during
 * the call; distinct states may be filled at the same time.
 *
 * Each function returns 0 when it filled the output (n <= 0 draws nothing
 * and returns 0), or -1, drawing nothing and leaving the state as it was,
 * when threads <= 0.
 *
 * The library is C++ (std::thread): a C program that uses it links with the
 * C++ compiler, or adds the C++ runtime and the threads library.
 */
#ifndef PRNGCORE_PARALLEL_H
#define PRNGCORE_PARALLEL_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

/* genrand64_int64n on up to `threads` threads. */
int prngcore_int64n_threads(uint64_t *mt, int *mti, uint64_t *out, long n, int threads);

/* genrand64_real1n on up to `threads` threads. */
int prngcore_real1n_threads(uint64_t *mt, int *mti, double *out, long n, int threads);

/*
 * prngcore_normal_pairs (<prngcore/samplers.h>) on up to `threads` threads:
 * each slice is a whole number of pairs, pair i from draws 2i and 2i + 1.
 */
int prngcore_normal_pairs_threads(uint64_t *mt, int *mti, double *x, double *y, long n, int threads);

/* prngcore_exponential_fill (<prngcore/samplers.h>) on up to `threads` threads. */
int prngcore_exponential_fill_threads(uint64_t *mt, int *mti, double *x, long n, int threads);

#ifdef __cplusplus
}
#endif

#endif /* PRNGCORE_PARALLEL_H */
