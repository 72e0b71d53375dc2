// The state array that carries one generator in Python, shared by varnel and
// varnel_streams (tests/python/state_tools.py mirrors the layout): 313 native
// unsigned 64-bit elements, 0 to 311 the state vector and the first four bytes
// of element 312 the counter.  Its accessors, its validation and the NumPy
// binding; include after <numpy/arrayobject.h>, in one module source each.
#ifndef VARNEL_STATE_ARRAY_H
#define VARNEL_STATE_ARRAY_H

#include <prngcore/prngcore.h>

#include <cfloat>
#include <cstdint>
#include <cstdio>
#include <cstring>

static constexpr int kStateWords = PRNGCORE_STATE_WORDS;
// Elements of a state array: the words and the slot of the counter.
static constexpr npy_intp kStateElements = kStateWords + 1;
static constexpr size_t kCounterOffset = kStateWords * sizeof(uint64_t);
static constexpr int kMsgSize = 512;

static_assert(sizeof(npy_ulonglong) == sizeof(uint64_t),
              "NumPy's unsigned long long is a 64-bit word here");

static inline bool is_unsigned_64(PyArrayObject *a)
{
    return PyTypeNum_ISUNSIGNED(PyArray_TYPE(a)) && PyArray_ITEMSIZE(a) == sizeof(uint64_t);
}

static inline uint64_t *state_words(PyArrayObject *a) { return static_cast<uint64_t *>(PyArray_DATA(a)); }

static inline int *state_counter(PyArrayObject *a)
{
    return reinterpret_cast<int *>(static_cast<char *>(PyArray_DATA(a)) + kCounterOffset);
}

constexpr const char *kNegativeCounterMessage =
    "Varnel: the counter in element 312 must not be negative";

// Sets a ValueError and returns 0, so that a test can `return refuse(...)`.
static inline int refuse(const char *message)
{
    PyErr_SetString(PyExc_ValueError, message);
    return 0;
}

// Whether the words hold the one state from which the generator gives only
// zeros: the 19,937 bits that the regeneration reads (all but the low 31 of
// word 0) are all zero.  No seed leads there.  Word 1 is almost never zero,
// so a real state is told apart at once.
static inline bool state_is_zero(const uint64_t *words)
{
    for (int i = 1; i < kStateWords; ++i)
        if (words[i] != 0)
            return false;
    return (words[0] & ~uint64_t{0x7FFFFFFF}) == 0;
}

constexpr const char *kZeroStateMessage =
    "Varnel: the state words are all zero, a state no seed gives, from which only zeros are "
    "drawn";

// Poisson means: a negative or NaN one has no distribution, and an infinite
// one no finite deviates.
static inline bool valid_poisson_mean(double mean) { return mean >= 0.0 && mean <= DBL_MAX; }

static inline PyObject *refuse_poisson_mean(const char *prefix, double mean)
{
    char msg[kMsgSize];
    std::snprintf(msg, sizeof msg, "%sthe mean mu must be finite and not negative, not %g", prefix,
                  mean);
    PyErr_SetString(PyExc_ValueError, msg);
    return nullptr;
}

static inline int validate_state_array(PyObject *Omt)
{
    char msg[kMsgSize];
    // Nothing in an object is read before it is known to be an array.
    if (!PyArray_Check(Omt))
        return refuse("Varnel: the input must be a NumPy array");
    PyArrayObject *mt = reinterpret_cast<PyArrayObject *>(Omt);
    if (PyArray_NDIM(mt) != 1)
        return refuse("Varnel: the input array must be a 1D array)");
    if (PyArray_DIM(mt, 0) < kStateElements) {
        std::snprintf(msg, sizeof msg, "Varnel: the input array must have a size >=%d",
                      static_cast<int>(kStateElements));
        return refuse(msg);
    }
    if (!is_unsigned_64(mt))
        return refuse("Varnel: the input array must an unsigned int64");
    // The core reads and writes elements 0 to 312 as plain native words.
    if (PyArray_STRIDE(mt, 0) != static_cast<npy_intp>(sizeof(uint64_t)))
        return refuse("Varnel: the input array must be contiguous (unit stride)");
    if (reinterpret_cast<uintptr_t>(PyArray_DATA(mt)) % alignof(uint64_t) != 0)
        return refuse("Varnel: the input array must be aligned for 64-bit words");
    if (!PyArray_ISWRITEABLE(mt))
        return refuse("Varnel: the input array must be writeable");
    if (!PyArray_ISNOTSWAPPED(mt))
        return refuse("Varnel: the input array must be in the machine's byte order");
    // Calls write the state back only under the interpreter lock, as this
    // reads it.
    const int counter = *state_counter(mt);
    if (counter < 0)
        return refuse(kNegativeCounterMessage);
    // An unseeded generator is seeded before its first draw, whatever its words.
    if (counter != PRNGCORE_UNSEEDED && state_is_zero(state_words(mt)))
        return refuse(kZeroStateMessage);
    return 1;
}

// A new state array holding words and counter, the rest of element 312 zero
// so that equal states give equal arrays; a new reference, or null with
// NumPy's exception set.
static inline PyObject *new_state_array(const uint64_t *words, int counter)
{
    npy_intp dims[1] = {kStateElements};
    PyObject *Omt =
        PyArray_New(&PyArray_Type, 1, dims, NPY_ULONGLONG, nullptr, nullptr, 0, 0, nullptr);
    if (Omt == nullptr)
        return nullptr;
    PyArrayObject *mt = reinterpret_cast<PyArrayObject *>(Omt);
    std::memcpy(state_words(mt), words, kStateWords * sizeof(uint64_t));
    state_words(mt)[kStateWords] = 0;
    *state_counter(mt) = counter;
    return Omt;
}

#ifndef NO_IMPORT_ARRAY
// NumPy's own binding step: on failure it prints the pending error and sets
// the headers' ImportError.  Only the source that binds has it: the module's
// other sources share that binding (PY_ARRAY_UNIQUE_SYMBOL, NO_IMPORT_ARRAY).
static inline int bind_numpy()
{
    import_array1(-1);
    return 0;
}
#endif

#endif  // VARNEL_STATE_ARRAY_H
