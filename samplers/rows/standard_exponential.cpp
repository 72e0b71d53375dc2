// The table's `standard_exponential`: prngcore_exponential's deviates, one draw a value.
#include "../internal/fill.h"

namespace {

using namespace prngcore::table;

// Neither params nor a value map is declared, because the base's values are already the deviates;
// Rayleigh and Power put their own map over this same base.
struct StandardExponential {
    static constexpr const Base &base = kStandardExponentialBase;
};

// The bound follows from the range of u: x >> 11 = 0 gives u = 2**-53 and the largest value, 53
// log 2, about 36.74, while x >> 11 = 2**53 - 1 gives u = 1 and the value 0. The added 2**-53 is
// what keeps log(0) out.
constexpr const char kDoc[] = R"(Draw samples from the standard exponential distribution.

Each value is -log(u), u = (x >> 11) * 2**-53 + 2**-53 of one 64-bit draw
x, with the correctly rounded logarithm: at most 53 log 2, never infinite.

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
    Drawn samples.
)";

}  // namespace

PRNGCORE_FORMULA_OF_FUNCTION(prngcore_exponential, StandardExponential, (), ())

PRNGCORE_SAMPLER_ROW(standard_exponential) =
    fixed_row<StandardExponential>("standard_exponential", kDoc, {.takes_dtype_and_out = true});
