"""Logarithmic embeddings of principal ideles against mpmath: for random
elements of real and mixed fields, the real part at each place is
log|x(r)| (doubled at complex places) with x(r) evaluated by mpmath at the
roots of the defining polynomial, and the imaginary part at a real place is
0 or pi by the sign of x(r)."""
import os
import random
import re
import sys
import unittest

import mpmath

sys.path.insert(0, os.path.dirname(__file__))
from wqdriver import WQ  # noqa: E402

EXE = sys.argv.pop(1) if len(sys.argv) > 1 else "build/wq"
NUM = re.compile(r"-?\d+(?:\.\d*)?(?:E[-+]?\d+)?")
FIELDS = [
    [1, 0, -3, 1],        # x^3 - 3x + 1, totally real
    [1, 0, -10, 0, 1],    # x^4 - 10x^2 + 1, totally real
    [1, 0, 0, -2],        # x^3 - 2
    [1, 0, 0, 0, -1, -1],  # x^5 - x - 1
    [1, 0, 1, 0, -1],     # x^4 + x^2 - 1
]


def pol_text(c):
    n = len(c) - 1
    return " + ".join("(%d)*x^%d" % (a, n - i) for i, a in enumerate(c))


def numbers(text):
    return [mpmath.mpf(t) for t in NUM.findall(text)]


class Signs(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        mpmath.mp.dps = 40
        cls.wq = WQ(EXE)
        cls.rng = random.Random(20261227)

    @classmethod
    def tearDownClass(cls):
        cls.wq.close()

    def test_embeddings_and_signs(self):
        for c in FIELDS:
            n = len(c) - 1
            self.wq("nf = nfinit(%s); r = nf[6]" % pol_text(c))
            re_r = numbers(self.wq("vector(#r, i, real(r[i]))"))
            im_r = numbers(self.wq("vector(#r, i, imag(r[i]))"))
            exact = mpmath.polyroots(c, maxsteps=200, extraprec=200)
            r1 = sum(1 for z in exact if abs(mpmath.im(z)) < 1e-30)
            for _ in range(15):
                a = [self.rng.randint(-30, 30) for _ in range(n)]
                if not any(a):
                    continue
                x = " + ".join("(%d)*x^%d" % (ai, i) for i, ai in enumerate(a))
                self.wq("v = ideleprincipal(nf, %s)[2]" % x)
                logs = numbers(self.wq("vector(#v, i, real(v[i]))"))
                args = numbers(self.wq("vector(#v, i, imag(v[i]))"))
                self.assertEqual(len(logs), len(re_r))
                for i, (u, w) in enumerate(zip(re_r, im_r)):
                    # the root of mpmath's list this place stands for
                    z = min(exact, key=lambda t: abs(t - mpmath.mpc(u, w)) * abs(mpmath.conj(t) - mpmath.mpc(u, w)))
                    val = sum(ai * z ** k for k, ai in enumerate(a))
                    real_place = i < r1
                    want = mpmath.log(abs(val)) * (1 if real_place else 2)
                    self.assertLess(abs(logs[i] - want), mpmath.mpf(10) ** -20, (c, a, i))
                    if real_place:
                        sign = mpmath.re(val) < 0
                        self.assertLess(abs(abs(args[i]) - (mpmath.pi if sign else 0)),
                                        mpmath.mpf(10) ** -20, (c, a, i))


if __name__ == "__main__":
    unittest.main()
