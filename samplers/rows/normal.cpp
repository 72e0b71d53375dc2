// The table's `normal`: loc + scale z over the base of `standard_normal`.
#include "../internal/fill.h"

namespace {

using namespace prngcore::table;

struct Normal {
    static constexpr const Base &base = kStandardNormalBase;
    static constexpr Param params[] = {{"loc", 0.0, Constraint::any},
                                       {"scale", 1.0, Constraint::non_negative}};
    // In double for the table; in long double too, for normal_distribution<long double>.
    template <class T>
    static T value(T z, const T *p)
    {
        return same_nan(p[0] + p[1] * z);  // inf - inf: +qNaN on every processor
    }
};

constexpr const char kDoc[] = R"(Draw random samples from a normal (Gaussian) distribution.

Each value is loc + scale * z, z the standard normal values of
`standard_normal` (the same draws), each operation rounded to nearest.

Parameters
----------
loc : float or array_like of floats
    Mean ("centre") of the distribution.
scale : float or array_like of floats
    Standard deviation (spread or "width") of the distribution. Must be
    non-negative.
size : int or tuple of ints, optional
    Output shape. If the given shape is, e.g., ``(m, n, k)``, then
    ``m * n * k`` samples are drawn. If size is ``None`` (default),
    a single value is returned if ``loc`` and ``scale`` are both scalars.
    Otherwise, ``np.broadcast(loc, scale).size`` samples are drawn.

Returns
-------
out : ndarray or scalar
    Drawn samples from the parameterized normal distribution.
)";

}  // namespace

PRNGCORE_FORMULA_C_FUNCTIONS(prngcore_normal, Normal, (double loc, double scale), (loc, scale))

// The same formula in long double over the standard normals of the same draws, a block at a
// time (an even count, so that each block starts a pair).
extern "C" void prngcore_normal_of_long_double(const uint64_t *draws, long double loc,
                                               long double scale, long double *x, long n)
{
    Guard nearest;
    const long double p[] = {loc, scale};
    double z[kBlock];
    for (long done = 0; done < n;) {
        const long m = std::min(kBlock, n - done);
        Normal::base.of(draws + done, z, m);
        for (long i = 0; i < m; ++i)
            x[done + i] = Normal::value<long double>(z[i], p);
        done += m;
    }
}

PRNGCORE_SAMPLER_ROW(normal) = fixed_row<Normal>("normal", kDoc);
