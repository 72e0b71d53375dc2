// The gamma family: standard gamma deviates by Marsaglia and Tsang's squeeze and rejection (with
// the boost u^(1/a) below shape 1), and the gamma, chi-square, Student's t, beta (Johnk's method
// at both shapes <= 1) and F deviates built on them; single values and fills, whose candidates'
// Box-Muller normals are computed a block at a time by the level's vector kernel.  No Python.
#include <prngcore/samplers.h>

#include "internal/draws_ahead.h"
#include "internal/fill.h"
#include "beta_cheng.h"
#include "beta_power.h"
#include "gamma_series.h"
#include "normal_levels.h"

#include <exactmath/internal/round_to_nearest.h>
#include <prngcore/exact_math.h>
#include <prngcore/internal/levels.h>
#include <prngcore/internal/mt64_scalar.h>
#include <prngcore/prngcore.h>

#include <algorithm>
#include <cstdint>

using prngcore::table::same_nan;

#if defined(__FAST_MATH__)
#error "the samplers must be built without -ffast-math: their values are part of their interface"
#endif

namespace prngcore_samplers {
namespace {

// A uniform draw of exactly 0 is taken as the smallest positive draw before its logarithm, as
// the Box-Muller radius draw is, so that every logarithm is finite.
constexpr double kSmallestDraw = 0x1.0000000000001p-53;
inline double positive(double u) { return u == 0.0 ? kSmallestDraw : u; }

// The draws: genrand64_real1 values, and prngcore_exponential's deviate of one draw (shape 1),
// one at a time from the core or from 64-bit draws tempered ahead; the same values either way.
struct CoreDraws {
    uint64_t *mt;
    int *mti;
    double operator()() { return genrand64_real1(mt, mti); }
    double exponential() { return prngcore_exponential(mt, mti); }
};

inline double real1_of(uint64_t x) { return prngcore::detail::real1_of(x); }

// The same from 64-bit draws: tempered ahead (WordDraws), or a caller's (the `_from` functions).
template <class Words>
struct DrawsOfWords {
    Words &words;
    double operator()() { return real1_of(words()); }
    double exponential()
    {
        const uint64_t draw = words();
        double e;
        prngcore::table::bases::standard_exponential_of(&draw, &e, 1);
        return e;
    }
};
using WordDraws = DrawsOfWords<WordsAhead>;

struct CallerWords {
    uint64_t (*next)(void *context);
    void *context;
    uint64_t operator()() { return next(context); }
};
using CallerDraws = DrawsOfWords<CallerWords>;

// f(draws) over the caller's draws, in round-to-nearest.
template <class F>
double from_caller(uint64_t (*next)(void *), void *context, F f)
{
    prngcore::exact::RoundToNearest nearest;
    CallerWords words{next, context};
    CallerDraws draws{words};
    return f(draws);
}

// The candidate of normal x and uniform u: accepted (with d v in dv) or not.
inline bool accepted(const Shape &s, double x, double u, double &dv)
{
    const double t = 1.0 + s.c * x;
    if (!(t > 0.0))
        return false;
    const double v = t * t * t;
    dv = s.d * v;
    const double x2 = x * x;
    if (u < 1.0 - 0.0331 * (x2 * x2))
        return true;
    return prngcore_log(positive(u)) < 0.5 * x2 + s.d * (1.0 - v + prngcore_log(v));
}

inline double boosted(const Shape &s, double dv, double w)
{
    return dv * prngcore_exp(prngcore_log(positive(w)) / s.a);
}

// Shapes that take no draws: NaN, +inf and 0 give themselves.
inline bool drawless(double a) { return !(a > 0.0) || a == __builtin_inf(); }

// One standard gamma deviate of shape s from the draws next() (genrand64_real1 values), in
// scalar code; `normal`, when not null, gets the sine normal of the accepted candidate.
template <class Draws>
double gamma_candidates(const Shape &s, Draws &next, double *normal)
{
    for (;;) {
        double x = next(), y = next();
        const double u = next();
        const double w = s.draws == 4 ? next() : 1.0;
        plain::box_muller_1(&x, &y);
        double dv;
        if (accepted(s, x, u, dv)) {
            if (normal != nullptr)
                *normal = y;
            return s.boost ? boosted(s, dv, w) : dv;
        }
    }
}

// Shape 1 is the standard exponential (one draw), but where a normal is wanted beside it.
template <class Draws>
double gamma_one(double a, Draws &next, double *normal)
{
    if (drawless(a))
        return a;
    if (a == 1.0 && normal == nullptr)
        return next.exponential();
    return gamma_candidates(shape_of(a), next, normal);
}

// The shapes of a pair's two gammas (beta's X and Y, f's chi-squares): shape 1 takes Marsaglia and
// Tsang's candidates like any other, and where one shape is below 1 and the other not, the
// candidates of both take 4 draws (the unboosted one's fourth unused), so that all the pair's
// candidates are alike and a fill lays them out before any decision.
void pair_shapes(double a, double b, Shape sh[2])
{
    sh[0] = shape_of(a);
    sh[1] = shape_of(b);
    sh[0].draws = sh[1].draws = std::max(sh[0].draws, sh[1].draws);
}

template <class Draws>
double pair_gamma(const Shape &s, Draws &next)
{
    return drawless(s.a) ? s.a : gamma_candidates(s, next, nullptr);
}

// Johnk's candidate of logs lx = lu / a, ly = lv / b and their exponentials ex, ey: accepted
// (value in v) or not.  Where both quotients overflow to -inf (shapes near the subnormals), the
// logs' difference ly - lx = (lv / b' - lu / a') / s, with s = max(a, b), a' = a / s and
// b' = b / s, gives v = 1 / (1 + e^(ly - lx)): 0 or 1 but where that difference is finite.
inline bool johnk_decides(double lx, double ly, double ex, double ey, double &v, double lu,
                          double lv, double a, double b)
{
    const double sum = ex + ey;
    if (!(sum <= 1.0))
        return false;
    if (ex >= 0x1p-1022 && ey >= 0x1p-1022) {
        v = ex / sum;
        return true;
    }
    const double top = std::max(lx, ly);
    if (top == -__builtin_inf()) {
        const double s = std::max(a, b);
        const double d = (lv / (b / s) - lu / (a / s)) / s;
        v = d == 0.0 ? 0.5 : 1.0 / (1.0 + prngcore_exp(d));
        return true;
    }
    const double fx = prngcore_exp(lx - top), fy = prngcore_exp(ly - top);
    v = fx / (fx + fy);
    return true;
}

// n deviates of shape a into x (and normals, as above): gamma_one's values n times over.
void gamma_fill(int level, uint64_t *mt, int *mti, double a, double *x, double *normals, long n)
{
    if (n <= 0)
        return;
    if (drawless(a)) {
        std::fill(x, x + n, a);
        return;
    }
    if (a == 1.0 && normals == nullptr) {
        prngcore_exponential_fill_at(level, mt, mti, x, n);
        return;
    }
    const Shape s = shape_of(a);
    gamma_series(level, mt, mti, &s, 1, x, normals, n);
}

// The pairs (gamma(a), gamma(b)) of n values interleaved into g[0, 2n), pair_gamma's values,
// where neither shape is drawless: true, or false having drawn nothing.
bool gamma_pairs(int level, uint64_t *mt, int *mti, double a, double b, double *g, long n)
{
    if (drawless(a) || drawless(b))
        return false;
    Shape sh[2];
    pair_shapes(a, b, sh);
    gamma_series(level, mt, mti, sh, 2, g, nullptr, 2 * n);
    return true;
}

// Johnk's candidates in blocks: the logs and exponentials of a block of draws in vector
// kernels, the decisions then read off in order (beta_one's values, draws and state).
template <class Scalar>
void johnk_fill(int level, uint64_t *mt, int *mti, double a, double b, double *x, long n,
                Scalar scalar)
{
    WordsAhead ahead(mt, mti, 3 * n + 16);
    WordDraws next{ahead};
    double lg[kStateWords], l[kStateWords], e[kStateWords];
    long i = 0;
    while (i < n) {
        const uint64_t *u;
        const int ready = ahead.ahead(u);
        const long left = n - i;
        const int m = static_cast<int>(std::min<long>(ready / 2, 2 * left + 4));
        if (m == 0) {
            x[i++] = scalar(next);
            continue;
        }
        for (int j = 0; j < 2 * m; ++j)
            lg[j] = positive(real1_of(u[j]));
        prngcore_log_n_at(level, lg, lg, 2 * m);
        for (int j = 0; j < m; ++j) {
            l[2 * j] = lg[2 * j] / a;
            l[2 * j + 1] = lg[2 * j + 1] / b;
        }
        prngcore_exp_n_at(level, l, e, 2 * m);
        // The verdicts without a branch a candidate where both powers are normal (johnk_decides'
        // value e^lx / (e^lx + e^ly)); johnk_decides itself otherwise.
        int j = 0;
        for (; j < m && i < n; ++j) {
            const double ex = e[2 * j], ey = e[2 * j + 1], sum = ex + ey;
            double v = ex / sum;
            if (!(ex >= 0x1p-1022 && ey >= 0x1p-1022)) [[unlikely]]
                johnk_decides(l[2 * j], l[2 * j + 1], ex, ey, v, lg[2 * j], lg[2 * j + 1], a, b);
            x[i] = v;
            i += sum <= 1.0 ? 1 : 0;
        }
        ahead.skip(2 * (i < n ? m : j));
    }
}

// Student's t from the gamma of shape df / 2 and the sine normal y of its accepted candidate:
// y / sqrt((2 g) / df).
inline double t_of(double df, double g, double y) { return y / __builtin_sqrt((2.0 * g) / df); }

template <class Draws>
double standard_t_one(double df, Draws &next)
{
    const double a = df / 2.0;
    if (drawless(a))
        return df != df ? df : __builtin_nan("");  // df = +inf: inf / inf, as NumPy's NaN
    double y;
    const double g = gamma_candidates(shape_of(a), next, &y);
    return t_of(df, g, y);
}

template <class Draws>
double beta_one(double a, double b, Draws &next)
{
    if (a != a || b != b)
        return a + b;
    if (a == 1.0 || b == 1.0)
        return beta_power(a, b, next.exponential());
    if (a <= 1.0 && b <= 1.0) {
        // Johnk: candidates of two draws U, V; lx = log(U) / a, ly = log(V) / b; accepted when
        // e^lx + e^ly <= 1, the value e^lx / (e^lx + e^ly), from the logs' difference where
        // either power is below the normal doubles.
        for (;;) {
            const double lu = prngcore_log(positive(next()));
            const double lv = prngcore_log(positive(next()));
            const double lx = lu / a, ly = lv / b;
            double v;
            if (johnk_decides(lx, ly, prngcore_exp(lx), prngcore_exp(ly), v, lu, lv, a, b))
                return v;
        }
    }
    if (cheng_serves(a, b)) {
        const ChengShapes k = cheng_shapes(a, b);
        return cheng_one(k, 0.0, next);
    }
    if (cheng_boost_serves(a, b)) {
        const ChengBoost c = cheng_boost_shapes(a, b);
        return cheng_boost_one(c, 0.0, next);
    }
    Shape sh[2];
    pair_shapes(a, b, sh);
    const double gx = pair_gamma(sh[0], next);
    const double gy = pair_gamma(sh[1], next);
    return gx / (gx + gy);
}

template <class Draws>
double f_one(double dfnum, double dfden, Draws &next)
{
    if (dfnum != dfnum || dfden != dfden)
        return dfnum + dfden;
    if (dfnum == 2.0 || dfden == 2.0)
        return f_power(dfnum, dfden, next.exponential());
    // X / Y of the chi-squares' gammas by BB (or its boost), times dfden / dfnum.
    const double ga = dfnum / 2.0, gb = dfden / 2.0;
    if (cheng_serves(ga, gb))
        return cheng_one(cheng_shapes(ga, gb), dfden / dfnum, next);
    if (cheng_boost_serves(ga, gb))
        return cheng_boost_one(cheng_boost_shapes(ga, gb), dfden / dfnum, next);
    Shape sh[2];
    pair_shapes(dfnum / 2.0, dfden / 2.0, sh);
    const double x = 2.0 * pair_gamma(sh[0], next);
    const double y = 2.0 * pair_gamma(sh[1], next);
    return (x / dfnum) / (y / dfden);
}

// n values of one(next) from draws tempered ahead, `per_value` draws expected each.
template <class One>
void fill_each(uint64_t *mt, int *mti, double *x, long n, long per_value, One one)
{
    if (n <= 0)
        return;
    WordsAhead ahead(mt, mti, n * per_value + 16);
    WordDraws next{ahead};
    for (long i = 0; i < n; ++i)
        x[i] = one(next);
}

}  // namespace
}  // namespace prngcore_samplers

