"""Norms of ideals against sympy: the norms p^f of the primes above p
(sympy's prime_decomp), and the norms of principal ideals, of their
products, quotients and powers against the resultant Res(T, a) of the
defining polynomial and the element."""
import os
import random
import sys
import unittest
from fractions import Fraction

from sympy import Poly, resultant, symbols
from sympy.polys.numberfields.primes import prime_decomp

sys.path.insert(0, os.path.dirname(__file__))
from wqdriver import WQ  # noqa: E402

EXE = sys.argv.pop(1) if len(sys.argv) > 1 else "build/wq"
X = symbols("x")

FIELDS = ["x^2+1", "x^2-5", "x^2+23", "x^3-2", "x^3+x^2-2*x+8", "x^4+x^3+x^2+x+1",
          "x^4-10*x^2+1", "x^5-x-1", "x^6+x^5+x^4+x^3+x^2+x+1", "x^6-3*x^2-1"]


def sym(text):
    return Poly(eval(text.replace("^", "**"), {"x": X}), X)


def parse_list(text):
    body = text.strip().strip("[]")
    return [Fraction(a.strip()) for a in body.split(",")] if body.strip() else []


def norm(T, a):
    """|N(a)| for a polynomial a in the root of the monic T."""
    return abs(Fraction(int(resultant(T.as_expr(), a.as_expr(), X))))


class IdealNorms(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.wq = WQ(EXE)

    @classmethod
    def tearDownClass(cls):
        cls.wq.close()

    def test_prime_norms(self):
        for f in FIELDS:
            T = sym(f)
            self.wq("nf = nfinit(%s)" % f)
            for p in [2, 3, 5, 7, 11, 13]:
                got = parse_list(self.wq("L = idealprimedec(nf, %d); vector(#L, i, idealnorm(nf, L[i]))" % p))
                want = sorted(Fraction(p) ** P.f for P in prime_decomp(p, T))
                self.assertEqual(sorted(got), want, (f, p))
                # P^3 and P^-2 through the prime-power forms.
                got3 = parse_list(self.wq("vector(#L, i, idealnorm(nf, idealpow(nf, L[i], 3)))"))
                self.assertEqual(sorted(got3), sorted(w ** 3 for w in want), (f, p))
                gotm = parse_list(self.wq("vector(#L, i, idealnorm(nf, idealpow(nf, L[i], -2)))"))
                self.assertEqual(sorted(gotm), sorted(1 / w ** 2 for w in want), (f, p))

    def test_principal_norms(self):
        rng = random.Random(50)
        for f in FIELDS:
            T = sym(f)
            n = T.degree()
            self.wq("nf = nfinit(%s)" % f)
            for _ in range(6):
                a = " + ".join("(%d)*x^%d" % (rng.randint(-9, 9), k) for k in range(n)) + " + %d" % rng.randint(1, 9)
                b = " + ".join("(%d)*x^%d" % (rng.randint(-9, 9), k) for k in range(n)) + " + %d" % rng.randint(1, 9)
                Na, Nb = norm(T, sym(a)), norm(T, sym(b))
                if not Na or not Nb:
                    continue
                got = parse_list(self.wq(
                    "A = idealhnf(nf, %s); B = idealhnf(nf, %s); "
                    "[idealnorm(nf, %s), idealnorm(nf, idealmul(nf, A, B)), idealnorm(nf, idealdiv(nf, A, B)), "
                    "idealnorm(nf, idealpow(nf, A, 3)), idealnorm(nf, idealinv(nf, B)), idealnorm(nf, (%s)/7)]"
                    % (a, b, a, a)))
                self.assertEqual(got, [Na, Na * Nb, Na / Nb, Na ** 3, 1 / Nb, Na / Fraction(7) ** n], (f, a, b))


if __name__ == "__main__":
    unittest.main()
