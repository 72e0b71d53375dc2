"""varnel_streams.integers with arrays of bounds: every element drawn as a
single value of its range in C order, whatever the shapes, layouts and
element types of the bounds; the values of 0.4.0 kept bit for bit; and a
bound array of one element drawing what a single bound draws."""

import contextlib
import hashlib

import numpy as np
import pytest

import varnel
import varnel_streams as vs
from state_tools import another_thread


def started(seed):
    mt = varnel.init(seed)
    vs.advance(mt, seed % 7)
    return mt


def rows(n, lo, hi):
    return np.linspace(lo, hi, n).astype(np.int64)


# (low, high, size, endpoint, dtype): broadcasts of every kind of layout and
# element: rows against columns, three dimensions, a size larger than the
# bounds' shape, transposed, reversed and strided inputs, uint64, bool and
# small unsigned arrays, object arrays of floats and of ints beyond int64, and
# counts past the chunk of a lock-free fill.
BROADCASTS = [
    (rows(7, -50, 50)[:, None], rows(5, 60, 2**40)[None, :], None, False, np.int64),
    (np.arange(6).reshape(2, 1, 3), np.arange(10, 14).reshape(4, 1), None, True, np.int16),
    (np.array([-3, 0, 9]), 100, (4, 2, 3), False, np.int8),
    (np.arange(12).reshape(3, 4).T, np.arange(20, 32).reshape(4, 3), None, False, np.int32),
    (np.arange(40)[::-3], np.arange(100, 500)[::29], None, True, np.uint16),
    (0, np.array([2**64 - 1, 3, 2**63], np.uint64), (5, 3), True, np.uint64),
    (np.array([2**63 - 7], np.uint64), np.array([2**64 - 1, 2**63], object), None, False, np.uint64),
    ([1.5, -0.5, 3.9], 7.9, (2, 3), False, np.int8),
    (np.array([False, True, False]), np.array([[2], [2]], np.uint8), None, False, bool),
    (-2**63, np.array([[2**63 - 1], [0], [-2**62]]), (3, 4), True, np.int64),
    (rows(300, -2**62, 2**61)[:, None], 2**62, (300, 150), False, np.int64),
    (np.arange(5).reshape(5, 1), np.arange(5, 9000).reshape(1, -1), None, False, np.uint32),
    ([0], [[10], [250]], (2, 40000), True, np.uint8),
]


def case_id(case):
    low, high, size, endpoint, dtype = case
    return "-".join([str(np.shape(low)), str(np.shape(high)), str(size), np.dtype(dtype).name])


def elements(low, high, size, endpoint):
    """Each element's inclusive range, in C order of the broadcast."""
    lows, highs = np.array(low, object), np.array(high, object)
    shape = size or np.broadcast_shapes(lows.shape, highs.shape)
    pairs = zip(np.broadcast_to(lows, shape).ravel(), np.broadcast_to(highs, shape).ravel())
    return shape, [(int(lo), int(hi) - (not endpoint)) for lo, hi in pairs]


@pytest.mark.parametrize("case", BROADCASTS, ids=case_id)
def test_each_element_is_one_single_call_in_c_order(case):
    low, high, size, endpoint, dtype = case
    shape, ranges = elements(low, high, size, endpoint)
    one = started(3)
    singles = [vs.integers(one, lo, hi, dtype=dtype, endpoint=True) for lo, hi in ranges]
    for take_out, thread in [(False, False), (True, False), (False, True), (True, True)]:
        mt = started(3)
        with another_thread() if thread else contextlib.nullcontext():
            if take_out:
                x = np.empty(shape, dtype)
                assert vs.integers(mt, low, high, dtype=dtype, endpoint=endpoint, out=x) is x
            else:
                x = vs.integers(mt, low, high, size, dtype, endpoint)
        assert x.shape == shape and x.dtype == np.dtype(dtype)
        assert x.ravel().tolist() == singles, (take_out, thread)
        assert np.array_equal(mt, one)


# The SHA-256 of every case's values and final state, as 0.4.0 drew them.
RECORDED = "2ece2ff6e8ddadfeeda3087efd81677dab4691e4e36792a8c34fa04e7600a8d6"


def test_the_values_are_those_of_0_4_0():
    digest = hashlib.sha256()
    for seed, (low, high, size, endpoint, dtype) in enumerate(BROADCASTS):
        mt = started(seed)
        digest.update(vs.integers(mt, low, high, size, dtype, endpoint).tobytes())
        digest.update(mt.tobytes())
    assert digest.hexdigest() == RECORDED


# One-element bound arrays of every dimension, against single bounds.
ONE_ELEMENT = [
    ([0], [10], 50000, False, np.int8),
    (np.array([[-7]]), np.array([1000], np.uint16), (3, 3000), True, np.int64),
    (np.array([5], np.uint64), None, 10, False, np.uint64),
    ([2**63], [2**64], 7000, False, np.uint64),
    ([0.5], 1, 999, True, bool),
    (np.array([[[-2**63]]]), 2**63, (2, 2, 2), False, np.int64),
    ([3], [3], 40000, True, np.int32),
]


@pytest.mark.parametrize("low, high, size, endpoint, dtype", ONE_ELEMENT)
def test_one_element_bound_arrays_draw_as_single_bounds(low, high, size, endpoint, dtype):
    one_low = np.array(low, object).item()
    one_high = None if high is None else np.array(high, object).item()
    for thread in (False, True):
        mt, same = started(5), started(5)
        with another_thread() if thread else contextlib.nullcontext():
            x = vs.integers(mt, low, high, size, dtype, endpoint)
            y = vs.integers(same, one_low, one_high, size, dtype, endpoint)
            out = np.empty_like(y)
            z = vs.integers(mt, low, high, dtype=dtype, endpoint=endpoint, out=out)
            w = vs.integers(same, one_low, one_high, size, dtype, endpoint)
        assert x.shape == y.shape and np.array_equal(x, y) and np.array_equal(z, w)
        assert np.array_equal(mt, same)
