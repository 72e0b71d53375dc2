// The long argument reduction of the trigonometric fast paths (internal/trig_reduce.h): the
// product of |x|'s 53-bit integer with a window of 256 bits of 2/pi from constants.h, and its
// fraction as a double-double times pi/128.  Integer and exact double operations only.
#include <exactmath/internal/trig_reduce.h>

#include <exactmath/internal/lanes.h>
#include <exactmath/internal/tables.h>

#include "constants.h"

#include <prngcore/internal/uint128.h>

#include <bit>
#include <cstdint>

#if defined(__FAST_MATH__)
#error "the exact maths must be built without -ffast-math"
#endif

namespace prngcore::exact {
namespace {

constexpr int kWords = 4;  // of 2/pi in the window
constexpr int kBits = 64;

// Bits [position - 64, position) of the (kWords + 1)-word number x, most significant word
// first; bits below 0 are zeros.
uint64_t window(const uint64_t *x, int position)
{
    const int low = position - kBits;
    uint64_t out = 0;
    for (int w = 0; w <= kWords; ++w) {
        const int word_low = kBits * (kWords - w);  // the weight of word w's last bit
        const int shift = word_low - low;           // where it lands in out
        if (shift >= kBits || shift <= -kBits)
            continue;
        out |= shift >= 0 ? x[w] << shift : x[w] >> -shift;
    }
    return out;
}

}  // namespace

// ax = mi 2^q, mi < 2^53.  2/pi = sum W[i] 2^(-64 (i+1)), so ax 128/pi = 64 ax 2/pi is the sum
// of mi W[i] 2^(q + 6 - 64 (i+1)); a word whose last bit weighs 2^8 or more (q - 64 (i+1) >= 2)
// adds a multiple of 256 and is left out: the window starts at word i0 = floor((q - 2) / 64)
// (0 for q < 66) and keeps kWords = 4 words.  X = mi W[i0 .. i0+3] is exact, its last bit of
// weight 2^-b0 in units of ax 2/pi, b0 = 64 (i0 + 4) - q, and b0 >= 191 (q >= 66: 64 i0 > q - 66;
// q < 66: b0 = 256 - q).  The words left out add below mi 2^-b0 < 2^(53 - b0) <= 2^-138 to
// ax 2/pi, 2^-132 to ax 128/pi, and so below 2^-137.3 to r = f pi/128.
// In units of ax 128/pi, X's fraction has B = b0 - 6 >= 185 bits: k = bits [B, B + 8) and f
// the 192 bits below B, two's complement: with f >= 1/2, f - 1 and k + 1.  f's top 106 bits
// after its leading zeros (to 2^-120) make fh + fl exactly, within 2^-105 |f| of f; pi/128 =
// ph + pl within 2^-105 of itself (kPiStep1 + kPiStep2 exactly as a two-sum, kPiStep3 added);
// fh ph is exact as a two-product, and fh pl, fl ph and the sums add below 2^-104 |r|: r is
// within 2^-102 |r| + 2^-137.3 of rh + rl.
int reduce_long(double ax, double &rh, double &rl)
{
    namespace t = tables;
    rh = rl = 0.0;
    const uint64_t bits = std::bit_cast<uint64_t>(ax);
    const uint64_t mi = (bits & ((uint64_t{1} << 52) - 1)) | (uint64_t{1} << 52);
    const int q = static_cast<int>(bits >> 52) - 1075;
    const int i0 = q >= 66 ? (q - 2) / kBits : 0;
    static_assert(971 / 64 + kWords <= kTwoOverPiWordCount);
    uint64_t x[kWords + 1];
    uint64_t carry = 0;
    for (int j = kWords - 1; j >= 0; --j) {
        const u128 p = u128(mi) * u128(kTwoOverPiWords[i0 + j]) + u128(carry);
        carry = static_cast<uint64_t>(p >> kBits);
        x[j + 1] = static_cast<uint64_t>(p);
    }
    x[0] = carry;
    const int big_b = kBits * (i0 + kWords) - q - 6;
    int k = static_cast<int>(window(x, big_b + 8) >> 56);
    uint64_t f[3] = {window(x, big_b), window(x, big_b - 64), window(x, big_b - 128)};
    const bool upper = (f[0] >> 63) != 0;
    if (upper) {
        // 2^192 - F, the magnitude of f - 1.
        uint64_t borrow = 0;
        for (int i = 2; i >= 0; --i) {
            const uint64_t w = f[i];
            f[i] = 0 - w - borrow;
            borrow = static_cast<uint64_t>(w != 0 || borrow != 0);
        }
        ++k;
    }
    // |f| = F 2^-192 < 2^-1 (or = 1/2): normalized to its top 128 bits.
    int scale = -192;
    if (f[0] == 0) {
        f[0] = f[1];
        f[1] = f[2];
        f[2] = 0;
        scale += 64;
        if (f[0] == 0)
            return -1;
    }
    const int lead = std::countl_zero(f[0]);
    uint64_t top = f[0], next = f[1];
    if (lead != 0) {
        top = (f[0] << lead) | (f[1] >> (kBits - lead));
        next = (f[1] << lead) | (f[2] >> (kBits - lead));
    }
    // top's first bit weighs 2^(scale + 192 - 1 - lead) in units of 1: |f| >= 2^-120 needs it.
    const int e = scale + 192 - lead;  // |f| = (top, next) 2^(e - 128)
    if (e < -119)
        return -1;
    const double fh = static_cast<double>(top >> 11) * std::bit_cast<double>(
                          static_cast<uint64_t>(1023 + e - 53) << 52);
    const double fl =
        static_cast<double>(((top & 0x7ff) << 42) | (next >> 22)) *
        std::bit_cast<double>(static_cast<uint64_t>(1023 + e - 106) << 52);
    using D = Lanes<1>::D;
    D pe;
    const D ph = fast_two_sum(D{t::kPiStep1}, D{t::kPiStep2}, pe);
    const D pl = pe + t::kPiStep3;
    D e1;
    const D h = two_prod(D{fh}, ph, e1);
    D lo = e1 + (fh * pl + fl * ph);
    D l2;
    const D hi = fast_two_sum(h, lo, l2);
    rh = upper ? -hi[0] : hi[0];
    rl = upper ? -l2[0] : l2[0];
    return k & 255;
}

}  // namespace prngcore::exact
