// The moves of shuffle, permutation and choice through the caller's memory: the extent of an
// array or a buffer, for the checks against the state array, and elements reordered, copied
// and gathered.  Python and NumPy C API code, under the interpreter lock, except where a
// function says otherwise.
//
// The trap: ndarray.__setstate__ frees an array's buffer whatever else refers to it, and
// NumPy's own take and copy let go of the interpreter lock; so an array that Python code can
// reach is read and written only here, from its fields as they are at that moment, within one
// stretch of the lock in which no Python code runs.
#ifndef VARNEL_STREAMS_SHUFFLE_MOVES_H
#define VARNEL_STREAMS_SHUFFLE_MOVES_H

#include "streams.h"

#include <cstdint>
#include <cstring>
#include <memory>
#include <new>
#include <vector>

namespace streams {

// The bytes an array of these fields may touch, [lo, hi): every stride counts, negative ones
// below data too.  Empty for an array with no elements.
struct Extent {
    uintptr_t lo, hi;
};

inline Extent extent_of(const void *data, int nd, const Py_ssize_t *dims, const Py_ssize_t *strides,
                        Py_ssize_t item)
{
    const auto at = reinterpret_cast<uintptr_t>(data);
    Extent e = {at, at + static_cast<uintptr_t>(item)};
    for (int k = 0; k < nd; ++k) {
        if (dims[k] == 0)
            return {at, at};
        const Py_ssize_t span = (dims[k] - 1) * strides[k];
        if (span < 0)
            e.lo -= static_cast<uintptr_t>(-span);
        else
            e.hi += static_cast<uintptr_t>(span);
    }
    return e;
}

inline bool meets(Extent e, const void *start, size_t bytes)
{
    const auto s = reinterpret_cast<uintptr_t>(start);
    return e.lo < e.hi && e.lo < s + bytes && s < e.hi;
}

inline Extent array_extent(PyArrayObject *a)
{
    return extent_of(PyArray_DATA(a), PyArray_NDIM(a), PyArray_DIMS(a), PyArray_STRIDES(a),
                     PyArray_ITEMSIZE(a));
}

// Whether an object other than an array, through the buffer it exports, may share memory
// with [start, start + bytes).  -1 with the exporter's error when it gives no buffer with
// strides (an indirect one, whose items could lie anywhere).
inline int buffer_meets(PyObject *o, const void *start, size_t bytes)
{
    if (!PyObject_CheckBuffer(o))
        return 0;
    Py_buffer view;
    if (PyObject_GetBuffer(o, &view, PyBUF_STRIDES) != 0)
        return -1;
    // Without strides (ctypes gives none) or dimensions, the buffer is its len of contiguous bytes.
    const bool flat = view.ndim == 0 || view.strides == nullptr || view.shape == nullptr;
    const Extent e = flat ? Extent{reinterpret_cast<uintptr_t>(view.buf),
                                             reinterpret_cast<uintptr_t>(view.buf) +
                                                 static_cast<uintptr_t>(view.len)}
                                    : extent_of(view.buf, view.ndim, view.shape, view.strides,
                                                view.itemsize);
    const bool shared = meets(e, start, bytes);
    PyBuffer_Release(&view);
    return shared ? 1 : 0;
}

// Validates Omt, and refuses an x whose elements may lie in its memory: an
// array or any other object that exports a buffer (a memoryview, a ctypes
// array), by the extent its strides give.  True with an exception set.
inline bool state_shared(PyObject *Omt, PyObject *Ox)
{
    if (varnel->check_valid_mt_object(Omt) != 1)
        return true;
    const void *state = PyArray_DATA(reinterpret_cast<PyArrayObject *>(Omt));
    const size_t bytes = kStateElements * sizeof(uint64_t);
    const int shared = PyArray_Check(Ox)
                           ? meets(array_extent(reinterpret_cast<PyArrayObject *>(Ox)), state, bytes)
                           : buffer_meets(Ox, state, bytes);
    if (shared == 0)
        return false;
    if (shared == 1)
        PyErr_SetString(PyExc_ValueError,
                        "varnel_streams: x must not share memory with the state array");
    return true;
}

// What a move plans for: an array of these dims and item size, writeable.  The data and
// strides are read again when it moves.
struct Planned {
    std::vector<npy_intp> dims;
    npy_intp item;

