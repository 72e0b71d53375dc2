#!/usr/bin/env python3
"""Times varnel_streams.Generator against NumPy's Generator(PCG64) and mkl_random in one run and
prints a Markdown table.

Each workload is one method, at n = 10^6 values a call into a new array and at size=None (one
value a call), on one processor.  The sides of a workload run in turn, several rounds, and each
keeps its best round, so that all meet the same machine load.  A speed-up is the peer's time over
ours: above 1, ours is faster.  standard_normal, until the Generator has it, is timed as the
normal pair fill it will be made of (varnel.normal: n // 2 pairs, n values).  The gamma family is
timed against mkl_random on its default basic generator (MT19937) and on SFMT19937, the faster
of the two here.

    python3 bench/bench_generator.py [--quick | --smoke] [--cpu K] [--json PATH]

--json writes the times too, which docs/_ext/bench_charts.py charts (make bench writes
docs/bench/generator.json).
"""

import json
import os
import platform
import sys

# mkl_random's library reads these once, when it loads: one thread, as for NumPy's BLAS.
os.environ.setdefault("MKL_NUM_THREADS", "1")
os.environ.setdefault("OMP_NUM_THREADS", "1")

import numpy as np

import varnel
import varnel_streams

from bench_numpy import plural
from bench_samplers import best_times, load_mkl, pin_to_one_processor, run_options

SEED = 20261222
NORMAL_METHODS = ("ICDF", "BoxMuller", "BoxMuller2")


# The gamma family's workloads, and which of them mkl_random has (on both its basic generators).
GAMMA_FAMILY = [("standard_gamma", (0.5,)), ("standard_gamma", (3.0,)),
                ("standard_gamma", (1000.0,)), ("gamma", (0.5, 2.0)), ("gamma", (3.0, 2.0)),
                ("gamma", (1000.0, 2.0)), ("chisquare", (1.0,)), ("chisquare", (10.0,)),
                ("standard_t", (1.0,)), ("standard_t", (10.0,)), ("beta", (0.5, 0.5)),
                ("beta", (2.0, 3.0)), ("beta", (1.0, 3.0)), ("beta", (0.5, 3.0)),
                ("f", (5.0, 10.0)), ("f", (2.0, 7.0))]
MKL_GAMMA_FAMILY = ("standard_gamma", "gamma", "chisquare", "standard_t", "beta")


