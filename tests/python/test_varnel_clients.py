"""Real clients of the bit-generator protocol on MT64, seeded by an integer, keys or a
SeedSequence: SciPy's QMC engines, qmc_quad, bootstrap, permutation_test and
differential_evolution, and dask.array.random on a local cluster of worker processes."""

import os
import sys

import numpy as np
import pytest
from numpy.random import Generator, SeedSequence

from varnel_streams import MT64

try:
    from scipy import integrate, optimize, stats
    from scipy.stats import qmc
except ImportError:
    stats = None
try:
    import dask.array as da
    import distributed
except ImportError:
    da = None

needs_scipy = pytest.mark.skipif(stats is None, reason="scipy is not installed")
needs_dask = pytest.mark.skipif(da is None, reason="dask.array or distributed is not installed")

SEEDS = [7, [3, 1, 4, 1, 5], SeedSequence(7)]
SEED_IDS = ["int", "keys", "SeedSequence"]


def fresh(seed):
    """A new Generator on MT64(seed); a SeedSequence is used afresh each time."""
    if isinstance(seed, SeedSequence):
        seed = SeedSequence(seed.entropy)
    return Generator(MT64(seed))


def quad(rng):
    engine = qmc.Halton(2, rng=rng)
    res = integrate.qmc_quad(lambda x: np.prod(x, axis=0), [0, 0], [1, 1], n_estimates=4,
                             n_points=64, qrng=engine)
    return np.array([res.integral, res.standard_error])


SPAWNING = {
    "Sobol": lambda rng: qmc.Sobol(2, rng=rng).random(8),
    "Halton": lambda rng: qmc.Halton(2, rng=rng).random(8),
    "LatinHypercube": lambda rng: qmc.LatinHypercube(2, rng=rng).random(8),
    "PoissonDisk": lambda rng: qmc.PoissonDisk(2, radius=0.2, rng=rng).random(8),
    "MultivariateNormalQMC": lambda rng: qmc.MultivariateNormalQMC([0, 0], rng=rng).random(8),
    "qmc_quad": quad,
}
DRAWING = {
    "bootstrap": lambda rng: np.array(stats.bootstrap(
        (np.arange(20.0) ** 1.5,), np.mean, n_resamples=200, rng=rng).confidence_interval),
    "permutation_test": lambda rng: np.array(stats.permutation_test(
        (np.arange(8.0), np.arange(8.0) + 1.5), lambda x, y: np.mean(x) - np.mean(y),
        n_resamples=200, rng=rng).pvalue),
    "differential_evolution": lambda rng: optimize.differential_evolution(
        optimize.rosen, [(0, 2), (0, 2)], maxiter=5, polish=False, rng=rng).x,
}


@needs_scipy
@pytest.mark.parametrize("seed", SEEDS, ids=SEED_IDS)
@pytest.mark.parametrize("client", list(SPAWNING) + list(DRAWING))
def test_scipy_runs_reproducibly_on_every_seed(client, seed):
    run = {**SPAWNING, **DRAWING}[client]
    first = run(fresh(seed))
    assert np.all(np.isfinite(first))
    assert np.array_equal(run(fresh(seed)), first)
    assert not np.array_equal(run(fresh(8 if seed == 7 else 7)), first)


@needs_scipy
@pytest.mark.parametrize("seed", SEEDS[:2], ids=SEED_IDS[:2])
@pytest.mark.parametrize("client", list(SPAWNING))
def test_scipy_engines_take_the_next_child_of_the_tree(client, seed):
    # Each engine spawns one child of the caller's generator, on the count
    # MT64.spawn shares: the caller's own next spawn is another stream.
    rng = fresh(seed)
    SPAWNING[client](rng)
    assert rng.bit_generator.state["n_children_spawned"] == 1
    assert rng.bit_generator._seed_seq.spawn(1)[0].spawn_key == (2,)
    engine = qmc.Sobol(2, rng=fresh(seed))
    assert engine.rng.bit_generator._seed_seq.spawn_key == (1,)


