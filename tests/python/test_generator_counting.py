"""varnel_streams.Generator's counting laws (hypergeometric, logseries, zipf,
multivariate_hypergeometric): chi-squares of counts against exact probabilities (MPFR through
gmpy2, mpmath's Hurwitz zeta and hypergeometric function) at tables of parameters with their
edges, means against the exact ones, constants that draw nothing, and NumPy 2's messages and
exception types for every refused parameter.

The statistical tests are seeded, so each outcome is fixed; each would fail by chance with
probability ALPHA for a seed picked at random."""

import math
import os

import numpy as np
import pytest
from scipy import stats

import varnel_streams as vs

gmpy2 = pytest.importorskip("gmpy2", reason="exact probabilities need gmpy2")
mpmath = pytest.importorskip("mpmath", reason="exact probabilities need mpmath")

ALPHA = 1e-4
# `make test-deep` sets PRNG_FIT_VALUES (10^8): the chi-squares draw that many, a chunk at a time.
N_VALUES = int(os.environ.get("PRNG_FIT_VALUES", 200_000))
CHUNK = 10**7
NUMPY_2 = int(np.__version__.split(".")[0]) >= 2


def _hypergeometric_cells(g, b, m):
    """Cells of consecutive values (their upper ends) and their exact probabilities: the pmf by
    its ratio from the mode, the mode's by MPFR's lgamma, over mode -+ (15 sd + 40)."""
    n = g + b
    lo, hi = max(0, m - b), min(m, g)
    mode = (m + 1) * (g + 1) // (n + 2)
    sd = math.sqrt(m * g / n * b / n * (n - m) / max(n - 1, 1)) if n > 0 else 0.0
    a, z = max(lo, mode - int(15 * sd) - 40), min(hi, mode + int(15 * sd) + 40)
    ctx = gmpy2.get_context()
    precision, ctx.precision = ctx.precision, 128
    try:
        lg = lambda v: gmpy2.lgamma(gmpy2.mpfr(v + 1))[0]
        pm = gmpy2.exp(lg(g) - lg(mode) - lg(g - mode) + lg(b) - lg(m - mode) - lg(b - m + mode)
                       - lg(n) + lg(m) + lg(n - m))
        pmf = {mode: pm}
        p = pm
        for k in range(mode, z):  # P(k + 1) / P(k)
            p = p * (g - k) * (m - k) / ((k + 1) * (b - m + k + 1))
            pmf[k + 1] = p
        p = pm
        for k in range(mode, a, -1):  # P(k - 1) / P(k)
            p = p * k * (b - m + k) / ((g - k + 1) * (m - k + 1))
            pmf[k - 1] = p
        probs = [pmf[k] for k in range(a, z + 1)]
        total = sum(probs)
    finally:
        ctx.precision = precision
    assert abs(float(total) - 1.0) < 1e-12
    return _greedy(np.arange(a, z + 1), [float(q) for q in probs])


def _greedy(ks, probs, least=1.0 / 80):
    """Consecutive values merged until a cell holds at least `least`; the last cell's remainder
    merged into it."""
    uppers, cells, acc = [], [], 0.0
    for k, q in zip(ks, probs):
        acc += q
        if acc >= least:
            uppers.append(k)
            cells.append(acc)
            acc = 0.0
    if acc > 0:
        if cells:
            cells[-1] += acc
            uppers[-1] = ks[-1]
        else:
            uppers, cells = [ks[-1]], [acc]
    return np.array(uppers), np.array(cells)


def _tail_cells(survival, top):
    """Cells [e_i, e_{i+1}) of geometric edges from 1 below `top`, survival(k) = P(X >= k)
    exact, cells of too little probability merged into the next."""
    edges = np.unique([int(round(v)) for v in np.geomspace(1, top, 400)])
    surv = [float(survival(int(k))) for k in edges] + [0.0]
    uppers, cells, acc = [], [], 0.0
    for i, k in enumerate(edges):
        acc += surv[i] - surv[i + 1]
        upper = (edges[i + 1] - 1) if i + 1 < len(edges) else np.iinfo(np.int64).max
        if acc >= 1.0 / 80 or i + 1 == len(edges):
            uppers.append(upper)
            cells.append(acc)
            acc = 0.0
    if cells[-1] < 1.0 / 160 and len(cells) > 1:  # the last, thin cell into the one before
        thin, last = cells.pop(), uppers.pop()
        cells[-1] += thin
        uppers[-1] = last
    return np.array(uppers, dtype=np.int64), np.array(cells)


