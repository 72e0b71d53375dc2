// The table's `geometric`: floor(log(1 - u) / log1p(-p)) + 1 over the base of `random`, one
// draw a value; the C functions prngcore_geometric*.
#include "../internal/fill.h"

#include <prngcore/samplers_discrete.h>

namespace {

using namespace prngcore::table;

// Trials to the first success, k >= 1, as NumPy's: P(K > k) = (1 - p)^k exactly for a uniform
// on (0, 1], whose 1 - u is exact.  p = 1 gives log1p(-1) = -inf and 1 for every u; 1 - p is
// exact from p = 1/2 up.  Values from 2^63 up (p tiny) are 2^63, NumPy's INT64_MAX as int64.
inline double geometric_of(double logu, double c)
{
    const double k = __builtin_floor(logu / c) + 1.0;
    return same_nan(k < 0x1p63 ? k : 0x1p63);
}

struct Geometric {
    static constexpr const Base &base = kRandomBase;
    static constexpr Param params[] = {{"p", 0.5, Constraint::open_probability, true}};
    static double value(double u, const double *p)
    {
        return geometric_of(prngcore_log(1.0 - u), prngcore_log1p(-p[0]));
    }
    static void block(int level, double *x, long n, const double *p)
    {
        const double c = prngcore_log1p(-p[0]);
        for (long i = 0; i < n; ++i)
            x[i] = 1.0 - x[i];
        prngcore_log_n_at(level, x, x, n);
        for (long i = 0; i < n; ++i)
            x[i] = geometric_of(x[i], c);
    }
};

constexpr const char kDoc[] = R"(Draw samples from the geometric distribution.

Each value is floor(log(1 - u) / log1p(-p)) + 1, u = (x >> 11) * 2**-53
of one 64-bit draw x (the value of `random`), log and log1p correctly
rounded, the division rounded to nearest: the number of trials to the
first success, P(k) = (1 - p)**(k - 1) * p. p = 1 gives 1; a value
from 2**63 up is 2**63 - 1, NumPy's int64 maximum.

Parameters
----------
p : float or array_like of floats
    The probability of success of an individual trial.
size : int or tuple of ints, optional
    Output shape.  If the given shape is, e.g., ``(m, n, k)``, then
    ``m * n * k`` samples are drawn.  If size is ``None`` (default),
    a single value is returned if ``p`` is a scalar.  Otherwise,
    ``np.array(p).size`` samples are drawn.

Returns
-------
out : ndarray or scalar
    Drawn samples from the parameterized geometric distribution.
)";

consteval Sampler geometric_row()
{
    Sampler s = fixed_row<Geometric>("geometric", kDoc);
    s.result = Result::int64;
    return s;
}

}  // namespace

PRNGCORE_FORMULA_C_FUNCTIONS(prngcore_geometric, Geometric, (double prob), (prob))

PRNGCORE_SAMPLER_ROW(geometric) = geometric_row();
