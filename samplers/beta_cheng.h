// Beta deviates for both shapes above 1 by Cheng's (1978) algorithm BB: its constants, the
// candidate's test on scalars (beside its lane form in beta_lanes.h: the same operations in the
// same order) and the fill's declaration (beta_cheng.cpp).  Internal; no Python.
#ifndef PRNGCORE_SAMPLERS_BETA_CHENG_H
#define PRNGCORE_SAMPLERS_BETA_CHENG_H

#include <prngcore/exact_math.h>

#include <cstdint>

namespace prngcore_samplers {

// BB's constants for shapes a, b: p the smaller, q the larger, alpha = p + q,
// beta = sqrt((alpha - 2) / (2 p q - alpha)), gamma = p + 1 / beta; swap where p is b.
struct ChengShapes {
    double p, q, alpha, beta, gamma, log4;
    bool swap;
};

// The squeeze's constant: 1 + log 5 rounded down (log z <= 5 z - 1 - log 5, the tangent at 1/5),
// so that it never accepts more than the exact test.
constexpr double kChengSqueeze = 2.609437912434;

// Where BB serves: both shapes above 1 and at most 1e6.  Beyond, its arithmetic cancels: s is
// the difference of p + r and w, each about p, and alpha log(alpha / (q + w)) carries the
// quotient's rounding times alpha, so that the test's error grows as 2^-52 times the shapes
// (at 1e6, 2e-10, far below what 10^8 values could show; at 1e15, 0.2, which the law shows).
inline bool cheng_serves(double a, double b)
{
    return a > 1.0 && b > 1.0 && a <= 1e6 && b <= 1e6;
}

inline ChengShapes cheng_shapes(double a, double b)
{
    ChengShapes k;
    k.swap = b < a;
    k.p = k.swap ? b : a;
    k.q = k.swap ? a : b;
    k.alpha = k.p + k.q;
    k.beta = __builtin_sqrt((k.alpha - 2.0) / ((2.0 * k.p) * k.q - k.alpha));
    k.gamma = k.p + 1.0 / k.beta;
    k.log4 = prngcore_log(4.0);
    return k;
}

// The candidate of draws u1, u2: rejected where u1 is 0 or 1 (one in 2^52), else
// v = beta log(u1 / (1 - u1)), w = p e^v, z = u1^2 u2, r = gamma v - log 4, s = p + r - w,
// accepted if s + kChengSqueeze >= 5 z, or s > log z, or r + alpha log(alpha / (q + w)) >= log z;
// the value w / (q + w), or q / (q + w) with swap.
inline bool cheng_accepts(const ChengShapes &k, double u1, double u2, double &w)
{
    if (!(u1 > 0.0 && u1 < 1.0))
        return false;
    const double v = k.beta * prngcore_log(u1 / (1.0 - u1));
    w = k.p * prngcore_exp(v);
    const double z = (u1 * u1) * u2;
    const double r = k.gamma * v - k.log4;
    const double s = (k.p + r) - w;
    if (s + kChengSqueeze >= 5.0 * z)
        return true;
    const double t = prngcore_log(z);
    return s > t || r + k.alpha * prngcore_log(k.alpha / (k.q + w)) >= t;
}

inline double cheng_value(const ChengShapes &k, double w)
{
    return (k.swap ? k.q : w) / (k.q + w);
}

// X' / Y' for the accepted w (X', Y' the gammas of shapes a and b whose beta BB gives).
inline double cheng_ratio(const ChengShapes &k, double w) { return k.swap ? k.q / w : w / k.q; }

// The beta value (f_scale 0), or the F value cheng_ratio times f_scale = dfden / dfnum where the
// shapes are dfnum / 2 and dfden / 2.
template <class Draws>
double cheng_one(const ChengShapes &k, double f_scale, Draws &next)
{
    for (;;) {
        const double u1 = next(), u2 = next();
        double w;
        if (cheng_accepts(k, u1, u2, w))
            return f_scale == 0.0 ? cheng_value(k, w) : cheng_ratio(k, w) * f_scale;
    }
}

// One shape s below 1 (at least 2^-40) and the other in (1, 1e6]: the boost of a gamma, as
// Marsaglia and Tsang's (X = X' U^(1/s), X' of shape s + 1), on BB's ratio.  BB at the shapes
// with s + 1 in place of s gives R = X' / Y' (cheng_ratio), and with P = exp(log(u3) / s) the
// value is R P / (R P + 1) where a is s, else R / (R + P): a candidate is three draws u1, u2, u3,
// the third unused by a rejected one.
struct ChengBoost {
    ChengShapes k;
    double s;
    bool boost_a;
};

inline bool cheng_boost_serves(double a, double b)
{
    constexpr double kLeast = 0x1p-40;
    return (a >= kLeast && a < 1.0 && b > 1.0 && b <= 1e6) ||
           (b >= kLeast && b < 1.0 && a > 1.0 && a <= 1e6);
}

inline ChengBoost cheng_boost_shapes(double a, double b)
{
    ChengBoost c;
    c.boost_a = a < 1.0;
    c.s = c.boost_a ? a : b;
    c.k = c.boost_a ? cheng_shapes(a + 1.0, b) : cheng_shapes(a, b + 1.0);
    return c;
}

// The value of ratio R and boost P = exp(log(u3) / s).
inline double cheng_boost_value(const ChengBoost &c, double r, double p)
{
    if (c.boost_a) {
        const double rp = r * p;
        return rp / (rp + 1.0);
    }
    return r / (r + p);
}

// The boosted ratio X / Y: R P where a is s, else R / P.
inline double cheng_boost_ratio(const ChengBoost &c, double r, double p)
{
    return c.boost_a ? r * p : r / p;
}

// The beta value (f_scale 0), or the F value cheng_boost_ratio times f_scale, as cheng_one.
template <class Draws>
double cheng_boost_one(const ChengBoost &c, double f_scale, Draws &next)
{
    for (;;) {
        const double u1 = next(), u2 = next(), u3 = next();
        double w;
        if (cheng_accepts(c.k, u1, u2, w)) {
            constexpr double kSmallestDraw = 0x1.0000000000001p-53;
            const double p = prngcore_exp(prngcore_log(u3 == 0.0 ? kSmallestDraw : u3) / c.s);
            const double r = cheng_ratio(c.k, w);
            return f_scale == 0.0 ? cheng_boost_value(c, r, p)
                                  : cheng_boost_ratio(c, r, p) * f_scale;
        }
    }
}

// n values of cheng_one (cheng_boost_one) from the generator, exactly as many single values'
// values, draws and state; a block's candidates decided in the level's vector kernel.
void cheng_fill(int level, uint64_t *mt, int *mti, const ChengShapes &k, double f_scale,
                double *x, long n);
void cheng_boost_fill(int level, uint64_t *mt, int *mti, const ChengBoost &c, double f_scale,
                      double *x, long n);

}  // namespace prngcore_samplers

#endif  // PRNGCORE_SAMPLERS_BETA_CHENG_H
