"""Python code that changes a state array while a call on it fills without
the interpreter lock: a new buffer of the same size or a shorter one
(ndarray.__setstate__ frees the old one), or its flags flipped.  The process
must survive every run; each call either succeeds or refuses with a
"Varnel: " ValueError.  The race runs in a subprocess, so that a crash fails
the test instead of the run; the sanitizer build runs it too."""

import os
import subprocess
import sys

import numpy as np
import pytest

import varnel
import varnel_streams

RACE = r"""
import sys, threading, time
import numpy as np
import varnel, varnel_streams

kind, seconds = sys.argv[1], float(sys.argv[2])
mt = varnel.init(2026)
same = varnel.init(7).__reduce__()[2]
short = np.zeros(100, np.uint64).__reduce__()[2]
stop = time.monotonic() + seconds
outcomes = {"ok": 0, "refused": 0}

def draw():
    calls = [lambda: varnel.uniform(mt, 200000), lambda: varnel.normal(mt, 50000),
             lambda: varnel.poisson(mt, 3.5, 100000), lambda: varnel.poisson(mt, 40.0, 20000),
             lambda: varnel_streams.advance(mt, 10**6), lambda: varnel_streams.random_raw(mt, 100000)]
    i = 0
    while time.monotonic() < stop:
        try:
            calls[i % len(calls)]()
            outcomes["ok"] += 1
        except ValueError as e:
            assert str(e).startswith("Varnel: "), e
            outcomes["refused"] += 1
        i += 1

def change():
    i = 0
    while time.monotonic() < stop:
        try:
            if kind == "same":
                mt.__setstate__(same)
            elif kind == "short":
                mt.__setstate__(short if i % 2 else same)
            else:
                mt.flags.writeable = bool(i % 2)
        except (ValueError, RuntimeError):
            pass
        i += 1
        time.sleep(0.0001)
    mt.flags.writeable = True

threads = [threading.Thread(target=draw) for _ in range(3)] + [threading.Thread(target=change)]
for t in threads:
    t.start()
for t in threads:
    t.join()
print(outcomes["ok"], outcomes["refused"])
"""


@pytest.mark.parametrize("kind", ["same", "short", "flags"])
def test_changing_the_array_during_lock_free_calls_never_crashes(kind):
    seconds = os.environ.get("VARNEL_RACE_SECONDS", "1.5")
    env = dict(os.environ, PYTHONPATH=os.path.dirname(varnel.__file__))
    for _ in range(3):
        result = subprocess.run([sys.executable, "-c", RACE, kind, seconds], env=env,
                                capture_output=True, text=True, timeout=120)
        assert result.returncode == 0, result.stderr[-3000:]
        ok, refused = map(int, result.stdout.split())
        assert ok > 0


def test_a_lock_free_call_writes_back_into_the_current_buffer():
    # Without interference the result is what the call gives under the lock.
    mt = varnel.init(11)
    ref = mt.copy()
    big = varnel.uniform(mt, 100000)
    small = np.concatenate([varnel.uniform(ref, 1000) for _ in range(100)])
    assert np.array_equal(big, small) and np.array_equal(mt, ref)
