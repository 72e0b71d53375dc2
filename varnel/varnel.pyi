"""Type stub of varnel: the reentrant MT19937-64 generator on NumPy state
arrays.  Every function takes its arguments by position only."""

from typing import SupportsIndex, Tuple

import numpy as np
import numpy.typing as npt

# A generator: 313 (or more) unsigned 64-bit integers; elements 0 to 311 are
# the state vector and element 312 holds the counter.
StateArray = npt.NDArray[np.unsignedinteger]

__version__: str

def init(seed: SupportsIndex, /) -> npt.NDArray[np.uint64]:
    """mt = init(seed)

    Function used to initialise the state vector mt used by the pseudorandom number generator. """

def uniform(mt: StateArray, n: int, /) -> npt.NDArray[np.float64]:
    """x = uniform(mt,n)

    Generates n random numbers on [0,1]-real-interval"""

def normal(mt: StateArray, n: int, /) -> Tuple[npt.NDArray[np.float64], npt.NDArray[np.float64]]:
    """(x,y) = normal(mt,n)

    Generates two random series of size n Normally distributed with zero mean and variance one. """

def poisson(mt: StateArray, mu: float, n: int, /) -> npt.NDArray[np.float64]:
    """x = poisson(mt,mu,n)

    Generates a Poisson distribution of mean mu."""
