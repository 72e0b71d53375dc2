"""Throws thousands of malformed calls at every method of varnel.

Run as a program (by test_varnel_fuzz.py, in a subprocess, so that a crash
fails the test instead of the test run).  Every call must either return
well-formed arrays or raise one of the exceptions the module documents.
Prints the number of calls and exits 0, or names the first bad outcome and
exits 1."""

import math
import random
import sys

import numpy as np

import varnel

class Refusal(Exception):
    """Raised by the arguments below when the parser converts them."""


# The parser's own errors, NumPy's, the module's, and the arguments' own.
ALLOWED = (TypeError, ValueError, OverflowError, MemoryError, Refusal)


class BadIndex:
    def __index__(self):
        raise Refusal("no index")


class BadFloat:
    def __float__(self):
        raise Refusal("no float")


class Sub(np.ndarray):
    pass


def states(rng):
    good = varnel.init(rng.randrange(2**64))
    buf = bytearray(8 * 400 + 8)
    choices = [
        lambda: good,
        lambda: good.copy(),
        lambda: np.zeros(313, np.uint64),
        lambda: np.full(313, 2**64 - 1, np.uint64),
        lambda: np.zeros(rng.randrange(0, 700), np.uint64),
        lambda: np.zeros((313, 2), np.uint64),
        lambda: np.zeros((), np.uint64),
        lambda: np.zeros(313, rng.choice([np.int64, np.float64, np.uint32, np.bool_, object,
                                          np.complex128, ">u8", "V8", "M8[s]"])),
        lambda: good[::rng.choice([2, -1, 3])],
        lambda: good[rng.randrange(0, 5):],
        lambda: np.frombuffer(buf, np.uint64, 313, rng.randrange(0, 8)),
        lambda: np.frombuffer(bytes(8 * 313), np.uint64),
        lambda: np.broadcast_to(good[:1], (313,)),
        lambda: good.view(Sub),
        lambda: good.view(np.int64),
        lambda: good.reshape(1, 313),
        lambda: _with_counter(good.copy(), rng.randrange(2**64)),
        lambda: rng.choice([None, 0, 1.5, "mt", b"mt", [0] * 313, (313,), {}, object(),
                            np.uint64(5), BadIndex(), memoryview(bytes(2504))]),
    ]
    return rng.choice(choices)()


def _with_counter(mt, value):
    mt[312] = value
    return mt


LENGTHS = [0, 1, 2, 5, 311, 313, -1, -2**63, 2**63 - 1, 2**63, -2**64, 10**12, 1.5, math.nan,
           "3", None, True, np.int64(4), np.uint64(3), [3], BadIndex()]
MEANS = [math.nan, math.inf, -math.inf, 0.0, -0.0, 3.5, 11.999999999999998, 12.0, 40, 1e300,
         5e-324, -1, "x", None, 2**1100, np.float32(2), 1j, True, BadFloat()]
SEEDS = [0, -1, 2**64 + 5, 2**200, -2**70, 1.5, "5", None, np.uint64(5), True, [1], BadIndex()]


def call(rng):
    method = rng.choice(["init", "uniform", "normal", "poisson"])
    if method == "init":
        args = [rng.choice(SEEDS)]
    elif method == "poisson":
        args = [states(rng), rng.choice(MEANS), rng.choice(LENGTHS)]
    else:
        args = [states(rng), rng.choice(LENGTHS)]
    shape = rng.random()
    if shape < 0.1:
        args = args[:rng.randrange(len(args))]
    elif shape < 0.2:
        args.append(rng.choice(LENGTHS))
    kwargs = {"n": 3} if rng.random() < 0.05 else {}
    try:
        result = getattr(varnel, method)(*args, **kwargs)
    except ALLOWED:
        return None
    outputs = result if isinstance(result, tuple) else (result,)
    for out in outputs:
        if not isinstance(out, np.ndarray) or out.ndim != 1:
            return f"{method}{tuple(map(type, args))} returned {result!r}"
    return None


def main():
    rng = random.Random(int(sys.argv[1]) if len(sys.argv) > 1 else 0)
    count = int(sys.argv[2]) if len(sys.argv) > 2 else 4000
    for i in range(count):
        try:
            problem = call(rng)
        except Exception as e:  # an exception the module does not document
            problem = f"call {i} raised {type(e).__name__}: {e}"
        if problem:
            print(problem)
            return 1
    print(f"{count} calls")
    return 0


if __name__ == "__main__":
    sys.exit(main())
