"""Shared helpers of the Python tests: the core reached through ctypes,
states that make chosen draws, one-at-a-time models of the samplers, and a
second thread in the interpreter."""

import contextlib
import ctypes
import math
import threading

import numpy as np

import exact_reference as exact
import varnel

# The state array's layout, as varnel/state_array.h defines it: 312 words,
# then the counter in the first four bytes of element 312.
WORDS = 312
COUNTER_OFFSET = WORDS * 8
MASK64 = (1 << 64) - 1

# The core's functions, the samplers library's and the module's own samplers,
# all exported by the module's library.
core = ctypes.CDLL(varnel.__file__)
_u64p = ctypes.POINTER(ctypes.c_uint64)
_intp = ctypes.POINTER(ctypes.c_int)
_dblp = ctypes.POINTER(ctypes.c_double)
for _name, _res, _args in [
    ("init_genrand64", None, [ctypes.c_uint64, _u64p, _intp]),
    ("genrand64_int64", ctypes.c_uint64, [_u64p, _intp]),
    ("genrand64_real1", ctypes.c_double, [_u64p, _intp]),
    ("uniformn", None, [_u64p, _intp, _dblp, ctypes.c_long]),
    ("normaln", None, [_u64p, _intp, _dblp, _dblp, ctypes.c_long]),
    ("poisson", ctypes.c_double, [_u64p, _intp, ctypes.c_double]),
    ("poissonn", None, [_u64p, _intp, ctypes.c_double, _dblp, ctypes.c_long]),
    ("gammln", ctypes.c_double, [ctypes.c_double]),
    ("prngcore_normal_pairs", None, [_u64p, _intp, _dblp, _dblp, ctypes.c_long]),
    ("prngcore_poisson", ctypes.c_double, [_u64p, _intp, ctypes.c_double]),
    ("prngcore_poisson_fill", None, [_u64p, _intp, ctypes.c_double, _dblp, ctypes.c_long]),
    ("prngcore_lngamma", ctypes.c_double, [ctypes.c_double]),
]:
    getattr(core, _name).restype = _res
    getattr(core, _name).argtypes = _args


def words(mt):
    return mt.ctypes.data_as(_u64p)


def doubles(x):
    return x.ctypes.data_as(_dblp)


def counter_ptr(mt):
    return ctypes.cast(mt.ctypes.data + COUNTER_OFFSET, _intp)


def counter(mt):
    return counter_ptr(mt)[0]


def raw_draws(mt, n):
    """n 64-bit draws from the core, advancing mt in place."""
    return [core.genrand64_int64(words(mt), counter_ptr(mt)) for _ in range(n)]


def _undo_right(y, shift, mask):
    x = y
    for _ in range(64 // shift + 1):
        x = y ^ ((x >> shift) & mask)
    return x


def _undo_left(y, shift, mask):
    x = y
    for _ in range(64 // shift + 1):
        x = y ^ ((x << shift) & mask & MASK64)
    return x


def untemper(y):
    """The state word that the output tempering turns into y."""
    y = _undo_right(y, 43, MASK64)
    y = _undo_left(y, 37, 0xFFF7EEE000000000)
    y = _undo_left(y, 17, 0x71D67FFFEDA60000)
    return _undo_right(y, 29, 0x5555555555555555)


def state_drawing(draws):
    """A state array whose next draws are exactly `draws` (at most 312)."""
    mt = varnel.init(1)
    for k, d in enumerate(draws):
        mt[k] = untemper(d)
    mt[WORDS] = 0
    return mt


# Draws whose upper 53 bits make genrand64_real1 return exactly 0.0 and 1.0.
DRAW_ZERO = 0
DRAW_ONE = MASK64


def direct_poisson(uniforms, mu, n):
    """The direct method, one deviate at a time, from an iterator of uniforms."""
    g = exact.exp(-mu)
    out = []
    for _ in range(n):
        em, t = -1.0, 1.0
        while True:
            em += 1.0
            t *= next(uniforms)
            if not t > g:
                break
        out.append(em)
    return out


COF = (76.18009172947146, -86.50532032941678, 24.01409824083091,
       -1.231739572450155, 0.001208650973866179, -5.395239384953e-06)


def gammln(xx):
    x = y = xx
    tmp = x + 5.5
    tmp -= (x + 0.5) * exact.log(tmp)
    ser = 1.000000000190015
    for c in COF:
        y += 1.0
        ser += c / y
    return -tmp + exact.log(2.5066282746310007 * ser / x)


def rejection_poisson(uniforms, mu, n):
    """The rejection method for a finite mean of 12 or more."""
    sq = math.sqrt(2.0 * mu)
    alxm = exact.log(mu)
    g = mu * alxm - gammln(mu + 1.0)
    out = []
    for _ in range(n):
        while True:
            while True:
                y = exact.tan(3.141592653589793 * next(uniforms))
                em = sq * y + mu
                if not em < 0.0:
                    break
            em = float(math.floor(em))
            t = 0.9 * (1.0 + y * y) * exact.exp(em * alxm - gammln(em + 1.0) - g)
            if not next(uniforms) > t:
                break
        out.append(em)
    return out


class CountingIter:
    """Iterates over an array and counts what it hands out."""

    def __init__(self, values):
        self._it = iter(values.tolist())
        self.used = 0

    def __next__(self):
        self.used += 1
        return next(self._it)

    def __iter__(self):
        return self


def model_poisson(mt, mu, n, budget=200000):
    """Deviates of one poisson call by the model, and the draws they took,
    computed from uniforms drawn on a copy of mt."""
    u = CountingIter(varnel.uniform(mt.copy(), budget))
    model = direct_poisson if mu < 12.0 else rejection_poisson
    return np.array(model(u, mu, n)), u.used


def valid_mean(mu):
    """Whether varnel and varnel_streams take a Poisson mean: finite and not
    negative.  The C functions take any, with the results their header says."""
    return 0.0 <= mu < math.inf


def poisson_of(mt, mu, n):
    """varnel.poisson(mt, mu, n) for a mean it takes, else the C fill behind
    it, which draws the same way for any mean."""
    if valid_mean(mu):
        return varnel.poisson(mt, mu, n)
    out = np.empty(n)
    core.poissonn(words(mt), counter_ptr(mt), mu, doubles(out), n)
    return out


@contextlib.contextmanager
def another_thread():
    """A second thread in the interpreter, waiting: long calls then let go of
    the interpreter lock and fill through their private chunks."""
    done = threading.Event()
    waiter = threading.Thread(target=done.wait)
    waiter.start()
    try:
        yield
    finally:
        done.set()
        waiter.join()
