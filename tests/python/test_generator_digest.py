"""Digests of every table method's outputs for fixed seeds: sha256 of the
bytes of a few calls (one value, sizes, out=, float32, arrays of parameters)
and of the final state, recorded from the x86-64 build, so that no value can
change silently; a new row without its line here fails."""

import hashlib

import numpy as np
import pytest

import varnel_streams

RECORDS = {r.name: r for r in varnel_streams._samplers}
OTHER = {"any": [-2.5, 1e3 / 3], "non_negative": [2.5, 0.0], "positive": [2.5, 1.0 / 3],
         "poisson_lam": [40.0, 3.5]}

# Seeds 0, 5489 and 2**64 - 1.
EXPECTED = {
    'random': ['668542054e2b3b2a581ad73b57bf4245', '1b08a16296e54867c86ff5b7aae5f416', '34be7bcfb01e0ca995bee53ea95bc6eb'],
    'uniform': ['799c3b4a6ffc7eceafb36f785af5451d', '5c011043313d6da3cca49143993f2f7e', '8d9d6a9a30b8456c7cde376cde06c86a'],
    'standard_normal': ['a309321bf35f8b5fe17e1d665c12916d', '31a105619eac0034b5017c36b469fbff', '203e85ec67d2d265653f6939ad00bedb'],
    'normal': ['c24ce7c638da5a9b0099113837566f3c', '1a14c96ab6aae81d3ef059e954d8b739', '5dad9ae6aedb11627c2416bf30f59f14'],
    'standard_exponential': ['fb3a23f4998f7d5a3da5425585b43ea1', '71c50becee3d1ed64da4f328a367e7fd', '2280125c1236cc8c035587b178fddad2'],
    'exponential': ['69a3d252b729f027dee9a5a83360f69d', 'b7d938ee029bbea42dea93e7fabf351b', '2ece2ab37c3e47b97eb1be32fc3cb5aa'],
    'poisson': ['14814118b956bff01db764e43bbdfeaf', '1dd015df9d25b4b477ee116926ea5c60', 'ef491394a7106762b07d4771d2d012cf'],
    'rayleigh': ['e67f4c49a8bbb5c410260da6ed93f2a6', '143468a3a6ba0ae76f31efea666e6e23', '68f891a0f062fbebdebbcd28905dd8f9'],
}


def calls(name, g):
    """The outputs of a fixed list of calls of method `name` on g, in order."""
    r = RECORDS[name]
    f = getattr(g, name)
    defaults = [p.default for p in r.parameters]
    others = [[OTHER[p.constraint][j] for p in r.parameters] for j in range(2)]
    yield np.array([f()])
    for params in [defaults] + others:
        yield np.array([f(*params)])
        for size in [1, 7, 1000, (3, 5)]:
            yield f(*params, size=size)
    if r.takes_dtype_and_out:
        yield f(1001, dtype=np.float32)
        yield np.array([f(dtype=np.float32)], np.float32)
        out = np.empty((2, 513))
        yield f(out=out)
    for k, p in enumerate(r.parameters):
        params = list(defaults)
        if r.finite_range:
            params[k] = np.linspace(-3.0, 0.5, 12).reshape(3, 4) if k == 0 else np.linspace(1.0, 9.0, 4)
        else:
            pool = np.array(OTHER[p.constraint] + [p.default])
            params[k] = pool[np.arange(12) % len(pool)].reshape(3, 4)
        yield f(*params)
        yield f(*params, size=(2, 3, 4))


def digest(name, seed):
    g = varnel_streams.default_rng(seed)
    h = hashlib.sha256()
    for x in calls(name, g):
        h.update(np.ascontiguousarray(x).tobytes())
    h.update(g.bit_generator.state_array.tobytes())
    return h.hexdigest()[:32]


@pytest.mark.parametrize("name", sorted(RECORDS))
def test_digest(name):
    got = [digest(name, seed) for seed in (0, 5489, 2**64 - 1)]
    assert got == EXPECTED.get(name), f"{name!r}: {got!r},"
