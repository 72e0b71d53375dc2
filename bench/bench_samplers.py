#!/usr/bin/env python3
"""Times the samplers against NumPy's and mkl_random's in one run and prints a Markdown table.

Each workload makes n = 10^6 values a call, on one processor: varnel's new arrays,
varnel_streams' fills into existing ones, NumPy's Generator(PCG64), and mkl_random's methods
on SFMT19937 where it installs.  The sides of a workload run in turn, several rounds, and each
keeps its best round, so that all meet the same machine load.  A ratio is varnel's time over
the peer's: below 1, varnel is faster.

    python3 bench/bench_samplers.py [--quick | --smoke] [--cpu K]
"""

import argparse
import os
import sys

# mkl_random's library reads these once, when it loads: one thread, as for NumPy's BLAS.
os.environ.setdefault("MKL_NUM_THREADS", "1")
os.environ.setdefault("OMP_NUM_THREADS", "1")

import numpy as np

import varnel
import varnel_streams

from bench_numpy import plural, seconds_per_call

SEED = 20261222
POISSON_MEANS = (3.5, 40.0, 1000.0, 1e6)
NORMAL_METHODS = ("ICDF", "BoxMuller", "BoxMuller2")
POISSON_METHODS = ("PTPE", "POISNORM")


def best_times(sides, rounds, budget):
    """Times the callables of `sides` in turn, each round running each for about `budget`
    seconds; returns each one's best seconds per call, in order."""
    for f in sides:
        f()  # warm up: first-time allocations, caches
    counts = [max(1, int(budget / max(seconds_per_call(f, 1), 1e-9))) for f in sides]
    best = [float("inf")] * len(sides)
    for _ in range(rounds):
        for i, f in enumerate(sides):
            best[i] = min(best[i], seconds_per_call(f, counts[i]))
    return best


def load_mkl(brng="SFMT19937"):
    """mkl_random's state on the basic generator `brng` (None: its default, MT19937) and its
    version, or None where it is not installed."""
    try:
        import mkl_random
    except ImportError:
        return None
    # MKLRandomState where it exists (mkl_random 1.3.2 and later deprecate RandomState).
    state_class = getattr(mkl_random, "MKLRandomState", None) or mkl_random.RandomState
    state = state_class(SEED) if brng is None else state_class(SEED, brng=brng)
    return state, mkl_random.__version__


def workloads(n, mkl_state):
    """(name, varnel's call, varnel_streams' fill, NumPy's call, [(mkl method, call)]) for the
    normals and each Poisson mean, each call making n values."""
    mt, mt_into = varnel.init(SEED), varnel.init(SEED)
    pcg = np.random.Generator(np.random.PCG64(SEED))
    half_x, half_y, out = np.empty(n // 2), np.empty(n // 2), np.empty(n)
    # varnel's normals come in pairs: n // 2 pairs are n values, as NumPy's and mkl's n are.
    mkl = [] if mkl_state is None else [
        (m, lambda m=m: mkl_state.standard_normal(n, method=m)) for m in NORMAL_METHODS]
    yield ("normal", lambda: varnel.normal(mt, n // 2),
           lambda: varnel_streams.normal_into(mt_into, half_x, half_y),
           lambda: pcg.standard_normal(n), mkl)
    for mu in POISSON_MEANS:
        mkl = [] if mkl_state is None else [
            (m, lambda m=m, mu=mu: mkl_state.poisson(mu, n, method=m)) for m in POISSON_METHODS]
        yield (f"Poisson {mean_label(mu)}", lambda mu=mu: varnel.poisson(mt, mu, n),
               lambda mu=mu: varnel_streams.poisson_into(mt_into, mu, out),
               lambda mu=mu: pcg.poisson(mu, n), mkl)


def mean_label(mu):
    """3.5, 40, 1000 and 10^6, as the table writes them."""
    return "10^6" if mu == 1e6 else f"{mu:g}"


def pin_to_one_processor(cpu):
    """Runs this process on processor `cpu` (the highest one allowed if None) where the system
    allows it; returns the processor, or None."""
    if not hasattr(os, "sched_setaffinity"):
        return None
    allowed = os.sched_getaffinity(0)
    cpu = max(allowed) if cpu is None else cpu
    if cpu not in allowed:
        sys.exit(f"bench_samplers.py: processor {cpu} is not one of those this process may use, "
                 f"{sorted(allowed)}")
    os.sched_setaffinity(0, {cpu})
    return cpu


def run_options(argv, description, json_option=False):
    """The Python benchmarks' shared options: --quick, --smoke and --cpu (and --json where the
    benchmark writes one); gives them with the rounds, the time budget and n they set."""
    parser = argparse.ArgumentParser(description=description)
    if json_option:
        parser.add_argument("--json", metavar="PATH",
                            help="also write the table's times as JSON (the docs chart them)")
    parser.add_argument("--quick", action="store_true", help="fewer rounds, smaller budget")
    parser.add_argument("--smoke", action="store_true",
                        help="one tiny round of every workload, to check that the script runs")
    parser.add_argument("--cpu", type=int, help="the processor to run on (default: the "
                        "highest-numbered one this process may use)")
    args = parser.parse_args(argv)
    rounds, budget, n = (3, 0.05, 10**6) if args.quick else (7, 0.1, 10**6)
    if args.smoke:
        rounds, budget, n = 1, 0.0, 10**3
    return args, rounds, budget, n


def main(argv=None):
    args, rounds, budget, n = run_options(argv, __doc__.splitlines()[0])

    cpu = pin_to_one_processor(args.cpu)
    mkl = load_mkl()
    print(f"The samplers at n = {n}, ns per value, on "
          + (f"processor {cpu} alone" if cpu is not None else "one thread")
          + f", best of {plural(rounds, 'round')}, the sides of a row in turn; "
          + f"NumPy {np.__version__}, "
          + (f"mkl_random {mkl[1]}." if mkl else "mkl_random not installed."))
    print("varnel, NumPy and mkl_random make a new array each call, varnel_streams fills "
          "existing arrays (normal_into, poisson_into); NumPy's and mkl_random's Poisson "
          "deviates are int64, ours doubles.")
    print("ratio = varnel's time / the peer's: below 1, varnel is faster.")
    print(flush=True)

    header = ["workload", "`varnel`", "`varnel_streams` `_into`", "NumPy `Generator(PCG64)`",
              "`varnel` / NumPy"]
    if mkl:
        header.append("mkl_random `SFMT19937`, by method: ns (`varnel` / mkl)")
    print("| " + " | ".join(header) + " |")
    print("|" + "---|" * len(header))
    for name, ours, ours_into, numpy_call, mkl_calls in workloads(n, mkl and mkl[0]):
        times = best_times([ours, ours_into, numpy_call] + [f for _, f in mkl_calls],
                           rounds, budget)
        ns = [t / n * 1e9 for t in times]
        cells = [name, f"{ns[0]:.2f}", f"{ns[1]:.2f}", f"{ns[2]:.2f}", f"{ns[0] / ns[2]:.2f}"]
        if mkl:
            cells.append(", ".join(f"{m} {t:.2f} ({ns[0] / t:.2f})"
                                   for (m, _), t in zip(mkl_calls, ns[3:])))
        print("| " + " | ".join(cells) + " |", flush=True)
    if not mkl:
        print("mkl_random: not installed (pip install mkl_random), so it has no column.")
    return 0


if __name__ == "__main__":
    sys.exit(main())
