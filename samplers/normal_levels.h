// Box-Muller on n pairs of draws, in place or into one array interleaved, one kernel per
// instruction-set level (normal_plain.cpp, _avx2.cpp, _avx512.cpp), each compiled for its level:
// call the vector levels only after the core's level table has checked the processor (normal.cpp
// does).  Internal.
#ifndef PRNGCORE_SAMPLERS_NORMAL_LEVELS_H
#define PRNGCORE_SAMPLERS_NORMAL_LEVELS_H

namespace prngcore_samplers {

namespace plain {
void box_muller_n(double *x, double *y, long n);
// One pair in place, in scalar code: the same values as any level's box_muller_n.
void box_muller_1(double *x, double *y);
void box_muller_interleaved_n(const double *u, const double *v, double *out, long n);
}

#if defined(__x86_64__) && !defined(PRNGCORE_PORTABLE)
namespace avx2 {
void box_muller_n(double *x, double *y, long n);
void box_muller_1(double *x, double *y);
void box_muller_interleaved_n(const double *u, const double *v, double *out, long n);
}
namespace avx512 {
void box_muller_n(double *x, double *y, long n);
void box_muller_interleaved_n(const double *u, const double *v, double *out, long n);
}
#endif

}  // namespace prngcore_samplers

#endif  // PRNGCORE_SAMPLERS_NORMAL_LEVELS_H
