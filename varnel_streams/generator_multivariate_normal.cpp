// The Generator's multivariate_normal: NumPy's arguments, checks, warnings and refusals, the
// factor of prngcore_multivariate_normal_factor and the vectors of
// prngcore_multivariate_normal_fill on the MT64's held state.  Python and NumPy C API code; the
// draws run into arrays of this call's own, without the interpreter lock when large.
#include "generator_methods.h"

#include "generator.h"
#include "layer.h"

#include <prngcore/samplers.h>

#include <memory>
#include <new>

namespace streams::methods {
namespace {

// Copies mean and cov into private double arrays, has cov factored once, and fills n vectors of k
// values from that factor into a new array shaped as size with k appended. The checks run in a
// fixed order, so the first wrong argument decides the exception. The helpers set that exception
// and give back false, which the main function turns into a null. References are held by a small
// owner, so that each early return drops them. Drawing is the last step, so a refused call has
// drawn nothing.
struct Ref {
    PyObject *o = nullptr;
    ~Ref() { Py_XDECREF(o); }
    PyArrayObject *array() const { return reinterpret_cast<PyArrayObject *>(o); }
};

// The constant false lets a bool function return the call itself, while a function returning a
// pointer writes it before a comma and nullptr.
bool fail(PyObject *type, const char *message)
{
    PyErr_SetString(type, message);
    return false;
}

// LinAlgError is a Python class, so it is looked up by name when needed. If the import or the
// lookup fails, that exception stays set instead, and the caller still returns null with an error
// pending.
bool linalg_error(const char *message)
{
    PyObject *linalg = PyImport_ImportModule("numpy.linalg");
    PyObject *type = linalg == nullptr ? nullptr : PyObject_GetAttrString(linalg, "LinAlgError");
    Py_XDECREF(linalg);
    if (type == nullptr)
        return false;
    PyErr_SetString(type, message);
    Py_DECREF(type);
    return false;
}

// "svd", "eigh" or "cholesky" (a str equal to one), else NumPy's ValueError.
bool choice_of(PyObject *o, const char *const *names, int count, const char *message, int &which)
{
    if (o != nullptr && PyUnicode_Check(o))
        for (int i = 0; i < count; ++i)
            if (PyUnicode_CompareWithASCIIString(o, names[i]) == 0) {
                which = i;
                return true;
            }
    // An exception already pending is kept; the ValueError below would replace it.
    if (o != nullptr && PyErr_Occurred())
        return false;
    return fail(PyExc_ValueError, message);
}

}  // namespace

PyObject *multivariate_normal(PyObject *self, PyObject *const *args, Py_ssize_t nargs, PyObject *kwnames)
{
    static const layer::Signature sig = {{"mean", "cov", "size", "check_valid", "tol", "method"}, 6, 5};
    PyObject *slots[6];
    if (!layer::parse_arguments("multivariate_normal", sig, args, nargs, kwnames, slots))
        return nullptr;
    if (slots[0] == nullptr)
        return missing("multivariate_normal", "mean", 1), nullptr;
    if (slots[1] == nullptr)
        return missing("multivariate_normal", "cov", 2), nullptr;
    PyObject *bg = generator_bit_generator(self);
    if (bg == nullptr)
        return nullptr;
    static const char *const methods[] = {"svd", "eigh", "cholesky"};
    static const char *const checks[] = {"warn", "raise", "ignore"};
    // Index 0 is the default in both lists, "svd" and "warn". method also indexes codes below, so
    // methods and codes must keep the same order.
    int method = 0, check = 0;
    if (slots[5] != nullptr &&
        !choice_of(slots[5], methods, 3, "method must be one of {'eigh', 'svd', 'cholesky'}", method))
        return nullptr;
    Ref mean0, cov0, mean, cov;
    mean0.o = PyArray_FROM_O(slots[0]);
    // cov is converted only once mean has been, so the single null test below covers both.
    cov0.o = mean0.o == nullptr ? nullptr : PyArray_FROM_O(slots[1]);
    if (cov0.o == nullptr)
        return nullptr;
    // This has to come before the copies: their forced cast to double would drop the imaginary
    // parts.
    if (PyArray_ISCOMPLEX(mean0.array()) || PyArray_ISCOMPLEX(cov0.array()))
        return fail(PyExc_TypeError, "mean and cov must not be complex"), nullptr;
    // ENSURECOPY gives arrays no other code holds, which lets the fill read mean without the
    // interpreter lock; CARRAY makes them contiguous and aligned for the plain pointers below.
    constexpr int kOwnCopy = NPY_ARRAY_CARRAY | NPY_ARRAY_ENSURECOPY | NPY_ARRAY_FORCECAST;
    mean.o = PyArray_FROM_OTF(mean0.o, NPY_DOUBLE, kOwnCopy);
    cov.o = mean.o == nullptr ? nullptr : PyArray_FROM_OTF(cov0.o, NPY_DOUBLE, kOwnCopy);
    if (cov.o == nullptr)
        return nullptr;
    if (PyArray_NDIM(mean.array()) != 1)
        return fail(PyExc_ValueError, "mean must be 1 dimensional"), nullptr;
    if (PyArray_NDIM(cov.array()) != 2 || PyArray_DIM(cov.array(), 0) != PyArray_DIM(cov.array(), 1))
        return fail(PyExc_ValueError, "cov must be 2 dimensional and square"), nullptr;
    const npy_intp k = PyArray_DIM(mean.array(), 0);
    if (PyArray_DIM(cov.array(), 0) != k)
        return fail(PyExc_ValueError, "mean and cov must have same length"), nullptr;
    layer::Shape size;
    if (!layer::parse_size(slots[2], size))
        return nullptr;
    // The k components add one axis, so a size of NPY_MAXDIMS axes is one too many. This also
    // keeps the writes to dims in bounds.
    if (size.ndim + 1 > NPY_MAXDIMS)
        return fail(PyExc_ValueError, "maximum supported dimension for an ndarray is currently 64"), nullptr;
    if (slots[3] != nullptr &&
        !choice_of(slots[3], checks, 3, "check_valid must equal 'warn', 'raise', or 'ignore'", check))
        return nullptr;
    double tol = 1e-8;
    if (slots[4] != nullptr) {
        tol = PyFloat_AsDouble(slots[4]);
        // -1.0 is a legal tol as well as the error value; only a pending exception tells them
        // apart.
        if (tol == -1.0 && PyErr_Occurred())
            return nullptr;
    }
    if (k == 0)  // NumPy's refusal of an empty mean
        return fail(PyExc_ValueError, "cannot reshape array of size 0 into shape (0)"), nullptr;
    // Factored with the interpreter lock: k is small beside the draws, and the arrays are ours.
    // Allocated without throwing: no C++ exception may reach the interpreter.
    const auto kk = static_cast<size_t>(k) * static_cast<size_t>(k);
    // A carries the k by k factor from the factoring call to the fill. For k = 3, A and work hold
    // 9 doubles each and z holds 3.
    std::unique_ptr<double[]> A(new (std::nothrow) double[kk]), work(new (std::nothrow) double[kk]),
        z(new (std::nothrow) double[static_cast<size_t>(k)]);
    if (!A || !work || !z)
        return PyErr_NoMemory();
    static const int codes[] = {PRNGCORE_MVN_SVD, PRNGCORE_MVN_EIGH, PRNGCORE_MVN_CHOLESKY};
    const auto *c = static_cast<const double *>(PyArray_DATA(cov.array()));
    const int status =
        prngcore_multivariate_normal_factor(c, k, codes[method], tol, A.get(), work.get());
    if (status == PRNGCORE_MVN_NOT_POSITIVE_DEFINITE)
        return linalg_error("Matrix is not positive definite"), nullptr;
    if (status == PRNGCORE_MVN_NOT_CONVERGED)
        return linalg_error("SVD did not converge"), nullptr;
    // Unlike the two statuses above, this one need not end the call: after a warning, or with
    // "ignore", the draws go on from the factor in A.
    if (status == PRNGCORE_MVN_NOT_PSD && method != 2) {
        static const char message[] = "covariance is not symmetric positive-semidefinite.";
        if (check == 1)
            return fail(PyExc_ValueError, message), nullptr;
        // A warnings filter can turn the warning into an exception, which the negative result
        // reports.
        if (check == 0 && PyErr_WarnEx(PyExc_RuntimeWarning, message, 1) < 0)
            return nullptr;
    }
    npy_intp dims[NPY_MAXDIMS];
    // The empty product: with no size axes there is one vector. Size (2, 3) with k = 4 gives n = 6
    // and an array of shape (2, 3, 4).
    npy_intp n = 1;
    for (int i = 0; i < size.ndim; ++i) {
        dims[i] = size.dims[i];
        // An overflowing n never reaches the fill, because PyArray_SimpleNew refuses a shape that
        // large.
        if (__builtin_mul_overflow(n, size.dims[i], &n))
            n = -1;
    }
    dims[size.ndim] = k;
    LockRef L = lock_of(bg);
    if (!L)
        return nullptr;
    PyObject *out = PyArray_SimpleNew(size.ndim + 1, dims, NPY_DOUBLE);
    if (out == nullptr)
        return nullptr;
    auto *x = static_cast<double *>(PyArray_DATA(reinterpret_cast<PyArrayObject *>(out)));
    const auto *m = static_cast<const double *>(PyArray_DATA(mean.array()));
    // mean, A and out are this call's own.
    const bool ok = with_lock(L.get(), [&](Held *h) {
        // The threshold counts doubles, not vectors: 100 vectors of 3 count as 300.
        run(n * k >= kWithoutLock, [&] {
            prngcore_multivariate_normal_fill(h->words, &h->counter, m, A.get(), k, x, z.get(), n);
        });
        return true;
    });
    if (!ok) {
        Py_DECREF(out);
        return nullptr;
    }
    return out;
}

}  // namespace streams::methods
