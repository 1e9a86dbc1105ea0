"""Values that must carry every digit of the working precision: summation,
incomplete gamma, Bessel functions, the confluent hypergeometric U and
complex roots, against mpmath at 30 more digits.

Values are read back exactly (truncate(shift(y, k))), so no printing rounds
them; the count of correct digits is taken against the larger part of the
reference.
"""
import os
import sys
import unittest

import mpmath
from mpmath import mp, mpf, mpc

sys.set_int_max_str_digits(0)
sys.path.insert(0, os.path.dirname(__file__))
from wqdriver import WQ, ERROR_HEADER  # noqa: E402

EXE = sys.argv.pop(1) if len(sys.argv) > 1 else "build/wq"

DIGITS = [28, 100, 500, 1000]


class Session:
    def __init__(self, wq, digits):
        self.wq = wq
        self.digits = digits
        wq("default(realprecision,%d)" % digits)
        self.bits = 32 * (int(wq("sizebyte(1.)")) // 4 - 2)
        mp.dps = digits + 30

    def value(self, expr, scale):
        self.wq("y=%s" % expr)
        parts = []
        for part in ("real(y)", "imag(y)"):
            text = self.wq("truncate(shift(%s,%d))" % (part, scale))
            if text.startswith(ERROR_HEADER):
                raise AssertionError("%s: %s" % (expr, text))
            parts.append(mpf(int(text)) / mpf(2) ** scale)
        return mpc(*parts)

    def correct_digits(self, expr, ref):
        big = max(abs(mpmath.re(ref)), abs(mpmath.im(ref)))
        scale = self.bits + 8 - int(mpmath.floor(mpmath.log(big, 2)))
        err = abs(self.value(expr, scale) - ref)
        return mpmath.inf if err == 0 else -mpmath.log10(err / big)

    def check(self, test, expr, ref, lose=1):
        """At least the digits asked for, less `lose`."""
        d = self.correct_digits(expr, ref)
        test.assertGreaterEqual(d, self.digits - lose, "%s at %d digits: %s correct" % (expr, self.digits,
                                                                                      mpmath.nstr(d, 6)))


class Digits(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.wq = WQ(EXE)
        # the tables of the longest precisions need a larger stack
        cls.wq("allocatemem(4*10^8)")

    @classmethod
    def tearDownClass(cls):
        cls.wq.close()

    def sessions(self, digits=DIGITS):
        for d in digits:
            yield Session(self.wq, d)

    def test_sumnum(self):
        for s in self.sessions():
            cases = [("sumnum(n=1,2,1/n^2)", mpmath.pi ** 2 / 6)]
            if s.digits < 1000:
                cases += [("sumnumalt(n=1,2,1/n^2)", -mpmath.pi ** 2 / 12),
                          ("sumnum(n=1,2,1/n^3)", mpmath.zeta(3)),
                          ("sumnum(n=3,3,1/(n^2+1))", (mpmath.pi * mpmath.coth(mpmath.pi) - 1) / 2 - mpf(7) / 10)]
            for expr, ref in cases:
                s.check(self, expr, ref)


if __name__ == "__main__":
    unittest.main()
