"""The samplers' C interface gives exactly varnel's values and final states:
what a C or C++ program draws from a state, Python draws from the same."""

import math

import numpy as np
import pytest

import varnel
from state_tools import core, counter, counter_ptr, doubles, poisson_of, words

SEEDS = [0, 5489, 2**64 - 1]
# Both methods and the boundary between them, and degenerate means.
MEANS = [0.0, -1.0, 5e-324, 3.5, 4.6, math.nextafter(12.0, 0.0), 12.0, 40.0, 1e6, math.nan,
         math.inf]
LENGTHS = [0, 1, 311, 312, 1000]


def started(seed, skip):
    """A state array seeded with seed, `skip` draws in, so that calls start
    at different counters."""
    mt = varnel.init(seed)
    varnel.uniform(mt, skip)
    return mt


def same_values(a, b):
    return np.array_equal(a, b, equal_nan=True)


@pytest.mark.parametrize("seed", SEEDS)
@pytest.mark.parametrize("n", LENGTHS)
def test_normal_pairs_equal_varnel_normal(seed, n):
    mt = started(seed, n % 313)
    ref = mt.copy()
    x, y = varnel.normal(mt, n)
    cx, cy = np.empty(n), np.empty(n)
    core.prngcore_normal_pairs(words(ref), counter_ptr(ref), doubles(cx), doubles(cy), n)
    assert same_values(x, cx) and same_values(y, cy)
    assert np.array_equal(mt, ref)


@pytest.mark.parametrize("seed", SEEDS)
@pytest.mark.parametrize("mean", MEANS)
def test_poisson_fill_and_single_deviates_equal_varnel_poisson(seed, mean):
    for n in LENGTHS:
        mt = started(seed, n % 313)
        fill, single = mt.copy(), mt.copy()
        x = poisson_of(mt, mean, n)
        cx = np.empty(n)
        core.prngcore_poisson_fill(words(fill), counter_ptr(fill), mean, doubles(cx), n)
        assert same_values(x, cx), n
        assert np.array_equal(mt, fill), n
        one = [core.prngcore_poisson(words(single), counter_ptr(single), mean) for _ in range(n)]
        assert same_values(x, np.array(one)), n
        assert counter(single) == counter(mt) and np.array_equal(single[:312], mt[:312]), n


def test_lngamma_is_the_exported_gammln():
    for v in [1.0, 1.5, 13.0, 41.0, 1e6 + 1, 2.0**31, math.nan]:
        assert math.isnan(v) or core.prngcore_lngamma(v) == core.gammln(v)


@pytest.mark.parametrize("x", [5e-324, 1e-310, 2.0**-1022, math.nextafter(2.0**-1017, 0.0),
                               2.0**-1017, 1e-300, 1e-20])
def test_lngamma_at_tiny_arguments_is_finite_and_right(x):
    # ln Gamma(x) = -ln x - gamma x + O(x^2): -ln x to far below 1e-10 here.
    assert core.prngcore_lngamma(x) == pytest.approx(math.lgamma(x), rel=1e-10)


@pytest.mark.parametrize("x, expected", [(math.inf, math.inf), (0.0, math.inf), (-0.0, math.inf)])
def test_lngamma_at_its_poles_and_infinity(x, expected):
    assert core.prngcore_lngamma(x) == expected
