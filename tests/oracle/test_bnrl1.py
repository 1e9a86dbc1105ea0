"""L(1, chi) of ray class characters against Dirichlet L-values.

For a quadratic field k = Q(sqrt d) and the character chi of the quadratic
extension k(sqrt m)/k, L(s, chi) = L(s, chi_D1) L(s, chi_D2) with D1 and D2
the discriminants of Q(sqrt m) and Q(sqrt dm); over the real cubic field
of conductor 7 and its extension by i, L(s, chi) = L(s, chi_-4) L(s,
chi_-4 psi) L(s, chi_-4 conj psi) with psi a cubic character mod 7.  A
character psi(N a) of Q(sqrt 5) lifted from a Dirichlet character psi
mod 13 of order 4 (13 is inert) has L(s, psi o N) = L(s, psi) L(s, psi
chi_5); its root number is not 1, so these values also check the
functional equation's constant; at s = 0 both factors are odd and
L(0, psi) = -(1/f) sum_a psi(a) a, so the order is 0.  The
Dirichlet values come from mpmath through L(1, chi) = -(1/k) sum_j chi(j)
psi(j/k) (digamma) for a primitive chi mod k.  The subgroup is the norm
group of the extension on the ray class group of its conductor."""
import os
import re
import sys
import unittest

import mpmath as mp
from sympy import factorint, legendre_symbol

sys.path.insert(0, os.path.dirname(__file__))
from wqdriver import WQ  # noqa: E402

EXE = sys.argv.pop(1) if len(sys.argv) > 1 else "build/wq"
DIGITS = 38
mp.mp.dps = DIGITS + 10


def core(n):
    s = -1 if n < 0 else 1
    for p, e in factorint(abs(n)).items():
        if e % 2:
            s *= p
    return s


def disc(m):
    m = core(m)
    return m if m % 4 == 1 else 4 * m


def kronecker(D, n):
    """chi_D(n) for a fundamental discriminant D and n >= 1."""
    r = 1
    for p, e in factorint(n).items():
        if p == 2:
            c = 0 if D % 2 == 0 else (1 if D % 8 in (1, 7) else -1)
        else:
            c = legendre_symbol(D % p, p) if D % p else 0
        r *= c ** e
    return r


def dirichlet_L1(chi, k):
    return -mp.fsum(chi(j) * mp.digamma(mp.mpf(j) / k) for j in range(1, k + 1)) / k


def L1_quadratic(D):
    return dirichlet_L1(lambda j: kronecker(D, j), abs(D))


def real_of(text):
    t = text.strip().replace(" ", "")
    m = re.fullmatch(r"\[([-+0-9.E]+)(?:[-+][0-9.E-]+\*I)?\]", t)
    if not m:
        raise ValueError(text)
    return mp.mpf(m.group(1).replace("E", "e"))


class L1Values(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.wq = WQ(EXE)
        cls.wq("default(realprecision, %d)" % DIGITS)

    @classmethod
    def tearDownClass(cls):
        cls.wq.close()

    def value(self, pol, rel):
        self.wq("K = bnfinit(%s); c = rnfconductor(K, %s); R = bnrinit(K, c[1], 1); "
                "H = rnfnormgroup(R, %s)" % (pol, rel, rel))
        return real_of(self.wq("bnrL1(R, H, 1)"))

    def test_quadratic_base(self):
        for d in (5, 2, 3, 13, -1, -3, -7, -5):
            for m in (-1, 2, -3, 5, 7, -2):
                if core(d * m) == 1 or core(m) == core(d):
                    continue
                with self.subTest(d=d, m=m):
                    got = self.value("y^2 - (%d)" % d, "x^2 - (%d)" % m)
                    want = L1_quadratic(disc(m)) * L1_quadratic(disc(d * m))
                    self.assertLess(abs(got - want), mp.mpf(10) ** -(DIGITS - 3), (got, want))

    def test_lifted_dirichlet_characters(self):
        self.wq("K = bnfinit(y^2 - 5); R = bnrinit(K, [13, [1, 1]], 1)")
        text = self.wq("bnrL1(R, , 1)")
        self.assertTrue(text.startswith("["), text)
        got = []
        for t in text.strip()[1:-1].split(", "):
            t = t.replace(" ", "").replace("E", "e")
            m = re.fullmatch(r"([-+]?[0-9.]+(?:e[-+]?\d+)?)(?:([-+][0-9.]+(?:e[-+]?\d+)?)\*I)?", t)
            self.assertIsNotNone(m, t)
            got.append(mp.mpc(m.group(1), m.group(2) or 0))
        log2 = {pow(2, j, 13): j for j in range(12)}
        for k in (1, 2, 3):
            def psi(n, k=k):
                return 0 if n % 13 == 0 else mp.j ** (k * log2[n % 13])
            want = dirichlet_L1(psi, 13) * dirichlet_L1(lambda n: psi(n) * kronecker(5, n), 65)
            with self.subTest(k=k):
                self.assertTrue(any(abs(g - want) < mp.mpf(10) ** -(DIGITS - 3) for g in got), (want, got))
            if k % 2 == 0:
                continue

            def L0(chi, f):
                return -mp.fsum(chi(a) * a for a in range(1, f + 1)) / f
            want0 = L0(psi, 13) * L0(lambda n: psi(n) * kronecker(5, n), 65)
            with self.subTest(k=k, s=0):
                hit = self.wq("v = bnrL1(R); sum(i = 1, #v, v[i][1] == 0 && abs(v[i][2] - (%s + %s * I)) < 10^-%d)"
                              % (mp.nstr(want0.real, DIGITS + 5), mp.nstr(want0.imag, DIGITS + 5), DIGITS - 3))
                self.assertNotEqual(hit, "0", want0)

    def test_cubic_base(self):
        got = self.value("y^3 - y^2 - 2*y + 1", "x^2 + 1")
        w = mp.expjpi(mp.mpf(2) / 3)
        log3 = {pow(3, j, 7): j for j in range(6)}

        def twist(sign):
            def chi(n):
                if n % 2 == 0 or n % 7 == 0:
                    return 0
                return kronecker(-4, n) * w ** (sign * log3[n % 7])
            return chi
        want = L1_quadratic(-4) * dirichlet_L1(twist(1), 28) * dirichlet_L1(twist(-1), 28)
        self.assertLess(abs(got - want), mp.mpf(10) ** -(DIGITS - 3), (got, want))


if __name__ == "__main__":
    unittest.main()
