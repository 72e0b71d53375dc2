#!/usr/bin/env python3
"""A complete example of varnel.

Seeds a generator from the clock, draws from all three methods (a uniform
series, two normal series, and Poisson series on both sides of the sampler's
switch at mean 12), and prints each series' sample mean and variance beside
the theory.  With --plot FILE.png it also draws their histograms against the
exact densities (this needs Matplotlib).

    python3 varnel_test.py
    python3 varnel_test.py --seed 42 -n 1000000 --plot varnel.png
"""

import argparse
import math
import sys
import time
from typing import List, Optional, Sequence, Tuple

import numpy as np
import numpy.typing as npt

import varnel

POISSON_MEANS = (3.5, 40.0)

# A series: its name, its values, and the theory's mean and variance.
Series = Tuple[str, npt.NDArray[np.float64], float, float]


def draw_all(seed: int, n: int) -> List[Series]:
    """Every series from one generator, in this order."""
    mt = varnel.init(seed)
    u = varnel.uniform(mt, n)
    x, y = varnel.normal(mt, n)
    series: List[Series] = [("uniform on [0,1]", u, 0.5, 1.0 / 12.0),
              ("normal x", x, 0.0, 1.0),
              ("normal y", y, 0.0, 1.0)]
    for mu in POISSON_MEANS:
        series.append((f"poisson, mean {mu:g}", varnel.poisson(mt, mu, n), mu, mu))
    return series


def print_moments(series: List[Series]) -> None:
    print(f"{'series':<20}{'mean':>12}{'theory':>12}{'variance':>12}{'theory':>12}")
    for name, values, mean, var in series:
        print(f"{name:<20}{values.mean():>12.5f}{mean:>12.5f}{values.var():>12.5f}{var:>12.5f}")


def poisson_pmf(k: npt.NDArray[np.int64], mu: float) -> npt.NDArray[np.float64]:
    log_pmf = k * math.log(mu) - mu - np.array([math.lgamma(v + 1.0) for v in k])
    return np.asarray(np.exp(log_pmf), dtype=np.float64)


def plot(series: List[Series], path: str) -> None:
    import matplotlib
    matplotlib.use("Agg")
    import matplotlib.pyplot as plt

    (_, u, _, _), (_, x, _, _), (_, y, _, _), *poissons = series
    fig, axes = plt.subplots(2, 2, figsize=(11, 8))

    ax = axes[0][0]
    ax.hist(u, bins=50, range=(0.0, 1.0), density=True, alpha=0.6, label="uniform")
    ax.plot([0.0, 1.0], [1.0, 1.0], "k-", label="density 1")
    ax.set_title("uniform on [0,1]")
    ax.legend()

    ax = axes[0][1]
    z = np.linspace(-5.0, 5.0, 400)
    ax.hist(x, bins=100, range=(-5.0, 5.0), density=True, alpha=0.5, label="x")
    ax.hist(y, bins=100, range=(-5.0, 5.0), density=True, alpha=0.5, label="y")
    ax.plot(z, np.exp(-z * z / 2.0) / math.sqrt(2.0 * math.pi), "k-", label="N(0,1)")
    ax.set_title("normal")
    ax.legend()

    for ax, (name, values, mu, _) in zip(axes[1], poissons):
        k = np.arange(0, int(mu + 6.0 * math.sqrt(mu)) + 1)
        counts = np.bincount(values.astype(np.int64), minlength=len(k))[:len(k)]
        ax.bar(k, counts / len(values), width=0.8, alpha=0.6, label="sample")
        ax.plot(k, poisson_pmf(k, mu), "k.", label="Poisson pmf")
        ax.set_title(name)
        ax.legend()

    fig.tight_layout()
    fig.savefig(path)


def main(argv: Optional[Sequence[str]] = None) -> int:
    parser = argparse.ArgumentParser(
        description="Draws from varnel's uniform, normal and poisson methods and compares "
                    "their sample moments with the theory.")
    parser.add_argument("--plot", metavar="FILE.png",
                        help="draw histograms against the exact densities into FILE.png")
    parser.add_argument("-n", type=int, default=100000,
                        help="values in each series (default: 100000)")
    parser.add_argument("--seed", type=int, help="seed (default: the clock)")
    args = parser.parse_args(argv)
    if args.n < 1:
        parser.error("-n must be at least 1")

    seed = int(time.time()) if args.seed is None else args.seed
    series = draw_all(seed, args.n)
    print(f"seed {seed}, {args.n} values in each series")
    print_moments(series)

    if args.plot:
        try:
            import matplotlib  # noqa: F401
        except ImportError:
            print("varnel_test.py: --plot needs Matplotlib (pip install matplotlib)",
                  file=sys.stderr)
            return 1
        plot(series, args.plot)
        print(f"histograms written to {args.plot}")
    return 0


if __name__ == "__main__":
    sys.exit(main())
