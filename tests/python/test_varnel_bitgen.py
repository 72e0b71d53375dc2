"""MT64, the bit generator for numpy.random.Generator on varnel state
arrays: its draws against the core's, its seeding, state, copies, jumps and
ctypes interface, and its lock's exclusion with varnel's calls."""

import copy
import ctypes
import gc
import math
import os
import pickle
import subprocess
import sys

import numpy as np
import pytest
from numpy.random import Generator, SeedSequence

import varnel
import varnel_streams as vs
from state_tools import WORDS, core, counter_ptr, words

MT64 = vs.MT64
core.genrand64_real2.restype = ctypes.c_double
core.genrand64_real2.argtypes = [ctypes.POINTER(ctypes.c_uint64), ctypes.POINTER(ctypes.c_int)]


def real2(raw):
    return (np.asarray(raw, np.uint64) >> np.uint64(11)).astype(np.float64) * 2.0**-53


def first_draw(mt):
    return int(vs.random_raw(mt.copy(), 1)[0])


def position(reference, draws):
    """Where the draws stand in the reference sequence, and that they follow
    one another there."""
    k = int(np.flatnonzero(reference == draws[0])[0])
    assert np.array_equal(reference[k:k + len(draws)], draws)
    return k


def test_random_is_genrand64_real2_of_the_core_draws():
    g = Generator(MT64(5489))
    ref = varnel.init(5489)
    expected = [core.genrand64_real2(words(ref), counter_ptr(ref)) for _ in range(1000)]
    assert g.random(1000).tolist() == expected
    assert MT64(5489).random_raw() == 14514284786278117030  # std::mt19937_64's first


@pytest.mark.parametrize("seed, state", [
    (5489, lambda: varnel.init(5489)), (0, lambda: varnel.init(0)), (1, lambda: varnel.init(1)),
    (2**63, lambda: varnel.init(2**63)), (2**64 - 1, lambda: varnel.init(2**64 - 1)),
    (np.int64(5), lambda: varnel.init(5)), (np.uint64(2**64 - 1), lambda: varnel.init(2**64 - 1)),
    (np.array([1, 2, 3]), lambda: vs.init_by_array([1, 2, 3])),
    ([1, 2, 3], lambda: vs.init_by_array([1, 2, 3])), ((9,), lambda: vs.init_by_array([9])),
    (SeedSequence(42), lambda: vs.init_by_array(SeedSequence(42).generate_state(312, np.uint64))),
])
def test_seeds_give_the_states_documented(seed, state):
    assert np.array_equal(MT64(seed).state_array, state())


def test_a_state_array_is_wrapped_and_fresh_entropy_comes_from_a_seed_sequence():
    mt = varnel.init(3)
    assert MT64(mt).state_array is mt
    fresh = MT64()
    assert isinstance(fresh.seed_seq, SeedSequence)
    again = vs.init_by_array(fresh.seed_seq.generate_state(312, np.uint64))
    assert np.array_equal(fresh.state_array, again)


TOO_WIDE = r"^varnel_streams: an integer seed of MT64 is from 0 to 2\*\*64 - 1, not {}; for more entropy"


@pytest.mark.parametrize("seed, error, match", [
    (1.5, TypeError, "MT64 takes"), ("5", TypeError, "MT64 takes"), (b"5", TypeError, "MT64 takes"),
    (np.array([1.5]), TypeError, "MT64 takes"), ([1, 1.0], TypeError, "^varnel_streams: key 1 must be an integer, not float$"),
    (2**64, ValueError, TOO_WIDE.format(2**64)), (2**200, ValueError, TOO_WIDE.format(2**200)),
    (-1, ValueError, TOO_WIDE.format(-1)), (np.int64(-1), ValueError, TOO_WIDE.format(-1)),
    ([3, -1], ValueError, r"^varnel_streams: key 1 must be an integer from 0 to 2\*\*64 - 1, not -1$"),
    ([2**64], ValueError, "key 0 must be an integer"),
    (np.array([1, 2], np.uint64), ValueError,
     r"^Varnel: the input array must have a size >=313 \(MT64 wraps an unsigned 64-bit array as a "
     r"state array; for keys, pass a list"),
    (np.zeros(313), TypeError, "MT64 takes"),
    (np.zeros(313, np.uint64), ValueError, "^Varnel: the state words are all zero")])
