"""Seeded goodness-of-fit tests of the three samplers.

Each test has a false-alarm rate of ALPHA for a seed picked at random; the
seeds are fixed, so a result never changes between runs.  Each test also
shows that it has teeth: the same check refuses a sample that is plainly
wrong (slightly skewed, scaled or shifted)."""

import numpy as np
import pytest
from scipy import stats

import varnel

pytestmark = pytest.mark.stats

ALPHA = 1e-3


def uniform_p(x):
    return stats.kstest(x, "uniform").pvalue


def normal_p(x):
    return stats.kstest(x, "norm").pvalue


def poisson_p(x, mu):
    """Chi-square p-value of a Poisson sample, with tail bins lumped so that
    every bin expects at least 5 counts."""
    n = len(x)
    lo = int(stats.poisson.ppf(5.0 / n, mu))
    hi = int(stats.poisson.isf(5.0 / n, mu))
    edges = np.arange(lo, hi + 1)
    expected = np.diff(np.concatenate([[0.0], stats.poisson.cdf(edges, mu)]))
    expected[-1] += stats.poisson.sf(hi, mu)
    observed = np.array([np.sum(x <= lo)] + [np.sum(x == k) for k in edges[1:-1]] +
                        [np.sum(x >= hi)], dtype=float)
    return stats.chisquare(observed, expected * n).pvalue


def test_uniform_is_uniform_on_the_unit_interval():
    x = varnel.uniform(varnel.init(20261222), 1_000_000)
    assert x.min() >= 0.0 and x.max() <= 1.0
    assert abs(x.mean() - 0.5) < 5 * np.sqrt(1 / 12 / len(x))
    assert abs(x.var() - 1 / 12) < 5 * np.sqrt(1 / 180 / len(x))
    assert uniform_p(x) > ALPHA
    assert uniform_p(x ** 1.01) < ALPHA


def test_normal_gives_two_independent_standard_normal_series():
    x, y = varnel.normal(varnel.init(1914), 500_000)
    n = len(x)
    for s in (x, y):
        assert abs(s.mean()) < 5 / np.sqrt(n)
        assert abs(s.var() - 1) < 5 * np.sqrt(2 / n)
        assert normal_p(s) > ALPHA
        assert normal_p(1.02 * s) < ALPHA
    assert abs(np.corrcoef(x, y)[0, 1]) < 5 / np.sqrt(n)


@pytest.mark.parametrize("mu", [0.5, 3.5, 11.9, 12.0, 40.0, 1000.0])
def test_poisson_fits_its_distribution_on_both_sides_of_12(mu):
    n = 200_000
    x = varnel.poisson(varnel.init(int(mu * 1000)), mu, n)
    assert np.all(x == np.floor(x)) and x.min() >= 0
    assert abs(x.mean() - mu) < 5 * np.sqrt(mu / n)
    assert abs(x.var() - mu) < 5 * np.sqrt((mu + 2 * mu * mu) / n)
    assert poisson_p(x, mu) > ALPHA
    shifted = varnel.poisson(varnel.init(7), 1.03 * mu, n)
    assert poisson_p(shifted, mu) < ALPHA
