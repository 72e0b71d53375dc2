"""varnel_streams: seeding from keys, jumps, advances and raw draws on
varnel's state arrays, each against what plain draws give."""

import ctypes
import os
import subprocess
import sys

import numpy as np
import pytest

import varnel
import varnel_streams as vs
from state_tools import WORDS, core, counter, counter_ptr, raw_draws, words


def test_init_by_array_gives_the_published_sequence():
    mt = vs.init_by_array([0x12345, 0x23456, 0x34567, 0x45678])
    assert mt.shape == (313,) and int(mt[WORDS]) == 312
    assert vs.random_raw(mt, 5).tolist() == [7266447313870364031, 4946485549665804864,
                                             16945909448695747420, 16394063075524226720,
                                             4873882236456199058]
    assert np.array_equal(vs.init_by_array(np.arange(1, 4, dtype=np.uint64)),
                          vs.init_by_array([1, 2, 3]))


@pytest.mark.parametrize("keys, error", [
    ([-1], ValueError), ([2**64], ValueError), ([1.5], TypeError), (5, TypeError),
    # Sequences and collections that are no list of keys.
    (b"\x05", TypeError), (bytearray(b"\x05"), TypeError), ("5", TypeError),
    ({1: 2}, TypeError), ({1, 2}, TypeError), (frozenset([1]), TypeError), (1.0, TypeError),
    (np.float64(3.0), TypeError), (np.array([1.0, 2.0]), TypeError), (memoryview(b"\x05"), TypeError),
    ([np.float64(1.0)], TypeError), ([b"\x05"], TypeError), (None, TypeError)])
def test_init_by_array_refuses_what_is_no_64_bit_key(keys, error):
    with pytest.raises(error):
        vs.init_by_array(keys)


def test_a_key_out_of_range_is_named():
    with pytest.raises(ValueError, match=r"^varnel_streams: key 2 must be an integer from 0 to "
                                         r"2\*\*64 - 1, not -5$"):
        vs.init_by_array([1, 2, -5])


def test_init_by_array_takes_sequences_and_integer_arrays_alike():
    want = vs.init_by_array([1, 2, 3])
    for keys in [(1, 2, 3), range(1, 4), np.array([1, 2, 3], np.int64),
                 np.array([1, 2, 3], np.uint8), [np.uint64(1), np.int32(2), True + 2]]:
        assert np.array_equal(vs.init_by_array(keys), want), keys


def test_init_by_array_survives_keys_that_change_their_sequence():
    keys = []

    class Shrinking:
        def __index__(self):
            del keys[:]
            return 1

    keys[:] = [Shrinking()] + [7] * 1000
    expected = vs.init_by_array([1] + [7] * 1000)
    assert np.array_equal(vs.init_by_array(keys), expected)


def test_random_raw_are_the_core_draws_and_move_the_state_as_uniform_does():
    mt, ref, other = varnel.init(8), varnel.init(8), varnel.init(8)
    raw = vs.random_raw(mt, 1000)
    assert raw.dtype == np.uint64
    assert raw.tolist() == raw_draws(ref, 1000)
    varnel.uniform(other, 1000)
    assert np.array_equal(mt, other)


@pytest.mark.parametrize("n", [0, 1, 311, 312, 313, 5000, 2**16 + 7, 2**21 + 3])
def test_advance_leaves_the_state_of_n_draws(n):
    for counter in (0, 100, 312, 313):
        mt = varnel.init(5)
        varnel.uniform(mt, WORDS + 1)
        mt[WORDS] = counter
        ref = mt.copy()
        vs.advance(mt, n)
        varnel.uniform(ref, n)
        assert np.array_equal(mt, ref), counter


def test_advances_compose_for_any_64_bit_count():
    for a, b in [(2**40 + 7, 2**63 + 12345), (2**64 - 1 - 2**50, 2**50), (3, 2**62)]:
        one, two = varnel.init(9), varnel.init(9)
        vs.advance(one, a)
        vs.advance(one, b)
        # The same total, split otherwise.
        first = min(a + b, 2**63)
        vs.advance(two, first)
        vs.advance(two, a + b - first)
        assert np.array_equal(one, two)


