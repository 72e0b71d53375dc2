// varnel: the reentrant MT19937-64 generator as a Python module.  A
// generator is a NumPy state array that the Python caller owns: elements 0 to
// 311 are the state vector and the first four bytes of element 312 are the
// counter.  The module keeps no generator of its own.
#define VARNEL_BINDS_NUMPY
#include "exclusion.h"

#include <pthread.h>

#include <prngcore/prngcore.h>
#include <prngcore/samplers.h>

#include <cstdint>

// What the module's library exports beside the core's functions.
extern "C" {
void uniformn(uint64_t *mt, int *mti, double *x, long n);
void normaln(uint64_t *mt, int *mti, double *x, double *y, long n);
void poissonn(uint64_t *mt, int *mti, double xm, double *x, long n);
double poisson(uint64_t *mt, int *mti, double xm);
double gammln(double xx);
}

// Exported (the one-declaration form of extern "C" makes the const global
// external), so C code that loads the module can read the text too.
extern "C" const char *const doc_string =
    "\t\t\tVarnel\n"
    "\n"
    "Varnel is a Python version of the Mersenne Twister (MT) 64-bit pseudorandom number "
    "generator, the algorithm of Makoto Matsumoto and Takuji Nishimura (see their web page "
    "http://www.math.sci.hiroshima-u.ac.jp/m-mat/MT/emt.html and the references below).\n"
    "\n"
    "This customised version is thread safe: every function takes the generator's state from "
    "its caller and keeps none of its own, so that independent generators can run side by "
    "side; the generator was interfaced to Python through the NumPy C API (see varnel)\n"
    "\n"
    "This module provides the following methods:\n"
    "- init : initialisation of the state vector used by the pseudorandom number generator (PNG)\n"
    "- uniform : generation of an uniform distribution\n"
    "- normal : generation of two Normal distributions\n"
    "- poisson : generation of a Poisson distribution\n"
    "\n"
    "The period of the PNG is 2**19937-1.\n"
    "\n"
    "Example:\n"
    "\timport time\n"
    "\timport varnel\n"
    "\tseed = int(time.time()) # the initial seed\n"
    "\tmt = varnel.init(seed) # initialisation of the state vector of MT\n"
    "\tu = varnel.uniform(mt,10) # generation of an uniform distribution\n"
    "\tprint(u)\n"
    "\t[ 0.94295421  0.47222327  0.634552    0.26012686  0.38431784  0.23995444\n"
    "\t 0.02175826  0.8209848   0.79266556  0.8638286 ]\n"
    "\n"
    "\n"
    "For a complete example, see varnel_test.py\n"
    "\n"
    "Note: the state vector 'mt' returned by varnel.init has 313 elements instead of the 312 "
    "elements of the reference code of MT19937-64 published by its authors (mt19937-64.c). "
    "This is because the 313th element stores the associated counter (mti).\n"
    "\n"
    "\n"
    "The functions in detail (each takes its arguments by position):\n"
    "- init(seed): a new state array of 313 unsigned 64-bit elements, seeded from seed, any "
    "integer (NumPy's too), taken modulo 2**64; its counter is 312. A seed that is no integer is "
    "a TypeError.\n"
    "- uniform(mt, n): a float64 array of the next n values of mt on [0, 1], both ends "
    "included; mt advances in place by n draws.\n"
    "- normal(mt, n): a tuple (x, y) of two float64 arrays of n standard normal deviates each, "
    "by the Box-Muller method: draws 2i and 2i+1 give x[i] and y[i].\n"
    "- poisson(mt, mu, n): a float64 array of n Poisson deviates of mean mu, whole numbers; the "
    "direct method below a mean of 12, rejection from 12 up. A negative, NaN or infinite mu is "
    "a ValueError.\n"
    "Each of uniform, normal and poisson refuses, with a ValueError that begins \"Varnel: \", "
    "a state array that is not a one-dimensional NumPy array of at least 313 unsigned 64-bit "
    "elements, contiguous, aligned, writeable and in the machine's byte order, with a counter "
    "(the first four bytes of element 312) that is not negative and words that are not all "
    "zero; a negative n is NumPy's ValueError. A call that fails draws nothing.\n"
    "\n"
    "Author: the prngcore project, 2026\n"
    "\n"
    "References:\n"
    "- T. Nishimura, Tables of 64-bit Mersenne Twisters, ACM Transactions on Modeling and "
    "Computer Simulation 10 (2000) 348-357.\n"
    "- M. Matsumoto and T. Nishimura, Mersenne Twister: a 623-dimensionally equidistributed "
    "uniform pseudorandom number generator, ACM Transactions on Modeling and Computer "
    "Simulation 8 (1998) 3-30. ";

