// Tests of the polynomial arithmetic behind the jumps: carry-less products, squaring and powers
// modulo P, the table's P and J, Berlekamp-Massey and the two-word integers.  std::mt19937_64 is an
// independent oracle for P.
#include <prngcore/src/gf2.h>
#include <tools/berlekamp_massey.h>

#include "modulus.h"
#include "prngcore_jump_table.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <random>
#include <vector>

using namespace prngcore::detail;

namespace {

constexpr uint64_t kTwo63 = uint64_t{1} << 63;
constexpr uint64_t kMax64 = ~uint64_t{0};

// Carry-less products bit by bit.
void naive_clmul(uint64_t a, uint64_t b, uint64_t *lo, uint64_t *hi)
{
    *lo = *hi = 0;
    // Bit i of b adds a shifted left by i, with the bits pushed out of the low word going to the
    // high one. For a = 2^63 and b = 2, lo gets 0 and hi gets 1, which is x^64. At i = 0 the right
    // shift would be by 64, which is undefined, hence the condition.
    for (int i = 0; i < kWordBits; ++i)
        if ((b >> i) & 1) {
            *lo ^= a << i;
            *hi ^= i ? a >> (kWordBits - i) : 0;
        }
}

// The distinct row kernels. Where asking for the hardware one returns the same function as the
// portable one, it is listed once and not tested twice.
std::vector<ClmulRows> kernels()
{
    std::vector<ClmulRows> k = {clmul_rows(false)};
    if (clmul_rows(true) != k[0])
        k.push_back(clmul_rows(true));
    return k;
}

TEST(Gf2, RowKernelsMatchBitwiseProducts)
{
    std::mt19937_64 rng(1);
    const std::vector<uint64_t> edge = {0, 1, 3, kTwo63, kMax64, 0x8000000000000001ULL};
    for (int n : {0, 1, 2, 3, 4, 5, kPolyWords}) {
        std::vector<uint64_t> q = edge, src(static_cast<size_t>(n));
        for (int i = 0; i < 4; ++i)
            q.push_back(rng());
        // Sources take the edge values first and random words once those run out, so the short
        // lengths work on edge values alone and the full polynomial length is mostly random.
        for (size_t j = 0; j < src.size(); ++j)
            src[j] = j < edge.size() ? edge[j] : rng();
        const int nq = static_cast<int>(q.size());
        // Offsets one apart, so that rows overlap.
        std::vector<int> offset(q.size());
        for (int b = 0; b < nq; ++b)
            offset[static_cast<size_t>(b)] = b;
        // Row b writes words b to b + n, so the last word touched is nq + n - 1 and one spare word
        // follows it. That word must keep its random value, which catches a kernel that writes one
        // too far.
        std::vector<uint64_t> want(static_cast<size_t>(nq + n + 1));
        // The output starts as noise, not zeros, because a kernel must XOR its products into what
        // is there. The same start is saved for each kernel in turn.
        for (auto &w : want)
            w = rng();
        const std::vector<uint64_t> start = want;
        for (int b = 0; b < nq; ++b)
            for (int j = 0; j < n; ++j) {
                uint64_t lo, hi;
                naive_clmul(q[static_cast<size_t>(b)], src[static_cast<size_t>(j)], &lo, &hi);
                want[static_cast<size_t>(b + j)] ^= lo;
                want[static_cast<size_t>(b + j + 1)] ^= hi;
            }
        for (ClmulRows k : kernels()) {
            std::vector<uint64_t> got = start;
            k(q.data(), offset.data(), nq, src.data(), n, got.data());
            EXPECT_EQ(got, want) << "n " << n;
        }
    }
}

using Poly = std::array<uint64_t, kPolyWords>;

Poly random_poly(std::mt19937_64 &rng)
{
    Poly a;
    for (auto &w : a)
        w = rng();
    // Clears the coefficients from the degree up: 19937 % 64 is 33, so the last word keeps its low
    // 33 bits and the result is already reduced modulo P.
    a[kPolyWords - 1] &= (uint64_t{1} << (kCharPolyDegree % kWordBits)) - 1;
    return a;
}

// a^2 mod P bit by bit.
Poly naive_sqr_mod(const Poly &a)
{
    std::vector<uint64_t> r(2 * kPolyWords, 0);
    // Over GF(2) the cross terms of a square cancel in pairs, so coefficient i simply moves to 2i.
    // The highest possible is 2 * 19936 = 39872, which fits in twice the polynomial's words.
    for (int i = 0; i < kCharPolyDegree; ++i)
        if (gf2_coeff(a.data(), i))
            r[static_cast<size_t>(2 * i / kWordBits)] |= uint64_t{1} << (2 * i % kWordBits);
    // Long division from the top. P's leading coefficient is 1, so adding P shifted by i - 19937
    // clears bit i and changes only lower ones; going downwards, no cleared bit comes back. What
    // remains lies below the degree.
    for (int i = 2 * kCharPolyDegree; i >= kCharPolyDegree; --i)
        if (gf2_coeff(r.data(), i))
            for (int j = 0; j <= kCharPolyDegree; ++j)
                if (gf2_coeff(kJumpCharPoly, j)) {
                    const int k = i - kCharPolyDegree + j;
                    r[static_cast<size_t>(k / kWordBits)] ^= uint64_t{1} << (k % kWordBits);
                }
    Poly out;
    std::copy(r.begin(), r.begin() + kPolyWords, out.begin());
    return out;
}

// The distinct reductions, listed as in kernels(), so that the squaring test can pair each with
// each row kernel.
std::vector<ReduceShifted> reductions()
{
    std::vector<ReduceShifted> r = {reduce_shifted_kernel(false)};
    if (reduce_shifted_kernel(true) != r[0])
        r.push_back(reduce_shifted_kernel(true));
    return r;
}

// Every row kernel with every reduction, the AVX-512 one included where the processor has it; the
// polynomial of all ones below the degree fills every word of the product.
TEST(Gf2, SquaringMatchesBitwiseReduction)
{
    std::mt19937_64 rng(2);
    for (int i = 0; i < 3; ++i) {
        Poly a = random_poly(rng);
        if (i == 0)
            for (int j = 0; j < kCharPolyDegree; ++j)
                a[static_cast<size_t>(j / kWordBits)] |= uint64_t{1} << (j % kWordBits);
        const Poly want = naive_sqr_mod(a);
        const std::vector<ClmulRows> rows = kernels();
        const std::vector<ReduceShifted> reduce = reductions();
        for (size_t r = 0; r < rows.size(); ++r)
            for (size_t d = 0; d < reduce.size(); ++d) {
                // A copy, so that swapping in the kernels under test leaves the modulus the other
                // tests use as it was.
                Gf2Modulus m = modulus();
                m.rows = rows[r];
                m.reduce = reduce[d];
                Poly got;
                sqr_mod(&m, a.data(), got.data());
                EXPECT_EQ(got, want) << "row kernel " << r << ", reduction " << d;
            }
    }
}

TEST(Gf2, PowersOfXMatchRepeatedMultiplication)
{
    // The values sit around a word boundary, around the degree, where the first reduction takes
    // place, and around twice the degree. They must not decrease, because the reference a is
    // carried from one to the next by single multiplications by x.
    const std::vector<int> exponents = {0, 1, 63, 64, 19936, 19937, 19938, 39873, 39874, 100003};
    Poly a{};
    a[0] = 1;
    int e = 0;
    for (int want_e : exponents) {
        for (; e < want_e; ++e)
            mul_x(&modulus(), a.data());
        // Both the hardware and the portable modulus must give the same power.
        for (bool hw : {true, false}) {
            Poly got;
            powx(&modulus(hw), static_cast<u128>(e), got.data());
            EXPECT_EQ(got, a) << "e " << e << (hw ? "" : ", portable");
        }
    }
}

TEST(Gf2, DivisionByPowersOfXUndoesMultiplication)
{
    std::mt19937_64 rng(3);
    // Division undoes multiplication because P has constant term 1, which makes x invertible
    // modulo P. The distances lie around one word, where bits start to cross from word to word,
    // and reach 624, well past it.
    for (int k : {1, 63, 64, 65, 2 * kStateWords}) {
        const Poly a = random_poly(rng);
        Poly b = a;
        for (int i = 0; i < k; ++i)
            mul_x(&modulus(), b.data());
        div_x_pow(&modulus(), b.data(), k);
        EXPECT_EQ(b, a) << "k " << k;
    }
}

TEST(Gf2, PIsIrreducibleAndJIsXToTheTwoTo128)
{
    // 19937 is prime, so x^(2^19937) = x mod P leaves P only factors of degree 1 or 19937, and
    // P(0) = P(1) = 1 rules out degree 1.
    Poly a{};
    a[0] = 2;
    // The word 2 has just bit 1 set, so a starts as the polynomial x, and 19937 squarings take it
    // to x^(2^19937). Input and output are the same array, so this relies on sqr_mod working in
    // place.
    for (int i = 0; i < kCharPolyDegree; ++i)
        sqr_mod(&modulus(), a.data(), a.data());
    Poly x{};
    x[0] = 2;
    EXPECT_EQ(a, x);
    // Over GF(2), P(1) is the number of nonzero coefficients modulo 2, so an odd weight means P(1)
    // = 1.
    int weight = 0;
    for (uint64_t w : kJumpCharPoly)
        weight += std::popcount(w);
    EXPECT_EQ(weight % 2, 1);

    // Another route than the tool's: x^(2^128 - 1) by squaring and multiplying, then once more x.
    Poly j;
    // 2^128 does not fit in a u128, so the largest exponent that does is used and the last factor
    // x is multiplied in separately.
    powx(&modulus(), ~u128{0}, j.data());
    mul_x(&modulus(), j.data());
    EXPECT_TRUE(std::equal(j.begin(), j.end(), kJumpPoly2To128));
}

TEST(Table, PAnnihilatesTheStandardEngineAndHasDegree19937)
{
    EXPECT_TRUE(gf2_coeff(kJumpCharPoly, kCharPolyDegree));
    EXPECT_TRUE(gf2_modulus_fits(kJumpCharPoly));
    std::vector<int> terms;
    for (int j = 0; j <= kCharPolyDegree; ++j)
        if (gf2_coeff(kJumpCharPoly, j))
            terms.push_back(j);
    EXPECT_EQ(terms.back(), 19937);
    for (uint64_t seed : {uint64_t{1}, uint64_t{0xDEADBEEFCAFEF00D}}) {
        std::mt19937_64 g(seed);
        g.discard(seed % 1000);
        // The extra 3000 values give 3000 positions at which to apply the recurrence, since a
        // check at n reads up to n + 19937.
        std::vector<uint64_t> y(static_cast<size_t>(kCharPolyDegree + 3000));
        for (auto &v : y)
            v = g();
        for (size_t n = 0; n + kCharPolyDegree < y.size(); ++n) {
            // The generator is linear over GF(2), so the outputs that P's terms select must XOR to
            // zero. Working on whole words checks the 64 bit positions at once.
            uint64_t acc = 0;
            for (int j : terms)
                acc ^= y[n + static_cast<size_t>(j)];
            ASSERT_EQ(acc, 0u) << "seed " << seed << ", position " << n;
        }
    }
}

// Packs bit k of the sequence into bit k % 64 of word k / 64. The buffer has a fixed size whatever
// the length, so s must fit in kBmWords words; shorter sequences leave the rest zero.
std::vector<uint64_t> bits_of(const std::vector<bool> &s)
{
    std::vector<uint64_t> w(static_cast<size_t>(kBmWords), 0);
    for (size_t k = 0; k < s.size(); ++k)
        if (s[k])
            w[k / kWordBits] |= uint64_t{1} << (k % kWordBits);
    return w;
}

// Returns the linear complexity and leaves the connection polynomial in connection, which is
// resized and zeroed first so that a vector can be reused between calls.
int complexity(const std::vector<bool> &s, std::vector<uint64_t> *connection)
{
    connection->assign(static_cast<size_t>(kBmPolyWords), 0);
    return berlekamp_massey(bits_of(s).data(), static_cast<int>(s.size()), connection->data());
}

TEST(BerlekampMassey, FindsPFromOtherBitsOfTheStandardEngine)
{
    // P is irreducible, so a nonzero sequence taken from one output bit has P itself as its
    // minimal polynomial, whichever bit and seed are chosen.
    for (auto [seed, bit] : std::vector<std::pair<uint64_t, int>>{{7, 63}, {123456789, 17}}) {
        std::mt19937_64 g(seed);
        std::vector<bool> s(static_cast<size_t>(kBmMaxBits));
        for (size_t k = 0; k < s.size(); ++k)
            s[k] = (g() >> bit) & 1;
        std::vector<uint64_t> c;
        const int len = complexity(s, &c);
        ASSERT_EQ(len, kCharPolyDegree);
        Poly p;
        // The connection polynomial lists its coefficients in the opposite order to P: 1 + x^a +
        // x^L corresponds to x^L + x^(L-a) + 1. Reversal needs the exact length, which is why the
        // check above is fatal.
        reciprocal(c.data(), len, p.data());
        EXPECT_TRUE(std::equal(p.begin(), p.end(), kJumpCharPoly))
            << "seed " << seed << ", bit " << bit;
    }
}

TEST(BerlekampMassey, RecoversKnownRecurrences)
{
    // s_n = s_{n-a} + s_{n-L} for primitive trinomials x^L + x^(L-a) + 1: any nonzero start has
    // linear complexity L, and C = 1 + x^a + x^L.
    struct Case {
        int a, len;
    };
    for (const Case &k : std::vector<Case>{{3, 5}, {28, 31}, {38, 89}, {1, 127}}) {
        // 2L terms determine a recurrence of length L; the ten extra must then fit without
        // changing it.
        std::vector<bool> s(static_cast<size_t>(2 * k.len + 10));
        // The first L bits come from a fixed pattern, and != on bools is addition over GF(2). For
        // a = 3, L = 5 the start is 1, 0, 1, 0, 1, and the next term is s_2 + s_0 = 1 + 1 = 0.
        for (size_t n = 0; n < s.size(); ++n)
            s[n] = n < static_cast<size_t>(k.len)
                       ? (0x9E3779B97F4A7C15ULL >> (n % kWordBits)) & 1
                       : s[n - static_cast<size_t>(k.a)] != s[n - static_cast<size_t>(k.len)];
        std::vector<uint64_t> c;
        EXPECT_EQ(complexity(s, &c), k.len);
        std::vector<uint64_t> want(static_cast<size_t>(kBmPolyWords), 0);
        for (int t : {0, k.a, k.len})
            want[static_cast<size_t>(t / kWordBits)] |= uint64_t{1} << (t % kWordBits);
        EXPECT_EQ(c, want) << "L " << k.len;
    }
    // A lone 1 after k zeros has linear complexity k + 1; all zeros has 0.
    for (int k : {0, 1, 63, 64, 100}) {
        // A register whose first k cells are zero would give zeros for good, so it must be long
        // enough to hold the 1 itself. With k = 0 that is length 1.
        std::vector<bool> s(200);
        s[static_cast<size_t>(k)] = true;
        std::vector<uint64_t> c;
        EXPECT_EQ(complexity(s, &c), k + 1);
    }
    std::vector<uint64_t> c;
    EXPECT_EQ(complexity(std::vector<bool>(200), &c), 0);
}

}  // namespace

