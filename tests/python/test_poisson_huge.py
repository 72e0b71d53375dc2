"""Seeded goodness-of-fit tests of Poisson deviates (varnel.poisson, the fill on the best
level) from a mean of 2^40 up, where the acceptance exponent is computed by the deviance: the
sample variance over the mean, and a chi-square over bins of about equal probability against
the distribution function computed with MPFR through gmpy2.

The seeds are fixed, so a result never changes between runs; each check would fail a correct
sampler with a probability below 10^-6 for a seed picked at random, and refuses a sample whose
spread is 1 % too wide.  From 2^1023 up, where 2 mean overflows, the deviates are checked
against the mean itself, which is what a Poisson deviate rounded to a double is there."""

from statistics import NormalDist

import gmpy2
import numpy as np
import pytest

import varnel
import varnel_streams

pytestmark = pytest.mark.stats

N = 1_000_000
BINS = 64
ALPHA = 1e-6
# The sample variance's standard deviation over the mean is sqrt((2 m^2 + m) / N) / m,
# sqrt(2 / N) to within 10^-12 here: a false alarm below 2e-9 at 6 of them.
SIGMAS = 6.0

CONTEXT = gmpy2.context(precision=300)


def poisson_cdf(k, m):
    """P(X <= k) for X Poisson of mean m, the regularized upper incomplete gamma Q(k + 1, m), by
    Temme's uniform expansion with its first two coefficients: with lam = m / a, a = k + 1 and
    eta^2 / 2 = lam - 1 - log lam (eta of lam - 1's sign),
      Q = erfc(eta sqrt(a / 2)) / 2 + e^(-a eta^2 / 2) / sqrt(2 pi a) (c0 + c1 / a),
      c0 = 1 / (lam - 1) - 1 / eta,
      c1 = 1 / eta^3 - 1 / (lam - 1)^3 - 1 / (lam - 1)^2 - 1 / (12 (lam - 1)),
    (-1/3 and -1/540 at lam = 1).  The terms left out are O(a^-2) of the second, about
    10^-30 from 2^40 up; 300 bits absorb the cancellation in c0 and c1 near lam = 1."""
    with gmpy2.context(CONTEXT):
        a = gmpy2.mpfr(k) + 1
        lam = gmpy2.mpfr(m) / a
        lm1 = lam - 1
        if lm1 == 0:
            eta, c0, c1 = gmpy2.mpfr(0), gmpy2.mpfr(-1) / 3, gmpy2.mpfr(-1) / 540
        else:
            eta = gmpy2.sqrt(2 * (lm1 - gmpy2.log(lam)))
            eta = eta if lm1 > 0 else -eta
            c0 = 1 / lm1 - 1 / eta
            c1 = 1 / eta ** 3 - 1 / lm1 ** 3 - 1 / lm1 ** 2 - 1 / (12 * lm1)
        tail = gmpy2.exp(-a * eta * eta / 2) / gmpy2.sqrt(2 * gmpy2.const_pi() * a)
        return gmpy2.erfc(eta * gmpy2.sqrt(a / 2)) / 2 + tail * (c0 + c1 / a)


@pytest.mark.parametrize("m, k", [(1e4, 9700), (1e4, 9999), (1e4, 10000), (1e4, 10250),
                                  (40000.5, 39950), (40000.5, 40400)])
def test_the_reference_is_mpfrs_incomplete_gamma_where_that_is_cheap(m, k):
    # The expansion's error shrinks as a^-2.5: 2e-13 at 10^4, 10^-30 from 2^40 up.
    with gmpy2.context(CONTEXT):
        a = gmpy2.mpfr(k + 1)
        exact = gmpy2.gamma_inc(a, gmpy2.mpfr(m)) / gmpy2.gamma(a)
    assert abs(float(poisson_cdf(k, m) - exact)) < 3e-13 * (m / 1e4) ** -2.5


