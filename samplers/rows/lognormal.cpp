// The table's `lognormal`: exp(mean + sigma z) over the base of `standard_normal`, the
// exponential of `normal`'s value from the same draws.
#include "../internal/fill.h"

namespace {

using namespace prngcore::table;

// Turns standard normals into exponentials of p[0] + p[1] z, by `value` for one normal and by
// `block` in place for an array of n. Both do the same steps in the same order, so a change to one
// must be made to the other. The C functions and the table row below are both built from this one
// type.
struct Lognormal {
    static constexpr const Base &base = kStandardNormalBase;
    static constexpr Param params[] = {{"mean", 0.0, Constraint::any},
                                       {"sigma", 1.0, Constraint::non_negative}};
    // Infinite p[0] and p[1] with a negative z make inf - inf; same_nan settles which NaN comes
    // out.
    static double value(double z, const double *p) { return same_nan(prngcore_exp(p[0] + p[1] * z)); }
    static void block(int level, double *x, long n, const double *p)
    {
        // x holds the normals, then the exponents, then the results: mean 1, sigma 2 and z = 0.5
        // give 2, then about 7.389.
        for (long i = 0; i < n; ++i)
            x[i] = p[0] + p[1] * x[i];
        prngcore_exp_n_at(level, x, x, n);
        for (long i = 0; i < n; ++i)
            x[i] = same_nan(x[i]);
    }
};

constexpr const char kDoc[] = R"(Draw samples from a log-normal distribution.

Each value is exp(mean + sigma * z), z the standard normal values of
`standard_normal` (the same draws): the correctly rounded exponential of
`normal(mean, sigma)`'s value, so +inf where that exceeds log(DBL_MAX)
and 0 below about -745.13.

Parameters
----------
mean : float or array_like of floats, optional
    Mean value of the underlying normal distribution. Default is 0.
sigma : float or array_like of floats, optional
    Standard deviation of the underlying normal distribution. Must be
    non-negative. Default is 1.
size : int or tuple of ints, optional
    Output shape. If the given shape is, e.g., ``(m, n, k)``, then
    ``m * n * k`` samples are drawn. If size is ``None`` (default),
    a single value is returned if ``mean`` and ``sigma`` are both scalars.
    Otherwise, ``np.broadcast(mean, sigma).size`` samples are drawn.

Returns
-------
out : ndarray or scalar
    Drawn samples from the parameterized log-normal distribution.
)";

}  // namespace

PRNGCORE_FORMULA_C_FUNCTIONS(prngcore_lognormal, Lognormal, (double mean, double sigma), (mean, sigma))

PRNGCORE_SAMPLER_ROW(lognormal) = fixed_row<Lognormal>("lognormal", kDoc);
