"""Element arithmetic of number fields against sympy's polynomials modulo
the defining polynomial.  Python builds each record's exact part (the
inverse basis matrix and the multiplication table, from the integral
basis), so the table products of the library meet an independent
computation; seeded random elements are multiplied, divided and raised
to powers both ways, in every form the commands take."""
import os
import random
import sys
import unittest

from sympy import (Matrix, Poly, Rational, discriminant, expand, invert, rem,
                   real_roots, symbols, sympify)

sys.path.insert(0, os.path.dirname(__file__))
from wqdriver import WQ  # noqa: E402

EXE = sys.argv.pop(1) if len(sys.argv) > 1 else "build/wq"

x = symbols("x")

# (defining polynomial, integral basis)
FIELDS = [
    (x**2 + 1, [1, x]),
    (x**2 - 5, [1, (1 + x) / 2]),
    (x**2 + 3, [1, (1 + x) / 2]),
    (x**3 - 2, [1, x, x**2]),
    (x**3 + x**2 - 2 * x + 8, [1, x, (x + x**2) / 2]),
    (x**4 + x**3 + x**2 + x + 1, [1, x, x**2, x**3]),
    (x**4 - 10 * x**2 + 1, [1, x, (x**2 - 1) / 2, (x**3 + x**2 - 9 * x - 5) / 4]),
]


def wq_text(e):
    return str(expand(e)).replace("**", "^")


def coeffs(p, n):
    c = Poly(expand(p), x).all_coeffs()[::-1] if expand(p) != 0 else []
    return [Rational(v) for v in c] + [Rational(0)] * (n - len(c))


def mat_text(rows):
    return "[" + "; ".join(", ".join(str(v) for v in r) for r in rows) + "]"


def col_text(v):
    return "[" + ", ".join(str(a) for a in v) + "]~"


def parse_col(text):
    assert text.startswith("[") and text.endswith("]~"), text
    return [Rational(sympify(t)) for t in text[1:-2].split(", ")]


class Field:
    def __init__(self, P, basis):
        self.P = P
        self.n = n = Poly(P, x).degree()
        self.basis = [sympify(w) for w in basis]
        A = Matrix([coeffs(w, n) for w in self.basis]).T
        self.inv = A.inv()
        index = abs(1 / A.det())
        # The table: column (i-1) n + j holds w_i w_j on the basis.
        cols = []
        for wi in self.basis:
            for wj in self.basis:
                cols.append(self.to_basis(wi * wj))
        table = [[cols[c][r] for c in range(n * n)] for r in range(n)]
        r1 = len(real_roots(Poly(P, x)))
        dK = discriminant(P, x) / index**2
        self.record = "[%s, [%d, %d], %s, %s, vector(7), [], [%s], %s, %s]" % (
            wq_text(P), r1, (n - r1) // 2, dK, index,
            ", ".join(wq_text(w) for w in self.basis), mat_text(self.inv.tolist()), mat_text(table))

    def to_basis(self, p):
        return list(self.inv * Matrix(coeffs(rem(expand(p), self.P, x), self.n)))

    def to_pol(self, v):
        return expand(sum(a * w for a, w in zip(v, self.basis)))

    def inverse(self, p):
        return invert(expand(p), self.P, x)


class ElementArithmetic(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.wq = WQ(EXE)
        cls.rnd = random.Random(104)

    @classmethod
    def tearDownClass(cls):
        cls.wq.close()

    def element(self, n):
        r = self.rnd
        return [Rational(r.randint(-9, 9), r.choice([1, 1, 1, 2, 3])) for _ in range(n)]

    def test_products_quotients_powers(self):
        for P, basis in FIELDS:
            F = Field(P, basis)
            self.wq("nf = %s;" % F.record)
            for _ in range(8):
                a, b = self.element(F.n), self.element(F.n)
                if all(v == 0 for v in b):
                    continue
                pa, pb = F.to_pol(a), F.to_pol(b)
                with self.subTest(P=P, a=a, b=b):
                    ab = F.to_basis(pa * pb)
                    self.assertEqual(parse_col(self.wq("nfeltmul(nf, %s, %s)" % (col_text(a), col_text(b)))), ab)
                    # A polynomial and a polmod operand give the same column.
                    self.assertEqual(parse_col(self.wq("nfeltmul(nf, %s, Mod(%s, nf[1]))" % (
                        wq_text(pa), wq_text(pb)))), ab)
                    q = F.to_basis(pa * F.inverse(pb))
                    self.assertEqual(parse_col(self.wq("nfeltdiv(nf, %s, %s)" % (col_text(a), col_text(b)))), q)
                    k = self.rnd.randint(-3, 5)
                    if any(v != 0 for v in a):
                        base = pa if k >= 0 else F.inverse(pa)
                        pw = F.to_basis(base ** abs(k))
                        self.assertEqual(parse_col(self.wq("nfeltpow(nf, %s, %d)" % (col_text(a), k))), pw)

    def test_conversions_round_trip(self):
        for P, basis in FIELDS:
            F = Field(P, basis)
            self.wq("nf = %s;" % F.record)
            for _ in range(5):
                a = self.element(F.n)
                pa = F.to_pol(a)
                big = expand(pa * x**F.n + pa)  # needs the reduction modulo P
                with self.subTest(P=P, a=a):
                    self.assertEqual(parse_col(self.wq("nfalgtobasis(nf, %s)" % wq_text(big))), F.to_basis(big))
                    self.assertEqual(self.wq("nfbasistoalg(nf, %s) == Mod(%s, nf[1])" % (col_text(a), wq_text(pa))), "1")
                    self.assertEqual(parse_col(self.wq("nfalgtobasis(nf, nfbasistoalg(nf, %s))" % col_text(a))), a)

    def test_euclidean_division(self):
        for P, basis in FIELDS:
            F = Field(P, basis)
            self.wq("nf = %s;" % F.record)
            a = [Rational(self.rnd.randint(-50, 50)) for _ in range(F.n)]
            b = [Rational(self.rnd.randint(-5, 5)) for _ in range(F.n)]
            if all(v == 0 for v in b):
                continue
            with self.subTest(P=P, a=a, b=b):
                exact = F.to_basis(F.to_pol(a) * F.inverse(F.to_pol(b)))
                q = parse_col(self.wq("nfeltdiveuc(nf, %s, %s)" % (col_text(a), col_text(b))))
                for qi, ei in zip(q, exact):
                    self.assertLessEqual(abs(qi - ei), Rational(1, 2))
                r = parse_col(self.wq("nfeltmod(nf, %s, %s)" % (col_text(a), col_text(b))))
                back = F.to_basis(F.to_pol(b) * F.to_pol(q) + F.to_pol(r))
                self.assertEqual(back, a)
                self.assertEqual(self.wq("nfeltdivrem(nf, %s, %s)[2] == nfeltmod(nf, %s, %s)" % (
                    col_text(a), col_text(b), col_text(a), col_text(b))), "1")


if __name__ == "__main__":
    unittest.main()
