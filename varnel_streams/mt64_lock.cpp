// MT64's lock: its type, taking it and letting go of it, and finding an
// MT64's lock.  Python and NumPy C API code, run under the interpreter lock.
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
// itself (ctypes, cffi, Numba) holds `lock` while it draws, or draws without
// it as NumPy's documentation shows: between holds the lock's memory keeps
// the state the last hold wrote back (or the array's, from the start), and
// such draws go on from there.  The next hold takes them over if the array
// has not been drawn from meanwhile; if it has, both went on from one state
// and gave the same draws, and the hold refuses with a RuntimeError.
//
// No deadlock: a thread that holds the lock and calls varnel on the same
// array draws on its own hold; a hold waits only for a call in flight on
// the array, which waits for nothing but the interpreter lock; holds are
// found by the array's exact address, so arrays never wait for each other.
// What remains is what any two locks have: two threads that each hold one
// array's lock and draw from the other's array wait for each other.
#include "mt64_lock.h"

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <new>

namespace streams {

PyTypeObject *lock_type;
PyObject *capsule_descriptor;

namespace {

// A timeout longer than this many seconds (about 32 years) waits as long as it
// takes: it is beyond any wait a program means, and its deadline stays
// within the clock's range.
constexpr double kLongestTimeout = 1e9;

bool held_by_this_thread(Mt64Lock *L)
{
    return L->depth > 0 && L->held->hold.owner == PyThread_get_thread_ident();
}

}  // namespace

Acquired lock_acquire(Mt64Lock *L, double timeout)
{
    if (held_by_this_thread(L)) {
        ++L->depth;
        return Acquired::yes;
    }
    Held *s = L->held;
    // Draws taken without the lock went on from `synced`; the hold below
    // overwrites the words with the array's, so they are kept aside.  While
    // another thread holds this lock, its draws run on these words, which
    // are not to be touched.
    State drifted;
    const bool had_drifted = !s->live && s->drifted;
    if (had_drifted) {
        settle(&s->hold);
        std::memcpy(drifted.words, s->words, sizeof drifted.words);
        drifted.counter = s->counter;
    }
    VarnelHold *h = varnel->hold_within(L->array, &s->hold, timeout);
    if (h == nullptr)
        return PyErr_Occurred() ? Acquired::failed : Acquired::timed_out;
    if (h != &s->hold) {
        PyErr_SetString(PyExc_RuntimeError,
                        "varnel_streams: this thread holds the state array through the lock of "
                        "another MT64");
        return Acquired::failed;
    }
    s->next = s->end = 0;
    s->live = 1;
    L->depth = 1;
    // A held lock keeps itself alive: its holder draws on its memory, also
    // without the interpreter lock, while other threads may drop the last
    // MT64 or Generator that refers to it.
    Py_INCREF(reinterpret_cast<PyObject *>(L));
    if (had_drifted || s->drifted) {
        // Draws without the lock after another thread let go of it, while
        // this one waited, are lost with the words: refused as a collision.
        const bool array_unchanged =
            had_drifted && s->counter == s->synced.counter &&
            std::memcmp(s->words, s->synced.words, sizeof s->words) == 0;
        s->drifted = 0;
        if (!array_unchanged) {
            lock_release(L);
            PyErr_Clear();
            PyErr_SetString(PyExc_RuntimeError,
                            "varnel_streams: draws were taken through this MT64's ctypes or cffi "
                            "functions without its lock while the state array was drawn from "
                            "elsewhere, so both gave the same values; those draws are dropped");
            return Acquired::failed;
        }
        std::memcpy(s->words, drifted.words, sizeof s->words);
        s->counter = drifted.counter;
    }
    return Acquired::yes;
}

bool lock_release(Mt64Lock *L)
{
    if (!held_by_this_thread(L)) {
        PyErr_SetString(PyExc_RuntimeError, "cannot release un-acquired lock");
        return false;
    }
    if (--L->depth > 0)
        return true;
    const bool written = varnel->unhold(L->array, &L->held->hold) == 1;
    L->held->live = 0;
    Py_DECREF(reinterpret_cast<PyObject *>(L));
    return written;
}

Mt64Lock *new_lock(PyObject *array)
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
    // Draws without the lock start from the array's state as it is now.
    PyArrayObject *mt = reinterpret_cast<PyArrayObject *>(array);
    std::memcpy(L->held->words, state_words(mt), sizeof L->held->words);
    L->held->counter = *state_counter(mt);
    L->held->hold.words = L->held->words;
    L->held->hold.counter = &L->held->counter;
    L->held->hold.settle = settle;
    Py_INCREF(array);
    L->array = array;
    L->depth = 0;
    return L;
}

