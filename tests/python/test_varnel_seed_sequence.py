"""MT64SeedSequence, the seed sequence of an MT64 seeded by an integer or keys: its children are
the spawn tree's, on the state array's count, and it pickles, refuses and generates state; and
varnel_streams.random, the namespace Dask looks up."""

import pickle
import threading

import numpy as np
import pytest
from numpy.random import Generator, SeedSequence
from numpy.random.bit_generator import ISpawnableSeedSequence, SeedlessSeedSequence

import varnel
import varnel_streams
from varnel_streams import MT64, MT64SeedSequence

SEEDS = [7, 2**64 - 1, [1, 2, 3], np.array([5, 6], dtype=np.int16), []]


def same_stream(a, b):
    """Equal words, counter and place in the spawn tree."""
    return np.array_equal(a.state_array, b.state_array)


@pytest.mark.parametrize("seed", SEEDS, ids=repr)
def test_the_children_of_a_fresh_generators_seed_sequence_are_those_of_its_spawn(seed):
    bg = MT64(seed)
    assert isinstance(bg._seed_seq, MT64SeedSequence)
    assert isinstance(bg._seed_seq, ISpawnableSeedSequence)
    children = bg._seed_seq.spawn(3)
    assert [c.spawn_key for c in children] == [(1,), (2,), (3,)]
    made = [MT64(c) for c in children]
    assert all(same_stream(m, s) for m, s in zip(made, MT64(seed).spawn(3)))
    # Grandchildren, through the child's own sequence, the child's spawn or by name.
    grand = [MT64(c) for c in made[1]._seed_seq.spawn(2)]
    assert all(same_stream(g, s) for g, s in zip(grand, MT64(seed).spawn(2)[1].spawn(2)))
    assert same_stream(MT64(MT64SeedSequence(seed, (2, 2))), grand[1])
    assert same_stream(MT64(MT64SeedSequence(seed)), MT64(seed))


@pytest.mark.parametrize("seed", [7, [1, 2, 3]], ids=repr)
def test_the_sequence_counts_on_the_arrays_count_and_spawns_from_the_streams_start(seed):
    bg, twin = MT64(seed), MT64(seed)
    tree = twin.spawn(6)                      # the first six children at the start
    first = bg.spawn(2)                       # children 1 and 2
    bg.random_raw(10)
    from_seq = [MT64(c) for c in bg._seed_seq.spawn(2)]   # 3 and 4, from the start
    later = bg.spawn(2)                       # 5 and 6, from the state after 10 draws
    assert all(same_stream(a, b) for a, b in zip(first + from_seq, tree[:4]))
    advanced = [MT64(t.state_array.copy()) for t in tree[4:]]
    for a in advanced:
        a.advance(10)
    assert all(np.array_equal(a.state_array[:313], b.state_array[:313]) for a, b in zip(later, advanced))
    assert bg.state["n_children_spawned"] == bg._seed_seq.n_children_spawned == 6
    # Setting the state sets the count both ways count on.
    state = bg.state
    state["n_children_spawned"] = 2
    bg.state = state
    assert bg._seed_seq.spawn(1)[0].spawn_key == (3,)


def test_threads_spawning_both_ways_hand_out_each_child_once():
    bg = MT64(11)
    index = {t.state_array.tobytes()[:2496]: j + 1 for j, t in enumerate(MT64(11).spawn(240))}
    got, lock = [], threading.Lock()

    def work(i):
        for _ in range(40):
            children = [MT64(c) for c in bg._seed_seq.spawn(2)] if i % 2 else bg.spawn(1)
            with lock:
                got.extend(index[c.state_array.tobytes()[:2496]] for c in children)

    threads = [threading.Thread(target=work, args=(i,)) for i in range(4)]
    for t in threads:
        t.start()
    for t in threads:
        t.join()
    assert sorted(got) == list(range(1, 241))
    assert bg.state["n_children_spawned"] == 240


