"""The generic factorisation against sympy: integers and rationals
(factorint), Gaussian numbers (products, norms and normal forms),
polynomials over Q and modulo p (factor_list), rational functions, real
polynomials (mpmath's roots), and the irreducibility test.  The paths over
finite fields and number fields run once those factorisations exist."""
import ast
import os
import random
import sys
import unittest
from fractions import Fraction

import mpmath
import sympy
from sympy import Poly, symbols

sys.path.insert(0, os.path.dirname(__file__))
from wqdriver import WQ  # noqa: E402

EXE = sys.argv.pop(1) if len(sys.argv) > 1 else "build/wq"
X = symbols("x")


def lit(text):
    return ast.literal_eval(text)


def wq_poly(coeffs):
    """The WQ text of the polynomial with these coefficients, leading first."""
    n = len(coeffs) - 1
    return "+".join("(%s)*x^%d" % (c, n - i) for i, c in enumerate(coeffs) if c) or "0"


def rows_of(wq, expr):
    """The rows of factor(expr) as (coefficients leading first, exponent)
    for polynomials; lift() first for residues."""
    wq("F = factor(%s)" % expr)
    n = lit(wq("#F[,1]"))
    return [(lit(wq("Vec(lift(F[%d,1]))" % i)), lit(wq("F[%d,2]" % i))) for i in range(1, n + 1)]


def primitive(c):
    """c divided by its content, the leading coefficient positive."""
    g = 0
    for a in c:
        g = sympy.gcd(g, a)
    c = [sympy.Integer(a) / g for a in c]
    if c[0] < 0:
        c = [-a for a in c]
    return [int(a) for a in c]


class Integers(unittest.TestCase):
    def test_against_factorint(self):
        rng = random.Random(61)
        cases = [1, -1, 2, -12, 2**64 + 1, 10**18 + 9, 3**40, -(2**31 - 1) * (2**61 - 1)]
        cases += [rng.randrange(-10**12, 10**12) or 7 for _ in range(40)]
        cases += [rng.randrange(2, 10**6) * rng.randrange(2, 10**6) * sympy.nextprime(rng.randrange(10**15)) for _ in range(10)]
        with WQ(EXE) as wq:
            for n in cases:
                with self.subTest(n=n):
                    want = sorted(sympy.factorint(n).items())
                    if n < 0:
                        want = [(-1, 1)] + [r for r in want if r[0] != -1]
                    got = rows_of(wq, str(n)) if abs(n) > 1 or n == -1 else []
                    got = [(c[0], e) for c, e in got]
                    if n == -1:
                        want = [(-1, 1)]
                    self.assertEqual(got, want)

    def test_rationals(self):
        rng = random.Random(62)
        with WQ(EXE) as wq:
            for _ in range(30):
                q = Fraction(rng.randrange(-10**8, 10**8) or 5, rng.randrange(1, 10**8))
                if q.denominator == 1:
                    continue
                with self.subTest(q=q):
                    want = dict(sympy.factorint(q.numerator))
                    for p, e in sympy.factorint(q.denominator).items():
                        want[p] = -e
                    rows = sorted(want.items())
                    if q < 0:
                        rows = [(-1, 1)] + [r for r in rows if r[0] != -1]
                    got = [(c[0], e) for c, e in rows_of(wq, "%d/%d" % (q.numerator, q.denominator))]
                    self.assertEqual(got, rows)


def gauss_prime_ok(re, im):
    """A rational prime 3 mod 4, or s + t i with s, t > 0 of prime norm."""
    if im == 0:
        return re > 0 and re % 4 == 3 and sympy.isprime(re)
    return re > 0 and im > 0 and sympy.isprime(re * re + im * im)