def _logseries_survival(p):
    mpmath.mp.prec = 128
    p = mpmath.mpf(p)
    c = -mpmath.log1p(-p)

    def survival(k):  # P(X >= k) = sum_{j >= k} p^j / j / c
        if k <= 1:
            return mpmath.mpf(1)
        if k * -mpmath.log(p) > 300:  # below e^-300: none expected
            return mpmath.mpf(0)
        return p ** k / k * mpmath.hyp2f1(k, 1, k + 1, p) / c
    return survival


def _zipf_survival(a):
    mpmath.mp.prec = 128
    a = mpmath.mpf(a)
    cut = mpmath.zeta(a, mpmath.mpf(2) ** 63)
    whole = mpmath.zeta(a) - cut

    def survival(k):  # P(X >= k | X < 2^63)
        return (mpmath.zeta(a, k) - cut) / whole
    return survival


def _chi_square(draw, uppers, cells, n=N_VALUES):
    """The p-value of n values of draw(m) (m at a time) in the cells."""
    assert abs(cells.sum() - 1.0) < 1e-9
    counts = np.zeros(len(uppers), dtype=np.int64)
    for done in range(0, n, CHUNK):
        x = draw(min(CHUNK, n - done))
        idx = np.searchsorted(uppers, x, side="left")
        assert idx.max() < len(uppers), "a value beyond the cells"
        counts += np.bincount(idx, minlength=len(uppers))
    if len(cells) == 1:
        return 1.0  # one cell: every value is in it
    return stats.chisquare(counts, cells / cells.sum() * n).pvalue


HYPERGEOMETRIC = [
    (20, 30, 15),                       # inversion
    (5, 1000, 10),                      # inversion, a rare colour
    (100, 200, 45),                     # ratio of uniforms, small spread
    (2000, 1000, 500),                  # colours swapped
    (1000, 2000, 1500),                 # more than half drawn: the rest counted
    (30, 999_999_999, 100_000_000),     # inversion over a population near the limit
    (999_999_999, 1, 5),                # almost always 5
    (1, 999_999_999, 500_000_000),      # one good item, half drawn
    (10**6, 10**6, 10**5),
    (999_999_999, 999_999_999, 10**9),  # both colours at NumPy's limit
    (999_999_999, 999_999_999, 1_999_999_990),
]


@pytest.mark.parametrize("params", HYPERGEOMETRIC, ids=str)
def test_hypergeometric_chi_square_against_the_exact_law(params):
    uppers, cells = _hypergeometric_cells(*params)
    g = vs.default_rng(20260104)
    assert g.hypergeometric(*params, size=3).dtype == np.int64
    assert _chi_square(lambda m: g.hypergeometric(*params, size=m), uppers, cells) > ALPHA


LOGSERIES = [0.5, 0.9, 0.999999, 1 - 2**-40, 1 - 2**-53]
ZIPF = [2.0, 1.5, 1.0001, 1.0000001, 1 + 2**-40, 5.0, 30.0]


@pytest.mark.parametrize("p", LOGSERIES, ids=repr)
def test_logseries_chi_square_against_the_exact_law(p):
    uppers, cells = _tail_cells(_logseries_survival(p), 2**62)
    g = vs.default_rng(20260105)
    assert _chi_square(lambda m: g.logseries(p, size=m), uppers, cells) > ALPHA


@pytest.mark.parametrize("a", ZIPF, ids=repr)
def test_zipf_chi_square_against_the_exact_law_below_2_to_63(a):
    uppers, cells = _tail_cells(_zipf_survival(a), 2**62)
    g = vs.default_rng(20260106)
    assert _chi_square(lambda m: g.zipf(a, size=m), uppers, cells) > ALPHA


@pytest.mark.parametrize("params", [(20, 30, 15), (10**6, 10**6, 10**5), (999_999_999, 999_999_999, 10**9)],
                         ids=str)
def test_hypergeometric_mean_and_variance_are_the_exact_ones(params):
    g, b, m = params
    n = g + b
    mean = m * g / n
    var = mean * (b / n) * (n - m) / (n - 1)
    x = vs.default_rng(7).hypergeometric(*params, size=10**6).astype(float)
    assert abs(x.mean() - mean) < 5 * math.sqrt(var / x.size)
    assert abs(x.var() / var - 1) < 5 * math.sqrt(2 / x.size)


