#!/usr/bin/python3
"""Writes bench/nfbasis_inputs.txt for bench_nfbasis: one polynomial a line,
"name partial coefficients..." (leading first), partial 1 when only the
primes of the prime table are to be looked for in the discriminant (the
random ones, whose discriminants cannot be factored), 0 otherwise.
Seeded: random monic polynomials of degree 4 to 20 with 10, 30 and 100
digit coefficients, the same scaled to m^n g(x/m) with m = 30 (an index
divisible by 2, 3 and 5 to a high power), polynomials of degree 8 to 32
with a high index at a prime with one residue factor, and cyclotomic
polynomials up to degree 100."""
import os
import random

from sympy import Poly, cyclotomic_poly, symbols

X = symbols("x")
rng = random.Random(4242)
lines = []
for deg in (4, 8, 12, 16, 20):
    for digits in (10, 30, 100):
        c = [1] + [rng.randrange(-10**digits, 10**digits) for _ in range(deg)]
        lines.append("r%d_%d 1 %s" % (deg, digits, " ".join(map(str, c))))
for deg in (4, 8, 12, 16, 20):
    g = [1] + [rng.randrange(-10**3, 10**3) for _ in range(deg)]
    c = [a * 30**i for i, a in enumerate(g)]
    lines.append("s%d_30 1 %s" % (deg, " ".join(map(str, c))))
# One irreducible factor modulo p and a Newton polygon that does not
# settle the order: (x^2 - 2)^m + 2^r, (x^3 - 3)^m + 3^r, pure x^n - p^k a
# with p dividing gcd(n, k), and compositions; the name gives the degree
# and the prime.
hard = [("h8_2", (X**2 - 2)**4 + 2**7), ("h12_2", (X**2 - 2)**6 + 2**11), ("h16_2", ((X**2 - 2)**2 + 8)**4 + 2**29),
        ("h20_2", (X**2 - 2)**10 + 2**23), ("h32_2", (X**2 - 2)**16 + 2**41), ("h12_3", (X**3 - 3)**4 + 3**7),
        ("h18_3", (X**3 - 3)**6 + 3**13), ("h30_3", (X**3 - 3)**10 + 3**23),
        ("h30_2", ((X**2 - 2)**3 + 2**4)**5 + 2**41), ("p9_3", X**9 - 3**12 * 2), ("p10_5", X**10 - 5**15 * 2),
        ("c12_23", (X**4 - 2**2 * 3).subs(X, X**3 - 3**2 * 2))]
for name, e in hard:
    p = Poly(e, X)
    assert p.is_irreducible, name
    lines.append("%s 0 %s" % (name, " ".join(str(int(a)) for a in p.all_coeffs())))
for m in (16, 27, 45, 64, 81, 100, 101, 125):
    c = [int(a) for a in Poly(cyclotomic_poly(m, X), X).all_coeffs()]
    lines.append("cyc%d 0 %s" % (m, " ".join(map(str, c))))
with open(os.path.join(os.path.dirname(os.path.abspath(__file__)), "nfbasis_inputs.txt"), "w") as f:
    f.write("\n".join(lines) + "\n")
