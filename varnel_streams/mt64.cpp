// MT64: a bit generator for numpy.random.Generator whose state is a varnel
// state array.  Python and NumPy C API code, except the draw functions at the
// top, which NumPy calls with or without the interpreter lock and which touch
// nothing but the memory their lock object owns.
//
// How it stays safe and exact.  A Generator copies the bit generator's
// bitgen_t when it is made and calls its functions holding `lock`, often
// with the interpreter lock let go.  Those functions cannot read the state
// array: Python code in another thread may meanwhile give it a new buffer
// and free the old one.  So `lock` is no plain lock: taking it takes
// varnel's hold on the array (varnel_api.h), which copies the state into
// memory the lock owns, and the functions draw there; letting it go writes
// the state back into the array's current buffer.  While the lock is held,
// varnel's and varnel_streams' calls on the array from other threads wait
// for it, and those of the holding thread draw on the held state, so every
// draw, whichever way it comes, is the next one of the array's sequence.
// The lock is reentrant, as NumPy 2's is.  Code that calls the functions
// itself (ctypes, cffi, Numba) keeps the same rule: hold `lock` while it
// draws.  Without it the functions stay memory-safe, on the lock's memory,
// but their draws are not taken from the array, and repeat.
//
// No deadlock: a thread that holds the lock and calls varnel on the same
// array draws on its own hold; a hold waits only for a call in flight on
// the array, which waits for nothing but the interpreter lock; holds are
// found by the array's exact address, so arrays never wait for each other.
// What remains is what any two locks have: two threads that each hold one
// array's lock and draw from the other's array wait for each other.
//
// The class is made at import as a subclass of numpy.random.BitGenerator, so
// that Generators made on it pickle and numpy.random.default_rng takes it;
// its methods are the C functions below, and it has no instance dictionary.
// The base class's capsule carries the bitgen_t; its context is the lock
// object, so the memory the draw functions use lives as long as the capsule,
// and as long as any Generator that holds the lock.
#include "streams.h"

#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <new>

using namespace streams;

