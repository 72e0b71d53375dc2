// The kernels of the correctly rounded functions, one namespace per instruction-set level
// (kernels_plain.cpp, _avx2.cpp, _avx512.cpp), each compiled for its level: call the
// vector levels only after the core's level table has checked the processor.  Internal.
#ifndef PRNGCORE_EXACT_SRC_KERNEL_TABLE_H
#define PRNGCORE_EXACT_SRC_KERNEL_TABLE_H

namespace prngcore::exact {

#define PRNGCORE_EXACT_DECLARE_KERNELS                                                \
    void log_n(const double *x, double *y, long n);                                   \
    void exp_n(const double *x, double *y, long n);                                   \
    void tan_n(const double *x, double *y, long n);                                   \
    void sincos_n(const double *x, double *s, double *c, long n);                     \
    void log1p_n(const double *x, double *y, long n);                                 \
    void expm1_n(const double *x, double *y, long n);

#define PRNGCORE_EXACT_DECLARE_ONE_VALUE_KERNELS                                      \
    double log1(double x);                                                            \
    double exp1(double x);                                                            \
    double tan1(double x);                                                            \
    double sincos1(double x, double *c);                                              \
    double sin1(double x);                                                            \
    double cos1(double x);                                                            \
    double log1p1(double x);                                                          \
    double expm11(double x);

// Two lanes of portable vector code, and the one-value forms.
namespace plain {
PRNGCORE_EXACT_DECLARE_KERNELS
PRNGCORE_EXACT_DECLARE_ONE_VALUE_KERNELS
}  // namespace plain

#if defined(__x86_64__) && !defined(PRNGCORE_PORTABLE)
// Four lanes, and the one-value forms with FMA, which the AVX-512 level uses too.
namespace avx2 {
PRNGCORE_EXACT_DECLARE_KERNELS
PRNGCORE_EXACT_DECLARE_ONE_VALUE_KERNELS
}
namespace avx512 {
PRNGCORE_EXACT_DECLARE_KERNELS
}
#endif

#undef PRNGCORE_EXACT_DECLARE_KERNELS
#undef PRNGCORE_EXACT_DECLARE_ONE_VALUE_KERNELS

// One level's kernels, as exact_math.cpp chooses them.
struct Kernels {
    void (*log_n)(const double *x, double *y, long n);
    void (*exp_n)(const double *x, double *y, long n);
    void (*tan_n)(const double *x, double *y, long n);
    void (*sincos_n)(const double *x, double *s, double *c, long n);
    double (*log1)(double x);
    double (*exp1)(double x);
    double (*tan1)(double x);
    double (*sincos1)(double x, double *c);
    double (*sin1)(double x);
    double (*cos1)(double x);
    void (*log1p_n)(const double *x, double *y, long n);
    void (*expm1_n)(const double *x, double *y, long n);
    double (*log1p1)(double x);
    double (*expm11)(double x);
};

}  // namespace prngcore::exact

#endif  // PRNGCORE_EXACT_SRC_KERNEL_TABLE_H
