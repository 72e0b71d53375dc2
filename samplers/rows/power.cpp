// The table's `power`: u^(1/a) as exp(-e / a) over the base of `standard_exponential` (e =
// -log u), one draw a value.
#include "../internal/fill.h"

namespace {

using namespace prngcore::table;

struct Power {
    static constexpr const Base &base = kStandardExponentialBase;
    static constexpr Param params[] = {{"a", 1.0, Constraint::positive, true}};
    // In [0, 1]: e = 0 (one draw in 2^53) and a = +inf give 1 (-0 / a, -e / inf), a tiny a 0.
    static double value(double e, const double *p) { return same_nan(prngcore_exp(-e / p[0])); }
    static void block(int level, double *x, long n, const double *p)
    {
        for (long i = 0; i < n; ++i)
            x[i] = -x[i] / p[0];
        prngcore_exp_n_at(level, x, x, n);
        for (long i = 0; i < n; ++i)
            x[i] = same_nan(x[i]);
    }
};

constexpr const char kDoc[] = R"(Draws samples in [0, 1] from a power distribution with positive
exponent a - 1.

Also known as the power function distribution. Each value is
exp(-e / a), e the standard exponential value of `standard_exponential`
(one draw), the exponential correctly rounded, the division rounded to
nearest: within about (1 + e / a) ulp of u**(1/a), u = exp(-e) uniform on
(0, 1]. a = inf gives 1.

Parameters
----------
a : float or array_like of floats
    Parameter of the distribution. Must be positive.
size : int or tuple of ints, optional
    Output shape. If the given shape is, e.g., ``(m, n, k)``, then
    ``m * n * k`` samples are drawn. If size is ``None`` (default),
    a single value is returned if ``a`` is a scalar. Otherwise,
    ``np.array(a).size`` samples are drawn.

Returns
-------
out : ndarray or scalar
    Drawn samples from the parameterized power distribution.
)";

}  // namespace

PRNGCORE_FORMULA_C_FUNCTIONS(prngcore_power, Power, (double a), (a))

PRNGCORE_SAMPLER_ROW(power) = fixed_row<Power>("power", kDoc);
