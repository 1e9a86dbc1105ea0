"""Factorisation and roots modulo primes against sympy's factor_list over
GF(p) and against a brute-force search of the roots."""
import ast
import os
import random
import sys
import unittest

import sympy
from sympy import Poly, symbols

sys.path.insert(0, os.path.dirname(__file__))
from wqdriver import WQ  # noqa: E402

EXE = sys.argv.pop(1) if len(sys.argv) > 1 else "build/wq"
X = symbols("x")

PRIMES = [2, 3, 5, 7, 65521, 2**31 - 1, 4294967291, sympy.nextprime(2**100)]


def wq_poly(coeffs):
    """The WQ text of the polynomial with these coefficients, leading first."""
    n = len(coeffs) - 1
    return "+".join("(%d)*x^%d" % (c, n - i) for i, c in enumerate(coeffs) if c) or "0"


def sympy_factors(coeffs, p):
    """Sorted [(monic coefficients, exponent)] of the factorisation mod p."""
    _, fl = Poly(coeffs, X, modulus=p).factor_list()
    rows = []
    for f, e in fl:
        c = [int(a) % p for a in f.all_coeffs()]
        inv = pow(c[0], -1, p)
        rows.append(([a * inv % p for a in c], e))
    return sorted(rows)


def random_poly(rng, p, deg):
    c = [rng.randrange(p) for _ in range(deg + 1)]
    c[0] = c[0] or 1
    return c


def poly_mul(a, b, p):
    r = [0] * (len(a) + len(b) - 1)
    for i, x in enumerate(a):
        for j, y in enumerate(b):
            r[i + j] = (r[i + j] + x * y) % p
    return r


def cases(rng, p):
    """Random polynomials, products with repeated factors, and x^n - 1."""
    out = []
    for deg in (2, 3, 7, 20, 60):
        out.append(random_poly(rng, p, deg))
    a, b = random_poly(rng, p, 3), random_poly(rng, p, 2)
    rep = poly_mul(poly_mul(a, a, p), poly_mul(b, poly_mul(b, b, p), p), p)
    out.append(rep)
    out.append(poly_mul(rep, [1, 0, 0], p))  # a factor x^2 as well
    for n in (12, 30, 2 * p if p < 10 else 24):
        out.append([1] + [0] * (n - 1) + [p - 1])
    if p < 10:
        # A p-th power part: f(x)^p times a squarefree cofactor.
        f = random_poly(rng, p, 2)
        fp = [1]
        for _ in range(p):
            fp = poly_mul(fp, f, p)
        out.append(poly_mul(fp, [1, 1], p))
    return out


