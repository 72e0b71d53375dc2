// The binomial deviates' algorithm over any source of 64-bit draws (inversion below n min(p, 1-p)
// of 30, Hormann's BTRD from 30 up), and its setup, for rows/binomial.cpp and multinomial.cpp.
// Run under a Guard (round to nearest); values from IEEE operations and exact_math alone.
#ifndef PRNGCORE_SAMPLERS_INTERNAL_BINOMIAL_H
#define PRNGCORE_SAMPLERS_INTERNAL_BINOMIAL_H

#include "../binomial_kernels.h"

#include <prngcore/exact_math.h>
#include <prngcore/prngcore.h>

#include <cstdint>
#include <cstdlib>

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
inline constexpr double kInversionBelow = 30.0;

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
    double m = 0, npq = 0, b = 0, a = 0, c = 0, alpha = 0, vr = 0, urvr = 0, inv_vr = 0, a2 = 0;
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
    s.inv_vr = 1.0 / s.vr;
    s.a2 = 2.0 * s.a;
    s.fc_m = stirling_tail(s.m);
    s.fc_nm = stirling_tail(n - s.m);
    return s;
}

// Inversion: the least k with u < C_k, C_k = f_0 + ... + f_k summed in order (nondecreasing),
// over k <= n with f_k > 0; one draw u, and another from the start should u reach the last C_k
// (the rounded probabilities run out, about 2^-50 of the time).
template <class Next>
double inversion(const Setup &s, Next &next)
{
    for (;;) {
        const double u = unit(next());
        double c = 0.0, f = s.f0, k = 0.0;
        for (;;) {
            c += f;
            if (u < c)
                return k;
            k += 1.0;
            if (k > s.n)
                break;
            f = f * (s.r * ((s.n + 1.0 - k) / k));
            if (f == 0.0)
                break;
        }
    }
}

// The same values for a fill: the C_k of inversion in a table, searched from a guide entry
// guide[i] = the least k with C_k > i / kGuide (so every C_j below it is <= u for u in
// [i / kGuide, (i + 1) / kGuide)).  For n q < 30 the C_k stop (f_k = 0) well before kMost
// (a Poisson law of mean 30 underflows before k = 440); should they not, the search goes on
// as inversion's loop.
struct InversionTable {
    static constexpr int kMost = 640, kGuide = 256;
    double c[kMost];
    int last = 0;       // the last k of the table
    bool cut = false;   // the C_k go on past the table: f = f_last there
    double f_last = 0;
    short guide[kGuide];

    explicit InversionTable(const Setup &s)
    {
        double cs = 0.0, f = s.f0, k = 0.0;
        for (int j = 0;; ++j) {
            cs += f;
            c[j] = cs;
            last = j;
            k += 1.0;
            if (k > s.n)
                break;
            f = f * (s.r * ((s.n + 1.0 - k) / k));
            if (f == 0.0)
                break;
            if (j + 1 == kMost) {
                cut = true;
                f_last = f;
                break;
            }
        }
        int k_at = 0;
        for (int i = 0; i < kGuide; ++i) {
            const double at = static_cast<double>(i) / kGuide;
            while (k_at <= last && c[k_at] <= at)
                ++k_at;
            guide[i] = static_cast<short>(k_at);
        }
    }

    template <class Next>
    double deviate(const Setup &s, Next &next) const
    {
        for (;;) {
            const double u = unit(next());
            int j = guide[static_cast<int>(u * kGuide)];
            while (j <= last && c[j] <= u)
                ++j;
            if (j <= last)
                return j;
            if (!cut)
                continue;
            // inversion's loop from the table's end
            double cs = c[last], f = f_last, k = last + 1.0;
            for (;;) {
                cs += f;
                if (u < cs)
                    return k;
                k += 1.0;
                if (k > s.n)
                    break;
                f = f * (s.r * ((s.n + 1.0 - k) / k));
                if (f == 0.0)
                    break;
            }
        }
    }
};

// t_i = f(i) / f(i - 1) = r ((n + 1 - i) / i).
inline double step_ratio(const Setup &s, double i) { return s.r * ((s.n + 1.0 - i) / i); }

// BTRD's ratio near the mode, for |k - m| <= 15: from m up, R_k = t_(m+1) ... t_k in that
// order (f(k) / f(m)); below m, R_k = t_m t_(m-1) ... t_(k+1) (f(m) / f(k)).
inline double near_ratio(const Setup &s, double k)
{
    double f = 1.0;
    if (s.m < k) {
        for (double i = s.m + 1.0; i <= k; i += 1.0)
            f *= step_ratio(s, i);
    } else {
        for (double i = s.m; i > k; i -= 1.0)
            f *= step_ratio(s, i);
    }
    return f;
}

