// The one table of samplers (samplers.def lists them; each rows/<name>.cpp defines its row): for
// the Python methods, the fills on threads, the stubs and the docs' list.  C++, never installed.
#ifndef PRNGCORE_SAMPLERS_INTERNAL_SAMPLER_TABLE_H
#define PRNGCORE_SAMPLERS_INTERNAL_SAMPLER_TABLE_H

#include <cstddef>
#include <cstdint>

namespace prngcore::table {

enum class Constraint : unsigned char {
    any,           // every double, NaN and infinities included
    non_negative,  // refused: sign bit set (so -0.0 and negative values) but for a NaN, as NumPy's Generator
    positive,      // refused: <= 0; a NaN is taken, as NumPy's Generator (power's a) and the bindings
    poisson_lam,   // refused: < 0 or NaN ("lam < 0 or lam is NaN"; -0.0 is taken), and from kPoissonLamMax up
    positive_or_nan,  // refused: <= 0 (so -0.0 too); a NaN is taken, as NumPy's Generator takes it
    // Added after the ones above.
    count,  // a whole number n, taken as NumPy's int64 (a scalar by int(), an array by a safe
            // cast: TypeError for floats), passed on as the nearest double; its range is the
            // row's fault's (binomial checks p first)
    probability,       // refused: < 0, > 1 or NaN ("p < 0, p > 1 or p is NaN"; -0.0 taken)
    open_probability,  // refused: <= 0 (so -0.0 too), > 1 or NaN ("p <= 0, p > 1 or p contains NaNs")
    positive_not_nan,  // refused: <= 0 (-0.0 too) or NaN ("n must not be NaN", over an array first)
};

// NumPy's largest Poisson mean: INT64_MAX - 10 sqrt(INT64_MAX), as a double (2^63 - 10 sqrt(2^63)
// in doubles, 9223372006484770816).
inline constexpr double kPoissonLamMax = 0x1.ffffffe3b73a0p+62;

struct Param {
    const char *name;
    double default_value;  // where `required`, no default: a typical value, for the tests alone
    Constraint constraint;
    bool required = false;  // NumPy's method has no default: a TypeError when it is missing
    // NumPy's int64 parameter: a scalar through its __int__ (5.5 is 5, NaN a ValueError), an array
    // cast safely to int64 (a float array is a TypeError); the row gets it as a double.
    bool integer = false;
};

enum class Kind : unsigned char { fixed, per_value };
enum class Result : unsigned char { float64, int64 };  // int64: whole numbers in the doubles, converted by the bindings

struct Sampler {
    const char *name;          // the Generator method's name, e.g. "normal"
    Kind kind;
    Result result;
    bool takes_dtype_and_out;  // random, standard_normal, standard_exponential: dtype=float64|float32 and out=
    bool finite_range;         // uniform: refuse (OverflowError) when high - low is not finite
    int nparams;               // 0..3
    Param params[3];
    // One value from scalar parameters p[0..nparams), and a fill of n such values; the fill equals n
    // single calls in values, draws and final state where that holds (`pieces` == 1 below).
    double (*single)(uint64_t *mt, int *mti, const double *p);
    void (*fill)(uint64_t *mt, int *mti, const double *p, double *x, long n);
    // Kind::fixed only (null otherwise): the values are map(base): base(mt, mti, x, n) writes n base
    // values (e.g. standard normals), map transforms x[0..n) in place with parameter k of element i at
    // p[k][i * stride[k]] (stride 0: a scalar).  fill(p) == base then map with strides 0, bit for bit.
    // A fixed row whose value takes more than one base value (wald: a normal and a uniform) has
    // neither: its fill is n single calls (pieces 1), and arrays of parameters draw by single.
    void (*base)(uint64_t *mt, int *mti, double *x, long n);
    void (*map)(double *x, long n, const double *const *p, const ptrdiff_t *stride);  // null: identity
    // Draws per base value, for slicing fills across threads: num/den (standard_normal: pairs of 2 draws
    // for 2 values, so the slices must start at even values; `granule` = 2 there, else 1).
    // Kind::per_value: 0/1 (not known ahead), granule 1.  Every fixed row's fills split on threads.
    uint64_t draws_num, draws_den;
    long granule;
    const char *doc;           // the method's docstring body (numpydoc sections: Parameters, Returns), without the signature
    // Added after the fields above.
    // fill and base on the best instruction-set level at or below `level` (a PRNGCORE_LEVEL_ value):
    // the same values, draws and state on every level; for tests and benchmarks (base_at null
    // where base is).
    void (*fill_at)(int level, uint64_t *mt, int *mti, const double *p, double *x, long n);
    void (*base_at)(int level, uint64_t *mt, int *mti, double *x, long n);
    // A fill cut into pieces whose lengths are multiples of `pieces` (the last one any length)
    // equals the whole fill in values, draws and final state; 1 also means the fill equals n single
    // calls.  standard_normal: 2 (a single value, or an odd piece, takes a whole pair).
    long pieces;
    // Checks that span parameters (null: none), for one element's p[0..nparams): 0 when p is
    // taken, else k >= 1, the first of the row's `faults` that p fails; over arrays the bindings
    // refuse with the least k of any element, as NumPy tests each condition over the whole
    // broadcast in turn.  faults[k - 1] is NumPy's ValueError message.
    int (*fault)(const double *p);
    const char *const *faults;
    // Kind::fixed only (null otherwise): n values from given draws, the values fill gives when
    // those are the state's next draws (n draws_num / draws_den of them, n rounded up to a
    // multiple of granule); the C functions' `_of` forms.
    void (*of)(const uint64_t *draws, const double *p, double *x, long n);
    // NumPy's messages for `faults` where some parameter is an array (null: the same ones), e.g.
    // "p < 0, p >= 1 or p contains NaNs" for a scalar's "... or p is NaN".
    const char *const *array_faults;
    // One value whose parameters change from element to element (the arrays' path of the
    // bindings); null: single.  Its values need not be single's (poisson: another method).
    double (*each)(uint64_t *mt, int *mti, const double *p);
    // One-parameter rows with `each` (null otherwise): n values of each, x[i] of parameter
    // p0[i], exactly the values, draws and final state of n calls.
    void (*each_fill)(uint64_t *mt, int *mti, const double *p0, double *x, long n);
    // A scalar parameter is the value of its 0-d float64 array (a string parsed, None NaN), as
    // NumPy's negative_binomial takes it; else through float(), as NumPy's other methods.
    bool scalars_as_arrays = false;
};

// Every sampler, in the order of samplers.def.
extern const Sampler *const kSamplers[];
extern const int kSamplerCount;

}  // namespace prngcore::table

#endif  // PRNGCORE_SAMPLERS_INTERNAL_SAMPLER_TABLE_H
