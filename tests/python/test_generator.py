"""varnel_streams.Generator beside numpy.random.Generator(PCG64): a table of
calls of every method of the samplers' table, run on both, gives the same
kind of result (type, shape, dtype) or the same exception type; the values
are not compared (they are the samplers', tested in test_generator_values.py).
Where ours differs on purpose, DIFFERENCES says so and why."""

import math

import numpy as np
import pytest

import varnel_streams
from sampler_rows import ACROSS, TYPICAL

RECORDS = {r.name: r for r in varnel_streams._samplers}

# A valid value of each kind of parameter, and values each kind refuses or takes; a row whose
# parameters are checked against each other takes its typical set instead.
VALID = {"any": 0.5, "non_negative": 2.0, "positive": 2.0, "poisson_lam": 3.5, "positive_or_nan": 2.0,
         "count": 10, "probability": 0.5, "open_probability": 0.5, "positive_not_nan": 2.0}
EDGES = [-1.0, math.nan, -0.0, math.inf, -math.inf, 0.0, 1e300]


def _fresh(x):
    """The call's arguments made anew for each run: a callable stands for an array it makes."""
    return x() if callable(x) and not isinstance(x, type) else x


def _cases():
    cases = []

    def add(name, label, *args, **kwargs):
        cases.append(pytest.param(name, args, kwargs, id=f"{name}-{label}"))

    for name, r in RECORDS.items():
        params = [p.name for p in r.parameters]
        valid = list(TYPICAL[name]) if name in ACROSS else [VALID[p.constraint] for p in r.parameters]
        add(name, "no-args")
        add(name, "scalars", *valid)
        add(name, "scalars-by-keyword", **dict(zip(params, valid)))
        for label, size in [("int", 3), ("tuple", (2, 3)), ("empty-tuple", ()), ("zero", 0),
                            ("zero-dim", (2, 0)), ("list", [2, 2]), ("np-int", np.int64(4)),
                            ("array", lambda: np.array([2, 3])), ("negative", -1), ("float", 1.5),
                            ("str", "3"), ("bool", True), ("nested", [[2]])]:
            add(name, f"size-{label}", *valid, size=size)
        add(name, "too-many", *valid, None, *([None] * 4))
        add(name, "unknown-keyword", bogus=1)
        if params:
            add(name, "repeated", *valid, **{params[0]: valid[0]})
        add(name, "size-positional-and-keyword", *valid, 3, size=3)
        if r.takes_dtype_and_out:
            for label, dtype in [("float32", np.float32), ("float64", np.float64), ("f", "f"), ("d", "d"),
                                 ("float", float), ("int32", np.int32), ("int", int), ("swapped", ">f8"),
                                 ("bad-name", "nope"), ("complex", np.complex128), ("none", None)]:
                add(name, f"dtype-{label}", *valid, size=3, dtype=dtype)
                add(name, f"dtype-{label}-scalar", *valid, dtype=dtype)
            add(name, "out", *valid, out=lambda: np.empty((2, 3)))
            add(name, "out-size", *valid, size=(2, 3), out=lambda: np.empty((2, 3)))
            add(name, "out-float32", *valid, dtype=np.float32, out=lambda: np.empty(4, np.float32))
            add(name, "out-wrong-dtype", *valid, out=lambda: np.empty(4, np.float32))
            add(name, "out-float64-for-float32", *valid, dtype="f", out=lambda: np.empty(4))
            add(name, "out-int", *valid, out=lambda: np.empty(4, np.int64))
            add(name, "out-non-contiguous", *valid, out=lambda: np.empty((4, 4))[:, ::2])
            add(name, "out-fortran", *valid, out=lambda: np.empty((3, 4), order="F"))
            add(name, "out-size-mismatch", *valid, size=5, out=lambda: np.empty(4))
            add(name, "out-size-reshaped", *valid, size=(2, 2), out=lambda: np.empty(4))
            add(name, "out-read-only", *valid, out=lambda: _read_only(4))
            add(name, "out-swapped", *valid, out=lambda: np.empty(4, ">f8"))
            add(name, "out-zero", *valid, out=lambda: np.empty(0))
            add(name, "out-zero-dim", *valid, out=lambda: np.empty(()))
            add(name, "out-none", *valid, out=None)
            add(name, "out-list", *valid, out=lambda: [0.0] * 4)
            if "method" in r.arguments:
                add(name, "method-inv", *valid, size=3, method="inv")
        for k, p in enumerate(r.parameters):
            def at(v, k=k):
                args = list(valid)
                args[k] = v
                return args
            for label, v in [("int", 2), ("float32", np.float32(2.0)), ("zero-d", lambda: np.array(2.0)),
                             ("bool", True), ("str", "2.5"), ("bad-str", "a"), ("complex", 1j),
                             ("none", None), ("list", [1.0, 2.0]), ("object", object())]:
                add(name, f"{p.name}-{label}", *at(v))
            for label, shape in [("1d", (3,)), ("2d", (2, 3)), ("empty", (0,)), ("empty-2d", (1, 0)),
                                 ("3d", (2, 1, 3))]:
                arr = lambda shape=shape, v=valid[k]: np.full(shape, v)
                add(name, f"{p.name}-array-{label}", *at(arr))
                add(name, f"{p.name}-array-{label}-size", *at(arr), size=(4,) + shape[1:])
            add(name, f"{p.name}-array-broadcast-size", *at(lambda v=valid[k]: np.full(3, v)), size=(2, 3))
            add(name, f"{p.name}-array-size-too-small", *at(lambda v=valid[k]: np.full((2, 3), v)), size=3)
            add(name, f"{p.name}-array-int", *at(lambda: np.full(3, 2)))
            add(name, f"{p.name}-array-float32", *at(lambda: np.full(3, 2, np.float32)))
            add(name, f"{p.name}-array-non-contiguous", *at(lambda v=valid[k]: np.full((3, 4), v)[:, ::2]))
            add(name, f"{p.name}-array-swapped", *at(lambda v=valid[k]: np.full(3, v, ">f8")))
            add(name, f"{p.name}-array-object", *at(lambda: np.array([2.0, "x"], dtype=object)))
            for e in EDGES:
                add(name, f"{p.name}-{e!r}", *at(e))
                add(name, f"{p.name}-{e!r}-size", *at(e), size=2)
                add(name, f"{p.name}-array-{e!r}", *at(lambda e=e, v=valid[k]: np.array([v, e])))
        if len(r.parameters) >= 2:
            a, b = params[:2]
            add(name, "broadcast", **{a: lambda: np.zeros((2, 1)), b: lambda: np.ones(3)})
            add(name, "broadcast-mismatch", **{a: lambda: np.zeros(2), b: lambda: np.ones(3)})
            add(name, "broadcast-size", **{a: lambda: np.zeros((2, 1)), b: lambda: np.ones(3)}, size=(2, 3))
            add(name, "broadcast-size-mismatch", **{a: lambda: np.zeros(2), b: lambda: np.ones(1)}, size=3)
            add(name, "broadcast-empty", **{a: lambda: np.zeros((0, 1)), b: lambda: np.ones(3)})
    return cases


