// What the integers binding's sources share (integers.cpp, integers_arrays.cpp, shuffles.cpp,
// exponentials.cpp): wide bounds and their checks, a dtype's entry, size and the new array it
// shapes, the call on the state under varnel's exclusion, and the module's functions.  Python
// and NumPy C API code, under the interpreter lock but where a function says otherwise.
#ifndef VARNEL_STREAMS_INTEGER_TYPES_H
#define VARNEL_STREAMS_INTEGER_TYPES_H

#include "broadcast.h"
#include "fill_into.h"

#include <samplers/internal/draws_ahead.h>

#include <cstdint>

namespace streams::ints {

// From these sizes on a call lets go of the interpreter lock: a few
// microseconds of drawing, as at the fills' sizes (an exponential costs
// about four times an integer).
constexpr long kIntegersWithoutLock = 4096;
constexpr long kExponentialWithoutLock = 1024;
constexpr long kShuffleWithoutLock = 4096;

// An integer from -2^63 - 1 to 2^64 + 1, as hi * 2^64 + lo: every dtype's
// bounds and one more on each side, which stands for every integer beyond
// and fails the same checks.
struct Wide {
    int64_t hi;
    uint64_t lo;
};

constexpr uint64_t kAllOnes = ~uint64_t{0};
constexpr Wide kBelowEvery = {-1, kAllOnes >> 1};  // -2^63 - 1
constexpr Wide kAboveEvery = {1, 1};              // 2^64 + 1

constexpr bool operator<(Wide a, Wide b) { return a.hi < b.hi || (a.hi == b.hi && a.lo < b.lo); }
constexpr bool operator==(Wide a, Wide b) { return a.hi == b.hi && a.lo == b.lo; }
constexpr Wide plus_one(Wide a)
{
    return a.lo == kAllOnes ? Wide{a.hi + 1, 0} : Wide{a.hi, a.lo + 1};
}
constexpr Wide minus_one(Wide a)
{
    return a.lo == 0 ? Wide{a.hi - 1, kAllOnes} : Wide{a.hi, a.lo - 1};
}
constexpr Wide of_signed(int64_t v) { return {v < 0 ? -1 : 0, static_cast<uint64_t>(v)}; }

// The inclusive range of one call, as 64-bit words: the two's complement
// of int64 bounds for a signed dtype, plain uint64 ones otherwise.
struct Range {
    uint64_t low;
    uint64_t high;
};

struct Bounds;

// m values into dest, the bounds' elements from the walk, in its order; each from its own range.
template <class T>
void walk_integers(prngcore_samplers::WordsAhead &draws, BroadcastWalk<2> &walk, const Bounds &lows,
                   const Bounds &highs, bool endpoint, char *dest, long m);

struct IntegerType {
    int typenum;
    OutputKind kind;
    size_t bytes;
    Wide least;
    Wide most;
    void (*fill)(uint64_t *mt, int *mti, const Range &r, void *out, long n);
    void (*walk)(prngcore_samplers::WordsAhead &draws, BroadcastWalk<2> &walk, const Bounds &lows,
                 const Bounds &highs, bool endpoint, char *dest, long m);
};

// A single bound as NumPy takes one: an integer (anything with __index__), a
// float truncated toward zero as int() does it (NaN and infinities raising
// int()'s errors), or a 0-d array, as its element; not an array.
bool parse_bound(PyObject *o, const char *name, Wide &w);

// What is wrong with a pair of bounds, in the order NumPy looks: a low below
// the dtype, a high above it, then a range with no integer in it.
enum class Fault { none, low, high, empty };

inline Fault fault_of(Wide low, Wide high, bool endpoint, const IntegerType &t)
{
    if (low < t.least)
        return Fault::low;
    if (endpoint ? t.most < high : plus_one(t.most) < high)
        return Fault::high;
    if (endpoint ? high < low : !(low < high))
        return Fault::empty;
    return Fault::none;
}

// NumPy's message for a fault; an empty range is told by high alone when
// every low is 0.
bool refuse_bounds(Fault fault, bool lows_zero, bool endpoint, const IntegerType &t);

// The inclusive range of bounds that passed the checks.
inline Range range_of(Wide low, Wide high, bool endpoint)
{
    return {low.lo, (endpoint ? high : minus_one(high)).lo};
}

bool check_bounds(Wide low, Wide high, bool endpoint, const IntegerType &t, Range &r);

// NumPy's size: None for one value, else an integer or a sequence of them,
// through NumPy's own converter and its TypeError.
struct Size {
    bool given = false;
    PyArray_Dims dims = {nullptr, 0};
    Size() = default;
    Size(const Size &) = delete;
    Size &operator=(const Size &) = delete;
    ~Size()
    {
        if (dims.ptr != nullptr)
            PyDimMem_FREE(dims.ptr);
    }
};

bool parse_size(PyObject *Osize, Size &size);

// A new array of the size's shape (0-d when no size is given): memory no
// other code can reach until it is returned, so draws fill it without the
// interpreter lock.
PyArrayObject *new_array(const Size &size, int typenum);

// out= with a size: NumPy's rule, one shape.
bool size_fits(const Size &size, PyObject *Oout);

// Runs body(mt, mti) on the state, under varnel's exclusion, without the
// interpreter lock when without_lock: body must then touch only memory no
// Python code can reach.  False with an exception set, body not run.
template <class Body>
bool with_state(PyObject *Omt, bool without_lock, Body &body)
{
    return varnel->with_state(
               Omt, without_lock,
               [](uint64_t *mt, int *mti, void *ctx) { (*static_cast<Body *>(ctx))(mt, mti); },
               &body) != 0;
}

// Bounds that are arrays: an array of at least one dimension, or a sequence
// other than text.
bool holds_bounds(PyObject *o);

// integers() with arrays of bounds (integers_arrays.cpp); Ohigh None takes Olow as high and 0
// as low.
PyObject *integers_of_arrays(PyObject *Omt, PyObject *Olow, PyObject *Ohigh, bool endpoint,
                             const IntegerType &t, const Size &size, PyObject *Oout);

// The module's functions, for integer_methods (integers.cpp), which says what each does.
PyObject *integers(PyObject *, PyObject *args, PyObject *kwargs);
PyObject *exponential(PyObject *, PyObject *args, PyObject *kwargs);
PyObject *shuffle(PyObject *, PyObject *args, PyObject *kwargs);
PyObject *permutation(PyObject *, PyObject *args, PyObject *kwargs);
PyObject *choice(PyObject *, PyObject *args, PyObject *kwargs);

}  // namespace streams::ints

#endif  // VARNEL_STREAMS_INTEGER_TYPES_H
