// The table's `random`: (x >> 11) 2^-53 of each draw x on [0, 1), genrand64_real2's values, and
// the base of the samplers drawn from it (uniform).
#include "../internal/fill.h"

#include <prngcore/internal/mt64_scalar.h>

void prngcore::table::bases::random_at(int level, uint64_t *mt, int *mti, double *x, long n)
{
    // The core's fill on the level, which tempers and converts each draw in one pass; the
    // conversion is exact in every rounding mode.
    genrand64_real2n_at(level, mt, mti, x, n);
}

void prngcore::table::bases::random_of(const uint64_t *draws, double *x, long n)
{
    for (long i = 0; i < n; ++i)
        x[i] = prngcore::detail::real2_of(draws[i]);
}

namespace {

using namespace prngcore::table;

struct Random {
    static constexpr const Base &base = kRandomBase;
};

constexpr const char kDoc[] = R"(Return random floats in the half-open interval [0.0, 1.0).

Each value is (x >> 11) * 2**-53 of one 64-bit draw x.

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
out : float or ndarray of floats
    Array of random floats of shape `size` (unless ``size=None``, in which
    case a single float is returned).
)";

}  // namespace

PRNGCORE_FORMULA_OF_FUNCTION(prngcore_random, Random, (), ())

PRNGCORE_SAMPLER_ROW(random) = fixed_row<Random>("random", kDoc, {.takes_dtype_and_out = true});