namespace {

// NumPy's interface for bit generators, as its documentation of the C API
// for random describes it.
struct bitgen_t {
    void *state;
    uint64_t (*next_uint64)(void *st);
    uint32_t (*next_uint32)(void *st);
    double (*next_double)(void *st);
    uint64_t (*next_raw)(void *st);
};

constexpr const char *kCapsuleName = "BitGenerator";

// The state a Generator draws on, in memory the lock object owns: while the
// lock is held, the words and counter of the array's state, with the draws
// of its current block tempered ahead; and the upper half of the last draw
// of which next_uint32 gave the lower half, kept from one hold to the next.
struct alignas(64) Held {
    uint64_t words[kStateWords];
    // ahead[next .. end) are the draws that follow; the counter stands on
    // ahead[0]'s draw, so the state itself is `counter + next`.
    uint64_t ahead[kStateWords];
    int counter;
    int next;
    int end;
    int has_uint32;
    uint32_t uinteger;
    VarnelHold hold;
};

PyObject *new_ref(PyObject *o)
{
    Py_INCREF(o);
    return o;
}

Held *held_of(VarnelHold *h)
{
    return reinterpret_cast<Held *>(reinterpret_cast<char *>(h) - offsetof(Held, hold));
}

void settle(VarnelHold *h)
{
    Held *s = held_of(h);
    s->counter += s->next;
    s->next = s->end = 0;
}

// Out of line, so that the draw functions' common path saves no registers.
[[gnu::noinline]] uint64_t refill(Held *s)
{
    s->counter += s->next;
    s->end = genrand64_int64_ahead(s->words, &s->counter, s->ahead, kStateWords);
    s->next = 1;
    return s->ahead[0];
}

// NumPy's BitGenerator.__init__, run again on an object, leaves a null state.
uint64_t next_uint64(void *st)
{
    Held *s = static_cast<Held *>(st);
    if (s == nullptr) [[unlikely]]
        return 0;
    const int i = s->next;
    if (i < s->end) [[likely]] {
        s->next = i + 1;
        return s->ahead[i];
    }
    return refill(s);
}

// Both halves of one draw, the lower first.
uint32_t next_uint32(void *st)
{
    Held *s = static_cast<Held *>(st);
    if (s == nullptr)
        return 0;
    if (s->has_uint32) {
        s->has_uint32 = 0;
        return s->uinteger;
    }
    const uint64_t draw = next_uint64(s);
    s->has_uint32 = 1;
    s->uinteger = static_cast<uint32_t>(draw >> 32);
    return static_cast<uint32_t>(draw);
}

// genrand64_real2: the upper 53 bits times 2^-53, exact, on [0, 1).
double next_double(void *st) { return static_cast<double>(next_uint64(st) >> 11) * 0x1.0p-53; }

struct Mt64Lock {
    PyObject_HEAD
    PyObject *Omt;
    Held *held;
    long depth;
};

PyTypeObject *lock_type;
PyObject *mt64_class;
PyObject *base_class;
PyObject *seed_sequence_class;
PyObject *iseed_sequence_class;
PyObject *seedless_class;
PyObject *capsule_descriptor;
PyObject *uint64_dtype;

bool held_by_this_thread(Mt64Lock *L)
{
    return L->depth > 0 && L->held->hold.owner == PyThread_get_thread_ident();
}

bool lock_acquire(Mt64Lock *L)
{
    if (held_by_this_thread(L)) {
        ++L->depth;
        return true;
    }
    VarnelHold *h = varnel->hold(L->Omt, &L->held->hold);
    if (h == nullptr)
        return false;
    if (h != &L->held->hold) {
        PyErr_SetString(PyExc_RuntimeError,
                        "varnel_streams: this thread holds the state array through the lock of "
                        "another MT64");
        return false;
    }
    L->held->next = L->held->end = 0;
    L->depth = 1;
    return true;
}

bool lock_release(Mt64Lock *L)
{
    if (!held_by_this_thread(L)) {
        PyErr_SetString(PyExc_RuntimeError, "cannot release un-acquired lock");
        return false;
    }
    if (--L->depth > 0)
        return true;
    return varnel->unhold(L->Omt, &L->held->hold) == 1;
}

Mt64Lock *new_lock(PyObject *Omt)
{
    void *memory = std::aligned_alloc(alignof(Held), sizeof(Held));
    if (memory == nullptr) {
        PyErr_NoMemory();
        return nullptr;
    }
    Mt64Lock *L = PyObject_New(Mt64Lock, lock_type);
    if (L == nullptr) {
        std::free(memory);
        return nullptr;
    }
    L->held = new (memory) Held{};
    L->held->counter = PRNGCORE_UNSEEDED;
    L->held->hold.words = L->held->words;
    L->held->hold.counter = &L->held->counter;
    L->held->hold.settle = settle;
    Py_INCREF(Omt);
    L->Omt = Omt;
    L->depth = 0;
    return L;
}

void lock_dealloc(PyObject *self)
{
    Mt64Lock *L = reinterpret_cast<Mt64Lock *>(self);
    // Taken and then let go of by every reference: what it drew goes back.
    if (L->depth > 0 && L->held->hold.owner != 0) {
        PyObject *type, *value, *traceback;
        PyErr_Fetch(&type, &value, &traceback);
        if (varnel->unhold(L->Omt, &L->held->hold) != 1)
            PyErr_Clear();
        PyErr_Restore(type, value, traceback);
    }
    std::free(L->held);
    Py_DECREF(L->Omt);
    PyObject_Free(self);
}

PyObject *lock_acquire_method(PyObject *self, PyObject *args, PyObject *kwargs)
{
    static const char *keywords[] = {"blocking", "timeout", nullptr};
    int blocking = 1;
    double timeout = -1.0;
    if (!PyArg_ParseTupleAndKeywords(args, kwargs, "|pd", const_cast<char **>(keywords),
                                     &blocking, &timeout))
        return nullptr;
    if (!blocking || timeout != -1.0) {
        PyErr_SetString(PyExc_ValueError,
                        "varnel_streams: the lock of an MT64 is only taken blocking, without a "
                        "timeout");
        return nullptr;
    }
    if (!lock_acquire(reinterpret_cast<Mt64Lock *>(self)))
        return nullptr;
    Py_RETURN_TRUE;
}

PyObject *lock_enter(PyObject *self, PyObject *)
{
    if (!lock_acquire(reinterpret_cast<Mt64Lock *>(self)))
        return nullptr;
    Py_RETURN_TRUE;
}

PyObject *lock_release_method(PyObject *self, PyObject *)
{
    if (!lock_release(reinterpret_cast<Mt64Lock *>(self)))
        return nullptr;
    Py_RETURN_NONE;
}

PyObject *lock_exit(PyObject *self, PyObject *)
{
    if (!lock_release(reinterpret_cast<Mt64Lock *>(self)))
        return nullptr;
    Py_RETURN_FALSE;
}

PyObject *lock_locked(PyObject *self, PyObject *)
{
    return PyBool_FromLong(reinterpret_cast<Mt64Lock *>(self)->held->hold.owner != 0);
}

PyMethodDef lock_methods[] = {
    {"acquire", reinterpret_cast<PyCFunction>(reinterpret_cast<void (*)()>(lock_acquire_method)),
     METH_VARARGS | METH_KEYWORDS,
     "Takes the lock, waiting for it; reentrant.  While it is held, the state array's state is "
     "in the lock's memory, and other threads' calls on the array wait."},
    {"release", lock_release_method, METH_NOARGS,
     "Lets go of the lock; the last release writes the state back into the array."},
    {"__enter__", lock_enter, METH_NOARGS, nullptr},
    {"__exit__", lock_exit, METH_VARARGS, nullptr},
    {"locked", lock_locked, METH_NOARGS, "Whether some thread holds the lock."},
    {nullptr, nullptr, 0, nullptr},
};

PyType_Slot lock_slots[] = {
    {Py_tp_dealloc, reinterpret_cast<void *>(lock_dealloc)},
    {Py_tp_methods, lock_methods},
    {Py_tp_doc, const_cast<char *>(
                    "The lock of an MT64: holding it holds the state array for this thread.")},
    {0, nullptr},
};

PyType_Spec lock_spec = {"varnel_streams.MT64Lock", sizeof(Mt64Lock), 0, Py_TPFLAGS_DEFAULT,
                         lock_slots};

// Runs body(held) with the lock held and the state settled, then lets go.
template <class Body>
bool with_lock(Mt64Lock *L, Body body)
{
    if (!lock_acquire(L))
        return false;
    settle(&L->held->hold);
    const bool ok = body(L->held);
    if (!lock_release(L))
        return false;
    return ok;
}

// The lock of an initialised MT64; else null with a TypeError set.
Mt64Lock *lock_of(PyObject *self)
{
    PyObject *capsule = Py_TYPE(capsule_descriptor)->tp_descr_get(capsule_descriptor, self,
                                                                   reinterpret_cast<PyObject *>(Py_TYPE(self)));
    if (capsule == nullptr)
        return nullptr;
    void *context = PyCapsule_IsValid(capsule, kCapsuleName) ? PyCapsule_GetContext(capsule) : nullptr;
    Py_DECREF(capsule);
    if (context == nullptr) {
        PyErr_Clear();
        PyErr_SetString(PyExc_TypeError, "varnel_streams: this MT64 has not been initialised");
        return nullptr;
    }
    return static_cast<Mt64Lock *>(context);
}

void release_lock_reference(PyObject *capsule)
{
    Py_XDECREF(static_cast<PyObject *>(PyCapsule_GetContext(capsule)));
}

// A new state array seeded from `seed` as MT64(seed) describes; sets
// *seed_seq to the SeedSequence used, or to a SeedlessSeedSequence.
PyObject *seeded_array(PyObject *seed, PyObject **seed_seq)
{
    State s;
    *seed_seq = nullptr;
    const int is_seq = seed == Py_None ? 0 : PyObject_IsInstance(seed, iseed_sequence_class);
    if (is_seq < 0)
        return nullptr;
    if (seed == Py_None || is_seq) {
        PyObject *sequence = seed == Py_None ? PyObject_CallNoArgs(seed_sequence_class) : new_ref(seed);
        if (sequence == nullptr)
            return nullptr;
        PyObject *keys = PyObject_CallMethod(sequence, "generate_state", "iO", kStateWords, uint64_dtype);
        PyArrayObject *k = keys == nullptr ? nullptr
                                           : reinterpret_cast<PyArrayObject *>(PyArray_FROMANY(
                                                 keys, NPY_UINT64, 1, 1, NPY_ARRAY_CARRAY_RO));
        Py_XDECREF(keys);
        if (k == nullptr) {
            Py_DECREF(sequence);
            return nullptr;
        }
        init_by_array64(static_cast<const uint64_t *>(PyArray_DATA(k)), PyArray_SIZE(k), s.words,
                        &s.counter);
        Py_DECREF(k);
        *seed_seq = sequence;
    } else if (PyLong_Check(seed) || PyIndex_Check(seed)) {
        PyObject *index = PyNumber_Index(seed);
        if (index == nullptr)
            return nullptr;
        // Modulo 2^64, as varnel.init takes its seed.
        const uint64_t value = PyLong_AsUnsignedLongLongMask(index);
        Py_DECREF(index);
        if (value == static_cast<uint64_t>(-1) && PyErr_Occurred())
            return nullptr;
        init_genrand64(value, s.words, &s.counter);
    } else {
        std::vector<uint64_t> keys;
        if (!keys_of(seed, keys)) {
            if (PyErr_ExceptionMatches(PyExc_TypeError)) {
                PyErr_Clear();
                PyErr_Format(PyExc_TypeError,
                             "varnel_streams: MT64 takes a state array, an integer, a sequence of "
                             "integers, a SeedSequence or None, not %.100s",
                             Py_TYPE(seed)->tp_name);
            }
            return nullptr;
        }
        init_by_array64(keys.data(), keys.size(), s.words, &s.counter);
    }
    if (*seed_seq == nullptr && (*seed_seq = PyObject_CallNoArgs(seedless_class)) == nullptr)
        return nullptr;
    PyObject *Omt = new_state_array(s.words, s.counter);
    if (Omt == nullptr)
        Py_CLEAR(*seed_seq);
    return Omt;
}

PyObject *mt64_init(PyObject *self, PyObject *args, PyObject *kwargs)
{
    static const char *keywords[] = {"seed", nullptr};
    PyObject *seed = Py_None;
    if (!PyArg_ParseTupleAndKeywords(args, kwargs, "|O", const_cast<char **>(keywords), &seed))
        return nullptr;
    PyObject *Omt, *seed_seq;
    if (PyArray_Check(seed)) {
        // Wrapped, not copied: draws advance the caller's array in place.
        if (varnel->check_valid_mt_object(seed) != 1)
            return nullptr;
        Omt = new_ref(seed);
        if ((seed_seq = PyObject_CallNoArgs(seedless_class)) == nullptr) {
            Py_DECREF(Omt);
            return nullptr;
        }
    } else if ((Omt = seeded_array(seed, &seed_seq)) == nullptr) {
        return nullptr;
    }
    PyObject *done = PyObject_CallMethod(base_class, "__init__", "OO", self, seed_seq);
    Py_DECREF(seed_seq);
    Mt64Lock *L = done == nullptr ? nullptr : new_lock(Omt);
    Py_XDECREF(done);
    Py_DECREF(Omt);
    if (L == nullptr)
        return nullptr;
    PyObject *capsule = Py_TYPE(capsule_descriptor)->tp_descr_get(capsule_descriptor, self,
                                                                   reinterpret_cast<PyObject *>(Py_TYPE(self)));
    bitgen_t *bitgen = capsule == nullptr ? nullptr
                                          : static_cast<bitgen_t *>(PyCapsule_GetPointer(capsule, kCapsuleName));
    if (bitgen == nullptr || PyCapsule_GetContext(capsule) != nullptr ||
        PyCapsule_GetDestructor(capsule) != nullptr) {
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
        Py_DECREF(capsule);
        Py_DECREF(L);
        return nullptr;
    }
    bitgen->state = L->held;
    bitgen->next_uint64 = next_uint64;
    bitgen->next_uint32 = next_uint32;
    bitgen->next_double = next_double;
    bitgen->next_raw = next_uint64;
    Py_DECREF(capsule);
    Py_RETURN_NONE;
}

// Calls MT64(state array) on a new array holding s.
PyObject *new_mt64(const State &s)
{
    PyObject *Omt = new_state_array(s.words, s.counter);
    if (Omt == nullptr)
        return nullptr;
    PyObject *g = PyObject_CallOneArg(mt64_class, Omt);
    Py_DECREF(Omt);
    return g;
}

bool copy_state(PyObject *self, State &s, uint32_t *pending = nullptr, int *has_pending = nullptr)
{
    Mt64Lock *L = lock_of(self);
    return L != nullptr && with_lock(L, [&](Held *h) {
               std::memcpy(s.words, h->words, sizeof s.words);
               s.counter = h->counter;
               if (pending != nullptr) {
                   *pending = h->uinteger;
                   *has_pending = h->has_uint32;
               }
               return true;
           });
}

PyObject *get_state(PyObject *self, void *)
{
    State s;
    uint32_t pending;
    int has_pending;
    if (!copy_state(self, s, &pending, &has_pending))
        return nullptr;
    npy_intp dims[1] = {kStateWords};
    PyObject *words = PyArray_SimpleNew(1, dims, NPY_UINT64);
    if (words == nullptr)
        return nullptr;
    std::memcpy(PyArray_DATA(reinterpret_cast<PyArrayObject *>(words)), s.words, sizeof s.words);
    return Py_BuildValue("{s:s,s:{s:N,s:i},s:i,s:k}", "bit_generator", "MT64", "state", "mt", words,
                         "mti", s.counter, "has_uint32", has_pending, "uinteger",
                         static_cast<unsigned long>(pending));
}

int refuse_state(const char *what)
{
    PyErr_Format(PyExc_ValueError, "varnel_streams: the state of an MT64 %s", what);
    return -1;
}

// An integer item of a dict, from 0 to `most`; -1 with a ValueError when it
// is missing or no such integer.
int item_in_range(PyObject *dict, const char *key, unsigned long long most, unsigned long long &value)
{
    PyObject *item = PyDict_GetItemString(dict, key);
    PyObject *index = item == nullptr ? nullptr : PyNumber_Index(item);
    if (index != nullptr) {
        value = PyLong_AsUnsignedLongLong(index);
        Py_DECREF(index);
        if (!PyErr_Occurred() && value <= most)
            return 0;
    }
    PyErr_Clear();
    PyErr_Format(PyExc_ValueError,
                 "varnel_streams: the state of an MT64 needs '%s', an integer from 0 to %llu", key,
                 most);
    return -1;
}

int set_state(PyObject *self, PyObject *value, void *)
{
    if (value == nullptr) {
        PyErr_SetString(PyExc_AttributeError, "varnel_streams: the state of an MT64 cannot be deleted");
        return -1;
    }
    if (!PyDict_Check(value))
        return refuse_state("is a dict");
    PyObject *name = PyDict_GetItemString(value, "bit_generator");
    if (name == nullptr || !PyUnicode_Check(name) || PyUnicode_CompareWithASCIIString(name, "MT64") != 0)
        return refuse_state("has 'bit_generator': 'MT64'");
    PyObject *inner = PyDict_GetItemString(value, "state");
    if (inner == nullptr || !PyDict_Check(inner))
        return refuse_state("has 'state', a dict of 'mt' and 'mti'");
    PyObject *Owords = PyDict_GetItemString(inner, "mt");
    PyObject *seq = Owords == nullptr ? nullptr : PySequence_Fast(Owords, "");
    if (seq == nullptr || PySequence_Fast_GET_SIZE(seq) != kStateWords) {
        Py_XDECREF(seq);
        PyErr_Clear();
        return refuse_state("has in 'mt' 312 integers from 0 to 2**64 - 1");
    }
    State s;
    bool ok = true;
    for (int i = 0; ok && i < kStateWords; ++i) {
        PyObject *word = PySequence_Fast_GET_ITEM(seq, i);
        // Integers only: a float is no word of the state, even a whole one.
        ok = !PyFloat_Check(word) && parse_u64(word, s.words[i]);
    }
    Py_DECREF(seq);
    if (!ok) {
        PyErr_Clear();
        return refuse_state("has in 'mt' 312 integers from 0 to 2**64 - 1");
    }
    unsigned long long counter, has_pending, pending;
    if (item_in_range(inner, "mti", 0x7FFFFFFF, counter) < 0 ||
        item_in_range(value, "has_uint32", 1, has_pending) < 0 ||
        item_in_range(value, "uinteger", 0xFFFFFFFFu, pending) < 0)
        return -1;
    Mt64Lock *L = lock_of(self);
    if (L == nullptr)
        return -1;
    return with_lock(L, [&](Held *h) {
               std::memcpy(h->words, s.words, sizeof s.words);
               h->counter = static_cast<int>(counter);
               h->has_uint32 = static_cast<int>(has_pending);
               h->uinteger = static_cast<uint32_t>(pending);
               return true;
           })
               ? 0
               : -1;
}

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
    Mt64Lock *L = lock_of(self);
    if (L == nullptr)
        return nullptr;
    if (size == Py_None) {
        uint64_t draw = 0;
        if (!with_lock(L, [&](Held *h) {
                draw = next_uint64(h);
                return true;
            }))
            return nullptr;
        if (!output)
            Py_RETURN_NONE;
        return PyLong_FromUnsignedLongLong(draw);
    }
    PyArray_Dims shape = {nullptr, 0};
    if (!PyArray_IntpConverter(size, &shape))
        return nullptr;
    PyObject *Ox = PyArray_SimpleNew(shape.len, shape.ptr, NPY_UINT64);
    PyDimMem_FREE(shape.ptr);
    if (Ox == nullptr)
        return nullptr;
    PyArrayObject *x = reinterpret_cast<PyArrayObject *>(Ox);
    const npy_intp n = PyArray_SIZE(x);
    uint64_t *out = static_cast<uint64_t *>(PyArray_DATA(x));
    if (!with_lock(L, [&](Held *h) {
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
    if (!parse_u64(Odelta, delta))
        return nullptr;
    Mt64Lock *L = lock_of(self);
    if (L == nullptr || !with_lock(L, [&](Held *h) {
            run(delta >= kAdvanceWithoutLock,
                [&] { genrand64_advance(delta, h->words, &h->counter); });
            h->has_uint32 = 0;
            return true;
        }))
        return nullptr;
    return new_ref(self);
}

// `count` new MT64s, the i-th (i + 1) * 2**128 draws ahead of self, or the
// last of them alone.
PyObject *jumps_ahead(PyObject *self, Py_ssize_t count, bool list_all)
{
    if (count < 0) {
        PyErr_SetString(PyExc_ValueError, "varnel_streams: the number of jumps must not be negative");
        return nullptr;
    }
    State s;
    if (!copy_state(self, s))
        return nullptr;
    PyObject *list = list_all ? PyList_New(count) : nullptr;
    if (list_all && list == nullptr)
        return nullptr;
    for (Py_ssize_t i = 0; i < count; ++i) {
        Py_BEGIN_ALLOW_THREADS
        genrand64_jump(s.words, &s.counter);
        Py_END_ALLOW_THREADS
        PyObject *child = nullptr;
        if (PyErr_CheckSignals() == 0 && list_all)
            child = new_mt64(s);
        if (PyErr_Occurred() || (list_all && child == nullptr)) {
            Py_XDECREF(child);
            Py_XDECREF(list);
            return nullptr;
        }
        if (list_all)
            PyList_SET_ITEM(list, i, child);
    }
    return list_all ? list : new_mt64(s);
}

PyObject *jumped(PyObject *self, PyObject *args, PyObject *kwargs)
{
    static const char *keywords[] = {"jumps", nullptr};
    Py_ssize_t jumps = 1;
    if (!PyArg_ParseTupleAndKeywords(args, kwargs, "|n", const_cast<char **>(keywords), &jumps))
        return nullptr;
    return jumps_ahead(self, jumps, false);
}

PyObject *spawn(PyObject *self, PyObject *Ocount)
{
    const Py_ssize_t count = PyNumber_AsSsize_t(Ocount, PyExc_OverflowError);
    if (count == -1 && PyErr_Occurred())
        return nullptr;
    return jumps_ahead(self, count, true);
}

// A copy is a new MT64 on an array of its own, with the same state; NumPy 1
// pickles a Generator as this constructor, its argument, and the state it
// then sets.
PyObject *reduce(PyObject *self, PyObject *)
{
    PyObject *state = get_state(self, nullptr);
    if (state == nullptr)
        return nullptr;
    return Py_BuildValue("O(i)N", mt64_class, 0, state);
}

PyObject *setstate(PyObject *self, PyObject *state)
{
    if (set_state(self, state, nullptr) < 0)
        return nullptr;
    Py_RETURN_NONE;
}

PyObject *get_lock(PyObject *self, void *)
{
    Mt64Lock *L = lock_of(self);
    return L == nullptr ? nullptr : new_ref(reinterpret_cast<PyObject *>(L));
}

PyObject *get_state_array(PyObject *self, void *)
{
    Mt64Lock *L = lock_of(self);
    return L == nullptr ? nullptr : new_ref(L->Omt);
}

template <class F>
PyCFunction as_function(F f)
{
    return reinterpret_cast<PyCFunction>(reinterpret_cast<void (*)()>(f));
}

PyMethodDef mt64_methods[] = {
    {"__init__", as_function(mt64_init), METH_VARARGS | METH_KEYWORDS, nullptr},
    {"random_raw", as_function(random_raw), METH_VARARGS | METH_KEYWORDS,
     "random_raw(size=None, output=True)\n\nThe next raw 64-bit draws: one as an int when size "
     "is None, else a uint64 array of that shape; None when output is false, the draws taken "
     "all the same."},
    {"advance", advance, METH_O,
     "advance(delta)\n\nAdvances the state array in place by exactly delta draws, 0 <= delta < "
     "2**64, and returns self; a pending half of a draw is dropped."},
    {"jumped", as_function(jumped), METH_VARARGS | METH_KEYWORDS,
     "jumped(jumps=1)\n\nA new MT64, on an array of its own, jumps * 2**128 draws ahead of this "
     "one, which is left as it is."},
    {"spawn", spawn, METH_O,
     "spawn(n_children)\n\nA list of new MT64s, the i-th (i+1) * 2**128 draws ahead of this one, "
     "as varnel_streams.spawn; this one is left as it is."},
    {"__reduce__", reduce, METH_NOARGS, nullptr},
    {"__setstate__", setstate, METH_O, nullptr},
    {nullptr, nullptr, 0, nullptr},
};

PyGetSetDef mt64_getset[] = {
    {"state", get_state, set_state,
     "The state as a dict: {'bit_generator': 'MT64', 'state': {'mt': the 312 words as a uint64 "
     "array, 'mti': the counter}, 'has_uint32': 1 when the upper half of a draw is pending for "
     "next_uint32, 'uinteger': that half}.  Setting it writes the words and counter into the "
     "state array.",
     nullptr},
    {"lock", get_lock, nullptr,
     "The lock that Generators hold while they draw: it holds the state array for its thread.",
     nullptr},
    {"state_array", get_state_array, nullptr, "The varnel state array this MT64 draws from.",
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

int streams::add_bit_generator(PyObject *module)
{
    lock_type = reinterpret_cast<PyTypeObject *>(PyType_FromSpec(&lock_spec));
    if (lock_type == nullptr)
        return -1;
    const char *bit_generator = "numpy.random.bit_generator";
    if ((base_class = import_attribute(bit_generator, "BitGenerator")) == nullptr ||
        (seed_sequence_class = import_attribute(bit_generator, "SeedSequence")) == nullptr ||
        (iseed_sequence_class = import_attribute(bit_generator, "ISeedSequence")) == nullptr ||
        (seedless_class = import_attribute(bit_generator, "SeedlessSeedSequence")) == nullptr ||
        (capsule_descriptor = PyObject_GetAttrString(base_class, "capsule")) == nullptr)
        return -1;
    if (Py_TYPE(capsule_descriptor)->tp_descr_get == nullptr) {
        PyErr_SetString(PyExc_ImportError, "varnel_streams: NumPy's BitGenerator has no capsule");
        return -1;
    }
    uint64_dtype = reinterpret_cast<PyObject *>(PyArray_DescrFromType(NPY_UINT64));
    PyObject *dict = Py_BuildValue("{s:(),s:s,s:s}", "__slots__", "__module__", "varnel_streams",
                                   "__doc__", kMt64Doc);
    if (uint64_dtype == nullptr || dict == nullptr) {
        Py_XDECREF(dict);
        return -1;
    }
    mt64_class = PyObject_CallFunction(reinterpret_cast<PyObject *>(&PyType_Type), "s(O)N", "MT64",
                                       base_class, dict);
    if (mt64_class == nullptr)
        return -1;
    PyTypeObject *type = reinterpret_cast<PyTypeObject *>(mt64_class);
    for (PyMethodDef *def = mt64_methods; def->ml_name != nullptr; ++def) {
        PyObject *descriptor = PyDescr_NewMethod(type, def);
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
