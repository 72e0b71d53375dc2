"""varnel_streams.Generator's dirichlet and multivariate_normal: the kind, shape and dtype of NumPy's Generator's results
and its exception types, call for call; NumPy's messages, drawing nothing; the values of the C
function and of a model (dirichlet's from the C standard gamma and beta; the Cholesky factor in float64 in
the same order; Jacobi's factor A A^T = cov, the values mean + A z from the C normal fill); the
marginals' fit, the sample mean and covariance, and a projection's normality; singular
covariances.

The statistical tests are seeded, so each outcome is fixed; each would fail by chance with
probability ALPHA (1e-3) for a seed picked at random."""

import contextlib
import ctypes
import hashlib
import inspect
import warnings

import numpy as np
import pytest
from scipy import stats

import varnel
import varnel_streams as vs
from state_tools import another_thread, core, counter_ptr, words

ALPHA = 1e-3
_u64p = ctypes.POINTER(ctypes.c_uint64)
_dblp = ctypes.POINTER(ctypes.c_double)
_intp = ctypes.POINTER(ctypes.c_int)
for _name, _res, _args in [
    ("prngcore_dirichlet_fill", None, [_u64p, _intp, _dblp, ctypes.c_long, _dblp, ctypes.c_long]),
    ("prngcore_standard_gamma", ctypes.c_double, [_u64p, _intp, ctypes.c_double]),
    ("prngcore_beta", ctypes.c_double, [_u64p, _intp, ctypes.c_double, ctypes.c_double]),
    ("prngcore_standard_normal_fill", None, [_u64p, _intp, _dblp, ctypes.c_long]),
    ("prngcore_multivariate_normal_factor", ctypes.c_int,
     [_dblp, ctypes.c_long, ctypes.c_int, ctypes.c_double, _dblp, _dblp]),
]:
    getattr(core, _name).restype = _res
    getattr(core, _name).argtypes = _args

NUMPY_2 = int(np.__version__.split(".")[0]) >= 2

CALLS = [
    lambda g: g.dirichlet([1, 2]), lambda g: g.dirichlet([1, 2, 3], size=4), lambda g: g.dirichlet([1, 2], (2, 3)),
    lambda g: g.dirichlet([1, 2], size=()), lambda g: g.dirichlet([1, 2], size=0), lambda g: g.dirichlet([1, 2], (0, 2)),
    lambda g: g.dirichlet([]), lambda g: g.dirichlet([], 3), lambda g: g.dirichlet([1, 0]), lambda g: g.dirichlet([0, 0]),
    lambda g: g.dirichlet([1, np.nan]), lambda g: g.dirichlet([1, np.inf]), lambda g: g.dirichlet([1e-300, 1e-300]),
    lambda g: g.dirichlet((1, 2)), lambda g: g.dirichlet(np.array([1, 2], dtype=np.int8)),
    lambda g: g.dirichlet(np.float32([0.5, 2])), lambda g: g.dirichlet(["1", "2"]), lambda g: g.dirichlet([True, 2]),
    lambda g: g.dirichlet(np.arange(1.0, 7.0)[::2]), lambda g: g.dirichlet(alpha=[1, 2], size=np.int64(2)),
    lambda g: g.dirichlet([1, -1]), lambda g: g.dirichlet([1, -np.inf]), lambda g: g.dirichlet([1, -1], size=-1),
    lambda g: g.dirichlet([1, 2], size=-1), lambda g: g.dirichlet([1, 2], size=2.5), lambda g: g.dirichlet(5),
    lambda g: g.dirichlet(np.array(3.0)), lambda g: g.dirichlet([[1, 2]]), lambda g: g.dirichlet(np.ones((1, 2))),
    lambda g: g.dirichlet("ab"), lambda g: g.dirichlet([1 + 1j, 2]), lambda g: g.dirichlet(),
    lambda g: g.dirichlet([1, 2], 3, 4), lambda g: g.dirichlet([1, 2], sizes=3), lambda g: g.dirichlet(None),
]


def outcome(call, g):
    try:
        return call(g), None
    except Exception as e:  # noqa: BLE001 - the type is what is compared
        return None, e


