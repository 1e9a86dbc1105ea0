"""Seeded random cases against sympy, mpmath and Python's integers: division
in a chosen variable, inverses and linear systems over Q(x), the three
characteristic polynomial methods, the weight polynomial of the alternating
sums and the sums themselves at 1000 digits, factorials and binomials."""
import math
import os
import random
import sys
import unittest

import mpmath
import sympy

sys.path.insert(0, os.path.dirname(__file__))
from wqdriver import WQ  # noqa: E402

EXE = sys.argv.pop(1) if len(sys.argv) > 1 else "build/wq"
X, Y = sympy.symbols("x y")
sys.set_int_max_str_digits(0)


def to_sympy(text):
    return sympy.sympify(text.replace("^", "**"), locals={"x": X, "y": Y})


def to_wq(expr):
    return str(expr).replace("**", "^")


def random_poly(rnd, gens, degree):
    terms = []
    for _ in range(rnd.randint(1, 3)):
        c = rnd.randint(-5, 5)
        mono = sympy.Integer(c)
        for g in gens:
            mono *= g ** rnd.randint(0, degree)
        terms.append(mono)
    return sympy.expand(sum(terms))


class Session(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.wq = WQ(EXE)

    @classmethod
    def tearDownClass(cls):
        cls.wq.close()

    def value(self, text):
        out = self.wq(text)
        self.assertNotIn("error", out, text)
        return to_sympy(out)

    def assertSameFunction(self, got, want, text):
        self.assertEqual(sympy.simplify(got - want), 0, "%s: %s, expected %s" % (text, got, want))


class DivisionInVariable(Session):
    def test_random_pairs(self):
        rnd = random.Random(37)
        for i in range(150):
            v, w = (X, Y) if rnd.random() < 0.5 else (Y, X)
            f = random_poly(rnd, (X, Y), 3)
            # a third of the divisors are free of v
            g = random_poly(rnd, (w,) if i % 3 == 0 else (X, Y), 2)
            if g == 0 or f == 0 or not g.free_symbols:
                continue
            field = sympy.QQ.frac_field(w)
            q, r = sympy.div(sympy.Poly(f, v, domain=field), sympy.Poly(g, v, domain=field))
            call = "divrem(%s, %s, %s)" % (to_wq(f), to_wq(g), v)
            self.assertSameFunction(self.value(call + "[1]"), q.as_expr(), call)
            self.assertSameFunction(self.value(call + "[2]"), r.as_expr(), call)


def unimodular_entries(rnd):
    """A 3x3 matrix over Q[x] of constant determinant, a product of
    elementary matrices: its inverse is a polynomial matrix, and elimination
    meets quotients whose numerators are constant polynomials."""
    M = sympy.eye(3)
    for _ in range(4):
        i, j = rnd.sample(range(3), 2)
        E = sympy.eye(3)
        E[i, j] = random_poly(rnd, (X,), 1)
        M = M * E
    M[:, 0] *= rnd.choice([-2, -1, 1, 3])
    rows = rnd.sample(range(3), 3)
    return [[sympy.expand(M[r, c]) for c in range(3)] for r in rows]


class RationalFunctions(Session):
    def test_inverse_of_constant_over_polynomial(self):
        rnd = random.Random(38)
        for _ in range(40):
            c = sympy.Rational(rnd.choice([-1, 1]) * rnd.randint(1, 9), rnd.randint(1, 4))
            d = random_poly(rnd, (X,), 3)
            if not d.free_symbols:
                continue
            text = "e = 0 + (%s)/(%s); 1/e" % (to_wq(c), to_wq(d))
            got = self.value(text)
            self.assertSameFunction(got, d / c, text)
            self.assertEqual(self.wq("type(1/e)"), "t_POL", text)

    def test_inverses_and_systems_over_q_of_x(self):
        rnd = random.Random(39)
        done = 0
        while done < 60:
            if done % 2:
                entries = [[random_poly(rnd, (X,), 1) for _ in range(3)] for _ in range(3)]
            else:
                entries = unimodular_entries(rnd)
            M = sympy.Matrix(entries)
            if sympy.simplify(M.det()) == 0:
                continue
            done += 1
            text = "M = [%s]; N = M^-1" % "; ".join(", ".join(to_wq(e) for e in row) for row in entries)
            self.assertNotIn("error", self.wq(text), text)
            inv = M.inv()
            for i in range(3):
                for j in range(3):
                    self.assertSameFunction(self.value("N[%d, %d]" % (i + 1, j + 1)), inv[i, j], text)
            b = sympy.Matrix([rnd.randint(-3, 3) for _ in range(3)])
            solve = "matsolve(M, [%s]~)" % ", ".join(str(c) for c in b)
            sol = inv * b
            for i in range(3):
                self.assertSameFunction(self.value("%s[%d]" % (solve, i + 1)), sol[i], text + "; " + solve)


class CharacteristicPolynomials(Session):
    def test_three_methods_against_sympy(self):
        rnd = random.Random(40)
        lam = sympy.Symbol("x")
        for n in list(range(1, 9)) + [12, 15]:
            for _ in range(3):
                rows = [[sympy.Rational(rnd.randint(-9, 9), rnd.choice([1, 1, 2, 3])) for _ in range(n)]
                        for _ in range(n)]
                want = sympy.Matrix(rows).charpoly(lam).as_expr()
                text = "Mat([%s])" % "; ".join(", ".join(str(e) for e in row) for row in rows)
                for flag in (0, 1, 2):
                    got = self.value("charpoly(%s, x, %d)" % (text, flag))
                    self.assertEqual(sympy.expand(got - want), 0, "flag %d of %s" % (flag, text))


def polzagier_reference(n, m):
    """The weight polynomial from its definition, by sympy."""
    d = n - m
    if d <= 0 or m < 0:
        return sympy.Integer(0)
    A, B = sympy.Poly(1 - 2 * X, X), sympy.Poly(2 * X - 2 * X**2, X)
    g = sympy.Poly(sympy.diff(sympy.chebyshevt(d, X), X), X).compose(A) * B ** ((m + 1) // 2)
    for k in range(m, -1, -1):
        g = g.diff(X) if k & 1 else A * g + B * g.diff(X)
    return g.as_expr() / (d * d * sympy.factorial(m + 1))


class AlternatingSums(Session):
    def test_polzagier(self):
        for n, m in [(1, 0), (2, 1), (5, 0), (5, 2), (7, 3), (10, 5), (12, 7), (30, 15), (60, 30), (3, 5)]:
            got = self.value("polzagier(%d, %d)" % (n, m))
            self.assertEqual(sympy.expand(got - polzagier_reference(n, m)), 0, (n, m))

    def test_sumalt_at_1000_digits(self):
        mpmath.mp.dps = 1030
        cases = [
            ("(-1)^n/n^5", -(1 - mpmath.mpf(2) ** -4) * mpmath.zeta(5)),
            ("(-1)^n/n", -mpmath.log(2)),
            ("(-1)^(n+1)/(2*n-1)", mpmath.pi / 4),
        ]
        self.wq("default(realprecision, 1000)")
        try:
            for term, want in cases:
                for flag in (0, 1):
                    text = "sumalt(n = 1, %s, %d)" % (term, flag)
                    out = self.wq(text)
                    got = mpmath.mpf(out.replace(" E", "e").replace("E", "e"))
                    self.assertLess(abs(got - want), mpmath.mpf(10) ** -995, text)
        finally:
            self.wq("default(realprecision, 28)")


class FactorialsAndBinomials(Session):
    def test_factorials(self):
        rnd = random.Random(41)
        for n in [0, 1, 2, 59, 60, 61, 62, 63, 121, 122, 1000] + [rnd.randint(2, 3000) for _ in range(8)]:
            self.assertEqual(self.wq("%d!" % n), str(math.factorial(n)), n)

    def test_binomials(self):
        rnd = random.Random(42)
        cases = [(rnd.randint(0, 5000), rnd.randint(0, 400)) for _ in range(20)]
        cases += [(2**32 - 1, 70), (2**31 + 5, 61), (10**30 + 7, 45), (-10**12, 30), (-7, 65)]
        for x, k in cases:
            want = math.comb(x, k) if x >= 0 else (-1) ** k * math.comb(k - x - 1, k)
            self.assertEqual(self.wq("binomial(%d, %d)" % (x, k)), str(want), (x, k))


if __name__ == "__main__":
    unittest.main()
