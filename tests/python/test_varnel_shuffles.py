"""varnel_streams.shuffle, permutation and choice: the orders and samples of
the models written from the draws (integer_reference.py) and of the C
functions, for arrays of every layout and for lists, every permutation of a
few elements equally likely, and NumPy's refusals, each before any draw."""

import contextlib
import ctypes
import itertools

import numpy as np
import pytest
from scipy import stats

import integer_reference as ref
import varnel
import varnel_streams as vs
from state_tools import another_thread, core, counter_ptr, words

ALPHA = 1e-3
AxisError = getattr(np, "exceptions", np).AxisError
_u64p = ctypes.POINTER(ctypes.c_uint64)
_i64p = ctypes.POINTER(ctypes.c_int64)
_intp = ctypes.POINTER(ctypes.c_int)
for _name, _res, _args in [
    ("prngcore_shuffle", None, [_u64p, _intp, ctypes.c_void_p, ctypes.c_size_t, ctypes.c_size_t]),
    ("prngcore_permutation", None, [_u64p, _intp, _i64p, ctypes.c_long]),
    ("prngcore_sample", ctypes.c_int, [_u64p, _intp, ctypes.c_uint64, _u64p, ctypes.c_long]),
    ("prngcore_bounded_fill", None, [_u64p, _intp, ctypes.c_uint64, _u64p, ctypes.c_long]),
]:
    getattr(core, _name).restype = _res
    getattr(core, _name).argtypes = _args


@pytest.mark.parametrize("n", [0, 1, 2, 5, 313, 5000])
def test_permutation_is_the_models_order(n):
    mt = varnel.init(51)
    vs.advance(mt, n)
    expected, after = ref.modelled(mt, lambda d: ref.shuffled(d, range(n)), budget=2 * n + 10)
    p = vs.permutation(mt, n)
    assert p.dtype == np.int64 and p.tolist() == expected
    assert np.array_equal(mt, after)


# Arrays of several dtypes and layouts, each shuffled along an axis: the
# subarrays of a permutation of that axis's length, drawn alike.
LAYOUTS = {
    "int64": lambda: np.arange(1000),
    "int8 2-d axis 0": lambda: np.arange(600, dtype=np.int8).reshape(200, 3),
    "float 2-d axis 1": lambda: np.arange(600.0).reshape(3, 200),
    "float 2-d axis -1": lambda: np.arange(600.0).reshape(3, 200),
    "strided": lambda: np.arange(2000)[::2],
    "fortran": lambda: np.asfortranarray(np.arange(600).reshape(200, 3)),
    "objects": lambda: np.array([str(i) for i in range(300)], dtype=object),
    "records": lambda: np.array([(i, float(i)) for i in range(300)], dtype="i4,f8"),
    "empty rows": lambda: np.zeros((50, 0)),
    "long": lambda: np.arange(20000),
}
AXES = {"float 2-d axis 1": 1, "float 2-d axis -1": -1}


@pytest.mark.parametrize("layout", list(LAYOUTS))
@pytest.mark.parametrize("threads", [contextlib.nullcontext, another_thread])
def test_shuffle_moves_subarrays_as_permutation_orders_them(layout, threads):
    x = LAYOUTS[layout]()
    axis = AXES.get(layout, 0)
    original = x.copy()
    mt, same = varnel.init(52), varnel.init(52)
    with threads():
        assert vs.shuffle(mt, x, axis) is None
    p = vs.permutation(same, x.shape[axis])
    assert np.array_equal(x, np.take(original, p, axis=axis))
    assert np.array_equal(mt, same)
    copy_mt = varnel.init(52)
    shuffled_copy = vs.permutation(copy_mt, original, axis=axis)
    assert np.array_equal(shuffled_copy, x) and np.array_equal(copy_mt, same)


@pytest.mark.parametrize("kind, n", [(list, 200), (list, 5000), (bytearray, 200),
                                     (lambda v: memoryview(bytearray(v)), 200)])
