// The table's `f`: prngcore_f's deviates (samplers/gamma.cpp), whose draws vary from value to
// value.
#include "../internal/fill.h"

namespace {

using namespace prngcore::table;

// The one-draw cases invert the distribution function. For dfnum = 2, dfden = 4 and U = 0.25, e is
// about 1.386, expm1(e / 2) = 1 and the value is 1 * (4 / 2) = 2; the tail (1 + 2 * 2 / 4)^-2 =
// 0.25 confirms it. With both equal to 2 the dfnum formula applies.
constexpr const char kDoc[] = R"(Draw samples from an F distribution.

dfnum = 2 or dfden = 2 takes one draw, through e, `standard_exponential`'s
value of it: expm1(e / (dfden / 2)) * (dfden / dfnum) for dfnum = 2, else
(dfden / dfnum) / expm1(e / (dfnum / 2)). Otherwise, with a = dfnum / 2 and
b = dfden / 2, R * (dfden / dfnum), R = X / Y the ratio of `beta(a, b)`'s
Cheng BB (or its boost) where beta takes those; else (X / dfnum) /
(Y / dfden), X and then Y twice the gamma deviates of shapes a and b by
`standard_gamma`'s candidates, every candidate of both taking four draws
where one shape is below 1 and the other not.

Parameters
----------
dfnum : float or array_like of floats
    Degrees of freedom in numerator, must be > 0.
dfden : float or array_like of float
    Degrees of freedom in denominator, must be > 0.
size : int or tuple of ints, optional
    Output shape. If the given shape is, e.g., ``(m, n, k)``, then
    ``m * n * k`` samples are drawn. If size is ``None`` (default),
    a single value is returned if ``dfnum`` and ``dfden`` are both scalars.
    Otherwise, ``np.broadcast(dfnum, dfden).size`` samples are drawn.

Returns
-------
out : ndarray or scalar
    Drawn samples from the specified Fisher distribution.
)";

// prngcore_f and its fills guard the rounding mode themselves.
consteval Sampler f_row()
{
    Sampler s{};
    s.name = "f";
    s.kind = Kind::per_value;
    s.result = Result::float64;
    s.takes_dtype_and_out = false;
    s.nparams = 2;
    // Numerator first, as the lambdas read p[0] and p[1]. The order matters: exchanging the two
    // degrees of freedom gives the law of 1 / F.
    s.params[0] = {"dfnum", 1.0, Constraint::positive_or_nan, true};
    s.params[1] = {"dfden", 1.0, Constraint::positive_or_nan, true};
    s.single = [](uint64_t *mt, int *mti, const double *p) { return prngcore_f(mt, mti, p[0], p[1]); };
    s.fill = [](uint64_t *mt, int *mti, const double *p, double *x, long n) {
        prngcore_f_fill(mt, mti, p[0], p[1], x, n);
    };
    // A value costs one draw when either parameter is 2 and a varying number otherwise, so no rate
    // is stated: 0 over 1.
    s.draws_num = 0;
    s.draws_den = 1;
    s.granule = 1;
    s.doc = kDoc;
    // The level is passed through as received; unlike the binomial row, no check of it is made at
    // this point.
    s.fill_at = [](int level, uint64_t *mt, int *mti, const double *p, double *x, long n) {
        prngcore_f_fill_at(level, mt, mti, p[0], p[1], x, n);
    };
    s.pieces = 1;
    return s;
}

}  // namespace

PRNGCORE_SAMPLER_ROW(f) = f_row();
