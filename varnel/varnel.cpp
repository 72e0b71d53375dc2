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

#include "varnel_api.h"

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <algorithm>
#include <atomic>
#include <cstring>

#if defined(__FAST_MATH__)
#error "varnel must be built without -ffast-math: its values are part of its interface"
#endif
#if defined(__i386__) && !defined(__SSE2_MATH__)
#error "varnel on 32-bit x86 needs -msse2 -mfpmath=sse: x87 arithmetic rounds its doubles twice"
#endif

static constexpr int kStateWords = PRNGCORE_STATE_WORDS;
// Elements of a state array: the words and the slot of the counter.
static constexpr npy_intp kStateElements = kStateWords + 1;
static constexpr size_t kCounterOffset = kStateWords * sizeof(uint64_t);
static constexpr int kMsgSize = 512;

// What the module's library exports beside the core's functions.
extern "C" {
int check_valid_mt_object(PyObject *Omt);
void uniformn(uint64_t *mt, int *mti, double *x, long n);
void normaln(uint64_t *mt, int *mti, double *x, double *y, long n);
void poissonn(uint64_t *mt, int *mti, double xm, double *x, long n);
double poisson(uint64_t *mt, int *mti, double xm);
double gammln(double xx);
}

static_assert(sizeof(npy_ulonglong) == sizeof(uint64_t) && sizeof(npy_ulong) == sizeof(uint64_t),
              "NumPy's unsigned long and long long types are 64-bit words here");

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
    "Author: the prngcore project, 2026\n"
    "\n"
    "References:\n"
    "- T. Nishimura, Tables of 64-bit Mersenne Twisters, ACM Transactions on Modeling and "
    "Computer Simulation 10 (2000) 348-357.\n"
    "- M. Matsumoto and T. Nishimura, Mersenne Twister: a 623-dimensionally equidistributed "
    "uniform pseudorandom number generator, ACM Transactions on Modeling and Computer "
    "Simulation 8 (1998) 3-30. ";

static bool is_unsigned_64(PyArrayObject *a)
{
    return PyTypeNum_ISUNSIGNED(PyArray_TYPE(a)) && PyArray_ITEMSIZE(a) == sizeof(uint64_t);
}

static uint64_t *state_words(PyArrayObject *a) { return static_cast<uint64_t *>(PyArray_DATA(a)); }

static int *state_counter(PyArrayObject *a)
{
    return reinterpret_cast<int *>(static_cast<char *>(PyArray_DATA(a)) + kCounterOffset);
}

constexpr const char *kNegativeCounterMessage =
    "Varnel: the counter in element 312 must not be negative";

// Sets a ValueError and returns 0, so that a test can `return refuse(...)`.
static int refuse(const char *message)
{
    PyErr_SetString(PyExc_ValueError, message);
    return 0;
}

extern "C" int check_valid_mt_object(PyObject *Omt)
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
    // Atomic: a call on this array may be writing the counter back right now.
    const int counter = std::atomic_ref<int>(*state_counter(mt)).load(std::memory_order_relaxed);
    if (counter < 0)
        return refuse(kNegativeCounterMessage);
    return 1;
}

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
    unsigned long long seed;
    if (!PyArg_ParseTuple(args, "K", &seed))
        return nullptr;
    npy_intp dims[1] = {kStateElements};
    PyObject *Omt =
        PyArray_New(&PyArray_Type, 1, dims, NPY_ULONGLONG, nullptr, nullptr, 0, 0, nullptr);
    if (Omt == nullptr)
        return nullptr;
    PyArrayObject *mt = reinterpret_cast<PyArrayObject *>(Omt);
    // The whole of element 312 is defined: the counter in its first four
    // bytes and zero in the rest, so equal seeds give equal arrays.
    state_words(mt)[kStateWords] = 0;
    init_genrand64(seed, state_words(mt), state_counter(mt));
    return Py_BuildValue("N", Omt);
}

// Box-Muller in place on one block: x holds the radius draws and y the
// angle draws.  The C library's sincos takes one of about a dozen paths by
// the size of its argument and its quadrant; calling it on a block's angles
// grouped by size keeps its branches predicted and roughly halves its cost.
// Each result is a function of its own argument, so the order of the calls
// changes no value.
constexpr int kNormalBlock = 512;
constexpr double kTwoPi = 6.283185307179586;
// Groups of angles of equal width: an angle draw on [0, 1] times this is its
// group, 1 itself making a group of its own.
constexpr int kAngleGroups = 64;

