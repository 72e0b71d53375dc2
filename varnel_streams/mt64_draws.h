// MT64's draw functions, which NumPy calls with or without the interpreter
// lock: no Python API; they touch nothing but the memory their lock owns.
#ifndef VARNEL_STREAMS_MT64_DRAWS_H
#define VARNEL_STREAMS_MT64_DRAWS_H

#include "streams.h"

#include <cstddef>
#include <cstdint>
#include <cstring>

namespace streams {

// NumPy's interface for bit generators, as its documentation of the C API
// for random describes it.
struct bitgen_t {
    void *state;
    uint64_t (*next_uint64)(void *st);
    uint32_t (*next_uint32)(void *st);
    double (*next_double)(void *st);
    uint64_t (*next_raw)(void *st);
};

// The state a Generator draws on, in memory the lock object owns: while the
// lock is held, the words and counter of the array's state, with the draws
// of its current block tempered ahead; between holds, the state the last one
// wrote back, on which draws without the lock go on; and the upper half of
// the last draw of which next_uint32 gave the lower half, kept from one hold
// to the next.
struct alignas(64) Held {
    uint64_t words[kStateWords];
    // ahead[next .. end) are the draws that follow; the counter stands on
    // ahead[0]'s draw, so the state itself is `counter + next`.
    uint64_t ahead[kStateWords];
    int counter;
    int next;
    int end;
    int has_uint32;
    uint32_t uinteger;
    // live: the lock is held.  drifted: draws were taken without it since
    // the last hold, from the state that `synced` keeps a copy of.
    int live;
    int drifted;
    State synced;
    VarnelHold hold;
};

static inline Held *held_of(VarnelHold *h)
{
    return reinterpret_cast<Held *>(reinterpret_cast<char *>(h) - offsetof(Held, hold));
}

static inline void settle(VarnelHold *h)
{
    Held *s = held_of(h);
    s->counter += s->next;
    s->next = s->end = 0;
}

// Out of line, so that the draw functions' common path saves no registers.
// Between holds `end` is 0, so the first draw without the lock comes here
// and notes the state it starts from.
[[gnu::noinline]] static inline uint64_t refill(Held *s)
{
    s->counter += s->next;
    if (!s->live && !s->drifted) {
        std::memcpy(s->synced.words, s->words, sizeof s->words);
        s->synced.counter = s->counter;
        s->drifted = 1;
    }
    s->end = genrand64_int64_ahead(s->words, &s->counter, s->ahead, kStateWords);
    s->next = 1;
    return s->ahead[0];
}

// NumPy calls these through pointers once a value; each starts a 64-byte
// line, so that its common path, under 64 bytes, is fetched as one: where
// the line fell in the middle of next_double's, Generator.random ran about
// 12% slower.  NumPy's BitGenerator.__init__, run again on an object, leaves
// a null state.
[[gnu::aligned(64)]] static inline uint64_t next_uint64(void *st)
{
    Held *s = static_cast<Held *>(st);
    if (s == nullptr) [[unlikely]]
        return 0;
    const int i = s->next;
    if (i < s->end) [[likely]] {
        s->next = i + 1;
        return s->ahead[i];
    }
    return refill(s);
}

// Both halves of one draw, the lower first.
[[gnu::aligned(64)]] static inline uint32_t next_uint32(void *st)
{
    Held *s = static_cast<Held *>(st);
    if (s == nullptr)
        return 0;
    if (s->has_uint32) {
        s->has_uint32 = 0;
        return s->uinteger;
    }
    const uint64_t draw = next_uint64(s);
    s->has_uint32 = 1;
    s->uinteger = static_cast<uint32_t>(draw >> 32);
    return static_cast<uint32_t>(draw);
}

// genrand64_real2: the upper 53 bits times 2^-53, exact, on [0, 1).
[[gnu::aligned(64)]] static inline double next_double(void *st)
{
    return static_cast<double>(next_uint64(st) >> 11) * 0x1.0p-53;
}

}  // namespace streams

#endif  // VARNEL_STREAMS_MT64_DRAWS_H
