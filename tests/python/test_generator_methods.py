"""varnel_streams.Generator's integers, shuffle, permutation, bytes, permuted and choice:
the kind, shape and dtype of NumPy's Generator's results and its exception types, call for
call; the module's values for the same state (integers, shuffle, permutation, choice without
p); the C functions' values and a model written from the draws (bytes, choice with p,
permuted); the distributions of what is new (choice with p, permuted); and arrays given new
buffers while permuted or choice reads or writes them (in a subprocess, so that a crash fails
the test).

The statistical tests are seeded, so each outcome is fixed; each would fail by chance with
probability ALPHA (1e-3) for a seed picked at random."""

import contextlib
import ctypes
import fractions
import itertools
import math
import os
import subprocess
import sys

import numpy as np
import pytest
from scipy import stats

import varnel
import varnel_streams as vs
from state_tools import another_thread, core, counter_ptr, raw_draws, words

ALPHA = 1e-3
AxisError = np.exceptions.AxisError
_u64p = ctypes.POINTER(ctypes.c_uint64)
_i64p = ctypes.POINTER(ctypes.c_int64)
_dblp = ctypes.POINTER(ctypes.c_double)
_intp = ctypes.POINTER(ctypes.c_int)
for _name, _res, _args in [
    ("prngcore_bytes", None, [_u64p, _intp, ctypes.c_void_p, ctypes.c_size_t]),
    ("prngcore_choice_weighted", ctypes.c_int, [_u64p, _intp, _dblp, ctypes.c_long, _i64p, ctypes.c_long]),
    ("prngcore_sample_weighted", ctypes.c_int, [_u64p, _intp, _dblp, ctypes.c_long, _i64p, ctypes.c_long]),
    ("prngcore_shuffle", None, [_u64p, _intp, ctypes.c_void_p, ctypes.c_size_t, ctypes.c_size_t]),
    ("prngcore_exponential_fill", None, [_u64p, _intp, _dblp, ctypes.c_long]),
]:
    getattr(core, _name).restype = _res
    getattr(core, _name).argtypes = _args


NUMPY_2 = int(np.__version__.split(".")[0]) >= 2


def strings(values):
    if not hasattr(np, "dtypes") or not hasattr(np.dtypes, "StringDType"):
        pytest.skip("this NumPy has no StringDType")
    return np.array(values, dtype=np.dtypes.StringDType())


X = lambda: np.arange(12).reshape(3, 4)  # noqa: E731
READ_ONLY = lambda: np.broadcast_to(np.int64(0), (3, 4))  # noqa: E731

