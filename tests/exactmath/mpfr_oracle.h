// The correctly rounded double values of log, exp, sin, cos and tan from MPFR, the tests' oracle:
// 53-bit results rounded to nearest in the exponent range of binary64, with its subnormals.
// Test-only; MPFR's exponent range is changed for each call and restored.
#ifndef PRNGCORE_TESTS_MPFR_ORACLE_H
#define PRNGCORE_TESTS_MPFR_ORACLE_H

#include <mpfr.h>

namespace mpfr_oracle {

using Function = int (*)(mpfr_ptr, mpfr_srcptr, mpfr_rnd_t);

// binary64's range in MPFR's convention (mantissas in [1/2, 1)): the largest double is just
// below 2^1024, the least subnormal 2^-1074 = 2^-1073 / 2.
constexpr mpfr_exp_t kMinExponent = -1073;
constexpr mpfr_exp_t kMaxExponent = 1024;

// f(x) rounded once to the nearest double (ties to even), with IEEE 754's special values.
inline double correct(Function f, double x)
{
    const mpfr_exp_t old_min = mpfr_get_emin(), old_max = mpfr_get_emax();
    mpfr_set_emin(kMinExponent);
    mpfr_set_emax(kMaxExponent);
    mpfr_t v;
    mpfr_init2(v, 53);
    mpfr_set_d(v, x, MPFR_RNDN);
    const int inexact = f(v, v, MPFR_RNDN);
    mpfr_subnormalize(v, inexact, MPFR_RNDN);
    const double result = mpfr_get_d(v, MPFR_RNDN);
    mpfr_clear(v);
    mpfr_set_emin(old_min);
    mpfr_set_emax(old_max);
    return result;
}

inline double log(double x) { return correct(mpfr_log, x); }
inline double exp(double x) { return correct(mpfr_exp, x); }
inline double sin(double x) { return correct(mpfr_sin, x); }
inline double cos(double x) { return correct(mpfr_cos, x); }
inline double tan(double x) { return correct(mpfr_tan, x); }
inline double atan(double x) { return correct(mpfr_atan, x); }
inline double acos(double x) { return correct(mpfr_acos, x); }
inline double log1p(double x) { return correct(mpfr_log1p, x); }
inline double expm1(double x) { return correct(mpfr_expm1, x); }

}  // namespace mpfr_oracle

#endif  // PRNGCORE_TESTS_MPFR_ORACLE_H
