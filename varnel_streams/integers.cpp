// Integers, shuffles, permutations, samples and exponential deviates on
// NumPy's conventions, the samplers library's values for the same state.
// Python and NumPy C API code; without the interpreter lock, draws write only
// into memory no Python code can reach (new arrays, private buffers), or
// into the caller's arrays through fill_into's chunks.
#include "broadcast.h"
#include "fill_into.h"
#include "shuffle_moves.h"

#include <prngcore/integers.hpp>
#include <prngcore/samplers.h>
#include <samplers/internal/draws_ahead.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <memory>
#include <new>
#include <type_traits>

using namespace streams;

namespace {

// From these sizes on a call lets go of the interpreter lock: a few
// microseconds of drawing, as at the fills' sizes (an exponential costs
// about four times an integer).
constexpr long kIntegersWithoutLock = 4096;
constexpr long kExponentialWithoutLock = 1024;
constexpr long kShuffleWithoutLock = 4096;

// An integer from -2^63 - 1 to 2^64 + 1, as hi * 2^64 + lo: every dtype's
// bounds and one more on each side, which stands for every integer beyond
// and fails the same checks.
struct Wide {
    int64_t hi;
    uint64_t lo;
};

constexpr uint64_t kAllOnes = ~uint64_t{0};
constexpr Wide kBelowEvery = {-1, kAllOnes >> 1};  // -2^63 - 1
constexpr Wide kAboveEvery = {1, 1};              // 2^64 + 1

constexpr bool operator<(Wide a, Wide b) { return a.hi < b.hi || (a.hi == b.hi && a.lo < b.lo); }
constexpr bool operator==(Wide a, Wide b) { return a.hi == b.hi && a.lo == b.lo; }
constexpr Wide plus_one(Wide a)
{
    return a.lo == kAllOnes ? Wide{a.hi + 1, 0} : Wide{a.hi, a.lo + 1};
}
constexpr Wide minus_one(Wide a)
{
    return a.lo == 0 ? Wide{a.hi - 1, kAllOnes} : Wide{a.hi, a.lo - 1};
}
constexpr Wide of_signed(int64_t v) { return {v < 0 ? -1 : 0, static_cast<uint64_t>(v)}; }

// The inclusive range of one call, as 64-bit words: the two's complement
// of int64 bounds for a signed dtype, plain uint64 ones otherwise.
struct Range {
    uint64_t low;
    uint64_t high;
};

// Draws are 64-bit whatever the dtype: the int64 function's values for a
// signed dtype, the uint64 one's otherwise, narrowed (exactly: they are in
// range) through a buffer on the stack.
template <class T>
void fill_integers(uint64_t *mt, int *mti, const Range &r, void *out, long n)
{
    T *x = static_cast<T *>(out);
    const auto low = static_cast<int64_t>(r.low), high = static_cast<int64_t>(r.high);
    if constexpr (std::is_same_v<T, int64_t>) {
        prngcore_uniform_int64_fill(mt, mti, low, high, x, n);
    } else if constexpr (std::is_same_v<T, uint64_t>) {
        prngcore_uniform_uint64_fill(mt, mti, r.low, r.high, x, n);
    } else {
        constexpr long kPiece = 1024;
        using Word = std::conditional_t<std::is_signed_v<T>, int64_t, uint64_t>;
        Word piece[kPiece];
        for (long done = 0; done < n; done += kPiece) {
            const long m = n - done < kPiece ? n - done : kPiece;
            if constexpr (std::is_signed_v<T>)
                prngcore_uniform_int64_fill(mt, mti, low, high, piece, m);
            else
                prngcore_uniform_uint64_fill(mt, mti, r.low, r.high, piece, m);
            for (long i = 0; i < m; ++i)
                x[done + i] = static_cast<T>(piece[i]);
        }
    }
}

// One value for the bounds that are arrays, a range an element: low + bounded(high - low) modulo
// 2^64, the single functions' algorithm (the same template), from draws tempered ahead a block
// at a time, so that the draws, and so the values, are those of as many single calls.
template <class T>
void one_integer(prngcore_samplers::WordsAhead &draws, const Range &r, void *out)
{
    const T v = static_cast<T>(r.low + prngcore::integers_detail::bounded(draws, r.high - r.low));
    std::memcpy(out, &v, sizeof v);
}

template <int kTypeNum>
bool of_type(PyArrayObject *a)
{
    return PyArray_EquivTypenums(PyArray_TYPE(a), kTypeNum);
}

struct Bounds;

// m values into dest, the bounds' elements from the walk, in its order; each from its own range.
template <class T>
void walk_integers(prngcore_samplers::WordsAhead &draws, BroadcastWalk<2> &walk, const Bounds &lows,
                   const Bounds &highs, bool endpoint, char *dest, long m);

struct IntegerType {
    int typenum;
    OutputKind kind;
    size_t bytes;
    Wide least;
    Wide most;
    void (*fill)(uint64_t *mt, int *mti, const Range &r, void *out, long n);
    void (*walk)(prngcore_samplers::WordsAhead &draws, BroadcastWalk<2> &walk, const Bounds &lows,
                 const Bounds &highs, bool endpoint, char *dest, long m);
};

template <class T, int kTypeNum>
constexpr IntegerType integer_type(const char *name)
{
    constexpr Wide least = std::is_signed_v<T>
                               ? of_signed(static_cast<int64_t>(std::numeric_limits<T>::min()))
                               : Wide{0, 0};
    constexpr Wide most = {0, static_cast<uint64_t>(std::numeric_limits<T>::max())};
    return {kTypeNum, {name, of_type<kTypeNum>}, sizeof(T), least, most, fill_integers<T>,
            walk_integers<T>};
}

static_assert(sizeof(npy_bool) == 1 && std::is_unsigned_v<npy_bool>,
              "NumPy's bool is one unsigned byte");

constexpr IntegerType kBool = {NPY_BOOL, {"bool", of_type<NPY_BOOL>}, 1, {0, 0}, {0, 1},
                               fill_integers<npy_bool>, walk_integers<npy_bool>};
constexpr IntegerType kInt64 = integer_type<int64_t, NPY_INT64>("int64");
constexpr IntegerType kIntegerTypes[] = {
    kBool,
    integer_type<int8_t, NPY_INT8>("int8"),
    integer_type<uint8_t, NPY_UINT8>("uint8"),
    integer_type<int16_t, NPY_INT16>("int16"),
    integer_type<uint16_t, NPY_UINT16>("uint16"),
    integer_type<int32_t, NPY_INT32>("int32"),
    integer_type<uint32_t, NPY_UINT32>("uint32"),
    kInt64,
    integer_type<uint64_t, NPY_UINT64>("uint64"),
};

// The dtype of integers(): NumPy's integer types and bool, in the machine's
// byte order.  Python's int and bool as dtype make a single value a Python
// int or bool, as NumPy's do.
bool parse_dtype(PyObject *Odtype, const IntegerType *&type, bool &python_scalar)
{
    type = &kInt64;
    python_scalar = false;
    if (Odtype == nullptr)
        return true;
    python_scalar = Odtype == reinterpret_cast<PyObject *>(&PyLong_Type) ||
                    Odtype == reinterpret_cast<PyObject *>(&PyBool_Type);
    PyArray_Descr *descr = nullptr;
    if (!PyArray_DescrConverter(Odtype, &descr))
        return false;
    type = nullptr;
    for (const IntegerType &t : kIntegerTypes)
        if (PyArray_EquivTypenums(descr->type_num, t.typenum))
            type = &t;
    bool ok = false;
    if (type == nullptr)
        PyErr_Format(PyExc_TypeError, "varnel_streams: Unsupported dtype %R for integers",
                     reinterpret_cast<PyObject *>(descr));
    else if (!PyDataType_ISNOTSWAPPED(descr))
        PyErr_SetString(PyExc_ValueError,
                        "varnel_streams: dtype must be in the machine's byte order");
    else
        ok = true;
    Py_DECREF(descr);
    return ok;
}

bool wide_of_long(PyObject *v, Wide &w)
{
    int overflow = 0;
    const long long s = PyLong_AsLongLongAndOverflow(v, &overflow);
    if (s == -1 && PyErr_Occurred())
        return false;
    if (overflow == 0) {
        w = of_signed(s);
        return true;
    }
    if (overflow < 0) {
        w = kBelowEvery;
        return true;
    }
    const unsigned long long u = PyLong_AsUnsignedLongLong(v);
    if (!(u == static_cast<unsigned long long>(-1) && PyErr_Occurred())) {
        w = {0, u};
        return true;
    }
    PyErr_Clear();
    // 2^64 itself is uint64's exclusive high; only v - 1 says whether v is it.
    PyObject *one = PyLong_FromLong(1);
    PyObject *less = one == nullptr ? nullptr : PyNumber_Subtract(v, one);
    Py_XDECREF(one);
    if (less == nullptr)
        return false;
    const unsigned long long l = PyLong_AsUnsignedLongLong(less);
    Py_DECREF(less);
    const bool two_to_64 = l == kAllOnes && !PyErr_Occurred();
    PyErr_Clear();
    w = two_to_64 ? Wide{1, 0} : kAboveEvery;
    return true;
}

// A single bound as NumPy takes one: an integer (anything with __index__), a
// float truncated toward zero as int() does it (NaN and infinities raising
// int()'s errors), or a 0-d array, as its element; not an array.
bool parse_bound(PyObject *o, const char *name, Wide &w)
{
    PyObject *element = nullptr;
    if (PyArray_Check(o)) {
        PyArrayObject *a = reinterpret_cast<PyArrayObject *>(o);
        if (PyArray_NDIM(a) != 0) {
            PyErr_Format(PyExc_TypeError,
                         "varnel_streams: %s must be a single integer; arrays of bounds are not "
                         "taken",
                         name);
            return false;
        }
        element = PyArray_ToScalar(PyArray_DATA(a), a);
        if (element == nullptr)
            return false;
        o = element;
    }
    PyObject *v = nullptr;
    if (PyFloat_Check(o) || PyArray_IsScalar(o, Floating) || PyArray_IsScalar(o, Bool))
        v = PyNumber_Long(o);
    else if (PyIndex_Check(o))
        v = PyNumber_Index(o);
    else if (PySequence_Check(o) && !PyUnicode_Check(o) && !PyBytes_Check(o))
        PyErr_Format(PyExc_TypeError,
                     "varnel_streams: %s must be a single integer; arrays of bounds are not "
                     "taken",
                     name);
    else
        PyErr_Format(PyExc_TypeError, "varnel_streams: %s must be an integer, not %.100s", name,
                     Py_TYPE(o)->tp_name);
    Py_XDECREF(element);
    if (v == nullptr)
        return false;
    const bool ok = wide_of_long(v, w);
    Py_DECREF(v);
    return ok;
}

// What is wrong with a pair of bounds, in the order NumPy looks: a low below
// the dtype, a high above it, then a range with no integer in it.
enum class Fault { none, low, high, empty };

Fault fault_of(Wide low, Wide high, bool endpoint, const IntegerType &t)
{
    if (low < t.least)
        return Fault::low;
    if (endpoint ? t.most < high : plus_one(t.most) < high)
        return Fault::high;
    if (endpoint ? high < low : !(low < high))
        return Fault::empty;
    return Fault::none;
}

// NumPy's message for a fault; an empty range is told by high alone when
// every low is 0.
bool refuse_bounds(Fault fault, bool lows_zero, bool endpoint, const IntegerType &t)
{
    const char *what = nullptr;
    if (fault == Fault::low)
        what = "low is out of bounds for %s";
    else if (fault == Fault::high)
        what = "high is out of bounds for %s";
    else if (endpoint)
        what = lows_zero ? "high < 0" : "low > high";
    else
        what = lows_zero ? "high <= 0" : "low >= high";
    char message[kMsgSize] = "varnel_streams: ";
    const size_t used = std::strlen(message);
    std::snprintf(message + used, sizeof message - used, what, t.kind.dtype);
    PyErr_SetString(PyExc_ValueError, message);
    return false;
}

// The inclusive range of bounds that passed the checks.
Range range_of(Wide low, Wide high, bool endpoint)
{
    return {low.lo, (endpoint ? high : minus_one(high)).lo};
}

bool check_bounds(Wide low, Wide high, bool endpoint, const IntegerType &t, Range &r)
{
    const Fault fault = fault_of(low, high, endpoint, t);
    if (fault != Fault::none)
        return refuse_bounds(fault, low == Wide{0, 0}, endpoint, t);
    r = range_of(low, high, endpoint);
    return true;
}

// NumPy's size: None for one value, else an integer or a sequence of them,
// through NumPy's own converter and its TypeError.
struct Size {
    bool given = false;
    PyArray_Dims dims = {nullptr, 0};
    Size() = default;
    Size(const Size &) = delete;
    Size &operator=(const Size &) = delete;
    ~Size()
    {
        if (dims.ptr != nullptr)
            PyDimMem_FREE(dims.ptr);
    }
};

bool parse_size(PyObject *Osize, Size &size)
{
    if (Osize == nullptr || Osize == Py_None)
        return true;
    if (!PyArray_IntpConverter(Osize, &size.dims))
        return false;
    size.given = true;
    for (int k = 0; k < size.dims.len; ++k)
        if (size.dims.ptr[k] < 0) {
            PyErr_SetString(PyExc_ValueError,
                            "varnel_streams: negative dimensions are not allowed");
            return false;
        }
    return true;
}

// A new array of the size's shape (0-d when no size is given): memory no
// other code can reach until it is returned, so draws fill it without the
// interpreter lock.
PyArrayObject *new_array(const Size &size, int typenum)
{
    const int nd = size.given ? size.dims.len : 0;
    return reinterpret_cast<PyArrayObject *>(PyArray_New(&PyArray_Type, nd, size.dims.ptr, typenum,
                                                         nullptr, nullptr, 0, 0, nullptr));
}

// out= with a size: NumPy's rule, one shape.
bool size_fits(const Size &size, PyObject *Oout)
{
    if (!size.given || !PyArray_Check(Oout))
        return true;
    PyArrayObject *out = reinterpret_cast<PyArrayObject *>(Oout);
    if (PyArray_NDIM(out) == size.dims.len &&
        PyArray_CompareLists(PyArray_DIMS(out), size.dims.ptr, size.dims.len))
        return true;
    PyErr_SetString(PyExc_ValueError,
                    "varnel_streams: size must match out.shape when used together");
    return false;
}

// Runs body(mt, mti) on the state, under varnel's exclusion, without the
// interpreter lock when without_lock: body must then touch only memory no
// Python code can reach.  False with an exception set, body not run.
template <class Body>
bool with_state(PyObject *Omt, bool without_lock, Body &body)
{
    return varnel->with_state(
               Omt, without_lock,
               [](uint64_t *mt, int *mti, void *ctx) { (*static_cast<Body *>(ctx))(mt, mti); },
               &body) != 0;
}

// Bounds that are arrays: an array of at least one dimension, or a sequence
// other than text.
bool holds_bounds(PyObject *o)
{
    if (PyArray_Check(o))
        return PyArray_NDIM(reinterpret_cast<PyArrayObject *>(o)) > 0;
    return PySequence_Check(o) && !PyUnicode_Check(o) && !PyBytes_Check(o) &&
           !PyByteArray_Check(o);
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

PyObject *integers(PyObject *, PyObject *args, PyObject *kwargs)
{
    static const char *names[] = {"", "low", "high", "size", "dtype", "endpoint", "out", nullptr};
    PyObject *Omt, *Olow, *Ohigh = Py_None, *Osize = Py_None, *Odtype = nullptr, *Oout = Py_None;
    int endpoint = 0;
    if (!PyArg_ParseTupleAndKeywords(args, kwargs, "OO|OOOpO:integers", const_cast<char **>(names),
                                     &Omt, &Olow, &Ohigh, &Osize, &Odtype, &endpoint, &Oout))
        return nullptr;
    // The state array first, as every function checks it: a call wrong in its bounds and its
    // array is refused for the array.
    if (varnel->check_valid_mt_object(Omt) != 1)
        return nullptr;
    const IntegerType *type;
    bool python_scalar;
    Wide low = {0, 0}, high;
    Size size;
    Range r;
    if (!parse_dtype(Odtype, type, python_scalar))
        return nullptr;
    if (holds_bounds(Olow) || (Ohigh != Py_None && holds_bounds(Ohigh)))
        return parse_size(Osize, size) ? integers_of_arrays(Omt, Olow, Ohigh, endpoint != 0, *type,
                                                            size, Oout)
                                       : nullptr;
    if (Ohigh == Py_None) {
        if (!parse_bound(Olow, "low", high))
            return nullptr;
    } else if (!parse_bound(Olow, "low", low) || !parse_bound(Ohigh, "high", high))
        return nullptr;
    if (!check_bounds(low, high, endpoint != 0, *type, r) || !parse_size(Osize, size))
        return nullptr;
    if (Oout != Py_None) {
        if (!size_fits(size, Oout))
            return nullptr;
        return fill_into<1>(Omt, {Oout}, {"out"}, type->kind, kIntegersWithoutLock,
                            [type, r](uint64_t *mt, int *mti, void **x, long n) {
                                type->fill(mt, mti, r, x[0], n);
                            });
    }
    PyArrayObject *x = new_array(size, type->typenum);
    if (x == nullptr)
        return nullptr;
    const long n = static_cast<long>(PyArray_SIZE(x));
    auto body = [&](uint64_t *mt, int *mti) { type->fill(mt, mti, r, PyArray_DATA(x), n); };
    if (!with_state(Omt, n >= kIntegersWithoutLock, body)) {
        Py_DECREF(x);
        return nullptr;
    }
    if (size.given)
        return reinterpret_cast<PyObject *>(x);
    // One value: NumPy's scalar of the dtype, or Python's int or bool.
    PyObject *scalar = PyArray_ToScalar(PyArray_DATA(x), x);
    Py_DECREF(x);
    if (scalar == nullptr || !python_scalar)
        return scalar;
    PyObject *plain = type->typenum == NPY_BOOL ? PyBool_FromLong(PyObject_IsTrue(scalar))
                                                : PyNumber_Long(scalar);
    Py_DECREF(scalar);
    return plain;
}

// scale * E, one product rounded to nearest: E itself for scale 1.
// The Generator's exponential (the samplers' table): scale e, and e itself at scale 1.
void fill_exponential(uint64_t *mt, int *mti, double scale, double *x, long n)
{
    prngcore_exponential_scaled_fill(mt, mti, scale, x, n);
}

PyObject *exponential(PyObject *, PyObject *args, PyObject *kwargs)
{
    static const char *names[] = {"", "scale", "size", "out", nullptr};
    PyObject *Omt, *Osize = Py_None, *Oout = Py_None;
    double scale = 1.0;
    if (!PyArg_ParseTupleAndKeywords(args, kwargs, "O|dOO:exponential", const_cast<char **>(names),
                                     &Omt, &scale, &Osize, &Oout))
        return nullptr;
    if (std::isnan(scale)) {
        PyErr_SetString(PyExc_ValueError, "varnel_streams: scale is NaN");
        return nullptr;
    }
    // -0.0 too, as NumPy's Generator.exponential refuses it (its values would be -0.0).
    if (std::signbit(scale)) {
        PyErr_SetString(PyExc_ValueError, "varnel_streams: scale < 0");
        return nullptr;
    }
    Size size;
    if (!parse_size(Osize, size))
        return nullptr;
    if (Oout != Py_None) {
        if (!size_fits(size, Oout))
            return nullptr;
        return fill_into<1>(Omt, {Oout}, {"out"}, kDoubles, kExponentialWithoutLock,
                            [scale](uint64_t *mt, int *mti, void **x, long n) {
                                fill_exponential(mt, mti, scale, static_cast<double *>(x[0]), n);
                            });
    }
    PyArrayObject *x = new_array(size, NPY_DOUBLE);
    if (x == nullptr)
        return nullptr;
    const long n = static_cast<long>(PyArray_SIZE(x));
    auto body = [&](uint64_t *mt, int *mti) {
        fill_exponential(mt, mti, scale, static_cast<double *>(PyArray_DATA(x)), n);
    };
    if (!with_state(Omt, n >= kExponentialWithoutLock, body)) {
        Py_DECREF(x);
        return nullptr;
    }
    if (size.given)
        return reinterpret_cast<PyObject *>(x);
    PyObject *value = PyFloat_FromDouble(*static_cast<double *>(PyArray_DATA(x)));
    Py_DECREF(x);
    return value;
}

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

template <class F>
PyCFunction with_keywords(F f)
{
    return reinterpret_cast<PyCFunction>(reinterpret_cast<void (*)()>(f));
}

}  // namespace

// Each text opens with the signature help() shows.
PyMethodDef streams::integer_methods[] = {
    {"integers", with_keywords(integers), METH_VARARGS | METH_KEYWORDS,
     "integers($module, mt, /, low, high=None, size=None, dtype='int64', endpoint=False, "
     "out=None)\n--\n\n"
     "Uniform integers on [low, high), or on [low, high] with endpoint, as NumPy's "
     "Generator.integers; with high None, on [0, low).  dtype is one of NumPy's integer types or "
     "bool.  The values are prngcore_uniform_int64's for a signed dtype and "
     "prngcore_uniform_uint64's otherwise, drawn 64 bits at a time whatever the dtype.  Bounds "
     "are integers, or floats truncated toward zero as NumPy takes them, or arrays of them, "
     "broadcast together and to the shape of size or out (which they must not exceed), each "
     "element drawn in C order as a single value of its range.  A bound outside the dtype, or a "
     "range with no integer in it, is NumPy's ValueError.  With size None and single bounds, one "
     "value: a NumPy scalar (an int or a bool for dtype int or bool).  out, an array of the "
     "dtype, is filled and returned; given with a size, it must have that shape.  Its outputs "
     "are checked as help(varnel_streams) says."},
    {"shuffle", with_keywords(shuffle), METH_VARARGS | METH_KEYWORDS,
     "shuffle($module, mt, /, x, axis=0)\n--\n\n"
     "Shuffles x in place along axis and returns None: for i from len - 1 down to 1, subarray i "
     "and subarray prngcore_bounded(i) change places.  x is an array of any dtype and number of "
     "dimensions, or a mutable sequence such as a list (axis 0 only).  A read-only array is a "
     "ValueError."},
    {"permutation", with_keywords(permutation), METH_VARARGS | METH_KEYWORDS,
     "permutation($module, mt, /, x, axis=0)\n--\n\n"
     "For an integer x, a permutation of arange(x) as int64 (prngcore_permutation); otherwise a "
     "copy of the array x shuffled along axis, with shuffle's draws.  An axis the array lacks, "
     "a 0-d one among them, is NumPy's AxisError."},
    {"choice", with_keywords(choice), METH_VARARGS | METH_KEYWORDS,
     "choice($module, mt, /, a, size=None, replace=True)\n--\n\n"
     "A sample of the 1-d array a, or of arange(a) for an integer a.  With replacement, the "
     "indices are prngcore_bounded_fill's over [0, n - 1]; without, prngcore_sample's distinct "
     "indices, in the order drawn.  With size None, one value.  A sample larger than a without "
     "replacement, or any sample of an empty a, is NumPy's ValueError."},
    {"exponential", with_keywords(exponential), METH_VARARGS | METH_KEYWORDS,
     "exponential($module, mt, /, scale=1.0, size=None, out=None)\n--\n\n"
     "Exponential deviates of mean scale: scale times prngcore_exponential's deviate, the product "
     "rounded once, to nearest (the deviate itself for scale 1.0).  A negative scale (-0.0 "
     "included, as by NumPy) or a NaN one is a ValueError; an array of scales is not taken.  "
     "size and out as for integers, out of "
     "float64."},
    {nullptr, nullptr, 0, nullptr},
};