using namespace prngcore_samplers;

extern "C" {

double prngcore_standard_gamma(uint64_t *mt, int *mti, double shape)
{
    prngcore::exact::RoundToNearest nearest;
    CoreDraws next{mt, mti};
    return gamma_one(shape, next, nullptr);
}

void prngcore_standard_gamma_fill_at(int level, uint64_t *mt, int *mti, double shape, double *x,
                                     long n)
{
    prngcore::exact::RoundToNearest nearest;
    gamma_fill(prngcore_supported_level(level), mt, mti, shape, x, nullptr, n);
}

void prngcore_standard_gamma_fill(uint64_t *mt, int *mti, double shape, double *x, long n)
{
    prngcore_standard_gamma_fill_at(prngcore::detail::kBestLevel, mt, mti, shape, x, n);
}

double prngcore_gamma(uint64_t *mt, int *mti, double shape, double scale)
{
    prngcore::exact::RoundToNearest nearest;
    CoreDraws next{mt, mti};
    return same_nan(scale * gamma_one(shape, next, nullptr));
}

void prngcore_gamma_fill_at(int level, uint64_t *mt, int *mti, double shape, double scale,
                            double *x, long n)
{
    prngcore::exact::RoundToNearest nearest;
    gamma_fill(prngcore_supported_level(level), mt, mti, shape, x, nullptr, n);
    for (long i = 0; i < n; ++i)
        x[i] = same_nan(scale * x[i]);
}

void prngcore_gamma_fill(uint64_t *mt, int *mti, double shape, double scale, double *x, long n)
{
    prngcore_gamma_fill_at(prngcore::detail::kBestLevel, mt, mti, shape, scale, x, n);
}

double prngcore_chisquare(uint64_t *mt, int *mti, double df)
{
    prngcore::exact::RoundToNearest nearest;
    CoreDraws next{mt, mti};
    return 2.0 * gamma_one(df / 2.0, next, nullptr);
}

void prngcore_chisquare_fill_at(int level, uint64_t *mt, int *mti, double df, double *x, long n)
{
    prngcore::exact::RoundToNearest nearest;
    gamma_fill(prngcore_supported_level(level), mt, mti, df / 2.0, x, nullptr, n);
    for (long i = 0; i < n; ++i)
        x[i] = 2.0 * x[i];
}

void prngcore_chisquare_fill(uint64_t *mt, int *mti, double df, double *x, long n)
{
    prngcore_chisquare_fill_at(prngcore::detail::kBestLevel, mt, mti, df, x, n);
}

double prngcore_standard_t(uint64_t *mt, int *mti, double df)
{
    prngcore::exact::RoundToNearest nearest;
    CoreDraws next{mt, mti};
    return standard_t_one(df, next);
}

void prngcore_standard_t_fill_at(int level, uint64_t *mt, int *mti, double df, double *x, long n)
{
    prngcore::exact::RoundToNearest nearest;
    const double a = df / 2.0;
    if (drawless(a)) {
        std::fill(x, x + std::max(n, 0L), df != df ? df : __builtin_nan(""));
        return;
    }
    constexpr long kChunk = 512;
    double y[kChunk];
    for (long done = 0; done < n;) {
        const long m = std::min(kChunk, n - done);
        gamma_fill(prngcore_supported_level(level), mt, mti, a, x + done, y, m);
        for (long i = 0; i < m; ++i)
            x[done + i] = t_of(df, x[done + i], y[i]);
        done += m;
    }
}

void prngcore_standard_t_fill(uint64_t *mt, int *mti, double df, double *x, long n)
{
    prngcore_standard_t_fill_at(prngcore::detail::kBestLevel, mt, mti, df, x, n);
}

double prngcore_beta(uint64_t *mt, int *mti, double a, double b)
{
    prngcore::exact::RoundToNearest nearest;
    CoreDraws next{mt, mti};
    return same_nan(beta_one(a, b, next));
}

double prngcore_f(uint64_t *mt, int *mti, double dfnum, double dfden)
{
    prngcore::exact::RoundToNearest nearest;
    CoreDraws next{mt, mti};
    return same_nan(f_one(dfnum, dfden, next));
}

}  // extern "C"

