"""Digests of every table method's outputs for fixed seeds: sha256 of the
bytes of a few calls (one value, sizes, out=, float32, arrays of parameters)
and of the final state, recorded from the x86-64 build (whose values
test_generator_values.py finds the C functions'), so that no value can change
silently; a new row without its line here fails."""

import hashlib

import numpy as np
import pytest

import varnel_streams
from sampler_rows import defaults as row_defaults, other_sets, pool as row_pool

RECORDS = {r.name: r for r in varnel_streams._samplers}
OTHER = {"any": [-2.5, 1e3 / 3], "non_negative": [2.5, 0.0], "positive": [2.5, 1.0 / 3],
         "poisson_lam": [40.0, 3.5], "positive_or_nan": [2.5, 1.0 / 3],
         "count": [1000, 7], "probability": [0.75, 1.0 / 3], "open_probability": [0.75, 1.0 / 3],
         "positive_not_nan": [2.5, 1.0 / 3]}

# Seeds 0, 5489 and 2**64 - 1.
EXPECTED = {
    'random': ['668542054e2b3b2a581ad73b57bf4245', '1b08a16296e54867c86ff5b7aae5f416', '34be7bcfb01e0ca995bee53ea95bc6eb'],
    'uniform': ['799c3b4a6ffc7eceafb36f785af5451d', '5c011043313d6da3cca49143993f2f7e', '8d9d6a9a30b8456c7cde376cde06c86a'],
    'standard_normal': ['a309321bf35f8b5fe17e1d665c12916d', '31a105619eac0034b5017c36b469fbff', '203e85ec67d2d265653f6939ad00bedb'],
    'normal': ['c24ce7c638da5a9b0099113837566f3c', '1a14c96ab6aae81d3ef059e954d8b739', '5dad9ae6aedb11627c2416bf30f59f14'],
    'standard_exponential': ['fb3a23f4998f7d5a3da5425585b43ea1', '71c50becee3d1ed64da4f328a367e7fd', '2280125c1236cc8c035587b178fddad2'],
    'exponential': ['69a3d252b729f027dee9a5a83360f69d', 'b7d938ee029bbea42dea93e7fabf351b', '2ece2ab37c3e47b97eb1be32fc3cb5aa'],
    'poisson': ['5eb7cdc8241ca6f1bf98707c589f9b1b', 'd8953ba424a355555aefc5a45645de86', '0882a10624317eb110c384133782f065'],
    'rayleigh': ['e67f4c49a8bbb5c410260da6ed93f2a6', '143468a3a6ba0ae76f31efea666e6e23', '68f891a0f062fbebdebbcd28905dd8f9'],
    'standard_gamma': ['77fcdc6222b4672758e42204166965c5', '8ce0b36b086c497ea50d241dcf1aeb51', '372ac9ae2b6b9e99db3cd2f67e09d37f'],
    'gamma': ['70485e9a564af5769c499d4cc9366316', '850a051e6ca92a4f3841b92667c5b70d', '28fdf8a475fced4dc7e8a85d47aaf134'],
    'chisquare': ['d536ea4c08236f591ee71cde6934bdea', 'a9812467378d63ad1887e33df4d6501d', '7d69f08d6ce1b2464075d6abe99e97fc'],
    'standard_t': ['081902f5bf9d154ed3f3da178f877473', '399845e74797db29ec72b033a851ffcf', 'c504fba110b3b5eac6643b0c837a249d'],
    'beta': ['139d49c4e09a2768aed2bb4fded75a64', '8e0b8608c1ef46b727767e431e3883cb', 'b199fa635ada75b0ab69c6bcc8141946'],
    'f': ['caa1be0300de9a83bffbe221582b8656', 'c5ccf5d1752f998b64ad053f28892998', '3657c310f344a42030094b3c32bee000'],
    'lognormal': ['a1f7e99433214b0c941943b0aaa0a989', 'd7e23ad8216c092d3709339d0096c7e6', '238fdbcf13d4fd15c645a939cd47e5c3'],
    'laplace': ['3493c19b4fc7bc831b2cdee5fa722ef7', 'c8f0f5891ff0200374d20892c634866c', 'ea22dd7726ec2107ae9316f0367e565c'],
    'logistic': ['5c6587e89e45400d8e079f5537a32f8f', 'd410877e51e09cff0926d442440c203d', 'fad5da645dd3532baeeaf194e02c481c'],
    'gumbel': ['def43477cd0105074b9cd2d720d7b6e0', '423167e9ce8ae563f22a6670184e07d1', '327c2e7b570f1e573afe4f774aa52de8'],
    'weibull': ['98143cd01d1780b2a61ccc55c19767f8', '5777e499d3b2e5af3ba0c3af8e24f80b', '276703254567ad90279cc5571683cba0'],
    'power': ['e616522fe46cd2e8bef475b4a8117892', 'e752aff018382c39d0308489c0f64893', 'b5610e552ce0d107cd5d9fffa177cc16'],
    'standard_cauchy': ['b88a2c8a67f27e2a12421d1906d7e155', '6e4b407e0c468151126c355c34d63de5', '651436015687852b4411cc1680eb8f2c'],
    'triangular': ['2c880fa361b6dbe3e87325bae83eddd1', 'c148379a5b6d6fc23d634e119174f6fc', '9455bed5f58a5f604a0f9ad6f3a12229'],
    'pareto': ['cfcfc3deb3436519ee79dd1f30193e93', '005e5678315ec75a4708ed52bc7baad9', '42385113cab85d2cb30e7f32f73704dd'],
    'wald': ['acf6d4eea53283debd5c41c6294b2974', '7b746442b472c38b6a4a81a80803ea06', '55ec30cd241d05f0ec09786f484d8c61'],
    'vonmises': ['717cfb0db3eeb7bc1a962a7a0772f410', 'cfabfbdef6ba3bacfcd29646a70b9f49', 'd8f85695df3cd32e9e1ae2d8dae5d7e6'],
    'noncentral_chisquare': ['887212c3d9355a3b0c93471666ada22f', 'fcc3e18ef338bdd908b377034a3e08da', 'e1681516a3fa3e67ca3fbd9e8c028c5d'],
    'noncentral_f': ['250b956442b085ed1fe1e855edb5527c', '49557ed572de5cf7e4eb3668431f3faa', '9be382e74583db27c36a2b8d1fd110a2'],
    'hypergeometric': ['a7cada5c4f88e213f9b247e204494026', 'ae084751fa559f88a5ef7c4f03d630dd', '4fb849a813ee234b340c91fc2694a806'],
    'logseries': ['fd417bcaf66b4b9cab4d3be3225f8c76', '96abdc8e158f6bbc6b28c6c8af461585', '3b30fba64b4ac761f4419249c1574d92'],
    'zipf': ['effe06334d95b1d7b4abbf2e1bd63ff4', '142093da6c73957624cb2d4f9a798f82', '26503fff259e7649a7d7dee6d86fd75b'],
    'binomial': ['3f3df9bfcae51387f9731db3786810f5', '3bb4796ff798fd75cabd1f5ea5d33bc5', '486b9ce4190303a7bc4d9746b0130ed6'],
    'negative_binomial': ['b4c55c313a66899600ca8faa1310b893', '38773bd9e6804de89f9a5ef58a94a70f', '15d45ebca052a3432caf01984a4b3621'],
    'geometric': ['66d5b84f6368b381551302bc494e6257', 'ad5452ebcf64d6e307f4cb0add8a5fa2', '5affe9a7318019cfb7f71ff25ada361a'],
}


def calls(name, g):
    """The outputs of a fixed list of calls of method `name` on g, in order."""
    r = RECORDS[name]
    f = getattr(g, name)
    defaults = row_defaults(r)
    others = other_sets(r, OTHER)
    if all(p.default is not None for p in r.parameters):
        yield np.array([f()])
    for params in [defaults] + others:
        yield np.array([f(*params)])
        for size in [1, 7, 1000, (3, 5)]:
            yield f(*params, size=size)
    if r.takes_dtype_and_out:
        yield f(*defaults, 1001, dtype=np.float32)
        yield np.array([f(*defaults, dtype=np.float32)], np.float32)
        out = np.empty((2, 513))
        yield f(*defaults, out=out)
    for k, p in enumerate(r.parameters):
        params = list(defaults)
        if r.finite_range:
            params[k] = np.linspace(-3.0, 0.5, 12).reshape(3, 4) if k == 0 else np.linspace(1.0, 9.0, 4)
        else:
            pool = np.array(row_pool(r, k, OTHER) + [defaults[k]])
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
