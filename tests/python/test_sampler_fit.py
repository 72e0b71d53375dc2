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
import os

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
] + [
    ("prngcore_pareto", _EXP, (a,), _each(lambda e, a: exact.expm1(e / a)), _law(lambda a: stats.lomax(a)))
    for a in [1.0, 0.5, 5.0, 0.05, 1e3]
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
    "lognormal": ((0.5, 0.75), lambda q, m, s: stats.lognorm.ppf(q, s, scale=np.exp(m)), None),
    "laplace": ((1.0, 2.0), lambda q, loc, scale: stats.laplace.ppf(q, loc, scale), None),
    "logistic": ((1.0, 2.0), lambda q, loc, scale: stats.logistic.ppf(q, loc, scale), None),
    "gumbel": ((1.0, 2.0), lambda q, loc, scale: stats.gumbel_r.ppf(q, loc, scale), None),
    "weibull": ((1.5,), lambda q, a: stats.weibull_min.ppf(q, a), None),
    "power": ((2.0,), lambda q, a: stats.powerlaw.ppf(q, a), None),
    "standard_cauchy": ((), lambda q: stats.cauchy.ppf(q), None),
    "triangular": ((0.0, 0.3, 1.0), lambda q, l, m, r: stats.triang.ppf(q, (m - l) / (r - l), l, r - l), None),
    "pareto": ((3.0,), lambda q, a: stats.lomax.ppf(q, a), None),
    "wald": ((1.5, 2.0), lambda q, m, s: stats.invgauss.ppf(q, m / s, scale=s), None),
    "vonmises": ((0.0, 2.0), lambda q, mu, kappa: stats.vonmises.ppf(q, kappa), None),
    "noncentral_chisquare": ((3.0, 2.0), lambda q, df, nc: stats.ncx2.ppf(q, df, nc), None),
    "noncentral_f": ((5.0, 10.0, 2.0), lambda q, d1, d2, nc: stats.ncf.ppf(q, d1, d2, nc), None),
    "hypergeometric": ((100, 200, 45), None, lambda k, g, b, m: stats.hypergeom.cdf(k, g + b, g, m)),
    "logseries": ((0.9,), None, lambda k, p: stats.logser.cdf(k, p)),
    "zipf": ((2.5,), None, lambda k, a: stats.zipf.cdf(k, a)),
    # n q = 30: BTRD (inversion below; tests/python/test_generator_discrete.py has both, exactly).
    "binomial": ((100, 0.3), None, lambda k, n, p: stats.binom.cdf(k, n, p)),
    "negative_binomial": ((5.0, 0.5), None, lambda k, n, p: stats.nbinom.cdf(k, n, p)),
    "geometric": ((0.25,), None, lambda k, p: stats.geom.cdf(k, p)),
}


def _whole_top(cdf, params, n):
    """The least k with cdf(k) >= 1 - 5 / n: where fewer than 5 values are expected beyond."""
    hi = 1
    while cdf(hi, *params) < 1 - 5.0 / n:
        hi *= 2
    ks = np.arange(hi + 1)
    return int(np.searchsorted(cdf(ks, *params), 1 - 5.0 / n))


# `make test-deep` sets PRNG_FIT_VALUES (10^8) for the run below: more values, in more cells,
# drawn a chunk at a time.
FIT_VALUES = int(os.environ.get("PRNG_FIT_VALUES", 10**6))
FIT_CHUNK = 10**7


