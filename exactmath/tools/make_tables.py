#!/usr/bin/env python3
"""Writes exactmath/internal/tables.h, the tables of the fast paths of the correctly rounded
log, exp, sin, cos and tan, to standard output (or to the file given).

Every value is computed in decimal arithmetic at 60 significant digits (about 199 bits) and
rounded to a double-double: hi is the double nearest the value, lo the double nearest the rest,
so hi + lo is within 2^-106 |value| of it, far below the 2^-199 of the arithmetic here.  The
output depends on nothing but this file.  Usage: make_tables.py [OUTPUT]
"""
import sys
from decimal import Decimal, getcontext
from fractions import Fraction

getcontext().prec = 60

LOG_BUCKETS = 256          # buckets of the mantissa m in [1, 2), by its top 8 bits
SINCOS_STEPS = 256         # the angle's table steps pi/128 over [0, 2 pi]
EXP_STEPS = 128            # exp's table 2^(j/128)
RECIPROCAL_BITS = 12       # significant bits of log's reciprocals


def pi():
    # Machin: pi = 16 atan(1/5) - 4 atan(1/239).
    def atan_inv(n):
        x = Decimal(1) / n
        x2 = x * x
        total, term, k = Decimal(0), x, 1
        while term != 0:
            total += term / k
            term = -term * x2
            k += 2
        return total
    getcontext().prec += 10
    value = 16 * atan_inv(5) - 4 * atan_inv(239)
    getcontext().prec -= 10
    return +value


PI = pi()


def sin_cos(x):
    # Taylor series; |x| <= 2 pi here, so the terms fall below 10^-70 after about 60 of them.
    getcontext().prec += 10
    s, c = Decimal(0), Decimal(0)
    term, k = Decimal(1), 0
    while True:
        if k % 2 == 0:
            c += term if k % 4 == 0 else -term
        else:
            s += term if k % 4 == 1 else -term
        k += 1
        term = term * x / k
        if abs(term) < Decimal(10) ** -75 and k > 2:
            break
    getcontext().prec -= 10
    return +s, +c


def nearest_double(q):
    """The double nearest the rational q, ties to even (q is a Fraction or Decimal)."""
    q = Fraction(q)
    if q == 0:
        return 0.0
    sign = -1.0 if q < 0 else 1.0
    q = abs(q)
    e = q.numerator.bit_length() - q.denominator.bit_length()
    if Fraction(2) ** e > q:
        e -= 1
    # q in [2^e, 2^(e+1)); 53 significant bits.
    scaled = q / Fraction(2) ** (e - 52)
    n = scaled.numerator // scaled.denominator
    rest = scaled - n
    if rest > Fraction(1, 2) or (rest == Fraction(1, 2) and n % 2 == 1):
        n += 1
    return sign * float(Fraction(n) * Fraction(2) ** (e - 52))


def double_double(d):
    hi = nearest_double(d)
    lo = nearest_double(Fraction(d) - Fraction(hi))
    return hi, lo


def split_bits(d, bits):
    """A double with at most `bits` significant bits, nearest d."""
    q = Fraction(d)
    e = q.numerator.bit_length() - q.denominator.bit_length()
    if Fraction(2) ** e > q:
        e -= 1
    unit = Fraction(2) ** (e - bits + 1)
    return float(round(q / unit) * unit)


def cody_waite(d, bits):
    """d as c1 + c2 + c3, c1 and c2 of `bits` significant bits (so that a whole multiple
    k c1 or k c2 is exact for |k| < 2^(53 - bits)), c3 the double nearest the rest."""
    c1 = split_bits(d, bits)
    c2 = split_bits(Fraction(d) - Fraction(c1), bits)
    c3 = nearest_double(Fraction(d) - Fraction(c1) - Fraction(c2))
    return c1, c2, c3


def hexf(x):
    if x == 0:
        return "0.0"
    return x.hex()


