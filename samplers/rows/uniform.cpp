// The table's `uniform`: low + (high - low) u over the base of `random`, one draw a value.
#include "../internal/fill.h"

namespace {

using namespace prngcore::table;

struct Uniform {
    static constexpr const Base &base = kRandomBase;
    // The order fixes the indices used in value: p[0] is low, p[1] is high. Neither bound is
    // limited by itself; the condition on the pair, a finite high - low, goes with finite_range in
    // the row.
    static constexpr Param params[] = {{"low", 0.0, Constraint::any}, {"high", 1.0, Constraint::any}};
    // With low = 1, high = 2 and the largest u, 1 - 2**-53, the exact sum 2 - 2**-53 lies halfway
    // between two doubles and rounds to even, giving high itself. An overflowing high - low would
    // give inf, or NaN at u = 0.
    static double value(double u, const double *p) { return p[0] + (p[1] - p[0]) * u; }
};

constexpr const char kDoc[] = R"(Draw samples from a uniform distribution over [low, high).

Each value is low + (high - low) * u, u = (x >> 11) * 2**-53 of one 64-bit
draw x, each operation rounded to nearest; the rounding may give `high`.

Parameters
----------
low : float or array_like of floats, optional
    Lower boundary of the output interval. The default value is 0.
high : float or array_like of floats, optional
    Upper boundary of the output interval. The default value is 1.0.
    high - low must be finite.
size : int or tuple of ints, optional
    Output shape. If the given shape is, e.g., ``(m, n, k)``, then
    ``m * n * k`` samples are drawn. If size is ``None`` (default),
    a single value is returned if ``low`` and ``high`` are both scalars.
    Otherwise, ``np.broadcast(low, high).size`` samples are drawn.

Returns
-------
out : ndarray or scalar
    Drawn samples from the parameterized uniform distribution.
)";

}  // namespace

PRNGCORE_FORMULA_C_FUNCTIONS(prngcore_uniform, Uniform, (double low, double high), (low, high))

PRNGCORE_SAMPLER_ROW(uniform) = fixed_row<Uniform>("uniform", kDoc, {.finite_range = true});