@pytest.mark.parametrize("name", sorted(FIT_ROWS))
def test_generator_method_chi_square_against_the_exact_law(name):
    import varnel_streams

    params, quantile, cdf = FIT_ROWS[name]
    n = FIT_VALUES
    cells = 100 if n <= 10**6 else 1000
    g = varnel_streams.default_rng(20261230)
    chunks = [min(FIT_CHUNK, n - k) for k in range(0, n, FIT_CHUNK)]
    if quantile is not None:
        edges = quantile(np.arange(1, cells) / cells, *params)
        counts = sum(np.bincount(np.searchsorted(edges, getattr(g, name)(*params, size=m), side="right"),
                                 minlength=cells) for m in chunks)
        assert stats.chisquare(counts).pvalue > 1e-4
        return
    # Whole numbers: a cell a value up to where fewer than 5 are expected, then the tail.
    top = int(stats.poisson.ppf(1 - 5.0 / n, *params)) if name == "poisson" else _whole_top(cdf, params, n)
    expected = np.diff(np.concatenate([[0.0], cdf(np.arange(top + 1), *params), [1.0]])) * n
    counts = sum(np.bincount(np.minimum(getattr(g, name)(*params, size=m), top + 1), minlength=top + 2)
                 for m in chunks)
    if name != "poisson":
        # Laws of long tails: the cells from the first of fewer than 5 expected past the mode
        # merged into one, and the cells of none expected (below the support) empty.
        assert not counts[expected == 0].any()
        keep = expected > 0
        counts, expected = counts[keep], expected[keep]
        j = int(np.argmax(expected)) + int(np.argmax(expected[np.argmax(expected):] < 5))
        counts = np.append(counts[:j], counts[j:].sum())
        expected = np.append(expected[:j], expected[j:].sum())
    assert counts.sum() == n and stats.chisquare(counts, expected).pvalue > 1e-4


