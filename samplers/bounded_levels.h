// The bounded integers' multiply-and-reject over a block of draws, one kernel per vector level
// (bounded_avx2.cpp, bounded_avx512.cpp), each compiled for its level: call them only after the
// core's level table has checked the processor (integers.cpp does).  The plain level is
// take_accepted of <prngcore/integers.hpp>.  Internal; no Python.
#ifndef PRNGCORE_SAMPLERS_BOUNDED_LEVELS_H
#define PRNGCORE_SAMPLERS_BOUNDED_LEVELS_H

#include <cstdint>

namespace prngcore_samplers {

// take_accepted(draws, count, r, threshold, low, out) with its values and count: low + the high
// word of x r for each draw x whose low word is at least threshold, in draw order; out needs room
// for count.  The _narrow kernels take r < 2^32 only, where two 32-bit products make x r; the
// _wide ones any r, and the _wide_packing ones are faster where rejections are frequent.
using BoundedTake = long (*)(const uint64_t *draws, long count, uint64_t r, uint64_t threshold,
                             uint64_t low, uint64_t *out);

#if defined(__x86_64__) && !defined(PRNGCORE_PORTABLE)
namespace avx2 {
long bounded_take_narrow(const uint64_t *draws, long count, uint64_t r, uint64_t threshold,
                         uint64_t low, uint64_t *out);
long bounded_take_wide(const uint64_t *draws, long count, uint64_t r, uint64_t threshold,
                       uint64_t low, uint64_t *out);
long bounded_take_wide_packing(const uint64_t *draws, long count, uint64_t r, uint64_t threshold,
                               uint64_t low, uint64_t *out);
}  // namespace avx2
namespace avx512 {
long bounded_take_narrow(const uint64_t *draws, long count, uint64_t r, uint64_t threshold,
                         uint64_t low, uint64_t *out);
long bounded_take_wide(const uint64_t *draws, long count, uint64_t r, uint64_t threshold,
                       uint64_t low, uint64_t *out);
long bounded_take_wide_packing(const uint64_t *draws, long count, uint64_t r, uint64_t threshold,
                               uint64_t low, uint64_t *out);
}  // namespace avx512
#endif

}  // namespace prngcore_samplers

#endif  // PRNGCORE_SAMPLERS_BOUNDED_LEVELS_H
