"""Factorisation over Z against sympy's factor_list (primitive factors with
positive leading coefficients, content and sign dropped), and p-adic roots
and factorisations checked by substitution and by multiplying back."""
import os
import random
import sys
import unittest

from sympy import Poly, cyclotomic_poly, factor_list, symbols
from sympy.polys.specialpolys import swinnerton_dyer_poly

sys.path.insert(0, os.path.dirname(__file__))
from wqdriver import WQ  # noqa: E402

EXE = sys.argv.pop(1) if len(sys.argv) > 1 else "build/wq"
X = symbols("x")


def text(poly):
    return str(poly.as_expr()).replace("**", "^")


def normalised(f):
    """f primitive with a positive leading coefficient, as a coefficient tuple."""
    c = [int(a) for a in Poly(f, X).primitive()[1].all_coeffs()]
    if c[0] < 0:
        c = [-a for a in c]
    return tuple(c)


def expected(poly):
    return sorted((normalised(f), e) for f, e in factor_list(poly.as_expr())[1])


def parse_rows(out):
    """The rows "[f e]" of a printed factorisation matrix."""
    rows = []
    for line in out.splitlines():
        line = line.strip()
        if not line:
            continue
        assert line[0] == "[" and line[-1] == "]", out
        f, e = line[1:-1].rsplit(" ", 1)
        rows.append((normalised(Poly(f.replace("^", "**"), X)), int(e)))
    return rows


def row_key(row):
    c, _ = row
    return (len(c), c)


def random_irreducible(rng, deg, bits):
    while True:
        c = [rng.randrange(-2**bits, 2**bits) for _ in range(deg + 1)]
        c[0] = c[0] or 1
        p = Poly(c, X)
        if p.is_irreducible:
            return p


class FactorOverZ(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.wq = WQ(EXE)
        cls.wq("default(compatible, 3)")

    @classmethod
    def tearDownClass(cls):
        cls.wq.close()

    def check(self, poly, hint=1, want=None):
        got = parse_rows(self.wq("factpol(%s, 0, %d)" % (text(poly), hint)))
        self.assertEqual(sorted(got), want or expected(poly), text(poly)[:200])
        # Rows by degree first, then coefficients from the leading one down.
        self.assertEqual(got, sorted(got, key=row_key))

    def test_swinnerton_dyer(self):
        # Irreducible, yet split into factors of degree at most 2 modulo
        # every prime: the lattice recombination has to prove it.
        # They are irreducible (their roots generate a field of degree
        # 2^n), which sympy takes too long to find.
        for n in (4, 5, 6):
            S = Poly(swinnerton_dyer_poly(n, X), X)
            T = Poly(swinnerton_dyer_poly(n - 1, X), X)
            self.check(S, want=[(normalised(S), 1)])
            self.check(S * T**2, want=sorted([(normalised(S), 1), (normalised(T), 2)]))

    def test_cyclotomic(self):
        for n in (1, 2, 12, 30, 64, 97, 105, 210, 255, 360, 420, 500):
            self.check(Poly(X**n - 1, X))
        prod = Poly(cyclotomic_poly(15, X) * cyclotomic_poly(21, X)**2 * cyclotomic_poly(8, X), X)
        self.check(prod)
        self.check(Poly(X**24 - 1, X), hint=1)

    def test_random_products(self):
        rng = random.Random(31)
        for _ in range(6):
            k = rng.randrange(2, 5)
            P = Poly(rng.choice([1, -3, 10**30 + 7]), X)
            for _ in range(k):
                P *= random_irreducible(rng, rng.randrange(1, 41), rng.choice([3, 30, 100]))
            if rng.random() < 0.5:
                P *= random_irreducible(rng, rng.randrange(1, 6), 4)**2
            self.check(P)

    def test_many_rational_roots(self):
        rng = random.Random(7)
        P = Poly(1, X)
        for _ in range(25):
            P *= Poly([rng.randrange(1, 50), rng.randrange(-10**6, 10**6)], X)
        self.check(P)
        self.check(P * Poly(X**4 + 1, X))

    def test_sparse_high_degree(self):
        # Irreducible by Eisenstein's criterion at 2 and at 3.
        A, B = Poly(X**500 - 2, X), Poly(X**500 + 3 * X + 3, X)
        want = sorted([(normalised(A), 1), (normalised(B), 1)])
        self.check(A * B, want=want)


def wq_vector(out):
    return [int(a) for a in out.strip("[]~").split(",") if a.strip()]


class PadicRootsAndFactors(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.wq = WQ(EXE)

    @classmethod
    def tearDownClass(cls):
        cls.wq.close()

    def roots(self, f, p, r):
        return wq_vector(self.wq("R = polrootspadic(%s, %d, %d); vector(#R, i, lift(R[i]))" % (text(f), p, r)))

    def test_roots_satisfy_f(self):
        rng = random.Random(5)
        for p in (2, 3, 5, 7, 10007, 2**61 - 1):
            for _ in range(4):
                # Integer roots apart modulo p, so that each is its own
                # p-adic root at every precision.
                k = rng.randrange(1, min(p, 3) + 1)
                roots = [a + p * rng.randrange(-10**4, 10**4) for a in rng.sample(range(min(p, 10**6)), k)]
                f = Poly(1, X)
                for a in roots:
                    f *= Poly([1, -a], X)
                f *= Poly([1, 0, rng.randrange(1, 100) * 2 + 1, 1], X)
                r = rng.randrange(1, 12)
                got = self.roots(f, p, r)
                for z in got:
                    self.assertEqual(int(f.eval(z)) % p**r, 0, (text(f), p, r, z))
                want = {a % p**r for a in roots}
                self.assertLessEqual(want, {z % p**r for z in got}, (text(f), p, r, got))

    def test_factors_multiply_back(self):
        rng = random.Random(11)
        for p in (3, 5, 101, 2**31 - 1):
            for _ in range(4):
                f = Poly([1] + [rng.randrange(-50, 50) for _ in range(rng.randrange(2, 9))], X)
                if Poly(f, X, modulus=p).sqf_part().degree() != f.degree():
                    continue
                r = rng.randrange(1, 10)
                out = self.wq("F = factorpadic(%s, %d, %d); vector(#F[,1], i, Vec(lift(F[i, 1])))"
                              % (text(f), p, r))
                facs = [Poly([int(a) for a in v.split(",")], X) for v in out.strip("[]").split("], [")]
                prod = Poly(1, X)
                for g in facs:
                    prod *= g
                diff = [int(c) % p**r for c in (prod - f).all_coeffs()]
                self.assertEqual(set(diff), {0}, (text(f), p, r, out))
                degs = sorted(g.degree() for g in facs)
                mod_degs = sorted(Poly(g, X).degree() for g, _ in Poly(f, X, modulus=p).factor_list()[1])
                self.assertEqual(degs, mod_degs)


if __name__ == "__main__":
    unittest.main()
