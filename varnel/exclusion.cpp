// varnel's exclusion: the claims that keep two calls from drawing from one
// state array at once, the holds of varnel_api.h, and the waits for them.
// Python and NumPy C API code, run under the interpreter lock, except the
// waits and the fills, which let it go.
#include "exclusion.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <new>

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

namespace {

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

}  // namespace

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

static VarnelHold *find_hold(PyArrayObject *array, const void *data)
{
    for (VarnelHold *h = holds; h != nullptr; h = h->next)
        if (h->array == reinterpret_cast<PyObject *>(array) ||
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
void release_all_claims_after_fork()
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

constexpr const char *kChangedMessage =
    "Varnel: the state array was changed during the call and can no longer hold the state";

// Draws from a validated state array with the array to itself.  Under the
// interpreter lock, fill(mt, mti, ctx) runs on the array's own words and a
// copy of its counter.  Without it, Python code in other threads may change the array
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
bool draw_exclusively(PyArrayObject *array, bool without_lock,
                      void (*fill)(uint64_t *mt, int *mti, void *ctx), void *ctx)
{
    for (;;) {
        void *data = PyArray_DATA(array);
        if (VarnelHold *h = find_hold(array, data)) {
            if (h->owner == PyThread_get_thread_ident()) {
                if (h->settle != nullptr)
                    h->settle(h);
                if (!without_lock) {
                    fill(h->words, h->counter, ctx);
                    return true;
                }
                Py_BEGIN_ALLOW_THREADS
                fill(h->words, h->counter, ctx);
                Py_END_ALLOW_THREADS
                return true;
            }
            if (wait_for_a_hold_to_end(false, {}) == Waited::interrupted ||
                check_valid_mt_object(reinterpret_cast<PyObject *>(array)) != 1)
                return false;
            continue;
        }
        StateClaim claim(data);
        if (claim.waited()) {
            // Other threads ran while this one waited, and may have changed
            // the array: its flags, or even its buffer, so it is checked
            // again, and claimed again if its data has moved or another
            // thread has taken a hold on it meanwhile.
            if (check_valid_mt_object(reinterpret_cast<PyObject *>(array)) != 1)
                return false;
            if (PyArray_DATA(array) != data || find_hold(array, data) != nullptr)
                continue;
        }
        int counter = *state_counter(array);
        if (counter < 0) {
            claim.release();
            return refuse(kNegativeCounterMessage);
        }
        if (!without_lock) {
            fill(state_words(array), &counter, ctx);
            *state_counter(array) = counter;
            return true;
        }
        // A cache line's alignment, as NumPy gives its own buffers.
        alignas(64) uint64_t words[kStateWords];
        std::memcpy(words, state_words(array), sizeof words);
        Py_BEGIN_ALLOW_THREADS
        fill(words, &counter, ctx);
        Py_END_ALLOW_THREADS
        if (check_valid_mt_object(reinterpret_cast<PyObject *>(array)) != 1) {
            PyErr_Clear();
            return refuse(kChangedMessage);
        }
        std::memcpy(state_words(array), words, sizeof words);
        *state_counter(array) = counter;
        return true;
    }
}

int with_state(PyObject *array, int without_lock, void (*fn)(uint64_t *, int *, void *), void *ctx)
{
    if (check_valid_mt_object(array) != 1)
        return 0;
    return draw_exclusively(reinterpret_cast<PyArrayObject *>(array), without_lock != 0, fn, ctx);
}

VarnelHold *hold_within(PyObject *array, VarnelHold *h, double timeout)
{
    if (check_valid_mt_object(array) != 1)
        return nullptr;
    PyArrayObject *ndarray = reinterpret_cast<PyArrayObject *>(array);
    const unsigned long me = PyThread_get_thread_ident();
    const bool limited = timeout >= 0.0;
    const auto deadline =
        limited ? std::chrono::steady_clock::now() +
                      std::chrono::duration_cast<std::chrono::steady_clock::duration>(
                          std::chrono::duration<double>(timeout))
                : std::chrono::steady_clock::time_point{};
    for (;;) {
        void *data = PyArray_DATA(ndarray);
        if (VarnelHold *held = find_hold(ndarray, data)) {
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
            if (check_valid_mt_object(array) != 1)
                return nullptr;
            continue;
        }
        // Listed first, so that calls that come after wait for this hold;
        // then the claim lets a call already drawing from the array finish.
        h->data = data;
        h->owner = me;
        h->array = array;
        h->next = holds;
        holds = h;
        StateClaim claim(data);
        if (claim.waited()) {
            const bool valid = check_valid_mt_object(array) == 1;
            if (!valid || PyArray_DATA(ndarray) != data) {
                end_hold(h);
                if (!valid)
                    return nullptr;
                continue;
            }
        }
        const int counter = *state_counter(ndarray);
        if (counter < 0) {
            end_hold(h);
            refuse(kNegativeCounterMessage);
            return nullptr;
        }
        std::memcpy(h->words, state_words(ndarray), kStateWords * sizeof(uint64_t));
        *h->counter = counter;
        return h;
    }
}

VarnelHold *hold_state(PyObject *array, VarnelHold *h) { return hold_within(array, h, -1.0); }

int unhold_state(PyObject *array, VarnelHold *h)
{
    if (h->settle != nullptr)
        h->settle(h);
    // While held, no call has drawn from the array's buffer; Python code may
    // have given it a new one, or made it unfit.
    const bool valid = check_valid_mt_object(array) == 1;
    if (valid) {
        PyArrayObject *ndarray = reinterpret_cast<PyArrayObject *>(array);
        std::memcpy(state_words(ndarray), h->words, kStateWords * sizeof(uint64_t));
        *state_counter(ndarray) = *h->counter;
    }
    end_hold(h);
    if (!valid) {
        PyErr_Clear();
        return refuse(kChangedMessage);
    }
    return 1;
}

