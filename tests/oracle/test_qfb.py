"""Binary quadratic forms and quadratic orders against Python: Gauss
reduction and composition of definite forms written here, representations
of primes found by search, reduced indefinite forms checked against the
definition, the distance around the principal cycle against the regulator
from the smallest solution of Pell's equation (mpmath); class numbers
against counts of reduced primitive forms (and of cycles of them for D >
0), h R against the series of erfc and E1 in mpmath, Hurwitz class numbers
against sums of class numbers, units against Pell's equation."""
import math
import os
import random
import re
import sys
import unittest

import mpmath

sys.path.insert(0, os.path.dirname(__file__))
from wqdriver import WQ  # noqa: E402

sys.set_int_max_str_digits(0)
EXE = sys.argv.pop(1) if len(sys.argv) > 1 else "build/wq"


def is_prime(n):
    if n < 2:
        return False
    for q in range(2, math.isqrt(n) + 1):
        if n % q == 0:
            return False
    return True


def normalize(a, b, c):
    """b into ]-a, a] by x -> x - q y (a > 0)."""
    q, r = divmod(b, 2 * a)
    if r > a:
        q, r = q + 1, r - 2 * a
    return a, r, c - q * (b + r) // 2


def reduce_definite(a, b, c):
    if abs(b) > a or (abs(b) == a and b < 0):
        a, b, c = normalize(a, b, c)
    while a > c:
        a, b, c = normalize(c, -b, a)
    if a == c and b < 0:
        b = -b
    return a, b, c


