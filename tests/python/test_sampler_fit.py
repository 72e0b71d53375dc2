"""The samplers of fixed draws with parameters, through the C functions that
varnel exports: each fill is its formula over its base's values (IEEE
operations, rounded to nearest, and MPFR's correctly rounded log, exp and tan),
n single calls are the fill, a chi-square of 10^6 values in 100 cells of equal
probability under the exact law agrees, and so do the mean and variance where
they are finite; the parameters' edges give what the docs say.  Each case has a
fixed seed; were the seed random, a correct sampler would fail a chi-square
case with probability 1e-4 (the p-value's floor) and a moment with 1e-5
(|z| > 4.42), so about 4e-3 for the whole table."""

import ctypes
import math

import numpy as np
import pytest

import varnel
from state_tools import core, counter_ptr, doubles, words

stats = pytest.importorskip("scipy.stats", reason="the chi-square's p-values need scipy")
exact = pytest.importorskip("exact_reference", reason="the correctly rounded references need gmpy2")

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


def _each(f):
    """f over each value of the base, in Python's doubles (IEEE, rounded to nearest)."""
    return lambda b, *p: np.array([f(float(v), *p) for v in b])


def _tail(u):  # laplace's and logistic's v: exact, in (0, 1]
    return 1.0 - 2.0 * u if u < 0.5 else 2.0 - 2.0 * u


def _laplace(u, loc, scale):
    v = exact.log(_tail(u))
    return loc + scale * v if u < 0.5 else loc - scale * v


def _logistic(u, loc, scale):
    v = _tail(u)
    t = exact.log(2.0 - v) - exact.log(v)
    return loc - scale * t if u < 0.5 else loc + scale * t


def _cauchy(u):
    w = (u - 0.5) + 2.0**-54
    a = abs(w)
    if a <= 0.25:
        return exact.tan(math.pi * w)
    r = 1.0 / exact.tan(math.pi * (0.5 - a))
    return -r if w < 0 else r


def _triangular(u, left, mode, right):
    d = right - left
    if d <= 1.7976931348623157e308 or d != d:
        c = (mode - left) / d
        x = (left + d * math.sqrt(u * c) if u <= c
             else right - d * math.sqrt((1.0 - u) * ((right - mode) / d)))
    else:
        h = 0.5 * right - 0.5 * left
        c = (0.5 * mode - 0.5 * left) / h
        if u <= c:
            s = h * math.sqrt(u * c)
            x = left + s + s
        else:
            s = h * math.sqrt((1.0 - u) * ((0.5 * right - 0.5 * mode) / h))
            x = right - s - s
    return left if x < left else right if x > right else x


def _law(dist):
    """The quantile function of a scipy.stats law whose parameters follow the sampler's."""
    return lambda q, *p: dist(*p).ppf(q)


def _weibull(e, a):
    return 0.0 if a == 0 else exact.exp(0.0 if a == math.inf else exact.log(e) / a)


