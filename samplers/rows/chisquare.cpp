// The table's `chisquare`: prngcore_chisquare's deviates (samplers/gamma.cpp), whose draws vary from value to
// value.
#include "../internal/fill.h"

namespace {

using namespace prngcore::table;

// The degrees of freedom are halved on the way in and the deviate doubled on the way out: df = 5
// asks for a gamma deviate of shape 2.5, and g = 1.75 then returns 3.5.
constexpr const char kDoc[] = R"(Draw samples from a chi-square distribution.

2 * g, g the value of `standard_gamma` at shape df / 2, from its draws.

Parameters
----------
df : float or array_like of floats
     Number of degrees of freedom, must be > 0.
size : int or tuple of ints, optional
    Output shape. If the given shape is, e.g., ``(m, n, k)``, then
    ``m * n * k`` samples are drawn. If size is ``None`` (default),
    a single value is returned if ``df`` is a scalar. Otherwise,
    ``np.array(df).size`` samples are drawn.

Returns
-------
out : ndarray or scalar
    Drawn samples from the parameterized chi-square distribution.
)";

// prngcore_chisquare and its fills guard the rounding mode themselves.
consteval Sampler chisquare_row()
{
    Sampler s{};
    s.name = "chisquare";
    s.kind = Kind::per_value;
    s.result = Result::float64;
    s.takes_dtype_and_out = false;
    s.nparams = 1;
    // The constraint is on df itself, not on the halved shape. Zero is excluded, although the
    // gamma row accepts a shape of 0.
    s.params[0] = {"df", 1.0, Constraint::positive_or_nan, true};
    s.single = [](uint64_t *mt, int *mti, const double *p) { return prngcore_chisquare(mt, mti, p[0]); };
    s.fill = [](uint64_t *mt, int *mti, const double *p, double *x, long n) {
        prngcore_chisquare_fill(mt, mti, p[0], x, n);
    };
    // No fixed rate can be given, since the gamma deviate underneath may reject candidates; 0 over
    // 1 marks that.
    s.draws_num = 0;
    s.draws_den = 1;
    s.granule = 1;
    s.doc = kDoc;
    // Differs from fill only in passing on the level the caller chose; parameters, state and
    // output go through in the same order.
    s.fill_at = [](int level, uint64_t *mt, int *mti, const double *p, double *x, long n) {
        prngcore_chisquare_fill_at(level, mt, mti, p[0], x, n);
    };
    s.pieces = 1;
    return s;
}

}  // namespace

PRNGCORE_SAMPLER_ROW(chisquare) = chisquare_row();
