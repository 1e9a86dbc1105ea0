"""Hilbert symbols of number fields against Serre's formula over Q_p.

Over Q, nfhilbert at a prime is Serre's formula (a = p^al u, b = p^be v):
(-1)^(al be eps(p)) (u/p)^be (v/p)^al for odd p, and
(-1)^(eps(u) eps(v) + al om(v) + be om(u)) for p = 2, with eps(x) =
(x - 1)/2 and om(x) = (x^2 - 1)/8 modulo 2; a rational number is taken
times the square of its denominator.  The global symbol is -1 exactly when
a local one (the real place included) is.

Over quadratic fields K, with the norm identity (a, b)_P = (a, N b)_p over
the completion: for rational a and b the symbol at P above p is Serre's
(a, b)_p when K_P = Q_p and 1 when [K_P : Q_p] = 2; for a rational and b in
K the product over the primes above p is (a, N_(K/Q) b)_p; and for a, b in
K the product over every place is 1 (the real signs computed exactly)."""
import os
import random
import re
import sys
import unittest
from fractions import Fraction
from math import isqrt

from sympy import factorint, legendre_symbol

sys.path.insert(0, os.path.dirname(__file__))
from wqdriver import ERROR_HEADER, WQ  # noqa: E402

EXE = sys.argv.pop(1) if len(sys.argv) > 1 else "build/wq"
SEED = int(os.environ.get("VESK_FUZZ_SEED", "20261227"))


def val(n, p):
    k = 0
    while n % p == 0:
        n //= p
        k += 1
    return k, n