// The GNU C library's sincos gives exactly its sin and cos, in one call;
// other C libraries need not have it.
static inline void sine_cosine(double a, double &s, double &c)
{
#if defined(__GLIBC__) && !defined(PRNGCORE_PORTABLE)
    sincos(a, &s, &c);
#else
    s = std::sin(a);
    c = std::cos(a);
#endif
}

static void box_muller_block(double *x, double *y, int m)
{
    uint8_t group[kNormalBlock];
    uint16_t order[kNormalBlock];
    int start[kAngleGroups + 2] = {};
    for (int i = 0; i < m; ++i) {
        x[i] = std::sqrt(-2.0 * std::log(x[i]));
        group[i] = static_cast<uint8_t>(y[i] * kAngleGroups);
        ++start[group[i] + 1];
    }
    for (int k = 0; k <= kAngleGroups; ++k)
        start[k + 1] += start[k];
    for (int i = 0; i < m; ++i)
        order[start[group[i]]++] = static_cast<uint16_t>(i);

    for (int j = 0; j < m; ++j) {
        const int i = order[j];
        double s, c;
        sine_cosine(kTwoPi * y[i], s, c);
        const double u = x[i];
        x[i] = u * c;
        y[i] = u * s;
    }
}

// Values that depend on the mean alone, kept between deviates.  One per
// thread, so the exported samplers are safe from any thread; under the
// interpreter lock it behaves as one process-wide cache.
struct PoissonCache {
    bool filled = false;
    double oldm = 0, g = 0, sq = 0, alxm = 0;
};

static thread_local PoissonCache cache;

constexpr double kDirectBelow = 12.0;
constexpr double kPi = 3.141592653589793;
constexpr double kAcceptScale = 0.9;

// The cache for mean xm, refreshed first if it holds another mean; a NaN
// mean never equals oldm, so it always refreshes.
static const PoissonCache &cache_for(double xm)
{
    if (cache.filled && xm == cache.oldm)
        return cache;
    cache.filled = true;
    cache.oldm = xm;
    if (xm < kDirectBelow) {
        cache.g = std::exp(-xm);
    } else {
        cache.sq = std::sqrt(2.0 * xm);
        cache.alxm = std::log(xm);
        cache.g = xm * cache.alxm - gammln(xm + 1.0);
    }
    return cache;
}

// One deviate by each method.  `next` gives the generator's next real1
// draw; `lngamma` computes gammln.  The plain sampler and the bulk one share
// these bodies, so they take the same draws and make the same decisions.
template <class Next>
static inline double direct_deviate(double g, Next &next)
{
    double em = -1.0, t = 1.0;
    do {
        em += 1.0;
        t *= next();
    } while (t > g);
    return em;
}

// Whether u <= scale * exp(a), where exp is the C library's, can be told
// without calling exp: e^a >= 1 + a for every a, and e^a <= 1 / (1 - a) for
// a < 1.  The library's exp is within one unit in the last place of e^a,
// and each bound, as computed, is moved outwards by 2^-50 relative, more
// than its own rounding and exp's error together; rounding the product with
// scale is monotonic, so the answer is the one the full test would give.
// NaN, infinite and out-of-range operands fail both tests and go to exp.
constexpr double kOutwards = 0x1p-50;

static inline bool surely_accept(double u, double scale, double a)
{
    return u <= scale * ((1.0 + a) * (1.0 - kOutwards));
}

static inline bool surely_reject(double u, double scale, double a)
{
    return a < 1.0 && u > scale * ((1.0 / (1.0 - a)) * (1.0 + kOutwards));
}

template <class Next, class LnGamma>
static inline double rejection_deviate(double xm, const PoissonCache &c, Next &next,
                                       LnGamma &lngamma)
{
    for (;;) {
        double em, y;
        do {
            y = next.tangent();
            em = c.sq * y + xm;
        } while (em < 0.0);  // NaN is not below 0 and goes on
        em = std::floor(em);
        const double scale = kAcceptScale * (1.0 + y * y);
        const double a = em * c.alxm - lngamma(em + 1.0) - c.g;
        const double u = next();
        const double t = scale * std::exp(a);
        if (!(u > t))  // equality and a NaN t accept
            return em;
    }
}

// gammln of whole numbers, remembered: a candidate deviate is a whole
// number, so a series of one mean meets the same few arguments again and
// again.  Direct-mapped; an argument of 0 never occurs (arguments are at
// least 1), so the zero-filled table starts empty.  One per thread.
struct LnGammaMemo {
    static constexpr int kSize = 1024;
    double arg[kSize];
    double value[kSize];

