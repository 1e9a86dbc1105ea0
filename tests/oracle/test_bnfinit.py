"""The class group and units of quadratic fields from bnfinit against
independent counts in Python: the reduced forms of negative discriminant
with their composition (class number and group structure), the cycles of
reduced indefinite forms and the continued fraction of the quadratic
irrationality (class number, fundamental unit and regulator, with mpmath)."""
import math
import os
import random
import sys
import unittest

import mpmath

sys.path.insert(0, os.path.dirname(__file__))
from wqdriver import WQ  # noqa: E402

EXE = sys.argv.pop(1) if len(sys.argv) > 1 else "build/wq"
SEED = int(os.environ.get("VESK_FUZZ_SEED", random.randrange(1 << 30)))


def squarefree(n):
    n = abs(n)
    p = 2
    while p * p <= n:
        if n % (p * p) == 0:
            return False
        p += 1
    return True


def field_disc(d):
    """The discriminant of Q(sqrt d), d squarefree."""
    return d if d % 4 == 1 else 4 * d


# ---------------------------------------------------------------------------
# Negative discriminants: reduced forms (a, b, c), |b| <= a <= c, b >= 0
# when |b| = a or a = c, and their composition.

def reduced_forms(D):
    forms = []
    a = 1
    while 3 * a * a <= -D:
        for b in range(-a + 1, a + 1):
            if (b * b - D) % (4 * a):
                continue
            c = (b * b - D) // (4 * a)
            if c < a or (c == a and b < 0):
                continue
            if math.gcd(math.gcd(a, b), c) == 1:
                forms.append((a, b, c))
        a += 1
    return forms


def reduce_form(f):
    a, b, c = f
    while True:
        if c < a:
            a, b, c = c, -b, a
            continue
        # b into (-a, a]
        k = (a - b) // (2 * a)
        if k:
            b, c = b + 2 * k * a, a * k * k + b * k + c
            continue
        if b == -a:
            b = a
        if a == c and b < 0:
            b = -b
        return (a, b, c)


def egcd(x, y):
    """(d, u, v) with u x + v y = d = gcd(x, y) >= 0."""
    u0, v0, u1, v1 = 1, 0, 0, 1
    while y:
        q = x // y
        x, y = y, x - q * y
        u0, u1 = u1, u0 - q * u1
        v0, v1 = v1, v0 - q * v1
    return (x, u0, v0) if x >= 0 else (-x, -u0, -v0)


def compose(f, g, D):
    """Gauss composition of two primitive forms of discriminant D < 0."""
    (a1, b1, c1), (a2, b2, c2) = f, g
    if a1 > a2:
        (a1, b1, c1), (a2, b2, c2) = (a2, b2, c2), (a1, b1, c1)
    s = (b1 + b2) // 2
    n = b2 - s
    if a2 % a1 == 0:
        y1, d = 0, a1
    else:
        d, u, v = egcd(a2, a1)
        y1 = u
    if s % d == 0:
        y2, x2, d1 = -1, 0, d
    else:
        d1, u, v = egcd(s, d)
        x2, y2 = u, -v
    v1, v2 = a1 // d1, a2 // d1
    r = (y1 * y2 * n - x2 * c2) % v1
    b3 = b2 + 2 * v2 * r
    a3 = v1 * v2
    c3 = (b3 * b3 - D) // (4 * a3)
    return reduce_form((a3, b3, c3))


