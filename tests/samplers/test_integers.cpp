// The bounded integers, ranges, shuffles, samples and exponentials of <prngcore/samplers.h> and
// <prngcore/integers.hpp> against references written from their definitions over
// std::mt19937_64's draws, with exact 128-bit arithmetic; fills in pieces against fills at once
// and single values; every level; the C++ distributions against the C functions.
#include <prngcore/distributions.hpp>
#include <prngcore/exact_math.h>
#include <prngcore/integers.hpp>
#include <prngcore/internal/uint128.h>
#include <prngcore/prngcore.h>
#include <prngcore/samplers.h>

#include "level_list.h"
#include "same_bits.h"
#include "../core/untemper.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <functional>
#include <limits>
#include <map>
#include <numeric>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <unordered_map>
#include <vector>

namespace {

// As a span this is the full 64-bit range, where span + 1 is 2^64 and no longer fits a uint64_t,
// so both the code under test and the references have to treat it apart or work in 128 bits.
constexpr uint64_t kMax = std::numeric_limits<uint64_t>::max();
constexpr int64_t kMin64 = std::numeric_limits<int64_t>::min();
constexpr int64_t kMax64 = std::numeric_limits<int64_t>::max();

// The generator state that each C call takes as two pointers, the words and the counter of the
// next word to temper. It is a plain value, so assigning one Core to another takes a snapshot, and
// the two copies then give the same draws independently.
struct Core {
    uint64_t mt[PRNGCORE_STATE_WORDS];
    int mti;
};

// The words and then the counter, separated by spaces. Comparing these strings is stricter than
// comparing the next draw, since a different block or counter shows at once. The tests also
// compare the string with what an mt64 writes to a stream, so the layout must stay in step with
// that operator.
std::string text(const Core &c)
{
    std::ostringstream os;
    for (uint64_t w : c.mt)
        os << w << ' ';
    os << c.mti;
    return os.str();
}

// The oracle's draws, counted: std::mt19937_64 gives the draws of init_genrand64's seed.
struct Oracle {
    std::mt19937_64 g;
    // Counts only draws taken through operator(). Rejected candidates count too, so after a run of
    // reference values this is the number of generator steps a correct fill must have used.
    long drawn = 0;
    uint64_t operator()()
    {
        ++drawn;
        return g();
    }
};

// A core state and the oracle at the same place: seeded with `seed`, `skip` draws in.
void started(uint64_t seed, int skip, Core &c, Oracle &o)
{
    // The skipped draws go through o.g and not o(), which leaves o.drawn untouched. Callers can
    // therefore pass skip and o.drawn separately to state_after without counting the skip twice.
    init_genrand64(seed, c.mt, &c.mti);
    o.g.seed(seed);
    for (int i = 0; i < skip; ++i) {
        genrand64_int64(c.mt, &c.mti);
        o.g();
    }
}

// A value on [0, span] from the definition: the draw itself for the full span, else the high
// word of x (span + 1) for the first draw x whose low word is at least 2^64 mod (span + 1).
template <class Draws>
uint64_t reference_bounded(Draws &o, uint64_t span)
{
    // Here the product would be x 2^64, whose high word is x and whose low word is 0 against a
    // threshold of 0, so one draw is taken and none is rejected.
    if (span == kMax)
        return o();
    const u128 r = u128(span) + u128(1);
    // Dropping this many low words leaves the same number of draws, floor(2^64 / r), for each
    // result. For span 2, r is 3 and the threshold is 1, so only the draw 0 is rejected. When r is
    // a power of two the threshold is 0. Span 0 gives r = 1 and the value 0, but still takes one
    // draw.
    const u128 threshold = (u128(1) << 64) % r;
    for (;;) {
        // As x is below 2^64 the product is below r 2^64, which keeps its high word within [0,
        // span]. The low word decides acceptance, so both halves come from the one product.
        const u128 m = u128(o()) * r;
        if (u128(static_cast<uint64_t>(m)) >= threshold)
            return static_cast<uint64_t>(m >> 64);
    }
}

double reference_exponential(Oracle &o)
{
    const uint64_t x = o();
    // The top 53 bits k give u = (k + 1) / 2^53, exactly representable and in (0, 1]. The smallest
    // is 2^-53, for k = 0, so the logarithm is never taken at zero. The largest is exactly 1, for
    // k = 2^53 - 1.
    const double u = static_cast<double>(x >> 11) / 9007199254740992.0 + 0x1p-53;
    // Negating a logarithm of +0 would give -0, while the expected value at u = 1 is +0, so that
    // case is returned directly.
    return u == 1.0 ? 0.0 : -prngcore_log(u);
}

// The edge spans: none rejected (0), few (below 2^32), about one in three (3 2^62), nearly
// one in two (2^63 + 1), and the full span.
const uint64_t kSpans[] = {0,
                           1,
                           2,
                           3,
                           999,
                           1000,
                           0xFFFFFFFEULL,
                           0xFFFFFFFFULL,
                           0x100000000ULL,
                           (uint64_t{1} << 63) - 1,
                           uint64_t{1} << 63,
                           (uint64_t{1} << 63) + 1,
                           uint64_t{3} << 62,
                           kMax - 1,
                           kMax};
// The two ends of the seed range, and the seed that std::mt19937_64 uses by default.
constexpr uint64_t kSeeds[] = {0, 5489, kMax};
constexpr int kValues = 2000;

TEST(Integers, BoundedIsTheDefinitionOnEdgeSpans)
{
    for (uint64_t seed : kSeeds)
        for (uint64_t span : kSpans) {
            SCOPED_TRACE(::testing::Message() << "seed " << seed << ", span " << span);
            Core c;
            Oracle o;
            started(seed, 7, c, o);
            // The single values and the fill below share one core and one oracle, so the fill
            // starts wherever the single values stopped. Without rejections that is after 7 + 2000
            // draws, 135 words into a block of 312, and not at a convenient block start.
            for (int i = 0; i < kValues; ++i)
                ASSERT_EQ(prngcore_bounded(c.mt, &c.mti, span), reference_bounded(o, span)) << i;
            std::vector<uint64_t> x(kValues);
            prngcore_bounded_fill(c.mt, &c.mti, span, x.data(), kValues);
            for (int i = 0; i < kValues; ++i)
                ASSERT_EQ(x[i], reference_bounded(o, span)) << i;
            // One more draw from each side agrees only if both stand at the same place, which
            // catches a fill that returned the right values but consumed too few or too many
            // draws.
            EXPECT_EQ(genrand64_int64(c.mt, &c.mti), o()) << "the same number of draws";
        }
}

// Both ends are inclusive, so equal ends describe a range of one value.
struct Int64Bounds {
    int64_t low, high;
};

// The cases cover one value, ranges across zero, ranges touching either limit, and the whole type,
// whose span wraps to 2^64 - 1. The last has span 2^63, so r is 2^63 + 1 and nearly half the draws
// are rejected.
const Int64Bounds kInt64Bounds[] = {{0, 0},
                                    {-5, 5},
                                    {-1, 0},
                                    {kMin64, kMax64},
                                    {kMin64, -1},
                                    {kMin64, kMin64 + 999},
                                    {kMax64 - 3, kMax64},
                                    {-1000000, 1000000000000000000},
                                    {-(int64_t{1} << 62), int64_t{1} << 62}};

TEST(Integers, RangesAreLowPlusBoundedModulo2To64)
{
    for (const Int64Bounds &b : kInt64Bounds) {
        SCOPED_TRACE(::testing::Message() << "[" << b.low << ", " << b.high << "]");
        const uint64_t low = static_cast<uint64_t>(b.low);
        // Subtracting as unsigned avoids signed overflow for wide ranges. For [-5, 5], low is 2^64
        // - 5 and the span is 5 - (2^64 - 5) = 10 modulo 2^64.
        const uint64_t span = static_cast<uint64_t>(b.high) - low;
        Core c, u;
        Oracle o;
        started(11, 300, c, o);
        // The copy must be made before the fill runs. From it the single-value function replays
        // the same draws, and the two final states are compared after the loop.
        u = c;
        std::vector<int64_t> x(kValues);
        prngcore_uniform_int64_fill(c.mt, &c.mti, b.low, b.high, x.data(), kValues);
        for (int i = 0; i < kValues; ++i) {
            // The sum may wrap, and that is intended: with low = -5 and a bounded value of 7,
            // (2^64 - 5) + 7 leaves 2 modulo 2^64, which is -5 + 7.
            const int64_t want = static_cast<int64_t>(low + reference_bounded(o, span));
            ASSERT_EQ(x[i], want) << i;
            ASSERT_EQ(prngcore_uniform_int64(u.mt, &u.mti, b.low, b.high), want) << i;
        }
        EXPECT_EQ(text(c), text(u));
        // The same words as unsigned bounds, where they are in the same order.
        if (low <= static_cast<uint64_t>(b.high)) {
            Core w;
            Oracle unused;
            started(11, 300, w, unused);
            std::vector<uint64_t> y(kValues);
            prngcore_uniform_uint64_fill(w.mt, &w.mti, low, static_cast<uint64_t>(b.high), y.data(),
                                         kValues);
            for (int i = 0; i < kValues; ++i)
                ASSERT_EQ(y[i], static_cast<uint64_t>(x[i])) << i;
            EXPECT_EQ(text(w), text(c));
        }
    }
}

// low > high gives low and draws nothing, for single values and fills alike.
TEST(Integers, AnEmptyRangeGivesLowWithoutDrawing)
{
    Core c;
    Oracle o;
    started(3, 5, c, o);
    // Taken once and compared only at the end, so one comparison covers all the C calls between.
    // The mt64 is checked separately, against a freshly seeded engine.
    const std::string before = text(c);
    EXPECT_EQ(prngcore_uniform_int64(c.mt, &c.mti, 4, 3), 4);
    EXPECT_EQ(prngcore_uniform_uint64(c.mt, &c.mti, kMax, 0), kMax);
    // Zeros differ from the expected low, so the comparison shows that an empty range still writes
    // every element of the output.
    std::vector<int64_t> x(5, 0);
    prngcore_uniform_int64_fill(c.mt, &c.mti, kMax64, kMin64, x.data(), 5);
    EXPECT_EQ(x, std::vector<int64_t>(5, kMax64));
    std::vector<uint64_t> y(5, 0);
    prngcore_uniform_uint64_fill(c.mt, &c.mti, 9, 2, y.data(), 5);
    EXPECT_EQ(y, std::vector<uint64_t>(5, 9));
    prngcore::mt64 g(3);
    prngcore::uniform_int<int> d(1, 0);
    EXPECT_EQ(d(g), 1);
    EXPECT_EQ(g, prngcore::mt64(3));
    EXPECT_EQ(text(c), before);
}

// The core's own single draws, as the reference's source.
struct SingleDraws {
    // A reference, so the draws advance the caller's core, and its final state can be compared
    // afterwards. The core must outlive this object.
    Core &c;
    uint64_t operator()() { return genrand64_int64(c.mt, &c.mti); }
};

// The core state `drawn` single draws after seed and skip: where a fill that used that many
// draws must leave its state, to the word and the counter.
std::string state_after(uint64_t seed, int skip, long drawn)
{
    Core c;
    Oracle unused;
    started(seed, skip, c, unused);
    // Stepping one draw at a time regenerates blocks exactly where the plain generator does, so
    // the words and the counter are those of the reference path and not merely an equivalent
    // state.
    for (long k = 0; k < drawn; ++k)
        genrand64_int64(c.mt, &c.mti);
    return text(c);
}

// Every level's kernel against the definition, values and state: the edge spans (the wide and
// the two-product kernels, and r = 2^63 + 1, where nearly half the candidates are rejected, so
// that most vectors are partly rejected), from counters around a regeneration, over lengths
// around the vectors' widths and the fill's blocks of 1024 draws.
TEST(Integers, TheBoundedFillIsTheDefinitionOnEveryLevel)
{
    // A block has 312 words. At 311 one word is left, at 312 the next draw must regenerate, and at
    // 305 the seven words left are fewer than eight lanes. At 0 the core is seeded but has not
    // drawn yet.
    constexpr int kSkips[] = {0, 1, 305, 311, 312, 1000};
    constexpr long kLengths[] = {1, 3, 4, 5, 7, 8, 9, 17, 1023, 1024, 1025, 2049};
    for (const Level &l : all_levels()) {
        // Levels the machine lacks are passed over, so a run vouches only for the kernels that
        // this processor can execute.
        if (!prngcore_level_supported(l.level))
            continue;
        for (uint64_t span : kSpans)
            for (int skip : kSkips)
                for (long n : kLengths) {
                    SCOPED_TRACE(::testing::Message() << l.name << ", span " << span << ", skip "
                                                      << skip << ", n " << n);
                    Core c;
                    Oracle o;
                    started(2027, skip, c, o);
                    // The extra zero element stands behind the n outputs as a guard, so that a
                    // whole-vector store at the tail shows as a changed value.
                    std::vector<uint64_t> x(static_cast<size_t>(n) + 1, 0);
                    prngcore_bounded_fill_at(l.level, c.mt, &c.mti, span, x.data(), n);
                    for (long i = 0; i < n; ++i)
                        ASSERT_EQ(x[i], reference_bounded(o, span)) << i;
                    ASSERT_EQ(x[n], 0u) << "nothing written past the end";
                    // Since o.drawn includes rejected candidates, this demands that the fill stop
                    // right after the draw behind its last accepted value. A kernel that reads
                    // ahead in vectors or blocks must not leave the surplus consumed.
                    ASSERT_EQ(text(c), state_after(2027, skip, o.drawn));
                }
    }
}

// Draws at the products' edges, set up as the next 312 draws: words whose halves are 0 or
// 2^32 - 1, about 2^63, and the largest, which make the largest products and carries, every
// lane of a vector taking each.  The single draws after them are the reference's.
TEST(Integers, TheBoundedFillOfTheExtremeDrawsIsTheDefinitionOnEveryLevel)
{
    constexpr uint64_t kEdges[] = {0,
                                   1,
                                   0xFFFFFFFFULL,
                                   0x100000000ULL,
                                   kMax,
                                   kMax - 1,
                                   kMax << 32,
                                   (kMax << 32) + 1,
                                   kMax >> 1,
                                   uint64_t{1} << 63,
                                   kMax >> 32,
                                   0x1FFFFFFFFULL,
                                   kMax - 0xFFFFFFFFULL};
    // One draw produces a block, and setting the counter back to 0 makes word 0 of that block the
    // next draw. Each word is then replaced by the untempered form of an edge value, so that
    // tempering yields exactly that value.
    Core base;
    init_genrand64(8, base.mt, &base.mti);
    genrand64_int64(base.mt, &base.mti);
    base.mti = 0;
    // The added i / 13 moves the pattern on by one entry each time round the 13 edges. Draw 12
    // takes entry 12 and draw 13 takes entry 1 instead of 0, so neighbours and lanes keep
    // changing.
    for (int i = 0; i < PRNGCORE_STATE_WORDS; ++i)
        base.mt[i] = untemper(kEdges[(i + i / std::size(kEdges)) % std::size(kEdges)]);
    for (const Level &l : all_levels()) {
        if (!prngcore_level_supported(l.level))
            continue;
        for (uint64_t span : kSpans) {
            SCOPED_TRACE(::testing::Message() << l.name << ", span " << span);
            // The reference has to draw from a copy of this altered state, as no seed of the
            // oracle stands for it. Rejections, such as the draw 0 under any nonzero threshold,
            // make 312 values need more than 312 draws. Both copies then regenerate from the same
            // altered words.
            Core c = base, single = base;
            SingleDraws draws{single};
            std::vector<uint64_t> x(PRNGCORE_STATE_WORDS);
            prngcore_bounded_fill_at(l.level, c.mt, &c.mti, span, x.data(), PRNGCORE_STATE_WORDS);
            for (size_t i = 0; i < x.size(); ++i)
                ASSERT_EQ(x[i], reference_bounded(draws, span)) << i;
            EXPECT_EQ(text(c), text(single));
        }
    }
}

// The ranges on every level: low + the bounded values, modulo 2^64, and the same state.
TEST(Integers, TheRangeFillIsLowPlusBoundedOnEveryLevel)
{
    for (const Level &l : all_levels()) {
        if (!prngcore_level_supported(l.level))
            continue;
        for (const Int64Bounds &b : kInt64Bounds) {
            SCOPED_TRACE(::testing::Message() << l.name << ", [" << b.low << ", " << b.high << "]");
            const uint64_t low = static_cast<uint64_t>(b.low);
            const uint64_t span = static_cast<uint64_t>(b.high) - low;
            Core c;
            Oracle o;
            started(12, 77, c, o);
            std::vector<int64_t> x(kValues);
            prngcore_uniform_int64_fill_at(l.level, c.mt, &c.mti, b.low, b.high, x.data(), kValues);
            for (int i = 0; i < kValues; ++i)
                ASSERT_EQ(x[i], static_cast<int64_t>(low + reference_bounded(o, span))) << i;
            // The range must cost exactly the draws of its span: adding low changes the values but
            // not which candidates are rejected.
            EXPECT_EQ(text(c), state_after(12, 77, o.drawn));
        }
    }
}

// A fill as 64-bit patterns, and its single-value twin.
struct FillKind {
    const char *name;
    // Values travel as 64-bit patterns so that one loop can compare every kind exactly. For
    // doubles this also tells +0 from -0, which comparing with == would not.
    std::function<void(Core &, uint64_t *, long)> fill;
    // One call must give the value and take the draws of one element of the fill, starting from
    // the same state.
    std::function<uint64_t(Core &)> single;
};

std::vector<FillKind> fill_kinds()
{
    std::vector<FillKind> kinds;
    // The three spans take different routes: 999 hardly ever rejects, 3 2^62 has a threshold of
    // 2^62 - 1 and rejects often, and kMax passes the draw through.
    for (uint64_t span : {uint64_t{999}, uint64_t{3} << 62, kMax})
        kinds.push_back({"bounded",
                         [span](Core &c, uint64_t *x, long n) {
                             prngcore_bounded_fill(c.mt, &c.mti, span, x, n);
                         },
                         [span](Core &c) { return prngcore_bounded(c.mt, &c.mti, span); }});
    kinds.push_back({"uniform_int64",
                     [](Core &c, uint64_t *x, long n) {
                         // Viewing uint64_t storage as int64_t is allowed, because the signed and
                         // unsigned forms of one type may alias. Doubles may not, which is why the
                         // exponential kind fills its own vector and copies the bits.
                         prngcore_uniform_int64_fill(c.mt, &c.mti, -7, int64_t{1} << 40,
                                                     reinterpret_cast<int64_t *>(x), n);
                     },
                     [](Core &c) {
                         return static_cast<uint64_t>(
                             prngcore_uniform_int64(c.mt, &c.mti, -7, int64_t{1} << 40));
                     }});
    kinds.push_back(
        {"uniform_uint64",
         [](Core &c, uint64_t *x, long n) {
             prngcore_uniform_uint64_fill(c.mt, &c.mti, uint64_t{1} << 63, kMax, x, n);
         },
         [](Core &c) { return prngcore_uniform_uint64(c.mt, &c.mti, uint64_t{1} << 63, kMax); }});
    kinds.push_back(
        {"exponential",
         [](Core &c, uint64_t *x, long n) {
             // The test also passes a negative n, which would become a huge size if converted
             // directly. The vector is then empty, and the original n still reaches the function
             // under test.
             std::vector<double> e(static_cast<size_t>(std::max(n, 0L)));
             prngcore_exponential_fill(c.mt, &c.mti, e.data(), n);
             for (size_t i = 0; i < e.size(); ++i)
                 x[i] = std::bit_cast<uint64_t>(e[i]);
         },
         [](Core &c) { return std::bit_cast<uint64_t>(prngcore_exponential(c.mt, &c.mti)); }});
    return kinds;
}

// A series in pieces whose ends fall around block ends equals the series at once and the single
// values, values and final state, from several counters.
TEST(Fills, InPiecesEqualAtOnceAndOneAtATime)
{
    // One round of these pieces covers 4016 values. The second round reaches 4960 and ends with a
    // piece cut to 40. The 0 in the middle checks that an empty piece does not disturb the series.
    constexpr long kPieces[] = {1, 2, 311, 312, 313, 0, 5, 1023, 1024, 1025};
    constexpr long kLength = 5000;
    for (const FillKind &kind : fill_kinds())
        for (int skip : {0, 1, 200, 311, 312}) {
            SCOPED_TRACE(::testing::Message() << kind.name << ", skip " << skip);
            Core whole, pieces, single;
            Oracle unused;
            started(2026, skip, whole, unused);
            pieces = single = whole;
            std::vector<uint64_t> a(kLength), b(kLength);
            kind.fill(whole, a.data(), kLength);
            // The piece index advances even when the piece is 0 long, so the loop moves on to the
            // next length and ends. The minimum keeps the last piece inside the buffer.
            for (long done = 0, p = 0; done < kLength; ++p) {
                const long m = std::min(kPieces[p % std::size(kPieces)], kLength - done);
                kind.fill(pieces, b.data() + done, m);
                done += m;
            }
            for (long i = 0; i < kLength; ++i) {
                ASSERT_EQ(a[i], b[i]) << i;
                ASSERT_EQ(a[i], kind.single(single)) << i;
            }
            EXPECT_EQ(text(whole), text(pieces));
            EXPECT_EQ(text(whole), text(single));
            // By now all three states are equal, so the untouched single core serves as the record
            // of the state before these two calls.
            kind.fill(whole, a.data(), 0);
            kind.fill(whole, a.data(), -3);
            EXPECT_EQ(text(whole), text(single)) << "n <= 0 draws nothing";
        }
}

TEST(Exponential, IsTheDefinitionOnEveryLevel)
{
    for (const Level &l : all_levels()) {
        if (!prngcore_level_supported(l.level))
            continue;
        // Each value takes exactly one draw, with no rejection, so advancing a second core with
        // single calls is enough to get the expected final state.
        for (int skip : {0, 5, 311}) {
            SCOPED_TRACE(::testing::Message() << l.name << ", skip " << skip);
            Core c, single;
            Oracle o;
            started(99, skip, c, o);
            single = c;
            std::vector<double> x(2500);
            prngcore_exponential_fill_at(l.level, c.mt, &c.mti, x.data(), 2500);
            for (int i = 0; i < 2500; ++i) {
                const double want = reference_exponential(o);
                ASSERT_TRUE(same(x[i], want)) << i;
                ASSERT_TRUE(same(prngcore_exponential(single.mt, &single.mti), want)) << i;
            }
            EXPECT_EQ(text(c), text(single));
        }
    }
}

// The draws that give u = 2^-53, the smallest, and u = 1, made the next draws by their
// untempered words at counter 0: 53 log 2, finite, and +0, on every level and one at a time.
TEST(Exponential, TheExtremeDrawsGiveTheLargestFiniteValueAndZero)
{
    Core base;
    init_genrand64(5, base.mt, &base.mti);
    genrand64_int64(base.mt, &base.mti);
    base.mti = 0;
    // Only the top 53 bits count, and these are the two ends of each extreme group: 0 and 2047
    // both shift down to 0, while kMax - 2047 and kMax both shift down to 2^53 - 1.
    const uint64_t draws[] = {0, 2047, kMax, kMax - 2047};
    for (int i = 0; i < 4; ++i)
        base.mt[i] = untemper(draws[i]);
    const double largest = -prngcore_log(0x1p-53);
    ASSERT_TRUE(std::isfinite(largest));
    EXPECT_NEAR(largest, 36.7368005696771, 1e-12);
    const double want[] = {largest, largest, 0.0, 0.0};
    for (const Level &l : all_levels()) {
        if (!prngcore_level_supported(l.level))
            continue;
        SCOPED_TRACE(l.name);
        Core c = base, single = base;
        // Nine values are asked for though only four draws are set up. The rest use the words
        // already in the block, and the counter of 9 below confirms one draw for each value.
        std::vector<double> x(9);
        prngcore_exponential_fill_at(l.level, c.mt, &c.mti, x.data(), 9);
        for (int i = 0; i < 4; ++i) {
            EXPECT_TRUE(same(x[i], want[i])) << i;
            EXPECT_TRUE(same(prngcore_exponential(single.mt, &single.mti), want[i])) << i;
        }
        EXPECT_EQ(c.mti, 9);
    }
    prngcore::mt64 g;
    // The prepared words and counter are copied into the engine, replacing its seeded state, so
    // the C++ distribution meets the same four draws as the C calls.
    g.with_core_state([&](uint64_t *mt, int *mti) {
        std::copy(std::begin(base.mt), std::end(base.mt), mt);
        *mti = base.mti;
    });
    prngcore::exponential_distribution<double> e;
    for (double w : want)
        EXPECT_TRUE(same(e(g), w));
}

// Fisher-Yates from the definition: the swaps of a shuffle of `count` elements.
std::vector<size_t> reference_order(Oracle &o, size_t count)
{
    std::vector<size_t> order(count);
    std::iota(order.begin(), order.end(), size_t{0});
    // The test comes before the decrement, so i runs from count - 1 down to 1, and counts of 0 and
    // 1 draw nothing. Each partner is on [0, i], including i itself. For count 3 with partners 0
    // and then 1, the order becomes 2, 1, 0. Afterwards order[i] is the original index of the
    // element now at i.
    for (size_t i = count; i-- > 1;)
        std::swap(order[i], order[reference_bounded(o, i)]);
    return order;
}

TEST(Shuffle, IsFisherYatesForEveryElementSize)
{
    for (size_t size : {1, 2, 3, 4, 8, 16, 24, 100})
        for (size_t count : {0, 1, 2, 3, 1000}) {
            SCOPED_TRACE(::testing::Message() << "size " << size << ", count " << count);
            Core c;
            Oracle o;
            started(41, 17, c, o);
            std::vector<unsigned char> bytes(size * count);
            // The pattern changes along the bytes of an element as well as from one element to the
            // next, so an element moved only in part differs from its source.
            for (size_t i = 0; i < bytes.size(); ++i)
                bytes[i] = static_cast<unsigned char>(i * 131 + i / size);
            const std::vector<unsigned char> original = bytes;
            prngcore_shuffle(c.mt, &c.mti, bytes.data(), count, size);
            const std::vector<size_t> order = reference_order(o, count);
            for (size_t i = 0; i < count; ++i)
                ASSERT_EQ(std::memcmp(&bytes[i * size], &original[order[i] * size], size), 0) << i;
            EXPECT_EQ(genrand64_int64(c.mt, &c.mti), o()) << "the same number of draws";
        }
}

TEST(Shuffle, PermutationAndTheCppShuffleAreTheCShuffle)
{
    for (long n : {0L, 1L, 2L, 1000L}) {
        SCOPED_TRACE(n);
        Core c, d;
        Oracle o;
        started(8, 3, c, o);
        d = c;
        std::vector<int64_t> p(n), q(n);
        prngcore_permutation(c.mt, &c.mti, p.data(), n);
        // A permutation is a shuffle of 0, 1, ..., n - 1, so shuffling these indices with the
        // other copy of the state must give the same array and the same final state.
        std::iota(q.begin(), q.end(), int64_t{0});
        prngcore_shuffle(d.mt, &d.mti, q.data(), q.size(), sizeof(int64_t));
        EXPECT_EQ(p, q);
        EXPECT_EQ(text(c), text(d));
        const std::vector<size_t> order = reference_order(o, static_cast<size_t>(n));
        EXPECT_TRUE(std::equal(p.begin(), p.end(), order.begin(),
                               [](int64_t a, size_t b) { return static_cast<size_t>(a) == b; }));

        prngcore::mt64 g(8);
        // Discarding three draws after seeding with 8 brings the engine to the place where
        // started(8, 3) left the core.
        g.discard(3);
        std::vector<int64_t> r(n);
        std::iota(r.begin(), r.end(), int64_t{0});
        prngcore::shuffle(r.begin(), r.end(), g);
        EXPECT_EQ(r, p);
        std::ostringstream os;
        os << g;
        EXPECT_EQ(os.str(), text(c));
    }
}

// Each of the n! orders of n = 4, 5, 6 elements, from 200 n! permutations: chi-square on
// n! - 1 degrees of freedom against its 0.001 upper quantile (Wilson-Hilferty), so a sound
// shuffle fails one seed in a thousand; the seed is fixed.
TEST(Permutation, EveryOrderOfFourToSixElementsIsEquallyLikely)
{
    constexpr double kZ = 3.090232;  // the normal's 0.999 quantile
    Core c;
    Oracle unused;
    // The one core runs on through all three sizes, so the permutations of 5 and 6 elements use
    // later draws of the same stream.
    started(314159, 0, c, unused);
    for (long n : {4L, 5L, 6L}) {
        long orders = 1;
        for (long i = 2; i <= n; ++i)
            orders *= i;
        const long draws = 200 * orders;
        std::map<std::vector<int64_t>, long> seen;
        std::vector<int64_t> p(n);
        for (long t = 0; t < draws; ++t) {
            prngcore_permutation(c.mt, &c.mti, p.data(), n);
            ++seen[p];
        }
        // The sum below visits only orders that occurred. An order never seen would owe it a term
        // equal to the expected count, so the map must hold all n! orders before the sum is
        // meaningful.
        ASSERT_EQ(static_cast<long>(seen.size()), orders) << n;
        const double expected = static_cast<double>(draws) / orders;
        double chi2 = 0;
        for (const auto &[order, count] : seen)
            chi2 += (count - expected) * (count - expected) / expected;
        const double df = static_cast<double>(orders - 1);
        // For n = 4 there are 23 degrees of freedom: 2 / (9 df) is about 0.00966, the bracket
        // about 1.294, its cube about 2.167, and the bound about 49.8.
        const double bound = df * std::pow(1 - 2 / (9 * df) + kZ * std::sqrt(2 / (9 * df)), 3);
        EXPECT_LT(chi2, bound) << n;
    }
}

// The partial forward Fisher-Yates from the definition, over a map of the displaced entries.
std::vector<uint64_t> reference_sample(Oracle &o, uint64_t n, uint64_t k)
{
    // An index that is missing still holds itself, so memory grows with k and not with n, and n
    // can be as large as 2^64 - 1.
    std::unordered_map<uint64_t, uint64_t> a;
    const auto at = [&a](uint64_t i) {
        const auto it = a.find(i);
        return it == a.end() ? i : it->second;
    };
    std::vector<uint64_t> out;
    for (uint64_t i = 0; i < k; ++i) {
        // The partner lies in [i, n - 1], so k must not exceed n or the span would wrap. The last
        // element of a full sample has span 0 and still takes a draw.
        const uint64_t j = i + reference_bounded(o, n - 1 - i);
        // Both entries are read before either is written. With partners 3 and 3 for i = 0 and 1,
        // the first step outputs 3 and leaves 0 at index 3, and the second outputs that 0. When j
        // equals i the two writes store the same value.
        const uint64_t ai = at(i), aj = at(j);
        a[i] = aj;
        a[j] = ai;
        out.push_back(aj);
    }
    return out;
}

struct SampleCase {
    uint64_t n, k;
};

// The cases run from one value to the whole population, with k = n / 4 between, and end with
// populations far too large to hold as an array.
const SampleCase kSampleCases[] = {{1, 1},
                                   {10, 3},
                                   {10, 10},
                                   {256, 1},
                                   {257, 1},
                                   {1000, 250},
                                   {1000, 1000},
                                   {100000, 300},
                                   {100000, 25000},
                                   {1000003, 10},
                                   {uint64_t{1} << 63, 5000},
                                   {kMax, 1000}};

TEST(Sample, IsThePartialForwardShuffle)
{
    for (const SampleCase &s : kSampleCases) {
        SCOPED_TRACE(::testing::Message() << s.k << " of " << s.n);
        Core c;
        Oracle o;
        started(606, 100, c, o);
        prngcore::mt64 g(606);
        g.discard(100);
        std::vector<uint64_t> out(s.k), cpp;
        ASSERT_EQ(prngcore_sample(c.mt, &c.mti, s.n, out.data(), static_cast<long>(s.k)), 0);
        EXPECT_EQ(out, reference_sample(o, s.n, s.k));
        EXPECT_EQ(static_cast<uint64_t>(std::set<uint64_t>(out.begin(), out.end()).size()), s.k);
        EXPECT_LT(*std::max_element(out.begin(), out.end()), s.n);
        // Drawn once and kept, because both the C core and the mt64 are compared with it. A second
        // call of o() would already be one draw further on.
        const uint64_t next = o();
        EXPECT_EQ(genrand64_int64(c.mt, &c.mti), next) << "the same number of draws";
        prngcore::sample(s.n, s.k, std::back_inserter(cpp), g);
        EXPECT_EQ(cpp, out);
        EXPECT_EQ(g(), next);
    }
}

// Both of prngcore_sample's paths give the same values and take the same draws.
TEST(Sample, DenseAndHashedPathsAgree)
{
    namespace d = prngcore::integers_detail;
    for (const SampleCase &s : kSampleCases) {
        // The dense path needs a scratch array of n words, so the two largest populations are left
        // out here.
        if (s.n > 2000000)
            continue;
        SCOPED_TRACE(::testing::Message() << s.k << " of " << s.n);
        Oracle a{std::mt19937_64(77)}, b{std::mt19937_64(77)};
        std::vector<uint64_t> scratch(s.n), dense, hashed;
        // The scratch array arrives full of zeros and not as 0, 1, ..., n - 1, so the dense path
        // has to set up its own starting order.
        d::sample_dense(a, s.n, s.k, scratch.data(), [&](uint64_t v) { dense.push_back(v); });
        const size_t slots = d::sample_table_slots(s.k);
        // Each slot must carry the empty marker before the call, because zero is a valid index and
        // could not mark a free slot. The table size has to come from sample_table_slots for the
        // same k.
        std::vector<d::SampleSlot> table(slots, {d::kEmptySlot, 0});
        d::sample_hashed(b, s.n, s.k, table.data(), slots,
                         [&](uint64_t v) { hashed.push_back(v); });
        EXPECT_EQ(dense, hashed);
        EXPECT_EQ(a.drawn, b.drawn);
        // Exactly k draws means that nothing was rejected. For n of about a million the chance of
        // a rejection is below 10^-13 a draw, and the seed is fixed.
        EXPECT_EQ(a.drawn, static_cast<long>(s.k));
    }
}

TEST(Sample, TooManyOrNoneDrawsNothing)
{
    Core c;
    Oracle o;
    started(1, 0, c, o);
    const std::string before = text(c);
    std::vector<uint64_t> out(11, 7);
    EXPECT_EQ(prngcore_sample(c.mt, &c.mti, 10, out.data(), 11), -1);
    // Asking for one value from an empty population is an error, while asking for none or for a
    // negative number succeeds with 0, even from an empty population. In all these cases the
    // output keeps its sevens.
    EXPECT_EQ(prngcore_sample(c.mt, &c.mti, 0, out.data(), 1), -1);
    EXPECT_EQ(prngcore_sample(c.mt, &c.mti, 10, out.data(), 0), 0);
    EXPECT_EQ(prngcore_sample(c.mt, &c.mti, 0, out.data(), -1), 0);
    EXPECT_EQ(out, std::vector<uint64_t>(11, 7));
    EXPECT_EQ(text(c), before);
    prngcore::mt64 g(1);
    std::vector<uint64_t> none;
    prngcore::sample(10, 11, std::back_inserter(none), g);
    EXPECT_TRUE(none.empty());
    EXPECT_EQ(g, prngcore::mt64(1));
}

// The header's 128-bit product, the compiler's or the portable one, against the portable words
// of the project's 128-bit type.
TEST(Integers, TheWideProductIsExact)
{
    std::vector<uint64_t> x = {0,
                               1,
                               2,
                               0xFFFFFFFFULL,
                               0x100000000ULL,
                               uint64_t{1} << 63,
                               kMax,
                               kMax - 1,
                               0x9E3779B97F4A7C15ULL};
    std::mt19937_64 rng(5);
    // Shifting by 0 to 63 bits gives operands of many magnitudes, so the products include ones
    // with an empty high word and ones with carries between the halves.
    for (int i = 0; i < 200; ++i)
        x.push_back(rng() >> (i % 64));
    for (uint64_t a : x)
        for (uint64_t b : x) {
            const auto m = prngcore::integers_detail::wide_product(a, b);
            const U128Words want = U128Words(a) * U128Words(b);
            ASSERT_EQ(m.high, want.high()) << a << " * " << b;
            ASSERT_EQ(m.low, want.low()) << a << " * " << b;
        }
}

// uniform_int<T> over mt64 takes the C functions' values and leaves their state, for integer
// types of every width and sign.
template <class T>
void expect_uniform_int_is_the_c_one(T low, T high)
{
    // The unary plus promotes 8-bit types to int, so that the trace shows numbers and not
    // characters.
    SCOPED_TRACE(::testing::Message()
                 << "[" << +low << ", " << +high << "] of a " << sizeof(T) << "-byte type");
    prngcore::mt64 g(12);
    g.discard(305);
    Core c;
    Oracle unused;
    started(12, 305, c, unused);
    prngcore::uniform_int<T> d(low, high);
    EXPECT_EQ(d.a(), low);
    EXPECT_EQ(d.b(), high);
    EXPECT_EQ(d.min(), low);
    EXPECT_EQ(d.max(), high);
    // Starting 305 draws in, 700 values reach at least draw 1005 and so cross several block ends.
    for (int i = 0; i < 700; ++i) {
        T want;
        // The C function is chosen by sign so that the bounds keep their value when widened: -128
        // must stay -128, and an unsigned bound above 2^63 would not fit an int64_t. Narrowing
        // back to T loses nothing, as the result lies between the bounds.
        if constexpr (std::is_signed_v<T>)
            want = static_cast<T>(prngcore_uniform_int64(c.mt, &c.mti, low, high));
        else
            want = static_cast<T>(prngcore_uniform_uint64(c.mt, &c.mti, low, high));
        ASSERT_EQ(d(g), want) << i;
    }
    std::ostringstream os;
    os << g;
    EXPECT_EQ(os.str(), text(c));
}

TEST(UniformInt, OverMt64IsTheCFunctionsForEveryType)
{
    expect_uniform_int_is_the_c_one<int8_t>(-128, 127);
    expect_uniform_int_is_the_c_one<int8_t>(-3, 3);
    expect_uniform_int_is_the_c_one<uint8_t>(0, 255);
    expect_uniform_int_is_the_c_one<int16_t>(-1000, 30000);
    expect_uniform_int_is_the_c_one<uint16_t>(7, 65535);
    expect_uniform_int_is_the_c_one<int>(0, 999);
    expect_uniform_int_is_the_c_one<int>(std::numeric_limits<int>::min(),
                                         std::numeric_limits<int>::max());
    expect_uniform_int_is_the_c_one<unsigned>(1, 0xFFFFFFFFU);
    expect_uniform_int_is_the_c_one<int64_t>(kMin64, kMax64);
    expect_uniform_int_is_the_c_one<int64_t>(-5, 1000000000000000000);
    expect_uniform_int_is_the_c_one<uint64_t>(0, kMax);
    expect_uniform_int_is_the_c_one<uint64_t>(uint64_t{1} << 63, (uint64_t{1} << 63) + 2);
}

// Over std::mt19937_64 the values are the definition's; over a 32-bit engine, a 64-bit draw is
// two values, the first the high half.
TEST(UniformInt, OverOtherEnginesIsTheDefinition)
{
    std::mt19937_64 g(44);
    Oracle o{std::mt19937_64(44)};
    prngcore::uniform_int<int64_t> d(-10, 10);
    for (int i = 0; i < 500; ++i)
        ASSERT_EQ(d(g), -10 + static_cast<int64_t>(reference_bounded(o, 20))) << i;

    // Two engines with one seed: narrow feeds the distribution, and pairs builds the expected
    // 64-bit draws from the same 32-bit values.
    std::mt19937 narrow(45), pairs(45);
    prngcore::uniform_int<uint64_t> full;
    prngcore::uniform_int<uint64_t>::param_type wide(0, (uint64_t{1} << 63) + 1);
    for (int i = 0; i < 500; ++i) {
        // The high half is drawn in its own statement because C++ does not fix the order in which
        // the operands of | are evaluated.
        const uint64_t high = pairs();
        ASSERT_EQ(full(narrow), (high << 32) | pairs()) << i;
    }
    // The 64-bit draws are made ahead because the number needed is not known. With r = 2^63 + 2
    // nearly half are rejected, so 500 values need about 1000 of the 2000 words, and at() throws
    // if they should run out.
    std::vector<uint64_t> words;
    for (int i = 0; i < 2000; ++i) {
        const uint64_t high = pairs();
        words.push_back((high << 32) | pairs());
    }
    size_t next = 0;
    for (int i = 0; i < 500; ++i) {
        // The bounds passed here apply to this call, while the object itself keeps its default
        // full range.
        const uint64_t got = full(narrow, wide);
        const u128 r = u128(wide.b()) + u128(1);
        const u128 threshold = (u128(1) << 64) % r;
        u128 m;
        do
            m = u128(words.at(next++)) * r;
        while (u128(static_cast<uint64_t>(m)) < threshold);
        ASSERT_EQ(got, static_cast<uint64_t>(m >> 64)) << i;
    }
}

TEST(UniformInt, ParametersCompareAndRoundTripAsText)
{
    prngcore::uniform_int<int8_t> a(-128, 5), b;
    EXPECT_FALSE(a == b);
    EXPECT_EQ(b.a(), 0);
    EXPECT_EQ(b.b(), 127);
    std::stringstream ss;
    ss << a;
    // The 8-bit bounds must be written as numbers and not as characters, or reading them back
    // would not restore the range.
    EXPECT_EQ(ss.str(), "-128 5");
    ss >> b;
    EXPECT_TRUE(a == b);
    b.param(prngcore::uniform_int<int8_t>::param_type(1, 2));
    EXPECT_EQ(b.param(), prngcore::uniform_int<int8_t>::param_type(1, 2));
    // -129 does not fit an int8_t, so the read must set the stream's fail state and leave the
    // earlier range [1, 2] in place.
    std::istringstream bad("-129 5");
    bad >> b;
    EXPECT_TRUE(bad.fail());
    EXPECT_EQ(b.a(), 1);
}

TEST(Exponential, TheDistributionOverMt64IsTheCFunction)
{
    prngcore::mt64 g(31);
    Core c;
    Oracle unused;
    started(31, 0, c, unused);
    // A rate of 4 divides the standard value by 4. Both distributions draw in turn from the same
    // engine, so the C calls below must keep the same order to stay in step.
    prngcore::exponential_distribution<double> standard, fast(4.0);
    EXPECT_EQ(fast.lambda(), 4.0);
    for (int i = 0; i < 700; ++i) {
        ASSERT_TRUE(same(standard(g), prngcore_exponential(c.mt, &c.mti))) << i;
        ASSERT_TRUE(same(fast(g), prngcore_exponential(c.mt, &c.mti) / 4.0)) << i;
    }
    std::vector<double> x(400), y(400);
    // The fill carries on after the 1400 single draws, 152 words into a block, so it is checked
    // from a partly used block.
    prngcore::exponential_fill(g, x);
    prngcore_exponential_fill(c.mt, &c.mti, y.data(), 400);
    for (int i = 0; i < 400; ++i)
        ASSERT_TRUE(same(x[i], y[i])) << i;
    std::ostringstream os;
    os << g;
    EXPECT_EQ(os.str(), text(c));
}

}  // namespace
