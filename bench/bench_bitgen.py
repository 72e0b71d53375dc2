#!/usr/bin/env python3
"""Times numpy.random.Generator on MT64 against NumPy's own bit generators,
varnel_streams' fills into existing arrays against NumPy's out= and against
the allocating calls, and its integers, shuffles, samples and exponentials
against Generator(PCG64)'s, in one run, and prints ratios.

Each case times the two sides alternately, several rounds, and keeps each
side's best round, so that both meet the same machine load.  A speed-up is
the other side's time divided by ours: above 1, ours is faster.

    python3 bench/bench_bitgen.py [--quick | --smoke]
"""

import argparse
import contextlib
import threading
from types import SimpleNamespace

import numpy as np
from numpy.random import MT19937, PCG64, SFC64, Generator

import varnel
import varnel_streams as vs
# The same alternating timing as varnel's benchmark (this script's folder is on the path).
from bench_numpy import compare


METHODS = {
    "random": lambda g, n: g.random(n),
    "standard_normal": lambda g, n: g.standard_normal(n),
    "integers(0, 2**63)": lambda g, n: g.integers(0, 2**63, n),
}


def generator_rows():
    """(label, cases) for each method and peer: cases(n) gives our call and
    the peer's for n values."""
    ours = Generator(vs.MT64(varnel.init(20261222)))
    peers = {name: Generator(bg(20261222)) for name, bg in
             [("PCG64", PCG64), ("MT19937", MT19937), ("SFC64", SFC64)]}
    for method, call in METHODS.items():
        for peer, g in peers.items():
            yield (f"{method}: MT64 against {peer}",
                   lambda n, call=call, g=g: (lambda: call(ours, n), lambda: call(g, n)))


