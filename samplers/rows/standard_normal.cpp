// The table's `standard_normal`: the Box-Muller pairs of prngcore_normal_pairs interleaved (their
// fill is normal.cpp's, beside the pairs'), the base of `normal`, and its C functions.
#include "../internal/fill.h"

namespace {

using namespace prngcore::table;

struct StandardNormal {
    static constexpr const Base &base = kStandardNormalBase;
};

constexpr const char kDoc[] = R"(Draw samples from a standard Normal distribution (mean=0, stdev=1).

The values are the Box-Muller pairs x0, y0, x1, y1, ... of two draws each
(the sine and cosine of one angle times one radius); an odd count takes a
last pair and drops its second value.

Parameters
----------
size : int or tuple of ints, optional
    Output shape. If the given shape is, e.g., ``(m, n, k)``, then
    ``m * n * k`` samples are drawn. Default is None, in which case a
    single value is returned.
dtype : dtype, optional
    Desired dtype of the result, only `float64` and `float32` are
    supported. Byteorder must be native. The default value is np.float64.
out : ndarray, optional
    Alternative output array in which to place the result. If size is not
    None, it must have the same shape as the provided size and must match
    the type of the output values.

Returns
-------
out : float or ndarray
    A floating-point array of shape ``size`` of drawn samples, or a
    single sample if ``size`` was not specified.
)";

}  // namespace

// The fill of one: its pair in scalar code, whose bits are every level's kernel's, about a
// fifth of the vector kernel's time for one pair.
extern "C" double prngcore_standard_normal(uint64_t *mt, int *mti)
{
    double x, y;
    prngcore_normal_pair(mt, mti, 0.0, 1.0, &x, &y);
    return x;
}

extern "C" void prngcore_standard_normal_fill(uint64_t *mt, int *mti, double *x, long n)
{
    fill<StandardNormal>(mt, mti, nullptr, x, n);
}

PRNGCORE_FORMULA_OF_FUNCTION(prngcore_standard_normal, StandardNormal, (), ())

PRNGCORE_SAMPLER_ROW(standard_normal) =
    fixed_row<StandardNormal>("standard_normal", kDoc, {.takes_dtype_and_out = true});
