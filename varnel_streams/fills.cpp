// Fills into arrays the caller already has: uniform deviates, normal pairs,
// Poisson deviates and raw draws, each the values of the allocating call for
// the same state.  Python and NumPy C API code; the draws themselves run on
// a held copy of the state.
#include "streams.h"

#include <prngcore/samplers.h>

#include <algorithm>
#include <cstring>
#include <memory>

using namespace streams;

namespace {

// A long fill lets go of the interpreter lock, as varnel's calls do, from the
// same sizes on.  Without the lock, Python code in other threads may give an
// output array a new buffer and free the old one (ndarray.__setstate__ does,
// even while views or exports of it exist), so the values go first into a
// private chunk, small enough to stay in cache, and are copied into the
// output with the lock held again, once the output is checked to be the
// array it was.  The chunk holds a quarter of a megabyte of each output.
constexpr long kUniformWithoutLock = 4096;
constexpr long kNormalWithoutLock = 256;
constexpr long kPoissonWithoutLock = 256;
constexpr long kRawWithoutLock = 4096;
constexpr long kChunk = 32768;

// With no other thread in the interpreter, letting go of the interpreter
// lock would let nothing else run, and the copy through the chunk costs a
// third of a fill (measured at 10^7 values): the fill then writes straight
// into the output, holding the lock throughout.
bool only_thread()
{
    PyThreadState *first = PyInterpreterState_ThreadHead(PyThreadState_GetInterpreter(PyThreadState_Get()));
    return first != nullptr && PyThreadState_Next(first) == nullptr;
}

constexpr const char *kOutputChanged =
    "varnel_streams: the output array was changed during the call";

struct OutputKind {
    const char *dtype;
    bool (*matches)(PyArrayObject *);
};

bool is_float64(PyArrayObject *a) { return PyArray_TYPE(a) == NPY_DOUBLE; }
bool is_uint64(PyArrayObject *a) { return is_unsigned_64(a); }

constexpr OutputKind kDoubles = {"float64", is_float64};
constexpr OutputKind kWords = {"uint64", is_uint64};

// What NumPy's out= takes: an array of the right type, in the machine's byte
// order, C-contiguous, aligned and writeable.  Sets a ValueError otherwise.
bool check_output(PyObject *O, const char *name, const OutputKind &kind)
{
    if (!PyArray_Check(O)) {
        PyErr_Format(PyExc_ValueError, "varnel_streams: %s must be a NumPy array, not %.100s",
                     name, Py_TYPE(O)->tp_name);
        return false;
    }
    PyArrayObject *a = reinterpret_cast<PyArrayObject *>(O);
    const char *fault = nullptr;
    if (!kind.matches(a))
        fault = "must be of type %s";
    else if (!PyArray_ISNOTSWAPPED(a))
        fault = "must be in the machine's byte order";
    else if (!PyArray_IS_C_CONTIGUOUS(a))
        fault = "must be C-contiguous";
    else if (!PyArray_ISALIGNED(a))
        fault = "must be aligned";
    else if (!PyArray_ISWRITEABLE(a))
        fault = "must be writeable";
    if (fault == nullptr)
        return true;
    char message[kMsgSize];
    std::snprintf(message, sizeof message, "varnel_streams: %s ", name);
    const size_t used = std::strlen(message);
    std::snprintf(message + used, sizeof message - used, fault, kind.dtype);
    PyErr_SetString(PyExc_ValueError, message);
    return false;
}

bool overlap(PyArrayObject *a, const void *start, size_t bytes)
{
    const char *p = static_cast<const char *>(PyArray_DATA(a));
    const char *q = static_cast<const char *>(start);
    return p < q + bytes && q < p + PyArray_NBYTES(a);
}

// The fills' common part, after parsing: checks the state array and the
// outputs (of one shape, sharing no memory with each other or with the state
// array), then draws under varnel's hold on the state array.  fill(mt, mti,
// outputs, count) writes count values into each output.  Nothing is drawn
// unless every check passes; an output changed during a lock-free fill stops
// it with a ValueError, the state advanced by the chunks drawn.
template <int kOutputs, class Fill>
PyObject *fill_into(PyObject *Omt, PyObject *const (&Oout)[kOutputs], const char *const (&names)[kOutputs],
                    const OutputKind &kind, long without_lock_from, Fill fill)
{
    if (varnel->check_valid_mt_object(Omt) != 1)
        return nullptr;
    PyArrayObject *out[kOutputs];
    for (int k = 0; k < kOutputs; ++k) {
        if (!check_output(Oout[k], names[k], kind))
            return nullptr;
        out[k] = reinterpret_cast<PyArrayObject *>(Oout[k]);
        const size_t state_bytes = kStateElements * sizeof(uint64_t);
        if (overlap(out[k], PyArray_DATA(reinterpret_cast<PyArrayObject *>(Omt)), state_bytes)) {
            PyErr_Format(PyExc_ValueError,
                         "varnel_streams: %s must not share memory with the state array", names[k]);
            return nullptr;
        }
    }
    const npy_intp n = PyArray_SIZE(out[0]);
    if constexpr (kOutputs == 2) {
        if (!PyArray_SAMESHAPE(out[0], out[1])) {
            PyErr_SetString(PyExc_ValueError, "varnel_streams: x and y must have the same shape");
            return nullptr;
        }
        if (overlap(out[0], PyArray_DATA(out[1]), PyArray_NBYTES(out[1]))) {
            PyErr_SetString(PyExc_ValueError, "varnel_streams: x and y must not share memory");
            return nullptr;
        }
    }
    State s;
    VarnelHold mine = {s.words, &s.counter, nullptr, nullptr, 0, nullptr, nullptr};
    VarnelHold *h = varnel->hold(Omt, &mine);
    if (h == nullptr)
        return nullptr;
    bool changed = false;
    if (n < without_lock_from || only_thread()) {
        void *dest[kOutputs];
        for (int k = 0; k < kOutputs; ++k)
            dest[k] = PyArray_DATA(out[k]);
        fill(h->words, h->counter, dest, static_cast<long>(n));
    } else {
        const size_t item = PyArray_ITEMSIZE(out[0]);
        std::unique_ptr<char[]> chunk(new char[kOutputs * kChunk * item]);
        void *data[kOutputs];
        void *dest[kOutputs];
        for (int k = 0; k < kOutputs; ++k) {
            data[k] = PyArray_DATA(out[k]);
            dest[k] = chunk.get() + k * kChunk * item;
        }
        for (npy_intp done = 0; done < n && !changed;) {
            const long m = static_cast<long>(std::min<npy_intp>(kChunk, n - done));
            Py_BEGIN_ALLOW_THREADS
            fill(h->words, h->counter, dest, m);
            Py_END_ALLOW_THREADS
            for (int k = 0; k < kOutputs && !changed; ++k) {
                changed = PyArray_DATA(out[k]) != data[k] || PyArray_SIZE(out[k]) != n ||
                          !check_output(Oout[k], names[k], kind);
                PyErr_Clear();
            }
            for (int k = 0; k < kOutputs && !changed; ++k)
                std::memcpy(static_cast<char *>(data[k]) + done * item, dest[k], m * item);
            done += m;
        }
    }
    if (h == &mine && varnel->unhold(Omt, &mine) != 1)
        return nullptr;
    if (changed) {
        PyErr_SetString(PyExc_ValueError, kOutputChanged);
        return nullptr;
    }
    if constexpr (kOutputs == 1) {
        Py_INCREF(Oout[0]);
        return Oout[0];
    } else
        return Py_BuildValue("OO", Oout[0], Oout[1]);
}

double *as_doubles(void *p) { return static_cast<double *>(p); }

PyObject *uniform_into(PyObject *, PyObject *args)
{
    PyObject *Omt, *Ox;
    if (!PyArg_ParseTuple(args, "OO", &Omt, &Ox))
        return nullptr;
    return fill_into<1>(Omt, {Ox}, {"out"}, kDoubles, kUniformWithoutLock,
                        [](uint64_t *mt, int *mti, void **x, long n) {
                            genrand64_real1n(mt, mti, as_doubles(x[0]), n);
                        });
}

PyObject *normal_into(PyObject *, PyObject *args)
{
    PyObject *Omt, *Ox, *Oy;
    if (!PyArg_ParseTuple(args, "OOO", &Omt, &Ox, &Oy))
        return nullptr;
    return fill_into<2>(Omt, {Ox, Oy}, {"x", "y"}, kDoubles, kNormalWithoutLock,
                        [](uint64_t *mt, int *mti, void **xy, long n) {
                            prngcore_normal_pairs(mt, mti, as_doubles(xy[0]), as_doubles(xy[1]), n);
                        });
}

PyObject *poisson_into(PyObject *, PyObject *args)
{
    PyObject *Omt, *Ox;
    double mean;
    if (!PyArg_ParseTuple(args, "OdO", &Omt, &mean, &Ox))
        return nullptr;
    if (varnel->check_valid_mt_object(Omt) != 1)
        return nullptr;
    if (!valid_poisson_mean(mean))
        return refuse_poisson_mean("varnel_streams: ", mean);
    return fill_into<1>(Omt, {Ox}, {"out"}, kDoubles, kPoissonWithoutLock,
                        [mean](uint64_t *mt, int *mti, void **x, long n) {
                            prngcore_poisson_fill(mt, mti, mean, as_doubles(x[0]), n);
                        });
}

PyObject *random_raw_into(PyObject *, PyObject *args)
{
    PyObject *Omt, *Ox;
    if (!PyArg_ParseTuple(args, "OO", &Omt, &Ox))
        return nullptr;
    return fill_into<1>(Omt, {Ox}, {"out"}, kWords, kRawWithoutLock,
                        [](uint64_t *mt, int *mti, void **x, long n) {
                            genrand64_int64n(mt, mti, static_cast<uint64_t *>(x[0]), n);
                        });
}

}  // namespace

