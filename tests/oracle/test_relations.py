"""Integer relations, algebraic dependencies, integral kernels and small
roots modulo N, against mpmath's pslq and findpoly, sympy's minimal
polynomials, nullspaces and Smith forms, and brute force."""
import math
import os
import random
import sys
import unittest
from fractions import Fraction

import mpmath
import sympy
from sympy import Matrix, Poly, Rational, cbrt, minimal_polynomial, sqrt, symbols
from sympy.matrices.normalforms import smith_normal_form

sys.path.insert(0, os.path.dirname(__file__))
from wqdriver import WQ  # noqa: E402

EXE = sys.argv.pop(1) if len(sys.argv) > 1 else "build/wq"
X = symbols("x")


def parse_vector(text):
    """Integers of a printed vector or column."""
    body = text.strip().rstrip("~").strip("[]")
    return [int(a) for a in body.split(",")] if body.strip() else []


def normalised(v):
    """v with the sign that makes its first nonzero entry positive."""
    for a in v:
        if a:
            return [x if a > 0 else -x for x in v]
    return v


CONSTANTS = {
    # WQ text, mpmath values at the working precision
    "golden": ("[1, (1+sqrt(5))/2, ((1+sqrt(5))/2)^2]",
               lambda: [1, mpmath.phi, mpmath.phi ** 2]),
    "logs": ("[log(2), log(3), log(6)]",
             lambda: [mpmath.log(2), mpmath.log(3), mpmath.log(6)]),
    "pi": ("[Pi, 355/113, 1]", lambda: [mpmath.pi, mpmath.mpf(355) / 113, 1]),
    "roots": ("[1, sqrt(2), sqrt(3), sqrt(6), (sqrt(2)+sqrt(3))^2]",
              lambda: [1, mpmath.sqrt(2), mpmath.sqrt(3), mpmath.sqrt(6),
                       (mpmath.sqrt(2) + mpmath.sqrt(3)) ** 2]),
}