    double operator()(double xx)
    {
        if (!(xx < 0x1p31))  // also NaN
            return gammln(xx);
        const int slot = static_cast<int>(static_cast<int64_t>(xx) & (kSize - 1));
        if (arg[slot] != xx) {
            arg[slot] = xx;
            value[slot] = gammln(xx);
        }
        return value[slot];
    }
};

static thread_local LnGammaMemo lngamma_memo;

// The draws of the plain sampler: next() is the generator's next real1
// draw, tangent() the tangent of pi times it.
struct SingleDraws {
    uint64_t *mt;
    int *mti;
    double operator()() { return genrand64_real1(mt, mti); }
    double tangent() { return std::tan(kPi * genrand64_real1(mt, mti)); }
};

// The same draws for the bulk sampler, tempered ahead a block at a time;
// the counter moves on by the draws used, so the state ends exactly where as
// many single draws leave it.
class DrawsAhead {
public:
    DrawsAhead(uint64_t *mt, int *mti, long expected) : mt_(mt), mti_(mti), expected_(expected) {}
    DrawsAhead(const DrawsAhead &) = delete;
    DrawsAhead &operator=(const DrawsAhead &) = delete;
    ~DrawsAhead() { *mti_ += used_; }

    double operator()()
    {
        if (used_ == count_)
            refill();
        return buffer_[used_++];
    }

    double tangent() { return std::tan(kPi * (*this)()); }

    // The next draw, if the current block holds it, without using it.
    bool peek(double &u) const
    {
        if (used_ == count_)
            return false;
        u = buffer_[used_];
        return true;
    }

    void skip() { ++used_; }

private:
    // Tempers only about as many draws as the call still expects to use,
    // so that a short call does not pay for a whole block.
    void refill()
    {
        *mti_ += used_;
        expected_ -= used_;
        const int want = expected_ > kStateWords ? kStateWords
                         : expected_ > kMinAhead ? static_cast<int>(expected_)
                                                 : kMinAhead;
        count_ = genrand64_real1_ahead(mt_, mti_, buffer_, want);
        used_ = 0;
    }

    static constexpr int kMinAhead = 16;
    uint64_t *mt_;
    int *mti_;
    long expected_;
    int used_ = 0;
    int count_ = 0;
    double buffer_[kStateWords];
};

// The direct method over a series.  The draws of the current 312 words are
// tempered ahead into a buffer followed by zeros, so every run of the
// product ends inside the buffer (a product with 0 is not above any g) and
// no loop needs a bounds test.  A run that reaches the zeros crosses into the
// next regeneration: that one deviate is made again with single draws.
constexpr int kRunPad = 32;
constexpr int kRunChunk = 64;

// The deviate of a run starting at each of the positions [from, to): the
// number of its products that stay above g.  Sixteen starts at a time, as
// four vectors of four lanes, lane l multiplying in the draws from its own
// start on; every product is one the one-at-a-time loop forms, so the counts
// are exactly its deviates.  A product that has fallen to g stays there (the
// draws are at most 1 and rounding is monotonic), so the lanes whose runs
// have ended go on multiplying, without effect, until the last one ends.
// [from, to) is a whole number of groups of sixteen.
constexpr int kRunGroup = 16;

// On x86-64 with the GNU C library (whose loader picks a clone at load time),
// a clone for AVX2 beside the plain one; the two give the same counts.
#if defined(__x86_64__) && defined(__GLIBC__) && !defined(PRNGCORE_PORTABLE)
#define VARNEL_RUNS_CLONES [[gnu::target_clones("avx2", "default")]]
#else
#define VARNEL_RUNS_CLONES
#endif

VARNEL_RUNS_CLONES static void direct_runs(const double *buf, int from,
                                                                  int to, double g, int16_t *em)
{
    typedef double d4 __attribute__((vector_size(32)));
    typedef int64_t i4 __attribute__((vector_size(32)));
    constexpr int kLanes = 4, kVectors = kRunGroup / kLanes;
    for (int p = from; p < to; p += kRunGroup) {
        d4 t[kVectors];
        i4 above_count[kVectors];
        for (int v = 0; v < kVectors; ++v) {
            t[v] = d4{1.0, 1.0, 1.0, 1.0};
            above_count[v] = i4{0, 0, 0, 0};
        }
        for (int j = p;; ++j) {
            i4 any = {0, 0, 0, 0};
            for (int v = 0; v < kVectors; ++v) {
                d4 u;
                std::memcpy(&u, buf + j + v * kLanes, sizeof u);
                t[v] *= u;
                const i4 above = t[v] > g;  // all ones in lanes still above g
                above_count[v] -= above;
                any |= above;
            }
            if ((any[0] | any[1] | any[2] | any[3]) == 0)
                break;
        }
        int64_t counts[kRunGroup];
        std::memcpy(counts, above_count, sizeof counts);
        for (int l = 0; l < kRunGroup; ++l)
            em[p + l] = static_cast<int16_t>(counts[l]);
    }
}