def workloads(n, mkl_state, mkl_default=None):
    """(name, ours, NumPy's, [(mkl label, call)]) for each method, each call making n values,
    then for each method at size=None; mkl_state is on SFMT19937, mkl_default on mkl_random's
    default basic generator (MT19937), which the gamma family is timed on too."""
    ours = varnel_streams.Generator(varnel_streams.MT64(SEED))
    pcg = np.random.Generator(np.random.PCG64(SEED))
    mkl = mkl_state

    def mkl_calls(*pairs):
        return [] if mkl is None else list(pairs)

    yield ("`random(n)`", lambda: ours.random(n), lambda: pcg.random(n),
           mkl_calls(("random_sample", lambda: mkl.random_sample(n))))
    if hasattr(ours, "standard_normal"):
        normal, normal_name = (lambda: ours.standard_normal(n)), "`standard_normal(n)`"
    else:
        mt = varnel.init(SEED)
        normal, normal_name = (lambda: varnel.normal(mt, n // 2)), "normal pairs (`varnel.normal`)"
    yield (normal_name, normal, lambda: pcg.standard_normal(n),
           mkl_calls(*[(m, lambda m=m: mkl.standard_normal(n, method=m))
                       for m in NORMAL_METHODS]))
    yield ("`uniform(0.0, 1.0, n)`", lambda: ours.uniform(0.0, 1.0, n),
           lambda: pcg.uniform(0.0, 1.0, n),
           mkl_calls(("uniform", lambda: mkl.uniform(0.0, 1.0, n))))
    yield ("`poisson(3.0, n)`", lambda: ours.poisson(3.0, n), lambda: pcg.poisson(3.0, n),
           mkl_calls(("PTPE", lambda: mkl.poisson(3.0, n, method="PTPE")),
                     ("POISNORM", lambda: mkl.poisson(3.0, n, method="POISNORM"))))
    # Poisson at the means: a scalar mean (the CDF table, PTRS from 2^20 up) against
    # mkl_random's POISNORM and PTPE, and an array of means (per deviate) against NumPy's.
    for lam in (3.5, 40.0, 1000.0, 1e6):
        yield (f"`poisson({lam:g}, n)`", lambda lam=lam: ours.poisson(lam, n),
               lambda lam=lam: pcg.poisson(lam, n),
               mkl_calls(("POISNORM", lambda lam=lam: mkl.poisson(lam, n, method="POISNORM")),
                         ("PTPE", lambda lam=lam: mkl.poisson(lam, n, method="PTPE"))))
        means = np.full(n, lam)
        yield (f"`poisson(array of {lam:g}, n)`", lambda means=means: ours.poisson(means),
               lambda means=means: pcg.poisson(means), mkl_calls())
    # Means that vary by element (the target covers them too), the same array both sides.
    for top in (20.0, 2000.0, 1e7):
        means = np.random.default_rng(SEED).uniform(0.0, top, n)
        yield (f"`poisson(U[0, {top:g}] means, n)`", lambda means=means: ours.poisson(means),
               lambda means=means: pcg.poisson(means), mkl_calls())
    # The gamma family, where this Generator has it.
    if hasattr(ours, "standard_gamma"):
        for name, args in GAMMA_FAMILY:
            label = f"`{name}({', '.join(map(repr, args))}, n)`"
            peers = [] if name not in MKL_GAMMA_FAMILY else [
                (brng, lambda s=state, name=name, args=args: getattr(s, name)(*args, n))
                for brng, state in (("MT19937", mkl_default), ("SFMT19937", mkl))
                if state is not None]
            yield (label, lambda name=name, args=args: getattr(ours, name)(*args, n),
                   lambda name=name, args=args: getattr(pcg, name)(*args, n), peers)
    # The samplers of one draw (or normal pair) a value and a formula, NumPy's defaults where
    # it has them.
    for method, args in [("lognormal", (0.0, 1.0)), ("laplace", (0.0, 1.0)),
                         ("logistic", (0.0, 1.0)), ("gumbel", (0.0, 1.0)), ("weibull", (1.5,)),
                         ("power", (2.0,)), ("standard_cauchy", ()),
                         ("triangular", (0.0, 0.3, 1.0))]:
        shown = ", ".join([repr(a) for a in args] + ["n"])
        yield (f"`{method}({shown})`", lambda m=method, a=args: getattr(ours, m)(*a, n),
               lambda m=method, a=args: getattr(pcg, m)(*a, n), [])
    # The counting laws (hypergeometric's inversion and ratio of uniforms, logseries near p = 1,
    # zipf near a = 1) and the multivariate hypergeometric, n values a call (n // k variates of
    # k counts, timed a count).
    if hasattr(ours, "zipf"):
        for method, args in [("hypergeometric", (20, 30, 15)), ("hypergeometric", (100, 200, 120)),
                             ("hypergeometric", (10**6, 10**6, 10**5)),
                             ("hypergeometric", (10**9 - 1, 10**9 - 1, 10**9)),
                             ("logseries", (0.5,)), ("logseries", (0.999999,)),
                             ("zipf", (2.0,)), ("zipf", (1.0001,))]:
            shown = ", ".join([repr(a) for a in args] + ["n"])
            peers = [] if mkl is None or not hasattr(mkl, method) else \
                [(method, lambda m=method, a=args: getattr(mkl, m)(*a, n))]
            yield (f"`{method}({shown})`", lambda m=method, a=args: getattr(ours, m)(*a, n),
                   lambda m=method, a=args: getattr(pcg, m)(*a, n), peers)
        for colors, nsample, method in [([5, 10, 15], 10, "marginals"), ([5, 10, 15], 10, "count"),
                                        ([100] * 10, 300, "marginals"), ([100] * 10, 300, "count"),
                                        ([10**6] * 5, 10**5, "marginals")]:
            m = n // len(colors)
            shown = colors if len(colors) < 4 else f"[{colors[0]}] * {len(colors)}"
            yield (f"`multivariate_hypergeometric({shown}, "
                   f"{nsample}, n // {len(colors)}, method={method!r})`",
                   lambda c=colors, s=nsample, k=method, m=m: ours.multivariate_hypergeometric(c, s, m, k),
                   lambda c=colors, s=nsample, k=method, m=m: pcg.multivariate_hypergeometric(c, s, m, k), [])
    # The discrete laws, where this Generator has them: binomial at small and large n p
    # (inversion and BTRD), against mkl_random's BTPE too.
    if hasattr(ours, "binomial"):
        for args in [(10, 0.3), (100, 0.05), (100, 0.3), (1000, 0.3), (10**6, 0.4), (10**9, 0.01)]:
            yield (f"`binomial({args[0]!r}, {args[1]!r}, n)`", lambda a=args: ours.binomial(*a, n),
                   lambda a=args: pcg.binomial(*a, n),
                   mkl_calls(("BTPE", lambda a=args: mkl.binomial(*a, size=n))))
        for name, args in [("geometric", (0.3,)), ("geometric", (1e-6,)), ("negative_binomial", (5.0, 0.5)),
                           ("negative_binomial", (1000.0, 0.1)), ("negative_binomial", (0.5, 0.3))]:
            yield (f"`{name}({', '.join(map(repr, args))}, n)`",
                   lambda name=name, args=args: getattr(ours, name)(*args, n),
                   lambda name=name, args=args: getattr(pcg, name)(*args, n),
                   mkl_calls((name, lambda name=name, args=args: getattr(mkl, name)(*args, size=n))))
        yield ("`multinomial(100, [0.2, 0.3, 0.5], n)`",
               lambda: ours.multinomial(100, [0.2, 0.3, 0.5], n),
               lambda: pcg.multinomial(100, [0.2, 0.3, 0.5], n),
               mkl_calls(("multinomial", lambda: mkl.multinomial(100, [0.2, 0.3, 0.5], size=n))))
    # One value a call: the cost of the layer's parsing, checks and locks.
    yield ("`random()`", ours.random, pcg.random,
           mkl_calls(("random_sample", mkl and mkl.random_sample)))
    if hasattr(ours, "standard_normal"):
        yield ("`standard_normal()`", ours.standard_normal, pcg.standard_normal,
               mkl_calls(("ICDF", lambda: mkl.standard_normal(method="ICDF"))))
    yield ("`uniform()`", ours.uniform, pcg.uniform, mkl_calls(("uniform", mkl and mkl.uniform)))
    yield ("`poisson(3.0)`", lambda: ours.poisson(3.0), lambda: pcg.poisson(3.0),
           mkl_calls(("PTPE", lambda: mkl.poisson(3.0, method="PTPE"))))


def processor_name():
    """The processor's model, for the record the docs chart."""
    try:
        with open("/proc/cpuinfo") as f:
            for line in f:
                if line.startswith("model name"):
                    return line.split(":", 1)[1].strip()
    except OSError:
        pass
    return platform.processor() or platform.machine()


def main(argv=None):
    args, rounds, budget, n = run_options(argv, __doc__.splitlines()[0], json_option=True)

    cpu = pin_to_one_processor(args.cpu)
    mkl = load_mkl()
    mkl_default = load_mkl(None)
    print(f"varnel_streams.Generator at n = {n} and at size=None, on "
          + (f"processor {cpu} alone" if cpu is not None else "one thread")
          + f", best of {plural(rounds, 'round')}, the sides of a row in turn; "
          + f"NumPy {np.__version__}, "
          + (f"mkl_random {mkl[1]} on SFMT19937 (the gamma family on its default MT19937 too)."
              if mkl else "mkl_random not installed."))
    print("Times are ns per value for n values and ns per call at size=None; "
          "speed-up = the peer's time / ours: above 1, ours is faster.")
    print(flush=True)

    header = ["method", "ours", "NumPy `Generator(PCG64)`", "speed-up on NumPy"]
    if mkl:
        header.append("mkl_random, by method: time (speed-up)")
    print("| " + " | ".join(header) + " |")
    print("|" + "---|" * len(header))
    rows = []
    for name, ours, numpy_call, mkl_calls in workloads(n, mkl and mkl[0],
                                                       mkl_default and mkl_default[0]):
        times = best_times([ours, numpy_call] + [f for _, f in mkl_calls], rounds, budget)
        per = n if name.endswith("n)`") or "pairs" in name or "n // " in name else 1
        ns = [t / per * 1e9 for t in times]
        cells = [name, f"{ns[0]:.2f}", f"{ns[1]:.2f}", f"{ns[1] / ns[0]:.2f}"]
        if mkl:
            cells.append(", ".join(f"{m} {t:.2f} ({t / ns[0]:.2f})"
                                   for (m, _), t in zip(mkl_calls, ns[2:])))
        print("| " + " | ".join(cells) + " |", flush=True)
        rows.append({"method": name.strip("`"), "per": "value" if per == n else "call",
                     "ours": ns[0], "numpy": ns[1],
                     "mkl_random": {m: t for (m, _), t in zip(mkl_calls, ns[2:])}})
    if args.json:
        record = {"n": n, "rounds": rounds, "numpy": np.__version__,
                  "mkl_random": mkl[1] if mkl else None, "processor": processor_name(),
                  "unit": "ns", "rows": rows}
        with open(args.json, "w") as f:
            json.dump(record, f, indent=1)
            f.write("\n")
    if not mkl:
        print("mkl_random: not installed (pip install mkl_random), so it has no column.")
    return 0


if __name__ == "__main__":
    sys.exit(main())
