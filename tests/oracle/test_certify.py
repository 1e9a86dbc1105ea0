"""bnfcertify on quadratic and cubic fields: correct records are proved
(the class numbers of imaginary quadratic fields counted independently by
reduced forms), and records with a unit replaced by a power (the regulator
scaled with it) or with a class group claimed trivial are refused."""
import math
import os
import random
import sys
import unittest

sys.path.insert(0, os.path.dirname(__file__))
from wqdriver import WQ  # noqa: E402

EXE = sys.argv.pop(1) if len(sys.argv) > 1 else "build/wq"
SEED = int(os.environ.get("VESK_FUZZ_SEED", random.randrange(1 << 30)))
ERROR = "[VESK error message]:"


def is_fundamental(D):
    def squarefree(n):
        return all(n % (p * p) for p in range(2, math.isqrt(n) + 1))
    if D % 4 == 1:
        return squarefree(abs(D))
    if D % 4 == 0:
        m = D // 4
        return m % 4 in (2, 3) and squarefree(abs(m))
    return False


def class_number_imaginary(D):
    """The number of reduced primitive forms (a, b, c) of discriminant D < 0:
    |b| <= a <= c, b >= 0 when |b| = a or a = c."""
    h = 0
    a = 1
    while 3 * a * a <= -D:
        for b in range(-a + 1, a + 1):
            if (b * b - D) % (4 * a):
                continue
            c = (b * b - D) // (4 * a)
            if c < a or (c == a and b < 0):
                continue
            if math.gcd(math.gcd(a, b), c) == 1:
                h += 1
        a += 1
    return h


def field_pol(D):
    """A defining polynomial of Q(sqrt D) for a fundamental D."""
    return "x^2-x%+d" % ((1 - D) // 4) if D % 4 == 1 else "x^2%+d" % (-D // 4)


class Certify(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.wq = WQ(EXE)

    @classmethod
    def tearDownClass(cls):
        cls.wq.close()

    def setUp(self):
        self.rng = random.Random(SEED)

    def run_wq(self, pol, what):
        return self.wq("setrand(%d); b=bnfinit(%s,1); %s" % (self.rng.randrange(1, 1 << 20), pol, what))

    def test_imaginary_quadratic(self):
        named = [-23, -47, -84, -420, -56, -3, -4, -71, -199, -1155]
        Ds = named + self.rng.sample([D for D in range(-20000, -2) if is_fundamental(D)], 80)
        for D in Ds:
            h = class_number_imaginary(D)
            got = self.run_wq(field_pol(D), "[b.no, bnfcertify(b)]")
            self.assertEqual(got, "[%d, 1]" % h, "D = %d (seed %d)" % (D, SEED))
            if h > 1:
                got = self.wq("b[8][1]=[1,[],[]]; bnfcertify(b)")
                self.assertTrue(got.startswith(ERROR), "D = %d claimed h = 1: %s" % (D, got))

    def test_real_quadratic(self):
        named = [5, 229, 79 * 4, 15 * 4, 34 * 4, 2881]
        Ds = named + self.rng.sample([D for D in range(5, 20000) if is_fundamental(D)], 60)
        for D in Ds:
            got = self.run_wq(field_pol(D), "bnfcertify(b)")
            self.assertEqual(got, "1", "D = %d (seed %d)" % (D, SEED))
            # eps^2 in place of eps, with the regulator 2R that it has: the
            # units then have index 2, which Phase 2 must see
            got = self.wq("b[8][5][1]=lift(Mod(b[8][5][1],b.pol)^2); b[8][2]*=2; bnfcertify(b)")
            self.assertTrue(got.startswith(ERROR), "D = %d with eps^2: %s" % (D, got))

    def test_cubic(self):
        pols = []
        while len(pols) < 40:
            a, c = self.rng.randrange(-30, 31), self.rng.randrange(1, 40)
            pol = "x^3%+d*x%+d" % (a, c)
            if self.wq("polisirreducible(%s)" % pol) == "1":
                pols.append(pol)
        for pol in pols:
            got = self.run_wq(pol, "[bnfcertify(b), #b.fu]")
            self.assertEqual(got[:3], "[1,", "%s (seed %d): %s" % (pol, SEED, got))
            l = self.rng.choice([2, 3])
            got = self.wq("b[8][5][1]=lift(Mod(b[8][5][1],b.pol)^%d); b[8][2]*=%d; bnfcertify(b)"
                          % (l, l))
            self.assertTrue(got.startswith(ERROR), "%s with a unit to the power %d: %s" % (pol, l, got))


if __name__ == "__main__":
    print("seed", SEED)
    unittest.main()
