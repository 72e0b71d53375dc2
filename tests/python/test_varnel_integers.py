"""varnel_streams.integers and exponential: the values and final states of
the models written from the draws (integer_reference.py) and of the C
functions, one value at a time as in bulk, the exact distributions, and
NumPy's refusals, each before any draw."""

import contextlib
import ctypes
import math
import threading

import numpy as np
import pytest
from scipy import stats

import integer_reference as ref
import varnel
import varnel_streams as vs
from state_tools import another_thread, core, counter_ptr, doubles, words

ALPHA = 1e-3
_u64p = ctypes.POINTER(ctypes.c_uint64)
_i64p = ctypes.POINTER(ctypes.c_int64)
_intp = ctypes.POINTER(ctypes.c_int)
for _name, _args in [
    ("prngcore_uniform_int64_fill", [_u64p, _intp, ctypes.c_int64, ctypes.c_int64, _i64p, ctypes.c_long]),
    ("prngcore_uniform_uint64_fill", [_u64p, _intp, ctypes.c_uint64, ctypes.c_uint64, _u64p, ctypes.c_long]),
    ("prngcore_exponential_fill", [_u64p, _intp, ctypes.POINTER(ctypes.c_double), ctypes.c_long]),
]:
    getattr(core, _name).restype = None
    getattr(core, _name).argtypes = _args


def started(seed, skip):
    """A state array seeded with seed, skip draws in, so that calls start at
    different counters."""
    mt = varnel.init(seed)
    vs.advance(mt, skip)
    return mt


FULL = {np.dtype(t): (int(np.iinfo(t).min), int(np.iinfo(t).max))
        for t in (np.int8, np.uint8, np.int16, np.uint16, np.int32, np.uint32, np.int64, np.uint64)}
FULL[np.dtype(bool)] = (0, 1)

# (low, high, endpoint, dtype): a single value, two, spans whose rejection
# zone is a quarter and almost a half of all draws (3 * 2^62, 2^63 + 1), a
# power of two, the full 64 bits both ways, negative bounds, and every
# dtype's whole range.
CASES = [
    (5, 5, True, np.int64),
    (-7, -6, False, np.int64),
    (0, 2, False, np.uint8),
    (0, 3 * 2**62, False, np.uint64),
    (0, 2**63, True, np.uint64),
    (2**62, 2**63, False, np.int64),
    (-2**63, 2**63, False, np.int64),
    (0, 2**64, False, np.uint64),
    (-2**62, 2**62 + 5, True, np.int64),
    (-1000, -10, False, np.int16),
    (0, 1000, False, np.int64),
] + [(lo, hi, True, t) for t, (lo, hi) in FULL.items()]


def case_id(case):
    low, high, endpoint, dtype = case
    return f"{np.dtype(dtype).name}[{low},{high}{']' if endpoint else ')'}"


@pytest.mark.parametrize("case", CASES, ids=case_id)
def test_integers_are_the_models_values_in_bulk_and_one_at_a_time(case):
    low, high, endpoint, dtype = case
    n = 1000
    mt = started(31, 7)
    last = high if endpoint else high - 1
    expected, after = ref.modelled(mt, lambda d: [ref.uniform(d, low, last) for _ in range(n)])
    one = mt.copy()
    got = vs.integers(mt, low, high, size=n, dtype=dtype, endpoint=endpoint)
    assert got.dtype == np.dtype(dtype) and got.tolist() == expected
    assert np.array_equal(mt, after)
    singles = [vs.integers(one, low, high, dtype=dtype, endpoint=endpoint) for _ in range(n)]
    assert all(type(v) is np.dtype(dtype).type for v in singles)
    assert [int(v) for v in singles] == expected
    assert np.array_equal(one, after)


def test_integers_equal_the_c_functions():
    for seed, skip in [(0, 0), (5489, 311), (2**64 - 1, 100)]:
        mt = started(seed, skip)
        c = mt.copy()
        x = vs.integers(mt, -2**40, 2**50, size=999)
        cx = np.empty(999, np.int64)
        core.prngcore_uniform_int64_fill(words(c), counter_ptr(c), -2**40, 2**50 - 1,
                                         cx.ctypes.data_as(_i64p), 999)
        assert np.array_equal(x, cx) and np.array_equal(mt, c)
        u = vs.integers(mt, 3, 2**64 - 5, size=999, dtype=np.uint64)
        cu = np.empty(999, np.uint64)
        core.prngcore_uniform_uint64_fill(words(c), counter_ptr(c), 3, 2**64 - 6, words(cu), 999)
        assert np.array_equal(u, cu) and np.array_equal(mt, c)
        e = vs.exponential(mt, size=999)
        ce = np.empty(999)
        core.prngcore_exponential_fill(words(c), counter_ptr(c), doubles(ce), 999)
        assert np.array_equal(e, ce) and np.array_equal(mt, c)


