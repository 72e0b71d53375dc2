// The table's `standard_gamma`: prngcore_standard_gamma's deviates (samplers/gamma.cpp), whose draws vary from value to
// value.
#include "../internal/fill.h"

namespace {

using namespace prngcore::table;

// The boost below shape 1, by numbers: shape 0.5 and w = 0.25 give exp(log(0.25) / 0.5) = 0.25**2
// = 0.0625 as the factor on the candidate's value.
constexpr const char kDoc[] = R"(Draw samples from a standard Gamma distribution.

Marsaglia and Tsang's squeeze and rejection: candidates of three draws
(four below shape 1, whose value is boosted by w**(1/shape) computed as
exp(log(w)/shape)) until one is accepted; shape 1 is `standard_exponential`
(one draw), and shape 0 gives 0, drawing nothing.

Parameters
----------
shape : float or array_like of floats
    Parameter, must be non-negative.
size : int or tuple of ints, optional
    Output shape. If the given shape is, e.g., ``(m, n, k)``, then
    ``m * n * k`` samples are drawn. If size is ``None`` (default),
    a single value is returned if ``shape`` is a scalar. Otherwise,
    ``np.array(shape).size`` samples are drawn.
dtype : dtype, optional
    Desired dtype of the result, only `float64` and `float32` are
    supported. Byteorder must be native. The default value is np.float64.
out : ndarray, optional
    Alternative output array in which to place the result. If size is
    not None, it must have the same shape as the provided size and
    must match the type of the output values.

Returns
-------
out : ndarray or scalar
    Drawn samples from the parameterized standard gamma distribution.
)";

// prngcore_standard_gamma and its fills guard the rounding mode themselves.
consteval Sampler standard_gamma_row()
{
    // `of` keeps its value-initialised state, since an array of draws cannot be cut into equal
    // shares as wald cuts its own by three. So do `each` and `each_fill`, which the Poisson row
    // sets for its second method.
    Sampler s{};
    s.name = "standard_gamma";
    // The count of draws depends on the shape and on the rejections: none at shape 0, one at shape
    // 1, otherwise three or four for each candidate tried. Where a value starts in the stream is
    // therefore known only once the values before it are made.
    s.kind = Kind::per_value;
    s.result = Result::float64;
    s.takes_dtype_and_out = true;
    s.nparams = 1;
    s.params[0] = {"shape", 1.0, Constraint::non_negative, true};
    s.single = [](uint64_t *mt, int *mti, const double *p) { return prngcore_standard_gamma(mt, mti, p[0]); };
    s.fill = [](uint64_t *mt, int *mti, const double *p, double *x, long n) {
        prngcore_standard_gamma_fill(mt, mti, p[0], x, n);
    };
    // No fixed ratio of draws to values, in keeping with Kind::per_value.
    s.draws_num = 0;
    s.draws_den = 1;
    s.granule = 1;
    s.doc = kDoc;
    // The level is handed on to the gamma fill, unlike the rows of vonmises and wald, which drop
    // it because they have scalar code alone.
    s.fill_at = [](int level, uint64_t *mt, int *mti, const double *p, double *x, long n) {
        prngcore_standard_gamma_fill_at(level, mt, mti, p[0], x, n);
    };
    s.pieces = 1;
    return s;
}

}  // namespace

PRNGCORE_SAMPLER_ROW(standard_gamma) = standard_gamma_row();
