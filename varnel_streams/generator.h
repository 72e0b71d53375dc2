// varnel_streams.Generator and default_rng (generator.cpp), for the module's initialisation.
// Python and NumPy C API code, under the interpreter lock.
#ifndef VARNEL_STREAMS_GENERATOR_H
#define VARNEL_STREAMS_GENERATOR_H

#include "streams.h"

namespace streams {

// Adds Generator to the module, after MT64: a method for each row of the samplers' table, then
// `more_methods` (ended by a null name; may be null), spawn and pickling.  -1 with an
// exception set.
int add_generator(PyObject *module, PyMethodDef *more_methods);

// varnel_streams._samplers, the samplers' table as read-only records (generator_table.cpp), for
// the stubs' tool and the tests.  -1 with an exception set.
int add_sampler_records(PyObject *module);

// default_rng(seed=None): a Generator on MT64(seed), the Generator itself, or one on the MT64
// of a NumPy Generator or an MT64.
PyObject *default_rng(PyObject *module, PyObject *const *args, Py_ssize_t nargs, PyObject *kwnames);

// A Generator's MT64 (borrowed), for its methods; null with a TypeError when it has not been
// initialised.
PyObject *generator_bit_generator(PyObject *self);

}  // namespace streams

#endif  // VARNEL_STREAMS_GENERATOR_H