def fill_rows():
    """(label, cases) for each fill into existing arrays, against NumPy's
    out= and against the call that makes new arrays."""
    mt = varnel.init(20261222)
    pcg = Generator(PCG64(20261222))
    rows = [
        ("uniform_into against Generator(PCG64).random(out=)",
         lambda a: vs.uniform_into(mt, a.out), lambda a: pcg.random(out=a.out)),
        ("uniform_into against varnel.uniform",
         lambda a: vs.uniform_into(mt, a.out), lambda a: varnel.uniform(mt, a.n)),
        ("uniform_into against filling with a constant",
         lambda a: vs.uniform_into(mt, a.out), lambda a: a.out.fill(0.5)),
        ("normal_into against varnel.normal",
         lambda a: vs.normal_into(mt, a.x, a.y), lambda a: varnel.normal(mt, a.n // 2)),
        ("normal_into against Generator(PCG64).standard_normal(out=)",
         lambda a: vs.normal_into(mt, a.x, a.y), lambda a: pcg.standard_normal(out=a.out)),
        ("poisson_into(3.5) against varnel.poisson",
         lambda a: vs.poisson_into(mt, 3.5, a.out), lambda a: varnel.poisson(mt, 3.5, a.n)),
        ("random_raw_into against random_raw",
         lambda a: vs.random_raw_into(mt, a.raw), lambda a: vs.random_raw(mt, a.n)),
    ]
    for label, ours, theirs in rows:
        def cases(n, ours=ours, theirs=theirs):
            # NumPy maps zeroed pages lazily: the arrays a row does not use cost nothing.
            a = SimpleNamespace(n=n, out=np.zeros(n), x=np.zeros(n // 2), y=np.zeros(n // 2),
                                raw=np.zeros(n, np.uint64))
            return lambda: ours(a), lambda: theirs(a)
        yield label, cases


@contextlib.contextmanager
def another_thread():
    """A second thread in the interpreter, waiting: the fills then go through chunks."""
    done = threading.Event()
    waiter = threading.Thread(target=done.wait)
    waiter.start()
    try:
        yield
    finally:
        done.set()
        waiter.join()


def thread_rows(n, rounds, budget):
    """(label, speed-up, our time per value) for each fill on 8 threads into
    n doubles, alone and beside another thread, against one thread and
    against filling with a constant."""
    mt = varnel.init(20261222)
    out = np.zeros(n)
    fills = [
        ("uniform_into", lambda threads: vs.uniform_into(mt, out, threads=threads)),
        ("exponential_into", lambda threads: vs.exponential_into(mt, out, threads=threads)),
    ]
    for where, around in (("alone", contextlib.nullcontext), ("beside a thread", another_thread)):
        with around():
            for name, fill in fills:
                for peer, theirs in (("threads=1", lambda: fill(1)),
                                     ("a constant", lambda: out.fill(0.5))):
                    a, b = compare(lambda: fill(8), theirs, rounds, budget)
                    yield f"{name}(threads=8) {where} against {peer}", b / a, a / n * 1e9


def sampling_rows():
    """(label, cases) for the integers, shuffles, samples and exponentials on
    state arrays, against NumPy's Generator(PCG64)."""
    mt = varnel.init(20261222)
    pcg = Generator(PCG64(20261222))
    rows = [
        ("integers(0, 1000) against Generator(PCG64).integers",
         lambda a: vs.integers(mt, 0, 1000, a.n), lambda a: pcg.integers(0, 1000, a.n)),
        ("integers(0, 1000, out=) against Generator(PCG64).integers",
         lambda a: vs.integers(mt, 0, 1000, out=a.ints), lambda a: pcg.integers(0, 1000, a.n)),
        ("integers([0], [1000]) against Generator(PCG64).integers",
         lambda a: vs.integers(mt, [0], [1000], a.n), lambda a: pcg.integers([0], [1000], a.n)),
        ("integers(lows, highs), arrays of n, against Generator(PCG64)",
         lambda a: vs.integers(mt, a.lows, a.highs), lambda a: pcg.integers(a.lows, a.highs)),
        ("shuffle against Generator(PCG64).shuffle",
         lambda a: vs.shuffle(mt, a.x), lambda a: pcg.shuffle(a.x)),
        ("permutation against Generator(PCG64).permutation",
         lambda a: vs.permutation(mt, a.n), lambda a: pcg.permutation(a.n)),
        ("choice(n, n // 10, replace=False) against Generator(PCG64).choice",
         lambda a: vs.choice(mt, a.n, a.n // 10, replace=False),
         lambda a: pcg.choice(a.n, a.n // 10, replace=False)),
        ("exponential against Generator(PCG64).standard_exponential",
         lambda a: vs.exponential(mt, size=a.n), lambda a: pcg.standard_exponential(a.n)),
    ]
    for label, ours, theirs in rows:
        def cases(n, ours=ours, theirs=theirs):
            a = SimpleNamespace(n=n, x=np.arange(n), ints=np.zeros(n, np.int64),
                                lows=np.arange(n) % 7, highs=1000 + np.arange(n) % 5)
            return lambda: ours(a), lambda: theirs(a)
        yield label, cases


# The peak memory of one call of integers, in a child of its own: the resident peak during the
# call less the resident size before it, Linux's VmHWM reset after the inputs are made (where
# it cannot be, ru_maxrss, which then counts only what the call takes beyond the inputs' peak).
PEAK = """
import resource, sys
import numpy as np
import varnel, varnel_streams as vs
n = int(sys.argv[1])
mt, pcg = varnel.init(1), np.random.Generator(np.random.PCG64(1))
lows, highs = np.zeros(n, np.int64), np.full(n, 100)

def status(key):
    with open("/proc/self/status") as f:
        return next(int(l.split()[1]) for l in f if l.startswith(key))

try:
    with open("/proc/self/clear_refs", "w") as f:
        f.write("5")
    before, peak = status("VmRSS:"), lambda: status("VmHWM:")
except OSError:
    before = resource.getrusage(resource.RUSAGE_SELF).ru_maxrss
    peak = lambda: resource.getrusage(resource.RUSAGE_SELF).ru_maxrss
x = {call}
print(peak() - before)
"""

PEAK_CALLS = [
    ("integers([0], [100], n, int8)", "vs.integers(mt, [0], [100], n, np.int8)"),
    ("integers(0, 100, n, int8)", "vs.integers(mt, 0, 100, n, np.int8)"),
    ("integers(lows, highs, dtype=int8), arrays of n", "vs.integers(mt, lows, highs, dtype=np.int8)"),
    ("Generator(PCG64).integers([0], [100], n, int8)", "pcg.integers([0], [100], n, np.int8)"),
    ("Generator(PCG64).integers(0, 100, n, int8)", "pcg.integers(0, 100, n, np.int8)"),
    ("Generator(PCG64).integers(lows, highs, dtype=int8)", "pcg.integers(lows, highs, dtype=np.int8)"),
]


def peak_rows(n):
    """(label, mebibytes): each call's peak memory, its output's n bytes among them."""
    import os
    import subprocess
    import sys
    env = dict(os.environ, PYTHONPATH=os.pathsep.join(sys.path))
    for label, call in PEAK_CALLS:
        child = subprocess.run([sys.executable, "-c", PEAK.format(call=call), str(n)], env=env,
                               capture_output=True, text=True, check=True)
        yield label, int(child.stdout) / 1024


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--quick", action="store_true", help="fewer rounds, shorter budget")
    parser.add_argument("--smoke", action="store_true",
                        help="one tiny round of every case, to check that the script runs")
    args = parser.parse_args()
    rounds, budget = (2, 0.05) if args.quick else (5, 0.2)
    sizes = [10**3, 10**6, 10**7]
    if args.smoke:
        rounds, budget, sizes = 1, 0.0, [10**3]
    groups = [("timing numpy.random.Generator on MT64 against PCG64, MT19937 and SFC64 ...",
               list(generator_rows())),
              ("timing the fills into existing arrays ...", list(fill_rows())),
              ("timing the integers, shuffles, samples and exponentials against PCG64 ...",
               list(sampling_rows()))]
    width = max(len(label) for _, rows in groups for label, _ in rows)
    print(f"NumPy {np.__version__}, best of {rounds} alternating rounds.  Each cell: our "
          "speed-up\n(the other side's time / ours; above 1, ours is faster), then our time "
          "per value.")
    print(f"{'':{width}}  " + "  ".join(f"{f'n = 10^{len(str(n)) - 1}':>17}" for n in sizes))
    for title, rows in groups:
        print(title, flush=True)
        for label, cases in rows:
            cells = []
            for n in sizes:
                a, b = compare(*cases(n), rounds, budget)
                cells.append(f"{b / a:6.2f}x {a / n * 1e9:6.2f} ns")
            print(f"{label:{width}}  " + "  ".join(cells), flush=True)
    n = 10**3 if args.smoke else 10**7
    print(f"peak memory of one call beyond the interpreter's, n = 10^{len(str(n)) - 1} "
          f"(the output: {n / 2**20:.1f} MiB) ...", flush=True)
    for label, mib in peak_rows(n):
        print(f"{label:{width}}  {mib:8.1f} MiB", flush=True)
    n = 10**3 if args.smoke else 10**8
    print(f"timing the fills on threads, n = 10^{len(str(n)) - 1} ...", flush=True)
    for label, ratio, per_value in thread_rows(n, rounds, budget):
        print(f"{label:{width}}  {ratio:6.2f}x {per_value:6.2f} ns", flush=True)


if __name__ == "__main__":
    main()
