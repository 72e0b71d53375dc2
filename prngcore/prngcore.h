/*
 * prngcore: the 64-bit Mersenne Twister (MT19937-64) on caller-owned state.
 *
 * A generator is a state vector `mt` of 312 unsigned 64-bit words and a
 * counter `mti` (an int) that the caller owns and passes to every call, always
 * last, as `mt` and then `mti`.  The core keeps nothing between calls and has
 * no static data, so it is reentrant: distinct generators may run in parallel
 * on any threads; one generator is driven by one thread at a time, and a
 * caller that shares one serialises its calls itself.
 *
 * The counter: 0 to 311 is the index of the next word to temper; 312 means
 * the vector is regenerated before the next draw (where seeding leaves it);
 * 313 means never seeded, and the next draw first seeds with 5489; any other
 * value above 311 behaves as 312.  A negative counter is outside the
 * contract.  The counter must not lie inside words 0 to 311.
 *
 * The core tests no pointer and no value it is given.
 *
 * Stream promise: for every seed the 64-bit draws are those of the published
 * MT19937-64 generator (and so of C++'s std::mt19937_64), on every platform
 * and in every version of this library.
 */
#ifndef PRNGCORE_PRNGCORE_H
#define PRNGCORE_PRNGCORE_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

enum {
    /* Words in a state vector. */
    PRNGCORE_STATE_WORDS = 312,
    /* Counter value of a generator that was never seeded. */
    PRNGCORE_UNSEEDED = 313
};

/*
 * Returns `n` unsigned 64-bit words from the heap, not initialised.  Never
 * returns null: when the heap cannot supply them, or `n` is negative, it
 * writes "allocation failure in dvector()" on standard error and ends the
 * process with a failure status.  Release with freemt.
 */
uint64_t *ul64vector(int n);

/* ul64vector(312): a state vector, not initialised and not seeded. */
uint64_t *newmt(void);

/* Releases a vector from newmt or ul64vector; null is accepted. */
void freemt(uint64_t *mt);

/*
 * Seeds words 0 to 311 from `seed` (every value, 0 included) and sets the
 * counter to 312, so the first draw regenerates the vector.
 */
void init_genrand64(uint64_t seed, uint64_t *mt, int *mti);

/*
 * Seeds words 0 to 311 from `key_length` keys, of which all 64 bits count,
 * and sets the counter to 312.  The keys are only read.  A key_length of 0
 * reads no key and seeds as the single key 0 does.
 */
void init_by_array64(const uint64_t *init_key, uint64_t key_length, uint64_t *mt, int *mti);

/*
 * The next 64-bit draw.  Regenerates all 312 words first when the counter is
 * above 311 (seeding with 5489 first when it is 313).
 */
uint64_t genrand64_int64(uint64_t *mt, int *mti);

/* One draw shifted right by one bit: 0 to 2^63 - 1. */
int64_t genrand64_int63(uint64_t *mt, int *mti);

/*
 * One draw as a double on [0, 1], both ends reachable: its upper 53 bits
 * times the double nearest to 1/(2^53 - 1), rounded once to double.
 */
double genrand64_real1(uint64_t *mt, int *mti);

/* One draw as a double on [0, 1): its upper 53 bits times 2^-53, exact. */
double genrand64_real2(uint64_t *mt, int *mti);

/* One draw as a double on (0, 1): (upper 52 bits + 0.5) times 2^-52, exact. */
double genrand64_real3(uint64_t *mt, int *mti);

/*
 * Bulk draws.  Each fills out[0] to out[n - 1] with exactly what n calls of
 * its single-draw twin would return, in the same order, and leaves exactly
 * the same words and counter, from any counter; n <= 0 draws nothing.  The
 * regeneration and the tempering run on the widest vector unit the
 * processor has, chosen at each call.  Note the order of the arguments: the
 * state comes first here, before the output.
 */
void genrand64_int64n(uint64_t *mt, int *mti, uint64_t *out, long n);
void genrand64_int63n(uint64_t *mt, int *mti, int64_t *out, long n);
void genrand64_real1n(uint64_t *mt, int *mti, double *out, long n);
void genrand64_real2n(uint64_t *mt, int *mti, double *out, long n);
void genrand64_real3n(uint64_t *mt, int *mti, double *out, long n);

