"""The samplers of fixed draws with parameters, through the C functions that
varnel exports: each fill is its formula over its base's values (NumPy's
IEEE operations, rounded to nearest), n single calls are the fill, and a
chi-square of 10^6 values in 100 cells of equal probability under the exact
law agrees.  Each case has a fixed seed; were the seed random, a correct
sampler would fail a case with probability 1e-4 (the p-value's floor)."""

import ctypes

import numpy as np
import pytest

import varnel
from state_tools import core, counter_ptr, doubles, words

stats = pytest.importorskip("scipy.stats", reason="the chi-square's p-values need scipy")

_u64p = ctypes.POINTER(ctypes.c_uint64)
_intp = ctypes.POINTER(ctypes.c_int)
_dblp = ctypes.POINTER(ctypes.c_double)


def _c(name, restype, nparams, fill):
    f = getattr(core, name)
    f.restype = restype
    f.argtypes = [_u64p, _intp] + [ctypes.c_double] * nparams + ([_dblp, ctypes.c_long] if fill else [])
    return f


def base_values(base, mt, n):
    x = np.empty(n)
    _c(base, None, 0, True)(words(mt), counter_ptr(mt), doubles(x), n)
    return x


# One case a sampler: its C name, its base's C fill, its parameters, its formula
# over the base's values, and the exact law's quantile function.
CASES = [
    ("prngcore_uniform", "genrand64_real2n", (-2.5, 3.75),
     lambda u, low, high: low + (high - low) * u, lambda q, low, high: low + (high - low) * q),
    ("prngcore_normal", "prngcore_standard_normal_fill", (1.5, 2.5),
     lambda z, loc, scale: loc + scale * z, lambda q, loc, scale: stats.norm.ppf(q, loc, scale)),
    ("prngcore_exponential_scaled", "prngcore_exponential_fill", (2.5,),
     lambda e, scale: scale * e, lambda q, scale: -scale * np.log1p(-q)),
    # F(x) = 1 - exp(-x^2 / (2 scale^2)).
    ("prngcore_rayleigh", "prngcore_exponential_fill", (2.5,),
     lambda e, scale: scale * np.sqrt(2.0 * e), lambda q, scale: scale * np.sqrt(-2.0 * np.log1p(-q))),
]
IDS = [case[0] for case in CASES]


@pytest.mark.parametrize("name, base, params, formula, quantile", CASES, ids=IDS)
@pytest.mark.parametrize("skip", [0, 311])
def test_fill_is_its_formula_over_its_base_and_single_calls(name, base, params, formula, quantile,
                                                            skip):
    n = 1001
    mt = varnel.init(20260101)
    varnel.uniform(mt, skip)
    ref, singles = mt.copy(), mt.copy()
    x = np.empty(n)
    _c(name + "_fill", None, len(params), True)(words(mt), counter_ptr(mt), *params, doubles(x), n)
    assert np.array_equal(x, formula(base_values(base, ref, n), *params))
    assert np.array_equal(mt, ref)
    if name != "prngcore_normal":  # a single normal takes a whole pair
        single = _c(name, ctypes.c_double, len(params), False)
        one = [single(words(singles), counter_ptr(singles), *params) for _ in range(n)]
        assert np.array_equal(x, np.array(one)) and np.array_equal(singles, mt)


@pytest.mark.parametrize("name, base, params, formula, quantile", CASES, ids=IDS)
def test_chi_square_against_the_exact_law(name, base, params, formula, quantile):
    n, cells = 10**6, 100
    mt = varnel.init(20261231)
    x = np.empty(n)
    _c(name + "_fill", None, len(params), True)(words(mt), counter_ptr(mt), *params, doubles(x), n)
    edges = quantile(np.arange(1, cells) / cells, *params)
    counts = np.bincount(np.searchsorted(edges, x, side="right"), minlength=cells)
    assert stats.chisquare(counts).pvalue > 1e-4


# A row for each row of the samplers' table (tests/python/test_generator_table.py checks that
# there is one): its parameters, and the exact law's quantile function, or for whole-number
# laws its cumulative distribution function.  Drawn through varnel_streams.Generator.
FIT_ROWS = {
    "random": ((), lambda q: q, None),
    "uniform": ((-2.5, 3.75), lambda q, low, high: low + (high - low) * q, None),
    "standard_normal": ((), lambda q: stats.norm.ppf(q), None),
    "normal": ((1.5, 2.5), lambda q, loc, scale: stats.norm.ppf(q, loc, scale), None),
    "standard_exponential": ((), lambda q: -np.log1p(-q), None),
    "exponential": ((2.5,), lambda q, scale: -scale * np.log1p(-q), None),
    "poisson": ((3.5,), None, lambda k, lam: stats.poisson.cdf(k, lam)),
    "rayleigh": ((2.5,), lambda q, scale: scale * np.sqrt(-2.0 * np.log1p(-q)), None),
    "standard_gamma": ((2.5,), lambda q, a: stats.gamma.ppf(q, a), None),
    "gamma": ((0.75, 2.0), lambda q, a, scale: stats.gamma.ppf(q, a, scale=scale), None),
    "chisquare": ((3.0,), lambda q, df: stats.chi2.ppf(q, df), None),
    "standard_t": ((4.0,), lambda q, df: stats.t.ppf(q, df), None),
    "beta": ((2.0, 5.0), lambda q, a, b: stats.beta.ppf(q, a, b), None),
    "f": ((5.0, 10.0), lambda q, d1, d2: stats.f.ppf(q, d1, d2), None),
}


