// The table's `weibull`: e^(1/a) as exp(log(e) / a) over the base of `standard_exponential`,
// one draw a value.
#include "../internal/fill.h"

namespace {

using namespace prngcore::table;

// Both paths, one value or a block, take the same steps in the same order: log, exponent, exp,
// same_nan. A change to one has to be made in the other.
struct Weibull {
    static constexpr const Base &base = kStandardExponentialBase;
    static constexpr Param params[] = {{"a", 1.0, Constraint::non_negative, true}};
    // NumPy's edges: a = 0 gives 0, a = +inf gives 1 (e^0, e = 0 included); e = 0 gives 0
    // through log(0) = -inf.  A NaN a gives NaN.
    static double exponent(double l, double a) { return a == __builtin_inf() ? 0.0 : l / a; }
    // a = 0 is tested before the division: with e = 2, log(e) / 0 would be +inf and the result
    // +inf, not 0.
    static double value(double e, const double *p)
    {
        return p[0] == 0.0 ? 0.0 : same_nan(prngcore_exp(exponent(prngcore_log(e), p[0])));
    }
    static void block(int level, double *x, long n, const double *p)
    {
        // The parameter holds for the whole block, so one test replaces a test per value.
        if (p[0] == 0.0) {
            std::fill(x, x + n, 0.0);
            return;
        }
        // x comes in holding the exponential values and each step overwrites it in place. With a =
        // 2, e = 4 becomes 1.386, then 0.693, then 2, which is 4^(1/2).
        prngcore_log_n_at(level, x, x, n);
        for (long i = 0; i < n; ++i)
            x[i] = exponent(x[i], p[0]);
        prngcore_exp_n_at(level, x, x, n);
        for (long i = 0; i < n; ++i)
            x[i] = same_nan(x[i]);
    }
};

constexpr const char kDoc[] = R"(Draw samples from a Weibull distribution.

Each value is exp(log(e) / a), e the standard exponential value of
`standard_exponential` (one draw), the log and exponential correctly
rounded, the division rounded to nearest: within about
(1 + |log(e) / a|) ulp of e**(1/a). a = 0 gives 0 and a = inf gives 1,
as NumPy's Generator.

Parameters
----------
a : float or array_like of floats
    Shape parameter of the distribution.  Must be nonnegative.
size : int or tuple of ints, optional
    Output shape. If the given shape is, e.g., ``(m, n, k)``, then
    ``m * n * k`` samples are drawn. If size is ``None`` (default),
    a single value is returned if ``a`` is a scalar. Otherwise,
    ``np.array(a).size`` samples are drawn.

Returns
-------
out : ndarray or scalar
    Drawn samples from the parameterized Weibull distribution.
)";

}  // namespace

PRNGCORE_FORMULA_C_FUNCTIONS(prngcore_weibull, Weibull, (double a), (a))

PRNGCORE_SAMPLER_ROW(weibull) = fixed_row<Weibull>("weibull", kDoc);
