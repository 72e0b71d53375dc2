"""varnel_streams.shuffle, permutation and choice: the orders and samples of
the models written from the draws (integer_reference.py) and of the C
functions, for arrays of every layout and for lists, every permutation of a
few elements equally likely, and NumPy's refusals, each before any draw;
array subclasses as NumPy's Generator takes them, objects that share the
state array's memory refused, and arrays given new buffers while they are
shuffled or sampled (in a subprocess, so that a crash fails the test)."""

import contextlib
import ctypes
import itertools
import os
import subprocess
import sys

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


def masked(shape, seed):
    values = np.arange(int(np.prod(shape))).reshape(shape)
    return np.ma.array(values, mask=np.random.default_rng(seed).random(shape) < 0.3)


def unmasked(x):
    """The unmasked values of a masked array of distinct values, and how many are masked (the
    data under a mask is not moved when a masked element is assigned)."""
    return sorted(x.compressed().tolist()), int(np.ma.getmaskarray(x).sum())


class Sub(np.ndarray):
    pass


# Masked arrays, shuffled in place: each mask moves with its element, as with
# NumPy's Generator, and the unmasked values lie where an array's would.
MASKED = [((1000,), 0), ((5000,), 0), ((40, 30), 0), ((40, 30), 1), ((40, 30), -1),
          ((5, 6, 7), 1)]


@pytest.mark.parametrize("shape, axis", MASKED)
def test_a_masked_array_shuffles_with_its_mask_as_numpys_generator_does(shape, axis):
    theirs, ours = masked(shape, 1), masked(shape, 1)
    np.random.default_rng(2).shuffle(theirs, axis=axis)
    mt, same = varnel.init(70), varnel.init(70)
    vs.shuffle(mt, ours, axis=axis)
    assert unmasked(theirs) == unmasked(ours) == unmasked(masked(shape, 1))
    plain = masked(shape, 1).data
    vs.shuffle(same, plain, axis=axis)
    seen = ~np.ma.getmaskarray(ours)
    assert np.array_equal(ours.data[seen], plain[seen]) and np.array_equal(mt, same)


# Other subclasses, and permutation and choice of them: the Generator's type
# and elements, and an array's order.
SUBCLASSES = {
    "matrix shuffle": (lambda: np.matrix(np.arange(60).reshape(12, 5)), "shuffle", 1),
    "subclass shuffle": (lambda: np.arange(300).view(Sub), "shuffle", 0),
    "masked permutation": (lambda: masked((30,), 3), "permutation", 0),
    "masked permutation 2-d": (lambda: masked((20, 30), 4), "permutation", 1),
    "matrix permutation": (lambda: np.matrix(np.arange(60).reshape(12, 5)), "permutation", 0),
    "masked choice": (lambda: masked((30,), 5), "choice", 0),
}


@pytest.mark.filterwarnings("ignore:the matrix subclass:PendingDeprecationWarning")
@pytest.mark.parametrize("case", list(SUBCLASSES))
def test_subclasses_are_taken_as_numpys_generator_takes_them(case):
    make, call, axis = SUBCLASSES[case]
    gen = np.random.default_rng(3)
    mt, same = varnel.init(71), varnel.init(71)
    plain = np.asarray(make()).copy()
    if call == "shuffle":
        theirs, ours = make(), make()
        gen.shuffle(theirs, axis=axis)
        vs.shuffle(mt, ours, axis=axis)
        vs.shuffle(same, plain, axis=axis)
        assert type(ours) is type(theirs) is type(make())
        assert np.array_equal(np.asarray(ours), plain)
    elif call == "permutation":
        theirs = gen.permutation(make(), axis=axis)
        ours = vs.permutation(mt, make(), axis=axis)
        assert type(ours) is type(theirs) is np.ndarray
        assert np.array_equal(ours, vs.permutation(same, plain, axis=axis))
    else:
        theirs, ours = gen.choice(make(), 10), vs.choice(mt, make(), 10)
        assert type(ours) is type(theirs) is np.ndarray
        assert np.array_equal(ours, vs.choice(same, plain, 10))
    assert np.array_equal(mt, same)


def state_inside(big, start):
    """A state array that is a view into big, from element start."""
    mt = big[start:start + 313]
    mt[:] = varnel.init(72)
    return mt


