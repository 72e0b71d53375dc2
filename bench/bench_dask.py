#!/usr/bin/env python3
"""Times varnel_streams' Dask uniform arrays against dask.array.random's, on
one local dask.distributed cluster of worker processes, in one run, and
prints ratios: 10^8 values at several chunkings, each array made in the
workers' memory (persisted) and dropped.

Each case times the two sides alternately, several rounds, and keeps each
side's best round.  A speed-up is dask.array.random's time divided by ours:
above 1, ours is faster.  Needs dask.distributed; without it the script says
so and stops.

    python3 bench/bench_dask.py [--workers 4] [-n 100000000] [--smoke]
"""

import argparse
import math
import os
import sys
import time


def seconds(make, client, distributed):
    start = time.perf_counter()
    x = make().persist()
    distributed.wait(x)
    took = time.perf_counter() - start
    del x
    client.run(lambda: None)  # the workers have let the chunks go
    return took


def main(argv=None):
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--workers", type=int, default=4, help="worker processes (default 4)")
    parser.add_argument("-n", type=int, default=10**8, help="values an array (default 10^8)")
    parser.add_argument("--rounds", type=int, default=5, help="rounds a case (default 5)")
    parser.add_argument("--smoke", action="store_true", help="one short round, for the tests")
    args = parser.parse_args(argv)
    try:
        import dask.array as da
        import distributed
    except ImportError:
        print("dask.distributed is not installed: the Dask benchmark is skipped")
        return 0
    import varnel_streams

    n, rounds = (10**5, 1) if args.smoke else (args.n, args.rounds)
    # The workers start afresh and find varnel through the path this process has.
    os.environ["PYTHONPATH"] = os.pathsep.join(sys.path)
    side = math.isqrt(n)
    # A shape and chunks for each case: a square's 4 x 4 blocks are each a run per row.
    chunkings = {"16 chunks": ((n,), n // 16),
                 "64 chunks": ((n,), n // 64),
                 "256 chunks": ((n,), n // 256),
                 "1000 rows, 16 chunks of whole rows": ((1000, n // 1000), (1000 // 16 + 1, n // 1000)),
                 f"{side} x {side}, 4 x 4 blocks": ((side, side), (side // 4, side // 4))}
    print(f"{n} uniform values on {args.workers} worker processes; "
          "times in ms, best of each side's rounds")
    with distributed.LocalCluster(n_workers=args.workers, threads_per_worker=1, processes=True,
                                  dashboard_address=None) as cluster, \
            distributed.Client(cluster) as client:
        for label, (shape, chunks) in chunkings.items():
            ours = lambda: varnel_streams.dask_uniform(2026, shape, chunks=chunks)
            theirs = lambda: da.random.default_rng(2026).random(shape, chunks=chunks)
            legacy = lambda: da.random.RandomState(2026).random_sample(shape, chunks=chunks)
            best = {"ours": float("inf"), "Generator": float("inf"), "RandomState": float("inf")}
            for _ in range(rounds):
                for side, make in (("ours", ours), ("Generator", theirs), ("RandomState", legacy)):
                    best[side] = min(best[side], seconds(make, client, distributed))
            print(f"{label:38s} ours {best['ours'] * 1e3:8.1f}  "
                  f"dask.array.random default_rng {best['Generator'] * 1e3:8.1f} "
                  f"({best['Generator'] / best['ours']:.2f}x)  "
                  f"RandomState {best['RandomState'] * 1e3:8.1f} "
                  f"({best['RandomState'] / best['ours']:.2f}x)")
    return 0


if __name__ == "__main__":
    sys.exit(main())