@pytest.mark.parametrize("seed", [7, [1, 2, 3]], ids=repr)
def test_a_pickled_or_copied_generator_keeps_its_sequence_and_count(seed):
    import copy
    bg = MT64(seed)
    bg._seed_seq.spawn(4)
    bg.random_raw(3)
    for again in (pickle.loads(pickle.dumps(bg)), copy.deepcopy(bg), copy.copy(bg)):
        assert repr(again._seed_seq) == repr(bg._seed_seq)
        assert again._seed_seq.n_children_spawned == 4
        assert again.random_raw() == MT64(bg.state_array.copy()).random_raw()
        assert same_stream(MT64(again._seed_seq.spawn(1)[0]), MT64(seed).spawn(5)[4])
    child = bg._seed_seq.spawn(1)[0]
    child.spawn(2)
    back = pickle.loads(pickle.dumps(child))
    assert repr(back) == repr(child) == \
        f"MT64SeedSequence(entropy={[1, 2, 3] if isinstance(seed, list) else seed}, spawn_key=(5,), " \
        "n_children_spawned=2)"
    assert same_stream(MT64(back), MT64(child))
    assert type(back) is varnel_streams.MT64SeedSequence


def test_other_seeds_keep_their_sequences():
    ss = SeedSequence(7)
    assert MT64(ss)._seed_seq is ss


UNSEEDED = {
    "state array": (lambda: MT64(varnel.init(7)), 0),
    "spawn": (lambda: MT64(7).spawn(2)[1], 1),
    "grandchild": (lambda: MT64(7).spawn(1)[0].spawn(3)[2], 2),
    "jumped": (lambda: MT64(7).jumped(), 0),
}


@pytest.mark.parametrize("make", list(UNSEEDED))
def test_a_generator_without_a_seed_has_a_node_of_the_tree_at_its_start(make):
    build, depth = UNSEEDED[make]
    bg = build()
    seq = bg._seed_seq
    assert isinstance(seq, MT64SeedSequence) and not isinstance(seq, SeedlessSeedSequence)
    assert seq.entropy is None and seq.spawn_key == ()
    assert bg.state["spawn_depth"] == depth
    assert repr(seq) == (f"MT64SeedSequence(entropy=None, a state array's at depth {depth}, "
                         "spawn_key=(), n_children_spawned=0)")
    # Its children are MT64.spawn's from the start, on the shared count, after draws too.
    bg.random_raw(5)
    kids = [MT64(c) for c in seq.spawn(2)]
    assert all(same_stream(k, s) for k, s in zip(kids, build().spawn(2)))
    assert bg.state["n_children_spawned"] == 2 and seq.n_children_spawned == 2
    assert kids[1]._seed_seq.spawn_key == (2,) and kids[1].state["spawn_depth"] == depth + 1
    assert same_stream(MT64(seq.spawn(1)[0].spawn(1)[0]), build().spawn(3)[2].spawn(1)[0])
    # generate_state encodes the start: the same for the same start, not for another.
    words = seq.generate_state(8)
    assert np.array_equal(build()._seed_seq.generate_state(8), words)
    assert not np.array_equal(MT64(varnel.init(8))._seed_seq.generate_state(8), words)
    # The node pickles with its start and count; the generator on its state array.
    back = pickle.loads(pickle.dumps(seq))
    assert repr(back) == repr(seq)
    assert same_stream(MT64(back.spawn(1)[0]), build().spawn(4)[3])
    assert seq.n_children_spawned == 3
    again = pickle.loads(pickle.dumps(bg))
    assert same_stream(again, bg) and again._seed_seq.entropy is None


