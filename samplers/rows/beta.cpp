// The table's `beta`: prngcore_beta's deviates (samplers/gamma.cpp), whose draws vary from value to
// value.
#include "../internal/fill.h"

namespace {

using namespace prngcore::table;

// With b = 1 or a = 1 the distribution function inverts in closed form, hence the single draw. For
// a = 2, b = 1 and U = 0.25, e is about 1.386 and exp(-e/2) = 0.5. With both shapes 1 the b = 1
// formula is the one used.
constexpr const char kDoc[] = R"(Draw samples from a Beta distribution.

A shape of 1 takes one draw, through e, `standard_exponential`'s value of
it: exp(-e/a) when b = 1, else -expm1(-e/b) (1 - U**(1/b) for U = exp(-e)). Otherwise Johnk's method (two
draws a candidate, in logarithms) when a <= 1 and b <= 1, so that
a = b = 1e-300 gives 0 or 1, each half the time; both above 1 (and at
most 1e6) by Cheng's algorithm BB, candidates of two draws; one in
[2**-40, 1) and the other in (1, 1e6] by BB's ratio R = X / Y at the
small shape plus 1, candidates of three draws, boosted by P = U**(1/s)
(s the small shape, U the accepted candidate's third draw): R P / (R P + 1)
where s is a, else R / (R + P); otherwise X / (X + Y), X and then Y gamma
deviates of shapes a and b by `standard_gamma`'s candidates, every
candidate of both taking four draws where one shape is below 1 and the
other not.

Parameters
----------
a : float or array_like of floats
    Alpha, positive (>0).
b : float or array_like of floats
    Beta, positive (>0).
size : int or tuple of ints, optional
    Output shape. If the given shape is, e.g., ``(m, n, k)``, then
    ``m * n * k`` samples are drawn. If size is ``None`` (default),
    a single value is returned if ``a`` and ``b`` are both scalars.
    Otherwise, ``np.broadcast(a, b).size`` samples are drawn.

Returns
-------
out : ndarray or scalar
    Drawn samples from the parameterized beta distribution.
)";

// prngcore_beta and its fills guard the rounding mode themselves.
consteval Sampler beta_row()
{
    // Evaluated at compile time, so everything assigned below must be a constant expression; the
    // lambdas capture nothing and take all their state through mt, mti and p. Value initialisation
    // first gives the fields not assigned here a defined value.
    Sampler s{};
    s.name = "beta";
    s.kind = Kind::per_value;
    s.result = Result::float64;
    s.takes_dtype_and_out = false;
    s.nparams = 2;
    // The index is the contract: params[0] is what the lambdas read as p[0] and pass as a,
    // params[1] is b. Swapping the two would turn each deviate x into one of the law of 1 - x.
    s.params[0] = {"a", 1.0, Constraint::positive_or_nan, true};
    s.params[1] = {"b", 1.0, Constraint::positive_or_nan, true};
    s.single = [](uint64_t *mt, int *mti, const double *p) { return prngcore_beta(mt, mti, p[0], p[1]); };
    s.fill = [](uint64_t *mt, int *mti, const double *p, double *x, long n) {
        prngcore_beta_fill(mt, mti, p[0], p[1], x, n);
    };
    // Zero over one stands for no fixed rate: a value takes one draw when a shape is 1, and
    // otherwise as many as its rejected candidates cost.
    s.draws_num = 0;
    s.draws_den = 1;
    s.granule = 1;
    s.doc = kDoc;
    s.fill_at = [](int level, uint64_t *mt, int *mti, const double *p, double *x, long n) {
        prngcore_beta_fill_at(level, mt, mti, p[0], p[1], x, n);
    };
    s.pieces = 1;
    return s;
}

}  // namespace

PRNGCORE_SAMPLER_ROW(beta) = beta_row();
