// A fill on several threads that never writes into the caller's output without the caller's
// say: each slice's thread fills chunks of its slice into a buffer of its own, and copies them
// into the output only when the calling thread, holding the interpreter lock, has checked the
// output and asks.  No Python API: the calling thread takes and lets go of the lock between
// the rounds.
#ifndef VARNEL_STREAMS_FILL_TEAM_H
#define VARNEL_STREAMS_FILL_TEAM_H

#include <parallel/internal/slices.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstring>
#include <memory>
#include <new>
#include <optional>
#include <thread>

namespace streams {

// The meeting point of a team's threads at the end of each phase.  The waits are short (a
// chunk's fill or copy, some microseconds), and a futex wait and wake-up, as std::barrier's,
// took longer than a chunk's fill: each party spins for a while before it sleeps.
class Rendezvous {
public:
    explicit Rendezvous(int parties) : parties_(parties) {}

    // A party that will not come again: before the first phase only.
    void drop() { parties_.fetch_sub(1, std::memory_order_relaxed); }

    void arrive_and_wait()
    {
        const unsigned phase = phase_.load(std::memory_order_acquire);
        // The acquire-release on arrived_ makes the last party see every other's work and the
        // dropped parties; the release on phase_ hands all of it to the waiting parties.
        if (arrived_.fetch_add(1, std::memory_order_acq_rel) + 1 == parties_.load(std::memory_order_relaxed)) {
            arrived_.store(0, std::memory_order_relaxed);
            phase_.store(phase + 1, std::memory_order_release);
            phase_.notify_all();
            return;
        }
        for (int i = 0; i < kSpins; ++i) {
            if (phase_.load(std::memory_order_acquire) != phase)
                return;
            pause();
        }
        while (phase_.load(std::memory_order_acquire) == phase)
            phase_.wait(phase, std::memory_order_acquire);
    }

private:
    static constexpr int kSpins = 1 << 14;

    static void pause()
    {
#if (defined(__x86_64__) || defined(__i386__)) && !defined(PRNGCORE_PORTABLE)
        __builtin_ia32_pause();
#endif
    }

    std::atomic<int> parties_;
    std::atomic<int> arrived_{0};
    std::atomic<unsigned> phase_{0};
};

// Values a slice's thread fills in a round, for each output: a quarter of a megabyte of
// doubles or words, which stays in its processor's cache until it is copied.  Larger chunks,
// out of cache, made the fill on 8 threads of 10^8 doubles take half as long again.
constexpr long kTeamChunk = 32768;

// The most slices of a team: its buffers hold a chunk of each (16 megabytes for 64 slices of
// doubles, twice that for the normal pairs).
constexpr int kTeamMost = 64;

// fill(mt, mti, dest, first, count) writes count values into dest[k] + first for each output
// k, as in fills.cpp.  Rounds alternate: fill_round() (no lock needed: nothing but the team's
// own buffers is written), then copy_round(data) into the outputs' data, under the lock.  A
// slice's thread fills its next chunk as soon as it has copied the last.
template <int kOutputs, class Fill>
class FillTeam {
public:
    FillTeam(uint64_t *mt, int *mti, long n, int slices, uint64_t draws_per_value, size_t item, Fill fill)
        : mt_(mt), mti_(mti), n_(n), slices_(slices), draws_per_value_(draws_per_value), item_(item), fill_(fill)
    {
    }

    FillTeam(const FillTeam &) = delete;
    FillTeam &operator=(const FillTeam &) = delete;

    ~FillTeam() { stop(); }

    // Makes the buffers and starts a thread for each slice but the first, which begins its
    // first chunk at once; the calling thread fills the first slice, and those of threads
    // the system refused.  False, with nothing drawn, when there is no memory for the buffers.
    bool start()
    {
        states_.reset(new (std::nothrow) prngcore_parallel::GenState[slices_]);
        const size_t bytes = static_cast<size_t>(slices_) * kOutputs * kTeamChunk * item_;
        buffers_.reset(new (std::nothrow) char[bytes]);
        workers_.reset(new (std::nothrow) std::thread[slices_]);
        if (!states_ || !buffers_ || !workers_)
            return false;
        for (int k = 0; k < slices_; ++k) {
            std::copy(mt_, mt_ + prngcore_parallel::kStateWords, states_[k].mt);
            states_[k].mti = *mti_;
        }
        sync_.emplace(slices_);
        for (started_ = 1; started_ < slices_; ++started_) {
            try {
                workers_[started_] = std::thread(&FillTeam::work, this, started_);
            } catch (...) {
                break;
            }
        }
        // The slices without a thread are the calling thread's, and no party of the rendezvous.
        for (int k = started_; k < slices_; ++k)
            sync_->drop();
        return true;
    }

