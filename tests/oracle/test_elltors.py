"""The torsion subgroup by both methods on Kubert's families in Tate's
normal form y^2 + (1 - c) xy - by = x^3 - bx^2, where (0, 0) has the order
of the family: the orders of the generators and the group order are
confirmed by the exact group law written here with Python's fractions,
and both methods must give the same group; ellorder agrees with the law."""
import os
import sys
import unittest
from fractions import Fraction as F

sys.path.insert(0, os.path.dirname(__file__))
EXE = sys.argv.pop(1) if len(sys.argv) > 1 else "build/wq"

from wqdriver import WQ  # noqa: E402
from test_ellheight import add  # noqa: E402  (the exact group law)


def order(a, P, limit=16):
    Q = P
    for k in range(1, limit + 1):
        if Q is None:
            return k
        Q = add(a, Q, P)
    return 0


def tate_normal(b, c):
    return [1 - c, -b, -b, 0, 0]


def family(n, t):
    t = F(t)
    if n == 4:
        return F(t), F(0)
    if n == 5:
        return t, t
    if n == 6:
        return t + t * t, t
    if n == 7:
        return t ** 3 - t ** 2, t ** 2 - t
    if n == 8:
        b = (2 * t - 1) * (t - 1)
        return b, b / t
    if n == 9:
        d = t * (t - 1) + 1
        c = t * d - t
        return c * d, c
    if n == 10:
        d = t * t / (t - (t - 1) ** 2)
        c = t * d - t
        return c * d, c
    if n == 12:
        m = (3 * t - 3 * t * t - 1) / (t - 1)
        f = m / (1 - t)
        d = m + t
        c = f * (d - 1)
        return c * d, c
    raise ValueError(n)


def parse_point(s):
    s = s.strip("[] ")
    return tuple(F(v.strip()) for v in s.split(","))


def parse_tors(text):
    # [N, [n1, n2], [[x, y], [x, y]]]
    body = text[1:-1]
    N, rest = body.split(",", 1)
    cyc_text, gens_text = rest.strip().split("]", 1)
    cyc = [int(v) for v in cyc_text.strip("[ ").split(",") if v.strip()]
    gens_text = gens_text.strip(", ")[1:-1]
    gens = [parse_point(g) for g in gens_text.split("], [") if g.strip()]
    return int(N), cyc, gens


def disc(a):
    a1, a2, a3, a4, a6 = a
    b2 = a1 * a1 + 4 * a2
    b4 = a1 * a3 + 2 * a4
    b6 = a3 * a3 + 4 * a6
    b8 = a1 * a1 * a6 + 4 * a2 * a6 - a1 * a3 * a4 + a2 * a3 * a3 - a4 * a4
    return -b2 * b2 * b8 - 8 * b4 ** 3 - 27 * b6 * b6 + 9 * b2 * b4 * b6


