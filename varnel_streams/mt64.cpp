// MT64: a bit generator for numpy.random.Generator whose state is a varnel
// state array.  Python and NumPy C API code, run under the interpreter lock;
// the draw functions NumPy calls are in mt64_draws.h, the lock that keeps
// them safe in mt64_lock.cpp.
//
// The class is made at import as a subclass of numpy.random.BitGenerator, so
// that Generators made on it pickle and numpy.random.default_rng takes it;
// its methods are the C functions below, and it has no instance dictionary,
// only a slot that mt64_interfaces.cpp keeps its interfaces in.
// The base class's capsule carries the bitgen_t; its context is the lock
// object, so the memory the draw functions use lives as long as the capsule,
// and as long as any Generator that holds the lock.
#include "mt64_interfaces.h"
#include "mt64_lock.h"
#include "mt64_state.h"

#include <cstring>

using namespace streams;

namespace {

// These references are filled in once by add_bit_generator at import and kept from then on. The
// functions below use them without a null check, so none of them may run before that call has
// succeeded.
PyObject *mt64_class;
PyObject *base_class;
PyObject *seed_sequence_class;
PyObject *iseed_sequence_class;
PyObject *uint64_dtype;

// Gives back a strong reference within an expression, so that both arms of a conditional can hand
// over ownership alike. o must not be null, since Py_INCREF does not test for it.
PyObject *new_ref(PyObject *o)
{
    Py_INCREF(o);
    return o;
}

// A new state array seeded from `seed` as MT64(seed) describes; sets
// *seed_seq to the SeedSequence used, or to an MT64SeedSequence (mt64_seed.cpp).
PyObject *seeded_array(PyObject *seed, PyObject **seed_seq)
{
    // Each branch below fills s, the words and counter of the new state. place stays at {0, 0}
    // unless tree_seed_start changes it.
    State s;
    SpawnPlace place{0, 0};
    PyObject *material = nullptr;
    *seed_seq = nullptr;
    // Both answers are three-way: below 0 for an error, 0 for no, above 0 for yes. A failed tree
    // test counts as true in the next line, so PyObject_IsInstance is not called with an exception
    // already pending; None skips both tests.
    const int is_tree = seed == Py_None ? 0 : tree_seed_start(seed, s, place, &material);
    const int is_seq = seed == Py_None || is_tree ? 0 : PyObject_IsInstance(seed, iseed_sequence_class);
    if (is_seq < 0 || is_tree < 0)
        return nullptr;
    // Nothing is left to do for a tree seed, since tree_seed_start was handed s, place and
    // material. The empty branch keeps such a seed out of the tests that follow.
    if (is_tree) {
    } else if (seed == Py_None || is_seq) {
        // Either arm yields a reference owned here: a new SeedSequence for None, or another
        // reference to the caller's own. The error path below can then release it without asking
        // which it was.
        PyObject *sequence = seed == Py_None ? PyObject_CallNoArgs(seed_sequence_class) : new_ref(seed);
        if (sequence == nullptr)
            return nullptr;
        // An ISeedSequence may be a class written by the user, so its result is not read as it
        // comes. The conversion makes sure of one dimension and of contiguous, aligned words in
        // the machine's order before the data pointer is used.
        PyObject *keys = PyObject_CallMethod(sequence, "generate_state", "iO", kStateWords, uint64_dtype);
        PyArrayObject *k = keys == nullptr ? nullptr
                                           : reinterpret_cast<PyArrayObject *>(PyArray_FROMANY(
                                                 keys, NPY_UINT64, 1, 1, NPY_ARRAY_CARRAY_RO));
        // k holds a reference of its own, whether it is the same array or a converted one, so keys
        // can go now; on failure it may be null.
        Py_XDECREF(keys);
        if (k == nullptr) {
            Py_DECREF(sequence);
            return nullptr;
        }
        // The key length is taken from the array returned and not from kStateWords, so a sequence
        // that returns fewer words than it was asked for is not read past its end.
        init_by_array64(static_cast<const uint64_t *>(PyArray_DATA(k)), PyArray_SIZE(k), s.words,
                        &s.counter);
        Py_DECREF(k);
        *seed_seq = sequence;
    } else if (PyArray_Check(seed) ? PyArray_NDIM(reinterpret_cast<PyArrayObject *>(seed)) == 0
                                   : PyLong_Check(seed) || PyIndex_Check(seed)) {
        // Seeds above 64 bits are refused, not cut, so that no two seeds
        // share a stream; negative ones as by every NumPy bit generator.
        PyObject *index = PyNumber_Index(seed);
        // A zero-dimensional array comes this way too, and one that holds a float fails here with
        // NumPy's or Python's own TypeError.
        if (index == nullptr)
            return nullptr;
        const uint64_t value = PyLong_AsUnsignedLongLong(index);
        // The conversion returns 2**64 - 1 both for that very seed and for an error, so only the
        // pending exception tells them apart. The seed 2**64 - 1 goes on to init_genrand64, while
        // -1 and 2**64 end in the ValueError.
        if (value == static_cast<uint64_t>(-1) && PyErr_Occurred()) {
            // The OverflowError has to go before the new message is formatted, because %R runs the
            // integer's repr, which must not start with an exception set. index is released only
            // after that use.
            PyErr_Clear();
            PyErr_Format(PyExc_ValueError,
                         "varnel_streams: an integer seed of MT64 is from 0 to 2**64 - 1, not %R; "
                         "for more entropy pass a list of such integers as keys, or a "
                         "numpy.random.SeedSequence",
                         index);
            Py_DECREF(index);
            return nullptr;
        }
        // The reference moves from index to material, so this branch does not release it.
        material = index;
        init_genrand64(value, s.words, &s.counter);
    } else {
        if (!may_hold_keys(seed)) {
            PyErr_Format(PyExc_TypeError,
                         "varnel_streams: MT64 takes a state array, an integer, a sequence of "
                         "integers, a SeedSequence or None, not %.100s",
                         Py_TYPE(seed)->tp_name);
            return nullptr;
        }
        std::vector<uint64_t> keys;
        if (!keys_of(seed, keys))
            return nullptr;
        init_by_array64(keys.data(), keys.size(), s.words, &s.counter);
        material = keys_array(keys);
    }
    // All the branches that succeed meet here. After a SeedSequence, *seed_seq is set and material
    // is null; after an integer or a list of keys, *seed_seq is still null and material carries
    // the seed as a Python object.
    return tree_seeded_array(s, place, material, seed_seq);
}

// Finds or makes the state array and its seed sequence, lets NumPy's __init__ build the capsule,
// then hangs a new lock on that capsule. The pointers in bitgen_t are filled in last, after every
// step that can fail, so that a failed call does not leave them on a lock that is already
// released.
PyObject *mt64_init(PyObject *self, PyObject *args, PyObject *kwargs)
{
    static const char *keywords[] = {"seed", nullptr};
    PyObject *seed = Py_None;
    if (!PyArg_ParseTupleAndKeywords(args, kwargs, "|O", const_cast<char **>(keywords), &seed))
        return nullptr;
    PyObject *array, *seed_seq;
    // An array of an unsigned 64-bit type is a state array, wrapped, not
    // copied: draws advance the caller's array in place.  Other integer
    // arrays are keys, as lists are.
    if (PyArray_Check(seed) && is_unsigned_64(reinterpret_cast<PyArrayObject *>(seed)) &&
        PyArray_NDIM(reinterpret_cast<PyArrayObject *>(seed)) != 0) {
        if (varnel->check_valid_mt_object(seed) != 1) {
            PyObject *type, *value, *traceback;
            // The check's own exception is taken out of the way so that its text can open the new
            // ValueError through %S. PyErr_Fetch passes ownership of all three objects, and any of
            // them may be null, hence Py_XDECREF.
            PyErr_Fetch(&type, &value, &traceback);
            PyErr_Format(PyExc_ValueError,
                         "%S (MT64 wraps an unsigned 64-bit array as a state array; for keys, pass "
                         "a list of integers, an array of another integer type, or a "
                         "numpy.random.SeedSequence)",
                         value);
            Py_XDECREF(type);
            Py_XDECREF(value);
            Py_XDECREF(traceback);
            return nullptr;
        }
        // The seed is only borrowed from the arguments. With a reference of its own, array is
        // owned on this path as it is after seeded_array, and the one release further down fits
        // both.
        array = new_ref(seed);
        if ((seed_seq = wrapped_seed_sequence(array)) == nullptr) {
            Py_DECREF(array);
            return nullptr;
        }
    } else if ((array = seeded_array(seed, &seed_seq)) == nullptr) {
        return nullptr;
    }
    // Looked up on the base class with self passed by hand, so that this function is not entered
    // again through self's own __init__. NumPy keeps the sequence it is given as the object's
    // _seed_seq, which reduce reads later.
    PyObject *done = PyObject_CallMethod(base_class, "__init__", "OO", self, seed_seq);
    Py_DECREF(seed_seq);
    // The lock is made only when the base __init__ has succeeded. The local reference to the array
    // ends just below; from then on the methods reach the array through L->array.
    Mt64Lock *L = done == nullptr ? nullptr : new_lock(array);
    Py_XDECREF(done);
    Py_DECREF(array);
    if (!L)
        return nullptr;
    // Goes through the descriptor that NumPy's class has for capsule instead of an ordinary
    // attribute lookup, so that a subclass which defines its own capsule cannot put another object
    // here. add_bit_generator has checked that tp_descr_get is there.
    PyObject *capsule = Py_TYPE(capsule_descriptor)->tp_descr_get(capsule_descriptor, self,
                                                                   reinterpret_cast<PyObject *>(Py_TYPE(self)));
    bitgen_t *bitgen = capsule == nullptr ? nullptr
                                          : static_cast<bitgen_t *>(PyCapsule_GetPointer(capsule, kCapsuleName));
    // The context and the destructor are about to be ours, so both must still be empty; otherwise
    // another owner's cleanup would be overwritten.
    if (bitgen == nullptr || PyCapsule_GetContext(capsule) != nullptr ||
        PyCapsule_GetDestructor(capsule) != nullptr) {
        // A failed descriptor call or a wrong capsule name has already set an exception, which is
        // kept. A capsule that is merely in use by another owner has set none and gets the
        // RuntimeError.
        if (!PyErr_Occurred())
            PyErr_SetString(PyExc_RuntimeError,
                            "varnel_streams: NumPy's BitGenerator made a capsule of another kind");
        Py_XDECREF(capsule);
        Py_DECREF(L);
        return nullptr;
    }
    // The capsule owns the lock from here on.
    if (PyCapsule_SetContext(capsule, L) != 0 ||
        PyCapsule_SetDestructor(capsule, release_lock_reference) != 0) {
        // The destructor is set last, so when either call fails the capsule has none and will not
        // release the lock. That is why L is released by hand here, but not in the failure branch
        // that follows.
        Py_DECREF(capsule);
        Py_DECREF(L);
        return nullptr;
    }
    if (keep_lock_for_interfaces(self, L) < 0) {
        Py_DECREF(capsule);
        return nullptr;
    }
    // held is memory that belongs to the lock, so this pointer stays good for as long as the
    // capsule keeps the lock alive. next_raw is the same function as next_uint64, since a raw draw
    // is a whole 64-bit one.
    bitgen->state = L->held;
    bitgen->next_uint64 = next_uint64;
    bitgen->next_uint32 = next_uint32;
    bitgen->next_double = next_double;
    bitgen->next_raw = next_uint64;
    Py_DECREF(capsule);
    Py_RETURN_NONE;
}

// Calls MT64(state array) on a new array holding s, at `place` in a spawn tree.
PyObject *new_mt64(const State &s, SpawnPlace place)
{
    PyObject *array = new_state_array(s.words, s.counter);
    if (array == nullptr)
        return nullptr;
    // The place is recorded before the constructor runs, because mt64_init wraps this very array
    // and passes it to wrapped_seed_sequence.
    set_spawn_place(array, place);
    PyObject *g = PyObject_CallOneArg(mt64_class, array);
    // The MT64 holds the array through its lock by now. If the call failed, this was the last use
    // of the array, and the null g goes to the caller with the exception set.
    Py_DECREF(array);
    return g;
}

// Requests below these counts keep the interpreter lock, since letting it go and taking it back
// has a cost of its own. A raw request for 4095 draws keeps it and one for 4096 lets it go; for
// advance the bound is 65536.
constexpr npy_intp kRawWithoutLock = 4096;
constexpr uint64_t kAdvanceWithoutLock = 1 << 16;

// Runs f() with the interpreter lock let go when without_lock; f touches
// only the lock's memory and arrays no other code has yet.
template <class F>
void run(bool without_lock, F f)
{
    if (!without_lock) {
        f();
        return;
    }
    // The two macros open and close one block and keep the thread state in between. f must
    // therefore return normally and call no Python API: an exception that left the block would
    // skip taking the interpreter lock back.
    Py_BEGIN_ALLOW_THREADS
    f();
    Py_END_ALLOW_THREADS
}

PyObject *random_raw(PyObject *self, PyObject *args, PyObject *kwargs)
{
    static const char *keywords[] = {"size", "output", nullptr};
    PyObject *size = Py_None;
    int output = 1;
    if (!PyArg_ParseTupleAndKeywords(args, kwargs, "|Op", const_cast<char **>(keywords), &size,
                                     &output))
        return nullptr;
    LockRef L = lock_of(self);
    if (!L)
        return nullptr;
    if (size == Py_None) {
        uint64_t draw = 0;
        // A single draw goes through next_uint64, the function Generators call, so it uses up the
        // draws tempered ahead in their order.
        if (!with_lock(L.get(), [&](Held *h) {
                draw = next_uint64(h);
                return true;
            }))
            return nullptr;
        if (!output)
            Py_RETURN_NONE;
        return PyLong_FromUnsignedLongLong(draw);
    }
    PyArray_Dims shape = {nullptr, 0};
    // The size is read before the state is held, because the conversion can run the caller's
    // __index__. It allocates shape.ptr, which is freed right after the array is made, whether or
    // not that worked.
    if (!PyArray_IntpConverter(size, &shape))
        return nullptr;
    // The array is made even when output is false, and then serves only to give n. A size of (2,
    // 3) gives n = 6, the empty tuple gives 1, and 0 gives no draws at all.
    PyObject *Ox = PyArray_SimpleNew(shape.len, shape.ptr, NPY_UINT64);
    PyDimMem_FREE(shape.ptr);
    if (Ox == nullptr)
        return nullptr;
    PyArrayObject *x = reinterpret_cast<PyArrayObject *>(Ox);
    const npy_intp n = PyArray_SIZE(x);
    uint64_t *out = static_cast<uint64_t *>(PyArray_DATA(x));
    // The block functions work on words and counter directly and do not look at ahead, so they
    // need a settled state, with the counter on the next draw. With counter 10 and next 3, for
    // example, settle leaves counter 13 and both next and end at 0.
    if (!with_lock(L.get(), [&](Held *h) {
            run(n >= kRawWithoutLock, [&] {
                if (output)
                    genrand64_int64n(h->words, &h->counter, out, static_cast<long>(n));
                else
                    genrand64_advance(static_cast<uint64_t>(n), h->words, &h->counter);
            });
            return true;
        })) {
        Py_DECREF(Ox);
        return nullptr;
    }
    if (!output) {
        Py_DECREF(Ox);
        Py_RETURN_NONE;
    }
    return Ox;
}

PyObject *advance(PyObject *self, PyObject *Odelta)
{
    uint64_t delta;
    // The argument is converted before the state is held, so a bad delta leaves the state and the
    // pending half as they were.
    if (!parse_u64(Odelta, delta, "delta"))
        return nullptr;
    LockRef L = lock_of(self);
    if (!L || !with_lock(L.get(), [&](Held *h) {
            run(delta >= kAdvanceWithoutLock,
                [&] { genrand64_advance(delta, h->words, &h->counter); });
            // Without this, next_uint32 would first return the upper half of a draw from before
            // the advance. The half is dropped even for a delta of 0, whereas random_raw leaves it
            // pending.
            h->has_uint32 = 0;
            return true;
        }))
        return nullptr;
    return new_ref(self);
}

// A new MT64 `jumps` * 2**128 draws ahead of self, on an array of its own at
// the root of a spawn tree of its own.
PyObject *jumped(PyObject *self, PyObject *args, PyObject *kwargs)
{
    static const char *keywords[] = {"jumps", nullptr};
    Py_ssize_t jumps = 1;
    if (!PyArg_ParseTupleAndKeywords(args, kwargs, "|n", const_cast<char **>(keywords), &jumps))
        return nullptr;
    if (jumps < 0) {
        PyErr_SetString(PyExc_ValueError, "varnel_streams: the number of jumps must not be negative");
        return nullptr;
    }
    // The jumps work on this private copy, so the loop can let the interpreter lock go and other
    // threads can go on drawing from self meanwhile.
    State s;
    if (!copy_state(self, s))
        return nullptr;
    // The interpreter lock is taken back after each jump so that the signal check can run, which
    // lets Ctrl-C end a large count. With jumps = 0 the loop does nothing and the new MT64 starts
    // at self's own position.
    for (Py_ssize_t i = 0; i < jumps; ++i) {
        Py_BEGIN_ALLOW_THREADS
        genrand64_jump(s.words, &s.counter);
        Py_END_ALLOW_THREADS
        if (PyErr_CheckSignals() != 0)
            return nullptr;
    }
    // Only the words and the counter are passed on, so a pending half of self's last draw does not
    // go with them.
    return new_mt64(s, {0, 0});
}

// Children in the spawn tree that varnel_streams.spawn uses, on the same
// count: the array's.
PyObject *spawn(PyObject *self, PyObject *Ocount)
{
    // Naming OverflowError makes a count that is too large raise instead of being clamped. -1 is
    // both the error value and a possible argument: with no exception pending it goes on to the
    // ValueError below.
    const Py_ssize_t count = PyNumber_AsSsize_t(Ocount, PyExc_OverflowError);
    if (count == -1 && PyErr_Occurred())
        return nullptr;
    if (count < 0) {
        PyErr_SetString(PyExc_ValueError, "varnel_streams: n_children must not be negative");
        return nullptr;
    }
    LockRef L = lock_of(self);
    State s;
    SpawnPlace place;
    // The state is copied and the children are counted under one hold, so two threads that spawn
    // at once cannot be given the same children, and the copy matches the count.
    if (!L || !with_lock(L.get(), [&](Held *h) {
            std::memcpy(s.words, h->words, sizeof s.words);
            s.counter = h->counter;
            return take_children(L->array, count, place);
        }))
        return nullptr;
    PyObject *list = PyList_New(count);
    if (list == nullptr) {
        // The children were already counted as handed out, so each failure from here on has to
        // give them back.
        give_back_children(L->array, place, count);
        return nullptr;
    }
    if (!spawn_children(s, place, count, [&](Py_ssize_t i, const State &child) {
            PyObject *g = new_mt64(child, child_place(place));
            // PyList_SET_ITEM takes over the reference to g. Slots not reached stay null, which a
            // list accepts when it is destroyed, so a failure halfway frees just the children made
            // so far.
            if (g != nullptr)
                PyList_SET_ITEM(list, i, g);
            return g != nullptr;
        })) {
        // Py_CLEAR also sets list to null, so the return below reports the failure. The whole
        // count is given back, not only the part that was not made.
        Py_CLEAR(list);
        give_back_children(L->array, place, count);
    }
    return list;
}

// A copy is a new MT64 on an array of its own, of the same class (a
// subclass stays one, as NumPy's do), with the same state and the same seed
// sequence, as NumPy's bit generators pickle: made from its SeedSequence or
// MT64SeedSequence (else from 0), then given the state.  NumPy 1 pickles a
// Generator through it too; pickles that name MT64 itself load as before.
PyObject *reduce(PyObject *self, PyObject *)
{
    // Each step runs only if the one before it gave a result, so the first exception is the one
    // reported. seeded ends as -1 for an error, 0 for no usable seed sequence and 1 for one that
    // can be pickled.
    PyObject *state = get_state(self, nullptr);
    PyObject *seed_seq = state == nullptr ? nullptr : PyObject_GetAttrString(self, "_seed_seq");
    const int seeded = seed_seq == nullptr ? -1 : pickles_with_mt64(seed_seq);
    PyObject *cls = reinterpret_cast<PyObject *>(Py_TYPE(self));
    // One with no seed sequence of ours is made on a copy of its state array, which it wraps as
    // a seedless one: made from a seed, it would claim that seed's children as its own.
    PyObject *array = seeded != 0 ? nullptr : PyObject_GetAttrString(self, "state_array");
    PyObject *carrier = array == nullptr ? nullptr
                                         : PyArray_NewCopy(reinterpret_cast<PyArrayObject *>(array), NPY_CORDER);
    Py_XDECREF(array);
    // Loading calls cls with the one argument in the inner tuple, then hands state to
    // __setstate__. The N format takes over the reference to carrier, which is why only seed_seq
    // and state are released below.
    PyObject *reduced = seeded < 0 ? nullptr
                        : seeded   ? Py_BuildValue("O(O)O", cls, seed_seq, state)
                        : carrier  ? Py_BuildValue("O(N)O", cls, carrier, state)
                                   : nullptr;
    Py_XDECREF(seed_seq);
    Py_XDECREF(state);
    return reduced;
}

// A state dict, or the (state dict, seed sequence) of NumPy's __getstate__,
// whose seed sequence the MT64 keeps from its making.
PyObject *setstate(PyObject *self, PyObject *pickled)
{
    // reduce pickles the bare dict, which goes to set_state unchanged. From a two-item tuple only
    // the first item is used.
    PyObject *state = pickled;
    if (PyTuple_Check(pickled) && PyTuple_GET_SIZE(pickled) == 2)
        state = PyTuple_GET_ITEM(pickled, 0);
    // The tuple holds its items for the call, whatever __index__ does.
    Py_INCREF(pickled);
    const int set = set_state(self, state, nullptr);
    Py_DECREF(pickled);
    if (set < 0)
        return nullptr;
    Py_RETURN_NONE;
}

// NumPy's Generator reads this attribute when it is made and enters the lock around its draws. The
// lock handed out is the present one; running __init__ again makes another.
PyObject *get_lock(PyObject *self, void *)
{
    LockRef L = lock_of(self);
    return L ? new_ref(reinterpret_cast<PyObject *>(L.get())) : nullptr;
}

PyObject *get_state_array(PyObject *self, void *)
{
    LockRef L = lock_of(self);
    return L ? new_ref(L->array) : nullptr;
}

// Functions that take keywords have three parameters, while PyCFunction has two. The step through
// void (*)() marks the cast as deliberate to compilers that warn of such casts; Python calls the
// function with the right arguments only because its table entry says METH_KEYWORDS.
template <class F>
PyCFunction as_function(F f)
{
    return reinterpret_cast<PyCFunction>(reinterpret_cast<void (*)()>(f));
}

// The descriptors made from this table keep pointers into it, so it must last as long as the
// class. The part of a docstring before the two dashes is the signature that inspect reads, and
// has to agree with the keywords and defaults parsed above.
PyMethodDef mt64_methods[] = {
    {"__init__", as_function(mt64_init), METH_VARARGS | METH_KEYWORDS, nullptr},
    {"random_raw", as_function(random_raw), METH_VARARGS | METH_KEYWORDS,
     "random_raw($self, /, size=None, output=True)\n--\n\nThe next raw 64-bit draws: one as an int when size "
     "is None, else a uint64 array of that shape; None when output is false, the draws taken "
     "all the same.\n\n"
     "Parameters\n----------\nsize : int or tuple of ints, optional\n"
     "    The shape of the draws; None gives one draw.\noutput : bool, optional\n"
     "    Whether to return the draws.\n\nReturns\n-------\n"
     "out : int, ndarray of uint64 or None\n    The draws.\n\nExamples\n--------\n"
     ">>> import varnel_streams\n>>> bg = varnel_streams.MT64(2026)\n>>> bg.random_raw()\n"
     "5856769961467801901\n>>> bg.random_raw(2)\n"
     "array([12070761076249971720,  8939233974677842641], dtype=uint64)"},
    {"advance", advance, METH_O,
     "advance($self, delta, /)\n--\n\nAdvances the state array in place by exactly delta draws, "
     "0 <= delta < 2**64, and returns self; a pending half of a draw is dropped.  Another delta "
     "is a ValueError.\n\n"
     "Parameters\n----------\ndelta : int\n    The number of draws, 0 <= delta < 2**64.\n\n"
     "Returns\n-------\nself : MT64\n    This MT64.\n\nRaises\n------\nValueError\n"
     "    A delta outside 0 to 2**64 - 1.\n\nExamples\n--------\n>>> import varnel_streams\n"
     ">>> a, b = varnel_streams.MT64(2026), varnel_streams.MT64(2026)\n"
     ">>> a.advance(2).random_raw() == int(b.random_raw(3)[2])\nTrue"},
    {"jumped", as_function(jumped), METH_VARARGS | METH_KEYWORDS,
     "jumped($self, /, jumps=1)\n--\n\nA new MT64, on an array of its own, jumps * 2**128 draws ahead of this "
     "one, which is left as it is.\n\n"
     "Parameters\n----------\njumps : int, optional\n    The number of jumps of 2**128 draws.\n\n"
     "Returns\n-------\nbit_generator : MT64\n    A new MT64.\n\nExamples\n--------\n"
     ">>> import varnel_streams\n>>> bg = varnel_streams.MT64(2026)\n"
     ">>> bg.jumped().random_raw(2)\n"
     "array([ 7608539209526005751, 11398842030805475361], dtype=uint64)"},
    {"spawn", spawn, METH_O,
     "spawn($self, n_children, /)\n--\n\nA list of n_children new MT64s on arrays of their own, children of "
     "this one in the spawn tree of varnel_streams.spawn, whose count of children they share "
     "(it lives in the state array): no call hands out a stream that an earlier one did, and "
     "children's children are none of their siblings.  The first call's i-th child is "
     "(i+1) * 2**128 draws ahead; this one's state is left as it is.\n\n"
     "Parameters\n----------\nn_children : int\n    The number of children, 0 or more.\n\n"
     "Returns\n-------\nchildren : list of MT64\n    The new MT64s.\n\nRaises\n------\n"
     "ValueError\n    A negative n_children, or a tree that cannot hold them.\n\nExamples\n"
     "--------\n>>> import varnel_streams\n>>> children = varnel_streams.MT64(2026).spawn(2)\n"
     ">>> [c.random_raw() for c in children]\n[7608539209526005751, 8718423757971422822]"},
    {"__reduce__", reduce, METH_NOARGS, nullptr},
    {"__setstate__", setstate, METH_O, nullptr},
    {nullptr, nullptr, 0, nullptr},
};

// An entry without a setter makes a read-only attribute. As with the methods, the descriptors
// point into this table, and the entry with a null name ends the loop that reads it.
PyGetSetDef mt64_getset[] = {
    {"state", get_state, set_state,
     "The state as a dict: {'bit_generator': 'MT64', 'state': {'mt': the 312 words as a uint64 "
     "array, 'mti': the counter}, 'has_uint32': 1 when the upper half of a draw is pending for "
     "next_uint32, 'uinteger': that half, 'spawn_depth': the array's depth in its spawn tree, "
     "'n_children_spawned': the children it has handed out}.  Setting it writes the words and "
     "counter into the state array, and the last two items (which it may leave out) the "
     "array's place in its spawn tree.\n\n"
     "Examples\n--------\n>>> import varnel_streams\n>>> bg = varnel_streams.MT64(2026)\n"
     ">>> saved = bg.state\n>>> first = bg.random_raw(2)\n>>> bg.state = saved\n"
     ">>> bool((bg.random_raw(2) == first).all())\nTrue",
     nullptr},
    {"lock", get_lock, nullptr,
     "The lock that Generators hold while they draw: it holds the state array for its thread.\n\n"
     "Examples\n--------\n>>> import varnel_streams\n>>> bg = varnel_streams.MT64(2026)\n"
     ">>> with bg.lock:\n...     pass",
     nullptr},
    {"state_array", get_state_array, nullptr, "The varnel state array this MT64 draws from.\n\n"
     "Examples\n--------\n>>> import varnel, varnel_streams\n>>> mt = varnel.init(2026)\n"
     ">>> varnel_streams.MT64(mt).state_array is mt\nTrue",
     nullptr},
    {"ctypes", get_ctypes, nullptr,
     "NumPy's ctypes interface (state_address, state, next_uint64, next_uint32, next_double, "
     "bit_generator), the same object each time, each pointer of which keeps this MT64 alive.  "
     "state is the MT64's bitgen_t, for these functions only: they draw on the state it has at "
     "the call, so that after __init__ runs again they continue the new one.\n\n"
     "Examples\n--------\n>>> import varnel_streams\n>>> bg = varnel_streams.MT64(2026)\n"
     ">>> c = bg.ctypes\n>>> with bg.lock:\n"
     "...     c.next_uint64(c.state) == varnel_streams.MT64(2026).random_raw()\nTrue",
     nullptr},
    {"cffi", get_cffi, nullptr,
     "NumPy's cffi interface, the same object each time, each pointer of which keeps this MT64 "
     "alive; as ctypes, it follows a new __init__.\n\n"
     "Examples\n--------\n>>> import varnel_streams\n>>> bg = varnel_streams.MT64(2026)\n"
     ">>> f = bg.cffi\n>>> with bg.lock:\n"
     "...     f.next_uint64(f.state) == varnel_streams.MT64(2026).random_raw()\nTrue",
     nullptr},
    {nullptr, nullptr, nullptr, nullptr, nullptr},
};

constexpr const char *kMt64Doc =
    "MT64(seed=None)\n\n"
    "A bit generator for numpy.random.Generator on the 64-bit Mersenne Twister, whose state is a "
    "varnel state array.  seed is a state array, which it wraps without copying, so that its "
    "draws and varnel's calls on the array continue one sequence; or it makes an array of its own "
    "from an integer (as varnel.init), from a sequence of integers (as "
    "varnel_streams.init_by_array), or from a SeedSequence (None: a SeedSequence of fresh "
    "entropy), whose generate_state(312, numpy.uint64) words are the keys of init_by_array64.\n\n"
    "next_uint64 is the next draw, next_double its upper 53 bits times 2**-53 (genrand64_real2), "
    "next_uint32 the lower half of a draw and then its upper half.  Code that calls them through "
    "ctypes or cffi holds lock while it draws.";

// Returns a new reference, or null with the import's or the lookup's exception set. The attribute
// has a reference of its own, so the module's can be dropped first.
PyObject *import_attribute(const char *module, const char *name)
{
    PyObject *m = PyImport_ImportModule(module);
    if (m == nullptr)
        return nullptr;
    PyObject *attribute = PyObject_GetAttrString(m, name);
    Py_DECREF(m);
    return attribute;
}

}  // namespace

