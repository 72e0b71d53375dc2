"""varnel_streams' fills into the caller's arrays: the values and final
state of the allocating calls, on either side of the sizes that let go of
the interpreter lock and across the chunks of a long fill (which goes
through chunks only when another thread could run meanwhile), and the
refusal, before any draw, of every array NumPy's out= would refuse."""

import contextlib

import numpy as np
import pytest

import varnel
import varnel_streams as vs
from state_tools import another_thread

FILLS = {
    "uniform": (lambda mt, out: vs.uniform_into(mt, out[0]), lambda mt, n: (varnel.uniform(mt, n),),
                np.float64, 1),
    "normal": (lambda mt, out: vs.normal_into(mt, out[0], out[1]), varnel.normal, np.float64, 2),
    "poisson small": (lambda mt, out: vs.poisson_into(mt, 3.5, out[0]),
                      lambda mt, n: (varnel.poisson(mt, 3.5, n),), np.float64, 1),
    "poisson large": (lambda mt, out: vs.poisson_into(mt, 40.0, out[0]),
                      lambda mt, n: (varnel.poisson(mt, 40.0, n),), np.float64, 1),
    "raw": (lambda mt, out: vs.random_raw_into(mt, out[0]), lambda mt, n: (vs.random_raw(mt, n),),
            np.uint64, 1),
    "exponential": (lambda mt, out: vs.exponential_into(mt, out[0]),
                    lambda mt, n: (vs.exponential(mt, size=n),), np.float64, 1),
}


@pytest.mark.parametrize("name", list(FILLS))
@pytest.mark.parametrize("shape", [0, 1, 255, 256, 4095, 4096, 32768 * 2 + 5, (3, 1000)])
@pytest.mark.parametrize("threads", [contextlib.nullcontext, another_thread])
def test_fills_give_the_values_and_state_of_the_allocating_calls(name, shape, threads):
    fill, allocating, dtype, outputs = FILLS[name]
    mt, ref = varnel.init(21), varnel.init(21)
    varnel.uniform(mt, 7)
    varnel.uniform(ref, 7)
    out = [np.full(shape, 7, dtype) for _ in range(outputs)]
    with threads():
        got = fill(mt, out)
    expected = allocating(ref, int(np.prod(shape)))
    for o, e in zip(out, expected):
        assert np.array_equal(o.ravel(), e)
    assert (got is out[0]) if outputs == 1 else (got[0] is out[0] and got[1] is out[1])
    assert np.array_equal(mt, ref)


def unaligned(dtype):
    raw = np.zeros(100 * 8 + 1, np.uint8)
    return raw[1:].view(dtype)


def read_only(dtype):
    a = np.zeros(100, dtype)
    a.flags.writeable = False
    return a


BAD = [
    (lambda d: [0.0] * 100, "must be a NumPy array, not list"),
    (lambda d: np.zeros(100, np.float32 if d == np.float64 else np.int64), "must be of type (float64|uint64)$"),
    (lambda d: np.zeros(100, np.dtype(d).newbyteorder()), "must be in the machine's byte order$"),
    (lambda d: np.zeros(200, d)[::2], "must be C-contiguous$"),
    (lambda d: np.zeros((10, 10), d, order="F"), "must be C-contiguous$"),
    (unaligned, "must be aligned$"),
    (read_only, "must be writeable$"),
]


@pytest.mark.parametrize("name", list(FILLS))
@pytest.mark.parametrize("make, match", BAD)
def test_arrays_out_would_refuse_are_refused_before_a_draw(name, make, match):
    fill, _, dtype, outputs = FILLS[name]
    mt = varnel.init(22)
    before = mt.copy()
    bad = make(dtype)
    out = [bad] + [np.zeros(100, dtype)] * (outputs - 1)
    with pytest.raises(ValueError, match="^varnel_streams: (out|x) " + match):
        fill(mt, out)
    if outputs == 2:
        with pytest.raises(ValueError, match="^varnel_streams: y " + match):
            fill(mt, [np.zeros(100, dtype), bad])
    assert np.array_equal(mt, before)


def test_outputs_sharing_memory_or_of_two_shapes_are_refused():
    mt = varnel.init(23)
    before = mt.copy()
    x = np.zeros(100)
    for call, match in [
        (lambda: vs.uniform_into(mt, mt.view(np.float64)), "out must not share memory with the state"),
        (lambda: vs.random_raw_into(mt, mt[5:20]), "out must not share memory with the state"),
        (lambda: vs.normal_into(mt, x, x[50:]), "x and y must have the same shape"),
        (lambda: vs.normal_into(mt, x[:60], x[40:]), "x and y must not share memory"),
        (lambda: vs.normal_into(mt, x, x), "x and y must not share memory"),
        (lambda: vs.uniform_into(np.zeros(5, np.uint64), x), "^Varnel: the input array must have")]:
        with pytest.raises(ValueError, match=match):
            call()
    assert np.array_equal(mt, before) and not x.any()


def test_a_fill_on_an_array_an_mt64_lock_holds_draws_on_the_held_state():
    mt = varnel.init(24)
    expected = varnel.uniform(mt.copy(), 10010)
    bg = vs.MT64(mt)
    out = np.empty(10000)
    with bg.lock:
        bg.random_raw(10)
        vs.uniform_into(mt, out)
    assert np.array_equal(out, expected[10:])
