/*
 * prngcore samplers from a caller's draws: the per-value samplers of <prngcore/samplers.h> (the
 * gamma family, beta, F, Student's t, the noncentral chi-square and F, von Mises, Dirichlet)
 * over 64-bit draws that next(context) gives in turn, and the `_of` forms (given draws) of
 * standard_cauchy, wald and the multivariate normal.  For the C++ distributions of
 * <prngcore/generator_distributions.hpp> and <prngcore/vector_distributions.hpp> over any engine.  Included by <prngcore/samplers.h>.
 */
#ifndef PRNGCORE_SAMPLERS_FROM_H
#define PRNGCORE_SAMPLERS_FROM_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

/*
 * Each `<name>_from(params..., next, context)` is one value of `<name>(mt, mti, params...)` by the
 * same algorithm, its draws in the same order from next(context), as many as the value takes:
 * over the generator's own draws exactly its values.  In round-to-nearest whatever the caller's
 * mode.  next must not throw (a C++ exception must not pass through this library).
 */
double prngcore_standard_gamma_from(double shape, uint64_t (*next)(void *context), void *context);
double prngcore_gamma_from(double shape, double scale, uint64_t (*next)(void *context),
                           void *context);
double prngcore_chisquare_from(double df, uint64_t (*next)(void *context), void *context);
double prngcore_standard_t_from(double df, uint64_t (*next)(void *context), void *context);
double prngcore_beta_from(double a, double b, uint64_t (*next)(void *context), void *context);
double prngcore_f_from(double dfnum, double dfden, uint64_t (*next)(void *context), void *context);
double prngcore_noncentral_chisquare_from(double df, double nonc,
                                          uint64_t (*next)(void *context), void *context);
double prngcore_noncentral_f_from(double dfnum, double dfden, double nonc,
                                  uint64_t (*next)(void *context), void *context);
double prngcore_vonmises_from(double mu, double kappa, uint64_t (*next)(void *context),
                              void *context);
/* One vector of k (prngcore_dirichlet_fill's for n = 1) into x. */
void prngcore_dirichlet_from(const double *alpha, long k, double *x,
                             uint64_t (*next)(void *context), void *context);

/*
 * Fixed draws, as the `_of` functions of <prngcore/samplers.h>: standard_cauchy one draw a
 * value; wald three (a Box-Muller pair, its cosine half, then a uniform), the values of
 * prngcore_wald_fill; the multivariate normal one vector from 2 ceil(k / 2) draws (k standard
 * normals of prngcore_standard_normal_of), the vector of prngcore_multivariate_normal_fill for
 * n = 1 (work holds k doubles).
 */
void prngcore_standard_cauchy_of(const uint64_t *draws, double *x, long n);
void prngcore_wald_of(const uint64_t *draws, double mean, double scale, double *x, long n);
void prngcore_multivariate_normal_of(const uint64_t *draws, const double *mean, const double *A,
                                     long k, double *x, double *work);

#ifdef __cplusplus
}
#endif

#endif /* PRNGCORE_SAMPLERS_FROM_H */
