// varnel_streams: independent streams for varnel's state arrays.  Jumping
// ahead by 2^128 draws gives generators whose stretches of the one sequence
// cannot overlap in any simulation that can be run, so workers of a parallel
// or distributed computation can each take one.
#define VARNEL_STREAMS_BINDS_NUMPY
#include "streams.h"

#include <cstring>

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

bool streams::parse_u64(PyObject *o, uint64_t &value)
{
    PyObject *index = PyNumber_Index(o);
    if (index == nullptr)
        return false;
    value = PyLong_AsUnsignedLongLong(index);
    Py_DECREF(index);
    return !(value == static_cast<uint64_t>(-1) && PyErr_Occurred());
}

// Signals are looked at once per this many keys, and between spawned
// children: Ctrl-C then stops a long call within a fraction of a second.
constexpr Py_ssize_t kKeysPerSignalCheck = 1 << 16;

// Keys are a sequence of integers or an integer array.  Bytes and strings
// are sequences too, of small integers or of characters, and a dict or a set
// iterates in an order of its own: none of them is taken as keys, nor is a
// lone integer or float, nor an array of floats.
bool streams::keys_of(PyObject *Okeys, std::vector<uint64_t> &keys)
{
    const bool refused = PyBytes_Check(Okeys) || PyByteArray_Check(Okeys) ||
                         PyUnicode_Check(Okeys) || PyMemoryView_Check(Okeys) ||
                         !PySequence_Check(Okeys) ||
                         (PyArray_Check(Okeys) &&
                          !PyArray_ISINTEGER(reinterpret_cast<PyArrayObject *>(Okeys)));
    if (refused) {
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
    keys.resize(static_cast<size_t>(count));
    bool ok = true;
    for (Py_ssize_t i = 0; ok && i < count; ++i) {
        ok = parse_u64(PyTuple_GET_ITEM(seq, i), keys[i]);
        if (ok && (i + 1) % kKeysPerSignalCheck == 0)
            ok = PyErr_CheckSignals() == 0;
    }
    Py_DECREF(seq);
    return ok;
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
    PyObject *list = PyList_New(k);
    if (list == nullptr)
        return nullptr;
    for (Py_ssize_t i = 0; i < k; ++i) {
        Py_BEGIN_ALLOW_THREADS
        genrand64_jump(s.words, &s.counter);
        Py_END_ALLOW_THREADS
        PyObject *child = PyErr_CheckSignals() == 0 ? new_state_array(s) : nullptr;
        if (child == nullptr) {
            Py_DECREF(list);
            return nullptr;
        }
        PyList_SET_ITEM(list, i, child);
    }
    return list;
}

static PyObject *advance(PyObject *, PyObject *args)
{
    PyObject *Omt, *On;
    uint64_t n;
    if (!PyArg_ParseTuple(args, "OO", &Omt, &On) || !parse_u64(On, n))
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

static PyMethodDef streamsMethods[] = {
    {"init_by_array", init_by_array, METH_VARARGS,
     "mt = init_by_array(keys)\n\nA new state array seeded from a sequence of 64-bit keys "
     "(init_by_array64), for seed material of more than 64 bits."},
    {"jumped", jumped, METH_VARARGS,
     "mt2 = jumped(mt)\n\nA new state array 2**128 draws ahead of mt; mt is left as it is."},
    {"spawn", spawn, METH_VARARGS,
     "states = spawn(mt, k)\n\nA list of k new state arrays, the i-th (i+1)*2**128 draws ahead "
     "of mt, so that none of them and mt itself overlap; mt is left as it is."},
    {"advance", advance, METH_VARARGS,
     "advance(mt, n)\n\nAdvances mt in place by exactly n draws, 0 <= n < 2**64, as n draws "
     "would, in about a millisecond however large n is."},
    {"random_raw", random_raw, METH_VARARGS,
     "x = random_raw(mt, n)\n\nThe next n raw 64-bit draws of mt as a uint64 array."},
    {nullptr, nullptr, 0, nullptr},
};

static PyModuleDef streams_module = {
    PyModuleDef_HEAD_INIT,
    "varnel_streams",
    "Independent streams for varnel's state arrays: seeding from keys, jumps of 2**128 draws, "
    "advances by any count, and raw draws; fills into arrays the caller has (uniform_into, "
    "normal_into, poisson_into, random_raw_into); and MT64, a bit generator that puts "
    "numpy.random.Generator on a state array.\n\n"
    "\timport varnel, varnel_streams\n"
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
    if (PyModule_AddFunctions(module, fill_methods) < 0 || add_bit_generator(module) < 0) {
        Py_DECREF(module);
        return nullptr;
    }
    return module;
}