# Calls run on NumPy's Generator and on ours: the same kind of result, shape and dtype, or the
# same exception type (ours may be a subclass: NumPy's AxisError where NumPy raises IndexError).
CALLS = {
    "integers": [
        lambda g: g.integers(5), lambda g: g.integers(5, dtype=int), lambda g: g.integers(0, 5, size=(2, 3)),
        lambda g: g.integers(1, 5, 3, np.int8, True), lambda g: g.integers(low=2, high=9, endpoint=True),
        lambda g: g.integers([1, 2], 5), lambda g: g.integers(5, dtype=bool), lambda g: g.integers(2, dtype=bool),
        lambda g: g.integers(5, size=2.0), lambda g: g.integers(), lambda g: g.integers(5, foo=1),
        lambda g: g.integers(5, 1), lambda g: g.integers(5, dtype=float), lambda g: g.integers(1, 5, 3, np.int8, True, 1),
        lambda g: g.integers(5, low=1), lambda g: g.integers(5, size=2, out=None),
    ],
    "shuffle": [
        lambda g: g.shuffle(np.arange(5)), lambda g: g.shuffle([1, 2, 3]), lambda g: g.shuffle(X(), axis=1),
        lambda g: g.shuffle([1, 2], axis=1), lambda g: g.shuffle(np.array(3)), lambda g: g.shuffle((1, 2)),
        lambda g: g.shuffle(X(), 2), lambda g: g.shuffle(np.arange(3), axis=1.0), lambda g: g.shuffle(READ_ONLY()),
        lambda g: g.shuffle(), lambda g: g.shuffle(X(), axis=None),
    ],
    "permutation": [
        lambda g: g.permutation(5), lambda g: g.permutation(-3), lambda g: g.permutation([3, 1]),
        lambda g: g.permutation(X(), 1), lambda g: g.permutation(5.0), lambda g: g.permutation(X(), axis=3),
        lambda g: g.permutation(X(), axis=None), lambda g: g.permutation(np.array(3)), lambda g: g.permutation(),
        lambda g: g.permutation(strings(["a", "b"])),
    ],
    "bytes": [
        lambda g: g.bytes(10), lambda g: g.bytes(0), lambda g: g.bytes(2.5), lambda g: g.bytes(np.int8(3)),
        lambda g: g.bytes(True), lambda g: g.bytes(None), lambda g: g.bytes(), lambda g: g.bytes(length=3),
        lambda g: g.bytes("3"), lambda g: g.bytes(2**70), lambda g: g.bytes(1, 2),
    ],
    "permuted": [
        lambda g: g.permuted(X()), lambda g: g.permuted(X(), axis=1), lambda g: g.permuted(X(), axis=-1),
        lambda g: g.permuted(X(), axis=2), lambda g: g.permuted([1, 2, 3]), lambda g: g.permuted(5),
        lambda g: g.permuted(np.array(5)), lambda g: g.permuted(X(), out=np.empty((3, 4))),
        lambda g: g.permuted(X(), out=np.empty((3, 4), dtype=np.int32)),
        lambda g: g.permuted(X(), out=np.empty((4, 3), dtype=np.int64)), lambda g: g.permuted(X(), out=[1, 2]),
        lambda g: g.permuted(X(), out=np.empty((3, 4), dtype=np.int64)[:, ::-1]),
        lambda g: g.permuted(X(), axis=1.0), lambda g: g.permuted(X(), axis=(0, 1)),
        lambda g: g.permuted(np.zeros((0, 3)), axis=1), lambda g: g.permuted(["a", "b"]),
        lambda g: g.permuted(X(), None, None), lambda g: g.permuted(np.ma.array([1, 2])),
        lambda g: g.permuted(strings(["a", "b"])), lambda g: g.permuted(X(), out=np.empty((3, 4), dtype=object)),
        lambda g: g.permuted(np.array([1, None]), out=np.empty(2)), lambda g: g.permuted(X().T),
        lambda g: g.permuted(X(), out=READ_ONLY()), lambda g: g.permuted(), lambda g: g.permuted(X(), foo=1),
        lambda g: g.permuted(X(), out=np.empty((3, 4), dtype=np.int64, order="F")),
    ],
    "choice": [
        lambda g: g.choice(5), lambda g: g.choice(np.int8(5)), lambda g: g.choice(np.array(5)), lambda g: g.choice(5.0),
        lambda g: g.choice(0), lambda g: g.choice(0, size=0), lambda g: g.choice(-1), lambda g: g.choice([1, 2, 3]),
        lambda g: g.choice([1.5, 2, 3]), lambda g: g.choice(np.array([1, 2, 3], dtype=np.int8)),
        lambda g: g.choice([[1, 2], [3, 4]]), lambda g: g.choice([[1, 2], [3, 4]], axis=1),
        lambda g: g.choice([[1, 2], [3, 4]], axis=2), lambda g: g.choice([[1, 2], [3, 4]], axis=-1, size=(2, 3)),
        lambda g: g.choice([], size=0), lambda g: g.choice([]), lambda g: g.choice(5, p=[.2] * 5),
        lambda g: g.choice(5, p=[.2] * 4), lambda g: g.choice(5, p=[[.2] * 5]),
        lambda g: g.choice(5, p=[.2, .2, .2, .2, np.nan]), lambda g: g.choice(5, p=[.4, .2, .2, .2, -.0]),
        lambda g: g.choice(5, p=[.4, .2, .2, .4, -.2]), lambda g: g.choice(5, p=[.3] * 5),
        lambda g: g.choice(5, p=[.2 + 1e-9] * 5), lambda g: g.choice(5, p=[.2 + 1e-8] * 5),
        lambda g: g.choice(5, 6, replace=False), lambda g: g.choice(5, 3, replace=False, p=[.5, .5, 0, 0, 0]),
        lambda g: g.choice(5, 2, replace=False, p=[.5, .5, 0, 0, 0]), lambda g: g.choice(5, size=(2, 2), p=[.2] * 5),
        lambda g: g.choice("abc"), lambda g: g.choice(["a", "b"]),
        lambda g: g.choice(5, p=np.array([.2] * 5, dtype=np.float32)), lambda g: g.choice(5, p=[1, 0, 0, 0, np.inf]),
        lambda g: g.choice(5, p=["a"] * 5), lambda g: g.choice(5, replace=False),
        lambda g: g.choice(5, shuffle=False, replace=False, size=3), lambda g: g.choice(5, size=-1),
        lambda g: g.choice(5, size=2.0), lambda g: g.choice(3, 2, False, [0.5, 0.5, 0], 0, False),
        lambda g: g.choice(3, 2, False, [0.5, 0.5, 0], 0, False, 3), lambda g: g.choice(3, axis=1),
        lambda g: g.choice(2**62), lambda g: g.choice(2**63), lambda g: g.choice(2**64),
        lambda g: g.choice(np.uint64(2**63 + 1)), lambda g: g.choice(np.zeros((0, 3)), size=2, axis=1),
        lambda g: g.choice(np.zeros((0, 3)), axis=1), lambda g: g.choice(np.zeros((3, 0)), size=2),
        lambda g: g.choice(np.ma.array([1, 2, 3])), lambda g: g.choice(5, p=3),
        lambda g: g.choice(0, p=[1]), lambda g: g.choice(3, p=[1], size=-1),
        lambda g: g.choice(3, size=-1, replace=False, p=[1, 0, 0]), lambda g: g.choice([], p=[], size=0),
        lambda g: g.choice(3, size=(2, 2), replace=False), lambda g: g.choice(3, p=np.array([.2, .3, .5], dtype=object)),
        lambda g: g.choice(3, p=[1 + 0j, 0, 0]), lambda g: g.choice(2, p=np.float32([0.5, 0.4999])),
        lambda g: g.choice(2, p=np.float32([0.5, 0.499])), lambda g: g.choice(2, p=np.float16([0.5, 0.49])),
        lambda g: g.choice(2, p=np.longdouble([0.5, 0.5])), lambda g: g.choice(2, p=[0.5, 0.5 + 1.4e-8]),
        lambda g: g.choice(2, p=[0.5, 0.5 + 1.5e-8]), lambda g: g.choice([1, 2], axis=-2),
        lambda g: g.choice([1, 2], axis=None), lambda g: g.choice(np.array([[1, 2], [3, 4]]), p=[.5, .5], replace=False),
        lambda g: g.choice([[1, 2, 3]], size=2, axis=1, replace=False, p=[.2, .3, .5], shuffle=False),
        lambda g: g.choice(np.array(["a", "bb"], dtype=object), size=3), lambda g: g.choice(strings(["a", "b"]), size=3),
        lambda g: g.choice(np.array([(1, 2.0)], dtype="i4,f8")), lambda g: g.choice(), lambda g: g.choice(5, bar=1),
        lambda g: g.choice(3, p=[0, 0, 0]), lambda g: g.choice(True), lambda g: g.choice(3, (2**40, 2**40), replace=False),
        lambda g: g.choice(3, (2**40, 2**40)), lambda g: g.choice(3, (2**40, 2**40, 0)), lambda g: g.choice(5, size=0, p=[1, 0, 0, 0, 0], replace=False),
    ],
}
TABLE = [(name, k, call) for name, calls in CALLS.items() for k, call in enumerate(calls)]


