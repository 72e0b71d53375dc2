// varnel: the reentrant MT19937-64 generator as a Python module.  A
// generator is a NumPy state array that the Python caller owns: elements 0 to
// 311 are the state vector and the first four bytes of element 312 are the
// counter.  The module keeps no generator of its own.
#define PY_SSIZE_T_CLEAN
#include <Python.h>

#define NPY_NO_DEPRECATED_API NPY_1_7_API_VERSION
#include <numpy/arrayobject.h>

#include <pthread.h>

#include <prngcore/prngcore.h>
#include <prngcore/samplers.h>

#include "state_array.h"
#include "varnel_api.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <new>

// What the module's library exports beside the core's functions.
extern "C" {
int check_valid_mt_object(PyObject *Omt);
void uniformn(uint64_t *mt, int *mti, double *x, long n);
void normaln(uint64_t *mt, int *mti, double *x, double *y, long n);
void poissonn(uint64_t *mt, int *mti, double xm, double *x, long n);
double poisson(uint64_t *mt, int *mti, double xm);
double gammln(double xx);
}

// Exported (the one-declaration form of extern "C" makes the const global
// external), so C code that loads the module can read the text too.
extern "C" const char *const doc_string =
    "\t\t\tVarnel\n"
    "\n"
    "Varnel is a Python version of the Mersenne Twister (MT) 64-bit pseudorandom number "
    "generator, the algorithm of Makoto Matsumoto and Takuji Nishimura (see their web page "
    "http://www.math.sci.hiroshima-u.ac.jp/m-mat/MT/emt.html and the references below).\n"
    "\n"
    "This customised version is thread safe: every function takes the generator's state from "
    "its caller and keeps none of its own, so that independent generators can run side by "
    "side; the generator was interfaced to Python through the NumPy C API (see varnel)\n"
    "\n"
    "This module provides the following methods:\n"
    "- init : initialisation of the state vector used by the pseudorandom number generator (PNG)\n"
    "- uniform : generation of an uniform distribution\n"
    "- normal : generation of two Normal distributions\n"
    "- poisson : generation of a Poisson distribution\n"
    "\n"
    "The period of the PNG is 2**19937-1.\n"
    "\n"
    "Example:\n"
    "\timport time\n"
    "\timport varnel\n"
    "\tseed = int(time.time()) # the initial seed\n"
    "\tmt = varnel.init(seed) # initialisation of the state vector of MT\n"
    "\tu = varnel.uniform(mt,10) # generation of an uniform distribution\n"
    "\tprint(u)\n"
    "\t[ 0.94295421  0.47222327  0.634552    0.26012686  0.38431784  0.23995444\n"
    "\t 0.02175826  0.8209848   0.79266556  0.8638286 ]\n"
    "\n"
    "\n"
    "For a complete example, see varnel_test.py\n"
    "\n"
    "Note: the state vector 'mt' returned by varnel.init has 313 elements instead of the 312 "
    "elements of the reference code of MT19937-64 published by its authors (mt19937-64.c). "
    "This is because the 313th element stores the associated counter (mti).\n"
    "\n"
    "\n"
    "The functions in detail (each takes its arguments by position):\n"
    "- init(seed): a new state array of 313 unsigned 64-bit elements, seeded from seed, any "
    "integer (NumPy's too), taken modulo 2**64; its counter is 312. A seed that is no integer is "
    "a TypeError.\n"
    "- uniform(mt, n): a float64 array of the next n values of mt on [0, 1], both ends "
    "included; mt advances in place by n draws.\n"
    "- normal(mt, n): a tuple (x, y) of two float64 arrays of n standard normal deviates each, "
    "by the Box-Muller method: draws 2i and 2i+1 give x[i] and y[i].\n"
    "- poisson(mt, mu, n): a float64 array of n Poisson deviates of mean mu, whole numbers; the "
    "direct method below a mean of 12, rejection from 12 up. A negative, NaN or infinite mu is "
    "a ValueError.\n"
    "Each of uniform, normal and poisson refuses, with a ValueError that begins \"Varnel: \", "
    "a state array that is not a one-dimensional NumPy array of at least 313 unsigned 64-bit "
    "elements, contiguous, aligned, writeable and in the machine's byte order, with a counter "
    "(the first four bytes of element 312) that is not negative and words that are not all "
    "zero; a negative n is NumPy's ValueError. A call that fails draws nothing.\n"
    "\n"
    "Author: the prngcore project, 2026\n"
    "\n"
    "References:\n"
    "- T. Nishimura, Tables of 64-bit Mersenne Twisters, ACM Transactions on Modeling and "
    "Computer Simulation 10 (2000) 348-357.\n"
    "- M. Matsumoto and T. Nishimura, Mersenne Twister: a 623-dimensionally equidistributed "
    "uniform pseudorandom number generator, ACM Transactions on Modeling and Computer "
    "Simulation 8 (1998) 3-30. ";

