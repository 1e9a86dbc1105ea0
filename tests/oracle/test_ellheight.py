"""Canonical heights against the limit of naive heights computed with
Python's fractions: the height of P is lim h(x(2^n P)) / 4^n, h(a/b) =
log max(|a|, |b|) in lowest terms, the normalisation in which the height
is twice the sum of the local terms.  Also, on seeded curves through a
chosen point: the three archimedean methods agree, h(nP) = n^2 h(P), the
parallelogram law, and the pairing and the matrix of heights."""
import math
import os
import random
import sys
import unittest
from fractions import Fraction as F

sys.path.insert(0, os.path.dirname(__file__))
from wqdriver import WQ  # noqa: E402

EXE = sys.argv.pop(1) if len(sys.argv) > 1 else "build/wq"


def add(a, P, Q):
    if P is None:
        return Q
    if Q is None:
        return P
    a1, a2, a3, a4, a6 = a
    (x1, y1), (x2, y2) = P, Q
    if x1 == x2:
        if y1 + y2 + a1 * x1 + a3 == 0:
            return None
        lam = (3 * x1 * x1 + 2 * a2 * x1 + a4 - a1 * y1) / (2 * y1 + a1 * x1 + a3)
    else:
        lam = (y2 - y1) / (x2 - x1)
    x3 = lam * lam + a1 * lam - a2 - x1 - x2
    y3 = -(lam + a1) * x3 - (y1 - lam * x1) - a3
    return (x3, y3)


def naive_limit(a, P, n):
    for _ in range(n):
        P = add(a, P, P)
    x = P[0]
    return math.log(max(abs(x.numerator), x.denominator)) / 4 ** n


def num(text):
    return float(text.replace(" E", "e").replace("E", "e"))


def wqvec(text):
    return [num(t) for t in text.strip("[]").split(",")]


# Curves and points of infinite order: multiplicative and additive bad
# reduction, a model that is not minimal, rational coefficients, and
# points with denominators.
CASES = [
    ([0, 0, 1, -1, 0], [(0, 0), (2, -3), (F(1, 4), F(-5, 8))]),
    ([0, 1, 1, -2, 0], [(-1, 1), (0, 0)]),
    ([0, 0, 0, 0, 17], [(-2, 3), (-1, 4), (2, 5), (8, 23)]),
    ([0, 0, 0, 0, -2], [(3, 5)]),
    ([0, 0, 0, -4, 16], [(0, 4)]),
    ([0, 0, 0, 0, 2 ** 6 * 17], [(-8, 24)]),
    ([0, 0, F(1, 2), F(-1, 4), 0], [(0, 0)]),
]


class Heights(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.wq = WQ(EXE)

    @classmethod
    def tearDownClass(cls):
        cls.wq.close()

    def curve(self, a):
        return "e=ellinit([%s]);" % ",".join(str(c) for c in a)

    def test_naive_limit(self):
        for a, pts in CASES:
            a = [F(c) for c in a]
            for P in pts:
                P = (F(P[0]), F(P[1]))
                self.assertEqual(self.wq(self.curve(a) + "ellisoncurve(e,[%s,%s])" % P), "1")
                hs = wqvec(self.wq(self.curve(a) + "[ellheight(e,[%s,%s],0),ellheight(e,[%s,%s],1),"
                                   "ellheight(e,[%s,%s])]" % (P * 3)))
                lim = naive_limit(a, P, 7)
                for h in hs:
                    self.assertAlmostEqual(h, lim, delta=2e-3 * max(1, h), msg=(a, P))
                    self.assertAlmostEqual(h, hs[2], delta=1e-25 * max(1, h), msg=(a, P))

    def test_identities_on_seeded_curves(self):
        rng = random.Random(2026)
        done = 0
        while done < 12:
            a1, a2, a3, a4 = (rng.randint(-6, 6) for _ in range(4))
            x0, y0 = rng.randint(-5, 5), rng.randint(-5, 5)
            a6 = y0 * y0 + a1 * x0 * y0 + a3 * y0 - x0 ** 3 - a2 * x0 * x0 - a4 * x0
            a = [a1, a2, a3, a4, a6]
            t = self.curve(a) + "P=[%d,%d];" % (x0, y0)
            if self.wq(self.curve(a) + "1").startswith("[VESK"):
                continue  # singular
            if self.wq(t + "ellorder(e,P)") != "0":
                continue
            done += 1
            h = wqvec(self.wq(t + "[ellheight(e,P,0),ellheight(e,P,1),ellheight(e,P,2)]"))
            for v in h[:2]:
                self.assertAlmostEqual(v, h[2], delta=1e-25 * max(1, h[2]), msg=a)
            self.assertGreater(h[2], 0)
            r = wqvec(self.wq(t + "[ellheight(e,ellpow(e,P,3))/ellheight(e,P),"
                              "ellheight(e,ellpow(e,P,-2))/ellheight(e,P)]"))
            self.assertAlmostEqual(r[0], 9, delta=1e-20)
            self.assertAlmostEqual(r[1], 4, delta=1e-20)
            lim = naive_limit([F(c) for c in a], (F(x0), F(y0)), 6)
            self.assertAlmostEqual(h[2], lim, delta=1e-2 * max(1, h[2]), msg=a)

    def test_parallelogram_and_pairing(self):
        t = self.curve([0, 1, 1, -2, 0]) + "P=[-1,1];Q=[0,0];"
        d = num(self.wq(t + "ellheight(e,elladd(e,P,Q))+ellheight(e,ellsub(e,P,Q))"
                        "-2*ellheight(e,P)-2*ellheight(e,Q)"))
        self.assertAlmostEqual(d, 0, delta=1e-25)
        M = self.wq(t + "M=ellheightmatrix(e,[P,Q]);[M[1,1]-ellheight(e,P),"
                    "M[1,2]-ellbil(e,P,Q),M[2,1]-M[1,2],ellbil(e,P,P)-M[1,1]]")
        for v in wqvec(M):
            self.assertAlmostEqual(v, 0, delta=1e-25)
        # The regulator of the curve of conductor 389 with these
        # generators is positive, and the pairing is bilinear.
        v = wqvec(self.wq(t + "[matdet(M), ellbil(e,ellpow(e,P,2),Q)-2*ellbil(e,P,Q)]"))
        self.assertGreater(v[0], 0)
        self.assertAlmostEqual(v[1], 0, delta=1e-25)


if __name__ == "__main__":
    unittest.main()
