"""Norm equations over the rationals against the arithmetic of norms.

Every answer [a, b] of bnfisnorm and rnfisnorm must satisfy x = N(a) b,
with N(a) the resultant of the field polynomial and a (sympy).  In the
Galois fields Q(i) and Q(sqrt 2) the answer is complete: b = 1 exactly
when x is a norm, that is for x > 0 whose primes 3 mod 4 have even
exponents (sums of two squares) in Q(i), and for x whose primes 3 or 5 mod
8 have even exponents in Q(sqrt 2) (which has a unit of norm -1).  In
Q(2^(1/3)) and in the field of x^3 - x - 1 (not Galois) only the identity
is checked, on random rationals and on norms of random elements."""
import os
import random
import sys
import unittest
from fractions import Fraction

from sympy import Poly, Rational, factorint, resultant, symbols, sympify

sys.path.insert(0, os.path.dirname(__file__))
from wqdriver import WQ  # noqa: E402

EXE = sys.argv.pop(1) if len(sys.argv) > 1 else "build/wq"
SEED = int(os.environ.get("VESK_FUZZ_SEED", "20261228"))
Y = symbols("y")


def norm_of(text, pol):
    a = sympify(text.replace("^", "**"), locals={"y": Y})
    return Fraction(str(Rational(resultant(Poly(pol, Y), Poly(a, Y)))))


def parse_pair(text):
    assert text.startswith("[") and text.endswith("]"), text
    body = text[1:-1]
    a, b = body.rsplit(",", 1)
    return a.strip(), Fraction(b.strip())


def is_norm_gauss(x):
    if x <= 0:
        return False
    for n in (x.numerator, x.denominator):
        for p, e in factorint(n).items():
            if p % 4 == 3 and e % 2:
                return False
    return True


def is_norm_sqrt2(x):
    for n in (abs(x.numerator), x.denominator):
        for p, e in factorint(n).items():
            if p % 8 in (3, 5) and e % 2:
                return False
    return True


def frac_text(q):
    return str(q.numerator) if q.denominator == 1 else "%d/%d" % (q.numerator, q.denominator)


def rand_x(rng):
    n = 0
    while n == 0:
        n = rng.randint(-300, 300)
    return Fraction(n, rng.choice([1, 1, 1, 2, 3, 7, 9, 25]))


class GaloisFields(unittest.TestCase):
    def run_field(self, pol, is_norm, seed, positive):
        rng = random.Random(seed)
        xs = [Fraction(n) for n in range(1, 40)] + [rand_x(rng) for _ in range(60)]
        if positive:
            xs += [Fraction(-5), Fraction(-1), Fraction(-9, 2)]
        with WQ(EXE) as wq:
            wq("K=bnfinit(%s); T=rnfisnorminit(z,%s);" % (pol, pol.replace("y", "x")))
            for x in xs:
                for cmd, var in (("bnfisnorm(K,%s)", "y"), ("rnfisnorm(T,%s)", "x")):
                    got = wq(cmd % frac_text(x))
                    a, b = parse_pair(got)
                    self.assertEqual(norm_of(a.replace(var, "y"), pol) * b, x, (pol, x, got))
                    self.assertEqual(b == 1, is_norm(x), (pol, x, got))

    def test_sums_of_two_squares(self):
        self.run_field("y^2+1", is_norm_gauss, SEED, True)

    def test_sqrt2(self):
        self.run_field("y^2-2", is_norm_sqrt2, SEED + 1, False)


class OtherFields(unittest.TestCase):
    def test_identity(self):
        rng = random.Random(SEED + 2)
        for pol in ("y^3-2", "y^3-y-1"):
            with WQ(EXE) as wq:
                wq("K=bnfinit(%s);" % pol)
                xs = [rand_x(rng) for _ in range(15)]
                # norms of random elements c0 + c1 y + c2 y^2
                elts = []
                for _ in range(10):
                    c = [rng.randint(-4, 4) for _ in range(3)]
                    if any(c):
                        elts.append(c)
                for c in elts:
                    text = "%d+%d*y+%d*y^2" % tuple(c)
                    xs.append(norm_of(text, pol))
                for x in xs:
                    if x == 0:
                        continue
                    for flag in (0, 1, 2):
                        got = wq("bnfisnorm(K,%s,%d)" % (frac_text(x), flag))
                        a, b = parse_pair(got)
                        self.assertEqual(norm_of(a, pol) * b, x, (pol, x, flag, got))


if __name__ == "__main__":
    unittest.main()
