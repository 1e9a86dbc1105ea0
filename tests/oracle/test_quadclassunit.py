"""quadclassunit against class groups computed here with Python's integers:
imaginary orders by enumerating reduced forms and composing them (class
number, elementary divisors, and the returned generators: their orders and
the size of the group they generate), real orders by the cycles of reduced
indefinite forms and the fundamental unit from the continued fraction of
the square root (class number, regulator).  Larger imaginary
discriminants are compared with qfbclassno.  The generator is pinned with
setrand, and the invariants are checked under other seeds too."""
import math
import os
import random
import sys
import unittest

import mpmath

sys.path.insert(0, os.path.dirname(__file__))
from wqdriver import WQ  # noqa: E402

EXE = sys.argv.pop(1) if len(sys.argv) > 1 else "build/wq"


def is_disc(D):
    r = math.isqrt(abs(D))
    return D % 4 in (0, 1) and not (D > 0 and r * r == D) and D != 0


# ---------------------------------------------------------------------------
# Forms (a, b, c) of discriminant D = b^2 - 4ac.

def reduce_imag(f):
    a, b, c = f
    while True:
        if a > c or (a == c and b < 0):
            a, b, c = c, -b, a
        elif b > a or b <= -a:
            # b' = b mod 2a in (-a, a]
            k = (a - b) // (2 * a)
            b2 = b + 2 * a * k
            c = (b2 * b2 - (b * b - 4 * a * c)) // (4 * a)
            b = b2
        else:
            if a == c and b < 0:
                b = -b
            return (a, b, c)


def equivalent_coprime(f, m):
    """A form equivalent to f whose first coefficient is prime to m."""
    a, b, c = f
    for x in range(0, 50):
        for y in range(0, 50):
            if math.gcd(x, y) != 1:
                continue
            v = a * x * x + b * x * y + c * y * y
            if v and math.gcd(v, m) == 1:
                # (z, w) with x w - y z = 1
                g, z0, w0 = ext_gcd(x, y)  # x w0 + y z0 = 1 -> w = w0, z = -z0
                w, z = w0, -z0
                assert x * w - y * z == 1
                b2 = 2 * a * x * z + b * (x * w + y * z) + 2 * c * y * w
                c2 = a * z * z + b * z * w + c * w * w
                return (v, b2, c2)
    raise AssertionError("no coprime value")


def ext_gcd(x, y):
    """(g, s, t) with x t + y s = g: t multiplies x."""
    old_r, r = x, y
    old_s, s = 1, 0
    old_t, t = 0, 1
    while r:
        q = old_r // r
        old_r, r = r, old_r - q * r
        old_s, s = s, old_s - q * s
        old_t, t = t, old_t - q * t
    # old_s x + old_t y = g
    return old_r, old_t, old_s


