"""Python code that changes a state array while a call on it fills without
the interpreter lock: a new buffer of the same size or a shorter one
(ndarray.__setstate__ frees the old one), or its flags flipped; the calls
are varnel's, varnel_streams', and a numpy.random.Generator's on an MT64 of
the array.  Likewise the output arrays of varnel_streams' fills.  The
process must survive every run; each call either succeeds or refuses with a
"Varnel: " or "varnel_streams: " ValueError.  The race runs in a subprocess, so that a crash fails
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
from numpy.random import Generator

kind, seconds = sys.argv[1], float(sys.argv[2])
mt = varnel.init(2026)
same = varnel.init(7).__reduce__()[2]
short = np.zeros(100, np.uint64).__reduce__()[2]
gen = Generator(varnel_streams.MT64(mt))
out, out2, raw = np.zeros(100000), np.zeros(100000), np.zeros(100000, np.uint64)
victims = {"out": (out, out2, raw)}
stop = time.monotonic() + seconds
outcomes = {"ok": 0, "refused": 0}

def draw():
    calls = [lambda: varnel.uniform(mt, 200000), lambda: varnel.normal(mt, 50000),
             lambda: varnel.poisson(mt, 3.5, 100000), lambda: varnel.poisson(mt, 40.0, 20000),
             lambda: varnel_streams.advance(mt, 10**6), lambda: varnel_streams.random_raw(mt, 100000),
             lambda: gen.random(200000), lambda: gen.standard_normal(50000),
             lambda: gen.bit_generator.random_raw(100000), lambda: gen.integers(0, 2**63, 50000)]
    fills = [lambda: varnel_streams.uniform_into(mt, out),
             lambda: varnel_streams.normal_into(mt, out, out2),
             lambda: varnel_streams.poisson_into(mt, 40.0, out),
             lambda: varnel_streams.random_raw_into(mt, raw)]
    calls = fills if kind.startswith("output") else calls + fills
    i = 0
    while time.monotonic() < stop:
        try:
            calls[i % len(calls)]()
            outcomes["ok"] += 1
        except ValueError as e:
            assert str(e).startswith(("Varnel: ", "varnel_streams: ")), e
            outcomes["refused"] += 1
        i += 1

def change():
    i = 0
    while time.monotonic() < stop:
        try:
            if kind.startswith("output"):
                # A buffer of the same size, a shorter one, or the flags.
                for a in victims["out"]:
                    if kind == "output flags":
                        a.flags.writeable = bool(i % 2)
                    else:
                        a.__setstate__(np.zeros(100000 if i % 2 or kind == "output same" else 10,
                                                a.dtype).__reduce__()[2])
            elif kind == "same":
                mt.__setstate__(same)
            elif kind == "short":
                mt.__setstate__(short if i % 2 else same)
            else:
                mt.flags.writeable = bool(i % 2)
        except (ValueError, RuntimeError):
            pass
        i += 1
        time.sleep(0.0001)
    for a in (mt,) + victims["out"]:
        try:
            a.flags.writeable = True
        except ValueError:
            pass  # a buffer from __setstate__'s bytes, read-only for good

threads = [threading.Thread(target=draw) for _ in range(3)] + [threading.Thread(target=change)]
for t in threads:
    t.start()
for t in threads:
    t.join()
print(outcomes["ok"], outcomes["refused"])
"""


@pytest.mark.parametrize("kind", ["same", "short", "flags", "output same", "output short",
                                  "output flags"])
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
