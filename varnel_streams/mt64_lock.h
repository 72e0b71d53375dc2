// MT64's lock: holding it holds the MT64's state array for one thread, with
// the state in memory the lock owns (mt64_draws.h), where the draw functions
// find it.  Python and NumPy C API code, run under the interpreter lock.
#ifndef VARNEL_STREAMS_MT64_LOCK_H
#define VARNEL_STREAMS_MT64_LOCK_H

#include "mt64_draws.h"

namespace streams {

struct Mt64Lock {
    PyObject_HEAD
    PyObject *array;
    Held *held;
    long depth;
};

// The lock's type, and NumPy's BitGenerator.capsule, through which an
// MT64's lock is found; add_bit_generator (mt64.cpp) makes them at import.
extern PyTypeObject *lock_type;
extern PyObject *capsule_descriptor;

// NumPy's name for the capsule that carries an MT64's bitgen_t; its context
// is the lock, which the capsule owns.
constexpr const char *kCapsuleName = "BitGenerator";

// The lock's type from its slots; null with an exception set.
PyTypeObject *make_lock_type();

// A new lock on `array`, a valid state array: draws without the lock start
// from the array's state as it is now.  Null with an exception set.
Mt64Lock *new_lock(PyObject *array);

enum class Acquired { yes, timed_out, failed };

// Takes the lock, waiting at most `timeout` seconds (below 0: as long as it
// takes) for another thread's hold on the array to end.
Acquired lock_acquire(Mt64Lock *L, double timeout = -1.0);

// Lets go of the lock; false with an exception set when this thread does
// not hold it, or when the state could not go back into the array.
bool lock_release(Mt64Lock *L);

// Runs body(held) with the lock held and the state settled, then lets go.
template <class Body>
bool with_lock(Mt64Lock *L, Body body)
{
    if (lock_acquire(L) != Acquired::yes)
        return false;
    settle(&L->held->hold);
    const bool ok = body(L->held);
    if (!lock_release(L))
        return false;
    return ok;
}

// A reference of its own to an MT64's lock: Python code that runs while it
// is in use (an __index__, or another thread calling __init__ again while
// this one waits) may replace the MT64's capsule and so drop the lock.
class LockRef {
public:
    explicit LockRef(Mt64Lock *L = nullptr) : L_(L) {}
    LockRef(LockRef &&other) noexcept : L_(other.L_) { other.L_ = nullptr; }
    LockRef(const LockRef &) = delete;
    LockRef &operator=(const LockRef &) = delete;
    ~LockRef() { Py_XDECREF(reinterpret_cast<PyObject *>(L_)); }
    Mt64Lock *get() const { return L_; }
    Mt64Lock *operator->() const { return L_; }
    explicit operator bool() const { return L_ != nullptr; }

private:
    Mt64Lock *L_;
};

// The lock of an initialised MT64; else null with a TypeError set.
LockRef lock_of(PyObject *self);

// The capsule's destructor: drops the capsule's reference to the lock.
void release_lock_reference(PyObject *capsule);

}  // namespace streams

#endif  // VARNEL_STREAMS_MT64_LOCK_H