def test_jumps_and_spawned_streams_start_where_the_jumps_say():
    root = varnel.init(2026)
    varnel.uniform(root, 1000)
    before = root.copy()
    children = vs.spawn(root, 3)
    assert np.array_equal(root[:WORDS], before[:WORDS]) and counter(root) == counter(before)
    step = vs.jumped(root)
    for child in children:
        assert same_state(child, step)
        step = vs.jumped(step)
    assert not np.array_equal(children[0], root)
    assert vs.spawn(root, 0) == []


@pytest.mark.parametrize("call", [lambda bad: vs.jumped(bad), lambda bad: vs.spawn(bad, 2),
                                  lambda bad: vs.advance(bad, 5), lambda bad: vs.random_raw(bad, 5)])
def test_bad_state_arrays_are_refused_with_varnels_messages(call):
    with pytest.raises(ValueError, match="^Varnel: the input array must have a size >=313$"):
        call(np.zeros(10, np.uint64))
    with pytest.raises(ValueError, match="^Varnel: the input must be a NumPy array$"):
        call([0] * 313)


class BrokenGenerator:
    @property
    def bit_generator(self):
        raise RuntimeError("no bit generator here")


NOT_ARRAY = "Varnel: the input must be a NumPy array"
# What callers pass for a state array, and the hint varnel_streams adds.
NOT_STATE_ARRAYS = {
    "Generator(MT64)": (lambda: np.random.Generator(vs.MT64(1)),
                        "; pass this Generator's .bit_generator.state_array"),
    "MT64": (lambda: vs.MT64(1), "; pass this MT64's .state_array"),
    "Generator(PCG64)": (lambda: np.random.default_rng(1),
                         "; this Generator draws from a PCG64, not from an MT64 stream, and has no "
                         "state array"),
    "PCG64": (lambda: np.random.PCG64(1), "; this PCG64 is not an MT64 stream and has no state array"),
    "a list": (lambda: [0] * 313, ""),
    "a failing property": (BrokenGenerator, ""),
}
STREAM_CALLS = {
    "random_raw": lambda o: vs.random_raw(o, 3),
    "spawn": lambda o: vs.spawn(o, 2),
    "advance": lambda o: vs.advance(o, 5),
    "uniform_into": lambda o: vs.uniform_into(o, np.empty(3)),
    "integers": lambda o: vs.integers(o, 10, size=3),
    "shuffle": lambda o: vs.shuffle(o, [1, 2, 3]),
}


def snapshot(given):
    """What a call must leave as it was: the state of the bit generator given."""
    bits = given.bit_generator if isinstance(given, np.random.Generator) else given
    if isinstance(bits, vs.MT64):
        return bits.state_array.tolist()
    return bits.state if isinstance(bits, np.random.BitGenerator) else None


@pytest.mark.parametrize("call", STREAM_CALLS.values(), ids=STREAM_CALLS.keys())
@pytest.mark.parametrize("make, hint", NOT_STATE_ARRAYS.values(), ids=NOT_STATE_ARRAYS.keys())
def test_a_generator_for_a_state_array_is_refused_with_a_hint(make, hint, call):
    given = make()
    before = snapshot(given)
    with pytest.raises(ValueError) as refused:
        call(given)
    assert str(refused.value) == NOT_ARRAY + hint
    assert snapshot(given) == before


VARNEL_CALLS = {
    "uniform": lambda o: varnel.uniform(o, 3),
    "normal": lambda o: varnel.normal(o, 3),
    "poisson": lambda o: varnel.poisson(o, 2.0, 3),
}


@pytest.mark.parametrize("call", VARNEL_CALLS.values(), ids=VARNEL_CALLS.keys())
@pytest.mark.parametrize("make", [make for make, _ in NOT_STATE_ARRAYS.values()],
                         ids=NOT_STATE_ARRAYS.keys())
def test_varnel_keeps_its_own_message_for_them(make, call):
    with pytest.raises(ValueError) as refused:
        call(make())
    assert str(refused.value) == NOT_ARRAY


