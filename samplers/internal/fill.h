// The one block loop of the samplers of fixed draws (the rounding guard, the level's choice,
// blocks of base values, the map), the bases they draw, and the macros that make a formula's C
// functions and its table row.  For the rows in samplers/rows/ and the tests; never installed.
#ifndef PRNGCORE_SAMPLERS_INTERNAL_FILL_H
#define PRNGCORE_SAMPLERS_INTERNAL_FILL_H

#include "sampler_table.h"

#include <exactmath/internal/round_to_nearest.h>
#include <prngcore/exact_math.h>
#include <prngcore/internal/levels.h>
#include <prngcore/prngcore.h>
#include <prngcore/samplers.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <iterator>
#include <optional>

#if defined(__FAST_MATH__)
#error "the samplers must be built without -ffast-math: their values are part of their interface"
#endif

namespace prngcore::table {

// Whether additions round to nearest, told by three of them: 1 + 2^-54 is 1 but upward, -1 - 2^-54
// is -1 but downward, and 1 + 3 2^-54 is 1 + 2^-52 but downward and toward zero.  The operands
// are read from volatile memory, so the compiler cannot fold the sums in its own mode.  Reading
// the control register instead (stmxcsr) waits for the floating-point operations in flight,
// whose flags it holds: about 5 ns a call in a loop of one-value calls, more than the uniform's
// whole formula.
inline const volatile double kRoundingProbe[3] = {1.0, 0x1p-54, 0x1.8p-53};

inline bool rounds_to_nearest_by_arithmetic()
{
    const double one = kRoundingProbe[0], quarter = kRoundingProbe[1],
                 three_quarters = kRoundingProbe[2];
    return one + quarter == one && -one - quarter == -one && one + three_quarters != one;
}

// Round-to-nearest over every entry point here: exact::RoundToNearest's, but only where the
// arithmetic above finds another mode.  The tests build the library once more with
// PRNGCORE_TABLE_WITHOUT_GUARD, to show that they catch a map left to the caller's mode.
#if defined(PRNGCORE_TABLE_WITHOUT_GUARD)
struct Guard {
    Guard() {}
};
#else
class Guard {
public:
    Guard()
    {
        if (!rounds_to_nearest_by_arithmetic()) [[unlikely]]
            other_mode_.emplace();
    }
    Guard(const Guard &) = delete;
    Guard &operator=(const Guard &) = delete;

private:
    std::optional<exact::RoundToNearest> other_mode_;
};
#endif

// A family of base values, each from a fixed number of draws: n of them on the best level at or
// below `level` that the processor has (the same values on every level), and one alone (the first
// value of a fill of one).  A fill cut into pieces of multiples of `granule` values equals the
// whole fill in values, draws and state.
struct Base {
    void (*fill_at)(int level, uint64_t *mt, int *mti, double *x, long n);
    double (*one)(uint64_t *mt, int *mti);
    uint64_t draws_num, draws_den;  // draws a value
    long granule;
    // n values from given draws, the values fill_at gives when those are the state's next draws:
    // n draws_num / draws_den draws, n rounded up to a multiple of granule.
    void (*of)(const uint64_t *draws, double *x, long n);
};

namespace bases {
// rows/random.cpp: (x >> 11) 2^-53 of each draw x, the values of genrand64_real2n.
void random_at(int level, uint64_t *mt, int *mti, double *x, long n);
// normal.cpp: the normal pairs x0, y0, x1, y1, ... of prngcore_normal_pairs; an
// odd n takes a last pair and drops its y.
void standard_normal_at(int level, uint64_t *mt, int *mti, double *x, long n);
// Their values from given draws, under the caller's Guard.
void random_of(const uint64_t *draws, double *x, long n);
void standard_normal_of(const uint64_t *draws, double *x, long n);  // normal.cpp
void standard_exponential_of(const uint64_t *draws, double *x, long n);  // exponential.cpp
}  // namespace bases

inline constexpr Base kRandomBase{bases::random_at, genrand64_real2, 1, 1, 1, bases::random_of};
inline constexpr Base kStandardNormalBase{bases::standard_normal_at, prngcore_standard_normal, 1, 1,
                                          2, bases::standard_normal_of};
inline constexpr Base kStandardExponentialBase{prngcore_exponential_fill_at, prngcore_exponential, 1,
                                               1, 1, bases::standard_exponential_of};

// A formula is a struct
//   struct F {
//       static constexpr const Base &base = kRandomBase;
//       static constexpr Param params[] = {{"low", 0.0, Constraint::any}, ...};  // 1 to 3
//       static double value(double b, const double *p);  // from base value b and p[0..nparams)
//   };
// whose value uses only IEEE basic operations and the correctly rounded functions; without
// params and value it is the base itself.
template <class F>
constexpr int nparams_of()
{
    if constexpr (requires { F::params; })
        return static_cast<int>(std::size(F::params));
    else
        return 0;
}

// An invalid operation (inf - inf, 0 * inf, 0 / 0) makes -qNaN on x86-64 and +qNaN on AArch64:
// a row whose formula can make one returns every NaN as this one, +qNaN without payload, so
// that its bits are the same on every machine (NaN parameters included).
template <class T>
inline T same_nan(T x)
{
    return x == x ? x : static_cast<T>(__builtin_nan(""));
}

// Values a block: 4 KB, which stay in the first-level cache between the base fill and the map.
// Even, so that every block of standard normals but the last is whole pairs.
inline constexpr long kBlock = 512;
static_assert(kBlock % 2 == 0);

// x[i] = F::value(x[i], p) for i < n, in the caller's mode: call it under a Guard.
template <class F>
inline void apply(double *x, long n, const double *p)
{
    constexpr int kParams = nparams_of<F>();
    if constexpr (kParams > 0) {
        // Copied, so that the compiler need not reload them after each store into x.
        double q[kParams];
        for (int k = 0; k < kParams; ++k)
            q[k] = p[k];
        for (long i = 0; i < n; ++i)
            x[i] = F::value(x[i], q);
    }
}

// A formula may also have a block form over n <= kBlock values with scalar parameters p,
//   static void block(int level, double *x, long n, const double *p);
// which gives x[i] = value(x[i], p) bit for bit, but with the array forms of the correctly
// rounded functions (prngcore_log_n_at(level, ...)) over the block: the fills and the maps of
// scalar parameters use it, the single values and the maps of strided parameters value.
template <class F>
inline void apply_blocks(int level, double *x, long n, const double *p)
{
    if constexpr (requires { F::block; }) {
        double q[nparams_of<F>()];
        for (int k = 0; k < nparams_of<F>(); ++k)
            q[k] = p[k];
        for (long done = 0; done < n; done += kBlock)
            F::block(level, x + done, std::min(kBlock, n - done), q);
    } else {
        apply<F>(x, n, p);
    }
}

template <class F>
void fill_at(int level, uint64_t *mt, int *mti, const double *p, double *x, long n)
{
    Guard nearest;
    const int chosen = prngcore_supported_level(level);
    if constexpr (nparams_of<F>() == 0) {
        F::base.fill_at(chosen, mt, mti, x, n);
    } else {
        for (long done = 0; done < n;) {
            const long m = std::min(kBlock, n - done);
            F::base.fill_at(chosen, mt, mti, x + done, m);
            apply_blocks<F>(chosen, x + done, m, p);
            done += m;
        }
    }
}

template <class F>
void fill(uint64_t *mt, int *mti, const double *p, double *x, long n)
{
    fill_at<F>(prngcore::detail::kBestLevel, mt, mti, p, x, n);
}

template <class F>
double single(uint64_t *mt, int *mti, const double *p)
{
    Guard nearest;
    double b = F::base.one(mt, mti);
    apply<F>(&b, 1, p);
    return b;
}

// n values of F from given draws (Base::of), in round-to-nearest.
template <class F>
void of(const uint64_t *draws, const double *p, double *x, long n)
{
    if (n <= 0)
        return;
    Guard nearest;
    F::base.of(draws, x, n);
    apply<F>(x, n, p);
}

template <class F>
void base_at(int level, uint64_t *mt, int *mti, double *x, long n)
{
    Guard nearest;
    F::base.fill_at(level, mt, mti, x, n);
}

template <class F>
void base(uint64_t *mt, int *mti, double *x, long n)
{
    base_at<F>(prngcore::detail::kBestLevel, mt, mti, x, n);
}

// Parameter k of element i at p[k][i * stride[k]]; all strides 0 is the fill's own loop.
template <class F>
void map(double *x, long n, const double *const *p, const ptrdiff_t *stride)
{
    constexpr int kParams = nparams_of<F>();
    static_assert(kParams > 0, "a base's row has no map");
    if (n <= 0)
        return;  // the parameters may be empty arrays
    Guard nearest;
    bool scalars = true;
    double q[kParams];
    for (int k = 0; k < kParams; ++k) {
        scalars = scalars && stride[k] == 0;
        q[k] = p[k][0];
    }
    if (scalars) {
        apply_blocks<F>(prngcore_supported_level(prngcore::detail::kBestLevel), x, n, q);
        return;
    }
    for (long i = 0; i < n; ++i) {
        for (int k = 0; k < kParams; ++k)
            q[k] = p[k][i * stride[k]];
        x[i] = F::value(x[i], q);
    }
}

struct RowOptions {
    bool takes_dtype_and_out = false;
    bool finite_range = false;
    int (*fault)(const double *p) = nullptr;  // Sampler::fault and faults
    const char *const *faults = nullptr;
};

// The row of formula F.
template <class F>
consteval Sampler fixed_row(const char *name, const char *doc, RowOptions options = {})
{
    constexpr int kParams = nparams_of<F>();
    static_assert(kParams <= 3);
    Sampler s{};
    s.name = name;
    s.kind = Kind::fixed;
    s.result = Result::float64;
    s.takes_dtype_and_out = options.takes_dtype_and_out;
    s.finite_range = options.finite_range;
    s.nparams = kParams;
    if constexpr (kParams > 0) {
        for (int k = 0; k < kParams; ++k)
            s.params[k] = F::params[k];
        s.map = map<F>;
    }
    s.single = single<F>;
    s.fill = fill<F>;
    s.base = base<F>;
    s.draws_num = F::base.draws_num;
    s.draws_den = F::base.draws_den;
    s.granule = F::base.granule;
    s.doc = doc;
    s.fill_at = fill_at<F>;
    s.base_at = base_at<F>;
    s.pieces = F::base.granule;
    s.fault = options.fault;
    s.faults = options.faults;
    s.of = of<F>;
    return s;
}

}  // namespace prngcore::table

