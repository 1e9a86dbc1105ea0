"""Irreducible polynomials over F_p checked by sympy: monic, of the asked
degree, irreducible."""
import ast
import os
import sys
import unittest

import sympy
from sympy import Poly, symbols

sys.path.insert(0, os.path.dirname(__file__))
from wqdriver import WQ  # noqa: E402

EXE = sys.argv.pop(1) if len(sys.argv) > 1 else "build/wq"
X = symbols("x")

PRIMES = [2, 3, 5, 7, 46337, 10**20 + 39]
DEGREES = list(range(1, 13)) + [16, 27, 30, 32, 49, 60]


class FFInit(unittest.TestCase):
    def test_monic_irreducible_of_the_degree(self):
        self.assertTrue(sympy.isprime(10**20 + 39))
        with WQ(EXE) as wq:
            for p in PRIMES:
                for n in DEGREES:
                    with self.subTest(p=p, n=n):
                        c = ast.literal_eval(wq("Vec(lift(ffinit(%d, %d)))" % (p, n)))
                        self.assertEqual(len(c), n + 1)
                        self.assertEqual(c[0], 1)
                        self.assertTrue(all(0 <= a < p for a in c))
                        self.assertTrue(Poly(c, X, modulus=p).is_irreducible)

    def test_coefficients_are_residues_modulo_p(self):
        with WQ(EXE) as wq:
            for p, n in [(5, 6), (46337, 5), (10**20 + 39, 4)]:
                mods = ast.literal_eval(wq("vector(%d, i, component(polcoeff(ffinit(%d, %d), i - 1), 1))" % (n + 1, p, n)))
                self.assertEqual(set(mods), {p})

    def test_tower_over_f2(self):
        # ffinit(2, 8) is the resultant of y^4 + y + 1 and x^2 + x + y^3 + y^2.
        y = symbols("y")
        r = sympy.resultant(y**4 + y + 1, X**2 + X + y**3 + y**2, y)
        want = [int(a) % 2 for a in Poly(r, X).all_coeffs()]
        with WQ(EXE) as wq:
            self.assertEqual(ast.literal_eval(wq("Vec(lift(ffinit(2, 8)))")), want)


if __name__ == "__main__":
    unittest.main()