class FactorMod(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.wq = WQ(EXE)

    @classmethod
    def tearDownClass(cls):
        cls.wq.close()

    def factor_rows(self, cmd, coeffs, p):
        text = "F=%s(%s,%d); [vector(#F[,1],i,Vec(lift(F[i,1]))), Vec(F[,2])]" % (
            cmd, wq_poly(coeffs), p)
        got = self.wq(text)
        fs, es = ast.literal_eval(got)
        return [(list(f), e) for f, e in zip(fs, es)]

    def test_both_commands_agree_with_sympy(self):
        rng = random.Random(30)
        for p in PRIMES:
            for c in cases(rng, p):
                with self.subTest(p=p, deg=len(c) - 1):
                    want = sympy_factors(c, p)
                    berl = self.factor_rows("factormod", c, p)
                    cz = self.factor_rows("factorcantor", c, p)
                    self.assertEqual(sorted(berl), want)
                    self.assertEqual(berl, cz)

    def test_large_degrees(self):
        rng = random.Random(31)
        for p, deg in ((2, 200), (7, 200), (65521, 120), (2**31 - 1, 100), (4294967291, 150),
                       (PRIMES[-1], 80)):
            c = random_poly(rng, p, deg)
            with self.subTest(p=p, deg=deg):
                self.assertEqual(sorted(self.factor_rows("factormod", c, p)), sympy_factors(c, p))

    def test_degrees_only(self):
        rng = random.Random(32)
        for p in (2, 3, 65521):
            for c in cases(rng, p)[:6]:
                want = sorted((len(f) - 1, e) for f, e in sympy_factors(c, p))
                got = self.wq("F=factormod(%s,%d,1); [Vec(F[,1]), Vec(F[,2])]" % (wq_poly(c), p))
                ds, es = ast.literal_eval(got)
                with self.subTest(p=p, deg=len(c) - 1):
                    self.assertEqual(sorted(zip(ds, es)), want)
                    self.assertEqual(list(ds), sorted(ds))

    def test_factorback_multiplies_the_factorisation_back(self):
        rng = random.Random(36)
        for p in (3, 65521, 2**31 - 1):
            c = poly_mul(random_poly(rng, p, 9), random_poly(rng, p, 4), p)
            c = poly_mul(c, c[:3], p)
            inv = pow(c[0], -1, p)
            monic = [a * inv % p for a in c]
            got = self.wq("Vec(lift(factorback(factormod(%s,%d))))" % (wq_poly(c), p))
            with self.subTest(p=p):
                self.assertEqual(list(ast.literal_eval(got)), monic)

    def test_result_does_not_depend_on_the_seed(self):
        rng = random.Random(33)
        c = poly_mul(random_poly(rng, 65521, 30), random_poly(rng, 65521, 25), 65521)
        text = "factormod(%s,65521)" % wq_poly(c)
        first = self.wq("setrand(1); " + text)
        self.assertEqual(self.wq("setrand(987654); " + text), first)


class HenselLift(unittest.TestCase):
    def test_lifted_factors_multiply_to_the_polynomial(self):
        rng = random.Random(37)
        with WQ(EXE) as wq:
            for p, k, deg in ((5, 6, 8), (101, 4, 12), (2**31 - 1, 3, 10), (3, 20, 6)):
                while True:
                    c = [1] + [rng.randrange(-50, 51) for _ in range(deg)]
                    fs = sympy_factors([a % p for a in c], p)
                    if len(fs) >= 2 and all(e == 1 for _, e in fs):
                        break
                facs = "[%s]" % ",".join(wq_poly(f) for f, _ in fs)
                got = wq("L=polhensellift(%s,%s,%d,%d); vector(#L,i,Vec(L[i]))"
                         % (wq_poly(c), facs, p, k))
                lifted = ast.literal_eval(got)
                pk = p ** k
                prod = [1]
                for f in lifted:
                    prod = poly_mul(prod, [a % pk for a in f], pk)
                with self.subTest(p=p, k=k):
                    self.assertEqual(prod, [a % pk for a in c])
                    for f, (g, _) in zip(lifted, fs):
                        self.assertEqual([a % p for a in f], g)

    def test_composite_modulus_is_refused(self):
        with WQ(EXE) as wq:
            for p in (15, 25, 341, 561):
                got = wq("polhensellift(x^2 + 1, [x + 2, x + 3], %d, 3)" % p)
                self.assertTrue(got.startswith("[VESK error message]"), got)


def evaluate(c, a, p):
    return sum(ci * pow(a, len(c) - 1 - i, p) for i, ci in enumerate(c)) % p


def divide_linear(c, a, p):
    """c divided by x - a (c leading first, a a root): the quotient."""
    q, acc = [], 0
    for ci in c[:-1]:
        acc = (acc * a + ci) % p
        q.append(acc)
    return q


def listed_roots(c, p, flag):
    """The roots modulo an odd prime as the command lists them: the formula
    of a quadratic gives both of its roots, so a double root twice; the
    naive search divides each root out once and, with one degree left,
    appends the root of the remaining linear factor."""
    inv = lambda a: pow(a, p - 2, p)
    lead = inv(c[0])
    c = [x * lead % p for x in c]
    if flag == 0:
        v = 0
        while c[-1] == 0 and len(c) > 1:
            c, v = c[:-1], v + 1
        roots = [a for a in range(p) if evaluate(c, a, p) == 0]
        if len(c) == 3 and roots:
            b = c[1]
            r = roots[0]
            roots = sorted([r, (-(b + r)) % p])
        return ([0] if v else []) + roots
    want, got = len(c) - 2, []
    if c[-1] == 0:
        got.append(0)
        c = c[:-1]
    for a in range(1, p):
        if len(got) >= want:
            break
        if evaluate(c, a, p) == 0:
            got.append(a)
            c = divide_linear(c, a, p)
    if len(got) >= want and len(c) == 2:
        got.append(-c[1] * inv(c[0]) % p)
    return sorted(got)


class RootsMod(unittest.TestCase):
    def test_both_flags_agree_with_brute_force(self):
        rng = random.Random(34)
        with WQ(EXE) as wq:
            for p in (3, 5, 7, 11, 101, 997):
                for deg in (1, 2, 3, 5, 9):
                    c = random_poly(rng, p, deg)
                    if rng.random() < 0.5:  # a repeated root
                        r = rng.randrange(p)
                        c = poly_mul(c, poly_mul([1, -r % p], [1, -r % p], p), p)
                    want = [a for a in range(p) if evaluate(c, a, p) == 0]
                    for flag in (0, 1):
                        got = wq("Vec(lift(polrootsmod(%s,%d,%d)))" % (wq_poly(c), p, flag))
                        with self.subTest(p=p, c=c, flag=flag):
                            got = list(ast.literal_eval(got))
                            self.assertEqual(sorted(set(got)), want)
                            self.assertEqual(got, listed_roots(c, p, flag))

    def test_large_primes(self):
        rng = random.Random(35)
        with WQ(EXE) as wq:
            for p in (2**31 - 1, 4294967291, sympy.nextprime(2**100)):
                roots = sorted({rng.randrange(p) for _ in range(6)})
                c = [1]
                for r in roots:
                    c = poly_mul(c, [1, -r % p], p)
                c = poly_mul(c, [1, 0, rng.randrange(1, p)], p)  # and a quadratic
                got = ast.literal_eval(wq("Vec(lift(polrootsmod(%s,%d)))" % (wq_poly(c), p)))
                # The roots of the quadratic factor, if any, from sympy's linear factors.
                _, fl = Poly(c, X, modulus=p).factor_list()
                all_roots = sorted({-int(f.all_coeffs()[1]) % p for f, _ in fl if f.degree() == 1})
                self.assertTrue(set(roots) <= set(all_roots))
                with self.subTest(p=p):
                    self.assertEqual(list(got), all_roots)


if __name__ == "__main__":
    unittest.main()