def test_the_dask_example_without_dask_says_what_to_install_in_one_line():
    example = os.path.join(os.path.dirname(__file__), os.pardir, os.pardir, "varnel_streams",
                           "dask_monte_carlo.py")
    code = ("import runpy, sys\nsys.modules['dask'] = None\n"
            f"sys.argv = [{example!r}]\nrunpy.run_path(sys.argv[0], run_name='__main__')\n")
    env = dict(os.environ, PYTHONPATH=os.pathsep.join(sys.path))
    result = subprocess.run([sys.executable, "-c", code], capture_output=True, text=True, env=env,
                            timeout=120)
    assert result.returncode == 1
    assert result.stderr == ('dask_monte_carlo.py: needs dask.distributed (pip install '
                             '"dask[distributed]", or varnel\'s extra: pip install ".[dask]" in a '
                             'clone of varnel)\n')
    assert result.stdout == ""


def test_bad_counts_are_refused():
    mt = varnel.init(1)
    before = mt.copy()
    with pytest.raises(ValueError, match=r"^varnel_streams: n must be an integer from 0 to 2\*\*64 - 1, not -1$"):
        vs.advance(mt, -1)
    with pytest.raises(ValueError, match="k must not be negative"):
        vs.spawn(mt, -1)
    with pytest.raises(ValueError, match="negative dimensions"):
        vs.random_raw(mt, -1)
    assert np.array_equal(mt, before)


def test_varnel_keeps_its_four_functions():
    assert sorted(n for n in dir(varnel) if not n.startswith("_")) == ["init", "normal",
                                                                       "poisson", "uniform"]


def test_spawn_stops_at_ctrl_c_and_leaves_the_parent_as_it_was():
    # In a process of its own: SIGINT goes to its main thread, which spawns.
    script = r"""
import os, signal, threading, time
import numpy as np
import varnel, varnel_streams as vs
mt = varnel.init(3)
before = mt.copy()
threading.Timer(0.3, os.kill, (os.getpid(), signal.SIGINT)).start()
start = time.monotonic()
try:
    vs.spawn(mt, 10**7)
    print("finished")
except KeyboardInterrupt:
    print("interrupted", time.monotonic() - start < 5, np.array_equal(mt, before))
"""
    env = dict(os.environ, PYTHONPATH=os.path.dirname(varnel.__file__))
    result = subprocess.run([sys.executable, "-c", script], env=env, capture_output=True,
                            text=True, timeout=60)
    assert result.stdout.split() == ["interrupted", "True", "True"], result.stderr


def same_state(a, b):
    """The same words and counter: element 312's other half holds the place
    in the spawn tree."""
    return np.array_equal(a[:WORDS], b[:WORDS]) and counter(a) == counter(b)


def first_draws(states):
    return [int(vs.random_raw(s.copy(), 1)[0]) for s in states]


def test_spawn_never_hands_out_a_stream_twice_at_any_depth():
    root = varnel.init(2026)
    first = vs.spawn(root, 2)
    # The first call's children are one and two jumps ahead, as they always were.
    assert same_state(first[0], vs.jumped(root)) and same_state(first[1], vs.jumped(first[0]))
    second = vs.spawn(root, 2)
    assert same_state(second[0], vs.jumped(first[1]))
    nested = vs.spawn(first[0], 3) + vs.spawn(first[0], 1) + vs.spawn(second[1], 2)
    deeper = vs.spawn(nested[0], 2)
    tree = [root] + first + second + nested + deeper
    assert len(set(first_draws(tree))) == len(tree)
    # A child's children lie 2^155 apart from it, off every sibling: the
    # j-th is j * 2^(128 + 27) draws on.
    advance_pow2 = core.genrand64_advance_pow2
    advance_pow2.argtypes = [ctypes.c_uint64, ctypes.c_uint, ctypes.POINTER(ctypes.c_uint64),
                             ctypes.POINTER(ctypes.c_int)]
    for j, grandchild in enumerate(nested[:3], start=1):
        ref = first[0].copy()
        advance_pow2(j, 155, words(ref), counter_ptr(ref))
        assert same_state(grandchild, ref)


def test_spawn_counts_in_the_array_and_copies_carry_the_count():
    root = varnel.init(7)
    vs.spawn(root, 3)
    copy = root.copy()
    assert first_draws(vs.spawn(copy, 1)) == first_draws(vs.spawn(root, 1))
    assert first_draws(vs.spawn(root, 1)) != first_draws(vs.spawn(varnel.init(7), 1))
