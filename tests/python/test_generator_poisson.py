"""Generator.poisson against the exact Poisson law (MPFR through gmpy2: SciPy's tails are off by
3.5x at 10^9 and 5 sigma), over a table of means from 0 to NumPy's largest, for a scalar mean
(the CDF table and PTRS of prngcore_poisson_table) and for an array of means
(prngcore_poisson_each): a seeded chi-square over bins that reach into the tails, the mass
beyond 4 sigma on its own, and the draws: one a deviate for a scalar mean below 2^20."""

from statistics import NormalDist

import gmpy2
import numpy as np
import pytest

import varnel_streams
from test_poisson_huge import poisson_cdf as temme_cdf

pytestmark = pytest.mark.stats

N = 400_000
ALPHA = 1e-6
LAM_MAX = float(np.nextafter(float.fromhex("0x1.ffffffe3b73a0p+62"), 0.0))  # NumPy's largest
CONTEXT = gmpy2.context(precision=300)


def cdf(k, m):
    """P(X <= k) for X Poisson of mean m: MPFR's regularized incomplete gamma Q(k + 1, m) below
    10^4, Temme's expansion from there (within 2e-13 at 10^4, 10^-17 at 10^6: test_poisson_huge.py)."""
    if k < 0:
        return gmpy2.mpfr(0)
    if m >= 1e4:
        return temme_cdf(k, m)
    with gmpy2.context(CONTEXT):
        a = gmpy2.mpfr(k + 1)
        return gmpy2.gamma_inc(a, gmpy2.mpfr(m)) / gmpy2.gamma(a)


def edges_for(m):
    """Bin edges (a bin holds the counts from its edge below the next): single counts where m is
    small, about 60 bins from the normal's quantiles otherwise, and the tails beyond 4 sigma as
    bins of their own, the last open."""
    s = np.sqrt(m)
    if m < 60:
        e = list(range(0, int(np.floor(m + 4 * s)) + 1))
    else:
        q = [NormalDist().inv_cdf(i / 60) for i in range(1, 60)]
        e = [np.floor(m - 4 * s)] + [np.floor(m + z * s) for z in q] + [np.floor(m + 4 * s) + 1]
    e = sorted(set(float(v) for v in e))
    return [v for v in e if v > 0]


def chi_square(x, m):
    """(p-value, observed and expected counts beyond 4 sigma on both sides)."""
    edges = edges_for(m)
    below = [cdf(int(e) - 1, m) for e in edges]
    p = np.diff([0.0] + [float(b) for b in below] + [1.0])
    observed = np.bincount(np.searchsorted(edges, x, side="right"), minlength=len(p))
    expected = N * p
    # Bins of fewer than 5 expected join their neighbour toward the mode.
    keep_o, keep_e, acc_o, acc_e = [], [], 0, 0.0
    for o, e in zip(observed, expected):
        acc_o, acc_e = acc_o + o, acc_e + e
        if acc_e >= 5:
            keep_o.append(acc_o), keep_e.append(acc_e)
            acc_o, acc_e = 0, 0.0
    if acc_e > 0:
        keep_o[-1] += acc_o
        keep_e[-1] += acc_e
    o, e = np.array(keep_o), np.array(keep_e)
    chi2 = float(np.sum((o - e) ** 2 / e))
    df = len(o) - 1
    with gmpy2.context(CONTEXT):
        pv = float(gmpy2.gamma_inc(gmpy2.mpfr(df) / 2, gmpy2.mpfr(chi2) / 2) / gmpy2.gamma(gmpy2.mpfr(df) / 2))
    s = np.sqrt(m)
    lo, hi = np.floor(m - 4 * s), np.floor(m + 4 * s)
    tails_expected = N * (float(cdf(int(lo) - 1, m)) + 1.0 - float(cdf(int(hi), m)))
    tails_observed = int(np.sum(x < lo) + np.sum(x > hi))
    return pv, tails_observed, tails_expected


MEANS = [0.5, 3.5, 9.99, 10.0, 11.99, 12.0, 40.0, 1000.0, 1e6, 2.0 ** 20 - 0.5, 2.0 ** 20, 1e9,
         1e15, LAM_MAX]


@pytest.mark.parametrize("form", ["scalar", "array"])
@pytest.mark.parametrize("m", MEANS, ids=lambda m: f"{m:.6g}")
def test_poisson_follows_the_exact_law_tails_included(m, form):
    g = varnel_streams.Generator(varnel_streams.MT64(int(m) % 1_000_003 + 17))
    x = g.poisson(m, N) if form == "scalar" else g.poisson(np.full(N, m))
    assert x.dtype == np.int64
    x = x.astype(np.float64)
    pv, tails_observed, tails_expected = chi_square(x, m)
    assert pv > ALPHA, (pv, tails_observed, tails_expected)
    # The mass beyond 4 sigma: a Poisson count of its expectation, within 6 of its sigma + 3.
    assert abs(tails_observed - tails_expected) < 6 * np.sqrt(tails_expected) + 3


@pytest.mark.parametrize("m", [0.0, 1e-300, 1e-9])
@pytest.mark.parametrize("form", ["scalar", "array"])
def test_poisson_of_a_tiny_mean_is_almost_always_0(m, form):
    g = varnel_streams.Generator(varnel_streams.MT64(5))
    x = g.poisson(m, N) if form == "scalar" else g.poisson(np.full(N, m))
    # P(X >= 1) <= 1e-9: at most a few in 10^6 (none at 0 and 1e-300).
    assert np.count_nonzero(x) <= (0 if m < 1e-100 else 3)


@pytest.mark.parametrize("m", [0.0, 3.5, 40.0, 1e6, 2.0 ** 20 - 0.5])
def test_a_scalar_mean_below_2_20_takes_one_draw_a_deviate_almost_always(m):
    # A tail (at most 2^-23 of the draws both) takes more; none at these seeds and sizes.
    bg = varnel_streams.MT64(99)
    ref = varnel_streams.MT64(99)
    varnel_streams.Generator(bg).poisson(m, 100_000)
    ref.random_raw(100_000)
    assert np.array_equal(bg.state_array, ref.state_array)
