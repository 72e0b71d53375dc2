#include <inttypes.h>
#include <stdio.h>

#include <prngcore/prngcore.h>
#include <prngcore/samplers.h>

int main(void)
{
    uint64_t mt[PRNGCORE_STATE_WORDS];
    int mti, after_pairs;
    double x[3], y[3], deviate;
    init_genrand64(5489, mt, &mti);
    printf("%" PRIu64 "\n", genrand64_int64(mt, &mti));
    /* Three pairs take six draws; a mean of 0 takes one. */
    prngcore_normal_pairs(mt, &mti, x, y, 3);
    after_pairs = mti;
    deviate = prngcore_poisson(mt, &mti, 0.0);
    printf("%d %d %g\n", after_pairs, mti, deviate);
    return 0;
}
