"""Writes internal/acos_first_table.h and tools/acos_first.sollya: the one-value acos's first
stage's rows, F(t) = asin(sqrt t) / sqrt t about c = k / 256 (row k, for t within 2^-9 of c),
F = f0 + f1 d + ... + f7 d^7, d = t - c, f0 and f1 as hi + lo.  Taylor coefficients at
400 bits (mpmath); the Sollya file checks each row's polynomial, as rounded, against F.
Run: python make_acos_first_table.py (from exactmath/tools)."""
import mpmath as mp

mp.mp.prec = 400
ROWS, DEG = 65, 7


def F(t):
    s = mp.sqrt(t)
    return mp.asin(s) / s


def coefficients(k):
    if k == 0:  # asin's series: a_j = (2j)! / (4^j j!^2 (2j + 1))
        return mp.mpf(0), [mp.factorial(2 * j) / (4**j * mp.factorial(j)**2 * (2 * j + 1))
                           for j in range(DEG + 1)]
    c = mp.mpf(k) / 256
    return c, mp.taylor(F, c, DEG)


def split(v):
    hi = float(v)
    return hi, float(v - mp.mpf(hi))


rows = []
for k in range(ROWS):
    c, co = coefficients(k)
    f0h, f0l = split(co[0])
    f1h, f1l = split(co[1])
    rows.append([float(c), f0h, f0l, f1h, f1l] + [float(v) for v in co[2:]])

with open("../internal/acos_first_table.h", "w") as out:
    out.write("// The one-value acos's first stage's rows (acos_first.h), written by\n"
              "// tools/make_acos_first_table.py: do not edit.  Row k: c, f0 and f1 as hi + lo, f2..f7.\n"
              "#ifndef PRNGCORE_EXACT_INTERNAL_ACOS_FIRST_TABLE_H\n"
              "#define PRNGCORE_EXACT_INTERNAL_ACOS_FIRST_TABLE_H\n\n"
              "namespace prngcore::exact::tables {\n\n"
              "struct AcosRow {\n    double c, f0h, f0l, f1h, f1l, f[6];\n};\n\n"
              "alignas(64) inline constexpr AcosRow kAcosFirst[%d] = {\n" % ROWS)
    for r in rows:
        out.write("    {%s, %s, %s, %s, %s,\n     {%s}},\n" % tuple(
            [v.hex() for v in r[:5]] + [", ".join(v.hex() for v in r[5:])]))
    out.write("};\n\n}  // namespace prngcore::exact::tables\n\n"
              "#endif  // PRNGCORE_EXACT_INTERNAL_ACOS_FIRST_TABLE_H\n")