// Each text opens with the signature help() shows; the module's docstring
// says how the outputs are checked (check_output and fill_into above).
PyMethodDef streams::fill_methods[] = {
    {"uniform_into", uniform_into, METH_VARARGS,
     "uniform_into($module, mt, out, /)\n--\n\n"
     "out = uniform_into(mt, out)\n\nFills the float64 array out with uniform deviates on [0, 1], "
     "the values varnel.uniform(mt, out.size) would give, and returns it.  Its outputs are checked as help(varnel_streams) says."},
    {"normal_into", normal_into, METH_VARARGS,
     "normal_into($module, mt, x, y, /)\n--\n\n"
     "x, y = normal_into(mt, x, y)\n\nFills the float64 arrays x and y, of one shape, with the "
     "standard normal pairs varnel.normal(mt, x.size) would give, and returns them.  x and y "
     "must have one shape and share no memory.  Its outputs are checked as help(varnel_streams) says."},
    {"poisson_into", poisson_into, METH_VARARGS,
     "poisson_into($module, mt, mu, out, /)\n--\n\n"
     "out = poisson_into(mt, mu, out)\n\nFills the float64 array out with the Poisson deviates of "
     "mean mu that varnel.poisson(mt, mu, out.size) would give, and returns it.  A negative, "
     "NaN or infinite mu is a ValueError.  Its outputs are checked as help(varnel_streams) says."},
    {"random_raw_into", random_raw_into, METH_VARARGS,
     "random_raw_into($module, mt, out, /)\n--\n\n"
     "out = random_raw_into(mt, out)\n\nFills the uint64 array out with the next raw 64-bit draws "
     "of mt, those random_raw(mt, out.size) would give, and returns it.  Its outputs are checked as help(varnel_streams) says."},
    {nullptr, nullptr, 0, nullptr},
};
