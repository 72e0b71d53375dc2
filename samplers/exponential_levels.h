// Exponential deviates from a block of draws, one kernel per instruction-set level
// (exponential_plain.cpp, _avx2.cpp, _avx512.cpp), each compiled for its level: call the vector
// levels only after the core's level table has checked the processor (exponential.cpp does).
// Internal.
#ifndef PRNGCORE_SAMPLERS_EXPONENTIAL_LEVELS_H
#define PRNGCORE_SAMPLERS_EXPONENTIAL_LEVELS_H

#include <cstdint>

namespace prngcore_samplers {

// exponential_1: one deviate, for a C++ distribution's one value (the vector levels' with FMA).
namespace plain {
void exponential_n(const uint64_t *draws, double *x, long n);
void exponential_1(const uint64_t *draw, double *x);
}

#if defined(__x86_64__) && !defined(PRNGCORE_PORTABLE)
namespace avx2 {
void exponential_n(const uint64_t *draws, double *x, long n);
void exponential_1(const uint64_t *draw, double *x);
}
namespace avx512 {
void exponential_n(const uint64_t *draws, double *x, long n);
}
#endif

}  // namespace prngcore_samplers

#endif  // PRNGCORE_SAMPLERS_EXPONENTIAL_LEVELS_H
