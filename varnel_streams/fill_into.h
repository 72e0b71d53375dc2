// The fills' common part: the checks NumPy's out= makes, and fill_into, which draws into outputs
// the caller has, under varnel's hold on the state array, on one thread or many.  Python and
// NumPy C API code; the draws themselves run on a held copy of the state.
#ifndef VARNEL_STREAMS_FILL_INTO_H
#define VARNEL_STREAMS_FILL_INTO_H

#include "streams.h"

#include "fill_team.h"
#include <parallel/internal/slices.h>

#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstring>
#include <memory>
#include <new>

namespace streams {

// A long fill lets go of the interpreter lock, as varnel's calls do, from
// sizes each fill names.  Without the lock, Python code in other threads may give an
// output array a new buffer and free the old one (ndarray.__setstate__ does,
// even while views or exports of it exist), so the values go first into a
// private chunk, small enough to stay in cache, and are copied into the
// output with the lock held again, once the output is checked to be the
// array it was.  The chunk holds a quarter of a megabyte of each output.
constexpr long kChunk = 32768;

// How a fill runs: from what size it lets go of the interpreter lock when another thread could
// use it, and, on threads, the shortest slice worth a thread and the draws each value takes.
struct FillPlan {
    long without_lock_from;
    long min_slice;
    uint64_t draws_per_value;
};

// The plan of a fill that runs on one thread only.
constexpr FillPlan one_thread_plan(long without_lock_from) { return {without_lock_from, LONG_MAX, 0}; }

// The thread count of the threads= keyword: what operator.index takes (PyNumber_Index is it),
// of at least 1, or 1 when absent or None; counts beyond an int's range are as many threads as
// an int holds, since the slices' length limits the threads started long before.  False with
// a TypeError or a ValueError.  Runs before any check of the arrays: __index__ may run Python
// code.
inline bool parse_threads(PyObject *Othreads, int &threads)
{
    threads = 1;
    if (Othreads == nullptr || Othreads == Py_None)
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

// With no other thread in the interpreter, letting go of the interpreter
// lock would let nothing else run, and the copy through the chunk costs a
// third of a fill (measured at 10^7 values): the fill then writes straight
// into the output, holding the lock throughout.
inline bool only_thread()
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

inline bool is_float64(PyArrayObject *a) { return PyArray_TYPE(a) == NPY_DOUBLE; }
inline bool is_uint64(PyArrayObject *a) { return is_unsigned_64(a); }

constexpr OutputKind kDoubles = {"float64", is_float64};
constexpr OutputKind kWords = {"uint64", is_uint64};

// What NumPy's out= takes: an array of the right type, in the machine's byte
// order, C-contiguous, aligned and writeable.  Sets a ValueError otherwise.
inline bool check_output(PyObject *O, const char *name, const OutputKind &kind)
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

inline bool overlap(PyArrayObject *a, const void *start, size_t bytes)
{
    const char *p = static_cast<const char *>(PyArray_DATA(a));
    const char *q = static_cast<const char *>(start);
    return p < q + bytes && q < p + PyArray_NBYTES(a);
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
    void *data[kOutputs];
    for (int k = 0; k < kOutputs; ++k)
        data[k] = PyArray_DATA(out[k]);
    State s;
    VarnelHold mine = {s.words, &s.counter, nullptr, nullptr, 0, nullptr, nullptr};
    VarnelHold *h = varnel->hold(Omt, &mine);
    if (h == nullptr)
        return nullptr;
    // Python code runs while hold() waits for another thread's hold: an output given a smaller
    // or new buffer meanwhile is not written.
    bool changed = !outputs_unchanged(Oout, names, kind, data, n);
    const long count = static_cast<long>(n);
    const int slices = prngcore_parallel::threads_worth(count, threads, plan.min_slice);
    const size_t item = PyArray_ITEMSIZE(out[0]);
    bool filled = false, no_memory = false;
    const bool chunked = n >= plan.without_lock_from && !only_thread();
    if (!changed && chunked && slices > 1) {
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
    if (changed) {
        // Nothing drawn.
    } else if (!chunked) {
        prngcore_parallel::fill_on_threads(h->words, h->counter, count, slices, plan.min_slice,
                                           plan.draws_per_value,
                                           [&](uint64_t *mt, int *mti, long first, long m) {
                                               fill(mt, mti, data, first, m);
                                           });
    } else if (!filled) {
        // One thread (or no memory for a team's buffers) through one chunk.
        std::unique_ptr<char[]> chunk(new (std::nothrow) char[kOutputs * kChunk * item]);
        no_memory = chunk == nullptr;
        void *dest[kOutputs];
        for (int k = 0; k < kOutputs; ++k)
            dest[k] = chunk.get() + k * kChunk * item;
        for (npy_intp done = 0; done < n && !changed && !no_memory;) {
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
    if (no_memory)
        return PyErr_NoMemory();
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

// fill_into on one thread, fill(mt, mti, outputs, count) writing count values at each output's
// start.
template <int kOutputs, class Fill>
PyObject *fill_into(PyObject *Omt, PyObject *const (&Oout)[kOutputs], const char *const (&names)[kOutputs],
                    const OutputKind &kind, long without_lock_from, Fill fill)
{
    return fill_into<kOutputs>(Omt, Oout, names, kind, one_thread_plan(without_lock_from), 1,
                               // One slice: every call starts at the outputs' first element.
                               [fill](uint64_t *mt, int *mti, void *const *dest, long, long n) {
                                   void *at[kOutputs];
                                   std::copy(dest, dest + kOutputs, at);
                                   fill(mt, mti, at, n);
                               });
}

}  // namespace streams

#endif  // VARNEL_STREAMS_FILL_INTO_H