def serre(a, b, p):
    """The Hilbert symbol (a, b)_p of nonzero rationals."""
    a, b = Fraction(a), Fraction(b)
    a = a.numerator * a.denominator
    b = b.numerator * b.denominator
    al, u = val(a, p)
    be, v = val(b, p)
    if p != 2:
        s = (-1) ** (al * be * ((p - 1) // 2))
        if be % 2:
            s *= legendre_symbol(u % p, p)
        if al % 2:
            s *= legendre_symbol(v % p, p)
        return s

    def eps(x):
        return ((x - 1) // 2) % 2

    def om(x):
        return ((x * x - 1) // 8) % 2

    return (-1) ** ((eps(u) * eps(v) + al * om(v) + be * om(u)) % 2)


def primes_of(*xs):
    ps = {2}
    for x in xs:
        x = Fraction(x)
        ps |= set(factorint(abs(x.numerator))) | set(factorint(x.denominator))
    return sorted(ps)


def frac_text(q):
    q = Fraction(q)
    return str(q.numerator) if q.denominator == 1 else "%d/%d" % (q.numerator, q.denominator)


def rand_frac(rng, big=40):
    n = 0
    while n == 0:
        n = rng.randint(-big, big)
    return Fraction(n, rng.choice([1, 1, 1, 2, 3, 4, 9, 5]))


def sign_real(u, v, d, s):
    """The sign of u + s v sqrt(d) (d > 0 not a square), exactly."""
    x, y = u, s * v
    if x >= 0 and y >= 0:
        return 1 if (x or y) else 0
    if x <= 0 and y <= 0:
        return -1
    return (1 if x > 0 else -1) if x * x > y * y * d else (1 if y > 0 else -1)


class HilbertQ(unittest.TestCase):
    def test_local_and_global(self):
        rng = random.Random(SEED)
        cases = [(rand_frac(rng), rand_frac(rng)) for _ in range(120)]
        cases += [(-1, -1), (2, 3), (2, 5), (-1, 3), (3, 5), (7, -14), (Fraction(1, 2), 3),
                  # a denominator that cancels a prime out of 2ab
                  (3, Fraction(1, 3)), (Fraction(3, 2), Fraction(27, 5))]
        with WQ(EXE) as wq:
            wq("K=nfinit(x);")
            for a, b in cases:
                A, B = frac_text(a), frac_text(b)
                ps = primes_of(a, b) + [3, 5]
                local = {}
                for p in sorted(set(ps)):
                    got = int(wq("nfhilbert(K,%s,%s,idealprimedec(K,%d)[1])" % (A, B, p)))
                    local[p] = got
                    self.assertEqual(got, serre(a, b, p), (a, b, p))
                real = -1 if a < 0 and b < 0 else 1
                want = -1 if real < 0 or min(local.values()) < 0 else 1
                self.assertEqual(int(wq("nfhilbert(K,%s,%s)" % (A, B))), want, (a, b))

    def test_edge_values(self):
        with WQ(EXE) as wq:
            wq("K=nfinit(x);")
            for b in (1, -1, 2, -7, Fraction(5, 4)):
                self.assertEqual(wq("nfhilbert(K,1,%s)" % frac_text(b)), "1")
            for text in ("nfhilbert(K,0,3)", "nfhilbert(K,2,0,idealprimedec(K,2)[1])"):
                self.assertTrue(wq(text).startswith(ERROR_HEADER), text)


# Fields y^2 = d: 2 split (-7, 17), inert (5, -3), ramified (-1, 2, 3, -2,
# 6, -5) with both local shapes above 2.
FIELDS = [-7, 17, 5, -3, -1, 2, 3, -2, 6, -5, 10, -23]


class HilbertQuadratic(unittest.TestCase):
    def primes_above(self, wq, p):
        # [local degree e f] of each prime above p
        t = wq("P=idealprimedec(K,%d); vector(#P,i,P[i][3]*P[i][4])" % p)
        return [int(x) for x in re.findall(r"-?\d+", t)]

    def test_rational_entries(self):
        rng = random.Random(SEED + 1)
        with WQ(EXE) as wq:
            for d in FIELDS:
                wq("K=nfinit(y^2-(%d));" % d)
                for _ in range(10):
                    a, b = rand_frac(rng, 30), rand_frac(rng, 30)
                    A, B = frac_text(a), frac_text(b)
                    for p in primes_of(a, b):
                        degs = self.primes_above(wq, p)
                        for i, deg in enumerate(degs, 1):
                            got = int(wq("nfhilbert(K,%s,%s,P[%d])" % (A, B, i)))
                            want = serre(a, b, p) if deg == 1 else 1
                            self.assertEqual(got, want, (d, a, b, p, i))

    def test_norm_identity(self):
        rng = random.Random(SEED + 2)
        with WQ(EXE) as wq:
            for d in FIELDS:
                wq("K=nfinit(y^2-(%d)); w=Mod(y,y^2-(%d));" % (d, d))
                for _ in range(8):
                    a = rand_frac(rng, 20)
                    u, v = rng.randint(-9, 9), rng.randint(1, 6)
                    nb = u * u - d * v * v
                    for p in primes_of(a, nb):
                        k = len(self.primes_above(wq, p))
                        got = 1
                        for i in range(1, k + 1):
                            got *= int(wq("nfhilbert(K,%s,%d+%d*w,P[%d])" % (frac_text(a), u, v, i)))
                        self.assertEqual(got, serre(a, nb, p), (d, a, u, v, p))

    def test_product_formula(self):
        rng = random.Random(SEED + 3)

        def elt():
            # (u + v w) / (u2 + v2 w): fractions too, whose denominators
            # meet primes that split
            num = (rng.randint(-9, 9), rng.randint(-4, 4))
            if num == (0, 0):
                num = (1, 1)
            den = (1, 0) if rng.random() < 0.5 else (rng.randint(1, 7), rng.randint(-3, 3))
            return num, den

        def text(e):
            (u, v), (u2, v2) = e
            return "((%d+%d*w)/(%d+%d*w))" % (u, v, u2, v2)

        def sign(e, d, s):
            return sign_real(*e[0], d, s) * sign_real(*e[1], d, s)

        with WQ(EXE) as wq:
            for d in FIELDS:
                wq("K=nfinit(y^2-(%d)); w=Mod(y,y^2-(%d));" % (d, d))
                for _ in range(10):
                    a, b = elt(), elt()
                    if d > 0 and (sign(a, d, 1) == 0 or sign(b, d, 1) == 0):
                        continue
                    At, Bt = text(a), text(b)
                    # every prime where a or b has a nonzero valuation
                    # divides the product of numerators and denominators
                    parts = "*".join("(%d+%d*w)" % x for x in (a[0], a[1], b[0], b[1]))
                    t = wq("F=idealfactor(K,2*%s)[,1]; vector(#F,i,nfhilbert(K,%s,%s,F[i]))" % (parts, At, Bt))
                    self.assertFalse(t.startswith(ERROR_HEADER), (d, At, Bt, t))
                    prod = 1
                    for x in re.findall(r"-?\d+", t):
                        prod *= int(x)
                    real_neg = d > 0 and any(sign(a, d, s) < 0 and sign(b, d, s) < 0 for s in (1, -1))
                    if d > 0:
                        for s in (1, -1):
                            if sign(a, d, s) < 0 and sign(b, d, s) < 0:
                                prod = -prod
                    self.assertEqual(prod, 1, (d, At, Bt, t))
                    # the global symbol is -1 exactly when some place says so
                    want = -1 if ("-1" in t or real_neg) else 1
                    self.assertEqual(int(wq("nfhilbert(K,%s,%s)" % (At, Bt))), want, (d, At, Bt))


if __name__ == "__main__":
    unittest.main()
