"""Class fields of imaginary quadratic fields against facts computed in
Python alone.

Hilbert class fields: the degree of quadhilbert(D) is the class number,
counted here as the reduced forms of discriminant D; the polynomial is
monic, integral and irreducible (sympy); for odd h its field has
discriminant D^((h - 1) / 2) (sympy's integral basis); and a prime p split
in K splits completely in the Hilbert class field exactly when the
principal form represents it, which is when the polynomial has deg roots
modulo p.

Ray class fields: the polynomial P over K = Q(w) has the ray class number
as its degree, and a prime ideal pr = (p, w - r) of degree one splits
completely in the ray class field exactly when pr = (pi) with u pi = 1
modulo f for a unit u, which is when P with w -> r has deg P roots modulo
p (and no root otherwise, the extension being abelian)."""
import os
import random
import re
import sys
import unittest
from math import isqrt

from sympy import Poly, expand, factor_list, primerange, sqrt, symbols
from sympy.polys.numberfields.basis import round_two

sys.path.insert(0, os.path.dirname(__file__))
from wqdriver import WQ  # noqa: E402

EXE = sys.argv.pop(1) if len(sys.argv) > 1 else "build/wq"
X = symbols("x")


def is_fundamental(D):
    if D % 4 == 1:
        m = abs(D)
        return all(m % (q * q) for q in range(2, isqrt(m) + 1))
    if D % 4 == 0:
        m = D // 4
        if m % 4 not in (2, 3):
            return False
        m = abs(m)
        return all(m % (q * q) for q in range(2, isqrt(m) + 1))
    return False


def class_number(D):
    """The reduced forms (a, b, c), b^2 - 4ac = D: |b| <= a <= c, b >= 0
    when |b| = a or a = c."""
    d, h = -D, 0
    a = 1
    while 3 * a * a <= d:
        for b in range(-a + 1, a + 1):
            if (b * b + d) % (4 * a):
                continue
            c = (b * b + d) // (4 * a)
            if c < a or (c == a and b < 0):
                continue
            h += 1
        a += 1
    return h


def pol_coeffs(text):
    """Integer coefficients, highest first, of a printed polynomial in x."""
    p = Poly(text.replace("^", "**"), X)
    return [int(c) for c in p.all_coeffs()]


def roots_mod(coeffs, p):
    """The number of roots modulo p of the polynomial (highest first)."""
    n = 0
    for t in range(p):
        v = 0
        for c in coeffs:
            v = (v * t + c) % p
        n += v == 0
    return n


def count_roots_mod(coeffs, p):
    """The number of distinct roots modulo p: deg gcd(P, x^p - x)."""
    P = Poly(coeffs, X, modulus=p)
    r, b, e = Poly(1, X, modulus=p), Poly(X, X, modulus=p), p
    while e:
        if e & 1:
            r = (r * b).rem(P)
        b = (b * b).rem(P)
        e >>= 1
    return P.gcd(r - Poly(X, X, modulus=p)).degree()


def squarefree_mod(coeffs, p):
    P = Poly(coeffs, X, modulus=p)
    return P.degree() == len(coeffs) - 1 and P.gcd(P.diff(X)).degree() == 0


class Field:
    """K = Q(w), w a root of w^2 - t w + n: quadpoly(D)."""

    def __init__(self, D):
        self.D = D
        self.t = D % 2
        self.n = (self.t - D) // 4
        # w^2 = t w - n; N(a + b w) = a^2 + t a b + n b^2

    def norm(self, a, b):
        return a * a + self.t * a * b + self.n * b * b

    def mul(self, x, y):
        a, b = x
        c, e = y
        # (a + b w)(c + e w) = ac + (ae + bc) w + be w^2
        return (a * c - b * e * self.n, a * e + b * c + b * e * self.t)

    def units(self):
        if self.D == -4:
            return [(1, 0), (0, 1), (-1, 0), (0, -1)]
        if self.D == -3:
            u, out = (1, 0), []
            for _ in range(6):
                out.append(u)
                u = self.mul(u, (0, 1))
            return out
        return [(1, 0), (-1, 0)]

    def w_roots(self, p):
        return [r for r in range(p) if (r * r - self.t * r + self.n) % p == 0]

    def generator(self, p, r):
        """pi = a + b w of norm p in the prime (p, w - r), or None."""
        B = isqrt(4 * p) + 2
        for b in range(-B, B + 1):
            for a in range(-2 * B, 2 * B + 1):
                if self.norm(a, b) == p and (a + b * r) % p == 0:
                    return (a, b)
        return None


