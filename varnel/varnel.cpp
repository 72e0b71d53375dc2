// varnel: the reentrant MT19937-64 generator as a Python module.  A
// generator is a NumPy state array that the Python caller owns: elements 0 to
// 311 are the state vector and the first four bytes of element 312 are the
// counter.  The module keeps no generator of its own.
#define PY_SSIZE_T_CLEAN
#include <Python.h>

#define NPY_NO_DEPRECATED_API NPY_1_7_API_VERSION
#include <numpy/arrayobject.h>

#include <prngcore/prngcore.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>

#if defined(__FAST_MATH__)
#error "varnel must be built without -ffast-math: its values are part of its interface"
#endif

static constexpr int kStateWords = PRNGCORE_STATE_WORDS;
// Elements of a state array: the words and the slot of the counter.
static constexpr npy_intp kStateElements = kStateWords + 1;
static constexpr size_t kCounterOffset = kStateWords * sizeof(uint64_t);
static constexpr int kMsgSize = 512;

static_assert(sizeof(npy_ulonglong) == sizeof(uint64_t) && sizeof(npy_ulong) == sizeof(uint64_t),
              "NumPy's unsigned long and long long types are 64-bit words here");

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
    "Author: the prngcore project, 2026\n"
    "\n"
    "References:\n"
    "- T. Nishimura, Tables of 64-bit Mersenne Twisters, ACM Transactions on Modeling and "
    "Computer Simulation 10 (2000) 348-357.\n"
    "- M. Matsumoto and T. Nishimura, Mersenne Twister: a 623-dimensionally equidistributed "
    "uniform pseudorandom number generator, ACM Transactions on Modeling and Computer "
    "Simulation 8 (1998) 3-30. ";

static bool is_unsigned_64(PyArrayObject *a)
{
    return PyTypeNum_ISUNSIGNED(PyArray_TYPE(a)) && PyArray_ITEMSIZE(a) == sizeof(uint64_t);
}

static uint64_t *state_words(PyArrayObject *a) { return static_cast<uint64_t *>(PyArray_DATA(a)); }

static int *state_counter(PyArrayObject *a)
{
    return reinterpret_cast<int *>(static_cast<char *>(PyArray_DATA(a)) + kCounterOffset);
}

// Sets a ValueError and returns 0, so that a test can `return refuse(...)`.
static int refuse(const char *message)
{
    PyErr_SetString(PyExc_ValueError, message);
    return 0;
}

extern "C" int check_valid_mt_object(PyObject *Omt)
{
    char msg[kMsgSize];
    // Nothing in an object is read before it is known to be an array.
    if (!PyArray_Check(Omt))
        return refuse("Varnel: the input must be a NumPy array");
    PyArrayObject *mt = reinterpret_cast<PyArrayObject *>(Omt);
    if (PyArray_NDIM(mt) != 1)
        return refuse("Varnel: the input array must be a 1D array)");
    if (PyArray_DIM(mt, 0) < kStateElements) {
        std::snprintf(msg, sizeof msg, "Varnel: the input array must have a size >=%d",
                      static_cast<int>(kStateElements));
        return refuse(msg);
    }
    if (!is_unsigned_64(mt))
        return refuse("Varnel: the input array must an unsigned int64");
    // The core reads and writes elements 0 to 312 as plain native words.
    if (PyArray_STRIDE(mt, 0) != static_cast<npy_intp>(sizeof(uint64_t)))
        return refuse("Varnel: the input array must be contiguous (unit stride)");
    if (reinterpret_cast<uintptr_t>(PyArray_DATA(mt)) % alignof(uint64_t) != 0)
        return refuse("Varnel: the input array must be aligned for 64-bit words");
    if (!PyArray_ISWRITEABLE(mt))
        return refuse("Varnel: the input array must be writeable");
    if (!PyArray_ISNOTSWAPPED(mt))
        return refuse("Varnel: the input array must be in the machine's byte order");
    int counter;
    std::memcpy(&counter, state_counter(mt), sizeof counter);
    if (counter < 0)
        return refuse("Varnel: the counter in element 312 must not be negative");
    return 1;
}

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
    unsigned long long seed;
    if (!PyArg_ParseTuple(args, "K", &seed))
        return nullptr;
    npy_intp dims[1] = {kStateElements};
    PyObject *Omt = PyArray_New(&PyArray_Type, 1, dims, NPY_ULONGLONG, nullptr, nullptr, 0, 0, nullptr);
    if (Omt == nullptr)
        return nullptr;
    PyArrayObject *mt = reinterpret_cast<PyArrayObject *>(Omt);
    // The whole of element 312 is defined: the counter in its first four
    // bytes and zero in the rest, so equal seeds give equal arrays.
    state_words(mt)[kStateWords] = 0;
    init_genrand64(seed, state_words(mt), state_counter(mt));
    return Py_BuildValue("N", Omt);
}

