// varnel_streams: independent streams for varnel's state arrays.  Jumping
// ahead by 2^128 draws gives generators whose stretches of the one sequence
// cannot overlap in any simulation that can be run, so workers of a parallel
// or distributed computation can each take one.
#define VARNEL_STREAMS_BINDS_NUMPY
#include "streams.h"

#include "generator.h"
#include "generator_methods.h"

#include <cstdio>
#include <cstring>
#include <exception>

using namespace streams;

// Advances longer than this let go of the interpreter lock.
static constexpr uint64_t kAdvanceWithoutLock = 1 << 16;
static constexpr long kRawWithoutLock = 4096;

const VarnelApi *streams::varnel;

// A new state array holding `s`, laid out as varnel.init lays out its arrays.
static PyObject *new_state_array(const State &s) { return new_state_array(s.words, s.counter); }

// Copies the state out of a state array, under varnel's exclusion.
static bool read_state(PyObject *Omt, State &s)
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

bool streams::parse_u64(PyObject *o, uint64_t &value, const char *what)
{
    PyObject *index = PyNumber_Index(o);
    if (index == nullptr)
        return false;
    value = PyLong_AsUnsignedLongLong(index);
    const bool ok = !(value == static_cast<uint64_t>(-1) && PyErr_Occurred());
    if (!ok) {
        PyErr_Clear();
        PyErr_Format(PyExc_ValueError,
                     "varnel_streams: %s must be an integer from 0 to 2**64 - 1, not %R", what, index);
    }
    Py_DECREF(index);
    return ok;
}

// Signals are looked at once per this many keys, and between spawned
// children: Ctrl-C then stops a long call within a fraction of a second.
constexpr Py_ssize_t kKeysPerSignalCheck = 1 << 16;

// Keys are a sequence of integers or an integer array.  Bytes and strings
// are sequences too, of small integers or of characters, and a dict or a set
// iterates in an order of its own: none of them is taken as keys, nor is a
// lone integer or float, nor an array of floats.
bool streams::may_hold_keys(PyObject *Okeys)
{
    return !(PyBytes_Check(Okeys) || PyByteArray_Check(Okeys) || PyUnicode_Check(Okeys) ||
             PyMemoryView_Check(Okeys) || !PySequence_Check(Okeys) ||
             (PyArray_Check(Okeys) && !PyArray_ISINTEGER(reinterpret_cast<PyArrayObject *>(Okeys))));
}

bool streams::keys_of(PyObject *Okeys, std::vector<uint64_t> &keys)
{
    if (!may_hold_keys(Okeys)) {
        PyErr_Format(PyExc_TypeError,
                     "varnel_streams: keys must be a sequence of integers or an integer "
                     "array, not %.100s",
                     Py_TYPE(Okeys)->tp_name);
        return false;
    }
    // A tuple of its own: converting a key may run Python code (__index__)
    // that changes the caller's sequence.
    PyObject *seq = PySequence_Tuple(Okeys);
    if (seq == nullptr)
        return false;
    const Py_ssize_t count = PyTuple_GET_SIZE(seq);
    try {
        keys.resize(static_cast<size_t>(count));
    } catch (const std::exception &) {  // std::bad_alloc, std::length_error
        Py_DECREF(seq);
        PyErr_NoMemory();
        return false;
    }
    bool ok = true;
    for (Py_ssize_t i = 0; ok && i < count; ++i) {
        char what[40];
        std::snprintf(what, sizeof what, "key %zd", i);
        ok = parse_u64(PyTuple_GET_ITEM(seq, i), keys[i], what);
        if (!ok && PyErr_ExceptionMatches(PyExc_TypeError)) {
            PyErr_Clear();
            PyErr_Format(PyExc_TypeError, "varnel_streams: key %zd must be an integer, not %.100s", i,
                         Py_TYPE(PyTuple_GET_ITEM(seq, i))->tp_name);
        }
        if (ok && (i + 1) % kKeysPerSignalCheck == 0)
            ok = PyErr_CheckSignals() == 0;
    }
    Py_DECREF(seq);
    return ok;
}

