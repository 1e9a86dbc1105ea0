"""Field maps and roots of unity against sympy.

Isomorphisms and embeddings of seeded random fields: the count is that of
the linear factors of the first polynomial over the field of the second
(sympy's factorisation over an algebraic extension), and every map is a
root, checked by exact substitution.  Tschirnhaus transforms define the
same field.  The roots of unity of imaginary quadratic and cyclotomic
fields have the order the arithmetic gives, checked by exact powers."""
import os
import random
import sys
import unittest

from sympy import CRootOf, Poly, QQ, factorint, resultant, symbols, totient

EXE = sys.argv.pop(1) if len(sys.argv) > 1 else "build/wq"
sys.path.insert(0, os.path.dirname(__file__))
from wqdriver import WQ  # noqa: E402

X, Y = symbols("x y")


def text(coeffs):
    return "Pol([%s])" % ", ".join(str(c) for c in coeffs)


def as_poly(out):
    return Poly(out.replace("^", "**"), X, domain=QQ)


def parse_vec(out):
    """The entries of a printed vector of polynomials in x."""
    assert out.startswith("[") and out.endswith("]"), out
    body = out[1:-1]
    return [as_poly(s) for s in body.split(", ")] if body else []


def random_irreducible(rng, deg, bound, monic=True):
    while True:
        c = [rng.randrange(-bound, bound + 1) for _ in range(deg + 1)]
        c[0] = 1 if monic else rng.choice([2, 3, 4, 6, -2])
        if c[-1] and Poly(c, X).is_irreducible:
            return c


def linear_factor_count(f, g):
    """The number of roots of f in Q[x]/(g), by sympy."""
    K = QQ.algebraic_field(CRootOf(Poly(g, X), 0))
    _, fl = Poly(f, X, domain=K).factor_list()
    return sum(1 for p, _ in fl if p.degree() == 1)


def is_root(f, g, m):
    """f(m) = 0 modulo g, exactly."""
    F, G = Poly(f, X, domain=QQ), Poly(g, X, domain=QQ)
    acc = Poly(0, X, domain=QQ)
    for c in F.all_coeffs():
        acc = (acc * m + Poly(c, X, domain=QQ)).rem(G)
    return acc.is_zero


def compositum(f, h):
    """The norm of h(x - y) over f(y): the compositum when squarefree."""
    fy = Poly(f, X).as_expr().subs(X, Y)
    hx = Poly(h, X).as_expr().subs(X, X - Y)
    return Poly(resultant(fy, hx, Y), X)


class FieldMaps(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.wq = WQ(EXE)

    @classmethod
    def tearDownClass(cls):
        cls.wq.close()

    def check_maps(self, cmd, f, g, expect_count):
        out = self.wq("%s(%s, %s)" % (cmd, text(f), text(g)))
        maps = [] if out == "0" else parse_vec(out)
        self.assertEqual(len(maps), expect_count, (cmd, f, g, out))
        for m in maps:
            self.assertTrue(is_root(f, g, m), (cmd, f, g, m))
        self.assertEqual(len(set(tuple(m.all_coeffs()) for m in maps)), len(maps))
        # an nf of a monic polynomial, on either side, gives the same maps
        if maps and g[0] == 1:
            self.assertEqual(self.wq("%s(%s, nfinit(%s))" % (cmd, text(f), text(g))), out)
            if f[0] == 1:
                self.assertEqual(self.wq("%s(nfinit(%s), %s)" % (cmd, text(f), text(g))), out)
        return maps

    def test_isomorphisms(self):
        rng = random.Random(5101)
        for _ in range(14):
            n = rng.choice([2, 3, 4])
            f = random_irreducible(rng, n, 6, monic=rng.random() < 0.7)
            self.wq("setrand(%d)" % rng.randrange(1, 10**6))
            g = [int(c) for c in as_poly(self.wq("poltschirnhaus(%s)" % text(f))).all_coeffs()]
            if rng.random() < 0.3:
                g = [c * 3**(n - i) for i, c in enumerate(g)]  # g(3x): the root over 3
            self.check_maps("nfisisom", f, g, linear_factor_count(f, g))
            # an unrelated field of the same degree
            h = random_irreducible(rng, n, 6)
            self.check_maps("nfisisom", f, h, linear_factor_count(f, h))

    def test_inclusions(self):
        rng = random.Random(5102)
        done = 0
        while done < 10:
            f = random_irreducible(rng, 2, 5)
            h = random_irreducible(rng, rng.choice([2, 3]), 4)
            g = compositum(f, h)
            if not g.is_irreducible:
                continue
            g = [int(c) for c in g.all_coeffs()]
            self.check_maps("nfisincl", f, g, linear_factor_count(f, g))
            self.check_maps("nfisincl", h, g, linear_factor_count(h, g))
            # a field of degree 2 that is usually not inside
            k = random_irreducible(rng, 2, 7)
            self.check_maps("nfisincl", k, g, linear_factor_count(k, g))
            done += 1

    def test_tschirnhaus(self):
        rng = random.Random(5103)
        for _ in range(10):
            n = rng.randrange(2, 7)
            f = random_irreducible(rng, n, 9, monic=rng.random() < 0.7)
            self.wq("setrand(%d)" % rng.randrange(1, 10**6))
            Q = as_poly(self.wq("poltschirnhaus(%s)" % text(f)))
            self.assertEqual(Q.degree(), n)
            self.assertTrue(Q.is_sqf)
            self.assertEqual(Q.LC(), 1)
            self.assertTrue(Q.is_irreducible)
            self.assertNotEqual(self.wq("nfisisom(%s, %s)" % (text(f), Q.as_expr())), "0")

    def check_roots_of_unity(self, pol, w):
        self.wq("K = nfinit(%s); R = nfrootsof1(K)" % pol)
        self.assertEqual(int(self.wq("R[1]")), w, pol)
        f = Poly(self.wq("K[1]").replace("^", "**"), X, domain=QQ)
        z = as_poly(self.wq("lift(nfbasistoalg(K, R[2]))"))
        one = Poly(1, X, domain=QQ)

        def power(k):
            r = one
            for _ in range(k):
                r = (r * z).rem(f)
            return r

        self.assertEqual(power(w), one, pol)
        for q in factorint(w):
            self.assertNotEqual(power(w // q), one, (pol, q))

    def test_roots_of_unity(self):
        rng = random.Random(5104)
        for _ in range(12):
            d = rng.randrange(1, 60)
            core = 1
            for p, e in factorint(d).items():
                if e % 2:
                    core *= p
            w = {1: 4, 3: 6}.get(core, 2)
            self.check_roots_of_unity("x^2 + %d" % d, w)
        for m in [3, 4, 5, 7, 8, 9, 12, 15, 16, 20, 21]:
            self.assertLessEqual(totient(m), 12)
            self.check_roots_of_unity("polcyclo(%d)" % m, m if m % 2 == 0 else 2 * m)
        # Q(zeta_3, sqrt(-2)) holds no 4th or 12th root of unity: w = 6;
        # Q(zeta_3, i) = Q(zeta_12): w = 12
        for h, w in [([1, 0, 2], 6), ([1, 0, 1], 12)]:
            g = compositum([1, 1, 1], h)
            self.check_roots_of_unity(text([int(c) for c in g.all_coeffs()]), w)


if __name__ == "__main__":
    unittest.main()
