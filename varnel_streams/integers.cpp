// integers() with single bounds on NumPy's conventions, the samplers library's values for the
// same state: the dtypes' table, the bounds' parsing and checks, size, and the module's table of
// the integer, shuffle, sample and exponential functions.  Python and NumPy C API code; without
// the interpreter lock, draws write only into new arrays or into the caller's arrays through
// fill_into's chunks.
#include "integer_types.h"

#include <prngcore/samplers.h>

#include <cstdint>
#include <cstring>
#include <limits>
#include <type_traits>

namespace streams::ints {

namespace {

// Draws are 64-bit whatever the dtype: the int64 function's values for a
// signed dtype, the uint64 one's otherwise, narrowed (exactly: they are in
// range) through a buffer on the stack.
template <class T>
void fill_integers(uint64_t *mt, int *mti, const Range &r, void *out, long n)
{
    T *x = static_cast<T *>(out);
    // Range keeps signed bounds as two's complement words, and the cast brings the sign back: the
    // word 2^64 - 5 is low = -5. Unsigned types use r's words as they are.
    const auto low = static_cast<int64_t>(r.low), high = static_cast<int64_t>(r.high);
    // The two 64-bit types need no narrowing, so the library writes straight into x.
    if constexpr (std::is_same_v<T, int64_t>) {
        prngcore_uniform_int64_fill(mt, mti, low, high, x, n);
    } else if constexpr (std::is_same_v<T, uint64_t>) {
        prngcore_uniform_uint64_fill(mt, mti, r.low, r.high, x, n);
    } else {
        // 1024 words are 8 KiB of stack, whatever n is, so the fill allocates nothing and cannot
        // fail for lack of memory.
        constexpr long kPiece = 1024;
        using Word = std::conditional_t<std::is_signed_v<T>, int64_t, uint64_t>;
        Word piece[kPiece];
        // Each piece goes on from the state the last one left in mt and mti. For n = 2500 the
        // pieces are 1024, 1024 and 452 values; for n = 0 nothing is drawn.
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

// A template so that each dtype has a plain function pointer for its OutputKind. It compares by
// equivalence, not by number: where long and long long are both 64 bits, an array of either one
// matches int64.
template <int kTypeNum>
bool of_type(PyArrayObject *a)
{
    return PyArray_EquivTypenums(PyArray_TYPE(a), kTypeNum);
}

// Ties a C++ type to its NumPy type number and takes the limits from the C++ type, so T and
// kTypeNum must agree in width and signedness.
template <class T, int kTypeNum>
constexpr IntegerType integer_type(const char *name)
{
    // The minimum is sign-extended to 64 bits first. For int8, -128 becomes hi = -1 and lo = 2^64
    // - 128, which is -128 again as hi * 2^64 + lo.
    constexpr Wide least = std::is_signed_v<T>
                               ? of_signed(static_cast<int64_t>(std::numeric_limits<T>::min()))
                               : Wide{0, 0};
    constexpr Wide most = {0, static_cast<uint64_t>(std::numeric_limits<T>::max())};
    return {kTypeNum, {name, of_type<kTypeNum>}, sizeof(T), least, most, fill_integers<T>,
            walk_integers<T>};
}

// kBool relies on both facts: its size is written as 1, and fill_integers chooses the uint64 draws
// by the type's signedness.
static_assert(sizeof(npy_bool) == 1 && std::is_unsigned_v<npy_bool>,
              "NumPy's bool is one unsigned byte");

// Written out by hand because npy_bool is an unsigned char, whose numeric limits would give a
// greatest value of 255 instead of 1.
constexpr IntegerType kBool = {NPY_BOOL, {"bool", of_type<NPY_BOOL>}, 1, {0, 0}, {0, 1},
                               fill_integers<npy_bool>, walk_integers<npy_bool>};
// Named on its own to be the default when no dtype is given. The table below holds a copy at
// another address, so entries are to be told apart by typenum, not by pointer.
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
    // This is the answer when dtype is left out. An explicit None goes on to NumPy's converter,
    // which reads it as float64, and that is refused below as unsupported.
    type = &kInt64;
    python_scalar = false;
    if (Odtype == nullptr)
        return true;
    // Only the classes int and bool themselves count. dtype='int64' or np.int64 draws the same
    // values but leaves a single one as a NumPy scalar.
    python_scalar = Odtype == reinterpret_cast<PyObject *>(&PyLong_Type) ||
                    Odtype == reinterpret_cast<PyObject *>(&PyBool_Type);
    PyArray_Descr *descr = nullptr;
    if (!PyArray_DescrConverter(Odtype, &descr))
        return false;
    type = nullptr;
    // The loop need not stop at a match: the entries differ in width or signedness or are bool, so
    // no more than one is equivalent to a given type number.
    for (const IntegerType &t : kIntegerTypes)
        if (PyArray_EquivTypenums(descr->type_num, t.typenum))
            type = &t;
    // Type numbers say nothing of byte order, so a swapped int64 has found its entry above and
    // needs a test of its own. descr is released only after the messages, one of which prints it.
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
    // -1 is a legal bound and also what an overflow returns, so only a pending exception means
    // failure.
    if (s == -1 && PyErr_Occurred())
        return false;
    if (overflow == 0) {
        w = of_signed(s);
        return true;
    }
    // Below -2^63 the exact value no longer matters, since kBelowEvery is already less than the
    // least value of every dtype.
    if (overflow < 0) {
        w = kBelowEvery;
        return true;
    }
    // v is above 2^63 - 1 here. Up to 2^64 - 1 it fits lo with hi = 0; the largest such value
    // equals the error value, hence the test for an exception as well.
    const unsigned long long u = PyLong_AsUnsignedLongLong(v);
    if (!(u == static_cast<unsigned long long>(-1) && PyErr_Occurred())) {
        w = {0, u};
        return true;
    }
    // Clears the OverflowError, which would otherwise be taken for a failure of the calls below.
    PyErr_Clear();
    // 2^64 itself is uint64's exclusive high; only v - 1 says whether v is it.
    PyObject *one = PyLong_FromLong(1);
    PyObject *less = one == nullptr ? nullptr : PyNumber_Subtract(v, one);
    Py_XDECREF(one);
    if (less == nullptr)
        return false;
    const unsigned long long l = PyLong_AsUnsignedLongLong(less);
    Py_DECREF(less);
    // For v = 2^64, v - 1 converts to all ones with no error. For v = 2^64 + 5 the conversion
    // overflows and also returns all ones, but with an exception set, so both tests are needed.
    const bool two_to_64 = l == kAllOnes && !PyErr_Occurred();
    PyErr_Clear();
    w = two_to_64 ? Wide{1, 0} : kAboveEvery;
    return true;
}

}  // namespace

// Brings the accepted kinds of bound to one Python int, which wide_of_long then sorts into range.
// w is set only on success.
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
        // The element becomes a NumPy scalar, so a 0-d array passes through the same tests as a
        // bare value. element owns it while o only points to it, and it is released after the
        // messages that read o's type.
        element = PyArray_ToScalar(PyArray_DATA(a), a);
        if (element == nullptr)
            return false;
        o = element;
    }
    PyObject *v = nullptr;
    // Floats go through int(): 2.9 gives 2 and -2.9 gives -2, while a NaN or an infinity raises.
    // NumPy's bool is listed because it need not offer __index__; Python's bool is an int and
    // takes the next branch.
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

// Returns false in every case, with the ValueError set, so check_bounds can return the call
// directly. It expects a real fault: Fault::none would be worded as an empty range.
bool refuse_bounds(Fault fault, bool lows_zero, bool endpoint, const IntegerType &t)
{
    // Only the two dtype messages hold a %s. The others are given the dtype's name too, and
    // printf's rules let a surplus argument go unused.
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
    // Writes after the prefix, with only the remaining room as its limit; a longer text would be
    // cut, not overrun message.
    std::snprintf(message + used, sizeof message - used, what, t.kind.dtype);
    PyErr_SetString(PyExc_ValueError, message);
    return false;
}

// For int8 with low 0 and high 128, an exclusive high passes, as it may be one past 127, and the
// range is 0 to 127. With endpoint the same high is out of bounds. r is left alone on a refusal.
bool check_bounds(Wide low, Wide high, bool endpoint, const IntegerType &t, Range &r)
{
    const Fault fault = fault_of(low, high, endpoint, t);
    if (fault != Fault::none)
        return refuse_bounds(fault, low == Wide{0, 0}, endpoint, t);
    // The low words alone are enough once the checks have passed: uint64's exclusive high 2^64 is
    // hi = 1, lo = 0, and one less is hi = 0 with lo all ones.
    r = range_of(low, high, endpoint);
    return true;
}

bool parse_size(PyObject *Osize, Size &size)
{
    // given stays false for None, which is not the same as an empty tuple: () sets given with no
    // dimensions and later yields a 0-d array instead of a scalar.
    if (Osize == nullptr || Osize == Py_None)
        return true;
    if (!PyArray_IntpConverter(Osize, &size.dims))
        return false;
    size.given = true;
    // The converter accepts negative numbers, so they are refused here, before the dimensions
    // reach an allocation. Size's destructor frees the converted list on this path too.
    for (int k = 0; k < size.dims.len; ++k)
        if (size.dims.ptr[k] < 0) {
            PyErr_SetString(PyExc_ValueError,
                            "varnel_streams: negative dimensions are not allowed");
            return false;
        }
    return true;
}

PyArrayObject *new_array(const Size &size, int typenum)
{
    // Zero dimensions still mean one element, which is where a single value is drawn. The null
    // dims.ptr is then not read.
    const int nd = size.given ? size.dims.len : 0;
    // With null strides and data, NumPy allocates the memory itself in C order, so a fill can
    // treat it as one contiguous run.
    return reinterpret_cast<PyArrayObject *>(PyArray_New(&PyArray_Type, nd, size.dims.ptr, typenum,
                                                         nullptr, nullptr, 0, 0, nullptr));
}

bool size_fits(const Size &size, PyObject *Oout)
{
    // With no size there is nothing to match, and an out that is not an array has no shape to
    // compare, so neither is refused here.
    if (!size.given || !PyArray_Check(Oout))
        return true;
    PyArrayObject *out = reinterpret_cast<PyArrayObject *>(Oout);
    // The number of dimensions is compared first, so that CompareLists reads no further than both
    // lists go. Shapes must be equal, not just broadcastable: size 6 does not match an out of
    // shape (2, 3).
    if (PyArray_NDIM(out) == size.dims.len &&
        PyArray_CompareLists(PyArray_DIMS(out), size.dims.ptr, size.dims.len))
        return true;
    PyErr_SetString(PyExc_ValueError,
                    "varnel_streams: size must match out.shape when used together");
    return false;
}

PyObject *integers(PyObject *, PyObject *args, PyObject *kwargs)
{
    // The empty first name makes mt positional only.
    static const char *names[] = {"", "low", "high", "size", "dtype", "endpoint", "out", nullptr};
    // dtype starts as a null pointer and the others as None, because parse_dtype must tell a dtype
    // left out from a None passed in.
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
    // low keeps this 0 when high is None; high is then read from the low argument.
    Wide low = {0, 0}, high;
    Size size;
    Range r;
    // The dtype comes before the bounds, since its least and greatest values are what they are
    // checked against.
    if (!parse_dtype(Odtype, type, python_scalar))
        return nullptr;
    // One array among the bounds is enough to take the whole call to the broadcasting path. There
    // size is parsed before the bounds are looked at; below, it is parsed after them.
    if (holds_bounds(Olow) || (Ohigh != Py_None && holds_bounds(Ohigh)))
        return parse_size(Osize, size) ? integers_of_arrays(Omt, Olow, Ohigh, endpoint != 0, *type,
                                                            size, Oout)
                                       : nullptr;
    // With one bound, that bound is the top: low = 10 draws from 0 to 9, or from 0 to 10 with
    // endpoint. Errors still call it "low", the argument the caller wrote.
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
        // The lambda takes its length from n, not from out, because fill_into hands over the
        // output in chunks. type and r are captured by value, so they do not depend on this frame.
        return fill_into<1>(Omt, {Oout}, {"out"}, type->kind, kIntegersWithoutLock,
                            [type, r](uint64_t *mt, int *mti, void **x, long n) {
                                type->fill(mt, mti, r, x[0], n);
                            });
    }
    PyArrayObject *x = new_array(size, type->typenum);
    if (x == nullptr)
        return nullptr;
    const long n = static_cast<long>(PyArray_SIZE(x));
    // A named object because with_state passes its address through a void pointer. Capturing by
    // reference works since the body has finished by the time with_state returns.
    auto body = [&](uint64_t *mt, int *mti) { type->fill(mt, mti, r, PyArray_DATA(x), n); };
    // The interpreter lock may be let go from 4096 values on, because x has not been returned yet
    // and no Python code can reach its memory.
    if (!with_state(Omt, n >= kIntegersWithoutLock, body)) {
        Py_DECREF(x);
        return nullptr;
    }
    // size=() takes this way out as well and gives a 0-d array.
    if (size.given)
        return reinterpret_cast<PyObject *>(x);
    // One value: NumPy's scalar of the dtype, or Python's int or bool.
    PyObject *scalar = PyArray_ToScalar(PyArray_DATA(x), x);
    // The scalar has its own copy of the value, so the array can go whether or not making the
    // scalar succeeded.
    Py_DECREF(x);
    if (scalar == nullptr || !python_scalar)
        return scalar;
    // bool is told from int by the dtype's entry, since python_scalar records only that one of the
    // two classes was given.
    PyObject *plain = type->typenum == NPY_BOOL ? PyBool_FromLong(PyObject_IsTrue(scalar))
                                                : PyNumber_Long(scalar);
    Py_DECREF(scalar);
    return plain;
}

}  // namespace streams::ints

