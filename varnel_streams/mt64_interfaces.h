// MT64's ctypes and cffi interfaces: made once an MT64 and kept, and
// following the state that a new __init__ gives it.  Python and NumPy C API
// code, run under the interpreter lock.
#ifndef VARNEL_STREAMS_MT64_INTERFACES_H
#define VARNEL_STREAMS_MT64_INTERFACES_H

#include "mt64_lock.h"

namespace streams {

// The name of MT64's one slot, which holds its interfaces; the class is
// made with it, and add_interfaces takes its descriptor away from Python.
constexpr const char *kInterfacesSlot = "_interfaces";

// At import, after the class is made; -1 with an exception set.
int add_interfaces(PyObject *mt64_class, PyObject *base_class);

// Called by __init__ with the new lock before the MT64's bitgen_t points
// at it: interfaces taken earlier reach every lock the bitgen_t has pointed
// at, and keep each alive (a thread may be in a draw on an old one).
// -1 with an exception set.
int keep_lock_for_interfaces(PyObject *self, Mt64Lock *L);

// The getters of MT64.ctypes and MT64.cffi.
PyObject *get_ctypes(PyObject *self, void *);
PyObject *get_cffi(PyObject *self, void *);

}  // namespace streams

#endif  // VARNEL_STREAMS_MT64_INTERFACES_H