extern "C" {

void uniformn(uint64_t *mt, int *mti, double *x, long n)
{
    for (long i = 0; i < n; ++i)
        x[i] = genrand64_real1(mt, mti);
}

void normaln(uint64_t *mt, int *mti, double *x, double *y, long n)
{
    constexpr double kTwoPi = 6.283185307179586;
    for (long i = 0; i < n; ++i) {
        const double r1 = genrand64_real1(mt, mti);  // radius
        const double r2 = genrand64_real1(mt, mti);  // angle
        const double u = std::sqrt(-2.0 * std::log(r1));
        double s, c;
        sincos(kTwoPi * r2, &s, &c);
        x[i] = u * c;
        y[i] = u * s;
    }
}

double gammln(double xx)
{
    static constexpr double cof[6] = {76.18009172947146,     -86.50532032941678,
                                      24.01409824083091,     -1.231739572450155,
                                      0.001208650973866179,  -5.395239384953e-06};
    const double x = xx;
    double y = xx;
    double tmp = x + 5.5;
    tmp -= (x + 0.5) * std::log(tmp);
    double ser = 1.000000000190015;
    for (double c : cof)
        ser += c / ++y;
    return -tmp + std::log(2.5066282746310007 * ser / x);
}

}  // extern "C"

namespace {

// Values that depend on the mean alone, kept between deviates.  One per
// thread, so the exported samplers are safe from any thread; under the
// interpreter lock it behaves as one process-wide cache.
struct PoissonCache {
    bool filled = false;
    double oldm = 0, g = 0, sq = 0, alxm = 0;
};

thread_local PoissonCache cache;

constexpr double kDirectBelow = 12.0;
constexpr double kPi = 3.141592653589793;
constexpr double kAcceptScale = 0.9;

}  // namespace

extern "C" {

double poisson(uint64_t *mt, int *mti, double xm)
{
    // A NaN mean never equals oldm, so it always refreshes.
    const bool stale = !cache.filled || xm != cache.oldm;
    if (xm < kDirectBelow) {
        if (stale) {
            cache.filled = true;
            cache.oldm = xm;
            cache.g = std::exp(-xm);
        }
        double em = -1.0, t = 1.0;
        do {
            em += 1.0;
            t *= genrand64_real1(mt, mti);
        } while (t > cache.g);
        return em;
    }
    if (stale) {
        cache.filled = true;
        cache.oldm = xm;
        cache.sq = std::sqrt(2.0 * xm);
        cache.alxm = std::log(xm);
        cache.g = xm * cache.alxm - gammln(xm + 1.0);
    }
    double em, t, y;
    do {
        do {
            y = std::tan(kPi * genrand64_real1(mt, mti));
            em = cache.sq * y + xm;
        } while (em < 0.0);  // NaN is not below 0 and goes on
        em = std::floor(em);
        t = kAcceptScale * (1.0 + y * y) * std::exp(em * cache.alxm - gammln(em + 1.0) - cache.g);
    } while (genrand64_real1(mt, mti) > t);  // equality and a NaN t accept
    return em;
}

void poissonn(uint64_t *mt, int *mti, double xm, double *x, long n)
{
    for (long i = 0; i < n; ++i)
        x[i] = poisson(mt, mti, xm);
}

}  // extern "C"

