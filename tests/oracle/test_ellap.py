"""a_p, a_n and a_k of curves over Q against point counts done here: by
brute force for small p, by Euler's criterion on the discriminant of the
quadratic in y otherwise, and for large p by checking (p + 1 - a_p) R = O
for random points R with the group law written here."""
import os
import random
import sys
import unittest

sys.path.insert(0, os.path.dirname(__file__))
from wqdriver import WQ  # noqa: E402

EXE = sys.argv.pop(1) if len(sys.argv) > 1 else "build/wq"


def isprime(n):
    if n < 2:
        return False
    i = 2
    while i * i <= n:
        if n % i == 0:
            return False
        i += 1
    return True


def binv(a):
    a1, a2, a3, a4, a6 = a
    b2 = a1 * a1 + 4 * a2
    b4 = a1 * a3 + 2 * a4
    b6 = a3 * a3 + 4 * a6
    b8 = a1 * a1 * a6 + 4 * a2 * a6 - a1 * a3 * a4 + a2 * a3 * a3 - a4 * a4
    disc = -b2 * b2 * b8 - 8 * b4 ** 3 - 27 * b6 * b6 + 9 * b2 * b4 * b6
    return b2, b4, b6, disc


def count_points(a, p):
    """#E(F_p) of the (possibly singular) reduction, with infinity."""
    a1, a2, a3, a4, a6 = a
    if p < 200:
        n = 1
        for x in range(p):
            for y in range(p):
                if (y * y + a1 * x * y + a3 * y - x ** 3 - a2 * x * x - a4 * x - a6) % p == 0:
                    n += 1
        return n
    b2, b4, b6, _ = binv(a)
    n = 1
    for x in range(p):
        f = (4 * x ** 3 + b2 * x * x + 2 * b4 * x + b6) % p
        if f == 0:
            n += 1
        elif pow(f, (p - 1) // 2, p) == 1:
            n += 2
    return n


def ap(a, p):
    return p + 1 - count_points(a, p)


# Short Weierstrass group law mod p; None is the point at infinity.
def sadd(A, p, P, Q):
    if P is None:
        return Q
    if Q is None:
        return P
    (x1, y1), (x2, y2) = P, Q
    if x1 == x2:
        if (y1 + y2) % p == 0:
            return None
        l = (3 * x1 * x1 + A) * pow(2 * y1, -1, p) % p
    else:
        l = (y2 - y1) * pow(x2 - x1, -1, p) % p
    x3 = (l * l - x1 - x2) % p
    return (x3, (l * (x1 - x3) - y1) % p)


def smul(A, p, P, n):
    R = None
    while n:
        if n & 1:
            R = sadd(A, p, R, P)
        P = sadd(A, p, P, P)
        n >>= 1
    return R


def sqrt_mod(a, p):
    # Tonelli-Shanks, enough for the random points.
    if a == 0:
        return 0
    q, s = p - 1, 0
    while q % 2 == 0:
        q //= 2
        s += 1
    z = 2
    while pow(z, (p - 1) // 2, p) != p - 1:
        z += 1
    m, c, t, r = s, pow(z, q, p), pow(a, q, p), pow(a, (q + 1) // 2, p)
    while t != 1:
        i, t2 = 0, t
        while t2 != 1:
            t2 = t2 * t2 % p
            i += 1
        b = pow(c, 1 << (m - i - 1), p)
        m, c, t, r = i, b * b % p, t * b * b % p, r * b % p
    return r


CURVES = [
    [0, -1, 1, -10, -20],  # 11a1
    [0, 0, 1, -1, 0],      # 37a1
    [0, 0, 0, 0, 1],       # j = 0
    [0, 0, 0, 0, -7],      # j = 0, another twist
    [0, 0, 0, -1, 0],      # j = 1728
    [0, 0, 0, 3, 0],       # j = 1728, another twist
    [1, -1, 0, -2, -1],    # j = -3375
    [0, 4, 0, 2, 0],       # j = 8000
    [0, 0, 1, 0, 0],       # j = 0 with a3
    [1, 0, 1, 4, -6],      # 14a1
]


def gp(a):
    return "ellinit([%s])" % ",".join(map(str, a))


class EllapTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.wq = WQ(EXE)
        rnd = random.Random(104)
        cls.curves = list(CURVES)
        for _ in range(4):
            while True:
                a = [rnd.randint(-50, 50) for _ in range(5)]
                if binv(a)[3] != 0:
                    break
            cls.curves.append(a)

    @classmethod
    def tearDownClass(cls):
        cls.wq.close()

    def test_small_primes(self):
        primes = [p for p in range(2, 3000) if isprime(p)]
        for a in self.curves:
            disc = binv(a)[3]
            got = self.wq("e=%s; vector(%d,i,ellap(e,prime(i)))" % (gp(a), len(primes)))
            want = []
            for p in primes:
                # Brute counts are a_p on these models except at primes
                # where the model is not minimal; none here has one.
                want.append(ap(a, p))
            self.assertEqual(got, "[" + ", ".join(map(str, want)) + "]", (a, disc))

    def test_cm_curves(self):
        # y^2 = x^3 + 3j(1728 - j) x + 2j(1728 - j)^2 has invariant j; each
        # CM invariant with a few quadratic twists, away from bad primes
        # (these models need not be minimal there).
        js = [-3375, 8000, 54000, -32768, 287496, -884736, -12288000,
              16581375, -884736000, -147197952000, -262537412640768000]
        from sympy import nextprime
        big = [nextprime(2 ** 35), nextprime(2 ** 64)]
        rnd = random.Random(9)
        primes = [p for p in range(3, 3000) if isprime(p)]
        for j in js:
            k = 1728 - j
            for d in (1, -1, 5, -11):
                a = [0, 0, 0, 3 * j * k * d * d, 2 * j * k * k * d ** 3]
                disc = binv(a)[3]
                ps = [p for p in primes if disc % p]
                got = self.wq("e=%s; [%s]" % (gp(a), ",".join("ellap(e,%d)" % p for p in ps)))
                want = [ap(a, p) for p in ps]
                self.assertEqual(got, "[" + ", ".join(map(str, want)) + "]", (j, d))
                self.check_group_orders([a], big, rnd)

    def test_ellan_eta_products(self):
        # Weight-2 newforms of level 11 ... 36 as products of q^(k/24) prod
        # (1 - q^(kn))^e over [(k, e), ...]; q to the power sum(k e) / 24.
        N = 300
        forms = [
            ([0, -1, 1, -10, -20], [(1, 2), (11, 2)]),
            ([1, 0, 1, 4, -6], [(1, 1), (2, 1), (7, 1), (14, 1)]),
            ([1, 1, 1, -10, -10], [(1, 1), (3, 1), (5, 1), (15, 1)]),
            ([0, 1, 0, 4, 4], [(2, 2), (10, 2)]),
            ([0, -1, 0, -4, 4], [(2, 1), (4, 1), (6, 1), (12, 1)]),
            ([0, 0, 1, 0, -7], [(3, 2), (9, 2)]),
            ([0, 0, 0, 4, 0], [(4, 2), (8, 2)]),
            ([0, 0, 0, 0, 1], [(6, 4)]),
        ]
        for a, eta in forms:
            shift = sum(k * e for k, e in eta) // 24
            self.assertEqual(shift, 1)
            c = [0] * (N + 1)
            c[0] = 1
            for k, e in eta:
                for n in range(1, N // k + 1):
                    for _ in range(e):
                        for i in range(N, k * n - 1, -1):
                            c[i] -= c[i - k * n]
            want = c[:N]  # a_m is the coefficient of q^(m - 1)
            got = self.wq("ellan(%s,%d)" % (gp(a), N))
            self.assertEqual(got, "[" + ", ".join(map(str, want)) + "]", a)

    def test_flag_character_sum_agrees(self):
        for a in self.curves[:4]:
            got = self.wq("e=%s; vector(60,i,ellap(e,prime(i),1)-ellap(e,prime(i)))" % gp(a))
            self.assertEqual(got, "[" + ", ".join(["0"] * 60) + "]")

    def test_word_primes_near_2_30(self):
        rnd = random.Random(7)
        primes = [p for p in range(2 ** 29 - 200, 2 ** 29) if isprime(p)][:3]
        primes += [p for p in range(2 ** 30 - 100, 2 ** 30) if isprime(p)][-2:]
        primes += [1000003, 99991]
        self.check_group_orders(self.curves, primes, rnd)

    def test_multiword_primes(self):
        from sympy import nextprime
        rnd = random.Random(8)
        primes = [2 ** 30 + 3, 2 ** 31 - 1, nextprime(2 ** 40), nextprime(2 ** 64),
                  nextprime(3 ** 41)]
        self.check_group_orders(self.curves[:3] + self.curves[-2:], primes, rnd)

    def check_group_orders(self, curves, primes, rnd):
        for a in curves:
            b2, b4, b6, disc = binv(a)
            c4 = b2 * b2 - 24 * b4
            c6 = -b2 ** 3 + 36 * b2 * b4 - 216 * b6
            for p in primes:
                if disc % p == 0:
                    continue
                t = int(self.wq("ellap(%s,%d)" % (gp(a), p)))
                self.assertLessEqual(t * t, 4 * p, (a, p))
                A = -c4 * pow(48, -1, p) % p
                B = -c6 * pow(864, -1, p) % p
                for _ in range(3):
                    while True:
                        x = rnd.randrange(p)
                        f = (x ** 3 + A * x + B) % p
                        if pow(f, (p - 1) // 2, p) == 1:
                            break
                    R = (x, sqrt_mod(f, p))
                    self.assertIsNone(smul(A, p, R, p + 1 - t), (a, p, t))

    def test_non_minimal_model(self):
        # 11a1 scaled by u: the same a_p at every p, also at p | u.
        a = CURVES[0]
        for u in (2, 3, 5):
            b = [a[0] * u, a[1] * u ** 2, a[2] * u ** 3, a[3] * u ** 4, a[4] * u ** 6]
            got = self.wq("e=%s; vector(25,i,ellap(e,prime(i)))" % gp(b))
            want = [ap(a, p) for p in range(2, 100) if isprime(p)]
            self.assertEqual(got, "[" + ", ".join(map(str, want)) + "]", u)
            base = self.wq("ellan(%s,200)" % gp(a))
            self.assertEqual(self.wq("ellan(%s,200)" % gp(b)), base, u)
            self.assertEqual(self.wq("e=%s; vector(200,n,ellak(e,n))" % gp(b)), base, u)

    def test_composite_p(self):
        for n in (1, 4, 100, 1001, 10403, 1000001 * 3, 2 ** 31 - 1 + 2):
            if isprime(n):
                continue
            got = self.wq("iferr(ellap(%s,%d),E,errname(E))" % (gp(CURVES[0]), n))
            self.assertNotRegex(got, r"^-?\d+$", n)

    def test_ellan_and_ellak(self):
        N = 400
        for a in self.curves[:6] + [CURVES[9]]:
            aps = {p: ap(a, p) for p in range(2, N + 1) if isprime(p)}
            disc = binv(a)[3]
            an = [0] * (N + 1)
            an[1] = 1
            for n in range(2, N + 1):
                m, p = n, 2
                while m % p:
                    p += 1
                k, q = 0, 1
                while m % p == 0:
                    m //= p
                    k += 1
                    q *= p
                if disc % p == 0:
                    apk = aps[p] ** k
                else:
                    u, v = 1, aps[p]
                    for _ in range(k - 1):
                        u, v = v, aps[p] * v - p * u
                    apk = v
                an[n] = apk * an[m]
            got = self.wq("ellan(%s,%d)" % (gp(a), N))
            self.assertEqual(got, "[" + ", ".join(map(str, an[1:])) + "]", a)
            got = self.wq("e=%s; vector(%d,n,ellak(e,n))" % (gp(a), N))
            self.assertEqual(got, "[" + ", ".join(map(str, an[1:])) + "]", a)


if __name__ == "__main__":
    unittest.main()
