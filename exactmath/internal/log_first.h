// The first stage of the one-value log: the table-driven evaluation in doubles with its proved
// bound, tried before log_fast.h's double-double path; always inlined into files compiled per
// instruction-set level (call those only through the level table).  Round-to-nearest only: the
// one-value entry points run it after their probe of the mode, or under RoundToNearest.
#ifndef PRNGCORE_EXACT_INTERNAL_LOG_FIRST_H
#define PRNGCORE_EXACT_INTERNAL_LOG_FIRST_H

#include <exactmath/internal/first_stage.h>
#include <exactmath/internal/lanes.h>
#include <exactmath/internal/log_first_table.h>
#include <exactmath/internal/tables.h>

namespace prngcore::exact {

// q(z) = c0 + c1 z + ... + c5 z^5, z^2 q(z) within 2^-54.6 of log(1 + z) - z, relative, for
// |z| <= 2^-8 (1 + 2^-44): a minimax in doubles (Sollya's fpminimax); the bound is checked by
// tools/log_exp_first.sollya, the evaluation's by tools/log_first.gappa.
constexpr double kLogFirstQ[6] = {-0x1p-1,
                                  0x1.5555555555556p-2,
                                  -0x1.ffffffff8fff8p-3,
                                  0x1.99999998ed45cp-3,
                                  -0x1.5556bbbcf69fep-3,
                                  0x1.2493bda2409c3p-3};

// ln 2 - kLn2Hi, rounded: within 2^-142 + 2^-97 of it.
constexpr double kLn2MidLo = tables::kLn2Mid + tables::kLn2Lo;

// E log 2 + L + log(1 + z) for z = zh + zl, the row's L and E, rounded where err decides it:
// log_first's evaluation below, and log1p_first's (log1p_first.h), with |zh| <= 2^-8 + 2^-52,
// |zl| <= 2^-53 and zl = 0 or |zl| <= u |zh| where L = 0.
PRNGCORE_EXACT_INLINE double log_first_of_reduced(double zh, double zl, double big_e,
                                                  const tables::LogFirstRow &row, bool &decided)
{
    using D = Lanes<1>::D;
    namespace t = tables;
    const double z2 = zh * zh;
    double q = first_mul_add(kLogFirstQ[5], zh, kLogFirstQ[4]);
    q = first_mul_add(q, zh, kLogFirstQ[3]);
    q = first_mul_add(q, zh, kLogFirstQ[2]);
    q = first_mul_add(q, zh, kLogFirstQ[1]);
    q = first_mul_add(q, zh, kLogFirstQ[0]);

    D e1;
    const D h0{big_e * t::kLn2Hi + row.l_hi};  // exact, both steps (log_first_table.h)
    const D hi = fast_two_sum(h0, D{zh}, e1);
    const double rest = (e1[0] + first_mul_add(big_e, kLn2MidLo, row.l_lo)) +
                        first_mul_add(-zl, zh, zl);
    const D lo{first_mul_add(z2, q, rest)};
    const D err{first_mul_add(z2, 0x1p-49, 0x1p-80)};
    Lanes<1>::I ok = ~Lanes<1>::I{};
    const D y = round_checked(hi, lo, err, ok);
    decided = ok[0] != 0;
    return y[0];
}

// log x for positive normal x, in doubles; decided false elsewhere, and where the bound does
// not decide the rounding (the caller then takes the double-double path).  As log_fast_normal:
// x = 2^e m, the bucket's r, L = l_hi + l_lo and E, log x = E log 2 + L + log(1 + z) with
// z = m r - 1 = zh + zl exactly (p + pe = m r by two_prod, zh = p - 1 exact by Sterbenz), so
// |zh| <= 2^-8 + 2^-53, |zl| <= 2^-53, and zl = 0 where r is 1 or 1/2 (a power of two).
//   log(1 + z) = zh + zh^2 q*(zh) + zl - zl zh + d1,  q*(z) = (log(1 + z) - z) / z^2,
// |d1| <= 1.004 |zl| zh^2 + zl^2 / 2 (the series of log(1 + zl / (1 + zh))).
// The row's L = l_hi + l_lo + dL, |dL| <= 2^-97, |l_lo| < 2^-43, l_hi a multiple of 2^-42
// (log_first_table.h), so h0 = E kLn2Hi + l_hi is exact (E kLn2Hi 42 bits by 11, the sum a
// multiple of 2^-42 below 2^11).  hi = fl(h0 + zh) by a fast two-sum (the order: |h0| > 0.34
// where E != 0; l_hi's exponent at least zh's where E = 0 and L != 0, asserted by the table's
// tool; h0 = +0 and hi = zh, e1 = +0 where L = E = 0), and
// lo = e1 + (E kLn2MidLo + l_lo) + (zl - zl zh) + t, t = zh^2 q(zh) added last (the products
// fused where the level has it: one rounding fewer each, which the bound allows).  Cases:
// A, E != 0: |hi| >= 0.346 |E| (|log 2^E m'| >= 0.693 |E| - 0.347), |hi| <= 710; B, E = 0 and
// L != 0: |hi| <= 0.36 (|L| <= 0.35); C, E = 0 and L = 0: zl = 0 and hi = zh, lo = t exactly
// (every other term is +0).  Error of hi + lo, in parts:
//  - proportional to zh^2 (call it B zh^2): d1's |zl| zh^2 part, 2^-52.99; q against q*,
//    2^-54.6 |q*| <= 2^-55.59 (|q*| <= 0.502); q's evaluation, 2^-52.9 of it (Gappa, fused and
//    not): 2^-53.9; z2 = zh^2 and t = z2 q rounded, 2.0001 u |q|; t's sum, u |t|.  B < 2^-51.3.
//  - case A, proportional to |hi| (A |hi|): E kLn2MidLo, |E| (2^-142 + 2^-96.9 + u 2^-43.9),
//    over 0.346 |E|: 2^-95; dL, 2^-97 / 0.346; d1's zl^2 / 2 < 2^-106.8 and zl - zl zh
//    rounded, u 2^-52.9, each over 0.346; the sums before t, of terms below 2^-42.37 |hi|
//    (E kLn2MidLo), 2^-41.47 |hi| (l_lo), u |hi| (e1) and 2^-51.3 |hi|: four roundings of
//    partial sums below 2^-40.8 |hi|; the last sum's share u |lo - t| <= u 2^-40.8 |hi|.
//    A < 2^-91.
//  - case B, absolute (D): dL, 2^-97; d1's zl^2 / 2, 2^-106.8; zl - zl zh rounded,
//    u 2^-52.9; five roundings of partial sums of l_lo, e1 <= u 0.36 and zl - zl zh, below
//    2^-42.9: 5 u 2^-42.9.  D < 2^-93.
// (tools/log_exp_first.sollya checks these numbers.)
// err = 2^-49 z2 + 2^-80 is more than twice B zh^2 + A |hi| (A |hi| < 2^-81.5) or B zh^2 + D,
// and covers its own roundings.  So in case A err < 2^-63.4 |hi| (zh^2 <= 2^-16): about one
// logarithm in 2^11 goes on; near 1 (case C) err < 2^-49 |zh| |hi| + 2^-80, so more of x within
// 2^-9 of 1 do (about 2 %), and all within about 2^-26 of 1, where 2^-80 nears hi's ulp.
PRNGCORE_EXACT_INLINE double log_first(double x, bool &decided)
{
    using D = Lanes<1>::D;
    namespace t = tables;
    constexpr uint64_t kOne = 0x3ff0000000000000, kMantissa = 0x000fffffffffffff;
    const uint64_t xb = bits<uint64_t>(x);
    const uint64_t biased = xb >> 52;  // the sign bit too: 0x800 and above for x < 0
    if (biased - 1 >= 0x7fe) [[unlikely]] {
        decided = false;  // zero, subnormal, negative, infinite or NaN: the later stages' cases
        return x;
    }
    const t::LogFirstRow &row = t::kLogFirst[(xb >> 44) & (t::kLogBuckets - 1)];
    // In the vector registers: two operations with their masks from memory.
    using U = Lanes<1>::U;
    const D m = bits<D>((bits<U>(D{x}) & kMantissa) | kOne);
    const double big_e = static_cast<double>(static_cast<int>(biased) - 1023) + row.halved;

    D zl;
    const double zh = (two_prod(m, D{row.r}, zl) - 1.0)[0];
    return log_first_of_reduced(zh, zl[0], big_e, row, decided);
}

}  // namespace prngcore::exact

#endif  // PRNGCORE_EXACT_INTERNAL_LOG_FIRST_H
