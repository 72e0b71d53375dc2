"""binomial, negative_binomial, geometric and multinomial of varnel_streams.Generator against
their exact laws (mpmath's probabilities, not SciPy's), at tables of parameters with their edges
(n = 0, p = 0 and 1, p near 1, huge n, tiny p, means beyond 2^53); moments; NumPy's refusals in
its words and kinds; the fill equals single calls in values and state."""

import math

import numpy as np
import pytest

import varnel_streams

mp = pytest.importorskip("mpmath", reason="the exact probabilities are mpmath's")
stats = pytest.importorskip("scipy.stats", reason="the chi-square's p-value is SciPy's")

N = 10**6


def state(g):
    return g.bit_generator.state_array.tobytes()


def chi_square_p(counts, probs, min_expected=20.0):
    """The chi-square p-value of counts[k] against probabilities probs[k] (summing to about 1),
    neighbouring cells merged until each expects min_expected; zero-probability cells must be empty."""
    counts, probs = np.asarray(counts, float), np.asarray(probs, float)
    assert not counts[probs == 0].any()
    obs, exp, o, e = [], [], 0.0, 0.0
    for c, q in zip(counts, probs * counts.sum()):
        o, e = o + c, e + q
        if e >= min_expected:
            obs.append(o), exp.append(e)
            o, e = 0.0, 0.0
    if obs:
        obs[-1] += o
        exp[-1] += e
    if len(obs) < 2:
        return 1.0
    exp = np.array(exp) * (sum(obs) / sum(exp))
    return stats.chisquare(obs, exp).pvalue


def law_by_recursion(first, lo, ratio, hi):
    """pmf[lo..hi] from pmf(lo) = first and pmf(k + 1) = pmf(k) ratio(k), in mpmath."""
    out, f = [], first
    for k in range(lo, hi + 1):
        out.append(f)
        f = f * ratio(k)
    return out


def binomial_law(n, p):
    """Exact binomial probabilities over [lo, hi], within 12 sd of the mean (the rest below
    1e-30), from the mode's by log-gamma at 60 digits and ratios."""
    with mp.workdps(60):
        n_, p_ = mp.mpf(n), mp.mpf(p)
        m = int(mp.floor((n_ + 1) * p_))
        sd = math.sqrt(n * p * (1 - p))
        lo, hi = max(0, m - int(12 * sd) - 40), min(n, m + int(12 * sd) + 40)
        lf = lambda k: mp.exp(mp.loggamma(n_ + 1) - mp.loggamma(k + 1) - mp.loggamma(n_ - k + 1)
                              + k * mp.log(p_) + (n_ - k) * mp.log1p(-p_))
        r = p_ / (1 - p_)
        fm = lf(m)
        up = law_by_recursion(fm, m, lambda k: (n_ - k) / (k + 1) * r, hi)  # f(m), ..., f(hi)
        # f(m - j - 1) = f(m - j) (m - j) / ((n - m + j + 1) r): f(m), f(m - 1), ..., f(lo)
        down = law_by_recursion(fm, 0, lambda j: (m - j) / ((n_ - m + j + 1) * r), m - lo)
        pmf = down[::-1][:-1] + up
        return lo, [float(x) for x in pmf]


BINOMIAL = [
    (1, 0.5), (7, 0.3), (10, 0.3), (20, 0.45), (59, 0.5), (61, 0.5),  # inversion up to n q < 30
    (100, 0.3), (1000, 0.3), (1000, 0.97), (150, 0.8), (10**6, 0.4),  # BTRD; p > 1/2 mirrored
    (10**9, 1e-6), (2**62, 1e-17), (2**62, 2.0**-57), (2**40, 2.0**-20),  # huge n, tiny p
    (10**6, 1e-300), (10**7, 0.5 - 2.0**-30),
]


