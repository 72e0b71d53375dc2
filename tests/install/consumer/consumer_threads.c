/* A C program on the fills on threads: 10^6 doubles on four threads are those of one. */
#include <stdio.h>
#include <stdlib.h>

#include <prngcore/parallel.h>
#include <prngcore/prngcore.h>

enum { kValues = 1000000 };

int main(void)
{
    uint64_t one[PRNGCORE_STATE_WORDS], many[PRNGCORE_STATE_WORDS];
    int one_counter, many_counter;
    double *u = malloc(2 * kValues * sizeof *u), *w = u + kValues;
    long i, same = 0;
    init_genrand64(5489, one, &one_counter);
    init_genrand64(5489, many, &many_counter);
    genrand64_real1n(one, &one_counter, u, kValues);
    if (prngcore_real1n_threads(many, &many_counter, w, kValues, 4) != 0 ||
        prngcore_real1n_threads(many, &many_counter, w, 1, 0) != -1)
        return 1;
    for (i = 0; i < kValues; ++i)
        same += u[i] == w[i];
    printf("%ld %d\n", same, many_counter == one_counter);
    free(u);
    return 0;
}
