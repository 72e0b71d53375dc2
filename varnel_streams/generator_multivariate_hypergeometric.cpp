// The Generator's multivariate_hypergeometric: NumPy's arguments, checks in its order and
// messages, the variates of prngcore_multivariate_hypergeometric_fill on the MT64's held state.
// Python and NumPy C API code; the draws run into an array of this call's own.
#include "generator_methods.h"

#include "generator.h"
#include "layer.h"

#include <prngcore/samplers.h>

#include <cstring>

namespace streams::methods {

namespace {

// The one refusal for four cases: a wrong number of dimensions, a non-integer type, a value above
// INT64_MAX and, in the caller's loop, a negative count.
constexpr const char kColorsFault[] =
    "colors must be a one-dimensional sequence of nonnegative integers not exceeding 9223372036854775807.";

// colors as a new 1-d int64 array: a sequence of integers (bool and floats refused), or empty.
PyObject *colors_of(PyObject *o)
{
    // NPY_NOTYPE and the 0, 0 bounds let NumPy infer type and dimensions, so the checks below see
    // what was passed rather than an already converted int64 array.
    PyObject *a = PyArray_FROMANY(o, NPY_NOTYPE, 0, 0, NPY_ARRAY_CARRAY);
    if (a == nullptr)
        return nullptr;
    auto *arr = reinterpret_cast<PyArrayObject *>(a);
    // An empty list becomes a float64 array, so emptiness has to excuse it from the integer test.
    const bool empty = PyArray_NDIM(arr) == 1 && PyArray_DIM(arr, 0) == 0;
    if (PyArray_NDIM(arr) != 1 || (!empty && !PyArray_ISINTEGER(arr))) {
        Py_DECREF(a);
        PyErr_SetString(PyExc_ValueError, kColorsFault);
        return nullptr;
    }
    // uint64 above INT64_MAX: refused as negative after the cast would be; read them first.
    if (PyArray_TYPE(arr) == NPY_UINT64) {
        // For instance 2^63 would wrap to -2^63 in the forced cast below.
        const auto *u = static_cast<const uint64_t *>(PyArray_DATA(arr));
        for (npy_intp i = 0; i < PyArray_DIM(arr, 0); ++i)
            if (u[i] > static_cast<uint64_t>(INT64_MAX)) {
                Py_DECREF(a);
                PyErr_SetString(PyExc_ValueError, kColorsFault);
                return nullptr;
            }
    }
    // The forced cast lets uint64, and the float64 of an empty list, through to int64. The copy
    // keeps other Python threads from changing the checked values while the draws run unlocked.
    PyObject *c = PyArray_FROMANY(a, NPY_INT64, 1, 1, NPY_ARRAY_CARRAY | NPY_ARRAY_ENSURECOPY | NPY_ARRAY_FORCECAST);
    Py_DECREF(a);
    return c;
}

}  // namespace

// Returns an int64 array of shape size + (k,), one count for each of the k colors in every row.
// Arguments are refused before with_lock runs, so a refused call draws nothing.
PyObject *multivariate_hypergeometric(PyObject *self, PyObject *const *args, Py_ssize_t nargs,
                                      PyObject *kwnames)
{
    static const layer::Signature sig = {{"colors", "nsample", "size", "method"}, 4};
    PyObject *slots[4];
    if (!layer::parse_arguments("multivariate_hypergeometric", sig, args, nargs, kwnames, slots))
        return nullptr;
    if (slots[0] == nullptr)
        return missing("multivariate_hypergeometric", "colors", 2), nullptr;
    if (slots[1] == nullptr)
        return missing("multivariate_hypergeometric", "nsample", 2), nullptr;
    PyObject *bg = generator_bit_generator(self);
    if (bg == nullptr)
        return nullptr;
    // NumPy's order: method, nsample (an integer by __index__, >= 0), colors, their sum, the
    // marginals' limit, nsample against the sum, then size.
    int method = PRNGCORE_MVHG_MARGINALS;
    if (slots[3] != nullptr) {
        const char *m = PyUnicode_Check(slots[3]) ? PyUnicode_AsUTF8(slots[3]) : nullptr;
        if (m != nullptr && std::strcmp(m, "count") == 0) {
            method = PRNGCORE_MVHG_COUNT;
        } else if (m == nullptr || std::strcmp(m, "marginals") != 0) {
            // PyUnicode_AsUTF8 may have failed with its own error, as for a lone surrogate; this
            // drops it so that every bad method gives the same ValueError.
            PyErr_Clear();
            PyErr_SetString(PyExc_ValueError, "method must be \"count\" or \"marginals\".");
            return nullptr;
        }
    }
    // The ndarray type has __index__, so PyIndex_Check alone would let arrays of one or more
    // dimensions through; a 0-d integer array is still accepted.
    if (!PyIndex_Check(slots[1]) ||
        (PyArray_Check(slots[1]) && PyArray_NDIM(reinterpret_cast<PyArrayObject *>(slots[1])) != 0)) {
        PyErr_SetString(PyExc_ValueError, "nsample must be an integer");
        return nullptr;
    }
    PyObject *Onsample = PyNumber_Index(slots[1]);
    if (Onsample == nullptr)
        return nullptr;
    const long long nsample = PyLong_AsLongLong(Onsample);
    Py_DECREF(Onsample);
    // A genuine -1 sets no error and falls through to the sign check; a value too large for long
    // long leaves through here with its OverflowError.
    if (nsample == -1 && PyErr_Occurred())
        return nullptr;
    if (nsample < 0) {
        PyErr_SetString(PyExc_ValueError, "nsample must be nonnegative.");
        return nullptr;
    }
    PyObject *Ocolors = colors_of(slots[0]);
    if (Ocolors == nullptr)
        return nullptr;
    auto *colors_array = reinterpret_cast<PyArrayObject *>(Ocolors);
    const npy_intp k = PyArray_DIM(colors_array, 0);
    const auto *colors = static_cast<const int64_t *>(PyArray_DATA(colors_array));
    // The sign is tested before adding, so total only grows: {2^63 - 1, 1} stops at the overflow.
    // Empty colors leave 0, which admits only nsample 0.
    int64_t total = 0;
    const char *fault = nullptr;
    for (npy_intp j = 0; j < k && fault == nullptr; ++j) {
        if (colors[j] < 0)
            fault = kColorsFault;
        else if (__builtin_add_overflow(total, colors[j], &total))
            fault = "sum(colors) must not exceed the maximum value of a 64 bit signed integer (9223372036854775807)";
    }
    if (fault == nullptr && method == PRNGCORE_MVHG_MARGINALS && total >= 1000000000)
        fault = "When method is \"marginals\", sum(colors) must be less than 1000000000.";
    if (fault == nullptr && nsample > total)
        fault = "nsample > sum(colors)";
    if (fault != nullptr) {
        Py_DECREF(Ocolors);
        PyErr_SetString(PyExc_ValueError, fault);
        return nullptr;
    }
    layer::Shape size;
    // One dimension is kept back for the colors axis.
    if (!layer::parse_size(slots[2], size) || size.ndim + 1 > NPY_MAXDIMS) {
        if (!PyErr_Occurred())
            PyErr_SetString(PyExc_ValueError, "maximum supported dimension for an ndarray is currently 64");
        Py_DECREF(Ocolors);
        return nullptr;
    }
    npy_intp dims[NPY_MAXDIMS];
    npy_intp n = 1;
    for (int i = 0; i < size.ndim; ++i) {
        dims[i] = size.dims[i];
        // Later factors keep n at 0. With k above 0, such a shape can be allocated only if another
        // dimension is 0, so there is nothing to draw.
        if (__builtin_mul_overflow(n, size.dims[i], &n))
            n = 0;
    }
    dims[size.ndim] = k;
    LockRef L = lock_of(bg);
    PyObject *out = L ? PyArray_SimpleNew(size.ndim + 1, dims, NPY_INT64) : nullptr;
    if (out == nullptr) {
        Py_DECREF(Ocolors);
        return nullptr;
    }
    auto *x = static_cast<int64_t *>(PyArray_DATA(reinterpret_cast<PyArrayObject *>(out)));
    // Work about n (k + nsample), saturated: nsample may be near 2^63.
    npy_intp work = 0;
    // With k = 3, nsample = 5 and n = 512, work is 8 * 512 = 4096, just enough to release the
    // interpreter lock. An overflow in either step counts as big.
    const bool big = __builtin_add_overflow(static_cast<npy_intp>(k), static_cast<npy_intp>(nsample), &work) ||
                     __builtin_mul_overflow(work, n, &work);
    const bool without_lock = k > 0 && (big || work >= kWithoutLock);
    int status = 0;
    // An empty result skips with_lock, leaving the generator's state as it was. The status is
    // carried out of the lambda because a Python error can't be set without the interpreter lock.
    const bool ok = k == 0 || n == 0 || with_lock(L.get(), [&](Held *h) {
        run(without_lock, [&] {
            status = prngcore_multivariate_hypergeometric_fill(h->words, &h->counter, colors, k,
                                                               nsample, method, x, n);
        });
        return true;
    });
    if (ok && status != 0)
        PyErr_NoMemory();  // the only failure left (-2): the count's row of labels, the marginals' memo
    Py_DECREF(Ocolors);
    if (!ok || status != 0) {
        Py_DECREF(out);
        return nullptr;
    }
    return out;
}

}  // namespace streams::methods