extern "C" int check_valid_mt_object(PyObject *Omt) { return validate_state_array(Omt); }

static PyObject *new_double_array(npy_intp n)
{
    npy_intp dims[1] = {n};
    return PyArray_New(&PyArray_Type, 1, dims, NPY_DOUBLE, nullptr, nullptr, 0, 0, nullptr);
}

static double *doubles(PyObject *a)
{
    return static_cast<double *>(PyArray_DATA(reinterpret_cast<PyArrayObject *>(a)));
}

static PyObject *init(PyObject *, PyObject *args)
{
    PyObject *Oseed;
    if (!PyArg_ParseTuple(args, "O", &Oseed))
        return nullptr;
    // Any integer, NumPy's among them, taken modulo 2^64 as it always was.
    PyObject *index = PyNumber_Index(Oseed);
    if (index == nullptr)
        return nullptr;
    const uint64_t seed = PyLong_AsUnsignedLongLongMask(index);
    Py_DECREF(index);
    if (seed == static_cast<uint64_t>(-1) && PyErr_Occurred())
        return nullptr;
    uint64_t words[kStateWords];
    int counter;
    init_genrand64(seed, words, &counter);
    PyObject *Omt = new_state_array(words, counter);
    if (Omt == nullptr)
        return nullptr;
    return Py_BuildValue("N", Omt);
}

// The module's exported samplers, under the names they have always had:
// thin calls into the samplers library.
extern "C" {

void uniformn(uint64_t *mt, int *mti, double *x, long n) { genrand64_real1n(mt, mti, x, n); }

void normaln(uint64_t *mt, int *mti, double *x, double *y, long n)
{
    prngcore_normal_pairs(mt, mti, x, y, n);
}

double gammln(double xx) { return prngcore_lngamma(xx); }

double poisson(uint64_t *mt, int *mti, double xm) { return prngcore_poisson(mt, mti, xm); }

void poissonn(uint64_t *mt, int *mti, double xm, double *x, long n)
{
    prngcore_poisson_fill(mt, mti, xm, x, n);
}

}  // extern "C"

// One state array is drawn from by one call at a time; calls on different
// arrays run in parallel once the interpreter lock is released.  A call
// claims a slot chosen by the address of the array's data (so views that
// start at the same address share it) for its whole fill.  The claim is taken
// after everything that may run Python code, so a thread never waits for a
// slot it holds itself; a thread waits only without the interpreter lock,
// which the holder needs to finish; and a holder waits for nothing but the
// interpreter lock.  Two arrays whose addresses share a slot merely take
// turns.  An uncontended claim is one compare-and-swap and one store.
constexpr int kClaimSlotBits = 8;
static std::atomic<uint32_t> state_claims[1 << kClaimSlotBits];

class StateClaim {
public:
    explicit StateClaim(const void *data) : slot_(&slot_for(data))
    {
        uint32_t free = 0;
        if (slot_->compare_exchange_strong(free, 1, std::memory_order_acquire))
            return;
        waited_ = true;
        Py_BEGIN_ALLOW_THREADS
        for (;;) {
            free = 0;
            if (slot_->compare_exchange_weak(free, 1, std::memory_order_acquire))
                break;
            slot_->wait(1, std::memory_order_relaxed);
        }
        Py_END_ALLOW_THREADS
    }
    StateClaim(const StateClaim &) = delete;
    StateClaim &operator=(const StateClaim &) = delete;
    ~StateClaim() { release(); }

