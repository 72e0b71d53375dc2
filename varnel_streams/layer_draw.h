// The layer's drawing paths, after every check has passed: one value, a fill with scalar
// parameters, a fill into out=, and array parameters broadcast through NpyIter, each on a state
// array under varnel's hold (a Generator's MT64 holds its array through its lock already).
// Python and NumPy C API code; the draws run on the held state, without the interpreter lock
// where no Python code can reach the memory they write.
#ifndef VARNEL_STREAMS_LAYER_DRAW_H
#define VARNEL_STREAMS_LAYER_DRAW_H

#include "layer.h"

namespace streams::layer {

// A parameter: a scalar, or an array of doubles in the machine's order (owned).
struct Parameter {
    double scalar = 0.0;
    PyArrayObject *array = nullptr;
    Parameter() = default;
    Parameter(const Parameter &) = delete;
    Parameter &operator=(const Parameter &) = delete;
    Parameter &operator=(Parameter &&other) noexcept
    {
        std::swap(scalar, other.scalar);
        std::swap(array, other.array);
        return *this;
    }
    ~Parameter() { Py_XDECREF(array); }
};

// One checked call: the sampler, its parameters, the size, the result's type (NPY_DOUBLE,
// NPY_FLOAT or NPY_INT64), out= (borrowed; null when absent) and the threads asked for.
struct Call {
    const Sampler &row;
    Parameter params[3];
    Shape size;
    int typenum = NPY_DOUBLE;
    PyArrayObject *out = nullptr;
    int threads = 1;
};

PyObject *draw_one(Call &call, PyObject *Omt);
PyObject *draw_scalar_fill(Call &call, PyObject *Omt);
PyObject *draw_into_out(Call &call, PyObject *Omt);
PyObject *draw_broadcast(Call &call, PyObject *Omt);

}  // namespace streams::layer

#endif  // VARNEL_STREAMS_LAYER_DRAW_H