@pytest.mark.parametrize("n, p", BINOMIAL, ids=[f"{n}-{p!r}" for n, p in BINOMIAL])
def test_binomial_chi_square_against_exact_probabilities(n, p):
    g = varnel_streams.default_rng(20270104)
    x = g.binomial(n, p, size=N)
    assert x.dtype == np.int64 and x.min() >= 0 and x.max() <= n
    if n * p < 1e-200:
        assert not x.any()
        return
    lo, pmf = binomial_law(n, p)
    hi = lo + len(pmf) - 1
    assert x.min() >= lo and x.max() <= hi
    counts = np.bincount(x - lo, minlength=len(pmf))
    assert chi_square_p(counts, pmf) > 1e-4


@pytest.mark.parametrize("n, p, value", [(0, 0.5, 0), (10, 0.0, 0), (10, 1.0, 10), (0, 0.0, 0), (0, 1.0, 0),
                                          (2**63 - 1, 1.0, 2**63 - 1), (2**63 - 1, 0.0, 0), (5, -0.0, 0)])
def test_binomial_edges_are_exact_and_draw_nothing(n, p, value):
    g = varnel_streams.default_rng(3)
    before = state(g)
    assert g.binomial(n, p) == value
    assert np.array_equal(g.binomial(n, p, size=5), [value] * 5)
    assert state(g) == before


def test_binomial_moments_at_huge_n():
    g = varnel_streams.default_rng(11)
    n, p = 2**62, 0.5
    x = g.binomial(n, p, size=200000)
    mean, var = n * p, n * p * (1 - p)
    z = (x.astype(float) - mean) / math.sqrt(var)
    assert abs(z.mean()) < 6 / math.sqrt(len(x))
    assert abs(z.var() - 1) < 6 * math.sqrt(2 / len(x))
    assert abs((z**3).mean()) < 6 * math.sqrt(15 / len(x))


# Geometric: cells between exact quantiles, P(a <= X <= b) = (1 - p)^(a - 1) - (1 - p)^b.
GEOMETRIC = [1.0, 1 - 2.0**-40, 1 - 1e-9, 0.999, 0.9, 0.5, 0.1, 1e-3, 1e-9, 1e-15]


@pytest.mark.parametrize("p", GEOMETRIC)
def test_geometric_chi_square_against_exact_probabilities(p):
    g = varnel_streams.default_rng(5)
    x = g.geometric(p, size=N)
    assert x.dtype == np.int64 and x.min() >= 1
    if p == 1.0:
        assert (x == 1).all()
        return
    with mp.workdps(40):
        q = 1 - mp.mpf(p)
        lq = mp.log(q)
        # Edges: the least k with P(X <= k) >= j / 100, without repeats.
        edges = sorted({int(mp.ceil(mp.log(1 - mp.mpf(j) / 100) / lq)) for j in range(1, 100)})
        edges = [e for e in edges if e >= 1]
        bounds = [0] + edges + [None]
        probs = [float(q**a - (q**b if b is not None else 0)) for a, b in zip(bounds[:-1], bounds[1:])]
    cells = np.searchsorted(np.array(edges), x, side="left")
    counts = np.bincount(cells, minlength=len(probs))
    assert chi_square_p(counts, probs) > 1e-4


def test_geometric_tiny_p_gives_numpys_maximum():
    g = varnel_streams.default_rng(5)
    for p in [1e-300, 5e-324]:
        assert g.geometric(p) == 2**63 - 1 == np.random.default_rng(5).geometric(p)
        assert (g.geometric(p, size=3) == 2**63 - 1).all()


def negative_binomial_law(n, p):
    """Exact probabilities over [0, hi], hi far in the tail, by ratios from pmf(0) = p^n."""
    mean = n * (1 - p) / p
    sd = math.sqrt(n * (1 - p)) / p
    hi = int(mean + 15 * sd + 60)
    with mp.workdps(40):
        n_, p_ = mp.mpf(n), mp.mpf(p)
        pmf = law_by_recursion(p_**n_, 0, lambda k: (k + n_) / (k + 1) * (1 - p_), hi)
        return [float(x) for x in pmf]


NEGATIVE_BINOMIAL = [(5.0, 0.5), (0.5, 0.3), (1e-3, 0.5), (1000.0, 0.9), (2.5, 1e-3), (1.0, 0.999999), (40.0, 0.05)]