# Generators whose MT64 has no seed: each has a seedless node of MT64's tree.
UNSEEDED = {
    "Generator.spawn": lambda: Generator(MT64(7)).spawn(2)[1],
    "MT64.spawn": lambda: Generator(MT64(7).spawn(1)[0]),
    "jumped": lambda: Generator(MT64(7).jumped()),
    "state array": lambda: Generator(MT64(MT64(3).state_array.copy())),
}


@needs_scipy
@pytest.mark.parametrize("make", list(UNSEEDED))
@pytest.mark.parametrize("client", list(SPAWNING) + ["bootstrap"])
def test_scipy_runs_on_generators_without_a_seed(client, make):
    run = {**SPAWNING, **DRAWING}[client]
    first = run(UNSEEDED[make]())
    assert np.all(np.isfinite(first))
    assert np.array_equal(run(UNSEEDED[make]()), first)


@pytest.fixture(scope="module")
def client():
    if da is None:
        pytest.skip("dask.array or distributed is not installed")
    # Worker processes start afresh and find varnel_streams through the path.
    old = os.environ.get("PYTHONPATH")
    os.environ["PYTHONPATH"] = os.pathsep.join(sys.path)
    try:
        with distributed.LocalCluster(n_workers=2, threads_per_worker=1, processes=True,
                                      dashboard_address=None) as cluster, \
                distributed.Client(cluster) as c:
            yield c
    finally:
        if old is None:
            del os.environ["PYTHONPATH"]
        else:
            os.environ["PYTHONPATH"] = old


def on(client, array):
    return client.compute(array).result(timeout=120)


def blocks(x):
    """The chunks of a computed 2-D array cut as `chunks`, in row-major order."""
    rows, cols = x.chunks
    r, c = np.cumsum((0,) + rows), np.cumsum((0,) + cols)
    return [(slice(r[i], r[i + 1]), slice(c[j], c[j + 1]))
            for i in range(len(rows)) for j in range(len(cols))]


@needs_dask
@pytest.mark.parametrize("seed", SEEDS, ids=SEED_IDS)
@pytest.mark.parametrize("make", ["default_rng", "Generator"])
@pytest.mark.parametrize("method, args", [("random", ()), ("normal", (1.0, 2.0)),
                                          ("integers", (0, 1000))])
def test_dask_chunks_draw_from_the_children_of_the_seed_sequence(client, seed, make, method, args):
    def rng():
        bg = fresh(seed).bit_generator
        return getattr(da.random, make)(bg), bg

    (g, bg), (again, _) = rng(), rng()
    x = getattr(g, method)(*args, size=(6, 5), chunks=(3, 2))
    got = on(client, x)
    assert np.array_equal(getattr(again, method)(*args, size=(6, 5), chunks=(3, 2)).compute(
        scheduler="sync"), got)
    children = fresh(seed).bit_generator._seed_seq.spawn(6)
    for child, cut in zip(children, blocks(x)):
        want = getattr(Generator(MT64(child)), method)(*args, size=got[cut].shape)
        assert np.array_equal(got[cut], want)


@needs_dask
@pytest.mark.parametrize("seed", SEEDS, ids=SEED_IDS)
def test_dask_choice_and_permutation_run_on_mt64(client, seed):
    g = da.random.default_rng(fresh(seed).bit_generator)
    picked = on(client, g.choice(50, size=8, chunks=4))
    children = fresh(seed).bit_generator._seed_seq.spawn(2)
    assert np.array_equal(picked, np.concatenate([Generator(MT64(c)).choice(50, size=4)
                                                  for c in children]))
    # permutation shuffles an index with the generator itself, in the caller.
    g = da.random.default_rng(fresh(seed).bit_generator)
    assert np.array_equal(on(client, g.permutation(12)), fresh(seed).permutation(12))
