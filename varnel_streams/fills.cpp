// Fills into arrays the caller already has: uniform deviates, normal pairs,
// Poisson deviates, raw draws and exponential deviates, each the values of
// the allocating call for the same state.  Python and NumPy C API code; the
// draws themselves run on a held copy of the state.
#include "fill_into.h"

#include <prngcore/samplers.h>

#include <algorithm>
#include <climits>

using namespace streams;

namespace {

// From these sizes on a fill lets go of the interpreter lock (fill_into.h).
constexpr long kUniformWithoutLock = 4096;
constexpr long kNormalWithoutLock = 256;
constexpr long kPoissonWithoutLock = 256;
constexpr long kRawWithoutLock = 4096;
// As exponential(out=)'s (exponentials.cpp), which is the same fill.
constexpr long kExponentialWithoutLock = 1024;

// The three numbers are the size from which the lock is let go, the least values worth a slice of
// their own, and the draws each value takes. One draw a value means that the slice starting at
// value 100000 begins exactly 100000 draws past the caller's state, which is how FillTeam places a
// thread without running the slices before it.
constexpr FillPlan kUniformPlan = {kUniformWithoutLock, prngcore_parallel::kMinSliceValues, 1};
// A value here is a pair, which takes two draws, so the slice starting at pair 1000 is advanced by
// 1000 * 2 = 2000 draws. The last number must stay equal to what the fill really takes, or the
// slices after the first would start at the wrong draw and the values would change with the thread
// count.
constexpr FillPlan kNormalPlan = {kNormalWithoutLock, prngcore_parallel::kMinSlicePairs, 2};
constexpr FillPlan kRawPlan = {kRawWithoutLock, prngcore_parallel::kMinSliceValues, 1};
constexpr FillPlan kExponentialPlan = {kExponentialWithoutLock, prngcore_parallel::kMinSliceExponentials, 1};
// Poisson deviates take a varying number of draws: no slice's first draw is known ahead.
constexpr FillPlan kPoissonPlan = {kPoissonWithoutLock, LONG_MAX, 0};

// The cast comes before the addition, so first counts doubles and not bytes: a first of 32768
// moves the pointer by 262144 bytes. FillTeam passes a first of 0, since its pointers already lead
// to a chunk's own buffer.
double *as_doubles(void *const *p, int k, long first) { return static_cast<double *>(p[k]) + first; }

// mt, the outputs and the keyword threads, positional-only but for threads.
char kMt[] = "", kOut[] = "", kThreads[] = "threads";
// An empty name makes CPython's parser take that argument by position only. The names must match
// the format one for one, here three for "OO|$O", with the empty ones first and a null pointer to
// end the list.
char *kOneOutput[] = {kMt, kOut, kThreads, nullptr};
// Four names for "OOO|$O". The empty name can stand for both outputs, since a positional-only
// argument is never looked up by name.
char *kTwoOutputs[] = {kMt, kOut, kOut, kThreads, nullptr};

// A fill with one output of a fixed number of draws a value, fill(mt, mti, out, n) the core's
// or the samplers' single-thread fill.
template <class T>
PyObject *fixed_draw_fill(PyObject *args, PyObject *kwargs, const char *format, const OutputKind &kind,
                          const FillPlan &plan, void (*fill)(uint64_t *, int *, T *, long))
{
    // Only Othreads needs a start value: the parser leaves an optional argument's variable
    // untouched when the caller omits it, so null is what tells parse_threads that no threads was
    // given. The objects are borrowed from args and kwargs and are not released here.
    PyObject *Omt, *Ox, *Othreads = nullptr;
    int threads;
    // The order matters: parse_threads reads Othreads, which is settled only once the parser has
    // succeeded, and the || stops before it otherwise. In the format, what follows | is optional
    // and what follows $ is keyword-only; the name after the colon is the one error messages show.
    if (!PyArg_ParseTupleAndKeywords(args, kwargs, format, kOneOutput, &Omt, &Ox, &Othreads) ||
        !parse_threads(Othreads, threads))
        return nullptr;
    // The lambda gives a typed single-thread fill the untyped form that fill_into works with,
    // holding the function pointer by value. T must be the element type that kind describes,
    // because nothing checks the cast inside it.
    return fill_into<1>(Omt, {Ox}, {"out"}, kind, plan, threads,
                        [fill](uint64_t *mt, int *mti, void *const *x, long first, long n) {
                            // The offset is added after the cast, in elements of T: with 8-byte
                            // elements, a first of 100 starts 800 bytes into the output.
                            fill(mt, mti, static_cast<T *>(x[0]) + first, n);
                        });
}

PyObject *uniform_into(PyObject *, PyObject *args, PyObject *kwargs)
{
    // The element type, the output kind, the plan and the fill function have to agree. A double
    // fill paired with kWords would put the bits of doubles into an integer array without any
    // error.
    return fixed_draw_fill<double>(args, kwargs, "OO|$O:uniform_into", kDoubles, kUniformPlan, genrand64_real1n);
}

PyObject *random_raw_into(PyObject *, PyObject *args, PyObject *kwargs)
{
    // The words are written as uint64_t, so this is the one fill here that goes with kWords; the
    // others write doubles and go with kDoubles.
    return fixed_draw_fill<uint64_t>(args, kwargs, "OO|$O:random_raw_into", kWords, kRawPlan, genrand64_int64n);
}

PyObject *exponential_into(PyObject *, PyObject *args, PyObject *kwargs)
{
    // This can be split among threads only because prngcore_exponential_fill takes one draw for
    // each value, as the plan says. A method that took a varying number of draws would need a plan
    // like the Poisson one.
    return fixed_draw_fill<double>(args, kwargs, "OO|$O:exponential_into", kDoubles, kExponentialPlan,
                                   prngcore_exponential_fill);
}

PyObject *normal_into(PyObject *, PyObject *args, PyObject *kwargs)
{
    PyObject *Omt, *Ox, *Oy, *Othreads = nullptr;
    int threads;
    // Both outputs are required, and threads is accepted by keyword only. A failed parse or a bad
    // thread count leaves before the state or the outputs are looked at, so nothing has been
    // drawn.
    if (!PyArg_ParseTupleAndKeywords(args, kwargs, "OOO|$O:normal_into", kTwoOutputs, &Omt, &Ox, &Oy, &Othreads) ||
        !parse_threads(Othreads, threads))
        return nullptr;
    // With two outputs, the names "x" and "y" stand in the same order as the arrays, and that
    // order is also the index the lambda uses to reach them.
    return fill_into<2>(Omt, {Ox, Oy}, {"x", "y"}, kDoubles, kNormalPlan, threads,
                        [](uint64_t *mt, int *mti, void *const *xy, long first, long n) {
                            // n counts pairs, not values: n = 3 writes three doubles to x and
                            // three to y and takes six draws. Both pointers move by the same
                            // first, which keeps the two halves of a pair at the same index.
                            prngcore_normal_pairs(mt, mti, as_doubles(xy, 0, first), as_doubles(xy, 1, first), n);
                        });
}

// Poisson has no threads argument and is called with plain positional arguments, so it needs
// neither a keyword list nor as_function in the method table.
PyObject *poisson_into(PyObject *, PyObject *args)
{
    PyObject *Omt, *Ox;
    double mean;
    // The d converts the mean to a C double during parsing, so an integer 3 arrives as 3.0 and an
    // object that is no number fails here.
    if (!PyArg_ParseTuple(args, "OdO", &Omt, &mean, &Ox))
        return nullptr;
    // The state is checked before the mean, so a call with both wrong reports the state. Returning
    // null without setting an error here relies on the check having set one.
    if (varnel->check_valid_mt_object(Omt) != 1)
        return nullptr;
    // The mean has to be refused before the fill begins, so that a bad one takes no draws and
    // leaves the output as it was.
    if (!valid_poisson_mean(mean))
        return refuse_poisson_mean("varnel_streams: ", mean);
    // The thread count is fixed at 1 and the plan's least slice is LONG_MAX, since a second slice
    // could not be given its starting state. The mean is captured by value and stays fixed through
    // the whole fill.
    return fill_into<1>(Omt, {Ox}, {"out"}, kDoubles, kPoissonPlan, 1,
                        [mean](uint64_t *mt, int *mti, void *const *x, long first, long n) {
                            prngcore_poisson_fill(mt, mti, mean, as_doubles(x, 0, first), n);
                        });
}

template <class F>
PyCFunction as_function(F f)
{
    // The method table has room for one function type only, and CPython casts the pointer back
    // according to the entry's flags. A function passed through here must therefore be listed with
    // METH_VARARGS | METH_KEYWORDS, or it would be called with the wrong arguments. The step
    // through void (*)() keeps compilers from warning about the mismatched types.
    return reinterpret_cast<PyCFunction>(reinterpret_cast<void (*)()>(f));
}

}  // namespace

