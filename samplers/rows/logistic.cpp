// The table's `logistic`: loc -+ scale (log(2 - v) - log(v)) over the base of `random`, one draw
// a value, each half of [0, 1) giving one side from the same exact v.
#include "../internal/fill.h"

namespace {

using namespace prngcore::table;

struct Logistic {
    static constexpr const Base &base = kRandomBase;
    static constexpr Param params[] = {{"loc", 0.0, Constraint::any},
                                       {"scale", 1.0, Constraint::non_negative}};
    // v as laplace's, exact in (0, 1]: |X| = log((2 - v) / v) inverts P(|X| > t) = 2 / (1 + e^t).
    // 2 - v is exact too, and the two logs have opposite signs, so their difference (a sum of
    // magnitudes) is good to about 1.5 ulp at every v, near 0 and in the tails alike.
    // Selections of constants alone, as laplace's, so that the loops vectorise.
    static double tail(double u) { return (u < 0.5 ? 1.0 : 2.0) - 2.0 * u; }
    static double side(double u, double t, const double *p)
    {
        return same_nan(p[0] + ((u < 0.5 ? -1.0 : 1.0) * p[1]) * t);
    }
    static double value(double u, const double *p)
    {
        const double v = tail(u);
        return side(u, prngcore_log(2.0 - v) - prngcore_log(v), p);
    }
    static void block(int level, double *x, long n, const double *p)
    {
        // GCC cannot see that the loop sets the 2n values of l the log reads.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
        double u[kBlock], l[2 * kBlock];
        for (long i = 0; i < n; ++i) {
            u[i] = x[i];
            l[i] = tail(x[i]);
            l[n + i] = 2.0 - l[i];
        }
        prngcore_log_n_at(level, l, l, 2 * n);
#pragma GCC diagnostic pop
        for (long i = 0; i < n; ++i)
            x[i] = side(u[i], l[n + i] - l[i], p);
    }
};

constexpr const char kDoc[] = R"(Draw samples from a logistic distribution.

From u = (x >> 11) * 2**-53 of one 64-bit draw x: v = 1 - 2u for u < 1/2,
else v = 2 - 2u (exact, in (0, 1]), t = log(2 - v) - log(v) (correctly
rounded logs), and the value loc - scale * t for u < 1/2, loc + scale * t
otherwise, each operation rounded to nearest. Every value is within
about 36.74 scale of loc: finite unless that overflows.

Parameters
----------
loc : float or array_like of floats, optional
    Parameter of the distribution. Default is 0.
scale : float or array_like of floats, optional
    Parameter of the distribution. Must be non-negative.
    Default is 1.
size : int or tuple of ints, optional
    Output shape. If the given shape is, e.g., ``(m, n, k)``, then
    ``m * n * k`` samples are drawn. If size is ``None`` (default),
    a single value is returned if ``loc`` and ``scale`` are both scalars.
    Otherwise, ``np.broadcast(loc, scale).size`` samples are drawn.

Returns
-------
out : ndarray or scalar
    Drawn samples from the parameterized logistic distribution.
)";

}  // namespace

PRNGCORE_FORMULA_C_FUNCTIONS(prngcore_logistic, Logistic, (double loc, double scale), (loc, scale))

PRNGCORE_SAMPLER_ROW(logistic) = fixed_row<Logistic>("logistic", kDoc);