namespace {

// PyCFunction is declared with two arguments and these functions take three. The METH_KEYWORDS
// flag in each entry below makes the interpreter pass the third, so an entry using this cast must
// keep that flag.
template <class F>
PyCFunction with_keywords(F f)
{
    // Going through void (*)() keeps compilers that warn about casts between unlike function types
    // quiet.
    return reinterpret_cast<PyCFunction>(reinterpret_cast<void (*)()>(f));
}

}  // namespace

// Each text opens with the signature help() shows.
PyMethodDef streams::integer_methods[] = {
    {"integers", with_keywords(ints::integers), METH_VARARGS | METH_KEYWORDS,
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
     "are checked as help(varnel_streams) says.\n\n"
     "Parameters\n----------\nmt : ndarray of uint64\n"
     "    The state array, which goes on past the draws.\nlow : int or array_like of ints\n"
     "    The lowest value (the highest plus one, with 0 the lowest, when high is None).\n"
     "high : int or array_like of ints, optional\n"
     "    One more than the highest value, or the highest with endpoint.\n"
     "size : int or tuple of ints, optional\n"
     "    The shape of the output; None gives one value for single bounds.\n"
     "dtype : dtype, optional\n    One of NumPy's integer types or bool; int64 by default.\n"
     "endpoint : bool, optional\n    Whether high is a value the range holds.\n"
     "out : ndarray, optional\n    An array of the dtype to fill.\n\nReturns\n-------\n"
     "out : ndarray or scalar\n    The values.\n\nRaises\n------\nValueError\n"
     "    A bound outside the dtype, or a range with no integer in it.\n\nExamples\n--------\n"
     ">>> import varnel, varnel_streams\n>>> mt = varnel.init(2026)\n"
     ">>> varnel_streams.integers(mt, 1, 7, size=6)\narray([2, 4, 3, 5, 2, 5])\n"
     ">>> varnel_streams.integers(mt, 0, [1, 10, 100], endpoint=True, dtype='uint8')\n"
     "array([ 0, 10, 77], dtype=uint8)"},
    {"shuffle", with_keywords(ints::shuffle), METH_VARARGS | METH_KEYWORDS,
     "shuffle($module, mt, /, x, axis=0)\n--\n\n"
     "Shuffles x in place along axis and returns None: for i from len - 1 down to 1, subarray i "
     "and subarray prngcore_bounded(i) change places.  x is an array of any dtype and number of "
     "dimensions, or a mutable sequence such as a list (axis 0 only).  A read-only array is a "
     "ValueError.\n\n"
     "Parameters\n----------\nmt : ndarray of uint64\n"
     "    The state array, which goes on past the draws.\nx : ndarray or mutable sequence\n"
     "    What to shuffle, in place.\naxis : int, optional\n"
     "    The axis to shuffle along (0 for a sequence).\n\nReturns\n-------\nNone\n\nRaises\n"
     "------\nValueError\n    A read-only array.\n\nExamples\n--------\n"
     ">>> import numpy as np, varnel, varnel_streams\n>>> x = np.arange(8)\n"
     ">>> varnel_streams.shuffle(varnel.init(2026), x)\n>>> x\narray([6, 0, 5, 1, 3, 7, 4, 2])"},
    {"permutation", with_keywords(ints::permutation), METH_VARARGS | METH_KEYWORDS,
     "permutation($module, mt, /, x, axis=0)\n--\n\n"
     "For an integer x, a permutation of arange(x) as int64 (prngcore_permutation); otherwise a "
     "copy of the array x shuffled along axis, with shuffle's draws.  An axis the array lacks, "
     "a 0-d one among them, is NumPy's AxisError.\n\n"
     "Parameters\n----------\nmt : ndarray of uint64\n"
     "    The state array, which goes on past the draws.\nx : int or array_like\n"
     "    An integer n, for a permutation of arange(n), or the array to permute a copy of.\n"
     "axis : int, optional\n    The axis to shuffle along.\n\nReturns\n-------\nout : ndarray\n"
     "    The permuted values.\n\nRaises\n------\nnumpy.exceptions.AxisError\n"
     "    An axis the array lacks.\n\nExamples\n--------\n>>> import varnel, varnel_streams\n"
     ">>> varnel_streams.permutation(varnel.init(2026), 8)\narray([6, 0, 5, 1, 3, 7, 4, 2])"},
    {"choice", with_keywords(ints::choice), METH_VARARGS | METH_KEYWORDS,
     "choice($module, mt, /, a, size=None, replace=True)\n--\n\n"
     "A sample of the 1-d array a, or of arange(a) for an integer a.  With replacement, the "
     "indices are prngcore_bounded_fill's over [0, n - 1]; without, prngcore_sample's distinct "
     "indices, in the order drawn.  With size None, one value.  A sample larger than a without "
     "replacement, or any sample of an empty a, is NumPy's ValueError.\n\n"
     "Parameters\n----------\nmt : ndarray of uint64\n"
     "    The state array, which goes on past the draws.\na : int or 1-d array_like\n"
     "    The values to sample, or n for arange(n).\nsize : int or tuple of ints, optional\n"
     "    The shape of the sample; None gives one value.\nreplace : bool, optional\n"
     "    Whether a value may be chosen more than once.\n\nReturns\n-------\n"
     "samples : ndarray or scalar\n    The sample.\n\nRaises\n------\nValueError\n"
     "    A sample larger than a without replacement, or any sample of an empty a.\n\nExamples\n"
     "--------\n>>> import varnel, varnel_streams\n>>> mt = varnel.init(2026)\n"
     ">>> varnel_streams.choice(mt, 10, size=4, replace=False)\narray([3, 6, 5, 8])\n"
     ">>> varnel_streams.choice(mt, ['a', 'b', 'c'], size=5)\n"
     "array(['a', 'c', 'a', 'c', 'c'], dtype='<U1')"},
    {"exponential", with_keywords(ints::exponential), METH_VARARGS | METH_KEYWORDS,
     "exponential($module, mt, /, scale=1.0, size=None, out=None)\n--\n\n"
     "Exponential deviates of mean scale: scale times prngcore_exponential's deviate, the product "
     "rounded once, to nearest (the deviate itself for scale 1.0).  A negative scale (-0.0 "
     "included, as by NumPy) or a NaN one is a ValueError; an array of scales is not taken.  "
     "size and out as for integers, out of "
     "float64.\n\n"
     "Parameters\n----------\nmt : ndarray of uint64\n"
     "    The state array, which goes on past the draws.\nscale : float, optional\n"
     "    The mean, 0 or more.\nsize : int or tuple of ints, optional\n"
     "    The shape of the output; None gives one value.\nout : ndarray of float64, optional\n"
     "    An array to fill.\n\nReturns\n-------\nout : ndarray or float\n    The deviates.\n\n"
     "Raises\n------\nValueError\n    A negative or NaN scale.\n\nExamples\n--------\n"
     ">>> import varnel, varnel_streams\n"
     ">>> varnel_streams.exponential(varnel.init(2026), 2.0, size=3)\n"
     "array([2.29457926, 0.84820359, 1.44887596])"},
    {nullptr, nullptr, 0, nullptr},
};
