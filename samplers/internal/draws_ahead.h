// The samplers' sources of draws: real1 draws one at a time from the core or from a caller's
// source, or tempered ahead a block at a time, and 64-bit draws ahead likewise.  For the samplers
// and the bindings, never installed; no Python.
#ifndef PRNGCORE_SAMPLERS_DRAWS_AHEAD_H
#define PRNGCORE_SAMPLERS_DRAWS_AHEAD_H

#include <prngcore/internal/mt64_scalar.h>
#include <prngcore/prngcore.h>

#include <cstdint>

namespace prngcore_samplers {

constexpr int kStateWords = PRNGCORE_STATE_WORDS;
constexpr double kPi = 3.141592653589793;

// The draws of the plain sampler: next() is the generator's next real1 draw.
struct SingleDraws {
    uint64_t *mt;
    int *mti;
    double operator()() { return genrand64_real1(mt, mti); }
};

// The real1 draws of 64-bit draws from a caller's source: next(context) is the next one.
struct CallbackDraws {
    uint64_t (*next)(void *context);
    void *context;
    double operator()() { return prngcore::detail::real1_of(next(context)); }
};

// Draws of type T tempered ahead a block at a time by Temper (genrand64_real1_ahead or
// genrand64_int64_ahead); the counter moves on by the draws used, so the state ends exactly
// where as many single draws leave it.  `expected` is how many draws the call will most likely
// use.
template <class T, int (*Temper)(uint64_t *, int *, T *, int)>
class Ahead {
public:
    Ahead(uint64_t *mt, int *mti, long expected) : mt_(mt), mti_(mti), expected_(expected) {}
    Ahead(const Ahead &) = delete;
    Ahead &operator=(const Ahead &) = delete;
    ~Ahead() { *mti_ += used_; }

    T operator()()
    {
        if (used_ == count_) [[unlikely]]
            refill();
        return buffer_[used_++];
    }

    // The draws of the current block not yet used, a block being tempered first if none is
    // left; skip(k) uses the first k of them.
    int ahead(const T *&u)
    {
        if (used_ == count_)
            refill();
        u = buffer_ + used_;
        return count_ - used_;
    }

    void skip(int k) { used_ += k; }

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
        count_ = Temper(mt_, mti_, buffer_, want);
        used_ = 0;
    }

    static constexpr int kMinAhead = 16;
    uint64_t *mt_;
    int *mti_;
    long expected_;
    int used_ = 0;
    int count_ = 0;
    T buffer_[kStateWords];
};

// The real1 draws of the bulk Poisson sampler, and the 64-bit draws of the shuffles and samples.
using DrawsAhead = Ahead<double, genrand64_real1_ahead>;
using WordsAhead = Ahead<uint64_t, genrand64_int64_ahead>;

}  // namespace prngcore_samplers

#endif  // PRNGCORE_SAMPLERS_DRAWS_AHEAD_H