extern "C" int check_valid_mt_object(PyObject *Omt) { return validate_state_array(Omt); }

static PyObject *new_double_array(npy_intp n)
{
    npy_intp dims[1] = {n};
    return PyArray_New(&PyArray_Type, 1, dims, NPY_DOUBLE, nullptr, nullptr, 0, 0, nullptr);
}

static double *doubles(PyObject *a)
{
    return static_cast<double *>(PyArray_DATA(reinterpret_cast<PyArrayObject *>(a)));
}

static PyObject *init(PyObject *, PyObject *args)
{
    PyObject *Oseed;
    if (!PyArg_ParseTuple(args, "O", &Oseed))
        return nullptr;
    // Any integer, NumPy's among them, taken modulo 2^64 as it always was.
    PyObject *index = PyNumber_Index(Oseed);
    if (index == nullptr)
        return nullptr;
    const uint64_t seed = PyLong_AsUnsignedLongLongMask(index);
    Py_DECREF(index);
    if (seed == static_cast<uint64_t>(-1) && PyErr_Occurred())
        return nullptr;
    uint64_t words[kStateWords];
    int counter;
    init_genrand64(seed, words, &counter);
    PyObject *Omt = new_state_array(words, counter);
    if (Omt == nullptr)
        return nullptr;
    return Py_BuildValue("N", Omt);
}

// The module's exported samplers, under the names they have always had:
// thin calls into the samplers library.
extern "C" {

void uniformn(uint64_t *mt, int *mti, double *x, long n) { genrand64_real1n(mt, mti, x, n); }

void normaln(uint64_t *mt, int *mti, double *x, double *y, long n)
{
    prngcore_normal_pairs(mt, mti, x, y, n);
}

double gammln(double xx) { return prngcore_lngamma(xx); }

double poisson(uint64_t *mt, int *mti, double xm) { return prngcore_poisson(mt, mti, xm); }

void poissonn(uint64_t *mt, int *mti, double xm, double *x, long n)
{
    prngcore_poisson_fill(mt, mti, xm, x, n);
}

}  // extern "C"

// Calls at least this large release the interpreter lock while they fill:
// below it, releasing and taking the lock back costs more than the threads
// gain (measured with bench/bench_numpy.py --threads).
constexpr long kUniformWithoutLock = 4096;
constexpr long kNormalWithoutLock = 256;
constexpr long kPoissonWithoutLock = 256;

// The wrappers' common part, after parsing: validates the state array,
// creates the result arrays (x, then y) of n doubles, fills them with
// fill(mt, mti, outputs) and hands them to the caller, so that a failure at
// any step leaves the state array untouched and releases what was made.
template <int kOutputs, class Fill>
static PyObject *fill_new_arrays(PyObject *array, long n, long without_lock_from, Fill fill)
{
    static_assert(kOutputs == 1 || kOutputs == 2, "one result array or a pair");
    if (check_valid_mt_object(array) != 1)
        return nullptr;
    PyObject *out[kOutputs] = {};
    double *data[kOutputs];
    auto release = [&out] {
        for (PyObject *o : out)
            Py_XDECREF(o);
        return nullptr;
    };
    for (int k = 0; k < kOutputs; ++k) {
        out[k] = new_double_array(n);
        if (out[k] == nullptr)
            return release();
        data[k] = doubles(out[k]);
    }
    if (!draw_exclusively(reinterpret_cast<PyArrayObject *>(array), n >= without_lock_from,
                          [&](uint64_t *mt, int *mti) { fill(mt, mti, data); }))
        return release();
    if constexpr (kOutputs == 1)
        return Py_BuildValue("N", out[0]);
    else
        return Py_BuildValue("NN", out[0], out[1]);
}

