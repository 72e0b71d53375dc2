// MT64's state as Python sees it: the dict of its `state` attribute, which
// pickling also uses.  Python and NumPy C API code, run under the
// interpreter lock.
#ifndef VARNEL_STREAMS_MT64_STATE_H
#define VARNEL_STREAMS_MT64_STATE_H

#include "streams.h"

namespace streams {

// Copies an initialised MT64's state out, under its lock, with the pending
// half of a draw when `pending` is not null; false with an exception set.
bool copy_state(PyObject *self, State &s, uint32_t *pending = nullptr, int *has_pending = nullptr);

// The getter and setter of MT64.state.
PyObject *get_state(PyObject *self, void *);
int set_state(PyObject *self, PyObject *value, void *);

}  // namespace streams

#endif  // VARNEL_STREAMS_MT64_STATE_H