#if defined(__SIZEOF_INT128__)
namespace {

using Native = unsigned __int128;

Native native(U128Words a) { return (static_cast<Native>(a.high()) << 64) | a.low(); }

::testing::AssertionResult same(U128Words got, Native want)
{
    // On failure the halves are printed apart, since streams have no output for the built-in
    // 128-bit type.
    if (native(got) == want)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure()
           << std::hex << got.high() << ":" << got.low() << ", want "
           << static_cast<uint64_t>(want >> 64) << ":" << static_cast<uint64_t>(want);
}

}  // namespace

// The two-word type that stands in where the compiler has no 128-bit integer, against the
// compiler's own, on edge values and random ones.
TEST(U128Words, AgreesWithTheBuiltInType)
{
    std::mt19937_64 rng(128);
    // These sit where one word carries into the other: the largest 64-bit value, 2^64 itself, the
    // top bit alone and all bits set.
    std::vector<U128Words> values = {0, 1, 311, 312, uint64_t{1} << 63, ~uint64_t{0},
                                     U128Words{1, 0}, ~U128Words{0}, U128Words{1} << 127};
    for (int i = 0; i < 40; ++i) {
        const uint64_t hi = rng(), lo = rng();
        // The shifts are 0, 31, 62, 93 and 124, and every third high word is zero, so the values
        // range over many magnitudes and quotients are not nearly all 0 or 1. Expected results
        // start from the value actually stored, so this shift need not be right for the checks to
        // hold.
        values.push_back(U128Words{i % 3 ? hi : 0, lo} >> (i % 5 * 31));
    }
    for (U128Words a : values) {
        const Native na = native(a);
        EXPECT_EQ(static_cast<bool>(a), na != 0);
        EXPECT_EQ(static_cast<int>(a), static_cast<int>(na));
        // A shift by 0 or 64 is where a split across two words would otherwise move a word by a
        // full 64 bits, which is undefined; 63 and 65 are their neighbours. For example, 1 << 65
        // is high word 2, low word 0.
        for (int s : {0, 1, 4, 63, 64, 65, 127}) {
            EXPECT_TRUE(same(a << s, na << s)) << s;
            EXPECT_TRUE(same(a >> s, na >> s)) << s;
        }
        // Every ordered pair, a value with itself included. Sums, differences and products wrap
        // modulo 2^128 on both sides, so 0 - 1 must give all ones.
        for (U128Words b : values) {
            const Native nb = native(b);
            EXPECT_TRUE(same(a ^ b, na ^ nb));
            EXPECT_TRUE(same(a & b, na & nb));
            EXPECT_TRUE(same(a + b, na + nb));
            EXPECT_TRUE(same(a - b, na - nb));
            EXPECT_TRUE(same(a * b, na * nb));
            EXPECT_EQ(a < b, na < nb);
            EXPECT_EQ(a == b, na == nb);
            // Division by zero is undefined for the built-in type, so there is nothing to compare
            // with.
            if (nb != 0) {
                EXPECT_TRUE(same(a / b, na / nb));
                EXPECT_TRUE(same(a % b, na % nb));
            }
        }
    }
}
#endif
