// The Generator's integers, shuffle and permutation, which are the module's functions of those
// names called on the MT64's state array while its lock is held, and bytes; the table of the
// methods that are not samplers of the table, with the helpers they share.  Python and NumPy
// C API code, under the interpreter lock; bytes draws into its own new object without it.
#include "generator_methods.h"

#include "generator.h"
#include "layer.h"
#include "shuffle_moves.h"

#include <prngcore/samplers.h>

#include <cstring>

namespace streams {
namespace methods {

// Sets a TypeError such as "bytes() missing required argument 'length' (pos 1)", with position
// counted from 1. The result is false in every case, so a bool check can return it directly, and a
// method that returns an object writes `return missing(...), nullptr`.
bool missing(const char *function, const char *name, int position)
{
    PyErr_Format(PyExc_TypeError, "%s() missing required argument '%s' (pos %d)", function, name, position);
    return false;
}

// Raises NumPy's own AxisError where it can be had, else a plain IndexError with similar text.
// AxisError derives from IndexError (and ValueError), so a caller that catches IndexError handles
// both. Returns false, for axis_of to pass on.
bool axis_error(Py_ssize_t axis, int ndim)
{
    // Looked up only once an axis has been refused, so valid calls don't pay for the import. Each
    // step below runs only if the one before gave an object, so one test of `error` covers a
    // failed import, lookup or call.
    PyObject *exceptions = PyImport_ImportModule("numpy.exceptions");
    PyObject *type = exceptions == nullptr ? nullptr : PyObject_GetAttrString(exceptions, "AxisError");
    Py_XDECREF(exceptions);
    // The format has to match the C types passed through the variable arguments: n for a
    // Py_ssize_t, i for an int. AxisError composes its message from the two numbers.
    PyObject *error = type == nullptr ? nullptr : PyObject_CallFunction(type, "ni", axis, ndim);
    if (error != nullptr) {
        // PyErr_SetObject takes references of its own, so this function still drops the ones it
        // holds on error and type.
        PyErr_SetObject(type, error);
        Py_DECREF(error);
    } else {
        // Whichever step failed left its own exception, which would tell the caller nothing about
        // the axis; it gives way to the IndexError.
        PyErr_Clear();
        PyErr_Format(PyExc_IndexError, "axis %zd is out of bounds for array of dimension %d", axis, ndim);
    }
    Py_XDECREF(type);
    return false;
}

// Reads an axis through __index__ and writes it counted from the front. With ndim 3, -1 becomes 2
// and -3 becomes 0, while 3 and -4 are refused; with ndim 0 no axis passes. On failure an
// exception is set and `axis` keeps the value it had.
bool axis_of(PyObject *Oaxis, int ndim, int &axis)
{
    // Given an exception type, PyNumber_AsSsize_t raises it for an integer too large for
    // Py_ssize_t instead of clipping the value. As -1 is also a valid axis, only a pending
    // exception marks it as a failure.
    const Py_ssize_t a = PyNumber_AsSsize_t(Oaxis, PyExc_OverflowError);
    if (a == -1 && PyErr_Occurred())
        return false;
    if (a < -ndim || a >= ndim)
        return axis_error(a, ndim);
    // After the range check one addition of ndim is enough, and the result lies in 0 to ndim - 1,
    // so the cast to int loses nothing.
    axis = static_cast<int>(a < 0 ? a + ndim : a);
    return true;
}

// Guards a method that writes into x while it draws: if x lay over the generator's words, each
// write would change the state that later draws read. Returns false with a ValueError naming the
// argument when the two meet.
bool apart_from_state(Mt64Lock *L, PyArrayObject *x, const char *name)
{
    const void *state = PyArray_DATA(reinterpret_cast<PyArrayObject *>(L->array));
    // The state's length is passed in bytes, hence the count of 64-bit elements times their size.
    if (!meets(array_extent(x), state, kStateElements * sizeof(uint64_t)))
        return true;
    PyErr_Format(PyExc_ValueError, "varnel_streams: %s must not share memory with the state array", name);
    return false;
}

namespace {

// A method that is the module's function of its name on the state array: its signature, its
// required arguments, and the module's function, made a callable on first use.
struct Forwarded {
    // Serves as the key find_function looks for in the module's method table and as the function
    // name in argument errors, so it must equal the table's name exactly.
    const char *name;
    // Its names are used twice: to parse the method's arguments, and as the keywords sent to the
    // module's function. A name that function does not accept would make the call fail.
    layer::Signature sig;
    // The check covers the first `required` slots, so required arguments have to come first in the
    // signature.
    int required;
    // Null until find_function succeeds, then an owned reference that is not released here.
    // Filling it in is why the three records below are not const; the interpreter lock guards the
    // write.
    PyObject *function;
};

// No defaults are recorded here: an optional argument the caller leaves out is not sent on, so the
// module's function applies its own.
Forwarded integers_call = {"integers", {{"low", "high", "size", "dtype", "endpoint"}, 5}, 1, nullptr};
Forwarded shuffle_call = {"shuffle", {{"x", "axis"}, 2}, 1, nullptr};
Forwarded permutation_call = {"permutation", {{"x", "axis"}, 2}, 1, nullptr};

// Makes f.function ready, or returns false with an exception set. The search goes by name through
// the module's table up to the entry with a null name, and runs again on a later call if no
// callable was made.
bool find_function(Forwarded &f)
{
    if (f.function != nullptr)
        return true;
    for (PyMethodDef *def = integer_methods; def->ml_name != nullptr; ++def)
        if (std::strcmp(def->ml_name, f.name) == 0) {
            // Kept for the module's life, as the method table is.
            f.function = PyCFunction_NewEx(def, nullptr, nullptr);
            // If the callable could not be created, its exception is already set and f.function is
            // still null, so the next call tries again.
            return f.function != nullptr;
        }
    // Reached when no table entry has the name. That is a mismatch between the records above and
    // the module's table, not a caller's mistake, hence SystemError.
    PyErr_Format(PyExc_SystemError, "varnel_streams: the module has no function %s", f.name);
    return false;
}

// The module's function called as function(state_array, **given arguments), holding the
// MT64's lock: varnel's hold is this thread's, and the function draws on the held state, so
// the values are those the function gives for the MT64's state, and the draws the MT64's.
PyObject *forward(Forwarded &f, PyObject *self, PyObject *const *args, Py_ssize_t nargs, PyObject *kwnames)
{
    // One entry for each name in the signature, null where the argument was not given. The
    // references are borrowed: the method's caller keeps its arguments alive until the method
    // returns, so nothing here releases them.
    PyObject *slots[layer::kMostArguments];
    if (!layer::parse_arguments(f.name, f.sig, args, nargs, kwnames, slots))
        return nullptr;
    // Has to be checked here, because null slots are skipped when the call is built. k + 1 gives
    // the position counted from 1, so a missing x in shuffle is reported as pos 1.
    for (int k = 0; k < f.required; ++k)
        if (slots[k] == nullptr)
            return missing(f.name, f.sig.names[k], k + 1), nullptr;
    PyObject *bg = generator_bit_generator(self);
    // The callable is found before the lock is looked up, so a failure here leaves nothing to
    // undo.
    if (bg == nullptr || !find_function(f))
        return nullptr;
    LockRef L = lock_of(bg);
    if (!L)
        return nullptr;
    // Room for the state array and, at most, every argument a signature can hold.
    PyObject *call[1 + layer::kMostArguments];
    int given = 0;
    for (int k = 0; k < f.sig.count; ++k)
        given += slots[k] != nullptr;
    // The tuple of keyword names must have exactly one entry for each keyword value, so the given
    // arguments are counted first. For integers(1, 7, size=6) that is 3, with dtype and endpoint
    // left out.
    PyObject *names = PyTuple_New(given);
    if (names == nullptr)
        return nullptr;
    // The state array is the one positional argument and so comes first. It is borrowed from L,
    // which stays in scope until after the call.
    call[0] = L->array;
    // k walks the signature and j the arguments given, so names[j] always belongs to call[1 + j].
    // integers(1, 7, size=6) gives call = {state array, 1, 7, 6} and names = (low, high, size).
    for (int k = 0, j = 0; k < f.sig.count; ++k) {
        if (slots[k] == nullptr)
            continue;
        PyObject *name = PyUnicode_InternFromString(f.sig.names[k]);
        if (name == nullptr) {
            // The tuple may be only partly filled here; releasing it copes with entries that are
            // still null.
            Py_DECREF(names);
            return nullptr;
        }
        // PyTuple_SET_ITEM takes over the new reference to name, so there is no matching release.
        PyTuple_SET_ITEM(names, j, name);
        call[1 + j++] = slots[k];
    }
    // Declared outside the lambda because with_lock hands back only a bool.
    PyObject *result = nullptr;
    const bool ok = with_lock(L.get(), [&](Held *) {
        // The 1 counts the positional arguments; the values after it are matched to names. The
        // vectorcall offset flag is not set, because there is no spare entry before call[0] for
        // the callee to overwrite.
        result = PyObject_Vectorcall(f.function, call, 1, names);
        return result != nullptr;
    });
    // The callee reads names during the call, so the tuple is released only now, on success and
    // failure alike.
    Py_DECREF(names);
    if (!ok) {
        // result is null if the function raised. If with_lock answers false although the function
        // gave an object, that object is released here instead of leaking.
        Py_XDECREF(result);
        return nullptr;
    }
    return result;
}

// forward checks only the argument names and that low is present; the types, bounds and dtype are
// left to the module's function, whose exceptions come back unchanged.
PyObject *integers(PyObject *self, PyObject *const *args, Py_ssize_t nargs, PyObject *kwnames)
{
    return forward(integers_call, self, args, nargs, kwnames);
}

// x is passed on as the caller's own object, not a copy, which is what lets the caller see the
// shuffle in place.
PyObject *shuffle(PyObject *self, PyObject *const *args, Py_ssize_t nargs, PyObject *kwnames)
{
    return forward(shuffle_call, self, args, nargs, kwnames);
}

// An integer x and an array travel the same path; telling them apart is left to the module's
// function.
PyObject *permutation(PyObject *self, PyObject *const *args, Py_ssize_t nargs, PyObject *kwnames)
{
    return forward(permutation_call, self, args, nargs, kwnames);
}

// Reads the length, looks up the lock and allocates the result before any draw, so a call refused
// for its length or for lack of memory leaves the generator's state where it was.
PyObject *bytes(PyObject *self, PyObject *const *args, Py_ssize_t nargs, PyObject *kwnames)
{
    static const layer::Signature sig = {{"length"}, 1};
    // The signature has a single name, so one pointer stands in for the array of slots.
    PyObject *Olength;
    if (!layer::parse_arguments("bytes", sig, args, nargs, kwnames, &Olength))
        return nullptr;
    if (Olength == nullptr)
        return missing("bytes", "length", 1), nullptr;
    PyObject *bg = generator_bit_generator(self);
    if (bg == nullptr)
        return nullptr;
    // An integer, or a float truncated toward zero, as NumPy takes it.
    PyObject *v = PyFloat_Check(Olength) ? PyNumber_Long(Olength) : PyNumber_Index(Olength);
    // Null for a value that is neither a float nor an integer, and for a NaN or infinite float,
    // with Python's exception kept. Otherwise 10.9 gives 10, and -0.5 gives 0 and so passes the
    // sign check below.
    if (v == nullptr)
        return nullptr;
    const Py_ssize_t length = PyLong_AsSsize_t(v);
    Py_DECREF(v);
    // An integer beyond Py_ssize_t comes back as -1 with an OverflowError set. A genuine -1 has no
    // exception pending and goes on to the ValueError below.
    if (length == -1 && PyErr_Occurred())
        return nullptr;
    // Tested before the allocation, which would answer a negative size with a SystemError. Zero is
    // allowed and gives an empty bytes object.
    if (length < 0) {
        PyErr_SetString(PyExc_ValueError, "varnel_streams: length must not be negative");
        return nullptr;
    }
    LockRef L = lock_of(bg);
    if (!L)
        return nullptr;
    // With a null source the contents are left uninitialised, so the object must not be returned
    // unless the fill below has run.
    PyObject *b = PyBytes_FromStringAndSize(nullptr, length);
    if (b == nullptr)
        return nullptr;
    // The new object is this call's alone until it returns.
    char *to = PyBytes_AS_STRING(b);
    if (!with_lock(L.get(), [&](Held *h) {
            // One 64-bit draw yields 8 bytes, so the threshold, counted in draws elsewhere, is
            // multiplied by 8 to compare with a length in bytes. The inner lambda may run without
            // the interpreter lock and so touches only the raw buffer and the held words and
            // counter, no Python object.
            run(length >= 8 * kWithoutLock,
                [&] { prngcore_bytes(h->words, &h->counter, to, static_cast<size_t>(length)); });
            // The fill reports no failure of its own, so a false from with_lock does not come from
            // the draws.
            return true;
        })) {
        // The buffer may still be uninitialised at this point, so the object is dropped and not
        // handed out.
        Py_DECREF(b);
        return nullptr;
    }
    return b;
}

// A PyMethodDef stores its function as a two-argument PyCFunction, whatever its real signature.
// Going through void (*)() is the usual way to make that cast without a compiler warning. The
// interpreter casts back according to the row's flags, so the result is only right beside
// kFastKeywords.
PyCFunction as_function(PyObject *(*f)(PyObject *, PyObject *const *, Py_ssize_t, PyObject *))
{
    return reinterpret_cast<PyCFunction>(reinterpret_cast<void (*)()>(f));
}

// Makes the interpreter call a method as (self, args, nargs, kwnames), the signature as_function
// accepts. A new row in the table below needs both; with other flags the function would be called
// with the wrong arguments.
constexpr int kFastKeywords = METH_FASTCALL | METH_KEYWORDS;

}  // namespace
}  // namespace methods

// Each text opens with the signature help() shows; the algorithms, with their draws, are in the
// README's stream promise.
PyMethodDef generator_methods[] = {
    {"integers", methods::as_function(methods::integers), methods::kFastKeywords,
     "integers($self, /, low, high=None, size=None, dtype='int64', endpoint=False)\n--\n\n"
     "Uniform integers on [low, high), or [low, high] with endpoint, as NumPy's "
     "Generator.integers: the values varnel_streams.integers gives for the MT64's state.\n\n"
     "Parameters\n----------\nlow : int or array_like of ints\n"
     "    The lowest value (the highest plus one, with 0 the lowest, when high is None).\n"
     "high : int or array_like of ints, optional\n"
     "    One more than the highest value, or the highest with endpoint.\n"
     "size : int or tuple of ints, optional\n"
     "    The shape of the output; None gives one value for single bounds.\n"
     "dtype : dtype, optional\n    One of NumPy's integer types or bool; int64 by default.\n"
     "endpoint : bool, optional\n    Whether high is a value the range holds.\n\nReturns\n"
     "-------\nout : ndarray or scalar\n    The values.\n\nRaises\n------\nValueError\n"
     "    A bound outside the dtype, or a range with no integer in it.\n\nExamples\n--------\n"
     ">>> import varnel_streams\n>>> g = varnel_streams.default_rng(2026)\n"
     ">>> g.integers(1, 7, size=6)\narray([2, 4, 3, 5, 2, 5])\n>>> g.integers(5)\nnp.int64(1)"},
    {"shuffle", methods::as_function(methods::shuffle), methods::kFastKeywords,
     "shuffle($self, /, x, axis=0)\n--\n\n"
     "Shuffles the array or mutable sequence x in place along axis, as "
     "varnel_streams.shuffle does for the MT64's state; returns None.\n\n"
     "Parameters\n----------\nx : ndarray or mutable sequence\n    What to shuffle, in place.\n"
     "axis : int, optional\n    The axis to shuffle along (0 for a sequence).\n\nReturns\n"
     "-------\nNone\n\nRaises\n------\nValueError\n    A read-only array.\n\nExamples\n--------\n"
     ">>> import numpy as np, varnel_streams\n>>> x = np.arange(8)\n"
     ">>> varnel_streams.default_rng(2026).shuffle(x)\n>>> x\narray([6, 0, 5, 1, 3, 7, 4, 2])"},
    {"permutation", methods::as_function(methods::permutation), methods::kFastKeywords,
     "permutation($self, /, x, axis=0)\n--\n\n"
     "A permutation of arange(x) for an integer x, else a copy of x shuffled along axis: "
     "the values varnel_streams.permutation gives for the MT64's state.\n\n"
     "Parameters\n----------\nx : int or array_like\n"
     "    An integer n, for a permutation of arange(n), or the array to permute a copy of.\n"
     "axis : int, optional\n    The axis to shuffle along.\n\nReturns\n-------\nout : ndarray\n"
     "    The permuted values.\n\nRaises\n------\nnumpy.exceptions.AxisError\n"
     "    An axis the array lacks.\n\nExamples\n--------\n>>> import varnel_streams\n"
     ">>> varnel_streams.default_rng(2026).permutation(8)\narray([6, 0, 5, 1, 3, 7, 4, 2])"},
    {"bytes", methods::as_function(methods::bytes), methods::kFastKeywords,
     "bytes($self, /, length)\n--\n\n"
     "length random bytes: ceil(length / 8) 64-bit draws, each giving its bytes least "
     "significant first, the last cut short (prngcore_bytes).\n\n"
     "Parameters\n----------\nlength : int\n    The number of bytes.\n\nReturns\n-------\n"
     "out : bytes\n    The bytes.\n\nExamples\n--------\n>>> import varnel_streams\n"
     ">>> varnel_streams.default_rng(2026).bytes(10)\nb'-qw\\xdc?mGQ\\x08\\xcc'"},
    {"permuted", methods::as_function(methods::permuted), methods::kFastKeywords,
     "permuted($self, /, x, *, axis=None, out=None)\n--\n\n"
     "x with each 1-d slice along axis shuffled independently (axis None: the flattened array), "
     "as a new array or into out: the slices in C order of the other axes' indices, each "
     "shuffled as prngcore_shuffle does.\n\n"
     "Parameters\n----------\nx : array_like\n    The array whose slices to shuffle.\n"
     "axis : int or None, optional\n"
     "    The axis along which each slice is shuffled; None shuffles the flattened array.\n"
     "out : ndarray, optional\n    The array to write into, of x's shape; it may be x.\n\n"
     "Returns\n-------\nout : ndarray\n    The shuffled array.\n\nRaises\n------\n"
     "numpy.exceptions.AxisError\n    An axis that x lacks.\n\nExamples\n--------\n"
     ">>> import numpy as np, varnel_streams\n"
     ">>> varnel_streams.default_rng(2026).permuted(np.arange(8).reshape(2, 4), axis=1)\n"
     "array([[2, 0, 3, 1],\n       [6, 5, 4, 7]])"},
    {"choice", methods::as_function(methods::choice), methods::kFastKeywords,
     "choice($self, /, a, size=None, replace=True, p=None, axis=0, shuffle=True)\n--\n\n"
     "A sample of arange(a) for an integer a, or of an array's entries along axis, with or "
     "without replacement, uniform or with the chances p.  Without p, varnel_streams.choice's "
     "indices; with p, prngcore_choice_weighted's or prngcore_sample_weighted's.  shuffle changes "
     "no value: the order drawn is already random.\n\n"
     "Parameters\n----------\na : int or array_like\n"
     "    The values to sample along axis, or n for arange(n).\n"
     "size : int or tuple of ints, optional\n    The shape of the sample; None gives one value.\n"
     "replace : bool, optional\n    Whether a value may be chosen more than once.\n"
     "p : 1-d array_like of floats, optional\n    The chance of each entry; uniform when None.\n"
     "axis : int, optional\n    The axis to sample along.\nshuffle : bool, optional\n"
     "    Taken as NumPy takes it; it changes no value.\n\nReturns\n-------\n"
     "samples : ndarray or scalar\n    The sample.\n\nRaises\n------\nValueError\n"
     "    A sample larger than a without replacement, any sample of an empty a, or chances\n"
     "    that are negative or do not sum to 1.\n\nExamples\n--------\n>>> import varnel_streams\n"
     ">>> g = varnel_streams.default_rng(2026)\n>>> g.choice(10, size=4, replace=False)\n"
     "array([3, 6, 5, 8])\n>>> g.choice(['a', 'b', 'c'], size=5, p=[0.5, 0.25, 0.25])\n"
     "array(['a', 'b', 'a', 'c', 'c'], dtype='<U1')"},
    {"dirichlet", methods::as_function(methods::dirichlet), methods::kFastKeywords,
     "dirichlet($self, /, alpha, size=None)\n--\n\n"
     "Dirichlet vectors of the concentrations alpha, of shape size + (len(alpha),): each k "
     "standard gammas of shapes alpha in index order divided by their sum, or stick-breaking "
     "with beta where every gamma is 0 (prngcore_dirichlet_fill).\n\n"
     "Parameters\n----------\nalpha : sequence of floats\n"
     "    The concentrations, each positive.\nsize : int or tuple of ints, optional\n"
     "    The shape of the vectors' array; None gives one vector.\n\nReturns\n-------\n"
     "samples : ndarray\n    The vectors, of shape size + (len(alpha),).\n\nRaises\n------\n"
     "ValueError\n    A concentration that is not positive.\n\nExamples\n--------\n"
     ">>> import varnel_streams\n"
     ">>> varnel_streams.default_rng(2026).dirichlet([2.0, 3.0, 5.0], size=2)\n"
     "array([[0.06672151, 0.22235144, 0.71092706],\n       [0.02255   , 0.29698514, 0.68046485]])"},
    {"multivariate_normal", methods::as_function(methods::multivariate_normal), methods::kFastKeywords,
     "multivariate_normal($self, /, mean, cov, size=None, check_valid='warn', tol=1e-08, *, method='svd')\n--\n\n"
     "Normal vectors mean + A z of shape size + (len(mean),), A A^T = cov by our own Cholesky or "
     "cyclic Jacobi in a fixed order (prngcore_multivariate_normal_factor), z standard normals "
     "in C order (prngcore_multivariate_normal_fill).\n\n"
     "Parameters\n----------\nmean : 1-d array_like\n    The mean vector.\ncov : 2-d array_like\n"
     "    The covariance matrix, symmetric and positive semi-definite.\n"
     "size : int or tuple of ints, optional\n"
     "    The shape of the vectors' array; None gives one vector.\n"
     "check_valid : {'warn', 'raise', 'ignore'}, optional\n"
     "    What a cov that is not positive semi-definite gives.\ntol : float, optional\n"
     "    The tolerance of that check.\nmethod : {'svd', 'eigh', 'cholesky'}, optional\n"
     "    The factorisation of cov.\n\nReturns\n-------\nout : ndarray\n"
     "    The vectors, of shape size + (len(mean),).\n\nRaises\n------\nValueError\n"
     "    Shapes that do not match, or with check_valid='raise', a cov that is not positive\n"
     "    semi-definite.\n\nExamples\n--------\n>>> import varnel_streams\n"
     ">>> g = varnel_streams.default_rng(2026)\n"
     ">>> g.multivariate_normal([1.0, -1.0], [[2.0, 0.6], [0.6, 1.0]], size=2)\n"
     "array([[ 0.27791441, -2.50805043],\n       [ 1.52727985, -1.87819842]])"},
    {"multivariate_hypergeometric", methods::as_function(methods::multivariate_hypergeometric),
     methods::kFastKeywords,
     "multivariate_hypergeometric($self, /, colors, nsample, size=None, method='marginals')\n--\n\n"
     "Counts of each colour among nsample items drawn without replacement from colors, int64 of "
     "shape size + (len(colors),) (prngcore_multivariate_hypergeometric_fill). 'marginals': each "
     "colour's count in index order by the hypergeometric of it against the colours after it, "
     "the last colour with items taking what is left. 'count': the items one at a time, each "
     "from a bounded integer (one draw a try): up to 2^22 items a partial Fisher-Yates shuffle of "
     "a row of their labels, undone after each variate; more, the colour whose running sum first "
     "exceeds a bounded r; above half the items, those left behind are drawn instead.\n\n"
     "Parameters\n----------\ncolors : sequence of int\n    The number of items of each colour.\n"
     "nsample : int\n    The number of items drawn, at most sum(colors).\n"
     "size : int or tuple of ints, optional\n    The shape of the variates' array; None gives one.\n"
     "method : {'marginals', 'count'}, optional\n    The algorithm, as above.\n\n"
     "Returns\n-------\nvariates : ndarray of int64\n    Of shape size + (len(colors),).\n\n"
     "Raises\n------\nValueError\n    As NumPy's Generator: an unknown method, negative counts or "
     "nsample,\n    nsample above the items, or a total beyond the method's limit.\n\n"
     "Examples\n--------\n>>> import varnel_streams\n>>> g = varnel_streams.default_rng(2026)\n"
     ">>> g.multivariate_hypergeometric([5, 10, 15], 10, size=2)\n"
     "array([[1, 4, 5],\n       [2, 4, 4]])"},
    {"multinomial", methods::as_function(methods::multinomial), methods::kFastKeywords,
     "multinomial($self, /, n, pvals, size=None)\n--\n\n"
     "Multinomial counts of n trials with the chances pvals (the last the rest), of shape "
     "size + (pvals.shape[-1],), size defaulting to the broadcast of n and pvals[..., :-1]: "
     "conditional binomials, binomial(m, min(1, p_j / (1 - p_0 - ... - p_(j-1)))) in index "
     "order, m the trials left, the last count the rest (prngcore_multinomial_fill).\n\n"
     "Parameters\n----------\nn : int or array_like of ints\n    The number of trials.\n"
     "pvals : array_like of floats\n    The chances of each outcome; the last is taken as the rest.\n"
     "size : int or tuple of ints, optional\n    The shape of the variates' array; None gives the "
     "broadcast\n    of n and pvals[..., :-1].\n\n"
     "Returns\n-------\nout : ndarray of int64\n    Of shape size + (pvals.shape[-1],).\n\n"
     "Raises\n------\nValueError\n    As NumPy's Generator: pvals outside [0, 1] or NaN, "
     "sum(pvals[:-1]) > 1,\n    or n < 0.\n\n"
     "Examples\n--------\n>>> import varnel_streams\n>>> g = varnel_streams.default_rng(2026)\n"
     ">>> g.multinomial(20, [0.2, 0.3, 0.5], size=2)\n"
     "array([[ 3,  7, 10],\n       [ 4,  7,  9]])"},
    {nullptr, nullptr, 0, nullptr},
};

}  // namespace streams