def log_table():
    ln2 = Decimal(2).ln()
    sqrt2 = Decimal(2).sqrt()
    rows = []
    worst_z = Fraction(0)
    for i in range(LOG_BUCKETS):
        low = Fraction(LOG_BUCKETS + i, LOG_BUCKETS)
        high = Fraction(LOG_BUCKETS + i + 1, LOG_BUCKETS)
        halved = low >= Fraction(sqrt2)
        if i == 0:
            r = 1.0
        elif i == LOG_BUCKETS - 1:
            r = 0.5
        else:
            r = split_bits(2 / (low + high), RECIPROCAL_BITS)
        z = max(abs(low * Fraction(r) - 1), abs(high * Fraction(r) - 1))
        worst_z = max(worst_z, z)
        # log m = -log r + log(1 + z); a halved bucket is counted as m / 2 with the exponent
        # one up: log m = log 2 + (-log(2 r) + log(1 + z)).
        minus_log = -(Decimal(2 * r) if halved else Decimal(r)).ln()
        hi, lo = double_double(minus_log)
        # The fast path adds z, then -z^2/2, to this term with fast two-sums: the term must be
        # 0 or, for the partial sums to stay the larger, twice every z of the bucket.
        assert hi == 0 or Fraction(abs(hi)) > 2 * z, i
        rows.append((r, hi, lo, int(halved)))
    return rows, worst_z, cody_waite(ln2, 42)


