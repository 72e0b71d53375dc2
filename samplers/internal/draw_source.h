// The two sources of draws of the per-value samplers' algorithms, each written once as a
// template over a source: the generator's state (the C functions on mt, mti) or a caller's
// 64-bit draws (their `_from` forms, for the C++ distributions over any engine).  Never installed.
#ifndef PRNGCORE_SAMPLERS_INTERNAL_DRAW_SOURCE_H
#define PRNGCORE_SAMPLERS_INTERNAL_DRAW_SOURCE_H

#include <prngcore/internal/mt64_scalar.h>
#include <prngcore/prngcore.h>
#include <prngcore/samplers.h>

#include <cstdint>

namespace prngcore::table {

// Each source gives the same values from the same draws: real2 is (x >> 11) 2^-53 of one draw,
// standard_normal the cosine half of a whole Box-Muller pair (two draws), and the others the
// library's deviates with their own draws.  Every one guards the rounding mode itself.
struct StateSource {
    uint64_t *mt;
    int *mti;
    double real2() { return genrand64_real2(mt, mti); }
    double standard_normal() { return prngcore_standard_normal(mt, mti); }
    double standard_gamma(double a) { return prngcore_standard_gamma(mt, mti, a); }
    double chisquare(double df) { return prngcore_chisquare(mt, mti, df); }
    double beta(double a, double b) { return prngcore_beta(mt, mti, a, b); }
    double poisson(double mean) { return prngcore_poisson(mt, mti, mean); }
    double noncentral_chisquare(double df, double nonc)
    {
        return prngcore_noncentral_chisquare(mt, mti, df, nonc);
    }
};

struct CallbackSource {
    uint64_t (*next)(void *context);
    void *context;
    double real2() { return prngcore::detail::real2_of(next(context)); }
    double standard_normal()
    {
        const uint64_t pair[2] = {next(context), next(context)};  // a braced list: in order
        double z;
        prngcore_standard_normal_of(pair, &z, 1);
        return z;
    }
    double standard_gamma(double a) { return prngcore_standard_gamma_from(a, next, context); }
    double chisquare(double df) { return prngcore_chisquare_from(df, next, context); }
    double beta(double a, double b) { return prngcore_beta_from(a, b, next, context); }
    double poisson(double mean) { return prngcore_poisson_of(next, context, mean); }
    double noncentral_chisquare(double df, double nonc)
    {
        return prngcore_noncentral_chisquare_from(df, nonc, next, context);
    }
};

}  // namespace prngcore::table

#endif  // PRNGCORE_SAMPLERS_INTERNAL_DRAW_SOURCE_H