class Torsion(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.wq = WQ(EXE)

    @classmethod
    def tearDownClass(cls):
        cls.wq.close()

    def minimal(self, a):
        text = self.wq("E=ellminimalmodel(ellinit([%s]));[E.a1,E.a2,E.a3,E.a4,E.a6]"
                       % ",".join(str(c) for c in a))
        return [F(v.strip()) for v in text.strip("[]").split(",")]

    def check_curve(self, a, at_least):
        # The search of the second method walks the divisors of the
        # discriminant: it is run on the minimal model.
        a = self.minimal(a)
        # The periods need floor(W / 2) + 4 words, W the words of the
        # discriminant.
        t = "default(realprecision,100);e=ellinit([%s]);" % ",".join(str(c) for c in a)
        texts = [self.wq(t + "elltors(e,%d)" % f) for f in (0, 1)]
        self.assertFalse(any(x.startswith("[VESK") for x in texts), msg=(a, texts))
        results = [parse_tors(x) for x in texts]
        self.assertEqual(results[0][:2], results[1][:2], msg=a)
        for N, cyc, gens in results:
            self.assertEqual(N % at_least, 0, msg=a)
            prod = 1
            for n, P in zip(cyc, gens):
                prod *= n
                self.assertEqual(order(a, P), n, msg=(a, P))
                self.assertEqual(self.wq(t + "ellorder(e,[%s,%s])" % P), str(n))
            self.assertEqual(prod, N)
            if len(cyc) == 2:
                # The second generator lies outside the group of the first.
                P, Q = gens
                R = P
                multiples = [None]
                for _ in range(cyc[0]):
                    multiples.append(R)
                    R = add(a, R, P)
                self.assertNotIn(Q, multiples, msg=a)
        return results[0]

    def test_kubert_families(self):
        for n in (4, 5, 6, 7, 8, 9, 10, 12):
            for t in (2, 3, F(1, 3), -2, 5):
                try:
                    b, c = family(n, t)
                except ZeroDivisionError:
                    continue
                a = tate_normal(b, c)
                if disc(a) == 0:
                    continue
                self.assertEqual(order(a, (F(0), F(0))), n, msg=(n, t))
                a = self.minimal(a)
                N, cyc, _ = self.check_curve(a, n)
                self.assertIn(N, (n, 2 * n), msg=(n, t))

    def test_two_by_two_n(self):
        # Z/2 x Z/4: b = t^2 - 1/16, c = 0; Z/2 x Z/6: c = (10 - 2t) / (t^2 - 9),
        # b = c + c^2; Z/2 x Z/2: three rational roots of the cubic.
        cases = []
        for t in (3, 5, F(1, 2)):
            cases.append(([1, -(F(t) ** 2 - F(1, 16)), -(F(t) ** 2 - F(1, 16)), 0, 0], 8))
        for t in (2, 5, 7):
            c = F(10 - 2 * t, t * t - 9)
            b = c + c * c
            cases.append((tate_normal(b, c), 12))
        cases.append(([0, 0, 0, -1, 0], 4))
        cases.append(([0, 0, 0, -4, 0], 4))
        # Z/2 x Z/8 on a curve of conductor 210.
        cases.append(([1, 0, 0, -1070, 7812], 16))
        for a, N in cases:
            if disc(a) == 0:
                continue
            got = self.check_curve(a, 1)
            self.assertEqual(got[0], N, msg=a)
            self.assertEqual(len(got[1]), 2, msg=a)

    def test_small_cases(self):
        t = "e=ellinit([0,0,0,0,1]);"
        self.assertEqual(self.wq(t + "[elltors(e),elltors(e,1)]"),
                         "[[6, [6], [[2, 3]]], [6, [6], [[2, 3]]]]")
        self.assertEqual(self.wq("elltors(ellinit([0,0,0,-1,0]),1)"),
                         "[4, [2, 2], [[0, 0], [1, 0]]]")
        # Conductor 37: trivial torsion; a rational model is made integral.
        self.assertEqual(self.wq("elltors(ellinit([0,0,1,-1,0]))"), "[1, [], []]")
        self.assertEqual(self.wq("elltors(ellinit([0,0,0,0,1/64]),1)"),
                         "[6, [6], [[1/2, 3/8]]]")
        self.assertEqual(self.wq("elltors(ellinit([0,0,0,0,1/64]))"),
                         "[6, [6], [[1/2, 3/8]]]")
        # Kubert's order 12 at t = 5 as given: the integral model that the
        # search works on has a discriminant with thousands of divisors.
        b, c = family(12, F(5))
        a = tate_normal(b, c)
        text = "elltors(ellinit([%s]),1)" % ",".join(str(v) for v in a)
        N, cyc, gens = parse_tors(self.wq(text))
        self.assertEqual((N, cyc), (12, [12]))
        self.assertEqual(order(a, gens[0]), 12)


if __name__ == "__main__":
    unittest.main()