/*
 * 2n genrand64_real1 draws split between two outputs: draw 2i goes to x[i]
 * and draw 2i + 1 to y[i], for samplers that use draws in pairs.
 */
void genrand64_real1n_pairs(uint64_t *mt, int *mti, double *x, double *y, long n);

/*
 * Draws ahead without advancing, for samplers that use an unknown number of
 * draws: writes the genrand64_real1 values of the next draws into out (at
 * most `max`, and never past the end of the current 312 words) and returns
 * how many it wrote, at least 1 when max >= 1.  The counter is left on the
 * first of them (after a regeneration, if one was due); the caller adds the
 * number of values it used before it draws again or lets the state go.  Call
 * it only when a draw is needed: the regeneration it may do is the one the
 * next single draw would do, so a caller that then uses none of the values
 * leaves the state ahead of where single draws would.
 */
int genrand64_real1_ahead(uint64_t *mt, int *mti, double *out, int max);

/*
 * The same for genrand64_int64: writes the next draws themselves, tempered
 * ahead without advancing, on the same terms as genrand64_real1_ahead.
 */
int genrand64_int64_ahead(uint64_t *mt, int *mti, uint64_t *out, int max);

/*
 * Advances the generator by exactly n draws: afterwards its words and
 * counter are those that n calls of genrand64_int64 would leave.  Long
 * advances jump (about a millisecond for any n with AVX-512, three without),
 * short ones regenerate.
 */
void genrand64_advance(uint64_t n, uint64_t *mt, int *mti);

/*
 * Advances the generator by exactly 2^128 draws, in well under a
 * millisecond, leaving the state that many draws would: generators a jump
 * apart draw stretches of the one sequence that cannot overlap in any
 * computation that can be run.
 */
void genrand64_jump(uint64_t *mt, int *mti);

/*
 * Advances the generator by exactly k * 2^e draws, for every k and every e:
 * afterwards its words and counter are those that k * 2^e calls of
 * genrand64_int64 would leave; k = 0 changes nothing.  Below 2^64 draws it
 * is genrand64_advance(k << e), and at e = 128 it is k calls of
 * genrand64_jump.  Beyond 2^64 it jumps, in time that grows with e modulo
 * 19937 (squaring 19937 times is the identity on the step's polynomials, so
 * no e is too large): with AVX-512 about 2 milliseconds at e = 155, 4 at
 * e = 300, 12 at e = 965 and a quarter of a second at most, three times
 * that without it.
 */
void genrand64_advance_pow2(uint64_t k, unsigned e, uint64_t *mt, int *mti);

/*
 * Instruction-set levels of the bulk functions, for tests and benchmarks.
 * Every level gives the same values; the plain functions use the best one.
 */
enum { PRNGCORE_LEVEL_SCALAR = 0, PRNGCORE_LEVEL_AVX2 = 1, PRNGCORE_LEVEL_AVX512 = 2 };

/* The best level this processor supports. */
int prngcore_level(void);

/* 1 when this processor supports `level`, else 0. */
int prngcore_level_supported(int level);

/*
 * The name of `level` ("scalar", "avx2", ...) for the levels this build has
 * kernels for, which are 0 up to the last; NULL past the last and below 0.
 * A processor may lack a level that has a name.
 */
const char *prngcore_level_name(int level);

/*
 * The bulk functions on a chosen level; a level the processor lacks falls
 * back to the best one below it.
 */
void genrand64_int64n_at(int level, uint64_t *mt, int *mti, uint64_t *out, long n);
void genrand64_real1n_at(int level, uint64_t *mt, int *mti, double *out, long n);
void genrand64_real1n_pairs_at(int level, uint64_t *mt, int *mti, double *x, double *y, long n);
int genrand64_real1_ahead_at(int level, uint64_t *mt, int *mti, double *out, int max);
int genrand64_int64_ahead_at(int level, uint64_t *mt, int *mti, uint64_t *out, int max);
void genrand64_int63n_at(int level, uint64_t *mt, int *mti, int64_t *out, long n);
void genrand64_real2n_at(int level, uint64_t *mt, int *mti, double *out, long n);
void genrand64_real3n_at(int level, uint64_t *mt, int *mti, double *out, long n);

#ifdef __cplusplus
}
#endif

#endif /* PRNGCORE_PRNGCORE_H */
