"""The values of uniform, normal and poisson, each checked against an
independent derivation from the same draws."""

import math
from fractions import Fraction

import numpy as np
import pytest

import exact_reference as exact
import varnel
from state_tools import (DRAW_ONE, DRAW_ZERO, CountingIter, core, counter_ptr, direct_poisson,
                         poisson_of,
                         doubles, model_poisson, raw_draws, rejection_poisson, state_drawing,
                         words)

REAL1_MULTIPLIER = Fraction(float.fromhex("0x1.0000000000001p-53"))
TWO_PI = 6.283185307179586
BELOW_12 = math.nextafter(12.0, 0.0)


def real1(draw):
    """(draw >> 11) times the multiplier, rounded once to the nearest double."""
    return float((draw >> 11) * REAL1_MULTIPLIER)


def draw_for(u):
    """A draw whose real1 conversion is close to u."""
    return int(u * (2**53 - 1)) << 11


def test_uniform_is_real1_of_each_draw():
    mt = varnel.init(2026)
    ref = mt.copy()
    u = varnel.uniform(mt, 1000)
    assert u.tolist() == [real1(d) for d in raw_draws(ref, 1000)]
    assert np.array_equal(mt, ref)


def test_uniform_matches_the_exported_core_draw_by_draw():
    mt = varnel.init(8)
    ref = mt.copy()
    u = varnel.uniform(mt, 700)
    assert u.tolist() == [core.genrand64_real1(words(ref), counter_ptr(ref)) for _ in range(700)]


@pytest.mark.parametrize("a, b", [(0, 5), (1, 311), (311, 2), (312, 312), (100, 1000), (625, 0)])
def test_consecutive_calls_continue_one_sequence(a, b):
    mt, ref = varnel.init(31), varnel.init(31)
    joined = np.concatenate([varnel.uniform(mt, a), varnel.uniform(mt, b)])
    assert np.array_equal(joined, varnel.uniform(ref, a + b))
    assert np.array_equal(mt, ref)


CALLS = {
    "uniform": lambda mt, n: [varnel.uniform(mt, n)],
    "normal": lambda mt, n: list(varnel.normal(mt, n)),
    "poisson": lambda mt, n: [varnel.poisson(mt, 3.5, n)],
}


@pytest.mark.parametrize("method", CALLS)
def test_results_are_new_contiguous_float64_arrays(method):
    for out in CALLS[method](varnel.init(1), 17):
        assert out.dtype == np.float64 and out.shape == (17,)
        assert out.flags.c_contiguous and out.flags.owndata and out.flags.writeable


@pytest.mark.parametrize("method", CALLS)
def test_zero_length_draws_nothing(method):
    mt = varnel.init(1)
    before = mt.copy()
    for out in CALLS[method](mt, 0):
        assert out.dtype == np.float64 and out.shape == (0,)
    assert np.array_equal(mt, before)


@pytest.mark.parametrize("method", CALLS)
@pytest.mark.parametrize("n, error, match", [
    (-1, ValueError, "negative dimensions"),
    (-2**63, ValueError, "negative dimensions"),
    (2**63, OverflowError, None),
    (1.5, TypeError, None),
    ("3", TypeError, None),
])
def test_bad_lengths_are_refused_and_draw_nothing(method, n, error, match):
    mt = varnel.init(1)
    before = mt.copy()
    with pytest.raises(error, match=match):
        CALLS[method](mt, n)
    assert np.array_equal(mt, before)


def test_normal_is_box_muller_of_consecutive_uniform_pairs():
    n = 1000
    a, b = varnel.init(5), varnel.init(5)
    v = varnel.uniform(a, 2 * n).tolist()
    x, y = varnel.normal(b, n)
    for i in range(n):
        r = math.sqrt(-2.0 * exact.log(v[2 * i]))
        angle = TWO_PI * v[2 * i + 1]
        assert x[i] == r * exact.cos(angle)
        assert y[i] == r * exact.sin(angle)
    assert np.array_equal(a, b)


def test_uniform_reaches_both_ends():
    assert varnel.uniform(state_drawing([DRAW_ZERO, DRAW_ONE]), 2).tolist() == [0.0, 1.0]


INF, NAN = math.inf, math.nan

