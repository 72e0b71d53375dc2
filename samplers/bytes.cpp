// Raw bytes from the generator's 64-bit draws, least significant byte first.  No Python, no
// state of its own.
#include <prngcore/samplers.h>

#include <prngcore/prngcore.h>

#include <cstddef>
#include <cstdint>

namespace {

// Draws taken from the core at a time, in a buffer on the stack.
constexpr std::size_t kBlock = 512;

}  // namespace

extern "C" void prngcore_bytes(uint64_t *mt, int *mti, void *out, size_t length)
{
    auto *to = static_cast<unsigned char *>(out);
    uint64_t draws[kBlock];
    while (length > 0) {
        // The draws this block's bytes take, the last one cut short where length ends in it.
        const std::size_t bytes = length < 8 * kBlock ? length : 8 * kBlock;
        const std::size_t words = (bytes + 7) / 8;
        genrand64_int64n(mt, mti, draws, static_cast<long>(words));
        for (std::size_t i = 0; i < bytes; ++i)
            to[i] = static_cast<unsigned char>(draws[i / 8] >> (8 * (i % 8)));
        to += bytes;
        length -= bytes;
    }
}