@pytest.mark.parametrize("n, p", NEGATIVE_BINOMIAL, ids=[f"{n}-{p}" for n, p in NEGATIVE_BINOMIAL])
def test_negative_binomial_chi_square_against_exact_probabilities(n, p):
    g = varnel_streams.default_rng(8)
    x = g.negative_binomial(n, p, size=N)
    pmf = negative_binomial_law(n, p)
    assert x.dtype == np.int64 and x.min() >= 0 and x.max() < len(pmf)
    assert chi_square_p(np.bincount(x, minlength=len(pmf)), pmf) > 1e-4


@pytest.mark.parametrize("n, p", [(1e17, 0.5), (1e15, 0.01), (4e18, 0.5), (1e300, 1.0), (1e-300, 0.5)])
def test_negative_binomial_means_beyond_2_53_overflow_nothing(n, p):
    g = varnel_streams.default_rng(9)
    x = g.negative_binomial(n, p, size=20000)
    mean = n * (1 - p) / p
    sd = math.sqrt(n * (1 - p)) / p
    assert x.dtype == np.int64 and x.min() >= 0
    if mean > 0:
        assert abs(x.astype(float).mean() - mean) < 6 * sd / math.sqrt(len(x)) + 1e-9 * mean
    else:
        assert not x.any()


def test_negative_binomial_at_numpys_limit_returns_where_numpy_does():
    # Near NumPy's largest n for p = 1/2, and above it.
    n = 9.2e18
    g, ng = varnel_streams.default_rng(1), np.random.default_rng(1)
    assert ng.negative_binomial(n, 0.5) >= 0 and g.negative_binomial(n, 0.5) >= 0
    x = g.negative_binomial(n, 0.5, size=100)
    assert (x > 0).all() and (x <= 2**63 - 1).all()
    with pytest.raises(ValueError, match="n too large or p too small"):
        g.negative_binomial(9.3e18, 0.5)


def multinomial_law(n, pvals):
    """Every outcome of n trials of len(pvals) cells (the last the rest) and its probability."""
    ps = [mp.mpf(v) for v in pvals[:-1]]
    ps.append(max(mp.mpf(0), 1 - sum(ps)))

    def outcomes(left, k):
        if k == 1:
            yield (left,)
            return
        for first in range(left + 1):
            for rest in outcomes(left - first, k - 1):
                yield (first,) + rest

    law = {}
    for o in outcomes(n, len(ps)):
        law[o] = float(mp.factorial(n) * mp.fprod(p**c / mp.factorial(c) for p, c in zip(ps, o)))
    return law


MULTINOMIAL = [(6, [0.2, 0.3, 0.5]), (5, [0.2, 0.3, 0.1]), (4, [0.5, 0.0, 0.5]), (7, [0.1] * 5),
               (3, [1.0, 0.0, 0.0]), (0, [0.3, 0.7]), (40, [0.9, 0.1]), (8, [0.6, 0.4 + 1e-13, 0.0])]


@pytest.mark.parametrize("n, pvals", MULTINOMIAL, ids=[f"{n}-{len(p)}-{i}" for i, (n, p) in enumerate(MULTINOMIAL)])
def test_multinomial_chi_square_against_exact_joint_probabilities(n, pvals):
    g = varnel_streams.default_rng(12)
    x = g.multinomial(n, pvals, size=200000)
    assert x.dtype == np.int64 and x.shape == (200000, len(pvals)) and (x.sum(axis=1) == n).all()
    law = multinomial_law(n, pvals)
    keys = sorted(law)
    index = {o: i for i, o in enumerate(keys)}
    rows, inverse = np.unique(x, axis=0, return_inverse=True)
    counts = np.zeros(len(keys))
    for r, c in zip(rows, np.bincount(inverse.ravel())):
        counts[index[tuple(int(v) for v in r)]] += c
    assert chi_square_p(counts, [law[o] for o in keys]) > 1e-4


