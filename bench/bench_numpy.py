#!/usr/bin/env python3
"""Times varnel against NumPy's generators in one run and prints speed-ups.

Each case times the two sides alternately, several rounds, and keeps each
side's best round, so that both meet the same machine load.  A speed-up is
NumPy's time divided by varnel's: above 1, varnel is faster.

    python3 bench/bench_numpy.py [--quick | --smoke] [--threads] [--plot FILE.png]
"""

import argparse
import os
import sys
import threading
import time

import numpy as np

import varnel


def seconds_per_call(fn, calls):
    t0 = time.perf_counter_ns()
    for _ in range(calls):
        fn()
    return (time.perf_counter_ns() - t0) * 1e-9 / calls


def compare(ours, theirs, rounds, budget):
    """Times the two alternately, each round running each side for about
    `budget` seconds; returns their best seconds per call."""
    ours(), theirs()  # warm up: first-time allocations, caches
    counts = [max(1, int(budget / max(seconds_per_call(f, 1), 1e-9))) for f in (ours, theirs)]
    a = b = float("inf")
    for _ in range(rounds):
        a = min(a, seconds_per_call(ours, counts[0]))
        b = min(b, seconds_per_call(theirs, counts[1]))
    return a, b


def cases(sizes):
    mt = varnel.init(20261222)
    pcg = np.random.Generator(np.random.PCG64(20261222))
    rs = np.random.RandomState(20261222)
    for n in sizes:
        yield ("uniform", "Generator(PCG64).random", n,
               lambda n=n: varnel.uniform(mt, n), lambda n=n: pcg.random(n))
        yield ("uniform", "RandomState.random_sample", n,
               lambda n=n: varnel.uniform(mt, n), lambda n=n: rs.random_sample(n))
        # normal(mt, n) makes 2n values; both sides make n values here.
        yield ("normal", "Generator.standard_normal", n,
               lambda n=n: varnel.normal(mt, n // 2), lambda n=n: pcg.standard_normal(n))
        for mu in (3.5, 40.0):
            yield (f"poisson {mu:g}", f"Generator.poisson({mu:g})", n,
                   lambda n=n, mu=mu: varnel.poisson(mt, mu, n),
                   lambda n=n, mu=mu: pcg.poisson(mu, n))
    yield ("uniform call", "Generator.random(1)", 1,
           lambda: varnel.uniform(mt, 1), lambda: pcg.random(1))
    yield from mkl_cases(mt, sizes)


def mkl_cases(mt, sizes):
    """mkl_random's normals (inverse CDF, Box-Muller) and Poisson methods (PTPE, POISNORM),
    where it installs (pip install mkl_random); nothing otherwise."""
    try:
        import mkl_random
    except ImportError:
        return
    # MKLRandomState where it exists (mkl_random 1.3.2 and later deprecate RandomState).
    state_class = getattr(mkl_random, "MKLRandomState", None) or mkl_random.RandomState
    rs = state_class(20261222, brng="MT2203")
    for n in sizes:
        for method in ("ICDF", "BoxMuller"):
            yield ("normal", f"mkl {method}", n,
                   lambda n=n: varnel.normal(mt, n // 2),
                   lambda n=n, m=method: rs.standard_normal(n, method=m))
        for mu in (3.5, 40.0):
            for method in ("PTPE", "POISNORM"):
                yield (f"poisson {mu:g}", f"mkl poisson {method}", n,
                       lambda n=n, mu=mu: varnel.poisson(mt, mu, n),
                       lambda n=n, mu=mu, m=method: rs.poisson(mu, n, method=m))


def first_touch(n):
    """An array of n doubles made and written once: the floor for a call that
    returns a new array of that size."""
    a = np.empty(n)
    a.fill(0.5)
    return a


def processors():
    """The processors this process may run on, as nproc counts them."""
    try:
        return len(os.sched_getaffinity(0))
    except AttributeError:
        return os.cpu_count() or 0


def plural(count, noun):
    return f"{count} {noun}" + ("" if count == 1 else "s")


def threaded_rate(make_call, threads, calls, n):
    """Values per second when `threads` threads, each with a generator of
    its own, make `calls` calls of n values each."""
    jobs = [make_call() for _ in range(threads)]
    barrier = threading.Barrier(threads + 1)

    def body(job):
        barrier.wait()
        for _ in range(calls):
            job()

    pool = [threading.Thread(target=body, args=(job,)) for job in jobs]
    for t in pool:
        t.start()
    barrier.wait()
    t0 = time.perf_counter()
    for t in pool:
        t.join()
    return threads * calls * n / (time.perf_counter() - t0)


def threads_section(counts, calls, n, rounds):
    """The speed-up of 1 to 8 threads over one, for varnel.uniform and
    NumPy's Generator.random, measured in turn."""
    seeds = iter(range(1, 10**6))
    sides = {
        "varnel.uniform": lambda: (lambda mt=varnel.init(next(seeds)): varnel.uniform(mt, n)),
        "Generator.random": lambda: (lambda g=np.random.Generator(np.random.PCG64(next(seeds))):
                                     g.random(n)),
    }
    rates = {name: {} for name in sides}
    listed = ", ".join(map(str, counts[:-1])) + f" and {counts[-1]}"
    print(f"timing {listed} threads, each with its own generator making {plural(calls, 'call')} "
          f"of n = {n}, best of {plural(rounds, 'round')} ...", flush=True)
    for _ in range(rounds):
        for t in counts:
            for name, make in sides.items():
                rate = threaded_rate(make, t, calls, n)
                rates[name][t] = max(rates[name].get(t, 0.0), rate)
    print("speed-up = values per second on all threads / on one thread "
          "(and the values per second)")
    print(f"{'threads':<10}" + "".join(f"{name:>26}" for name in sides))
    for t in counts:
        print(f"{t:<10}" + "".join(f"{f'{rates[name][t] / rates[name][1]:.2f}x':>10}"
                                   f"{f'({rates[name][t] / 1e9:.2f} G/s)':>16}" for name in sides))
    cpus = processors()
    if cpus and counts[-1] > cpus:
        print(f"(this machine has {plural(cpus, 'processor')}: the rows with more threads "
              "than that overload it)")
    return {name: rates[name][counts[-1]] / rates[name][1] for name in sides}


def main(argv=None):
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--quick", action="store_true", help="fewer rounds, smaller budget")
    parser.add_argument("--smoke", action="store_true",
                        help="one tiny round of every case, to check that the script runs")
    parser.add_argument("--plot", metavar="FILE.png", help="draw the speed-ups as a bar chart")
    parser.add_argument("--threads", action="store_true", help="only the threads section")
    args = parser.parse_args(argv)
    rounds, budget = (3, 0.01) if args.quick else (7, 0.05)
    sizes = (10**3, 10**5, 10**7)
    if args.smoke:
        rounds, budget, sizes = 1, 0.0, (10**3,)

    counts, calls, n_threads = (1, 2, 4, 8), (5 if not args.quick else 2), 10**7
    if args.smoke:
        counts, calls, n_threads = (1, 2), 1, 10**4
    if args.threads:
        threads_section(counts, calls, n_threads, rounds)
        return 0

    print(f"varnel against NumPy {np.__version__} (and mkl_random, where it installs): "
          f"times per value, best of {rounds} alternating rounds;")
    print("speed-up = NumPy's time / varnel's (above 1, varnel is faster)")
    print(f"{'varnel':<14}{'NumPy':<28}{'n':>9}{'varnel ns':>12}{'NumPy ns':>12}{'speed-up':>10}")
    results = []
    for ours_name, theirs_name, n, ours, theirs in cases(sizes):
        a, b = compare(ours, theirs, rounds, budget)
        per = max(n, 1)
        results.append((f"{ours_name} against {theirs_name}", n, b / a))
        print(f"{ours_name:<14}{theirs_name:<28}{n:>9}{a / per * 1e9:>12.3f}"
              f"{b / per * 1e9:>12.3f}{b / a:>9.2f}x", flush=True)

    n = sizes[-1]
    mt = varnel.init(1)
    a, b = compare(lambda: varnel.uniform(mt, n), lambda: first_touch(n), rounds, budget)
    print(f"uniform at n = {n} takes {a / b:.2f} times as long as making and writing "
          f"an array of {n} doubles once ({b / n * 1e9:.3f} ns per value)")
    print(flush=True)
    threads_section(counts, calls, n_threads, max(1, rounds // 3))

    if args.plot:
        try:
            import matplotlib
        except ImportError:
            print("bench_numpy.py: --plot needs Matplotlib (pip install matplotlib)",
                  file=sys.stderr)
            return 1
        matplotlib.use("Agg")
        import matplotlib.pyplot as plt
        labels = [f"{name}\nn={n:g}" for name, n, _ in results]
        ratios = [r for _, _, r in results]
        fig, ax = plt.subplots(figsize=(max(8, len(labels) * 0.6), 6))
        ax.bar(range(len(ratios)), ratios, color=["tab:green" if r >= 1 else "tab:red"
                                                  for r in ratios])
        ax.axhline(1.0, color="k", linewidth=0.8)
        ax.set_xticks(range(len(labels)))
        ax.set_xticklabels(labels, rotation=90, fontsize=7)
        ax.set_ylabel("speed-up over NumPy (NumPy time / varnel time)")
        ax.set_title(f"varnel against NumPy {np.__version__}")
        fig.tight_layout()
        fig.savefig(args.plot)
        print(f"chart written to {args.plot}")
    return 0


if __name__ == "__main__":
    sys.exit(main())