# A radius draw of 0 is taken as the smallest positive draw, 2^-53 (1 + 2^-52), which is also
# real1's multiplier: a finite radius.
SMALLEST_DRAW = float.fromhex("0x1.0000000000001p-53")
R_AT_ZERO = math.sqrt(-2.0 * exact.log(SMALLEST_DRAW))


@pytest.mark.parametrize("radius, angle", [
    (DRAW_ZERO, DRAW_ZERO), (DRAW_ZERO, draw_for(0.375)), (DRAW_ZERO, draw_for(0.625)),
    (DRAW_ONE, draw_for(0.375)),
], ids=["angle_0", "second_quadrant", "third_quadrant", "radius_1"])
def test_normal_at_the_ends_of_the_radius_draw(radius, angle):
    r = R_AT_ZERO if radius == DRAW_ZERO else 0.0
    v = (angle >> 11) * SMALLEST_DRAW
    mt = state_drawing([radius, angle])
    after = mt.copy()
    varnel.uniform(after, 2)
    ox, oy = varnel.normal(mt, 1)
    assert np.isfinite(ox).all() and np.isfinite(oy).all()
    assert ox.tolist() == [r * exact.cos(TWO_PI * v)] and oy.tolist() == [r * exact.sin(TWO_PI * v)]
    assert np.array_equal(mt, after)  # two draws, as for any pair


@pytest.mark.parametrize("mu", [0.01, 0.5, 3.5, 11.0, BELOW_12, 12.0, 12.5, 40.0, 1000.0, 1e6],
                         ids=lambda mu: repr(mu))
def test_poisson_follows_its_method_draw_for_draw(mu):
    mt = varnel.init(123)
    expected, used = model_poisson(mt, mu, 500)
    ref = mt.copy()
    np.testing.assert_array_equal(varnel.poisson(mt, mu, 500), expected)
    varnel.uniform(ref, used)
    assert np.array_equal(mt, ref)


def test_twelve_takes_the_rejection_method_and_just_below_the_direct():
    mt = varnel.init(6)
    u = varnel.uniform(mt.copy(), 10000)
    for mu, method, other in [(12.0, rejection_poisson, direct_poisson),
                              (BELOW_12, direct_poisson, rejection_poisson)]:
        got = varnel.poisson(mt.copy(), mu, 50).tolist()
        assert got == method(iter(u.tolist()), mu, 50)
        assert got != other(iter(u.tolist()), mu, 50)


def test_one_direct_deviate_counts_uniforms_above_exp_minus_mean():
    mu = 5.0
    s1, s2, s3 = varnel.init(44), varnel.init(44), varnel.init(44)
    k = int(varnel.poisson(s1, mu, 1)[0])
    product = np.cumprod(varnel.uniform(s2, 200))
    assert k == int(np.argmax(product <= exact.exp(-mu)))
    varnel.uniform(s3, k + 1)
    assert np.array_equal(s1, s3)


@pytest.mark.parametrize("mu, draws_each, check", [
    (0.0, 1, lambda x: np.all(x == 0)),
    (-0.0, 1, lambda x: np.all(x == 0)),
    (-3.0, 1, lambda x: np.all(x == 0)),
    (-INF, 1, lambda x: np.all(x == 0)),
    (5e-324, 1, lambda x: np.all(x == 0)),   # exp(-mean) rounds to 1
    (1e-17, 1, lambda x: np.all(x == 0)),
    (NAN, 2, lambda x: np.all(np.isnan(x))),
    (INF, 2, lambda x: np.all(np.isinf(x) | np.isnan(x)) and np.any(np.isinf(x))),
], ids=["zero", "minus_zero", "negative", "minus_inf", "denormal", "tiny", "nan", "inf"])
def test_degenerate_means(mu, draws_each, check):
    mt = varnel.init(10)
    ref = mt.copy()
    x = poisson_of(mt, mu, 400)
    assert check(x)
    varnel.uniform(ref, draws_each * 400)
    assert np.array_equal(mt, ref)


def test_direct_method_stops_when_the_product_equals_exp_minus_mean():
    # exp(-0) is 1 and a first draw of exactly 1.0 reaches it: 0, after one draw.
    mt = state_drawing([DRAW_ONE, DRAW_ONE, DRAW_ZERO])
    assert varnel.poisson(mt, 0.0, 1).tolist() == [0.0]
    assert varnel.uniform(mt, 1).tolist() == [1.0]


