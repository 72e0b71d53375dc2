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
    // 1/12, 1/360 and 1/1260 rounded, as literals: under -frounding-math the compiler would divide.
    const double r = 1.0 / z, r2 = r * r;
    return r * (0x1.5555555555555p-4 - r2 * (0x1.6c16c16c16c17p-9 - r2 * 0x1.a01a01a01a01ap-11));
}

// lnGamma(t) = log((t - 1)!) for a whole t >= 1, log t given where t > 64: the table up to 64,
// else Stirling's series.
inline double log_gamma_whole(double t, double log_t)
{
    if (t <= 64.0)
        return kLogFactorial[static_cast<int>(t) - 1];
    return (t - 0.5) * log_t - t + kHalfLog2Pi + stirling_tail(t);
}

// log((x + d)!) - log(x!) for whole x, x + d >= 0, from z = x + 1, log_z = log(z), w = z + d and
// l1 = log1p(d / z) (so log w = log_z + l1): where z and w are above 64,
// (w - 1/2) l1 + d (log_z - 1) plus the corrections' difference, free of the cancellation of
// two terms of size z log z (error about 25 |d| 2^-53 where |d| << z, which is where the ratio
// of uniforms can accept); else lnGamma(w) - lnGamma(z), the table below 65.
inline double log_factorial_step(double z, double log_z, double tail_z, double d, double l1)
{
    const double w = z + d;
    if (z > 64.0 && w > 64.0)
        return (w - 0.5) * l1 + d * (log_z - 1.0) + (stirling_tail(w) - tail_z);
    return log_gamma_whole(w, log_z + l1) - log_gamma_whole(z, log_z);
}

// log1p(y) for the ratio's steps: where |y| <= 2^-8 its series to y^8 in Horner's form (the
// truncation below |y|^9 / 8 < 2^-75, below 2^-68 |y|; rounding about 2 ulps), else the
// correctly rounded log1p.  Large populations take the series at every candidate near enough
// to be taken.
inline double log1p_series(double y)
{
    return y * (1.0 - y * (0.5 - y * (0x1.5555555555555p-2 - y * (0.25 - y * (0x1.999999999999ap-3 -
                y * (0x1.5555555555555p-3 - y * (0x1.2492492492492p-3 - y * 0.125)))))));
}

inline bool log1p_by_series(double y) { return __builtin_fabs(y) <= 0x1p-8; }

inline double log1p_step(double y) { return log1p_by_series(y) ? log1p_series(y) : prngcore_log1p(y); }

inline double log_factorial_step(int64_t x, int64_t d)
{
    const double z = static_cast<double>(x) + 1.0, dd = static_cast<double>(d);
    return log_factorial_step(z, prngcore_log(z), stirling_tail(z), dd, prngcore_log1p(dd / z));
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
    // log(P(k) / P(mode)) = -sum_i log((x_i + step_sign_i d)! / x_i!), d = k - mode, over the four
    // factorials of the law's denominator at the mode, x_i = mode, g - mode, m - mode,
    // b - m + mode: z_i = x_i + 1 and log(z_i).
    double z[4], step_sign[4];
    // 1 / z_i and Stirling's correction at z_i, found at the first candidate far from the mode.
    mutable double inv_z[4], tail_z[4];
    mutable bool far = false;
    // log(z_i), found at the first candidate that needs them; log_c = log((z_0 z_3) / (z_1 z_2)),
    // the sum of the four d log(z_i) terms over d where every step is Stirling's.
    mutable double log_z[4], log_c;
    mutable bool logs = false, has_c = false;
};

inline void hypergeometric_logs(const Hypergeometric &h)
{
    if (!h.logs) {
        for (int i = 0; i < 4; ++i)
            h.log_z[i] = prngcore_log(h.z[i]);
        h.logs = true;
    }
}

// Within kProductSteps of the mode the ratio of uniforms' test is u u <= P(k) / P(mode), the
// ratio the product of the pmf's ratios (about 4 |k - mode| 2^-53 relative); farther,
// 2 log(u) <= log(P(k) / P(mode)) from the log-factorial steps.
inline constexpr int64_t kProductSteps = 24;

// The product's factors: P(i + 1) / P(i) and P(i - 1) / P(i).
inline double hypergeometric_ratio_up(const Hypergeometric &h, int64_t i)
{
    const double g = static_cast<double>(h.g), m = static_cast<double>(h.m),
                 c = static_cast<double>(h.b - h.m), di = static_cast<double>(i);
    return ((g - di) * (m - di)) / ((di + 1.0) * (c + di + 1.0));
}

