"""varnel_streams.Generator's dirichlet: the kind, shape and dtype of NumPy's Generator's results
and its exception types, call for call; NumPy's messages, drawing nothing; the values of the C
function and of a model built from the C standard gamma and beta; and the marginals' fit.

The statistical tests are seeded, so each outcome is fixed; each would fail by chance with
probability ALPHA (1e-3) for a seed picked at random."""

import contextlib
import ctypes
import inspect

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
    assert str(ours.value) == message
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


@pytest.mark.parametrize("name", ["dirichlet"])
def test_help_shows_numpys_signature(name):
    ours = inspect.signature(getattr(vs.default_rng(0), name))
    try:
        theirs = inspect.signature(getattr(np.random.default_rng(0), name))
    except ValueError:
        pytest.skip("this NumPy's Generator gives inspect no signatures")
    assert list(ours.parameters) == list(theirs.parameters)
    assert [p.kind for p in ours.parameters.values()] == [p.kind for p in theirs.parameters.values()]
