"""Dask arrays of varnel_streams' draws, the same element for element at any
chunking, on any number of workers and in any task order: reached as
varnel_streams.dask_random_raw, dask_uniform, dask_normal and
dask_exponential, which load this module on first use.  Pure Python over
varnel and varnel_streams; dask is imported only when an array is made.

The values of an array of shape s are those of one fill of prod(s) values in
C order from the root state: random_raw_into, uniform_into or
exponential_into on a flat array, then reshaped; for the normal, pair i of
normal_into fills flat elements 2i (its x) and 2i + 1 (its y), and an odd
count ends with the x of the last pair.
Each chunk is a union of runs that are contiguous in that flat order (one for
each index of the chunk's leading axes, a single run when the chunk spans the
trailing axes); a chunk's task advances a copy of the root state to its first
run, fills it, advances to the next run, and so on, so no task depends on
another.
"""

import itertools
import math
import operator

import numpy as np

import varnel
import varnel_streams

MISSING_DASK = ("varnel_streams: the Dask arrays need dask: pip install \"dask[array]\" "
                "(or this package's [dask] extra)")


def _import_dask():
    try:
        import dask.array as da
        from dask.highlevelgraph import HighLevelGraph
    except ImportError as e:
        raise ImportError(MISSING_DASK) from e
    return da, HighLevelGraph


class _Kind:
    """A fill of fixed draws: its dtype; fill(mt, at, a, b, out), which
    writes flat elements a to b - 1 into out from mt, a state at draw `at`,
    and returns the draw mt is left at; and draws(n), the draws of n values
    from the start."""

    def __init__(self, dtype, fill, draws):
        self.dtype, self.fill, self.draws = dtype, fill, draws


def _fill_one_draw_a_value(into):
    def fill(mt, at, a, b, out):
        varnel_streams.advance(mt, a - at)
        into(mt, out)
        return b
    return fill


def _fill_normal(mt, at, a, b, out):
    # Pairs a // 2 to (b - 1) // 2 hold elements a to b - 1; a run that starts
    # on a y computes its pair and drops the x.
    first, last = a // 2, (b - 1) // 2
    varnel_streams.advance(mt, 2 * first - at)
    x, y = np.empty(last - first + 1), np.empty(last - first + 1)
    varnel_streams.normal_into(mt, x, y)
    both = np.empty(2 * x.size)
    both[0::2], both[1::2] = x, y
    skip = a - 2 * first
    out[:] = both[skip:skip + (b - a)]
    return 2 * (last + 1)


