// What varnel's sources share: the NumPy binding (made once, in varnel.cpp)
// and the exclusion that keeps two calls from drawing from one state array
// at once, with the holds of varnel_api.h.  Python and NumPy C API code, run
// under the interpreter lock; only the fills it is given run without it.
#ifndef VARNEL_EXCLUSION_H
#define VARNEL_EXCLUSION_H

#define PY_SSIZE_T_CLEAN
#include <Python.h>

#define NPY_NO_DEPRECATED_API NPY_1_7_API_VERSION
#define PY_ARRAY_UNIQUE_SYMBOL varnel_ARRAY_API
#ifndef VARNEL_BINDS_NUMPY
#define NO_IMPORT_ARRAY
#endif
#include <numpy/arrayobject.h>

#include "state_array.h"
#include "varnel_api.h"

#include <cstdint>

// Exported by the module (varnel.cpp): 1 for a valid state array; else 0
// with a ValueError set.
extern "C" int check_valid_mt_object(PyObject *Omt);

// The module's own: not among varnel.so's exports.
#pragma GCC visibility push(hidden)

// Runs fill(mt, mti, ctx) on the state of `array`, a validated state array,
// with the array to itself, without the interpreter lock if without_lock;
// fill runs no Python code and calls no varnel.  False with a ValueError set when the array is
// no longer valid, or with a signal handler's exception when a wait for
// another thread's hold was interrupted.
bool draw_exclusively(PyArrayObject *array, bool without_lock,
                      void (*fill)(uint64_t *mt, int *mti, void *ctx), void *ctx);

// The same with fill(mt, mti) any callable.
template <class Fill>
bool draw_exclusively(PyArrayObject *array, bool without_lock, Fill fill)
{
    return draw_exclusively(
        array, without_lock,
        [](uint64_t *mt, int *mti, void *ctx) { (*static_cast<Fill *>(ctx))(mt, mti); }, &fill);
}

// The functions of varnel_api.h's VarnelApi.
int with_state(PyObject *array, int without_lock, void (*fn)(uint64_t *, int *, void *), void *ctx);
VarnelHold *hold_state(PyObject *array, VarnelHold *h);
int unhold_state(PyObject *array, VarnelHold *h);
VarnelHold *hold_within(PyObject *array, VarnelHold *h, double timeout);

// For pthread_atfork, in the child: ends the claims and holds of the
// threads the child does not have.
void release_all_claims_after_fork();

#pragma GCC visibility pop

#endif  // VARNEL_EXCLUSION_H
