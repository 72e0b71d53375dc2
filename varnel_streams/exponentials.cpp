// exponential(): deviates of a scale on NumPy's conventions, prngcore_exponential's for the
// same state (fills.cpp's exponential_into is the standard ones' fill).  Python and NumPy C API
// code; without the interpreter lock, draws write only into a new array or into the caller's
// through fill_into's chunks.
#include "integer_types.h"

#include <prngcore/samplers.h>

#include <cmath>
#include <cstdint>

namespace streams::ints {

namespace {

// scale * E, one product rounded to nearest: E itself for scale 1.
// The Generator's exponential (the samplers' table): scale e, and e itself at scale 1.
void fill_exponential(uint64_t *mt, int *mti, double scale, double *x, long n)
{
    prngcore_exponential_scaled_fill(mt, mti, scale, x, n);
}

}  // namespace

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

}  // namespace streams::ints