// near_ratio's 31 values for a fill, the same products.
struct NearTable {
    double ratio[31];
    explicit NearTable(const Setup &s)
    {
        ratio[15] = 1.0;
        for (int j = 1; j <= 15; ++j) {
            ratio[15 + j] = ratio[14 + j] * step_ratio(s, s.m + j);
            ratio[15 - j] = ratio[16 - j] * step_ratio(s, s.m - j + 1.0);
        }
    }
};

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

// exp(log_ratio(k)) for a fill, each computed once: k within `width` of the mode (a width that
// changes no value, only what is remembered), NaN until computed.  Without memory, none.
class FarMemo {
public:
    FarMemo(const Setup &s, long count)
    {
        const double w = 12.0 * __builtin_sqrt(s.npq) + 16.0;
        width_ = w < 65536.0 ? static_cast<long>(w) : 65536;
        width_ = width_ < 4 * count + 32 ? width_ : 4 * count + 32;
        memo_ = static_cast<double *>(std::malloc(sizeof(double) * (2 * width_ + 1)));
        if (memo_ != nullptr)
            for (long j = 0; j <= 2 * width_; ++j)
                memo_[j] = __builtin_nan("");
    }
    // The most k a call of exp_log_ratios takes.
    static constexpr int kChunk = 256;

    // out[i] = exp(log_ratio(s, k[i])) for i < len <= kChunk, k[i] in [0, n]: the logarithms and
    // exp over arrays (correctly rounded as the single calls, so the same values), the sums as
    // log_ratio's, in its order.  out may be k.
    static void exp_log_ratios(const Setup &s, const double *k, int len, double *out)
    {
        double a[kChunk], b[kChunk], c[kChunk];
        for (int i = 0; i < len; ++i) {
            const double d = k[i] - s.m, nk = s.n - k[i] + 1.0;
            a[i] = d / (s.m + 1.0);
            b[i] = d / nk;
            c[i] = nk * s.r / (k[i] + 1.0);
        }
        prngcore_log1p_n(a, a, len);
        prngcore_log1p_n(b, b, len);
        prngcore_log_n(c, c, len);
        for (int i = 0; i < len; ++i) {
            const double d = k[i] - s.m;
            a[i] = -(s.m + 0.5) * a[i] + (s.n - s.m + 0.5) * b[i] + d * c[i] +
                   ((s.fc_m + s.fc_nm) - (stirling_tail(k[i]) + stirling_tail(s.n - k[i])));
        }
        prngcore_exp_n(a, out, len);
    }

    // Remembers the whole k within `half` of the mode (and in [0, n]) at once.
    void prefill(const Setup &s, long half)
    {
        if (memo_ == nullptr)
            return;
        half = half < width_ ? half : width_;
        const double lo = -static_cast<double>(half) > -s.m ? -static_cast<double>(half) : -s.m;
        const double hi = static_cast<double>(half) < s.n - s.m ? static_cast<double>(half) : s.n - s.m;
        double k[kChunk], r[kChunk];
        int len = 0;
        for (double d = lo; d <= hi; d += 1.0) {
            const double kd = s.m + d;
            if (kd - s.m == d)  // else no whole double k there (n beyond 2^53)
                k[len++] = kd;
            if (len == kChunk || (len > 0 && d + 1.0 > hi)) {
                exp_log_ratios(s, k, len, r);
                for (int i = 0; i < len; ++i)
                    remember(s, k[i], r[i]);
                len = 0;
            }
        }
    }

    // Remembers r = exp(log_ratio(k)) where k is within the width.
    void remember(const Setup &s, double k, double r)
    {
        const double j = k - s.m;
        if (memo_ != nullptr && j >= -width_ && j <= width_)
            memo_[static_cast<long>(j) + width_] = r;
    }

    FarMemo(const FarMemo &) = delete;
    FarMemo &operator=(const FarMemo &) = delete;
    ~FarMemo() { std::free(memo_); }

    double ratio(const Setup &s, double k)
    {
        const double j = k - s.m;
        if (memo_ == nullptr || !(j >= -width_ && j <= width_))
            return prngcore_exp(log_ratio(s, k));
        double &e = memo_[static_cast<long>(j) + width_];
        if (e != e)
            e = prngcore_exp(log_ratio(s, k));
        return e;
    }

