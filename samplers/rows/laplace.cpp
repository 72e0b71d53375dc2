// The table's `laplace`: loc -+ scale log(v) over the base of `random`, one draw a value, each
// half of [0, 1) giving one side from the same exact v.
#include "../internal/fill.h"

namespace {

using namespace prngcore::table;

struct Laplace {
    static constexpr const Base &base = kRandomBase;
    static constexpr Param params[] = {{"loc", 0.0, Constraint::any},
                                       {"scale", 1.0, Constraint::non_negative}};
    // u = k 2^-53: v = 1 - 2u below 1/2, 2 - 2u from 1/2 up, exact either way and the same set
    // {j 2^-52 : 1 <= j <= 2^52} on both sides, so log(v) <= 0 is finite and the law symmetric.
    // Selections of constants alone, so that the loops vectorise without branches (the compiler
    // may not evaluate both arms of a floating-point choice); (-scale) l is -(scale l) exactly.
    static double tail(double u) { return (u < 0.5 ? 1.0 : 2.0) - 2.0 * u; }
    static double side(double u, double l, const double *p)
    {
        return same_nan(p[0] + ((u < 0.5 ? 1.0 : -1.0) * p[1]) * l);
    }
    static double value(double u, const double *p) { return side(u, prngcore_log(tail(u)), p); }
    static void block(int level, double *x, long n, const double *p)
    {
        double u[kBlock];
        for (long i = 0; i < n; ++i) {
            u[i] = x[i];
            x[i] = tail(x[i]);
        }
        prngcore_log_n_at(level, x, x, n);
        for (long i = 0; i < n; ++i)
            x[i] = side(u[i], x[i], p);
    }
};

constexpr const char kDoc[] = R"(Draw samples from the Laplace or double exponential distribution with
specified location (or mean) and scale (decay).

From u = (x >> 11) * 2**-53 of one 64-bit draw x: v = 1 - 2u and the value
loc + scale * log(v) for u < 1/2, v = 2 - 2u and loc - scale * log(v)
otherwise, v exact, the log correctly rounded, each operation rounded to
nearest. Every value is within 52 * log(2) * scale (about 36.04 scale)
of loc: finite unless that overflows.

Parameters
----------
loc : float or array_like of floats, optional
    The position, :math:`\mu`, of the distribution peak. Default is 0.
scale : float or array_like of floats, optional
    :math:`\lambda`, the exponential decay. Default is 1. Must be non-
    negative.
size : int or tuple of ints, optional
    Output shape. If the given shape is, e.g., ``(m, n, k)``, then
    ``m * n * k`` samples are drawn. If size is ``None`` (default),
    a single value is returned if ``loc`` and ``scale`` are both scalars.
    Otherwise, ``np.broadcast(loc, scale).size`` samples are drawn.

Returns
-------
out : ndarray or scalar
    Drawn samples from the parameterized Laplace distribution.
)";

}  // namespace

PRNGCORE_FORMULA_C_FUNCTIONS(prngcore_laplace, Laplace, (double loc, double scale), (loc, scale))

PRNGCORE_SAMPLER_ROW(laplace) = fixed_row<Laplace>("laplace", kDoc);
