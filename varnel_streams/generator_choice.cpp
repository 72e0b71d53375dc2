// The Generator's choice: NumPy's arguments, checks and refusals, the indices drawn by the
// samplers library (bounded integers, prngcore_sample, prngcore_choice_weighted,
// prngcore_sample_weighted) on the MT64's held state, and the entries they pick taken from a.
// Python and NumPy C API code; a is read in one stretch of the interpreter lock from its fields
// as they are then (shuffle_moves.h), the draws run into arrays of this call's own, without the
// interpreter lock when large.
#include "generator_methods.h"

#include "generator.h"
#include "layer.h"
#include "shuffle_moves.h"

#include <prngcore/samplers.h>

#include <cmath>

namespace streams::methods {
namespace {

// A reference of this call's own, dropped when it goes.
struct Owned {
    PyObject *o = nullptr;
    explicit Owned(PyObject *p = nullptr) : o(p) {}
    Owned(const Owned &) = delete;
    Owned &operator=(const Owned &) = delete;
    ~Owned() { Py_XDECREF(o); }
    void reset(PyObject *p)
    {
        Py_XDECREF(o);
        o = p;
    }
    PyArrayObject *array() const { return reinterpret_cast<PyArrayObject *>(o); }
};

// The most indices int64 holds, and so the largest integer a.
constexpr uint64_t kMostPopulation = uint64_t{1} << 63;

// What the sample is of: arange(n) for an integer a, else a's entries along axis.
struct Population {
    bool of_integer = false;
    uint64_t n = 0;
    int axis = 0;
};

bool refuse(PyObject *type, const char *message)
{
    PyErr_SetString(type, message);
    return false;
}

// An integer a (a Python integer, a NumPy integer or bool, a 0-d array of one): n, 0 for one
// below 1; a 1-d or larger array: its length along axis.
bool population_of(PyArrayObject *a, PyObject *Oa, PyObject *Oaxis, Population &pop)
{
    if (PyArray_NDIM(a) > 0) {
        if (Oaxis != nullptr && !axis_of(Oaxis, PyArray_NDIM(a), pop.axis))
            return false;
        pop.n = static_cast<uint64_t>(PyArray_DIM(a, pop.axis));
        return true;
    }
    pop.of_integer = true;
    // Python integers beyond 64 bits come as a 0-d array of objects.
    const bool integer = PyArray_ISINTEGER(a) || PyArray_ISBOOL(a) || (PyArray_ISOBJECT(a) && PyLong_Check(Oa));
    if (!integer) {
        PyErr_Format(PyExc_ValueError, "a must be a sequence or an integer, not %R", reinterpret_cast<PyObject *>(Py_TYPE(Oa)));
        return false;
    }
    PyObject *v = PyNumber_Long(PyLong_Check(Oa) ? Oa : reinterpret_cast<PyObject *>(a));
    if (v == nullptr)
        return false;
    int overflow = 0;
    const long long s = PyLong_AsLongLongAndOverflow(v, &overflow);
    const unsigned long long u = overflow > 0 ? PyLong_AsUnsignedLongLong(v) : 0;
    Py_DECREF(v);
    if ((s == -1 && PyErr_Occurred()) || (overflow > 0 && PyErr_Occurred()) || (overflow > 0 && u > kMostPopulation)) {
        PyErr_Clear();
        return refuse(PyExc_ValueError, "varnel_streams: a must be at most 2**63");
    }
    pop.n = overflow > 0 ? u : overflow < 0 || s < 0 ? 0 : static_cast<uint64_t>(s);
    return true;
}

// The elements of an array of the size's shape; false with NumPy's ValueError when they
// overflow.
bool count_of(const layer::Shape &size, npy_intp &k)
{
    k = 1;
    bool overflow = false;
    for (int i = 0; i < size.ndim; ++i)
        overflow = __builtin_mul_overflow(k, size.dims[i], &k) || overflow;
    if (overflow)
        PyErr_SetString(PyExc_ValueError, "array is too big; `arr.size * arr.dtype.itemsize` is larger than the maximum possible size.");
    return !overflow;
}

// sqrt(machine epsilon) of p's type, as NumPy's check takes it: float64's, or float32's and
// float16's for an array of those (the square roots rounded to their type); float64's for null.
double tolerance_of(PyArrayObject *p)
{
    constexpr double kFloat64 = 0x1p-26;
    constexpr double kFloat32 = 0x1.6a09e6p-12;
    constexpr double kFloat16 = 0x1p-5;
    if (p == nullptr)
        return kFloat64;
    if (PyArray_TYPE(p) == NPY_FLOAT)
        return kFloat32;
    return PyArray_TYPE(p) == NPY_HALF ? kFloat16 : kFloat64;
}

// p as a C-ordered array of doubles of this call's own, checked as NumPy checks it, in its
// order and words.  `positive` counts the entries above 0.
bool weights_of(PyObject *Op, uint64_t n, Owned &p, npy_intp &positive)
{
    double atol = tolerance_of(nullptr);
    if (!PyArray_Check(Op)) {
        // A sequence's elements through float(), into a new array of doubles.
        p.reset(PyArray_FROM_OTF(Op, NPY_DOUBLE, NPY_ARRAY_CARRAY | NPY_ARRAY_FORCECAST));
    } else {
        PyArrayObject *given = reinterpret_cast<PyArrayObject *>(Op);
        atol = tolerance_of(given);
        Owned mine(reinterpret_cast<PyObject *>(private_copy(given, "varnel_streams: p was changed during the call")));
        if (mine.o == nullptr)
            return false;
        // An array's cast only as NumPy casts safely: no objects, complex numbers or long doubles.
        p.reset(PyArray_FromArray(mine.array(), PyArray_DescrFromType(NPY_DOUBLE), NPY_ARRAY_CARRAY));
    }
    if (p.o == nullptr)
        return false;
    PyArrayObject *w = p.array();
    if (PyArray_NDIM(w) == 0) {
        PyErr_Format(PyExc_TypeError, "object of type '%.100s' has no len()", Py_TYPE(Op)->tp_name);
        return false;
    }
    if (PyArray_NDIM(w) != 1)
        return refuse(PyExc_ValueError, "p must be 1-dimensional");
    if (static_cast<uint64_t>(PyArray_DIM(w, 0)) != n)
        return refuse(PyExc_ValueError, "a and p must have same size");
    const auto *q = static_cast<const double *>(PyArray_DATA(w));
    const npy_intp m = PyArray_DIM(w, 0);
    // The running sum in index order, the one prngcore_choice_weighted divides by.
    double sum = 0.0;
    bool nan = false, negative = false;
    positive = 0;
    for (npy_intp i = 0; i < m; ++i) {
        sum += q[i];
        nan = nan || std::isnan(q[i]);
        negative = negative || q[i] < 0.0;
        positive += q[i] > 0.0;
    }
    if (nan || std::isnan(sum))
        return refuse(PyExc_ValueError, "Probabilities contain NaN");
    if (negative)
        return refuse(PyExc_ValueError, "Probabilities are not non-negative");
    if (!(std::fabs(sum - 1.0) <= atol))
        return refuse(PyExc_ValueError,
                      "Probabilities do not sum to 1. See Notes section of docstring for more information.");
    return true;
}

// a.take(idx, axis) for a's entries along axis, into a new plain array of a's dtype, read
// holding the interpreter lock from a's fields as they are once the new array exists; NumPy's
// take for the dtypes whose elements are not bytes to copy (StringDType's).
PyObject *taken_along(PyArrayObject *a, int axis, PyArrayObject *idx)
{
    PyArray_Descr *descr = PyArray_DESCR(a);
    if (!copied_as_bytes(descr))
        return PyArray_TakeFrom(a, reinterpret_cast<PyObject *>(idx), axis, nullptr, NPY_RAISE);
    const int nd = PyArray_NDIM(a), kd = PyArray_NDIM(idx);
    if (nd - 1 + kd > NPY_MAXDIMS) {
        PyErr_Format(PyExc_ValueError, "maximum supported dimension for an ndarray is %d", NPY_MAXDIMS);
        return nullptr;
    }
    const Planned planned(a);
    npy_intp dims[2 * NPY_MAXDIMS];
    int od = 0;
    for (int k = 0; k < axis; ++k)
        dims[od++] = planned.dims[k];
    for (int k = 0; k < kd; ++k)
        dims[od++] = PyArray_DIM(idx, k);
    for (int k = axis + 1; k < nd; ++k)
        dims[od++] = planned.dims[k];
    Py_INCREF(descr);
    PyObject *Oout = PyArray_NewFromDescr(&PyArray_Type, descr, od, dims, nullptr, nullptr, 0, nullptr);
    if (Oout == nullptr)
        return nullptr;
    PyArrayObject *out = reinterpret_cast<PyArrayObject *>(Oout);
    // No Python code runs from here until the references are counted.
    if (!planned.fits(a) || PyArray_DESCR(a) != descr) {
        Py_DECREF(Oout);
        PyErr_SetString(PyExc_ValueError, "varnel_streams: a was changed during the call");
        return nullptr;
    }
    if (PyArray_SIZE(out) > 0) {
        const npy_intp *ad = PyArray_DIMS(a), *as = PyArray_STRIDES(a);
        const auto *index = static_cast<const int64_t *>(PyArray_DATA(idx));
        const npy_intp k = PyArray_SIZE(idx);
        npy_intp at[NPY_MAXDIMS] = {};
        char *flat = static_cast<char *>(PyArray_DATA(out));
        for (;;) {
            char *line = static_cast<char *>(PyArray_DATA(a));
            for (int j = 0; j < axis; ++j)
                line += at[j] * as[j];
            for (npy_intp j = 0; j < k; ++j)
                copy_block(line + index[j] * as[axis], nd - axis - 1, ad + axis + 1, as + axis + 1, planned.item,
                           flat, true);
            int j = axis - 1;
            while (j >= 0 && ++at[j] == ad[j])
                at[j--] = 0;
            if (j < 0)
                break;
        }
    }
    if (PyDataType_REFCHK(descr) && PyArray_INCREF(out) != 0) {
        Py_DECREF(Oout);
        return nullptr;
    }
    return Oout;
}

}  // namespace

PyObject *choice(PyObject *self, PyObject *const *args, Py_ssize_t nargs, PyObject *kwnames)
{
    static const layer::Signature sig = {{"a", "size", "replace", "p", "axis", "shuffle"}, 6};
    PyObject *slots[6];
    if (!layer::parse_arguments("choice", sig, args, nargs, kwnames, slots))
        return nullptr;
    PyObject *Oa = slots[0], *Osize = slots[1], *Op = slots[3] == Py_None ? nullptr : slots[3];
    if (Oa == nullptr)
        return missing("choice", "a", 1), nullptr;
    const int replace = slots[2] == nullptr ? 1 : PyObject_IsTrue(slots[2]);
    // shuffle changes no value: the order drawn is already random.
    if (replace < 0 || (slots[5] != nullptr && PyObject_IsTrue(slots[5]) < 0))
        return nullptr;
    PyObject *bg = generator_bit_generator(self);
    if (bg == nullptr)
        return nullptr;
    Owned a(PyArray_FROM_O(Oa));
    Population pop;
    if (a.o == nullptr || !population_of(a.array(), Oa, slots[4], pop))
        return nullptr;
    layer::Shape size;
    if (pop.n == 0) {
        // Refused first where any sample is asked for: size None, or a size whose product is not
        // 0 (one that cannot be read counts as asking).
        bool asks = true;
        if (Osize != nullptr && Osize != Py_None) {
            npy_intp k = 1;
            if (layer::parse_size(Osize, size) && count_of(size, k))
                asks = k != 0;
            PyErr_Clear();
        }
        if (asks)
            return refuse(PyExc_ValueError, pop.of_integer ? "a must be a positive integer unless no samples are taken"
                                                           : "a cannot be empty unless no samples are taken"),
                   nullptr;
    }
    Owned p;
    npy_intp positive = 0;
    if (Op != nullptr && !weights_of(Op, pop.n, p, positive))
        return nullptr;
    npy_intp k = 1;
    if (!layer::parse_size(Osize, size) || !count_of(size, k))
        return nullptr;
    if (!replace && static_cast<uint64_t>(k) > pop.n)
        return refuse(PyExc_ValueError, "Cannot take a larger sample than population when replace is False"), nullptr;
    if (!replace && p.o != nullptr && positive < k)
        return refuse(PyExc_ValueError, "Fewer non-zero entries in p than size"), nullptr;
    LockRef L = lock_of(bg);
    if (!L)
        return nullptr;
    Owned idx(PyArray_SimpleNew(size.given ? size.ndim : 0, size.dims, NPY_INT64));
    if (idx.o == nullptr)
        return nullptr;
    auto *out = static_cast<int64_t *>(PyArray_DATA(idx.array()));
    const double *w = p.o == nullptr ? nullptr : static_cast<const double *>(PyArray_DATA(p.array()));
    const auto n = static_cast<long>(pop.n);
    int failed = 0;
    // idx and p are this call's own.
    const bool without_lock = k >= kWithoutLock || (w != nullptr && n >= kWithoutLock);
    if (!with_lock(L.get(), [&](Held *h) {
            run(without_lock, [&] {
                uint64_t *mt = h->words;
                int *mti = &h->counter;
                if (k == 0)
                    return;
                if (w == nullptr && replace)
                    prngcore_bounded_fill(mt, mti, pop.n - 1, reinterpret_cast<uint64_t *>(out), k);
                else if (w == nullptr)
                    failed = prngcore_sample(mt, mti, pop.n, reinterpret_cast<uint64_t *>(out), k);
                else if (replace)
                    failed = prngcore_choice_weighted(mt, mti, w, n, out, k);
                else
                    failed = prngcore_sample_weighted(mt, mti, w, n, out, k);
            });
            return true;
        }))
        return nullptr;
    if (failed != 0)
        return PyErr_NoMemory();
    if (pop.of_integer) {
        if (size.given) {
            PyObject *r = idx.o;
            idx.o = nullptr;
            return r;
        }
        return PyLong_FromLongLong(out[0]);
    }
    PyObject *taken = taken_along(a.array(), pop.axis, idx.array());
    if (taken == nullptr || size.given)
        return taken;
    // One entry of a 1-d a: NumPy's scalar (or the object itself); of a larger a, an array.
    return PyArray_Return(reinterpret_cast<PyArrayObject *>(taken));
}

}  // namespace streams::methods