class Gaussian(unittest.TestCase):
    def test_products_norms_and_order(self):
        rng = random.Random(63)
        cases = [(2, 0), (5, 0), (0, 2), (3, 4), (6, 12), (Fraction(1, 2), Fraction(1, 2)),
                 (Fraction(3, 2), Fraction(1, 3)), (0, 7), (0, 1), (-1, 0), (Fraction(2, 5), Fraction(1, 5))]
        cases += [(rng.randrange(-10**5, 10**5), rng.randrange(-10**5, 10**5) or 1) for _ in range(40)]
        cases += [(Fraction(rng.randrange(-999, 999), rng.randrange(1, 99)),
                   Fraction(rng.randrange(1, 999), rng.randrange(1, 99))) for _ in range(20)]
        with WQ(EXE) as wq:
            for a, b in cases:
                a, b = Fraction(a), Fraction(b)
                with self.subTest(z=(a, b)):
                    z = "(%s) + (%s)*I" % (a, b)
                    wq("F = factor(%s)" % z)
                    n = lit(wq("#F[,1]"))
                    re = lit(wq("vector(%d, i, real(F[i,1]))" % n)) if n else []
                    im = lit(wq("vector(%d, i, imag(F[i,1]))" % n)) if n else []
                    ex = lit(wq("vector(%d, i, F[i,2])" % n)) if n else []
                    prod = (Fraction(1), Fraction(0))
                    for r, i_, e in zip(re, im, ex):
                        w = (Fraction(r), Fraction(i_))
                        if e < 0:
                            nn = w[0] ** 2 + w[1] ** 2
                            w, e = (w[0] / nn, -w[1] / nn), -e
                        for _ in range(e):
                            prod = (prod[0] * w[0] - prod[1] * w[1], prod[0] * w[1] + prod[1] * w[0])
                    self.assertEqual(prod, (a, b))
                    start = 0
                    if n and (re[0], im[0]) in [(-1, 0), (0, 1), (0, -1)]:
                        start = 1
                    for r, i_ in zip(re[start:], im[start:]):
                        self.assertTrue(gauss_prime_ok(r, i_), (r, i_))
                    keys = [(0 if i_ == 0 else 1, i_, r) for r, i_ in zip(re[start:], im[start:])]
                    self.assertEqual(keys, sorted(keys))


