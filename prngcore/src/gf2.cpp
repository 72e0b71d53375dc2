// GF(2) arithmetic modulo P (see gf2.h).  The PCLMUL and AVX-512 kernels carry their target
// attributes and are chosen only after asking the processor.
#include "gf2.h"

#include <bit>
#include <cstring>

#if defined(PRNGCORE_X86_SIMD)
#include <immintrin.h>
#endif

namespace prngcore::detail {

constexpr uint64_t kLowHalf = 0xFFFFFFFFULL;
constexpr int kNibbleBits = 4;
constexpr int kNibbleValues = 1 << kNibbleBits;

static void clmul_rows_portable(const uint64_t *q, const int *offset, int nq, const uint64_t *src,
                                int n, uint64_t *dst)
{
    for (int b = 0; b < nq; ++b) {
        // Shift-and-add four bits at a time, from q times every polynomial of degree below 4.
        u128 tbl[kNibbleValues];
        tbl[0] = 0;
        tbl[1] = q[b];
        for (int t = 2; t < kNibbleValues; ++t)
            tbl[t] = (t & 1) ? (tbl[t - 1] ^ q[b]) : (tbl[t / 2] << 1);
        uint64_t *d = dst + offset[b];
        uint64_t carry = 0;
        for (int j = 0; j < n; ++j) {
            u128 acc = 0;
            for (int s = kWordBits - kNibbleBits; s >= 0; s -= kNibbleBits)
                acc = (acc << kNibbleBits) ^ tbl[(src[j] >> s) & (kNibbleValues - 1)];
            d[j] ^= static_cast<uint64_t>(acc) ^ carry;
            carry = static_cast<uint64_t>(acc >> kWordBits);
        }
        d[n] ^= carry;
    }
}

#if defined(PRNGCORE_X86_SIMD)
// Immediates of _mm_clmulepi64_si128, choosing the low word of the first operand and the low or
// the high word of the second; and a word's shift in bytes.
constexpr int kClmulLowLow = 0x00;
constexpr int kClmulLowHigh = 0x10;
constexpr int kWordBytes = sizeof(uint64_t);

[[gnu::target("pclmul")]] static inline uint64_t high_word(__m128i x)
{
    return static_cast<uint64_t>(_mm_cvtsi128_si64(_mm_unpackhi_epi64(x, x)));
}

// Rows of neighbouring offsets overlap, so dst is read and written a word at a time: a wider
// access straddling two earlier narrower ones would stall store-to-load forwarding.
[[gnu::target("pclmul")]] static void clmul_rows_pclmul(const uint64_t *q, const int *offset,
                                                        int nq, const uint64_t *src, int n,
                                                        uint64_t *dst)
{
    for (int b = 0; b < nq; ++b) {
        const __m128i qq = _mm_cvtsi64_si128(static_cast<long long>(q[b]));
        uint64_t *d = dst + offset[b];
        uint64_t carry = 0;  // the high word of the previous product, bound for d[j]
        int j = 0;
        for (; j + 2 <= n; j += 2) {
            const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i *>(src + j));
            const __m128i p0 = _mm_clmulepi64_si128(qq, v, kClmulLowLow);
            const __m128i p1 = _mm_clmulepi64_si128(qq, v, kClmulLowHigh);
            const __m128i x = _mm_xor_si128(p0, _mm_slli_si128(p1, kWordBytes));
            d[j] ^= static_cast<uint64_t>(_mm_cvtsi128_si64(x)) ^ carry;
            d[j + 1] ^= high_word(x);
            carry = high_word(p1);
        }
        if (j < n) {
            const __m128i v = _mm_loadl_epi64(reinterpret_cast<const __m128i *>(src + j));
            const __m128i p = _mm_clmulepi64_si128(qq, v, kClmulLowLow);
            d[j] ^= static_cast<uint64_t>(_mm_cvtsi128_si64(p)) ^ carry;
            carry = high_word(p);
        }
        d[n] ^= carry;
    }
}
#endif

ClmulRows clmul_rows(bool allow_hw)
{
#if defined(PRNGCORE_X86_SIMD)
    if (allow_hw && __builtin_cpu_supports("pclmul"))
        return clmul_rows_pclmul;
#endif
    (void)allow_hw;
    return clmul_rows_portable;
}

void modulus_init(Gf2Modulus *m, const uint64_t *p, bool allow_hw)
{
    std::memcpy(m->p, p, sizeof m->p);
    uint64_t low[kPolyWords];
    std::memcpy(low, p, sizeof low);
    low[kCharPolyDegree / kWordBits] ^= uint64_t{1} << (kCharPolyDegree % kWordBits);
    m->tail_count = 0;
    for (int j = 0; j < kPolyWords; ++j) {
        const uint64_t w =
            (low[j] << kAlignShift) | (j ? low[j - 1] >> (kWordBits - kAlignShift) : 0);
        if (w) {
            m->tail[m->tail_count] = w;
            m->tail_index[m->tail_count++] = j;
        }
    }
    m->rows = clmul_rows(allow_hw);
    m->reduce = reduce_shifted_kernel(allow_hw);
}

