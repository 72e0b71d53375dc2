// The table's `negative_binomial`: Poisson of a gamma, a block of values at a time: the block's
// gammas by prngcore_standard_gamma's fill, then a Poisson deviate of each mean (inversion,
// Hormann's PTRS, or prngcore_poisson's for huge means); the C functions prngcore_negative_binomial*.
#include "../internal/binomial.h"
#include "../internal/fill.h"

#include <prngcore/samplers_discrete.h>

#include <algorithm>

namespace {

using namespace prngcore::table;

using prngcore_samplers::binomial::stirling_tail;
using prngcore_samplers::binomial::unit;

// ln(lam^k e^-lam / k!) from Stirling's series with its tail fc (binomial.h), each term bounded:
// -(k + 1/2) log1p((k + 1 - lam) / lam) + (k + 1 - lam) - ln(lam) / 2 - ln(2 pi) / 2 - fc(k).
double log_poisson(double k, double lam, double loglam)
{
    const double d = k + 1.0 - lam;
    return (-(k + 0.5) * prngcore_log1p(d / lam) + d) - 0.5 * loglam - 0.91893853320467274 -
           stirling_tail(k);
}

// Draws taken ahead into buf[0, len) (never more than the values still to come take), handed out
// in order, then the state's own: the stream order.
struct Queued {
    const uint64_t *buf;
    long pos, len;
    uint64_t *mt;
    int *mti;
    uint64_t operator()() { return pos < len ? buf[pos++] : genrand64_int64(mt, mti); }
};

// Means from this up go to prngcore_poisson; below kInversionBelow, inversion.
constexpr double kHugeMean = 0x1p40, kInversionBelow = 10.0;

// The least draws a Poisson deviate of mean lam takes here (below kHugeMean): none at 0, one by
// inversion, two by PTRS.
inline long least_draws(double lam) { return lam == 0.0 ? 0 : lam < kInversionBelow ? 1 : 2; }

// A Poisson deviate of mean 0 <= lam < 2^40 (f0 = exp(-lam) where lam < 10) from 64-bit draws
// next(), u = (x >> 11) 2^-53: lam = 0 gives 0 without drawing; below 10, inversion (one draw
// u, the least k with u < C_k = f_0 + ... + f_k summed in order, f_k = f_(k-1) (lam / k); a new
// draw should the C_k run out); from 10 up Hormann's (1993) PTRS, two draws a candidate, its
// test with log_poisson.
template <class Next>
double poisson_of_mean(double lam, double f0, Next &next)
{
    if (lam == 0.0)
        return 0.0;
    if (lam < kInversionBelow) {
        for (;;) {
            const double u = unit(next());
            double c = 0.0, f = f0, k = 0.0;
            for (;;) {
                c += f;
                if (u < c)
                    return k;
                k += 1.0;
                f = f * (lam / k);
                if (f == 0.0)
                    break;
            }
        }
    }
    const double slam = __builtin_sqrt(lam);
    const double b = 0.931 + 2.53 * slam, a = -0.059 + 0.02483 * b;
    const double inv_alpha = 1.1239 + 1.1328 / (b - 3.4), vr = 0.9277 - 3.6224 / (b - 2.0);
    double loglam = 0.0;
    bool has_log = false;
    for (;;) {
        const double u = unit(next()) - 0.5;
        const double v = unit(next());
        const double us = 0.5 - __builtin_fabs(u);
        const double k = __builtin_floor((2.0 * a / us + b) * u + lam + 0.43);
        if (us >= 0.07 && v <= vr)
            return k;
        if (!(k >= 0.0) || (us < 0.013 && v > us))
            continue;
        if (!has_log) {
            loglam = prngcore_log(lam);
            has_log = true;
        }
        if (prngcore_log(v * inv_alpha / (a / (us * us) + b)) <= log_poisson(k, lam, loglam))
            return k;
    }
}

// The values come a block of kBlock at a time: the block's gammas g_i of shape n (the draws of
// prngcore_standard_gamma_fill), then for each in turn a Poisson deviate of mean
// lam_i = g_i ((1 - p) / p).  Every mean is taken (prngcore_poisson's from 2^40 up, the mean
// itself from 2^1023), so none overflows; a deviate beyond 2^63 is NumPy's int64 maximum in the
// layer.  p = 1 gives lam = 0 and 0 (the gammas' draws taken).  A NaN or refused parameter gives
// NaN without drawing.  A single value is a fill of one; a fill cut into pieces of multiples of
// kBlock equals the whole.
constexpr long kBlock = 256;

void negative_binomial_fill_at(int level, uint64_t *mt, int *mti, double n, double p, double *x,
                               long count)
{
    if (count <= 0)
        return;
    if (!(n > 0.0) || !(p > 0.0 && p <= 1.0)) {
        std::fill(x, x + count, __builtin_nan(""));
        return;
    }
    const double q = (1.0 - p) / p;
    double lam[kBlock], f0[kBlock];
    uint64_t buf[2 * kBlock];
    for (long done = 0; done < count;) {
        const long m = std::min(kBlock, count - done);
        double *g = x + done;
        prngcore_standard_gamma_fill_at(level, mt, mti, n, g, m);
        for (long i = 0; i < m; ++i) {
            lam[i] = g[i] * q;
            f0[i] = lam[i] < kInversionBelow ? -lam[i] : 0.0;
        }
        prngcore_exp_n_at(level, f0, f0, m);
        // Runs of means below 2^40, their least draws taken ahead, each up to a huge mean (whose
        // deviate draws from the state when the run's draws are all used).
        for (long i = 0; i < m;) {
            long ahead = 0, j = i;
            for (; j < m && lam[j] < kHugeMean; ++j)
                ahead += least_draws(lam[j]);
            genrand64_int64n(mt, mti, buf, ahead);
            Queued next{buf, 0, ahead, mt, mti};
            for (; i < j; ++i)
                g[i] = poisson_of_mean(lam[i], f0[i], next);
            if (j < m) {
                // NaN (0 inf or inf 0, for the C functions alone: the layer refuses them): NaN
                // without drawing.
                g[j] = lam[j] == lam[j] ? prngcore_poisson(mt, mti, lam[j]) : __builtin_nan("");
                i = j + 1;
            }
        }
        done += m;
    }
}

struct StateDraws {
    uint64_t *mt;
    int *mti;
    uint64_t operator()() { return genrand64_int64(mt, mti); }
};

// A fill of one without the block's setup: the gamma's single value (the same value, draws and
// state as its fill of one), then its deviate from the state's draws one by one.
double negative_binomial_one(uint64_t *mt, int *mti, double n, double p)
{
    if (!(n > 0.0) || !(p > 0.0 && p <= 1.0))
        return __builtin_nan("");
    const double lam = prngcore_standard_gamma(mt, mti, n) * ((1.0 - p) / p);
    if (!(lam < kHugeMean))
        return lam == lam ? prngcore_poisson(mt, mti, lam) : __builtin_nan("");
    StateDraws next{mt, mti};
    return poisson_of_mean(lam, lam < kInversionBelow ? prngcore_exp(-lam) : 0.0, next);
}

constexpr const char kDoc[] = R"(Draw samples from a negative binomial distribution.

A gamma-Poisson mixture, 256 values at a time (the last block of a
call shorter): first the block's gammas g, the values of
`standard_gamma(n, size=m)` (its draws), then for each in turn a
Poisson deviate of mean lam = g * ((1 - p) / p), from 64-bit draws x,
u = (x >> 11) * 2**-53: lam = 0 gives 0 without drawing; below 10,
inversion (one draw u, the least k with u < C_k, C_k = f_0 + ... + f_k
summed in order, f_0 = exp(-lam), f_k = f_(k-1) * (lam / k); a new draw
should the C_k run out); from 10 below 2**40, Hormann's (1993) PTRS
(two draws a candidate; its test with ln(lam**k e**-lam / k!) from
Stirling's series, each term bounded, the tail as binomial's); from
2**40 up, the value of `poisson(lam)` (its draws; from 2**1023 up the
mean itself). So one value (size=None) is a gamma then its Poisson
deviate, and a call cut into calls of multiples of 256 values gives the
same values. Each operation rounded to nearest, log, log1p and exp
correctly rounded; a deviate from 2**63 up is NumPy's int64 maximum.
p = 1 gives 0.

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
    s.fill_at = [](int level, uint64_t *mt, int *mti, const double *p, double *x, long n) {
        Guard nearest;
        negative_binomial_fill_at(level, mt, mti, p[0], p[1], x, n);  // every level's values
    };
    s.pieces = kBlock;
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
    negative_binomial_fill_at(prngcore::detail::kBestLevel, mt, mti, n, p, x, count);
}

PRNGCORE_SAMPLER_ROW(negative_binomial) = negative_binomial_row();