    // Whether the claim had to wait, letting other threads run meanwhile.
    bool waited() const { return waited_; }

    void release()
    {
        if (slot_ == nullptr)
            return;
        slot_->store(0, std::memory_order_release);
        slot_->notify_all();
        slot_ = nullptr;
    }

private:
    static std::atomic<uint32_t> &slot_for(const void *data)
    {
        const uint64_t h = (reinterpret_cast<uintptr_t>(data) >> 3) * 0x9E3779B97F4A7C15ULL;
        return state_claims[h >> (64 - kClaimSlotBits)];
    }

    std::atomic<uint32_t> *slot_;
    bool waited_ = false;
};

// Holds (varnel_api.h) keep an array's state privately across Python code,
// so they cannot be slots of the claim table, which a thread must never hold
// while it runs Python code: a hold is found by its array, or by the address
// of the data that array has now (views of it start there too; its holder
// may have given it a new buffer meanwhile, and the old address, freed, may
// belong to another array by now), and two arrays never wait for each
// other's holds.  The list is read and changed
// under the interpreter lock only.  A call that finds the array held by
// another thread waits, without the interpreter lock, until some hold ends,
// then looks again; a holder only ever waits for a claim, which no claimant
// keeps while it waits for anything but the interpreter lock.
static VarnelHold *holds;

static VarnelHold *find_hold(PyArrayObject *Omt, const void *data)
{
    for (VarnelHold *h = holds; h != nullptr; h = h->next)
        if (h->array == reinterpret_cast<PyObject *>(Omt) ||
            PyArray_DATA(reinterpret_cast<PyArrayObject *>(h->array)) == data)
            return h;
    return nullptr;
}

// The end of a hold is announced under this mutex; the count only grows, and
// changes under the interpreter lock too, so a waiter reads it under either.
static std::mutex hold_end_mutex;
static std::condition_variable hold_ended;
static uint64_t holds_ended;

// A wait looks for signals this often, so that Ctrl-C stops it at once, as
// it stops threading.Lock.acquire.
constexpr auto kWaitSlice = std::chrono::milliseconds(20);

enum class Waited { hold_ended, timed_out, interrupted };

// Waits until some hold ends, or until `deadline` when `limited`.  Runs the
// signal handlers between slices; interrupted leaves their exception set.
static Waited wait_for_a_hold_to_end(bool limited, std::chrono::steady_clock::time_point deadline)
{
    const uint64_t seen = holds_ended;
    for (;;) {
        auto until = std::chrono::steady_clock::now() + kWaitSlice;
        if (limited && deadline < until)
            until = deadline;
        bool ended;
        Py_BEGIN_ALLOW_THREADS
        {
            // Let go of before the interpreter lock is taken back: a hold
            // ends with the interpreter lock held and takes this mutex.
            std::unique_lock<std::mutex> lock(hold_end_mutex);
            ended = hold_ended.wait_until(lock, until, [seen] { return holds_ended != seen; });
        }
        Py_END_ALLOW_THREADS
        if (ended)
            return Waited::hold_ended;
        if (PyErr_CheckSignals() != 0)
            return Waited::interrupted;
        if (limited && std::chrono::steady_clock::now() >= deadline)
            return Waited::timed_out;
    }
}

static void end_hold(VarnelHold *h)
{
    for (VarnelHold **link = &holds; *link != nullptr; link = &(*link)->next)
        if (*link == h) {
            *link = h->next;
            break;
        }
    h->owner = 0;
    h->next = nullptr;
    h->array = nullptr;
    {
        std::lock_guard<std::mutex> lock(hold_end_mutex);
        ++holds_ended;
    }
    hold_ended.notify_all();
}

