/*
 * Seeds one generator with 5489 and prints its first 64-bit draw.
 */
#include <inttypes.h>
#include <stdio.h>

#include <prngcore/prngcore.h>

int main(void)
{
    uint64_t mt[PRNGCORE_STATE_WORDS];
    int mti;
    init_genrand64(5489, mt, &mti);
    printf("%" PRIu64 "\n", genrand64_int64(mt, &mti));
    return 0;
}