namespace {

void lock_dealloc(PyObject *self)
{
    Mt64Lock *L = reinterpret_cast<Mt64Lock *>(self);
    // Taken and then let go of by every reference: what it drew goes back.
    if (L->held != nullptr && L->depth > 0 && L->held->hold.owner != 0) {
        PyObject *type, *value, *traceback;
        PyErr_Fetch(&type, &value, &traceback);
        if (varnel->unhold(L->array, &L->held->hold) != 1)
            PyErr_Clear();
        PyErr_Restore(type, value, traceback);
    }
    std::free(L->held);
    Py_XDECREF(L->array);
    PyObject_Free(self);
}

// acquire(blocking=True, timeout=-1), as threading.RLock's: True when taken,
// False when not within the time; Ctrl-C interrupts the wait.
PyObject *lock_acquire_method(PyObject *self, PyObject *args, PyObject *kwargs)
{
    static const char *keywords[] = {"blocking", "timeout", nullptr};
    int blocking = 1;
    double timeout = -1.0;
    if (!PyArg_ParseTupleAndKeywords(args, kwargs, "|pd", const_cast<char **>(keywords),
                                     &blocking, &timeout))
        return nullptr;
    if (!blocking && timeout != -1.0) {
        PyErr_SetString(PyExc_ValueError, "can't specify a timeout for a non-blocking call");
        return nullptr;
    }
    if (std::isnan(timeout) || (timeout < 0.0 && timeout != -1.0)) {
        PyErr_SetString(PyExc_ValueError, "timeout value must be a non-negative number");
        return nullptr;
    }
    if (timeout > kLongestTimeout)
        timeout = -1.0;
    switch (lock_acquire(reinterpret_cast<Mt64Lock *>(self), blocking ? timeout : 0.0)) {
    case Acquired::yes:
        Py_RETURN_TRUE;
    case Acquired::timed_out:
        Py_RETURN_FALSE;
    default:
        return nullptr;
    }
}

PyObject *lock_enter(PyObject *self, PyObject *)
{
    if (lock_acquire(reinterpret_cast<Mt64Lock *>(self)) != Acquired::yes)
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

PyObject *lock_new(PyTypeObject *type, PyObject *, PyObject *)
{
    PyErr_Format(PyExc_TypeError,
                 "cannot create '%.100s' instances: an MT64 makes its own lock", type->tp_name);
    return nullptr;
}

PyObject *lock_locked(PyObject *self, PyObject *)
{
    return PyBool_FromLong(reinterpret_cast<Mt64Lock *>(self)->held->hold.owner != 0);
}

PyMethodDef lock_methods[] = {
    {"acquire", reinterpret_cast<PyCFunction>(reinterpret_cast<void (*)()>(lock_acquire_method)),
     METH_VARARGS | METH_KEYWORDS,
     "acquire($self, /, blocking=True, timeout=-1)\n--\n\nTakes the lock, as threading.RLock.acquire does: "
     "reentrant; waits for it unless blocking is false, at most timeout seconds when timeout is "
     "not -1; returns True when taken, False otherwise.  While it is held, the state array's "
     "state is in the lock's memory, and other threads' calls on the array wait.\n\n"
     "Parameters\n----------\nblocking : bool, optional\n    Whether to wait for the lock.\n"
     "timeout : float, optional\n    The most seconds to wait; -1 waits as long as it takes.\n\n"
     "Returns\n-------\ntaken : bool\n    Whether the lock was taken.\n\nExamples\n--------\n"
     ">>> import varnel_streams\n>>> lock = varnel_streams.MT64(2026).lock\n"
     ">>> lock.acquire(timeout=1.0)\nTrue\n>>> lock.release()"},
    {"release", lock_release_method, METH_NOARGS,
     "release($self, /)\n--\n\nLets go of the lock; the last release writes the state back into "
     "the array.  A RuntimeError when this thread does not hold it.\n\n"
     "Returns\n-------\nNone\n\nRaises\n------\nRuntimeError\n"
     "    When this thread does not hold the lock.\n\nExamples\n--------\n"
     ">>> import varnel_streams\n>>> lock = varnel_streams.MT64(2026).lock\n>>> lock.acquire()\n"
     "True\n>>> lock.release()"},
    {"__enter__", lock_enter, METH_NOARGS, nullptr},
    {"__exit__", lock_exit, METH_VARARGS, nullptr},
    {"locked", lock_locked, METH_NOARGS,
     "locked($self, /)\n--\n\nWhether some thread holds the lock.\n\n"
     "Returns\n-------\nheld : bool\n    Whether the lock is held.\n\nExamples\n--------\n"
     ">>> import varnel_streams\n>>> lock = varnel_streams.MT64(2026).lock\n>>> with lock:\n"
     "...     lock.locked()\nTrue\n>>> lock.locked()\nFalse"},
    {nullptr, nullptr, 0, nullptr},
};

PyType_Slot lock_slots[] = {
    {Py_tp_dealloc, reinterpret_cast<void *>(lock_dealloc)},
    {Py_tp_new, reinterpret_cast<void *>(lock_new)},
    {Py_tp_methods, lock_methods},
    {Py_tp_doc, const_cast<char *>(
                    "The lock of an MT64: holding it holds the state array for this thread.")},
    {0, nullptr},
};

PyType_Spec lock_spec = {"varnel_streams.MT64Lock", sizeof(Mt64Lock), 0, Py_TPFLAGS_DEFAULT,
                         lock_slots};

}  // namespace

PyTypeObject *make_lock_type()
{
    return reinterpret_cast<PyTypeObject *>(PyType_FromSpec(&lock_spec));
}

LockRef lock_of(PyObject *self)
{
    PyObject *capsule = Py_TYPE(capsule_descriptor)->tp_descr_get(capsule_descriptor, self,
                                                                   reinterpret_cast<PyObject *>(Py_TYPE(self)));
    if (capsule == nullptr)
        return LockRef();
    void *context = PyCapsule_IsValid(capsule, kCapsuleName) ? PyCapsule_GetContext(capsule) : nullptr;
    Py_XINCREF(static_cast<PyObject *>(context));
    Py_DECREF(capsule);
    if (context == nullptr) {
        PyErr_Clear();
        PyErr_SetString(PyExc_TypeError, "varnel_streams: this MT64 has not been initialised");
        return LockRef();
    }
    return LockRef(static_cast<Mt64Lock *>(context));
}

void release_lock_reference(PyObject *capsule)
{
    Py_XDECREF(static_cast<PyObject *>(PyCapsule_GetContext(capsule)));
}

}  // namespace streams
