"""varnel_streams.Generator's values and states are its C functions'
(<prngcore/samplers.h>, through ctypes) on the same state: one value, fills,
out=, float32, and array parameters (each position's value is what the scalar
fill with that position's parameters gives there; Poisson's one by one, by
prngcore_poisson_each).  Then
the Generator's object behaviour: one stream with numpy.random.Generator on
the same MT64, pickling and copies, spawn, repr, default_rng's inputs, and a
thread that replaces out='s buffer during a long fill."""

import copy
import ctypes
import os
import pickle
import subprocess
import sys
import textwrap

import numpy as np
import pytest

import varnel
import varnel_streams
from sampler_rows import ACROSS, defaults, other_sets, pool
from state_tools import core, counter_ptr, words

RECORDS = {r.name: r for r in varnel_streams._samplers}

_u64p = ctypes.POINTER(ctypes.c_uint64)
_intp = ctypes.POINTER(ctypes.c_int)
_dblp = ctypes.POINTER(ctypes.c_double)

# Each row's C functions: one value, and n values.
C_FUNCTIONS = {
    "random": ("genrand64_real2", "genrand64_real2n"),
    "uniform": ("prngcore_uniform", "prngcore_uniform_fill"),
    "standard_normal": ("prngcore_standard_normal", "prngcore_standard_normal_fill"),
    "normal": ("prngcore_normal", "prngcore_normal_fill"),
    "standard_exponential": ("prngcore_exponential", "prngcore_exponential_fill"),
    "exponential": ("prngcore_exponential_scaled", "prngcore_exponential_scaled_fill"),
    "poisson": ("prngcore_poisson_table", "prngcore_poisson_table_fill"),
    "rayleigh": ("prngcore_rayleigh", "prngcore_rayleigh_fill"),
    # The rows named as their C functions.
    **{name: (f"prngcore_{name}", f"prngcore_{name}_fill") for name in [
        "standard_gamma", "gamma", "chisquare", "standard_t", "beta", "f", "lognormal", "laplace",
        "logistic", "gumbel", "weibull", "power", "standard_cauchy", "triangular", "pareto", "wald",
        "vonmises", "noncentral_chisquare", "noncentral_f", "hypergeometric", "logseries", "zipf",
        "binomial", "negative_binomial", "geometric"]},
}
# The C functions of integer values (int64_t), and their parameters' C types where not double:
# each of the counting laws', binomial's n.
INT64_RESULTS = {"hypergeometric", "logseries", "zipf"}
INT64_PARAMS = {"hypergeometric": {0, 1, 2}, "binomial": {0}}
# The rows whose array parameters take a method of their own, one value at a time.
EACH_FUNCTIONS = {"poisson": "prngcore_poisson_each"}
# Parameters each kind takes, other than the defaults.
OTHER = {"any": [-2.5, 1e3 / 3], "non_negative": [2.5, 0.0], "positive": [2.5, 1.0 / 3],
         "poisson_lam": [40.0, 3.5, 0.0], "positive_or_nan": [2.5, 1.0 / 3, 0.75],
         "count": [1000, 7, 0], "probability": [0.75, 1.0 / 3, 0.0, 1.0],
         "open_probability": [0.75, 1.0 / 3, 1.0], "positive_not_nan": [2.5, 1.0 / 3, 1e3]}


def _argtypes(name, params):
    return [ctypes.c_int64 if k in INT64_PARAMS.get(name, ()) else ctypes.c_double for k in range(len(params))]


def _args(name, params):
    return [int(v) if k in INT64_PARAMS.get(name, ()) else v for k, v in enumerate(params)]


def c_single(name, mt, params):
    f = getattr(core, C_FUNCTIONS[name][0])
    f.restype = ctypes.c_int64 if name in INT64_RESULTS else ctypes.c_double
    f.argtypes = [_u64p, _intp] + _argtypes(name, params)
    return f(words(mt), counter_ptr(mt), *_args(name, params))


def c_each(name, mt, params):
    f = getattr(core, EACH_FUNCTIONS[name])
    f.restype = ctypes.c_double
    f.argtypes = [_u64p, _intp] + _argtypes(name, params)
    return f(words(mt), counter_ptr(mt), *_args(name, params))


def c_fill(name, mt, params, n):
    f = getattr(core, C_FUNCTIONS[name][1])
    f.restype = None
    f.argtypes = [_u64p, _intp] + _argtypes(name, params) + [_dblp, ctypes.c_long]
    x = np.empty(n, np.int64 if name in INT64_RESULTS else np.float64)
    f(words(mt), counter_ptr(mt), *_args(name, params), x.ctypes.data_as(_dblp), n)
    return x


