"""The state array: what init makes, what the methods accept, and what they
refuse before they read or draw anything."""

import io
import pickle

import numpy as np
import pytest

import varnel
from state_tools import WORDS, core, counter, counter_ptr, raw_draws, words

SIZE_MSG = "Varnel: the input array must have a size >=313"
TYPE_MSG = "Varnel: the input array must an unsigned int64"
DIM_MSG = "Varnel: the input array must be a 1D array)"


def core_state(seed):
    mt = np.zeros(313, np.uint64)
    core.init_genrand64(seed, words(mt), counter_ptr(mt))
    return mt


def test_init_makes_a_seeded_313_word_array():
    # Freed blocks of the same size come back from the heap with their old
    # contents, so the upper half of element 312 is seen to be written.
    used = [np.full(313, 2**64 - 1, np.uint64) for _ in range(20)]
    del used
    mt = varnel.init(5)
    assert mt.shape == (313,)
    assert mt.dtype == np.uint64 and mt.dtype.num == np.dtype(np.ulonglong).num
    assert mt.flags.c_contiguous and mt.flags.writeable and mt.flags.owndata
    assert mt[0] == 5
    # The whole of element 312 is the counter: 312, with zero in the upper half.
    assert int(mt[WORDS]) == 312
    np.testing.assert_array_equal(mt, core_state(5))


@pytest.mark.parametrize("seed, same_as", [(2**64 + 5, 5), (-1, 2**64 - 1), (0, 0),
                                           (2**63, 2**63)])
def test_seed_is_taken_modulo_2_64(seed, same_as):
    a, b = varnel.init(seed), varnel.init(same_as)
    assert np.array_equal(a, b)
    assert int(a[0]) == same_as


@pytest.mark.parametrize("args", [(), (1, 2), (1.5,), ("5",), (None,)])
def test_init_refuses_other_arguments(args):
    with pytest.raises(TypeError):
        varnel.init(*args)


def _two_dims():
    return np.zeros((2, 313), np.uint64)


def _misaligned():
    buf = bytearray(8 * 313 + 8)
    return np.frombuffer(buf, dtype=np.uint64, count=313, offset=1)


def _read_only():
    mt = varnel.init(1)
    mt.setflags(write=False)
    return mt


def _negative_counter():
    mt = varnel.init(1)
    mt[WORDS] = 2**32 - 1  # counter -1 in the first four bytes
    return mt


BAD_STATES = {
    "list": (lambda: [0] * 313, "Varnel: the input must be a NumPy array"),
    "none": (lambda: None, "Varnel: the input must be a NumPy array"),
    "two_dims": (_two_dims, DIM_MSG),
    "two_dims_of_doubles": (lambda: np.zeros((313, 2)), DIM_MSG),
    "zero_dims": (lambda: np.array(5, np.uint64), DIM_MSG),
    "312_words": (lambda: np.zeros(312, np.uint64), SIZE_MSG),
    "empty_doubles": (lambda: np.zeros(0), SIZE_MSG),
    "313_doubles": (lambda: np.zeros(313), TYPE_MSG),
    "313_signed": (lambda: np.zeros(313, np.int64), TYPE_MSG),
    "313_uint32": (lambda: np.zeros(313, np.uint32), TYPE_MSG),
    "strided_view": (lambda: varnel.init(1).repeat(2)[::2], "Varnel: the input array must be "
                     "contiguous (unit stride)"),
    "reversed_view": (lambda: varnel.init(1)[::-1], "Varnel: the input array must be "
                      "contiguous (unit stride)"),
    "misaligned": (_misaligned, "Varnel: the input array must be aligned for 64-bit words"),
    "read_only": (_read_only, "Varnel: the input array must be writeable"),
    "byte_swapped": (lambda: varnel.init(1).astype(">u8"),
                     "Varnel: the input array must be in the machine's byte order"),
    "negative_counter": (_negative_counter,
                         "Varnel: the counter in element 312 must not be negative"),
}

CALLS = {
    "uniform": lambda mt: varnel.uniform(mt, 5),
    "normal": lambda mt: varnel.normal(mt, 5),
    "poisson": lambda mt: varnel.poisson(mt, 3.0, 5),
}


@pytest.mark.parametrize("method", CALLS)
@pytest.mark.parametrize("case", BAD_STATES)
def test_bad_state_is_refused_untouched(case, method):
    make, message = BAD_STATES[case]
    bad = make()
    before = bad.tobytes() if isinstance(bad, np.ndarray) else None
    with pytest.raises(ValueError) as err:
        CALLS[method](bad)
    assert str(err.value) == message
    if before is not None:
        assert bad.tobytes() == before


def test_size_test_comes_before_the_type_test_and_dims_before_both():
    with pytest.raises(ValueError, match=f"^{SIZE_MSG}$"):
        varnel.uniform(np.zeros(0, np.int8), 1)
    with pytest.raises(ValueError, match=r"^Varnel: the input array must be a 1D array\)$"):
        varnel.uniform(np.zeros((1, 1), np.int8), 1)


def _np_uint64(mt):
    other = np.zeros(mt.shape, np.uint64)  # NumPy's own uint64 type number
    other[:] = mt
    return other


def _saved_and_loaded(mt):
    f = io.BytesIO()
    np.save(f, mt)
    f.seek(0)
    return np.load(f)


def _pickled(mt):
    return pickle.loads(pickle.dumps(mt))


# On 64-bit Linux NumPy's uint64 is C unsigned long, not the unsigned long
# long that init makes; stored generators come back as the former.
UINT64 = np.dtype(np.uint64).num
ULONGLONG = np.dtype(np.ulonglong).num


@pytest.mark.parametrize("carry, type_num", [(_np_uint64, UINT64), (_saved_and_loaded, UINT64),
                                             (_pickled, UINT64), (np.copy, ULONGLONG)],
                         ids=["np_uint64", "np_save_load", "pickle", "copy"])
def test_stored_generators_go_on_with_the_same_sequence(carry, type_num):
    mt = varnel.init(77)
    varnel.uniform(mt, 100)  # mid-way through the words
    other = carry(mt)
    assert other.dtype.num == type_num
    assert np.array_equal(varnel.uniform(other, 600), varnel.uniform(mt, 600))
    assert np.array_equal(other, mt)


def test_caller_made_array_with_counter_313_seeds_with_5489():
    mt = np.zeros(313, np.uint64)
    mt[WORDS] = 313
    assert np.array_equal(varnel.uniform(mt, 10), varnel.uniform(varnel.init(5489), 10))
    assert counter(mt) == 10


def test_longer_array_keeps_its_tail():
    mt = np.arange(400, dtype=np.uint64)
    mt[:313] = varnel.init(9)
    tail = mt[313:].copy()
    ref = varnel.init(9)
    assert np.array_equal(varnel.uniform(mt, 700), varnel.uniform(ref, 700))
    assert np.array_equal(mt[313:], tail)
    assert np.array_equal(mt[:313], ref)


def test_counter_is_the_low_half_of_element_312():
    # An element value above 2**32 still holds its counter in the first four
    # bytes; the upper half is never read or written.
    mt, ref = varnel.init(4), varnel.init(4)
    raw_draws(ref, 7)
    varnel.uniform(mt, 7)
    mt[WORDS] = int(mt[WORDS]) | (0xABCD << 32)
    assert np.array_equal(varnel.uniform(mt, 400), varnel.uniform(ref, 400))
    assert int(mt[WORDS]) >> 32 == 0xABCD
