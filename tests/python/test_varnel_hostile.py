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
        # Quiet spells now and then, so that some calls also finish, even on a slow build
        # where a long fill would otherwise meet a change in every chunk.
        time.sleep(0.05 if i % 50 == 0 else 0.0001)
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


def run_script(script, timeout=60):
    env = dict(os.environ, PYTHONPATH=os.pathsep.join(sys.path))
    return subprocess.run([sys.executable, "-c", script], capture_output=True, text=True,
                          timeout=timeout, env=env)


# Each once crashed the process or corrupted its heap; each must now end
# cleanly, printing "ok".
CRASHES = {
    "a lock made by hand": """
try:
    varnel_streams.MT64Lock()
except TypeError:
    pass
try:
    type(varnel_streams.MT64(1).lock)()
except TypeError:
    print("ok")
""",
    "words whose __index__ clears their list and the dicts": """
bg = varnel_streams.MT64(4)
state = bg.state
words = [int(w) for w in state["state"]["mt"]]
class Evil:
    def __index__(self):
        words.clear()
        state["state"].clear()
        state.clear()
        gc.collect()
        return 1
words[100] = Evil()
state["state"]["mt"] = words
try:
    bg.state = state
except ValueError:
    pass
print("ok" if bg.random_raw(400).size == 400 else "bad")
""",
    "ctypes and cffi interfaces of generators nothing else holds": """
c = varnel_streams.MT64(1).ctypes
gc.collect()
first = [c.next_uint64(c.state) for _ in range(1000)]
f, s = varnel_streams.MT64(1).ctypes.next_uint64, varnel_streams.MT64(1).ctypes.state
gc.collect()
g, t = varnel_streams.MT64(1).ctypes.next_double, varnel_streams.MT64(1).ctypes.state_address
del c
gc.collect()
other = [f(s) for _ in range(1000)]
try:
    import cffi
    d = varnel_streams.MT64(1).cffi
    gc.collect()
    other2 = [d.next_uint64(d.state) for _ in range(1000)]
except ImportError:
    other2 = first
print("ok" if first == other == other2 == varnel_streams.random_raw(varnel.init(1), 1000).tolist() else "bad")
""",
    "the lock replaced under a ctypes interface, an __index__ and a waiting call": """
bg = varnel_streams.MT64(1)
c = bg.ctypes
bg.__init__(2)
gc.collect()
junk = [bytearray(5120) for _ in range(2000)]
old = [c.next_uint64(c.state) for _ in range(3)]
class Reinit:
    def __index__(self):
        bg.__init__(3)
        return 4
bg.random_raw(Reinit())
import threading, time
held = threading.Event()
def holder():
    with bg.lock:
        held.set()
        time.sleep(0.2)
        bg.__init__(4)
    junk = [bytearray(5200) for _ in range(500)]
t = threading.Thread(target=holder)
t.start()
held.wait()
state = bg.state
t.join()
# The interface taken before the first __init__ again follows it.
print("ok" if old == varnel_streams.random_raw(varnel.init(2), 3).tolist() else "bad")
""",
    "a held array made too short for its spawn place": """
mt = varnel.init(1)
bg = varnel_streams.MT64(mt)
state = bg.state
try:
    with bg.lock:
        mt.__setstate__(np.zeros(1, np.uint64).__reduce__()[2])
        for call in (lambda: bg.state, lambda: setattr(bg, "state", state)):
            try:
                call()
            except ValueError:
                pass
except ValueError:
    print("ok")
""",
}


def test_reading_the_state_while_another_thread_draws_loses_no_draw():
    result = run_script("""
import threading, numpy as np, varnel, varnel_streams as vs
mt = varnel.init(7)
start = mt.copy()
bg = vs.MT64(mt)
g = np.random.Generator(bg)
done = threading.Event()
def draw():
    for _ in range(100):
        g.random(100000)
    done.set()
def read():
    while not done.is_set():
        bg.state
threads = [threading.Thread(target=draw), threading.Thread(target=read)]
for t in threads:
    t.start()
for t in threads:
    t.join()
vs.advance(start, 100 * 100000)
print(np.array_equal(start, mt))
""")
    assert result.stdout == "True\n", result.stderr[-3000:]