def _read_only(n):
    a = np.empty(n)
    a.flags.writeable = False
    return a


# Where ours differs from NumPy's Generator on purpose: the case's id, and why.
DIFFERENCES = {
    # NumPy also takes a Fortran-contiguous out= and fills its memory in order; ours takes a
    # C-contiguous one only, whose values are the fill's in C order of the indices (a value's
    # place in the stream does not depend on the layout).  NumPy's standard_gamma refuses one too.
    f"{name}-out-fortran": "C-contiguous out= only"
    for name, r in RECORDS.items() if r.takes_dtype_and_out and name != "standard_gamma"
}
# NumPy takes any object for an ndarray unchecked and reads its flags (a list happens to give
# its ValueError); ours refuses what is not an array with a TypeError that names its type.
DIFFERENCES.update({f"{name}-out-list": "not an array: TypeError"
                    for name, r in RECORDS.items() if r.takes_dtype_and_out})


# Methods NumPy 1 cannot be compared with: they never return at some of the parameters here.
NUMPY1_HANGS = {"zipf": "NumPy 1's zipf never returns at some of these (inf, 1e300)"} \
    if np.lib.NumpyVersion(np.__version__) < "2.0.0" else {}


def outcome(g, name, args, kwargs):
    try:
        r = getattr(g, name)(*[_fresh(a) for a in args], **{k: _fresh(v) for k, v in kwargs.items()})
    except Exception as e:  # the type is what is compared
        return ("raises", type(e))
    return ("returns", type(r), getattr(r, "shape", None), getattr(r, "dtype", None))


@pytest.mark.parametrize("name, args, kwargs", _cases())
def test_same_kind_of_result_or_exception_as_numpy(request, name, args, kwargs):
    if name in NUMPY1_HANGS:
        pytest.skip(NUMPY1_HANGS[name])
    ours = outcome(varnel_streams.default_rng(2026), name, args, kwargs)
    theirs = outcome(np.random.Generator(np.random.PCG64(2026)), name, args, kwargs)
    case = request.node.callspec.id
    if case in DIFFERENCES:
        assert ours != theirs, f"{case} is listed as a difference but is not one"
        return
    assert ours == theirs


def test_the_table_has_cases_for_every_method():
    names = {c.values[0] for c in _cases()}
    assert names == set(RECORDS)


def _refusal(g, name, args):
    """The call's exception type and message, or None when it returns; ours draws nothing then."""
    before = g.bit_generator.state["state"]["mt"].tolist() if isinstance(g, varnel_streams.Generator) else None
    try:
        getattr(g, name)(*args)
    except Exception as e:  # the type and message are what is compared
        if before is not None:
            assert g.bit_generator.state["state"]["mt"].tolist() == before
        return type(e), str(e)
    return None


