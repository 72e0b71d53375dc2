// The Generator's methods that are not samplers of the table (integers, shuffle, permutation,
// bytes, permuted, choice, dirichlet, multivariate_normal, multinomial), for add_generator, and what their
// sources share.  Python and NumPy C API code, under the interpreter lock.
#ifndef VARNEL_STREAMS_GENERATOR_METHODS_H
#define VARNEL_STREAMS_GENERATOR_METHODS_H

#include "streams.h"

#include "mt64_lock.h"

namespace streams {

// The methods, ended by a null name (generator_methods.cpp).
extern PyMethodDef generator_methods[];

namespace methods {

// From this many elements a call draws, and moves what it drew in memory of its own, without the
// interpreter lock.
constexpr npy_intp kWithoutLock = 4096;

// Runs f() without the interpreter lock when `without_lock`: f must touch only memory no Python
// code can reach.
template <class F>
void run(bool without_lock, F f)
{
    if (!without_lock) {
        f();
        return;
    }
    Py_BEGIN_ALLOW_THREADS
    f();
    Py_END_ALLOW_THREADS
}

// The interpreter's TypeError for a required argument that was not given; false.
bool missing(const char *function, const char *name, int position);

// NumPy's AxisError (an IndexError and a ValueError) for an axis an array of ndim lacks; false.
bool axis_error(Py_ssize_t axis, int ndim);

// An integer axis (anything with __index__) within [-ndim, ndim), made non-negative; false with
// the interpreter's TypeError or NumPy's AxisError.
bool axis_of(PyObject *Oaxis, int ndim, int &axis);

// x must not share memory with the state array the lock's MT64 draws from; false with a
// ValueError naming `name` when it may.
bool apart_from_state(Mt64Lock *L, PyArrayObject *x, const char *name);

PyObject *permuted(PyObject *self, PyObject *const *args, Py_ssize_t nargs, PyObject *kwnames);
PyObject *choice(PyObject *self, PyObject *const *args, Py_ssize_t nargs, PyObject *kwnames);
PyObject *dirichlet(PyObject *self, PyObject *const *args, Py_ssize_t nargs, PyObject *kwnames);
PyObject *multivariate_normal(PyObject *self, PyObject *const *args, Py_ssize_t nargs, PyObject *kwnames);
PyObject *multivariate_hypergeometric(PyObject *self, PyObject *const *args, Py_ssize_t nargs,
                                      PyObject *kwnames);
PyObject *multinomial(PyObject *self, PyObject *const *args, Py_ssize_t nargs, PyObject *kwnames);

}  // namespace methods
}  // namespace streams

#endif  // VARNEL_STREAMS_GENERATOR_METHODS_H