def test_a_freed_buffer_of_a_held_array_is_no_hold_on_the_array_that_gets_it():
    result = run_script("""
import numpy as np, varnel, varnel_streams as vs
X = varnel.init(1)
bg = vs.MT64(X)
bg.lock.acquire()
D = X.ctypes.data
X.__setstate__(varnel.init(1).__reduce__()[2])
pool = [np.empty(313, np.uint64) for _ in range(200)]
Y = next((a for a in pool if a.ctypes.data == D), None)
if Y is None:
    print("True")
else:
    Y[:] = varnel.init(999)
    print(np.array_equal(varnel.uniform(Y, 5), varnel.uniform(varnel.init(999), 5)))
bg.lock.release()
""")
    assert result.stdout == "True\n", result.stderr[-3000:]


@pytest.mark.parametrize("name", CRASHES)
def test_what_once_crashed_the_process_now_ends_cleanly(name):
    result = run_script("import gc, numpy as np, varnel, varnel_streams\n" + CRASHES[name])
    assert result.returncode == 0 and result.stdout == "ok\n", result.stderr[-3000:]


WAITS = r"""
import os, signal, sys, threading, time
import numpy as np
import varnel, varnel_streams
from numpy.random import Generator

bg = varnel_streams.MT64(3)
held, done = threading.Event(), threading.Event()

def holder():
    with bg.lock:
        held.set()
        done.wait(60)

threading.Thread(target=holder).start()
held.wait()
start = time.monotonic()
assert bg.lock.acquire(blocking=False) is False
assert bg.lock.acquire(timeout=0.2) is False and time.monotonic() - start >= 0.2
calls = {"random_raw": lambda: bg.random_raw(), "acquire": lambda: bg.lock.acquire(),
         "varnel": lambda: varnel.uniform(bg.state_array, 3),
         "streams": lambda: varnel_streams.uniform_into(bg.state_array, np.empty(3)),
         "Generator": lambda: Generator(bg).random()}
for name, call in calls.items():
    threading.Timer(0.2, os.kill, (os.getpid(), signal.SIGINT)).start()
    start = time.monotonic()
    try:
        call()
        print(name, "returned")
    except KeyboardInterrupt:
        print(name, "interrupted", time.monotonic() - start < 5)
done.set()
print(bg.lock.acquire(timeout=30))
bg.lock.release()
"""


def test_a_wait_for_a_held_array_stops_at_ctrl_c_and_at_its_timeout():
    result = run_script(WAITS)
    lines = ["random_raw", "acquire", "varnel", "streams", "Generator"]
    assert result.stdout.split("\n") == [f"{n} interrupted True" for n in lines] + ["True", ""], \
        result.stderr[-3000:]


SWAPPED = r"""
import threading
import numpy as np
import varnel, varnel_streams

mt = varnel.init(5)
reference = varnel_streams.random_raw(mt.copy(), 9).tolist()
bg = varnel_streams.MT64(mt)
got = []
with bg.lock:
    mt.__setstate__(mt.__reduce__()[2])       # a new buffer while held
    view = mt[:]                               # and a view of the new buffer
    threads = [threading.Thread(target=lambda a=a: got.append(varnel_streams.random_raw(a, 3).tolist()))
               for a in (mt, view)]
    for t in threads:
        t.start()
    mine = bg.random_raw(3).tolist()
for t in threads:
    t.join()
print(mine == reference[:3], sorted(got) == sorted([reference[3:6], reference[6:9]]))
"""


def test_a_hold_survives_its_array_getting_a_new_buffer():
    # The other threads' calls wait for the hold, found by the array and by
    # its new buffer, and draw after it: no draw is handed out twice.
    result = run_script(SWAPPED)
    assert result.stdout.split() == ["True", "True"], result.stderr[-3000:]
