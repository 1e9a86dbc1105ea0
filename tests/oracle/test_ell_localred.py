"""Local and global reduction against mathematics checked here: the
conductor and the root number must make the functional equation of the
L-series hold, with a_p counted by brute force on the minimal model; Ogg's
formula ties each Kodaira type to the conductor exponent; the curves
y^2 = x^3 + p^k and y^2 = x^3 + p^k x show the additive types at p >= 5;
minimal models come back after seeded changes of coordinates."""
import math
import os
import random
import sys
import unittest
from fractions import Fraction as F

sys.path.insert(0, os.path.dirname(__file__))
from wqdriver import WQ  # noqa: E402

import mpmath  # noqa: E402

EXE = sys.argv.pop(1) if len(sys.argv) > 1 else "build/wq"


def primes_upto(n):
    s = bytearray([1]) * (n + 1)
    s[0:2] = b"\0\0"
    for i in range(2, int(n ** 0.5) + 1):
        if s[i]:
            s[i * i::i] = bytearray(len(s[i * i::i]))
    return [i for i in range(n + 1) if s[i]]


def affine_points(a, p):
    a1, a2, a3, a4, a6 = a
    if p == 2:
        return sum(1 for x in range(2) for y in range(2)
                   if (y * y + a1 * x * y + a3 * y - x ** 3 - a2 * x * x - a4 * x - a6) % 2 == 0)
    n = 0
    for x in range(p):
        d = ((a1 * x + a3) ** 2 + 4 * (x ** 3 + a2 * x * x + a4 * x + a6)) % p
        n += 1 if d == 0 else (2 if pow(d, (p - 1) // 2, p) == 1 else 0)
    return n


def coefficients(a, N, M):
    """a_1 .. a_M of the curve a (a minimal model) of conductor N."""
    ps = primes_upto(M)
    an = [0] * (M + 1)
    an[1] = 1
    ap = {p: p - affine_points(a, p) for p in ps}
    spf = list(range(M + 1))
    for p in ps:
        for k in range(p * p, M + 1, p):
            if spf[k] == k:
                spf[k] = p
    for n in range(2, M + 1):
        p = spf[n]
        m, e = n, 0
        while m % p == 0:
            m //= p
            e += 1
        pe = n // m
        if m > 1:
            an[n] = an[pe] * an[m]
            continue
        if e == 1:
            an[n] = ap[p]
        elif N % p == 0:
            an[n] = ap[p] * an[n // p]
        else:
            an[n] = ap[p] * an[n // p] - p * an[n // (p * p)]
    return an


def functional_equation_sign(a, N):
    """g(1/y) / (y^2 g(y)) for g(y) = sum a_n exp(-2 pi n y / sqrt N): +-1
    exactly when N is the conductor and the sign is the root number."""
    mpmath.mp.dps = 30
    y = mpmath.mpf("1.17")
    M = int(50 * math.sqrt(N) / (2 * math.pi * 0.85)) + 10
    an = coefficients(a, N, M)
    s = mpmath.sqrt(N)
    g = lambda t: mpmath.fsum(an[n] * mpmath.exp(-2 * mpmath.pi * n * t / s)  # noqa: E731
                              for n in range(1, M + 1) if an[n])
    return g(1 / y) / (y * y * g(y))


def rad(n):
    n, r, p = abs(n), 1, 2
    while p * p <= n:
        if n % p == 0:
            r *= p
            while n % p == 0:
                n //= p
        p += 1
    return r * (n if n > 1 else 1)


def wq_vec(v):
    return "[" + ",".join(str(x) for x in v) + "]"


def ints(text):
    return [int(x) for x in text.replace("[", "").replace("]", "").split(", ")]


# Components of the special fibre: Ogg's formula v(disc) = f + m - 1.
def components(kod):
    if kod == 1:
        return 1
    if kod > 4:
        return kod - 4
    if kod in (2, 3, 4):
        return kod - 1
    if kod == -1:
        return 5
    if kod < -4:
        return -kod - 4 + 5
    return {-2: 9, -3: 8, -4: 7}[kod]


def allowed_tamagawa(kod):
    if kod == 1 or kod == 2 or kod == -2:
        return {1}
    if kod in (3, -3):
        return {2}
    if kod in (4, -4):
        return {1, 3}
    if kod == -1:
        return {1, 2, 4}
    if kod > 4:
        n = kod - 4
        return {n, 1, 2}
    return {2, 4}


class Reduction(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.wq = WQ(EXE)

    @classmethod
    def tearDownClass(cls):
        cls.wq.close()

    def minimal(self, a):
        self.wq("e=ellinit(%s,1);m=ellminimalmodel(e,&v);g=ellglobalred(e);1" % wq_vec(a))
        return ints(self.wq("[m.a1,m.a2,m.a3,m.a4,m.a6]")), int(self.wq("g[1]"))

    def test_conductor_and_root_number(self):
        rng = random.Random(1405)
        curves = [[0, -1, 1, -10, -20], [0, 0, 1, -1, 0], [1, 1, 1, -10, -10],
                  [0, 0, 0, -1, 0], [0, 0, 0, 0, 2], [0, 0, 0, 4, 0], [1, -1, 1, -1, -1],
                  [0, 1, 0, 0, 16], [0, 0, 0, -27, 54 * 3], [0, 0, 0, 3 ** 3, 0]]
        # high valuations at 2 and 3
        for k in range(1, 6):
            for a in ([0, 0, 0, 0, 2 ** k], [0, 0, 0, 2 ** k, 0], [0, 0, 0, 0, 3 ** k],
                      [0, 0, 0, 3 ** k, 0], [0, 0, 0, -(6 ** k), 0], [1, 0, 0, 0, -(2 ** k)]):
                r = self.wq("ellglobalred(ellinit(%s,1))[1]" % wq_vec(a))
                if not r.startswith("[") and int(r) <= 60000:
                    curves.append(a)
        while len(curves) < 70:
            a = [rng.randint(-1, 1), rng.randint(-1, 1), rng.randint(0, 1),
                 rng.randint(-30, 30), rng.randint(-30, 30)]
            r = self.wq("ellglobalred(ellinit(%s,1))[1]" % wq_vec(a))
            if r.startswith("[") or int(r) > 60000:
                continue
            curves.append(a)
        for a in curves:
            m, N = self.minimal(a)
            w = int(self.wq("ellrootno(e)"))
            sign = functional_equation_sign(m, N)
            self.assertLess(abs(sign - w), mpmath.mpf(10) ** -12, (a, N, w, sign))
            # every local result fits Ogg's formula and its Tamagawa number the type
            D = int(self.wq("m.disc"))
            prod, c_all = 1, 1
            semistable = True
            for p, _ in factor_small(N):
                f, kod, v, c = parse_local(self.wq("elllocalred(m,%d)" % p))
                self.assertEqual(v[0], 1, (a, p))  # the model is minimal already
                prod *= p ** f
                c_all *= c
                self.assertEqual(val(D, p), f + components(kod) - 1, (a, p, f, kod))
                self.assertIn(c, allowed_tamagawa(kod), (a, p, kod, c))
                semistable &= kod > 4
            self.assertEqual(prod, N)
            self.assertEqual(int(self.wq("g[3]")), c_all)
            if semistable:
                self.assertEqual(N, rad(D))
            # the local root numbers multiply up to the global one, times -1 at infinity
            loc = -1
            for p, _ in factor_small(N):
                loc *= int(self.wq("ellrootno(e,%d)" % p))
            self.assertEqual(loc, w)

    def test_every_type_at_2_and_3(self):
        # a seeded search with coefficients scaled by powers of 2 and 3 meets
        # every Kodaira type at both primes; each must fit Ogg's formula, its
        # Tamagawa number the type, and the conductor the functional equation
        # when it is small enough to sum
        rng = random.Random(1407)
        seen = {2: set(), 3: set()}
        checked = 0
        while checked < 1500 and (len(seen[2]) < 22 or len(seen[3]) < 19):
            checked += 1
            a = [rng.randint(-1, 1), rng.randint(-1, 1), rng.randint(0, 1),
                 rng.randint(-300, 300) * rng.choice([1, 2, 4, 8, 3, 9, 27]),
                 rng.randint(-300, 300) * rng.choice([1, 4, 16, 64, 9, 81, 243])]
            r = self.wq("e=ellinit(%s,1);m=ellminimalmodel(e);g=ellglobalred(m);[m.disc,g[1]]"
                        % wq_vec(a))
            if not r.startswith("[") or "error" in r:
                continue
            D, N = ints(r)
            for p in (2, 3):
                f, kod, v, c = parse_local(self.wq("elllocalred(m,%d)" % p))
                self.assertEqual(v[0], 1, (a, p))
                self.assertEqual(val(D, p), f + components(kod) - 1, (a, p, f, kod))
                self.assertIn(c, allowed_tamagawa(kod), (a, p, kod, c))
                self.assertEqual(val(N, p), f, (a, p))
                if kod not in seen[p] and N <= 20000:
                    w = int(self.wq("ellrootno(m)"))
                    mm = ints(self.wq("[m.a1,m.a2,m.a3,m.a4,m.a6]"))
                    sign = functional_equation_sign(mm, N)
                    self.assertLess(abs(sign - w), mpmath.mpf(10) ** -12, (a, N, w, sign))
                seen[p].add(kod)
        # I0 to I_n, I_n*, II to IV and II* to IV* at each prime
        self.assertGreaterEqual(len(seen[2]), 22, sorted(seen[2]))
        self.assertGreaterEqual(len(seen[3]), 19, sorted(seen[3]))

    def test_additive_types_at_large_primes(self):
        for p in (5, 7, 11, 13):
            cube_roots = 3 if p % 3 == 1 else 1       # roots of X^3 + 1 mod p
            sq_roots = 3 if p % 4 == 1 else 1         # roots of X^3 + X mod p
            # y^2 = x^3 + p^k: II, IV, I0*, IV*, II* (c from the tangent cone)
            for k, want in ((1, [2, 2, 1]), (2, [2, 4, 3]), (3, [2, -1, 1 + cube_roots]),
                            (4, [2, -4, 3]), (5, [2, -2, 1])):
                f, kod, v, c = parse_local(self.wq("elllocalred(ellinit([0,0,0,0,%d],1),%d)" % (p ** k, p)))
                self.assertEqual([f, kod, c], want, (p, k))
                self.assertEqual(v, [1, 0, 0, 0])
            # y^2 = x^3 + p^k x: III, I0*, III*
            for k, want in ((1, [2, 3, 2]), (2, [2, -1, 1 + sq_roots]), (3, [2, -3, 2])):
                f, kod, v, c = parse_local(self.wq("elllocalred(ellinit([0,0,0,%d,0],1),%d)" % (p ** k, p)))
                self.assertEqual([f, kod, c], want, (p, k))
            # the twist of 11a1 by p: I0* at p (good reduction there), and by 11: I5* at 11
            tw = "ellinit([0,0,0,-27*496*%d^2,-54*20008*%d^3],1)"
            f, kod, v, c = parse_local(self.wq("elllocalred(%s,%d)" % (tw % (p, p), p)))
            self.assertEqual([f, kod], [2, -9 if p == 11 else -1], p)
            # p^6 and p^4 are not minimal: the change divides by p
            f, kod, v, c = parse_local(self.wq("elllocalred(ellinit([0,0,0,0,%d],1),%d)" % (p ** 7, p)))
            self.assertEqual([f, kod, c, v[0]], [2, 2, 1, p])
            f, kod, v, c = parse_local(self.wq("elllocalred(ellinit([0,0,0,%d,0],1),%d)" % (p ** 5, p)))
            self.assertEqual([f, kod, c, v[0]], [2, 3, 2, p])

    def test_scaled_and_changed_models(self):
        rng = random.Random(1406)
        base = [[0, -1, 1, -10, -20], [0, 0, 1, -1, 0], [1, 1, 1, -10, -10], [1, -1, 1, -1, -1],
                [0, 0, 0, -1, 0], [0, 1, 1, -2, 0]]
        for a in base:
            std, N = self.minimal(a)
            red = self.wq("ellglobalred(m)")
            for _ in range(4):
                u = rng.choice([2, 3, 5, 6, 7, 10, F(1, 2), F(2, 3)])
                r, s, t = (rng.randint(-20, 20) for _ in range(3))
                ch = "[%s,%d,%d,%d]" % (u, r, s, t)
                self.wq("E=ellchangecurve(ellinit(%s,1),%s);M=ellminimalmodel(E,&V);1" % (wq_vec(std), ch))
                self.assertEqual(ints(self.wq("[M.a1,M.a2,M.a3,M.a4,M.a6]")), std, (a, ch))
                self.assertEqual(self.wq("ellchangecurve(E,V)==M"), "1")
                g = self.wq("G=ellglobalred(E);[G[1],G[3]]")
                self.assertEqual(g, "[%s, %s]" % (N, red.split(", ")[-1][:-1]))
                self.assertEqual(self.wq("Z=ellchangecurve(E,G[2]);[Z.a1,Z.a2,Z.a3,Z.a4,Z.a6]"),
                                 "[%s]" % ", ".join(map(str, std)))
            # a scaling by u = p >= 5 is undone at p with the same type
            for p in (5, 7):
                loc = parse_local(self.wq("elllocalred(m,%d)" % p))
                big = parse_local(self.wq("elllocalred(ellchangecurve(m,[1/%d,0,0,0]),%d)" % (p, p)))
                self.assertEqual([big[0], big[1], big[3]], [loc[0], loc[1], loc[3]])
                self.assertEqual(big[2][0], p)
        # the full record keeps its periods through the minimal model, scaled
        got = self.wq("e=ellinit([0,0,1,-1,0]);E=ellchangecurve(e,[1/2,0,0,0]);M=ellminimalmodel(E);"
                      "abs(M.omega[1]-e.omega[1])<1e-25")
        self.assertEqual(got, "1")

    def test_twist_by_the_bad_prime(self):
        # I5 at 11 becomes I5* after the twist by 11
        tw = "ellinit([0,0,0,-27*496*11^2,-54*20008*11^3],1)"
        f, kod, v, c = parse_local(self.wq("elllocalred(%s,11)" % tw))
        self.assertEqual([f, kod], [2, -9])
        self.assertIn(c, {2, 4})

    def test_known_values(self):
        e11 = "ellinit([0,-1,1,-10,-20],1)"
        self.assertEqual(self.wq("elllocalred(%s,11)" % e11), "[1, 9, [1, 0, 0, 0], 5]")
        self.assertEqual(self.wq("elllocalred(%s,5)" % e11), "[0, 1, [1, 0, 0, 0], 1]")
        self.assertEqual(self.wq("ellrootno(%s)" % e11), "1")
        self.assertEqual(self.wq("ellrootno(ellinit([0,0,1,-1,0]))"), "-1")
        self.assertEqual(self.wq("ellrootno(%s,0)" % e11), "-1")
        self.assertEqual(self.wq("ellglobalred(ellinit([0,0,1,-1,0]))"), "[37, [1, 0, 0, 0], 1]")


def val(n, p):
    n, v = abs(n), 0
    while n % p == 0:
        n //= p
        v += 1
    return v


def factor_small(n):
    out, p = [], 2
    while p * p <= n:
        if n % p == 0:
            e = 0
            while n % p == 0:
                n //= p
                e += 1
            out.append((p, e))
        p += 1
    if n > 1:
        out.append((n, 1))
    return out


def parse_local(text):
    # [f, kod, [u, r, s, t], c]
    head, rest = text[1:].split(", [", 1)
    v, tail = rest.split("], ", 1)
    f, kod = [int(x) for x in head.split(", ")]
    return f, kod, [F(x) for x in v.split(", ")], int(tail[:-1])


if __name__ == "__main__":
    unittest.main()