@pytest.mark.parametrize("make, error, message", [
    (lambda: MT64SeedSequence(-1), ValueError, "varnel_streams: an integer seed of MT64 is from 0 to "
     "2**64 - 1, not -1; for more entropy pass a list of such integers as keys, or a "
     "numpy.random.SeedSequence"),
    (lambda: MT64SeedSequence([1, 2**64]), ValueError, "varnel_streams: key 1 must be an integer from "
     "0 to 2**64 - 1, not 18446744073709551616"),
    (lambda: MT64SeedSequence(7, (0,)), ValueError, "varnel_streams: a spawn_key is at most 31 indices "
     "from 1 to 2**27 - 1, not (0,)"),
    (lambda: MT64SeedSequence(7, (1,) * 32), ValueError, "varnel_streams: a spawn_key is at most 31 "
     "indices from 1 to 2**27 - 1, not " + repr((1,) * 32)),
    (lambda: MT64SeedSequence(7, (), -1), ValueError, "varnel_streams: n_children_spawned is from 0 to "
     "2**27 - 1, and 0 at depth 31, not -1"),
    (lambda: MT64SeedSequence(7).spawn(-1), ValueError, "varnel_streams: n_children must not be negative"),
    (lambda: MT64SeedSequence(7, (), 2**27 - 1).spawn(1), ValueError, "varnel_streams: this generator "
     "has spawned 134217727 children and can spawn 0 more"),
    (lambda: MT64SeedSequence(7, (1,) * 31).spawn(1), ValueError, "varnel_streams: a generator 31 "
     "levels deep in a spawn tree spawns no children"),
    (lambda: MT64SeedSequence(1.5), TypeError, None),
])
def test_refusals(make, error, message):
    with pytest.raises(error) as caught:
        make()
    if message is not None:
        assert str(caught.value) == message


def test_a_failed_spawn_takes_no_children():
    seq = MT64SeedSequence(7, (), 2**27 - 3)
    with pytest.raises(ValueError):
        seq.spawn(5)
    assert seq.n_children_spawned == 2**27 - 3
    assert [c.spawn_key for c in seq.spawn(2)] == [(2**27 - 2,), (2**27 - 1,)]


def test_generate_state_tells_every_seed_and_node_apart():
    seqs = [MT64SeedSequence(7), MT64SeedSequence([7]), MT64SeedSequence([7, 0]),
            MT64SeedSequence([0, 7]), MT64SeedSequence([7 << 32]), MT64SeedSequence(0),
            MT64SeedSequence([]), MT64SeedSequence(7, (1,)), MT64SeedSequence(7, (2,)),
            MT64SeedSequence(7, (1, 1))]
    words = [tuple(s.generate_state(4, np.uint64)) for s in seqs]
    assert len(set(words)) == len(words)
    assert words[0] == tuple(MT64(7)._seed_seq.generate_state(4, np.uint64))
    assert MT64SeedSequence(7).generate_state(3).dtype == np.uint32
    # Other bit generators seed from it as from any seed sequence.
    assert np.random.default_rng(seqs[7]).random() == np.random.default_rng(seqs[7]).random()


@pytest.mark.parametrize("seed", [None, 7, [1, 2, 3], SeedSequence(7), MT64SeedSequence(7, (3,))],
                         ids=repr)
def test_random_default_rng_makes_generators_on_mt64(seed):
    g = varnel_streams.random.default_rng(seed)
    assert type(g) is Generator and type(g.bit_generator) is MT64
    if seed is not None:
        assert g.bit_generator.random_raw() == MT64(seed).random_raw()
    bg = MT64(3)
    assert varnel_streams.random.default_rng(bg).bit_generator is bg
    assert varnel_streams.random.default_rng(g) is g
    mt = varnel.init(5)
    assert varnel_streams.random.default_rng(mt).bit_generator.state_array is mt


def test_the_namespace_is_a_module_and_arange_numpys():
    import varnel_streams.random as namespace
    assert namespace is varnel_streams.random
    from varnel_streams import random
    assert random.default_rng is namespace.default_rng
    assert varnel_streams.arange is np.arange
    with pytest.raises(AttributeError, match="^module 'varnel_streams' has no attribute 'nothing'$"):
        varnel_streams.nothing
