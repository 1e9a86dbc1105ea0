"""The unit and principal ideal commands on records from bnfinit, against
mpmath: bnfsignunit must give the signs of the fundamental units at the
real roots of the defining polynomial (found by mpmath's polyroots and
matched to the record's roots); the norm of every fundamental unit is +-1
(a product of embeddings); bnfisunit of a random product of units and the
torsion generator gives back the exponents; bnfisprincipal of seeded
random ideals satisfies (y) prod gen^e = I, checked by the library's exact
ideal arithmetic."""
import os
import random
from fractions import Fraction
import sys
import unittest

import mpmath

sys.path.insert(0, os.path.dirname(__file__))
from wqdriver import WQ  # noqa: E402

EXE = sys.argv.pop(1) if len(sys.argv) > 1 else "build/wq"

# defining polynomials (coefficients from the top) of fields with real
# places and units of several ranks
FIELDS = [
    [1, 0, -2],
    [1, 0, -79],
    [1, 0, 0, -2],
    [1, 1, -2, -1],
    [1, 0, -10, 0, 1],
    [1, 0, -3, -1],
    [1, -1, -3, 1],
    [1, 0, -4, 0, 2],
]

mpmath.mp.dps = 60


def pol_text(c):
    d = len(c) - 1
    return "+".join("(%d)*x^%d" % (a, d - i) for i, a in enumerate(c))


def parse_vector(text):
    text = text.strip()
    assert text[0] == "[" and text[-1] == "]", text
    body = text[1:-1].strip()
    return [] if not body else [s.strip() for s in body.split(",")]


class Units(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.wq = WQ(EXE)
        cls.rnd = random.Random(132)

    @classmethod
    def tearDownClass(cls):
        cls.wq.close()

    def field(self, c):
        self.wq("setrand(1); bnf = bnfinit(%s); u = bnf.fu; 0" % pol_text(c))
        r1 = int(self.wq("bnf.r1"))
        nu = int(self.wq("length(u)"))
        return r1, nu

    def unit_coeffs(self, i):
        # coefficients of the i-th unit from the top, as exact rationals
        text = self.wq("Vec(lift(u[%d]))" % i)
        return [mpmath.mpf(f.numerator) / f.denominator for f in map(Fraction, parse_vector(text))]

    def real_roots(self, c):
        roots = mpmath.polyroots(c, maxsteps=200, extraprec=200)
        real = sorted(mpmath.re(z) for z in roots if abs(mpmath.im(z)) < mpmath.mpf(10) ** -30)
        # the record's real roots, in its order of places
        mine = [mpmath.mpf(s) for s in parse_vector(self.wq("vector(bnf.r1, i, real(bnf.roots[i]))"))]
        self.assertEqual(len(mine), len(real))
        matched = []
        for m in mine:
            best = min(real, key=lambda t: abs(t - m))
            self.assertLess(abs(best - m), mpmath.mpf(10) ** -20)
            matched.append(best)
        return matched, roots

    def test_signs_and_norms(self):
        for c in FIELDS:
            r1, nu = self.field(c)
            real, roots = self.real_roots(c)
            signs = [[int(s) for s in parse_vector(self.wq("Vec(bnfsignunit(bnf)[%d,])" % i))]
                     for i in range(1, r1 + 1)] if nu else []
            for j in range(1, nu + 1):
                a = self.unit_coeffs(j)
                for i, t in enumerate(real):
                    v = mpmath.polyval(a, t)
                    self.assertEqual(signs[i][j - 1], 1 if v > 0 else -1, "%s unit %d place %d" % (c, j, i + 1))
                norm = mpmath.fprod(mpmath.polyval(a, z) for z in roots)
                self.assertLess(abs(abs(norm) - 1), mpmath.mpf(10) ** -30, "%s unit %d" % (c, j))

    def test_unit_exponents(self):
        for c in FIELDS:
            r1, nu = self.field(c)
            w = int(self.wq("bnf.tu[1]"))
            for _ in range(4):
                e = [self.rnd.randint(-6, 6) for _ in range(nu)]
                k = self.rnd.randrange(w)
                text = ("a = Mod(bnf.tu[2], bnf.pol)^%d * prod(i=1, %d, Mod(u[i], bnf.pol)^[%s][i]);"
                        " r = bnfisunit(bnf, a); [vector(%d, i, r[i]), lift(r[%d+1])]"
                        % (k, nu, ",".join(map(str, e)) or "0", nu, nu))
                got = self.wq(text)
                self.assertEqual(got, "[[%s], %d]" % (", ".join(map(str, e)), k), "%s %s" % (c, e))

    def test_principal_identities(self):
        for c in FIELDS:
            self.field(c)
            for _ in range(6):
                p = self.rnd.choice([2, 3, 5, 7, 11, 13])
                q = self.rnd.choice([2, 3, 5, 7, 11, 13])
                a, b = self.rnd.randint(0, 4), self.rnd.randint(-2, 3)
                text = ("L = idealprimedec(bnf, %d); M = idealprimedec(bnf, %d);"
                        " id = idealmul(bnf, idealpow(bnf, L[1], %d), idealpow(bnf, M[length(M)], %d));"
                        " r = bnfisprincipal(bnf, id); J = idealhnf(bnf, r[2]);"
                        " for(i = 1, length(bnf.cyc), J = idealmul(bnf, J, idealpow(bnf, bnf.gen[i], r[1][i])));"
                        " [J == idealhnf(bnf, id), length(r[2]) > 0]" % (p, q, a, b))
                self.assertEqual(self.wq(text), "[1, 1]", "%s: P%d^%d Q%d^%d" % (c, p, a, q, b))


if __name__ == "__main__":
    unittest.main()