def outcome(call, g):
    try:
        return call(g), None
    except Exception as e:  # noqa: BLE001 - the type is what is compared
        return None, e


@pytest.mark.parametrize("name, k, call", TABLE, ids=[f"{n}-{k}" for n, k, _ in TABLE])
def test_results_and_refusals_are_numpys_kinds(name, k, call):
    theirs, their_error = outcome(call, np.random.default_rng(7))
    ours, our_error = outcome(call, vs.default_rng(7))
    if their_error is not None:
        assert isinstance(our_error, type(their_error)), (our_error, their_error)
        return
    assert our_error is None, our_error
    assert type(ours) is type(theirs)
    if isinstance(theirs, (np.ndarray, np.generic)):
        assert ours.shape == theirs.shape and ours.dtype == theirs.dtype
    if isinstance(theirs, bytes):
        assert len(ours) == len(theirs)


@pytest.mark.parametrize("call, message", [
    (lambda g: g.choice(5, 6, replace=False), "Cannot take a larger sample than population when replace is False"),
    (lambda g: g.choice(5, 3, replace=False, p=[.5, .5, 0, 0, 0]), "Fewer non-zero entries in p than size"),
    (lambda g: g.choice(5, p=[.3] * 5), "Probabilities do not sum to 1. See Notes section of docstring for more information."),
    (lambda g: g.choice(5, p=[.4, .2, .2, .4, -.2]), "Probabilities are not non-negative"),
    (lambda g: g.choice(5, p=[.2, .2, .2, .2, np.nan]), "Probabilities contain NaN"),
    (lambda g: g.choice(5, p=[.2] * 4), "a and p must have same size"),
    (lambda g: g.choice([]), "a cannot be empty unless no samples are taken"),
    (lambda g: g.choice(0), "a must be a positive integer unless no samples are taken"),
    (lambda g: g.permuted(X(), out=np.empty((4, 3), dtype=np.int64)), "out must have the same shape as x"),
    (lambda g: g.permuted(X(), out=np.empty((3, 4), dtype=np.int32)),
     "Cannot cast array data from dtype('int64') to dtype('int32') according to the rule 'safe'"),
])
def test_refusals_say_what_numpy_says_and_draw_nothing(call, message):
    g = vs.default_rng(8)
    before = g.bit_generator.state_array.copy()
    with pytest.raises(Exception) as ours:
        call(g)
    with pytest.raises(Exception) as theirs:
        call(np.random.default_rng(8))
    # NumPy 1 words some of them otherwise (a lower-case "probabilities"); ours are NumPy 2's.
    assert str(ours.value) == message
    if NUMPY_2:
        assert str(theirs.value) == message
    assert np.array_equal(g.bit_generator.state_array, before)