    // The remembered exp(log_ratio(k)), NaN when not (yet) remembered.
    double known(const Setup &s, double k) const
    {
        const double j = k - s.m;
        if (memo_ == nullptr || !(j >= -width_ && j <= width_))
            return __builtin_nan("");
        return memo_[static_cast<long>(j) + width_];
    }

private:
    long width_ = 0;
    double *memo_ = nullptr;
};

// BTRD, Hormann (1993), "The generation of binomial random variates", J. Statist. Comput.
// Simul. 46: one draw v; v <= urvr is the triangle's deviate at once; else a second draw, the
// transformed rejection's test against f(k) / f(m) (within 15 of the mode the products of its
// step 3.1, else exp of the logarithm from Stirling's series, in place of its squeeze and
// logarithmic test), from step 1 again when refused.
// BTRD's candidate from a first draw v not in the triangle (v > urvr) and the unit u2 of the
// second draw: k, and v scaled to be tested against f(k) / f(m).  False when k is outside [0, n].
inline bool candidate(const Setup &s, double v, double u2, double &k, double &vt)
{
    double u;
    if (v >= s.vr) {
        u = u2 - 0.5;
    } else {
        u = v * s.inv_vr - 0.93;
        u = (u < 0.0 ? -0.5 : 0.5) - u;
        v = u2 * s.vr;
    }
    const double us = 0.5 - __builtin_fabs(u);
    k = __builtin_floor((s.a2 / us + s.b) * u + s.c);
    if (!(k >= 0.0 && k <= s.n))
        return false;
    // v alpha / (a / us^2 + b), as one division
    const double us2 = us * us;
    vt = (v * s.alpha) * us2 / (s.a + s.b * us2);
    return true;
}

// The test within 15 of the mode (|k - m| <= 15): vt <= f(k) / f(m) from the products.
inline bool near_accepts(const Setup &s, double k, double vt, double ratio)
{
    return s.m < k ? vt <= ratio : vt * ratio <= 1.0;
}

// BTRD, Hormann (1993), "The generation of binomial random variates", J. Statist. Comput.
// Simul. 46: one draw v; v <= urvr is the triangle's deviate at once; else a second draw, the
// transformed rejection's test against f(k) / f(m) (within 15 of the mode the products of its
// step 3.1, else exp of the logarithm from Stirling's series, in place of its squeeze and
// logarithmic test), from step 1 again when refused.
template <class Next>
double btrd(const Setup &s, Next &next, const NearTable *near, FarMemo *far)
{
    for (;;) {
        const double v = unit(next());
        if (v <= s.urvr) {
            const double u = v * s.inv_vr - 0.43;
            return __builtin_floor((s.a2 / (0.5 - __builtin_fabs(u)) + s.b) * u + s.c);
        }
        double k, vt;
        if (!candidate(s, v, unit(next()), k, vt))
            continue;
        if (__builtin_fabs(k - s.m) <= 15.0) {
            const double ratio = near != nullptr ? near->ratio[static_cast<int>(k - s.m) + 15]
                                                 : near_ratio(s, k);
            if (near_accepts(s, k, vt, ratio))
                return k;
            continue;
        }
        // Beyond 15 of the mode: vt <= f(k) / f(m) = exp(log_ratio(k)), a fill's memo where given.
        if (vt <= (far != nullptr ? far->ratio(s, k) : prngcore_exp(log_ratio(s, k))))
            return k;
    }
}

// One deviate for the setup; a fill's tables where given.
template <class Next>
double deviate(const Setup &s, Next &next)
{
    if (s.fixed)
        return s.value;
    const double k = s.inversion ? inversion(s, next) : btrd(s, next, nullptr, nullptr);
    return s.flip ? s.n - k : k;
}

template <class Next>
double deviate(const Setup &s, Next &next, const InversionTable *inv, const NearTable *near,
               FarMemo *far)
{
    if (s.fixed)
        return s.value;
    const double k = s.inversion ? inv->deviate(s, next) : btrd(s, next, near, far);
    return s.flip ? s.n - k : k;
}

// BTRD for a fill: draws tempered ahead a block at a time (as Ahead: the counter moves on by the
// draws used), and for each draw j of the block, taken as a value's first draw, what btrd does
// from it, decided at the refill where the draws do not wait on each other: the triangle's
// deviate (one draw), or the candidate of draws j and j + 1 (the level's lanes) and its test by
// the near table, the far memo, or exp(log_ratio) over arrays where the memo lacks k (two draws,
// a value or a refusal).  From the block's last draw, not in the triangle, btrd runs itself.  So
// the values are btrd's, draw for draw.
class TriangleDraws {
public:
    TriangleDraws(int level, uint64_t *mt, int *mti, const Setup &s, long expected,
                  const NearTable &near, FarMemo &far)
        : mt_(mt), mti_(mti), s_(s), near_(near), far_(far), expected_(expected),
          kernels_(binomial_kernels_of(level)),
          constants_{s.inv_vr, s.vr, s.a, s.a2, s.b, s.c, s.alpha} {}
    TriangleDraws(const TriangleDraws &) = delete;
    TriangleDraws &operator=(const TriangleDraws &) = delete;
    ~TriangleDraws() { *mti_ += used_; }