# Bounds that broadcast: each element is one value of its range, in C order.
ARRAY_BOUNDS = [
    (np.array([0, -5, 2**40]), np.array([1, 5, 2**62]), None, False, np.int64),
    ([[0], [10]], [15, 16, 17], None, True, np.int16),
    (0, np.array([2**64 - 1, 3, 1], np.uint64), (4, 3), True, np.uint64),
    ([1.5, -0.5], 7.9, (3, 2), False, np.int8),
    (np.array([2, 1], np.uint8), None, None, False, bool),
]


@pytest.mark.parametrize("low, high, size, endpoint, dtype", ARRAY_BOUNDS)
def test_arrays_of_bounds_draw_one_value_of_each_elements_range(low, high, size, endpoint, dtype):
    mt = started(43, 5)
    lows, highs = (0, low) if high is None else (low, high)
    shape = size or np.broadcast_shapes(np.shape(lows), np.shape(highs))
    ranges = [(int(lo), int(hi) - (not endpoint)) for lo, hi in
              zip(np.broadcast_to(np.array(lows, object), shape).ravel(),
                  np.broadcast_to(np.array(highs, object), shape).ravel())]
    expected, after = ref.modelled(mt, lambda d: [ref.uniform(d, lo, hi) for lo, hi in ranges])
    x = vs.integers(mt, low, high, size, dtype, endpoint)
    assert x.shape == shape and x.dtype == np.dtype(dtype) and x.ravel().tolist() == expected
    assert np.array_equal(mt, after)
    out = np.empty(shape, dtype)
    same = started(43, 5)
    assert vs.integers(same, low, high, dtype=dtype, endpoint=endpoint, out=out) is out
    assert np.array_equal(out, x) and np.array_equal(same, after)


def test_arrays_of_equal_bounds_draw_as_single_bounds():
    mt, same = varnel.init(44), varnel.init(44)
    n = 5000
    assert np.array_equal(vs.integers(mt, np.full(n, -7), [1000] * n),
                          vs.integers(same, -7, 1000, size=n))
    assert np.array_equal(mt, same)


def test_exponentials_are_the_models_and_scale_is_one_product():
    mt = started(32, 100)
    n = 700
    expected, after = ref.modelled(mt, lambda d: [ref.exponential(d) for _ in range(n)])
    one, scaled = mt.copy(), mt.copy()
    assert vs.exponential(mt, size=n).tolist() == expected
    assert np.array_equal(mt, after)
    assert [vs.exponential(one) for _ in range(n)] == expected
    assert np.array_equal(one, after)
    assert vs.exponential(scaled, 2.5, (7, 100)).ravel().tolist() == [2.5 * e for e in expected]


@pytest.mark.parametrize("scale", [-0.0, np.float64(-0.0), -5e-324, -1.0, -math.inf], ids=repr)
@pytest.mark.parametrize("size, out", [(None, None), (3, None), (None, np.empty((2, 3)))],
                         ids=["scalar", "size", "out"])
def test_a_scale_numpy_refuses_is_refused_alike_before_a_draw(scale, size, out):
    # -0.0 included, whose deviates would all be -0.0.
    with pytest.raises(ValueError) as theirs:
        np.random.default_rng(1).exponential(scale, size if out is None else out.shape)
    mt = varnel.init(45)
    before = mt.copy()
    with pytest.raises(ValueError) as ours:
        vs.exponential(mt, scale, size, out)
    assert str(ours.value) == "varnel_streams: " + str(theirs.value)
    assert np.array_equal(mt, before)


def test_exponential_of_the_largest_and_smallest_draws():
    # u = 1 gives +0; u = 2^-53, the largest deviate, 53 log 2.
    from state_tools import state_drawing
    mt = state_drawing([2**64 - 1, 0, 2**11 - 1])
    x = vs.exponential(mt, size=3)
    assert math.copysign(1.0, x[0]) == 1.0 and x[0] == 0.0
    assert x[1] == x[2] == 0.0 - ref.exact.log(2.0**-53)


# Each range's counts over every value, chi-square against the uniform law.
@pytest.mark.stats
@pytest.mark.parametrize("low, high, dtype", [(0, 7, np.int64), (-128, 128, np.int8),
                                              (0, 2, bool), (10, 1010, np.uint16),
                                              (0, 3 * 2**62, np.uint64)])