# Poisson over an array of means (its own method, prngcore_poisson_each), at means on both sides
# of its methods' end at 10, the same way; `make test-deep` runs it too (the name matches).
@pytest.mark.parametrize("lam", [3.5, 40.0, 1000.0])
def test_generator_method_chi_square_against_the_exact_law_of_poisson_over_arrays(lam):
    import varnel_streams

    n = FIT_VALUES
    g = varnel_streams.default_rng(20261231)
    chunks = [min(FIT_CHUNK, n - k) for k in range(0, n, FIT_CHUNK)]
    # A cell below `low`, a cell a value up to `top`, a cell above, each of 5 expected or more.
    low, top = int(stats.poisson.ppf(5.0 / n, lam)), int(stats.poisson.ppf(1 - 5.0 / n, lam))
    below = stats.poisson.cdf(np.arange(low - 1, top + 1), lam)
    expected = np.diff(np.concatenate([[0.0], below, [1.0]])) * n
    counts = sum(np.bincount(np.clip(g.poisson(np.full(m, lam)) - low + 1, 0, top - low + 2),
                             minlength=top - low + 3) for m in chunks)
    cells = expected > 0  # no cell below 0
    assert counts.sum() == n and stats.chisquare(counts[cells], expected[cells]).pvalue > 1e-4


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
    # A shape of 1: a power of one draw; 1 - U^(1/b) at b = 1e15 is 1e-15 times an exponential
    # within 1e-15 of the beta law.
    ("beta", (3.0, 1.0), lambda: stats.beta(3.0, 1.0)),
    ("beta", (1.0, 1.0), lambda: stats.beta(1.0, 1.0)),
    ("beta", (1.0, 0.5), lambda: stats.beta(1.0, 0.5)),
    ("beta", (1.0, 1e15), lambda: stats.expon(scale=1e-15)),
    # Both above 1 and at most 1e6: Cheng's BB, near 1, apart, at its largest shapes; beyond,
    # gammas (at 1e15 within 1e-15 of the normal law).
    ("beta", (1.0 + 2**-52, 1.0 + 2**-52), lambda: stats.beta(1.0 + 2**-52, 1.0 + 2**-52)),
    ("beta", (1.5, 200.0), lambda: stats.beta(1.5, 200.0)),
    ("beta", (30.0, 3.0), lambda: stats.beta(30.0, 3.0)),
    ("beta", (1e6, 1e6), lambda: stats.beta(1e6, 1e6)),
    ("beta", (2.0, 1e6), lambda: stats.beta(2.0, 1e6)),
    ("beta", (2.0, 2e6), lambda: stats.beta(2.0, 2e6)),
    ("beta", (1e15, 1e15), lambda: stats.norm(0.5, np.sqrt(1.0 / (8 * 1e15 + 4)))),
    # A shape below 1, the other in (1, 1e6]: BB's ratio at the shape plus 1, boosted.
    ("beta", (0.5, 3.0), lambda: stats.beta(0.5, 3.0)),
    ("beta", (0.999, 1e6), lambda: stats.beta(0.999, 1e6)),
    ("beta", (1e6, 0.5), lambda: stats.beta(1e6, 0.5)),
    ("beta", (0.5, 1.0 + 2**-52), lambda: stats.beta(0.5, 1.0 + 2**-52)),
    # Beyond: both gammas' candidates of four draws.
    ("beta", (0.5, 2e6), lambda: stats.beta(0.5, 2e6)),
    ("beta", (2.0, 0.25), lambda: stats.beta(2.0, 0.25)),
    ("beta", (1e-3, 2.0), lambda: stats.beta(1e-3, 2.0)),
    ("f", (2.0, 7.0), lambda: stats.f(2.0, 7.0)),
    ("f", (5.0, 10.0), lambda: stats.f(5.0, 10.0)),
    ("f", (1.0, 1.0), lambda: stats.f(1.0, 1.0)),
    ("f", (2.0, 2.0), lambda: stats.f(2.0, 2.0)),
    ("f", (2.0, 1.0), lambda: stats.f(2.0, 1.0)),
    ("f", (0.5, 30.0), lambda: stats.f(0.5, 30.0)),
    # dfden = 2: (dfden / dfnum) / expm1(-log(U) / (dfnum / 2)).
    ("f", (7.0, 2.0), lambda: stats.f(7.0, 2.0)),
    ("f", (0.5, 2.0), lambda: stats.f(0.5, 2.0)),
    # Halves in (1, 1e6] by Cheng's BB, one below 1 by its boost, beyond by the gammas.
    ("f", (2e6, 3.0), lambda: stats.f(2e6, 3.0)),
    ("f", (10.0, 1.0), lambda: stats.f(10.0, 1.0)),
    ("f", (10.0, 0.5), lambda: stats.f(10.0, 0.5)),
    ("f", (3.0, 3e6), lambda: stats.f(3.0, 3e6)),
]
# The other rows whose draws vary by value or are not one base value each, the same way.
LAW_CASES = [
    ("wald", (mean, scale), lambda mean=mean, scale=scale: stats.invgauss(mean / scale, scale=scale))
    for mean, scale in [(1.0, 1.0), (1.5, 2.0), (1.0, 1e-3), (1.0, 1e3), (1e-3, 1.0), (1e3, 1.0),
                        (1e-100, 1e-100), (1e300, 1e300)]
] + [
    ("noncentral_chisquare", (df, nc), lambda df=df, nc=nc: stats.ncx2(df, nc))
    for df, nc in [(3.0, 2.0), (1.0 + 2**-52, 4.0), (1.0, 4.0), (0.5, 1.5), (0.05, 0.1), (5.0, 1e-300),
                   (2.0, 100.0), (50.0, 1e4)]
] + [
    ("noncentral_f", (d1, d2, nc), lambda d1=d1, d2=d2, nc=nc: stats.ncf(d1, d2, nc))
    for d1, d2, nc in [(5.0, 10.0, 2.0), (0.5, 7.0, 3.0), (3.0, 20.0, 1e-300), (1.0, 1.0, 0.5),
                       (10.0, 30.0, 50.0)]
]


@pytest.mark.parametrize("name, params, law", GAMMA_CASES + LAW_CASES,
                         ids=[f"{c[0]}{c[1]}" for c in GAMMA_CASES + LAW_CASES])
