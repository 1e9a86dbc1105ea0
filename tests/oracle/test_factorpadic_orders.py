"""p-adic factorisations of polynomials with a repeated factor modulo p.

Seeded random f = h^k + p r (h, r random), irreducible over Q, and
products of two of them: the factors (lifted to integers) multiply back to
f modulo p^r, each is monic of the precision asked, both flags agree, and
the degrees of the factors are the e f of the primes above p that sympy's
prime_decomp finds (where it does not fail)."""
import os
import random
import sys
import unittest

from sympy import Poly, ZZ, symbols
from sympy.polys.numberfields.primes import prime_decomp

sys.path.insert(0, os.path.dirname(__file__))
from wqdriver import WQ  # noqa: E402

EXE = sys.argv.pop(1) if len(sys.argv) > 1 else "build/wq"
X = symbols("x")


def text(p):
    return str(p.as_expr()).replace("**", "^")


def parse_factors(out):
    """[[f1, f2, ...], [e1, e2, ...]] printed with integer polynomials."""
    body = out.strip()
    assert body.startswith("[[") and body.endswith("]]"), out
    fs, es = body[1:-1].split("], [")
    fs = fs.lstrip("[")
    es = es.rstrip("]")
    polys = [Poly(t.replace("^", "**"), X) for t in fs.split(", ") if t] if fs else []
    exps = [int(t) for t in es.split(", ") if t] if es else []
    return polys, exps


def expected_degrees(f, p):
    try:
        return sorted(P.e * P.f for P in prime_decomp(p, Poly(f, X, domain=ZZ)))
    except Exception:  # sympy's round two fails on a few inputs
        return None


def random_case(rng, p, deg_h, k):
    while True:
        h = Poly([1] + [rng.randrange(p) for _ in range(deg_h)], X)
        r = Poly([rng.randrange(-p * p, p * p) for _ in range(deg_h * k)], X)
        f = h**k + p * r
        if f.degree() == deg_h * k and f.is_irreducible:
            return f


class FactorPadicOrders(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.wq = WQ(EXE)

    @classmethod
    def tearDownClass(cls):
        cls.wq.close()

    def factor(self, f, p, r, flag):
        out = self.wq("F = factorpadic(%s, %d, %d, %d); [lift(F[,1]~), F[,2]~]" % (text(f), p, r, flag))
        return parse_factors(out)

    def check(self, f, p, r, parts):
        pr = p**r
        polys, exps = self.factor(f, p, r, 0)
        self.assertEqual((polys, exps), self.factor(f, p, r, 1), (f, p, r))
        prod = Poly(1, X)
        for g, e in zip(polys, exps):
            self.assertEqual(g.LC(), 1, (f, g))
            self.assertTrue(all(0 <= c < pr for c in g.all_coeffs()), (f, g))
            prod = prod * g**e
        diff = (prod - f).all_coeffs()
        self.assertTrue(all(c % pr == 0 for c in diff), (f, p, r, polys))
        want = []
        for q in parts:
            d = expected_degrees(q, p)
            if d is None:
                return
            want += d
        self.assertEqual(sorted(g.degree() for g in polys), sorted(want), (f, p, polys))

    def test_irreducible_over_q(self):
        rng = random.Random(2026)
        for p in (2, 3, 5, 7, 101):
            for deg_h, k in ((1, 2), (1, 3), (1, 4), (2, 2), (1, 6), (3, 2), (2, 3)):
                f = random_case(rng, p, deg_h, k)
                self.check(f, p, rng.randrange(1, 12), [f])

    def test_products(self):
        rng = random.Random(12)
        for p in (2, 3, 5):
            for _ in range(4):
                f1 = random_case(rng, p, 1, rng.randrange(2, 4))
                f2 = random_case(rng, p, rng.randrange(1, 3), 2)
                if f1 == f2:
                    continue
                self.check(f1 * f2, p, rng.randrange(2, 9), [f1, f2])

    def test_classical(self):
        # (x - p)(x + p), x^2 + p^2 (split iff -1 is a square mod p), the
        # pure quartic x^4 - p^4 u
        cases = [(Poly(X**2 - 49, X), 7, 5, [Poly(X - 7, X), Poly(X + 7, X)]),
                 (Poly(X**2 + 25, X), 5, 4, [Poly(X**2 + 25, X)]),
                 (Poly(X**2 + 9, X), 3, 4, [Poly(X**2 + 9, X)]),
                 (Poly(X**4 - 16 * 17, X), 2, 10, [Poly(X**4 - 16 * 17, X)])]
        for f, p, r, parts in cases:
            self.check(f, p, r, parts)


if __name__ == "__main__":
    unittest.main(argv=sys.argv[:1])
