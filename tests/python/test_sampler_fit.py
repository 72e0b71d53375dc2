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