def test_gamma_family_against_the_exact_law(name, params, law):
    # `make test-deep` runs these at PRNG_FIT_VALUES too, a chunk at a time.
    n, cells = (2 * 10**5, 50) if "PRNG_FIT_VALUES" not in os.environ else (FIT_VALUES, 200)
    g = vs.default_rng(20260707)
    chunks = [min(FIT_CHUNK, n - k) for k in range(0, n, FIT_CHUNK)]
    dist = law()
    # Cells of equal probability, but for a law with mass below the normal doubles (shape 1e-3:
    # half of it below 1e-308), whose lowest cells merge into one, (-inf, the first edge from
    # 2^-1022]: the subnormals' spacing, coarse beside their size, would move those cells' counts.
    edges = np.unique(dist.ppf(np.arange(1, cells) / cells))
    edges = edges[edges >= np.finfo(float).tiny] if name != "standard_t" else edges
    expected = np.diff(np.concatenate([[0.0], dist.cdf(edges), [1.0]])) * n
    counts, total = 0, 0.0
    for m in chunks:
        x = getattr(g, name)(*params, size=m)
        counts = counts + np.bincount(np.searchsorted(edges, x, side="left"),
                                      minlength=edges.size + 1)
        total += math.fsum(x)
    assert stats.chisquare(counts, expected).pvalue > 1e-4
    mean, var = dist.stats()
    if np.isfinite(var):
        assert abs(total / n - mean) < 6 * np.sqrt(var / n)


# vonmises: x - mu, wrapped into [-pi, pi) (mu first reduced by fmod, exact), against scipy's
# law at 0, in 50 cells of equal probability; kappa below 1e-8 and 0 are uniform, above 1e6 a
# wrapped normal.
@pytest.mark.parametrize("mu, kappa", [(0.0, 1.0), (0.0, 0.0), (2.5, 4.0), (-3.0, 0.5), (1e300, 1.0),
                                       (0.0, 1e-9), (1.0, 1e3), (0.5, 1e6), (0.5, 2e6), (-1.0, 1e12)])
def test_vonmises_against_the_exact_law(mu, kappa):
    n, cells = 2 * 10**5, 50
    x = vs.default_rng(20260708).vonmises(mu, kappa, size=n)
    assert np.all((x >= -np.pi) & (x < np.pi))
    d = np.mod(x - np.fmod(mu, 2 * np.pi) + np.pi, 2 * np.pi) - np.pi
    dist = stats.vonmises(kappa) if kappa <= 1e6 else stats.norm(0.0, 1.0 / np.sqrt(kappa))
    edges = dist.ppf(np.arange(1, cells) / cells)
    counts = np.bincount(np.searchsorted(edges, d, side="left"), minlength=cells)
    assert stats.chisquare(counts).pvalue > 1e-4


@pytest.mark.parametrize("call, want", [
    (lambda g: g.standard_gamma(0.0, 5), np.zeros(5)),
    (lambda g: g.standard_gamma(np.inf, 2), np.full(2, np.inf)),
    (lambda g: g.standard_gamma(np.nan, 2), np.full(2, np.nan)),
    (lambda g: g.gamma(2.0, 0.0, 3), np.zeros(3)),
    (lambda g: g.standard_t(np.inf, 2), np.full(2, np.nan)),
    (lambda g: g.beta(np.nan, 1.0, 2), np.full(2, np.nan)),
    (lambda g: g.beta(1.0, np.nan, 2), np.full(2, np.nan)),
    # A shape of 1 beside one of 1e-300: all the law's mass is within 2^-1074 of 0 (or of 1).
    (lambda g: g.beta(1e-300, 1.0, 5), np.zeros(5)),
    (lambda g: g.beta(1.0, 1e-300, 5), np.ones(5)),
    (lambda g: g.wald(2.5, np.inf, 3), np.full(3, 2.5)),
    (lambda g: g.wald(np.inf, 1.0, 2), np.full(2, np.nan)),
    (lambda g: g.wald(np.nan, 1.0, 2), np.full(2, np.nan)),
    (lambda g: g.wald(1.0, np.nan, 2), np.full(2, np.nan)),
    (lambda g: g.vonmises(1.5, np.inf, 2), np.full(2, 1.5)),
    (lambda g: g.vonmises(np.inf, 1.0, 2), np.full(2, np.nan)),
    (lambda g: g.vonmises(0.0, np.nan, 2), np.full(2, np.nan)),
    (lambda g: g.noncentral_chisquare(np.nan, 1.0, 2), np.full(2, np.nan)),
    (lambda g: g.noncentral_chisquare(1.0, np.nan, 2), np.full(2, np.nan)),
    (lambda g: g.noncentral_chisquare(0.5, np.inf, 2), np.full(2, np.inf)),
    (lambda g: g.noncentral_chisquare(np.inf, 1.0, 2), np.full(2, np.inf)),
    (lambda g: g.noncentral_f(np.inf, 1.0, 1.0, 2), np.full(2, np.nan)),
    (lambda g: g.noncentral_f(1.0, np.inf, 1.0, 2), np.full(2, np.nan)),
    (lambda g: g.noncentral_f(1.0, 1.0, np.nan, 2), np.full(2, np.nan)),
])
def test_edges_give_what_they_state(call, want):
    assert np.array_equal(call(vs.default_rng(1)), want, equal_nan=True)