def _constraint_message(constraint, name, v):
    """What a parameter of each kind refuses, in NumPy's words; None where it takes v."""
    if constraint == "non_negative" and math.copysign(1.0, v) < 0 and not math.isnan(v):
        return f"{name} < 0"
    if constraint in ("positive", "positive_or_nan") and v <= 0:
        return f"{name} <= 0"
    if constraint == "poisson_lam" and (v < 0 or math.isnan(v)):
        return f"{name} < 0 or {name} is NaN"
    if constraint == "poisson_lam" and v >= 2.0**63 - 10 * 2.0**31.5:
        return f"{name} value too large"
    if constraint == "probability" and not 0 <= v <= 1:
        return f"{name} < 0, {name} > 1 or {name} is NaN"
    if constraint == "open_probability" and not 0 < v <= 1:
        return f"{name} <= 0, {name} > 1 or {name} contains NaNs"
    if constraint == "positive_not_nan" and (v <= 0 or math.isnan(v)):
        return f"{name} <= 0" if v <= 0 else f"{name} must not be NaN"
    return None


def _constraint_cases():
    cases = []
    for name, r in RECORDS.items():
        valid = list(TYPICAL[name]) if name in ACROSS else [VALID[p.constraint] for p in r.parameters]
        for k, p in enumerate(r.parameters):
            for v in EDGES + [1e-300, -1e-300]:
                for form in ("scalar", "array"):
                    args = list(valid)
                    args[k] = v if form == "scalar" else np.array([valid[k], v, valid[k]])
                    message = _constraint_message(p.constraint, p.name, v)
                    # NumPy words the refusals of arrays of Poisson means otherwise than its
                    # scalars', testing first that every mean is below the largest (a NaN is not).
                    if form == "array" and p.constraint == "poisson_lam" and message is not None:
                        message = (f"{p.name} value too large" if not v < 2.0**63 - 10 * 2.0**31.5
                                   else f"{p.name} < 0 or {p.name} contains NaNs")
                    if form == "array" and p.constraint == "probability" and message is not None:
                        message = f"{p.name} < 0, {p.name} > 1 or {p.name} contains NaNs"
                    if p.constraint == "count" or name == "negative_binomial" and v == 1e300:
                        message = None  # int()'s and NumPy's own conversions, and its fault
                    cases.append(pytest.param(name, args, message, id=f"{name}-{p.name}-{v!r}-{form}"))
    return cases


@pytest.mark.parametrize("name, args, message", _constraint_cases())
def test_each_constraint_refuses_its_values_in_numpys_words_drawing_nothing(name, args, message):
    ours = _refusal(varnel_streams.default_rng(5), name, args)
    if name not in NUMPY1_HANGS:
        assert ours == _refusal(np.random.Generator(np.random.PCG64(5)), name, args)
    if message is not None:
        assert ours == (ValueError, message)


# triangular's checks across its parameters, each over the whole broadcast in turn (so an
# array's message is the first check any element fails); NaNs pass them.
TRIANGULAR = [
    ((1.0, 0.5, 2.0), "left > mode"),
    ((0.0, 2.0, 1.0), "mode > right"),
    ((1.0, 1.0, 1.0), "left == right"),
    ((2.0, 1.0, 0.0), "left > mode"),
    ((0.0, 0.0, 0.0), "left == right"),
    ((-0.0, 0.0, 0.0), "left == right"),
    ((math.inf, math.inf, math.inf), "left == right"),
    ((0.0, 0.0, 1.0), None),
    ((0.0, 1.0, 1.0), None),
    ((-math.inf, 0.0, math.inf), None),
    ((math.nan, 0.5, 1.0), None),
    ((0.0, math.nan, 1.0), None),
    ((0.0, 0.5, math.nan), None),
    ((math.nan, math.nan, math.nan), None),
    (([1.0, 0.0], [1.0, 2.0], [1.0, 1.0]), "mode > right"),
    (([0.0, 0.0, 3.0], [0.5, 2.0, 1.0], 1.0), "left > mode"),
    (([0.0, 1.0], 1.0, [[1.0], [2.0]]), "left == right"),
    (([0.0, 0.5], 0.5, [1.0, 2.0]), None),
    ((np.zeros((2, 0)), 0.0, 0.0), None),
]


@pytest.mark.parametrize("args, message", TRIANGULAR, ids=[str(c[0]) for c in TRIANGULAR])
@pytest.mark.parametrize("size", [None, (3, 2)], ids=["no-size", "size"])
def test_triangulars_checks_are_numpys(args, message, size):
    if size is not None:
        size = size[:1] + np.broadcast(*args).shape  # a size the broadcast fits
    args = list(args) + [size]
    ours = _refusal(varnel_streams.default_rng(5), "triangular", args)
    assert ours == _refusal(np.random.Generator(np.random.PCG64(5)), "triangular", args)
    assert ours == (None if message is None else (ValueError, message))
