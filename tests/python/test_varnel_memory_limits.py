"""Calls that run out of memory raise MemoryError, as NumPy's do, and never
end the process: each runs in a child under a cap on its address space."""

import os
import subprocess
import sys
import textwrap

import pytest

resource = pytest.importorskip("resource", reason="the address-space cap is POSIX's")

# The child caps its address space at what it maps already plus `spare`
# bytes, after `prepare` ran, then makes the call.
CHILD = textwrap.dedent("""
    import resource, sys
    import numpy as np
    import varnel, varnel_streams as vs
    mt = varnel.init(1)
    {prepare}
    with open("/proc/self/status") as f:
        mapped = next(int(l.split()[1]) * 1024 for l in f if l.startswith("VmSize:"))
    resource.setrlimit(resource.RLIMIT_AS, (mapped + {spare}, resource.RLIM_INFINITY))
    try:
        x = {call}
    except MemoryError:
        print("MemoryError")
    else:
        print(x.shape, x.min(), x.max())
""")

MIB = 1 << 20
KEYS = 50_000_000

# (prepare, call, spare, printed): the keys are a list of one int object
# repeated, so that their tuple fits the cap and the words taken from it do
# not.  A bound array of one element costs no more than a single bound: its
# values fit where their output does.
CALLS = [
    ("", "vs.integers(mt, [0], [10], size=10**9, dtype=np.int8)", 256 * MIB, "MemoryError"),
    ("", "vs.integers(mt, [0], [10], size=10**9, dtype=np.int8)", 1536 * MIB, "(1000000000,) 0 9"),
    ("lo, hi = np.zeros((10**6, 1), np.int64), np.full((1, 10**6), 10)",
     "vs.integers(mt, lo, hi)", 256 * MIB, "MemoryError"),
    ("lo, hi = np.zeros((1, 10**6), np.int64), np.full((10**6, 1), 10)",
     "vs.integers(mt, lo, hi, dtype=np.int8)", 256 * MIB, "MemoryError"),
    ("lo = np.zeros((10**6, 1), np.int64)",
     "vs.integers(mt, lo, 10, size=(10**6, 10**6), dtype=np.uint8)", 256 * MIB,
     "MemoryError"),
    (f"keys = [12345] * {KEYS}", "vs.init_by_array(keys)", 8 * KEYS + 64 * MIB, "MemoryError"),
    (f"keys = [12345] * {KEYS}", "vs.MT64(keys)", 8 * KEYS + 64 * MIB, "MemoryError"),
]


@pytest.mark.skipif(not os.path.exists("/proc/self/status"), reason="needs Linux's /proc")
@pytest.mark.parametrize("prepare, call, spare, printed", CALLS,
                         ids=[f"{c[1]}-{c[2] // MIB}MiB" for c in CALLS])
def test_running_out_of_memory_raises_memory_error(prepare, call, spare, printed):
    code = CHILD.format(prepare=prepare, call=call, spare=spare)
    child = subprocess.run([sys.executable, "-c", code], capture_output=True, text=True,
                           env=dict(os.environ, PYTHONPATH=os.pathsep.join(sys.path)), timeout=300)
    assert (child.returncode, child.stdout.strip()) == (0, printed), child.stderr[-2000:]