def started(skip, seed=20260104):
    """A state array `skip` draws in, and a Generator on it (which draws from it in place)."""
    mt = varnel.init(seed)
    varnel_streams.advance(mt, skip)
    return mt, varnel_streams.Generator(varnel_streams.MT64(mt))


def same_state(g, mt, ref):
    s = g.bit_generator.state["state"]
    return np.array_equal(mt, ref) and list(s["mt"]) == list(ref[:312]) and s["mti"] == counter_ptr(ref)[0]


def result_type(name):
    return np.int64 if RECORDS[name].result == "int64" else np.float64


def parameter_sets(name):
    r = RECORDS[name]
    return [defaults(r)] + other_sets(r, OTHER)


def test_every_row_has_its_c_functions():
    assert set(C_FUNCTIONS) == set(RECORDS)


@pytest.mark.parametrize("name", sorted(RECORDS))
@pytest.mark.parametrize("skip", [0, 1, 311])
def test_one_value_and_fills_are_the_c_functions(name, skip):
    for params in parameter_sets(name):
        mt, g = started(skip)
        ref = mt.copy()
        v = getattr(g, name)(*params)
        assert v == c_single(name, ref, params) and type(v) is (int if result_type(name) is np.int64 else float)
        assert same_state(g, mt, ref)
        for size in [1, 2, 3, 311, (2, 3), (7, 11, 13), 0]:
            x = getattr(g, name)(*params, size=size)
            n = int(np.prod(size))
            assert x.shape == np.empty(size).shape and x.dtype == result_type(name)
            assert np.array_equal(x.ravel(), c_fill(name, ref, params, n).astype(result_type(name))), size
            assert same_state(g, mt, ref), size


@pytest.mark.parametrize("name", sorted(n for n, r in RECORDS.items() if r.takes_dtype_and_out))
@pytest.mark.parametrize("n", [1, 3, 512, 513, 5001])
def test_out_and_float32_are_the_fill(name, n):
    mt, g = started(5)
    ref = mt.copy()
    p = defaults(RECORDS[name])
    out = np.full(n, np.nan)
    assert getattr(g, name)(*p, out=out) is out
    assert np.array_equal(out, c_fill(name, ref, p, n)) and same_state(g, mt, ref)
    x = getattr(g, name)(*p, n, dtype=np.float32)
    assert x.dtype == np.float32 and np.array_equal(x, c_fill(name, ref, p, n).astype(np.float32))
    assert same_state(g, mt, ref)
    out32 = np.empty((1, n), np.float32)
    getattr(g, name)(*p, size=(1, n), dtype="f", out=out32)
    assert np.array_equal(out32[0], c_fill(name, ref, p, n).astype(np.float32)) and same_state(g, mt, ref)
    v = getattr(g, name)(*p, dtype=np.float32)
    assert type(v) is float and v == float(np.float32(c_single(name, ref, p)))
    assert same_state(g, mt, ref)


def expected_broadcast(name, mt, params, shape):
    """What array parameters must give: a fixed row's value at each position is the scalar
    fill's there, with that position's parameters, from the same state; Poisson's values are
    prngcore_poisson_each's deviates one by one in C order; scalars of a per-value row whose
    fill is not single values (negative_binomial's blocks) give its fill.  mt ends as the call must leave it."""
    cols = [np.broadcast_to(np.asarray(p, dtype=float), shape).ravel() for p in params]
    n = int(np.prod(shape))
    x = np.empty(n)
    if RECORDS[name].kind == "per_value":
        if RECORDS[name].pieces != 1 and all(np.ndim(p) == 0 for p in params):
            # Scalars (0-d arrays too) with a size: the row's fill, not single values.
            return c_fill(name, mt, [c[0] for c in cols], n).reshape(shape)
        one = c_each if name in EACH_FUNCTIONS else c_single
        for i in range(n):
            x[i] = one(name, mt, [c[i] for c in cols])
        return x.reshape(shape)
    if n == 0:
        return x.reshape(shape)  # no draw
    start = mt.copy()
    for i in range(n):
        trial = start.copy()
        x[i] = c_fill(name, trial, [c[i] for c in cols], n)[i]
    c_fill(name, mt, [c[0] for c in cols], n)
    return x.reshape(shape)


