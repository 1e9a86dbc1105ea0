"""Maximal orders of polynomials with a large index at 2 and 3 against sympy.

x^n - p^k shapes, their products with a unit shift, and compositum-type
polynomials (the norm of x - a - b over the field of a): the field
discriminant of nfdisc and the basis of nfbasis (both methods) span
sympy's maximal order.  sympy's round_two fails on some of these (it
raises ClosureFailure); such cases are skipped, the others must agree."""
import os
import sys
import unittest

from sympy import Poly, ZZ, resultant, symbols
from sympy.polys.numberfields.exceptions import ClosureFailure

EXE = sys.argv.pop(1) if len(sys.argv) > 1 else "build/wq"
sys.path.insert(0, os.path.dirname(__file__))
from wqdriver import WQ  # noqa: E402
from test_nfbasis import parse_basis, same_lattice, sympy_basis  # noqa: E402

X, Y = symbols("x y")


def hard_cases():
    cases = [X**n - p**k for n in (4, 6, 8, 9) for p, k in ((2, 5), (3, 4), (2, 9), (3, 7), (6, 5))]
    cases += [X**4 + 2**6 * 3, X**6 + 3**5 * 2, (X**2 - 2)**3 - 2**5, X**8 - 2**4 * 3**3,
              (X + 1)**6 - 2**7, (X - 3)**4 - 3**6 * 2]
    # one-sided Newton polygons over a residue factor of degree 2 or 3
    cases += [(X**2 + X + 1)**3 - 2**5 * 3, (X**3 + X + 1)**2 - 2**3 * 5, (X**2 + 1)**5 - 3**7,
              (X**2 + X + 1)**4 - 2**7 * (X + 1), (X**2 + 1)**3 - 3**4 * (X + 1)]
    # one side through several lattice points
    cases += [X**6 - 3**4 * 2, (X + 1)**4 - 3**6 * 2, X**4 - 5**2 * 3, X**6 - 5**4 * 7, X**6 - 2**4 * 5,
              (X**2 + 1)**6 - 3**4 * 2, (X**2 + 1)**6 - 3**4 * (X + 2), (X**2 + X + 1)**4 - 2**6 * 3]
    # several factors modulo p, each with a large index
    cases += [(X**3 - 16) * (X**2 + X + 1) + 2**6, (X**4 - 2**5) * (X**2 + 1)**2 + 2**9,
              (X**3 - 3**4) * (X + 1)**4 - 3**8 * X, (X**4 - 2**5) * (X + 1)**3 + 2**10,
              (X**2 - 3**3) * (X + 1)**3 * (X - 1) + 3**6, (X**3 - 2**4) * (X**3 - 2**4 + 1) + 2**7]
    cases.append(resultant(Y**2 - 8, (X - Y)**3 - 108, Y))
    cases.append(resultant(Y**4 + 16, (X - Y)**2 + 36, Y))
    cases.append(resultant(Y**3 - 24, (X - Y)**2 - 12, Y))
    return [Poly(f, X) for f in cases]


class Round4Hard(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.wq = WQ(EXE)

    @classmethod
    def tearDownClass(cls):
        cls.wq.close()

    def test_hard_indices(self):
        checked = 0
        for P in hard_cases():
            if not P.is_irreducible:
                continue
            coeffs = [int(c) for c in P.all_coeffs()]
            try:
                B0, d0 = sympy_basis(coeffs)
            except ClosureFailure:
                continue
            t = str(P.as_expr()).replace("**", "^")
            self.assertEqual(int(self.wq("nfdisc(%s)" % t)), d0, t)
            n = P.degree()
            for flag in (0, 2):
                B = parse_basis(self.wq("nfbasis(%s, %d)" % (t, flag)), n, 1)
                self.assertTrue(same_lattice(B, B0), (t, flag))
            checked += 1
        self.assertGreater(checked, 15)


if __name__ == "__main__":
    unittest.main()
