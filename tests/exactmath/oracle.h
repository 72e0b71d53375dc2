// oracle(f, x): MPFR's correctly rounded value of the exact function that the cases name f, for
// the tests and the tool that tabulates MPFR's values.  Test-only.
#ifndef PRNGCORE_TESTS_ORACLE_H
#define PRNGCORE_TESTS_ORACLE_H

#include "exact_math_cases.h"
#include "mpfr_oracle.h"

namespace exact_math_cases {

inline double oracle(Function f, double x)
{
    switch (f) {
    case Function::log:
        return mpfr_oracle::log(x);
    case Function::exp:
        return mpfr_oracle::exp(x);
    case Function::sin:
        return mpfr_oracle::sin(x);
    case Function::cos:
        return mpfr_oracle::cos(x);
    case Function::tan:
        return mpfr_oracle::tan(x);
    case Function::log1p:
        return mpfr_oracle::log1p(x);
    case Function::expm1:
        return mpfr_oracle::expm1(x);
    }
    return 0;
}

}  // namespace exact_math_cases

#endif  // PRNGCORE_TESTS_ORACLE_H
