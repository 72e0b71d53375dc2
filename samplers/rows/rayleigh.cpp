// The table's `rayleigh`: scale sqrt(2 e) over the base of `standard_exponential`, one draw a
// value.
#include "../internal/fill.h"

namespace {

using namespace prngcore::table;

struct Rayleigh {
    static constexpr const Base &base = kStandardExponentialBase;
    static constexpr Param params[] = {{"scale", 1.0, Constraint::non_negative}};
    // 2 e is exact; the square root is IEEE's, correctly rounded (never the C library's: e >= 0).
    static double value(double e, const double *p) { return p[0] * __builtin_sqrt(2.0 * e); }
};

constexpr const char kDoc[] = R"(Draw samples from a Rayleigh distribution.

Each value is scale * sqrt(2 * e), e the standard exponential value of
`standard_exponential` (one draw), each operation rounded to nearest.

Parameters
----------
scale : float or array_like of floats, optional
    Scale, also equals the mode. Must be non-negative. Default is 1.
size : int or tuple of ints, optional
    Output shape. If the given shape is, e.g., ``(m, n, k)``, then
    ``m * n * k`` samples are drawn. If size is ``None`` (default),
    a single value is returned if ``scale`` is a scalar. Otherwise,
    ``np.array(scale).size`` samples are drawn.

Returns
-------
out : ndarray or scalar
    Drawn samples from the parameterized Rayleigh distribution.
)";

}  // namespace

PRNGCORE_FORMULA_C_FUNCTIONS(prngcore_rayleigh, Rayleigh, (double scale), (scale))

PRNGCORE_SAMPLER_ROW(rayleigh) = fixed_row<Rayleigh>("rayleigh", kDoc);
