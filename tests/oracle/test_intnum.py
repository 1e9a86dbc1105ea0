"""Double-exponential integrals, inverse transforms and sums along a
vertical line against mpmath's quad, invertlaplace and nsum and closed
forms of oscillating integrals, at 28 and 100 digits.

Parameters are seeded random dyadic rationals, exact in binary at both
precisions.  Values are read back exactly (truncate(shift(y, k))) and
compared with mpmath at 64 more bits; the slack covers the rounding of
sums of a few hundred nodes, not a wrong rule, a wrong weight or a lost
word of precision.
"""
import os
import random
import sys
import unittest

import mpmath
from mpmath import mp, mpf

sys.set_int_max_str_digits(0)
sys.path.insert(0, os.path.dirname(__file__))
EXE = sys.argv.pop(1) if len(sys.argv) > 1 else "build/wq"
from wqdriver import WQ  # noqa: E402
from test_special_functions import Session, dy  # noqa: E402

DIGITS = [28, 100]
SLACK = 16


class Intnum(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.wq = WQ(EXE)
        cls.rng = random.Random(20261227)

    @classmethod
    def tearDownClass(cls):
        cls.wq.close()

    def sessions(self):
        for d in DIGITS:
            yield Session(self.wq, d)

    def params(self, n, lo, hi, k=4):
        """n dyadics a/2^k with lo <= a/2^k <= hi."""
        return [dy(self.rng.randint(lo << k, hi << k), k) for _ in range(n)]

    def test_classic_integrals(self):
        inf = mpmath.inf
        for s in self.sessions():
            cases = [
                ("intnum(x=[[-1],1],[[1],1],exp(-x^2))", mpmath.quad(lambda x: mpmath.exp(-x * x), [-inf, inf])),
                ("intnum(x=[-1],[1],1/(1+x^2))", mpmath.quad(lambda x: 1 / (1 + x * x), [-inf, inf])),
                ("intnum(x=0,[1],1/(1+x^2))", mpmath.quad(lambda x: 1 / (1 + x * x), [0, inf])),
                ("intnum(x=0,1,log(x))", mpmath.quad(mpmath.log, [0, 1])),
                # Gamma(1/2): mpmath's quad loses half the digits on this one
                ("intnum(x=[0,-1/2],[[1],1],exp(-x)/sqrt(x))", mpmath.sqrt(mpmath.pi)),
                # 2 atan(sqrt(x)) from 1 on; mpmath's quad is short of digits here
                ("intnum(x=1,[[1],-3/2],x^(-3/2)/(1+1/x))", mpmath.pi / 2),
                ("intnum(x=[[-1],1],0,exp(x)/(1+x^2))", mpmath.quad(lambda x: mpmath.exp(x) / (1 + x * x), [-inf, 0])),
            ]
            for text, ref in cases:
                s.check(self, text, ref, SLACK)
            for text, a in self.params(3, 1, 8):
                ref = mpmath.quad(lambda x: mpmath.exp(-a * x * x), [-inf, inf])
                s.check(self, "intnum(x=[[-1],1],[[1],1],exp(-%s*x^2))" % text, ref, SLACK)
                ref = mpmath.quad(lambda x: 1 / (a + x * x) ** 2, [0, inf])
                s.check(self, "intnum(x=0,[1],1/(%s+x^2)^2)" % text, ref, SLACK)

    def test_oscillating_integrals(self):
        # closed forms (mpmath's quadosc takes tens of seconds at 100 digits):
        # int sin x/x = pi/2, int_0^oo cos x/(1+x^2) = pi/(2e), int_1^oo sin
        # x/x^2 = sin 1 - Ci(1) by parts, and the transforms of 1/(1+x^2)
        pi = mpmath.pi
        for s in self.sessions():
            s.check(self, "intnum(x=0,[[1],-I],sin(x)/x)", pi / 2, SLACK)
            s.check(self, "intnum(x=[[-1],-I],0,sin(x)/x)", pi / 2, SLACK)
            s.check(self, "intnum(x=0,[[1],I],cos(x)/(1+x^2))", pi / (2 * mpmath.e), SLACK)
            s.check(self, "intnum(x=1,[[1],-I],sin(x)/x^2)", mpmath.sin(1) - mpmath.ci(1), SLACK)
            s.check(self, "intnum(x=[[-1],-I],[[1],-I],sin(x)/x)", pi, SLACK)
            for text, y in self.params(2, 1, 2, 3):
                w = 2 * pi * y
                s.check(self, "intfouriercos(x=[-1],[1],%s,1/(1+x^2))" % text, pi * mpmath.exp(-w), SLACK)
                s.check(self, "intfouriersin(x=0,[1],%s,x/(1+x^2))" % text, pi / 2 * mpmath.exp(-w), SLACK)
                s.check(self, "real(intfourierexp(x=[-1],[1],%s,1/(1+x^2)))" % text, pi * mpmath.exp(-w), SLACK)

    def test_inverse_transforms(self):
        for s in self.sessions():
            for text, x in self.params(3, 1, 4):
                # the inverse Mellin transform of gamma is exp(-x)
                s.check(self, "real(intmellininv(s=2,%s,gamma(s)))" % text, mpmath.exp(-x), SLACK)
            for text, x in self.params(2, 1, 3):
                ref = mpmath.invertlaplace(lambda p: 1 / (p * p + 1), x, method="talbot")
                s.check(self, "real(intlaplaceinv(s=1,%s,1/(s^2+1),intnumstep()+3))" % text, ref, SLACK)
            s.check(self, "real(intcirc(z=0,2,exp(z)/z^3))", mpf(1) / 2, SLACK)

    def test_sums(self):
        inf = mpmath.inf
        for s in self.sessions():
            s.check(self, "real(sumnum(n=1,2,1/n^2))", mpmath.nsum(lambda n: 1 / n ** 2, [1, inf]), SLACK)
            s.check(self, "sumnum(n=1,2,1/n^2,,1)", mpmath.zeta(2), SLACK)
            s.check(self, "real(sumnumalt(n=1,2,1/n))", -mpmath.log(2), SLACK)
            s.check(self, "sumnumalt(n=1,2,1/n,,1)",
                    mpmath.nsum(lambda n: (-1) ** int(n) / n, [1, inf]), SLACK)
            for text, c in self.params(3, 1, 6):
                s.check(self, "real(sumnum(n=0,2,1/(n+%s)^3))" % text, mpmath.zeta(3, c), SLACK)
                ref = mpmath.nsum(lambda n: (-1) ** int(n) / (n + c) ** 2, [0, inf])
                s.check(self, "real(sumnumalt(n=0,2,1/(n+%s)^2))" % text, ref, SLACK)


if __name__ == "__main__":
    unittest.main()