namespace {

void beta_fill_at(int level, uint64_t *mt, int *mti, double a, double b, double *x, long n)
{
    level = prngcore_supported_level(level);
    auto one = [&](WordDraws &next) { return beta_one(a, b, next); };
    if ((a == 1.0 || b == 1.0) && a == a && b == b) {
        beta_power_fill(level, mt, mti, a, b, x, n);
        return;
    }
    if (a <= 1.0 && b <= 1.0) {
        johnk_fill(level, mt, mti, a, b, x, n, one);
        return;
    }
    if (cheng_serves(a, b)) {
        cheng_fill(level, mt, mti, cheng_shapes(a, b), 0.0, x, n);
        return;
    }
    if (cheng_boost_serves(a, b)) {
        cheng_boost_fill(level, mt, mti, cheng_boost_shapes(a, b), 0.0, x, n);
        return;
    }
    constexpr long kChunk = 256;
    double g[2 * kChunk];
    for (long done = 0; done < n;) {
        const long m = std::min(kChunk, n - done);
        if (!gamma_pairs(level, mt, mti, a, b, g, m)) {
            fill_each(mt, mti, x, n, 10, one);
            return;
        }
        for (long i = 0; i < m; ++i)
            x[done + i] = g[2 * i] / (g[2 * i] + g[2 * i + 1]);
        done += m;
    }
}

}  // namespace

