"""Continued fractions, best approximations and partition numbers against
Python's fractions (Euclid's quotients, limit_denominator), mpmath's pi,
Euler's pentagonal recurrence and sympy's npartitions."""
import math
import os
import random
import sys
import unittest
import warnings
from fractions import Fraction

import mpmath
from sympy.ntheory.partitions_ import npartitions

# the fast partition counter keeps its old name across sympy versions
warnings.filterwarnings("ignore", category=DeprecationWarning)

sys.path.insert(0, os.path.dirname(__file__))
from wqdriver import WQ  # noqa: E402

EXE = sys.argv.pop(1) if len(sys.argv) > 1 else "build/wq"


def parse_vector(text):
    body = text.strip().strip("[]")
    return [int(a) for a in body.split(",")] if body.strip() else []


def parse_rational(text):
    return Fraction(text.strip())


def euclid(a, b):
    """The partial quotients of a/b, b > 0, by floor division."""
    q = []
    while b:
        t, r = divmod(a, b)
        q.append(t)
        a, b = b, r
    return q


def merged(terms):
    """A truncated expansion ending in 1 written with that 1 merged into
    the term before it: the same convergent."""
    if len(terms) >= 2 and terms[-1] == 1:
        return terms[:-2] + [terms[-2] + 1]
    return terms


def evaluate(terms):
    x = Fraction(terms[-1])
    for t in reversed(terms[:-1]):
        x = t + 1 / x
    return x


def common_prefix(u, v):
    n = 0
    while n < len(u) and n < len(v) and u[n] == v[n]:
        n += 1
    return n


def pentagonal_partitions(n):
    """p(0..n) by Euler's recurrence over the generalised pentagonal numbers."""
    p = [1] + [0] * n
    for m in range(1, n + 1):
        s, k = 0, 1
        while True:
            g1 = k * (3 * k - 1) // 2
            if g1 > m:
                break
            sign = 1 if k % 2 else -1
            s += sign * p[m - g1]
            g2 = k * (3 * k + 1) // 2
            if g2 <= m:
                s += sign * p[m - g2]
            k += 1
        p[m] = s
    return p


