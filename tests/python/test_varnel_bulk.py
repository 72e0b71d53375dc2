"""The fast samplers against their one-at-a-time definitions, from every
kind of counter position: the same values and the same final state."""

import math

import numpy as np
import pytest

import exact_reference as exact
import varnel
from state_tools import WORDS, core, counter_ptr, doubles, poisson_of, words

COUNTERS = [0, 1, 155, 311, 312, 313, 400]
LENGTHS = [0, 1, 2, 311, 312, 313, 624, 625, 1000]
TWO_PI = 6.283185307179586


def state_at(counter):
    """A state array whose counter is `counter`, with regenerated words
    (garbage words for 313, which must be ignored)."""
    if counter == 313:
        mt = np.full(313, 0xDEADBEEF, np.uint64)
    else:
        mt = varnel.init(77)
        varnel.uniform(mt, WORDS + 1)
    mt[WORDS] = counter
    return mt


def singles(mt, n):
    return [core.genrand64_real1(words(mt), counter_ptr(mt)) for _ in range(n)]


@pytest.mark.parametrize("counter", COUNTERS)
def test_uniform_equals_single_draws(counter):
    for n in LENGTHS:
        mt, ref = state_at(counter), state_at(counter)
        assert varnel.uniform(mt, n).tolist() == singles(ref, n)
        assert np.array_equal(mt, ref), n


@pytest.mark.parametrize("counter", COUNTERS)
def test_normal_equals_box_muller_of_single_draws(counter):
    for n in LENGTHS:
        mt, ref = state_at(counter), state_at(counter)
        x, y = varnel.normal(mt, n)
        draws = singles(ref, 2 * n)
        for i in range(n):
            r = math.sqrt(-2.0 * exact.log(draws[2 * i])) if draws[2 * i] > 0 else math.inf
            angle = TWO_PI * draws[2 * i + 1]
            assert x[i] == r * exact.cos(angle) and y[i] == r * exact.sin(angle), (n, i)
        assert np.array_equal(mt, ref), n


MEANS = [math.nan, math.inf, -math.inf, 0.0, -0.0, -1.0, 5e-324, 0.5, 3.5, 4.4, 4.6, 8.0,
         math.nextafter(12.0, 0.0), 12.0, 40.0, 1e6]


@pytest.mark.parametrize("mu", MEANS, ids=repr)
@pytest.mark.parametrize("counter", [0, 155, 311, 312, 313])
def test_poisson_series_equals_single_deviates(mu, counter):
    for n in [1, 2, 200, 1500]:
        mt, ref = state_at(counter), state_at(counter)
        got = poisson_of(mt, mu, n)
        want = np.array([core.poisson(words(ref), counter_ptr(ref), mu) for _ in range(n)])
        np.testing.assert_array_equal(got, want)
        assert np.array_equal(mt, ref), n


def test_exported_fills_equal_the_methods():
    n = 700
    mt, ref = state_at(5), state_at(5)
    out = np.empty(n)
    core.uniformn(words(ref), counter_ptr(ref), doubles(out), n)
    np.testing.assert_array_equal(varnel.uniform(mt, n), out)
    ox, oy = np.empty(n), np.empty(n)
    core.normaln(words(ref), counter_ptr(ref), doubles(ox), doubles(oy), n)
    x, y = varnel.normal(mt, n)
    np.testing.assert_array_equal(x, ox)
    np.testing.assert_array_equal(y, oy)
    assert np.array_equal(mt, ref)
