// The one table of samplers: what each describes of itself (its parameters, their defaults and
// ranges, its C functions), for the bindings and the tests.  C++ only, never installed.
#ifndef PRNGCORE_SAMPLERS_INTERNAL_SAMPLER_TABLE_H
#define PRNGCORE_SAMPLERS_INTERNAL_SAMPLER_TABLE_H

#include <cstddef>
#include <cstdint>

namespace prngcore::table {
enum class Constraint : unsigned char {
    any,
    non_negative,
    positive,
    poisson_lam,
};
inline constexpr double kPoissonLamMax = 9.2233720064847708e18;
struct Param {
    const char *name;
    double default_value;
    Constraint constraint;
};
enum class Kind : unsigned char { fixed, per_value };
enum class Result : unsigned char { float64, int64 };
struct Sampler {
    const char *name;
    Kind kind;
    Result result;
    bool takes_dtype_and_out;
    bool finite_range;
    int nparams;
    Param params[3];
    double (*single)(uint64_t *mt, int *mti, const double *p);
    void (*fill)(uint64_t *mt, int *mti, const double *p, double *x, long n);
    void (*base)(uint64_t *mt, int *mti, double *x, long n);
    void (*map)(double *x, long n, const double *const *p, const ptrdiff_t *stride);
    uint64_t draws_num, draws_den;
    long granule;
    const char *doc;
};
extern const Sampler *const kSamplers[];
extern const int kSamplerCount;
}  // namespace prngcore::table

#endif
