// The Generator's permuted: a private copy of x with each 1-d slice along axis shuffled, returned
// or written into out.  Python and NumPy C API code; the caller's x and out are read and written
// only in shuffle_moves.h's way (one stretch of the interpreter lock each, from their fields as
// they are then), the draws and moves run on memory of this call's own, without the interpreter
// lock when large.
#include "generator_methods.h"

#include "generator.h"
#include "layer.h"
#include "shuffle_moves.h"

#include <prngcore/samplers.h>

#include <memory>
#include <new>

namespace streams::methods {
namespace {

constexpr const char *kXChanged = "varnel_streams: x was changed during the call";
constexpr const char *kOutChanged = "varnel_streams: out was changed during the call";

// A reference of this call's own, dropped when it goes.
struct Owned {
    PyObject *o = nullptr;
    Owned() = default;
    explicit Owned(PyObject *p) : o(p) {}
    Owned(const Owned &) = delete;
    Owned &operator=(const Owned &) = delete;
    ~Owned() { Py_XDECREF(o); }
    void reset(PyObject *p)
    {
        Py_XDECREF(o);
        o = p;
    }
    PyArrayObject *array() const { return reinterpret_cast<PyArrayObject *>(o); }
    PyObject *release()
    {
        PyObject *p = o;
        o = nullptr;
        return p;
    }
};

// The slices of a C-contiguous array along an axis (axis -1: the flattened array, one slice):
// `count` of them, of n elements each, `inner` elements apart within a slice (1: contiguous).
// Slice s starts at element (s / inner) n inner + s % inner: s counts the other axes' indices
// in C order.
struct Slices {
    npy_intp count;
    npy_intp n;
    npy_intp inner;
};

Slices slices_of(PyArrayObject *a, int axis)
{
    if (axis < 0)
        return {1, PyArray_SIZE(a), 1};
    Slices s = {1, PyArray_DIM(a, axis), 1};
    for (int k = 0; k < PyArray_NDIM(a); ++k)
        if (k < axis)
            s.count *= PyArray_DIM(a, k);
        else if (k > axis)
            s.inner *= PyArray_DIM(a, k);
    s.count *= s.inner;
    return s;
}

// Shuffles every slice by prngcore_shuffle's rule, the slices in order: a contiguous slice in
// place, a strided one through the permutation the same draws give (prngcore_permutation:
// element i becomes what element p[i] was, as the swaps leave it), moved through temp (n
// items).  Memory moves of this call's own memory only: any thread.
void shuffle_slices(uint64_t *mt, int *mti, char *data, const Slices &s, size_t item, int64_t *p, char *temp)
{
    const npy_intp block = s.n * s.inner;
    const auto stride = static_cast<npy_intp>(s.inner * item);
    for (npy_intp k = 0; k < s.count; ++k) {
        char *at = data + ((k / s.inner) * block + k % s.inner) * static_cast<npy_intp>(item);
        if (s.inner == 1) {
            prngcore_shuffle(mt, mti, at, static_cast<size_t>(s.n), item);
            continue;
        }
        prngcore_permutation(mt, mti, p, static_cast<long>(s.n));
        move_items(temp, static_cast<npy_intp>(item), at, stride, p, static_cast<npy_intp>(item), s.n);
        move_items(at, stride, temp, static_cast<npy_intp>(item), nullptr, static_cast<npy_intp>(item), s.n);
    }
}

// out= as NumPy checks it, before any draw.
bool check_out(PyObject *Oout, PyArrayObject *x)
{
    if (!PyArray_Check(Oout)) {
        PyErr_SetString(PyExc_TypeError, "out must be a numpy array");
        return false;
    }
    PyArrayObject *out = reinterpret_cast<PyArrayObject *>(Oout);
    if (PyArray_NDIM(out) != PyArray_NDIM(x) ||
        !PyArray_CompareLists(PyArray_DIMS(out), PyArray_DIMS(x), PyArray_NDIM(x))) {
        PyErr_SetString(PyExc_ValueError, "out must have the same shape as x");
        return false;
    }
    if (!PyArray_ISWRITEABLE(out)) {
        PyErr_SetString(PyExc_ValueError, "out is read-only");
        return false;
    }
    if (!PyArray_CanCastTypeTo(PyArray_DESCR(x), PyArray_DESCR(out), NPY_SAFE_CASTING)) {
        PyErr_Format(PyExc_TypeError, "Cannot cast array data from %R to %R according to the rule 'safe'",
                     reinterpret_cast<PyObject *>(PyArray_DESCR(x)), reinterpret_cast<PyObject *>(PyArray_DESCR(out)));
        return false;
    }
    return true;
}

// Writes the C-ordered `work` into out, of its shape and type, from out's fields as they are
// now, holding the interpreter lock throughout.  Objects' references: out's old ones go into
// work, which drops them when it goes, and work's into out.
bool write_out(PyArrayObject *out, PyArrayObject *work, const Planned &planned)
{
    PyArray_Descr *descr = PyArray_DESCR(work);
    if (!copied_as_bytes(descr))
        return PyArray_CopyInto(out, work) == 0;
    const bool refs = PyDataType_REFCHK(descr);
    const size_t bytes = static_cast<size_t>(PyArray_NBYTES(work));
    std::unique_ptr<char[]> old(refs ? new (std::nothrow) char[bytes + 1] : nullptr);
    if (refs && old == nullptr) {
        PyErr_NoMemory();
        return false;
    }
    // No Python code runs from here to the end.
    if (!planned.fits(out) || !PyArray_EquivTypes(PyArray_DESCR(out), descr) || !PyArray_ISWRITEABLE(out)) {
        PyErr_SetString(PyExc_ValueError, kOutChanged);
        return false;
    }
    if (PyArray_SIZE(out) == 0)
        return true;
    char *const data = static_cast<char *>(PyArray_DATA(out));
    char *flat = old.get();
    if (refs)
        copy_block(data, PyArray_NDIM(out), PyArray_DIMS(out), PyArray_STRIDES(out), planned.item, flat, true);
    flat = static_cast<char *>(PyArray_DATA(work));
    copy_block(data, PyArray_NDIM(out), PyArray_DIMS(out), PyArray_STRIDES(out), planned.item, flat, false);
    if (refs)
        std::memcpy(PyArray_DATA(work), old.get(), bytes);
    return true;
}

// The int64 array 0, 1, ... of a's shape: the slices of a dtype whose elements are not bytes to
// move (StringDType's) are shuffled as these indices, and the elements taken by them.
PyArrayObject *flat_indices(PyArrayObject *a)
{
    auto *idx = reinterpret_cast<PyArrayObject *>(PyArray_SimpleNew(PyArray_NDIM(a), PyArray_DIMS(a), NPY_INT64));
    if (idx != nullptr) {
        auto *at = static_cast<int64_t *>(PyArray_DATA(idx));
        for (npy_intp i = 0; i < PyArray_SIZE(idx); ++i)
            at[i] = i;
    }
    return idx;
}

}  // namespace

PyObject *permuted(PyObject *self, PyObject *const *args, Py_ssize_t nargs, PyObject *kwnames)
{
    static const layer::Signature sig = {{"x", "axis", "out"}, 3};
    if (nargs > 1) {
        PyErr_Format(PyExc_TypeError, "permuted() takes exactly 1 positional argument (%zd given)", nargs);
        return nullptr;
    }
    PyObject *slots[3];
    if (!layer::parse_arguments("permuted", sig, args, nargs, kwnames, slots))
        return nullptr;
    if (slots[0] == nullptr)
        return missing("permuted", "x", 1), nullptr;
    PyObject *bg = generator_bit_generator(self);
    if (bg == nullptr)
        return nullptr;
    // As np.asarray(x): a subclass's elements, into a plain array.
    Owned given(PyArray_FROM_O(slots[0]));
    if (given.o == nullptr)
        return nullptr;
    if (PyArray_NDIM(given.array()) == 0) {
        PyErr_SetString(PyExc_TypeError, "len() of unsized object");
        return nullptr;
    }
    int axis = -1;
    if (slots[1] != nullptr && slots[1] != Py_None && !axis_of(slots[1], PyArray_NDIM(given.array()), axis))
        return nullptr;
    PyObject *Oout = slots[2] != nullptr && slots[2] != Py_None ? slots[2] : nullptr;
    if (Oout != nullptr && !check_out(Oout, given.array()))
        return nullptr;
    PyArrayObject *out = reinterpret_cast<PyArrayObject *>(Oout);
    LockRef L = lock_of(bg);
    if (!L || (out != nullptr && !apart_from_state(L.get(), out, "out")))
        return nullptr;
    const std::unique_ptr<Planned> planned(out != nullptr ? new Planned(out) : nullptr);
    Owned work(reinterpret_cast<PyObject *>(private_copy(given.array(), kXChanged)));
    if (work.o == nullptr)
        return nullptr;
    if (out != nullptr && !PyArray_EquivTypes(PyArray_DESCR(work.array()), PyArray_DESCR(out))) {
        // A cast of this call's own copy, which no other code can reach.
        PyArray_Descr *to = PyArray_DESCR(out);
        Py_INCREF(to);
        work.reset(PyArray_CastToType(work.array(), to, 0));
        if (work.o == nullptr)
            return nullptr;
    }
    const bool as_bytes = copied_as_bytes(PyArray_DESCR(work.array()));
    Owned idx(as_bytes ? nullptr : reinterpret_cast<PyObject *>(flat_indices(work.array())));
    if (!as_bytes && idx.o == nullptr)
        return nullptr;
    PyArrayObject *moved = as_bytes ? work.array() : idx.array();
    const Slices s = slices_of(moved, axis);
    const size_t item = static_cast<size_t>(PyArray_ITEMSIZE(moved));
    // Found before any draw, so that a refusal has drawn nothing.
    std::unique_ptr<int64_t[]> p;
    std::unique_ptr<char[]> temp;
    if (s.inner != 1 && s.n > 0) {
        p.reset(new (std::nothrow) int64_t[static_cast<size_t>(s.n)]);
        temp.reset(new (std::nothrow) char[static_cast<size_t>(s.n) * item]);
        if (p == nullptr || temp == nullptr) {
            PyErr_NoMemory();
            return nullptr;
        }
    }
    char *data = static_cast<char *>(PyArray_DATA(moved));
    if (!with_lock(L.get(), [&](Held *h) {
            run(PyArray_SIZE(moved) >= kWithoutLock,
                [&] { shuffle_slices(h->words, &h->counter, data, s, item, p.get(), temp.get()); });
            return true;
        }))
        return nullptr;
    if (!as_bytes) {
        // NumPy's take, on arrays of this call's own: the elements of the flattened copy in the
        // shuffled indices' places.
        Owned flat(PyArray_Ravel(work.array(), NPY_CORDER));
        work.reset(flat.o == nullptr ? nullptr : PyArray_TakeFrom(flat.array(), idx.o, 0, nullptr, NPY_RAISE));
        if (work.o == nullptr)
            return nullptr;
    }
    if (out == nullptr)
        return work.release();
    if (!write_out(out, work.array(), *planned))
        return nullptr;
    Py_INCREF(Oout);
    return Oout;
}

}  // namespace streams::methods