with open("acos_first.sollya", "w") as out:
    out.write("""// The one-value acos's first stage's polynomials (internal/acos_first.h, acos_first_table.h,
// written with this file by make_acos_first_table.py): on each row's interval the polynomial, its
// coefficients as rounded, is within 2^-74 of F(t) = asin(sqrt t) / sqrt t; with the numbers the
// proof beside the code uses.  Each claim prints "holds" or "FAILS", the last line whether every
// one held.  Run: sollya acos_first.sollya < /dev/null
prec = 300!;
display = decimal!;
procedure check(name, claim) {
  var r;
  if claim then { print("holds:", name); r = 0; } else { print("FAILS:", name); r = 1; };
  return r;
};
failed = 0;
u = 2^-53;
// Row 0, t in [0, 2^-9]: F's series has positive falling coefficients a_j, so the tail beyond t^7
// is below a_8 t^8 / (1 - t); the rounded coefficients' differences are summed at t = 2^-9.
""")
    c0, co0 = coefficients(0)
    r0 = rows[0]
    poly0 = [mp.mpf(r0[1]) + mp.mpf(r0[2]), mp.mpf(r0[3]) + mp.mpf(r0[4])] + [mp.mpf(v) for v in r0[5:]]
    from fractions import Fraction
    from math import factorial

    def a(j):
        return Fraction(factorial(2 * j), 4**j * factorial(j)**2 * (2 * j + 1))
    terms = " + ".join("abs(%s - %d/%d) * 2^-%d" % (
        mp.nstr(p, 130), a(j).numerator, a(j).denominator, 9 * j) for j, p in enumerate(poly0))
    out.write("tail0 = %d/%d * 2^-72 / (1 - 2^-9);\n" % (a(8).numerator, a(8).denominator))
    out.write("round0 = %s;\n" % terms)
    out.write('failed = failed + check("row 0 within 2^-74", tail0 + round0 < 2^-74);\n')
    out.write("worst = 0;\n")
    for k in range(1, ROWS):
        r = rows[k]
        coef = ["(%s + %s)" % (r[1].hex(), r[2].hex()), "(%s + %s)" % (r[3].hex(), r[4].hex())] + \
               [v.hex() for v in r[5:]]
        p = " + ".join("%s * x^%d" % (cf, j) for j, cf in enumerate(coef))
        out.write("e = sup(supnorm(%s, asin(sqrt(%d/256 + x)) / sqrt(%d/256 + x), [-2^-9; 2^-9], absolute, 2^-20));\n"
                  % (p, k, k))
        out.write("if e > worst then worst = e;\n")
    out.write('failed = failed + check("rows 1 to %d within 2^-74", worst < 2^-74);\n' % (ROWS - 1))
    out.write('print("largest row error 2^", round(log2(worst), 12, RN), "row 0 2^", round(log2(tail0 + round0), 12, RN));\n')
    out.write("""// Sizes the evaluation bound uses, over every row: |f1| <= 0.22, |f2 + f3 d + ...| <= 0.13 for
// |d| <= 2^-9; F in [1, 1.0472] on [0, 1/4].
""")
    f1max = max(abs(r[3]) for r in rows)
    qmax = max(abs(r[5]) + sum(abs(v) * 2**(-9 * (j + 1)) for j, v in enumerate(r[6:])) for r in rows)
    out.write("f1max = %s;\nqmax = %s;\n" % (f1max.hex(), qmax.hex()))
    out.write('failed = failed + check("|f1| <= 0.22", f1max <= 0.22);\n')
    out.write('failed = failed + check("|q| <= 0.13", qmax <= 0.13);\n')
    out.write('failed = failed + check("F(1/4) = pi/3 < 1.0472", pi/3 < 1.0472);\n')
    out.write(r"""// The evaluation (acos_first.h): F's series has positive terms, so F', F'' and F''' rise.
F = asin(sqrt(x)) / sqrt(x);
failed = failed + check("F''(0.26) < 0.27", evaluate(diff(diff(F)), 0.26) < 0.27);
failed = failed + check("F'''(0.26) < 1", evaluate(diff(diff(diff(F))), 0.26) < 1);
failed = failed + check("Estrin's q within 0.27u", 0.131 * u * 2 + 0.1 * 2^-9 * u + 2^-18 * 0.2 * 3 * u < 0.27 * u);
failed = failed + check("rest within 2^-71.9", 2^-18 * (0.27 + 0.131 * 2.0001) * u < 2^-71.9);
failed = failed + check("|rest| < 2^-20.9", 2^-18 * 0.131 * (1 + 3 * u) < 2^-20.9);
failed = failed + check("Fl's roundings below 2^-72.8", 3 * u * 2^-52.8 + u * 2^-20.9 + u * 2^-20.8 < 2^-72.8);
failed = failed + check("tl's term within 2^-73.9", (2^-55.3 + 0.27 * 2^-55 + (2^-9 + 2^-55)^2 / 2 + 0.22 * u + 2^-62) * 2^-55 < 2^-73.9);
failed = failed + check("F within 2^-70.8 (A), 2^-71 (B)", 2^-74 + 2^-71.9 + 2^-72.8 + 2^-73.9 < 2^-70.8 && 2^-74 + 2^-71.9 + 2^-72.8 < 2^-71);
failed = failed + check("zl within 1.51 u^2 zh < 2^-105.4 zh", (u / 2 + u + u^2 / 2) * u < 1.51 * u^2 && 1.51 * u^2 < 2^-105.4);
failed = failed + check("pl within 2^-71.6 |m|", 4 * u * 2^-20.7 * 1.01 < 2^-71.6);
failed = failed + check("A: within 2^-70.9 of acos x", (0.5 * 2^-70.8 + 0.5 * 2^-71.6 + 2 * u * (2^-21.7 + 2^-51.3) + 2^-107) / 1.047 < 2^-70.9);
failed = failed + check("B, x > 0: within 2^-70", 2^-71 + 2^-71.6 + 2 * u * 2^-20.7 + 2^-104 < 2^-70);
failed = failed + check("B, x < 0: within 2^-70.8", (1.0473 * 2^-70 + 2 * u * (2^-20.7 + 2^-51.3) + 2^-106) / 2.094 < 2^-70.8);
failed = failed + check("pi/3 > 1.047, 2 pi/3 > 2.094", pi / 3 > 1.047 && 2 * pi / 3 > 2.094);
failed = failed + check("against |hi|: 2^-70 / (1 - 2^-20.6) < 2^-69.99", 2^-70 / (1 - 2^-20.6) < 2^-69.99);
failed = failed + check("err = 2^-68 |hi| over twice that, with lo -+ err's roundings", 2 * 2^-69.99 + u * (2^-20.5 + 2^-68) < 2^-68);
""")
    out.write("""if failed == 0 then print("every claim holds") else print(failed, "claims FAIL");
quit;
""")
