"""The curve record's invariants and the group law against exact
arithmetic written here with Python's fractions: b2 ... j of seeded integer
and rational coefficient vectors, and sums, differences and multiples of
rational points on curves of conductor 11, 15 and 37 and on seeded curves
built through a chosen point."""
import os
import random
import sys
import unittest
from fractions import Fraction as F

sys.path.insert(0, os.path.dirname(__file__))
from wqdriver import WQ  # noqa: E402

EXE = sys.argv.pop(1) if len(sys.argv) > 1 else "build/wq"


def invariants(a):
    a1, a2, a3, a4, a6 = a
    b2 = a1 * a1 + 4 * a2
    b4 = a1 * a3 + 2 * a4
    b6 = a3 * a3 + 4 * a6
    b8 = a1 * a1 * a6 + 4 * a2 * a6 - a1 * a3 * a4 + a2 * a3 * a3 - a4 * a4
    c4 = b2 * b2 - 24 * b4
    c6 = -b2 ** 3 + 36 * b2 * b4 - 216 * b6
    disc = -b2 * b2 * b8 - 8 * b4 ** 3 - 27 * b6 * b6 + 9 * b2 * b4 * b6
    return [b2, b4, b6, b8, c4, c6, disc]


# The group law on y^2 + a1 xy + a3 y = x^3 + a2 x^2 + a4 x + a6; None is
# the point at infinity.
def neg(a, P):
    if P is None:
        return None
    a1, a2, a3, a4, a6 = a
    x, y = P
    return (x, -y - a1 * x - a3)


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


def mul(a, P, n):
    R = None
    Q = P if n >= 0 else neg(a, P)
    for _ in range(abs(n)):
        R = add(a, R, Q)
    return R


def wq_vec(v):
    return "[" + ",".join(str(x) for x in v) + "]"


def wq_point(P):
    return "[0]" if P is None else "[%s,%s]" % P


def parse_point(text):
    if text == "[0]":
        return None
    x, y = text[1:-1].split(", ")
    return (F(x), F(y))


def random_rational(rng, big):
    n = rng.randint(-big, big)
    d = rng.choice([1, 1, 1, 2, 3, 4, 6, 9])
    return F(n, d)