// The row object `name` of the table, for samplers.def's line PRNGCORE_SAMPLER(name):
//   PRNGCORE_SAMPLER_ROW(uniform) = prngcore::table::fixed_row<Uniform>("uniform", kDoc);
#define PRNGCORE_SAMPLER_ROW(name)                                                                \
    namespace prngcore::table::rows {                                                             \
    extern const Sampler name;                                                                    \
    }                                                                                             \
    constinit const ::prngcore::table::Sampler prngcore::table::rows::name

#define PRNGCORE_TABLE_UNPAREN(...) __VA_ARGS__

// ", " then the arguments, or nothing for none.
#define PRNGCORE_TABLE_COMMA_THEN(...) __VA_OPT__(, ) __VA_ARGS__

// Formula F's values from given draws, declared in <prngcore/samplers.h>: `c_name`_of(draws,
// params..., x, n) writes the n values that `c_name`_fill writes when those are the state's next
// draws.  `params` is a parenthesised list of declarations in F's order, maybe empty, named in
// `args`:
//   PRNGCORE_FORMULA_OF_FUNCTION(prngcore_exponential, StandardExponential, (), ())
#define PRNGCORE_FORMULA_OF_FUNCTION(c_name, F, params, args)                                     \
    extern "C" void c_name##_of(const uint64_t *draws PRNGCORE_TABLE_COMMA_THEN params,            \
                                double *x, long n)                                                \
    {                                                                                             \
        const double p[] = {0.0 PRNGCORE_TABLE_COMMA_THEN args};                                  \
        static_assert(static_cast<int>(std::size(p)) == ::prngcore::table::nparams_of<F>() + 1);  \
        ::prngcore::table::of<F>(draws, p + 1, x, n);                                             \
    }