class ContinuedFractions(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.wq = WQ(EXE)
        cls.rng = random.Random(20261227)

    @classmethod
    def tearDownClass(cls):
        cls.wq.close()

    def random_fraction(self, bits):
        b = self.rng.randrange(1, 2 ** bits)
        a = self.rng.randrange(-2 ** (bits + 4), 2 ** (bits + 4))
        return Fraction(a, b)

    def test_rationals_are_euclid_quotients(self):
        for bits in (4, 30, 31, 32, 33, 64, 200, 2000):
            for _ in range(8):
                x = self.random_fraction(bits)
                got = parse_vector(self.wq("contfrac(%s)" % x))
                expect = euclid(x.numerator, x.denominator)
                self.assertEqual(got, expect, x)
                self.assertEqual(evaluate(got), x)
                n = self.rng.randrange(1, len(expect) + 2)
                got = parse_vector(self.wq("contfrac(%s, %d)" % (x, n)))
                self.assertEqual(got, merged(expect[:n]), (x, n))

    def test_long_expansion(self):
        # F(n+1)/F(n) has the longest expansion for its size: all ones
        # (the last two merged into a 2); it crosses many collections
        f = [0, 1]
        while len(f) < 3002:
            f.append(f[-1] + f[-2])
        got = parse_vector(self.wq("contfrac(%d/%d)" % (f[3001], f[3000])))
        self.assertEqual(got, euclid(f[3001], f[3000]))

    def check_real_expansion(self, digits):
        self.wq("default(realprecision, %d)" % digits)
        words = int(self.wq("sizebyte(Pi)")) // 4 - 2
        e = 32 * words - 2  # bits after the point of pi's mantissa
        m = int(self.wq("truncate(shift(Pi, %d))" % e))
        got = parse_vector(self.wq("contfrac(Pi)"))
        self.wq("default(realprecision, 28)")
        # both ends of the interval the precision leaves
        lo, hi = euclid(m, 2 ** e), euclid(m + 1, 2 ** e)
        c = common_prefix(lo, hi)
        # every term the precision fixes (a final 1 merged into the term
        # before it), and at most one term beyond, which is one of the
        # ends' terms or one more
        self.assertIn(len(got), (c - 1, c, c + 1), (digits, got, lo[:c + 2], hi[:c + 2]))
        k = len(got) - 1
        self.assertEqual(got[:k], lo[:k])
        self.assertIn(got[k], (lo[k], lo[k] + 1, hi[k], hi[k] + 1))
        # pi to three times the digits: its first terms are pi's own
        mpmath.mp.dps = 3 * digits + 50
        d = 10 ** (3 * digits)
        true = euclid(int(mpmath.floor(mpmath.pi * d)), d)
        self.assertEqual(got[:5], [3, 7, 15, 1, 292])
        self.assertEqual(got[:len(got) - 1], true[:len(got) - 1])
        self.assertIn(got[-1] - true[len(got) - 1], (0, 1))

    def test_pi_stops_at_precision(self):
        for digits in (28, 38, 100, 300):
            self.check_real_expansion(digits)

    def test_convergent_matrix(self):
        for _ in range(30):
            n = self.rng.randrange(1, 25)
            terms = [self.rng.randrange(-5, 50)] + [self.rng.randrange(1, 10 ** 6) for _ in range(n - 1)]
            text = self.wq("M = contfracpnqn(%s); [M[1,1], M[2,1], M[1,2], M[2,2]]" % terms)
            pn, qn, pm, qm = parse_vector(text)
            self.assertEqual(Fraction(pn, qn), evaluate(terms))
            self.assertEqual(pn * qm - pm * qn, (-1) ** n, terms)

    def test_bestappr_of_fractions_is_limit_denominator(self):
        for bits in (8, 40, 100):
            for _ in range(25):
                x = self.random_fraction(bits)
                k = self.rng.randrange(1, 2 ** (bits // 2 + 1))
                got = parse_rational(self.wq("bestappr(%s, %d)" % (x, k)))
                self.assertEqual(got, x.limit_denominator(k), (x, k))

    def test_bestappr_of_reals(self):
        self.wq("default(realprecision, 60)")
        mpmath.mp.dps = 200
        pi = Fraction(int(mpmath.floor(mpmath.pi * 10 ** 150)), 10 ** 150)
        for k in (1, 7, 100, 113, 10 ** 5, 10 ** 20):
            got = parse_rational(self.wq("bestappr(Pi, %d)" % k))
            self.assertEqual(got, pi.limit_denominator(k), k)
        self.wq("default(realprecision, 28)")

    def test_reconstruction(self):
        # a/b mod N comes back whenever 2 |a| b < N
        for _ in range(30):
            n = self.rng.randrange(10 ** 12, 10 ** 14)
            b = self.rng.randrange(1, 1000)
            a = self.rng.randrange(-1000, 1000)
            if Fraction(a, b).denominator != b or math.gcd(b, n) != 1:
                continue
            r = a * pow(b, -1, n) % n
            got = self.wq("bestappr(Mod(%d, %d), 1000, 1000)" % (r, n))
            self.assertEqual(parse_rational(got), Fraction(a, b))


class Partitions(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.wq = WQ(EXE)

    @classmethod
    def tearDownClass(cls):
        cls.wq.close()

    def test_all_small_n(self):
        p = pentagonal_partitions(5000)
        got = self.wq("vector(5001, n, numbpart(n - 1))")
        self.assertEqual(parse_vector(got), p)

    def test_random_large_n(self):
        rng = random.Random(7)
        ns = [rng.randrange(5000, 10 ** 5) for _ in range(6)]
        ns += [rng.randrange(10 ** 5, 10 ** 7) for _ in range(4)] + [10 ** 7 - 1]
        for n in ns:
            self.assertEqual(int(self.wq("numbpart(%d)" % n)), npartitions(n), n)


if __name__ == "__main__":
    unittest.main()