class Invariants(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.wq = WQ(EXE)

    @classmethod
    def tearDownClass(cls):
        cls.wq.close()

    def check(self, a):
        got = self.wq("ellinit(%s,1)" % wq_vec(a))
        inv = invariants([F(x) for x in a])
        if inv[-1] == 0:
            self.assertTrue(got.startswith("[VESK error message]"), got)
            return
        want = [F(x) for x in a] + inv + [inv[4] ** 3 / inv[6]]
        comps = [F(x) for x in got[1:-1].split(", ")]
        self.assertEqual(comps, want, a)

    def test_integer_and_rational_coefficients(self):
        rng = random.Random(1401)
        for _ in range(60):
            self.check([rng.randint(-50, 50) for _ in range(5)])
        for _ in range(40):
            self.check([random_rational(rng, 10 ** 12) for _ in range(5)])

    def test_singular_curves(self):
        # cusps and nodes: y^2 = x^3, y^2 = x^3 + x^2, and a shifted node
        for a in ([0, 0, 0, 0, 0], [0, 1, 0, 0, 0], [0, -1, 0, -1, 1], [1, 0, 0, 0, 0]):
            self.check(a)


class GroupLaw(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.wq = WQ(EXE)

    @classmethod
    def tearDownClass(cls):
        cls.wq.close()

    def curve(self, a):
        self.assertEqual(self.wq("e=ellinit(%s,1);1" % wq_vec(a)), "1")

    def wadd(self, P, Q):
        return parse_point(self.wq("elladd(e,%s,%s)" % (wq_point(P), wq_point(Q))))

    def test_known_points(self):
        cases = [
            ([0, -1, 1, -10, -20], (F(5), F(5))),   # order 5
            ([0, 0, 1, -1, 0], (F(0), F(0))),       # infinite order
            ([1, 1, 1, -10, -10], (F(-2), F(-2))),  # conductor 15, torsion Z/4 x Z/2
            ([1, 1, 1, -10, -10], (F(3), F(-2))),
        ]
        for a, P in cases:
            self.curve(a)
            self.assertEqual(self.wq("ellisoncurve(e,%s)" % wq_point(P)), "1")
            for n in range(-7, 8):
                got = parse_point(self.wq("ellpow(e,%s,%d)" % (wq_point(P), n)))
                self.assertEqual(got, mul(a, P, n), (a, P, n))
            Q = mul(a, P, 3)
            self.assertEqual(parse_point(self.wq("ellsub(e,%s,%s)" % (wq_point(P), wq_point(Q)))),
                             mul(a, P, -2))
        # (5, 5) has order 5 and its multiples cycle
        self.curve([0, -1, 1, -10, -20])
        self.assertEqual(self.wq("ellpow(e,[5,5],5)"), "[0]")
        self.assertEqual(self.wq("ellpow(e,[5,5],10^30+1)"), "[5, 5]")

    def test_laws_on_seeded_curves(self):
        rng = random.Random(1402)
        for _ in range(12):
            a = [F(rng.randint(-9, 9)) for _ in range(4)]
            x0, y0 = random_rational(rng, 30), random_rational(rng, 30)
            a6 = y0 * y0 + a[0] * x0 * y0 + a[2] * y0 - x0 ** 3 - a[1] * x0 * x0 - a[3] * x0
            a = a + [a6]
            if invariants(a)[-1] == 0:
                continue
            self.curve(a)
            P = (x0, y0)
            pts = [mul(a, P, k) for k in (1, 2, 3)]
            x1 = random_rational(rng, 30)
            # a second point from the ordinates above x1, when rational
            ys = self.wq("ellordinate(e,%s)" % x1)
            if ys != "[]" and "." not in ys:
                for y in ys[1:-1].split(", "):
                    pts.append((x1, F(y)))
            for i, Pi in enumerate(pts):
                for Qj in pts[i:]:
                    s = self.wadd(Pi, Qj)
                    self.assertEqual(s, add(a, Pi, Qj))
                    self.assertEqual(self.wadd(Qj, Pi), s)
            A, B, C = pts[0], pts[1], pts[-1]
            left = self.wadd(self.wadd(A, B), C)
            right = self.wadd(A, self.wadd(B, C))
            self.assertEqual(left, right)
            self.assertEqual(self.wadd(A, neg(a, A)), None)
            self.assertEqual(self.wq("ellisoncurve(e,%s)" % wq_point(left)), "1")

    def test_two_torsion_doubles_to_infinity(self):
        self.curve([0, 0, 0, -1, 0])
        for x in (-1, 0, 1):
            self.assertEqual(self.wq("elladd(e,[%d,0],[%d,0])" % (x, x)), "[0]")
            self.assertEqual(self.wq("ellpow(e,[%d,0],2)" % x), "[0]")
        # y^2 + xy = x^3 - x: 2y + x = 0 at (0, 0), which doubles to infinity
        self.curve([1, 0, 0, -1, 0])
        self.assertEqual(self.wq("ellpow(e,[0,0],2)"), "[0]")

    def test_complex_multiplication(self):
        # on y^2 = x^3 - x the unit i acts as (x, y) -> (-x, i y)
        self.curve([0, 0, 0, -1, 0])
        w = "quadgen(-4)"
        for x, y in ((F(-1, 4), None), (F(2), None), (F(5, 4), None)):
            pt = "[%s,sqrt(%s^3-%s)]" % (x, x, x)
            got = self.wq("P=%s;Q=ellpow(e,P,%s);[abs(Q[1]+P[1])<1e-25, abs(Q[2]-I*P[2])<1e-25]" % (pt, w))
            self.assertEqual(got, "[1, 1]", (x, got))
        # multipliers of larger norm on a point with real coordinates: the
        # quadratic numbers meet the reals as complex numbers
        for n, other in (("5*w", "ellpow(e,ellpow(e,P,5),w)"),
                         ("3+4*w", "elladd(e,ellpow(e,P,3),ellpow(e,ellpow(e,P,4),w))"),
                         ("-2+w", "elladd(e,ellpow(e,P,-2),ellpow(e,P,w))")):
            got = self.wq("w=%s;P=[2,sqrt(6)];A=ellpow(e,P,%s);B=%s;abs(A[1]-B[1])+abs(A[2]-B[2])<1e-24"
                          % (w, n, other))
            self.assertEqual(got, "1", n)
        # [1 + i] P = P + iP, and its norm 2 gives [2] up to a unit
        got = self.wq("P=[2,sqrt(6)];A=ellpow(e,P,1+%s);B=elladd(e,P,[-2,I*sqrt(6)]);"
                      "abs(A[1]-B[1])+abs(A[2]-B[2])<1e-25" % w)
        self.assertEqual(got, "1")
        got = self.wq("P=[2,sqrt(6)];A=ellpow(e,P,2*%s);B=ellpow(e,P,2);"
                      "[abs(A[1]+B[1])<1e-25, abs(A[2]-I*B[2])<1e-25]" % w)
        self.assertEqual(got, "[1, 1]")
        # a curve without complex multiplication by i refuses it
        self.curve([0, -1, 1, -10, -20])
        self.assertTrue(self.wq("ellpow(e,[5,5],%s)" % w).startswith("[VESK error message]"))


if __name__ == "__main__":
    unittest.main()
