// sin, cos and tan beyond one period through the C API: the published hardest-to-round arguments
// beyond 2 pi and the argument reduction's worst cases on every level and in every rounding mode,
// and random arguments over the whole finite range, against MPFR; and the long reduction's proved
// bound against MPFR's reduction.  PRNGCORE_EXACT_MATH_LONG=<count> sets the random arguments
// per function (the regular run takes 2^17).
#include <exactmath/internal/trig_reduce.h>

#include <prngcore/exact_math.h>
#include <prngcore/prngcore.h>

#include "exact_math_cases.h"
#include "level_list.h"
#include "mpfr_oracle.h"
#include "same_bits.h"

#include <gtest/gtest.h>
#include <mpfr.h>

#include <cfenv>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

namespace {

struct Trig {
    const char *name;
    double (*oracle)(double);
    double (*one)(double);
    void (*array_at)(int level, const double *x, double *y, long n);
};

void sin_at(int level, const double *x, double *y, long n)
{
    std::vector<double> c(static_cast<size_t>(n));
    prngcore_sincos_n_at(level, x, y, c.data(), n);
}

void cos_at(int level, const double *x, double *y, long n)
{
    std::vector<double> s(static_cast<size_t>(n));
    prngcore_sincos_n_at(level, x, s.data(), y, n);
}

const Trig kSin = {"sin", mpfr_oracle::sin, prngcore_sin, sin_at};
const Trig kCos = {"cos", mpfr_oracle::cos, prngcore_cos, cos_at};
const Trig kTan = {"tan", mpfr_oracle::tan, prngcore_tan, prngcore_tan_n_at};

struct Mode {
    int mode;
    const char *name;
};

const Mode kModes[] = {{FE_TONEAREST, "to nearest"},
                       {FE_UPWARD, "upward"},
                       {FE_DOWNWARD, "downward"},
                       {FE_TOWARDZERO, "toward zero"}};

// xs and their negatives on every level, one value and sincos at a time too, in each mode given;
// failures name the first few.
void expect_correct(const Trig &f, std::vector<double> xs, const std::vector<Mode> &modes)
{
    const size_t half = xs.size();
    for (size_t i = 0; i < half; ++i)
        xs.push_back(-xs[i]);
    const long n = static_cast<long>(xs.size());
    std::vector<double> want(xs.size());
    for (long i = 0; i < n; ++i)
        want[i] = f.oracle(xs[i]);
    for (const Mode &m : modes) {
        ASSERT_EQ(std::fesetround(m.mode), 0);
        long wrong = 0;
        int shown = 0;
        auto check = [&](const char *form, long i, double got) {
            if (same(got, want[i]))
                return;
            ++wrong;
            if (shown++ < 5)
                ADD_FAILURE() << m.name << ", " << form << " " << f.name << "(" << std::hexfloat
                              << xs[i] << ") = " << got << ", not " << want[i];
        };
        for (const Level &level : all_levels()) {
            if (!prngcore_level_supported(level.level))
                continue;
            std::vector<double> y(xs.size());
            f.array_at(level.level, xs.data(), y.data(), n);
            for (long i = 0; i < n; ++i)
                check(level.name, i, y[i]);
        }
        for (long i = 0; i < n; ++i) {
            check("one-value", i, f.one(xs[i]));
            double s, c;
            prngcore_sincos(xs[i], &s, &c);
            if (f.one == prngcore_sin)
                check("sincos", i, s);
            if (f.one == prngcore_cos)
                check("sincos", i, c);
        }
        EXPECT_EQ(std::fegetround(), m.mode);
        std::fesetround(FE_TONEAREST);
        EXPECT_EQ(wrong, 0) << m.name << ", " << f.name << " of " << n;
    }
}

std::vector<double> list(const char *name)
{
    const std::vector<double> xs = exact_math_cases::read_arguments(
        std::string(PRNGCORE_HARD_TO_ROUND_DIR) + "/" + name + ".txt");
    EXPECT_GT(xs.size(), 2000u) << name;
    return xs;
}

const std::vector<Mode> kEveryMode(std::begin(kModes), std::end(kModes));

struct ListCase {
    const Trig *f;
    const char *list;
};

class WideLists : public testing::TestWithParam<ListCase> {};

// Lefevre and Muller's worst cases beyond one period (data/hard-to-round/README.md): each within
// 2^-40 ulp of a rounding boundary, so the rounding test must send it to the accurate path or
// decide it rightly; and the binades' arguments closest to multiples of pi/2, pi and 2 pi, where
// a reduction short of bits would show.
TEST_P(WideLists, EveryLevelAndRoundingMode)
{
    expect_correct(*GetParam().f, list(GetParam().list), kEveryMode);
}

INSTANTIATE_TEST_SUITE_P(
    Lists, WideLists,
    testing::Values(ListCase{&kSin, "sin_wide"}, ListCase{&kCos, "cos_wide"},
                    ListCase{&kTan, "tan_wide"}, ListCase{&kSin, "trig_reduction"},
                    ListCase{&kCos, "trig_reduction"}, ListCase{&kTan, "trig_reduction"}),
    [](const testing::TestParamInfo<ListCase> &info) {
        return std::string(info.param.f->name) + "_" + info.param.list;
    });

long random_count()
{
    const char *text = std::getenv("PRNGCORE_EXACT_MATH_LONG");
    return text != nullptr ? std::atol(text) : 1 << 17;
}

// |x| with a uniform exponent over every finite binade from 2^-30 and a uniform mantissa: both
// reductions and their boundary at 2^14; and uniform on (2 pi, 2^14].
std::vector<double> random_wide(uint64_t seed)
{
    std::mt19937_64 g(seed);
    std::vector<double> xs(static_cast<size_t>(random_count()));
    for (size_t i = 0; i < xs.size(); ++i) {
        const uint64_t mantissa = g() >> 12;
        if (i % 2 == 0) {
            const uint64_t field = 1023 - 30 + g() % (2047 - 1023 + 30);
            xs[i] = exact_math_cases::from_bits((field << 52) | mantissa);
        } else {
            xs[i] = 6.283185307179586 + (0x1p14 - 6.283185307179586) *
                                            (static_cast<double>(g() >> 11) * 0x1p-53);
        }
    }
    return xs;
}

TEST(TrigWide, RandomArgumentsOverTheWholeRange)
{
    const Trig *fs[] = {&kSin, &kCos, &kTan};
    for (int i = 0; i < 3; ++i)
        expect_correct(*fs[i], random_wide(20270104 + i), {kModes[0]});
}

// The long reduction against MPFR's: k mod 256 and r = |x| - k pi/128 within its proved bound,
// 2^-102 |r| + kLongReductionError / 2, on the reduction's worst cases and random arguments.
TEST(TrigWide, LongReductionWithinItsBound)
{
    std::vector<double> xs;
    for (double x : list("trig_reduction"))
        if (x > prngcore::exact::kShortReductionLimit)
            xs.push_back(x);
    for (double x : list("sin_wide"))
        if (x > prngcore::exact::kShortReductionLimit)
            xs.push_back(x);
    for (double x : random_wide(77))
        if (x > prngcore::exact::kShortReductionLimit)
            xs.push_back(x);
    xs.push_back(std::ldexp(6381956970095103.0, 797));
    xs.push_back(0x1.fffffffffffffp1023);
    xs.push_back(std::nextafter(0x1p14, 1.0e9));
    mpfr_t step, v, k, r, bound;
    mpfr_inits2(2400, step, v, k, r, bound, static_cast<mpfr_ptr>(nullptr));
    mpfr_const_pi(step, MPFR_RNDN);
    mpfr_div_ui(step, step, 128, MPFR_RNDN);
    long wrong = 0;
    for (double x : xs) {
        double rh, rl;
        const int got_k = prngcore::exact::reduce_long(x, rh, rl);
        mpfr_set_d(v, x, MPFR_RNDN);
        mpfr_div(k, v, step, MPFR_RNDN);
        mpfr_rint(k, k, MPFR_RNDN);
        mpfr_fms(r, k, step, v, MPFR_RNDN);  // k step - x
        mpfr_neg(r, r, MPFR_RNDN);
        mpfr_fmod_ui(k, k, 256, MPFR_RNDN);
        long want_k = mpfr_get_si(k, MPFR_RNDN);
        want_k = (want_k % 256 + 256) % 256;
        if (got_k < 0) {
            ++wrong;
            ADD_FAILURE() << "no reduction of " << std::hexfloat << x;
            continue;
        }
        // |rh + rl - r| against 2^-102 |r| + the absolute part.
        mpfr_set_d(v, rh, MPFR_RNDN);
        mpfr_add_d(v, v, rl, MPFR_RNDN);
        mpfr_abs(bound, r, MPFR_RNDN);
        mpfr_mul_2si(bound, bound, -102, MPFR_RNDN);
        mpfr_add_d(bound, bound, prngcore::exact::kLongReductionError / 2, MPFR_RNDN);
        mpfr_sub(v, v, r, MPFR_RNDN);
        mpfr_abs(v, v, MPFR_RNDN);
        if (got_k != want_k || mpfr_cmp(v, bound) > 0 || std::fabs(rl) > 0x1p-52 * std::fabs(rh)) {
            if (wrong++ < 5)
                ADD_FAILURE() << std::hexfloat << x << ": k " << got_k << ", not " << want_k
                              << ", r " << rh << " + " << rl << ", error "
                              << mpfr_get_d(v, MPFR_RNDN);
        }
    }
    mpfr_clears(step, v, k, r, bound, static_cast<mpfr_ptr>(nullptr));
    EXPECT_EQ(wrong, 0) << "of " << xs.size();
}

}  // namespace