// Formula F's C functions, declared in <prngcore/samplers.h>: `c_name` (one value), `c_name`_fill
// (n values) and `c_name`_of (from given draws), whose parameters are `params`, a parenthesised
// list of declarations in F's order, named in `args`:
//   PRNGCORE_FORMULA_C_FUNCTIONS(prngcore_uniform, Uniform, (double low, double high), (low, high))
#define PRNGCORE_FORMULA_C_FUNCTIONS(c_name, F, params, args)                                     \
    extern "C" double c_name(uint64_t *mt, int *mti, PRNGCORE_TABLE_UNPAREN params)               \
    {                                                                                             \
        const double p[] = {PRNGCORE_TABLE_UNPAREN args};                                         \
        static_assert(static_cast<int>(std::size(p)) == ::prngcore::table::nparams_of<F>());      \
        return ::prngcore::table::single<F>(mt, mti, p);                                          \
    }                                                                                             \
    extern "C" void c_name##_fill(uint64_t *mt, int *mti, PRNGCORE_TABLE_UNPAREN params,          \
                                  double *x, long n)                                              \
    {                                                                                             \
        const double p[] = {PRNGCORE_TABLE_UNPAREN args};                                         \
        ::prngcore::table::fill<F>(mt, mti, p, x, n);                                             \
    }                                                                                             \
    PRNGCORE_FORMULA_OF_FUNCTION(c_name, F, params, args)

#endif  // PRNGCORE_SAMPLERS_INTERNAL_FILL_H
