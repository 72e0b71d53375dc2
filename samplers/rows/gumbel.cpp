// The table's `gumbel`: loc - scale log(e) over the base of `standard_exponential`, one draw a
// value.
#include "../internal/fill.h"

namespace {

using namespace prngcore::table;

struct Gumbel {
    static constexpr const Base &base = kStandardExponentialBase;
    static constexpr Param params[] = {{"loc", 0.0, Constraint::any},
                                       {"scale", 1.0, Constraint::non_negative}};
    // e = -log(u), u in (0, 1] exact, is accurate near 0 too, where the upper tail lies.  e = 0
    // (u = 1, one draw in 2^53) is taken as 2^-54, the middle of its cell of probability: -log
    // gives 54 log 2, about 37.43, never +inf.
    static double positive(double e) { return e == 0.0 ? 0x1p-54 : e; }
    static double value(double e, const double *p) { return same_nan(p[0] - p[1] * prngcore_log(positive(e))); }
    static void block(int level, double *x, long n, const double *p)
    {
        for (long i = 0; i < n; ++i)
            x[i] = positive(x[i]);
        prngcore_log_n_at(level, x, x, n);
        for (long i = 0; i < n; ++i)
            x[i] = same_nan(p[0] - p[1] * x[i]);
    }
};

constexpr const char kDoc[] = R"(Draw samples from a Gumbel distribution.

Each value is loc - scale * log(e), e the standard exponential value of
`standard_exponential` (one draw; e = 0 taken as 2**-54), the log
correctly rounded, each operation rounded to nearest. Every value is
from loc - 3.61 scale to loc + 37.43 scale: finite unless that
overflows.

Parameters
----------
loc : float or array_like of floats, optional
    The location of the mode of the distribution. Default is 0.
scale : float or array_like of floats, optional
    The scale parameter of the distribution. Default is 1. Must be non-
    negative.
size : int or tuple of ints, optional
    Output shape. If the given shape is, e.g., ``(m, n, k)``, then
    ``m * n * k`` samples are drawn. If size is ``None`` (default),
    a single value is returned if ``loc`` and ``scale`` are both scalars.
    Otherwise, ``np.broadcast(loc, scale).size`` samples are drawn.

Returns
-------
out : ndarray or scalar
    Drawn samples from the parameterized Gumbel distribution.
)";

}  // namespace

PRNGCORE_FORMULA_C_FUNCTIONS(prngcore_gumbel, Gumbel, (double loc, double scale), (loc, scale))

PRNGCORE_SAMPLER_ROW(gumbel) = fixed_row<Gumbel>("gumbel", kDoc);