@pytest.mark.parametrize("k", range(len(CALLS)))
def test_results_and_refusals_are_numpys_kinds(k):
    theirs, their_error = outcome(CALLS[k], np.random.default_rng(7))
    ours, our_error = outcome(CALLS[k], vs.default_rng(7))
    if their_error is not None:
        assert isinstance(our_error, type(their_error)), (our_error, their_error)
        return
    assert our_error is None, our_error
    assert type(ours) is type(theirs)
    assert ours.shape == theirs.shape and ours.dtype == theirs.dtype
    # NumPy's NaNs (a NaN or infinite alpha) are ours.
    assert np.array_equal(np.isnan(ours), np.isnan(theirs))


@pytest.mark.parametrize("call, message", [
    (lambda g: g.dirichlet([1, -1]), "alpha < 0"),
    (lambda g: g.dirichlet([2, 1, -np.inf], size=3), "alpha < 0"),
    (lambda g: g.dirichlet([1, -1e-300], size=-1), "alpha < 0"),
    (lambda g: g.dirichlet([[1, 2]]),
     "setting an array element with a sequence. The requested array would exceed the maximum number of dimension of 1."),
    (lambda g: g.dirichlet(np.ones((1, 2))), "object too deep for desired array"),
    (lambda g: g.dirichlet(5), "object of type 'int' has no len()"),
    (lambda g: g.dirichlet([1, 2], size=-1), "negative dimensions are not allowed"),
])
def test_refusals_say_what_numpy_says_and_draw_nothing(call, message):
    g = vs.default_rng(8)
    before = g.bit_generator.state_array.copy()
    with pytest.raises(Exception) as ours:
        call(g)
    with pytest.raises(Exception) as theirs:
        call(np.random.default_rng(8))
    # NumPy 1 words some of its own conversions' errors otherwise; ours pass them on.
    assert str(ours.value) == (message if NUMPY_2 else str(theirs.value))
    if NUMPY_2:
        assert str(theirs.value) == message
    assert np.array_equal(g.bit_generator.state_array, before)


def on(seed, skip=0):
    mt = varnel.init(seed)
    vs.advance(mt, skip)
    return vs.Generator(mt), mt.copy()


def dirichlet_model(alpha, n, mt):
    """n vectors from the C standard gamma and beta, one value at a time, advancing mt."""
    out = []
    for _ in range(n):
        g = [core.prngcore_standard_gamma(words(mt), counter_ptr(mt), a) for a in alpha]
        s = 0.0
        for v in g:
            s += v
        if s != 0.0:
            out.append([v / s for v in g])
            continue
        after, t = [0.0] * len(alpha), 0.0
        for i in range(len(alpha) - 1, -1, -1):
            after[i], t = t, t + alpha[i]
        rest, x = 1.0, []
        for a, t in zip(alpha, after):
            if not a > 0:
                x.append(0.0)
            elif not t > 0:
                x.append(rest)
                rest = 0.0
            else:
                x.append(rest * core.prngcore_beta(words(mt), counter_ptr(mt), a, t))
                rest = rest - x[-1]
        out.append(x)
    return np.array(out, dtype=float).reshape(n, len(alpha))


ALPHAS = [[1.0, 2.0], [0.5, 1.0, 2.5, 7.0], [0.1] * 10, [3.0], [1.0, 0.0, 2.0], [1e-300, 1e-300, 1e-300],
          [1e-300, 0.0, 1e-300, 1e-310], [1e-3, 1e-3], [0.0, 0.0], [1.0, np.nan], [1.0, np.inf], [50.0, 0.05, 1e-4]]