KINDS = {
    "raw": _Kind(np.uint64, _fill_one_draw_a_value(varnel_streams.random_raw_into),
                 lambda n: n),
    "uniform": _Kind(np.float64, _fill_one_draw_a_value(varnel_streams.uniform_into),
                     lambda n: n),
    "normal": _Kind(np.float64, _fill_normal, lambda n: 2 * ((n + 1) // 2)),
    "exponential": _Kind(np.float64, _fill_one_draw_a_value(varnel_streams.exponential_into),
                         lambda n: n),
}


# Runs closer than this many values are filled with the values between them,
# which are dropped: drawing 4096 values costs about what an advance and a
# fill call for a run of its own cost from Python.  Gaps of 16384 cost more in
# worker processes, whose other threads send long fills through chunks
# (uniform_into's guard), though less in a process alone.  Such a span is
# filled at most SPAN_MOST values at a time.
MERGE_GAP = 4096
SPAN_MOST = 1 << 22


def _runs(shape, starts, sizes):
    """The chunk at `starts` of extent `sizes` in an array of `shape`, as flat
    C-order runs of one length: their first elements (int64, in the chunk's C
    order) and the length."""
    ndim = len(shape)
    # Trailing axes the chunk spans whole merge into the run of the axis
    # before them.
    axis = ndim - 1
    while axis >= 0 and starts[axis] == 0 and sizes[axis] == shape[axis]:
        axis -= 1
    if axis < 0:
        return np.zeros(1, np.int64), math.prod(shape)
    strides = [math.prod(shape[a + 1:]) for a in range(ndim)]
    first = np.full((1,) * axis, starts[axis] * strides[axis], np.int64)
    for a in range(axis):
        along = np.arange(starts[a], starts[a] + sizes[a], dtype=np.int64) * strides[a]
        first = first + along.reshape((1,) * a + (-1,) + (1,) * (axis - a - 1))
    return first.reshape(-1), sizes[axis] * strides[axis]


def _pieces(first, length):
    """The runs cut into pieces filled by one call each: (lo, hi) ranges of
    runs whose gaps are at most MERGE_GAP and whose span, from its first run,
    starts within SPAN_MOST values."""
    gaps = first[1:] - (first[:-1] + length)
    new = np.empty(first.size, bool)
    new[0] = True
    new[1:] = gaps > MERGE_GAP
    group_first = first[new][np.cumsum(new) - 1]
    window = (first - group_first) // SPAN_MOST
    new[1:] |= window[1:] != window[:-1]
    edges = [*np.flatnonzero(new).tolist(), first.size]
    return zip(edges[:-1], edges[1:])


def _gather(span, offsets, length):
    """The runs of `length` values at `offsets` in span, as rows: through a
    strided view when they are evenly spaced (a chunk of two axes, or rows of
    one leading index), else by index."""
    step = int(offsets[1] - offsets[0])
    if np.all(np.diff(offsets) == step):
        return np.lib.stride_tricks.as_strided(span[offsets[0]:], shape=(offsets.size, length),
                                               strides=(step * span.itemsize, span.itemsize),
                                               writeable=False)
    return span[offsets[:, None] + np.arange(length)]


def _block(root, kind, shape, starts, sizes):
    """One chunk's values from the root state: the task each chunk runs."""
    k = KINDS[kind]
    out = np.empty(sizes, k.dtype)
    if out.size == 0:
        return out
    first, length = _runs(shape, starts, sizes)
    rows = out.reshape(first.size, length)
    # dask may hand the root over as a read-only view of its message: a copy
    # is the task's own.
    mt = np.array(root)
    at = 0
    spans = None
    for lo, hi in _pieces(first, length):
        a, b = int(first[lo]), int(first[hi - 1]) + length
        if hi - lo == 1:
            at = k.fill(mt, at, a, b, rows[lo])
            continue
        # One buffer for every span of the chunk: a new one would be paged in anew.
        if spans is None or spans.size < b - a:
            spans = np.empty(min(SPAN_MOST + length, int(first[-1]) + length - a), k.dtype)
        span = spans[:b - a]
        at = k.fill(mt, at, a, b, span)
        rows[lo:hi] = _gather(span, first[lo:hi] - a, length)
    return out


def _shape_of(shape):
    try:
        dims = (operator.index(shape),)
    except TypeError:
        try:
            dims = tuple(operator.index(d) for d in shape)
        except TypeError:
            raise TypeError("varnel_streams: shape must be an integer or a sequence of integers, "
                            f"not {shape!r}") from None
    if any(d < 0 for d in dims):
        raise ValueError(f"varnel_streams: negative dimensions are not allowed: {dims}")
    if math.prod(dims) >= 2**62:
        raise ValueError(f"varnel_streams: the shape {dims} holds 2**62 values or more")
    return dims


def _seed(mt):
    # Refused outside [0, 2**64), with MT64's ValueError, not taken modulo 2**64 as
    # varnel.init does, so that no two seeds give one array.
    seed = operator.index(mt)
    if not 0 <= seed < 2**64:
        raise ValueError(f"varnel_streams: an integer seed of MT64 is from 0 to 2**64 - 1, not "
                         f"{seed!r}; for more entropy pass a list of such integers as keys, or a "
                         "numpy.random.SeedSequence")
    return seed


def _array(kind, mt, shape, chunks):
    da, HighLevelGraph = _import_dask()
    k = KINDS[kind]
    shape = _shape_of(shape)
    try:
        chunks = da.core.normalize_chunks(chunks, shape, dtype=k.dtype)
    except ValueError as e:
        raise ValueError(f"varnel_streams: chunks {chunks!r} do not fit the shape {shape}: {e}") from e
    if isinstance(mt, np.ndarray):
        # The root is the state as it is now; the caller's array goes on past
        # every draw the whole array takes, as one fill of it would leave it
        # (the advance checks the array: a copy of one it refuses goes no
        # further).
        root = np.array(mt)
        varnel_streams.advance(mt, k.draws(math.prod(shape)))
    else:
        root = varnel.init(_seed(mt))
    name = f"varnel-{kind}-" + _token(root, kind, shape, chunks)
    bounds = [[0, *itertools.accumulate(c)] for c in chunks]
    dsk = {}
    for index in itertools.product(*(range(len(c)) for c in chunks)):
        starts = tuple(bounds[a][i] for a, i in enumerate(index))
        sizes = tuple(chunks[a][i] for a, i in enumerate(index))
        dsk[(name, *index)] = (_block, root, kind, shape, starts, sizes)
    graph = HighLevelGraph.from_collections(name, dsk, dependencies=())
    return da.Array(graph, name, chunks, dtype=k.dtype)


def _token(root, kind, shape, chunks):
    from dask.base import tokenize
    return tokenize(root.tobytes(), kind, shape, chunks)


def dask_random_raw(mt, shape, /, chunks="auto"):
    """Raw 64-bit draws (uint64) of shape `shape` as a dask.array: the values
    random_raw_into(mt, out) gives a flat array of prod(shape), reshaped in C
    order, whatever the chunks, the workers and the task order.

    mt is a state array, whose state at the call is the root and which goes
    on at once past every draw the array takes, as that fill leaves it; or an
    integer seed from 0 to 2**64 - 1, whose root is varnel.init(seed) (any
    other is a ValueError, as MT64's).  chunks is anything
    dask.array takes ("auto", a size for every axis, sizes for each); chunks
    that do not fit the shape are a ValueError, before a draw.  Needs dask:
    an ImportError says so when it is missing.

    Parameters
    ----------
    mt : ndarray of uint64 or int
        The state array, which goes on at once past the array's draws, or a seed
        for varnel.init.
    shape : int or tuple of ints
        The array's shape.
    chunks : optional
        The chunks, as dask.array takes them ("auto" by default).

    Returns
    -------
    out : dask.array.Array
        The raw draws, the same at any chunking.

    Raises
    ------
    ValueError
        A seed outside 0 to 2**64 - 1, a state array that varnel refuses, or
        chunks that do not fit the shape.
    ImportError
        Without dask.

    Examples
    --------
    >>> import varnel, varnel_streams
    >>> x = varnel_streams.dask_random_raw(2026, (2, 3), chunks=(1, 2))
    >>> x.compute()
    array([[ 5856769961467801901, 12070761076249971720,  8939233974677842641],
           [14004732731551696106,  4715166418815995474, 12762385018624982361]],
          dtype=uint64)
    >>> y = varnel_streams.dask_random_raw(varnel.init(2026), (2, 3))  # one chunk
    >>> bool((x.compute() == y.compute()).all())
    True
    """
    return _array("raw", mt, shape, chunks)


def dask_uniform(mt, shape, /, chunks="auto"):
    """Uniform deviates on [0, 1] (float64) of shape `shape` as a dask.array:
    the values uniform_into(mt, out) gives a flat array of prod(shape),
    reshaped in C order, whatever the chunks, the workers and the task order.
    mt and chunks are as dask_random_raw's.

    Parameters
    ----------
    mt : ndarray of uint64 or int
        The state array, which goes on at once past the array's draws, or a seed
        for varnel.init.
    shape : int or tuple of ints
        The array's shape.
    chunks : optional
        The chunks, as dask.array takes them ("auto" by default).

    Returns
    -------
    out : dask.array.Array
        The uniform deviates, the same at any chunking.

    Raises
    ------
    ValueError
        A seed outside 0 to 2**64 - 1, a state array that varnel refuses, or
        chunks that do not fit the shape.
    ImportError
        Without dask.

    Examples
    --------
    >>> import varnel, varnel_streams
    >>> x = varnel_streams.dask_uniform(2026, (2, 3), chunks=(1, 2))
    >>> x.compute()
    array([[0.31749614, 0.65435727, 0.48459684],
           [0.75919808, 0.25560968, 0.69185028]])
    >>> y = varnel_streams.dask_uniform(varnel.init(2026), (2, 3))  # one chunk
    >>> bool((x.compute() == y.compute()).all())
    True
    """
    return _array("uniform", mt, shape, chunks)


def dask_normal(mt, shape, /, chunks="auto"):
    """Standard normal deviates (float64) of shape `shape` as a dask.array:
    pair i of normal_into(mt, x, y) gives flat element 2i (x[i]) and 2i + 1
    (y[i]), reshaped in C order, whatever the chunks, the workers and the
    task order; an odd count ends with the x of its last pair, whose y is
    drawn and dropped.  mt and chunks are as dask_random_raw's.

    Parameters
    ----------
    mt : ndarray of uint64 or int
        The state array, which goes on at once past the array's draws, or a seed
        for varnel.init.
    shape : int or tuple of ints
        The array's shape.
    chunks : optional
        The chunks, as dask.array takes them ("auto" by default).

    Returns
    -------
    out : dask.array.Array
        The standard normal deviates, the same at any chunking.

    Raises
    ------
    ValueError
        A seed outside 0 to 2**64 - 1, a state array that varnel refuses, or
        chunks that do not fit the shape.
    ImportError
        Without dask.

    Examples
    --------
    >>> import varnel, varnel_streams
    >>> x = varnel_streams.dask_normal(2026, (2, 3), chunks=(1, 2))
    >>> x.compute()
    array([[-0.85648907, -1.24940215,  0.0695266 ],
           [-1.20168299, -0.59014722, -1.54270334]])
    >>> y = varnel_streams.dask_normal(varnel.init(2026), (2, 3))  # one chunk
    >>> bool((x.compute() == y.compute()).all())
    True
    """
    return _array("normal", mt, shape, chunks)


def dask_exponential(mt, shape, /, chunks="auto"):
    """Standard exponential deviates (float64) of shape `shape` as a
    dask.array: the values exponential_into(mt, out) gives a flat array of
    prod(shape), reshaped in C order, whatever the chunks, the workers and the
    task order.  mt and chunks are as dask_random_raw's.

    Parameters
    ----------
    mt : ndarray of uint64 or int
        The state array, which goes on at once past the array's draws, or a seed
        for varnel.init.
    shape : int or tuple of ints
        The array's shape.
    chunks : optional
        The chunks, as dask.array takes them ("auto" by default).

    Returns
    -------
    out : dask.array.Array
        The standard exponential deviates, the same at any chunking.

    Raises
    ------
    ValueError
        A seed outside 0 to 2**64 - 1, a state array that varnel refuses, or
        chunks that do not fit the shape.
    ImportError
        Without dask.

    Examples
    --------
    >>> import varnel, varnel_streams
    >>> x = varnel_streams.dask_exponential(2026, (2, 3), chunks=(1, 2))
    >>> x.compute()
    array([[1.14728963, 0.42410179, 0.72443798],
           [0.27549256, 1.36410367, 0.36838571]])
    >>> y = varnel_streams.dask_exponential(varnel.init(2026), (2, 3))  # one chunk
    >>> bool((x.compute() == y.compute()).all())
    True
    """
    return _array("exponential", mt, shape, chunks)


# They are varnel_streams' functions: help(varnel_streams) lists a function
# whose __module__ is the module's own.
for _f in (dask_random_raw, dask_uniform, dask_normal, dask_exponential):
    _f.__module__ = "varnel_streams"
del _f