_RAW, _EXP, _NORMAL = "genrand64_real2n", "prngcore_exponential_fill", "prngcore_standard_normal_fill"
_LOGNORMAL = _each(lambda z, mean, sigma: exact.exp(mean + sigma * z))
_GUMBEL = _each(lambda e, loc, scale: loc - scale * exact.log(e if e != 0 else 2.0**-54))
# The new rows at several parameters each, the extremes of their ranges among them: the
# chi-square's cells from scipy's quantiles (the huge triangle's scaled, as scipy's width would
# overflow).
CASES += [
    ("prngcore_lognormal", _NORMAL, params, _LOGNORMAL,
     _law(lambda mean, sigma: stats.lognorm(sigma, scale=math.exp(mean))))
    for params in [(0.0, 1.0), (1.5, 0.25), (-3.0, 2.0), (700.0, 0.01)]
] + [
    ("prngcore_laplace", _RAW, params, _each(_laplace), _law(lambda loc, scale: stats.laplace(loc, scale)))
    for params in [(0.0, 1.0), (-2.5, 3.0), (0.0, 1e300), (-1e-300, 1e-300)]
] + [
    ("prngcore_logistic", _RAW, params, _each(_logistic), _law(lambda loc, scale: stats.logistic(loc, scale)))
    for params in [(0.0, 1.0), (10.0, 0.5), (0.0, 1e300)]
] + [
    ("prngcore_gumbel", _EXP, params, _GUMBEL, _law(lambda loc, scale: stats.gumbel_r(loc, scale)))
    for params in [(0.0, 1.0), (-5.0, 2.0), (0.0, 1e300)]
] + [
    ("prngcore_weibull", _EXP, (a,), _each(_weibull), _law(lambda a: stats.weibull_min(a)))
    for a in [1.0, 0.5, 5.0, 0.05, 1e3]
] + [
    ("prngcore_power", _EXP, (a,), _each(lambda e, a: exact.exp(-e / a)), _law(lambda a: stats.powerlaw(a)))
    for a in [1.0, 0.5, 5.0, 0.02, 1e3]
] + [
    ("prngcore_standard_cauchy", _RAW, (), _each(_cauchy), _law(lambda: stats.cauchy())),
] + [
    ("prngcore_triangular", _RAW, params, _each(_triangular),
     _law(lambda left, mode, right: stats.triang((mode - left) / (right - left), left, right - left)))
    for params in [(0.0, 0.5, 1.0), (-3.0, -3.0, 2.0), (1.0, 4.0, 4.0), (-1e-300, 0.0, 3e-300)]
] + [
    ("prngcore_triangular", _RAW, (-1e308, 5e307, 1.5e308), _each(_triangular),
     lambda q, *p: 1e308 * stats.triang(0.6, -1.0, 2.5).ppf(q)),
]
IDS = [case[0][len("prngcore_"):] + repr(case[2]) for case in CASES]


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
    if name not in ("prngcore_normal", "prngcore_lognormal"):  # a single normal takes a whole pair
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


# The laws' mean and variance where scipy has them finite and the sample variance is near
# normal (kurtosis below 100): each within 4.42 standard errors.
@pytest.mark.parametrize("name, base, params, formula, quantile", CASES, ids=IDS)
def test_mean_and_variance_agree(name, base, params, formula, quantile):
    if name in ("prngcore_uniform", "prngcore_normal", "prngcore_exponential_scaled",
                "prngcore_rayleigh", "prngcore_standard_cauchy") or params[-1] == 1.5e308:
        pytest.skip("not this row's case: older rows, no moments, or scipy's law overflows")
    law = {"lognormal": lambda m, s: stats.lognorm(s, scale=math.exp(m)),
           "laplace": stats.laplace, "logistic": stats.logistic, "gumbel": stats.gumbel_r,
           "weibull": stats.weibull_min, "power": stats.powerlaw,
           "triangular": lambda l, m, r: stats.triang((m - l) / (r - l), l, r - l)}[name[9:]](*params)
    mean, var, kurt = (float(v) for v in law.stats(moments="mvk"))
    if not (math.isfinite(var) and math.isfinite(kurt) and kurt < 100 and var > 0):
        pytest.skip("no finite, near-normal variance estimate")
    n = 10**6
    mt = varnel.init(20260707)
    x = np.empty(n)
    _c(name + "_fill", None, len(params), True)(words(mt), counter_ptr(mt), *params, doubles(x), n)
    assert abs(x.mean() - mean) < 4.42 * math.sqrt(var / n)
    assert abs(x.var() - var) < 4.42 * var * math.sqrt((kurt + 2) / n)


def _fill(name, params, n=10**5, seed=5):
    mt = varnel.init(seed)
    x = np.empty(n)
    _c(name + "_fill", None, len(params), True)(words(mt), counter_ptr(mt), *params, doubles(x), n)
    return x


