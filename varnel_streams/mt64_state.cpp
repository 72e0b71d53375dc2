// MT64's state dict: made from the state under the lock, and read back into
// it, refusing what no MT64 could have given.  Python and NumPy C API code,
// run under the interpreter lock.
#include "mt64_lock.h"
#include "mt64_state.h"

#include <cstring>
#include <initializer_list>
#include <utility>

namespace streams {

bool copy_state(PyObject *self, State &s, uint32_t *pending, int *has_pending)
{
    LockRef L = lock_of(self);
    return L && with_lock(L.get(), [&](Held *h) {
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
    // Checked again: a reentrant hold does not look at the array, which its
    // holder may have made too short for element 312.
    LockRef L = lock_of(self);
    if (!L || varnel->check_valid_mt_object(L->array) != 1)
        return nullptr;
    const SpawnPlace place = spawn_place(L->array);
    npy_intp dims[1] = {kStateWords};
    PyObject *words = PyArray_SimpleNew(1, dims, NPY_UINT64);
    if (words == nullptr)
        return nullptr;
    std::memcpy(PyArray_DATA(reinterpret_cast<PyArrayObject *>(words)), s.words, sizeof s.words);
    return Py_BuildValue("{s:s,s:{s:N,s:i},s:i,s:k,s:I,s:I}", "bit_generator", "MT64", "state", "mt",
                         words, "mti", s.counter, "has_uint32", has_pending, "uinteger",
                         static_cast<unsigned long>(pending), "spawn_depth", place.depth,
                         "n_children_spawned", static_cast<unsigned>(place.children));
}

namespace {

int refuse_state(const char *what)
{
    PyErr_Format(PyExc_ValueError, "varnel_streams: the state of an MT64 %s", what);
    return -1;
}

// Whether the pending exception, if any, says only that a value was of the
// wrong kind, so that a clearer one may replace it; a KeyboardInterrupt or a
// MemoryError from an __index__ stands.
bool is_value_fault()
{
    return !PyErr_Occurred() || PyErr_ExceptionMatches(PyExc_TypeError) ||
           PyErr_ExceptionMatches(PyExc_ValueError) || PyErr_ExceptionMatches(PyExc_OverflowError);
}

// The items of a state dict, each a reference of its own, taken before any
// Python code runs: converting a word may run __index__, which may change
// the dicts.
struct StateItems {
    PyObject *name = nullptr, *words = nullptr, *counter = nullptr, *has_pending = nullptr,
             *pending = nullptr, *depth = nullptr, *children = nullptr;
    ~StateItems()
    {
        for (PyObject *o : {name, words, counter, has_pending, pending, depth, children})
            Py_XDECREF(o);
    }
};

// Takes dict[key] into *item (null when absent); -1 with a ValueError for a
// key that is not one of `known`.
int take_items(PyObject *dict, std::initializer_list<std::pair<const char *, PyObject **>> known)
{
    PyObject *key, *value;
    Py_ssize_t pos = 0;
    while (PyDict_Next(dict, &pos, &key, &value)) {
        PyObject **slot = nullptr;
        if (PyUnicode_Check(key))
            for (const auto &[name, item] : known)
                if (PyUnicode_CompareWithASCIIString(key, name) == 0)
                    slot = item;
        if (slot == nullptr) {
            PyErr_Format(PyExc_ValueError, "varnel_streams: the state of an MT64 has no item %R",
                         key);
            return -1;
        }
        Py_INCREF(value);
        *slot = value;
    }
    return 0;
}

// An integer item from 0 to `most`; -1 with a ValueError when it is missing
// or no such integer.
int item_in_range(PyObject *item, const char *key, unsigned long long most, unsigned long long &value)
{
    PyObject *index = item == nullptr || PyFloat_Check(item) ? nullptr : PyNumber_Index(item);
    if (index != nullptr) {
        value = PyLong_AsUnsignedLongLong(index);
        Py_DECREF(index);
        if (!PyErr_Occurred() && value <= most)
            return 0;
    }
    if (!is_value_fault())
        return -1;
    PyErr_Clear();
    PyErr_Format(PyExc_ValueError,
                 "varnel_streams: the state of an MT64 needs '%s', an integer from 0 to %llu", key,
                 most);
    return -1;
}

// The 312 words of 'mt': a sequence of integers, never bytes or text, nor
// floats however whole; read from a tuple of its own.
bool parse_words(PyObject *Owords, uint64_t *words)
{
    if (Owords == nullptr || PyBytes_Check(Owords) || PyByteArray_Check(Owords) ||
        PyUnicode_Check(Owords) || PyMemoryView_Check(Owords) || !PySequence_Check(Owords))
        return false;
    if (PyArray_Check(Owords) && (PyArray_NDIM(reinterpret_cast<PyArrayObject *>(Owords)) != 1 ||
                                  !PyArray_ISINTEGER(reinterpret_cast<PyArrayObject *>(Owords))))
        return false;
    PyObject *seq = PySequence_Tuple(Owords);
    if (seq == nullptr)
        return false;
    bool ok = PyTuple_GET_SIZE(seq) == kStateWords;
    for (int i = 0; ok && i < kStateWords; ++i) {
        PyObject *word = PyTuple_GET_ITEM(seq, i);
        ok = !PyFloat_Check(word) && parse_u64(word, words[i], "a word");
    }
    Py_DECREF(seq);
    return ok;
}

}  // namespace

int set_state(PyObject *self, PyObject *value, void *)
{
    if (value == nullptr) {
        PyErr_SetString(PyExc_AttributeError, "varnel_streams: the state of an MT64 cannot be deleted");
        return -1;
    }
    if (!PyDict_Check(value)) {
        PyErr_Format(PyExc_TypeError, "varnel_streams: the state of an MT64 must be a dict, not %.100s",
                     Py_TYPE(value)->tp_name);
        return -1;
    }
    StateItems items;
    PyObject *inner = nullptr;
    const int taken = take_items(value, {{"bit_generator", &items.name},
                                         {"state", &inner},
                                         {"has_uint32", &items.has_pending},
                                         {"uinteger", &items.pending},
                                         {"spawn_depth", &items.depth},
                                         {"n_children_spawned", &items.children}});
    // Owned from here on, whatever Python code does to the caller's dicts.
    struct Owned {
        PyObject *&o;
        ~Owned() { Py_XDECREF(o); }
    } own_inner{inner};
    if (taken < 0)
        return -1;
    if (items.name == nullptr || !PyUnicode_Check(items.name) ||
        PyUnicode_CompareWithASCIIString(items.name, "MT64") != 0)
        return refuse_state("has 'bit_generator': 'MT64'");
    if (inner == nullptr || !PyDict_Check(inner))
        return refuse_state("has 'state', a dict of 'mt' and 'mti'");
    if (take_items(inner, {{"mt", &items.words}, {"mti", &items.counter}}) < 0)
        return -1;
    State s;
    if (!parse_words(items.words, s.words)) {
        if (!is_value_fault())
            return -1;
        PyErr_Clear();
        return refuse_state("has in 'mt' 312 integers from 0 to 2**64 - 1");
    }
    unsigned long long counter, has_pending, pending, depth = 0, children = 0;
    if (item_in_range(items.counter, "mti", 0x7FFFFFFF, counter) < 0 ||
        item_in_range(items.has_pending, "has_uint32", 1, has_pending) < 0 ||
        item_in_range(items.pending, "uinteger", 0xFFFFFFFFu, pending) < 0)
        return -1;
    // A state from before the spawn tree leaves the array's place in it.
    const bool has_place = items.depth != nullptr || items.children != nullptr;
    if (has_place && (item_in_range(items.depth, "spawn_depth", kSpawnDeepest, depth) < 0 ||
                      item_in_range(items.children, "n_children_spawned", kSpawnMostChildren,
                                    children) < 0))
        return -1;
    if (counter != PRNGCORE_UNSEEDED && state_is_zero(s.words)) {
        PyErr_SetString(PyExc_ValueError, kZeroStateMessage);
        return -1;
    }
    LockRef L = lock_of(self);
    if (!L)
        return -1;
    return with_lock(L.get(), [&](Held *h) {
               std::memcpy(h->words, s.words, sizeof s.words);
               h->counter = static_cast<int>(counter);
               h->has_uint32 = static_cast<int>(has_pending);
               h->uinteger = static_cast<uint32_t>(pending);
               if (!has_place)
                   return true;
               if (varnel->check_valid_mt_object(L->array) != 1)
                   return false;
               set_spawn_place(L->array, {static_cast<unsigned>(depth), static_cast<uint32_t>(children)});
               return true;
           })
               ? 0
               : -1;
}

}  // namespace streams