// A child of fork() has only the thread that forked: a claim or a hold that
// another thread had at that moment would never end in the child.  The
// child's arrays keep the state they had at the fork.
static void release_all_claims_after_fork()
{
    // A thread that waited for a hold may have had the mutex, or been among
    // the condition's waiters, at the fork; the child has neither thread.
    new (&hold_end_mutex) std::mutex;
    new (&hold_ended) std::condition_variable;
    for (auto &slot : state_claims)
        slot.store(0, std::memory_order_relaxed);
    const unsigned long me = PyThread_get_thread_ident();
    for (VarnelHold **link = &holds; *link != nullptr;) {
        VarnelHold *h = *link;
        if (h->owner == me) {
            link = &h->next;
            continue;
        }
        *link = h->next;
        h->owner = 0;
        h->next = nullptr;
        h->array = nullptr;
    }
}

// Calls at least this large release the interpreter lock while they fill:
// below it, releasing and taking the lock back costs more than the threads
// gain (measured with bench/bench_numpy.py --threads).
constexpr long kUniformWithoutLock = 4096;
constexpr long kNormalWithoutLock = 256;
constexpr long kPoissonWithoutLock = 256;

constexpr const char *kChangedMessage =
    "Varnel: the state array was changed during the call and can no longer hold the state";

// Draws from a validated state array with the array to itself.  Under the
// interpreter lock, fill(mt, mti) runs on the array's own words and a copy of
// its counter.  Without it, Python code in other threads may change the array
// meanwhile, even give it a new buffer and free the old one
// (ndarray.__setstate__), so the fill runs on a private copy of the state,
// which goes back, with the lock held again, into the buffer the array has
// then, once that is checked to be a valid state array still.  The counter is
// checked again once the array is ours, as another call may have changed it
// while this one waited.  Returns false with a ValueError set if the array is
// no longer valid: then nothing has been drawn from it, or, if it was changed
// during a fill, its state is left as the change left it.
//
// An array held by this thread is drawn from in its hold, which no other
// thread touches; one held by another thread is waited for.
template <class Fill>
static bool draw_exclusively(PyArrayObject *Omt, bool without_lock, Fill fill)
{
    for (;;) {
        void *data = PyArray_DATA(Omt);
        if (VarnelHold *h = find_hold(Omt, data)) {
            if (h->owner == PyThread_get_thread_ident()) {
                if (h->settle != nullptr)
                    h->settle(h);
                if (!without_lock) {
                    fill(h->words, h->counter);
                    return true;
                }
                Py_BEGIN_ALLOW_THREADS
                fill(h->words, h->counter);
                Py_END_ALLOW_THREADS
                return true;
            }
            if (wait_for_a_hold_to_end(false, {}) == Waited::interrupted ||
                check_valid_mt_object(reinterpret_cast<PyObject *>(Omt)) != 1)
                return false;
            continue;
        }
        StateClaim claim(data);
        if (claim.waited()) {
            // Other threads ran while this one waited, and may have changed
            // the array: its flags, or even its buffer, so it is checked
            // again, and claimed again if its data has moved or another
            // thread has taken a hold on it meanwhile.
            if (check_valid_mt_object(reinterpret_cast<PyObject *>(Omt)) != 1)
                return false;
            if (PyArray_DATA(Omt) != data || find_hold(Omt, data) != nullptr)
                continue;
        }
        int counter = *state_counter(Omt);
        if (counter < 0) {
            claim.release();
            return refuse(kNegativeCounterMessage);
        }
        if (!without_lock) {
            fill(state_words(Omt), &counter);
            *state_counter(Omt) = counter;
            return true;
        }
        // A cache line's alignment, as NumPy gives its own buffers.
        alignas(64) uint64_t words[kStateWords];
        std::memcpy(words, state_words(Omt), sizeof words);
        Py_BEGIN_ALLOW_THREADS
        fill(words, &counter);
        Py_END_ALLOW_THREADS
        if (check_valid_mt_object(reinterpret_cast<PyObject *>(Omt)) != 1) {
            PyErr_Clear();
            return refuse(kChangedMessage);
        }
        std::memcpy(state_words(Omt), words, sizeof words);
        *state_counter(Omt) = counter;
        return true;
    }
}