    uint64_t operator()()
    {
        if (used_ == count_) [[unlikely]]
            refill();
        return words_[used_++];
    }

    // count values into x: at each draw, the value (when one) goes to x[out], then out moves on
    // by emit and the draws by step, without a branch on which of them it was.
    void fill(double *x, long count)
    {
        long out = 0;
        while (out < count) {
            if (used_ == count_) [[unlikely]]
                refill();
            const int step = step_[used_];
            if (step == 0) [[unlikely]] {
                const double k = btrd(s_, *this, &near_, &far_);
                x[out++] = s_.flip ? s_.n - k : k;
                continue;
            }
            x[out] = value_[used_];
            out += emit_[used_];
            used_ += step;
        }
    }

private:
    void refill()
    {
        *mti_ += used_;
        expected_ -= used_;
        const int want = expected_ > kWords ? kWords : expected_ > 16 ? static_cast<int>(expected_) : 16;
        count_ = genrand64_int64_ahead(mt_, mti_, words_, want);
        used_ = 0;
        for (int j = count_; j <= count_ + kBinomialPad; ++j)
            words_[j] = 0;  // read by the kernel, its results unused
        kernels_.candidates(constants_, words_, count_, v_, kt_, kc_, vt_);
        int pending = 0, others = 0;
        // The triangle's values for every draw, and the list of the others (no branch on each).
        for (int j = 0; j < count_; ++j) {
            step_[j] = 1;
            emit_[j] = 1;
            value_[j] = s_.flip ? s_.n - kt_[j] : kt_[j];
            other_j_[others] = j;
            others += v_[j] <= s_.urvr ? 0 : 1;
        }
        for (int i = 0; i < others; ++i) {
            const int j = other_j_[i];
            if (j + 1 == count_) {
                step_[j] = 0;  // btrd from here
                emit_[j] = 0;
                continue;
            }
            double k = kc_[j];
            const double vt = vt_[j];
            bool accept = false;
            if (!(k >= 0.0 && k <= s_.n)) {
                k = 0.0;
            } else if (__builtin_fabs(k - s_.m) <= 15.0) {
                accept = near_accepts(s_, k, vt, near_.ratio[static_cast<int>(k - s_.m) + 15]);
            } else {
                const double ratio = far_.known(s_, k);
                if (ratio == ratio) {
                    accept = vt <= ratio;
                } else {
                    pending_k_[pending] = k;  // decided below, over arrays
                    pending_j_[pending++] = j;
                }
            }
            step_[j] = 2;
            emit_[j] = accept ? 1 : 0;
            value_[j] = s_.flip ? s_.n - k : k;
        }
        // The far candidates the memo lacks: exp(log_ratio(k)) a chunk at a time, remembered.
        for (int i0 = 0; i0 < pending; i0 += FarMemo::kChunk) {
            const int len = pending - i0 < FarMemo::kChunk ? pending - i0 : FarMemo::kChunk;
            double r[FarMemo::kChunk];
            FarMemo::exp_log_ratios(s_, pending_k_ + i0, len, r);
            for (int i = 0; i < len; ++i) {
                far_.remember(s_, pending_k_[i0 + i], r[i]);
                emit_[pending_j_[i0 + i]] = vt_[pending_j_[i0 + i]] <= r[i] ? 1 : 0;
            }
        }
    }

    static constexpr int kWords = 312;
    uint64_t *mt_;
    int *mti_;
    const Setup &s_;
    const NearTable &near_;
    FarMemo &far_;
    long expected_;
    const BinomialKernels &kernels_;
    const BtrdConstants constants_;
    int used_ = 0, count_ = 0;
    uint64_t words_[kWords + kBinomialPad + 1];
    double value_[kWords], v_[kWords + kBinomialPad], kt_[kWords + kBinomialPad],
        kc_[kWords + kBinomialPad], vt_[kWords + kBinomialPad], pending_k_[kWords];
    int pending_j_[kWords], other_j_[kWords];
    unsigned char step_[kWords], emit_[kWords];
};

}  // namespace prngcore_samplers::binomial

#endif  // PRNGCORE_SAMPLERS_INTERNAL_BINOMIAL_H