def on(seed, skip=0):
    """A Generator on a state array seeded with seed, `skip` draws in, and a copy of the array."""
    mt = varnel.init(seed)
    vs.advance(mt, skip)
    return vs.Generator(mt), mt.copy()


def same_state(g, mt):
    return np.array_equal(g.bit_generator.state_array, mt)


# Each: the Generator's call and the module's on a state array, which must give the same values.
MODULE_CALLS = [
    (lambda g: g.integers(10**6, size=1000), lambda mt: vs.integers(mt, 10**6, size=1000)),
    (lambda g: g.integers(-5, 5, size=(3, 7), dtype=np.int8, endpoint=True),
     lambda mt: vs.integers(mt, -5, 5, size=(3, 7), dtype=np.int8, endpoint=True)),
    (lambda g: g.integers(2**64 - 10, 2**64, 5000, np.uint64), lambda mt: vs.integers(mt, 2**64 - 10, 2**64, 5000, np.uint64)),
    (lambda g: g.integers([3, 30, 300], 1000), lambda mt: vs.integers(mt, [3, 30, 300], 1000)),
    (lambda g: g.integers(7), lambda mt: vs.integers(mt, 7)),
    (lambda g: g.permutation(5000), lambda mt: vs.permutation(mt, 5000)),
    (lambda g: g.permutation(np.arange(60.0).reshape(3, 20), axis=1),
     lambda mt: vs.permutation(mt, np.arange(60.0).reshape(3, 20), axis=1)),
    (lambda g: g.choice(1000, 5000), lambda mt: vs.choice(mt, 1000, 5000)),
    (lambda g: g.choice(2**62 + 3, 50), lambda mt: vs.choice(mt, 2**62 + 3, 50)),
    (lambda g: g.choice(10**15, 500, replace=False), lambda mt: vs.choice(mt, 10**15, 500, replace=False)),
    (lambda g: g.choice(300, 299, replace=False, shuffle=False), lambda mt: vs.choice(mt, 300, 299, replace=False)),
    (lambda g: g.choice(list("abcde"), (4, 5)), lambda mt: vs.choice(mt, list("abcde"), (4, 5))),
    (lambda g: g.choice(np.arange(9.0), 6, replace=False), lambda mt: vs.choice(mt, np.arange(9.0), 6, replace=False)),
    (lambda g: g.choice(9), lambda mt: vs.choice(mt, 9)),
]