def test_every_value_of_a_range_is_equally_likely(low, high, dtype):
    mt = varnel.init(33)
    if high - low > 1000:
        # Three bins of 2^62 values each, from the top bits.
        x = vs.integers(mt, low, high, size=30000, dtype=dtype) >> np.uint64(62)
        counts = np.bincount(x.astype(np.int64), minlength=3)
    else:
        x = vs.integers(mt, low, high, size=200 * (high - low), dtype=dtype).astype(np.int64)
        counts = np.bincount(x - low, minlength=high - low)
    assert stats.chisquare(counts).pvalue > ALPHA


@pytest.mark.stats
def test_the_check_refuses_integers_with_a_modulo_bias():
    # A draw mod 3 * 2^62 lands in the lowest third twice as often.
    raw = vs.random_raw(varnel.init(33), 30000)
    biased = (raw % np.uint64(3 * 2**62)) >> np.uint64(62)
    assert stats.chisquare(np.bincount(biased.astype(np.int64), minlength=3)).pvalue < ALPHA


@pytest.mark.stats
def test_exponentials_follow_the_exponential_law():
    mt = varnel.init(34)
    assert stats.kstest(vs.exponential(mt, size=100000), "expon").pvalue > ALPHA
    assert stats.kstest(vs.exponential(mt, 3.0, 100000), "expon", args=(0, 3.0)).pvalue > ALPHA


def test_the_results_kinds_are_numpys():
    mt = varnel.init(35)
    assert type(vs.integers(mt, 5)) is np.int64
    assert type(vs.integers(mt, 5, dtype=int)) is int
    assert type(vs.integers(mt, 2, dtype=bool)) is bool
    assert type(vs.integers(mt, 2, dtype=np.bool_)) is np.bool_
    assert type(vs.integers(mt, 5, dtype="u2")) is np.uint16
    assert vs.integers(mt, 5, size=()).shape == ()
    assert vs.integers(mt, 5, size=(2, 0, 3)).shape == (2, 0, 3)
    assert vs.integers(mt, np.float64(5.9), size=1000).max() == 4
    assert vs.integers(mt, -0.5, 1.5, size=100).tolist() == [0] * 100
    assert vs.integers(mt, np.array(3), np.uint8(4)) == 3
    assert type(vs.exponential(mt)) is float
    assert vs.exponential(mt, 0.0, 5).tolist() == [0.0] * 5


def test_out_is_filled_with_the_values_of_size():
    for dtype, low, high in [(np.int64, -5, 5), (np.uint8, 0, 200), (bool, 0, 2)]:
        mt, same = varnel.init(36), varnel.init(36)
        out = np.zeros((3, 333), dtype)
        assert vs.integers(mt, low, high, (3, 333), dtype, out=out) is out
        assert np.array_equal(out, vs.integers(same, low, high, size=(3, 333), dtype=dtype))
        assert np.array_equal(mt, same)
    out = np.zeros(1000)
    assert vs.exponential(mt, 2.0, out=out) is out
    assert np.array_equal(out, vs.exponential(same, 2.0, 1000)) and np.array_equal(mt, same)


@pytest.mark.parametrize("threads", [contextlib.nullcontext, another_thread])
def test_long_calls_draw_alike_with_or_without_other_threads(threads):
    n = 32768 * 2 + 5
    mt, same = varnel.init(37), varnel.init(37)
    out_i, out_e = np.empty(n, np.int16), np.empty(n)
    with threads():
        vs.integers(mt, -300, 300, dtype=np.int16, out=out_i)
        vs.exponential(mt, out=out_e)
        x = vs.integers(mt, 10**12, size=n)
    assert np.array_equal(out_i, vs.integers(same, -300, 300, size=n, dtype=np.int16))
    assert np.array_equal(out_e, vs.exponential(same, size=n))
    assert np.array_equal(x, vs.integers(same, 10**12, size=n))
    assert np.array_equal(mt, same)


def test_an_mt64_lock_holding_the_array_is_drawn_from():
    mt = varnel.init(38)
    expected = vs.integers(mt.copy(), 2**64, size=10010, dtype=np.uint64)
    bg = vs.MT64(mt)
    out = np.empty(5000, np.uint64)
    with bg.lock:
        bg.random_raw(10)
        vs.integers(mt, 2**64, dtype=np.uint64, out=out)
        rest = vs.integers(mt, 2**64, size=5000, dtype=np.uint64)
    assert np.array_equal(np.concatenate([out, rest]), expected[10:])


