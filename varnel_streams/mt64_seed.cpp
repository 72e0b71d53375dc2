// MT64's seed sequence on the C side: MT64SeedSequence (pure Python, in
// _varnel_streams_seed.py) bound at import, the sequence MT64 gives itself
// when seeded by an integer, keys or such a sequence, the start it takes from
// one, and the module's private calls that count a sequence's children and
// find their states in the spawn tree.  Python and NumPy C API code, run
// under the interpreter lock.
#include "streams.h"

#include <cstring>

using namespace streams;

namespace {

PyObject *seed_module;
PyObject *seed_class;
PyObject *numpy_seed_class;

PyObject *new_ref(PyObject *o)
{
    Py_INCREF(o);
    return o;
}

// Copies a valid state array's words and counter, under varnel's exclusion.
bool read_words(PyObject *Omt, State &s)
{
    return varnel->with_state(
               Omt, 0,
               [](uint64_t *mt, int *mti, void *ctx) {
                   auto *out = static_cast<State *>(ctx);
                   std::memcpy(out->words, mt, sizeof out->words);
                   out->counter = *mti;
               },
               &s) != 0;
}

// _take_children(home, k): counts k more children as handed out by `home`,
// on the count MT64.spawn and varnel_streams.spawn use, and returns how many
// it had handed out before.
PyObject *take(PyObject *, PyObject *args)
{
    PyObject *home;
    Py_ssize_t k;
    if (!PyArg_ParseTuple(args, "On", &home, &k))
        return nullptr;
    if (k < 0) {
        PyErr_SetString(PyExc_ValueError, "varnel_streams: n_children must not be negative");
        return nullptr;
    }
    SpawnPlace place;
    if (!take_children(home, k, place))
        return nullptr;
    return PyLong_FromUnsignedLong(place.children);
}

// _give_back_children(home, first, k): undoes a _take_children that
// returned `first`, unless another spawn has taken children since.
PyObject *give_back(PyObject *, PyObject *args)
{
    PyObject *home;
    Py_ssize_t first, k;
    if (!PyArg_ParseTuple(args, "Onn", &home, &first, &k))
        return nullptr;
    if (varnel->check_valid_mt_object(home) != 1)
        return nullptr;
    if (first >= 0 && k >= 0 && first <= static_cast<Py_ssize_t>(kSpawnMostChildren))
        give_back_children(home, {spawn_place(home).depth, static_cast<uint32_t>(first)}, k);
    Py_RETURN_NONE;
}

// _tree_children(start, depth, first, k): the state arrays of children
// first + 1 to first + k of the generator at `depth` whose state at the spawn
// is `start`'s, each at depth + 1 with no children: what spawn gives at that
// place.  Touches no count.
PyObject *tree_children(PyObject *, PyObject *args)
{
    PyObject *start;
    Py_ssize_t depth, first, k;
    if (!PyArg_ParseTuple(args, "Onnn", &start, &depth, &first, &k))
        return nullptr;
    if (depth < 0 || depth >= static_cast<Py_ssize_t>(kSpawnDeepest) || first < 0 || k < 0 ||
        first > static_cast<Py_ssize_t>(kSpawnMostChildren) ||
        k > static_cast<Py_ssize_t>(kSpawnMostChildren) - first) {
        PyErr_Format(PyExc_ValueError,
                     "varnel_streams: no children %zd to %zd of a generator at depth %zd of a "
                     "spawn tree",
                     first + 1, first + k, depth);
        return nullptr;
    }
    State s;
    if (!read_words(start, s))
        return nullptr;
    const SpawnPlace place{static_cast<unsigned>(depth), static_cast<uint32_t>(first)};
    PyObject *list = PyList_New(k);
    if (list == nullptr)
        return nullptr;
    if (!spawn_children(s, place, k, [&](Py_ssize_t i, const State &child) {
            PyObject *Ochild = new_state_array(child.words, child.counter);
            if (Ochild == nullptr)
                return false;
            set_spawn_place(Ochild, child_place(place));
            PyList_SET_ITEM(list, i, Ochild);
            return true;
        }))
        Py_CLEAR(list);
    return list;
}

}  // namespace

PyMethodDef streams::seed_methods[] = {
    {"_take_children", take, METH_VARARGS, nullptr},
    {"_give_back_children", give_back, METH_VARARGS, nullptr},
    {"_tree_children", tree_children, METH_VARARGS, nullptr},
    {nullptr, nullptr, 0, nullptr},
};

