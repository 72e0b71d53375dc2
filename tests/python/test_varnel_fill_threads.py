"""varnel_streams' fills on threads (threads=): the values and final state of
one thread, for every thread count, writing straight into the output and, with
another thread in the interpreter, through the chunks of a team copied under
the interpreter lock; bad thread counts refused before a draw; outputs changed
by Python code during such a fill, in a subprocess that must survive."""

import contextlib
import operator
import os
import subprocess
import sys
import threading

import numpy as np
import pytest

import varnel
import varnel_streams as vs
from state_tools import another_thread

# Slices shorter than these start no thread of their own (parallel/slices.h):
# three slices of raw or uniform values, uneven, and eight of normal pairs and
# of exponentials.
VALUES = 3 * 2**21 + 2
PAIRS = 8 * 2**16 + 3
EXPONENTIALS = 8 * 2**17 + 3

FILLS = {
    "uniform": (lambda mt, out, **kw: vs.uniform_into(mt, out[0], **kw), np.float64, 1, VALUES),
    "raw": (lambda mt, out, **kw: vs.random_raw_into(mt, out[0], **kw), np.uint64, 1, VALUES),
    "normal": (lambda mt, out, **kw: vs.normal_into(mt, out[0], out[1], **kw), np.float64, 2, PAIRS),
    "exponential": (lambda mt, out, **kw: vs.exponential_into(mt, out[0], **kw), np.float64, 1,
                    EXPONENTIALS),
}

# The calls that make new arrays of the same values, each output's.
ALLOCATING = {
    "uniform": lambda mt, n: (varnel.uniform(mt, n),),
    "raw": lambda mt, n: (vs.random_raw(mt, n),),
    "normal": varnel.normal,
    "exponential": lambda mt, n: (vs.exponential(mt, size=n),),
}


@pytest.fixture(scope="module")
def one_thread():
    """Each fill's values and final state on one thread, those of the allocating call, from a
    state 7 draws in."""
    expected = {}
    for name, (_, _, _, n) in FILLS.items():
        mt = varnel.init(31)
        varnel.uniform(mt, 7)
        expected[name] = (ALLOCATING[name](mt, n), mt)
    return expected


