// Fills into arrays the caller already has: uniform deviates, normal pairs,
// Poisson deviates and raw draws, each the values of the allocating call for
// the same state.  Python and NumPy C API code; the draws themselves run on
// a held copy of the state.
#include "fill_into.h"

#include <prngcore/samplers.h>

using namespace streams;

namespace {

// From these sizes on a fill lets go of the interpreter lock (fill_into.h).
constexpr long kUniformWithoutLock = 4096;
constexpr long kNormalWithoutLock = 256;
constexpr long kPoissonWithoutLock = 256;
constexpr long kRawWithoutLock = 4096;

double *as_doubles(void *p) { return static_cast<double *>(p); }

PyObject *uniform_into(PyObject *, PyObject *args)
{
    PyObject *Omt, *Ox;
    if (!PyArg_ParseTuple(args, "OO", &Omt, &Ox))
        return nullptr;
    return fill_into<1>(Omt, {Ox}, {"out"}, kDoubles, kUniformWithoutLock,
                        [](uint64_t *mt, int *mti, void **x, long n) {
                            genrand64_real1n(mt, mti, as_doubles(x[0]), n);
                        });
}

PyObject *normal_into(PyObject *, PyObject *args)
{
    PyObject *Omt, *Ox, *Oy;
    if (!PyArg_ParseTuple(args, "OOO", &Omt, &Ox, &Oy))
        return nullptr;
    return fill_into<2>(Omt, {Ox, Oy}, {"x", "y"}, kDoubles, kNormalWithoutLock,
                        [](uint64_t *mt, int *mti, void **xy, long n) {
                            prngcore_normal_pairs(mt, mti, as_doubles(xy[0]), as_doubles(xy[1]), n);
                        });
}

PyObject *poisson_into(PyObject *, PyObject *args)
{
    PyObject *Omt, *Ox;
    double mean;
    if (!PyArg_ParseTuple(args, "OdO", &Omt, &mean, &Ox))
        return nullptr;
    if (varnel->check_valid_mt_object(Omt) != 1)
        return nullptr;
    if (!valid_poisson_mean(mean))
        return refuse_poisson_mean("varnel_streams: ", mean);
    return fill_into<1>(Omt, {Ox}, {"out"}, kDoubles, kPoissonWithoutLock,
                        [mean](uint64_t *mt, int *mti, void **x, long n) {
                            prngcore_poisson_fill(mt, mti, mean, as_doubles(x[0]), n);
                        });
}

PyObject *random_raw_into(PyObject *, PyObject *args)
{
    PyObject *Omt, *Ox;
    if (!PyArg_ParseTuple(args, "OO", &Omt, &Ox))
        return nullptr;
    return fill_into<1>(Omt, {Ox}, {"out"}, kWords, kRawWithoutLock,
                        [](uint64_t *mt, int *mti, void **x, long n) {
                            genrand64_int64n(mt, mti, static_cast<uint64_t *>(x[0]), n);
                        });
}

}  // namespace

// Each text opens with the signature help() shows; the module's docstring
// says how the outputs are checked (check_output and fill_into above).
PyMethodDef streams::fill_methods[] = {
    {"uniform_into", uniform_into, METH_VARARGS,
     "uniform_into($module, mt, out, /)\n--\n\n"
     "out = uniform_into(mt, out)\n\nFills the float64 array out with uniform deviates on [0, 1], "
     "the values varnel.uniform(mt, out.size) would give, and returns it.  Its outputs are checked as help(varnel_streams) says."},
    {"normal_into", normal_into, METH_VARARGS,
     "normal_into($module, mt, x, y, /)\n--\n\n"
     "x, y = normal_into(mt, x, y)\n\nFills the float64 arrays x and y, of one shape, with the "
     "standard normal pairs varnel.normal(mt, x.size) would give, and returns them.  x and y "
     "must have one shape and share no memory.  Its outputs are checked as help(varnel_streams) says."},
    {"poisson_into", poisson_into, METH_VARARGS,
     "poisson_into($module, mt, mu, out, /)\n--\n\n"
     "out = poisson_into(mt, mu, out)\n\nFills the float64 array out with the Poisson deviates of "
     "mean mu that varnel.poisson(mt, mu, out.size) would give, and returns it.  A negative, "
     "NaN or infinite mu is a ValueError.  Its outputs are checked as help(varnel_streams) says."},
    {"random_raw_into", random_raw_into, METH_VARARGS,
     "random_raw_into($module, mt, out, /)\n--\n\n"
     "out = random_raw_into(mt, out)\n\nFills the uint64 array out with the next raw 64-bit draws "
     "of mt, those random_raw(mt, out.size) would give, and returns it.  Its outputs are checked as help(varnel_streams) says."},
    {nullptr, nullptr, 0, nullptr},
};