def _arrays(name):
    """Array parameter cases: (params, size, shape of the result)."""
    r = RECORDS[name]
    rng = np.random.default_rng(3)
    base = defaults(r)
    def values(k, shape):
        p = r.parameters[k]
        choices = np.array(pool(r, k, OTHER) + [base[k]])
        if r.finite_range:  # uniform: low below every high
            choices = np.array([-2.5, 0.0, 0.5] if p.name == "low" else [1.0, 2.0, 1e3 / 3])
        return choices[rng.integers(0, len(choices), size=shape)]
    cases = []
    for k in range(len(r.parameters)):
        for shape, size in [((6,), None), ((2, 3), None), ((3,), (2, 3)), ((), (4,)), ((1, 5), (3, 5)),
                            ((0,), None)]:
            params = list(base)
            params[k] = values(k, shape) if shape != () else np.array(params[k])
            result = size if size is not None else shape
            cases.append((params, size, result))
    if len(r.parameters) == 2:
        cases.append(([values(0, (2, 1)), values(1, (3,))], None, (2, 3)))
        cases.append(([values(0, (3,))[::-1], values(1, (4, 3))[:, ::1]], (2, 4, 3), (2, 4, 3)))
    if r.name in ACROSS:  # every parameter an array, each position a whole valid set
        sets = np.array(ACROSS[r.name] + [tuple(base)])
        rows = sets[rng.integers(0, len(sets), size=(2, 5))]
        cases.append(([rows[..., k] for k in range(len(base))], None, (2, 5)))
        cases.append(([rows[0, :, k] for k in range(len(base))], (3, 5), (3, 5)))
    return cases


@pytest.mark.parametrize("name", sorted(n for n, r in RECORDS.items() if r.parameters))
def test_array_parameters_are_base_then_map_in_c_order(name):
    for params, size, shape in _arrays(name):
        mt, g = started(300)
        ref = mt.copy()
        x = getattr(g, name)(*params, size=size)
        if all(np.ndim(p) == 0 for p in params) and size is None:
            continue
        assert x.shape == tuple(shape) and x.dtype == result_type(name)
        assert np.array_equal(x, expected_broadcast(name, ref, params, tuple(shape)).astype(x.dtype)), shape
        assert same_state(g, mt, ref), shape


def test_a_non_contiguous_array_parameter_gives_its_values_positions():
    mt, g = started(0)
    ref = mt.copy()
    loc = np.arange(12.0).reshape(3, 4).T  # Fortran order in memory
    x = g.normal(loc, 2.0)
    assert np.array_equal(x, expected_broadcast("normal", ref, [loc, 2.0], (4, 3)))


def test_numpy_generator_on_the_same_mt64_continues_one_stream():
    mt, g = started(7)
    ref = mt.copy()
    theirs = np.random.Generator(g.bit_generator)
    # NumPy's random is next_double, (x >> 11) 2^-53, as ours.
    got = np.concatenate([g.random(3), theirs.random(2), [g.random()], theirs.random(1), g.random(4)])
    assert np.array_equal(got, c_fill("random", ref, [], 11)) and same_state(g, mt, ref)
    theirs.integers(0, 10, size=5)
    ref = mt.copy()
    assert g.standard_normal(3).tolist() == c_fill("standard_normal", ref, [], 3).tolist()


def test_pickle_copy_and_deepcopy_resume_exactly():
    _, g = started(123)
    g.normal(size=5)
    # copy.copy shares the bit generator, as NumPy's does.
    shallow = copy.copy(g)
    assert type(shallow) is varnel_streams.Generator and shallow.bit_generator is g.bit_generator
    for clone in [pickle.loads(pickle.dumps(g)), copy.deepcopy(g)]:
        assert type(clone) is varnel_streams.Generator
        assert clone.bit_generator is not g.bit_generator
        assert clone.bit_generator.state_array is not g.bit_generator.state_array
        assert np.array_equal(clone.poisson(40.0, 100), copy.deepcopy(g).poisson(40.0, 100))
    a = copy.deepcopy(g)
    assert np.array_equal(a.random(10), g.random(10))


def test_spawn_repr_and_bit_generator():
    mt, g = started(0)
    assert g.bit_generator.state_array is mt and isinstance(g.bit_generator, varnel_streams.MT64)
    children = g.spawn(3)
    assert [type(c) for c in children] == [varnel_streams.Generator] * 3
    expected = [varnel_streams.Generator(b) for b in varnel_streams.MT64(mt.copy()).spawn(3)]
    # The same spawn tree as the bit generator's: the same streams.
    _, h = started(0)
    assert [c.random(4).tolist() for c in children] == [c.random(4).tolist() for c in h.spawn(3)]
    assert len({tuple(c.random(2)) for c in expected}) == 3
    assert repr(g).startswith("Generator(MT64) at 0x")


