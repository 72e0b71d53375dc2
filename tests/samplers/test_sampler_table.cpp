// Every row of the samplers' table against what it says of itself, with no row named: its
// metadata, single calls against fills, fills in pieces, base and map against the fill, strided
// parameters, every level and every rounding mode; and the rows' values against their peers.
// Built twice: against the library without the table's rounding guard, the modes' test must
// find values that differ (PRNG_TABLE_WITHOUT_GUARD).
#include <samplers/internal/sampler_table.h>

#include <prngcore/prngcore.h>
#include <prngcore/samplers.h>

#include "../shared/level_list.h"
#include "../shared/same_bits.h"

#include <gtest/gtest.h>

#include <array>
#include <cfenv>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <functional>
#include <set>
#include <string>
#include <vector>

namespace {

using namespace prngcore::table;

// Takes the table's rows one by one and compares two routes to the same numbers. Helpers build a
// generator at a chosen place, pick parameter sets from each row's constraints, and return a
// route's values together with the state it leaves, so that one equality covers both values and
// draws taken. The Row tests work from the table's fields alone, while the Values tests rebuild
// named rows from simpler C functions. One helper strings all of a row's entry points into a
// single series, which the rounding-mode tests of both builds compare.
struct Gen {
    std::array<uint64_t, PRNGCORE_STATE_WORDS> mt;
    int mti;
    // Covers every state word and the counter, so two routes count as equal only if they leave the
    // generator at the same place.
    bool operator==(const Gen &) const = default;
};

// The same arguments give equal generators, which is what lets two routes be run apart and then
// compared. skip counts discarded 64-bit draws and so picks where in the 312-word block the test
// starts.
Gen gen_at(int skip, uint64_t seed = 20260101)
{
    Gen g;
    init_genrand64(seed, g.mt.data(), &g.mti);
    for (int i = 0; i < skip; ++i)
        genrand64_int64(g.mt.data(), &g.mti);
    return g;
}

// Starts mid-block, at a block's last word, where the next draw regenerates, and far in.
constexpr int kSkips[] = {0, 1, 311, 312, 1000};

// Used in place of the vectors' own ==, which would take -0 for +0 and would hold a NaN to differ
// from itself.
bool same_values(const std::vector<double> &a, const std::vector<double> &b)
{
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (!same(a[i], b[i]))
            return false;
    return true;
}

using Params = std::array<double, 3>;

// What the bindings refuse, as sampler_table.h states it.
[[maybe_unused]] bool refused(Constraint c, double v)
{
    // The form of each comparison decides what happens to NaN: !(v > 0) is true for it and refuses
    // it, while v <= 0 is false and lets it through. signbit refuses -0.0, which v < 0 would
    // accept.
    switch (c) {
    case Constraint::any:
        return false;
    case Constraint::non_negative:
        return std::signbit(v) || std::isnan(v);
    case Constraint::positive:
        return !(v > 0);
    case Constraint::poisson_lam:
        return std::signbit(v) || std::isnan(v) || v >= kPoissonLamMax;
    case Constraint::positive_or_nan:
        return v <= 0;
    case Constraint::count:
        // A NaN is refused because it differs from its own floor; infinity equals its floor and
        // passes.
        return std::signbit(v) || v != std::floor(v);
    case Constraint::probability:
        return !(v >= 0 && v <= 1);
    case Constraint::open_probability:
        // Differs from probability just at the lower end: 0 is refused here and 1 is taken by
        // both.
        return !(v > 0 && v <= 1);
    case Constraint::positive_not_nan:
        return !(v > 0);
    }
    // Reached just for a value outside the cases above, which is then refused whatever v is.
    return true;
}

// The defaults, and sets of other values each constraint lets through, on which the maps round.
std::vector<Params> param_sets(const Sampler &s)
{
    // Each list needs at least one value that its constraint accepts, since the index below is
    // taken modulo the list's length. Edge values such as 0.0 stand beside ones that are inexact
    // in binary, such as 1.0 / 3.
    auto alternatives = [](Constraint c) -> std::vector<double> {
        switch (c) {
        case Constraint::any:
            return {-2.5, 1e3 / 3, 0.1};
        case Constraint::non_negative:
            return {2.5, 0.0, 1.0 / 3};
        case Constraint::positive:
            return {2.5, 1e-3, 1.0 / 3};
        case Constraint::poisson_lam:
            return {40.0, 0.0, 3.5};
        case Constraint::positive_or_nan:
            return {2.5, 1e-3, 1.0 / 3};
        case Constraint::count:
            return {1000.0, 0.0, 7.0};
        case Constraint::probability:
            return {0.75, 0.0, 1.0 / 3};
        case Constraint::open_probability:
            return {0.75, 1.0, 1.0 / 3};
        case Constraint::positive_not_nan:
            return {2.5, 1e-3, 1.0 / 3};
        }
        return {};
    };
    // Set 0 takes the defaults and sets 1 to 3 the alternatives. The entries start as zeros, and
    // those past the row's nparams stay so.
    std::vector<Params> sets(4);
    for (int k = 0; k < s.nparams; ++k) {
        sets[0][k] = s.params[k].default_value;
        const std::vector<double> alt = alternatives(s.params[k].constraint);
        // Adding k shifts the choice by parameter, so two parameters under one constraint get
        // different values: for two of constraint any, set 1 is -2.5 and 1000/3, set 2 is 1000/3
        // and 0.1, set 3 is 0.1 and -2.5.
        for (size_t i = 1; i < sets.size(); ++i)
            sets[i][k] = alt[(i - 1 + k) % alt.size()];
    }
    return sets;
}

// A route's outcome: its values and the generator after them. The comparison is written out
// because a defaulted one would use the vectors' ==.
struct Drawn {
    Gen g;
    std::vector<double> x;
    bool operator==(const Drawn &o) const { return g == o.g && same_values(x, o.x); }
};

// Needed by the level test alone, which the build with PRNG_TABLE_WITHOUT_GUARD leaves out; hence
// maybe_unused, as on refused and element.
[[maybe_unused]] Drawn fill_at(const Sampler &s, int level, const Params &p, int skip, long n)
{
    Drawn d{gen_at(skip), std::vector<double>(n)};
    s.fill_at(level, d.g.mt.data(), &d.g.mti, p.data(), d.x.data(), n);
    return d;
}

// Begins from a new generator at `skip` on each call, so calls do not affect one another and can
// be made in any order.
Drawn fill(const Sampler &s, const Params &p, int skip, long n)
{
    Drawn d{gen_at(skip), std::vector<double>(n)};
    s.fill(d.g.mt.data(), &d.g.mti, p.data(), d.x.data(), n);
    return d;
}

// Takes no parameters, as the base values do not depend on them. The caller must first check that
// the row has a base, since the pointer is null for some rows.
Drawn base(const Sampler &s, int skip, long n)
{
    Drawn d{gen_at(skip), std::vector<double>(n)};
    s.base(d.g.mt.data(), &d.g.mti, d.x.data(), n);
    return d;
}

// The map with every parameter a scalar.
void map_scalars(const Sampler &s, std::vector<double> &x, const Params &p)
{
    // With stride 0 each element reads the same address, so one value serves the whole array. All
    // three pointers are set even if the row has fewer parameters.
    const double *ptrs[3] = {&p[0], &p[1], &p[2]};
    const ptrdiff_t strides[3] = {0, 0, 0};
    s.map(x.data(), static_cast<long>(x.size()), ptrs, strides);
}

// ptrs point into the buffers of values. Moving the struct keeps them right, since a moved vector
// hands over its buffer, but a copy's ptrs would still point into the original.
struct Strided {
    std::vector<double> values[3];
    ptrdiff_t stride[3];
    const double *ptrs[3];
};

// Parameter k of element i is param_sets' set (i + k) % 4, at p[k][i * stride[k]], with stride
// 0 (that set's value for all i, so set k), 1 and 3 in turn for the parameters.
Strided strided(const Sampler &s, long n, int pattern)
{
    const std::vector<Params> sets = param_sets(s);
    Strided st;
    for (int k = 0; k < 3; ++k) {
        // Pattern 0 gives strides 0, 1, 3, pattern 1 gives 1, 3, 0 and pattern 2 gives 3, 0, 1, so
        // over the three patterns each parameter has each stride once.
        st.stride[k] = (pattern + k) % 3 == 0 ? 0 : (pattern + k) % 3 == 1 ? 1 : 3;
        // The slots between strided values hold NaN, so a map that steps wrongly reads a NaN
        // instead of a plausible number. For 41 elements at stride 3, that is 82 of the 123 slots.
        st.values[k].assign(st.stride[k] == 0 ? 1 : n * st.stride[k], NAN);
        for (long i = 0; i < (st.stride[k] == 0 ? 1 : n); ++i)
            st.values[k][i * st.stride[k]] = sets[(i + k) % sets.size()][k];
        st.ptrs[k] = st.values[k].data();
    }
    return st;
}

[[maybe_unused]] Params element(const Sampler &s, const Strided &st, long i)
{
    // Reads element i's parameters as the map should. They may mix several sets: in pattern 0,
    // element 5 has parameter 0 from set 0, parameter 1 from set 2 and parameter 2 from set 3.
    Params p{};
    for (int k = 0; k < s.nparams; ++k)
        p[k] = st.ptrs[k][i * st.stride[k]];
    return p;
}

class Row : public testing::TestWithParam<const Sampler *> {
protected:
    // GoogleTest sets the parameter before it constructs the fixture, so a member initializer can
    // already read it.
    const Sampler &s = *GetParam();
};

// The row's name becomes part of the test's name, so it must be unique and made of letters, digits
// and underscores.
INSTANTIATE_TEST_SUITE_P(Table, Row, testing::ValuesIn(kSamplers, kSamplers + kSamplerCount),
                         [](const auto &info) { return std::string(info.param->name); });

struct Mode {
    int mode;
    const char *name;
};
const Mode kModes[] = {{FE_UPWARD, "upward"}, {FE_DOWNWARD, "downward"}, {FE_TOWARDZERO, "toward zero"}};

// Every entry point of the row on several parameters, lengths and strides, as one series.
std::vector<double> everything(const Sampler &s)
{
    // The order of the pushes is the same in each run, so two series can be compared place by
    // place, and a difference in any entry point shows.
    std::vector<double> out;
    for (const Params &p : param_sets(s)) {
        for (long n : {1L, 7L, 600L}) {
            const Drawn d = fill(s, p, 3, n);
            out.insert(out.end(), d.x.begin(), d.x.end());
            // The counter goes in as a number too, so a mode that changed how many draws a fill
            // takes is seen even where the values agree.
            out.push_back(static_cast<double>(d.g.mti));
        }
        Gen g = gen_at(5);
        for (int i = 0; i < 5; ++i)
            out.push_back(s.single(g.mt.data(), &g.mti, p.data()));
        if (s.base) {
            Drawn b = base(s, 7, 600);
            // The base values are copied out first because the map works in place and overwrites
            // them.
            out.insert(out.end(), b.x.begin(), b.x.end());
            if (s.map) {
                map_scalars(s, b.x, p);
                out.insert(out.end(), b.x.begin(), b.x.end());
            }
        }
    }
    if (s.map)
        for (int pattern = 0; pattern < 3; ++pattern) {
            // Runs the map with parameters that vary by element, which the scalar sets above do
            // not reach.
            Strided st = strided(s, 600, pattern);
            Drawn b = base(s, 9, 600);
            s.map(b.x.data(), 600, st.ptrs, st.stride);
            out.insert(out.end(), b.x.begin(), b.x.end());
        }
    return out;
}

// The values under `mode`, and whether the mode was left as it was.
std::vector<double> everything_under(const Sampler &s, int mode, bool &mode_kept)
{
    std::fesetround(mode);
    std::vector<double> out = everything(s);
    // Read before the reset below, which would otherwise hide a mode that a sampler had changed.
    mode_kept = std::fegetround() == mode;
    std::fesetround(FE_TONEAREST);
    return out;
}

#if !defined(PRNG_TABLE_WITHOUT_GUARD)

TEST_P(Row, GivesRoundToNearestsBitsUnderEveryMode)
{
    // Computed in round-to-nearest, which everything_under also goes back to after each mode, so
    // the order of the modes does not matter.
    const std::vector<double> want = everything(s);
    for (const Mode &m : kModes) {
        bool kept = false;
        EXPECT_TRUE(same_values(everything_under(s, m.mode, kept), want)) << m.name;
        EXPECT_TRUE(kept) << m.name;
    }
}

TEST(Table, ListsSamplersDefInItsOrder)
{
    // Including the list with the macro defined to quote its argument turns each entry into a
    // string, in the order in which the file has them.
    const std::vector<std::string> listed = {
#define PRNGCORE_SAMPLER(name) #name,
#include <samplers/samplers.def>
#undef PRNGCORE_SAMPLER
    };
    // Fatal, because the loop below indexes listed by the table's count.
    ASSERT_EQ(static_cast<size_t>(kSamplerCount), listed.size());
    std::set<std::string> names;
    for (int i = 0; i < kSamplerCount; ++i) {
        EXPECT_EQ(kSamplers[i]->name, listed[i]);
        EXPECT_TRUE(names.insert(kSamplers[i]->name).second) << kSamplers[i]->name;
    }
}

TEST(Table, PoissonLamMaxIsNumpys)
{
    constexpr double kInt64Max = 9223372036854775807.0;  // 2^63 as a double, as NumPy has it
    EXPECT_EQ(kPoissonLamMax, kInt64Max - std::sqrt(kInt64Max) * 10);
    // 10 sqrt(2^63) is about 30370004999.76, which leaves about 9223372006484770808.2. Doubles
    // just below 2^63 are 1024 apart, and the nearest is the value here.
    EXPECT_EQ(kPoissonLamMax, 9223372006484770816.0);
}

TEST_P(Row, MetadataIsSane)
{
    ASSERT_NE(s.name, nullptr);
    ASSERT_NE(s.doc, nullptr);
    ASSERT_GE(s.nparams, 0);
    // Params, and the pointer and stride arrays passed to the maps, have three places.
    ASSERT_LE(s.nparams, 3);
    const std::string doc = s.doc;
    EXPECT_NE(doc.find("\nParameters\n----------\n"), std::string::npos);
    EXPECT_NE(doc.find("\nReturns\n-------\n"), std::string::npos);
    // rfind with position 0 looks at the very start of the string alone, so this fails if the doc
    // opens with the row's name and a parenthesis; the message states what went wrong.
    EXPECT_NE(doc.rfind(std::string(s.name) + "(", 0), 0u) << "the doc starts with a signature";
    std::set<std::string> names;
    for (int k = 0; k < s.nparams; ++k) {
        const Param &p = s.params[k];
        ASSERT_NE(p.name, nullptr);
        EXPECT_TRUE(names.insert(p.name).second) << p.name;
        // A default must pass its own constraint, or a call without arguments would be refused.
        EXPECT_FALSE(refused(p.constraint, p.default_value)) << p.name;
        EXPECT_NE(doc.find(std::string("\n") + p.name + " : "), std::string::npos) << p.name;
        // Reads as an implication: a parameter under poisson_lam requires a row of int64 results.
        EXPECT_TRUE(p.constraint != Constraint::poisson_lam || s.result == Result::int64);
    }
    if (s.takes_dtype_and_out) {
        EXPECT_NE(doc.find("\ndtype : "), std::string::npos);
        EXPECT_NE(doc.find("\nout : "), std::string::npos);
    }
    // The finite range is that of p[1] - p[0], so the flag makes sense just for a row of two
    // parameters.
    EXPECT_TRUE(!s.finite_range || s.nparams == 2);
    ASSERT_TRUE(s.single && s.fill && s.fill_at);
    EXPECT_GE(s.pieces, 1);
    EXPECT_GE(s.granule, 1);
    EXPECT_GE(s.draws_den, 1u);
    if (s.kind == Kind::fixed) {
        // A row has both base functions or neither; with a base, it has a map exactly when it has
        // parameters to apply. BaseThenMapIsTheFill relies on this when it takes a missing map to
        // mean that the base is the fill.
        EXPECT_EQ(s.base == nullptr, s.base_at == nullptr);
        if (s.base)
            EXPECT_EQ(s.map == nullptr, s.nparams == 0);
        else  // wald: its fill is n singles
            EXPECT_TRUE(!s.map && s.pieces == 1 && s.granule == 1);
        EXPECT_GE(s.draws_num, 1u);
        EXPECT_NE(s.of, nullptr);
        // geometric's whole numbers alone are int64 among them (the layer converts its map's).
        EXPECT_TRUE(s.result == Result::float64 || std::string(s.name) == "geometric") << s.name;
    } else {
        // Rows of the other kinds have no fixed number of draws for a value, so they offer no base
        // to map and state their draw count as 0.
        EXPECT_TRUE(!s.base && !s.base_at && !s.map);
        EXPECT_EQ(s.draws_num, 0u);
    }
}

TEST(Table, RefusesAsNumpyDoes)
{
    // The rule the metadata test holds defaults to.
    EXPECT_TRUE(refused(Constraint::non_negative, -0.0));
    EXPECT_TRUE(refused(Constraint::non_negative, NAN));
    EXPECT_FALSE(refused(Constraint::non_negative, 0.0));
    EXPECT_TRUE(refused(Constraint::positive, 0.0));
    EXPECT_TRUE(refused(Constraint::positive_or_nan, -0.0));
    EXPECT_FALSE(refused(Constraint::positive_or_nan, NAN));
    EXPECT_TRUE(refused(Constraint::poisson_lam, kPoissonLamMax));
    // The limit itself is refused and the next double below it, 1024 less, is taken.
    EXPECT_FALSE(refused(Constraint::poisson_lam, std::nextafter(kPoissonLamMax, 0.0)));
    EXPECT_FALSE(refused(Constraint::any, NAN));
}

// Every NaN a row of real values gives, from any parameters it takes (infinities, zeros, NaN, the
// extremes), is +qNaN without payload: x86-64 and AArch64 make invalid operations' NaNs of
// opposite signs, so a processor's own would give other bits on another machine.
TEST_P(Row, NansAreTheSameOnEveryProcessor)
{
    const Sampler &s = *GetParam();
    if (s.result != Result::float64 || s.nparams == 0)
        GTEST_SKIP() << s.name << " gives no NaN of its own";
    const double specials[] = {INFINITY, -INFINITY, NAN, 0.0, -0.0, 0x1p-1074, 1e308, 1.0};
    constexpr uint64_t kQuietNan = 0x7ff8000000000000;
    int combos = 1;
    // Eight special values for each parameter: 64 combinations for two, 512 for three.
    for (int k = 0; k < s.nparams; ++k)
        combos *= 8;
    for (int c = 0; c < combos; ++c) {
        Params p{};
        bool taken = true;
        // Reads c as a number in base 8 with one digit for each parameter, the lowest first: c =
        // 10 has digits 2 and 1, so p[0] is NaN and p[1] is -infinity.
        for (int k = 0, rest = c; k < s.nparams; ++k, rest /= 8) {
            p[k] = specials[rest % 8];
            taken = taken && !refused(s.params[k].constraint, p[k]);
        }
        // Leaves out what a caller could not pass: values a constraint refuses, combinations the
        // row's own fault function reports, and ranges whose width is not finite, such as 0 to
        // infinity.
        if (!taken || (s.fault != nullptr && s.fault(p.data()) != 0) ||
            (s.finite_range && !std::isfinite(p[1] - p[0])))
            continue;
        Gen g = gen_at(0, 20270104);
        double x[9];
        s.fill(g.mt.data(), &g.mti, p.data(), x, 8);
        // The ninth value comes from the single call, so both entry points are held to the same
        // NaN.
        x[8] = s.single(g.mt.data(), &g.mti, p.data());
        for (double v : x) {
            uint64_t bits;
            std::memcpy(&bits, &v, sizeof bits);
            // True for a NaN alone. The bits are compared because any comparison of the values
            // would miss the sign and the payload.
            if (v != v)
                EXPECT_EQ(bits, kQuietNan) << s.name << "(" << p[0] << ", " << p[1] << ", " << p[2] << ")";
        }
    }
}

TEST_P(Row, SingleIsTheFillOfOne)
{
    for (const Params &p : param_sets(s))
        for (int skip : kSkips) {
            const Drawn one = fill(s, p, skip, 1);
            Gen g = gen_at(skip);
            // The state is compared along with the value, so a single call must also use up
            // exactly the draws that a fill of one does.
            const double v = s.single(g.mt.data(), &g.mti, p.data());
            EXPECT_TRUE(same(v, one.x[0]) && g == one.g) << skip;
        }
}

TEST_P(Row, FillIsSingleCallsWhereItsPiecesAreOne)
{
    // Where one call uses the draws of several values and returns one of them, n calls move the
    // generator further than a fill of n, so the two cannot agree.
    if (s.pieces != 1)
        GTEST_SKIP() << "a single value takes " << s.pieces << " values' draws";
    for (const Params &p : param_sets(s))
        for (int skip : kSkips)
            for (long n : {2L, 3L, 313L, 1100L}) {
                // The calls share one generator and go on from one another; 313 and 1100 values
                // are enough to pass the end of a 312-word block.
                Drawn singles{gen_at(skip), std::vector<double>(n)};
                for (double &v : singles.x)
                    v = s.single(singles.g.mt.data(), &singles.g.mti, p.data());
                EXPECT_TRUE(fill(s, p, skip, n) == singles) << skip << " " << n;
            }
}

TEST_P(Row, FillInPiecesIsTheWhole)
{
    // Across the block loop's edges and the state's, the last piece of odd length.
    const long q = s.pieces;
    // Lengths before the last are multiples of q, since a piece cut inside a group would use up
    // draws that the whole fill turns into values. With q = 2 the first list is 2, 510, 6, 622 and
    // 7, in all 1147. The leading 0 in the third checks that an empty fill leaves the state alone.
    for (const Params &p : param_sets(s))
        for (int skip : kSkips)
            for (const std::vector<long> &lengths :
                 {std::vector<long>{q, 255 * q, 3 * q, 311 * q, 7}, {512 * q, 1}, {0, 6 * q, 2}}) {
                long n = 0;
                for (long m : lengths)
                    n += m;
                Drawn pieces{gen_at(skip), std::vector<double>(n)};
                long at = 0;
                for (long m : lengths) {
                    s.fill(pieces.g.mt.data(), &pieces.g.mti, p.data(), pieces.x.data() + at, m);
                    at += m;
                }
                EXPECT_TRUE(fill(s, p, skip, n) == pieces) << skip << " " << n;
            }
}

TEST_P(Row, BaseThenMapIsTheFill)
{
    if (!s.base)
        GTEST_SKIP() << "no base: its draws vary, or its value takes two base values (wald)";
    for (const Params &p : param_sets(s))
        for (int skip : kSkips)
            for (long n : {0L, 1L, 2L, 3L, 511L, 512L, 513L, 2001L}) {
                // The map is given no generator, so the state compared below is the one the base
                // left: all of the fill's draws must be made there.
                Drawn b = base(s, skip, n);
                if (s.map)
                    map_scalars(s, b.x, p);
                EXPECT_TRUE(fill(s, p, skip, n) == b) << skip << " " << n;
            }
}

TEST_P(Row, MapOverStridedParametersIsEachElementsScalarFill)
{
    if (!s.map)
        GTEST_SKIP() << "no parameters";
    constexpr long kN = 41;
    for (int pattern = 0; pattern < 3; ++pattern)
        for (int skip : {0, 311}) {
            const Strided st = strided(s, kN, pattern);
            Drawn b = base(s, skip, kN);
            s.map(b.x.data(), kN, st.ptrs, st.stride);
            for (long i = 0; i < kN; ++i) {
                // Element i's draws do not depend on the parameters, so a whole fill with element
                // i's parameters must hold the mapped value at place i; its other places are not
                // looked at. This costs 41 fills of 41 values for each pattern and skip.
                const Drawn scalar = fill(s, element(s, st, i), skip, kN);
                EXPECT_TRUE(same(b.x[i], scalar.x[i])) << pattern << " " << skip << " " << i;
            }
            // And empty arrays are never read.
            s.map(b.x.data(), 0, st.ptrs, st.stride);
        }
}

TEST_P(Row, EveryLevelGivesTheScalarLevelsFill)
{
    for (const Level &l : all_levels())
        for (const Params &p : param_sets(s))
            for (int skip : {0, 311})
                for (long n : {1L, 3L, 313L, 5001L}) {
                    // The odd lengths leave a remainder after any even vector width, and 5001
                    // values pass many state blocks.
                    EXPECT_TRUE(fill_at(s, l.level, p, skip, n) ==
                                fill_at(s, PRNGCORE_LEVEL_SCALAR, p, skip, n))
                        << l.name << " " << skip << " " << n;
                    if (s.base_at) {
                        // b is copied from a before either is filled, so both levels start from
                        // the same generator.
                        Drawn a{gen_at(skip), std::vector<double>(n)}, b = a;
                        s.base_at(l.level, a.g.mt.data(), &a.g.mti, a.x.data(), n);
                        s.base_at(PRNGCORE_LEVEL_SCALAR, b.g.mt.data(), &b.g.mti, b.x.data(), n);
                        EXPECT_TRUE(a == b) << l.name;
                    }
                }
}

// The rows' values against their peers and definitions, in round-to-nearest.
using Reference = std::function<std::vector<double>(Gen &, const Params &, long)>;

std::vector<double> interleaved_normals(Gen &g, long n)
{
    // Rounded up, so an odd n draws a full pair and drops its second half: n = 3 draws two pairs
    // and keeps x0, y0, x1. The dropped value's draws are still used up, as the row's fill must do
    // too.
    const long pairs = (n + 1) / 2;
    std::vector<double> x(pairs), y(pairs), out;
    prngcore_normal_pairs(g.mt.data(), &g.mti, x.data(), y.data(), pairs);
    for (long i = 0; i < pairs; ++i) {
        out.push_back(x[i]);
        out.push_back(y[i]);
    }
    out.resize(n);
    return out;
}

std::vector<double> exponentials(Gen &g, long n)
{
    std::vector<double> e(n);
    prngcore_exponential_fill(g.mt.data(), &g.mti, e.data(), n);
    return e;
}

std::vector<double> real2(Gen &g, long n)
{
    std::vector<double> u(n);
    genrand64_real2n(g.mt.data(), &g.mti, u.data(), n);
    return u;
}

// Fits C fills that take the state, the counter, their parameters, the output and the length in
// that order; args go in the middle and may be empty.
template <class C, class... Args>
std::vector<double> c_fill(C c, Gen &g, long n, Args... args)
{
    std::vector<double> x(n);
    c(g.mt.data(), &g.mti, args..., x.data(), n);
    return x;
}

// definition rebuilds the row from a simpler fill and plain arithmetic; c_function is a C fill of
// the same distribution. Either may be null and is then skipped.
struct Peer {
    const char *row;
    Reference definition, c_function;
};

const Peer kPeers[] = {
    {"random", [](Gen &g, const Params &, long n) { return real2(g, n); }, nullptr},
    {"uniform",
     [](Gen &g, const Params &p, long n) {
         std::vector<double> u = real2(g, n);
         // The width, the product and the sum each round, so the order of operations is part of
         // the definition; the same formula rearranged could differ in the last bit.
         for (double &v : u)
             v = p[0] + (p[1] - p[0]) * v;
         return u;
     },
     [](Gen &g, const Params &p, long n) { return c_fill(prngcore_uniform_fill, g, n, p[0], p[1]); }},
    {"standard_normal", [](Gen &g, const Params &, long n) { return interleaved_normals(g, n); },
     [](Gen &g, const Params &, long n) { return c_fill(prngcore_standard_normal_fill, g, n); }},
    {"normal",
     [](Gen &g, const Params &p, long n) {
         std::vector<double> z = interleaved_normals(g, n);
         for (double &v : z)
             v = p[0] + p[1] * v;
         return z;
     },
     [](Gen &g, const Params &p, long n) { return c_fill(prngcore_normal_fill, g, n, p[0], p[1]); }},
    {"standard_exponential", [](Gen &g, const Params &, long n) { return exponentials(g, n); },
     nullptr},
    {"exponential",
     [](Gen &g, const Params &p, long n) {
         // The parameter is a scale and multiplies the standard value; it is not a rate to divide
         // by.
         std::vector<double> e = exponentials(g, n);
         for (double &v : e)
             v = p[0] * v;
         return e;
     },
     [](Gen &g, const Params &p, long n) {
         return c_fill(prngcore_exponential_scaled_fill, g, n, p[0]);
     }},
    {"poisson",
     [](Gen &g, const Params &p, long n) { return c_fill(prngcore_poisson_table_fill, g, n, p[0]); },
     nullptr},
};

class Values : public testing::TestWithParam<Peer> {};

INSTANTIATE_TEST_SUITE_P(Table, Values, testing::ValuesIn(kPeers),
                         [](const auto &info) { return std::string(info.param.row); });

// A linear search by name that gives null if there is no such row. The peers' test asserts on
// that, while the single-call test uses the result directly, so the names it passes must be in the
// table.
const Sampler *row_named(const std::string &name)
{
    for (int i = 0; i < kSamplerCount; ++i)
        if (name == kSamplers[i]->name)
            return kSamplers[i];
    return nullptr;
}

TEST_P(Values, AreTheirDefinitionsAndTheCFunctions)
{
    const Peer &peer = GetParam();
    const Sampler *s = row_named(peer.row);
    ASSERT_NE(s, nullptr);
    for (const Params &p : param_sets(*s))
        for (int skip : kSkips)
            for (long n : {0L, 1L, 2L, 3L, 600L, 1001L}) {
                const Drawn want = fill(*s, p, skip, n);
                for (const Reference &r : {peer.definition, peer.c_function}) {
                    // An empty std::function, made from the nullptr in the peers' list, tests
                    // false.
                    if (!r)
                        continue;
                    Drawn got{gen_at(skip), {}};
                    // r advances got.g through its reference, so the comparison that follows also
                    // checks the draws that the peer took.
                    got.x = r(got.g, p, n);
                    EXPECT_TRUE(got == want) << skip << " " << n;
                }
            }
}

TEST(Values, SingleCFunctionsAreTheRows)
{
    // One set serves all four rows: each reads as many leading entries as it has parameters, so
    // exponential takes -2.5 as its scale and standard_normal reads none.
    const Params p{-2.5, 1e3 / 3, 0};
    auto check = [](const char *row, const Params &q, auto c) {
        // Starts at the last word of a block, so a value that takes more than one draw crosses
        // into the next block.
        Gen a = gen_at(311), b = a;
        const double want = row_named(row)->single(a.mt.data(), &a.mti, q.data());
        EXPECT_TRUE(same(c(b), want) && a == b) << row;
    };
    check("uniform", p, [&](Gen &g) { return prngcore_uniform(g.mt.data(), &g.mti, p[0], p[1]); });
    check("standard_normal", p, [&](Gen &g) { return prngcore_standard_normal(g.mt.data(), &g.mti); });
    check("normal", p, [&](Gen &g) { return prngcore_normal(g.mt.data(), &g.mti, p[0], p[1]); });
    check("exponential", p,
          [&](Gen &g) { return prngcore_exponential_scaled(g.mt.data(), &g.mti, p[0]); });
}

#else  // PRNG_TABLE_WITHOUT_GUARD

// The same test as above, on rows whose maps run in the caller's mode: it must fail.
TEST_P(Row, WithoutTheGuardSomeModeGivesOtherBits)
{
    if (!s.map)
        GTEST_SKIP() << "no map of its own: its base is guarded where it is computed";
    if (s.result == Result::int64)
        GTEST_SKIP() << "whole numbers: a mode's last bit seldom moves a floor";
    // The reference comes from the same library in round-to-nearest, so what differs below is the
    // effect of the mode alone.
    const std::vector<double> want = everything(s);
    bool kept = false;
    // One changed bit anywhere in the series is enough. kept is not checked, since this test is
    // about the values.
    EXPECT_FALSE(same_values(everything_under(s, FE_UPWARD, kept), want));
}

#endif

}  // namespace
