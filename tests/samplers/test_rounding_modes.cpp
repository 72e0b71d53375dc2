// The correctly rounded functions, the samplers and the C++ distributions under each of the
// caller's rounding modes: the same bits as in round-to-nearest, on every level, and the caller's
// mode left as it was.
#include <prngcore/distributions.hpp>
#include <prngcore/exact_math.h>
#include <prngcore/generator_distributions.hpp>
#include <prngcore/integers.hpp>
#include <prngcore/prngcore.h>
#include <prngcore/samplers.h>

#include "../shared/level_list.h"
#include "../shared/same_bits.h"
#include "../core/untemper.h"

#include <gtest/gtest.h>

#include <cfenv>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <random>
#include <tuple>
#include <vector>

namespace {

// Each test computes its values once in round-to-nearest, then repeats the computation through
// under() in each directed mode and compares bits. The first covers the elementary functions,
// scalar and array, the second the C samplers with their generator state, and the third the C++
// distributions. Every run seeds its own generator afresh, so a difference can come just from the
// mode or the level. The distribution table ends with rows whose last arithmetic runs unguarded
// and which must differ, to show that the comparison can see a mode at all.
struct Mode {
    int mode;
    const char *name;
};

// FE_TONEAREST is absent because it is the reference: the expected values are computed in it, and
// under() goes back to it after each run.
const Mode kModes[] = {{FE_UPWARD, "upward"}, {FE_DOWNWARD, "downward"}, {FE_TOWARDZERO, "toward zero"}};

// Arguments where the reductions' shortcuts went wrong under other modes (6.2882 gave a sine in
// another quadrant), the samplers' own ranges, and random bit patterns.
std::vector<double> arguments()
{
    // 700 and -745 lie near the ends of exp's range, the second with a subnormal result, while
    // 1e22 and 1e300 make the trigonometric reductions use many bits of pi.
    std::vector<double> x = {6.2882, 6.283185307179586, 3.141592653589793, 1e-300, 0.5, 1.0, 2.0,
                             700.0, -745.0, 1e22, 1e300, 0.1, 12.0, 40.0};
    std::mt19937_64 rng(2026);
    for (int i = 0; i < 2000; ++i) {
        // Raw patterns reach what a uniform draw would not: subnormals, huge magnitudes and, with
        // the sign bit set in about half of them, arguments outside log's domain.
        uint64_t bits = rng();
        double d;
        std::memcpy(&d, &bits, sizeof d);
        x.push_back(d);
        // The top 53 bits scaled to [0, 1) and then by 8, each step exact, so these lie in [0, 8)
        // and cover a little more than one full turn of 2 pi.
        x.push_back(static_cast<double>(rng() >> 11) * 0x1p-53 * 8.0);
    }
    return x;
}

// Runs f under `mode`, checking that the mode is the same afterwards.
template <class F>
void under(int mode, F f)
{
    // A fatal assertion needs a void function and returns from this one alone: if the mode cannot
    // be set, f is not run, and the caller goes on.
    ASSERT_EQ(std::fesetround(mode), 0);
    f();
    EXPECT_EQ(std::fegetround(), mode);
    // Restored after the check and before returning, so that the callers' comparisons, and the
    // next reference values, are computed in round-to-nearest again.
    std::fesetround(FE_TONEAREST);
}

TEST(RoundingModes, LeaveTheCorrectlyRoundedFunctionsAsTheyAre)
{
    const std::vector<double> x = arguments();
    const size_t n = x.size();
    // Slots 0 to 5 hold log, exp, tan, the sine and cosine of sincos, and cos on its own; the
    // "function" number in a failure message is this index.
    std::vector<double> want[6], got[6];
    // Stores the scalar functions' results and checks the array functions at `level` against them
    // on the spot. The array results are not kept: since they must equal the scalar ones in the
    // same mode, comparing the stored scalars with the reference covers both.
    auto compute = [&](std::vector<double> *out, int level) {
        // The assignment also sizes the vectors, which start empty, so it must come before the
        // indexed writes below.
        for (auto *v = out; v != out + 6; ++v)
            v->assign(n, 0.0);
        for (size_t i = 0; i < n; ++i) {
            out[0][i] = prngcore_log(x[i]);
            out[1][i] = prngcore_exp(x[i]);
            out[2][i] = prngcore_tan(x[i]);
            prngcore_sincos(x[i], &out[3][i], &out[4][i]);
            out[5][i] = prngcore_cos(x[i]);
            EXPECT_TRUE(same(prngcore_sin(x[i]), out[3][i])) << "sin at " << x[i];
        }
        std::vector<double> s(n), c(n), y(n);
        prngcore_log_n_at(level, x.data(), y.data(), static_cast<long>(n));
        for (size_t i = 0; i < n; ++i)
            EXPECT_TRUE(same(y[i], out[0][i])) << "log_n at " << x[i];
        prngcore_sincos_n_at(level, x.data(), s.data(), c.data(), static_cast<long>(n));
        for (size_t i = 0; i < n; ++i)
            EXPECT_TRUE(same(s[i], out[3][i]) && same(c[i], out[4][i])) << "sincos_n at " << x[i];
        prngcore_exp_n_at(level, x.data(), y.data(), static_cast<long>(n));
        for (size_t i = 0; i < n; ++i)
            EXPECT_TRUE(same(y[i], out[1][i])) << "exp_n at " << x[i];
        prngcore_tan_n_at(level, x.data(), y.data(), static_cast<long>(n));
        for (size_t i = 0; i < n; ++i)
            EXPECT_TRUE(same(y[i], out[2][i])) << "tan_n at " << x[i];
    };
    // Must run before any call of under(), in the default mode, as these are the values that every
    // mode and level is held to.
    compute(want, PRNGCORE_LEVEL_SCALAR);
    for (const Mode &m : kModes)
        for (const Level &l : all_levels()) {
            if (!prngcore_level_supported(l.level))
                continue;
            // The messages inside compute name just the function and the argument; the trace adds
            // which mode and level they failed in.
            SCOPED_TRACE(::testing::Message() << m.name << ", " << l.name);
            // The array checks inside compute run in the directed mode too, so they also catch a
            // scalar and an array version that round differently there.
            under(m.mode, [&] { compute(got, l.level); });
            for (int f = 0; f < 6; ++f)
                for (size_t i = 0; i < n; ++i)
                    EXPECT_TRUE(same(got[f][i], want[f][i])) << "function " << f << " at " << x[i];
        }
}

// x holds the fill's values. y holds the second normal of each pair for the normal sampler, and
// otherwise single calls made after the fill. words and counter are the state once all of that is
// drawn.
struct Drawn {
    std::vector<double> x, y;
    uint64_t words[PRNGCORE_STATE_WORDS];
    int counter;
};

// What the samplers draw from seed 77: normal pairs, Poisson deviates of one mean, or
// exponentials (the last with a first draw whose u is 1, and so whose value is +0).
enum class Sampler { normal, poisson, exponential };

struct SamplerCase {
    Sampler sampler;
    double mean;
    const char *name;
};

// The mean is read for the Poisson rows alone. 3.5 lies below 12, where the sampler switches to
// rejection, and 40 and 1e6 lie above, so both methods are run.
const SamplerCase kSamplers[] = {{Sampler::normal, 0.0, "normal"},
                                 {Sampler::poisson, 3.5, "poisson 3.5"},
                                 {Sampler::poisson, 40.0, "poisson 40"},
                                 {Sampler::poisson, 1e6, "poisson 1e6"},
                                 {Sampler::exponential, 0.0, "exponential"}};

Drawn draw(int level, const SamplerCase &s)
{
    Drawn d{std::vector<double>(3000), std::vector<double>(3000), {}, 0};
    init_genrand64(77, d.words, &d.counter);
    switch (s.sampler) {
    case Sampler::normal:
        prngcore_normal_pairs_at(level, d.words, &d.counter, d.x.data(), d.y.data(), 3000);
        break;
    case Sampler::poisson:
        // The single calls that follow go on from the state the fill leaves, so a fill that took a
        // wrong number of draws would shift them as well.
        prngcore_poisson_fill_at(level, d.words, &d.counter, s.mean, d.x.data(), 3000);
        for (double &v : d.y)
            v = prngcore_poisson(d.words, &d.counter, s.mean);
        // One more entry, the 3001st of y, checks the log-gamma function without a place of its
        // own in Drawn.
        d.y.push_back(prngcore_lngamma(s.mean + 0.5));
        break;
    case Sampler::exponential:
        // A fresh state has no words ready, so its first draw generates the whole block. Without
        // this discarded draw, the next one would generate the block and overwrite the word
        // planted below.
        genrand64_int64(d.words, &d.counter);
        // Back to the first word of the block, which is then replaced by the one whose tempered
        // output is all ones; the fill's first draw reads it.
        d.counter = 0;
        d.words[0] = untemper(~uint64_t{0});
        prngcore_exponential_fill_at(level, d.words, &d.counter, d.x.data(), 3000);
        for (double &v : d.y)
            v = prngcore_exponential(d.words, &d.counter);
        break;
    }
    return d;
}

TEST(RoundingModes, LeaveTheSamplersValuesAndStatesAsTheyAre)
{
    for (const SamplerCase &s : kSamplers) {
        const Drawn want = draw(PRNGCORE_LEVEL_SCALAR, s);
        for (const Mode &m : kModes)
            for (const Level &l : all_levels()) {
                if (!prngcore_level_supported(l.level))
                    continue;
                SCOPED_TRACE(::testing::Message() << m.name << ", " << l.name << ", " << s.name);
                // Starting from a copy gives got the right sizes even if under() returns before
                // running the lambda, so the loops below stay in range.
                Drawn got = want;
                under(m.mode, [&] { got = draw(l.level, s); });
                EXPECT_EQ(got.counter, want.counter);
                // The raw state is compared as well as the counter, since equal counters alone
                // could hide a whole block of extra draws.
                EXPECT_EQ(std::memcmp(got.words, want.words, sizeof got.words), 0);
                for (size_t i = 0; i < want.x.size(); ++i)
                    EXPECT_TRUE(same(got.x[i], want.x[i])) << i;
                for (size_t i = 0; i < want.y.size(); ++i)
                    EXPECT_TRUE(same(got.y[i], want.y[i])) << i;
            }
    }
}

// What a C++ distribution gives from seed 77, one value at a time, as long doubles (which hold
// every value exactly), with the engine's next draw after them.
using Values = std::vector<long double>;

// The distribution comes by value and the engine is made here, so two calls with the same
// arguments start alike, whatever the distribution keeps between values.
template <class Engine, class Distribution>
Values one_at_a_time(Distribution d)
{
    Engine g(77);
    Values v;
    for (int i = 0; i < 2001; ++i)
        v.push_back(static_cast<long double>(d(g)));
    // Shows whether the same number of draws was taken. The shift leaves at most 53 bits of a
    // 64-bit output, so the value is exact even where long double is no wider than double.
    v.push_back(static_cast<long double>(g() >> 11));
    return v;
}

// The arithmetic the guard keeps in round-to-nearest, called without it: these rows must differ
// under the other modes, or the rows above could not see a missing guard.
Values normal_without_the_guard()
{
    // z(g) itself must not change with the mode, as the plain "normal" row asserts; the product
    // and the sum outside it round as the caller's mode says.
    prngcore::mt64 g(77);
    prngcore::normal_distribution<double> z;
    Values v;
    for (int i = 0; i < 2001; ++i)
        v.push_back(2.0 + 3.0 * z(g));
    return v;
}

Values exponential_without_the_guard()
{
    // A quotient by 3 is seldom exact, so a directed mode changes the last bit of many of the 2001
    // values.
    prngcore::mt64 g(77);
    prngcore::exponential_distribution<double> e;
    Values v;
    for (int i = 0; i < 2001; ++i)
        v.push_back(e(g) / 3.0);
    return v;
}

Values uniform_without_the_guard()
{
    // The same map as uniform(-2, 3), whose width is 3 - (-2) = 5, but with its product and sum in
    // the caller's mode.
    prngcore::mt64 g(77);
    prngcore::random_distribution<double> u;
    Values v;
    for (int i = 0; i < 2001; ++i)
        v.push_back(-2.0 + 5.0 * u(g));
    return v;
}

// draw is a plain function pointer, so a row can be a named function or a lambda without captures.
// guarded says which outcome is expected: equal values if true, different ones if false.
struct DistributionCase {
    const char *name;
    Values (*draw)();
    bool guarded;
};

using prngcore::mt64;

// Rows differ in result type and in engine as well as in distribution: std::mt19937 yields 32 bits
// a call where mt64 yields 64. A new distribution needs a row here to be covered.
const DistributionCase kDistributions[] = {
    {"normal", [] { return one_at_a_time<mt64>(prngcore::normal_distribution<double>()); }, true},
    {"normal(2, 3)", [] { return one_at_a_time<mt64>(prngcore::normal_distribution<double>(2, 3)); },
     true},
    {"normal(0.1, 0.7) in float",
     [] { return one_at_a_time<mt64>(prngcore::normal_distribution<float>(0.1f, 0.7f)); }, true},
    {"normal in float",
     [] { return one_at_a_time<mt64>(prngcore::normal_distribution<float>()); }, true},
    {"normal(2, 3) in long double",
     [] { return one_at_a_time<mt64>(prngcore::normal_distribution<long double>(2, 3)); }, true},
    {"poisson(3.5)", [] { return one_at_a_time<mt64>(prngcore::poisson_distribution<int>(3.5)); },
     true},
    {"poisson(1e6)",
     [] { return one_at_a_time<mt64>(prngcore::poisson_distribution<long long>(1e6)); }, true},
    {"exponential",
     [] { return one_at_a_time<mt64>(prngcore::exponential_distribution<double>()); }, true},
    {"exponential(3)",
     [] { return one_at_a_time<mt64>(prngcore::exponential_distribution<double>(3)); }, true},
    {"exponential(3) in float",
     [] { return one_at_a_time<mt64>(prngcore::exponential_distribution<float>(3)); }, true},
    {"exponential in float",
     [] { return one_at_a_time<mt64>(prngcore::exponential_distribution<float>()); }, true},
    {"exponential(0.1) in long double on std::mt19937_64",
     [] {
         return one_at_a_time<std::mt19937_64>(
             prngcore::exponential_distribution<long double>(0.1L));
     },
     true},
    {"uniform_int(-10, 10^12)",
     [] { return one_at_a_time<mt64>(prngcore::uniform_int<int64_t>(-10, 1000000000000)); }, true},
    {"uniform_int in uint8_t on std::mt19937",
     [] { return one_at_a_time<std::mt19937>(prngcore::uniform_int<uint8_t>()); }, true},
    {"random", [] { return one_at_a_time<mt64>(prngcore::random_distribution<double>()); }, true},
    {"random in float on std::mt19937",
     [] { return one_at_a_time<std::mt19937>(prngcore::random_distribution<float>()); }, true},
    {"uniform(-2, 3)",
     [] { return one_at_a_time<mt64>(prngcore::uniform_distribution<double>(-2, 3)); }, true},
    {"uniform(0.1, 0.7) in float",
     [] { return one_at_a_time<mt64>(prngcore::uniform_distribution<float>(0.1f, 0.7f)); }, true},
    {"uniform(0.1, 0.7) in long double on std::mt19937_64",
     [] {
         return one_at_a_time<std::mt19937_64>(
             prngcore::uniform_distribution<long double>(0.1L, 0.7L));
     },
     true},
    {"scaled exponential(0.3)",
     [] { return one_at_a_time<mt64>(prngcore::scaled_exponential_distribution<double>(0.3)); },
     true},
    {"scaled exponential(0.3) in float on std::mt19937",
     [] {
         return one_at_a_time<std::mt19937>(prngcore::scaled_exponential_distribution<float>(0.3f));
     },
     true},
    {"rayleigh(0.3)",
     [] { return one_at_a_time<mt64>(prngcore::rayleigh_distribution<double>(0.3)); }, true},
    {"rayleigh(0.3) in long double",
     [] { return one_at_a_time<mt64>(prngcore::rayleigh_distribution<long double>(0.3L)); }, true},
    {"normal(2, 3) on std::mt19937_64",
     [] { return one_at_a_time<std::mt19937_64>(prngcore::normal_distribution<double>(2, 3)); },
     true},
    {"normal(0.1, 0.7) in long double on std::mt19937",
     [] {
         return one_at_a_time<std::mt19937>(prngcore::normal_distribution<long double>(0.1L, 0.7L));
     },
     true},
    {"poisson(40) on std::mt19937_64",
     [] { return one_at_a_time<std::mt19937_64>(prngcore::poisson_distribution<int>(40)); }, true},
    {"poisson(3.5) on std::mt19937",
     [] { return one_at_a_time<std::mt19937>(prngcore::poisson_distribution<int>(3.5)); }, true},
    {"exponential(3) on std::mt19937",
     [] { return one_at_a_time<std::mt19937>(prngcore::exponential_distribution<double>(3)); },
     true},
    {"normal(2, 3) without the guard", normal_without_the_guard, false},
    {"uniform(-2, 3) without the guard", uniform_without_the_guard, false},
    {"exponential(3) without the guard", exponential_without_the_guard, false},
};

// Compares values and signs rather than bytes, because a long double may hold padding bytes of no
// fixed content. The sign test is needed as +0 == -0, and a NaN counts as different even from
// itself.
bool same_values(const Values &a, const Values &b)
{
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (!(a[i] == b[i] && std::signbit(a[i]) == std::signbit(b[i])))
            return false;
    return true;
}

class DistributionRounding
    : public ::testing::TestWithParam<std::tuple<Mode, DistributionCase>> {};

// A row with the guard gives round-to-nearest's values in the other mode; one without, others.
TEST_P(DistributionRounding, GivesTheValuesOfRoundToNearest)
{
    // Not a structured binding: clang's C++20 takes none into a lambda.
    const Mode &m = std::get<0>(GetParam());
    const DistributionCase &d = std::get<1>(GetParam());
    // The reference is drawn again for each mode and row; draw() builds its own engine and
    // distribution, so the two calls share nothing.
    const Values want = d.draw();
    Values got;
    under(m.mode, [&] { got = d.draw(); });
    // An unguarded row passes as soon as one of its 2001 values differs, since same_values stops
    // at the first mismatch.
    if (d.guarded)
        EXPECT_TRUE(same_values(got, want)) << d.name << " under " << m.name;
    else
        EXPECT_FALSE(same_values(got, want)) << d.name << " under " << m.name;
}

// Combine runs every row in every mode. No name function is given, so the tests are numbered, and
// the messages carry the row's and the mode's names.
INSTANTIATE_TEST_SUITE_P(EveryMode, DistributionRounding,
                         ::testing::Combine(::testing::ValuesIn(kModes),
                                            ::testing::ValuesIn(kDistributions)));

}  // namespace
