// The Poisson sampler's acceptance exponent from a mean of 2^40 up, through the samplers'
// internal header, against k log m - lnGamma(k + 1) - (m log m - lnGamma(m + 1)) computed by
// MPFR with enough bits that its cancellation costs nothing.
#include <poisson_deviance.h>

#include <mpfr.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

namespace {

using prngcore_samplers::deviance_exponent;
using prngcore_samplers::stirling_correction;

// The terms are below 2^1035 for the means here, so 1200 bits leave the difference exact to
// far below 2^-100.
constexpr mpfr_prec_t kBits = 1200;

double reference_exponent(double k, double m)
{
    mpfr_t kk, mm, t, a;
    mpfr_inits2(kBits, kk, mm, t, a, static_cast<mpfr_ptr>(nullptr));
    mpfr_set_d(kk, k, MPFR_RNDN);
    mpfr_set_d(mm, m, MPFR_RNDN);
    int sign;
    // a = (k - m) log m - lnGamma(k + 1) + lnGamma(m + 1)
    mpfr_log(t, mm, MPFR_RNDN);
    mpfr_sub(a, kk, mm, MPFR_RNDN);
    mpfr_mul(a, a, t, MPFR_RNDN);
    mpfr_add_ui(t, kk, 1, MPFR_RNDN);
    mpfr_lgamma(t, &sign, t, MPFR_RNDN);
    mpfr_sub(a, a, t, MPFR_RNDN);
    mpfr_add_ui(t, mm, 1, MPFR_RNDN);
    mpfr_lgamma(t, &sign, t, MPFR_RNDN);
    mpfr_add(a, a, t, MPFR_RNDN);
    const double result = mpfr_get_d(a, MPFR_RNDN);
    mpfr_clears(kk, mm, t, a, static_cast<mpfr_ptr>(nullptr));
    return result;
}

// Below this e^a rounds to 0, so only how far down a lies counts.
constexpr double kUnderflows = -746.0;

// Candidates about a mean: at it, a few units and standard deviations about it out to where
// e^a underflows, on both sides of the switch from the deviance's series to its direct form
// (k / m = 9/11 and 11/9), of the far-below shortcut (m / 2), and far out.
std::vector<double> candidates(double m)
{
    const double sd = std::sqrt(m);
    std::vector<double> ks = {0.0, 1.0, 2.0, 1e6, 3.0 * m, 1e10 * m};
    for (double t : {0.0, 0.3, 1.0, 2.5, 7.0, 20.0, 30.0, 37.0, 38.6, 40.0, 100.0, 1e3, 1e5})
        for (double side : {-1.0, 1.0})
            ks.push_back(std::floor(m + side * t * sd));
    for (double step : {-1.0, 1.0}) {
        ks.push_back(std::floor(m) + step);
        for (double f : {0.5, 9.0 / 11.0, 11.0 / 9.0})
            ks.push_back(std::floor(f * m) + step * std::max(1.0, std::ldexp(m, -52)));
    }
    std::erase_if(ks, [](double k) { return !std::isfinite(k); });
    return ks;
}

struct Mean {
    const char *name;
    double m;
};

const Mean kMeans[] = {
    {"2^40", 0x1p40},         {"2^40_and_a_half", 0x1p40 + 0.5}, {"3e13", 3e13},
    {"1e14_and_3/8", 1e14 + 0.375}, {"1e15", 1e15},               {"2^53", 0x1p53},
    {"1e17", 1e17},           {"1e20", 1e20},                    {"1e300", 1e300},
};

// Where e^a does not underflow the exponent is within 8 units in the last place of its size, or
// of 1 near 0 (2.6 are seen); the terms' difference in double is out by units in the last place
// of m log m, 3e-3 at 2^40 and 400 at 10^17.
constexpr double kRelative = 0x1p-50;

TEST(PoissonDeviance, ExponentMatchesTheHighPrecisionDifferenceOfTerms)
{
    for (const Mean &mean : kMeans) {
        const double delta_m = stirling_correction(mean.m);
        for (double k : candidates(mean.m)) {
            const double want = reference_exponent(k, mean.m);
            const double got = deviance_exponent(k, mean.m, delta_m);
            SCOPED_TRACE(testing::Message() << "mean " << mean.name << ", k = " << k);
            if (want < 2.0 * kUnderflows)
                EXPECT_LT(got, kUnderflows) << want;
            else
                EXPECT_NEAR(got, want, kRelative * std::max(1.0, std::fabs(want)));
        }
    }
}

// lnGamma(x + 1) - (x log x - x + 1/2 log(2 pi x)) by MPFR, at whole and fractional x.
TEST(PoissonDeviance, StirlingCorrectionMatchesMPFR)
{
    for (double x : {0x1p39, 0x1p40 + 0.5, 3e13, 0x1p53, 1e17, 1e20}) {
        mpfr_t xx, t, d;
        mpfr_inits2(kBits, xx, t, d, static_cast<mpfr_ptr>(nullptr));
        int sign;
        mpfr_set_d(xx, x, MPFR_RNDN);
        mpfr_add_ui(d, xx, 1, MPFR_RNDN);
        mpfr_lgamma(d, &sign, d, MPFR_RNDN);
        mpfr_log(t, xx, MPFR_RNDN);
        mpfr_sub_ui(t, t, 1, MPFR_RNDN);
        mpfr_mul(t, t, xx, MPFR_RNDN);
        mpfr_sub(d, d, t, MPFR_RNDN);
        mpfr_const_pi(t, MPFR_RNDN);
        mpfr_mul(t, t, xx, MPFR_RNDN);
        mpfr_mul_2ui(t, t, 1, MPFR_RNDN);
        mpfr_log(t, t, MPFR_RNDN);
        mpfr_div_2ui(t, t, 1, MPFR_RNDN);
        mpfr_sub(d, d, t, MPFR_RNDN);
        const double want = mpfr_get_d(d, MPFR_RNDN);
        mpfr_clears(xx, t, d, static_cast<mpfr_ptr>(nullptr));
        EXPECT_NEAR(stirling_correction(x), want, 0x1p-51 * want) << x;
    }
}

}  // namespace