def chi_square_p(x, m):
    """The chi-square p-value of the sample over BINS bins of about equal probability, their
    edges whole numbers near the normal's quantiles.  From 2^53 up a deviate stands for the
    whole numbers that round to it (16 at 10^17): a bin's probability moves by under 10^-8,
    four orders of magnitude below what N deviates resolve."""
    quantiles = [NormalDist().inv_cdf(i / BINS) for i in range(1, BINS)]
    edges = np.array([np.floor(m + q * np.sqrt(m)) for q in quantiles])
    below = [poisson_cdf(int(e) - 1, m) for e in edges]
    p = np.diff([0.0] + [float(b) for b in below] + [1.0])
    observed = np.bincount(np.searchsorted(edges, x, side="right"), minlength=BINS)
    chi2 = float(np.sum((observed - N * p) ** 2 / (N * p)))
    df = BINS - 1
    if chi2 > 20 * df:
        # Far in the tail (p below 10^-200), where MPFR's incomplete gamma is slow.
        return 0.0
    with gmpy2.context(CONTEXT):
        return float(gmpy2.gamma_inc(gmpy2.mpfr(df) / 2, gmpy2.mpfr(chi2) / 2) /
                     gmpy2.gamma(gmpy2.mpfr(df) / 2))


def variance_over_mean(x, m):
    # x - m is exact (Sterbenz's lemma), and the mean is the distribution's.
    return float(np.mean((x - m) ** 2) / m)


MEANS = [2.0 ** 40, 3e13, 1e14, 1e15, 1e16, 2.0 ** 53, 1e17]


@pytest.mark.parametrize("m", MEANS, ids=lambda m: f"{m:.4g}")
def test_poisson_from_2_40_up_has_the_variance_and_distribution_of_its_mean(m):
    x = varnel.poisson(varnel.init(int(m) % 1_000_003), m, N)
    assert np.all(x == np.floor(x))
    assert abs(float(np.mean(x - m))) < SIGMAS * np.sqrt(m / N)
    band = SIGMAS * np.sqrt(2.0 / N)
    assert abs(variance_over_mean(x, m) - 1.0) < band
    assert chi_square_p(x, m) > ALPHA
    wide = np.floor(m + 1.01 * (x - m))
    assert abs(variance_over_mean(wide, m) - 1.0) > band
    assert chi_square_p(wide, m) < ALPHA


# Just below 2^1023, and from there up to the largest double.  The doubles there are 2^970 or
# 2^971 apart, the deviation of a Poisson deviate about 2^512: rounded to a double it is the mean
# (with a probability that differs from 1 by far less than 10^-300), so every deviate must be the
# mean, each taking the draws of its candidates as the deviate one at a time does.
HUGE_MEANS = [np.nextafter(2.0 ** 1023, 0.0), 2.0 ** 1023, 1.5 * 2.0 ** 1023,
              np.finfo(np.float64).max]


@pytest.mark.parametrize("m", HUGE_MEANS, ids=lambda m: m.hex())
def test_poisson_from_2_1023_up_is_the_mean_with_the_draws_of_single_deviates(m):
    n = 3000
    seed = varnel.init(2026)
    whole, into, single = seed.copy(), seed.copy(), seed.copy()
    x = varnel.poisson(whole, m, n)
    y = varnel_streams.poisson_into(into, m, np.empty(n))
    z = np.concatenate([varnel.poisson(single, m, 1) for _ in range(n)])
    assert np.all(np.isfinite(x))
    assert np.array_equal(x, np.full(n, m))
    assert np.array_equal(y, x) and np.array_equal(z, x)
    assert np.array_equal(into, whole) and np.array_equal(single, whole)
    # Two draws a candidate, none below 0; a candidate, of exponent 0, is refused where its draw
    # exceeds 0.9 (1 + y^2), y Cauchy: (2 atan(1/3) - 0.6) / pi, 1.4 % of them.
    walked = seed.copy()
    varnel_streams.advance(walked, 2 * n)
    extra = 0
    while not np.array_equal(walked, whole) and extra < n:
        varnel_streams.advance(walked, 1)
        extra += 1
    assert extra % 2 == 0 and 0 < extra < 0.05 * 2 * n
