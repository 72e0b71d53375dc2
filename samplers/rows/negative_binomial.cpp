// The table's `negative_binomial`: Poisson of a gamma, from prngcore_standard_gamma's draws then
// prngcore_poisson's; the C functions prngcore_negative_binomial*.
#include "../internal/fill.h"

#include <prngcore/samplers_discrete.h>

namespace {

using namespace prngcore::table;

// The mixture: lam = g (1 - p) / p, g the standard gamma of shape n, then a Poisson deviate of
// mean lam.  prngcore_poisson takes every mean (from 2^1023 up the mean itself), so no mean
// overflows; a deviate beyond 2^63 is NumPy's int64 maximum in the layer.  p = 1 gives lam = 0
// and 0 (the gamma's draws taken).  A NaN or refused parameter gives NaN without drawing.
double negative_binomial_one(uint64_t *mt, int *mti, double n, double p)
{
    if (!(n > 0.0) || !(p > 0.0 && p <= 1.0))
        return __builtin_nan("");
    const double g = prngcore_standard_gamma(mt, mti, n);
    return prngcore_poisson(mt, mti, g * ((1.0 - p) / p));
}

constexpr const char kDoc[] = R"(Draw samples from a negative binomial distribution.

A gamma-Poisson mixture: g the value of `standard_gamma(n)` (its draws
first), then the value of `poisson(g * ((1 - p) / p))` (its draws), each
operation rounded to nearest; every mean is taken (from 2**1023 up a
Poisson deviate is its mean), and a deviate from 2**63 up is NumPy's
int64 maximum. p = 1 gives 0.

Parameters
----------
n : float or array_like of floats
    Parameter of the distribution, > 0.
p : float or array_like of floats
    Parameter of the distribution. Must satisfy 0 < p <= 1.
size : int or tuple of ints, optional
    Output shape. If the given shape is, e.g., ``(m, n, k)``, then
    ``m * n * k`` samples are drawn. If size is ``None`` (default),
    a single value is returned if ``n`` and ``p`` are both scalars.
    Otherwise, ``np.broadcast(n, p).size`` samples are drawn.

Returns
-------
out : ndarray or scalar
    Drawn samples from the parameterized negative binomial distribution,
    where each sample is an integer >= 0 that represents the number of
    failures before the n-th success.
)";

// NumPy's limit: the gamma's mean + 10 sigma, n q + 10 sqrt(n) q with q = (1 - p) / p, below
// Poisson's largest mean.
int negative_binomial_fault(const double *p)
{
    const double q = (1.0 - p[1]) / p[1];
    return p[0] * q + 10.0 * (__builtin_sqrt(p[0]) * q) < kPoissonLamMax ? 0 : 1;
}
constexpr const char *const kFaults[] = {
    "n too large or p too small, see Generator.negative_binomial Notes"};

consteval Sampler negative_binomial_row()
{
    Sampler s{};
    s.name = "negative_binomial";
    s.kind = Kind::per_value;
    s.result = Result::int64;
    s.nparams = 2;
    s.params[0] = {"n", 5.0, Constraint::positive_not_nan, true};
    s.params[1] = {"p", 0.5, Constraint::open_probability, true};
    s.single = [](uint64_t *mt, int *mti, const double *p) {
        return prngcore_negative_binomial(mt, mti, p[0], p[1]);
    };
    s.fill = [](uint64_t *mt, int *mti, const double *p, double *x, long n) {
        prngcore_negative_binomial_fill(mt, mti, p[0], p[1], x, n);
    };
    s.draws_num = 0;
    s.draws_den = 1;
    s.granule = 1;
    s.doc = kDoc;
    s.fill_at = [](int, uint64_t *mt, int *mti, const double *p, double *x, long n) {
        prngcore_negative_binomial_fill(mt, mti, p[0], p[1], x, n);  // every level's values
    };
    s.pieces = 1;
    s.fault = negative_binomial_fault;
    s.faults = kFaults;
    s.scalars_as_arrays = true;
    return s;
}

}  // namespace

extern "C" double prngcore_negative_binomial(uint64_t *mt, int *mti, double n, double p)
{
    Guard nearest;
    return negative_binomial_one(mt, mti, n, p);
}

extern "C" void prngcore_negative_binomial_fill(uint64_t *mt, int *mti, double n, double p,
                                                double *x, long count)
{
    Guard nearest;
    for (long i = 0; i < count; ++i)
        x[i] = negative_binomial_one(mt, mti, n, p);
}

PRNGCORE_SAMPLER_ROW(negative_binomial) = negative_binomial_row();
