"""The correctly rounded log, exp, sin, cos, tan and expm1 of a double (to nearest, ties to even, with
gradual underflow), by MPFR through gmpy2: the reference for the samplers' values, which use
the project's own correctly rounded functions rather than the C library's."""
import math

import gmpy2

_DOUBLE = gmpy2.context(precision=53, emin=-1073, emax=1024, subnormalize=True,
                        round=gmpy2.RoundToNearest)


def _rounded(name):
    f = getattr(_DOUBLE, name)

    def correctly_rounded(x):
        if math.isnan(x):
            return math.nan
        return float(f(x))
    correctly_rounded.__name__ = name
    return correctly_rounded


log = _rounded("log")
exp = _rounded("exp")
sin = _rounded("sin")
cos = _rounded("cos")
tan = _rounded("tan")
expm1 = _rounded("expm1")
