// integers() with arrays of bounds: the bounds read as copies of the call's own (or in place when
// no other thread can run), broadcast, checked as NumPy checks them, and drawn element by element
// in C order as single calls draw them.  Python and NumPy C API code; the draws walk plain memory
// (broadcast.h), without the interpreter lock only as integers_between says.
#include "integer_types.h"

#include <prngcore/integers.hpp>

#include <cstdint>
#include <cstring>
#include <memory>
#include <new>
#include <type_traits>

namespace streams::ints {

namespace {

// One value for the bounds that are arrays, a range an element: low + bounded(high - low) modulo
// 2^64, the single functions' algorithm (the same template), from draws tempered ahead a block
// at a time, so that the draws, and so the values, are those of as many single calls.
template <class T>
void one_integer(prngcore_samplers::WordsAhead &draws, const Range &r, void *out)
{
    const T v = static_cast<T>(r.low + prngcore::integers_detail::bounded(draws, r.high - r.low));
    std::memcpy(out, &v, sizeof v);
}

// An array of bounds as a copy of this call's own, C-contiguous: int64 or
// uint64 for an integer or bool array, objects otherwise, each read as a
// single bound is.  Python code run while those are read (an __index__)
// can change nothing the call reads.  With `borrow` (no other Python thread,
// and the call keeps the interpreter lock) an int64 or uint64 array laid out
// so is read in place: nothing can change it meanwhile.
PyArrayObject *bound_array(PyObject *o, bool borrow)
{
    auto *given = reinterpret_cast<PyArrayObject *>(PyArray_FROM_O(o));
    if (given == nullptr)
        return nullptr;
    int typenum = NPY_OBJECT;
    if (PyArray_ISUNSIGNED(given))
        typenum = NPY_UINT64;
    else if (PyArray_ISINTEGER(given) || PyArray_ISBOOL(given))
        typenum = NPY_INT64;
    if (borrow && typenum != NPY_OBJECT && PyArray_EquivTypenums(PyArray_TYPE(given), typenum) &&
        PyArray_ISCARRAY_RO(given))
        return given;
    constexpr int kOwnCopy = NPY_ARRAY_CARRAY | NPY_ARRAY_ENSURECOPY | NPY_ARRAY_FORCECAST;
    PyObject *copy = PyArray_FromArray(given, PyArray_DescrFromType(typenum), kOwnCopy);
    Py_DECREF(given);
    return reinterpret_cast<PyArrayObject *>(copy);
}

}  // namespace

bool holds_bounds(PyObject *o)
{
    if (PyArray_Check(o))
        return PyArray_NDIM(reinterpret_cast<PyArrayObject *>(o)) > 0;
    return PySequence_Check(o) && !PyUnicode_Check(o) && !PyBytes_Check(o) &&
           !PyByteArray_Check(o);
}

// An array of bound_array's, each element a Wide: int64 and uint64 read in place, objects
// parsed once each (before any draw) into memory of this call's own.
struct Bounds {
    PyArrayObject *a;
    std::unique_ptr<Wide[]> parsed;
    int kind;  // NPY_INT64, NPY_UINT64, or NPY_OBJECT for the parsed