static PyObject *uniform_wrap(PyObject *, PyObject *args)
{
    PyObject *array;
    long n;
    if (!PyArg_ParseTuple(args, "Ol", &array, &n))
        return nullptr;
    return fill_new_arrays<1>(array, n, kUniformWithoutLock,
                              [n](uint64_t *mt, int *mti, double **x) {
                                  genrand64_real1n(mt, mti, x[0], n);
                              });
}

static PyObject *normal_wrap(PyObject *, PyObject *args)
{
    PyObject *array;
    long n;
    if (!PyArg_ParseTuple(args, "Ol", &array, &n))
        return nullptr;
    return fill_new_arrays<2>(array, n, kNormalWithoutLock,
                              [n](uint64_t *mt, int *mti, double **xy) {
                                  prngcore_normal_pairs(mt, mti, xy[0], xy[1], n);
                              });
}

static PyObject *poisson_wrap(PyObject *, PyObject *args)
{
    PyObject *array;
    double mean;
    long n;
    if (!PyArg_ParseTuple(args, "Odl", &array, &mean, &n))
        return nullptr;
    if (check_valid_mt_object(array) != 1)
        return nullptr;
    if (!valid_poisson_mean(mean))
        return refuse_poisson_mean("Varnel: ", mean);
    return fill_new_arrays<1>(
        array, n, kPoissonWithoutLock,
        [mean, n](uint64_t *mt, int *mti, double **x) {
            prngcore_poisson_fill(mt, mti, mean, x[0], n);
        });
}

static const VarnelApi varnel_api = {VARNEL_API_VERSION, check_valid_mt_object, with_state,
                                     hold_state,         unhold_state,          hold_within};

static PyMethodDef varnelMethods[] = {
    // Each text opens with the signature that help() shows, which Python
    // takes off __doc__ (the lines up to "--"); the module's docstring says
    // what each function takes, returns and refuses.
    {"uniform", uniform_wrap, METH_VARARGS,
     "uniform($module, mt, n, /)\n--\n\n"
     "x = uniform(mt,n)\n\nGenerates n random numbers on [0,1]-real-interval"},
    {"normal", normal_wrap, METH_VARARGS,
     "normal($module, mt, n, /)\n--\n\n"
     "(x,y) = normal(mt,n)\n\nGenerates two random series of size n Normally distributed with "
     "zero mean and variance one. "},
    {"poisson", poisson_wrap, METH_VARARGS,
     "poisson($module, mt, mu, n, /)\n--\n\n"
     "x = poisson(mt,mu,n)\n\nGenerates a Poisson distribution of mean mu."},
    {"init", init, METH_VARARGS,
     "init($module, seed, /)\n--\n\n"
     "mt = init(seed)\n\nFunction used to initialise the state vector mt used by the "
     "pseudorandom number generator. "},
    {nullptr, nullptr, 0, nullptr},
};

static PyModuleDef varnel_module = {
    PyModuleDef_HEAD_INIT,
    "varnel",
    doc_string,
    -1,
    varnelMethods,
    nullptr,
    nullptr,
    nullptr,
    nullptr,
};

PyMODINIT_FUNC PyInit_varnel(void)
{
    PyObject *module = PyModule_Create(&varnel_module);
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
    if (pthread_atfork(nullptr, nullptr, release_all_claims_after_fork) != 0) {
        Py_DECREF(module);
        return PyErr_NoMemory();
    }
    PyObject *api =
        PyCapsule_New(const_cast<VarnelApi *>(&varnel_api), VARNEL_API_CAPSULE, nullptr);
    if (api == nullptr || PyModule_AddObject(module, "_C_API", api) < 0) {
        Py_XDECREF(api);
        Py_DECREF(module);
        return nullptr;
    }
    return module;
}