def compose(f, g, D):
    """Dirichlet composition of primitive forms of discriminant D."""
    a1, b1, _ = f
    if math.gcd(a1, g[0]) != 1:
        g = equivalent_coprime(g, a1)
    a2, b2, _ = g
    # B = b1 (mod 2 a1), B = b2 (mod 2 a2)
    k = ((b2 - b1) // 2) * pow(a1, -1, a2) % a2
    B = b1 + 2 * a1 * k
    A = a1 * a2
    C = (B * B - D) // (4 * A)
    assert B * B - 4 * A * C == D
    return (A, B, C)


def imag_classes(D):
    """The reduced primitive forms of discriminant D < 0."""
    out = []
    a = 1
    while 3 * a * a <= -D:
        for b in range(-a + 1, a + 1):
            if (b * b - D) % (4 * a):
                continue
            c = (b * b - D) // (4 * a)
            if c < a or (c == a and b < 0):
                continue
            if math.gcd(math.gcd(a, b), c) == 1:
                out.append((a, b, c))
        a += 1
    return out


def power(f, n, D, unit, red):
    r, x = unit, f
    while n:
        if n & 1:
            r = red(compose(r, x, D))
        x = red(compose(x, x, D))
        n >>= 1
    return r


def factor_small(n):
    out, p = {}, 2
    while p * p <= n:
        while n % p == 0:
            out[p] = out.get(p, 0) + 1
            n //= p
        p += 1
    if n > 1:
        out[n] = out.get(n, 0) + 1
    return out


def element_order(f, h, D, unit, red):
    o = h
    for p in factor_small(h):
        while o % p == 0 and power(f, o // p, D, unit, red) == unit:
            o //= p
    return o


def structure_from_orders(orders):
    """Elementary divisors, largest first, of an abelian group given the
    orders of all its elements."""
    h = len(orders)
    per_prime = {}
    for p, e in factor_small(h).items():
        counts = [sum(1 for o in orders if (p ** j) % o == 0) for j in range(e + 1)]
        logs = [round(math.log(cn, p)) for cn in counts]
        # number of cyclic factors of order >= p^j
        ge = [logs[j] - logs[j - 1] for j in range(1, e + 1)]
        exps = []
        for j in range(e, 0, -1):
            n_exact = ge[j - 1] - (ge[j] if j < e else 0)
            exps += [j] * n_exact
        per_prime[p] = exps
    n = max((len(v) for v in per_prime.values()), default=0)
    cyc = []
    for i in range(n):
        d = 1
        for p, exps in per_prime.items():
            if i < len(exps):
                d *= p ** exps[i]
        cyc.append(d)
    return cyc


# ---------------------------------------------------------------------------
# Real orders.

def real_reduced_forms(D):
    s = math.isqrt(D)
    out = []
    for b in range(1, s + 1):
        if (b - D) % 2:
            continue
        n = (D - b * b) // 4
        if n <= 0:
            continue
        for a in range(1, n + 1):
            if n % a:
                continue
            c = -(n // a)
            for aa, cc in ((a, c), (-a, -c)):
                # sqrt(D) - b < 2|a| < sqrt(D) + b
                if (2 * abs(aa) + b) ** 2 > D and (2 * abs(aa) - b < 0 or (2 * abs(aa) - b) ** 2 < D) \
                        and math.gcd(math.gcd(abs(aa), b), abs(cc)) == 1:
                    out.append((aa, b, cc))
    return out


def rho_real(f, D):
    a, b, c = f
    s = math.isqrt(D)
    # b1 = -b mod 2|c| with sqrt(D) - 2|c| < b1 < sqrt(D)
    m = 2 * abs(c)
    r = (-b) % m
    b1 = r + m * ((s - r) // m)  # the largest such value below sqrt(D)
    a1 = c
    c1 = (b1 * b1 - D) // (4 * a1)
    return (a1, b1, c1)


def real_class_count(D):
    """The number of cycles of reduced forms (the narrow class number)."""
    forms = set(real_reduced_forms(D))
    seen, cycles = set(), 0
    for f in forms:
        if f in seen:
            continue
        cycles += 1
        g = f
        while g not in seen:
            seen.add(g)
            g = rho_real(g, D)
    return cycles


def fundamental_unit(D):
    """(t, u, N) with eps = (t + u sqrt D)/2 the fundamental unit of the
    order of discriminant D, N its norm."""
    if D % 4 == 0:
        m = D // 4
        x, y = pell(m)
        t, u = 2 * x, y
        return t, u, (x * x - m * y * y)
    x, y = pell(D)  # x^2 - D y^2 = +-1: eps^k = x + y sqrt D, k in {1, 3}
    mpmath.mp.dps = 60 + len(str(x))
    eta = mpmath.mpf(x) + mpmath.mpf(y) * mpmath.sqrt(D)
    n_eta = x * x - D * y * y
    e3 = mpmath.cbrt(eta)
    n3 = n_eta  # the norm of a cube root has the sign of the norm
    t3 = int(mpmath.nint(e3 + n3 / e3))
    u3 = int(mpmath.nint((e3 - n3 / e3) / mpmath.sqrt(D)))
    if t3 * t3 - D * u3 * u3 == 4 * n3:
        # a cube root; it may itself be the square of nothing smaller
        return t3, u3, n3
    return 2 * x, 2 * y, n_eta


def pell(m):
    """The smallest x + y sqrt m > 1 with x^2 - m y^2 = +-1."""
    a0 = math.isqrt(m)
    P, Q, a = 0, 1, a0
    p0, p1, q0, q1 = 1, a0, 0, 1
    while p1 * p1 - m * q1 * q1 not in (1, -1):
        P = a * Q - P
        Q = (m - P * P) // Q
        a = (a0 + P) // Q
        p0, p1 = p1, a * p1 + p0
        q0, q1 = q1, a * q1 + q0
    return p1, q1


# ---------------------------------------------------------------------------

def parse_result(text):
    """[h, [cyc], [gens], R] as (h, cyc, gens text, R)."""
    assert text.startswith("[") and text.endswith("]"), text
    body = text[1:-1]
    h_end = body.index(",")
    h = int(body[:h_end])
    rest = body[h_end + 1:].strip()
    assert rest.startswith("[")
    cyc_end = rest.index("]")
    cyc_text = rest[1:cyc_end]
    cyc = [int(x) for x in cyc_text.split(",")] if cyc_text.strip() else []
    R = rest[rest.rindex(",") + 1:].strip()
    return h, cyc, R


class ImaginaryOrders(unittest.TestCase):
    def setUp(self):
        self.wq = WQ(EXE)
        self.wq("setrand(1)")

    def tearDown(self):
        self.wq.close()

    def check_group(self, D, with_gens):
        classes = imag_classes(D)
        h = len(classes)
        unit = reduce_imag((1, D % 2, (D % 2 - D) // 4))
        red = reduce_imag
        orders = [element_order(f, h, D, unit, red) for f in classes]
        cyc = structure_from_orders(orders)
        got = self.wq("quadclassunit(%d)" % D)
        gh, gcyc, R = parse_result(got)
        self.assertEqual((gh, gcyc, R), (h, cyc, "1"), "D = %d: %s" % (D, got))
        if not with_gens:
            return
        gens = []
        for i in range(1, len(cyc) + 1):
            t = self.wq("g = quadclassunit(%d)[3][%d]; [component(g,1), component(g,2), component(g,3)]"
                        % (D, i))
            a, b, c = (int(x) for x in t[1:-1].split(","))
            self.assertEqual(b * b - 4 * a * c, D)
            self.assertEqual(reduce_imag((a, b, c)), (a, b, c), "gens are reduced")
            gens.append((a, b, c))
        # each generator has the order of its divisor, and together they
        # generate the whole group
        for g, d in zip(gens, cyc):
            self.assertEqual(element_order(g, h, D, unit, red), d, "D = %d" % D)
        group = {unit}
        for g, d in zip(gens, cyc):
            new = set()
            for x in group:
                y = x
                for _ in range(d):
                    new.add(y)
                    y = red(compose(y, g, D))
            group = new
        self.assertEqual(len(group), h, "D = %d" % D)

    def test_small_discriminants(self):
        for n in range(3, 1500):
            D = -n
            if is_disc(D):
                self.check_group(D, n < 600)

    def test_known_groups(self):
        for D, h, cyc in [(-23, 3, [3]), (-47, 5, [5]), (-84, 4, [2, 2]), (-420, 8, [2, 2, 2]),
                          (-36, 2, [2]), (-3 * 49, 2, [2])]:
            gh, gcyc, R = parse_result(self.wq("quadclassunit(%d)" % D))
            self.assertEqual((gh, gcyc, R), (h, cyc, "1"), D)

    def test_random_up_to_1e5(self):
        rng = random.Random(52103)
        done = 0
        while done < 120:
            D = -rng.randrange(1500, 100000)
            if not is_disc(D):
                continue
            self.check_group(D, done < 30)
            done += 1

    def test_large_against_qfbclassno(self):
        rng = random.Random(52104)
        for digits in (8, 10, 12, 14):
            for _ in range(4):
                while True:
                    D = -rng.randrange(10 ** (digits - 1), 10 ** digits)
                    if is_disc(D):
                        break
                h = self.wq("quadclassunit(%d)[1]" % D)
                self.assertEqual(h, self.wq("qfbclassno(%d)" % D), "D = %d" % D)
                # other seeds give the same group
                for seed in (2, 77):
                    self.wq("setrand(%d)" % seed)
                    self.assertEqual(self.wq("quadclassunit(%d)[1..2]" % D),
                                     self.wq("setrand(1); quadclassunit(%d)[1..2]" % D))


class RealOrders(unittest.TestCase):
    def setUp(self):
        self.wq = WQ(EXE)
        self.wq("setrand(1)")

    def tearDown(self):
        self.wq.close()

    def check(self, D):
        t, u, N = fundamental_unit(D)
        hplus = real_class_count(D)
        h = hplus if N == -1 else hplus // 2
        mpmath.mp.dps = 40
        R = mpmath.log((mpmath.mpf(t) + mpmath.mpf(u) * mpmath.sqrt(D)) / 2)
        got = self.wq("quadclassunit(%d)" % D)
        gh, gcyc, gR = parse_result(got)
        self.assertEqual(gh, h, "D = %d: %s" % (D, got))
        self.assertEqual(math.prod(gcyc), h, "D = %d: %s" % (D, got))
        self.assertLess(abs(mpmath.mpf(gR) - R), mpmath.mpf(10) ** -25 * max(1, R),
                        "D = %d: %s, R = %s" % (D, got, R))

    def test_small_discriminants(self):
        for D in range(5, 800):
            if is_disc(D):
                self.check(D)

    def test_random_up_to_1e5(self):
        rng = random.Random(52105)
        done = 0
        while done < 60:
            D = rng.randrange(800, 100000)
            if not is_disc(D):
                continue
            self.check(D)
            done += 1


if __name__ == "__main__":
    unittest.main()