// The wrappers' common part, after parsing: validates the state array,
// creates the result arrays (x, then y) of n doubles, fills them with
// fill(mt, mti, outputs) and hands them to the caller, so that a failure at
// any step leaves the state array untouched and releases what was made.
template <int kOutputs, class Fill>
static PyObject *fill_new_arrays(PyObject *Omt, long n, long without_lock_from, Fill fill)
{
    static_assert(kOutputs == 1 || kOutputs == 2, "one result array or a pair");
    if (check_valid_mt_object(Omt) != 1)
        return nullptr;
    PyObject *out[kOutputs] = {};
    double *data[kOutputs];
    auto release = [&out] {
        for (PyObject *o : out)
            Py_XDECREF(o);
        return nullptr;
    };
    for (int k = 0; k < kOutputs; ++k) {
        out[k] = new_double_array(n);
        if (out[k] == nullptr)
            return release();
        data[k] = doubles(out[k]);
    }
    if (!draw_exclusively(reinterpret_cast<PyArrayObject *>(Omt), n >= without_lock_from,
                          [&](uint64_t *mt, int *mti) { fill(mt, mti, data); }))
        return release();
    if constexpr (kOutputs == 1)
        return Py_BuildValue("N", out[0]);
    else
        return Py_BuildValue("NN", out[0], out[1]);
}

static PyObject *uniform_wrap(PyObject *, PyObject *args)
{
    PyObject *Omt;
    long n;
    if (!PyArg_ParseTuple(args, "Ol", &Omt, &n))
        return nullptr;
    return fill_new_arrays<1>(Omt, n, kUniformWithoutLock, [n](uint64_t *mt, int *mti, double **x) {
        uniformn(mt, mti, x[0], n);
    });
}

static PyObject *normal_wrap(PyObject *, PyObject *args)
{
    PyObject *Omt;
    long n;
    if (!PyArg_ParseTuple(args, "Ol", &Omt, &n))
        return nullptr;
    return fill_new_arrays<2>(Omt, n, kNormalWithoutLock, [n](uint64_t *mt, int *mti, double **xy) {
        normaln(mt, mti, xy[0], xy[1], n);
    });
}

static PyObject *poisson_wrap(PyObject *, PyObject *args)
{
    PyObject *Omt;
    double xm;
    long n;
    if (!PyArg_ParseTuple(args, "Odl", &Omt, &xm, &n))
        return nullptr;
    if (check_valid_mt_object(Omt) != 1)
        return nullptr;
    if (!valid_poisson_mean(xm))
        return refuse_poisson_mean("Varnel: ", xm);
    return fill_new_arrays<1>(
        Omt, n, kPoissonWithoutLock,
        [xm, n](uint64_t *mt, int *mti, double **x) { poissonn(mt, mti, xm, x[0], n); });
}

static int with_state(PyObject *Omt, int without_lock, void (*fn)(uint64_t *, int *, void *),
                      void *ctx)
{
    if (check_valid_mt_object(Omt) != 1)
        return 0;
    return draw_exclusively(reinterpret_cast<PyArrayObject *>(Omt), without_lock != 0,
                            [fn, ctx](uint64_t *mt, int *mti) { fn(mt, mti, ctx); });
}

static VarnelHold *hold_within(PyObject *O, VarnelHold *h, double timeout)
{
    if (check_valid_mt_object(O) != 1)
        return nullptr;
    PyArrayObject *Omt = reinterpret_cast<PyArrayObject *>(O);
    const unsigned long me = PyThread_get_thread_ident();
    const bool limited = timeout >= 0.0;
    const auto deadline =
        limited ? std::chrono::steady_clock::now() +
                      std::chrono::duration_cast<std::chrono::steady_clock::duration>(
                          std::chrono::duration<double>(timeout))
                : std::chrono::steady_clock::time_point{};
    for (;;) {
        void *data = PyArray_DATA(Omt);
        if (VarnelHold *held = find_hold(Omt, data)) {
            if (held->owner == me) {
                if (held->settle != nullptr)
                    held->settle(held);
                return held;
            }
            if (limited && timeout == 0.0)
                return nullptr;
            const Waited w = wait_for_a_hold_to_end(limited, deadline);
            if (w != Waited::hold_ended)
                return nullptr;
            if (check_valid_mt_object(O) != 1)
                return nullptr;
            continue;
        }
        // Listed first, so that calls that come after wait for this hold;
        // then the claim lets a call already drawing from the array finish.
        h->data = data;
        h->owner = me;
        h->array = O;
        h->next = holds;
        holds = h;
        StateClaim claim(data);
        if (claim.waited()) {
            const bool valid = check_valid_mt_object(O) == 1;
            if (!valid || PyArray_DATA(Omt) != data) {
                end_hold(h);
                if (!valid)
                    return nullptr;
                continue;
            }
        }
        const int counter = *state_counter(Omt);
        if (counter < 0) {
            end_hold(h);
            refuse(kNegativeCounterMessage);
            return nullptr;
        }
        std::memcpy(h->words, state_words(Omt), kStateWords * sizeof(uint64_t));
        *h->counter = counter;
        return h;
    }
}