// Each wrapper parses, validates the state array, creates its result arrays
// and only then draws, so a failure leaves the state array untouched.
static PyObject *uniform_wrap(PyObject *, PyObject *args)
{
    PyObject *Omt;
    long n;
    if (!PyArg_ParseTuple(args, "Ol", &Omt, &n))
        return nullptr;
    if (check_valid_mt_object(Omt) != 1)
        return nullptr;
    PyObject *Ox = new_double_array(n);
    if (Ox == nullptr)
        return nullptr;
    PyArrayObject *mt = reinterpret_cast<PyArrayObject *>(Omt);
    uniformn(state_words(mt), state_counter(mt), doubles(Ox), n);
    return Py_BuildValue("N", Ox);
}

static PyObject *normal_wrap(PyObject *, PyObject *args)
{
    PyObject *Omt;
    long n;
    if (!PyArg_ParseTuple(args, "Ol", &Omt, &n))
        return nullptr;
    if (check_valid_mt_object(Omt) != 1)
        return nullptr;
    PyObject *Ox = new_double_array(n);
    if (Ox == nullptr)
        return nullptr;
    PyObject *Oy = new_double_array(n);
    if (Oy == nullptr) {
        Py_DECREF(Ox);
        return nullptr;
    }
    PyArrayObject *mt = reinterpret_cast<PyArrayObject *>(Omt);
    normaln(state_words(mt), state_counter(mt), doubles(Ox), doubles(Oy), n);
    return Py_BuildValue("NN", Ox, Oy);
}

static PyObject *poisson_wrap(PyObject *, PyObject *args)
{
    PyObject *Omt;
    double xm;
    long n;
    if (!PyArg_ParseTuple(args, "Odl", &Omt, &xm, &n))
        return nullptr;
    if (check_valid_mt_object(Omt) != 1)
        return nullptr;
    PyObject *Ox = new_double_array(n);
    if (Ox == nullptr)
        return nullptr;
    PyArrayObject *mt = reinterpret_cast<PyArrayObject *>(Omt);
    poissonn(state_words(mt), state_counter(mt), xm, doubles(Ox), n);
    return Py_BuildValue("N", Ox);
}

static PyMethodDef varnelMethods[] = {
    {"uniform", uniform_wrap, METH_VARARGS,
     "x = uniform(mt,n)\n\nGenerates n random numbers on [0,1]-real-interval"},
    {"normal", normal_wrap, METH_VARARGS,
     "(x,y) = normal(mt,n)\n\nGenerates two random series of size n Normally distributed with "
     "zero mean and variance one. "},
    {"poisson", poisson_wrap, METH_VARARGS,
     "x = poisson(mt,mu,n)\n\nGenerates a Poisson distribution of mean mu."},
    {"init", init, METH_VARARGS,
     "mt = init(seed)\n\nFunction used to initialise the state vector mt used by the "
     "pseudorandom number generator. "},
    {nullptr, nullptr, 0, nullptr},
};

static PyModuleDef varnel_module = {
    PyModuleDef_HEAD_INIT, "varnel", doc_string, -1, varnelMethods,
    nullptr, nullptr, nullptr, nullptr,
};

// NumPy's own binding step: on failure it prints the pending error and sets
// the headers' ImportError.
static int bind_numpy()
{
    import_array1(-1);
    return 0;
}

PyMODINIT_FUNC PyInit_varnel(void)
{
    PyObject *module = PyModule_Create(&varnel_module);
    if (module == nullptr)
        return nullptr;
    if (bind_numpy() < 0) {
        Py_DECREF(module);
        return nullptr;
    }
    return module;
}