// Each text opens with the signature help() shows; the module's docstring
// says how the outputs are checked (check_output and fill_into above).
PyMethodDef streams::fill_methods[] = {
    {"uniform_into", as_function(uniform_into),
     METH_VARARGS | METH_KEYWORDS,
     "uniform_into($module, mt, out, /, *, threads=1)\n--\n\n"
     "out = uniform_into(mt, out, threads=1)\n\nFills the float64 array out with uniform deviates on [0, 1], "
     "the values varnel.uniform(mt, out.size) would give, and returns it.  threads=k fills on up to k threads, with the same values and final state for every k (None is 1).  Its outputs are checked as help(varnel_streams) says."
     "\n\nParameters\n----------\nmt : ndarray of uint64\n"
     "    The state array, which goes on past the draws.\nout : ndarray of float64\n"
     "    The array to fill.\nthreads : int or None, optional\n"
     "    The number of threads to fill on (None is 1); the values are the same for every count.\n"
     "\nReturns\n-------\nout : ndarray of float64\n    out, filled.\n\nRaises\n------\n"
     "ValueError\n"
     "    An out that is not a C-contiguous, aligned, writeable float64 array of\n"
     "    native byte order, or that shares memory with mt.\n\nExamples\n--------\n"
     ">>> import numpy as np, varnel, varnel_streams\n"
     ">>> out = varnel_streams.uniform_into(varnel.init(2026), np.empty(3), threads=2)\n>>> out\n"
     "array([0.31749614, 0.65435727, 0.48459684])\n"
     ">>> bool((out == varnel.uniform(varnel.init(2026), 3)).all())\nTrue"},
    {"normal_into", as_function(normal_into),
     METH_VARARGS | METH_KEYWORDS,
     "normal_into($module, mt, x, y, /, *, threads=1)\n--\n\n"
     "x, y = normal_into(mt, x, y, threads=1)\n\nFills the float64 arrays x and y, of one shape, with the "
     "standard normal pairs varnel.normal(mt, x.size) would give, and returns them.  x and y "
     "must have one shape and share no memory.  threads=k fills on up to k threads, with the same values and final state for every k (None is 1).  Its outputs are checked as help(varnel_streams) says."
     "\n\nParameters\n----------\nmt : ndarray of uint64\n"
     "    The state array, which goes on past the draws.\nx, y : ndarray of float64\n"
     "    The arrays to fill, of one shape: the first and the second value of each pair.\n"
     "threads : int or None, optional\n"
     "    The number of threads to fill on (None is 1); the values are the same for every count.\n"
     "\nReturns\n-------\nx, y : tuple of ndarray of float64\n    x and y, filled.\n\nRaises\n"
     "------\nValueError\n"
     "    Outputs that are not C-contiguous, aligned, writeable float64 arrays of\n"
     "    native byte order, of one shape, or that share memory.\n\nExamples\n--------\n"
     ">>> import numpy as np, varnel, varnel_streams\n"
     ">>> x, y = varnel_streams.normal_into(varnel.init(2026), np.empty(2), np.empty(2))\n"
     ">>> x, y\n(array([-0.85648907,  0.0695266 ]), array([-1.24940215, -1.20168299]))"},
    {"poisson_into", poisson_into, METH_VARARGS,
     "poisson_into($module, mt, mu, out, /)\n--\n\n"
     "out = poisson_into(mt, mu, out)\n\nFills the float64 array out with the Poisson deviates of "
     "mean mu that varnel.poisson(mt, mu, out.size) would give, and returns it.  A negative, "
     "NaN or infinite mu is a ValueError.  Its outputs are checked as help(varnel_streams) says."
     "\n\nParameters\n----------\nmt : ndarray of uint64\n"
     "    The state array, which goes on past the draws.\nmu : float\n"
     "    The mean, finite and 0 or more.\nout : ndarray of float64\n    The array to fill.\n\n"
     "Returns\n-------\nout : ndarray of float64\n    out, filled with whole numbers.\n\nRaises\n"
     "------\nValueError\n"
     "    A negative, NaN or infinite mu, or an out that is not a C-contiguous, aligned,\n"
     "    writeable float64 array of native byte order.\n\nExamples\n--------\n"
     ">>> import numpy as np, varnel, varnel_streams\n"
     ">>> varnel_streams.poisson_into(varnel.init(2026), 3.5, np.empty(5))\n"
     "array([4., 4., 3., 0., 6.])"},
    {"random_raw_into", as_function(random_raw_into),
     METH_VARARGS | METH_KEYWORDS,
     "random_raw_into($module, mt, out, /, *, threads=1)\n--\n\n"
     "out = random_raw_into(mt, out, threads=1)\n\nFills the uint64 array out with the next raw 64-bit draws "
     "of mt, those random_raw(mt, out.size) would give, and returns it.  threads=k fills on up to k threads, with the same values and final state for every k (None is 1).  Its outputs are checked as help(varnel_streams) says."
     "\n\nParameters\n----------\nmt : ndarray of uint64\n"
     "    The state array, which goes on past the draws.\nout : ndarray of uint64\n"
     "    The array to fill.\nthreads : int or None, optional\n"
     "    The number of threads to fill on (None is 1); the values are the same for every count.\n"
     "\nReturns\n-------\nout : ndarray of uint64\n    out, filled.\n\nRaises\n------\n"
     "ValueError\n"
     "    An out that is not a C-contiguous, aligned, writeable uint64 array of\n"
     "    native byte order, or that shares memory with mt.\n\nExamples\n--------\n"
     ">>> import numpy as np, varnel, varnel_streams\n"
     ">>> varnel_streams.random_raw_into(varnel.init(2026), np.empty(3, np.uint64))\n"
     "array([ 5856769961467801901, 12070761076249971720,  8939233974677842641],\n"
     "      dtype=uint64)"},
    {"exponential_into", as_function(exponential_into),
     METH_VARARGS | METH_KEYWORDS,
     "exponential_into($module, mt, out, /, *, threads=1)\n--\n\n"
     "out = exponential_into(mt, out, threads=1)\n\nFills the float64 array out with the standard "
     "exponential deviates exponential(mt, size=out.size) would give, one draw each, and returns it.  threads=k fills on up to k threads, with the same values and final state for every k (None is 1).  Its outputs are checked as help(varnel_streams) says."
     "\n\nParameters\n----------\nmt : ndarray of uint64\n"
     "    The state array, which goes on past the draws.\nout : ndarray of float64\n"
     "    The array to fill.\nthreads : int or None, optional\n"
     "    The number of threads to fill on (None is 1); the values are the same for every count.\n"
     "\nReturns\n-------\nout : ndarray of float64\n    out, filled.\n\nRaises\n------\n"
     "ValueError\n"
     "    An out that is not a C-contiguous, aligned, writeable float64 array of\n"
     "    native byte order, or that shares memory with mt.\n\nExamples\n--------\n"
     ">>> import numpy as np, varnel, varnel_streams\n"
     ">>> varnel_streams.exponential_into(varnel.init(2026), np.empty(3), threads=4)\n"
     "array([1.14728963, 0.42410179, 0.72443798])"},
    {nullptr, nullptr, 0, nullptr},
};
