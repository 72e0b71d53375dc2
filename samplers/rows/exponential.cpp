// The table's `exponential`: scale e over the base of `standard_exponential`; its C functions are
// prngcore_exponential_scaled*, prngcore_exponential being the standard one.
#include "../internal/fill.h"

namespace {

using namespace prngcore::table;

// Describes the law as a formula over a base that draws: the base yields e, value turns it into
// the result, and fixed_row builds the row from the two. There is no block method, as one product
// needs no batched logarithm.
struct Exponential {
    static constexpr const Base &base = kStandardExponentialBase;
    static constexpr Param params[] = {{"scale", 1.0, Constraint::non_negative}};
    // With scale = 2, e = 0.5 gives 1; scale = 0, which the constraint admits, gives 0 for any
    // finite e.
    static double value(double e, const double *p) { return p[0] * e; }
};

constexpr const char kDoc[] = R"(Draw samples from an exponential distribution.

Each value is scale * e, e the standard exponential value of
`standard_exponential` (one draw), rounded to nearest.

Parameters
----------
scale : float or array_like of floats
    The scale parameter, :math:`\beta = 1/\lambda`. Must be
    non-negative.
size : int or tuple of ints, optional
    Output shape. If the given shape is, e.g., ``(m, n, k)``, then
    ``m * n * k`` samples are drawn. If size is ``None`` (default),
    a single value is returned if ``scale`` is a scalar. Otherwise,
    ``np.array(scale).size`` samples are drawn.

Returns
-------
out : ndarray or scalar
    Drawn samples from the parameterized exponential distribution.
)";

}  // namespace

// The argument list must follow the order of params, because value finds scale by its position,
// p[0].
PRNGCORE_FORMULA_C_FUNCTIONS(prngcore_exponential_scaled, Exponential, (double scale), (scale))

PRNGCORE_SAMPLER_ROW(exponential) = fixed_row<Exponential>("exponential", kDoc);
