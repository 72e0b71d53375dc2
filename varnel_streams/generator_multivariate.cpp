// The Generator's dirichlet: NumPy's arguments, checks and refusals, the vectors drawn by
// prngcore_dirichlet_fill on the MT64's held state.  Python and NumPy C API code; the draws run
// into an array of this call's own, without the interpreter lock when large.
#include "generator_methods.h"

#include "generator.h"
#include "layer.h"

#include <prngcore/samplers.h>

namespace streams::methods {

PyObject *dirichlet(PyObject *self, PyObject *const *args, Py_ssize_t nargs, PyObject *kwnames)
{
    static const layer::Signature sig = {{"alpha", "size"}, 2};
    PyObject *slots[2];
    if (!layer::parse_arguments("dirichlet", sig, args, nargs, kwnames, slots))
        return nullptr;
    if (slots[0] == nullptr)
        return missing("dirichlet", "alpha", 1), nullptr;
    PyObject *bg = generator_bit_generator(self);
    if (bg == nullptr)
        return nullptr;
    // NumPy's order: alpha's length (its TypeError for an object without one), alpha as a 1-d
    // float64 array, its signs, then the size.
    if (PyObject_Length(slots[0]) < 0)
        return nullptr;
    PyObject *Oalpha = PyArray_FROMANY(slots[0], NPY_DOUBLE, 1, 1, NPY_ARRAY_CARRAY | NPY_ARRAY_ENSURECOPY);
    if (Oalpha == nullptr)
        return nullptr;
    auto *alpha_array = reinterpret_cast<PyArrayObject *>(Oalpha);
    const npy_intp k = PyArray_DIM(alpha_array, 0);
    const auto *alpha = static_cast<const double *>(PyArray_DATA(alpha_array));
    for (npy_intp i = 0; i < k; ++i)
        if (alpha[i] < 0.0) {
            Py_DECREF(Oalpha);
            PyErr_SetString(PyExc_ValueError, "alpha < 0");
            return nullptr;
        }
    layer::Shape size;
    if (!layer::parse_size(slots[1], size) || size.ndim + 1 > NPY_MAXDIMS) {
        if (!PyErr_Occurred())
            PyErr_SetString(PyExc_ValueError, "maximum supported dimension for an ndarray is currently 64");
        Py_DECREF(Oalpha);
        return nullptr;
    }
    npy_intp dims[NPY_MAXDIMS];
    npy_intp n = 1;
    for (int i = 0; i < size.ndim; ++i) {
        dims[i] = size.dims[i];
        if (__builtin_mul_overflow(n, size.dims[i], &n))
            n = 0;  // k is then 0, as the array exists: no draws
    }
    dims[size.ndim] = k;
    LockRef L = lock_of(bg);
    PyObject *out = L ? PyArray_SimpleNew(size.ndim + 1, dims, NPY_DOUBLE) : nullptr;
    if (out == nullptr) {
        Py_DECREF(Oalpha);
        return nullptr;
    }
    auto *x = static_cast<double *>(PyArray_DATA(reinterpret_cast<PyArrayObject *>(out)));
    // alpha is a copy of this call's own, as is out.
    const bool without_lock = k > 0 && n * k >= kWithoutLock;
    const bool ok = with_lock(L.get(), [&](Held *h) {
        run(without_lock, [&] { prngcore_dirichlet_fill(h->words, &h->counter, alpha, k, x, n); });
        return true;
    });
    Py_DECREF(Oalpha);
    if (!ok) {
        Py_DECREF(out);
        return nullptr;
    }
    return out;
}

}  // namespace streams::methods
