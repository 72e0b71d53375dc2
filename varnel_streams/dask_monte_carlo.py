#!/usr/bin/env python3
"""Estimates pi by Monte Carlo on a dask.distributed cluster, with one
independent varnel stream per task.

Every task gets a state array of its own, spawned from one root generator
2**128 draws apart, so no two tasks share a draw; each task's count depends
only on its own array, and the counts are whole numbers added exactly, so
the estimate is the same on one worker or many, and in any task order.

Then the same number of points again as one Dask array of uniform values
(varnel_streams.dask_uniform), whose values are one fill of the root's
sequence whatever the chunking: in chunks of n points and of n/3 points, the
count inside is the same.

    python3 dask_monte_carlo.py                               # 4 local worker processes
    python3 dask_monte_carlo.py --scheduler tcp://HOST:8786   # a running cluster
"""

import argparse
import random
import sys
from typing import Any, List, Optional, Sequence, Tuple

import numpy as np
import numpy.typing as npt

import varnel
import varnel_streams


def count_inside(mt: npt.NDArray[np.uint64], n: int) -> int:
    """How many of n points, uniform on the unit square, fall inside the
    quarter circle of radius 1."""
    # dask may hand the array over as a read-only or unaligned view of its
    # message, which varnel refuses; a copy is the task's own.
    u = varnel.uniform(np.array(mt), 2 * n)
    x, y = u[0::2], u[1::2]
    return int(np.count_nonzero(x * x + y * y <= 1.0))


def estimate_pi(client: Any, seed: int, tasks: int, n: int,
                order: Optional[Sequence[int]] = None) -> Tuple[float, int]:
    """pi from `tasks` tasks of n points each, submitted in `order`
    (default: in turn); also returns the number of points inside."""
    states = varnel_streams.spawn(varnel.init(seed), tasks)
    order = list(range(tasks)) if order is None else list(order)
    futures = {i: client.submit(count_inside, states[i], n, pure=False) for i in order}
    inside = sum(f.result() for f in futures.values())
    return 4.0 * inside / (tasks * n), inside


def estimate_pi_array(client: Any, seed: int, points: int, chunk: int) -> Tuple[float, int]:
    """pi from one Dask array of points x rows of (x, y), uniform on the unit
    square, in chunks of `chunk` rows; also returns the number inside."""
    u = varnel_streams.dask_uniform(seed, (points, 2), chunks=(chunk, 2))
    inside = int(client.compute(((u * u).sum(axis=1) <= 1.0).sum()).result())
    return 4.0 * inside / points, inside


def main(argv: Optional[List[str]] = None) -> int:
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--scheduler", help="address of a running dask scheduler")
    parser.add_argument("--workers", type=int, default=4, help="local worker processes (default 4)")
    parser.add_argument("--tasks", type=int, default=64, help="tasks (default 64)")
    parser.add_argument("-n", type=int, default=1_000_000, help="points per task")
    parser.add_argument("--seed", type=int, default=2026, help="seed of the root generator")
    parser.add_argument("--shuffle", action="store_true", help="submit the tasks in random order")
    args = parser.parse_args(argv)

    try:
        from dask.distributed import Client, LocalCluster
    except ImportError:
        sys.exit('dask_monte_carlo.py: needs dask.distributed (pip install "dask[distributed]", '
                 'or varnel\'s extra: pip install ".[dask]" in a clone of varnel)')

    order = list(range(args.tasks))
    if args.shuffle:
        random.shuffle(order)
    def both_ways(client: Any) -> int:
        pi, inside = estimate_pi(client, args.seed, args.tasks, args.n, order)
        print(f"pi is about {pi:.10f} ({inside} of {args.tasks * args.n} points inside)")
        points = args.tasks * args.n
        counts = [estimate_pi_array(client, args.seed, points, chunk)[1]
                  for chunk in (args.n, max(1, args.n // 3))]
        print(f"pi is about {4.0 * counts[0] / points:.10f} from one Dask array "
              f"({counts[0]} of {points} points inside in chunks of {args.n} points, "
              f"{counts[1]} in chunks of {max(1, args.n // 3)})")
        return 0 if counts[0] == counts[1] else 1

    if args.scheduler:
        with Client(args.scheduler) as client:
            return both_ways(client)
    with LocalCluster(n_workers=args.workers, threads_per_worker=1, processes=True,
                      dashboard_address=None) as cluster, Client(cluster) as client:
        return both_ways(client)


if __name__ == "__main__":
    sys.exit(main())
