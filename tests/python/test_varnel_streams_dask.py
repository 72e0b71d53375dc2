"""The Monte Carlo example on a local dask.distributed cluster of worker
processes: the same estimate, to the last bit, whatever the number of
workers and the order in which the tasks are submitted."""

import os
import random
import sys

import pytest

import distributed

EXAMPLES = os.path.join(os.path.dirname(__file__), os.pardir, os.pardir, "varnel_streams")
sys.path.insert(0, EXAMPLES)
import dask_monte_carlo  # noqa: E402


@pytest.fixture(scope="module", autouse=True)
def workers_find_the_modules():
    # Worker processes start afresh: they find varnel, varnel_streams and
    # the example through the path their parent gives them.
    old = os.environ.get("PYTHONPATH")
    os.environ["PYTHONPATH"] = os.pathsep.join(sys.path)
    yield
    if old is None:
        del os.environ["PYTHONPATH"]
    else:
        os.environ["PYTHONPATH"] = old


def test_the_estimate_does_not_depend_on_workers_or_order():
    tasks, n = 24, 20_000
    results = []
    for workers, shuffle in [(1, False), (2, True), (4, True), (4, False)]:
        order = list(range(tasks))
        if shuffle:
            random.Random(workers).shuffle(order)
        with distributed.LocalCluster(n_workers=workers, threads_per_worker=1, processes=True,
                                      dashboard_address=None) as cluster, \
                distributed.Client(cluster) as client:
            results.append(dask_monte_carlo.estimate_pi(client, 2026, tasks, n, order))
    assert all(r == results[0] for r in results), results
    pi, inside = results[0]
    assert abs(pi - 3.141592653589793) < 0.01
