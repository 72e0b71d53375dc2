// The bulk draws: block draws on a level's kernels, the *n, *_at and *_ahead fills of every
// conversion.  Reaches the vector kernels only through the level table.
#include <prngcore/internal/levels.h>

#include <climits>

namespace prngcore::detail {

// fn(kernels) with the bulk kernels of the best supported level at or below `level`.
template <class Fn>
static inline auto with_bulk_kernels(int level, Fn fn)
{
    return with_level(level, [fn](auto l) { return fn(level_row<decltype(l)::value>().bulk); });
}

// Gives n >= 0 draws in order, a block of state words at a time: emit(words,
// k, at) turns the k words into the call's draws at to at + k - 1.  It
// regenerates only when a draw needs it, as a single draw does, so the words
// and the counter end where n single draws leave them.
template <class Emit>
static inline void draw_blocks(const BulkKernels &kernels, uint64_t *mt, int *mti, uint64_t n,
                               Emit emit)
{
    int c = *mti;
    for (uint64_t at = 0; at < n;) {
        c = ready_index(mt, c, kernels.regenerate);
        const int k = n - at < static_cast<uint64_t>(kStateWords - c) ? static_cast<int>(n - at)
                                                                       : kStateWords - c;
        emit(mt + c, k, at);
        c += k;
        at += k;
    }
    *mti = c;
}

// Up to max of the coming draws, through the kernel `block` of a level, from
// the current block only and without using them up: the counter is left on
// the first of them, after a regeneration if one was due.
template <class T, class Block>
static inline int ahead(int level, uint64_t *mt, int *mti, T *out, int max, Block block)
{
    if (max <= 0)
        return 0;
    return with_bulk_kernels(level, [=](const BulkKernels &kernels) {
        const int c = ready_index(mt, *mti, kernels.regenerate);
        *mti = c;
        const int k = max < kStateWords - c ? max : kStateWords - c;
        (kernels.*block)(mt + c, out, k);
        return k;
    });
}

// n draws converted a block at a time by the kernel `block` of a level.
template <class T, class Block>
static inline void convert_n(int level, uint64_t *mt, int *mti, T *out, long n, Block block)
{
    if (n <= 0)
        return;
    with_bulk_kernels(level, [=](const BulkKernels &kernels) {
        draw_blocks(kernels, mt, mti, n,
                    [&kernels, out, block](const uint64_t *w, int k, uint64_t at) {
            (kernels.*block)(w, out + at, k);
        });
    });
}

}  // namespace prngcore::detail

using namespace prngcore::detail;

extern "C" {

void genrand64_int64n_at(int level, uint64_t *mt, int *mti, uint64_t *out, long n)
{
    if (n <= 0)
        return;
    with_bulk_kernels(level, [=](const BulkKernels &kernels) {
        draw_blocks(kernels, mt, mti, n, [&kernels, out](const uint64_t *w, int k, uint64_t at) {
            kernels.temper_block(w, out + at, k);
        });
    });
}

void genrand64_real1n_at(int level, uint64_t *mt, int *mti, double *out, long n)
{
    if (n <= 0)
        return;
    with_bulk_kernels(level, [=](const BulkKernels &kernels) {
        draw_blocks(kernels, mt, mti, n, [&kernels, out](const uint64_t *w, int k, uint64_t at) {
            kernels.real1_block(w, out + at, k);
        });
    });
}

void genrand64_real1n_pairs_at(int level, uint64_t *mt, int *mti, double *x, double *y, long n)
{
    if (n <= 0)
        return;
    // 2n draws fit 64 bits for every n a long can hold.
    with_bulk_kernels(level, [=](const BulkKernels &kernels) {
        // A block may begin or end in the middle of a pair.
        draw_blocks(kernels, mt, mti, 2 * static_cast<uint64_t>(n),
                    [&kernels, x, y](const uint64_t *w, int k, uint64_t at) {
            if (at & 1) {
                y[at / 2] = real1_of(temper(w[0]));
                ++w;
                --k;
                ++at;
            }
            const int pairs = k / 2;
            kernels.real1_pairs(w, x + at / 2, y + at / 2, pairs);
            if (k & 1)
                x[at / 2 + pairs] = real1_of(temper(w[2 * pairs]));
        });
    });
}

int genrand64_real1_ahead_at(int level, uint64_t *mt, int *mti, double *out, int max)
{
    return ahead(level, mt, mti, out, max, &BulkKernels::real1_block);
}

int genrand64_int64_ahead_at(int level, uint64_t *mt, int *mti, uint64_t *out, int max)
{
    return ahead(level, mt, mti, out, max, &BulkKernels::temper_block);
}

void genrand64_int64n(uint64_t *mt, int *mti, uint64_t *out, long n)
{
    genrand64_int64n_at(kBestLevel, mt, mti, out, n);
}

void genrand64_real1n(uint64_t *mt, int *mti, double *out, long n)
{
    genrand64_real1n_at(kBestLevel, mt, mti, out, n);
}

void genrand64_real1n_pairs(uint64_t *mt, int *mti, double *x, double *y, long n)
{
    genrand64_real1n_pairs_at(kBestLevel, mt, mti, x, y, n);
}

int genrand64_real1_ahead(uint64_t *mt, int *mti, double *out, int max)
{
    return genrand64_real1_ahead_at(kBestLevel, mt, mti, out, max);
}

int genrand64_int64_ahead(uint64_t *mt, int *mti, uint64_t *out, int max)
{
    return genrand64_int64_ahead_at(kBestLevel, mt, mti, out, max);
}

void genrand64_int63n_at(int level, uint64_t *mt, int *mti, int64_t *out, long n)
{
    convert_n(level, mt, mti, out, n, &BulkKernels::int63_block);
}

void genrand64_real2n_at(int level, uint64_t *mt, int *mti, double *out, long n)
{
    convert_n(level, mt, mti, out, n, &BulkKernels::real2_block);
}

void genrand64_real3n_at(int level, uint64_t *mt, int *mti, double *out, long n)
{
    convert_n(level, mt, mti, out, n, &BulkKernels::real3_block);
}

void genrand64_int63n(uint64_t *mt, int *mti, int64_t *out, long n)
{
    genrand64_int63n_at(kBestLevel, mt, mti, out, n);
}

void genrand64_real2n(uint64_t *mt, int *mti, double *out, long n)
{
    genrand64_real2n_at(kBestLevel, mt, mti, out, n);
}

void genrand64_real3n(uint64_t *mt, int *mti, double *out, long n)
{
    genrand64_real3n_at(kBestLevel, mt, mti, out, n);
}

}  // extern "C"