def test_bad_seeds_are_refused(seed, error, match):
    with pytest.raises(error, match=match):
        MT64(seed)


@pytest.mark.parametrize("method", [
    lambda g: g.integers(0, 2**63, 1000), lambda g: g.integers(0, 1000, 777),
    lambda g: g.standard_normal(1000), lambda g: g.choice(1000, 300, replace=False),
    lambda g: g.shuffle(np.arange(500)), lambda g: g.permutation(300),
    lambda g: g.random(5000), lambda g: g.gamma(2.0, size=500), lambda g: g.random(5000, np.float32),
    lambda g: g.integers(0, 7, 1001, dtype=np.uint32)])
def test_generator_methods_advance_the_array_by_the_draws_they_take(method):
    mt = varnel.init(11)
    reference = vs.random_raw(mt.copy(), 20000)
    bg = MT64(mt)
    method(Generator(bg))
    half = bg.state["has_uint32"]
    after = bg.random_raw(4)
    taken = position(reference, after)
    # The array alone carries the state: a second one advanced by as many
    # draws is the same array.
    other = varnel.init(11)
    vs.advance(other, taken + 4)
    assert np.array_equal(mt, other)
    assert half in (0, 1) and bg.state["has_uint32"] == half


def test_varnel_and_generator_calls_on_one_array_continue_one_sequence():
    mt = varnel.init(12)
    reference = vs.random_raw(mt.copy(), 5000)
    real1 = varnel.uniform(mt.copy(), 5000)
    g = Generator(MT64(mt))
    at = 0
    for k, n in enumerate([1, 7, 311, 312, 313, 5, 1000, 2]):
        if k % 4 == 0:
            assert np.array_equal(varnel.uniform(mt, n), real1[at:at + n])
        elif k % 4 == 1:
            assert np.array_equal(g.random(n), real2(reference[at:at + n]))
        elif k % 4 == 2:
            assert np.array_equal(vs.random_raw(mt, n), reference[at:at + n])
        else:
            assert np.array_equal(g.bit_generator.random_raw(n), reference[at:at + n])
        at += n
    vs.advance(mt, 3)
    assert g.bit_generator.random_raw() == reference[at + 3]


def test_next_uint32_gives_both_halves_of_a_draw_low_half_first():
    bg = MT64(5489)
    c = bg.ctypes
    draw = 14514284786278117030
    with bg.lock:
        assert c.next_uint32(c.state_address) == draw & 0xFFFFFFFF
        assert bg.state["has_uint32"] == 1 and bg.state["uinteger"] == draw >> 32
        assert c.next_uint32(c.state_address) == draw >> 32
    assert bg.state["has_uint32"] == 0
    # The pending half survives a copy and is dropped by an advance.
    with bg.lock:
        c.next_uint32(c.state_address)
    assert copy.copy(bg).state["has_uint32"] == 1
    assert bg.advance(0).state["has_uint32"] == 0


def test_state_round_trips_and_writes_into_the_array():
    mt = varnel.init(13)
    bg = MT64(mt)
    Generator(bg).integers(0, 5, 3, dtype=np.uint32)
    saved = bg.state
    assert saved["bit_generator"] == "MT64" and saved["state"]["mt"].shape == (312,)
    first = bg.random_raw(500)
    bg.state = saved
    assert np.array_equal(bg.random_raw(500), first)
    other = MT64(0)
    other.state = saved
    assert np.array_equal(other.random_raw(500), first)
    assert int(other.state_array[WORDS]) == int(mt[WORDS])


def test_help_names_every_item_of_the_state():
    state = MT64(1).state
    keys = [*state, *state["state"]]
    assert len(keys) == 8
    for key in keys:
        assert f"'{key}'" in MT64.state.__doc__, key


def malformed(change):
    state = MT64(5).state
    change(state)
    return state


@pytest.mark.parametrize("state", [None, [], {"1"}, "MT64"])
def test_a_state_that_is_no_dict_is_a_type_error(state):
    bg = MT64(9)
    with pytest.raises(TypeError, match="must be a dict"):
        bg.state = state