    explicit Planned(PyArrayObject *a)
        : dims(PyArray_DIMS(a), PyArray_DIMS(a) + PyArray_NDIM(a)), item(PyArray_ITEMSIZE(a))
    {
    }

    bool fits(PyArrayObject *a) const
    {
        return PyArray_NDIM(a) == static_cast<int>(dims.size()) && PyArray_ITEMSIZE(a) == item &&
               PyArray_CompareLists(PyArray_DIMS(a), dims.data(), PyArray_NDIM(a));
    }
};

// to[i * to_stride] = from[(index ? index[i] : i) * from_stride] for i below n, items of
// `item` bytes: a fixed-size copy for the usual sizes, which a call per item would slow
// threefold.  Pure memory moves: any thread.
template <size_t kSize>
void move_fixed(char *to, npy_intp to_stride, const char *from, npy_intp from_stride,
                const int64_t *index, npy_intp n, size_t size)
{
    const size_t bytes = kSize == 0 ? size : kSize;
    for (npy_intp i = 0; i < n; ++i)
        std::memcpy(to + i * to_stride, from + (index == nullptr ? i : index[i]) * from_stride,
                    bytes);
}

inline void move_items(char *to, npy_intp to_stride, const char *from, npy_intp from_stride,
                       const int64_t *index, npy_intp item, npy_intp n)
{
    const auto size = static_cast<size_t>(item);
    if (index == nullptr && to_stride == item && from_stride == item) {
        std::memcpy(to, from, size * static_cast<size_t>(n));
        return;
    }
    switch (item) {
    case 1: return move_fixed<1>(to, to_stride, from, from_stride, index, n, size);
    case 2: return move_fixed<2>(to, to_stride, from, from_stride, index, n, size);
    case 4: return move_fixed<4>(to, to_stride, from, from_stride, index, n, size);
    case 8: return move_fixed<8>(to, to_stride, from, from_stride, index, n, size);
    case 16: return move_fixed<16>(to, to_stride, from, from_stride, index, n, size);
    default: return move_fixed<0>(to, to_stride, from, from_stride, index, n, size);
    }
}

// Copies the elements of a strided block (nd dims) to consecutive bytes at flat, or back
// from them, in C order; flat advances past them.  Pure memory moves: any thread.
inline void copy_block(char *at, int nd, const npy_intp *dims, const npy_intp *strides,
                       npy_intp item, char *&flat, bool to_flat)
{
    if (nd == 0 || (nd == 1 && strides[0] == item)) {
        const size_t bytes = static_cast<size_t>(nd == 0 ? item : dims[0] * item);
        if (to_flat)
            std::memcpy(flat, at, bytes);
        else
            std::memcpy(at, flat, bytes);
        flat += bytes;
        return;
    }
    // Trailing dims laid out in C order copy as one run.
    npy_intp run = item;
    int first = nd;
    while (first > 0 && strides[first - 1] == run) {
        run *= dims[first - 1];
        --first;
    }
    if (first == 0) {
        copy_block(at, 0, dims, strides, run, flat, to_flat);
        return;
    }
    for (npy_intp i = 0; i < dims[0]; ++i)
        copy_block(at + i * strides[0], nd - 1, dims + 1, strides + 1, item, flat, to_flat);
}

// Reorders an array's subarrays along axis in place: subarray i becomes what subarray p[i]
// was, as NumPy's take(x, p, axis) puts them, through temp of n times a subarray's bytes.
// Whole elements move, so objects keep their references.  Pure memory moves: any thread.
inline void permute_along(char *data, int nd, const npy_intp *dims, const npy_intp *strides,
                          npy_intp item, int axis, const int64_t *p, char *temp)
{
    const npy_intp n = dims[axis];
    // A subarray whose elements lie in C order moves as one item.
    const int after = nd - axis - 1;
    npy_intp run = item;
    int k0 = nd;
    while (k0 > axis + 1 && strides[k0 - 1] == run)
        run *= dims[--k0];
    const bool whole = k0 == axis + 1;
    std::vector<npy_intp> outer(static_cast<size_t>(axis), 0);
    for (;;) {
        char *line = data;
        for (int k = 0; k < axis; ++k)
            line += outer[k] * strides[k];
        if (whole) {
            move_items(temp, run, line, strides[axis], p, run, n);
            move_items(line, strides[axis], temp, run, nullptr, run, n);
        } else {
            char *flat = temp;
            for (npy_intp i = 0; i < n; ++i)
                copy_block(line + p[i] * strides[axis], after, dims + axis + 1,
                           strides + axis + 1, item, flat, true);
            flat = temp;
            for (npy_intp i = 0; i < n; ++i)
                copy_block(line + i * strides[axis], after, dims + axis + 1, strides + axis + 1,
                           item, flat, false);
        }
        int k = axis - 1;
        while (k >= 0 && ++outer[k] == dims[k])
            outer[k--] = 0;
        if (k < 0)
            return;
    }
}

// The bytes of one subarray along axis, and whether that times n fits in memory.
inline bool subarray_bytes(const std::vector<npy_intp> &dims, npy_intp item, int axis, size_t &bytes)
{
    bytes = static_cast<size_t>(item);
    for (size_t k = static_cast<size_t>(axis) + 1; k < dims.size(); ++k)
        bytes *= static_cast<size_t>(dims[k]);
    return dims[axis] == 0 || bytes <= PTRDIFF_MAX / static_cast<size_t>(dims[axis]);
}

// Whether bytes copied from an array's elements make a copy of them, with their references
// counted again after (PyArray_INCREF): NumPy's own dtypes and those of its older interface.
// The newer ones (StringDType's strings live in memory of their own) are NumPy's to copy.
inline bool copied_as_bytes(PyArray_Descr *d)
{
#ifdef PyDataType_ISLEGACY
    return PyDataType_ISLEGACY(d);
#else
    (void)d;
    return true;
#endif
}

// A new plain C-ordered array of a's dtype and shape holding a copy of its elements, copied holding
// the interpreter lock from a's fields as they are once the new array exists.  A changed a
// gives x_changed's ValueError.
inline PyArrayObject *private_copy(PyArrayObject *a, const char *x_changed)
{
    PyArray_Descr *descr = PyArray_DESCR(a);
    if (!copied_as_bytes(descr))
        return reinterpret_cast<PyArrayObject *>(PyArray_FromArray(
            a, nullptr, NPY_ARRAY_ENSUREARRAY | NPY_ARRAY_ENSURECOPY | NPY_ARRAY_C_CONTIGUOUS));
    const Planned planned(a);
    Py_INCREF(descr);
    auto *copy = reinterpret_cast<PyArrayObject *>(
        PyArray_NewFromDescr(&PyArray_Type, descr, static_cast<int>(planned.dims.size()),
                             const_cast<npy_intp *>(planned.dims.data()), nullptr, nullptr, 0,
                             nullptr));
    if (copy == nullptr)
        return nullptr;
    if (!planned.fits(a) || PyArray_DESCR(a) != descr) {
        Py_DECREF(copy);
        PyErr_SetString(PyExc_ValueError, x_changed);
        return nullptr;
    }
    char *flat = static_cast<char *>(PyArray_DATA(copy));
    if (PyArray_SIZE(a) > 0)
        copy_block(static_cast<char *>(PyArray_DATA(a)), PyArray_NDIM(a), PyArray_DIMS(a),
                   PyArray_STRIDES(a), planned.item, flat, true);
    if (PyDataType_REFCHK(descr) && PyArray_INCREF(copy) != 0) {
        Py_DECREF(copy);
        return nullptr;
    }
    return copy;
}

// The elements a[idx[k]] of a 1-d array, into a new array of idx's shape and a's dtype, read
// holding the interpreter lock from a's fields as they are once the new array exists.  An
// index that a no longer has is NumPy's take's IndexError; another dtype, a ValueError.
inline PyArrayObject *gathered(PyArrayObject *a, PyArrayObject *idx)
{
    PyArray_Descr *descr = PyArray_DESCR(a);
    Py_INCREF(descr);
    auto *out = reinterpret_cast<PyArrayObject *>(
        PyArray_NewFromDescr(&PyArray_Type, descr, PyArray_NDIM(idx), PyArray_DIMS(idx), nullptr,
                             nullptr, 0, nullptr));
    if (out == nullptr)
        return nullptr;
    if (PyArray_NDIM(a) != 1 || PyArray_DESCR(a) != descr) {
        Py_DECREF(out);
        PyErr_SetString(PyExc_ValueError, "varnel_streams: a was changed during the call");
        return nullptr;
    }
    const npy_intp n = PyArray_DIM(a, 0), stride = PyArray_STRIDE(a, 0);
    const npy_intp item = PyArray_ITEMSIZE(a), k = PyArray_SIZE(idx);
    const auto *index = static_cast<const int64_t *>(PyArray_DATA(idx));
    for (npy_intp i = 0; i < k; ++i)
        if (index[i] >= n) {
            Py_DECREF(out);
            PyErr_Format(PyExc_IndexError, "index %lld is out of bounds for axis 0 with size %lld",
                         static_cast<long long>(index[i]), static_cast<long long>(n));
            return nullptr;
        }
    const char *from = static_cast<const char *>(PyArray_DATA(a));
    char *to = static_cast<char *>(PyArray_DATA(out));
    move_items(to, item, from, stride, index, item, k);
    if (PyDataType_REFCHK(descr) && PyArray_INCREF(out) != 0) {
        Py_DECREF(out);
        return nullptr;
    }
    return out;
}

// For an array subclass, the swaps of the drawn shuffle made through the subclass's own
// indexing along axis, as NumPy's Generator.shuffle makes them, so that what an element
// carries with it (a masked array's mask) moves with it.  p is the permutation that
// prngcore_shuffle's swaps give, from which they are found again: at the swap of i, p[i] is
// where subarray i ends, and it stands at the one place the earlier swaps left it.
inline bool swap_through_indexing(PyObject *Ox, int axis, const int64_t *p, npy_intp n)
{
    std::vector<int64_t> at(static_cast<size_t>(n)), where(static_cast<size_t>(n));
    for (npy_intp i = 0; i < n; ++i)
        at[i] = where[i] = i;
    PyObject *xs = PyObject_CallMethod(Ox, "swapaxes", "ii", 0, axis);
    PyObject *ellipsis_first = xs == nullptr ? nullptr : Py_BuildValue("(iO)", 0, Py_Ellipsis);
    PyObject *first = ellipsis_first == nullptr ? nullptr : PyObject_GetItem(xs, ellipsis_first);
    Py_XDECREF(ellipsis_first);
    PyObject *numpy = first == nullptr ? nullptr : PyImport_ImportModule("numpy");
    PyObject *buf = numpy == nullptr ? nullptr : PyObject_CallMethod(numpy, "empty_like", "O", first);
    Py_XDECREF(numpy);
    Py_XDECREF(first);
    bool ok = buf != nullptr;
    for (npy_intp i = n - 1; ok && i >= 1; --i) {
        const int64_t j = where[p[i]];
        if (j == i)
            continue;
        std::swap(at[i], at[j]);
        where[at[i]] = i;
        where[at[j]] = j;
        PyObject *Oi = PyLong_FromLongLong(i), *Oj = PyLong_FromLongLong(j);
        PyObject *xj = Oj == nullptr ? nullptr : PyObject_GetItem(xs, Oj);
        ok = xj != nullptr && PyObject_SetItem(buf, Py_Ellipsis, xj) == 0;
        Py_XDECREF(xj);
        PyObject *xi = ok && Oi != nullptr ? PyObject_GetItem(xs, Oi) : nullptr;
        ok = xi != nullptr && PyObject_SetItem(xs, Oj, xi) == 0 && PyObject_SetItem(xs, Oi, buf) == 0;
        Py_XDECREF(xi);
        Py_XDECREF(Oi);
        Py_XDECREF(Oj);
    }
    Py_XDECREF(buf);
    Py_XDECREF(xs);
    return ok;
}

}  // namespace streams

#endif  // VARNEL_STREAMS_SHUFFLE_MOVES_H
