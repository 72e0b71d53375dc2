// The table's `standard_cauchy`: tan(pi w) or its reciprocal's, w = u - 1/2 + 2^-54 from the
// base of `random`, one draw a value; a base of its own, having no parameters.
#include "../internal/fill.h"

namespace {

using namespace prngcore::table;

// w = u - 1/2 + 2^-54 = (2k + 1 - 2^53) 2^-54 for u = k 2^-53: exact, never 0 nor +-1/2, and
// symmetric about 0.  |w| <= 1/4: tan(pi w), |tan| <= 1.  Beyond, 1 / tan(pi (1/2 - |w|)) with
// the sign of w, 1/2 - |w| exact: the tail from a small angle, accurate, never infinite
// (below 5.8e15); the angle pi w is never near pi/2, where tan would be ill-conditioned.
constexpr double kPi = 0x1.921fb54442d18p+1;
double centred(double u) { return (u - 0.5) + 0x1p-54; }
// Both arms computed, then chosen, so that the loops vectorise without branches (t is never 0).
double angle(double w)
{
    const double a = __builtin_fabs(w), near = kPi * w, far = kPi * (0.5 - a);
    return a <= 0.25 ? near : far;
}
double finish(double w, double t)
{
    const double r = 1.0 / t, far = w < 0 ? -r : r;
    return __builtin_fabs(w) <= 0.25 ? t : far;
}

// Out of line: clang would otherwise move its arithmetic past the rounding guard of single().
[[gnu::noinline]] double cauchy_one(uint64_t *mt, int *mti)
{
    const double w = centred(genrand64_real2(mt, mti));
    return finish(w, prngcore_tan(angle(w)));
}

void cauchy_at(int level, uint64_t *mt, int *mti, double *x, long n)
{
    double t[kBlock];
    for (long done = 0; done < n; done += kBlock) {
        const long m = std::min(kBlock, n - done);
        double *y = x + done;
        kRandomBase.fill_at(level, mt, mti, y, m);
        for (long i = 0; i < m; ++i) {
            y[i] = centred(y[i]);
            t[i] = angle(y[i]);
        }
        prngcore_tan_n_at(level, t, t, m);
        for (long i = 0; i < m; ++i)
            y[i] = finish(y[i], t[i]);
    }
}

// The values from given draws, as the fill makes them from the state's next draws.
void cauchy_of(const uint64_t *draws, double *x, long n)
{
    bases::random_of(draws, x, n);
    for (long i = 0; i < n; ++i) {
        const double w = centred(x[i]);
        x[i] = finish(w, prngcore_tan(angle(w)));
    }
}

constexpr Base kStandardCauchyBase{cauchy_at, cauchy_one, 1, 1, 1, cauchy_of};

struct StandardCauchy {
    static constexpr const Base &base = kStandardCauchyBase;
};

constexpr const char kDoc[] = R"(Draw samples from a standard Cauchy distribution with mode = 0.

Also known as the Lorentz distribution. From u = (x >> 11) * 2**-53 of one
64-bit draw x: w = u - 1/2 + 2**-54 (exact), the value tan(pi * w) for
|w| <= 1/4, else 1 / tan(pi * (1/2 - |w|)) with the sign of w, the tangent
correctly rounded, each operation rounded to nearest. Every value is
finite and nonzero, of magnitude 1.7e-16 to 5.8e15, symmetric about 0.

Parameters
----------
size : int or tuple of ints, optional
    Output shape. If the given shape is, e.g., ``(m, n, k)``, then
    ``m * n * k`` samples are drawn. Default is None, in which case a
    single value is returned.

Returns
-------
samples : ndarray or scalar
    The drawn samples.
)";

}  // namespace

// No parameters, so not PRNGCORE_FORMULA_C_FUNCTIONS (it would make empty arrays).
extern "C" double prngcore_standard_cauchy(uint64_t *mt, int *mti)
{
    return single<StandardCauchy>(mt, mti, nullptr);
}

extern "C" void prngcore_standard_cauchy_fill(uint64_t *mt, int *mti, double *x, long n)
{
    fill<StandardCauchy>(mt, mti, nullptr, x, n);
}

extern "C" void prngcore_standard_cauchy_of(const uint64_t *draws, double *x, long n)
{
    of<StandardCauchy>(draws, nullptr, x, n);
}

PRNGCORE_SAMPLER_ROW(standard_cauchy) = fixed_row<StandardCauchy>("standard_cauchy", kDoc);