// A batch of top words v, from word lo up, is cleared by v x^(64 (lo - kPolyWords)) P
// x^kAlignShift: its leading term cancels v, and its tail lands wholly below word lo.
static void reduce_shifted_rows(const Gf2Modulus *m, uint64_t *t, uint64_t *out)
{
    for (int hi = kShiftedProductWords - 1; hi >= kPolyWords; hi -= kReduceBatch) {
        const int lo = hi - kReduceBatch + 1 > kPolyWords ? hi - kReduceBatch + 1 : kPolyWords;
        uint64_t v[kReduceBatch] = {};
        uint64_t any = 0;
        for (int s = 0; s <= hi - lo; ++s) {
            v[s] = t[lo + s];
            any |= v[s];
            t[lo + s] = 0;
        }
        if (any)
            m->rows(m->tail, m->tail_index, m->tail_count, v, kReduceBatch, t + lo - kPolyWords);
    }
    for (int j = 0; j < kPolyWords; ++j)
        out[j] = (t[j] >> kAlignShift) | (t[j + 1] << (kWordBits - kAlignShift));
}

#if defined(PRNGCORE_X86_SIMD)
// The same batches on AVX-512, where one VPCLMULQDQ multiplies a batch's four words by a word of
// the tail: product s lands on words d + s and d + s + 1.  The sums are kept in 128-bit slots,
// slot i holding what lands on words i (low half) and i + 1 (high half), so the four products are
// added as one 512-bit slice from slot d.  Slices of neighbouring tail words would overlap in
// part, and a load that overlaps an earlier store in part waits for that store to complete; so
// the slots have four copies (40 KB of stack) and a slice goes to copy d mod 4, where it starts on
// a multiple of 4 slots and meets other slices only whole.
constexpr int kWideLanes = 4;
static_assert(kWideLanes == kReduceBatch, "a 512-bit product holds one per word of a batch");
// The batches start kWideLanes apart from the top; the last starts below word kPolyWords, at
// kWideLastLow, and its slices start up to kWidePad slots below word 0.
constexpr int kWideTopLow = kShiftedProductWords - kWideLanes;
constexpr int kWideLastLow =
    kWideTopLow - (kWideTopLow - (kPolyWords - kWideLanes + 1)) / kWideLanes * kWideLanes;
static_assert(kWideLastLow <= kPolyWords && kWideLastLow + kWideLanes > kPolyWords,
              "the last batch holds word kPolyWords");
constexpr int kWidePad = kWideLanes;
static_assert(kWideLastLow - kPolyWords + kWidePad >= 0,
              "the last batch's slices start inside the copies");
constexpr int kWideSlots =
    (kShiftedProductWords + 2 * kWidePad + kWideLanes - 1) / kWideLanes * kWideLanes;
constexpr int kWideCopyWords = 2 * kWideSlots;
constexpr int kSliceBytes = 64;
static_assert(kWideCopyWords * sizeof(uint64_t) % kSliceBytes == 0,
              "every copy starts on a slice boundary");

// Where the low half of copy c's slot for word i lies in the sums; its high half follows.
static inline int wide_slot(int copy, int word)
{
    return copy * kWideCopyWords + 2 * (word + kWidePad - copy);
}

[[gnu::target("avx512f,vpclmulqdq")]] static void reduce_shifted_wide(const Gf2Modulus *m,
                                                                     uint64_t *t, uint64_t *out)
{
    alignas(kSliceBytes) uint64_t sums[kWideLanes * kWideCopyWords];
    std::memset(sums, 0, sizeof sums);
    for (int i = 0; i < kShiftedProductWords; ++i)
        sums[wide_slot(0, i)] = t[i];
    const auto word = [&sums](int i) {
        uint64_t w = 0;
        for (int c = 0; c < kWideLanes; ++c)
            w ^= sums[wide_slot(c, i)] ^ sums[wide_slot(c, i - 1) + 1];
        return w;
    };
    // Where each tail word's slice starts in the last batch; a batch kWideLanes words higher
    // moves it by as many slots and keeps its copy.
    int at[kPolyWords];
    for (int b = 0; b < m->tail_count; ++b) {
        const int d = kWideLastLow - kPolyWords + m->tail_index[b];
        const int copy = (d + kWidePad) % kWideLanes;
        at[b] = wide_slot(copy, d);
    }
    for (int lo = kWideTopLow; lo >= kWideLastLow; lo -= kWideLanes) {
        long long v[kWideLanes];
        for (int s = 0; s < kWideLanes; ++s)
            v[s] = lo + s >= kPolyWords ? static_cast<long long>(word(lo + s)) : 0;
        const __m512i batch = _mm512_set_epi64(0, v[3], 0, v[2], 0, v[1], 0, v[0]);
        uint64_t *moved = sums + 2 * (lo - kWideLastLow);
        for (int b = 0; b < m->tail_count; ++b) {
            uint64_t *slice = moved + at[b];
            const __m512i q = _mm512_set1_epi64(static_cast<long long>(m->tail[b]));
            _mm512_store_si512(slice, _mm512_xor_si512(_mm512_load_si512(slice),
                                                       _mm512_clmulepi64_epi128(q, batch,
                                                                                kClmulLowLow)));
        }
    }
    // Word kPolyWords, the last batch's top word, is left in the sums; it reads as 0.
    uint64_t next = word(0);
    for (int j = 0; j < kPolyWords; ++j) {
        const uint64_t w = next;
        next = j + 1 < kPolyWords ? word(j + 1) : 0;
        out[j] = (w >> kAlignShift) | (next << (kWordBits - kAlignShift));
    }
}
#endif