@pytest.mark.parametrize("name", list(FILLS))
@pytest.mark.parametrize("threads", [1, 2, 3, 8, np.int64(8)])
@pytest.mark.parametrize("around", [contextlib.nullcontext, another_thread])
def test_every_thread_count_gives_one_threads_values_and_state(one_thread, name, threads, around):
    fill, dtype, outputs, n = FILLS[name]
    mt = varnel.init(31)
    varnel.uniform(mt, 7)
    # A shape of two axes: the fills see only the flat order.
    out = [np.full((2, n // 2) if n % 2 == 0 else (1, n), 5, dtype) for _ in range(outputs)]
    with around():
        fill(mt, out, threads=threads)
    expected, state = one_thread[name]
    for o, e in zip(out, expected):
        assert np.array_equal(o.ravel(), e)
    assert np.array_equal(mt, state)


@pytest.mark.parametrize("name", list(FILLS))
@pytest.mark.parametrize("threads, error, match", [
    (0, ValueError, "^varnel_streams: threads must be at least 1, not 0$"),
    (-3, ValueError, "^varnel_streams: threads must be at least 1, not -3$"),
    (-2**70, ValueError, "^varnel_streams: threads must be at least 1, not -1180591620717411303424$"),
    (2.0, TypeError, "'float' object cannot be interpreted as an integer"),
    ("2", TypeError, "'str' object cannot be interpreted as an integer"),
])
def test_bad_thread_counts_are_refused_before_a_draw(name, threads, error, match):
    fill, dtype, outputs, _ = FILLS[name]
    mt = varnel.init(32)
    before = mt.copy()
    out = [np.zeros(10, dtype) for _ in range(outputs)]
    with pytest.raises(error, match=match):
        fill(mt, out, threads=threads)
    assert np.array_equal(mt, before) and not any(o.any() for o in out)


class Index:
    def __init__(self, value):
        self.value = value

    def __index__(self):
        return self.value


# None is the default; anything else is taken exactly where operator.index takes it (True and
# np.int64 are, np.True_ is not under NumPy 2), refused with its error where it does not.
THREAD_COUNTS = [None, True, np.int64(3), np.uint8(2), Index(4), np.True_, np.float64(2.0),
                 Index(1.5), 2 + 0j]


def index_refusal(threads):
    """operator.index's TypeError for threads, or None where it takes it (or threads is None)."""
    try:
        operator.index(0 if threads is None else threads)
    except TypeError as e:
        return e
    return None


@pytest.mark.parametrize("name", list(FILLS))
@pytest.mark.parametrize("threads", THREAD_COUNTS, ids=repr)
def test_a_thread_count_is_taken_as_operator_index_takes_it_and_none_is_one(name, threads):
    fill, dtype, outputs, _ = FILLS[name]
    mt, one = varnel.init(35), varnel.init(35)
    out = [np.zeros(1000, dtype) for _ in range(outputs)]
    expected = [np.zeros(1000, dtype) for _ in range(outputs)]
    fill(one, expected)
    error = index_refusal(threads)
    if error is None:
        fill(mt, out, threads=threads)
        assert all(np.array_equal(o, e) for o, e in zip(out, expected)) and np.array_equal(mt, one)
        return
    with pytest.raises(TypeError) as refused:
        fill(mt, out, threads=threads)
    assert str(refused.value) == str(error)
    assert np.array_equal(mt, varnel.init(35)) and not any(o.any() for o in out)


@pytest.mark.parametrize("name", list(FILLS))
def test_outputs_of_another_type_are_refused_before_a_draw_on_threads(name):
    fill, dtype, outputs, _ = FILLS[name]
    mt = varnel.init(34)
    before = mt.copy()
    other = np.float32 if dtype == np.float64 else np.int64
    out = [np.zeros(VALUES, other)] + [np.zeros(VALUES, dtype)] * (outputs - 1)
    with pytest.raises(ValueError, match=r"^varnel_streams: (out|x) must be of type (float64|uint64)$"):
        fill(mt, out, threads=8)
    assert np.array_equal(mt, before) and not out[0].any()


def test_threads_is_a_keyword_and_counts_beyond_an_int_are_fine():
    mt, ref = varnel.init(33), varnel.init(33)
    out = np.empty(1000)
    with pytest.raises(TypeError):
        vs.uniform_into(mt, out, 2)
    vs.uniform_into(mt, out, threads=2**80)
    assert np.array_equal(out, varnel.uniform(ref, 1000)) and np.array_equal(mt, ref)


RACE = r"""
import sys, threading, time
import numpy as np
import varnel, varnel_streams

n, seconds = int(sys.argv[1]), float(sys.argv[2])
mt = varnel.init(2026)
outs = [np.zeros(n), np.zeros(n), np.zeros(n, np.uint64)]
same = [np.zeros(n, o.dtype).__reduce__()[2] for o in outs]
short = [np.zeros(10, o.dtype).__reduce__()[2] for o in outs]
stop = time.monotonic() + seconds
outcomes = {"ok": 0, "changed": 0}

def fill():
    calls = [lambda: varnel_streams.uniform_into(mt, outs[0], threads=4),
             lambda: varnel_streams.normal_into(mt, outs[0], outs[1], threads=8),
             lambda: varnel_streams.random_raw_into(mt, outs[2], threads=3),
             lambda: varnel_streams.exponential_into(mt, outs[1], threads=5)]
    i = 0
    while time.monotonic() < stop:
        try:
            calls[i % len(calls)]()
            outcomes["ok"] += 1
        except ValueError as e:
            assert str(e).startswith("varnel_streams: "), e
            outcomes["changed"] += 1
        assert varnel.uniform(mt, 1).shape == (1,)
        i += 1

def change():
    i = 0
    while time.monotonic() < stop:
        for o, s, t in zip(outs, same, short):
            try:
                o.__setstate__(t if i % 3 == 0 else s)
                o.flags.writeable = True
            except ValueError:
                pass
        i += 1
        time.sleep(0.002)
    for o, s in zip(outs, same):
        o.__setstate__(s)

threads = [threading.Thread(target=fill) for _ in range(2)] + [threading.Thread(target=change)]
for t in threads:
    t.start()
for t in threads:
    t.join()
print(outcomes["ok"], outcomes["changed"])
"""


def test_outputs_changed_during_fills_on_threads_never_crash():
    seconds = os.environ.get("VARNEL_RACE_SECONDS", "1.5")
    env = dict(os.environ, PYTHONPATH=os.pathsep.join(sys.path))
    result = subprocess.run([sys.executable, "-c", RACE, str(3 * 2**21 + 5), seconds], env=env,
                            capture_output=True, text=True, timeout=120)
    assert result.returncode == 0, result.stderr[-3000:]
    ok, changed = map(int, result.stdout.split())
    assert ok + changed > 0
