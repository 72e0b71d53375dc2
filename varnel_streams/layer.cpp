// The layer's parsing and checks: a method's arguments matched to its signature, parameters
// converted and checked against their ranges with NumPy's messages, size, dtype and out, all
// before any draw; then one of the drawing paths of layer_draw.cpp.  Python and NumPy C API
// code, under the interpreter lock.
#include "layer.h"
#include "fill_into.h"
#include "layer_draw.h"
#include "mt64_lock.h"

#include <cmath>
#include <cstring>

namespace streams::layer {

using prngcore::table::Constraint;
using prngcore::table::kPoissonLamMax;

Signature signature_of(const Sampler &row)
{
    Signature sig{};
    for (int k = 0; k < row.nparams; ++k)
        sig.names[sig.count++] = row.params[k].name;
    sig.names[sig.count++] = "size";
    if (row.takes_dtype_and_out) {
        sig.names[sig.count++] = "dtype";
        if (std::strcmp(row.name, "standard_exponential") == 0)
            sig.names[sig.count++] = "method";
        sig.names[sig.count++] = "out";
    }
    sig.keyword_only_from = sig.count;
    sig.names[sig.count++] = "threads";
    return sig;
}

bool parse_arguments(const char *function, const Signature &sig, PyObject *const *args,
                     Py_ssize_t nargs, PyObject *kwnames, PyObject **slots)
{
    const int positional = sig.keyword_only_from > 0 ? sig.keyword_only_from : sig.count;
    if (nargs > positional) {
        PyErr_Format(PyExc_TypeError, "%s() takes at most %d positional arguments (%zd given)",
                     function, positional, nargs);
        return false;
    }
    for (int k = 0; k < sig.count; ++k)
        slots[k] = k < nargs ? args[k] : nullptr;
    const Py_ssize_t nkw = kwnames == nullptr ? 0 : PyTuple_GET_SIZE(kwnames);
    for (Py_ssize_t j = 0; j < nkw; ++j) {
        PyObject *key = PyTuple_GET_ITEM(kwnames, j);
        int k = 0;
        while (k < sig.count && PyUnicode_CompareWithASCIIString(key, sig.names[k]) != 0)
            ++k;
        if (k == sig.count) {
            PyErr_Format(PyExc_TypeError, "%s() got an unexpected keyword argument '%S'", function, key);
            return false;
        }
        if (slots[k] != nullptr) {
            PyErr_Format(PyExc_TypeError, "%s() got multiple values for keyword argument '%S'",
                         function, key);
            return false;
        }
        slots[k] = args[nargs + j];
    }
    return true;
}

bool parse_size(PyObject *Osize, Shape &shape)
{
    shape = Shape{};
    if (Osize == nullptr || Osize == Py_None)
        return true;
    PyArray_Dims dims = {nullptr, 0};
    if (!PyArray_IntpConverter(Osize, &dims))
        return false;
    shape.given = true;
    shape.ndim = dims.len;
    bool negative = false;
    for (int k = 0; k < dims.len; ++k) {
        shape.dims[k] = dims.ptr[k];
        negative = negative || dims.ptr[k] < 0;
    }
    PyDimMem_FREE(dims.ptr);
    if (negative) {
        PyErr_SetString(PyExc_ValueError, "negative dimensions are not allowed");
        return false;
    }
    return true;
}

namespace {

// NumPy's message for a value outside a parameter's range, or null when it is inside.
const char *fault_of(double v, Constraint c)
{
    switch (c) {
    case Constraint::any:
        return nullptr;
    case Constraint::non_negative:
        return std::signbit(v) && !std::isnan(v) ? "%s < 0" : nullptr;
    case Constraint::positive:
        return v > 0.0 || std::isnan(v) ? nullptr : "%s <= 0";
    case Constraint::poisson_lam:
        if (v < 0.0 || std::isnan(v))
            return "%s < 0 or %s is NaN";
        return v >= kPoissonLamMax ? "%s value too large" : nullptr;
    case Constraint::positive_or_nan:
        return v <= 0.0 ? "%s <= 0" : nullptr;
    case Constraint::count:
        return nullptr;  // the row's fault checks the range
    case Constraint::probability:
        return v >= 0.0 && v <= 1.0 ? nullptr : "%s < 0, %s > 1 or %s is NaN";
    case Constraint::open_probability:
        return v > 0.0 && v <= 1.0 ? nullptr : "%s <= 0, %s > 1 or %s contains NaNs";
    case Constraint::positive_not_nan:
        return v <= 0.0 ? "%s <= 0" : std::isnan(v) ? "%s must not be NaN" : nullptr;
    }
    return nullptr;
}

// NumPy's message for an element of an array outside the range, and its rank: NumPy tests an
// array's conditions in turn over the whole array, so the fault of the highest rank any element
// has is the one it reports.  For Poisson's means, first any not below the largest (a NaN
// fails that too), then any negative; else as for a scalar.
struct ArrayFault {
    const char *message;
    int rank;
};

ArrayFault array_fault_of(double v, Constraint c)
{
    if (c == Constraint::poisson_lam) {
        if (!(v < kPoissonLamMax))
            return {"%s value too large", 2};
        return v < 0.0 ? ArrayFault{"%s < 0 or %s contains NaNs", 1} : ArrayFault{nullptr, 0};
    }
    if (c == Constraint::probability)
        return v >= 0.0 && v <= 1.0 ? ArrayFault{nullptr, 0} : ArrayFault{"%s < 0, %s > 1 or %s contains NaNs", 1};
    if (c == Constraint::positive_not_nan && v != v)
        return {"%s must not be NaN", 2};  // tested over the whole array before the signs
    const char *fault = fault_of(v, c);
    return {fault, fault != nullptr ? 1 : 0};
}

bool refuse(const char *fault, const char *name)
{
    PyErr_Format(PyExc_ValueError, fault, name, name, name);
    return false;
}

// An integer parameter (Param::integer, and a count as binomial's n) as NumPy's Generator takes
// it: an ndarray or a sequence converted to int64 (an ndarray by the safe cast, whose TypeError
// it keeps), a 0-d result its value; any other object through int() (NaN's ValueError, None's
// TypeError; a string int() takes is then refused as NumPy refuses it); beyond int64
// OverflowError.  Kept as doubles for the row: exact to 2^53, the nearest above.
bool integer_parameter_of(PyObject *o, Parameter &p)
{
    if (PyArray_Check(o) || (PySequence_Check(o) && !PyUnicode_Check(o) && !PyBytes_Check(o))) {
        PyObject *a = PyArray_FROM_OTF(o, NPY_INT64, NPY_ARRAY_ALIGNED | NPY_ARRAY_NOTSWAPPED);
        if (a == nullptr)
            return false;
        PyObject *d = PyArray_FROM_OTF(a, NPY_DOUBLE, NPY_ARRAY_ALIGNED | NPY_ARRAY_FORCECAST);
        Py_DECREF(a);
        if (d == nullptr)
            return false;
        if (PyArray_NDIM(reinterpret_cast<PyArrayObject *>(d)) == 0) {
            p.scalar = *static_cast<const double *>(PyArray_DATA(reinterpret_cast<PyArrayObject *>(d)));
            Py_DECREF(d);
        } else {
            p.array = reinterpret_cast<PyArrayObject *>(d);
        }
        return true;
    }
    PyObject *i = PyNumber_Long(o);
    if (i == nullptr)
        return false;
    if (PyUnicode_Check(o) || PyBytes_Check(o)) {  // int() took it; NumPy's cast does not
        Py_DECREF(i);
        PyErr_SetString(PyExc_TypeError, "an integer is required");
        return false;
    }
    const long long v = PyLong_AsLongLong(i);
    Py_DECREF(i);
    if (v == -1 && PyErr_Occurred()) {
        if (PyErr_ExceptionMatches(PyExc_OverflowError)) {
            PyErr_Clear();
            PyErr_SetString(PyExc_OverflowError, "Python int too large to convert to C long");
        }
        return false;
    }
    p.scalar = static_cast<double>(v);
    return true;
}

// A parameter from its argument: a scalar (a Python number, a NumPy scalar or a 0-d array, as
// NumPy's Generator takes it: through float()), or an array of doubles, checked in full.
bool parameter_of(PyObject *o, const prngcore::table::Param &param, Parameter &p, bool as_arrays)
{
    p = Parameter{};
    if (o != nullptr && param.constraint == Constraint::count)
        return integer_parameter_of(o, p);
    if (o != nullptr && param.integer) {
        if (!integer_parameter_of(o, p))
            return false;
    } else if (o == nullptr) {
        p.scalar = param.default_value;
    } else if (PyFloat_CheckExact(o)) {
        p.scalar = PyFloat_AS_DOUBLE(o);
    } else {
        PyObject *a = PyArray_FROM_OTF(o, NPY_DOUBLE, NPY_ARRAY_ALIGNED | NPY_ARRAY_NOTSWAPPED);
        if (a == nullptr)
            return false;
        if (PyArray_NDIM(reinterpret_cast<PyArrayObject *>(a)) == 0) {
            const double v = *static_cast<const double *>(PyArray_DATA(reinterpret_cast<PyArrayObject *>(a)));
            Py_DECREF(a);
            p.scalar = as_arrays ? v : PyFloat_AsDouble(o);
            if (p.scalar == -1.0 && PyErr_Occurred())
                return false;
        } else {
            p.array = reinterpret_cast<PyArrayObject *>(a);
        }
    }
    if (p.array == nullptr) {
        const char *fault = fault_of(p.scalar, param.constraint);
        return fault == nullptr || refuse(fault, param.name);
    }
    if (param.constraint == Constraint::any)
        return true;
    // Every element, in any layout: an iterator over the array alone.
    NpyIter *it = NpyIter_New(p.array, NPY_ITER_READONLY | NPY_ITER_EXTERNAL_LOOP | NPY_ITER_ZEROSIZE_OK,
                              NPY_KEEPORDER, NPY_NO_CASTING, nullptr);
    if (it == nullptr)
        return false;
    ArrayFault worst = {nullptr, 0};
    if (NpyIter_GetIterSize(it) > 0) {
        NpyIter_IterNextFunc *next = NpyIter_GetIterNext(it, nullptr);
        char **data = NpyIter_GetDataPtrArray(it);
        npy_intp *stride = NpyIter_GetInnerStrideArray(it);
        npy_intp *size = NpyIter_GetInnerLoopSizePtr(it);
        do {
            for (npy_intp i = 0; i < *size && worst.rank < 2; ++i) {
                double v;
                std::memcpy(&v, data[0] + i * stride[0], sizeof v);
                const ArrayFault f = array_fault_of(v, param.constraint);
                if (f.rank > worst.rank)
                    worst = f;
            }
        } while (worst.rank < 2 && next(it));
    }
    NpyIter_Deallocate(it);
    return worst.message == nullptr || refuse(worst.message, param.name);
}

// uniform's range: high - low finite and not negative, for every pair the broadcast makes.
bool check_range(const Parameter &low, const Parameter &high)
{
    auto fault = [](double lo, double hi) -> bool {
        const double range = hi - lo;
        if (!std::isfinite(range)) {
            PyErr_SetString(PyExc_OverflowError, "high - low range exceeds valid bounds");
            return true;
        }
        if (range < 0.0) {
            PyErr_SetString(PyExc_ValueError, "high - low < 0");
            return true;
        }
        return false;
    };
    if (low.array == nullptr && high.array == nullptr)
        return !fault(low.scalar, high.scalar);
    PyArrayObject *ops[2];
    int n = 0;
    if (low.array != nullptr)
        ops[n++] = low.array;
    if (high.array != nullptr)
        ops[n++] = high.array;
    npy_uint32 op_flags[2] = {NPY_ITER_READONLY, NPY_ITER_READONLY};
    NpyIter *it = NpyIter_MultiNew(n, ops, NPY_ITER_EXTERNAL_LOOP | NPY_ITER_ZEROSIZE_OK, NPY_KEEPORDER,
                                   NPY_NO_CASTING, op_flags, nullptr);
    if (it == nullptr)
        return false;
    // Over arrays NumPy tests first that every range is finite, then that none is negative.
    bool infinite = false, negative = false;
    if (NpyIter_GetIterSize(it) > 0) {
        NpyIter_IterNextFunc *next = NpyIter_GetIterNext(it, nullptr);
        char **data = NpyIter_GetDataPtrArray(it);
        npy_intp *stride = NpyIter_GetInnerStrideArray(it);
        npy_intp *size = NpyIter_GetInnerLoopSizePtr(it);
        do {
            for (npy_intp i = 0; i < *size && !infinite; ++i) {
                double lo = low.scalar, hi = high.scalar;
                int k = 0;
                if (low.array != nullptr)
                    std::memcpy(&lo, data[k] + i * stride[k], sizeof lo), ++k;
                if (high.array != nullptr)
                    std::memcpy(&hi, data[k] + i * stride[k], sizeof hi);
                const double range = hi - lo;
                infinite = !std::isfinite(range);
                negative = negative || range < 0.0;
            }
        } while (!infinite && next(it));
    }
    NpyIter_Deallocate(it);
    if (infinite)
        PyErr_SetString(PyExc_OverflowError, "Range exceeds valid bounds");
    else if (negative)
        PyErr_SetString(PyExc_ValueError, "high - low < 0");
    return !infinite && !negative;
}

// The row's checks that span its parameters (triangular's), for every element the broadcast
// makes: NumPy's ValueError for the first condition that any element fails.
bool check_faults(const Sampler &row, const Parameter *params)
{
    double p[3];
    PyArrayObject *ops[3];
    int n = 0;
    for (int k = 0; k < row.nparams; ++k) {
        p[k] = params[k].scalar;
        if (params[k].array != nullptr)
            ops[n++] = params[k].array;
    }
    int worst = row.fault(p);  // all scalars; else overwritten by the elements below
    if (n > 0) {
        npy_uint32 op_flags[3] = {NPY_ITER_READONLY, NPY_ITER_READONLY, NPY_ITER_READONLY};
        NpyIter *it = NpyIter_MultiNew(n, ops, NPY_ITER_EXTERNAL_LOOP | NPY_ITER_ZEROSIZE_OK,
                                       NPY_KEEPORDER, NPY_NO_CASTING, op_flags, nullptr);
        if (it == nullptr)
            return false;
        worst = 0;
        if (NpyIter_GetIterSize(it) > 0) {
            NpyIter_IterNextFunc *next = NpyIter_GetIterNext(it, nullptr);
            char **data = NpyIter_GetDataPtrArray(it);
            npy_intp *stride = NpyIter_GetInnerStrideArray(it);
            npy_intp *size = NpyIter_GetInnerLoopSizePtr(it);
            do {
                for (npy_intp i = 0; i < *size && worst != 1; ++i) {
                    for (int k = 0, a = 0; k < row.nparams; ++k)
                        if (params[k].array != nullptr)
                            std::memcpy(&p[k], data[a] + i * stride[a], sizeof p[k]), ++a;
                    const int f = row.fault(p);
                    worst = f != 0 && (worst == 0 || f < worst) ? f : worst;
                }
            } while (worst != 1 && next(it));
        }
        NpyIter_Deallocate(it);
    }
    if (worst != 0)
        PyErr_SetString(PyExc_ValueError,
                        (n > 0 && row.array_faults != nullptr ? row.array_faults : row.faults)[worst - 1]);
    return worst == 0;
}

// A parameter without a default, missing: Cython's TypeError, which counts the arguments
// found before it.
bool check_required(const Sampler &row, PyObject *const *slots)
{
    int required = 0;
    for (int k = 0; k < row.nparams; ++k)
        required += row.params[k].required;
    for (int k = 0; k < row.nparams; ++k)
        if (row.params[k].required && slots[k] == nullptr) {
            PyErr_Format(PyExc_TypeError, "%s() takes at least %d positional argument%s (%d given)",
                         row.name, required, required == 1 ? "" : "s", k);
            return false;
        }
    return true;
}

// dtype= of random, standard_normal and standard_exponential: float64 or float32.
bool parse_dtype(PyObject *Odtype, const char *function, int &typenum)
{
    typenum = NPY_DOUBLE;
    if (Odtype == nullptr)
        return true;
    PyArray_Descr *descr = nullptr;
    if (!PyArray_DescrConverter(Odtype, &descr))
        return false;
    typenum = descr->type_num;
    // A swapped byte order is refused, as NumPy refuses it.
    if ((typenum != NPY_DOUBLE && typenum != NPY_FLOAT) || !PyArray_ISNBO(descr->byteorder)) {
        PyErr_Format(PyExc_TypeError, "Unsupported dtype %R for %s", descr, function);
        Py_DECREF(descr);
        return false;
    }
    Py_DECREF(descr);
    return true;
}

// out=: NumPy's checks, in its words.
bool check_out(PyObject *Oout, int typenum, const Shape &size)
{
    if (!PyArray_Check(Oout)) {
        PyErr_Format(PyExc_TypeError, "Supplied output array is not an array: %.100s", Py_TYPE(Oout)->tp_name);
        return false;
    }
    PyArrayObject *out = reinterpret_cast<PyArrayObject *>(Oout);
    if (PyArray_TYPE(out) != typenum) {
        PyErr_Format(PyExc_TypeError, "Supplied output array has the wrong type. Expected %s, got %S",
                     typenum == NPY_DOUBLE ? "float64" : "float32", reinterpret_cast<PyObject *>(PyArray_DESCR(out)));
        return false;
    }
    if (!PyArray_IS_C_CONTIGUOUS(out) || !PyArray_ISWRITEABLE(out) || !PyArray_ISALIGNED(out) ||
        !PyArray_ISNOTSWAPPED(out)) {
        PyErr_SetString(PyExc_ValueError,
                        "Supplied output array must be contiguous, writable, aligned, and in machine byte-order.");
        return false;
    }
    if (size.given && (size.ndim != PyArray_NDIM(out) ||
                       std::memcmp(size.dims, PyArray_DIMS(out), size.ndim * sizeof(npy_intp)) != 0)) {
        PyErr_SetString(PyExc_ValueError, "size must match out.shape when used together");
        return false;
    }
    return true;
}

}  // namespace

PyObject *sample(const Sampler &row, PyObject *bit_generator, PyObject *const *args, Py_ssize_t nargs,
                 PyObject *kwnames)
{
    const Signature sig = signature_of(row);
    PyObject *slots[kMostArguments];
    if (!parse_arguments(row.name, sig, args, nargs, kwnames, slots))
        return nullptr;
    if (!check_required(row, slots))
        return nullptr;
    Call call{row, {}, {}, NPY_DOUBLE, nullptr, 1};
    int required = 0;
    for (int k = 0; k < row.nparams; ++k)
        required += row.params[k].required;
    for (int k = 0; k < required; ++k)
        if (slots[k] == nullptr) {
            PyErr_Format(PyExc_TypeError, "%s() takes at least %d positional argument%s (%zd given)", row.name,
                         required, required == 1 ? "" : "s", nargs);
            return nullptr;
        }
    bool any_array = false;
    for (int k = 0; k < row.nparams; ++k) {
        if (!parameter_of(slots[k], row.params[k], call.params[k], row.scalars_as_arrays))
            return nullptr;
        any_array = any_array || call.params[k].array != nullptr;
    }
    if (row.finite_range && !check_range(call.params[0], call.params[1]))
        return nullptr;
    if (row.fault != nullptr && !check_faults(row, call.params))
        return nullptr;
    if (!parse_size(slots[row.nparams], call.size) || !parse_threads(slots[sig.count - 1], call.threads))
        return nullptr;
    call.typenum = NPY_DOUBLE;
    if (row.takes_dtype_and_out) {
        if (!parse_dtype(slots[row.nparams + 1], row.name, call.typenum))
            return nullptr;
        PyObject *Oout = slots[sig.count - 2];
        if (Oout != nullptr && Oout != Py_None) {
            if (!check_out(Oout, call.typenum, call.size))
                return nullptr;
            call.out = reinterpret_cast<PyArrayObject *>(Oout);
        }
    } else if (row.result == prngcore::table::Result::int64) {
        call.typenum = NPY_INT64;
    }
    // The MT64's lock holds its state array for this thread: the paths below, which work on a
    // state array, find the hold and draw on the lock's state.
    LockRef L = lock_of(bit_generator);
    PyObject *result = nullptr;
    if (!L || !with_lock(L.get(), [&](Held *) {
            PyObject *Omt = L->array;
            result = any_array               ? draw_broadcast(call, Omt)
                     : call.out != nullptr ? draw_into_out(call, Omt)
                     : !call.size.given  ? draw_one(call, Omt)
                                         : draw_scalar_fill(call, Omt);
            return result != nullptr;
        })) {
        Py_XDECREF(result);
        return nullptr;
    }
    return result;
}

}  // namespace streams::layer