// The spawn tree.  A state array records, in the last four bytes of element
// 312, which no draw reads or writes, its depth in the tree (the top
// 32 - kSpawnCountBits bits; 0 for any array not made by spawn) and how many
// children it has handed out (the rest).  The j-th child of an array of depth
// d (j = 1, 2, ... over all its calls) starts j * 2^(128 + kSpawnCountBits d)
// draws ahead of the array's state at the call, at depth d + 1.  Within one
// tree every generator thus starts at its own multiple of 2^128 draws (its
// path's indices are the digits of that multiple, in base 2^kSpawnCountBits,
// none zero), so none meets another's start within 2^128 draws: children of
// one call, of later calls, and of children at any depth.  The first call on
// a new array gives its i-th child (i + 1) * 2^128 draws ahead, as jumped does.
constexpr unsigned kJumpExponent = 128;
static_assert(kJumpExponent + kSpawnCountBits * (kSpawnDeepest + 1) < 19937,
              "the deepest children stay well within the generator's period");

static uint32_t *spawn_slot(PyObject *Omt)
{
    char *element = static_cast<char *>(PyArray_DATA(reinterpret_cast<PyArrayObject *>(Omt))) +
                    kCounterOffset;
    return reinterpret_cast<uint32_t *>(element + sizeof(int));
}

SpawnPlace streams::spawn_place(PyObject *Omt)
{
    const uint32_t slot = *spawn_slot(Omt);
    return {slot >> kSpawnCountBits, slot & kSpawnMostChildren};
}

void streams::set_spawn_place(PyObject *Omt, SpawnPlace place)
{
    *spawn_slot(Omt) = (place.depth << kSpawnCountBits) | place.children;
}

SpawnPlace streams::child_place(SpawnPlace parent) { return {parent.depth + 1, 0}; }

bool streams::take_children(PyObject *Omt, Py_ssize_t k, SpawnPlace &place)
{
    if (varnel->check_valid_mt_object(Omt) != 1)
        return false;
    place = spawn_place(Omt);
    if (k == 0)
        return true;
    if (place.depth >= kSpawnDeepest) {
        PyErr_Format(PyExc_ValueError,
                     "varnel_streams: a generator %u levels deep in a spawn tree spawns no "
                     "children",
                     place.depth);
        return false;
    }
    if (static_cast<uint64_t>(k) > kSpawnMostChildren - place.children) {
        PyErr_Format(PyExc_ValueError,
                     "varnel_streams: this generator has spawned %u children and can spawn %u "
                     "more",
                     place.children, kSpawnMostChildren - place.children);
        return false;
    }
    set_spawn_place(Omt, {place.depth, place.children + static_cast<uint32_t>(k)});
    return true;
}

void streams::give_back_children(PyObject *Omt, SpawnPlace place, Py_ssize_t k)
{
    PyObject *type, *value, *traceback;
    PyErr_Fetch(&type, &value, &traceback);
    if (varnel->check_valid_mt_object(Omt) == 1) {
        const SpawnPlace now = spawn_place(Omt);
        if (now.depth == place.depth && now.children == place.children + k)
            set_spawn_place(Omt, place);
    }
    PyErr_Restore(type, value, traceback);
}

bool streams::spawn_children(const State &parent, SpawnPlace place, Py_ssize_t k, ChildMade made)
{
    const unsigned exponent = kJumpExponent + kSpawnCountBits * place.depth;
    State s = parent;
    for (Py_ssize_t i = 0; i < k; ++i) {
        Py_BEGIN_ALLOW_THREADS
        // At depth 0 each child after the first, and the first of a first
        // call, is one jump on: the jump's table is faster than a power.
        if (place.depth == 0 && (i > 0 || place.children == 0))
            genrand64_jump(s.words, &s.counter);
        else
            genrand64_advance_pow2(i == 0 ? place.children + 1 : 1, exponent, s.words, &s.counter);
        Py_END_ALLOW_THREADS
        if (PyErr_CheckSignals() != 0 || !made(i, s))
            return false;
    }
    return true;
}

static PyObject *init_by_array(PyObject *, PyObject *args)
{
    PyObject *Okeys;
    if (!PyArg_ParseTuple(args, "O", &Okeys))
        return nullptr;
    std::vector<uint64_t> keys;
    if (!keys_of(Okeys, keys))
        return nullptr;
    State s;
    init_by_array64(keys.data(), keys.size(), s.words, &s.counter);
    return new_state_array(s);
}

