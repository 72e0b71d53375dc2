// Fills into arrays the caller already has: uniform deviates, normal pairs,
// Poisson deviates and raw draws, each the values of the allocating call for
// the same state.  Python and NumPy C API code; the draws themselves run on
// a held copy of the state.
#include "streams.h"

#include <prngcore/samplers.h>

#include "fill_team.h"
#include "slices.h"

#include <algorithm>
#include <climits>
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

// How a fill runs: from what size it lets go of the interpreter lock when another thread could
// use it, and, on threads, the shortest slice worth a thread and the draws each value takes.
struct FillPlan {
    long without_lock_from;
    long min_slice;
    uint64_t draws_per_value;
};

constexpr FillPlan kUniformPlan = {kUniformWithoutLock, prngcore_parallel::kMinSliceValues, 1};
constexpr FillPlan kNormalPlan = {kNormalWithoutLock, prngcore_parallel::kMinSlicePairs, 2};
constexpr FillPlan kRawPlan = {kRawWithoutLock, prngcore_parallel::kMinSliceValues, 1};
// Poisson deviates take a varying number of draws: no slice's first draw is known ahead.
constexpr FillPlan kPoissonPlan = {kPoissonWithoutLock, LONG_MAX, 0};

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

// The thread count of the threads= keyword: an integer (anything with __index__) of at least
// 1, or 1 when absent; counts beyond an int's range are as many threads as an int holds, since
// the slices' length limits the threads started long before.  False with a TypeError or a
// ValueError.  Runs before any check of the arrays: __index__ may run Python code.
bool parse_threads(PyObject *Othreads, int &threads)
{
    threads = 1;
    if (Othreads == nullptr)
        return true;
    PyObject *index = PyNumber_Index(Othreads);
    if (index == nullptr)
        return false;
    int overflow = 0;
    const long value = PyLong_AsLongAndOverflow(index, &overflow);
    Py_DECREF(index);
    if (value == -1 && PyErr_Occurred())
        return false;
    if (overflow < 0 || (overflow == 0 && value < 1)) {
        PyErr_Format(PyExc_ValueError, "varnel_streams: threads must be at least 1, not %S", Othreads);
        return false;
    }
    threads = overflow > 0 ? INT_MAX : static_cast<int>(std::min<long>(value, INT_MAX));
    return true;
}

// True when every output is still the array it was at the start: the same buffer, size and
// fitness.  Under the interpreter lock.
template <int kOutputs>
bool outputs_unchanged(PyObject *const (&Oout)[kOutputs], const char *const (&names)[kOutputs],
                       const OutputKind &kind, void *const (&data)[kOutputs], npy_intp n)
{
    bool same = true;
    for (int k = 0; k < kOutputs && same; ++k) {
        PyArrayObject *a = reinterpret_cast<PyArrayObject *>(Oout[k]);
        same = PyArray_DATA(a) == data[k] && PyArray_SIZE(a) == n && check_output(Oout[k], names[k], kind);
        PyErr_Clear();
    }
    return same;
}

