"""Writes internal/acos_first_table.h and tools/acos_first.sollya: the one-value acos's first
stage's rows, F(t) = asin(sqrt t) / sqrt t about c = k / 256 (row k, for t within 2^-9 of c),
F = f0 + f1 d + ... + f7 d^7, d = t - c, f0 and f1 as hi + lo.  Taylor coefficients at
400 bits (mpmath); the Sollya file checks each row's polynomial, as rounded, against F.
Run: python make_acos_first_table.py [DIR] (into DIR, by default in place)."""
import os
import sys

import mpmath as mp

HERE = os.path.dirname(os.path.abspath(__file__))
OUT_DIR = sys.argv[1] if len(sys.argv) > 1 else None
OUT_H = (os.path.join(OUT_DIR, "acos_first_table.h") if OUT_DIR
         else os.path.join(HERE, "..", "internal", "acos_first_table.h"))
OUT_S = os.path.join(OUT_DIR, "acos_first.sollya") if OUT_DIR else os.path.join(HERE, "acos_first.sollya")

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

with open(OUT_H, "w") as out:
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

with open(OUT_S, "w") as out:
    out.write("""// The one-value acos's first stage's polynomials (internal/acos_first.h, acos_first_table.h,
// written with this file by make_acos_first_table.py): on each row's interval the polynomial, its
// coefficients as rounded, is within 2^-74 of F(t) = asin(sqrt t) / sqrt t, and the direct and
// middle rows' within 2^-69 of acos; with the numbers the proof beside the code uses.  Each
// claim prints "holds" or "FAILS", the last line whether every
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
    out.write(r"""// The evaluation of F (acos_first.h).
failed = failed + check("Estrin's q within 0.27u", 0.131 * u * 2 + 0.1 * 2^-9 * u + 2^-18 * 0.2 * 3 * u < 0.27 * u);
failed = failed + check("rest within 2^-71.5 |m|", 2^-18 * (0.27 + 0.131 * 3.0001) * u < 2^-71.5);
failed = failed + check("|rest| < 2^-20.9 |m|", 2^-18 * 0.131 * (1 + 4 * u) < 2^-20.9);
failed = failed + check("|fl0| < 2^-49: four terms below 2^-51.9, three roundings", 4 * 2^-51.9 * (1 + 3 * u) < 2^-49);
failed = failed + check("zl within 1.51 u^2 zh < 2^-105.4 zh", (u / 2 + u + u^2 / 2) * u < 1.51 * u^2 && 1.51 * u^2 < 2^-105.4);
failed = failed + check("early's four roundings, lo's, the dropped terms", 4 * u * 4 * 2^-48 <= 2^-96 && u * 2^-20.8 < 2^-73.79);
failed = failed + check("P0 + m F within 2^-70.8 |m| + 2^-100 |hi|", 2^-74 + 2^-71.5 + 2^-73.79 + 2^-73.79 + 2^-96 < 2^-70.8);
failed = failed + check("B: 2^-70.8 + 2^-100 < 2^-70.75 and 2^-70.8 / (2 pi / 3) + 2^-100 < 2^-70.75", 2^-70.8 + 2^-100 < 2^-70.75 && 2^-70.8 / (2 * pi / 3) + 2^-100 < 2^-70.75);
failed = failed + check("against |hi|: 2^-70.75 / (1 - 2^-20.8) < 2^-70.7", 2^-70.75 / (1 - 2^-20.8) < 2^-70.7);
failed = failed + check("err = 2^-68 |hi| over twice that, with lo -+ err's roundings", 2 * 2^-70.7 + u * (2^-20.8 + 2^-68) < 2^-68);
""")
    out.write("""if failed == 0 then print("every claim holds") else print(failed, "claims FAIL");
quit;
""")

# The direct rows for |x| <= 1/2: acos(c + d) = g0 + g1 d + d^2 Q(d), c = k / 128, |d| <= 2^-8,
# g0 and g1 as hi + lo, Q = g2 + ... + g8 d^6: Taylor coefficients at 400 bits.
DROWS, DDEG = 129, 8
drows = []
for k in range(-64, 65):
    c = mp.mpf(k) / 128
    co = mp.taylor(mp.acos, c, DDEG)
    g0h, g0l = split(co[0])
    g1h, g1l = split(co[1])
    drows.append((k, [g0h, g0l, g1h, g1l] + [float(v) for v in co[2:]]))
qmax_direct = max(abs(r[4]) + sum(abs(v) * 2**(-8 * (j + 1)) for j, v in enumerate(r[5:]))
                  for _, r in drows)
q01max_direct = max(abs(r[4]) + abs(r[5]) * 2**-8 for _, r in drows)

with open(OUT_H) as f:
    text = f.read()
body = ("struct AcosDirectRow {\n    double g0h, g0l, g1h, g1l, g[7];\n};\n\n"
        "// Row k + 64 for c = k / 128, k = -64 .. 64.\n"
        "alignas(64) inline constexpr AcosDirectRow kAcosDirect[%d] = {\n" % DROWS)
for _, r in drows:
    body += "    {%s, %s, %s, %s,\n     {%s}},\n" % tuple([v.hex() for v in r[:4]] + [", ".join(v.hex() for v in r[4:])])
body += "};\n\n"
text = text.replace("}  // namespace prngcore::exact::tables", body + "}  // namespace prngcore::exact::tables")
text = text.replace("Row k: c, f0 and f1 as hi + lo, f2..f7.", "Row k: c (k / 256), f0 and f1 as hi + lo,\n// f2..f7; kAcosDirect's, kAcosMiddle's and kAcosOuter's acos about k / 128, k / 256, k / 512.")
with open(OUT_H, "w") as f:
    f.write(text)

with open(OUT_S) as f:
    text = f.read()
part = "// The direct rows, |x| <= 1/2: each polynomial within 2^-69 of acos(c + d), |d| <= 2^-8.\nworstd = 0;\n"
for k, r in drows:
    coef = ["(%s + %s)" % (r[0].hex(), r[1].hex()), "(%s + %s)" % (r[2].hex(), r[3].hex())] + [v.hex() for v in r[4:]]
    p = " + ".join("%s * x^%d" % (cf, j) for j, cf in enumerate(coef))
    part += "e = sup(supnorm(%s, acos(%d/128 + x), [-2^-8; 2^-8], absolute, 2^-20));\nif e > worstd then worstd = e;\n" % (p, k)
part += 'failed = failed + check("direct rows within 2^-69", worstd < 2^-69);\n'
part += 'print("largest direct row error 2^", round(log2(worstd), 12, RN));\n'
part += "qd = %s;\nq01d = %s;\n" % (qmax_direct.hex(), q01max_direct.hex())
part += r'''failed = failed + check("direct: |Q|, |g2 + g3 d| <= 0.45", qd <= 0.45 && q01d <= 0.45);
failed = failed + check("direct: Q within 0.91u", 0.45 * u * 2 + 2^-8 * u + 2^-16 * u < 0.91 * u);
failed = failed + check("direct: rest within 2^-16 (0.91 + 0.45 * 2.0001) u < 2^-68.1, |rest| < 2^-17.1", 2^-16 * (0.91 + 0.45 * 2.0001) * u < 2^-68.1 && 2^-16 * 0.45 * (1 + 3 * u) < 2^-17.1);
failed = failed + check("direct: lo's roundings 3u 2^-50.9 + u 2^-17 < 2^-69.9", 3 * u * 2^-50.9 + u * 2^-17 < 2^-69.9);
failed = failed + check("direct: 2^-69 + 2^-68.1 + 2^-69.9 < 2^-67.1 of acos x >= 1.047: 2^-67.1 / 1.047 / (1 - 2^-17) < 2^-67.16", 2^-69 + 2^-68.1 + 2^-69.9 < 2^-67.1 && 2^-67.1 / 1.047 / (1 - 2^-17) < 2^-67.16);
failed = failed + check("direct: err = 2^-66 |hi| over twice that, with lo -+ err's roundings", 2 * 2^-67.16 + u * (2^-17 + 2^-66) < 2^-66);
'''
marker = 'if failed == 0 then print("every claim holds")'
text = text.replace(marker, part + marker)
with open(OUT_S, "w") as f:
    f.write(text)

# The middle rows for 1/2 < |x| <= 3/4: as the direct ones, c = k / 256, |d| <= 2^-9; row
# k + 192 for k = -192 .. -128, k - 63 for k = 128 .. 192.
MROWS = 130
mrows = []
for k in list(range(-192, -127)) + list(range(128, 193)):
    c = mp.mpf(k) / 256
    co = mp.taylor(mp.acos, c, DDEG)
    g0h, g0l = split(co[0])
    g1h, g1l = split(co[1])
    mrows.append((k, [g0h, g0l, g1h, g1l] + [float(v) for v in co[2:]]))
qmax_mid = max(abs(r[4]) + sum(abs(v) * 2**(-9 * (j + 1)) for j, v in enumerate(r[5:])) for _, r in mrows)
q01max_mid = max(abs(r[4]) + abs(r[5]) * 2**-9 for _, r in mrows)
g1max_mid = max(abs(r[2]) for _, r in mrows)

with open(OUT_H) as f:
    text = f.read()
body = ("// For 1/2 < |x| <= 3/4, c = k / 256: row k + 192 for k = -192 .. -128, k - 63 for\n"
        "// k = 128 .. 192.\n"
        "alignas(64) inline constexpr AcosDirectRow kAcosMiddle[%d] = {\n" % MROWS)
for _, r in mrows:
    body += "    {%s, %s, %s, %s,\n     {%s}},\n" % tuple([v.hex() for v in r[:4]] + [", ".join(v.hex() for v in r[4:])])
body += "};\n\n"
text = text.replace("}  // namespace prngcore::exact::tables", body + "}  // namespace prngcore::exact::tables")
with open(OUT_H, "w") as f:
    f.write(text)

with open(OUT_S) as f:
    text = f.read()
part = "// The middle rows, 1/2 < |x| <= 3/4: each within 2^-69 of acos(c + d), |d| <= 2^-9.\nworstm = 0;\n"
for k, r in mrows:
    coef = ["(%s + %s)" % (r[0].hex(), r[1].hex()), "(%s + %s)" % (r[2].hex(), r[3].hex())] + [v.hex() for v in r[4:]]
    p = " + ".join("%s * x^%d" % (cf, j) for j, cf in enumerate(coef))
    part += "e = sup(supnorm(%s, acos(%d/256 + x), [-2^-9; 2^-9], absolute, 2^-20));\nif e > worstm then worstm = e;\n" % (p, k)
part += 'failed = failed + check("middle rows within 2^-69", worstm < 2^-69);\n'
part += 'print("largest middle row error 2^", round(log2(worstm), 12, RN));\n'
part += "qm = %s;\nq01m = %s;\ng1m = %s;\n" % (qmax_mid.hex(), q01max_mid.hex(), g1max_mid.hex())
part += r'''failed = failed + check("middle: |Q|, |g2 + g3 d| <= 1.4, |g1| <= 1.52", qm <= 1.4 && q01m <= 1.4 && g1m <= 1.52);
failed = failed + check("middle: Q within 2.81u", 1.4 * u * 2 + 2^-9 * 3 * u + 2^-18 * 3 * u < 2.81 * u);
failed = failed + check("middle: rest within 2^-18 (2.81 + 1.4 * 2.0001) u < 2^-68.5, |rest| < 2^-17.5", 2^-18 * (2.81 + 1.4 * 2.0001) * u < 2^-68.5 && 2^-18 * 1.4 * (1 + 3 * u) < 2^-17.5);
failed = failed + check("middle: |ph| <= 1.52 2^-9 < 2^-8.3 < acos(3/4 + 2^-9), above 0.719", 1.52 * 2^-9 < 2^-8.3 && acos(3/4 + 2^-9) > 0.719);
failed = failed + check("middle: lo's roundings 3u 2^-50.9 + u 2^-17.4 < 2^-70.3", 3 * u * 2^-50.9 + u * 2^-17.4 < 2^-70.3);
failed = failed + check("middle: 2^-69 + 2^-68.5 + 2^-70.3 < 2^-67.4 of acos x >= 0.719: 2^-67.4 / 0.719 / (1 - 2^-17) < 2^-66.9", 2^-69 + 2^-68.5 + 2^-70.3 < 2^-67.4 && 2^-67.4 / 0.719 / (1 - 2^-17) < 2^-66.9);
failed = failed + check("middle: err = 2^-65 |hi| over twice that, with lo -+ err's roundings", 2 * 2^-66.9 + u * (2^-17 + 2^-65) < 2^-65);
'''
marker = 'if failed == 0 then print("every claim holds")'
text = text.replace(marker, part + marker)
with open(OUT_S, "w") as f:
    f.write(text)

# The outer rows for 3/4 < |x| <= 7/8: as the middle ones, c = k / 512, |d| <= 2^-10; row
# k + 448 for k = -448 .. -384, k - 319 for k = 384 .. 448.
OROWS = 130
orows = []
for k in list(range(-448, -383)) + list(range(384, 449)):
    c = mp.mpf(k) / 512
    co = mp.taylor(mp.acos, c, DDEG)
    g0h, g0l = split(co[0])
    g1h, g1l = split(co[1])
    orows.append((k, [g0h, g0l, g1h, g1l] + [float(v) for v in co[2:]]))
qmax_out = max(abs(r[4]) + sum(abs(v) * 2**(-10 * (j + 1)) for j, v in enumerate(r[5:])) for _, r in orows)
q01max_out = max(abs(r[4]) + abs(r[5]) * 2**-10 for _, r in orows)
g1max_out = max(abs(r[2]) for _, r in orows)

with open(OUT_H) as f:
    text = f.read()
body = ("// For 3/4 < |x| <= 7/8, c = k / 512: row k + 448 for k = -448 .. -384, k - 319 for\n"
        "// k = 384 .. 448.\n"
        "alignas(64) inline constexpr AcosDirectRow kAcosOuter[%d] = {\n" % OROWS)
for _, r in orows:
    body += "    {%s, %s, %s, %s,\n     {%s}},\n" % tuple([v.hex() for v in r[:4]] + [", ".join(v.hex() for v in r[4:])])
body += "};\n\n"
text = text.replace("}  // namespace prngcore::exact::tables", body + "}  // namespace prngcore::exact::tables")
with open(OUT_H, "w") as f:
    f.write(text)

with open(OUT_S) as f:
    text = f.read()
part = "// The outer rows, 3/4 < |x| <= 7/8: each within 2^-69 of acos(c + d), |d| <= 2^-10.\nworsto = 0;\n"
for k, r in orows:
    coef = ["(%s + %s)" % (r[0].hex(), r[1].hex()), "(%s + %s)" % (r[2].hex(), r[3].hex())] + [v.hex() for v in r[4:]]
    p = " + ".join("%s * x^%d" % (cf, j) for j, cf in enumerate(coef))
    part += "e = sup(supnorm(%s, acos(%d/512 + x), [-2^-10; 2^-10], absolute, 2^-20));\nif e > worsto then worsto = e;\n" % (p, k)
part += 'failed = failed + check("outer rows within 2^-69", worsto < 2^-69);\n'
part += 'print("largest outer row error 2^", round(log2(worsto), 12, RN));\n'
part += "qo = %s;\nq01o = %s;\ng1o = %s;\n" % (qmax_out.hex(), q01max_out.hex(), g1max_out.hex())
part += r'''failed = failed + check("outer: |Q|, |g2 + g3 d| <= 3.9, |g1| <= 2.07", qo <= 3.9 && q01o <= 3.9 && g1o <= 2.07);
failed = failed + check("outer: Q within 7.82u", 3.9 * u * 2 + 2^-10 * 3 * 3.9 * u + 2^-20 * 3 * 3.9 * u < 7.82 * u);
failed = failed + check("outer: rest within 2^-69, |rest| < 2^-18", 2^-20 * (7.82 + 3.9 * 2.0001) * u < 2^-69 && 2^-20 * 3.9 * (1 + 3 * u) < 2^-18);
failed = failed + check("outer: |ph| <= 2.07 2^-10 < 2^-8.9 < acos(7/8 + 2^-10), above 0.503", 2.07 * 2^-10 < 2^-8.9 && 2^-8.9 < 0.503 && acos(7/8 + 2^-10) > 0.503);
failed = failed + check("outer: lo's roundings 3u 2^-50.9 + u 2^-17.9 < 2^-70.8", 3 * u * 2^-50.9 + u * 2^-17.9 < 2^-70.8);
failed = failed + check("outer: within 2^-67.6 of acos x >= 0.503, below 2^-66.6 |hi|", 2^-69 + 2^-69 + 2^-70.8 < 2^-67.6 && 2^-67.6 / 0.503 / (1 - 2^-15) < 2^-66.6);
failed = failed + check("outer: err = 2^-65 |hi| over twice that, with lo -+ err's roundings", 2 * 2^-66.6 + u * (2^-15 + 2^-65) < 2^-65);
'''
marker = 'if failed == 0 then print("every claim holds")'
text = text.replace(marker, part + marker)
with open(OUT_S, "w") as f:
    f.write(text)
