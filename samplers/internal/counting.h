// The counting laws' algorithms (hypergeometric, logarithmic series, Zipf) as templates over a
// source of 64-bit draws, shared by their C state functions and their `_of` forms (the C++
// distributions).  IEEE operations and the correctly rounded functions only; never installed.
#ifndef PRNGCORE_SAMPLERS_INTERNAL_COUNTING_H
#define PRNGCORE_SAMPLERS_INTERNAL_COUNTING_H

#include <prngcore/exact_math.h>
#include <prngcore/prngcore.h>

#include <cstdint>

namespace prngcore::counting {

// Draw sources: src() is the next 64-bit draw.
struct StateSource {
    uint64_t *mt;
    int *mti;
    uint64_t operator()() const { return genrand64_int64(mt, mti); }
};
struct CallbackSource {
    uint64_t (*next)(void *);
    void *context;
    uint64_t operator()() const { return next(context); }
};

// (x >> 11) 2^-53 of a draw, on [0, 1), genrand64_real2's value.
inline double unit(uint64_t x) { return static_cast<double>(x >> 11) * 0x1p-53; }

// ---- log-factorials --------------------------------------------------------------------------
// lf(k) = log(k!) rounded to nearest for k < 64 (from mpmath at 200 bits); from 64 up Stirling's
// series to z^-5, z = k + 1, whose truncation is below 1 / (1680 z^7) < 1.3e-16, plus the
// rounding of its few operations (a few ulps of the result).
inline constexpr double kLogFactorial[64] = {
    0.0, 0.0, 0.6931471805599453, 1.791759469228055,
    3.1780538303479458, 4.787491742782046, 6.579251212010101, 8.525161361065415,
    10.60460290274525, 12.801827480081469, 15.104412573075516, 17.502307845873887,
    19.987214495661885, 22.552163853123425, 25.19122118273868, 27.89927138384089,
    30.671860106080672, 33.50507345013689, 36.39544520803305, 39.339884187199495,
    42.335616460753485, 45.38013889847691, 48.47118135183523, 51.60667556776438,
    54.78472939811232, 58.00360522298052, 61.261701761002, 64.55753862700634,
    67.88974313718154, 71.25703896716801, 74.65823634883016, 78.0922235533153,
    81.55795945611504, 85.05446701758152, 88.58082754219768, 92.1361756036871,
    95.7196945421432, 99.33061245478743, 102.96819861451381, 106.63176026064346,
    110.32063971475739, 114.0342117814617, 117.77188139974507, 121.53308151543864,
    125.3172711493569, 129.12393363912722, 132.95257503561632, 136.80272263732635,
    140.67392364823425, 144.5657439463449, 148.47776695177302, 152.40959258449735,
    156.3608363030788, 160.3311282166309, 164.32011226319517, 168.32744544842765,
    172.3527971391628, 176.39584840699735, 180.45629141754378, 184.53382886144948,
    188.6281734236716, 192.7390472878449, 196.86618167289, 201.00931639928152,
};
inline constexpr double kHalfLog2Pi = 0.9189385332046728;

// Stirling's correction lnGamma(z) - ((z - 1/2) log z - z + log(2 pi) / 2), z >= 65.
inline double stirling_tail(double z)
{
    const double r = 1.0 / z, r2 = r * r;
    return r * (1.0 / 12 - r2 * (1.0 / 360 - r2 * (1.0 / 1260)));
}

inline double log_factorial(int64_t k)
{
    if (k < 64)
        return kLogFactorial[k];
    const double z = static_cast<double>(k) + 1.0;
    return (z - 0.5) * prngcore_log(z) - z + kHalfLog2Pi + stirling_tail(z);
}

// log((x + d)!) - log(x!) for x, x + d >= 0, without the cancellation of two large terms: from
// the smaller argument z = min + 1 up by e = |d| >= 0, (z - 1/2) log1p(e / z) + e (log(z + e) - 1)
// plus the corrections' difference, whose error is about 25 e 2^-53 (below 64 the table and
// log_factorial, error about 21 (e + 64) 2^-53).
inline double log_factorial_step(int64_t x, int64_t d)
{
    const bool down = d < 0;
    const int64_t lo = down ? x + d : x, e = down ? -d : d;
    double r;
    if (e == 0)
        return 0.0;
    if (lo < 64) {
        r = log_factorial(lo + e) - kLogFactorial[lo];
    } else {
        const double z = static_cast<double>(lo) + 1.0, de = static_cast<double>(e), w = z + de;
        r = (z - 0.5) * prngcore_log1p(de / z) + de * (prngcore_log(w) - 1.0) +
            (stirling_tail(w) - stirling_tail(z));
    }
    return down ? -r : r;
}

// ---- hypergeometric --------------------------------------------------------------------------
// The count of good items among nsample drawn without replacement from good + bad, reduced to
// K, the count of the minority colour (g <= b) in a set of m = min(nsample, N - nsample) items
// (the sample or the rest), and mapped back by value = offset + sign K.
struct Hypergeometric {
    enum Method { constant, inversion, ratio_of_uniforms } method;
    int64_t offset, sign;
    int64_t g, b, m, hi;  // hi = min(m, g), K's largest value
    double p0;            // inversion: P(K = 0)
    double a, s;          // ratio of uniforms: centre mean + 1/2 and width
    int64_t mode;
};

// Inversion below this mean of K, from 0 up: at most about mean + 1 steps.
inline constexpr double kHypergeometricInversionMean = 12.0;

inline Hypergeometric hypergeometric_setup(int64_t good, int64_t bad, int64_t nsample)
{
    Hypergeometric h{};
    const int64_t n = good + bad;
    const bool rest = nsample > n - nsample, swap = good > bad;
    h.m = rest ? n - nsample : nsample;
    h.g = swap ? bad : good;
    h.b = n - h.g;
    h.hi = h.m < h.g ? h.m : h.g;
    // value: the goods among the m items (K, or m - K for swapped colours), or good less them
    // when the m items are the rest.
    const int64_t in_m_offset = swap ? h.m : 0, in_m_sign = swap ? -1 : 1;
    h.offset = rest ? good - in_m_offset : in_m_offset;
    h.sign = rest ? -in_m_sign : in_m_sign;
    if (h.hi == 0) {
        h.method = Hypergeometric::constant;
        return h;
    }
    const double N = static_cast<double>(n), mean = static_cast<double>(h.m) * static_cast<double>(h.g) / N;
    if (mean < kHypergeometricInversionMean) {
        h.method = Hypergeometric::inversion;
        // P(K = 0) = C(b, m) / C(N, m) = (b! / (b - m)!) / (N! / (N - m)!)
        h.p0 = prngcore_exp(log_factorial_step(h.b - h.m, h.m) - log_factorial_step(n - h.m, h.m));
        return h;
    }
    h.method = Hypergeometric::ratio_of_uniforms;
    const double var = mean * (static_cast<double>(h.b) / N) * (static_cast<double>(n - h.m) / (N - 1.0));
    // Stadlober's (1989) table-mountain width for log-concave laws: 2 sqrt(2/e) sqrt(var + 1/2)
    // + 3 - 2 sqrt(3/e).
    h.a = mean + 0.5;
    h.s = 1.7155277699214135 * __builtin_sqrt(var + 0.5) + 0.8989161620588988;
    // The mode floor((m + 1)(g + 1) / (N + 2)), exactly: the product is below 2^63 (m <= N / 2,
    // g <= N / 2, N < 2 10^9).
    h.mode = static_cast<int64_t>(static_cast<uint64_t>(h.m + 1) * static_cast<uint64_t>(h.g + 1) /
                                  static_cast<uint64_t>(n + 2));
    return h;
}

// log(P(K = k) / P(K = mode)).
inline double hypergeometric_log_ratio(const Hypergeometric &h, int64_t k)
{
    const int64_t M = h.mode, d = k - M;
    return -(log_factorial_step(M, d) + log_factorial_step(h.g - M, -d) +
             log_factorial_step(h.m - M, -d) + log_factorial_step(h.b - h.m + M, d));
}

template <class Src>
int64_t hypergeometric_value(const Hypergeometric &h, Src &src)
{
    int64_t k = 0;
    switch (h.method) {
    case Hypergeometric::constant:
        break;
    case Hypergeometric::inversion: {
        // One draw u; k the first with u < P(0) + ... + P(k), the terms by their ratio
        // P(k + 1) / P(k) = (g - k)(m - k) / ((k + 1)(b - m + k + 1)); hi where rounding runs out.
        double u = unit(src()), p = h.p0;
        const double g = static_cast<double>(h.g), m = static_cast<double>(h.m),
                     c = static_cast<double>(h.b - h.m) + 1.0;
        while (u >= p && k < h.hi) {
            u -= p;
            const double kk = static_cast<double>(k);
            p *= ((g - kk) * (m - kk)) / ((kk + 1.0) * (c + kk));
            ++k;
        }
        break;
    }
    case Hypergeometric::ratio_of_uniforms: {
        // Candidates of two draws: u = 1 - unit (in (0, 1]), v = 2 unit - 1, x = a + s v / u,
        // k = floor(x), taken when 0 <= x < hi + 1 and 2 log(u) <= log(P(k) / P(mode)).
        const double top = static_cast<double>(h.hi) + 1.0;
        for (;;) {
            const double u = 1.0 - unit(src());
            const double v = 2.0 * unit(src()) - 1.0;
            const double x = h.a + h.s * v / u;
            if (!(x >= 0.0 && x < top))
                continue;
            k = static_cast<int64_t>(x);
            if (2.0 * prngcore_log(u) <= hypergeometric_log_ratio(h, k))
                break;
        }
        break;
    }
    }
    return h.offset + h.sign * k;
}

// ---- logarithmic series ----------------------------------------------------------------------
// Kemp's (1981) method LK: with r = log1p(-p), one draw v = 1 - unit (in (0, 1]); v >= p gives 1.
// Else a second draw u = unit, q = -expm1(r u) (1 - (1 - p)^u) and log q, as log1p(-exp(r u))
// where exp(r u) < 1/2 (q near 1), else log(q); v > q gives 1, v > q^2 gives 2, else
// floor(1 + log(v) / log(q)).  p = 0 gives 1 from one draw.
struct Logseries {
    double p, r;
};
inline Logseries logseries_setup(double p) { return {p, prngcore_log1p(-p)}; }

template <class Src>
double logseries_value(const Logseries &c, Src &src)
{
    const double v = 1.0 - unit(src());
    if (v >= c.p)
        return 1.0;
    const double ru = c.r * unit(src());
    const double q = -prngcore_expm1(ru);
    if (v > q)
        return 1.0;
    if (v > q * q)
        return 2.0;
    const double t = prngcore_exp(ru);
    const double log_q = t < 0.5 ? prngcore_log1p(-t) : prngcore_log(q);
    return __builtin_floor(1.0 + prngcore_log(v) / log_q);
}

// ---- Zipf ------------------------------------------------------------------------------------
// Devroye's (1986, X.6.1) rejection, conditioned on values below 2^63 (as NumPy's Generator,
// which refuses larger candidates): with c = a - 1, e = -log(u) is drawn from the exponential law
// truncated at L = c 63 log 2 (1 + 2^-40), e = -log1p(-w (-expm1(-L))), so that no candidate beyond
// 2^63 is wasted where a is near 1; x = floor(exp(e / c)); taken when x < 2^63 and
// v x (1 - 1/T) <= 1 - 1/b, with 1 - 1/T = -expm1(-c log1p(1/x)) and 1 - 1/b = -expm1(-c log 2).
// Two draws a candidate: w = unit, then v = unit.
struct Zipf {
    double c, span, accept;  // span = -expm1(-L), accept = 1 - 1/b
};
inline Zipf zipf_setup(double a)
{
    const double c = a - 1.0;  // exact for a in [1, 2] (Sterbenz)
    constexpr double kLog2 = 0x1.62e42fefa39efp-1;
    const double L = c * (63.0 * kLog2 * (1.0 + 0x1p-40));
    return {c, -prngcore_expm1(-L), -prngcore_expm1(-c * kLog2)};
}

template <class Src>
double zipf_value(const Zipf &z, Src &src)
{
    for (;;) {
        const double w = unit(src());
        const double v = unit(src());
        const double e = -prngcore_log1p(-w * z.span);
        const double x = __builtin_floor(prngcore_exp(e / z.c));
        if (!(x < 0x1p63))
            continue;
        if (v * x * -prngcore_expm1(-z.c * prngcore_log1p(1.0 / x)) <= z.accept)
            return x;
    }
}

}  // namespace prngcore::counting

#endif  // PRNGCORE_SAMPLERS_INTERNAL_COUNTING_H