def parse_relative(text, yname="y"):
    """Coefficients (highest first) of a polynomial over K printed with
    Mod(a*y + b, ...) coefficients, as pairs (b, a) = b + a w."""
    text = re.sub(r"Mod\(([^,]*), [^)]*\)", r"(\1)", text)
    W = symbols(yname)
    P = Poly(text.replace("^", "**"), X, W)
    d = P.degree(X)
    out = []
    for k in range(d, -1, -1):
        c = Poly(P.as_expr().coeff(X, k), W) if P.as_expr().coeff(X, k) != 0 else Poly(0, W)
        cs = c.all_coeffs()[::-1] + [0, 0]
        out.append((int(cs[0]), int(cs[1])))
    return out


class QuadHilbert(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.wq = WQ(EXE)

    @classmethod
    def tearDownClass(cls):
        cls.wq.close()

    def test_degree_is_class_number(self):
        rng = random.Random(60104)
        Ds = [D for D in range(-3, -500, -1) if is_fundamental(D)]
        Ds += [D for D in (rng.randrange(-20000, -500) for _ in range(60)) if is_fundamental(D)]
        for D in Ds:
            text = self.wq("quadhilbert(%d)" % D)
            h = class_number(D)
            if h == 1:
                self.assertEqual(text, "x", D)
                continue
            c = pol_coeffs(text)
            self.assertEqual(len(c) - 1, h, D)
            self.assertEqual(c[0], 1, D)

    def test_splitting_and_discriminants(self):
        x = X
        for D in (-23, -31, -47, -71, -39, -56, -84, -95, -119, -191, -239, -455):
            h = class_number(D)
            c = pol_coeffs(self.wq("quadhilbert(%d)" % D))
            P = Poly(c, x)
            fl = factor_list(P.as_expr())[1]
            self.assertEqual(len(fl), 1, D)
            self.assertEqual(fl[0][1], 1, D)
            if h % 2 and h <= 7:
                self.assertEqual(round_two(P)[1], D ** ((h - 1) // 2), D)
            K = Field(D)
            tested = 0
            for p in primerange(3, 400):
                if D % p == 0 or not K.w_roots(p) or not squarefree_mod(c, p):
                    continue
                principal = any(K.norm(a, b) == p for b in range(0, isqrt(4 * p) + 2)
                                for a in range(-isqrt(4 * p) - 2, isqrt(4 * p) + 3))
                n = roots_mod(c, p)
                self.assertEqual(n == h, principal, (D, p, n))
                tested += 1
            self.assertGreater(tested, 10, D)

    def test_the_given_examples(self):
        c = pol_coeffs(self.wq("quadhilbert(-23)"))
        self.assertEqual(round_two(Poly(c, X))[1], -23)
        c = pol_coeffs(self.wq("quadhilbert(-47)"))
        self.assertEqual(len(c) - 1, 5)
        self.assertEqual(round_two(Poly(c, X))[1], 47 ** 2)
        # the primes may be given; the field is the same
        c = pol_coeffs(self.wq("quadhilbert(-23, [47, 47])"))
        self.assertEqual(round_two(Poly(c, X))[1], -23)

    def check_ray(self, D, f, lam=None):
        """quadray(D, f) against the splitting law.  f is a rational integer
        m (the ideal m Z_K) or a pair (m, c): the prime ideal of norm m with
        Hermite basis m, c + w, in which w = -c."""
        K = Field(D)
        if isinstance(f, tuple):
            m, c = f
            modulus = "[%d, %d; 0, 1]" % (m, c)
            is_one = lambda x: (x[0] - x[1] * c) % m == 1 % m
        else:
            m = f
            modulus = str(f)
            is_one = lambda x: (x[0] % m, x[1] % m) == (1 % m, 0)
        call = "quadray(%d, %s%s)" % (D, modulus, ", [%d, %d]" % lam if lam else "")
        text = self.wq(call)
        hf = int(self.wq("bnrclassno(bnfinit(quadpoly(%d, y)), %s)" % (D, modulus)))
        if hf == 1:
            self.assertEqual(text, "x", call)
            return
        if "Mod" in text or "y" in text:
            coeffs = parse_relative(text)
        else:
            coeffs = [(a, 0) for a in pol_coeffs(text)]
        self.assertEqual(len(coeffs) - 1, hf, call)
        self.assertEqual(coeffs[0], (1, 0), call)
        if hf <= 8:
            # irreducible over K, by sympy's factoring over Q(sqrt D)
            w = (K.t + sqrt(D)) / 2
            P = sum((a + b * w) * X ** (hf - i) for i, (a, b) in enumerate(coeffs))
            fl = factor_list(expand(P), X, extension=sqrt(D))[1]
            self.assertEqual([e for _, e in fl], [1], call)
            self.assertEqual(Poly(fl[0][0], X).degree(), hf, call)
        units = K.units()
        tested = 0
        for p in primerange(3, 1500):
            if (D * m) % p == 0:
                continue
            for r in K.w_roots(p):
                red = [(a + b * r) % p for a, b in coeffs]
                if not squarefree_mod(red, p):
                    continue
                g = K.generator(p, r)
                trivial = g is not None and any(is_one(K.mul(u, g)) for u in units)
                n = count_roots_mod(red, p)
                self.assertIn(n, (0, hf), (call, p, r))
                self.assertEqual(n == hf, trivial, (call, p, r, n))
                tested += 1
            if tested > 60:
                break
        self.assertGreater(tested, 20, call)

    def test_ray_class_fields_by_splitting(self):
        # the sigma method at a given point, and every way quadray takes
        # without one: the Hilbert class field, cyclotomic fields, Kummer
        # extensions, quotients of roots and the sigma method
        cases = [(-4, 6, (3, 2)), (-23, 5, (5, 4))]
        for D in (-3, -4, -7, -8, -11, -15, -20, -23, -24, -31, -39):
            for f in (2, 3, 4, 5, 6, 7, 8):
                cases.append((D, f, None))
        cases += [(-20, (5, 0), None), (-23, (23, 11), None), (-15, (5, 2), None),
                  (-84, (7, 0), None), (-120, (5, 0), None)]
        for D, f, lam in cases:
            with self.subTest(D=D, f=f):
                self.check_ray(D, f, lam)

    def test_special_values(self):
        self.assertEqual(self.wq("quadray(-3, 4)"), "x^2 + 1")
        self.assertEqual(self.wq("quadray(-4, 3)"), "x^2 + x + 1")
        self.assertEqual(self.wq("quadray(-7, 1)"), "x")
        # an absolute field small enough for sympy: Q(i, zeta_3) = Q(zeta_12)
        text = self.wq("rnfequation(nfinit(y^2 + 1), quadray(-4, 3))")
        self.assertEqual(round_two(Poly(text.replace("^", "**"), X))[1], 144)
        # the ray class field of 6 over Q(i): relative discriminant
        # (2)^2 (3)^3 by the conductor-discriminant formula, so 2^12 3^6
        self.assertEqual(self.wq("nfdisc(rnfequation(nfinit(y^2 + 1), quadray(-4, 6)))"),
                         str(2**12 * 3**6))


if __name__ == "__main__":
    unittest.main()
