/* Compiled as C: the public header must serve C callers as it is. */
#include <prngcore/prngcore.h>

uint64_t c_first_draw(uint64_t seed);

uint64_t c_first_draw(uint64_t seed)
{
    uint64_t mt[PRNGCORE_STATE_WORDS];
    int mti;
    init_genrand64(seed, mt, &mti);
    return genrand64_int64(mt, &mti);
}
