// The table's `normal`: loc + scale z over the base of `standard_normal`.
#include "../internal/fill.h"

namespace {

using namespace prngcore::table;

struct Normal {
    static constexpr const Base &base = kStandardNormalBase;
    static constexpr Param params[] = {{"loc", 0.0, Constraint::any},
                                       {"scale", 1.0, Constraint::non_negative}};
    static double value(double z, const double *p) { return p[0] + p[1] * z; }
};

constexpr const char kDoc[] = R"(Draw random samples from a normal (Gaussian) distribution.

Each value is loc + scale * z, z the standard normal values of
`standard_normal` (the same draws), each operation rounded to nearest.

Parameters
----------
loc : float or array_like of floats
    Mean ("centre") of the distribution.
scale : float or array_like of floats
    Standard deviation (spread or "width") of the distribution. Must be
    non-negative.
size : int or tuple of ints, optional
    Output shape. If the given shape is, e.g., ``(m, n, k)``, then
    ``m * n * k`` samples are drawn. If size is ``None`` (default),
    a single value is returned if ``loc`` and ``scale`` are both scalars.
    Otherwise, ``np.broadcast(loc, scale).size`` samples are drawn.

Returns
-------
out : ndarray or scalar
    Drawn samples from the parameterized normal distribution.
)";

}  // namespace

PRNGCORE_FORMULA_C_FUNCTIONS(prngcore_normal, Normal, (double loc, double scale), (loc, scale))

PRNGCORE_SAMPLER_ROW(normal) = fixed_row<Normal>("normal", kDoc);
