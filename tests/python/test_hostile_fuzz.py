"""Every public function of varnel and varnel_streams, called by Hypothesis
with state arrays malformed in every way it finds and arguments of every
kind: each call returns or raises one of the documented exceptions, and a
call that raises leaves the state array's bytes as they were."""

import numpy as np
import pytest
from hypothesis import HealthCheck, given, settings
from hypothesis import strategies as st

import varnel
import varnel_streams as vs

ALLOWED = (TypeError, ValueError, OverflowError, MemoryError)


def mangle(base, how):
    """A state array made wrong one way, or left right."""
    if how == "valid":
        return base
    if how == "negative counter":
        base[312] = 0xFFFFFFFF
        return base
    if how == "short":
        return base[:312].copy()
    if how == "strided":
        return np.repeat(base, 2)[::2]
    if how == "read-only":
        base.flags.writeable = False
        return base
    if how == "swapped":
        return base.byteswap().view(base.dtype.newbyteorder())
    if how == "signed":
        return base.view(np.int64)
    if how == "2-d":
        return np.stack([base, base])
    if how == "unaligned":
        raw = np.zeros(313 * 8 + 1, np.uint8)
        view = raw[1:].view(np.uint64)
        view[:] = base
        return view
    if how == "float":
        return base.astype(np.float64)
    return {"list": base.tolist(), "none": None, "bytes": base.tobytes()}[how]


HOWS = ["valid", "negative counter", "short", "strided", "read-only", "swapped", "signed",
        "2-d", "unaligned", "float", "list", "none", "bytes"]
SIZES = st.one_of(st.integers(-3, 2000), st.sampled_from([2**62, 2**63 - 1, 2**63, 2**64,
                                                          -2**63]),
                  st.floats(allow_nan=True), st.none(), st.text(max_size=3))
MEANS = st.one_of(st.floats(), st.integers(-5, 10**6), st.none(), st.text(max_size=3))


def output(kind):
    """An output array for the fills, right or wrong one way."""
    dtype, n = kind
    if dtype == "strided":
        return np.zeros(2 * n)[::2]
    if dtype == "read-only":
        out = np.zeros(n)
        out.flags.writeable = False
        return out
    if dtype == "swapped":
        return np.zeros(n, np.dtype(np.float64).newbyteorder())
    if dtype == "unaligned":
        return np.zeros(n * 8 + 1, np.uint8)[1:].view(np.float64)
    if dtype == "2-d":
        return np.zeros((2, n))
    if dtype == "list":
        return [0.0] * n
    return np.zeros(n, dtype)


OUTPUTS = st.one_of(
    st.tuples(st.sampled_from(["float64", "uint64", "float32", "int64", "strided", "read-only",
                               "swapped", "unaligned", "2-d", "list"]),
              st.integers(0, 700)).map(output),
    st.none(), st.integers(-3, 3))

CALLS = {
    "uniform": (lambda mt, a, b: varnel.uniform(mt, a), SIZES, st.none()),
    "normal": (lambda mt, a, b: varnel.normal(mt, a), SIZES, st.none()),
    "poisson": (lambda mt, a, b: varnel.poisson(mt, b, a), SIZES, MEANS),
    "jumped": (lambda mt, a, b: vs.jumped(mt), st.none(), st.none()),
    "spawn": (lambda mt, a, b: vs.spawn(mt, a), st.one_of(st.integers(-3, 4), SIZES.filter(
        lambda v: not isinstance(v, int) or v < 0 or v > 2**62)), st.none()),
    "advance": (lambda mt, a, b: vs.advance(mt, a), SIZES, st.none()),
    "random_raw": (lambda mt, a, b: vs.random_raw(mt, a), SIZES, st.none()),
    "uniform_into": (lambda mt, a, b: vs.uniform_into(mt, a), OUTPUTS, st.none()),
    "normal_into": (lambda mt, a, b: vs.normal_into(mt, a, b), OUTPUTS, OUTPUTS),
    "poisson_into": (lambda mt, a, b: vs.poisson_into(mt, b, a), OUTPUTS, MEANS),
    "random_raw_into": (lambda mt, a, b: vs.random_raw_into(mt, a), OUTPUTS, st.none()),
    "exponential_into": (lambda mt, a, b: vs.exponential_into(mt, a, threads=b), OUTPUTS, SIZES),
    "uniform_into threads": (lambda mt, a, b: vs.uniform_into(mt, a, threads=b), OUTPUTS, SIZES),
    "integers": (lambda mt, a, b: vs.integers(mt, a, b), SIZES, SIZES),
    "shuffle": (lambda mt, a, b: vs.shuffle(mt, a), OUTPUTS, st.none()),
    # A list is a valid seed for MT64 (keys for init_by_array64), so sizes stay small enough
    # for NumPy to make the output.
    "MT64": (lambda mt, a, b: vs.MT64(mt).random_raw(a), st.one_of(st.integers(-3, 2000),
                                                                   st.none()), st.none()),
}


def snapshot(obj):
    return bytes(np.ascontiguousarray(obj).view(np.uint8)) if isinstance(obj, np.ndarray) else obj


@pytest.mark.parametrize("name", list(CALLS))
def test_every_failing_call_leaves_the_state_array_unchanged(name):
    call, first, second = CALLS[name]

    @settings(max_examples=150, deadline=None, database=None,
              suppress_health_check=list(HealthCheck))
    @given(how=st.sampled_from(HOWS), seed=st.integers(0, 2**64 - 1), a=first, b=second)
    def check(how, seed, a, b):
        mt = mangle(varnel.init(seed), how)
        before = snapshot(mt)
        try:
            call(mt, a, b)
        except ALLOWED as e:
            assert snapshot(mt) == before, (how, a, b, e)
            if isinstance(e, ValueError) and how != "valid":
                assert "Varnel" in str(e) or "varnel_streams" in str(e) or "negative" in str(e), e

    check()

