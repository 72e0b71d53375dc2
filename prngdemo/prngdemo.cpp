// Independent generators side by side: a master generator seeded from the
// clock hands one seed to every OpenMP thread, and each thread draws from a
// generator of its own with no locking.
#include <prngcore/prngcore.h>

#include <error.h>
#include <omp.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <ctime>

// One table of `count` elements, not cleared; an exhausted heap ends the
// process the way the core's own allocation does.
template <typename T>
static T *new_table(int count)
{
    void *p = std::malloc(static_cast<size_t>(count) * sizeof(T));
    if (p == nullptr)
        error(EXIT_FAILURE, 0, "allocation failure in dvector()");
    return static_cast<T *>(p);
}

int main()
{
    // A failed clock reads as -1 and seeds with 2^64 - 1.
    const uint64_t seed = static_cast<uint64_t>(static_cast<int64_t>(std::time(nullptr)));
    // No region of this program has more threads than this.
    const int nthreads = omp_get_max_threads();

    uint64_t *master = newmt();
    int master_mti;
    init_genrand64(seed, master, &master_mti);

    std::puts("10 outputs of genrand64_int64()");
    for (int i = 0; i < 10; ++i)
        std::printf("%20llu \n",
                    static_cast<unsigned long long>(genrand64_int64(master, &master_mti)));

    uint64_t **mts = new_table<uint64_t *>(nthreads);
    uint64_t *seeds = new_table<uint64_t>(nthreads);
    int *mtis = new_table<int>(nthreads);

    std::printf("Number of Threads #%d\n", nthreads);
    for (int i = 0; i < nthreads; ++i) {
        seeds[i] = genrand64_int64(master, &master_mti);
        std::printf("Sead associated with thread #%d :  %20llu \n", i,
                    static_cast<unsigned long long>(seeds[i]));
    }

    // Thread t touches only element t of each table, so no two threads write
    // the same memory; each printf writes one whole line under the stream lock.
#pragma omp parallel
    {
        const int t = omp_get_thread_num();
        std::printf("Hello from OpenMP Thread #%d!\n", t);
        mts[t] = newmt();
        init_genrand64(seeds[t], mts[t], &mtis[t]);
        std::printf("Trhead #%d generates :  %20llu \n", t,
                    static_cast<unsigned long long>(genrand64_int64(mts[t], &mtis[t])));
        freemt(mts[t]);
    }

    std::free(mts);
    std::free(seeds);
    std::free(mtis);
    freemt(master);
    return 0;
}
