"""varnel_streams.Generator's gamma family against NumPy's Generator call for call: the same
kind of result, shape and dtype, or the same exception type and message; float32 and out=
with array parameters; arrays drawn element by element as the scalar calls draw."""

import numpy as np
import pytest

import varnel_streams as vs

CALLS = [
    lambda g: g.standard_gamma(2.0), lambda g: g.standard_gamma(0.5, 3), lambda g: g.standard_gamma(),
    lambda g: g.standard_gamma(-0.0), lambda g: g.standard_gamma(np.array([1.0, -1.0])),
    lambda g: g.standard_gamma(1.0, dtype=np.int32), lambda g: g.standard_gamma(1.0, size=3, dtype=np.float32),
    lambda g: g.standard_gamma([1.0, 2.0], dtype=np.float32, out=np.empty(2, np.float32)),
    lambda g: g.standard_gamma([1.0, 2.0], size=(3, 2)), lambda g: g.standard_gamma([1.0, 2.0], size=(3,)),
    lambda g: g.standard_gamma([1.0, 2.0], out=np.empty((3, 2))),
    lambda g: g.standard_gamma(1.0, out=np.empty((3, 2)), size=(3,)),
    lambda g: g.standard_gamma(1.0, dtype="float32", out=np.empty((3, 2))),
    lambda g: g.gamma(2.0), lambda g: g.gamma(2.0, -0.0), lambda g: g.gamma(-1.0), lambda g: g.gamma(),
    lambda g: g.gamma([1.0, 2.0], [[1.0], [3.0]]), lambda g: g.gamma(1.0, 2.0, 4, 5),
    lambda g: g.chisquare(0.0), lambda g: g.chisquare(-0.0), lambda g: g.chisquare(np.nan),
    lambda g: g.chisquare(3.0, size=(2, 2)), lambda g: g.standard_t(0.0), lambda g: g.standard_t([1.0, 3.0]),
    lambda g: g.beta(0.0, 1.0), lambda g: g.beta(1.0, 0.0), lambda g: g.beta(1.0), lambda g: g.beta(0.5, 0.5, 4),
    lambda g: g.f(0.0, 1.0), lambda g: g.f(1.0, -2.0), lambda g: g.f(np.nan, 1.0), lambda g: g.f([2.0, 3.0], 5.0),
]


# Messages that are NumPy's iterator's or name the type otherwise: their types alone.
TYPE_ONLY = ("shape mismatch", "operands could not be broadcast", "Supplied output array has the wrong type")


def outcome(call, g):
    try:
        r = call(g)
    except Exception as e:  # noqa: BLE001
        return type(e), None if str(e).startswith(TYPE_ONLY) else str(e)
    return type(r), np.shape(r), getattr(r, "dtype", None)


@pytest.mark.parametrize("call", CALLS)
def test_calls_behave_as_numpys(call):
    assert outcome(call, vs.default_rng(0)) == outcome(call, np.random.default_rng(0))


@pytest.mark.parametrize("name, arrays", [
    ("standard_gamma", ([0.3, 1.0, 4.0, 0.0, 1e3],)),
    ("gamma", ([0.3, 1.0, 4.0], [2.0])),
    ("standard_t", ([1.0, 2.0, 9.0],)),
    ("beta", ([0.5, 3.0, 1.0], [0.5, 4.0, 3.0])),
    ("f", ([2.0, 5.0, 1.0], [7.0, 10.0, 0.5])),
])
def test_array_parameters_draw_element_by_element_in_c_order(name, arrays):
    g, h = vs.default_rng(3), vs.default_rng(3)
    b = np.broadcast_arrays(*map(np.asarray, arrays))
    x = getattr(g, name)(*arrays)
    one = [getattr(h, name)(*(float(a.flat[i]) for a in b)) for i in range(b[0].size)]
    assert np.array_equal(x.ravel(), np.array(one))
    assert np.array_equal(g.bit_generator.state_array, h.bit_generator.state_array)


def test_float32_and_out_are_the_doubles_rounded():
    shape = np.array([[0.5], [3.0]])
    want = vs.default_rng(9).standard_gamma(shape, size=(2, 3))
    out = np.empty((2, 3), np.float32)
    got = vs.default_rng(9).standard_gamma(shape, dtype=np.float32, out=out)
    assert got is out and np.array_equal(out, want.astype(np.float32))
    assert np.array_equal(vs.default_rng(9).standard_gamma(2.0, 7, np.float32),
                          vs.default_rng(9).standard_gamma(2.0, 7).astype(np.float32))