    bool done() const { return round_ * kTeamChunk >= slice_length(0); }

    // The calling thread's chunks of this round, then the wait for the others'.
    void fill_round()
    {
        fill_own(round_);
        sync_->arrive_and_wait();
        filled_ = true;
    }

    // Every chunk of this round into the outputs, whose data are `data`.
    void copy_round(void *const (&data)[kOutputs])
    {
        std::copy(data, data + kOutputs, data_);
        command_ = kCopy;
        sync_->arrive_and_wait();
        copy_own(round_);
        sync_->arrive_and_wait();
        ++round_;
        filled_ = false;
    }

    // Joins the threads and leaves in the caller's state that of the last slice: past every
    // draw taken, where one call on one thread leaves it once every round is done.
    void finish()
    {
        stop();
        const prngcore_parallel::GenState &last = states_[slices_ - 1];
        std::copy(last.mt, last.mt + prngcore_parallel::kStateWords, mt_);
        *mti_ = last.mti;
    }

private:
    enum Command { kCopy, kStop };

    long slice_first(int k) const { return prngcore_parallel::slice_first(n_, slices_, k); }
    long slice_length(int k) const { return slice_first(k + 1) - slice_first(k); }

    // Round r's values of slice k: none once the slice is done.
    long round_count(int k, long r) const { return std::clamp<long>(slice_length(k) - r * kTeamChunk, 0, kTeamChunk); }

    char *buffer(int k, int output) const
    {
        return buffers_.get() + (static_cast<size_t>(k) * kOutputs + output) * kTeamChunk * item_;
    }

    void fill_chunk(int k, long r)
    {
        prngcore_parallel::GenState &s = states_[k];
        // The advance to the slice's first draw runs on the slice's own thread.
        if (r == 0)
            genrand64_advance(static_cast<uint64_t>(slice_first(k)) * draws_per_value_, s.mt, &s.mti);
        void *dest[kOutputs];
        for (int o = 0; o < kOutputs; ++o)
            dest[o] = buffer(k, o);
        fill_(s.mt, &s.mti, dest, 0, round_count(k, r));
    }

    void copy_chunk(int k, long r)
    {
        const size_t at = static_cast<size_t>(slice_first(k) + r * kTeamChunk) * item_;
        for (int o = 0; o < kOutputs; ++o)
            std::memcpy(static_cast<char *>(data_[o]) + at, buffer(k, o), round_count(k, r) * item_);
    }

    void fill_own(long r)
    {
        fill_chunk(0, r);
        for (int k = started_; k < slices_; ++k)
            fill_chunk(k, r);
    }

    void copy_own(long r)
    {
        copy_chunk(0, r);
        for (int k = started_; k < slices_; ++k)
            copy_chunk(k, r);
    }

    // A slice's thread, round by round: its chunk filled, then (phase 1) every chunk filled,
    // (phase 2) the command published, (phase 3) every chunk copied.
    void work(int k)
    {
        for (long r = 0;; ++r) {
            fill_chunk(k, r);
            sync_->arrive_and_wait();
            sync_->arrive_and_wait();
            if (command_ == kStop)
                return;
            copy_chunk(k, r);
            sync_->arrive_and_wait();
        }
    }

    // After a copy the threads have gone on to the next round's chunks (none once done): the
    // stop waits for them, so that the last slice's state is past every draw taken.
    void stop()
    {
        if (!sync_ || stopped_)
            return;
        stopped_ = true;
        if (!filled_)
            sync_->arrive_and_wait();
        command_ = kStop;
        sync_->arrive_and_wait();
        for (int k = 1; k < started_; ++k)
            workers_[k].join();
    }

    uint64_t *mt_;
    int *mti_;
    long n_;
    int slices_;
    uint64_t draws_per_value_;
    size_t item_;
    Fill fill_;
    std::unique_ptr<prngcore_parallel::GenState[]> states_;
    std::unique_ptr<char[]> buffers_;
    std::unique_ptr<std::thread[]> workers_;
    std::optional<Rendezvous> sync_;
    int started_ = 1;
    bool stopped_ = false;
    bool filled_ = false;
    long round_ = 0;
    // Written by the calling thread before a phase's barrier, read by the threads after it:
    // the barrier orders them.
    Command command_ = kCopy;
    void *data_[kOutputs] = {};
};

}  // namespace streams

#endif  // VARNEL_STREAMS_FILL_TEAM_H