@pytest.mark.parametrize("state, match", [
    (malformed(lambda s: s.update(extra=1)), "has no item 'extra'"),
    (malformed(lambda s: s["state"].update(pos=0)), "has no item 'pos'"),
    (malformed(lambda s: s["state"].update(mt=bytes(312 * 8))), "312 integers"),
    (malformed(lambda s: s["state"].update(mt=s["state"]["mt"].reshape(156, 2))), "312 integers"),
    (malformed(lambda s: s["state"].update(mt=np.zeros(312, np.uint64))), "all zero"),
    (malformed(lambda s: s.update(spawn_depth=32)), "'spawn_depth'"),
    (malformed(lambda s: s.update(n_children_spawned=-1)), "'n_children_spawned'"),
    (malformed(lambda s: s.update(bit_generator="PCG64")), "'bit_generator': 'MT64'"),
    (malformed(lambda s: s.pop("state")), "has 'state'"),
    (malformed(lambda s: s["state"].pop("mt")), "312 integers"),
    (malformed(lambda s: s["state"].update(mt=s["state"]["mt"][:311])), "312 integers"),
    (malformed(lambda s: s["state"].update(mt=s["state"]["mt"].astype(float))), "312 integers"),
    (malformed(lambda s: s["state"].update(mt=[-1] * 312)), "312 integers"),
    (malformed(lambda s: s["state"].update(mti=-1)), "'mti'"),
    (malformed(lambda s: s["state"].update(mti=2**31)), "'mti'"),
    (malformed(lambda s: s["state"].update(mti=1.0)), "'mti'"),
    (malformed(lambda s: s.update(has_uint32=2)), "'has_uint32'"),
    (malformed(lambda s: s.pop("uinteger")), "'uinteger'"),
    (malformed(lambda s: s.update(uinteger=2**32)), "'uinteger'")])
def test_a_malformed_state_is_refused_and_changes_nothing(state, match):
    bg = MT64(9)
    before, array = bg.state, bg.state_array.copy()
    with pytest.raises(ValueError, match=match):
        bg.state = state
    assert np.array_equal(bg.state_array, array) and bg.state["has_uint32"] == before["has_uint32"]


# A shallow copy of a Generator shares its bit generator, in NumPy 2 as for
# NumPy's own; a copy of the bit generator is a generator of its own.
@pytest.mark.parametrize("duplicate, of_generators", [
    (copy.copy, False), (copy.deepcopy, True), (lambda o: pickle.loads(pickle.dumps(o)), True)])
def test_copies_and_pickles_resume_exactly_on_arrays_of_their_own(duplicate, of_generators):
    mt = varnel.init(14)
    g = Generator(MT64(mt))
    g.integers(0, 9, 5, dtype=np.uint32)
    bg = duplicate(g.bit_generator)
    assert bg.state_array is not mt and bg.state["has_uint32"] == 1
    assert np.array_equal(bg.random_raw(400), g.bit_generator.random_raw(400))
    if of_generators:
        twin = duplicate(g)
        assert twin.bit_generator.state_array is not mt
        assert np.array_equal(twin.integers(0, 9, 3, dtype=np.uint32),
                              g.integers(0, 9, 3, dtype=np.uint32))
        assert np.array_equal(twin.random(700), g.random(700))
        assert np.array_equal(twin.integers(0, 2**40, 50), g.integers(0, 2**40, 50))


def test_jumped_and_spawn_land_where_advances_and_jumps_say():
    mt = varnel.init(15)
    varnel.uniform(mt, 100)
    bg = MT64(mt)
    before = mt.copy()
    assert np.array_equal(bg.jumped().state_array, vs.jumped(mt))
    assert np.array_equal(bg.jumped(2).state_array, vs.jumped(vs.jumped(mt)))
    assert np.array_equal(bg.jumped(0).state_array, mt)
    # The first spawn's children are those the first varnel_streams.spawn of
    # the array would give; later calls, either way, continue the count.
    children = bg.spawn(3)
    for child, expected in zip(children, vs.spawn(before.copy(), 3)):
        assert isinstance(child, MT64) and np.array_equal(child.state_array[:WORDS], expected[:WORDS])
    assert np.array_equal(mt[:WORDS], before[:WORDS]) and bg.state["n_children_spawned"] == 3
    kids = Generator(bg).spawn(2)
    later = vs.spawn(before.copy(), 5)
    assert np.array_equal(kids[1].bit_generator.state_array[:WORDS], later[4][:WORDS])
    assert first_draw(vs.spawn(mt, 1)[0]) == first_draw(vs.spawn(before.copy(), 6)[5])
    assert kids[0].bit_generator.state["spawn_depth"] == 1 and bg.state["spawn_depth"] == 0
    with pytest.raises(ValueError, match="must not be negative"):
        bg.jumped(-1)
    ahead = varnel.init(15)
    vs.advance(ahead, 2**40 + 100)
    assert np.array_equal(MT64(varnel.init(15)).advance(100).advance(2**40).state_array, ahead)


