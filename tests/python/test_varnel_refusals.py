"""Refusals at every entry point of varnel and varnel_streams: the exception
and its words for each bad input, and nothing drawn: the state array, and an
MT64's state, as they were."""

import math

import numpy as np
import pytest
from numpy.random import Generator

import varnel
import varnel_streams as vs
from state_tools import WORDS

ZERO_WORDS = "^Varnel: the state words are all zero"
BAD_MEAN = "the mean mu must be finite and not negative, not "


def zero_state(counter=312, low_bits_of_word_0=0):
    mt = np.zeros(WORDS + 1, np.uint64)
    mt[0] = low_bits_of_word_0
    mt[WORDS] = counter
    return mt


# Every way a state array comes in.
ENTRY_POINTS = {
    "uniform": lambda mt: varnel.uniform(mt, 3),
    "normal": lambda mt: varnel.normal(mt, 3),
    "poisson": lambda mt: varnel.poisson(mt, 3.5, 3),
    "random_raw": lambda mt: vs.random_raw(mt, 3),
    "advance": lambda mt: vs.advance(mt, 3),
    "jumped": lambda mt: vs.jumped(mt),
    "spawn": lambda mt: vs.spawn(mt, 2),
    "uniform_into": lambda mt: vs.uniform_into(mt, np.empty(3)),
    "poisson_into": lambda mt: vs.poisson_into(mt, 40.0, np.empty(3)),
    "MT64": lambda mt: vs.MT64(mt),
}


@pytest.mark.parametrize("call", ENTRY_POINTS.values(), ids=ENTRY_POINTS)
@pytest.mark.parametrize("counter", [0, 311, 312, 400])
def test_an_all_zero_state_is_refused_everywhere(call, counter):
    # The low 31 bits of word 0 never reach a later word: zero all the same.
    for mt in [zero_state(counter), zero_state(counter, 0x7FFFFFFF)]:
        before = mt.copy()
        with pytest.raises(ValueError, match=ZERO_WORDS):
            call(mt)
        assert np.array_equal(mt, before)


@pytest.mark.parametrize("call", ENTRY_POINTS.values(), ids=ENTRY_POINTS)
def test_zero_words_with_a_counter_of_313_are_an_unseeded_state(call):
    call(zero_state(313))
    one = zero_state(313)
    one[WORDS - 1] = 1  # a single set bit is a state like any other
    call(one)


def test_setting_an_all_zero_state_is_refused():
    bg = vs.MT64(3)
    before = bg.state_array.copy()
    state = bg.state
    state["state"]["mt"] = np.zeros(WORDS, np.uint64)
    with pytest.raises(ValueError, match=ZERO_WORDS):
        bg.state = state
    assert np.array_equal(bg.state_array, before)


MEANS = [-1.0, -0.5e-300, -math.inf, math.nan, math.inf]
POISSON_CALLS = {
    "varnel.poisson": (lambda mt, mu: varnel.poisson(mt, mu, 5), "Varnel: "),
    "poisson_into": (lambda mt, mu: vs.poisson_into(mt, mu, np.empty(5)), "varnel_streams: "),
}


@pytest.mark.parametrize("name", POISSON_CALLS)
@pytest.mark.parametrize("mu", MEANS, ids=repr)
def test_a_negative_nan_or_infinite_mean_is_refused_before_any_draw(name, mu):
    call, prefix = POISSON_CALLS[name]
    mt = varnel.init(8)
    before = mt.copy()
    with pytest.raises(ValueError, match="^" + prefix + BAD_MEAN):
        call(mt, mu)
    assert np.array_equal(mt, before)


@pytest.mark.parametrize("name", POISSON_CALLS)
@pytest.mark.parametrize("mu", [0.0, -0.0, 5e-324, 1e300])
def test_means_at_the_edges_of_the_range_are_taken(name, mu):
    call, _ = POISSON_CALLS[name]
    call(varnel.init(8), mu)


@pytest.mark.parametrize("seed", [np.int64(5), np.uint64(5), np.int8(5), True + 4, 2**64 + 5])
def test_init_takes_any_integer_modulo_two_to_the_64(seed):
    assert np.array_equal(varnel.init(seed), varnel.init(5))


@pytest.mark.parametrize("seed", [1.5, np.float64(5.0), "5", None, [5]])
def test_init_refuses_what_is_no_integer(seed):
    with pytest.raises(TypeError):
        varnel.init(seed)


@pytest.mark.parametrize("call, match", [
    (lambda bg: bg.advance(-1), r"^varnel_streams: delta must be an integer from 0 to 2\*\*64 - 1, not -1$"),
    (lambda bg: bg.advance(2**64), "delta must be an integer"),
    (lambda bg: bg.spawn(-1), "n_children must not be negative"),
    (lambda bg: bg.jumped(-2), "jumps must not be negative"),
])
def test_bad_counts_of_an_mt64_are_value_errors_and_draw_nothing(call, match):
    bg = vs.MT64(6)
    before = bg.state
    with pytest.raises(ValueError, match=match):
        call(bg)
    assert np.array_equal(bg.state["state"]["mt"], before["state"]["mt"])
    assert bg.random_raw() == vs.MT64(6).random_raw()


def test_spawn_refuses_past_its_depth_and_leaves_the_count():
    mt = varnel.init(1)
    bg = vs.MT64(mt)
    state = bg.state
    state.update(spawn_depth=31)
    bg.state = state
    with pytest.raises(ValueError, match="31 levels deep"):
        bg.spawn(1)
    state.update(spawn_depth=0, n_children_spawned=2**27 - 2)
    bg.state = state
    with pytest.raises(ValueError, match="can spawn 1 more"):
        vs.spawn(mt, 2)
    assert bg.state["n_children_spawned"] == 2**27 - 2


def test_lock_free_ctypes_draws_continue_the_generators_own_stream():
    for seed in [0, 1, 2**63, 2**64 - 1]:
        mt = varnel.init(seed)
        reference = vs.random_raw(mt.copy(), 2000).tolist()
        bg = vs.MT64(mt)
        c = bg.ctypes
        got = [c.next_uint64(c.state) for _ in range(700)]
        assert got == reference[:700]
        assert bg.random_raw(300).tolist() == reference[700:1000]
        got = [c.next_uint64(c.state) for _ in range(5)]
        assert got == reference[1000:1005]
        assert Generator(bg).bit_generator.random_raw(3).tolist() == reference[1005:1008]
        assert vs.random_raw(mt, 2).tolist() == reference[1008:1010]


def test_lock_free_draws_that_collide_with_the_arrays_are_refused_loudly():
    mt = varnel.init(9)
    reference = vs.random_raw(mt.copy(), 10).tolist()
    bg = vs.MT64(mt)
    c = bg.ctypes
    assert c.next_uint64(c.state) == reference[0]
    assert vs.random_raw(mt, 1).tolist() == reference[:1]
    with pytest.raises(RuntimeError, match="without its lock while the state array was drawn"):
        bg.random_raw()
    # The array's own sequence goes on.
    assert bg.random_raw(2).tolist() == reference[1:3]