ReduceShifted reduce_shifted_kernel(bool allow_hw)
{
#if defined(PRNGCORE_X86_SIMD)
    if (allow_hw && __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("vpclmulqdq"))
        return reduce_shifted_wide;
#endif
    (void)allow_hw;
    return reduce_shifted_rows;
}

static inline uint64_t spread32(uint64_t x)
{
    x = (x | (x << 16)) & 0x0000FFFF0000FFFFULL;
    x = (x | (x << 8)) & 0x00FF00FF00FF00FFULL;
    x = (x | (x << 4)) & 0x0F0F0F0F0F0F0F0FULL;
    x = (x | (x << 2)) & 0x3333333333333333ULL;
    x = (x | (x << 1)) & 0x5555555555555555ULL;
    return x;
}

// Squaring over GF(2) only spreads the bits apart.
void sqr_mod(const Gf2Modulus *m, const uint64_t *a, uint64_t *out)
{
    uint64_t t[kShiftedProductWords] = {};
    for (int j = 0; j < kPolyWords; ++j) {
        const uint64_t lo = spread32(a[j] & kLowHalf), hi = spread32(a[j] >> kHalfWordBits);
        t[2 * j] ^= lo << kAlignShift;
        t[2 * j + 1] ^= (lo >> (kWordBits - kAlignShift)) | (hi << kAlignShift);
        t[2 * j + 2] ^= hi >> (kWordBits - kAlignShift);
    }
    m->reduce(m, t, out);
}

void mul_x(const Gf2Modulus *m, uint64_t *a)
{
    for (int j = kPolyWords - 1; j > 0; --j)
        a[j] = (a[j] << 1) | (a[j - 1] >> (kWordBits - 1));
    a[0] <<= 1;
    if (gf2_coeff(a, kCharPolyDegree))
        for (int j = 0; j < kPolyWords; ++j)
            a[j] ^= m->p[j];
}

// Up to a word of powers at a time: a + h P with h = a / P mod x^s is divisible by x^s, which
// P(0) = 1 makes possible, and its quotient stays below the degree.
void div_x_pow(const Gf2Modulus *m, uint64_t *a, int k)
{
    uint64_t t[kPolyWords + 1];
    while (k > 0) {
        const int s = k < kWordBits ? k : kWordBits;
        uint64_t h = 0, w = a[0];
        for (int b = 0; b < s; ++b)
            if ((w >> b) & 1) {
                h |= uint64_t{1} << b;
                w ^= m->p[0] << b;
            }
        std::memcpy(t, a, sizeof(uint64_t) * kPolyWords);
        t[kPolyWords] = 0;
        const int at = 0;
        m->rows(&h, &at, 1, m->p, kPolyWords, t);
        for (int j = 0; j < kPolyWords; ++j)
            a[j] = s == kWordBits ? t[j + 1] : (t[j] >> s) | (t[j + 1] << (kWordBits - s));
        k -= s;
    }
}

static inline int top_bit(u128 e)
{
    const uint64_t hi = static_cast<uint64_t>(e >> kWordBits), lo = static_cast<uint64_t>(e);
    if (hi)
        return 2 * kWordBits - 1 - std::countl_zero(hi);
    return lo ? kWordBits - 1 - std::countl_zero(lo) : -1;
}

// By squaring and multiplying by x from the top bit of e down.
void powx(const Gf2Modulus *m, u128 e, uint64_t *out)
{
    std::memset(out, 0, sizeof(uint64_t) * kPolyWords);
    int b = top_bit(e);
    if (b < 0) {
        out[0] = 1;
        return;
    }
    // The longest leading run of e's bits that stays below the degree costs nothing.
    int v = 1;
    while (b > 0 && ((v << 1) | static_cast<int>((e >> (b - 1)) & 1)) < kCharPolyDegree) {
        v = (v << 1) | static_cast<int>((e >> (b - 1)) & 1);
        --b;
    }
    out[v / kWordBits] = uint64_t{1} << (v % kWordBits);
    for (int i = b - 1; i >= 0; --i) {
        sqr_mod(m, out, out);
        if ((e >> i) & 1)
            mul_x(m, out);
    }
}

}  // namespace prngcore::detail