def test_ctypes_draws_under_the_lock_are_the_arrays_next():
    mt = varnel.init(16)
    reference = vs.random_raw(mt.copy(), 2000)
    bg = MT64(mt)
    c = bg.ctypes
    with bg.lock:
        got = [c.next_uint64(c.state_address) for _ in range(700)]
        # The holding thread's calls on the array draw on the held state.
        assert np.array_equal(vs.random_raw(mt, 10), reference[700:710])
        d = c.next_double(c.state_address)
    assert got == reference[:700].tolist() and d == real2(reference[710:711])[0]
    assert np.array_equal(vs.random_raw(mt, 5), reference[711:716])


def test_the_lock_is_reentrant_and_refuses_what_would_hang():
    mt = varnel.init(17)
    one, two = MT64(mt), MT64(mt)
    with one.lock:
        with one.lock:
            assert one.lock.locked()
        with pytest.raises(RuntimeError, match="another MT64"):
            two.lock.acquire()
        Generator(one).random(10)
    assert not one.lock.locked()
    with pytest.raises(RuntimeError, match="un-acquired"):
        one.lock.release()
    assert one.lock.acquire(False) is True and one.lock.acquire(timeout=0.5) is True
    one.lock.release()
    one.lock.release()
    for kwargs, error in [({"blocking": False, "timeout": 1.0}, ValueError),
                          ({"timeout": -2.0}, ValueError), ({"timeout": math.nan}, ValueError)]:
        with pytest.raises(error):
            one.lock.acquire(**kwargs)
    assert not one.lock.locked()


def test_an_uninitialised_mt64_is_refused():
    bare = MT64.__new__(MT64)
    with pytest.raises(TypeError, match="not been initialised"):
        bare.random_raw()
    bg = MT64(1)
    np.random.BitGenerator.__init__(bg)
    with pytest.raises(TypeError, match="not been initialised"):
        bg.state


MIXED = r"""
import sys, threading
import numpy as np
import varnel, varnel_streams as vs
from numpy.random import Generator

seed = int(sys.argv[1])
mt = varnel.init(seed)
start = mt.copy()
bgs = [vs.MT64(mt), vs.MT64(mt)]
gens = [Generator(b) for b in bgs]
done = []

def job(k):
    rng = np.random.default_rng(k)
    for i in range(40):
        n = int(rng.choice([1, 5, 300, 5000, 30000]))
        kind = (k + i) % 5
        if kind == 0:
            done.append(("raw", vs.random_raw(mt, n)))
        elif kind == 1:
            done.append(("real2", gens[k % 2].random(n)))
        elif kind == 2:
            done.append(("real1", varnel.uniform(mt, n)))
        elif kind == 3:
            done.append(("raw", gens[k % 2].bit_generator.random_raw(n)))
        else:
            out = np.empty(n, np.uint64)
            with bgs[k % 2].lock:
                c = bgs[k % 2].ctypes
                first = c.next_uint64(c.state_address)
                vs.random_raw_into(mt, out[1:])
            out[0] = first
            done.append(("raw", out))

threads = [threading.Thread(target=job, args=(k,)) for k in range(6)]
for t in threads:
    t.start()
for t in threads:
    t.join()
total = sum(len(r) for _, r in done)
raw = vs.random_raw(start.copy(), total)
forms = {"raw": raw, "real2": (raw >> np.uint64(11)).astype(float) * 2.0**-53,
         "real1": varnel.uniform(start.copy(), total)}
spans = []
for kind, r in done:
    k = int(np.flatnonzero(forms[kind] == r[0])[0])
    assert np.array_equal(forms[kind][k:k + len(r)], r), kind
    spans.append((k, len(r)))
at = 0
for k, n in sorted(spans):
    assert k == at, (k, at)
    at += n
vs.advance(start, total)
assert np.array_equal(start, mt)
print("ok")
"""


