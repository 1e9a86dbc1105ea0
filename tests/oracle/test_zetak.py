"""The Dedekind zeta function of zetak against mpmath, through the
factorisation of zeta_K into Dirichlet L-functions for abelian fields:
zeta_K = zeta for Q, zeta(s) L(s, chi_D) for a quadratic field of
discriminant D, zeta(s) L(s, chi) L(s, chi^2) for the cyclic cubic field of
conductor 9.  The Dirichlet coefficients of dirzetak against the same
characters and against a count of ideals of each norm from the residue
degrees of the prime ideals; the residue at s = 1 against the analytic
class number formula (the residue is L(1, chi_D) for a quadratic field);
the functional equation Lambda(s) = Lambda(1 - s) for a non-abelian cubic
field."""
import os
import random
import sys
import unittest

import mpmath

sys.path.insert(0, os.path.dirname(__file__))
from wqdriver import WQ  # noqa: E402

EXE = sys.argv.pop(1) if len(sys.argv) > 1 else "build/wq"
SEED = int(os.environ.get("VESK_FUZZ_SEED", random.randrange(1 << 30)))

mpmath.mp.dps = 60


def kronecker(D, n):
    """The Kronecker symbol (D / n) for n >= 1."""
    r = 1
    while n % 2 == 0:
        n //= 2
        if D % 2 == 0:
            return 0
        r *= 1 if D % 8 in (1, 7) else -1
    a, m = D % n if n > 1 else 0, n
    if n == 1:
        return r
    # Jacobi symbol (a / m), m odd
    while a:
        while a % 2 == 0:
            a //= 2
            if m % 8 in (3, 5):
                r = -r
        a, m = m, a
        if a % 4 == 3 and m % 4 == 3:
            r = -r
        a %= m
    return r if m == 1 else 0


def quad_chi(D):
    q = abs(D)
    return [kronecker(D, n) if n else 0 for n in range(q)]


def cubic9_chi(power):
    """The characters of order 3 modulo 9: chi(2) = exp(2 pi i / 3)."""
    w = mpmath.exp(2j * mpmath.pi * power / 3)
    chi = [0] * 9
    g = 1
    for k in range(6):
        chi[g] = w ** k
        g = g * 2 % 9
    return chi


def l_at_one(chi):
    """L(1, chi) = -(1/q) sum chi(k) psi(k/q) for a non-trivial chi mod q."""
    q = len(chi)
    return -sum(chi[k] * mpmath.psi(0, mpmath.mpf(k) / q) for k in range(1, q)) / q


def zeta_from_chars(chars, s):
    v = mpmath.zeta(s)
    for chi in chars:
        v *= mpmath.dirichlet(s, chi)
    return v


# Each field: polynomial, its characters (besides the trivial one) and D.
FIELDS = [
    ("y", [], 1),
    ("y^2 + 1", [quad_chi(-4)], -4),
    ("y^2 - 5", [quad_chi(5)], 5),
    ("y^2 + 23", [quad_chi(-23)], -23),
    ("y^2 - 3", [quad_chi(12)], 12),
    ("y^2 + 3", [quad_chi(-3)], -3),
    ("y^3 - 3*y + 1", [cubic9_chi(1), cubic9_chi(2)], 81),
]

# s as wq reads it and as mpmath does: real, rational, complex, left of
# the critical strip, near the pole.
POINTS = [
    ("2", mpmath.mpf(2)),
    ("3.5", mpmath.mpf("3.5")),
    ("1/2", mpmath.mpf(1) / 2),
    ("0.3", mpmath.mpf("0.3")),
    ("-1.5", mpmath.mpf("-1.5")),
    ("5/3", mpmath.mpf(5) / 3),
    ("2 + I", mpmath.mpc(2, 1)),
    ("1/2 + 14*I", mpmath.mpc(0.5, 14)),
    ("-0.7 - 3*I", mpmath.mpc("-0.7", -3)),
]


def parse(text):
    """A real or complex number printed by wq."""
    t = text.replace(" ", "").replace("E", "e").replace("*I", "j")
    if "j" in t:
        return mpmath.mpc(complex(0)) + mpmath.mpmathify(t)
    return mpmath.mpf(t)


def close(a, b, digits):
    return abs(a - b) <= mpmath.mpf(10) ** (-digits) * max(1, abs(b))


class ZetakTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.wq = WQ(EXE)

    @classmethod
    def tearDownClass(cls):
        cls.wq.close()

    def value(self, text):
        out = self.wq(text)
        self.assertNotIn("error", out, text)
        return parse(out)

    def check_field(self, pol, chars, digits, precision):
        self.wq("default(realprecision, %d); z = zetakinit(%s); 0" % (precision, pol))
        for text, s in POINTS:
            got = self.value("zetak(z, %s)" % text)
            want = zeta_from_chars(chars, s)
            self.assertTrue(close(got, want, digits), "%s at %s: %s, not %s" % (pol, text, got, want))

    def test_values_against_l_functions(self):
        for precision, digits in ((28, 26), (57, 54)):
            for pol, chars, _ in FIELDS:
                with self.subTest(pol=pol, precision=precision):
                    self.check_field(pol, chars, digits, precision)

    def test_negative_integers_are_rational(self):
        # zeta_K(1 - 2k) of a totally real field is rational; at the other
        # negative integers of these fields it vanishes exactly
        self.wq("default(realprecision, 38); 0")
        for pol, chars, D in FIELDS:
            self.wq("z = zetakinit(%s); 0" % pol)
            totally_real = D > 0
            for k in range(1, 6):
                got = self.wq("zetak(z, %d)" % -k)
                want = zeta_from_chars(chars, -k)
                if not totally_real or k % 2 == 0:
                    self.assertEqual(got, "0", "%s at %d" % (pol, -k))
                else:
                    self.assertTrue(close(parse(got), want.real, 34), "%s at %d: %s" % (pol, -k, got))

    def test_residue_class_number_formula(self):
        # (s - 1) zeta_K(s) -> 2^r1 (2 pi)^r2 h R / (w sqrt|D|), which for a
        # quadratic field is L(1, chi_D)
        self.wq("default(realprecision, 38); 0")
        for pol, chars, D in FIELDS:
            if len(chars) != 1:
                continue
            self.wq("z = zetakinit(%s); 0" % pol)
            near = self.value("e = 10^-15; zetak(z, 1 + e) * e")
            want = l_at_one(chars[0])
            self.assertTrue(abs(near - want) < 1e-13, "%s: %s, not %s" % (pol, near, want))
            r2 = 1 if D < 0 else 0
            formula = self.value("b = bnfinit(%s); 2^b.r1 * (2*Pi)^b.r2 * b.no * b.reg / (b.tu[1] * sqrt(abs(b.disc)))" % pol)
            self.assertTrue(close(formula, want, 34), pol)
            comp2 = self.value("z[2]")
            self.assertTrue(close(comp2 * (2 * mpmath.pi) ** r2 / mpmath.sqrt(abs(D)), want, 34), pol)

    def test_functional_equation_non_abelian(self):
        rng = random.Random(SEED)
        self.wq("default(realprecision, 38); 0")
        for pol in ("y^3 - y - 1", "y^4 - y - 1", "y^3 - y^2 - 2*y - 8"):
            self.wq("z = zetakinit(%s); 0" % pol)
            for _ in range(3):
                re, im = rng.randint(-30, 30), rng.randint(-50, 50)
                if im == 0 and re in (0, 10):  # Lambda has its poles at 0 and 1
                    im = 1
                s = "%s + %s*I" % (re / 10, im / 10)
                a = self.value("zetak(z, %s, 1)" % s)
                b = self.value("zetak(z, 1 - (%s), 1)" % s)
                self.assertTrue(close(a, b, 33), "%s at %s (seed %d)" % (pol, s, SEED))

    def test_coefficients_against_characters(self):
        for pol, chars, _ in FIELDS:
            got = self.wq("dirzetak(nfinit(%s), 200)" % pol)
            want = []
            for m in range(1, 201):
                total = 0
                # a(m) = sum over m = d_0 d_1 ... of prod chi_j(d_j)
                def walk(rest, j, acc):
                    nonlocal total
                    if j == len(chars):
                        total += acc
                        return
                    q = len(chars[j])
                    for d in range(1, rest + 1):
                        if rest % d == 0:
                            walk(rest // d, j + 1, acc * chars[j][d % q])
                walk(m, 0, 1)
                want.append(int(mpmath.nint(mpmath.re(total))))
            self.assertEqual(got, "[" + ", ".join(map(str, want)) + "]", pol)

    def test_coefficients_against_prime_ideal_count(self):
        # 2 divides the index of the last field: its primes above 2 come
        # from the decomposition, not from the polynomial modulo 2
        N = 150
        for pol in ("y^3 - y - 1", "y^3 - y^2 - 2*y - 8", "y^4 + 1", "y^6 + y + 1"):
            self.wq("nf = nfinit(%s); 0" % pol)
            degrees = {}
            for p in range(2, N + 1):
                if all(p % q for q in range(2, p)):
                    out = self.wq("vector(#idealprimedec(nf, %d), i, idealprimedec(nf, %d)[i].f)" % (p, p))
                    degrees[p] = [int(x) for x in out.strip("[]").split(",")]
            count = [0] * (N + 1)
            count[1] = 1
            for p, fs in degrees.items():
                for f in fs:
                    q = p ** f
                    new = count[:]
                    pw = q
                    while pw <= N:
                        for m in range(1, N // pw + 1):
                            new[m * pw] += count[m]
                        pw *= q
                    count = new
            got = self.wq("dirzetak(nf, %d)" % N)
            self.assertEqual(got, "[" + ", ".join(map(str, count[1:])) + "]", pol)


if __name__ == "__main__":
    unittest.main()
