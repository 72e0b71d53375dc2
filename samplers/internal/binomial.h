// The binomial deviates' algorithm over any source of 64-bit draws (inversion below n min(p, 1-p)
// of 10, Hormann's BTRD from 10 up), and its setup, for rows/binomial.cpp and multinomial.cpp.
// Run under a Guard (round to nearest); values from IEEE operations and exact_math alone.
#ifndef PRNGCORE_SAMPLERS_INTERNAL_BINOMIAL_H
#define PRNGCORE_SAMPLERS_INTERNAL_BINOMIAL_H

#include <prngcore/exact_math.h>

#include <cstdint>

namespace prngcore_samplers::binomial {

// u = (x >> 11) 2^-53 of a draw x, on [0, 1).
inline double unit(uint64_t x) { return static_cast<double>(x >> 11) * 0x1p-53; }

// fc(k) = ln k! - ((k + 1/2) ln(k + 1) - (k + 1) + ln(2 pi) / 2), the tail of Stirling's
// series: the table (each the double nearest the exact value, by mpmath at 200 bits) up to
// k = 30, then 1/(12 m) - 1/(360 m^3) + 1/(1260 m^5) - 1/(1680 m^7), m = k + 1, whose
// truncation is below 1/(1188 m^9) < 4e-17 there; with its rounding, within 1e-16 of fc(k).
inline constexpr double kStirlingTail[31] = {
    0.08106146679532726,   0.0413406959554093,    0.02767792568499834,   0.020790672103765093,
    0.016644691189821193,  0.013876128823070748,  0.01189670994589177,   0.010411265261972096,
    0.009255462182712733,  0.00833056343336287,   0.007573675487951841,  0.00694284010720953,
    0.006408994188004207,  0.0059513701127588475, 0.005554733551962801,  0.0052076559196096404,
    0.004901395948434738,  0.004629153749334028,  0.004385560249232324,  0.004166319691996922,
    0.00396795421864086,   0.0037876180684444346, 0.0036229602246830948, 0.003472021382978767,
    0.003333155636728093,  0.003204970228055038,  0.0030862786826087773, 0.002976063983550409,
    0.0028734493623524663, 0.0027776749297526936, 0.002688078828531143};

inline double stirling_tail(double k)
{
    if (k <= 30.0)
        return kStirlingTail[static_cast<int>(k)];
    const double m = k + 1.0, w = 1.0 / (m * m);
    return (1.0 / 12.0 - w * (1.0 / 360.0 - w * (1.0 / 1260.0 - w * (1.0 / 1680.0)))) / m;
}

// Below this n min(p, 1 - p), inversion; from it up, BTRD (valid from a mode of 10 up).
inline constexpr double kInversionBelow = 10.0;
// Inversion's probabilities kept in a fill's setup: enough for n q < 10 but for a tail below
// 1e-30; further ones are computed as the single values compute them.
inline constexpr int kTable = 96;

struct Setup {
    double n = 0;       // n, as a double (nearest for n > 2^53)
    double value = 0;   // the value when `fixed` (n = 0, p = 0 or p = 1): no draws
    bool fixed = true;
    bool flip = false;  // p > 1/2: n - the deviate of 1 - p
    bool inversion = false;
    double q = 0, r = 0;  // min(p, 1 - p), q / (1 - q)
    // Inversion: f0 = (1 - q)^n = exp(n log1p(-q)), then f_k = f_{k-1} (r ((n + 1 - k) / k)).
    double f0 = 0;
    // BTRD (Hormann 1993): the mode m = floor((n + 1) q) and the constants of step 0.
    double m = 0, npq = 0, b = 0, a = 0, c = 0, alpha = 0, vr = 0, urvr = 0;
    double fc_m = 0, fc_nm = 0;  // fc(m), fc(n - m)
};

inline Setup setup_of(double n, double p)
{
    Setup s;
    s.n = n;
    if (n == 0.0 || p == 0.0) {
        s.value = 0.0;
        return s;
    }
    if (p == 1.0) {
        s.value = n;
        return s;
    }
    s.fixed = false;
    s.flip = p > 0.5;
    s.q = s.flip ? 1.0 - p : p;  // exact for p > 1/2
    s.r = s.q / (1.0 - s.q);
    if (n * s.q < kInversionBelow) {
        s.inversion = true;
        s.f0 = prngcore_exp(n * prngcore_log1p(-s.q));
        return s;
    }
    const double q = s.q;
    s.m = __builtin_floor((n + 1.0) * q);
    s.npq = n * q * (1.0 - q);
    const double spq = __builtin_sqrt(s.npq);
    s.b = 1.15 + 2.53 * spq;
    s.a = -0.0873 + 0.0248 * s.b + 0.01 * q;
    s.c = n * q + 0.5;
    s.alpha = (2.83 + 5.1 / s.b) * spq;
    s.vr = 0.92 - 4.2 / s.b;
    s.urvr = 0.86 * s.vr;
    s.fc_m = stirling_tail(s.m);
    s.fc_nm = stirling_tail(n - s.m);
    return s;
}

// The inversion's probabilities f_0 .. f_{kTable - 1} (0 past n), for a fill.
inline void inversion_table(const Setup &s, double *f)
{
    f[0] = s.f0;
    for (int k = 1; k < kTable; ++k)
        f[k] = k <= s.n ? f[k - 1] * (s.r * ((s.n + 1.0 - k) / k)) : 0.0;
}

// Sequential search from 0: u minus f_0, f_1, ... until u < f_k; one draw, and another from
// the start should the rounded probabilities run out (k past n, or f_k = 0) before u does.
// `table` is null or inversion_table's.
template <class Next>
double inversion(const Setup &s, Next &next, const double *table)
{
    for (;;) {
        double u = unit(next()), f = s.f0, k = 0.0;
        for (;;) {
            if (u < f)
                return k;
            u -= f;
            k += 1.0;
            if (k > s.n)
                break;
            f = table != nullptr && k < kTable ? table[static_cast<int>(k)]
                                              : f * (s.r * ((s.n + 1.0 - k) / k));
            if (f == 0.0)
                break;
        }
    }
}

// ln(f(k) / f(m)) for the law f of (n, q), from Stirling's series with fc, each term bounded
// (no difference of two large logarithms): with d = k - m, nk = n - k + 1,
//   -(m + 1/2) log1p(d / (m + 1)) + (n - m + 1/2) log1p(d / nk) + d ln(nk r / (k + 1))
//   + fc(m) + fc(n - m) - fc(k) - fc(n - k).
inline double log_ratio(const Setup &s, double k)
{
    const double d = k - s.m, nk = s.n - k + 1.0;
    return -(s.m + 0.5) * prngcore_log1p(d / (s.m + 1.0)) +
           (s.n - s.m + 0.5) * prngcore_log1p(d / nk) + d * prngcore_log(nk * s.r / (k + 1.0)) +
           ((s.fc_m + s.fc_nm) - (stirling_tail(k) + stirling_tail(s.n - k)));
}

// BTRD, Hormann (1993), "The generation of binomial random variates", J. Statist. Comput.
// Simul. 46: one draw v; v <= urvr is the triangle's deviate at once; else a second draw, the
// transformed rejection's test (the product of step 3.1 within 15 of the mode, else the
// squeeze then the exact logarithm), from step 1 again when refused.
template <class Next>
double btrd(const Setup &s, Next &next)
{
    for (;;) {
        double v = unit(next()), u;
        if (v <= s.urvr) {
            u = v / s.vr - 0.43;
            return __builtin_floor((2.0 * s.a / (0.5 - __builtin_fabs(u)) + s.b) * u + s.c);
        }
        if (v >= s.vr) {
            u = unit(next()) - 0.5;
        } else {
            u = v / s.vr - 0.93;
            u = (u < 0.0 ? -0.5 : 0.5) - u;
            v = unit(next()) * s.vr;
        }
        const double us = 0.5 - __builtin_fabs(u);
        const double k = __builtin_floor((2.0 * s.a / us + s.b) * u + s.c);
        if (!(k >= 0.0 && k <= s.n))
            continue;
        v = v * s.alpha / (s.a / (us * us) + s.b);
        const double km = __builtin_fabs(k - s.m);
        if (km <= 15.0) {
            // f(k) / f(m) as a product of (n + 1 - i) / i r, i between m and k.
            double f = 1.0;
            if (s.m < k) {
                for (double i = s.m + 1.0; i <= k; i += 1.0)
                    f *= s.r * ((s.n + 1.0 - i) / i);
            } else {
                for (double i = k + 1.0; i <= s.m; i += 1.0)
                    v *= s.r * ((s.n + 1.0 - i) / i);
            }
            if (v <= f)
                return k;
            continue;
        }
        v = prngcore_log(v);
        const double rho = (km / s.npq) * (((km / 3.0 + 0.625) * km + 1.0 / 6.0) / s.npq + 0.5);
        const double t = -km * km / (2.0 * s.npq);
        if (v < t - rho)
            return k;
        if (v > t + rho)
            continue;
        if (v <= log_ratio(s, k))
            return k;
    }
}

// One deviate for the setup; `table` as for inversion.
template <class Next>
double deviate(const Setup &s, Next &next, const double *table = nullptr)
{
    if (s.fixed)
        return s.value;
    const double k = s.inversion ? inversion(s, next, table) : btrd(s, next);
    return s.flip ? s.n - k : k;
}

}  // namespace prngcore_samplers::binomial

#endif  // PRNGCORE_SAMPLERS_INTERNAL_BINOMIAL_H
