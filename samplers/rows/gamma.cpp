// The table's `gamma`: prngcore_gamma's deviates (samplers/gamma.cpp), whose draws vary from value to
// value.
#include "../internal/fill.h"

namespace {

using namespace prngcore::table;

// The scale only multiplies the finished deviate, so it has no influence on how many draws are
// used: g = 1.5 at scale 2 gives 3, and scale 1 would return 1.5 from the same draws.
constexpr const char kDoc[] = R"(Draw samples from a Gamma distribution.

scale * g, g the value of `standard_gamma` for the shape, from its draws.

Parameters
----------
shape : float or array_like of floats
    The shape of the gamma distribution. Must be non-negative.
scale : float or array_like of floats, optional
    The scale of the gamma distribution. Must be non-negative.
    Default is equal to 1.
size : int or tuple of ints, optional
    Output shape. If the given shape is, e.g., ``(m, n, k)``, then
    ``m * n * k`` samples are drawn. If size is ``None`` (default),
    a single value is returned if ``shape`` and ``scale`` are both scalars.
    Otherwise, ``np.broadcast(shape, scale).size`` samples are drawn.

Returns
-------
out : ndarray or scalar
    Drawn samples from the parameterized gamma distribution.
)";

// prngcore_gamma and its fills guard the rounding mode themselves.
consteval Sampler gamma_row()
{
    Sampler s{};
    s.name = "gamma";
    s.kind = Kind::per_value;
    s.result = Result::float64;
    s.takes_dtype_and_out = false;
    s.nparams = 2;
    // Zero is admitted for the shape as well as for the scale, which the beta, chisquare and f
    // rows do not allow for their parameters.
    s.params[0] = {"shape", 1.0, Constraint::non_negative, true};
    // The second parameter is a scale, not a rate: larger values stretch the deviates. It must
    // stay at index 1, where the three lambdas read it.
    s.params[1] = {"scale", 1.0, Constraint::non_negative};
    s.single = [](uint64_t *mt, int *mti, const double *p) { return prngcore_gamma(mt, mti, p[0], p[1]); };
    s.fill = [](uint64_t *mt, int *mti, const double *p, double *x, long n) {
        prngcore_gamma_fill(mt, mti, p[0], p[1], x, n);
    };
    // Draws depend on the candidates rejected for the shape, so the row gives 0 over 1 in place of
    // a fixed count per value.
    s.draws_num = 0;
    s.draws_den = 1;
    s.granule = 1;
    s.doc = kDoc;
    s.fill_at = [](int level, uint64_t *mt, int *mti, const double *p, double *x, long n) {
        prngcore_gamma_fill_at(level, mt, mti, p[0], p[1], x, n);
    };
    s.pieces = 1;
    return s;
}

}  // namespace

PRNGCORE_SAMPLER_ROW(gamma) = gamma_row();