static PyObject *jumped(PyObject *, PyObject *args)
{
    PyObject *Omt;
    if (!PyArg_ParseTuple(args, "O", &Omt))
        return nullptr;
    State s;
    if (!read_state(Omt, s))
        return nullptr;
    Py_BEGIN_ALLOW_THREADS
    genrand64_jump(s.words, &s.counter);
    Py_END_ALLOW_THREADS
    return new_state_array(s);
}

static PyObject *spawn(PyObject *, PyObject *args)
{
    PyObject *Omt;
    Py_ssize_t k;
    if (!PyArg_ParseTuple(args, "On", &Omt, &k))
        return nullptr;
    if (k < 0) {
        PyErr_SetString(PyExc_ValueError, "varnel_streams: k must not be negative");
        return nullptr;
    }
    State s;
    if (!read_state(Omt, s))
        return nullptr;
    // Still under the interpreter lock since the state was read: no other
    // call has spawned from the array in between.
    SpawnPlace place;
    if (!take_children(Omt, k, place))
        return nullptr;
    PyObject *list = PyList_New(k);
    if (list == nullptr) {
        give_back_children(Omt, place, k);
        return nullptr;
    }
    const bool ok = spawn_children(s, place, k, [&](Py_ssize_t i, const State &child) {
        PyObject *Ochild = new_state_array(child);
        if (Ochild == nullptr)
            return false;
        set_spawn_place(Ochild, child_place(place));
        PyList_SET_ITEM(list, i, Ochild);
        return true;
    });
    if (!ok) {
        Py_CLEAR(list);
        give_back_children(Omt, place, k);
    }
    return list;
}

static PyObject *advance(PyObject *, PyObject *args)
{
    PyObject *Omt, *On;
    uint64_t n;
    if (!PyArg_ParseTuple(args, "OO", &Omt, &On) || !parse_u64(On, n, "n"))
        return nullptr;
    if (!varnel->with_state(
            Omt, n >= kAdvanceWithoutLock,
            [](uint64_t *mt, int *mti, void *ctx) {
                genrand64_advance(*static_cast<uint64_t *>(ctx), mt, mti);
            },
            &n))
        return nullptr;
    Py_RETURN_NONE;
}

struct RawFill {
    uint64_t *out;
    long n;
};

static PyObject *random_raw(PyObject *, PyObject *args)
{
    PyObject *Omt;
    long n;
    if (!PyArg_ParseTuple(args, "Ol", &Omt, &n))
        return nullptr;
    if (varnel->check_valid_mt_object(Omt) != 1)
        return nullptr;
    npy_intp dims[1] = {n};
    PyObject *Ox = PyArray_New(&PyArray_Type, 1, dims, NPY_UINT64, nullptr, nullptr, 0, 0, nullptr);
    if (Ox == nullptr)
        return nullptr;
    RawFill fill{static_cast<uint64_t *>(PyArray_DATA(reinterpret_cast<PyArrayObject *>(Ox))), n};
    if (!varnel->with_state(
            Omt, n >= kRawWithoutLock,
            [](uint64_t *mt, int *mti, void *ctx) {
                auto *f = static_cast<RawFill *>(ctx);
                genrand64_int64n(mt, mti, f->out, f->n);
            },
            &fill)) {
        Py_DECREF(Ox);
        return nullptr;
    }
    return Ox;
}

// The Dask arrays are pure Python over this module, in _varnel_streams_dask,
// imported at the first use of one of their names (PEP 562's module
// __getattr__) and kept in the module from then on: importing varnel_streams
// needs neither that module nor dask.  The module's __dir__ lists them all
// the same, so that dir() and help() show them (help() then loads that
// module, which imports dask only when an array is made).  So are `random`,
// the namespace with default_rng that Dask's Generator looks up in the module
// of its bit generator's type (the module _varnel_streams_random itself, also
// put in sys.modules as varnel_streams.random), and `arange`, NumPy's, which
// Dask's Generator.permutation takes from the same module.
static constexpr const char *kDaskNames[] = {"dask_random_raw", "dask_uniform", "dask_normal",
                                             "dask_exponential"};