# Bounds as NumPy's Generator.integers takes them or refuses them: the same
# kind of error and the same message.
NUMPY_BOUNDS = [
    dict(low=0), dict(low=-1), dict(low=0, endpoint=True), dict(low=-1, endpoint=True),
    dict(low=5, high=5), dict(low=5, high=4), dict(low=5, high=5, endpoint=True),
    dict(low=5, high=4, endpoint=True), dict(low=0, high=-5), dict(low=0, high=-5, endpoint=True),
    dict(low=-129, high=0, dtype=np.int8), dict(low=0, high=129, dtype=np.int8),
    dict(low=0, high=128, dtype=np.int8, endpoint=True), dict(low=500, high=100, dtype=np.int8),
    dict(low=-300, high=-500, dtype=np.int8), dict(low=-200, dtype=np.int8),
    dict(low=-1, high=5, dtype=np.uint8), dict(low=0, high=2**64 + 1, dtype=np.uint64),
    dict(low=0, high=2**64, dtype=np.uint64, endpoint=True), dict(low=2**63 + 1),
    dict(low=2**63), dict(low=10**30), dict(low=-10**30, high=0), dict(low=-2**70),
    dict(low=3, dtype=bool), dict(low=0, high=2, dtype=bool, endpoint=True),
    dict(low=1e30), dict(low=math.nan), dict(low=math.inf), dict(low=None), dict(low=1 + 2j),
    dict(low=5, dtype=np.float64), dict(low=5, dtype="S3"), dict(low=5, dtype=">i4"),
    dict(low=5, size=-1), dict(low=5, size=(2, -1)), dict(low=5, size=2.0),
    dict(low=[0, 5], high=[5, 3]), dict(low=[0, 0], high=[5, -1]), dict(low=[5, -1]),
    dict(low=[5, 0], endpoint=True), dict(low=[-1, 0], high=5, dtype=np.uint8),
    dict(low=0, high=[2**64 + 1, 5], dtype=np.uint64), dict(low=0, high=[2**64, 5], dtype=np.uint64),
    dict(low=[np.nan, 1], high=5), dict(low=[None], high=5), dict(low=[0, 1], high=[5, 6], size=3),
    dict(low=[[0], [1]], high=[5, 6, 7]), dict(low=np.array([], np.int64), high=5),
    dict(low=np.array([3, 200], np.uint8), dtype=np.int8),
]


@pytest.mark.parametrize("kwargs", NUMPY_BOUNDS, ids=repr)
def test_bounds_numpy_refuses_are_refused_alike_before_a_draw(kwargs):
    g = np.random.Generator(np.random.PCG64(1))
    try:
        g.integers(**kwargs)
        theirs = None
    except Exception as e:  # noqa: BLE001 - NumPy's error is what is compared
        theirs = e
    mt = varnel.init(39)
    before = mt.copy()
    if theirs is None:
        vs.integers(mt, **kwargs)
        return
    with pytest.raises(type(theirs)) as ours:
        vs.integers(mt, **kwargs)
    if isinstance(theirs, ValueError) and str(ours.value).startswith("varnel_streams: ") and \
            not str(theirs).startswith("Providing"):
        assert str(ours.value).removeprefix("varnel_streams: ") == str(theirs)
    assert np.array_equal(mt, before)


def read_only(dtype, n=4):
    a = np.zeros(n, dtype)
    a.flags.writeable = False
    return a