@pytest.mark.parametrize("seed", [1, 2, 3])
def test_threads_mixing_generators_and_varnel_on_one_array_draw_the_serial_sequence(seed):
    env = dict(os.environ, PYTHONPATH=os.pathsep.join(sys.path))
    result = subprocess.run([sys.executable, "-c", MIXED, str(seed)], capture_output=True,
                            text=True, timeout=240, env=env)
    assert result.returncode == 0 and result.stdout == "ok\n", result.stderr[-3000:]


def test_pickles_keep_the_seed_sequence_and_the_spawn_place():
    bg = MT64(SeedSequence(100))
    bg.seed_seq.spawn(10)
    bg.spawn(3)
    bg.random_raw(7)
    again = pickle.loads(pickle.dumps(bg))
    assert again.seed_seq.state == bg.seed_seq.state and again.seed_seq.n_children_spawned == 10
    assert again.state["n_children_spawned"] == 3
    assert again.spawn(1)[0].random_raw() == bg.spawn(1)[0].random_raw()
    assert again.random_raw() == bg.random_raw()


def interface_of(bg, kind):
    if kind == "cffi":
        pytest.importorskip("cffi", reason="cffi is not installed")
    return getattr(bg, kind)


@pytest.mark.parametrize("kind", ["ctypes", "cffi"])
def test_interfaces_are_numpys_kind_and_the_same_object_each_time(kind):
    from numpy.random._common import interface
    bg = MT64(5489)
    c = interface_of(bg, kind)
    assert isinstance(c, interface) and type(c) is type(getattr(np.random.PCG64(1), kind))
    assert getattr(bg, kind) is c
    bg.__init__(7)
    assert getattr(bg, kind) is c
    if kind == "cffi":
        assert bg.ctypes is not c


# Each reseeding of an MT64 with interfaces taken: its new seed and the
# stream it then gives.
RESEEDS = [
    (lambda: 2, lambda: varnel.init(2)),
    (lambda: varnel.init(2**64 - 1), lambda: varnel.init(2**64 - 1)),
    (lambda: SeedSequence(8),
     lambda: vs.init_by_array(SeedSequence(8).generate_state(312, np.uint64))),
]


@pytest.mark.parametrize("kind", ["ctypes", "cffi"])
@pytest.mark.parametrize("seed, state", RESEEDS, ids=["int", "state array", "SeedSequence"])
def test_interfaces_taken_earlier_follow_a_new_init(kind, seed, state):
    bg = MT64(1)
    c = interface_of(bg, kind)
    address = c.state_address
    assert c.next_uint64(c.state) == first_draw(varnel.init(1))
    c.next_uint32(c.state)  # a pending half, which a new state drops
    bg.__init__(seed())
    gc.collect()
    reference = vs.random_raw(state(), 1000)
    assert c.state_address == address and bg.state["has_uint32"] == 0
    got = [c.next_uint64(c.state) for _ in range(700)]
    assert got == reference[:700].tolist()
    assert c.next_double(c.state) == real2(reference[700:701])[0]
    draw = int(reference[701])
    assert [c.next_uint32(c.state), c.next_uint32(c.state)] == [draw & 0xFFFFFFFF, draw >> 32]
    # The new lock's hold takes those draws over, as for any draws without it.
    assert np.array_equal(bg.random_raw(5), reference[702:707])
    with bg.lock:
        assert c.next_uint64(c.state) == reference[707]


