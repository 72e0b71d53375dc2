#!/usr/bin/env python3
"""Times numpy.random.Generator on MT64 against NumPy's own bit generators,
and varnel_streams' fills into existing arrays against NumPy's out= and
against the allocating calls, in one run, and prints ratios.

Each case times the two sides alternately, several rounds, and keeps each
side's best round, so that both meet the same machine load.  A ratio is the
other side's time divided by ours: above 1, ours is faster.

    python3 bench/bench_bitgen.py [--quick | --smoke]
"""

import argparse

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


def generator_cases(sizes):
    ours = Generator(vs.MT64(varnel.init(20261222)))
    peers = {name: Generator(bg(20261222)) for name, bg in
             [("PCG64", PCG64), ("MT19937", MT19937), ("SFC64", SFC64)]}
    for method, call in METHODS.items():
        for peer, g in peers.items():
            for n in sizes:
                yield (f"{method}: MT64 / {peer}", n, lambda n=n, call=call: call(ours, n),
                       lambda n=n, call=call, g=g: call(g, n))


def fill_cases(sizes):
    mt = varnel.init(20261222)
    pcg = Generator(PCG64(20261222))
    for n in sizes:
        out, x, y, raw = np.zeros(n), np.zeros(n // 2), np.zeros(n // 2), np.zeros(n, np.uint64)
        yield ("uniform_into / Generator(PCG64).random(out=)", n,
               lambda out=out: vs.uniform_into(mt, out), lambda out=out: pcg.random(out=out))
        yield ("uniform_into / varnel.uniform", n,
               lambda out=out: vs.uniform_into(mt, out), lambda n=n: varnel.uniform(mt, n))
        yield ("uniform_into / filling with a constant", n,
               lambda out=out: vs.uniform_into(mt, out), lambda out=out: out.fill(0.5))
        yield ("normal_into / varnel.normal", n,
               lambda x=x, y=y: vs.normal_into(mt, x, y), lambda n=n: varnel.normal(mt, n // 2))
        yield ("normal_into / Generator(PCG64).standard_normal(out=)", n,
               lambda x=x, y=y: vs.normal_into(mt, x, y), lambda out=out: pcg.standard_normal(out=out))
        yield ("poisson_into(3.5) / varnel.poisson", n,
               lambda out=out: vs.poisson_into(mt, 3.5, out), lambda n=n: varnel.poisson(mt, 3.5, n))
        yield ("random_raw_into / random_raw", n,
               lambda raw=raw: vs.random_raw_into(mt, raw), lambda n=n: vs.random_raw(mt, n))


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
    print(f"NumPy {np.__version__}; ratio = the other side's time / ours")
    rows = {}
    for cases in (generator_cases(sizes), fill_cases(sizes)):
        for label, n, ours, theirs in cases:
            a, b = compare(ours, theirs, rounds, budget)
            rows.setdefault(label, {})[n] = (b / a, a / n * 1e9)
    width = max(map(len, rows))
    print(f"{'':{width}}  " + "  ".join(f"{f'n = 10^{len(str(n)) - 1}':>18}" for n in sizes))
    for label, by_n in rows.items():
        cells = "  ".join(f"{by_n[n][0]:6.2f}x {by_n[n][1]:6.2f} ns" for n in sizes)
        print(f"{label:{width}}  {cells}")
    print("(each cell: the ratio, then our nanoseconds per value)")


if __name__ == "__main__":
    main()