@pytest.mark.parametrize("run", [63, 64, 65, 130, 250, 300])
def test_direct_method_runs_longer_than_its_chunks_of_starts(run):
    # Draws of 1.0 keep the product at 1, above exp(-1): one deviate takes
    # the whole run, passing over the starts the four-lane counting skips.
    mt = state_drawing([DRAW_ONE] * run + [DRAW_ZERO])
    expected, used = model_poisson(mt, 1.0, 4)
    ref = mt.copy()
    np.testing.assert_array_equal(varnel.poisson(mt, 1.0, 4), expected)
    varnel.uniform(ref, used)
    assert np.array_equal(mt, ref)
    assert expected[0] == run


def test_the_cache_is_invisible_in_results():
    calls = [(3.5, 40), (40.0, 30), (3.5, 20), (12.0, 10), (11.0, 5), (11.0, 5), (1e4, 7),
             (3.5, 9)]
    mt = varnel.init(99)
    u = CountingIter(varnel.uniform(mt.copy(), 100000))
    for mu, n in calls:
        model = direct_poisson if mu < 12.0 else rejection_poisson
        assert varnel.poisson(mt, mu, n).tolist() == model(u, mu, n), mu


def test_a_nan_mean_refreshes_the_cache_for_any_next_mean():
    for mu in [3.5, 40.0]:
        mt = varnel.init(3)
        varnel.poisson(mt, mu, 5)
        poisson_of(mt, NAN, 5)
        expected, _ = model_poisson(mt, mu, 50)
        assert varnel.poisson(mt, mu, 50).tolist() == expected.tolist()


def test_exported_samplers_equal_the_methods():
    for mu in [2.0, 30.0]:
        mt = varnel.init(12)
        ref = mt.copy()
        out = np.empty(100)
        core.poissonn(words(ref), counter_ptr(ref), mu, doubles(out), 100)
        np.testing.assert_array_equal(varnel.poisson(mt, mu, 100), out)
        assert core.poisson(words(ref), counter_ptr(ref), mu) == varnel.poisson(mt, mu, 1)[0]
        assert np.array_equal(mt, ref)


@pytest.mark.parametrize("xx", [1.0, 1.5, 2.0, 2.5, 3.0, 5.0, 10.0, 12.0, 12.5, 40.0, 100.0, 1e3,
                                1e5, 1e7, 1e12])
def test_gammln_agrees_with_lgamma(xx):
    exact = math.lgamma(xx)
    assert abs(core.gammln(xx) - exact) <= 1e-10 * max(1.0, abs(exact))
    if xx in (1.0, 2.0):
        assert abs(core.gammln(xx)) < 1e-14


# The GNU C library picks its log, exp, sin, cos and tan by the processor's features, and its
# FMA and non-FMA variants round some values differently; the samplers' own correctly rounded
# functions do not depend on them.  The tunable makes the C library take the paths of a
# processor without AVX2 and FMA.
SAMPLES_DIGEST = """
import hashlib, sys
sys.path.insert(0, sys.argv[1])
import varnel
mt = varnel.init(20261222)
x, y = varnel.normal(mt, 200000)
parts = [x, y] + [varnel.poisson(mt, mean, 50000) for mean in (3.5, 40.0, 1000.0)]
print(hashlib.sha256(b"".join(p.tobytes() for p in parts)).hexdigest())
"""


def test_normal_and_poisson_do_not_follow_the_c_librarys_code_paths():
    import os
    import subprocess
    import sys
    varnel_dir = os.path.dirname(varnel.__file__)
    digests = []
    for tunables in (None, "glibc.cpu.hwcaps=-AVX2,-FMA,-AVX512F"):
        env = dict(os.environ)
        env.pop("GLIBC_TUNABLES", None)
        if tunables:
            env["GLIBC_TUNABLES"] = tunables
        run = subprocess.run([sys.executable, "-c", SAMPLES_DIGEST, varnel_dir], env=env,
                             capture_output=True, text=True, timeout=120)
        assert run.returncode == 0, run.stderr
        digests.append(run.stdout.strip())
    assert digests[0] == digests[1]
