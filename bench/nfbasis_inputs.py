#!/usr/bin/python3
"""Writes bench/nfbasis_inputs.txt for bench_nfbasis: one polynomial a line,
"name partial coefficients..." (leading first), partial 1 when only the
primes of the prime table are to be looked for in the discriminant (the
random ones, whose discriminants cannot be factored), 0 otherwise.
Seeded: random monic polynomials of degree 4 to 20 with 10, 30 and 100
digit coefficients, the same scaled to m^n g(x/m) with m = 30 (an index
divisible by 2, 3 and 5 to a high power), and cyclotomic polynomials up
to degree 100."""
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
for m in (16, 27, 45, 64, 81, 100, 101, 125):
    c = [int(a) for a in Poly(cyclotomic_poly(m, X), X).all_coeffs()]
    lines.append("cyc%d 0 %s" % (m, " ".join(map(str, c))))
with open(os.path.join(os.path.dirname(os.path.abspath(__file__)), "nfbasis_inputs.txt"), "w") as f:
    f.write("\n".join(lines) + "\n")
