// The table's `wald`: the inverse Gaussian law by Michael, Schucany and Haas (1976), from a
// standard normal then a uniform, three draws a value; the C functions prngcore_wald*.
#include "../internal/fill.h"

namespace {

using namespace prngcore::table;

// With y = z^2 and c = (mean / scale) y, the smaller root of the method's quadratic is
// mean g, g = 4 / (sqrt(c) + sqrt(c + 4))^2 in (0, 1]: the root without its cancellation,
// each factor bounded (no c^2, no mean^2).  It is taken when u <= mean / (mean + mean g),
// that is u (1 + g) <= 1; else the other root, mean^2 / (mean g) = mean / g.  c = inf (mean =
// inf) gives g = 0 and NaN; scale = inf gives c = 0, g = 1, and mean itself.
double wald_of(double z, double u, double mean, double scale)
{
    const double c = (mean / scale) * (z * z);
    const double h = 2.0 / (__builtin_sqrt(c) + __builtin_sqrt(c + 4.0)), g = h * h;
    return same_nan(u * (1.0 + g) <= 1.0 ? mean * g : mean / g);
}

// The draws in their order: a whole pair for the normal (prngcore_standard_normal, two), then
// the uniform (genrand64_real2, one).  Under the caller's Guard.
double wald_one(uint64_t *mt, int *mti, double mean, double scale)
{
    const double z = prngcore_standard_normal(mt, mti);
    return wald_of(z, genrand64_real2(mt, mti), mean, scale);
}

// The same values from given draws, three a value, under the caller's Guard.
void wald_of_draws(const uint64_t *draws, double mean, double scale, double *x, long n)
{
    for (long i = 0; i < n; ++i) {
        double z, u;
        bases::standard_normal_of(draws + 3 * i, &z, 1);
        bases::random_of(draws + 3 * i + 2, &u, 1);
        x[i] = wald_of(z, u, mean, scale);
    }
}

constexpr const char kDoc[] = R"(Draw samples from a Wald, or inverse Gaussian, distribution.

Michael, Schucany and Haas' (1976) method, three 64-bit draws a value: z
the standard normal of a whole Box-Muller pair (two draws, its cosine
half, as `standard_normal`'s single value), then u = (x >> 11) * 2**-53
of the third draw. With c = (mean / scale) * z**2 and
g = (2 / (sqrt(c) + sqrt(c + 4)))**2, the value is mean * g when
u * (1 + g) <= 1, else mean / g, each operation rounded to nearest.
scale = inf gives mean, mean = inf NaN, as NumPy's Generator.

Parameters
----------
mean : float or array_like of floats
    Distribution mean, must be > 0.
scale : float or array_like of floats
    Scale parameter, must be > 0.
size : int or tuple of ints, optional
    Output shape. If the given shape is, e.g., ``(m, n, k)``, then
    ``m * n * k`` samples are drawn. If size is ``None`` (default),
    a single value is returned if ``mean`` and ``scale`` are both scalars.
    Otherwise, ``np.broadcast(mean, scale).size`` samples are drawn.

Returns
-------
out : ndarray or scalar
    Drawn samples from the parameterized Wald distribution.
)";

consteval Sampler wald_row()
{
    Sampler s{};
    s.name = "wald";
    // Fixed draws but not a map of one base value a value (it needs z and u): no base and no
    // map, its broadcasts value by value through single, its fills split on threads.
    s.kind = Kind::fixed;
    s.result = Result::float64;
    s.takes_dtype_and_out = false;
    s.nparams = 2;
    s.params[0] = {"mean", 1.0, Constraint::positive, true};
    s.params[1] = {"scale", 1.0, Constraint::positive, true};
    s.single = [](uint64_t *mt, int *mti, const double *p) { return prngcore_wald(mt, mti, p[0], p[1]); };
    s.fill = [](uint64_t *mt, int *mti, const double *p, double *x, long n) {
        prngcore_wald_fill(mt, mti, p[0], p[1], x, n);
    };
    s.draws_num = 3;
    s.draws_den = 1;
    s.granule = 1;
    s.doc = kDoc;
    s.fill_at = [](int, uint64_t *mt, int *mti, const double *p, double *x, long n) {
        prngcore_wald_fill(mt, mti, p[0], p[1], x, n);  // scalar code alone: every level's values
    };
    s.pieces = 1;
    s.of = [](const uint64_t *draws, const double *p, double *x, long n) {
        prngcore_wald_of(draws, p[0], p[1], x, n);
    };
    return s;
}

}  // namespace

extern "C" double prngcore_wald(uint64_t *mt, int *mti, double mean, double scale)
{
    Guard nearest;
    return wald_one(mt, mti, mean, scale);
}

extern "C" void prngcore_wald_fill(uint64_t *mt, int *mti, double mean, double scale, double *x,
                                   long n)
{
    Guard nearest;
    for (long i = 0; i < n; ++i)
        x[i] = wald_one(mt, mti, mean, scale);
}

PRNGCORE_SAMPLER_ROW(wald) = wald_row();

extern "C" void prngcore_wald_of(const uint64_t *draws, double mean, double scale, double *x,
                                 long n)
{
    if (n <= 0)
        return;
    Guard nearest;
    wald_of_draws(draws, mean, scale, x, n);
}
