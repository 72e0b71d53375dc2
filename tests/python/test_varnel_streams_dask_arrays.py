"""varnel_streams' Dask arrays against one fill of the same state in C order:
at several chunkings and in shuffled task order on the synchronous
scheduler, on local dask.distributed clusters of 1, 2 and 4 worker
processes, and the refusals, before a draw, of what they cannot make."""

import itertools
import os
import random
import subprocess
import sys

import numpy as np
import pytest

import varnel
import varnel_streams as vs

da = pytest.importorskip("dask.array", reason="dask is not installed")
import _varnel_streams_dask as arrays  # noqa: E402


def one_fill(kind, mt, shape):
    """The array's values by the documented order: one fill of prod(shape)
    values, the normal pairs laid out x0, y0, x1, y1, ..."""
    n = int(np.prod(shape))
    if kind == "raw":
        flat = vs.random_raw_into(mt, np.empty(n, np.uint64))
    elif kind == "uniform":
        flat = vs.uniform_into(mt, np.empty(n))
    elif kind == "exponential":
        flat = vs.exponential_into(mt, np.empty(n))
    else:
        x, y = vs.normal_into(mt, np.empty((n + 1) // 2), np.empty((n + 1) // 2))
        flat = np.column_stack([x, y]).ravel()[:n]
    return flat.reshape(shape)


MAKE = {"raw": vs.dask_random_raw, "uniform": vs.dask_uniform, "normal": vs.dask_normal,
        "exponential": vs.dask_exponential}


def blocks_in_random_order(a, seed):
    """The blocks of a, each a task of its own, as (where, block) in shuffled order."""
    bounds = [[0, *itertools.accumulate(c)] for c in a.chunks]
    order = list(np.ndindex(*a.numblocks))
    random.Random(seed).shuffle(order)
    for index in order:
        where = tuple(slice(bounds[d][i], bounds[d][i + 1]) for d, i in enumerate(index))
        yield where, a.blocks[index]


def assemble(a, computed):
    out = np.full(a.shape, 7, a.dtype)
    for where, block in computed:
        out[where] = block
    return out


# An odd count of 210 values: the normal ends on the x of its last pair.
SHAPE = (6, 7, 5)
CHUNKINGS = {
    "whole rows": (2, 7, 5),
    "uneven": ((4, 2), (3, 4), 5),
    "columns": (6, 7, 1),
    "blocks": (2, 3, 2),
    "single values": 1,
}


@pytest.mark.parametrize("kind", list(MAKE))
@pytest.mark.parametrize("chunking", list(CHUNKINGS))
# Runs evenly spaced (whole rows, columns) are gathered from a span through a
# strided view, others (blocks) by index.
@pytest.mark.parametrize("merge_gap, span_most", [(4096, 1 << 22), (0, 1 << 22), (4096, 8)],
                         ids=["spans", "a run a fill", "short spans"])
def test_every_chunking_gives_the_one_fill(monkeypatch, kind, chunking, merge_gap, span_most):
    monkeypatch.setattr(arrays, "MERGE_GAP", merge_gap)
    monkeypatch.setattr(arrays, "SPAN_MOST", span_most)
    mt = varnel.init(41)
    varnel.uniform(mt, 5)
    ref = mt.copy()
    a = MAKE[kind](mt, SHAPE, chunks=CHUNKINGS[chunking])
    expected = one_fill(kind, ref, SHAPE)
    # The caller's array went on as the one fill left it, before any block ran.
    assert np.array_equal(mt, ref)
    computed = [(w, b.compute(scheduler="synchronous")) for w, b in blocks_in_random_order(a, 3)]
    got = assemble(a, computed)
    assert got.dtype == expected.dtype and np.array_equal(got, expected)


def test_runs_far_apart_are_reached_by_jumps():
    # Rows 2**20 + 3 values long: a chunk of columns takes an advance of about
    # 2**20 draws between its rows.
    shape = (3, 2**20 + 3)
    mt = varnel.init(42)
    expected = one_fill("uniform", mt.copy(), shape)
    a = vs.dask_uniform(mt, shape, chunks=(3, 10))
    for index in [(0, 0), (0, 50000), (0, a.numblocks[1] - 1)]:
        block = a.blocks[index].compute(scheduler="synchronous")
        assert np.array_equal(block, expected[:, index[1] * 10:index[1] * 10 + 10])


def test_a_seed_is_the_state_array_varnel_init_gives():
    a = vs.dask_normal(2026, (4, 5), chunks=(3, 2)).compute(scheduler="synchronous")
    assert np.array_equal(a, one_fill("normal", varnel.init(2026), (4, 5)))
    assert np.array_equal(vs.dask_uniform(np.uint64(9), 3).compute(), varnel.uniform(varnel.init(9), 3))
    e = vs.dask_exponential(7, (30, 4), chunks=(7, 3)).compute(scheduler="synchronous")
    assert np.array_equal(e, vs.exponential(varnel.init(7), size=(30, 4)))


@pytest.mark.parametrize("make", [vs.dask_random_raw, vs.dask_uniform, vs.dask_normal,
                                  vs.dask_exponential], ids=lambda f: f.__name__)
@pytest.mark.parametrize("seed", [2**64, 2**64 + 5, -1, -2**64 + 5, np.int64(-3), 2**200],
                         ids=["2**64", "2**64+5", "-1", "-2**64+5", "int64(-3)", "2**200"])
def test_a_seed_outside_64_bits_is_refused_as_mt64_refuses_it(make, seed):
    # Not cut modulo 2**64 as varnel.init cuts it: 2**64 + 5 would be 5's array, -1 2**64 - 1's.
    with pytest.raises(ValueError) as by_mt64:
        vs.MT64(seed)
    with pytest.raises(ValueError) as refused:
        make(seed, 3)
    assert str(refused.value) == str(by_mt64.value)
    assert str(refused.value).startswith("varnel_streams: an integer seed of MT64 is from 0 to ")


@pytest.mark.parametrize("seed", [0, 5, 2**63, 2**64 - 1, np.uint64(2**64 - 1), True])
def test_a_seed_from_0_to_2_64_is_taken_as_mt64_takes_it(seed):
    expected = varnel.uniform(varnel.init(int(seed)), 3)
    assert np.array_equal(vs.dask_uniform(seed, 3).compute(scheduler="synchronous"), expected)
    assert np.array_equal(vs.MT64(seed).random_raw(3), vs.random_raw(varnel.init(int(seed)), 3))


@pytest.mark.parametrize("call, error, match", [
    (lambda mt: vs.dask_uniform(mt, (10,), chunks=(3, 3)), ValueError,
     r"^varnel_streams: chunks \(3, 3\) do not fit the shape \(10,\): Chunks do not add up"),
    (lambda mt: vs.dask_random_raw(mt, (4, 5), chunks=(2, 2, 2)), ValueError,
     r"^varnel_streams: chunks \(2, 2, 2\) do not fit the shape \(4, 5\)"),
    (lambda mt: vs.dask_exponential(mt, (4, 5), chunks=((2, 1), 5)), ValueError,
     r"^varnel_streams: chunks \(\(2, 1\), 5\) do not fit the shape \(4, 5\): Chunks do not add up"),
    (lambda mt: vs.dask_normal(mt, (3, -1)), ValueError,
     r"^varnel_streams: negative dimensions are not allowed: \(3, -1\)$"),
    (lambda mt: vs.dask_uniform(mt, (2**31, 2**31)), ValueError,
     r"^varnel_streams: the shape \(2147483648, 2147483648\) holds 2\*\*62 values or more$"),
    (lambda mt: vs.dask_uniform(mt, 2.5), TypeError,
     r"^varnel_streams: shape must be an integer or a sequence of integers, not 2.5$"),
    (lambda mt: vs.dask_uniform(mt, (2, "3")), TypeError,
     r"^varnel_streams: shape must be an integer or a sequence of integers, not \(2, '3'\)$"),
    (lambda mt: vs.dask_uniform(1.5, 3), TypeError, "'float' object cannot be interpreted"),
    (lambda mt: vs.dask_uniform(np.zeros(5, np.uint64), 3), ValueError,
     "^Varnel: the input array must have"),
])
def test_what_cannot_be_made_is_refused_before_a_draw(call, error, match):
    mt = varnel.init(43)
    before = mt.copy()
    with pytest.raises(error, match=match):
        call(mt)
    assert np.array_equal(mt, before)


def test_without_dask_the_module_imports_and_the_arrays_say_what_is_missing():
    script = (
        "import sys\n"
        "sys.modules['dask'] = None\n"
        "import varnel, varnel_streams\n"
        "mt = varnel.init(1)\n"
        "try:\n"
        "    varnel_streams.dask_uniform(mt, 10)\n"
        "except ImportError as e:\n"
        "    print(e)\n"
        "print(int(mt[312]))\n")
    env = dict(os.environ, PYTHONPATH=os.pathsep.join(sys.path))
    result = subprocess.run([sys.executable, "-c", script], capture_output=True, text=True, env=env)
    assert result.returncode == 0, result.stderr
    assert result.stdout == arrays.MISSING_DASK + "\n312\n"


distributed = pytest.importorskip("distributed", reason="dask.distributed is not installed")


@pytest.fixture(scope="module", params=[1, 2, 4], ids=lambda w: f"{w} workers")
def client(request):
    # Worker processes start afresh: they find varnel and varnel_streams
    # through the path their parent gives them.
    old = os.environ.get("PYTHONPATH")
    os.environ["PYTHONPATH"] = os.pathsep.join(sys.path)
    try:
        with distributed.LocalCluster(n_workers=request.param, threads_per_worker=1, processes=True,
                                      dashboard_address=None) as cluster, \
                distributed.Client(cluster) as c:
            yield c
    finally:
        if old is None:
            del os.environ["PYTHONPATH"]
        else:
            os.environ["PYTHONPATH"] = old


@pytest.mark.parametrize("kind", list(MAKE))
def test_any_number_of_workers_gives_the_one_fill(client, kind):
    mt = varnel.init(44)
    expected = one_fill(kind, mt.copy(), SHAPE)
    for chunking in ["uneven", "columns"]:
        a = MAKE[kind](mt.copy(), SHAPE, chunks=CHUNKINGS[chunking])
        wheres, blocks = zip(*blocks_in_random_order(a, len(client.nthreads())))
        futures = client.compute(list(blocks))
        got = assemble(a, zip(wheres, client.gather(futures)))
        assert np.array_equal(got, expected), chunking
    assert np.array_equal(MAKE[kind](mt.copy(), SHAPE, chunks=(3, 7, 5)).compute(), expected)
