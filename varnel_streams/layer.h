// The NumPy-style layer that every sampler method shares, written once: the parsing of its
// arguments, its parameters' ranges, size, dtype and out, the broadcasting of array parameters
// (NumPy's NpyIter), the bit generator's lock and the interpreter lock.  A sampler only
// describes itself (samplers/internal/sampler_table.h).  Python and NumPy C API code, run under
// the interpreter lock; the draws run on the lock's held state, without it for long fills.
#ifndef VARNEL_STREAMS_LAYER_H
#define VARNEL_STREAMS_LAYER_H

#include "streams.h"

#include <samplers/internal/sampler_table.h>

namespace streams::layer {

using prngcore::table::Sampler;

// The most arguments a method takes: its parameters, then size, dtype, method, out and threads.
constexpr int kMostArguments = 9;

// A method's argument names in NumPy's order, how many there are, and from which one on they
// are keyword-only (0: none is).
struct Signature {
    const char *names[kMostArguments];
    int count;
    int keyword_only_from = 0;
};

// The signature of a sampler's Generator method: its parameters, size, then dtype (and
// standard_exponential's method) and out where it takes them, then the keyword-only threads
// (ours, not NumPy's: a fill on that many threads gives the values of one).
Signature signature_of(const Sampler &row);

// Matches a METH_FASTCALL | METH_KEYWORDS call to `sig`, into slots (null where absent), with
// the interpreter's TypeErrors for too many, unknown or repeated arguments.
bool parse_arguments(const char *function, const Signature &sig, PyObject *const *args,
                     Py_ssize_t nargs, PyObject *kwnames, PyObject **slots);

// The shape a size argument names (an integer or a sequence of integers); false with NumPy's
// exception.  `given` is false for None.
struct Shape {
    bool given = false;
    int ndim = 0;
    npy_intp dims[NPY_MAXDIMS] = {};
};
bool parse_size(PyObject *Osize, Shape &shape);

// generator.method(...) for a sampler of the table, drawing from `bit_generator`, an MT64.
PyObject *sample(const Sampler &row, PyObject *bit_generator, PyObject *const *args,
                 Py_ssize_t nargs, PyObject *kwnames);

}  // namespace streams::layer

#endif  // VARNEL_STREAMS_LAYER_H
