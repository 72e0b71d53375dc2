// The Generator's multinomial: NumPy's arguments, checks and refusals, n and pvals broadcast over
// size, each vector drawn by prngcore_multinomial_fill on the MT64's held state.  Python and
// NumPy C API code; the draws run into arrays of this call's own, without the interpreter lock
// when large.
#include "generator_methods.h"

#include "generator.h"
#include "layer.h"

#include <prngcore/samplers.h>

#include <cstring>

namespace streams::methods {

namespace {

// n as NumPy's Generator takes it: an array or sequence cast safely to int64 (its TypeError for
// floats), else int() into a C long.  A new reference to an int64 array (0-d for a scalar).
PyObject *counts_of(PyObject *On)
{
    if (PyArray_Check(On) || PyList_Check(On) || PyTuple_Check(On))
        return PyArray_FROM_OTF(On, NPY_INT64, NPY_ARRAY_CARRAY | NPY_ARRAY_ENSURECOPY);
    PyObject *i = PyNumber_Long(On);
    if (i == nullptr)
        return nullptr;
    const long long v = PyLong_AsLongLong(i);
    Py_DECREF(i);
    if (v == -1 && PyErr_Occurred()) {
        if (PyErr_ExceptionMatches(PyExc_OverflowError)) {
            PyErr_Clear();
            PyErr_SetString(PyExc_OverflowError, "Python int too large to convert to C long");
        }
        return nullptr;
    }
    PyObject *a = PyArray_SimpleNew(0, nullptr, NPY_INT64);
    if (a != nullptr)
        *static_cast<int64_t *>(PyArray_DATA(reinterpret_cast<PyArrayObject *>(a))) = v;
    return a;
}

// numpy.broadcast_to(a, shape), as a C-contiguous copy of our own; steals a.
PyObject *broadcast_copy(PyObject *a, int ndim, const npy_intp *dims)
{
    if (a == nullptr)
        return nullptr;
    PyObject *shape = PyTuple_New(ndim);
    for (int i = 0; shape != nullptr && i < ndim; ++i)
        PyTuple_SET_ITEM(shape, i, PyLong_FromSsize_t(dims[i]));
    PyObject *np = shape != nullptr ? PyImport_ImportModule("numpy") : nullptr;
    PyObject *view = np != nullptr ? PyObject_CallMethod(np, "broadcast_to", "OO", a, shape) : nullptr;
    Py_XDECREF(np);
    Py_XDECREF(shape);
    Py_DECREF(a);
    if (view == nullptr)
        return nullptr;
    PyObject *copy = PyArray_NewCopy(reinterpret_cast<PyArrayObject *>(view), NPY_CORDER);
    Py_DECREF(view);
    return copy;
}

// The broadcast shape of n's and pvals' leading shapes (NumPy's own ValueError otherwise), or
// size where given, which they must broadcast to.
bool leading_shape(PyArrayObject *n, PyArrayObject *p, const layer::Shape &size, int &ndim,
                   npy_intp *dims)
{
    PyObject *np = PyImport_ImportModule("numpy");
    if (np == nullptr)
        return false;
    auto tuple_of = [](int nd, const npy_intp *d) {
        PyObject *t = PyTuple_New(nd);
        for (int i = 0; t != nullptr && i < nd; ++i)
            PyTuple_SET_ITEM(t, i, PyLong_FromSsize_t(d[i]));
        return t;
    };
    PyObject *sn = tuple_of(PyArray_NDIM(n), PyArray_DIMS(n));
    PyObject *sp = tuple_of(PyArray_NDIM(p) - 1, PyArray_DIMS(p));
    PyObject *ss = size.given ? tuple_of(size.ndim, size.dims) : nullptr;
    PyObject *shape = nullptr;
    if (sn != nullptr && sp != nullptr && (!size.given || ss != nullptr))
        shape = size.given ? PyObject_CallMethod(np, "broadcast_shapes", "OOO", sn, sp, ss)
                           : PyObject_CallMethod(np, "broadcast_shapes", "OO", sn, sp);
    Py_XDECREF(sn);
    Py_XDECREF(sp);
    Py_XDECREF(ss);
    Py_DECREF(np);
    if (shape == nullptr)
        return false;
    bool ok = true;
    if (size.given) {
        // n and pvals broadcast to size itself, as NumPy's.
        const Py_ssize_t got = PyTuple_GET_SIZE(shape);
        bool same = got == size.ndim;
        for (int i = 0; same && i < size.ndim; ++i)
            same = PyLong_AsSsize_t(PyTuple_GET_ITEM(shape, i)) == size.dims[i];
        if (!same) {
            PyErr_SetString(PyExc_ValueError, "shape mismatch: objects cannot be broadcast to a single shape");
            ok = false;
        }
    }
    ndim = static_cast<int>(PyTuple_GET_SIZE(shape));
    for (int i = 0; ok && i < ndim; ++i)
        dims[i] = PyLong_AsSsize_t(PyTuple_GET_ITEM(shape, i));
    Py_DECREF(shape);
    return ok;
}

}  // namespace

PyObject *multinomial(PyObject *self, PyObject *const *args, Py_ssize_t nargs, PyObject *kwnames)
{
    static const layer::Signature sig = {{"n", "pvals", "size"}, 3};
    PyObject *slots[3];
    if (!layer::parse_arguments("multinomial", sig, args, nargs, kwnames, slots))
        return nullptr;
    if (slots[0] == nullptr)
        return missing("multinomial", "n", 1), nullptr;
    if (slots[1] == nullptr)
        return missing("multinomial", "pvals", 2), nullptr;
    PyObject *bg = generator_bit_generator(self);
    if (bg == nullptr)
        return nullptr;
    PyObject *On = counts_of(slots[0]);
    if (On == nullptr)
        return nullptr;
    PyObject *Op = PyArray_FROM_OTF(slots[1], NPY_DOUBLE, NPY_ARRAY_CARRAY | NPY_ARRAY_ENSURECOPY);
    if (Op == nullptr) {
        Py_DECREF(On);
        return nullptr;
    }
    auto *n_array = reinterpret_cast<PyArrayObject *>(On);
    auto *p_array = reinterpret_cast<PyArrayObject *>(Op);
    auto fail = [&](PyObject *type, const char *message) -> PyObject * {
        if (type != nullptr)
            PyErr_SetString(type, message);
        Py_XDECREF(On);
        Py_XDECREF(Op);
        return nullptr;
    };
    const int pd = PyArray_NDIM(p_array);
    if (pd < 1 || PyArray_DIM(p_array, pd - 1) == 0)
        return fail(PyExc_ValueError, "pvals must have at least 1 dimension and the last dimension "
                                      "of pvals must be greater than 0.");
    const npy_intp k = PyArray_DIM(p_array, pd - 1);
    const npy_intp rows = PyArray_SIZE(p_array) / k;
    const auto *pv = static_cast<const double *>(PyArray_DATA(p_array));
    // NumPy's order: the range of every p, the sums of the leading ones, then n.
    for (npy_intp i = 0; i < rows * k; ++i)
        if (!(pv[i] >= 0.0 && pv[i] <= 1.0))
            return fail(PyExc_ValueError, "pvals < 0, pvals > 1 or pvals contains NaNs");
    for (npy_intp r = 0; r < rows; ++r) {
        double sum = 0.0;
        for (npy_intp j = 0; j + 1 < k; ++j)
            sum += pv[r * k + j];
        if (sum > 1.0 + 1e-12)
            return fail(PyExc_ValueError, "sum(pvals[:-1]) > 1.0");
    }
    const npy_intp nn = PyArray_SIZE(n_array);
    const auto *nv = static_cast<const int64_t *>(PyArray_DATA(n_array));
    for (npy_intp i = 0; i < nn; ++i)
        if (nv[i] < 0)
            return fail(PyExc_ValueError, "n < 0");
    layer::Shape size;
    if (!layer::parse_size(slots[2], size))
        return fail(nullptr, nullptr);
    int ndim = 0;
    npy_intp dims[NPY_MAXDIMS];
    if (!leading_shape(n_array, p_array, size, ndim, dims))
        return fail(nullptr, nullptr);
    if (ndim + 1 > NPY_MAXDIMS)
        return fail(PyExc_ValueError, "maximum supported dimension for an ndarray is currently 64");
    npy_intp count = 1;
    for (int i = 0; i < ndim; ++i)
        count *= dims[i];
    // One vector of pvals and one n (the common case): a single fill.  Else both broadcast to
    // the leading shape, copies of our own, and a vector at a time.
    const bool single = pd == 1 && nn == 1;
    if (!single) {
        On = broadcast_copy(On, ndim, dims);
        dims[ndim] = k;
        Op = broadcast_copy(Op, ndim + 1, dims);
        if (On == nullptr || Op == nullptr)
            return fail(nullptr, nullptr);
        nv = static_cast<const int64_t *>(PyArray_DATA(reinterpret_cast<PyArrayObject *>(On)));
        pv = static_cast<const double *>(PyArray_DATA(reinterpret_cast<PyArrayObject *>(Op)));
    }
    dims[ndim] = k;
    LockRef L = lock_of(bg);
    PyObject *out = L ? PyArray_SimpleNew(ndim + 1, dims, NPY_INT64) : nullptr;
    if (out == nullptr)
        return fail(nullptr, nullptr);
    auto *x = static_cast<int64_t *>(PyArray_DATA(reinterpret_cast<PyArrayObject *>(out)));
    const bool without_lock = count * k >= kWithoutLock;
    const bool ok = with_lock(L.get(), [&](Held *h) {
        run(without_lock, [&] {
            if (single) {
                prngcore_multinomial_fill(h->words, &h->counter, nv[0], pv, k, x, count);
                return;
            }
            for (npy_intp i = 0; i < count; ++i)
                prngcore_multinomial_fill(h->words, &h->counter, nv[i], pv + i * k, k, x + i * k, 1);
        });
        return true;
    });
    Py_XDECREF(On);
    Py_XDECREF(Op);
    if (!ok) {
        Py_DECREF(out);
        return nullptr;
    }
    return out;
}

}  // namespace streams::methods