def sincos_table():
    rows = []
    for k in range(SINCOS_STEPS + 1):
        s, c = sin_cos(PI * k / 128)
        # The multiples of pi/2 have exact values, which the series misses by about 10^-70.
        if k % 64 == 0:
            s, c = [Decimal((0, 1, 0, -1, 0)[k // 64 % 4 + i]) for i in (0, 1)]
        sh, sl = double_double(s)
        ch, cl = double_double(c)
        rows.append((sh, sl, ch, cl))
    # Whole numbers k up to 2^9 take exact products with 44-bit parts.
    return rows, cody_waite(PI / 128, 44)


def wide_pi_step():
    """pi/128 in 33-bit parts, whose products with |k| < 2^20 are exact, and the exponent of
    a power of two above |pi/128 - c1 - c2 - c3| + 2^-52 |c3|, the reduction's error a step."""
    parts = cody_waite(PI / 128, 33)
    rest = abs(Fraction(PI / 128) - sum(Fraction(c) for c in parts))
    per_step = rest + abs(Fraction(parts[2])) / 2**52
    e = 0
    while Fraction(2) ** e > per_step:
        e -= 1
    return parts, e + 1


def exp_table():
    ln2 = Decimal(2).ln()
    rows = [double_double(Decimal(2) ** (Decimal(j) / EXP_STEPS)) for j in range(EXP_STEPS)]
    # |k| < 2^18 for |x| < 746: 35-bit parts keep k c1 and k c2 exact.
    return rows, cody_waite(ln2 / EXP_STEPS, 35), nearest_double(EXP_STEPS / ln2)


def main():
    log_rows, worst_z, ln2_parts = log_table()
    sincos_rows, pi_parts = sincos_table()
    exp_rows, ln2_step_parts, exp_inv_step = exp_table()
    wide_parts, wide_error = wide_pi_step()
    out = []
    w = out.append
    w("// Generated by exactmath/tools/make_tables.py: the tables of the fast paths of the correctly")
    w("// rounded log, exp, sin, cos and tan.  Each double-double hi + lo is within 2^-106 of its")
    w("// value, relative.  Do not edit; run the tool.  Internal to the exact maths.")
    w("#ifndef PRNGCORE_EXACT_INTERNAL_TABLES_H")
    w("#define PRNGCORE_EXACT_INTERNAL_TABLES_H")
    w("")
    w("namespace prngcore::exact::tables {")
    w("")
    w(f"constexpr int kLogBuckets = {LOG_BUCKETS};")
    w(f"// The largest |z| = |m r - 1| over the buckets: {float(worst_z).hex()}.")
    w(f"constexpr double kLogMaxZ = {float(worst_z).hex()};")
    w("// ln 2 = kLn2Hi + kLn2Mid + kLn2Lo; kLn2Hi and kLn2Mid have 42 significant bits, so their")
    w("// products with an exponent of magnitude below 2^11 are exact.")
    w(f"constexpr double kLn2Hi = {hexf(ln2_parts[0])};")
    w(f"constexpr double kLn2Mid = {hexf(ln2_parts[1])};")
    w(f"constexpr double kLn2Lo = {hexf(ln2_parts[2])};")
    w("// Per bucket i of m in [1 + i/256, 1 + (i+1)/256): r, a reciprocal of the bucket's middle")
    w("// (1 and 1/2 exactly at the two ends), -log r (or -log 2r for the buckets above sqrt 2,")
    w("// which count m / 2 and one more in the exponent) as hi and lo, and that exponent step.")
    w("struct LogRow { double r, minus_log_hi, minus_log_lo, halved; };")
    w("inline constexpr LogRow kLog[kLogBuckets] = {")
    for r, hi, lo, h in log_rows:
        w(f"    {{{hexf(r)}, {hexf(hi)}, {hexf(lo)}, {h}.0}},")
    w("};")
    w("")
    w(f"constexpr int kSinCosSteps = {SINCOS_STEPS};")
    w("// pi/128 = kPiStep1 + kPiStep2 + kPiStep3; the first two have 44 significant bits.")
    w(f"constexpr double kPiStep1 = {hexf(pi_parts[0])};")
    w(f"constexpr double kPiStep2 = {hexf(pi_parts[1])};")
    w(f"constexpr double kPiStep3 = {hexf(pi_parts[2])};")
    w(f"constexpr double kInvPiStep = {hexf(nearest_double(128 / PI))};")
    w("// pi/128 = kPiWide1 + kPiWide2 + kPiWide3 for k pi/128 with |k| < 2^20: the first two have")
    w("// 33 significant bits; |pi/128 - the three| + 2^-52 |kPiWide3| < kPiWideStepError.")
    w(f"constexpr double kPiWide1 = {hexf(wide_parts[0])};")
    w(f"constexpr double kPiWide2 = {hexf(wide_parts[1])};")
    w(f"constexpr double kPiWide3 = {hexf(wide_parts[2])};")
    w(f"constexpr double kPiWideStepError = 0x1p{wide_error};")
    w("// sin and cos of k pi/128, k = 0 .. 256, as hi and lo.")
    w("struct SinCosRow { double sin_hi, sin_lo, cos_hi, cos_lo; };")
    w("inline constexpr SinCosRow kSinCos[kSinCosSteps + 1] = {")
    for sh, sl, ch, cl in sincos_rows:
        w(f"    {{{hexf(sh)}, {hexf(sl)}, {hexf(ch)}, {hexf(cl)}}},")
    w("};")
    w("")
    w(f"constexpr int kExpSteps = {EXP_STEPS};")
    w("// ln 2 / 128 = kLn2Step1 + kLn2Step2 + kLn2Step3; the first two have 35 significant bits.")
    w(f"constexpr double kLn2Step1 = {hexf(ln2_step_parts[0])};")
    w(f"constexpr double kLn2Step2 = {hexf(ln2_step_parts[1])};")
    w(f"constexpr double kLn2Step3 = {hexf(ln2_step_parts[2])};")
    w(f"constexpr double kInvLn2Step = {hexf(exp_inv_step)};")
    w("// 2^(j/128), j = 0 .. 127, as hi and lo.")
    w("struct ExpRow { double hi, lo; };")
    w("inline constexpr ExpRow kExp2[kExpSteps] = {")
    for hi, lo in exp_rows:
        w(f"    {{{hexf(hi)}, {hexf(lo)}}},")
    w("};")
    w("")
    w("}  // namespace prngcore::exact::tables")
    w("")
    w("#endif  // PRNGCORE_EXACT_INTERNAL_TABLES_H")
    text = "\n".join(out) + "\n"
    if len(sys.argv) > 1:
        with open(sys.argv[1], "w") as f:
            f.write(text)
    else:
        sys.stdout.write(text)


if __name__ == "__main__":
    main()