def test_multinomial_broadcasts_n_and_pvals_vector_by_vector():
    # Each vector is the fill of one vector from the state the previous ones leave.
    n = np.array([[3], [10]])
    pvals = np.array([[0.2, 0.8], [0.5, 0.5], [0.9, 0.1]])
    g, h = varnel_streams.default_rng(4), varnel_streams.default_rng(4)
    x = g.multinomial(n, pvals)
    assert x.shape == (2, 3, 2)
    for i in range(2):
        for j in range(3):
            assert np.array_equal(x[i, j], h.multinomial(int(n[i, 0]), pvals[j]))
    assert state(g) == state(h)
    y = g.multinomial(5, [0.3, 0.7], size=(4, 2))
    z = h.multinomial(5, [0.3, 0.7], size=8)
    assert np.array_equal(y.reshape(8, 2), z)


def test_the_fills_are_single_calls():
    g, h = varnel_streams.default_rng(21), varnel_streams.default_rng(21)
    for name, args in [("binomial", (10, 0.3)), ("binomial", (1000, 0.3)), ("binomial", (61, 0.5)),
                       ("binomial", (10**7, 0.99)), ("geometric", (0.2,))]:
        x = getattr(g, name)(*args, size=3000)
        assert np.array_equal(x, [getattr(h, name)(*args) for _ in range(3000)]), (name, args)
        assert state(g) == state(h)


@pytest.mark.parametrize("n, p", [(2.5, 0.3), (1000.0, 0.1), (0.5, 0.3), (1e17, 0.5), (3.0, 1.0)])
def test_negative_binomial_fills_in_blocks_of_256_and_one_value_is_a_fill_of_one(n, p):
    # A block's gammas first, then its Poisson deviates: the table says so, a fill in pieces of
    # 256 is the whole, and size=None is size=1 in value and state.
    assert next(r for r in varnel_streams._samplers if r.name == "negative_binomial").pieces == 256
    g, h = varnel_streams.default_rng(21), varnel_streams.default_rng(21)
    x = g.negative_binomial(n, p, size=1000)
    y = np.concatenate([h.negative_binomial(n, p, size=m) for m in (256, 512, 232)])
    assert np.array_equal(x, y) and state(g) == state(h)
    one = g.negative_binomial(n, p, size=1)
    assert h.negative_binomial(n, p) == one[0] and state(g) == state(h)


