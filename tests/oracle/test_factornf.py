"""factornf against sympy's factorisation over algebraic extensions, on
seeded random products of polynomials over quadratic and cubic fields:
the factors must be monic, multiply back (with their multiplicities) to
the input made monic modulo the defining polynomial, and have the degrees
and multiplicities of sympy's factors."""
import os
import random
import sys
import unittest

from sympy import (Poly, Rational, expand, factor_list, rem, sqrt, symbols,
                   sympify)

sys.path.insert(0, os.path.dirname(__file__))
from wqdriver import WQ  # noqa: E402

EXE = sys.argv.pop(1) if len(sys.argv) > 1 else "build/wq"

x, y = symbols("x y")

# (defining polynomial in y, the root sympy extends by)
FIELDS = [
    (y**2 + 1, sqrt(-1)),
    (y**2 - 2, sqrt(2)),
    (y**2 - 5, sqrt(5)),
    (y**2 + 3, sqrt(-3)),
    (y**3 - 2, 2 ** Rational(1, 3)),
    (y**3 - 3, 3 ** Rational(1, 3)),
]


def wq_text(e):
    return str(expand(e)).replace("**", "^")


def from_wq(text):
    return sympify(text.replace("^", "**"), locals={"x": x, "y": y})


def reduce_mod(e, T):
    """e with each coefficient in x reduced modulo T(y)."""
    p = Poly(expand(e), x)
    return sum(rem(c, T, y) * x**m for (m,), c in p.terms())


def random_factor(rnd, deg_T, deg):
    coeffs = [sum(rnd.randint(-3, 3) * y**j for j in range(deg_T)) for _ in range(deg)]
    return x**deg + sum(c * x**i for i, c in enumerate(coeffs))


class FactorNF(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.wq = WQ(EXE)
        cls.rnd = random.Random(105)

    @classmethod
    def tearDownClass(cls):
        cls.wq.close()

    def factornf(self, f, T):
        text = self.wq("M = factornf(%s, %s); [lift(M[,1]~), M[,2]~]" % (wq_text(f), wq_text(T)))
        self.assertTrue(text.startswith("[["), "%s over %s: %s" % (f, T, text))
        return from_wq(text)

    def check(self, f, T, alpha):
        facs, mults = self.factornf(f, T)
        deg_T = Poly(T, y).degree()
        prod = 1
        for g, e in zip(facs, mults):
            self.assertEqual(Poly(g, x).LC(), 1, "%s not monic" % g)
            for c in Poly(g, x).all_coeffs():
                self.assertLess(Poly(c, y).degree(), deg_T)
            prod *= g**e
        lc = Poly(f, x).LC()
        # The leading coefficient is a number of the field: compare after
        # clearing it, y^k reduced by T.
        want = reduce_mod(f, T)
        got = reduce_mod(prod * lc, T)
        self.assertEqual(expand(reduce_mod(want - got, T)), 0, "%s over %s" % (f, T))
        _, ref = factor_list(f.subs(y, alpha), x, extension=alpha)
        ref_shape = sorted((Poly(g, x).degree(), e) for g, e in ref if Poly(g, x).degree() > 0)
        got_shape = sorted((Poly(g, x).degree(), int(e)) for g, e in zip(facs, mults))
        self.assertEqual(got_shape, ref_shape, "%s over %s" % (f, T))

    def test_random_products(self):
        for T, alpha in FIELDS:
            deg_T = Poly(T, y).degree()
            for _ in range(4):
                f = 1
                for _ in range(self.rnd.randint(1, 3)):
                    f *= random_factor(self.rnd, deg_T, self.rnd.randint(1, 3)) ** self.rnd.choice([1, 1, 2])
                self.check(expand(f), T, alpha)

    def test_rational_polynomials(self):
        # Integer polynomials that split only over the field.
        cases = [(x**2 + 1, 0), (x**4 - 4, 1), (x**6 - 8, 4), (x**4 + x**2 + 1, 3), (x**3 - 2, 4),
                 ((x**2 - 2) * (x**2 - 5) ** 2, 2), (3 * x**2 - 6, 1)]
        for f, i in cases:
            T, alpha = FIELDS[i]
            self.check(expand(f), T, alpha)

    def test_non_monic_field(self):
        # 4y^2 - 3: y = sqrt(3)/2.
        facs, mults = self.factornf(x**2 - Rational(3, 4), 4 * y**2 - 3)
        self.assertEqual(list(mults), [1, 1])
        self.assertEqual(set(expand(g) for g in facs), {x - y, x + y})


if __name__ == "__main__":
    unittest.main()