# After __init__ again the old state arrays and locks are gone from every
# other reference, their memory reused; a thread draws through the first
# interface meanwhile, outside the interpreter lock, and NumPy's own
# __init__ leaves a null state: every draw must touch live memory.
FOLLOW = r"""
import gc, sys, threading
import numpy as np
import varnel, varnel_streams as vs

kind = sys.argv[1]
bg = vs.MT64(1)
c = getattr(bg, kind)
stop = threading.Event()
def draw():
    while not stop.is_set():
        c.next_uint64(c.state)
        c.next_double(c.state)
t = threading.Thread(target=draw)
t.start()
for seed in range(2, 300):
    bg.__init__(varnel.init(seed) if seed % 2 else seed)
    if seed % 50 == 0:
        gc.collect()
        junk = [bytearray(8192) for _ in range(200)]
stop.set()
t.join()
bg.__init__(12345)
gc.collect()
junk = [bytearray(8192) for _ in range(2000)]
assert [c.next_uint64(c.state) for _ in range(400)] == vs.random_raw(varnel.init(12345), 400).tolist()
np.random.BitGenerator.__init__(bg)
gc.collect()
junk = [bytearray(8192) for _ in range(2000)]
assert c.next_uint64(c.state) == 0 and c.next_double(c.state) == 0.0 and c.next_uint32(c.state) == 0
bg.__init__(5)
assert c.next_uint64(c.state) == vs.random_raw(varnel.init(5), 1)[0]
print("ok")
"""


@pytest.mark.parametrize("kind", ["ctypes", "cffi"])
def test_interfaces_after_a_new_init_never_touch_freed_memory(kind):
    interface_of(MT64(1), kind)
    env = dict(os.environ, PYTHONPATH=os.pathsep.join(sys.path))
    result = subprocess.run([sys.executable, "-c", FOLLOW, kind], capture_output=True, text=True,
                            timeout=240, env=env)
    assert result.returncode == 0 and result.stdout == "ok\n", result.stderr[-3000:]


def test_an_mt64_with_interfaces_is_collected_with_its_locks():
    pytest.importorskip("cffi", reason="cffi is not installed")
    mt = varnel.init(3)
    before = sys.getrefcount(mt)
    bg = MT64(mt)
    bg.ctypes, bg.cffi
    bg.__init__(mt)
    f = bg.ctypes.next_double
    del bg
    gc.collect()
    assert sys.getrefcount(mt) > before
    del f
    gc.collect()
    assert sys.getrefcount(mt) == before


class SubMT64(MT64):
    pass


class SlottedMT64(MT64):
    __slots__ = ()


@pytest.mark.parametrize("cls", [SubMT64, SlottedMT64])
@pytest.mark.parametrize("seed", [SeedSequence(21), varnel.init(21), 21],
                         ids=["SeedSequence", "state array", "int"])
@pytest.mark.parametrize("duplicate", [
    copy.copy, copy.deepcopy, lambda o: pickle.loads(pickle.dumps(o)),
    lambda o: pickle.loads(pickle.dumps(o, protocol=2))],
    ids=["copy", "deepcopy", "pickle", "pickle 2"])
def test_copies_and_pickles_of_a_subclass_keep_its_class(cls, seed, duplicate):
    bg = cls(seed)
    bg.random_raw(5)
    Generator(bg).integers(0, 9, 1, dtype=np.uint32)  # a pending half
    twin = duplicate(bg)
    assert type(twin) is cls and twin.state_array is not bg.state_array
    assert type(twin.seed_seq) is type(bg.seed_seq)
    if isinstance(bg.seed_seq, SeedSequence):
        assert twin.seed_seq.state == bg.seed_seq.state
    assert twin.state["has_uint32"] == 1
    assert np.array_equal(twin.random_raw(400), bg.random_raw(400))
    g = duplicate(Generator(bg))
    assert type(g.bit_generator) is cls
    if g.bit_generator is not bg:  # a shallow copy shares it, in NumPy 2
        assert np.array_equal(g.random(50), Generator(bg).random(50))


class As040:
    """Pickles as 0.4.0 pickled an MT64: the class, the seed sequence or 0,
    then the state."""

    def __init__(self, args, state):
        self.args, self.state = args, state

    def __reduce__(self):
        return MT64, self.args, self.state


@pytest.mark.parametrize("args", [(SeedSequence(30),), (0,)])
def test_pickles_of_040_still_load(args):
    bg = MT64(args[0] if args[0] else varnel.init(30))
    bg.random_raw(3)
    again = pickle.loads(pickle.dumps(As040(args, bg.state)))
    assert type(again) is MT64 and again.random_raw(10).tolist() == bg.random_raw(10).tolist()
