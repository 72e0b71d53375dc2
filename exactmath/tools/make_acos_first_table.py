"""Writes internal/acos_first_table.h and tools/acos_first.sollya: the one-value acos's first
stage's rows, F(t) = asin(sqrt t) / sqrt t about c (c = 0 for t < 2^-8, (k + 1/2) 2^-8 for row
k >= 1), F = f0 + f1 d + ... + f7 d^7, d = t - c, f0 and f1 as hi + lo.  Taylor coefficients at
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
    c = mp.mpf(2 * k + 1) / 512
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
// coefficients as rounded, is within 2^-69 of F(t) = asin(sqrt t) / sqrt t; with the numbers the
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
// Row 0, t in [0, 2^-8]: F's series has positive falling coefficients a_j, so the tail beyond t^7
// is below a_8 t^8 / (1 - t); the rounded coefficients' differences are summed at t = 2^-8.
""")
    c0, co0 = coefficients(0)
    r0 = rows[0]
    poly0 = [mp.mpf(r0[1]) + mp.mpf(r0[2]), mp.mpf(r0[3]) + mp.mpf(r0[4])] + [mp.mpf(v) for v in r0[5:]]
    from fractions import Fraction
    from math import factorial

    def a(j):
        return Fraction(factorial(2 * j), 4**j * factorial(j)**2 * (2 * j + 1))
    terms = " + ".join("abs(%s - %d/%d) * 2^-%d" % (
        mp.nstr(p, 130), a(j).numerator, a(j).denominator, 8 * j) for j, p in enumerate(poly0))
    out.write("tail0 = %d/%d * 2^-64 / (1 - 2^-8);\n" % (a(8).numerator, a(8).denominator))
    out.write("round0 = %s;\n" % terms)
    out.write('failed = failed + check("row 0 within 2^-69", tail0 + round0 < 2^-69);\n')
    out.write("worst = 0;\n")
    for k in range(1, ROWS):
        r = rows[k]
        coef = ["(%s + %s)" % (r[1].hex(), r[2].hex()), "(%s + %s)" % (r[3].hex(), r[4].hex())] + \
               [v.hex() for v in r[5:]]
        p = " + ".join("%s * x^%d" % (cf, j) for j, cf in enumerate(coef))
        out.write("e = sup(supnorm(%s, asin(sqrt(%d/512 + x)) / sqrt(%d/512 + x), [-2^-9; 2^-9], absolute, 2^-20));\n"
                  % (p, 2 * k + 1, 2 * k + 1))
        out.write("if e > worst then worst = e;\n")
    out.write('failed = failed + check("rows 1 to %d within 2^-69", worst < 2^-69);\n' % (ROWS - 1))
    out.write('print("largest row error 2^", log2(worst));\n')
    out.write("""// Sizes the evaluation bound uses, over every row: |f1| <= 0.22, |f2 + f3 d + ...| <= 0.13 for
// |d| <= 2^-8; F in [1, 1.0472] on [0, 1/4].
""")
    f1max = max(abs(r[3]) for r in rows)
    qmax = max(abs(r[5]) + sum(abs(v) * 2**(-8 * (j + 1)) for j, v in enumerate(r[6:])) for r in rows)
    out.write("f1max = %s;\nqmax = %s;\n" % (f1max.hex(), qmax.hex()))
    out.write('failed = failed + check("|f1| <= 0.22", f1max <= 0.22);\n')
    out.write('failed = failed + check("|q| <= 0.13", qmax <= 0.13);\n')
    out.write('failed = failed + check("F(1/4) = pi/3 < 1.0472", pi/3 < 1.0472);\n')
    out.write("""if failed == 0 then print("all claims hold") else print(failed, "claims FAIL");
quit;
""")