class Polynomials(unittest.TestCase):
    def test_over_q_against_factor_list(self):
        rng = random.Random(64)
        with WQ(EXE) as wq:
            for _ in range(40):
                parts = [[rng.randrange(1, 4)] + [rng.randrange(-9, 10) for _ in range(rng.randrange(1, 4))]
                         for _ in range(rng.randrange(1, 4))]
                f = Poly(1, X)
                for c in parts:
                    f *= Poly(c, X) ** rng.randrange(1, 3)
                f *= rng.choice([1, -3, 6])
                c = [int(a) for a in f.all_coeffs()]
                with self.subTest(f=c):
                    _, fl = f.factor_list()
                    want = sorted((primitive([int(a) for a in g.all_coeffs()]), e) for g, e in fl)
                    got = sorted((c2, e) for c2, e in rows_of(wq, wq_poly(c)))
                    self.assertEqual(got, want)

    def test_modulo_p_against_factor_list(self):
        rng = random.Random(65)
        with WQ(EXE) as wq:
            for p in [2, 3, 7, 46337, 2**61 - 1]:
                for _ in range(8):
                    c = [1] + [rng.randrange(p) for _ in range(rng.randrange(2, 9))]
                    with self.subTest(p=p, f=c):
                        _, fl = Poly(c, X, modulus=p).factor_list()
                        want = sorted(([int(a) % p for a in g.all_coeffs()], e) for g, e in fl)
                        got = sorted(rows_of(wq, "Mod(1, %d)*(%s)" % (p, wq_poly(c))))
                        self.assertEqual(got, want)

    def test_rational_functions(self):
        with WQ(EXE) as wq:
            # (x - 1)(x + 1)^2 / x^2 once reduced: numerator rows, then the
            # denominator's with negated exponents
            got = rows_of(wq, "(x^2 - 1)^2/(x^3 - x^2)")
            self.assertEqual(got, [([1, -1], 1), ([1, 1], 2), ([1, 0], -2)])
            got = rows_of(wq, "(x + 1)/(x^2 - 4)")
            self.assertEqual(got, [([1, 1], 1), ([1, -2], -1), ([1, 2], -1)])

    def test_real_coefficients(self):
        rng = random.Random(66)
        mpmath.mp.dps = 30
        with WQ(EXE) as wq:
            for _ in range(10):
                c = [1] + [rng.randrange(-20, 21) for _ in range(rng.randrange(2, 7))]
                with self.subTest(f=c):
                    wq("F = factor(1.0*(%s))" % wq_poly(c))
                    n = lit(wq("#F[,1]"))
                    rows = [[mpmath.mpf(t) for t in wq("Vec(F[%d,1])*1.0" % i).strip("[]").split(",")]
                            for i in range(1, n + 1)]
                    self.assertTrue(all(len(r) in (2, 3) for r in rows))
                    prod = [mpmath.mpf(1)]
                    for r in rows:
                        prod = [sum(prod[i] * r[k - i] for i in range(len(prod)) if 0 <= k - i < len(r))
                                for k in range(len(prod) + len(r) - 1)]
                    roots = mpmath.polyroots(c, maxsteps=200, extraprec=60)
                    self.assertEqual(len(rows), sum(1 for z in roots if abs(mpmath.im(z)) < 1e-20)
                                     + sum(1 for z in roots if mpmath.im(z) > 1e-20))
                    for a, b in zip(prod, c):
                        self.assertLess(abs(a - b), 1e-20 * (1 + abs(b)))

    def test_irreducibility(self):
        rng = random.Random(67)
        with WQ(EXE) as wq:
            for _ in range(40):
                c = [rng.randrange(1, 5)] + [rng.randrange(-6, 7) for _ in range(rng.randrange(1, 6))]
                if rng.random() < 0.3:
                    c = [int(a) for a in (Poly(c, X) * Poly([1, rng.randrange(-3, 4)], X)).all_coeffs()]
                with self.subTest(f=c):
                    want = 1 if Poly(c, X).is_irreducible and len(c) > 1 else 0
                    self.assertEqual(lit(wq("polisirreducible(%s)" % wq_poly(c))), want)
            for p in [2, 5]:
                for _ in range(10):
                    c = [1] + [rng.randrange(p) for _ in range(rng.randrange(1, 6))]
                    with self.subTest(p=p, f=c):
                        want = 1 if Poly(c, X, modulus=p).is_irreducible else 0
                        self.assertEqual(lit(wq("polisirreducible(Mod(1,%d)*(%s))" % (p, wq_poly(c)))), want)


class Extensions(unittest.TestCase):
    def test_gaussian_coefficients_against_sympy(self):
        I = sympy.I
        with WQ(EXE) as wq:
            # Multiplied by I where needed so that a coefficient is complex:
            # only then does factor work over Q(i).
            for f in [(X**2 + 1) * I, (X**4 + 1) * I, X**2 - 2 * I, X**3 + I]:
                with self.subTest(f=f):
                    want = sorted(sympy.degree(g, X) for g, _ in sympy.factor_list(f, extension=I)[1])
                    text = str(sympy.expand(f)).replace("**", "^")
                    wq("F = factor(%s)" % text)
                    got = sorted(lit(wq("vector(#F[,1], i, poldegree(F[i,1]))")))
                    self.assertEqual(got, want)

    def test_over_finite_fields_multiplies_back(self):
        with WQ(EXE) as wq:
            for text in ["x^4 + Mod(Mod(1, 3)*y, y^2 + 1)", "x^6 - Mod(Mod(1, 2), y^3 + y + 1)",
                         "x^5 + Mod(Mod(2, 5)*y + 1, y^3 + y + 1)"]:
                with self.subTest(f=text):
                    wq("F = factor(%s)" % text)
                    self.assertEqual(wq("factorback(F) == %s" % text), "1")


if __name__ == "__main__":
    unittest.main()
