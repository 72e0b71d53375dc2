// The table's `poisson`: prngcore_poisson's deviates, whose draws vary from value to value.
#include "../internal/fill.h"

namespace {

using namespace prngcore::table;

constexpr const char kDoc[] = R"(Draw samples from a Poisson distribution.

The direct method (a product of uniform draws) below a mean of 12,
rejection from a Lorentzian from 12 up; the draws vary from value to value.

Parameters
----------
lam : float or array_like of floats
    Expected number of events occurring in a fixed-time interval,
    must be >= 0. A sequence must be broadcastable over the requested
    size.
size : int or tuple of ints, optional
    Output shape. If the given shape is, e.g., ``(m, n, k)``, then
    ``m * n * k`` samples are drawn. If size is ``None`` (default),
    a single value is returned if ``lam`` is a scalar. Otherwise,
    ``np.array(lam).size`` samples are drawn.

Returns
-------
out : ndarray or scalar
    Drawn samples from the parameterized Poisson distribution.
)";

// prngcore_poisson and its fills guard the rounding mode themselves.
consteval Sampler poisson_row()
{
    Sampler s{};
    s.name = "poisson";
    s.kind = Kind::per_value;
    s.result = Result::int64;
    s.nparams = 1;
    s.params[0] = {"lam", 1.0, Constraint::poisson_lam};
    s.single = [](uint64_t *mt, int *mti, const double *p) { return prngcore_poisson(mt, mti, p[0]); };
    s.fill = [](uint64_t *mt, int *mti, const double *p, double *x, long n) {
        prngcore_poisson_fill(mt, mti, p[0], x, n);
    };
    s.draws_num = 0;
    s.draws_den = 1;
    s.granule = 1;
    s.doc = kDoc;
    s.fill_at = [](int level, uint64_t *mt, int *mti, const double *p, double *x, long n) {
        prngcore_poisson_fill_at(level, mt, mti, p[0], x, n);
    };
    s.pieces = 1;
    return s;
}

}  // namespace

PRNGCORE_SAMPLER_ROW(poisson) = poisson_row();