# NumPy's refusals: (method, args, exception type, message or None for NumPy's own words).
REFUSALS = [
    ("binomial", (-1, 0.5), ValueError, "n < 0"),
    ("binomial", (10, -0.1), ValueError, "p < 0, p > 1 or p is NaN"),
    ("binomial", (10, 1.1), ValueError, "p < 0, p > 1 or p is NaN"),
    ("binomial", (10, math.nan), ValueError, "p < 0, p > 1 or p is NaN"),
    ("binomial", (-1, 2.0), ValueError, "p < 0, p > 1 or p is NaN"),
    ("binomial", (np.array([10, -1]), [0.5, 2.0]), ValueError, "p < 0, p > 1 or p contains NaNs"),
    ("binomial", (np.array([5, -1]), 0.5), ValueError, "n < 0"),
    ("binomial", (10, [0.5, math.nan]), ValueError, "p < 0, p > 1 or p contains NaNs"),
    ("binomial", (2**63, 0.5), OverflowError, "Python int too large to convert to C long"),
    ("binomial", (math.inf, 0.5), OverflowError, None),
    ("binomial", (math.nan, 0.5), ValueError, None),
    ("binomial", (np.array([1.5, 2.5]), 0.5), TypeError, None),
    ("binomial", (np.array([5, 6], np.uint64), 0.5), TypeError, None),
    ("binomial", (np.array(5.5), 0.5), TypeError, None),
    ("binomial", (None, 0.5), TypeError, None),
    ("negative_binomial", (0, 0.5), ValueError, "n <= 0"),
    ("negative_binomial", (-0.0, 0.5), ValueError, "n <= 0"),
    ("negative_binomial", (math.nan, 0.0), ValueError, "n must not be NaN"),
    ("negative_binomial", (1, 0.0), ValueError, "p <= 0, p > 1 or p contains NaNs"),
    ("negative_binomial", (1, -0.0), ValueError, "p <= 0, p > 1 or p contains NaNs"),
    ("negative_binomial", ([math.nan, 0], [0.5, 0.5]), ValueError, "n must not be NaN"),
    ("negative_binomial", ([1, 0], [0.5, 0.5]), ValueError, "n <= 0"),
    ("negative_binomial", ([1e300, 1], [0.5, 0.0]), ValueError, "p <= 0, p > 1 or p contains NaNs"),
    ("negative_binomial", (math.inf, 0.5), ValueError,
     "n too large or p too small, see Generator.negative_binomial Notes"),
    ("negative_binomial", (1, 1e-300), ValueError,
     "n too large or p too small, see Generator.negative_binomial Notes"),
    ("geometric", (0.0,), ValueError, "p <= 0, p > 1 or p contains NaNs"),
    ("geometric", (1.1,), ValueError, "p <= 0, p > 1 or p contains NaNs"),
    ("geometric", (math.nan,), ValueError, "p <= 0, p > 1 or p contains NaNs"),
    ("geometric", ([0.5, 0.0],), ValueError, "p <= 0, p > 1 or p contains NaNs"),
    ("geometric", ("0.5",), TypeError, None),
    ("multinomial", (-1, [0.5, 2.0]), ValueError, "pvals < 0, pvals > 1 or pvals contains NaNs"),
    ("multinomial", (-1, [0.5, 0.9, 0.0]), ValueError, "sum(pvals[:-1]) > 1.0"),
    ("multinomial", (5, [0.5, 0.5 + 1e-11, 0.0]), ValueError, "sum(pvals[:-1]) > 1.0"),
    ("multinomial", ([5, -1], [0.5, 0.5]), ValueError, "n < 0"),
    ("multinomial", (10, [math.nan, 0.5]), ValueError, "pvals < 0, pvals > 1 or pvals contains NaNs"),
    ("multinomial", (10, []), ValueError,
     "pvals must have at least 1 dimension and the last dimension of pvals must be greater than 0."),
    ("multinomial", (10, 0.5), ValueError,
     "pvals must have at least 1 dimension and the last dimension of pvals must be greater than 0."),
    ("multinomial", (np.array([5.5]), [0.5, 0.5]), TypeError, None),
    ("multinomial", (2**63, [0.5, 0.5]), OverflowError, "Python int too large to convert to C long"),
    ("multinomial", ([1, 2, 3], [[0.5, 0.5], [0.2, 0.8]]), ValueError, None),
    ("multinomial", (5, [[0.5, 0.5], [0.2, 0.8]], 3), ValueError, None),
    ("multinomial", (5, "ab"), ValueError, None),
]


@pytest.mark.parametrize("name, args, kind, message", REFUSALS,
                         ids=[f"{r[0]}-{i}" for i, r in enumerate(REFUSALS)])
def test_refusals_are_numpys_and_draw_nothing(name, args, kind, message):
    g = varnel_streams.default_rng(7)
    before = state(g)
    with pytest.raises(kind) as ours:
        getattr(g, name)(*args)
    with pytest.raises(kind) as theirs:
        getattr(np.random.default_rng(7), name)(*args)
    if message is not None:
        assert str(ours.value) == message
        if int(np.__version__.split(".")[0]) >= 2:  # NumPy 1 may word some otherwise
            assert str(theirs.value) == message
    assert state(g) == before


@pytest.mark.parametrize("name, args", [("binomial", (5.7, 0.5)), ("binomial", (-0.5, 0.5)),
                                        ("binomial", (np.int32(7), 0.5)), ("binomial", ([5, 6], 0.5)),
                                        ("negative_binomial", ("2.5", 0.5)), ("geometric", (np.array(0.5),)),
                                        ("multinomial", (5.5, [0.5, 0.5])), ("multinomial", (5, [[1.0]]))])
def test_takes_what_numpy_takes(name, args):
    ours = getattr(varnel_streams.default_rng(7), name)(*args)
    theirs = getattr(np.random.default_rng(7), name)(*args)
    assert np.shape(ours) == np.shape(theirs) and np.asarray(ours).dtype == np.asarray(theirs).dtype