// Means below this take the four-lane runs; above it, the runs are so long
// that computing one from every start costs more than the plain loop.
constexpr double kRunsBelow = 4.5;

// Goes on with a run of the direct method over buf[q] to buf[count - 1]:
// true when the run ends there, false when it needs the next window.
static bool continue_run(const double *buf, int &q, int count, double g, double &t, double &em)
{
    while (q < count) {
        em += 1.0;
        t *= buf[q++];
        if (!(t > g))
            return true;
    }
    return false;
}

static void direct_series(uint64_t *mt, int *mti, double xm, double g, double *x, long n)
{
    double buf[kStateWords + kRunChunk + kRunPad];
    int16_t em_at[kStateWords + kRunChunk];
    const bool runs = xm < kRunsBelow;
    // A run that crosses from one window into the next.
    bool open = false;
    double t = 1.0, em = -1.0;
    for (long i = 0; i < n;) {
        const int count = genrand64_real1_ahead(mt, mti, buf, kStateWords);
        int p = 0;
        if (open) {
            if (!continue_run(buf, p, count, g, t, em)) {
                *mti += p;
                continue;
            }
            x[i++] = em;
            open = false;
        }
        std::fill(buf + count, buf + count + kRunChunk + kRunPad, 0.0);
        int counted = 0;
        while (i < n) {
            int q;
            double deviate;
            if (runs) {
                // Runs are counted a chunk at a time as the walk reaches
                // them, so that a short call does not count them from every
                // start of the window; one long run may pass over chunks.
                if (p >= counted) {
                    counted = p - p % kRunGroup;
                    direct_runs(buf, counted, counted + kRunChunk, g, em_at);
                    counted += kRunChunk;
                }
                q = p + em_at[p] + 1;
                deviate = em_at[p];
            } else {
                q = p;
                double tq = 1.0;
                do
                    tq *= buf[q++];
                while (tq > g);
                deviate = static_cast<double>(q - p - 1);
            }
            if (q > count) {
                // The run reached the zeros: it goes on in the next window.
                open = true;
                t = 1.0;
                em = -1.0;
                continue_run(buf, p, count, g, t, em);
                break;
            }
            x[i++] = deviate;
            p = q;
        }
        *mti += p;
    }
}

// The rejection method over a series, taking exactly the draws and making
// exactly the decisions of rejection_deviate.  The draw after an acceptance
// draw is a candidate whatever the decision (the next deviate's first, or
// this one's next), so its tangent is computed before the decision is known:
// the C library's tan, the costliest step, then no longer waits for the
// decision, and a mispredicted decision no longer throws it away.  A draw
// that is only looked at is not used: the series ends with the counter on it.
static void rejection_series(uint64_t *mt, int *mti, double xm, const PoissonCache &c, double *x,
                             long n, LnGammaMemo &lngamma)
{
    DrawsAhead next(mt, mti, 4 * n);
    double y = next.tangent();
    for (long i = 0; i < n;) {
        const double candidate = c.sq * y + xm;
        if (candidate < 0.0) {  // NaN is not below 0 and goes on
            y = next.tangent();
            continue;
        }
        const double em = std::floor(candidate);
        const double scale = kAcceptScale * (1.0 + y * y);
        const double a = em * c.alxm - lngamma(em + 1.0) - c.g;
        const double u = next();
        double following = 0.0;
        const bool looked = next.peek(following);
        const double y_following = looked ? std::tan(kPi * following) : 0.0;
        const bool accept = surely_accept(u, scale, a) ||
                            (!surely_reject(u, scale, a) && !(u > scale * std::exp(a)));
        if (accept) {
            x[i++] = em;
            if (i == n)
                break;
        }
        if (looked) {
            next.skip();
            y = y_following;
        } else {
            y = next.tangent();
        }
    }
}