inline double hypergeometric_ratio_down(const Hypergeometric &h, int64_t i)
{
    const double g = static_cast<double>(h.g), m = static_cast<double>(h.m),
                 c = static_cast<double>(h.b - h.m), di = static_cast<double>(i);
    return (di * (c + di)) / ((g - di + 1.0) * (m - di + 1.0));
}

inline double hypergeometric_ratio_product(const Hypergeometric &h, int64_t k)
{
    double r = 1.0;
    if (k > h.mode) {
        for (int64_t i = h.mode; i < k; ++i)
            r *= hypergeometric_ratio_up(h, i);
    } else {
        for (int64_t i = h.mode; i > k; --i)
            r *= hypergeometric_ratio_down(h, i);
    }
    return r;
}

// hypergeometric_value's default for the ratio near the mode: the product, each time.
struct RatioByProduct {
    double operator()(const Hypergeometric &h, int64_t k) const { return hypergeometric_ratio_product(h, k); }
};

inline bool near_mode(const Hypergeometric &h, int64_t k)
{
    return k - h.mode <= kProductSteps && h.mode - k <= kProductSteps;
}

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
        // P(K = 0) = C(b, m) / C(N, m): the product of (b - i) / (N - i) over i < m, or of
        // (N - m - i) / (N - i) over i < g, whichever is shorter, up to 64 factors (about 3 f
        // 2^-53 relative); else (b! / (b - m)!) / (N! / (N - m)!) by log-factorial steps.
        const int64_t f = h.m < h.g ? h.m : h.g;
        if (f <= 64) {
            const double top = static_cast<double>(h.m < h.g ? h.b : n - h.m);
            double p = 1.0;
            for (int64_t i = 0; i < f; ++i) {
                const double di = static_cast<double>(i);
                p *= (top - di) / (N - di);
            }
            h.p0 = p;
        } else {
            h.p0 = prngcore_exp(log_factorial_step(h.b - h.m, h.m) - log_factorial_step(n - h.m, h.m));
        }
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
    const int64_t x[4] = {h.mode, h.g - h.mode, h.m - h.mode, h.b - h.m + h.mode};
    for (int i = 0; i < 4; ++i) {
        h.z[i] = static_cast<double>(x[i]) + 1.0;
        h.step_sign[i] = i == 0 || i == 3 ? 1.0 : -1.0;
    }
    return h;
}

// The arguments of the four log1p of log(P(k) / P(mode)): step_sign_i d / z_i.
inline void hypergeometric_log1p_args(const Hypergeometric &h, double d, double *y)
{
    if (!h.far) {
        for (int i = 0; i < 4; ++i) {
            h.inv_z[i] = 1.0 / h.z[i];
            h.tail_z[i] = stirling_tail(h.z[i]);
        }
        h.far = true;
    }
    for (int i = 0; i < 4; ++i)
        y[i] = (h.step_sign[i] * d) * h.inv_z[i];
}

// log(P(k) / P(mode)) from d = k - mode and l1[i] = log1p_step of hypergeometric_log1p_args'
// y[i].  Where all four steps are Stirling's (z_i, w_i > 64): -(sum_i ((w_i - 1/2) l1_i +
// c(w_i) - c(z_i)) + d log_c), one logarithm a law; else step by step with log(z_i).
inline double hypergeometric_log_ratio(const Hypergeometric &h, double d, const double *l1)
{
    bool stirling = true;
    for (int i = 0; i < 4; ++i) {
        const double w = h.z[i] + h.step_sign[i] * d;
        stirling = stirling && h.z[i] > 64.0 && w > 64.0;
    }
    double sum = 0.0;
    if (stirling) {
        if (!h.has_c) {
            h.log_c = prngcore_log((h.z[0] * h.z[3]) / (h.z[1] * h.z[2]));
            h.has_c = true;
        }
        for (int i = 0; i < 4; ++i) {
            const double w = h.z[i] + h.step_sign[i] * d;
            sum += (w - 0.5) * l1[i] + (stirling_tail(w) - h.tail_z[i]);
        }
        return -(sum + d * h.log_c);
    }
    hypergeometric_logs(h);
    for (int i = 0; i < 4; ++i)
        sum += log_factorial_step(h.z[i], h.log_z[i], h.tail_z[i], h.step_sign[i] * d, l1[i]);
    return -sum;
}

