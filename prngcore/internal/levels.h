// The one table of instruction-set levels: each level's PRNGCORE_LEVEL_ value, its name, how to
// ask the processor for it, and its bulk kernels; and the dispatch on it.  For the project's own
// libraries, never installed (C++).  A library with per-level kernels of its own dispatches with
// with_level too, so that it sees the same levels and the same processor checks.
#ifndef PRNGCORE_INTERNAL_LEVELS_H
#define PRNGCORE_INTERNAL_LEVELS_H

// The scalar row's kernels, inline in the core's generator header.
#include <prngcore/internal/mt64_scalar.h>

#include <cstdint>
#include <iterator>
#include <type_traits>

// The best level at or below `level` that this processor has, asked at every call: the core
// keeps no static data, not even a cached answer.
extern "C" int prngcore_supported_level(int level);

namespace prngcore::detail {

// Block kernels: regenerate the vector, and turn k consecutive state words into k draws, into k
// real1 doubles, or into `pairs` pairs split between x and y, or into k real2 or real3 doubles
// or int63 integers.  Every level gives exactly the values of the scalar one.
struct BulkKernels {
    void (*regenerate)(uint64_t *mt);
    void (*temper_block)(const uint64_t *w, uint64_t *out, int k);
    void (*real1_block)(const uint64_t *w, double *out, int k);
    void (*real1_pairs)(const uint64_t *w, double *x, double *y, int pairs);
    void (*real2_block)(const uint64_t *w, double *out, int k);
    void (*real3_block)(const uint64_t *w, double *out, int k);
    void (*int63_block)(const uint64_t *w, int64_t *out, int k);
};

#if defined(PRNGCORE_X86_SIMD)
// In kernels_x86.cpp, each compiled for its level's instruction set.
namespace avx2 {
void regenerate(uint64_t *mt);
void temper_block(const uint64_t *w, uint64_t *out, int k);
void real1_block(const uint64_t *w, double *out, int k);
void real1_pairs(const uint64_t *w, double *x, double *y, int pairs);
void real2_block(const uint64_t *w, double *out, int k);
void real3_block(const uint64_t *w, double *out, int k);
void int63_block(const uint64_t *w, int64_t *out, int k);
}  // namespace avx2
namespace avx512 {
void regenerate(uint64_t *mt);
void temper_block(const uint64_t *w, uint64_t *out, int k);
void real1_block(const uint64_t *w, double *out, int k);
void real1_pairs(const uint64_t *w, double *x, double *y, int pairs);
void real2_block(const uint64_t *w, double *out, int k);
void real3_block(const uint64_t *w, double *out, int k);
void int63_block(const uint64_t *w, int64_t *out, int k);
}  // namespace avx512
#endif

struct Level {
    int value;  // its PRNGCORE_LEVEL_ constant, which is also its place in kLevels
    const char *name;
    // A function rather than a feature string: __builtin_cpu_supports takes only a literal.
    bool (*on_this_cpu)();
    BulkKernels bulk;
};

// Lowest first; the levels this build has kernels for.  Read only through level_row.
inline constexpr Level kLevels[] = {
    {PRNGCORE_LEVEL_SCALAR,
     "scalar",
     [] { return true; },
     {regenerate_scalar, temper_block_scalar, real1_block_scalar, real1_pairs_scalar,
      real2_block_scalar, real3_block_scalar, int63_block_scalar}},
#if defined(PRNGCORE_X86_SIMD)
    {PRNGCORE_LEVEL_AVX2,
     "avx2",
     // Every processor with AVX2 has FMA too, which the samplers' AVX2 kernels use.
     [] { return __builtin_cpu_supports("avx2") != 0 && __builtin_cpu_supports("fma") != 0; },
     {avx2::regenerate, avx2::temper_block, avx2::real1_block, avx2::real1_pairs,
      avx2::real2_block, avx2::real3_block, avx2::int63_block}},
    {PRNGCORE_LEVEL_AVX512,
     "avx512",
     // What its kernels are compiled for: -mavx512f, which lets the compiler use AVX2 too, and
     // -mfma (the exact maths and the samplers); none uses DQ, BW or VL.
     [] {
         return __builtin_cpu_supports("avx512f") != 0 && __builtin_cpu_supports("avx2") != 0 &&
                __builtin_cpu_supports("fma") != 0;
     },
     {avx512::regenerate, avx512::temper_block, avx512::real1_block, avx512::real1_pairs,
      avx512::real2_block, avx512::real3_block, avx512::int63_block}},
#endif
};

constexpr int kLevelCount = static_cast<int>(std::size(kLevels));
// What the plain bulk functions ask for.
constexpr int kBestLevel = kLevelCount - 1;

consteval bool levels_in_order()
{
    for (int i = 0; i < kLevelCount; ++i)
        if (kLevels[i].value != i)
            return false;
    return true;
}
static_assert(levels_in_order(), "each level's row sits at its PRNGCORE_LEVEL_ value");

// Row L, read at compile time: a read at run time would put the table, and with it the
// relocated pointers, in the library's data.
template <int L>
consteval Level level_row()
{
    return kLevels[L];
}

// fn(std::integral_constant<int, L>{}) for the level L = `chosen`, 0 <= chosen < kLevelCount.
template <int L = kBestLevel, class Fn>
inline auto at_level(int chosen, Fn fn)
{
    if constexpr (L == 0) {
        return fn(std::integral_constant<int, 0>{});
    } else {
        if (chosen == L)
            return fn(std::integral_constant<int, L>{});
        return at_level<L - 1>(chosen, fn);
    }
}

// fn on the best level at or below `level` that this processor has.  A family of kernels without
// a row here picks its own by the level's value, e.g. `if constexpr (decltype(l)::value >=
// PRNGCORE_LEVEL_AVX2)`, each kernel carrying its target attribute.
template <class Fn>
inline auto with_level(int level, Fn fn)
{
    return at_level(prngcore_supported_level(level), fn);
}

}  // namespace prngcore::detail

#endif  // PRNGCORE_INTERNAL_LEVELS_H
