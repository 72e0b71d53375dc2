// The table's `pareto`: expm1(e / a) over the base of `standard_exponential` (Lomax, the
// Pareto II law of NumPy's Generator), one draw a value.
#include "../internal/fill.h"

namespace {

using namespace prngcore::table;

struct Pareto {
    static constexpr const Base &base = kStandardExponentialBase;
    static constexpr Param params[] = {{"a", 1.0, Constraint::positive, true}};
    // In [0, +inf]: e = 0 and a = +inf give 0, e / a above about 709.78 gives +inf; a NaN a NaN.
    static double value(double e, const double *p) { return same_nan(prngcore_expm1(e / p[0])); }
    static void block(int level, double *x, long n, const double *p)
    {
        for (long i = 0; i < n; ++i)
            x[i] = x[i] / p[0];
        prngcore_expm1_n_at(level, x, x, n);
        for (long i = 0; i < n; ++i)
            x[i] = same_nan(x[i]);
    }
};

constexpr const char kDoc[] = R"(Draw samples from a Pareto II (AKA Lomax) distribution with
specified shape.

Each value is expm1(e / a), e the standard exponential value of
`standard_exponential` (one draw), the expm1 correctly rounded, the
division rounded to nearest: within about (1 + e / a) ulp of
u**(-1/a) - 1, u = exp(-e) uniform on (0, 1]. a = inf gives 0.

Parameters
----------
a : float or array_like of floats
    Shape of the distribution. Must be positive.
size : int or tuple of ints, optional
    Output shape. If the given shape is, e.g., ``(m, n, k)``, then
    ``m * n * k`` samples are drawn. If size is ``None`` (default),
    a single value is returned if ``a`` is a scalar. Otherwise,
    ``np.array(a).size`` samples are drawn.

Returns
-------
out : ndarray or scalar
    Drawn samples from the Pareto II distribution.
)";

}  // namespace

PRNGCORE_FORMULA_C_FUNCTIONS(prngcore_pareto, Pareto, (double a), (a))

PRNGCORE_SAMPLER_ROW(pareto) = fixed_row<Pareto>("pareto", kDoc);