@pytest.mark.parametrize("name", sorted(FIT_ROWS))
def test_generator_method_chi_square_against_the_exact_law(name):
    import varnel_streams

    params, quantile, cdf = FIT_ROWS[name]
    n, cells = 10**6, 100
    x = getattr(varnel_streams.default_rng(20261230), name)(*params, size=n)
    if quantile is not None:
        edges = quantile(np.arange(1, cells) / cells, *params)
        counts = np.bincount(np.searchsorted(edges, x, side="right"), minlength=cells)
        assert stats.chisquare(counts).pvalue > 1e-4
        return
    # Whole numbers: a cell a value up to where fewer than 5 are expected, then the tail.
    top = int(stats.poisson.ppf(1 - 5.0 / n, *params))
    expected = np.diff(np.concatenate([[0.0], cdf(np.arange(top + 1), *params), [1.0]])) * n
    counts = np.bincount(np.minimum(x, top + 1), minlength=top + 2)
    assert counts.sum() == n and stats.chisquare(counts, expected).pvalue > 1e-4


# The gamma family through varnel_streams.Generator: a chi-square of 2 10^5 values in 50
# cells of equal probability under scipy's law, at a table of parameters with their edges.
vs = pytest.importorskip("varnel_streams")

GAMMA_CASES = [
    ("standard_gamma", (1e-3,), lambda: stats.gamma(1e-3)),
    ("standard_gamma", (0.5,), lambda: stats.gamma(0.5)),
    ("standard_gamma", (1.0,), lambda: stats.gamma(1.0)),
    ("standard_gamma", (3.0,), lambda: stats.gamma(3.0)),
    ("standard_gamma", (1000.0,), lambda: stats.gamma(1000.0)),
    ("standard_gamma", (1e15,), lambda: stats.norm(1e15, np.sqrt(1e15))),  # 1e-8 from the normal
    ("gamma", (0.5, 2.5), lambda: stats.gamma(0.5, scale=2.5)),
    ("gamma", (7.5, 0.25), lambda: stats.gamma(7.5, scale=0.25)),
    ("chisquare", (1.0,), lambda: stats.chi2(1.0)),
    ("chisquare", (2.0,), lambda: stats.chi2(2.0)),
    ("chisquare", (17.0,), lambda: stats.chi2(17.0)),
    ("standard_t", (1.0,), lambda: stats.t(1.0)),
    ("standard_t", (2.0,), lambda: stats.t(2.0)),
    ("standard_t", (30.0,), lambda: stats.t(30.0)),
    ("beta", (0.5, 0.5), lambda: stats.beta(0.5, 0.5)),
    ("beta", (0.01, 0.2), lambda: stats.beta(0.01, 0.2)),
    ("beta", (1.0, 3.0), lambda: stats.beta(1.0, 3.0)),
    ("beta", (2.0, 5.0), lambda: stats.beta(2.0, 5.0)),
    ("beta", (0.3, 40.0), lambda: stats.beta(0.3, 40.0)),
    ("f", (2.0, 7.0), lambda: stats.f(2.0, 7.0)),
    ("f", (5.0, 10.0), lambda: stats.f(5.0, 10.0)),
    ("f", (1.0, 1.0), lambda: stats.f(1.0, 1.0)),
]


@pytest.mark.parametrize("name, params, law", GAMMA_CASES, ids=[f"{c[0]}{c[1]}" for c in GAMMA_CASES])
def test_gamma_family_against_the_exact_law(name, params, law):
    n, cells = 2 * 10**5, 50
    x = getattr(vs.default_rng(20260707), name)(*params, size=n)
    dist = law()
    # Cells of equal probability, but for a law with mass below the doubles (shape 1e-3: half
    # of it below 1e-308), whose lowest cells merge into one, (-inf, the first positive edge].
    edges = np.unique(dist.ppf(np.arange(1, cells) / cells))
    edges = edges[edges > 0] if name != "standard_t" else edges
    expected = np.diff(np.concatenate([[0.0], dist.cdf(edges), [1.0]])) * n
    counts = np.bincount(np.searchsorted(edges, x, side="left"), minlength=edges.size + 1)
    assert stats.chisquare(counts, expected).pvalue > 1e-4
    mean, var = dist.stats()
    if np.isfinite(var):
        assert abs(x.mean() - mean) < 6 * np.sqrt(var / n)


@pytest.mark.parametrize("call, want", [
    (lambda g: g.standard_gamma(0.0, 5), np.zeros(5)),
    (lambda g: g.standard_gamma(np.inf, 2), np.full(2, np.inf)),
    (lambda g: g.standard_gamma(np.nan, 2), np.full(2, np.nan)),
    (lambda g: g.gamma(2.0, 0.0, 3), np.zeros(3)),
    (lambda g: g.standard_t(np.inf, 2), np.full(2, np.nan)),
    (lambda g: g.beta(np.nan, 1.0, 2), np.full(2, np.nan)),
])
def test_edges_give_what_they_state(call, want):
    assert np.array_equal(call(vs.default_rng(1)), want, equal_nan=True)


def test_beta_of_tiny_shapes_gives_0_or_1_each_half_the_time():
    x = vs.default_rng(5).beta(1e-300, 1e-300, size=10**5)
    assert set(np.unique(x)) == {0.0, 1.0}
    assert abs(x.mean() - 0.5) < 5 * 0.5 / np.sqrt(x.size)


def test_tiny_shapes_give_zeros_where_the_law_is_below_the_doubles():
    # P(gamma(1e-3) < 2^-1074) = 2^(-1074e-3) / Gamma(1.001) = 0.476...
    x = vs.default_rng(6).standard_gamma(1e-3, size=10**5)
    p = stats.gamma(1e-3).cdf(5e-324)
    assert abs((x == 0).mean() - p) < 5 * np.sqrt(p * (1 - p) / x.size)
