#!/usr/bin/python3
"""Writes euclid_cases.inc: expected values from Python's integers and fractions
and from sympy, for the remainder and quotients, the rounding family, the
inverses of power series and the reversion of power series.

Run from this folder: /usr/bin/python3 gen_euclid_cases.py > euclid_cases.inc
"""
import random
from fractions import Fraction as F
from math import floor, ceil

import sympy

random.seed(20240510)
out = []
w = out.append


def fr(q):
    q = F(q)
    return str(q.numerator) if q.denominator == 1 else "%d/%d" % (q.numerator, q.denominator)


def cstr(s):
    return '"' + s + '"'


# --- Euclidean remainder and quotients -----------------------------------
# x % y in [0, |y|), x \ y with x = q y + r, x \/ y = floor(x/y + 1/2).
w("struct euclid_case { const char* x; const char* y; const char* rem; const char* quot; const char* round; };")
w("static const euclid_case euclid_cases[] = {")
pairs = [(-7, 3), (7, -3), (-7, -3), (7, 3), (5, 2), (-5, 2), (5, -2), (-5, -2), (0, 5), (6, 3), (-6, 3),
         (2**40 + 3, 7), (-(2**40) - 3, 7), (2**64, -(2**33) - 1), (-(2**64), 2**33 + 1)]
for _ in range(25):
    a = random.randint(-10**12, 10**12)
    b = random.choice([1, -1]) * random.randint(1, 10**6)
    pairs.append((a, b))
fpairs = [(F(7, 2), F(1)), (F(-7, 2), F(1)), (F(7, 2), F(-2)), (F(1, 2), F(-1)), (F(-3, 4), F(1, 2)),
          (F(5, 6), F(-1, 3)), (F(-5), F(2, 3))]
for _ in range(10):
    fpairs.append((F(random.randint(-999, 999), random.randint(1, 50)),
                   F(random.choice([1, -1]) * random.randint(1, 99), random.randint(1, 20))))
for a, b in [(F(a), F(b)) for a, b in pairs] + fpairs:
    r = a - abs(b) * floor(a / abs(b))
    q = (a - r) / b
    assert q.denominator == 1 and 0 <= r < abs(b)
    rd = floor(a / b + F(1, 2))
    w("    {%s, %s, %s, %s, %s}," % (cstr(fr(a)), cstr(fr(b)), cstr(fr(r)), cstr(fr(q)), cstr(str(rd))))
w("};")

# --- Rounding family on fractions ----------------------------------------
w("struct round_case { const char* x; const char* round; const char* floor; const char* ceil; const char* frac; const char* trunc; };")
w("static const round_case round_cases[] = {")
fr_list = [F(5, 2), F(-5, 2), F(1, 2), F(-1, 2), F(7, 2), F(-7, 2), F(-7, 3), F(7, 3), F(3), F(-3),
           F(2**70 + 1, 2), F(-(2**70) - 1, 2)]
for _ in range(20):
    fr_list.append(F(random.randint(-10**9, 10**9), random.randint(1, 10**4)))
for x in fr_list:
    w("    {%s, %s, %s, %s, %s, %s}," % (cstr(fr(x)), cstr(str(floor(x + F(1, 2)))), cstr(str(floor(x))),
                                       cstr(str(ceil(x))), cstr(fr(x - floor(x))), cstr(str(int(x)))))
w("};")


# --- Series inverses ------------------------------------------------------
R, T = sympy.polys.rings.ring("T", sympy.QQ)


def ring_coeffs(p, n):
    return [fr(F(int(p.coeff(T**k).numerator), int(p.coeff(T**k).denominator))) if k else
            fr(F(int(p.coeff(1).numerator), int(p.coeff(1).denominator))) for k in range(n)]


w("struct inv_case { long val; long n; const char* coeffs; const char* inverse; };")
w("static const inv_case inv_cases[] = {")
for n in range(1, 51):
    val = random.randint(-3, 3)
    c = [random.choice([1, -1, 2, -3])] + [random.randint(-5, 5) for _ in range(n - 1)]
    p = sum(R(a) * T**i for i, a in enumerate(c))
    inv = sympy.polys.ring_series.rs_series_inversion(p, T, n)
    w("    {%d, %d, %s, %s}," % (val, n, cstr(" ".join(str(a) for a in c)), cstr(" ".join(ring_coeffs(inv, n)))))
w("};")

# --- Series reversion -----------------------------------------------------
R2, T2, Y2 = sympy.polys.rings.ring("T2,Y2", sympy.QQ)
w("struct rev_case { long n; const char* coeffs; const char* reverse; };")
w("static const rev_case rev_cases[] = {")
for n in list(range(1, 9)) + [12, 15, 20]:
    a1 = random.choice([1, 1, 2, -1, 3])
    c = [a1] + [random.randint(-4, 4) for _ in range(n - 1)]
    f = sum(R2(a) * T2**(i + 1) for i, a in enumerate(c))
    g = sympy.polys.ring_series.rs_series_reversion(f, T2, n + 1, Y2)
    res = []
    for k in range(1, n + 1):
        q = g.coeff(Y2**k)
        res.append(fr(F(int(q.numerator), int(q.denominator))))
    w("    {%d, %s, %s}," % (n, cstr(" ".join(str(a) for a in c)), cstr(" ".join(res))))
w("};")

print("// Written by gen_euclid_cases.py; do not edit.")
print("\n".join(out))