static VarnelHold *hold_state(PyObject *O, VarnelHold *h) { return hold_within(O, h, -1.0); }

static int unhold_state(PyObject *O, VarnelHold *h)
{
    if (h->settle != nullptr)
        h->settle(h);
    // While held, no call has drawn from the array's buffer; Python code may
    // have given it a new one, or made it unfit.
    const bool valid = check_valid_mt_object(O) == 1;
    if (valid) {
        PyArrayObject *Omt = reinterpret_cast<PyArrayObject *>(O);
        std::memcpy(state_words(Omt), h->words, kStateWords * sizeof(uint64_t));
        *state_counter(Omt) = *h->counter;
    }
    end_hold(h);
    if (!valid) {
        PyErr_Clear();
        return refuse(kChangedMessage);
    }
    return 1;
}

static const VarnelApi varnel_api = {VARNEL_API_VERSION, check_valid_mt_object, with_state,
                                     hold_state,         unhold_state,          hold_within};

static PyMethodDef varnelMethods[] = {
    // Each text opens with the signature that help() shows, which Python
    // takes off __doc__ (the lines up to "--"); the module's docstring says
    // what each function takes, returns and refuses.
    {"uniform", uniform_wrap, METH_VARARGS,
     "uniform($module, mt, n, /)\n--\n\n"
     "x = uniform(mt,n)\n\nGenerates n random numbers on [0,1]-real-interval"},
    {"normal", normal_wrap, METH_VARARGS,
     "normal($module, mt, n, /)\n--\n\n"
     "(x,y) = normal(mt,n)\n\nGenerates two random series of size n Normally distributed with "
     "zero mean and variance one. "},
    {"poisson", poisson_wrap, METH_VARARGS,
     "poisson($module, mt, mu, n, /)\n--\n\n"
     "x = poisson(mt,mu,n)\n\nGenerates a Poisson distribution of mean mu."},
    {"init", init, METH_VARARGS,
     "init($module, seed, /)\n--\n\n"
     "mt = init(seed)\n\nFunction used to initialise the state vector mt used by the "
     "pseudorandom number generator. "},
    {nullptr, nullptr, 0, nullptr},
};

static PyModuleDef varnel_module = {
    PyModuleDef_HEAD_INIT,
    "varnel",
    doc_string,
    -1,
    varnelMethods,
    nullptr,
    nullptr,
    nullptr,
    nullptr,
};

PyMODINIT_FUNC PyInit_varnel(void)
{
    PyObject *module = PyModule_Create(&varnel_module);
    if (module == nullptr)
        return nullptr;
    if (PyModule_AddStringConstant(module, "__version__", PRNG_VERSION) < 0) {
        Py_DECREF(module);
        return nullptr;
    }
    if (bind_numpy() < 0) {
        Py_DECREF(module);
        return nullptr;
    }
    if (pthread_atfork(nullptr, nullptr, release_all_claims_after_fork) != 0) {
        Py_DECREF(module);
        return PyErr_NoMemory();
    }
    PyObject *api =
        PyCapsule_New(const_cast<VarnelApi *>(&varnel_api), VARNEL_API_CAPSULE, nullptr);
    if (api == nullptr || PyModule_AddObject(module, "_C_API", api) < 0) {
        Py_XDECREF(api);
        Py_DECREF(module);
        return nullptr;
    }
    return module;
}