// Runs once at import, in an order the later steps depend on: the lock type and NumPy's classes,
// then the class built on them, then its methods and attributes, and the module entries last. It
// returns -1 with an exception set on failure.
int streams::add_bit_generator(PyObject *module)
{
    lock_type = make_lock_type();
    if (lock_type == nullptr)
        return -1;
    const char *bit_generator = "numpy.random.bit_generator";
    if ((base_class = import_attribute(bit_generator, "BitGenerator")) == nullptr ||
        (seed_sequence_class = import_attribute(bit_generator, "SeedSequence")) == nullptr ||
        (iseed_sequence_class = import_attribute(bit_generator, "ISeedSequence")) == nullptr ||
        (capsule_descriptor = PyObject_GetAttrString(base_class, "capsule")) == nullptr)
        return -1;
    // Checked once here, because mt64_init calls through this pointer each time without a test.
    if (Py_TYPE(capsule_descriptor)->tp_descr_get == nullptr) {
        PyErr_SetString(PyExc_ImportError, "varnel_streams: NumPy's BitGenerator has no capsule");
        return -1;
    }
    uint64_dtype = reinterpret_cast<PyObject *>(PyArray_DescrFromType(NPY_UINT64));
    // Naming a single slot in __slots__ keeps the class from adding an instance dictionary.
    // __module__ is what lets pickle find the class as varnel_streams.MT64.
    PyObject *dict = Py_BuildValue("{s:(s),s:s,s:s}", "__slots__", kInterfacesSlot, "__module__",
                                   "varnel_streams", "__doc__", kMt64Doc);
    if (uint64_dtype == nullptr || dict == nullptr) {
        Py_XDECREF(dict);
        return -1;
    }
    // The same as calling type("MT64", (BitGenerator,), dict) in Python. N hands over the
    // reference to dict, so it is not released afterwards.
    mt64_class = PyObject_CallFunction(reinterpret_cast<PyObject *>(&PyType_Type), "s(O)N", "MT64",
                                       base_class, dict);
    if (mt64_class == nullptr || add_interfaces(mt64_class, base_class) < 0)
        return -1;
    PyTypeObject *type = reinterpret_cast<PyTypeObject *>(mt64_class);
    for (PyMethodDef *def = mt64_methods; def->ml_name != nullptr; ++def) {
        PyObject *descriptor = PyDescr_NewMethod(type, def);
        // Setting the attribute on the finished class, instead of writing into its dictionary,
        // also updates the type's slots; that is how creating an MT64 comes to call mt64_init. The
        // class takes its own reference to the descriptor.
        if (descriptor == nullptr || PyObject_SetAttrString(mt64_class, def->ml_name, descriptor) < 0) {
            Py_XDECREF(descriptor);
            return -1;
        }
        Py_DECREF(descriptor);
    }
    for (PyGetSetDef *def = mt64_getset; def->name != nullptr; ++def) {
        PyObject *descriptor = PyDescr_NewGetSet(type, def);
        if (descriptor == nullptr || PyObject_SetAttrString(mt64_class, def->name, descriptor) < 0) {
            Py_XDECREF(descriptor);
            return -1;
        }
        Py_DECREF(descriptor);
    }
    // PyModule_AddObject takes over the reference only when it succeeds, so the extra one from
    // new_ref is released by hand on failure. The global keeps its own either way.
    if (PyModule_AddObject(module, "MT64", new_ref(mt64_class)) < 0) {
        Py_DECREF(mt64_class);
        return -1;
    }
    if (PyModule_AddObject(module, "MT64Lock", new_ref(reinterpret_cast<PyObject *>(lock_type))) < 0) {
        Py_DECREF(lock_type);
        return -1;
    }
    return 0;
}
