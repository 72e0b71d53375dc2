"""Models of the samplers' bounded integers, shuffles, samples and exponential
deviates, each written from its definition on raw 64-bit draws (an iterator
of Python ints), with Python's exact integers and MPFR's logarithm."""

import exact_reference as exact
import varnel_streams as vs
from state_tools import CountingIter

MASK64 = (1 << 64) - 1


def bounded(draws, span):
    """Uniform on [0, span]: the draw itself for span 2^64 - 1, else the high
    word of draw * (span + 1), drawn again while the low word is below
    2^64 mod (span + 1)."""
    if span == MASK64:
        return next(draws)
    r = span + 1
    m = next(draws) * r
    if m & MASK64 < r:
        t = (1 << 64) % r
        while m & MASK64 < t:
            m = next(draws) * r
    return m >> 64


def uniform(draws, low, high):
    """Uniform on [low, high], both included."""
    return low + bounded(draws, high - low)


def shuffled(draws, items):
    """Fisher-Yates from the back: i from n - 1 down to 1 changes place with bounded(i)."""
    x = list(items)
    for i in range(len(x) - 1, 0, -1):
        j = bounded(draws, i)
        x[i], x[j] = x[j], x[i]
    return x


def sample(draws, n, k):
    """k distinct of 0 .. n-1 by a partial forward Fisher-Yates on a virtual
    array, its changed places in a dict."""
    moved = {}
    out = []
    for i in range(k):
        j = i + bounded(draws, n - 1 - i)
        a_i, a_j = moved.get(i, i), moved.get(j, j)
        moved[i], moved[j] = a_j, a_i
        out.append(a_j)
    return out


def exponential(draws):
    """-log(u), correctly rounded, for u = (x >> 11) 2^-53 + 2^-53 in (0, 1];
    +0 for u = 1."""
    u = ((next(draws) >> 11) + 1) * 2.0**-53
    return 0.0 - exact.log(u)


def modelled(mt, model, budget=20000):
    """model(draws) on the draws that follow mt's state, and the state array
    after the draws it took; mt is left as it is."""
    draws = CountingIter(vs.random_raw(mt.copy(), budget))
    value = model(draws)
    after = mt.copy()
    vs.advance(after, draws.used)
    return value, after