@pytest.mark.parametrize("k", range(len(MODULE_CALLS)))
@pytest.mark.parametrize("threads", [contextlib.nullcontext, another_thread])
def test_values_are_the_modules_for_the_same_state(k, threads):
    ours, module = MODULE_CALLS[k]
    g, mt = on(61, k * 37)
    with threads():
        for _ in range(2):
            got, expected = ours(g), module(mt)
            assert type(got) is type(expected)
            assert np.array_equal(got, expected)
            assert same_state(g, mt)


@pytest.mark.parametrize("make, axis", [(lambda: np.arange(5000), 0), (lambda: list(range(300)), 0),
                                        (lambda: np.arange(600.0).reshape(3, 200), 1),
                                        (lambda: np.asfortranarray(np.arange(600).reshape(200, 3)), 0),
                                        (lambda: np.array([str(i) for i in range(300)], dtype=object), 0)])
def test_shuffle_is_the_modules(make, axis):
    g, mt = on(62, 5)
    x, y = make(), make()
    assert g.shuffle(x, axis) is None and vs.shuffle(mt, y, axis) is None
    assert np.array_equal(np.asarray(x), np.asarray(y)) and same_state(g, mt)


@pytest.mark.parametrize("length", [0, 1, 7, 8, 9, 4095, 4096 * 8 + 3, 100001])
def test_bytes_are_the_draws_least_significant_byte_first(length):
    g, mt = on(63, length % 313)
    c = mt.copy()
    got = g.bytes(length)
    expected = b"".join(d.to_bytes(8, "little") for d in raw_draws(mt, -(-length // 8)))[:length]
    buf = ctypes.create_string_buffer(length + 1)
    core.prngcore_bytes(words(c), counter_ptr(c), buf, length)
    assert got == expected == buf.raw[:length]
    assert same_state(g, mt) and np.array_equal(c, mt)


def real2(draws):
    return np.array([(d >> 11) * 2.0**-53 for d in draws])


def weights_by_model(p, k, mt):
    """With replacement: the first index whose running sum over the total exceeds u."""
    cdf = np.cumsum(np.asarray(p, dtype=float))
    cdf = cdf / cdf[-1]
    return np.searchsorted(cdf, real2(raw_draws(mt, k)), side="right")


def keys_by_model(p, k, mt):
    """Without replacement: the k smallest keys e_i / p_i (ties by index) of the p_i > 0."""
    p = np.asarray(p, dtype=float)
    e = np.empty(len(p))
    core.prngcore_exponential_fill(words(mt), counter_ptr(mt), e.ctypes.data_as(_dblp), len(p))
    order = sorted((e[i] / p[i], i) for i in range(len(p)) if p[i] > 0)
    return np.array([i for _, i in order[:k]], dtype=np.int64)


def c_weighted(function, p, k, mt):
    p = np.ascontiguousarray(p, dtype=float)
    out = np.empty(k, np.int64)
    assert function(words(mt), counter_ptr(mt), p.ctypes.data_as(_dblp), len(p), out.ctypes.data_as(_i64p), k) == 0
    return out


ZEROS_BETWEEN = [0.0, 0.25, 0.0, 0.0, 0.5, 0.25, 0.0]
WEIGHTS = [[1.0], ZEROS_BETWEEN, [0.1] * 10, list(np.linspace(1, 200, 200) / np.linspace(1, 200, 200).sum()),
           [1e-300, 0.5, 0.5 - 1e-300], [2.0**-60, 1 - 2.0**-60], [0.5, 0.5, 0.0]]


@pytest.mark.parametrize("p", WEIGHTS)
@pytest.mark.parametrize("replace", [True, False])
def test_choice_with_p_is_the_c_functions_and_the_model(p, replace):
    positive = sum(w > 0 for w in p)
    k = 5000 if replace else positive
    g, mt = on(64, len(p))
    c = mt.copy()
    for size in ([k] if replace else [k, max(positive // 2, 1)]):
        got = g.choice(len(p), size, replace=replace, p=p)
        if replace:
            model, from_c = weights_by_model(p, size, mt), c_weighted(core.prngcore_choice_weighted, p, size, c)
        else:
            model, from_c = keys_by_model(p, size, mt), c_weighted(core.prngcore_sample_weighted, p, size, c)
        assert got.dtype == np.int64 and np.array_equal(got, model) and np.array_equal(got, from_c)
        assert all(p[i] > 0 for i in got)
        assert same_state(g, mt) and np.array_equal(c, mt)
        if not replace:
            assert len(set(got.tolist())) == size


def test_choice_with_p_takes_entries_along_axis_and_one_draw_a_value():
    a = np.arange(24).reshape(2, 3, 4)
    g, mt = on(65)
    got = g.choice(a, (2, 5), p=[0.2, 0.3, 0.5], axis=1)
    idx = weights_by_model([0.2, 0.3, 0.5], 10, mt).reshape(2, 5)
    assert np.array_equal(got, np.take(a, idx, axis=1)) and same_state(g, mt)
    one = g.choice(a, p=[0.2, 0.3, 0.5], axis=-1 + 2, replace=False)
    assert np.array_equal(one, a[:, keys_by_model([0.2, 0.3, 0.5], 1, mt)[0], :]) and same_state(g, mt)


@pytest.mark.parametrize("refused", [[-0.5, 1.5], [np.nan, 1.0], [0.0, 0.0], [np.inf, 0.0]])
def test_c_weighted_functions_refuse_bad_weights_drawing_nothing(refused):
    mt = varnel.init(66)
    before = mt.copy()
    p = np.array(refused)
    out = np.empty(1, np.int64)
    for f in (core.prngcore_choice_weighted, core.prngcore_sample_weighted):
        if f is core.prngcore_sample_weighted and np.isinf(p).any():
            continue  # an infinite weight has key 0: taken first
        assert f(words(mt), counter_ptr(mt), p.ctypes.data_as(_dblp), 2, out.ctypes.data_as(_i64p), 1) == -1
    assert np.array_equal(mt, before)


def permuted_by_model(x, axis, mt):
    """Each slice along axis (the whole flattened array for None), in C order of the other axes'
    indices, shuffled by prngcore_shuffle: as the shuffled flat indices of x."""
    x = np.asarray(x)
    idx = np.arange(x.size, dtype=np.int64).reshape(x.shape)
    rows = idx.reshape(1, -1).copy() if axis is None else np.moveaxis(idx, axis, -1).copy()
    flat = rows.reshape(-1, rows.shape[-1]) if rows.size else rows.reshape(0, 0)
    for row in flat:
        core.prngcore_shuffle(words(mt), counter_ptr(mt), row.ctypes.data, len(row), 8)
    order = flat.reshape(rows.shape)
    order = order.reshape(x.shape) if axis is None else np.moveaxis(order, -1, axis)
    return np.ascontiguousarray(x).ravel()[order]


PERMUTED = {
    "int 3-d": lambda: np.arange(120).reshape(4, 5, 6),
    "int8 strided": lambda: np.arange(480, dtype=np.int8).reshape(8, 60)[::2, ::-3],
    "fortran": lambda: np.asfortranarray(np.arange(120.0).reshape(4, 5, 6)),
    "objects": lambda: np.array([str(i) for i in range(60)], dtype=object).reshape(6, 10),
    "records": lambda: np.array([(i, float(i)) for i in range(60)], dtype="i4,f8").reshape(10, 6),
    "strings": lambda: strings([str(i) for i in range(60)]).reshape(5, 12),
    "wide": lambda: np.arange(8 * 5000, dtype=np.float64).reshape(8, 5000),
    "empty": lambda: np.zeros((3, 0, 2)),
    "list": lambda: [[1, 2, 3], [4, 5, 6]],
}


@pytest.mark.parametrize("name", list(PERMUTED))
@pytest.mark.parametrize("threads", [contextlib.nullcontext, another_thread])
def test_permuted_shuffles_each_slice_as_the_model(name, threads):
    x = PERMUTED[name]()
    ndim = np.ndim(x)
    for axis in [None, *range(ndim), -1]:
        g, mt = on(67, ndim)
        before = np.array(x, copy=True)
        with threads():
            got = g.permuted(x, axis=axis)
        expected = permuted_by_model(x, axis, mt)
        assert got.dtype == expected.dtype and np.array_equal(got, expected), axis
        assert same_state(g, mt) and np.array_equal(np.asarray(x), before)


OUTS = {
    "same": lambda x: np.empty_like(x),
    "reversed": lambda x: np.empty(x.shape, x.dtype)[..., ::-1],
    "fortran": lambda x: np.empty(x.shape, x.dtype, order="F"),
    "wider": lambda x: np.empty(x.shape, np.float64),
    "objects": lambda x: np.full(x.shape, "old", dtype=object),
    "in place": lambda x: x,
}


@pytest.mark.parametrize("out", list(OUTS))
@pytest.mark.parametrize("axis", [None, 0, 1])
def test_permuted_into_out_writes_the_new_arrays_values(out, axis):
    x = np.arange(60, dtype=np.int32).reshape(6, 10)
    o = OUTS[out](x)
    g, mt = on(68)
    expected = permuted_by_model(x.copy(), axis, mt)
    assert g.permuted(x, axis=axis, out=o) is o
    assert np.array_equal(o, expected) and o.dtype == OUTS[out](x).dtype and same_state(g, mt)


def test_permuted_into_objects_keeps_counts_of_references():
    old, new = object(), object()
    o = np.array([old] * 50, dtype=object)
    x = np.array([new] * 50, dtype=object)
    counts = sys.getrefcount(old), sys.getrefcount(new)
    vs.default_rng(69).permuted(x, out=o)
    assert all(v is new for v in o)
    assert sys.getrefcount(old) == counts[0] - 50 and sys.getrefcount(new) == counts[1] + 50


def chi_square_p(counts, probabilities):
    counts = np.asarray(counts, dtype=float)
    expected = counts.sum() * np.asarray(probabilities, dtype=float)
    return stats.chisquare(counts, expected).pvalue


P = [0.4, 0.25, 0.0, 0.2, 0.1, 0.05]


def test_choice_with_replacement_follows_p():
    x = vs.default_rng(70).choice(len(P), 200000, p=P)
    counts = np.bincount(x, minlength=len(P))
    assert counts[2] == 0
    keep = [i for i, w in enumerate(P) if w > 0]
    assert chi_square_p(counts[keep], [P[i] for i in keep]) > ALPHA


def test_choice_without_replacement_first_picks_follow_p():
    g = vs.default_rng(71)
    first = [g.choice(len(P), 3, replace=False, p=P)[0] for _ in range(40000)]
    counts = np.bincount(first, minlength=len(P))
    keep = [i for i, w in enumerate(P) if w > 0]
    assert counts[2] == 0 and chi_square_p(counts[keep], [P[i] for i in keep]) > ALPHA


def test_choice_without_replacement_is_successive_sampling():
    # Ordered pairs (i, j) of a sample of 2 from 4 have chance p_i p_j / (1 - p_i) exactly;
    # each entry's inclusion, p_i + sum over j != i of p_j p_i / (1 - p_j).
    w = [fractions.Fraction(k, 10) for k in (4, 3, 2, 1)]
    pairs = list(itertools.permutations(range(4), 2))
    exact = {(i, j): w[i] * w[j] / (1 - w[i]) for i, j in pairs}
    assert sum(exact.values()) == 1
    n = 60000
    g = vs.default_rng(72)
    s = np.array([g.choice(4, 2, replace=False, p=[float(v) for v in w]) for _ in range(n)])
    counts = {pair: 0 for pair in pairs}
    for i, j in s.tolist():
        counts[i, j] += 1
    assert chi_square_p([counts[q] for q in pairs], [float(exact[q]) for q in pairs]) > ALPHA
    for i in range(4):
        inclusion = w[i] + sum(w[j] * w[i] / (1 - w[j]) for j in range(4) if j != i)
        taken = int((s == i).any(axis=1).sum())
        assert stats.binomtest(taken, n, float(inclusion)).pvalue > ALPHA / 4, i


@pytest.mark.parametrize("shape, axis", [((30000, 4), 1), ((4, 30000), 0), ((6000, 4, 5), 1)])
def test_permuted_slices_take_every_order_equally_often(shape, axis):
    x = np.arange(np.prod(shape)).reshape(shape)
    got = vs.default_rng(73).permuted(x, axis=axis)
    # Each slice's order, as the ranks of its elements.
    slices = np.moveaxis(got, axis, -1).reshape(-1, 4)
    ranks = np.argsort(np.argsort(slices, axis=1), axis=1)
    orders = {o: k for k, o in enumerate(itertools.permutations(range(4)))}
    counts = np.bincount([orders[tuple(r)] for r in ranks.tolist()], minlength=24)
    assert chi_square_p(counts, [1 / 24] * 24) > ALPHA


RACE = """
import sys, threading, time
import numpy as np
import varnel_streams as vs

g = vs.default_rng(74)
x, o = np.zeros((40, 5000)), np.zeros((40, 5000))
a = np.zeros((3000, 30))
same = [np.zeros(v.shape).__reduce__()[2] for v in (x, o, a)]
short = [np.zeros(v.shape[:-1] + (v.shape[-1] // 2,)).__reduce__()[2] for v in (x, o, a)]
stop = time.monotonic() + float(sys.argv[1])
outcomes = {"ok": 0, "changed": 0}
failures = []

def use():
    calls = [lambda: g.permuted(x, axis=1), lambda: g.permuted(x, axis=0, out=o),
             lambda: g.permuted(x, out=x), lambda: g.choice(a, 20000, axis=0),
             lambda: g.choice(a, 20, axis=1, replace=False, p=np.full(30, 1 / 30))]
    i = 0
    while time.monotonic() < stop:
        try:
            calls[i % len(calls)]()
            outcomes["ok"] += 1
        except ValueError as e:
            # Refused: changed during the call, or before it (a shape that no longer fits).
            if not str(e).startswith(("varnel_streams: ", "out must have", "a and p must")):
                failures.append(repr(e))
            outcomes["changed"] += 1
        except Exception as e:
            failures.append(repr(e))
        i += 1

def change():
    i = 0
    while time.monotonic() < stop:
        for v, s, t in zip((x, o, a), same, short):
            v.__setstate__(t if i % 4 == 3 else s)
        i += 1
        time.sleep(0.001)

threads = [threading.Thread(target=use), threading.Thread(target=change)]
for t in threads:
    t.start()
for t in threads:
    t.join()
if failures:
    sys.exit(" | ".join(failures[:5]))
print(outcomes["ok"], outcomes["changed"])
"""


def test_arrays_given_new_buffers_while_permuted_or_chosen_from_never_crash():
    # Large buffers come from mmap and go back to the system when freed, so that a read or a
    # write into one freed fails at once.
    seconds = os.environ.get("VARNEL_RACE_SECONDS", "2")
    tunables = ":".join(filter(None, [os.environ.get("GLIBC_TUNABLES"), "glibc.malloc.mmap_threshold=131072"]))
    env = dict(os.environ, PYTHONPATH=os.path.dirname(vs.__file__), GLIBC_TUNABLES=tunables)
    result = subprocess.run([sys.executable, "-c", RACE, seconds], env=env, capture_output=True, text=True,
                            timeout=120)
    assert result.returncode == 0, result.stderr[-3000:]
    ok, changed = map(int, result.stdout.split())
    assert ok > 0 and changed > 0


def test_help_shows_numpys_signatures():
    import inspect
    g = vs.default_rng(0)
    for name in ["integers", "shuffle", "permutation", "bytes", "permuted", "choice"]:
        ours = inspect.signature(getattr(g, name))
        try:
            theirs = inspect.signature(getattr(np.random.default_rng(0), name))
        except ValueError:
            pytest.skip("this NumPy's Generator gives inspect no signatures")
        assert list(ours.parameters) == list(theirs.parameters), name
        assert [p.kind for p in ours.parameters.values()] == [p.kind for p in theirs.parameters.values()], name