def compose(f, g):
    """Dirichlet composition of two primitive forms of one discriminant."""
    (a1, b1, c1), (a2, b2, c2) = f, g
    D = b1 * b1 - 4 * a1 * c1
    s = (b1 + b2) // 2
    e = math.gcd(math.gcd(a1, a2), s)
    a3 = a1 * a2 // (e * e)
    # B = b1 mod 2a1/e, B = b2 mod 2a2/e, B^2 = D mod 4 a3: solve by steps
    m = 2 * a3
    for B in range(b1 % m, b1 % m + m * 2 * a1 // e, 2 * a1 // e):
        if (B - b2) % (2 * a2 // e) == 0 and (B * B - D) % (4 * a3) == 0:
            return reduce_definite(a3, B, (B * B - D) // (4 * a3))
    raise AssertionError("no composition")


def parse_forms(text):
    """The (a, b, c) of each Qfb(...) in the text (a distance is dropped)."""
    out = []
    for m in re.finditer(r"Qfb\(([^)]*)\)", text):
        parts = [p.strip() for p in m.group(1).split(",")]
        out.append(tuple(int(p) for p in parts[:3]))
    return out


class Forms(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.wq = WQ(EXE)

    @classmethod
    def tearDownClass(cls):
        cls.wq.close()

    def test_reduction_of_definite_forms(self):
        rnd = random.Random(31)
        forms = []
        for bits in [4, 16, 31, 32, 33, 64, 100, 300]:
            for _ in range(15):
                a = rnd.getrandbits(bits) + 1
                b = rnd.getrandbits(bits + rnd.randrange(0, 20)) * rnd.choice([1, -1])
                c = b * b // (4 * a) + rnd.getrandbits(bits) + 1
                forms.append((a, b, c))
        for i in range(0, len(forms), 30):
            chunk = forms[i:i + 30]
            got = parse_forms(self.wq("[" + ",".join("qfbred(Qfb(%d,%d,%d))" % f
                                                      for f in chunk) + "]"))
            self.assertEqual(got, [reduce_definite(*f) for f in chunk])

    def test_composition_of_definite_forms(self):
        rnd = random.Random(32)
        for D in [-23, -47, -104, -4004, -99991 * 4, -(10 ** 9 + 7) * 4 + 1 - 4]:
            if D % 4 not in (0, 1):
                continue
            primes = [p for p in range(3, 4000) if is_prime(p) and pow(D % p, (p - 1) // 2, p) == 1]
            fs = []
            for p in primes[:8]:
                b = next(b for b in range(p) if (b * b - D) % (4 * p) == 0)
                fs.append(reduce_definite(p, b, (b * b - D) // (4 * p)))
            pairs = [(rnd.choice(fs), rnd.choice(fs)) for _ in range(10)]
            text = "[" + ",".join("Qfb(%d,%d,%d)*Qfb(%d,%d,%d)" % (f + g) for f, g in pairs) + "]"
            got = parse_forms(self.wq(text))
            self.assertEqual(got, [compose(f, g) for f, g in pairs], D)

    def test_solve_definite(self):
        rnd = random.Random(33)
        cases = []
        for _ in range(150):
            a = rnd.randrange(1, 30)
            b = rnd.randrange(-30, 31)
            c = b * b // (4 * a) + rnd.randrange(1, 30)
            if math.gcd(math.gcd(a, b), c) != 1:
                continue
            p = rnd.choice([q for q in range(2, 700) if is_prime(q)])
            cases.append((a, b, c, p))
        cases += [(1, 0, 1, 5), (1, 0, 1, 3), (1, 1, 6, 2), (2, 1, 3, 2), (1, 0, 5, 29), (3, 2, 3, 2)]
        for i in range(0, len(cases), 40):
            chunk = cases[i:i + 40]
            got = self.wq("[" + ",".join("qfbsolve(Qfb(%d,%d,%d),%d)" % t for t in chunk) + "]")
            got = re.findall(r"\[-?\d+, -?\d+\]|(?<![\d\[-])0(?=[,\]])", got[1:-1] + "]")
            self.assertEqual(len(got), len(chunk))
            for (a, b, c, p), g in zip(chunk, got):
                exists = any(a * x * x + b * x * y + c * y * y == p
                             for x in range(-60, 61) for y in range(-60, 61))
                if g == "0":
                    self.assertFalse(exists, (a, b, c, p))
                else:
                    x, y = (int(t) for t in g[1:-1].split(","))
                    self.assertEqual(a * x * x + b * x * y + c * y * y, p, (a, b, c, p))

    def test_reduced_indefinite_forms(self):
        rnd = random.Random(34)
        cases = []
        for _ in range(80):
            a = rnd.randrange(1, 10 ** rnd.randrange(1, 12)) * rnd.choice([1, -1])
            b = rnd.randrange(-10 ** 8, 10 ** 8)
            c = rnd.randrange(1, 10 ** rnd.randrange(1, 12)) * rnd.choice([1, -1])
            D = b * b - 4 * a * c
            if D <= 0 or math.isqrt(D) ** 2 == D:
                continue
            cases.append((a, b, c))
        got = parse_forms(self.wq("[" + ",".join("qfbred(Qfb(%d,%d,%d),2)" % f for f in cases) + "]"))
        self.assertEqual(len(got), len(cases))
        for (a, b, c), (A, B, C) in zip(cases, got):
            D = b * b - 4 * a * c
            s = math.isqrt(D)
            self.assertEqual(B * B - 4 * A * C, D)
            self.assertTrue(0 < B <= s and abs(s - 2 * abs(A)) < B, (a, b, c, A, B, C))

    def test_solve_indefinite(self):
        rnd = random.Random(35)
        cases = []
        while len(cases) < 60:
            a, b, c = rnd.randrange(-40, 41), rnd.randrange(-40, 41), rnd.randrange(-40, 41)
            D = b * b - 4 * a * c
            if a == 0 or c == 0 or D <= 0 or math.isqrt(D) ** 2 == D or math.gcd(math.gcd(a, b), c) != 1:
                continue
            cases.append((a, b, c, rnd.choice([q for q in range(2, 300) if is_prime(q)])))
        got = self.wq("[" + ",".join("qfbsolve(Qfb(%d,%d,%d),%d)" % t for t in cases) + "]")
        got = re.findall(r"\[-?\d+, -?\d+\]|(?<![\d\[-])0(?=[,\]])", got[1:-1] + "]")
        self.assertEqual(len(got), len(cases))
        solved = 0
        for (a, b, c, p), g in zip(cases, got):
            if g != "0":
                x, y = (int(t) for t in g[1:-1].split(","))
                self.assertEqual(a * x * x + b * x * y + c * y * y, p, (a, b, c, p))
                solved += 1
            else:
                # no small solution either
                self.assertFalse(any(a * x * x + b * x * y + c * y * y == p
                                     for x in range(-30, 31) for y in range(-30, 31)), (a, b, c, p))
        self.assertGreater(solved, 5)

    def test_principal_cycle_distance(self):
        mpmath.mp.prec = 120
        for D in [5, 8, 12, 13, 21, 28, 44, 57, 60, 61, 73, 76, 97, 109, 349, 1001, 4 * 94, 4 * 151,
                  4 * 991, 10 ** 6 + 1, 4 * 7 * 10 ** 5 + 1]:
            t, u, n = pell(D)
            R = mpmath.log((t + u * mpmath.sqrt(D)) / 2)
            want = R if n == 1 else 2 * R
            text = ("f=qfbred(Qfb(1,%d,%d,0.)); g=qfbred(f,1); "
                    "while(component(g,1)!=component(f,1)||component(g,2)!=component(f,2)||"
                    "component(g,3)!=component(f,3), g=qfbred(g,1)); component(g,4)"
                    % principal(D))
            got = mpmath.mpf(self.wq(text).replace(" E", "e"))
            self.assertLess(abs(got - want), mpmath.mpf(10) ** -15, D)


def principal(D):
    b = math.isqrt(D)
    if b % 2 != D % 2:
        b -= 1
    return b, (b * b - D) // 4


def pell(D):
    """The smallest t, u > 0 with t^2 - D u^2 = +-4, and the sign.  For
    D > 16 t/u (or t/u halved) is a convergent of sqrt(D) (Legendre), so
    the convergents are walked; smaller D are searched."""
    if D <= 16:
        u = 1
        while True:
            for n in (-1, 1):
                t2 = D * u * u + 4 * n
                t = math.isqrt(t2)
                if t * t == t2:
                    return t, u, n
            u += 1
    a0 = math.isqrt(D)
    m, d, a = 0, 1, a0
    p0, p1, q0, q1 = 1, a0, 0, 1
    while True:
        v = p1 * p1 - D * q1 * q1
        if v in (4, -4):
            return p1, q1, v // 4
        if v in (1, -1):
            return 2 * p1, 2 * q1, v
        m = d * a - m
        d = (D - m * m) // d
        a = (a0 + m) // d
        p0, p1 = p1, a * p1 + p0
        q0, q1 = q1, a * q1 + q0


def reduced_forms_neg(N):
    """h(D) for every discriminant -N <= D < 0, counting the primitive
    reduced forms (a, b, c): |b| <= a <= c, b >= 0 when |b| = a or a = c."""
    h = {}
    a = 1
    while 3 * a * a <= N:
        for b in range(-a + 1, a + 1):
            # c >= a and b^2 - 4ac >= -N
            c = a
            while 4 * a * c - b * b <= N:
                if not (b < 0 and a == c) and math.gcd(math.gcd(a, b), c) == 1:
                    D = b * b - 4 * a * c
                    h[D] = h.get(D, 0) + 1
                c += 1
        a += 1
    return h


def is_disc(D):
    return D % 4 in (0, 1) and not (D > 0 and math.isqrt(D) ** 2 == D)


def narrow_cycles(D):
    """The number of cycles of primitive reduced forms of discriminant D > 0
    under the rho step, and the forms themselves."""
    s = math.isqrt(D)
    forms = set()
    for b in range(1, s + 1):
        if (b * b - D) % 4:
            continue
        ac = (b * b - D) // 4  # negative
        for a in range(1, -ac + 1):
            if ac % a:
                continue
            c = ac // a
            for A, C in ((a, c), (-a, -c)):
                if abs(s - 2 * abs(A)) < b and math.gcd(math.gcd(A, b), C) == 1:
                    forms.add((A, b, C))
    seen, cycles = set(), 0
    for f in forms:
        if f in seen:
            continue
        cycles += 1
        g = f
        while g not in seen:
            seen.add(g)
            g = rho(g, D, s)
    return cycles


def rho(f, D, s):
    a, b, c = f
    t = s if s >= abs(c) else abs(c)
    # b1 = -b mod 2c, in the window (t - 2|c|, t]
    m = 2 * abs(c)
    b1 = t - ((t + b) % m)
    return c, b1, (b1 * b1 - D) // (4 * c)


def kron(a, n):
    """The Kronecker symbol (a / n) for n > 0."""
    if n == 1:
        return 1
    s = 1
    while n % 2 == 0:
        n //= 2
        if a % 2 == 0:
            return 0
        if a % 8 in (3, 5):
            s = -s
    if n == 1:
        return s
    return s * int(mpmath.mpf(0) + jacobi_odd(a, n))


def jacobi_odd(a, n):
    a %= n
    s = 1
    while a:
        while a % 2 == 0:
            a //= 2
            if n % 8 in (3, 5):
                s = -s
        a, n = n, a
        if a % 4 == 3 and n % 4 == 3:
            s = -s
        a %= n
    return s if n == 1 else 0


def hR_series(D):
    """h R for a fundamental D > 0 from the series of erfc and E1."""
    mpmath.mp.prec = 100
    Dm = mpmath.mpf(D)
    N = math.isqrt(30 * D) + 10  # the terms past N are below e^-90
    S = mpmath.mpf(0)
    for n in range(1, N + 1):
        chi = kron(D, n)
        if chi:
            u = mpmath.pi * n * n / Dm
            S += chi * (mpmath.sqrt(Dm) * mpmath.erfc(mpmath.sqrt(u)) / n + mpmath.e1(u))
    return S / 2


def fundamental(D):
    if D % 4 == 1:
        return all(D % (p * p) for p in range(3, math.isqrt(abs(D)) + 1, 2))
    if D % 4 == 0:
        d = D // 4
        return d % 4 in (2, 3) and all(d % (p * p) for p in range(2, math.isqrt(abs(d)) + 1))
    return False


class ClassNumbers(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.wq = WQ(EXE)
        cls.neg = reduced_forms_neg(6000)

    @classmethod
    def tearDownClass(cls):
        cls.wq.close()

    def classnos(self, Ds, flag=0):
        out = []
        for i in range(0, len(Ds), 200):
            chunk = Ds[i:i + 200]
            text = self.wq("[" + ",".join("qfbclassno(%d,%d)" % (D, flag) for D in chunk) + "]")
            out += [int(t) for t in text[1:-1].split(",")]
        return out

    def test_negative_discriminants(self):
        Ds = [D for D in range(-3, -6001, -1) if is_disc(D)]
        self.assertEqual(self.classnos(Ds), [self.neg[D] for D in Ds])
        self.assertEqual(self.classnos(Ds[:400], 1), [self.neg[D] for D in Ds[:400]])

    def test_negative_discriminants_further(self):
        rnd = random.Random(41)
        Ds = sorted(set(-rnd.randrange(6000, 200000) for _ in range(300)))
        Ds = [D for D in Ds if is_disc(D)][:120]
        big = reduced_forms_neg(-Ds[0])
        self.assertEqual(self.classnos(Ds), [big[D] for D in Ds])

    def test_search_agrees_with_the_series_further(self):
        # the forms' search alone answers flag 0; the series of flag 1 is
        # independent of it
        rnd = random.Random(43)
        Ds = sorted(set(-rnd.randrange(10**6, 10**9) for _ in range(120)))
        Ds = [D for D in Ds if D % 4 in (0, 1) and math.isqrt(-D) ** 2 != -D][:40]
        self.assertEqual(self.classnos(Ds), self.classnos(Ds, 1))

    def test_positive_discriminants(self):
        rnd = random.Random(42)
        Ds = [D for D in range(5, 700) if is_disc(D)]
        Ds += sorted(D for D in set(rnd.randrange(700, 100000) for _ in range(80)) if is_disc(D))
        want = []
        for D in Ds:
            t, u, n = pell(D)
            c = narrow_cycles(D)
            want.append(c if n == -1 else c // 2)
        self.assertEqual(self.classnos(Ds), want)

    def test_class_number_times_regulator(self):
        for D in [5, 229, 401, 1001 * 4 + 1, 7 * 4 * 5 * 4, 10009, 99989 * 4]:
            if not fundamental(D):
                continue
            got = self.wq("qfbclassno(%d)*quadregulator(%d)" % (D, D))
            want = hR_series(D)
            self.assertLess(abs(mpmath.mpf(got.replace(" E", "e")) - want), 1e-25 * max(1, want), D)

    def test_hurwitz(self):
        ns = list(range(0, 2001)) + list(range(9900, 10001))
        got = []
        for i in range(0, len(ns), 300):
            chunk = ns[i:i + 300]
            text = self.wq("[" + ",".join("qfbhclassno(%d)" % n for n in chunk) + "]")
            got += [t.strip() for t in text[1:-1].split(",")]
        h = reduced_forms_neg(10000)
        for n, g in zip(ns, got):
            if n == 0:
                want = mpmath.mpf(-1) / 12
            else:
                want = mpmath.mpf(0)
                f = 1
                while f * f <= n:
                    if n % (f * f) == 0 and (-n // (f * f)) % 4 in (0, 1):
                        D = -n // (f * f)
                        w = 6 if D == -3 else 4 if D == -4 else 2
                        want += mpmath.mpf(h[D]) * 2 / w
                    f += 1
            num, _, den = g.partition("/")
            self.assertEqual(mpmath.mpf(int(num)) / int(den or 1), want, n)
        self.assertEqual(self.wq("[qfbhclassno(-3), qfbhclassno(-4), qfbhclassno(-1)]"), "[0, 0, 0]")

    def test_units_and_regulators(self):
        mpmath.mp.prec = 100
        Ds = [D for D in range(5, 400) if is_disc(D)] + [10 ** 6 + 1, 4 * 991, 4 * 7 * 10 ** 5 + 1]
        for i in range(0, len(Ds), 100):
            chunk = Ds[i:i + 100]
            units = self.wq("[" + ",".join("quadunit(%d)" % D for D in chunk) + "]")
            regs = self.wq("[" + ",".join("quadregulator(%d)" % D for D in chunk) + "]")
            units = units[1:-1].split(", ")
            regs = regs[1:-1].split(", ")
            for D, unit, reg in zip(chunk, units, regs):
                t, u, n = pell(D)
                r = D % 4
                m = re.fullmatch(r"(-?\d+)? ?\+? ?(\d+)?\*?w", unit.replace(" ", ""))
                x = int(m.group(1) or 0) if m else None
                y = int(m.group(2) or 1) if m else None
                self.assertEqual((2 * x + y * r, y), (t, u), (D, unit))
                R = mpmath.log((t + u * mpmath.sqrt(D)) / 2)
                self.assertLess(abs(mpmath.mpf(reg.replace(" E", "e")) - R), 1e-25 * max(1, R), D)


if __name__ == "__main__":
    unittest.main()