class Relations(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.wq = WQ(EXE)

    @classmethod
    def tearDownClass(cls):
        cls.wq.close()

    def test_known_relations_every_flag(self):
        for digits in (30, 60, 100):
            self.wq("default(realprecision, %d)" % digits)
            mpmath.mp.dps = digits
            for name, (text, values) in CONSTANTS.items():
                expected = normalised(mpmath.pslq(values(), maxcoeff=10**6, maxsteps=10**5))
                for flag in (0, -1, -3, -4):
                    got = parse_vector(self.wq("lindep(%s, %d)" % (text, flag)))
                    self.assertEqual(normalised(got), expected, (digits, name, flag))
        self.wq("default(realprecision, 28)")

    def test_no_small_relation_gives_a_bound(self):
        for digits in (30, 60):
            self.wq("default(realprecision, %d)" % digits)
            # beyond the working precision, so that what mpmath finds holds
            mpmath.mp.dps = digits + 20
            vals = [mpmath.pi, mpmath.e, mpmath.sqrt(2), mpmath.log(5)]
            for flag in (-3, -4):
                out = self.wq("lindep([Pi, exp(1), sqrt(2), log(5)], %d)" % flag)
                self.assertNotIn("[", out, (digits, flag))
                bound = mpmath.mpf(out)
                self.assertGreater(bound, 1)
                # a relation of max coefficient c has norm at most 2c
                c = int(bound / 2)
                if c >= 1:
                    self.assertIsNone(mpmath.pslq(vals, maxcoeff=c, maxsteps=10**5),
                                      (digits, flag, out))
        self.wq("default(realprecision, 28)")

    def test_planted_relations_are_found_or_bounded(self):
        """x = [sqrt(p_1), ..., sqrt(p_(n-1)), (sum c_i sqrt(p_i)) / d]: the
        square roots of distinct primes are independent over Q, so the
        primitive multiple of (c, -d) spans every relation.  A search must
        return it up to sign, or a bound no larger than its norm; with
        enough digits to spare it must find it."""
        rng = random.Random(4144)
        primes = list(sympy.primerange(2, 80))
        for case in range(150):
            n = rng.randint(3, 10)
            digits = rng.choice((38, 57, 80, 120, 200))
            size = rng.randint(1, max(1, min(12, digits // n)))
            ps = rng.sample(primes, n - 1)
            c = [rng.randint(-10 ** size, 10 ** size) or 1 for _ in range(n - 1)]
            d = rng.randint(1, 10 ** size)
            g = math.gcd(d, *c)
            rel = normalised([a // g for a in c] + [-d // g])
            norm = math.sqrt(sum(a * a for a in rel))
            text = "[%s, (%s)/%d]" % (
                ",".join("sqrt(%d)" % p for p in ps),
                "+".join("(%d)*sqrt(%d)" % (a, p) for a, p in zip(c, ps)), d)
            self.wq("default(realprecision, %d)" % digits)
            # room for the relation: n log10(max |c|) digits, with a margin
            room = n * math.log10(max(abs(a) for a in rel)) + 2 * n + 10 < 0.6 * digits
            for flag in (-3, -4):
                out = self.wq("lindep(%s, %d)" % (text, flag))
                what = (case, n, digits, flag, rel, out)
                if "[" in out:
                    self.assertEqual(normalised(parse_vector(out)), rel, what)
                else:
                    bound = float(mpmath.mpf(out.replace(" ", "")))
                    self.assertLessEqual(bound, norm * (1 + 1e-9), what)
                    self.assertFalse(room, what)
        self.wq("default(realprecision, 28)")

    def test_planted_relation_at_57_digits(self):
        self.wq("default(realprecision, 57)")
        x = "[sqrt(2),sqrt(3),sqrt(5),-(981644*sqrt(2)-429616*sqrt(3)+645476*sqrt(5))/594351]"
        for flag in (-3, -4):
            out = self.wq("lindep(%s, %d)" % (x, flag))
            self.assertEqual(normalised(parse_vector(out)), [981644, -429616, 645476, 594351],
                             (flag, out))
        self.wq("default(realprecision, 28)")

    def test_exact_rational_vectors(self):
        rng = random.Random(36)
        for _ in range(30):
            n = rng.randint(2, 5)
            v = [Fraction(rng.randint(-50, 50), rng.randint(1, 20)) for _ in range(n)]
            if any(a == 0 for a in v):
                continue
            text = "[%s]" % ",".join("%d/%d" % (a.numerator, a.denominator) for a in v)
            for flag in (0, -3):
                r = parse_vector(self.wq("lindep(%s, %d)" % (text, flag)))
                self.assertEqual(len(r), n, (text, flag))
                self.assertTrue(any(r), (text, flag))
                self.assertEqual(sum(a * b for a, b in zip(r, v)), 0, (text, flag, r))

    def test_algdep_matches_minimal_polynomials(self):
        self.wq("default(realprecision, 60)")
        cases = [
            ("2^(1/3)+3^(1/2)", cbrt(2) + sqrt(3), 6),
            ("sqrt(2)+sqrt(3)", sqrt(2) + sqrt(3), 4),
            ("(1+sqrt(5))/2", (1 + sqrt(5)) / 2, 2),
        ]
        for text, alg, deg in cases:
            m = Poly(minimal_polynomial(alg, X), X, domain=sympy.ZZ)
            for flag in (0, -3, -4):
                got = self.wq("algdep(%s, %d, %d)" % (text, deg, flag))
                self.assertEqual(Poly(sympy.sympify(got.replace("^", "**")), X), m, (text, flag))
        # degree 12: long enough for the double-precision iterations to
        # hand their transformations back several times
        self.wq("default(realprecision, 150)")
        m = Poly(minimal_polynomial(2 ** Rational(1, 4) + cbrt(3), X), X, domain=sympy.ZZ)
        for flag in (0, -3, -4):
            got = self.wq("algdep(2^(1/4)+3^(1/3), 12, %d)" % flag)
            self.assertEqual(Poly(sympy.sympify(got.replace("^", "**")), X), m, flag)
        self.wq("default(realprecision, 60)")
        mpmath.mp.dps = 60
        got = self.wq("algdep(sqrt(2)+sqrt(3), 4)")
        coeffs = mpmath.findpoly(mpmath.sqrt(2) + mpmath.sqrt(3), 4, maxcoeff=1000)
        self.assertEqual(Poly(sympy.sympify(got.replace("^", "**")), X).all_coeffs(),
                         [abs(coeffs[0])] + [c if coeffs[0] > 0 else -c for c in coeffs[1:]])
        self.wq("default(realprecision, 28)")

    def test_algdep_of_residues_is_the_minimal_polynomial(self):
        y = symbols("y")
        for res, mod in (("y+1", "y^2+1"), ("y^2", "y^4-2"), ("y^2+y", "y^3-y-1")):
            got = self.wq("algdep(Mod(%s, %s), 5)" % (res, mod))
            field = sympy.sympify(mod.replace("^", "**"))
            root = sympy.CRootOf(Poly(field, y), 0)
            m = Poly(minimal_polynomial(sympy.sympify(res.replace("^", "**")).subs(y, root), X), X)
            self.assertEqual(Poly(sympy.sympify(got.replace("^", "**")), X), m, (res, mod))

    def test_matkerint_is_a_saturated_kernel_basis(self):
        rng = random.Random(3636)
        for _ in range(25):
            m, n = rng.randint(1, 4), rng.randint(2, 6)
            rows = [[rng.randint(-6, 6) for _ in range(n)] for _ in range(m)]
            if rng.random() < 0.5 and m > 1:
                rows[-1] = [a + 2 * b for a, b in zip(rows[0], rows[-2])]
            A = Matrix(rows)
            text = "Mat([%s])" % ";".join(",".join(map(str, r)) for r in rows) \
                if m > 1 else "Mat([%s])" % ",".join(map(str, rows[0]))
            if m > 1:
                text = "[%s]" % ";".join(",".join(map(str, r)) for r in rows)
            dim = n - A.rank()
            self.assertEqual(len(A.nullspace()), dim)
            for flag in (0, 1):
                out = self.wq("K=matkerint(%s, %d); [matsize(K), K]" % (text, flag))
                size = self.wq("matsize(K)")
                cols = int(size.strip("[]").split(",")[1]) if dim else 0
                self.assertEqual(cols, dim, (rows, flag, out))
                if not dim:
                    continue
                K = Matrix([[int(self.wq("K[%d,%d]" % (i + 1, j + 1))) for j in range(dim)]
                            for i in range(n)])
                self.assertTrue((A * K).is_zero_matrix, (rows, flag, K))
                self.assertEqual(K.rank(), dim)
                # saturated: the elementary divisors of the basis are all 1
                snf = smith_normal_form(K, domain=sympy.ZZ)
                self.assertEqual([abs(snf[i, i]) for i in range(dim)], [1] * dim,
                                 (rows, flag, K))

    def test_padic_relations_hold_to_the_precision(self):
        rng = random.Random(77)
        for _ in range(12):
            p = rng.choice([3, 5, 7, 11])
            r = rng.randint(6, 20)
            n = rng.randint(2, 4)
            x = [rng.randrange(1, p ** r) for _ in range(n)]
            text = "[%s]" % ",".join("%d+O(%d^%d)" % (a, p, r) for a in x)
            rel = parse_vector(self.wq("lindep(%s)" % text))
            self.assertEqual(len(rel), n, text)
            self.assertTrue(any(rel), text)
            # the search works to the least relative precision of the entries
            least = min(r - sympy.multiplicity(p, a) for a in x)
            self.assertEqual(sum(a * b for a, b in zip(rel, x)) % p ** least, 0, (text, rel))


def brute_roots(coeffs, N, X, B):
    out = []
    for x in range(-X, X + 1):
        v = 0
        for c in coeffs:
            v = v * x + c
        if math.gcd(N, v % N) >= B:
            out.append(x)
    return out


class SmallRoots(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.wq = WQ(EXE)

    @classmethod
    def tearDownClass(cls):
        cls.wq.close()

    def poly_text(self, coeffs):
        d = len(coeffs) - 1
        return "+".join("(%d)*x^%d" % (c, d - i) for i, c in enumerate(coeffs))

    def test_exhaustive_against_brute_force(self):
        rng = random.Random(7)
        for _ in range(15):
            N = rng.randint(2, 3000)
            coeffs = [rng.randint(-30, 30) for _ in range(rng.randint(2, 4))]
            coeffs[0] = coeffs[0] or 1
            X = rng.randint(0, 60)
            B = rng.choice([None, rng.randint(1, N)])
            arg = "" if B is None else ", %d" % B
            got = parse_vector(self.wq("zncoppersmith(%s, %d, %d%s)" % (
                self.poly_text(coeffs), N, X, arg)))
            self.assertEqual(got, brute_roots(coeffs, N, X, N if B is None else B))

    def test_planted_root_on_both_sides_of_the_boundary(self):
        rng = random.Random(61)
        for _ in range(6):
            p = sympy.randprime(2**29, 2**30)
            q = sympy.randprime(2**29, 2**30)
            N = p * q
            x0 = rng.randint(-1000, 1000)
            a = rng.randrange(N)
            coeffs = [1, a, (-(x0 * x0) - a * x0) % N]
            text = self.poly_text(coeffs)
            for X in (1000, 1001):
                got = parse_vector(self.wq("zncoppersmith(%s, %d, %d)" % (text, N, X)))
                self.assertIn(x0, got, (N, coeffs, X))
                for r in got:
                    self.assertEqual((r * r + a * r + coeffs[2]) % N, 0, (N, coeffs, X, r))
                if X == 1000:
                    self.assertEqual(got, brute_roots(coeffs, N, 1000, N))

    def test_non_monic_with_common_factor_reports_only_true_roots(self):
        rng = random.Random(62)
        for _ in range(4):
            p = sympy.randprime(2**29, 2**30)
            q = sympy.randprime(2**29, 2**30)
            N = p * q
            x0 = rng.randint(2000, 6000)
            a = rng.randrange(N)
            # leading coefficient p: gcd(lc, N) = p
            c0 = (-(p * x0 * x0) - a * x0) % N
            text = self.poly_text([p, a, c0])
            got = parse_vector(self.wq("zncoppersmith(%s, %d, %d)" % (text, N, 6000)))
            self.assertIn(x0, got)
            for r in got:
                self.assertEqual((p * r * r + a * r + c0) % N, 0, (N, r))


if __name__ == "__main__":
    unittest.main()