    bool parse(const char *name)
    {
        kind = PyArray_TYPE(a);
        if (kind != NPY_OBJECT)
            return true;
        const npy_intp n = PyArray_SIZE(a);
        parsed.reset(new (std::nothrow) Wide[n]);
        if (parsed == nullptr) {
            PyErr_NoMemory();
            return false;
        }
        auto *items = static_cast<PyObject **>(PyArray_DATA(a));
        for (npy_intp i = 0; i < n; ++i) {
            PyObject *item = items[i] == nullptr ? Py_None : items[i];
            Py_INCREF(item);
            const bool ok = parse_bound(item, name, parsed[i]);
            Py_DECREF(item);
            if (!ok)
                return false;
        }
        return true;
    }
    WalkOperand operand() const
    {
        if (parsed)
            return {reinterpret_cast<const char *>(parsed.get()), sizeof(Wide), PyArray_NDIM(a),
                    PyArray_DIMS(a)};
        return {PyArray_BYTES(a), PyArray_ITEMSIZE(a), PyArray_NDIM(a), PyArray_DIMS(a)};
    }
    Wide at(const char *p) const
    {
        Wide w = {0, 0};
        if (kind == NPY_OBJECT)
            std::memcpy(&w, p, sizeof w);
        else
            std::memcpy(&w.lo, p, sizeof w.lo);
        return kind == NPY_INT64 ? of_signed(static_cast<int64_t>(w.lo)) : w;
    }
};

// One call a fill piece, so that the value's arithmetic and the walk inline.
template <class T>
void walk_integers(prngcore_samplers::WordsAhead &draws, BroadcastWalk<2> &walk, const Bounds &lows,
                   const Bounds &highs, bool endpoint, char *dest, long m)
{
    walk.walk(m, [&](const char *lo, const char *hi) {
        one_integer<T>(draws, range_of(lows.at(lo), highs.at(hi), endpoint), dest);
        dest += sizeof(T);
    });
}
// For the dtypes' table (integers.cpp), whose bool takes uint8_t's.
static_assert(std::is_same_v<npy_bool, uint8_t>, "NumPy's bool is uint8_t");
template void walk_integers<int8_t>(prngcore_samplers::WordsAhead &, BroadcastWalk<2> &,
                                    const Bounds &, const Bounds &, bool, char *, long);
template void walk_integers<uint8_t>(prngcore_samplers::WordsAhead &, BroadcastWalk<2> &,
                                     const Bounds &, const Bounds &, bool, char *, long);
template void walk_integers<int16_t>(prngcore_samplers::WordsAhead &, BroadcastWalk<2> &,
                                     const Bounds &, const Bounds &, bool, char *, long);
template void walk_integers<uint16_t>(prngcore_samplers::WordsAhead &, BroadcastWalk<2> &,
                                      const Bounds &, const Bounds &, bool, char *, long);
template void walk_integers<int32_t>(prngcore_samplers::WordsAhead &, BroadcastWalk<2> &,
                                     const Bounds &, const Bounds &, bool, char *, long);
template void walk_integers<uint32_t>(prngcore_samplers::WordsAhead &, BroadcastWalk<2> &,
                                      const Bounds &, const Bounds &, bool, char *, long);
template void walk_integers<int64_t>(prngcore_samplers::WordsAhead &, BroadcastWalk<2> &,
                                     const Bounds &, const Bounds &, bool, char *, long);
template void walk_integers<uint64_t>(prngcore_samplers::WordsAhead &, BroadcastWalk<2> &,
                                      const Bounds &, const Bounds &, bool, char *, long);

namespace {

// The bounds of each element of the broadcast checked as NumPy checks arrays of bounds: any
// low out of bounds first, then any high, then an empty range.
bool check_broadcast(const Bounds &lows, const Bounds &highs, BroadcastWalk<2> walk,
                     bool endpoint, const IntegerType &t)
{
    Fault worst = Fault::none;
    bool lows_zero = true;
    // int64 bounds for int64 values can only make an empty range: one comparison a pair.
    if (t.typenum == NPY_INT64 && lows.kind == NPY_INT64 && highs.kind == NPY_INT64) {
        bool empty = false;
        walk.walk(walk.size(), [&](const char *lo, const char *hi) {
            int64_t l, h;
            std::memcpy(&l, lo, sizeof l);
            std::memcpy(&h, hi, sizeof h);
            empty = empty || (endpoint ? h < l : !(l < h));
            lows_zero = lows_zero && l == 0;
        });
        return !empty || refuse_bounds(Fault::empty, lows_zero, endpoint, t);
    }
    walk.walk(walk.size(), [&](const char *lo, const char *hi) {
        const Wide low = lows.at(lo);
        const Fault f = fault_of(low, highs.at(hi), endpoint, t);
        if (f != Fault::none && (worst == Fault::none || f < worst))
            worst = f;
        lows_zero = lows_zero && low == Wide{0, 0};
    });
    return worst == Fault::none || refuse_bounds(worst, lows_zero, endpoint, t);
}

// integers() with arrays of bounds: one value for each element of their
// broadcast shape (size's or out's when given), drawn as a single value of
// its range is, in C order, the bounds read as the draws go.  Bounds of one
// element each draw as single bounds do, through the dtype's fill: the same values.
PyObject *integers_between(PyObject *Omt, PyArrayObject *lows, PyArrayObject *highs,
                           bool endpoint, const IntegerType &t, const Size &size, PyObject *Oout)
{
    PyArrayObject *x = nullptr;
    npy_intp dims[NPY_MAXDIMS];
    int nd = 0;
    if (Oout != Py_None) {
        if (!size_fits(size, Oout) || !check_output(Oout, "out", t.kind))
            return nullptr;
        x = reinterpret_cast<PyArrayObject *>(Oout);
        Py_INCREF(x);
    } else if (size.given && (x = new_array(size, t.typenum)) == nullptr)
        return nullptr;
    Bounds low_of{lows, nullptr, 0}, high_of{highs, nullptr, 0};
    npy_intp count = 0;
    bool ok = broadcast_shape(lows, highs, x, dims, nd, count);
    // The output before the checks, which walk it all: a broadcast too large is a MemoryError.
    if (ok && x == nullptr)
        ok = (x = reinterpret_cast<PyArrayObject *>(PyArray_New(
                  &PyArray_Type, nd, dims, t.typenum, nullptr, nullptr, 0, 0, nullptr))) != nullptr;
    ok = ok && (count == 0 || (low_of.parse("low") && high_of.parse("high")));
    // Bounds of one element each are checked and drawn as single bounds are.
    const bool single = ok && count > 0 && PyArray_SIZE(lows) == 1 && PyArray_SIZE(highs) == 1;
    Range one = {0, 0};
    const BroadcastWalk<2> walk(dims, ok ? nd : 0, {low_of.operand(), high_of.operand()});
    if (single)
        ok = check_bounds(low_of.at(walk.first(0)), high_of.at(walk.first(1)), endpoint, t, one);
    else if (ok && count > 0)
        ok = check_broadcast(low_of, high_of, walk, endpoint, t);
    if (!ok) {
        Py_XDECREF(x);
        return nullptr;
    }
    BroadcastWalk<2> ahead = walk;
    auto fill = [&](uint64_t *mt, int *mti, void *out, long m) {
        if (single)
            return t.fill(mt, mti, one, out, m);
        prngcore_samplers::WordsAhead draws(mt, mti, m);
        t.walk(draws, ahead, low_of, high_of, endpoint, static_cast<char *>(out), m);
    };
    if (Oout != Py_None) {
        Py_DECREF(x);
        // The bounds' elements may have run Python code that changed out.
        auto *out = reinterpret_cast<PyArrayObject *>(Oout);
        if (!PyArray_Check(Oout) || PyArray_SIZE(out) != count) {
            PyErr_SetString(PyExc_ValueError, kOutputChanged);
            return nullptr;
        }
        return fill_into<1>(Omt, {Oout}, {"out"}, t.kind, kIntegersWithoutLock,
                            [&](uint64_t *mt, int *mti, void **out, long m) {
                                fill(mt, mti, out[0], m);
                            });
    }
    const long n = static_cast<long>(count);
    auto body = [&](uint64_t *mt, int *mti) { fill(mt, mti, PyArray_DATA(x), n); };
    // Bounds read in place (bound_array) need the interpreter lock kept: alone, nothing is lost.
    if (!with_state(Omt, n >= kIntegersWithoutLock && !only_thread(), body)) {
        Py_DECREF(x);
        return nullptr;
    }
    return reinterpret_cast<PyObject *>(x);
}

}  // namespace

PyObject *integers_of_arrays(PyObject *Omt, PyObject *Olow, PyObject *Ohigh, bool endpoint,
                             const IntegerType &t, const Size &size, PyObject *Oout)
{
    PyObject *zero = nullptr;
    if (Ohigh == Py_None) {
        Ohigh = Olow;
        Olow = zero = PyLong_FromLong(0);
        if (zero == nullptr)
            return nullptr;
    }
    // Alone in the interpreter, the call keeps its lock (integers_between) and reads integer
    // arrays in place: with no thread to run, letting go of it gains nothing.
    const bool alone = only_thread();
    PyArrayObject *lows = bound_array(Olow, alone);
    PyArrayObject *highs = lows == nullptr ? nullptr : bound_array(Ohigh, alone);
    Py_XDECREF(zero);
    PyObject *result =
        highs == nullptr ? nullptr : integers_between(Omt, lows, highs, endpoint, t, size, Oout);
    Py_XDECREF(reinterpret_cast<PyObject *>(lows));
    Py_XDECREF(reinterpret_cast<PyObject *>(highs));
    return result;
}

}  // namespace streams::ints