extern "C" {

void uniformn(uint64_t *mt, int *mti, double *x, long n) { genrand64_real1n(mt, mti, x, n); }

void normaln(uint64_t *mt, int *mti, double *x, double *y, long n)
{
    // The radius draws (2i) land in x and the angle draws (2i + 1) in y.
    genrand64_real1n_pairs(mt, mti, x, y, n);
    for (long b = 0; b < n; b += kNormalBlock)
        box_muller_block(x + b, y + b,
                         n - b < kNormalBlock ? static_cast<int>(n - b) : kNormalBlock);
}

double gammln(double xx)
{
    static constexpr double cof[6] = {76.18009172947146,    -86.50532032941678,
                                      24.01409824083091,    -1.231739572450155,
                                      0.001208650973866179, -5.395239384953e-06};
    const double x = xx;
    double y = xx;
    double tmp = x + 5.5;
    tmp -= (x + 0.5) * std::log(tmp);
    double ser = 1.000000000190015;
    for (double c : cof)
        ser += c / ++y;
    return -tmp + std::log(2.5066282746310007 * ser / x);
}

double poisson(uint64_t *mt, int *mti, double xm)
{
    const PoissonCache &c = cache_for(xm);
    SingleDraws next{mt, mti};
    if (xm < kDirectBelow)
        return direct_deviate(c.g, next);
    return rejection_deviate(xm, c, next, gammln);
}

void poissonn(uint64_t *mt, int *mti, double xm, double *x, long n)
{
    if (n <= 0)
        return;
    const PoissonCache &c = cache_for(xm);
    if (xm < kDirectBelow) {
        direct_series(mt, mti, xm, c.g, x, n);
    } else {
        rejection_series(mt, mti, xm, c, x, n, lngamma_memo);
    }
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

// A child of fork() has only the thread that forked: a claim that another
// thread held at that moment would never be released in the child.
static void release_all_claims_after_fork()
{
    for (auto &slot : state_claims)
        slot.store(0, std::memory_order_relaxed);
}

// Calls at least this large release the interpreter lock while they fill:
// below it, releasing and taking the lock back costs more than the threads
// gain (measured with bench/bench_numpy.py --threads).
constexpr long kUniformWithoutLock = 4096;
constexpr long kNormalWithoutLock = 256;
constexpr long kPoissonWithoutLock = 256;

// Draws from a validated state array with the array to itself: fill(mt,
// mti) runs on a copy of the counter, which goes back into the array at the
// end, so that nothing another thread writes into the array meanwhile can
// make the core read outside it.  The counter is checked again once the array
// is ours, as another call may have changed it while this one waited.
// Returns false with a ValueError set, and nothing drawn, if the array is no
// longer valid.  (Swapping the array's buffer while a fill runs without the
// interpreter lock frees memory the fill is using, as it would for NumPy's
// own functions; nothing here can prevent that.)
template <class Fill>
static bool draw_exclusively(PyArrayObject *Omt, bool without_lock, Fill fill)
{
    for (;;) {
        void *data = PyArray_DATA(Omt);
        StateClaim claim(data);
        if (claim.waited()) {
            // Other threads ran while this one waited, and may have changed
            // the array: its flags, or even its buffer (ndarray.__setstate__
            // swaps it), so it is checked again, and claimed again if its
            // data has moved.
            if (check_valid_mt_object(reinterpret_cast<PyObject *>(Omt)) != 1)
                return false;
            if (PyArray_DATA(Omt) != data)
                continue;
        }
        std::atomic_ref<int> stored(*state_counter(Omt));
        int counter = stored.load(std::memory_order_relaxed);
        if (counter < 0) {
            claim.release();
            return refuse(kNegativeCounterMessage);
        }
        uint64_t *mt = state_words(Omt);
        if (without_lock) {
            Py_BEGIN_ALLOW_THREADS
            fill(mt, &counter);
            stored.store(counter, std::memory_order_relaxed);
            claim.release();
            Py_END_ALLOW_THREADS
        } else {
            fill(mt, &counter);
            stored.store(counter, std::memory_order_relaxed);
        }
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

static const VarnelApi varnel_api = {VARNEL_API_VERSION, check_valid_mt_object, with_state};

static PyMethodDef varnelMethods[] = {
    {"uniform", uniform_wrap, METH_VARARGS,
     "x = uniform(mt,n)\n\nGenerates n random numbers on [0,1]-real-interval"},
    {"normal", normal_wrap, METH_VARARGS,
     "(x,y) = normal(mt,n)\n\nGenerates two random series of size n Normally distributed with "
     "zero mean and variance one. "},
    {"poisson", poisson_wrap, METH_VARARGS,
     "x = poisson(mt,mu,n)\n\nGenerates a Poisson distribution of mean mu."},
    {"init", init, METH_VARARGS,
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

// NumPy's own binding step: on failure it prints the pending error and sets
// the headers' ImportError.
static int bind_numpy()
{
    import_array1(-1);
    return 0;
}

PyMODINIT_FUNC PyInit_varnel(void)
{
    PyObject *module = PyModule_Create(&varnel_module);
    if (module == nullptr)
        return nullptr;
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