static PyObject *lazy_attribute(PyObject *name)
{
    if (PyUnicode_CompareWithASCIIString(name, "random") == 0) {
        PyObject *random = PyImport_ImportModule("_varnel_streams_random");
        PyObject *key = random == nullptr ? nullptr : PyUnicode_FromString("varnel_streams.random");
        if (key == nullptr || PyDict_SetDefault(PyImport_GetModuleDict(), key, random) == nullptr)
            Py_CLEAR(random);
        Py_XDECREF(key);
        return random;
    }
    const char *from = PyUnicode_CompareWithASCIIString(name, "arange") == 0 ? "numpy" : nullptr;
    for (const char *dask_name : kDaskNames)
        if (PyUnicode_CompareWithASCIIString(name, dask_name) == 0)
            from = "_varnel_streams_dask";
    if (from == nullptr)
        return nullptr;
    PyObject *module = PyImport_ImportModule(from);
    if (module == nullptr)
        return nullptr;
    PyObject *f = PyObject_GetAttr(module, name);
    Py_DECREF(module);
    return f;
}

static PyObject *module_getattr(PyObject *module, PyObject *name)
{
    PyObject *f = PyUnicode_Check(name) ? lazy_attribute(name) : nullptr;
    if (f != nullptr && PyObject_SetAttr(module, name, f) < 0)
        Py_CLEAR(f);
    if (f == nullptr && !PyErr_Occurred())
        PyErr_Format(PyExc_AttributeError, "module 'varnel_streams' has no attribute '%.200S'", name);
    return f;
}

static PyObject *module_dir(PyObject *module, PyObject *)
{
    PyObject *names = PyDict_Keys(PyModule_GetDict(module));
    if (names == nullptr)
        return nullptr;
    for (const char *dask_name : kDaskNames) {
        PyObject *name = PyUnicode_FromString(dask_name);
        const int present = name == nullptr ? -1 : PySequence_Contains(names, name);
        if (present < 0 || (present == 0 && PyList_Append(names, name) < 0)) {
            Py_XDECREF(name);
            Py_DECREF(names);
            return nullptr;
        }
        Py_DECREF(name);
    }
    if (PyList_Sort(names) < 0)
        Py_CLEAR(names);
    return names;
}