int streams::add_seed_sequence(PyObject *module)
{
    // _varnel_streams_seed imports varnel_streams only when it is called, so
    // it can be imported while this module is being made.
    if ((seed_module = PyImport_ImportModule("_varnel_streams_seed")) == nullptr ||
        (seed_class = PyObject_GetAttrString(seed_module, "MT64SeedSequence")) == nullptr ||
        (numpy_seed_class = PyObject_GetAttrString(seed_module, "SeedSequence")) == nullptr)
        return -1;
    Py_INCREF(seed_class);
    if (PyModule_AddObject(module, "MT64SeedSequence", seed_class) < 0) {
        Py_DECREF(seed_class);
        return -1;
    }
    return 0;
}

int streams::pickles_with_mt64(PyObject *seq)
{
    const int ours = PyObject_IsInstance(seq, seed_class);
    if (ours == 1) {
        // A node without a seed cannot make the MT64 again: that pickles its state array.
        PyObject *entropy = PyObject_GetAttrString(seq, "_entropy");
        const int seeded = entropy == nullptr ? -1 : entropy != Py_None;
        Py_XDECREF(entropy);
        return seeded;
    }
    return ours != 0 ? ours : PyObject_IsInstance(seq, numpy_seed_class);
}

PyObject *streams::wrapped_seed_sequence(PyObject *array)
{
    State s;
    if (!read_words(array, s))
        return nullptr;
    PyObject *start = new_state_array(s.words, s.counter);
    if (start == nullptr)
        return nullptr;
    const SpawnPlace place = spawn_place(array);
    set_spawn_place(start, place);
    PyObject *seq = PyObject_CallMethod(seed_module, "_wrapped", "OOk", start, array,
                                        static_cast<unsigned long>(place.depth));
    Py_DECREF(start);
    return seq;
}

int streams::tree_seed_start(PyObject *seed, State &s, SpawnPlace &place, PyObject **material)
{
    const int ours = PyObject_IsInstance(seed, seed_class);
    if (ours != 1)
        return ours;
    // (start state array, depth, children handed out), from Python code that
    // may be changed by hand: each part is checked.
    PyObject *got = PyObject_CallMethod(seed, "_start_place", nullptr);
    if (got == nullptr)
        return -1;
    PyObject *start;
    unsigned long depth = 0, children = 0;
    bool ok = PyArg_ParseTuple(got, "Okk", &start, &depth, &children) && read_words(start, s);
    if (ok && (depth > kSpawnDeepest || children > kSpawnMostChildren)) {
        PyErr_SetString(PyExc_ValueError, "varnel_streams: MT64SeedSequence gave no place in a spawn tree");
        ok = false;
    }
    Py_DECREF(got);
    place = {static_cast<unsigned>(depth), static_cast<uint32_t>(children)};
    if (ok)
        *material = new_ref(seed);
    return ok ? 1 : -1;
}

PyObject *streams::keys_array(const std::vector<uint64_t> &keys)
{
    npy_intp n = static_cast<npy_intp>(keys.size());
    PyObject *array = PyArray_SimpleNew(1, &n, NPY_UINT64);
    if (array == nullptr)
        return nullptr;
    PyArrayObject *a = reinterpret_cast<PyArrayObject *>(array);
    if (n > 0)
        std::memcpy(PyArray_DATA(a), keys.data(), keys.size() * sizeof(uint64_t));
    PyArray_CLEARFLAGS(a, NPY_ARRAY_WRITEABLE);
    return array;
}

PyObject *streams::tree_seeded_array(const State &s, SpawnPlace place, PyObject *material,
                                     PyObject **seed_seq)
{
    // Neither: making the material failed, with the exception set.
    if (material == nullptr && *seed_seq == nullptr)
        return nullptr;
    PyObject *array = new_state_array(s.words, s.counter);
    if (array != nullptr && material != nullptr) {
        set_spawn_place(array, place);
        *seed_seq = PyObject_CallMethod(seed_module, "_bound", "OO", material, array);
        if (*seed_seq == nullptr)
            Py_CLEAR(array);
    }
    Py_XDECREF(material);
    if (array == nullptr)
        Py_CLEAR(*seed_seq);
    return array;
}