REFUSED = [
    (lambda mt: vs.integers(mt, np.array([[1, 2], 3], object), 5), TypeError,
     "low must be a single integer; arrays"),
    (lambda mt: vs.integers(mt, 0, [5, "6"]), TypeError, "high must be an integer, not str"),
    (lambda mt: vs.integers(mt, [0, 1], [5, 6], size=(2, 1)), ValueError, "do not broadcast to the"),
    (lambda mt: vs.integers(mt, [0, 1], out=np.empty((3, 2), np.int64)[:, :1]), ValueError,
     "out must be C-contiguous"),
    (lambda mt: vs.integers(mt, "3"), TypeError, "low must be an integer, not str"),
    (lambda mt: vs.integers(mt, 5, dtype=np.float64), TypeError, "Unsupported dtype dtype.'float64'. for integers"),
    (lambda mt: vs.integers(mt, 5, dtype=">i4"), ValueError, "dtype must be in the machine's byte order"),
    (lambda mt: vs.integers(mt, 5, size=3, out=np.empty(4, np.int64)), ValueError, "size must match out.shape"),
    (lambda mt: vs.integers(mt, 5, out=np.empty(4, np.int32)), ValueError, "out must be of type int64$"),
    (lambda mt: vs.integers(mt, 5, dtype=np.uint8, out=np.empty(4, np.int8)), ValueError, "of type uint8$"),
    (lambda mt: vs.integers(mt, 5, out=np.empty(8, np.int64)[::2]), ValueError, "must be C-contiguous$"),
    (lambda mt: vs.integers(mt, 5, out=read_only(np.int64)), ValueError, "must be writeable$"),
    (lambda mt: vs.integers(mt, 5, out=[0] * 4), ValueError, "must be a NumPy array, not list"),
    (lambda mt: vs.integers(mt, 5, out=mt.view(np.int64)), ValueError, "share memory with the state"),
    (lambda mt: vs.integers(np.zeros(5, np.uint64), 5), ValueError, "^Varnel: the input array must have"),
    (lambda mt: vs.integers(mt), TypeError, "low"),
    (lambda mt: vs.exponential(mt, -1.0), ValueError, "scale < 0$"),
    (lambda mt: vs.exponential(mt, 0.0, 3, out=np.empty(3, np.float32)), ValueError, "out must be of type float64"),
    (lambda mt: vs.exponential(mt, math.nan), ValueError, "scale is NaN$"),
    (lambda mt: vs.exponential(mt, "1"), TypeError, "real number"),
    (lambda mt: vs.exponential(mt, [1.0, 2.0]), TypeError, "list"),
    (lambda mt: vs.exponential(mt, 1.0, 3, np.empty(4)), ValueError, "size must match out.shape"),
    (lambda mt: vs.exponential(mt, 1.0, -3), ValueError, "negative dimensions are not allowed"),
    (lambda mt: vs.exponential(mt.view(np.int64)), ValueError, "^Varnel: "),
]


@pytest.mark.parametrize("call, error, match", REFUSED)
def test_refusals_draw_nothing(call, error, match):
    mt = varnel.init(40)
    before = mt.copy()
    with pytest.raises(error, match=match):
        call(mt)
    assert np.array_equal(mt, before)


def test_python_code_run_by_the_arguments_cannot_make_the_fill_write_freed_memory():
    mt = varnel.init(41)
    out = np.zeros(10000, np.int64)

    class Regrows:
        """A bound whose __index__ gives out a new, smaller buffer."""
        def __index__(self):
            out.__setstate__((1, (50,), np.dtype(np.int64), False, bytes(400)))
            return 1000

    same = mt.copy()
    assert vs.integers(mt, Regrows(), out=out) is out
    assert out.shape == (50,) and np.array_equal(out, vs.integers(same, 1000, size=50))

    class Spoils:
        """A size whose __index__ makes the state array unfit."""
        def __index__(self):
            mt.__setstate__((1, (5,), np.dtype(np.uint64), False, bytes(40)))
            return 3

    with pytest.raises(ValueError, match="^Varnel: "):
        vs.integers(mt, 10, size=Spoils())
    assert mt.tolist() == [0] * 5

    mt = varnel.init(41)
    before = mt.copy()
    out = np.zeros(3, np.int64)

    class Shrinks:
        """A bound in an array of them whose __index__ gives out a new size."""
        def __index__(self):
            out.__setstate__((1, (5,), np.dtype(np.int64), False, bytes(40)))
            return 10

    with pytest.raises(ValueError, match="the output array was changed during the call"):
        vs.integers(mt, [Shrinks(), 5, 6], out=out)
    assert np.array_equal(mt, before) and out.tolist() == [0] * 5


@pytest.mark.parametrize("call, dtype", [
    (lambda mt, x: vs.integers(mt, 1000, out=x), np.int64),
    (lambda mt, x: vs.shuffle(mt, x), np.int64),
    (lambda mt, x: vs.random_raw_into(mt, x), np.uint64),
], ids=["integers out=", "shuffle", "random_raw_into"])
def test_an_array_changed_while_the_call_waits_for_a_hold_is_never_written_as_it_was(call, dtype):
    mt = varnel.init(42)
    bg = vs.MT64(mt)
    x = np.arange(3000, dtype=dtype)
    held, go = threading.Event(), threading.Event()

    def holder():
        with bg.lock:
            held.set()
            go.wait()
            x.__setstate__((1, (5,), np.dtype(dtype), False, np.arange(5, dtype=dtype).tobytes()))

    thread = threading.Thread(target=holder)
    thread.start()
    held.wait()
    before = mt.copy()
    # The call is waiting for the hold long before the holder changes x.
    threading.Timer(0.2, go.set).start()
    with pytest.raises(ValueError, match="changed during the call"):
        call(mt, x)
    thread.join()
    assert x.tolist() == list(range(5)) and np.array_equal(mt, before)