def group_structure(forms, D):
    """Invariant factors (largest first) from the numbers of elements of
    each order dividing each prime power."""
    h = len(forms)
    unit = reduce_form((1, D % 2, (D % 2 - D) // 4))

    def power(f, n):
        r, x = unit, f
        while n:
            if n & 1:
                r = compose(r, x, D)
            x = compose(x, x, D)
            n >>= 1
        return r

    primes = [p for p in range(2, h + 1) if h % p == 0 and all(p % q for q in range(2, p))]
    factors = {}
    for p in primes:
        e = 0
        while h % p ** (e + 1) == 0:
            e += 1
        # |G[p^k]| for k = 1..e gives the p-part
        counts = [1] + [sum(1 for f in forms if power(f, p ** k) == unit) for k in range(1, e + 1)]
        # the number of cyclic factors of order >= p^k is log_p(counts[k] / counts[k-1])
        ge = [round(math.log(counts[k] // counts[k - 1], p)) for k in range(1, e + 1)]
        parts = []
        for k in range(1, e + 1):
            exact = ge[k - 1] - (ge[k] if k < e else 0)
            parts += [p ** k] * exact
        factors[p] = sorted(parts, reverse=True)
    n = max((len(v) for v in factors.values()), default=0)
    cyc = []
    for i in range(n):
        m = 1
        for v in factors.values():
            if i < len(v):
                m *= v[i]
        cyc.append(m)
    return cyc


# ---------------------------------------------------------------------------
# Positive discriminants: the fundamental unit by the continued fraction of
# (b + sqrt D) / 2 and the narrow class number by cycles of reduced forms.

def fundamental_unit(D):
    """(t, u) with (t + u sqrt D) / 2 the fundamental unit, and its norm."""
    # continued fraction of w = (s + sqrt D) / 2, s = D mod 2, by (P + sqrt D) / Q
    s = D % 2
    r = math.isqrt(D)
    P, Q = s, 2
    # convergents p/q of w; the unit is p - q w' ... use t^2 - D u^2 = +-4 directly
    p0, p1 = 1, 0
    q0, q1 = 0, 1
    for _ in range(100000):
        a = (P + r) // Q
        p0, p1 = a * p0 + p1, p0
        q0, q1 = a * q0 + q1, q0
        P = a * Q - P
        Q = (D - P * P) // Q
        # x = p0, y = q0 approximate w: the element p0 - q0 w' generates
        t = 2 * p0 - q0 * s
        u = q0
        n = t * t - D * u * u
        if n in (4, -4):
            return t, u, n // 4
    raise RuntimeError("no unit")


def narrow_class_number(D):
    """The number of cycles of reduced primitive forms (a, b, c) of
    discriminant D > 0: 0 < b < sqrt D, sqrt D - b < 2|a| < sqrt D + b."""
    sq = mpmath.sqrt(D)
    forms = set()
    for b in range(1, math.isqrt(D) + 1):
        if (D - b) % 2 or b * b >= D:
            continue
        m = (D - b * b) // 4
        for a in range(1, m + 1):
            if m % a:
                continue
            for sa in (a, -a):
                sc = -m // sa
                if math.gcd(math.gcd(sa, b), sc) == 1 and sq - b < 2 * a < sq + b:
                    forms.add((sa, b, sc))

    def rho(f):
        a, b, c = f
        cc = abs(c)
        # b2 = -b mod 2|c| in (sqrt D - 2|c|, sqrt D)
        k = math.floor((sq + b) / (2 * cc))
        b2 = -b + 2 * cc * k
        if not (sq - 2 * cc < b2 < sq):
            raise RuntimeError("rho")
        return (c, b2, (b2 * b2 - D) // (4 * c))

    seen = set()
    cycles = 0
    for f in sorted(forms):
        if f in seen:
            continue
        cycles += 1
        g = f
        while g not in seen:
            seen.add(g)
            g = rho(g)
            if g not in forms:
                raise RuntimeError("cycle left the reduced forms")
    return cycles


class QuadraticFields(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.wq = WQ(EXE)

    @classmethod
    def tearDownClass(cls):
        cls.wq.close()

    def bnf(self, d, what, flag=0):
        return self.wq("setrand(%d); b=bnfinit(x^2%+d,%d); %s"
                       % (self.rng.randrange(1, 1 << 20), -d, flag, what))

    def setUp(self):
        self.rng = random.Random(SEED)

    def test_named_imaginary(self):
        for d, h, cyc in [(-23, 3, [3]), (-47, 5, [5]), (-21, 4, [2, 2]), (-105, 8, [2, 2, 2])]:
            self.assertEqual(self.bnf(d, "[b.no, b.cyc]"), "[%d, %s]" % (h, str(cyc).replace(" ", "")
                                                                         .replace(",", ", ")))

    def test_imaginary_sweep(self):
        ds = [d for d in range(1, 2000) if squarefree(d)]
        ds += self.rng.sample([d for d in range(2000, 30000) if squarefree(d)], 100)
        for d in ds:
            D = field_disc(-d)
            forms = reduced_forms(D)
            cyc = group_structure(forms, D)
            got = self.bnf(-d, "[b.no, b.cyc, b.tu[1], b.fu]")
            w = 4 if D == -4 else 6 if D == -3 else 2
            want = "[%d, [%s], %d, []]" % (len(forms), ", ".join(map(str, cyc)), w)
            self.assertEqual(got, want, "d = -%d (seed %d)" % (d, SEED))

    def test_real_sweep(self):
        mpmath.mp.dps = 30
        ds = [d for d in range(2, 1000) if squarefree(d)]
        ds += self.rng.sample([d for d in range(1000, 30000) if squarefree(d)], 60)
        for d in ds:
            D = field_disc(d)
            t, u, nu = fundamental_unit(D)
            hplus = narrow_class_number(D)
            h = hplus if nu == -1 else hplus // 2
            # flag 1 insists on the units, raising the precision for the large ones
            got = self.bnf(d, "[b.no, b.reg, b.tu[1]]", 1)
            body = got.strip("[]").split(", ")
            self.assertEqual(int(body[0]), h, "d = %d (seed %d)" % (d, SEED))
            R = mpmath.log((t + u * mpmath.sqrt(D)) / 2)
            self.assertLess(abs(mpmath.mpf(body[1]) - R), mpmath.mpf(10) ** -25, "d = %d" % d)
            # the unit is +-eps or +-1/eps: a + b sqrt d with |a| = t/2 or t
            # and |b| = u/2 or u, as D = d or 4d
            unit = self.wq("lift(b.fu[1])")
            a, b = coefficients(unit)
            if D == d:
                self.assertEqual((abs(2 * a), abs(2 * b)), (t, u), "d = %d: %s" % (d, unit))
            else:
                self.assertEqual((abs(2 * a), abs(b)), (t, u), "d = %d: %s" % (d, unit))
            self.assertEqual(body[2], "2")


def coefficients(text):
    """a + b x from the text of a polynomial of degree at most 1."""
    from fractions import Fraction
    t = text.replace(" ", "").replace("-", "+-")
    a = b = Fraction(0)
    for term in t.split("+"):
        if not term:
            continue
        if "x" in term:
            c = term.replace("*x", "").replace("x", "")
            b = Fraction(c) if c not in ("", "-") else Fraction(-1 if c == "-" else 1)
        else:
            a = Fraction(term)
    return a, b


if __name__ == "__main__":
    print("seed", SEED)
    unittest.main()