@pytest.mark.parametrize("threads", [contextlib.nullcontext, another_thread])
def test_mutable_sequences_are_shuffled_in_place_as_arrays_are(kind, n, threads):
    values = [v % 256 for v in range(n)]
    x = kind(values)
    mt, same = varnel.init(53), varnel.init(53)
    with threads():
        vs.shuffle(mt, x)
    assert list(x) == vs.permutation(same, np.array(values)).tolist()
    assert np.array_equal(mt, same)


def test_shuffle_permutation_choice_and_sample_equal_the_c_functions():
    for seed, skip in [(0, 0), (5489, 311), (2**64 - 1, 100)]:
        mt = varnel.init(seed)
        vs.advance(mt, skip)
        c = mt.copy()
        x = np.arange(777) * 3
        vs.shuffle(mt, x)
        cx = np.arange(777) * 3
        core.prngcore_shuffle(words(c), counter_ptr(c), cx.ctypes.data, 777, 8)
        assert np.array_equal(x, cx) and np.array_equal(mt, c)
        p = vs.permutation(mt, 999)
        cp = np.empty(999, np.int64)
        core.prngcore_permutation(words(c), counter_ptr(c), cp.ctypes.data_as(_i64p), 999)
        assert np.array_equal(p, cp) and np.array_equal(mt, c)
        s = vs.choice(mt, 10**15, 500, replace=False)
        cs = np.empty(500, np.uint64)
        assert core.prngcore_sample(words(c), counter_ptr(c), 10**15, words(cs), 500) == 0
        assert np.array_equal(s, cs) and np.array_equal(mt, c)
        b = vs.choice(mt, 1001, (4, 250))
        cb = np.empty(1000, np.uint64)
        core.prngcore_bounded_fill(words(c), counter_ptr(c), 1000, words(cb), 1000)
        assert np.array_equal(b.ravel(), cb) and np.array_equal(mt, c)


@pytest.mark.parametrize("n, k", [(1, 1), (10, 10), (1000, 7), (2**62 + 3, 300), (300, 299)])
def test_samples_without_replacement_are_the_models(n, k):
    mt = varnel.init(54)
    expected, after = ref.modelled(mt, lambda d: ref.sample(d, n, k))
    s = vs.choice(mt, n, k, replace=False)
    assert s.tolist() == expected and len(set(expected)) == k
    assert np.array_equal(mt, after)


def test_choice_takes_the_drawn_elements_of_an_array():
    a = np.array([1.5, -2.0, 7.25, 0.5, 3.0])
    for replace in (True, False):
        mt, same = varnel.init(55), varnel.init(55)
        got = vs.choice(mt, a, (2, 2), replace=replace)
        assert np.array_equal(got, a[vs.choice(same, 5, (2, 2), replace=replace)])
        assert np.array_equal(mt, same)
    mt = varnel.init(56)
    expected, after = ref.modelled(mt, lambda d: [ref.bounded(d, 4) for _ in range(300)])
    assert vs.choice(mt, list("abcde"), 300).tolist() == [list("abcde")[i] for i in expected]
    assert np.array_equal(mt, after)
    assert type(vs.choice(mt, 5)) is int and type(vs.choice(mt, a)) is np.float64
    assert vs.choice(mt, ["x"], replace=False) == "x"
    assert vs.choice(mt, 0, 0).shape == (0,) and vs.choice(mt, [], (2, 0)).shape == (2, 0)


@pytest.mark.stats
@pytest.mark.parametrize("n", [4, 5, 6])
def test_every_permutation_is_equally_likely(n):
    mt = varnel.init(57 + n)
    index = {p: i for i, p in enumerate(itertools.permutations(range(n)))}
    calls = 40 * len(index)
    counts = np.bincount([index[tuple(vs.permutation(mt, n).tolist())] for _ in range(calls)],
                         minlength=len(index))
    assert stats.chisquare(counts).pvalue > ALPHA


@pytest.mark.stats
def test_every_ordered_sample_is_equally_likely():
    mt = varnel.init(60)
    pairs = np.array([vs.choice(mt, 5, 2, replace=False) for _ in range(8000)])
    counts = np.bincount(pairs[:, 0] * 5 + pairs[:, 1], minlength=25)
    assert counts[::6].sum() == 0  # never one element twice
    assert stats.chisquare(np.delete(counts, range(0, 25, 6))).pvalue > ALPHA