# Subnormal shapes too, where both of Johnk's quotients overflow; with a << b, X is 0 with
# chance b / (a + b).
@pytest.mark.parametrize("a, b, mean", [(1e-300, 1e-300, 0.5), (1e-310, 1e-310, 0.5),
                                        (5e-324, 5e-324, 0.5), (1e-320, 3e-320, 0.25)])
def test_beta_of_tiny_shapes_gives_0_or_1_by_their_ratio(a, b, mean):
    x = vs.default_rng(5).beta(a, b, size=10**5)
    assert set(np.unique(x)) == {0.0, 1.0}
    assert abs(x.mean() - mean) < 5 * np.sqrt(mean * (1 - mean) / x.size)


def test_tiny_shapes_give_zeros_where_the_law_is_below_the_doubles():
    # P(gamma(1e-3) < 2^-1074) = 2^(-1074e-3) / Gamma(1.001) = 0.476...
    x = vs.default_rng(6).standard_gamma(1e-3, size=10**5)
    p = stats.gamma(1e-3).cdf(5e-324)
    assert abs((x == 0).mean() - p) < 5 * np.sqrt(p * (1 - p) / x.size)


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
           "triangular": lambda l, m, r: stats.triang((m - l) / (r - l), l, r - l),
           "pareto": stats.lomax}[name[9:]](*params)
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
    ("prngcore_pareto", (INF,), lambda x: np.all(x == 0.0)),
    ("prngcore_pareto", (TINY,), lambda x: np.all((x == 0.0) | (x == INF)) and np.any(x == INF)),
    ("prngcore_pareto", (HUGE,), lambda x: np.all((x >= 0.0) & (x < 1e-306))),
    ("prngcore_pareto", (NAN,), lambda x: np.all(x.view(np.uint64) == 0x7FF8 << 48)),
    ("prngcore_pareto", (0.5,), lambda x: np.all(x >= 0.0)),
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


# multinomial (a method of its own, not a row): its vectors' joint law at FIT_VALUES vectors,
# each outcome of 6 trials of [0.2, 0.3, 0.5] a cell, against the exact multinomial law.
def test_generator_method_chi_square_against_the_exact_law_of_multinomial():
    import varnel_streams

    n, pvals = 6, [0.2, 0.3, 0.5]
    outcomes = [(a, b, n - a - b) for a in range(n + 1) for b in range(n + 1 - a)]
    law = np.array([math.factorial(n) / (math.factorial(a) * math.factorial(b) * math.factorial(c))
                    * pvals[0]**a * pvals[1]**b * pvals[2]**c for a, b, c in outcomes])
    index = {o: i for i, o in enumerate(outcomes)}
    code = np.full((n + 1) ** 2, -1)
    for (a, b, _), i in index.items():
        code[a * (n + 1) + b] = i
    g = varnel_streams.default_rng(20261230)
    counts = np.zeros(len(outcomes), np.int64)
    for k in range(0, FIT_VALUES, FIT_CHUNK):
        x = g.multinomial(n, pvals, size=min(FIT_CHUNK, FIT_VALUES - k))
        assert (x.sum(axis=1) == n).all()
        counts += np.bincount(code[x[:, 0] * (n + 1) + x[:, 1]], minlength=len(outcomes))
    assert stats.chisquare(counts, law / law.sum() * FIT_VALUES).pvalue > 1e-4