# Objects whose elements may lie in the state array's memory: views through
# memoryviews, ctypes, other arrays and strides that step over the rest.
SHARING = {
    "memoryview": lambda big, mt: memoryview(mt),
    "memoryview of bytes": lambda big, mt: memoryview(mt).cast("B")[::7],
    "frombuffer": lambda big, mt: np.frombuffer(mt, np.uint8),
    "ctypes array": lambda big, mt: (ctypes.c_uint64 * 313).from_address(mt.ctypes.data),
    "ctypes counter": lambda big, mt: (ctypes.c_uint32 * 2).from_address(mt.ctypes.data + 2496),
    "strided past it": lambda big, mt: big[::4],
    "reversed into it": lambda big, mt: big[900:400:-1],
    "memoryview strided": lambda big, mt: memoryview(big[::4]),
    "2-d strides": lambda big, mt: np.lib.stride_tricks.as_strided(big, (10, 10), (800, 8)),
}


@pytest.mark.parametrize("kind", list(SHARING))
def test_objects_sharing_the_state_arrays_memory_are_refused(kind):
    big = np.zeros(1000, np.uint64)
    mt = state_inside(big, 500)
    before = big.copy()
    with pytest.raises(ValueError, match="^varnel_streams: x must not share memory with the "
                                         "state array$"):
        vs.shuffle(mt, SHARING[kind](big, mt))
    assert np.array_equal(big, before)


@pytest.mark.parametrize("x", [lambda big: big[:500], lambda big: big[813:],
                               lambda big: memoryview(big[813:]), lambda big: big[499::-1]])
def test_objects_beside_the_state_array_are_shuffled(x):
    big = np.arange(1000, dtype=np.uint64)
    mt = state_inside(big, 500)
    vs.shuffle(mt, x(big))
    assert sorted(big[:500].tolist() + big[813:].tolist()) == list(range(500)) + \
        list(range(813, 1000))


RACE = """
import sys, threading, time
import numpy as np
import varnel, varnel_streams as vs

mt = varnel.init(73)
x, a = np.zeros((100, 10000)), np.zeros(10**6)
same = [np.zeros(o.shape).__reduce__()[2] for o in (x, a)]
short = [np.zeros(o.shape[:-1] + (10,)).__reduce__()[2] for o in (x, a)]
stop = time.monotonic() + float(sys.argv[1])
outcomes = {"ok": 0, "changed": 0}

def use():
    calls = [lambda: vs.shuffle(mt, x, axis=1), lambda: vs.choice(mt, a, 200000),
             lambda: vs.permutation(mt, x, axis=1), lambda: vs.shuffle(mt, a)]
    i = 0
    while time.monotonic() < stop:
        try:
            calls[i % len(calls)]()
            outcomes["ok"] += 1
        except (ValueError, IndexError) as e:
            assert str(e).startswith(("varnel_streams: ", "index ")), e
            outcomes["changed"] += 1
        i += 1

def change():
    i = 0
    while time.monotonic() < stop:
        for o, s, t in zip((x, a), same, short):
            o.__setstate__(t if i % 4 == 3 else s)
        i += 1
        time.sleep(0.001)

threads = [threading.Thread(target=use), threading.Thread(target=change)]
for t in threads:
    t.start()
for t in threads:
    t.join()
print(outcomes["ok"], outcomes["changed"])
"""


def test_arrays_given_new_buffers_while_shuffled_or_sampled_never_crash():
    # Large buffers come from mmap and go back to the system when freed, so
    # that a write or a read into one freed fails at once.
    seconds = os.environ.get("VARNEL_RACE_SECONDS", "2")
    tunables = ":".join(filter(None, [os.environ.get("GLIBC_TUNABLES"),
                                      "glibc.malloc.mmap_threshold=131072"]))
    env = dict(os.environ, PYTHONPATH=os.path.dirname(vs.__file__), GLIBC_TUNABLES=tunables)
    result = subprocess.run([sys.executable, "-c", RACE, seconds], env=env, capture_output=True,
                            text=True, timeout=120)
    assert result.returncode == 0, result.stderr[-3000:]
    ok, changed = map(int, result.stdout.split())
    assert ok > 0
