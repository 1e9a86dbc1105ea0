"""Automorphisms and Galois groups against sympy.

The automorphisms of seeded random cubic and quartic fields number the
linear factors of T over its own field (sympy's factorisation over an
algebraic extension) and each is a root of T, checked by exact
substitution.  The groups of Galois records, exported in cycle notation,
are rebuilt as sympy permutation groups: same order, same commutativity,
and the identification agrees with the count of involutions (the two
non-abelian groups of order 8 differ there).  The subfields of biquadratic
quartics x^4 + a x^2 + b number five when b is a square and three
otherwise, each [g, h] irreducible with g(h) = 0 mod T, checked exactly."""
import math
import os
import random
import re
import sys
import unittest

from sympy import CRootOf, Poly, QQ, symbols
from sympy.combinatorics import Permutation, PermutationGroup

EXE = sys.argv.pop(1) if len(sys.argv) > 1 else "build/wq"
sys.path.insert(0, os.path.dirname(__file__))
from wqdriver import WQ  # noqa: E402

X = symbols("x")


def text(coeffs):
    return "Pol([%s])" % ", ".join(str(c) for c in coeffs)


def as_poly(out):
    return Poly(out.replace("^", "**"), X, domain=QQ)


def parse_vec(out):
    if out.endswith("~"):
        out = out[:-1]
    assert out.startswith("[") and out.endswith("]"), out
    body = out[1:-1]
    return [as_poly(s) for s in body.split(", ")] if body else []


def random_irreducible(rng, deg, bound):
    while True:
        c = [1] + [rng.randrange(-bound, bound + 1) for _ in range(deg)]
        if c[-1] and Poly(c, X).is_irreducible:
            return c


def linear_factor_count(f):
    K = QQ.algebraic_field(CRootOf(Poly(f, X), 0))
    _, fl = Poly(f, X, domain=K).factor_list()
    return sum(1 for p, _ in fl if p.degree() == 1)


def is_root(f, m):
    F = Poly(f, X, domain=QQ)
    acc = Poly(0, X, domain=QQ)
    for c in F.all_coeffs():
        acc = (acc * m + Poly(c, X, domain=QQ)).rem(F)
    return acc.is_zero


def group_from_gap(s, n):
    m = re.fullmatch(r"Group\((.*)\)", s)
    assert m, s
    gens = []
    for g in re.findall(r"((?:\([0-9, ]*\))+)", m.group(1)):
        cycles = [[int(a) - 1 for a in c.split(",") if a.strip()]
                  for c in re.findall(r"\(([0-9, ]*)\)", g)]
        gens.append(Permutation([c for c in cycles if c], size=n))
    return PermutationGroup(gens or [Permutation(list(range(n)))])


class GaloisConj(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.wq = WQ(EXE)

    @classmethod
    def tearDownClass(cls):
        cls.wq.close()

    def test_random_fields(self):
        rng = random.Random(5744)
        for deg, count in ((3, 6), (4, 5)):
            for _ in range(count):
                c = random_irreducible(rng, deg, 6)
                f = Poly(c, X)
                out = self.wq("nfgaloisconj(%s)" % text(c))
                autos = parse_vec(out)
                self.assertEqual(len(autos), linear_factor_count(f), (c, out))
                for a in autos:
                    self.assertTrue(is_root(f, a), (c, str(a)))

    def test_cyclic_cubics(self):
        # x^3 - a x^2 - (a + 3) x - 1 (Shanks) is cyclic for every a
        for a in range(-3, 5):
            c = [1, -a, -(a + 3), -1]
            autos = parse_vec(self.wq("nfgaloisconj(%s)" % text(c)))
            self.assertEqual(len(autos), 3, c)
            for s in autos:
                self.assertTrue(is_root(Poly(c, X), s))

    def test_biquadratic_subfields(self):
        # x^4 + a x^2 + b irreducible: K, Q and the quadratic subfields,
        # which are three when b is a square (group V4) and otherwise the
        # one field Q(sqrt(a^2 - 4b)) (groups C4 and D4)
        rng = random.Random(5745)
        done = 0
        while done < 12:
            a, b = rng.randrange(-20, 21), rng.randrange(-30, 31)
            c = [1, 0, a, 0, b]
            f = Poly(c, X)
            if not b or not f.is_irreducible:
                continue
            done += 1
            out = self.wq("nfsubfields(%s)" % text(c))
            pairs = re.findall(r"\[([^\[\]]*), ([^\[\]]*)\]", out)
            square = b > 0 and math.isqrt(b) ** 2 == b
            self.assertEqual(len(pairs), 5 if square else 3, (c, out))
            for g, h in pairs:
                G, H = as_poly(g), as_poly(h)
                self.assertTrue(G.is_irreducible, (c, g))
                self.assertEqual(4 % G.degree(), 0)
                self.assertTrue(G.compose(H).rem(f).is_zero, (c, g, h))

    def test_exported_groups(self):
        cases = [
            ("x^2+1", [2, 1]),
            ("polcyclo(7)", [6, 2]),
            ("x^6+108", [6, 1]),
            ("polcyclo(15)", [8, 2]),
            ("x^8+4*x^6+2*x^4+28*x^2+1", [8, 3]),
            ("x^8+12*x^6+36*x^4+36*x^2+9", [8, 4]),
            ("polcyclo(21)", [12, 5]),
            ("x^12+96*x^8+1664*x^6-16128*x^4+165888*x^2+331776", [12, 3]),
            ("x^24+80*x^20+340*x^18+7520*x^16-23120*x^14+1241022*x^12-462400*x^10+48052400*x^8-61067260*x^6+756753632*x^4+2074608720*x^2+1215289321", [24, 12]),
        ]
        for pol, ident in cases:
            self.wq("G=galoisinit(%s)" % pol)
            n = int(self.wq("poldegree(G.pol)"))
            G = group_from_gap(self.wq("galoisexport(G)"), n)
            self.assertEqual(G.order(), n, pol)
            self.assertTrue(G.is_transitive(), pol)
            self.assertEqual(self.wq("galoisidentify(G)"), "[%d, %d]" % tuple(ident), pol)
            self.assertEqual(self.wq("galoisisabelian(G,1)") == "1", G.is_abelian, pol)
            if n == 8 and not G.is_abelian:
                involutions = sum(1 for g in G.elements if g.order() == 2)
                self.assertEqual(involutions, {3: 5, 4: 1}[ident[1]], pol)
            if n == 12 and not G.is_abelian:
                # A4: no element of order 6, eight of order 3
                self.assertEqual(sum(1 for g in G.elements if g.order() == 3), 8)
                self.assertFalse(any(g.order() == 6 for g in G.elements))
            if n == 24:
                # S4: nine involutions, elements of order 4, none of order 6
                self.assertEqual(sum(1 for g in G.elements if g.order() == 2), 9)
                self.assertTrue(any(g.order() == 4 for g in G.elements))
                self.assertFalse(any(g.order() == 6 for g in G.elements))


if __name__ == "__main__":
    unittest.main()
