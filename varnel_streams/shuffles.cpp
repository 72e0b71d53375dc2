// shuffle, permutation and choice on NumPy's conventions, the samplers library's draws for the
// same state (prngcore_shuffle, prngcore_permutation, prngcore_bounded_fill, prngcore_sample),
// with NumPy's axes.  Python and NumPy C API code; the caller's x and a are read and moved in
// shuffle_moves.h's way, and without the interpreter lock draws and moves touch only memory of
// this call's own.
#include "integer_types.h"
#include "shuffle_moves.h"

#include <prngcore/samplers.h>

#include <cstdint>
#include <memory>
#include <new>

namespace streams::ints {

namespace {

// NumPy's AxisError (numpy.exceptions.AxisError, numpy.AxisError before
// NumPy 1.25), with its message; a ValueError where neither is found.
void set_axis_error(int axis, int ndim)
{
    PyObject *numpy = PyImport_ImportModule("numpy");
    PyObject *holder = numpy == nullptr ? nullptr : PyObject_GetAttrString(numpy, "exceptions");
    if (holder == nullptr) {
        PyErr_Clear();
        holder = numpy;
        Py_XINCREF(holder);
    }
    PyObject *type = holder == nullptr ? nullptr : PyObject_GetAttrString(holder, "AxisError");
    Py_XDECREF(holder);
    Py_XDECREF(numpy);
    PyObject *error = type == nullptr ? nullptr : PyObject_CallFunction(type, "ii", axis, ndim);
    if (error != nullptr) {
        PyErr_SetObject(type, error);
        Py_DECREF(error);
    } else {
        PyErr_Clear();
        PyErr_Format(PyExc_ValueError,
                     "varnel_streams: axis %d is out of bounds for array of dimension %d", axis,
                     ndim);
    }
    Py_XDECREF(type);
}

bool normalise_axis(int &axis, int ndim)
{
    if (axis < -ndim || axis >= ndim) {
        set_axis_error(axis, ndim);
        return false;
    }
    if (axis < 0)
        axis += ndim;
    return true;
}

// A new int64 array holding a permutation of 0 .. n-1, drawn as
// permutation(n) draws it.
PyArrayObject *drawn_permutation(PyObject *Omt, npy_intp n)
{
    npy_intp dims[1] = {n};
    auto *p = reinterpret_cast<PyArrayObject *>(
        PyArray_New(&PyArray_Type, 1, dims, NPY_INT64, nullptr, nullptr, 0, 0, nullptr));
    if (p == nullptr)
        return nullptr;
    auto body = [&](uint64_t *mt, int *mti) {
        prngcore_permutation(mt, mti, static_cast<int64_t *>(PyArray_DATA(p)),
                             static_cast<long>(n));
    };
    if (!with_state(Omt, n >= kShuffleWithoutLock, body)) {
        Py_DECREF(p);
        return nullptr;
    }
    return p;
}

constexpr const char *kXChanged = "varnel_streams: x was changed during the call";

// Shuffles a writeable array of at least one dimension along `axis`, already
// checked.  Subarrays that lie one after another in memory are swapped in
// place, holding the interpreter lock (a new array may let go of it); any
// other layout, and a large array when other threads could run, gets a
// permutation drawn apart, then applied through a buffer of this call's own
// with the lock held again, from x's fields as they are then (shuffle_moves.h
// says why).  Both draw the same and give the same order.
bool shuffle_array(PyObject *Omt, PyArrayObject *x, int axis, bool fresh)
{
    const npy_intp n = PyArray_DIM(x, axis);
    if (axis == 0 && PyArray_IS_C_CONTIGUOUS(x) && PyArray_ISALIGNED(x) &&
        (fresh || n < kShuffleWithoutLock || only_thread())) {
        void *data = PyArray_DATA(x);
        const npy_intp total = PyArray_NBYTES(x);
        const size_t bytes = n == 0 ? 0 : static_cast<size_t>(total / n);
        bool changed = false;
        auto body = [&](uint64_t *mt, int *mti) {
            // varnel may have waited for another thread's hold, and let
            // Python code change x meanwhile.
            changed = PyArray_DATA(x) != data || PyArray_NBYTES(x) != total ||
                      PyArray_DIM(x, 0) != n || !PyArray_IS_C_CONTIGUOUS(x) ||
                      !PyArray_ISWRITEABLE(x);
            if (!changed)
                prngcore_shuffle(mt, mti, data, static_cast<size_t>(n), bytes);
        };
        if (!with_state(Omt, fresh && n >= kShuffleWithoutLock, body))
            return false;
        if (changed)
            PyErr_SetString(PyExc_ValueError, kXChanged);
        return !changed;
    }
    const Planned planned(x);
    size_t subarray = 0;
    // Found before any draw, so that a refusal has drawn nothing.
    std::unique_ptr<char[]> temp;
    if (subarray_bytes(planned.dims, planned.item, axis, subarray))
        temp.reset(new (std::nothrow) char[subarray * static_cast<size_t>(n) + 1]);
    PyArrayObject *p = temp == nullptr ? nullptr : drawn_permutation(Omt, n);
    if (p == nullptr)
        return temp == nullptr ? (PyErr_NoMemory(), false) : false;
    const bool fits = planned.fits(x) && PyArray_ISWRITEABLE(x);
    if (!fits)
        PyErr_SetString(PyExc_ValueError, kXChanged);
    else if (PyArray_SIZE(x) > 0) {
        auto move = [&] {
            permute_along(static_cast<char *>(PyArray_DATA(x)), PyArray_NDIM(x), PyArray_DIMS(x),
                          PyArray_STRIDES(x), planned.item, axis,
                          static_cast<const int64_t *>(PyArray_DATA(p)), temp.get());
        };
        // Only a new array of this call's own moves without the lock.
        if (fresh && n >= kShuffleWithoutLock) {
            Py_BEGIN_ALLOW_THREADS
            move();
            Py_END_ALLOW_THREADS
        } else
            move();
    }
    Py_DECREF(p);
    return fits;
}

// A list or another sequence that takes item assignment: its items, held in
// a tuple of this call's own, are assigned back in the drawn order.  An item
// assignment that fails (the sequence changed meanwhile) stops it with that
// error, after the draws.
bool shuffle_sequence(PyObject *Omt, PyObject *Ox)
{
    PyObject *items = PySequence_Tuple(Ox);
    if (items == nullptr)
        return false;
    const Py_ssize_t n = PyTuple_GET_SIZE(items);
    PyArrayObject *p = drawn_permutation(Omt, n);
    bool ok = p != nullptr;
    for (Py_ssize_t k = 0; ok && k < n; ++k) {
        PyObject *item = PyTuple_GET_ITEM(items, static_cast<const int64_t *>(PyArray_DATA(p))[k]);
        PyObject *index = PyLong_FromSsize_t(k);
        ok = index != nullptr && PyObject_SetItem(Ox, index, item) == 0;
        Py_XDECREF(index);
    }
    Py_XDECREF(p);
    Py_DECREF(items);
    return ok;
}

bool takes_item_assignment(PyObject *o)
{
    PyTypeObject *t = Py_TYPE(o);
    const bool by_index = t->tp_as_sequence != nullptr && t->tp_as_sequence->sq_ass_item != nullptr;
    const bool by_key =
        t->tp_as_mapping != nullptr && t->tp_as_mapping->mp_ass_subscript != nullptr;
    return PySequence_Check(o) && (by_index || by_key);
}

// An array subclass is shuffled through its own indexing, as NumPy's
// Generator shuffles one, with the draws and the order of an array's.
bool shuffle_subclass(PyObject *Omt, PyArrayObject *x, int axis)
{
    const npy_intp n = PyArray_DIM(x, axis);
    PyArrayObject *p = drawn_permutation(Omt, n);
    if (p == nullptr)
        return false;
    const bool ok = swap_through_indexing(reinterpret_cast<PyObject *>(x), axis,
                                          static_cast<const int64_t *>(PyArray_DATA(p)), n);
    Py_DECREF(p);
    return ok;
}

// choice's population: n for an integer a (a 0-d array), whose sample is
// indices, or for a 1-d array of n elements.  False with NumPy's error.
bool population(PyArrayObject *a, PyObject *Oa, long long &n)
{
    if (PyArray_NDIM(a) == 1) {
        n = PyArray_DIM(a, 0);
        return true;
    }
    if (PyArray_NDIM(a) != 0) {
        PyErr_SetString(PyExc_ValueError, "varnel_streams: a must be 1-dimensional");
        return false;
    }
    PyObject *index = PyArray_ISINTEGER(a) || PyArray_ISBOOL(a)
                          ? PyNumber_Index(reinterpret_cast<PyObject *>(a))
                          : nullptr;
    if (index == nullptr) {
        if (!PyErr_Occurred() || PyErr_ExceptionMatches(PyExc_TypeError)) {
            PyErr_Clear();
            PyErr_Format(PyExc_ValueError,
                         "varnel_streams: a must be a sequence or an integer, not %.100s",
                         Py_TYPE(Oa)->tp_name);
        }
        return false;
    }
    n = PyLong_AsLongLong(index);
    Py_DECREF(index);
    return !(n == -1 && PyErr_Occurred());
}

// Indices of a sample of k = idx.size of 0 .. n-1 into idx, checked first as
// NumPy checks them.  Indices below n <= 2^63 - 1 are the same words as
// uint64 and as int64.
bool draw_indices(PyObject *Omt, PyArrayObject *idx, long long n, bool of_integer, bool replace)
{
    const long k = static_cast<long>(PyArray_SIZE(idx));
    if (k > 0 && n <= 0) {
        PyErr_SetString(PyExc_ValueError,
                        of_integer
                            ? "varnel_streams: a must be a positive integer unless no samples "
                              "are taken"
                            : "varnel_streams: a cannot be empty unless no samples are taken");
        return false;
    }
    if (!replace && k > n) {
        PyErr_SetString(PyExc_ValueError, "varnel_streams: Cannot take a larger sample than "
                                          "population when replace is False");
        return false;
    }
    auto *out = static_cast<uint64_t *>(PyArray_DATA(idx));
    int sampled = 0;
    auto body = [&](uint64_t *mt, int *mti) {
        if (k == 0)
            return;
        if (replace)
            prngcore_bounded_fill(mt, mti, static_cast<uint64_t>(n) - 1, out, k);
        else
            sampled = prngcore_sample(mt, mti, static_cast<uint64_t>(n), out, k);
    };
    if (!with_state(Omt, k >= kIntegersWithoutLock, body))
        return false;
    if (sampled != 0) {
        PyErr_NoMemory();
        return false;
    }
    return true;
}

PyObject *choice_of(PyObject *Omt, PyArrayObject *a, PyObject *Oa, PyObject *Osize, bool replace)
{
    long long n;
    Size size;
    if (!population(a, Oa, n) || !parse_size(Osize, size))
        return nullptr;
    const bool of_integer = PyArray_NDIM(a) == 0;
    PyArrayObject *idx = new_array(size, NPY_INT64);
    if (idx == nullptr)
        return nullptr;
    if (!draw_indices(Omt, idx, n, of_integer, replace)) {
        Py_DECREF(idx);
        return nullptr;
    }
    if (of_integer && size.given)
        return reinterpret_cast<PyObject *>(idx);
    if (of_integer) {
        PyObject *value = PyLong_FromLongLong(*static_cast<int64_t *>(PyArray_DATA(idx)));
        Py_DECREF(idx);
        return value;
    }
    // a is read again here, holding the lock (shuffle_moves.h): Python code
    // may have changed it while the indices were drawn.  A plain array of its
    // elements, as NumPy's Generator gives for a subclass too; NumPy takes
    // those of its newer dtypes.
    PyObject *taken =
        copied_as_bytes(PyArray_DESCR(a))
            ? reinterpret_cast<PyObject *>(gathered(a, idx))
            : PyArray_TakeFrom(a, reinterpret_cast<PyObject *>(idx), 0, nullptr, NPY_RAISE);
    Py_DECREF(idx);
    if (taken == nullptr || size.given)
        return taken;
    return PyArray_Return(reinterpret_cast<PyArrayObject *>(taken));
}

}  // namespace

PyObject *shuffle(PyObject *, PyObject *args, PyObject *kwargs)
{
    static const char *names[] = {"", "x", "axis", nullptr};
    PyObject *Omt, *Ox;
    int axis = 0;
    if (!PyArg_ParseTupleAndKeywords(args, kwargs, "OO|i:shuffle", const_cast<char **>(names), &Omt,
                                     &Ox, &axis))
        return nullptr;
    if (PyArray_Check(Ox)) {
        PyArrayObject *x = reinterpret_cast<PyArrayObject *>(Ox);
        if (PyArray_NDIM(x) == 0) {
            PyErr_SetString(PyExc_TypeError, "varnel_streams: x must have at least one dimension");
            return nullptr;
        }
        if (!PyArray_ISWRITEABLE(x)) {
            PyErr_SetString(PyExc_ValueError, "varnel_streams: x is read-only");
            return nullptr;
        }
        if (!normalise_axis(axis, PyArray_NDIM(x)) || state_shared(Omt, Ox))
            return nullptr;
        if (!(PyArray_CheckExact(Ox) ? shuffle_array(Omt, x, axis, false)
                                     : shuffle_subclass(Omt, x, axis)))
            return nullptr;
        Py_RETURN_NONE;
    }
    if (!takes_item_assignment(Ox) || PyUnicode_Check(Ox) || PyBytes_Check(Ox)) {
        PyErr_Format(PyExc_TypeError,
                     "varnel_streams: x must be an array or a mutable sequence, not %.100s",
                     Py_TYPE(Ox)->tp_name);
        return nullptr;
    }
    if (axis != 0) {
        PyErr_SetString(PyExc_NotImplementedError, "varnel_streams: axis is taken for arrays only");
        return nullptr;
    }
    if (PyMemoryView_Check(Ox) && PyMemoryView_GET_BUFFER(Ox)->readonly) {
        PyErr_SetString(PyExc_ValueError, "varnel_streams: x is read-only");
        return nullptr;
    }
    if (state_shared(Omt, Ox) || !shuffle_sequence(Omt, Ox))
        return nullptr;
    Py_RETURN_NONE;
}

PyObject *permutation(PyObject *, PyObject *args, PyObject *kwargs)
{
    static const char *names[] = {"", "x", "axis", nullptr};
    PyObject *Omt, *Ox;
    int axis = 0;
    if (!PyArg_ParseTupleAndKeywords(args, kwargs, "OO|i:permutation", const_cast<char **>(names),
                                     &Omt, &Ox, &axis))
        return nullptr;
    if (PyLong_Check(Ox) || PyArray_IsScalar(Ox, Integer)) {
        // As NumPy's: a permutation of arange(x), empty for x below 1.
        const Py_ssize_t n = PyNumber_AsSsize_t(Ox, PyExc_OverflowError);
        if (n == -1 && PyErr_Occurred())
            return nullptr;
        if (varnel->check_valid_mt_object(Omt) != 1)
            return nullptr;
        return reinterpret_cast<PyObject *>(drawn_permutation(Omt, n < 0 ? 0 : n));
    }
    // An array subclass as NumPy's Generator takes it: as np.asarray(x), a
    // plain array of its elements.  The copy is read from the given array
    // itself, which Python code may give a new buffer at any release of the lock.
    PyArrayObject *given = reinterpret_cast<PyArrayObject *>(PyArray_FROM_O(Ox));
    if (given == nullptr)
        return nullptr;
    if (!normalise_axis(axis, PyArray_NDIM(given))) {
        Py_DECREF(given);
        return nullptr;
    }
    PyArrayObject *x = private_copy(given, kXChanged);
    Py_DECREF(given);
    if (x == nullptr)
        return nullptr;
    if (!shuffle_array(Omt, x, axis, true)) {
        Py_DECREF(x);
        return nullptr;
    }
    return reinterpret_cast<PyObject *>(x);
}

PyObject *choice(PyObject *, PyObject *args, PyObject *kwargs)
{
    static const char *names[] = {"", "a", "size", "replace", nullptr};
    PyObject *Omt, *Oa, *Osize = Py_None;
    int replace = 1;
    if (!PyArg_ParseTupleAndKeywords(args, kwargs, "OO|Op:choice", const_cast<char **>(names), &Omt,
                                     &Oa, &Osize, &replace))
        return nullptr;
    PyArrayObject *a = reinterpret_cast<PyArrayObject *>(PyArray_FROM_O(Oa));
    if (a == nullptr)
        return nullptr;
    PyObject *result = choice_of(Omt, a, Oa, Osize, replace != 0);
    Py_DECREF(a);
    return result;
}

}  // namespace streams::ints