extern "C" {

// A NaN value is +qNaN on every processor (0 * inf and inf - inf give processors' own).
void prngcore_beta_fill_at(int level, uint64_t *mt, int *mti, double a, double b, double *x, long n)
{
    prngcore::exact::RoundToNearest nearest;
    if (n <= 0)
        return;
    beta_fill_at(level, mt, mti, a, b, x, n);
    for (long i = 0; i < n; ++i)
        x[i] = same_nan(x[i]);
}

void prngcore_beta_fill(uint64_t *mt, int *mti, double a, double b, double *x, long n)
{
    prngcore_beta_fill_at(prngcore::detail::kBestLevel, mt, mti, a, b, x, n);
}

}  // extern "C"

namespace {

void f_fill_at(int level, uint64_t *mt, int *mti, double dfnum, double dfden, double *x, long n)
{
    level = prngcore_supported_level(level);
    if ((dfnum == 2.0 || dfden == 2.0) && dfnum == dfnum && dfden == dfden) {
        f_power_fill(level, mt, mti, dfnum, dfden, x, n);
        return;
    }
    const double ga = dfnum / 2.0, gb = dfden / 2.0;
    if (cheng_serves(ga, gb)) {
        cheng_fill(level, mt, mti, cheng_shapes(ga, gb), dfden / dfnum, x, n);
        return;
    }
    if (cheng_boost_serves(ga, gb)) {
        cheng_boost_fill(level, mt, mti, cheng_boost_shapes(ga, gb), dfden / dfnum, x, n);
        return;
    }
    constexpr long kChunk = 256;
    double g[2 * kChunk];
    for (long done = 0; done < n;) {
        const long m = std::min(kChunk, n - done);
        if (dfnum != dfnum || dfden != dfden || !gamma_pairs(level, mt, mti, dfnum / 2.0, dfden / 2.0, g, m)) {
            fill_each(mt, mti, x, n, 8, [&](WordDraws &next) { return f_one(dfnum, dfden, next); });
            return;
        }
        for (long i = 0; i < m; ++i)
            x[done + i] = ((2.0 * g[2 * i]) / dfnum) / ((2.0 * g[2 * i + 1]) / dfden);
        done += m;
    }
}

}  // namespace

