// The Poisson sampler's acceptance exponent from a mean of 2^40 up, free of cancellation: by the
// deviance and Stirling's correction (Loader's method).  Internal to the samplers; no Python, no
// state; calls only the correctly rounded log.
#ifndef PRNGCORE_SAMPLERS_POISSON_DEVIANCE_H
#define PRNGCORE_SAMPLERS_POISSON_DEVIANCE_H

#include <prngcore/exact_math.h>

namespace prngcore_samplers {

// From this mean up the exponent is computed here; below it, as the terms' difference still,
// so that every deviate there keeps its value.
constexpr double kDevianceFrom = 0x1p40;

// Candidates below this fraction of the mean are far below it: see deviance_exponent.
constexpr double kFarBelow = 0.5;

// The deviance is summed by its series where |k - m| < kSeriesWithin (k + m).
constexpr double kSeriesWithin = 0.1;

// Stirling's correction delta(x) = lnGamma(x + 1) - (x log x - x + 1/2 log(2 pi x)), for x at
// least 2^39.  Its asymptotic series 1/(12x) - 1/(360x^3) + 1/(1260x^5) - ... encloses it for
// x > 0: the error of a truncation is below its first omitted term.  From 2^39 up the second
// term is below 1/(30 x^2) < 2^-83 of the first, thirty bits under the first's own rounding
// (two roundings, each within 2^-53), so the first term is the series to double precision.
inline double stirling_correction(double x) { return 1.0 / (12.0 * x); }

// The exponent a = k log m - lnGamma(k + 1) - (m log m - lnGamma(m + 1)) for a whole k >= 0 and
// a finite mean m >= 2^40, given stirling_m = stirling_correction(m).
//
// With lnGamma(x + 1) = x log x - x + 1/2 log(2 pi x) + delta(x) for x = k and x = m, the terms
// of size m log m cancel exactly, leaving
//   a = -bd0(k, m) - 1/2 log(k / m) + delta(m) - delta(k),   bd0(k, m) = k log(k / m) + m - k,
// where bd0 >= 0 (x log x is convex) is the deviance.  With v = (k - m) / (k + m),
// k / m = (1 + v) / (1 - v), and log((1 + v) / (1 - v)) = 2 (v + S), S = sum_{j>=1} v^(2j+1) /
// (2j+1), so 1/2 log(k / m) = v + S and, as 2kv - (k - m) = (k - m) v,
//   bd0 = (k - m) v + 2k S.
// Near the mean neither sum cancels (see below) and neither takes a log, so no log1p is needed:
// the series is the log of k / m.  Elsewhere a is far below -745, where e^a underflows to 0.
inline double deviance_exponent(double k, double m, double stirling_m)
{
    if (k < kFarBelow * m) {
        // bd0 decreases in k below m, so bd0 >= bd0(m/2, m) = m (1 - log 2) / 2 > 0.15 m, and
        // -1/2 log(k / m) + delta(m) - delta(k) <= 1/2 log m + 1/12 < 356 (delta > 0); for
        // k = 0, a = -m + 1/2 log(2 pi m) + delta(m).  So the true a and the -bd0 returned are
        // both below -10^11: e^a rounds to 0 for either and the acceptance test, whose shortcut
        // bounds are monotonic in a, decides alike (only a draw of exactly 0 accepts).
        return k > 0.0 ? -(k * prngcore_log(k / m) + (m - k)) : -m;
    }
    // Exact by Sterbenz's lemma wherever the series is used (m/2 <= k <= 2m there).  The half
    // sum is the rounded k + m halved exactly, without overflow at the top of the range.
    const double d = k - m;
    const double half_sum = 0.5 * k + 0.5 * m;
    const double stirling_diff = stirling_m - stirling_correction(k);
    if (!(d < 2.0 * kSeriesWithin * half_sum && -d < 2.0 * kSeriesWithin * half_sum)) {
        // Here k / m lies outside (9/11, 11/9), so bd0 > 0.017 m and a < -10^10: its value
        // only has to be that far down, which the direct sums, without cancellation worse than
        // a factor of 11, give with room to spare.
        const double log_ratio = prngcore_log(k / m);
        return -(k * log_ratio + (m - k)) - 0.5 * log_ratio + stirling_diff;
    }
    // |v| < 0.1: each term of S is below a hundredth of the one before, and the sum stops at
    // the first term that no longer changes it (v = 0 included), the tenth at most.  What is
    // left out is below 1.02 times that term: about half a unit in the last place of S.
    const double v = (0.5 * d) / half_sum;
    const double v2 = v * v;
    double s = 0.0, power = v;
    for (double odd = 3.0;; odd += 2.0) {
        power *= v2;
        const double next = s + power / odd;
        if (next == s)
            break;
        s = next;
    }
    // d v >= 0 and the series' part k 2S, of the sign of d, is about |v| / 3 of it at most: bd0
    // is summed with a relative error of a few units in the last place, and so is v + S, whose
    // terms share a sign.
    const double bd0 = d * v + k * (2.0 * s);
    return -bd0 - (v + s) + stirling_diff;
}

}  // namespace prngcore_samplers

#endif  // PRNGCORE_SAMPLERS_POISSON_DEVIANCE_H