// Bounds on 2 prngcore_log(u) for u in (0, 1] a multiple of 2^-53 (so t = u - 1 is exact):
// log u lies between (u^2 - 1) / (2u) and 2t / (u + 1) (gap about |t|^3 / 4).  A = 2t / (u + 1)
// as computed is within 2^-51 of its value (|A| <= 2, two roundings), so 2 log(u) rounded is
// below above = 2A + 2^-48 rounded; L = t (u + 1) / (2u) as computed, times 1 + 2^-50 rounded,
// is at most (u^2 - 1) / (2u) (three roundings, each under 2^-53 relative), so at most log u
// and its rounding: twice that is below.  2 log(u) rounded <= r is then true where above <= r,
// false where below > r, and needs the logarithm only between.
struct TwiceLogBounds {
    double below, above;
    explicit TwiceLogBounds(double u)
    {
        const double t = u - 1.0, s = u + 1.0;
        above = 2.0 * (2.0 * t / s) + 0x1p-48;
        below = 2.0 * ((t * s / (2.0 * u)) * 0x1.0000000000004p0);
    }
};

inline bool twice_log_at_most(double u, const TwiceLogBounds &lu, double r)
{
    if (lu.above <= r)
        return true;
    if (lu.below > r)
        return false;
    return 2.0 * prngcore_log(u) <= r;
}

// Where log1p_step takes the correctly rounded log1p (2^-8 < |y|) but |y| <= 2^-4, log1p(y) is
// within |y| 2^-35 of log1p_series(y) (truncation below |y|^9 / (9 (1 - |y|)) < |y| 2^-35,
// Horner's rounding about 4 ulps); S -+ |y| 2^-32 rounded bound it and so its rounding.
inline bool log1p_bounded(double y) { return __builtin_fabs(y) <= 0x1p-4; }

// 2 log(u) <= hypergeometric_log_ratio(h, d, l1) with l1 the log1p_step of the four arguments,
// the same answer: where some of the log1p can be bounded, the ratio at both ends (as computed,
// a non-increasing function of each l1[i]: every operation on it is monotone) decides first.
inline bool hypergeometric_far_taken(const Hypergeometric &h, double d, double u)
{
    double y[4], lo[4], hi[4];
    hypergeometric_log1p_args(h, d, y);
    bool bounded = false;
    for (int i = 0; i < 4; ++i) {
        if (log1p_by_series(y[i])) {
            lo[i] = hi[i] = log1p_series(y[i]);
        } else if (log1p_bounded(y[i])) {
            const double sv = log1p_series(y[i]), e = __builtin_fabs(y[i]) * 0x1p-32;
            lo[i] = sv - e;
            hi[i] = sv + e;
            bounded = true;
        } else {
            lo[i] = hi[i] = prngcore_log1p(y[i]);
        }
    }
    const TwiceLogBounds lu(u);
    if (bounded) {
        const double r_low = hypergeometric_log_ratio(h, d, hi);
        if (lu.above <= r_low)
            return true;
        const double r_high = hypergeometric_log_ratio(h, d, lo);
        if (lu.below > r_high)
            return false;
        // Then the logarithm, and the log1p only where the ratio's ends still straddle it.
        const double twice_log = 2.0 * prngcore_log(u);
        if (twice_log <= r_low)
            return true;
        if (twice_log > r_high)
            return false;
        for (int i = 0; i < 4; ++i)
            if (lo[i] != hi[i])
                lo[i] = prngcore_log1p(y[i]);
        return twice_log <= hypergeometric_log_ratio(h, d, lo);
    }
    return twice_log_at_most(u, lu, hypergeometric_log_ratio(h, d, lo));
}

// near(h, k) gives hypergeometric_ratio_product(h, k)'s value (e.g. from a table of it).
template <class Src, class Near = RatioByProduct>
int64_t hypergeometric_value(const Hypergeometric &h, Src &src, const Near &near = Near{})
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
        // Candidates of two draws: u = 1 - unit (in (0, 1]), v = unit - 1/2, x = a + s v / u,
        // k = floor(x), taken when 0 <= x < hi + 1 and u passes the test at k (near_mode).
        const double top = static_cast<double>(h.hi) + 1.0;
        for (;;) {
            const double u = 1.0 - unit(src());
            const double v = unit(src()) - 0.5;
            const double x = h.a + h.s * v / u;
            if (!(x >= 0.0 && x < top))
                continue;
            k = static_cast<int64_t>(x);
            if (near_mode(h, k)) {
                if (u * u <= near(h, k))
                    break;
                continue;
            }
            if (hypergeometric_far_taken(h, static_cast<double>(k - h.mode), u))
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