@pytest.mark.parametrize("alpha", ALPHAS, ids=[str(a) for a in ALPHAS])
@pytest.mark.parametrize("threads", [contextlib.nullcontext, another_thread])
def test_values_are_the_c_functions_and_the_model(alpha, threads):
    n = 2000
    g, mt = on(65, len(alpha))
    c = mt.copy()
    with threads():
        got = g.dirichlet(alpha, size=(n // 4, 4))
    assert got.shape == (n // 4, 4, len(alpha)) and got.dtype == np.float64
    from_c = np.empty((n, len(alpha)))
    a = np.array(alpha, dtype=float)
    core.prngcore_dirichlet_fill(words(c), counter_ptr(c), a.ctypes.data_as(_dblp), len(alpha),
                                 from_c.ctypes.data_as(_dblp), n)
    model = dirichlet_model(alpha, n, mt)
    flat = got.reshape(n, len(alpha))
    assert np.array_equal(flat, model, equal_nan=True) and np.array_equal(flat, from_c, equal_nan=True)
    assert np.array_equal(g.bit_generator.state_array, mt) and np.array_equal(c, mt)
    if not np.any(np.isnan(a)) and not np.any(np.isinf(a)) and a.sum() > 0:
        assert np.all(flat >= 0) and np.allclose(flat.sum(axis=1), 1.0, rtol=0, atol=1e-12)


def test_tiny_alphas_break_the_stick_where_every_gamma_is_0():
    g, mt = on(66)
    x = g.dirichlet([1e-300, 1e-300], size=4000)
    # beta(1e-300, 1e-300) is 0 or 1, each half the time: one component takes the whole.
    assert set(np.unique(x).tolist()) == {0.0, 1.0} and np.all(x.sum(axis=1) == 1.0)
    assert stats.binomtest(int((x[:, 0] == 1.0).sum()), 4000, 0.5).pvalue > ALPHA
    assert np.array_equal(g.dirichlet([0.0, 0.0, 0.0], 3), np.zeros((3, 3)))


@pytest.mark.parametrize("alpha", [[1.0, 2.0], [0.3, 1.5, 4.0, 0.7], [5.0, 0.5, 2.0]])
def test_marginals_are_beta(alpha):
    x = vs.default_rng(67).dirichlet(alpha, size=40000)
    total = sum(alpha)
    for i, a in enumerate(alpha):
        u = stats.beta(a, total - a).cdf(x[:, i])
        counts = np.histogram(u, bins=20, range=(0, 1))[0]
        assert stats.chisquare(counts).pvalue > ALPHA / len(alpha), i


@pytest.mark.parametrize("name", ["dirichlet", "multivariate_normal"])
def test_help_shows_numpys_signature(name):
    ours = inspect.signature(getattr(vs.default_rng(0), name))
    try:
        theirs = inspect.signature(getattr(np.random.default_rng(0), name))
    except ValueError:
        pytest.skip("this NumPy's Generator gives inspect no signatures")
    assert list(ours.parameters) == list(theirs.parameters)
    assert [p.kind for p in ours.parameters.values()] == [p.kind for p in theirs.parameters.values()]


C2 = [[2, 1], [1, 2]]
NOT_PSD = [[1, 2], [2, 1]]
MVN_CALLS = [
    lambda g: g.multivariate_normal([0, 0], C2), lambda g: g.multivariate_normal([0, 0], C2, 3),
    lambda g: g.multivariate_normal([0, 0], C2, (2, 3)), lambda g: g.multivariate_normal([0, 0], C2, ()),
    lambda g: g.multivariate_normal([0, 0], C2, 0), lambda g: g.multivariate_normal([[0, 0]], C2),
    lambda g: g.multivariate_normal([0, 0, 0], C2), lambda g: g.multivariate_normal([0, 0], [1, 2]),
    lambda g: g.multivariate_normal([0, 0], [[1, 2, 3], [1, 2, 3]]), lambda g: g.multivariate_normal(0, [[1]]),
    lambda g: g.multivariate_normal([0], 1), lambda g: g.multivariate_normal([0, 0], NOT_PSD),
    lambda g: g.multivariate_normal([0, 0], NOT_PSD, check_valid="raise"),
    lambda g: g.multivariate_normal([0, 0], NOT_PSD, check_valid="ignore"),
    lambda g: g.multivariate_normal([0, 0], C2, check_valid="x"), lambda g: g.multivariate_normal([0, 0], C2, check_valid=None),
    lambda g: g.multivariate_normal([0, 0], C2, method="x"), lambda g: g.multivariate_normal([0, 0], NOT_PSD, method="cholesky"),
    lambda g: g.multivariate_normal([0, 0], NOT_PSD, method="eigh"),
    lambda g: g.multivariate_normal([0, 0], NOT_PSD, method="eigh", check_valid="raise"),
    lambda g: g.multivariate_normal([0, 0], [[1, 1], [1, 1]], method="cholesky"),
    lambda g: g.multivariate_normal([0, 0], [[1, 1], [1, 1]]), lambda g: g.multivariate_normal([0, 0], [[1, 1], [1, 1]], method="eigh"),
    lambda g: g.multivariate_normal([0, 0], [[1, 2], [0, 1]]), lambda g: g.multivariate_normal([0, 0], [[1, 2], [0, 1]], method="eigh"),
    lambda g: g.multivariate_normal([0, 0], [[1, 2], [0, 1]], method="cholesky"),
    lambda g: g.multivariate_normal([0, 0], C2, 3, "warn", 1e-8, "svd"), lambda g: g.multivariate_normal([0, 0], C2, tol=-1),
    lambda g: g.multivariate_normal([0, 0], [[1, 0], [0, -1e-9]]), lambda g: g.multivariate_normal([0, 0], [[1, 0], [0, -1e-7]]),
    lambda g: g.multivariate_normal([0, 0], [[1, 0], [0, -1e-7]], method="eigh"),
    lambda g: g.multivariate_normal([0, 0], [[1, 0], [0, -1e-9]], tol=1e-10),
    lambda g: g.multivariate_normal([np.nan, 0], C2), lambda g: g.multivariate_normal([0, 0], [[np.nan, 0], [0, 1]]),
    lambda g: g.multivariate_normal([0, 0], [[np.nan, 0], [0, 1]], method="cholesky"),
    lambda g: g.multivariate_normal([0, 0], [[np.nan, 0], [0, 1]], method="eigh"),
    lambda g: g.multivariate_normal([0, 0], [[np.inf, 0], [0, 1]]), lambda g: g.multivariate_normal([1 + 1j, 0], C2),
    lambda g: g.multivariate_normal(np.float32([1, 2]), np.eye(2, dtype=np.float32)),
    lambda g: g.multivariate_normal([], np.zeros((0, 0))), lambda g: g.multivariate_normal([0, 0], C2, tol="a"),
    lambda g: g.multivariate_normal([0, 0], C2, 3, "warn", 1e-8, "svd", 1), lambda g: g.multivariate_normal(),
    lambda g: g.multivariate_normal([0, 0]), lambda g: g.multivariate_normal([0, 0], C2, sizes=3),
    lambda g: g.multivariate_normal(mean=[1, 2], cov=C2, size=[2, 2], method="cholesky"),
]


def warned(call, g):
    with warnings.catch_warnings(record=True) as caught:
        warnings.simplefilter("always")
        result, error = outcome(call, g)
    return result, error, [(w.category, str(w.message)) for w in caught]


@pytest.mark.parametrize("k", range(len(MVN_CALLS)))
def test_multivariate_normal_results_warnings_and_refusals_are_numpys(k):
    theirs, their_error, their_warnings = warned(MVN_CALLS[k], np.random.default_rng(7))
    ours, our_error, our_warnings = warned(MVN_CALLS[k], vs.default_rng(7))
    assert our_warnings == their_warnings
    if their_error is not None:
        # NumPy 1 raises some of its own subclasses (UFuncTypeError) where ours is their base.
        expected = type(their_error)
        while expected.__module__.startswith("numpy") and expected.__bases__[0] is not Exception:
            expected = expected.__bases__[0]
        assert isinstance(our_error, expected), (our_error, their_error)
        if NUMPY_2 and not isinstance(their_error, TypeError):
            assert str(our_error) == str(their_error)
        return
    assert our_error is None, our_error
    assert type(ours) is type(theirs) and ours.shape == theirs.shape and ours.dtype == theirs.dtype
    # Non-finite where NumPy's are (an infinite variance: LAPACK's NaN, our Jacobi's +-inf).
    assert np.array_equal(np.isfinite(ours), np.isfinite(theirs))


METHODS = {"svd": 0, "eigh": 1, "cholesky": 2}


def factor(cov, method, tol=1e-8):
    cov = np.ascontiguousarray(cov, dtype=float)
    k = cov.shape[0]
    A, work = np.empty((k, k)), np.empty((k, k))
    status = core.prngcore_multivariate_normal_factor(cov.ctypes.data_as(_dblp), k, METHODS[method], tol,
                                                      A.ctypes.data_as(_dblp), work.ctypes.data_as(_dblp))
    return status, A


def cholesky_model(cov):
    """The lower Cholesky factor column by column, each sum in increasing index, in float64."""
    k = len(cov)
    L = np.zeros((k, k))
    for j in range(k):
        d = np.float64(cov[j][j])
        for p in range(j):
            d = d - L[j, p] * L[j, p]
        L[j, j] = np.sqrt(d)
        for i in range(j + 1, k):
            s = np.float64(cov[i][j])
            for p in range(j):
                s = s - L[i, p] * L[j, p]
            L[i, j] = s / L[j, j]
    return L


def normals(mt, count):
    z = np.empty(count)
    core.prngcore_standard_normal_fill(words(mt), counter_ptr(mt), z.ctypes.data_as(_dblp), count)
    return z


def values_model(mean, A, z):
    """x_i = mean_i + sum_j A_ij z_j, the sum in increasing j, in float64."""
    k = len(mean)
    out = np.empty_like(z)
    for v in range(len(z)):
        for i in range(k):
            s = np.float64(0.0)
            for j in range(k):
                s = s + A[i, j] * z[v, j]
            out[v, i] = np.float64(mean[i]) + s
    return out


def spd(k, seed):
    b = np.random.default_rng(seed).standard_normal((k, k))
    return b @ b.T + 0.5 * np.eye(k)


SINGULAR = np.array([[1.0, 2.0, 3.0], [2.0, 4.0, 6.0], [3.0, 6.0, 9.0]])  # rank 1
COVS = [np.array(C2, dtype=float), spd(3, 1), spd(6, 2), np.diag([4.0, 0.25, 1e-6]), SINGULAR,
        np.array([[1.0, 0.999999], [0.999999, 1.0]]), np.zeros((2, 2)), np.array([[7.0]])]


@pytest.mark.parametrize("c", range(len(COVS)))
@pytest.mark.parametrize("method", ["svd", "eigh", "cholesky"])
@pytest.mark.parametrize("threads", [contextlib.nullcontext, another_thread])
def test_multivariate_normal_values_are_mean_plus_the_factor_times_the_c_normals(c, method, threads):
    cov = COVS[c]
    k = len(cov)
    mean = np.linspace(-1.0, 2.0, k)
    status, A = factor(cov, method)
    if method == "cholesky":
        if np.linalg.eigvalsh(cov).min() <= 1e-12 * max(1.0, np.abs(cov).max()):
            assert status == 2
            with pytest.raises(np.linalg.LinAlgError, match="Matrix is not positive definite"):
                vs.default_rng(0).multivariate_normal(mean, cov, method=method)
            return
        assert status == 0 and np.array_equal(A, cholesky_model(cov))
    else:
        assert status == 0
        scale = max(1.0, np.abs(cov).max())
        assert np.allclose(A @ A.T, cov, rtol=0, atol=1e-12 * scale)
    n = 1200
    g, mt = on(68, k)
    with threads():
        got = g.multivariate_normal(mean, cov, size=(n // 3, 3), method=method)
    assert got.shape == (n // 3, 3, k) and got.dtype == np.float64
    model = values_model(mean, A, normals(mt, n * k).reshape(n, k))
    assert np.array_equal(got.reshape(n, k), model)
    assert np.array_equal(g.bit_generator.state_array, mt)


def jacobi_2x2_model(cov):
    """One rotation as the README states it, in float64: A = V sqrt(|lambda|)."""
    f = np.float64
    app, aqq, apq = f(cov[0][0]), f(cov[1][1]), f(cov[1][0])
    if abs(apq) <= f(2.0**-54) * (abs(app) + abs(aqq)):
        return np.array([[np.sqrt(abs(app)), 0.0], [0.0, np.sqrt(abs(aqq))]])
    theta = (aqq - app) / (f(2.0) * apq)
    t = (f(-1.0) if theta < 0 else f(1.0)) / (abs(theta) + np.sqrt(theta * theta + f(1.0)))
    c = f(1.0) / np.sqrt(t * t + f(1.0))
    s = t * c
    lp, lq = app - t * apq, aqq + t * apq
    V = np.array([[c, s], [-s, c]])
    return V * np.array([np.sqrt(abs(lp)), np.sqrt(abs(lq))])


@pytest.mark.parametrize("cov", [[[2.0, 1.0], [1.0, 2.0]], [[1.0, 2.0], [2.0, 1.0]], [[3.0, -0.5], [-0.5, 1e-3]],
                                 [[1.0, 1.0], [1.0, 1.0]], [[4.0, 0.0], [0.0, 9.0]], [[1.0, 1e-17], [1e-17, 1.0]],
                                 [[1e300, 1e-300], [1e-300, 1e-300]]])
@pytest.mark.parametrize("method", ["svd", "eigh"])
def test_jacobi_factor_of_a_2x2_is_one_rotation_as_stated(cov, method):
    # A 2 x 2 is diagonal after one rotation, so the second sweep rotates nothing.
    _, A = factor(cov, method, tol=np.inf)
    assert np.array_equal(A, jacobi_2x2_model(cov))


@pytest.mark.parametrize("method", ["svd", "eigh", "cholesky"])
def test_multivariate_normal_mean_covariance_and_a_projection_fit(method):
    cov = spd(4, 5)
    mean = np.array([1.0, -2.0, 0.5, 3.0])
    n = 40000
    x = vs.default_rng(69).multivariate_normal(mean, cov, size=n, method=method)
    # The sample mean within 4.5 standard errors per component, the covariance within 5 of its.
    se = np.sqrt(np.diag(cov) / n)
    assert np.all(np.abs(x.mean(axis=0) - mean) < 4.5 * se)
    var = np.outer(np.diag(cov), np.diag(cov)) + cov * cov
    assert np.all(np.abs(np.cov(x.T) - cov) < 5 * np.sqrt(var / n))
    w = np.array([0.3, -1.0, 0.7, 0.2])
    u = stats.norm(w @ mean, np.sqrt(w @ cov @ w)).cdf(x @ w)
    assert stats.chisquare(np.histogram(u, bins=20, range=(0, 1))[0]).pvalue > ALPHA


@pytest.mark.parametrize("method", ["svd", "eigh"])
def test_a_singular_covariance_gives_vectors_on_its_range(method):
    mean = np.array([1.0, 0.0, -1.0])
    x = vs.default_rng(70).multivariate_normal(mean, SINGULAR, size=20000, method=method)
    # All on the line mean + t (1, 2, 3), t normal of variance 1.
    t = (x - mean) @ np.array([1.0, 2.0, 3.0]) / 14.0
    assert np.allclose(x - mean, np.outer(t, [1.0, 2.0, 3.0]), rtol=0, atol=1e-12)
    u = stats.norm.cdf(t)
    assert stats.chisquare(np.histogram(u, bins=20, range=(0, 1))[0]).pvalue > ALPHA


def test_multivariate_normal_refusals_draw_nothing():
    g = vs.default_rng(8)
    before = g.bit_generator.state_array.copy()
    for call in [lambda: g.multivariate_normal([0, 0], NOT_PSD, check_valid="raise"),
                 lambda: g.multivariate_normal([0, 0], NOT_PSD, method="cholesky"),
                 lambda: g.multivariate_normal([0, 0], [[np.nan, 0], [0, 1]]),
                 lambda: g.multivariate_normal([0, 0], C2, method="x")]:
        with pytest.raises(Exception):
            call()
    assert np.array_equal(g.bit_generator.state_array, before)


DIGEST_COV = np.array([[4.0, 1.0, -0.5, 0.25], [1.0, 3.0, 0.5, 0.0], [-0.5, 0.5, 2.0, 0.125], [0.25, 0.0, 0.125, 1.0]])


def digest_calls(g):
    return [g.dirichlet([0.3, 1.0, 2.5, 1e-300], 500), g.dirichlet([1e-300] * 3, 50), g.dirichlet([7.0, 0.5]),
            *[g.multivariate_normal([1.0, -1.0, 0.0, 2.0], DIGEST_COV, 300, method=m) for m in METHODS],
            g.multivariate_normal([0.0, 0.0, 0.0], SINGULAR, 100), g.multivariate_normal([1.0], [[2.0]])]


# Recorded from the x86-64 build, whose values the tests above find the C functions' and the
# models': no value may change silently.  Seeds 0, 5489 and 2**64 - 1.
DIGESTS = {0: '7d5915b2c27e2eddb24d2792e67480a6', 5489: '39fb5e1e8758bb057fa4fe1f6aafcb14',
           2**64 - 1: 'a6bfe6d1b942790d313c2b07492473f1'}


@pytest.mark.parametrize("seed", [0, 5489, 2**64 - 1])
def test_values_and_final_state_are_the_recorded_ones(seed):
    g = vs.default_rng(seed)
    parts = digest_calls(g) + [g.bit_generator.state_array]
    digest = hashlib.sha256(b"".join(np.ascontiguousarray(p).tobytes() for p in parts)).hexdigest()[:32]
    assert digest == DIGESTS[seed]