// The fills' common part, after parsing: checks the state array and the
// outputs (of one shape, sharing no memory with each other or with the state
// array), then draws under varnel's hold on the state array.  fill(mt, mti,
// dest, first, count) writes count values into dest[k] + first for each
// output k.  Nothing is drawn unless every check passes; an output changed
// during a lock-free fill stops it with a ValueError, the state advanced past
// the last draw taken.
//
// On threads (plan's slices, prngcore_parallel), the values and the final
// state are those of one thread.  With no other thread in the interpreter the
// threads write straight into the outputs, the lock held (nothing else could
// run); otherwise they fill chunks of their own without the lock, and copy
// them into the outputs in parallel while this thread holds the lock, once
// it has checked the outputs: no Python code can run during the copy.
template <int kOutputs, class Fill>
PyObject *fill_into(PyObject *Omt, PyObject *const (&Oout)[kOutputs], const char *const (&names)[kOutputs],
                    const OutputKind &kind, const FillPlan &plan, int threads, Fill fill)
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
    const long count = static_cast<long>(n);
    const int slices = prngcore_parallel::threads_worth(count, threads, plan.min_slice);
    void *data[kOutputs];
    for (int k = 0; k < kOutputs; ++k)
        data[k] = PyArray_DATA(out[k]);
    const size_t item = PyArray_ITEMSIZE(out[0]);
    bool changed = false;
    bool filled = false;
    const bool chunked = n >= plan.without_lock_from && !only_thread();
    if (chunked && slices > 1) {
        FillTeam<kOutputs, Fill> team(h->words, h->counter, count, std::min(slices, kTeamMost),
                                      plan.draws_per_value, item, fill);
        if (team.start()) {
            while (!team.done() && !changed) {
                Py_BEGIN_ALLOW_THREADS
                team.fill_round();
                Py_END_ALLOW_THREADS
                changed = !outputs_unchanged(Oout, names, kind, data, n);
                if (!changed)
                    team.copy_round(data);
            }
            team.finish();
            filled = true;
        }
    }
    if (!chunked) {
        prngcore_parallel::fill_on_threads(h->words, h->counter, count, slices, plan.min_slice,
                                           plan.draws_per_value,
                                           [&](uint64_t *mt, int *mti, long first, long m) {
                                               fill(mt, mti, data, first, m);
                                           });
    } else if (!filled) {
        // One thread (or no memory for a team's buffers) through one chunk.
        std::unique_ptr<char[]> chunk(new char[kOutputs * kChunk * item]);
        void *dest[kOutputs];
        for (int k = 0; k < kOutputs; ++k)
            dest[k] = chunk.get() + k * kChunk * item;
        for (npy_intp done = 0; done < n && !changed;) {
            const long m = static_cast<long>(std::min<npy_intp>(kChunk, n - done));
            Py_BEGIN_ALLOW_THREADS
            fill(h->words, h->counter, dest, 0, m);
            Py_END_ALLOW_THREADS
            changed = !outputs_unchanged(Oout, names, kind, data, n);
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

double *as_doubles(void *const *p, int k, long first) { return static_cast<double *>(p[k]) + first; }

// mt, the outputs and the keyword threads, positional-only but for threads.
char kMt[] = "", kOut[] = "", kThreads[] = "threads";
char *kOneOutput[] = {kMt, kOut, kThreads, nullptr};
char *kTwoOutputs[] = {kMt, kOut, kOut, kThreads, nullptr};

// A fill with one output of a fixed number of draws a value, fill(mt, mti, out, n) the core's
// or the samplers' single-thread fill.
template <class T>
PyObject *fixed_draw_fill(PyObject *args, PyObject *kwargs, const char *format, const OutputKind &kind,
                          const FillPlan &plan, void (*fill)(uint64_t *, int *, T *, long))
{
    PyObject *Omt, *Ox, *Othreads = nullptr;
    int threads;
    if (!PyArg_ParseTupleAndKeywords(args, kwargs, format, kOneOutput, &Omt, &Ox, &Othreads) ||
        !parse_threads(Othreads, threads))
        return nullptr;
    return fill_into<1>(Omt, {Ox}, {"out"}, kind, plan, threads,
                        [fill](uint64_t *mt, int *mti, void *const *x, long first, long n) {
                            fill(mt, mti, static_cast<T *>(x[0]) + first, n);
                        });
}

PyObject *uniform_into(PyObject *, PyObject *args, PyObject *kwargs)
{
    return fixed_draw_fill<double>(args, kwargs, "OO|$O:uniform_into", kDoubles, kUniformPlan, genrand64_real1n);
}

PyObject *random_raw_into(PyObject *, PyObject *args, PyObject *kwargs)
{
    return fixed_draw_fill<uint64_t>(args, kwargs, "OO|$O:random_raw_into", kWords, kRawPlan, genrand64_int64n);
}

PyObject *normal_into(PyObject *, PyObject *args, PyObject *kwargs)
{
    PyObject *Omt, *Ox, *Oy, *Othreads = nullptr;
    int threads;
    if (!PyArg_ParseTupleAndKeywords(args, kwargs, "OOO|$O:normal_into", kTwoOutputs, &Omt, &Ox, &Oy, &Othreads) ||
        !parse_threads(Othreads, threads))
        return nullptr;
    return fill_into<2>(Omt, {Ox, Oy}, {"x", "y"}, kDoubles, kNormalPlan, threads,
                        [](uint64_t *mt, int *mti, void *const *xy, long first, long n) {
                            prngcore_normal_pairs(mt, mti, as_doubles(xy, 0, first), as_doubles(xy, 1, first), n);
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
    return fill_into<1>(Omt, {Ox}, {"out"}, kDoubles, kPoissonPlan, 1,
                        [mean](uint64_t *mt, int *mti, void *const *x, long first, long n) {
                            prngcore_poisson_fill(mt, mti, mean, as_doubles(x, 0, first), n);
                        });
}

template <class F>
PyCFunction as_function(F f)
{
    return reinterpret_cast<PyCFunction>(reinterpret_cast<void (*)()>(f));
}

}  // namespace

// Each text opens with the signature help() shows; the module's docstring
// says how the outputs are checked (check_output and fill_into above).
PyMethodDef streams::fill_methods[] = {
    {"uniform_into", as_function(uniform_into),
     METH_VARARGS | METH_KEYWORDS,
     "uniform_into($module, mt, out, /, *, threads=1)\n--\n\n"
     "out = uniform_into(mt, out, threads=1)\n\nFills the float64 array out with uniform deviates on [0, 1], "
     "the values varnel.uniform(mt, out.size) would give, and returns it.  threads=k fills on up to k threads, with the same values and final state for every k.  Its outputs are checked as help(varnel_streams) says."},
    {"normal_into", as_function(normal_into),
     METH_VARARGS | METH_KEYWORDS,
     "normal_into($module, mt, x, y, /, *, threads=1)\n--\n\n"
     "x, y = normal_into(mt, x, y, threads=1)\n\nFills the float64 arrays x and y, of one shape, with the "
     "standard normal pairs varnel.normal(mt, x.size) would give, and returns them.  x and y "
     "must have one shape and share no memory.  threads=k fills on up to k threads, with the same values and final state for every k.  Its outputs are checked as help(varnel_streams) says."},
    {"poisson_into", poisson_into, METH_VARARGS,
     "poisson_into($module, mt, mu, out, /)\n--\n\n"
     "out = poisson_into(mt, mu, out)\n\nFills the float64 array out with the Poisson deviates of "
     "mean mu that varnel.poisson(mt, mu, out.size) would give, and returns it.  A negative, "
     "NaN or infinite mu is a ValueError.  Its outputs are checked as help(varnel_streams) says."},
    {"random_raw_into", as_function(random_raw_into),
     METH_VARARGS | METH_KEYWORDS,
     "random_raw_into($module, mt, out, /, *, threads=1)\n--\n\n"
     "out = random_raw_into(mt, out, threads=1)\n\nFills the uint64 array out with the next raw 64-bit draws "
     "of mt, those random_raw(mt, out.size) would give, and returns it.  threads=k fills on up to k threads, with the same values and final state for every k.  Its outputs are checked as help(varnel_streams) says."},
    {nullptr, nullptr, 0, nullptr},
};