INF, NAN, TINY, HUGE = math.inf, math.nan, 5e-324, 1.7976931348623157e308
# The parameters' edges, as the rows' docs state them.
EDGES = [
    ("prngcore_lognormal", (0.0, 0.0), lambda x: np.all(x == 1.0)),
    ("prngcore_lognormal", (800.0, 1.0), lambda x: np.all(x == INF)),
    ("prngcore_lognormal", (-800.0, 1.0), lambda x: np.all(x == 0.0)),
    ("prngcore_lognormal", (0.0, NAN), lambda x: np.all(np.isnan(x))),
    ("prngcore_laplace", (0.0, 0.0), lambda x: np.all(x == 0.0)),
    ("prngcore_laplace", (0.0, HUGE / 64), lambda x: np.all(np.isfinite(x)) and np.abs(x).max() > HUGE / 8),
    ("prngcore_laplace", (0.0, HUGE), lambda x: not np.any(np.isnan(x)) and np.any(np.isinf(x))),
    ("prngcore_laplace", (0.0, 1.0), lambda x: np.abs(x).max() <= 52 * math.log(2)),
    ("prngcore_logistic", (0.0, HUGE / 64), lambda x: np.all(np.isfinite(x))),
    ("prngcore_logistic", (3.0, 0.0), lambda x: np.all(x == 3.0)),
    ("prngcore_gumbel", (0.0, 1.0), lambda x: np.all((x > -3.61) & (x <= 54 * math.log(2)))),
    ("prngcore_gumbel", (INF, 1.0), lambda x: np.all(x == INF)),
    ("prngcore_weibull", (0.0,), lambda x: np.all(x == 0.0)),
    ("prngcore_weibull", (INF,), lambda x: np.all(x == 1.0)),
    ("prngcore_weibull", (TINY,), lambda x: np.all((x == 0.0) | (x == INF))),
    ("prngcore_weibull", (HUGE,), lambda x: np.all(x == 1.0)),
    ("prngcore_weibull", (NAN,), lambda x: np.all(np.isnan(x))),
    ("prngcore_power", (INF,), lambda x: np.all(x == 1.0)),
    ("prngcore_power", (TINY,), lambda x: np.all(x == 0.0)),
    ("prngcore_power", (HUGE,), lambda x: np.all(x == 1.0)),
    ("prngcore_power", (0.5,), lambda x: np.all((x >= 0.0) & (x <= 1.0))),
    ("prngcore_standard_cauchy", (), lambda x: np.all(np.isfinite(x) & (x != 0)) and np.abs(x).max() < 5.8e15),
    ("prngcore_triangular", (-HUGE, 0.0, HUGE), lambda x: np.all(np.isfinite(x)) and x.min() < -HUGE / 4),
    ("prngcore_triangular", (-HUGE, HUGE, HUGE), lambda x: np.all(np.isfinite(x)) and x.max() > HUGE / 2),
    ("prngcore_triangular", (0.0, 0.0, TINY), lambda x: np.all((x == 0.0) | (x == TINY))),
    ("prngcore_triangular", (2.0, 3.0, 7.0), lambda x: np.all((x >= 2.0) & (x <= 7.0))),
    # NaNs, whether made here (-qNaN on x86-64) or given, are +qNaN without payload.
    ("prngcore_triangular", (-INF, 0.0, 1.0), lambda x: np.all(x.view(np.uint64) == 0x7FF8 << 48)),
    ("prngcore_laplace", (0.0, INF), lambda x: np.all(np.isinf(x) | (x.view(np.uint64) == 0x7FF8 << 48))),
    ("prngcore_lognormal", (-NAN, 1.0), lambda x: np.all(x.view(np.uint64) == 0x7FF8 << 48)),
]


@pytest.mark.parametrize("name, params, holds", EDGES,
                         ids=[e[0][len("prngcore_"):] + repr(e[1]) for e in EDGES])
def test_the_edges_give_what_the_docs_say(name, params, holds):
    assert holds(_fill(name, params))


def test_the_symmetric_rows_are_odd_in_their_draw():
    # u and the u whose v is the same on the other side give opposite values, exactly.
    for f in (_laplace, _logistic):
        for u in (0.0, 2.0**-53, 0.25, 0.5 - 2.0**-53):
            assert f(u, 0.0, 1.0) == -f(u + 0.5, 0.0, 1.0) or f(u, 0.0, 1.0) == 0.0
    x = _fill("prngcore_standard_cauchy", (), 10**6, seed=11)
    assert abs(np.count_nonzero(x > 0) - 5e5) < 4.42 * 500
