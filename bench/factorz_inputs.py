"""Writes bench/factorz_inputs.txt: one polynomial a line, "name c_n ... c_0"
(leading coefficient first), the inputs of bench_factorz and of the sympy
peer.  Seeded, so the file is the same on every run."""
import os
import random

from sympy import Poly, symbols
from sympy.polys.specialpolys import swinnerton_dyer_poly

X = symbols("x")
rng = random.Random(2026)


def rand_poly(deg, bits):
    c = [rng.randrange(-2**bits, 2**bits) for _ in range(deg + 1)]
    c[0] = c[0] or 1
    return Poly(c, X)


rows = [("S5", Poly(swinnerton_dyer_poly(5, X), X)), ("S6", Poly(swinnerton_dyer_poly(6, X), X)),
        ("x^420-1", Poly(X**420 - 1, X))]
for total in (100, 200, 300):
    P, d = Poly(1, X), 0
    while d < total:
        k = min(rng.randrange(5, 60), total - d)
        P *= rand_poly(k, 20)
        d += k
    rows.append(("prod%d" % total, P))
with open(os.path.join(os.path.dirname(__file__), "factorz_inputs.txt"), "w") as f:
    for name, P in rows:
        f.write(name + " " + " ".join(str(int(c)) for c in P.all_coeffs()) + "\n")
