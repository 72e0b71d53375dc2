// The table's `vonmises`: Best and Fisher's (1979) rejection for the von Mises law on the
// circle, a wrapped normal above kappa = 1e6, uniform below 1e-8; the C functions prngcore_vonmises*.
#include "../internal/draw_source.h"
#include "../internal/fill.h"

namespace {

using namespace prngcore::table;

constexpr double kPi = 0x1.921fb54442d18p+1;  // pi rounded; 2 kPi is exact
constexpr double kTwoPi = 2.0 * kPi;

// y into [-kPi, kPi): y minus the multiple of 2 kPi that the exact remainder removes (binary
// long division by 2 kPi 2^j, each subtraction exact by Sterbenz's lemma), then at most one
// more 2 kPi, exact too.  Finite y only.
double wrapped(double y)
{
    double r = __builtin_fabs(y);
    if (r >= kTwoPi) {
        double t = kTwoPi;
        while (t <= 0.5 * r)
            t *= 2.0;
        for (;;) {  // r < 2 t throughout
            if (r >= t)
                r -= t;
            if (t == kTwoPi)
                break;
            t *= 0.5;
        }
    }
    r = y < 0 ? -r : r;
    if (r >= kPi)
        r -= kTwoPi;
    else if (r < -kPi)
        r += kTwoPi;
    return r;
}

// One value from `source` (draw_source.h) under the caller's Guard; the draws in their order
// are stated in kDoc.
template <class Source>
double vonmises_one(Source source, double mu, double kappa)
{
    if (mu != mu || kappa != kappa || mu - mu != 0.0)
        return __builtin_nan("");  // NaN or infinite mu, NaN kappa: no draws
    if (kappa < 1e-8)
        return kPi * (2.0 * source.real2() - 1.0);
    const double m = wrapped(mu);
    if (kappa > 1e6)
        return wrapped(m + source.standard_normal() / __builtin_sqrt(kappa));
    // rho = (tau - sqrt(2 tau)) / (2 kappa) without its cancellation: 2 kappa / (tau + sqrt(2 tau)).
    const double tau = 1.0 + __builtin_sqrt(1.0 + 4.0 * kappa * kappa);
    const double rho = 2.0 * kappa / (tau + __builtin_sqrt(2.0 * tau));
    const double s = (1.0 + rho * rho) / (2.0 * rho);
    double f;
    for (;;) {
        const double z = prngcore_cos(kPi * source.real2());
        const double u = source.real2();
        f = (1.0 + s * z) / (s + z);
        const double c = kappa * (s - f);
        if (c * (2.0 - c) - u > 0.0 || prngcore_log(c / u) + 1.0 - c >= 0.0)
            break;
    }
    f = f > 1.0 ? 1.0 : f < -1.0 ? -1.0 : f;  // rounding may leave [-1, 1] by an ulp
    const double theta = prngcore_acos(f);
    return wrapped(m + (source.real2() < 0.5 ? -theta : theta));
}

constexpr const char kDoc[] = R"(Draw samples from a von Mises distribution.

Samples are drawn from a von Mises distribution with specified mode
(mu) and concentration (kappa), on the interval [-pi, pi). Each u below
is (x >> 11) * 2**-53 of one 64-bit draw x, cos, log and acos correctly
rounded, each operation rounded to nearest, P = 2 * pi rounded. NaN mu
or kappa, or infinite mu, give NaN without drawing. kappa < 1e-8:
pi * (2u - 1), one draw (uniform; mu plays no part). Otherwise with m
the exact remainder of mu by P in [-pi, pi): kappa > 1e6 (so inf too):
m + z / sqrt(kappa), z the normal of a whole Box-Muller pair (two draws),
wrapped. Else Best and Fisher's (1979) method: rho = 2 kappa / (tau +
sqrt(2 tau)), tau = 1 + sqrt(1 + 4 kappa**2), s = (1 + rho**2) / (2 rho);
candidates of two draws u1, u2: z = cos(pi u1), f = (s z + 1) / (s + z),
c = kappa (s - f), accepted if c (2 - c) > u2 or log(c / u2) + 1 - c >= 0;
then one draw u3: m - acos(f) for u3 < 1/2, else m + acos(f), wrapped
(the exact remainder by P) into [-pi, pi).

Parameters
----------
mu : float or array_like of floats
    Mode ("center") of the distribution.
kappa : float or array_like of floats
    Concentration of the distribution, has to be >=0.
size : int or tuple of ints, optional
    Output shape. If the given shape is, e.g., ``(m, n, k)``, then
    ``m * n * k`` samples are drawn. If size is ``None`` (default),
    a single value is returned if ``mu`` and ``kappa`` are both scalars.
    Otherwise, ``np.broadcast(mu, kappa).size`` samples are drawn.

Returns
-------
out : ndarray or scalar
    Drawn samples from the parameterized von Mises distribution.
)";

consteval Sampler vonmises_row()
{
    Sampler s{};
    s.name = "vonmises";
    s.kind = Kind::per_value;
    s.result = Result::float64;
    s.takes_dtype_and_out = false;
    s.nparams = 2;
    s.params[0] = {"mu", 0.0, Constraint::any, true};
    s.params[1] = {"kappa", 1.0, Constraint::non_negative, true};
    s.single = [](uint64_t *mt, int *mti, const double *p) { return prngcore_vonmises(mt, mti, p[0], p[1]); };
    s.fill = [](uint64_t *mt, int *mti, const double *p, double *x, long n) {
        prngcore_vonmises_fill(mt, mti, p[0], p[1], x, n);
    };
    s.draws_num = 0;
    s.draws_den = 1;
    s.granule = 1;
    s.doc = kDoc;
    s.fill_at = [](int, uint64_t *mt, int *mti, const double *p, double *x, long n) {
        prngcore_vonmises_fill(mt, mti, p[0], p[1], x, n);  // scalar code alone: every level's values
    };
    s.pieces = 1;
    return s;
}

}  // namespace

extern "C" double prngcore_vonmises(uint64_t *mt, int *mti, double mu, double kappa)
{
    Guard nearest;
    return vonmises_one(StateSource{mt, mti}, mu, kappa);
}

extern "C" double prngcore_vonmises_from(double mu, double kappa, uint64_t (*next)(void *),
                                         void *context)
{
    Guard nearest;
    return vonmises_one(CallbackSource{next, context}, mu, kappa);
}

extern "C" void prngcore_vonmises_fill(uint64_t *mt, int *mti, double mu, double kappa, double *x,
                                       long n)
{
    Guard nearest;
    for (long i = 0; i < n; ++i)
        x[i] = vonmises_one(StateSource{mt, mti}, mu, kappa);
}

PRNGCORE_SAMPLER_ROW(vonmises) = vonmises_row();
