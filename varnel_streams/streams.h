// What varnel_streams' sources share: the NumPy binding (made once, in
// varnel_streams.cpp), varnel's interface, and the parsing of counts and
// keys.  Python and NumPy C API code, run under the interpreter lock.
#ifndef VARNEL_STREAMS_STREAMS_H
#define VARNEL_STREAMS_STREAMS_H

#define PY_SSIZE_T_CLEAN
#include <Python.h>

#define NPY_NO_DEPRECATED_API NPY_1_7_API_VERSION
#define PY_ARRAY_UNIQUE_SYMBOL varnel_streams_ARRAY_API
#ifndef VARNEL_STREAMS_BINDS_NUMPY
#define NO_IMPORT_ARRAY
#endif
#include <numpy/arrayobject.h>

#include <prngcore/prngcore.h>

#include "state_array.h"
#include "varnel_api.h"

#include <cstdint>
#include <vector>

namespace streams {

// varnel's validator, exclusion and holds, bound when the module is imported.
extern const VarnelApi *varnel;

struct State {
    uint64_t words[kStateWords];
    int counter;
};

// A Python integer from 0 to 2**64 - 1; false with the interpreter's
// exception set otherwise.
bool parse_u64(PyObject *o, uint64_t &value);

// Keys for init_by_array64: a sequence of integers or an integer array.
bool keys_of(PyObject *Okeys, std::vector<uint64_t> &keys);

// The fills into the caller's arrays, for the module's method table.
extern PyMethodDef fill_methods[];

// Adds MT64 and its lock's type to the module; -1 with an exception set.
int add_bit_generator(PyObject *module);

}  // namespace streams

#endif  // VARNEL_STREAMS_STREAMS_H