// Each text opens with the signature that help() shows (the lines up to
// "--", which Python takes off __doc__).  Every function that takes a state
// array refuses one that varnel refuses, with varnel's ValueError, and draws
// nothing when it fails.
static PyMethodDef streamsMethods[] = {
    {"init_by_array", init_by_array, METH_VARARGS,
     "init_by_array($module, keys, /)\n--\n\n"
     "mt = init_by_array(keys)\n\nA new state array seeded from a sequence of 64-bit keys "
     "(init_by_array64), for seed material of more than 64 bits.  keys is a sequence of "
     "integers or an integer array; a key outside 0 to 2**64 - 1 is a ValueError that names it, "
     "and anything else (floats, bytes, text, dicts, sets) a TypeError.\n\n"
     "Parameters\n----------\nkeys : sequence of int or array_like of integers\n"
     "    The 64-bit keys, each from 0 to 2**64 - 1.\n\nReturns\n-------\n"
     "mt : ndarray of uint64\n    A new state array, as varnel.init gives.\n\nRaises\n------\n"
     "ValueError\n    A key outside 0 to 2**64 - 1.\nTypeError\n    Keys that are not integers.\n"
     "\nExamples\n--------\n>>> import varnel_streams\n"
     ">>> mt = varnel_streams.init_by_array([0x12345, 0x23456, 0x34567, 0x45678])\n"
     ">>> varnel_streams.random_raw(mt, 2)\n"
     "array([7266447313870364031, 4946485549665804864], dtype=uint64)"},
    {"jumped", jumped, METH_VARARGS,
     "jumped($module, mt, /)\n--\n\n"
     "mt2 = jumped(mt)\n\nA new state array 2**128 draws ahead of mt; mt is left as it is.  It "
     "starts where the first child of a first spawn(mt, ...) does, at the root of a tree of its "
     "own: hand out streams by spawn or by jumps, not both.\n\n"
     "Parameters\n----------\nmt : ndarray of uint64\n    The state array, left as it is.\n\n"
     "Returns\n-------\nmt2 : ndarray of uint64\n"
     "    A new state array, 2**128 draws ahead of mt.\n\nRaises\n------\nValueError\n"
     "    A state array that varnel refuses.\n\nExamples\n--------\n"
     ">>> import varnel, varnel_streams\n>>> mt = varnel.init(2026)\n"
     ">>> ahead = varnel_streams.jumped(mt)\n>>> varnel_streams.random_raw(ahead, 2)\n"
     "array([ 7608539209526005751, 11398842030805475361], dtype=uint64)\n"
     ">>> varnel_streams.random_raw(varnel_streams.spawn(mt, 1)[0], 2)\n"
     "array([ 7608539209526005751, 11398842030805475361], dtype=uint64)"},
    {"spawn", spawn, METH_VARARGS,
     "spawn($module, mt, k, /)\n--\n\n"
     "states = spawn(mt, k)\n\nA list of k new state arrays, children of mt in its spawn tree: "
     "the j-th child mt ever hands out, at depth d, is j * 2**(128 + 27 d) draws ahead of mt, "
     "so that no call hands out a stream an earlier one did, and children's children are none "
     "of their siblings; the first call's i-th child is (i+1)*2**128 draws ahead.  mt's state "
     "is left as it is; the last four bytes of its element 312 count its children.  A negative "
     "k, more than 2**27 - 1 children in all, or a tree deeper than 31 levels is a ValueError.\n\n"
     "Parameters\n----------\nmt : ndarray of uint64\n"
     "    The parent state array; only its count of children changes.\nk : int\n"
     "    The number of children, 0 or more.\n\nReturns\n-------\n"
     "states : list of ndarray of uint64\n    k new state arrays.\n\nRaises\n------\nValueError\n"
     "    A negative k, more than 2**27 - 1 children in all, or a tree deeper than 31 levels.\n\n"
     "Examples\n--------\n>>> import varnel, varnel_streams\n>>> root = varnel.init(2026)\n"
     ">>> workers = varnel_streams.spawn(root, 4)\n"
     ">>> [int(varnel_streams.random_raw(w, 1)[0]) for w in workers[:2]]\n"
     "[7608539209526005751, 8718423757971422822]\n"
     ">>> more = varnel_streams.spawn(root, 1)  # never one of the first four"},
    {"advance", advance, METH_VARARGS,
     "advance($module, mt, n, /)\n--\n\n"
     "advance(mt, n)\n\nAdvances mt in place by exactly n draws, 0 <= n < 2**64, as n draws "
     "would, in about a millisecond however large n is; returns None.  An n outside that range "
     "is a ValueError.\n\n"
     "Parameters\n----------\nmt : ndarray of uint64\n    The state array, advanced in place.\n"
     "n : int\n    The number of draws, 0 <= n < 2**64.\n\nReturns\n-------\nNone\n\nRaises\n"
     "------\nValueError\n    An n outside 0 to 2**64 - 1.\n\nExamples\n--------\n"
     ">>> import varnel, varnel_streams\n>>> a, b = varnel.init(2026), varnel.init(2026)\n"
     ">>> varnel_streams.advance(a, 3)\n"
     ">>> bool(varnel_streams.random_raw(a, 1)[0] == varnel_streams.random_raw(b, 4)[3])\nTrue"},
    {"random_raw", random_raw, METH_VARARGS,
     "random_raw($module, mt, n, /)\n--\n\n"
     "x = random_raw(mt, n)\n\nThe next n raw 64-bit draws of mt as a uint64 array; a negative "
     "n is NumPy's ValueError.\n\n"
     "Parameters\n----------\nmt : ndarray of uint64\n"
     "    The state array, which goes on past the draws.\nn : int\n    The number of draws.\n\n"
     "Returns\n-------\nx : ndarray of uint64\n    The n draws, in order.\n\nRaises\n------\n"
     "ValueError\n    A negative n.\n\nExamples\n--------\n>>> import varnel, varnel_streams\n"
     ">>> mt = varnel.init(2026)\n>>> varnel_streams.random_raw(mt, 3)\n"
     "array([ 5856769961467801901, 12070761076249971720,  8939233974677842641],\n"
     "      dtype=uint64)"},
    {"default_rng", reinterpret_cast<PyCFunction>(reinterpret_cast<void (*)()>(default_rng)),
     METH_FASTCALL | METH_KEYWORDS,
     "default_rng($module, /, seed=None)\n--\n\n"
     "g = default_rng(seed=None)\n\nA Generator on MT64(seed): seed is None, an integer, a sequence of "
     "integers, a SeedSequence or a state array, with MT64's rules; an MT64 gives a Generator on it, a "
     "Generator is returned as it is, and a numpy.random.Generator on an MT64 gives one on that MT64.  A "
     "seed MT64 refuses is its ValueError or TypeError, and a bit generator of another kind (PCG64, "
     "or a numpy.random.Generator on one) a TypeError: its values cannot come from the samplers."
     "\n\nParameters\n----------\n"
     "seed : None, int, sequence of int, SeedSequence, ndarray, MT64 or Generator, optional\n"
     "    What the Generator draws from, as MT64 takes it.\n\nReturns\n-------\ng : Generator\n"
     "    A Generator on MT64(seed), or seed itself when it is one.\n\nRaises\n------\n"
     "ValueError, TypeError\n    A seed that MT64 refuses.\nTypeError\n"
     "    A bit generator of another kind.\n\nExamples\n--------\n>>> import varnel_streams\n"
     ">>> g = varnel_streams.default_rng(2026)\n>>> g.integers(0, 10, size=5)\n"
     "array([3, 6, 4, 7, 2])\n>>> varnel_streams.default_rng(g) is g\nTrue"},
    {"__getattr__", module_getattr, METH_O, nullptr},
    {"__dir__", module_dir, METH_NOARGS, nullptr},
    {nullptr, nullptr, 0, nullptr},
};

