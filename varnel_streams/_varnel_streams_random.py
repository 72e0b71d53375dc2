"""varnel_streams.random: default_rng on MT64, the namespace that Dask's Generator looks up in the module of its bit generator's type (pure Python over varnel_streams)."""

import numpy as np

__all__ = ["default_rng"]


def default_rng(seed=None):
    """default_rng(seed=None)

    A numpy.random.Generator on MT64(seed), taking what NumPy's default_rng
    takes: a Generator is returned as it is, a bit generator (an MT64) is
    wrapped, and None, an integer, a sequence of keys, a SeedSequence, an
    MT64SeedSequence or a state array seed a new MT64 as MT64(seed) does.
    Dask's Generator makes each chunk's generator with it."""
    if isinstance(seed, np.random.Generator):
        return seed
    if isinstance(seed, np.random.BitGenerator):
        return np.random.Generator(seed)
    import varnel_streams
    return np.random.Generator(varnel_streams.MT64(seed))