extern "C" {

void prngcore_f_fill_at(int level, uint64_t *mt, int *mti, double dfnum, double dfden, double *x,
                        long n)
{
    prngcore::exact::RoundToNearest nearest;
    if (n <= 0)
        return;
    f_fill_at(level, mt, mti, dfnum, dfden, x, n);
    for (long i = 0; i < n; ++i)
        x[i] = same_nan(x[i]);
}

void prngcore_f_fill(uint64_t *mt, int *mti, double dfnum, double dfden, double *x, long n)
{
    prngcore_f_fill_at(prngcore::detail::kBestLevel, mt, mti, dfnum, dfden, x, n);
}

// The single values from a caller's draws: the same templates over CallerDraws.
double prngcore_standard_gamma_from(double shape, uint64_t (*next)(void *), void *context)
{
    return from_caller(next, context,
                       [&](CallerDraws &draws) { return gamma_one(shape, draws, nullptr); });
}

double prngcore_gamma_from(double shape, double scale, uint64_t (*next)(void *), void *context)
{
    return from_caller(next, context, [&](CallerDraws &draws) {
        return same_nan(scale * gamma_one(shape, draws, nullptr));
    });
}

double prngcore_chisquare_from(double df, uint64_t (*next)(void *), void *context)
{
    return from_caller(next, context, [&](CallerDraws &draws) {
        return 2.0 * gamma_one(df / 2.0, draws, nullptr);
    });
}

double prngcore_standard_t_from(double df, uint64_t (*next)(void *), void *context)
{
    return from_caller(next, context,
                       [&](CallerDraws &draws) { return standard_t_one(df, draws); });
}

double prngcore_beta_from(double a, double b, uint64_t (*next)(void *), void *context)
{
    return from_caller(next, context,
                       [&](CallerDraws &draws) { return same_nan(beta_one(a, b, draws)); });
}

double prngcore_f_from(double dfnum, double dfden, uint64_t (*next)(void *), void *context)
{
    return from_caller(next, context,
                       [&](CallerDraws &draws) { return same_nan(f_one(dfnum, dfden, draws)); });
}

}  // extern "C"