static PyModuleDef streams_module = {
    PyModuleDef_HEAD_INIT,
    "varnel_streams",
    "Independent streams for varnel's state arrays: seeding from keys, jumps of 2**128 draws, "
    "advances by any count, and raw draws; fills into arrays the caller has (uniform_into, "
    "normal_into, poisson_into, random_raw_into, exponential_into), all but poisson_into on any "
    "number of threads; Dask arrays of raw, uniform, normal and exponential values that are the "
    "same at any chunking (dask_random_raw, dask_uniform, dask_normal, dask_exponential); "
    "integers, shuffle, permutation, choice and exponential on NumPy's conventions; and MT64, "
    "a bit generator that puts numpy.random.Generator on a state array, with MT64SeedSequence, the "
    "seed sequence whose children are its spawn tree's, for SciPy's and Dask's spawning, and "
    "varnel_streams.random.default_rng, for dask.array.random.  "
    "Every function takes its arguments by position "
    "but for the fills' threads=, the Dask arrays' chunks= and the NumPy-style functions' "
    "arguments after the state array, "
    "and refuses a state array that varnel refuses with varnel's ValueError; a call that fails "
    "draws nothing.  The fills refuse, with a ValueError beginning \"varnel_streams: \" and "
    "before any draw, an output that is no NumPy array of their type (float64; uint64 for the "
    "raw draws; integers' dtype), C-contiguous, aligned, writeable and in the machine's byte order, or that "
    "shares memory with the state array or with the other output; an output that another "
    "thread changes during a long fill stops it with a ValueError.\n\n"
    "\timport numpy, varnel, varnel_streams\n"
    "\troot = varnel.init(2026)\n"
    "\tworkers = varnel_streams.spawn(root, 8)  # one state array per worker\n"
    "\tg = numpy.random.Generator(varnel_streams.MT64(root))\n",
    -1,
    streamsMethods,
    nullptr,
    nullptr,
    nullptr,
    nullptr,
};

PyMODINIT_FUNC PyInit_varnel_streams(void)
{
    PyObject *module = PyModule_Create(&streams_module);
    if (module == nullptr)
        return nullptr;
    if (PyModule_AddStringConstant(module, "__version__", PRNG_VERSION) < 0) {
        Py_DECREF(module);
        return nullptr;
    }
    if (bind_numpy() < 0) {
        Py_DECREF(module);
        return nullptr;
    }
    varnel = static_cast<const VarnelApi *>(PyCapsule_Import(VARNEL_API_CAPSULE, 0));
    // A later varnel keeps the fields of this version first.
    if (varnel == nullptr || varnel->version < VARNEL_API_VERSION) {
        if (varnel != nullptr)
            PyErr_SetString(PyExc_ImportError, "varnel_streams: this varnel is of another version");
        varnel = nullptr;
        Py_DECREF(module);
        return nullptr;
    }
    varnel = with_state_array_hints(varnel);
    if (PyModule_AddFunctions(module, fill_methods) < 0 ||
        PyModule_AddFunctions(module, integer_methods) < 0 ||
        PyModule_AddFunctions(module, seed_methods) < 0 || add_seed_sequence(module) < 0 ||
        add_bit_generator(module) < 0 || add_generator(module, generator_methods) < 0) {
        Py_DECREF(module);
        return nullptr;
    }
    return module;
}