def read_only():
    a = np.arange(5)
    a.flags.writeable = False
    return a


REFUSED = [
    (lambda mt: vs.shuffle(mt, read_only()), ValueError, "x is read-only$"),
    (lambda mt: vs.shuffle(mt, np.array(5)), TypeError, "at least one dimension"),
    (lambda mt: vs.shuffle(mt, (1, 2, 3)), TypeError, "mutable sequence, not tuple$"),
    (lambda mt: vs.shuffle(mt, "abc"), TypeError, "not str$"),
    (lambda mt: vs.shuffle(mt, 5), TypeError, "not int$"),
    (lambda mt: vs.shuffle(mt, {1: 2}), TypeError, "not dict$"),
    (lambda mt: vs.shuffle(mt, memoryview(b"abc")), ValueError, "x is read-only$"),
    (lambda mt: vs.shuffle(mt, [1, 2, 3], axis=1), NotImplementedError, "axis is taken for arrays only"),
    (lambda mt: vs.shuffle(mt, np.zeros((2, 3)), axis=2), AxisError, "axis 2 is out of bounds"),
    (lambda mt: vs.shuffle(mt, np.zeros((2, 3)), axis=-3), AxisError, "axis -3 is out"),
    (lambda mt: vs.shuffle(mt, np.zeros(3), axis=1.0), TypeError, "integer"),
    (lambda mt: vs.shuffle(mt, mt), ValueError, "x must not share memory with the state array"),
    (lambda mt: vs.shuffle(mt, mt[300:].view(np.int64)), ValueError, "share memory"),
    (lambda mt: vs.shuffle(np.zeros(3, np.uint64), [1, 2]), ValueError, "^Varnel: "),
    (lambda mt: vs.permutation(mt, 5.0), AxisError, "dimension 0"),
    (lambda mt: vs.permutation(mt, np.array(5)), AxisError, "dimension 0"),
    (lambda mt: vs.permutation(mt, np.arange(4), axis=1), AxisError, "axis 1"),
    (lambda mt: vs.permutation(mt, 2**70), OverflowError, ""),
    (lambda mt: vs.choice(mt, 0), ValueError, "a must be a positive integer unless no samples are taken$"),
    (lambda mt: vs.choice(mt, -1, 3), ValueError, "a must be a positive integer unless"),
    (lambda mt: vs.choice(mt, []), ValueError, "a cannot be empty unless no samples are taken$"),
    (lambda mt: vs.choice(mt, 5, 6, replace=False), ValueError,
     "Cannot take a larger sample than population when replace is False$"),
    (lambda mt: vs.choice(mt, [1, 2], (2, 2), replace=False), ValueError, "larger sample"),
    (lambda mt: vs.choice(mt, [[1, 2], [3, 4]]), ValueError, "a must be 1-dimensional$"),
    (lambda mt: vs.choice(mt, 5.5), ValueError, "a must be a sequence or an integer, not float$"),
    (lambda mt: vs.choice(mt, "abc"), ValueError, "not str$"),
    (lambda mt: vs.choice(mt, 5, -1), ValueError, "negative dimensions are not allowed$"),
    (lambda mt: vs.choice(mt, 5, 2.0), TypeError, "expected a sequence of integers"),
    (lambda mt: vs.choice(mt.view(np.int64), 5), ValueError, "^Varnel: "),
]


@pytest.mark.parametrize("call, error, match", REFUSED)
def test_refusals_draw_nothing(call, error, match):
    mt = varnel.init(61)
    before = mt.copy()
    with pytest.raises(error, match=match or None):
        call(mt)
    assert np.array_equal(mt, before)


def test_a_sequence_that_changes_while_it_is_shuffled_stops_the_call_safely():
    class Shrinking(list):
        def __setitem__(self, i, v):
            if len(self) > 2:
                del self[-1]
            super().__setitem__(i, v)

    x = Shrinking(range(10))
    with pytest.raises(IndexError):
        vs.shuffle(varnel.init(62), x)
    assert set(x) <= set(range(10))