UNINITIALISED = textwrap.dedent("""
    import sys
    sys.path.insert(0, sys.argv[1])
    import varnel_streams
    g = varnel_streams.Generator.__new__(varnel_streams.Generator)
    for r in varnel_streams._samplers:
        try:
            getattr(g, r.name)()
        except TypeError as e:
            assert str(e) == "varnel_streams: this Generator has not been initialised", e
        else:
            raise AssertionError(r.name)
    print(repr(g).split(" at ")[0])
""")


def test_an_uninitialised_generator_refuses_every_method():
    # It crashed the interpreter (a null bit generator); a subprocess, so that a crash is a failure.
    p = subprocess.run([sys.executable, "-c", UNINITIALISED, os.environ.get("VARNEL_DIR", "")],
                       capture_output=True, text=True, timeout=120)
    assert p.returncode == 0 and p.stdout == "Generator(None)\n", p.stderr


def _seed_cases():
    mt = varnel.init(99)
    bg = varnel_streams.MT64(varnel.init(99))
    ours = varnel_streams.default_rng(99)
    return [
        ("none", None, None),
        ("int", 99, varnel_streams.MT64(99)),
        ("list", [1, 2, 3], varnel_streams.MT64([1, 2, 3])),
        ("seed-sequence", np.random.SeedSequence(5), varnel_streams.MT64(np.random.SeedSequence(5))),
        ("state-array", mt, varnel_streams.MT64(mt.copy())),
        ("mt64", bg, bg),
        ("generator", ours, ours),
        ("numpy-generator-on-mt64", np.random.Generator(bg), bg),
    ]


@pytest.mark.parametrize("label, seed, like", _seed_cases(), ids=[c[0] for c in _seed_cases()])
def test_default_rng_takes_what_numpy_takes(label, seed, like):
    g = varnel_streams.default_rng(seed)
    assert type(g) is varnel_streams.Generator
    if label == "generator":
        assert g is seed
        return
    if label in ("mt64", "numpy-generator-on-mt64"):
        assert g.bit_generator is like
        return
    if label == "state-array":
        assert g.bit_generator.state_array is seed  # wrapped, drawing in place
    if like is not None:
        assert np.array_equal(g.random(5), np.random.Generator(like).random(5))


@pytest.mark.parametrize("seed", [np.random.PCG64(1), np.random.Generator(np.random.PCG64(1)),
                                  np.random.Generator(np.random.Philox(1))],
                         ids=["pcg64", "numpy-generator-on-pcg64", "numpy-generator-on-philox"])
def test_default_rng_refuses_other_bit_generators(seed):
    with pytest.raises(TypeError, match="default_rng draws from an MT64"):
        varnel_streams.default_rng(seed)


def test_default_rng_refuses_what_mt64_refuses():
    with pytest.raises(ValueError):
        varnel_streams.default_rng(-1)
    with pytest.raises(TypeError):
        varnel_streams.default_rng(1.5)
    with pytest.raises(TypeError):
        varnel_streams.default_rng(1, 2)


SWAPPER = textwrap.dedent("""
    import sys, threading
    sys.path.insert(0, sys.argv[1])
    import numpy as np, varnel_streams
    g = varnel_streams.default_rng(1)
    out = np.empty(1 << 21)
    stop = threading.Event()
    def swap():
        while not stop.is_set():
            try:
                out.__setstate__((1, out.shape, out.dtype, False, bytes(out.nbytes)))
            except Exception:
                pass
    t = threading.Thread(target=swap)
    t.start()
    outcomes = set()
    try:
        for _ in range(40):
            for name in ("random", "standard_normal", "standard_exponential"):
                try:
                    getattr(g, name)(out=out)
                    outcomes.add("filled")
                except ValueError as e:
                    outcomes.add(str(e))
    finally:
        stop.set()
        t.join()
    print(sorted(outcomes))
""")


def test_a_thread_replacing_outs_buffer_never_crashes():
    p = subprocess.run([sys.executable, "-c", SWAPPER, os.environ.get("VARNEL_DIR", "")],
                       capture_output=True, text=True, timeout=240)
    assert p.returncode == 0, p.stderr
    for outcome in eval(p.stdout):
        assert outcome == "filled" or "changed during the call" in outcome, outcome
