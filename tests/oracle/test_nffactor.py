"""nffactor and nfroots against sympy's factorisation over algebraic
extensions, on seeded random products over quadratic, cubic and quartic
fields (some with an index: y^2 - 5, y^3 - y^2 - 2y - 8): the factors are
monic, multiply back with their multiplicities to the input made monic,
have the degrees and multiplicities of sympy's factors, and the roots of
nfroots are roots, as many as sympy's linear factors."""
import os
import random
import sys
import unittest

from sympy import (CRootOf, Poly, Rational, expand, factor_list, rem, sqrt,
                   symbols, sympify)

sys.path.insert(0, os.path.dirname(__file__))
from wqdriver import WQ  # noqa: E402

EXE = sys.argv.pop(1) if len(sys.argv) > 1 else "build/wq"

x, y = symbols("x y")

# (defining polynomial in y, the root sympy extends by)
FIELDS = [
    (y**2 + 1, sqrt(-1)),
    (y**2 - 5, sqrt(5)),
    (y**2 + 23, sqrt(-23)),
    (y**3 - 2, 2 ** Rational(1, 3)),
    (y**3 - y**2 - 2 * y - 8, CRootOf(y**3 - y**2 - 2 * y - 8, 0)),
    (y**4 + 1, sqrt(2) / 2 + sqrt(-2) / 2),
]


def wq_text(e):
    return str(expand(e)).replace("**", "^")


def from_wq(text):
    return sympify(text.replace("^", "**"), locals={"x": x, "y": y})


def reduce_mod(e, T):
    """e with each coefficient in x reduced modulo T(y)."""
    p = Poly(expand(e), x)
    return sum(rem(c, T, y) * x**m for (m,), c in p.terms())


def random_factor(rnd, deg_T, deg, size=3, frac=False):
    def coeff():
        c = sum(rnd.randint(-size, size) * y**j for j in range(deg_T))
        return c / rnd.choice([2, 3, 5]) if frac and rnd.random() < 0.3 else c
    return x**deg + sum(coeff() * x**i for i in range(deg))


class NFFactor(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.wq = WQ(EXE)
        cls.rnd = random.Random(11108)
        cls.nf = {}

    @classmethod
    def tearDownClass(cls):
        cls.wq.close()

    def field(self, T):
        if T not in self.nf:
            name = "K%d" % len(self.nf)
            self.wq("%s = nfinit(%s);" % (name, wq_text(T)))
            self.nf[T] = name
        return self.nf[T]

    def nffactor(self, f, T):
        K = self.field(T)
        text = self.wq("M = nffactor(%s, %s); [lift(M[,1]~), M[,2]~]" % (K, wq_text(f)))
        self.assertTrue(text.startswith("[["), "%s over %s: %s" % (f, T, text))
        return from_wq(text)

    def check(self, f, T, alpha, roots=True):
        facs, mults = self.nffactor(f, T)
        deg_T = Poly(T, y).degree()
        prod = 1
        for g, e in zip(facs, mults):
            self.assertEqual(Poly(g, x).LC(), 1, "%s not monic" % g)
            for c in Poly(g, x).all_coeffs():
                self.assertLess(Poly(c, y).degree(), deg_T)
            prod *= g**e
        lc = Poly(f, x).LC()
        want = reduce_mod(f, T)
        got = reduce_mod(prod * lc, T)
        self.assertEqual(expand(reduce_mod(want - got, T)), 0, "%s over %s" % (f, T))
        _, ref = factor_list(f.subs(y, alpha), x, extension=alpha)
        ref_shape = sorted((Poly(g, x).degree(), e) for g, e in ref if Poly(g, x).degree() > 0)
        got_shape = sorted((Poly(g, x).degree(), int(e)) for g, e in zip(facs, mults))
        self.assertEqual(got_shape, ref_shape, "%s over %s" % (f, T))
        if roots:
            self.check_roots(f, T, sum(1 for d, _ in ref_shape if d == 1))

    def check_roots(self, f, T, count):
        K = self.field(T)
        text = self.wq("lift(nfroots(%s, %s))" % (K, wq_text(f)))
        self.assertTrue(text.startswith("["), text)
        rs = from_wq(text)
        self.assertEqual(len(rs), count, "nfroots(%s) over %s: %s" % (f, T, text))
        self.assertEqual(len(set(expand(r) for r in rs)), count)
        for r in rs:
            self.assertEqual(expand(rem(expand(f.subs(x, r)), T, y)), 0, "%s not a root" % r)

    def test_random_products(self):
        for T, alpha in FIELDS:
            deg_T = Poly(T, y).degree()
            for _ in range(4):
                f = 1
                for _ in range(self.rnd.randint(2, 4)):
                    f *= random_factor(self.rnd, deg_T, self.rnd.randint(1, 4)) ** self.rnd.choice([1, 1, 1, 2])
                self.check(expand(f), T, alpha)

    def test_fractional_and_large_coefficients(self):
        for T, alpha in FIELDS[:5]:
            deg_T = Poly(T, y).degree()
            f = random_factor(self.rnd, deg_T, 3, frac=True) * random_factor(self.rnd, deg_T, 2, frac=True)
            self.check(expand(f * Rational(7, 3)), T, alpha)
            h = random_factor(self.rnd, deg_T, 2, frac=True) ** 2 * random_factor(self.rnd, deg_T, 1, frac=True) ** 3
            self.check(expand(h * (2 * y - 1)), T, alpha)
            g = random_factor(self.rnd, deg_T, 2, size=10**12) * random_factor(self.rnd, deg_T, 3, size=10**9)
            self.check(expand(g), T, alpha)

    def test_leading_coefficient_in_the_field(self):
        for T, alpha in FIELDS[:4]:
            deg_T = Poly(T, y).degree()
            f = (y + 2) * random_factor(self.rnd, deg_T, 2) * random_factor(self.rnd, deg_T, 3)
            self.check(expand(f), T, alpha)

    def test_many_modular_factors(self):
        # Cyclotomic products split into many factors modulo every prime:
        # the recombination sees more than ten modular factors.
        cases = [(x**24 - 1, 0), (x**30 - 1, 1), (x**12 - 2, 3), (x**16 - 1, 5),
                 ((x**8 - 5) * (x**9 - 1), 1)]
        for f, i in cases:
            T, alpha = FIELDS[i]
            self.check(expand(f), T, alpha)

    def test_rational_polynomials(self):
        cases = [(x**2 + 1, 0), (x**4 - 25, 1), (x**3 - 2, 3), (x**6 - 4, 3),
                 ((x**2 - 5) ** 3 * (x + 1), 1), (x**4 + 23, 2), (x**4 + 1, 5)]
        for f, i in cases:
            T, alpha = FIELDS[i]
            self.check(expand(f), T, alpha)


if __name__ == "__main__":
    unittest.main()
