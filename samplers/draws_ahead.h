// The samplers' sources of draws: real1 draws one at a time from the core, or tempered ahead a
// block at a time, and 64-bit draws ahead likewise.  Internal to the samplers; no Python.
#ifndef PRNGCORE_SAMPLERS_DRAWS_AHEAD_H
#define PRNGCORE_SAMPLERS_DRAWS_AHEAD_H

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

    // The draws of the current block not yet used, a block being tempered first if none is
    // left; skip(k) uses the first k of them.
    int ahead(const double *&u)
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

// 64-bit draws tempered ahead a block at a time, for the shuffles and samples; the
// counter moves on by the draws used, as for DrawsAhead.  `expected` is how many draws the call
// will most likely use.
class WordsAhead {
public:
    WordsAhead(uint64_t *mt, int *mti, long expected) : mt_(mt), mti_(mti), expected_(expected) {}
    WordsAhead(const WordsAhead &) = delete;
    WordsAhead &operator=(const WordsAhead &) = delete;
    ~WordsAhead() { *mti_ += used_; }

    uint64_t operator()()
    {
        if (used_ == count_) [[unlikely]]
            refill();
        return buffer_[used_++];
    }

private:
    void refill()
    {
        *mti_ += used_;
        expected_ -= used_;
        const int want = expected_ > kStateWords ? kStateWords
                         : expected_ > kMinAhead ? static_cast<int>(expected_)
                                                 : kMinAhead;
        count_ = genrand64_int64_ahead(mt_, mti_, buffer_, want);
        used_ = 0;
    }

    static constexpr int kMinAhead = 16;
    uint64_t *mt_;
    int *mti_;
    long expected_;
    int used_ = 0;
    int count_ = 0;
    uint64_t buffer_[kStateWords];
};

}  // namespace prngcore_samplers

#endif  // PRNGCORE_SAMPLERS_DRAWS_AHEAD_H