@pytest.mark.parametrize("method, args, value", [
    ("hypergeometric", (0, 50, 10), 0), ("hypergeometric", (50, 0, 10), 10),
    ("hypergeometric", (40, 60, 0), 0), ("hypergeometric", (7, 9, 16), 7),
    ("hypergeometric", (999_999_999, 999_999_999, 0), 0),
    ("logseries", (0.0,), 1), ("logseries", (-0.0,), 1), ("logseries", (1e-300,), 1),
    ("zipf", (np.inf,), 1), ("zipf", (1100.0,), 1),
])
def test_edges_give_their_one_value(method, args, value):
    g = vs.default_rng(3)
    x = getattr(g, method)(*args, size=1000)
    assert (x == value).all() and x.dtype == np.int64


@pytest.mark.parametrize("args", [(0, 50, 10), (50, 0, 10), (40, 60, 0), (7, 9, 16)], ids=str)
def test_hypergeometric_without_choice_draws_nothing(args):
    g = vs.default_rng(3)
    before = g.bit_generator.state_array.copy()
    g.hypergeometric(*args, size=100)
    assert np.array_equal(g.bit_generator.state_array, before)


@pytest.mark.parametrize("colors, nsample, method", [
    ([5, 10, 15], 10, "marginals"), ([5, 10, 15], 10, "count"), ([5, 0, 15, 3], 20, "count"),
    ([40, 0, 60], 70, "marginals"), ([300, 200], 250, "count"),
    ([3_000_000, 2_000_000], 1000, "count"),  # above 2^22 items: the walk over the colours
])
def test_multivariate_hypergeometric_marginals_are_hypergeometric(colors, nsample, method):
    n = min(N_VALUES // 2, 10**7)
    x = vs.default_rng(11).multivariate_hypergeometric(colors, nsample, size=n, method=method)
    assert x.shape == (n, len(colors)) and x.dtype == np.int64
    assert (x.sum(axis=1) == nsample).all()
    total = sum(colors)
    for j, c in enumerate(colors):
        if c == 0:
            assert (x[:, j] == 0).all()
            continue
        uppers, cells = _hypergeometric_cells(c, total - c, nsample)
        assert _chi_square(lambda m: x[:, j], uppers, cells, n) > ALPHA


@pytest.mark.parametrize("colors, nsample, method", [
    ([5, 10, 15], 10, "marginals"), ([5, 10, 15], 20, "count"), ([3_000_000, 0, 2_000_000], 7, "count"),
    ([3_000_000, 2_000_000], 4_999_990, "count"), ([0, 0], 0, "count"), ([], 0, "marginals"),
])
def test_multivariate_hypergeometric_fill_is_its_single_calls(colors, nsample, method):
    a, b = vs.default_rng(13), vs.default_rng(13)
    x = a.multivariate_hypergeometric(colors, nsample, size=(2, 3), method=method)
    singles = [b.multivariate_hypergeometric(colors, nsample, method=method) for _ in range(6)]
    assert np.array_equal(x.reshape(6, len(colors)), np.array(singles).reshape(6, len(colors)))
    assert np.array_equal(a.bit_generator.state_array, b.bit_generator.state_array)


def _multivariate_digest(seed):
    import hashlib
    g = vs.default_rng(seed)
    h = hashlib.sha256()
    for colors, nsample, method in [([5, 10, 15], 10, "marginals"), ([5, 10, 15], 20, "count"),
                                    ([100] * 10, 300, "marginals"), ([100] * 10, 300, "count"),
                                    ([10**6] * 5, 10**5, "marginals"),
                                    ([3_000_000, 2_000_000], 1000, "count")]:
        h.update(g.multivariate_hypergeometric(colors, nsample, size=101, method=method).tobytes())
    h.update(g.bit_generator.state_array.tobytes())
    return h.hexdigest()[:32]


# Seeds 0, 5489 and 2**64 - 1, recorded from the x86-64 build, so that no value changes silently.
MULTIVARIATE_DIGESTS = ['3c98889ecde6db532904f51a1e54b94d', 'acadd99877de06afe5febb277a222a02',
                        '7eb4c923f54bf33a350aa91137b282c7']


def test_multivariate_hypergeometric_digests():
    assert [_multivariate_digest(s) for s in (0, 5489, 2**64 - 1)] == MULTIVARIATE_DIGESTS


# NumPy 2's messages (NumPy 1 refuses logseries' p = 0 and words it otherwise).
A = np.array
REFUSALS = [
    ("hypergeometric", (-1, 5, 3), ValueError, "ngood < 0"),
    ("hypergeometric", (5, -1, 3), ValueError, "nbad < 0"),
    ("hypergeometric", (5, 5, -1), ValueError, "nsample < 0"),
    ("hypergeometric", (5, 5, 11), ValueError, "ngood + nbad < nsample"),
    ("hypergeometric", (-1, -1, 5), ValueError, "ngood + nbad < nsample"),
    ("hypergeometric", (10**9, 1, 3), ValueError, "both ngood and nbad must be less than 1000000000"),
    ("hypergeometric", (-1, 2**40, 5), ValueError, "both ngood and nbad must be less than 1000000000"),
    ("hypergeometric", (A([-1]), A([5]), A([-1])), ValueError, "ngood < 0"),
    ("hypergeometric", (A([5]), A([-1]), A([11])), ValueError, "ngood + nbad < nsample"),
    ("hypergeometric", (5, 5, A([11, -1])), ValueError, "ngood + nbad < nsample"),
    ("hypergeometric", (math.nan, 5, 3), ValueError, "cannot convert float NaN to integer"),
    ("hypergeometric", (A([5.5]), 5, 3), TypeError,
     "Cannot cast array data from dtype('float64') to dtype('int64') according to the rule 'safe'"),
    ("hypergeometric", (1e20, 5, 3), OverflowError, "Python int too large to convert to C long"),
    ("hypergeometric", (2**63, 5, 3), OverflowError, "Python int too large to convert to C long"),
    ("hypergeometric", ("a", 5, 3), ValueError, "invalid literal for int() with base 10: 'a'"),
    ("hypergeometric", ("5", 5, 3), TypeError, "an integer is required"),
    ("logseries", (1.0,), ValueError, "p < 0, p >= 1 or p is NaN"),
    ("logseries", (math.nan,), ValueError, "p < 0, p >= 1 or p is NaN"),
    ("logseries", (-0.1,), ValueError, "p < 0, p >= 1 or p is NaN"),
    ("logseries", ([0.5, math.nan],), ValueError, "p < 0, p >= 1 or p contains NaNs"),
    ("logseries", ([1.0],), ValueError, "p < 0, p >= 1 or p contains NaNs"),
    ("zipf", (1.0,), ValueError, "a <= 1 or a is NaN"),
    ("zipf", (math.nan,), ValueError, "a <= 1 or a is NaN"),
    ("zipf", (A(1.0),), ValueError, "a <= 1 or a is NaN"),
    ("zipf", ([2.0, 0.5],), ValueError, "a <= 1 or a contains NaNs"),
    ("multivariate_hypergeometric", ([5, -1], 3), ValueError,
     "colors must be a one-dimensional sequence of nonnegative integers not exceeding 9223372036854775807."),
    ("multivariate_hypergeometric", ([5.5, 10], 3), ValueError,
     "colors must be a one-dimensional sequence of nonnegative integers not exceeding 9223372036854775807."),
    ("multivariate_hypergeometric", ([5, 10], 16), ValueError, "nsample > sum(colors)"),
    ("multivariate_hypergeometric", ([5, 10], -1), ValueError, "nsample must be nonnegative."),
    ("multivariate_hypergeometric", ([5, 10], 3.5), ValueError, "nsample must be an integer"),
    ("multivariate_hypergeometric", ([10**9, 1], 3), ValueError,
     'When method is "marginals", sum(colors) must be less than 1000000000.'),
    ("multivariate_hypergeometric", ([2**62, 2**62], 3), ValueError,
     "sum(colors) must not exceed the maximum value of a 64 bit signed integer (9223372036854775807)"),
]


@pytest.mark.parametrize("method, args, error, message", REFUSALS,
                         ids=[f"{r[0]}-{i}" for i, r in enumerate(REFUSALS)])
def test_refusals_are_numpys_and_draw_nothing(method, args, error, message):
    g = vs.default_rng(5)
    before = g.bit_generator.state_array.copy()
    with pytest.raises(error) as e:
        getattr(g, method)(*args)
    assert str(e.value) == message
    assert np.array_equal(g.bit_generator.state_array, before)
    if NUMPY_2:
        with pytest.raises(error) as theirs:
            getattr(np.random.default_rng(5), method)(*args)
        assert str(theirs.value) == message


def test_multivariate_hypergeometric_method_is_checked_first():
    g = vs.default_rng(5)
    with pytest.raises(ValueError, match='method must be "count" or "marginals".'):
        g.multivariate_hypergeometric([5, -1], 3.5, method="foo")
