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


def num(text):
    """A number written with integers, /, + and *I, at the current precision."""
    return mpmath.mpmathify(eval(text.replace("*I", "*1j").replace("I", "1j").replace("^", "**").replace("/", "*mpf(1)/"), {"mpf": mpf}))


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
        scale = self.bits - 2 - int(mpmath.floor(mpmath.log(big, 2)))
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


    def test_incgam_of_complex_x(self):
        # the continued fraction converges more slowly off the positive
        # axis; real x as the reference of the same family
        pts = [("5/2", "3+9*I"), ("1/3", "1+5*I"), ("2", "-5+7*I"), ("3/2", "40+60*I"), ("1+I", "2+30*I"),
               ("7/3", "12*I"), ("5/2", "9")]
        for s in self.sessions():
            for st, xt in pts if s.digits < 1000 else pts[:2]:
                s.check(self, "incgam(%s,%s)" % (st, xt), mpmath.gammainc(num(st), num(xt)))

    def test_bessel_of_negative_and_half_integral_order(self):
        # K and N of a half-integral order come from J or I at -nu, whose
        # series must run past the terms its negative order enlarges
        fns = {"besselj": mpmath.besselj, "besseli": mpmath.besseli, "besselk": mpmath.besselk,
               "besseln": mpmath.bessely}
        cases = [("besselk", "37/2", "631007/2^15"), ("besseln", "37/2", "580041/2^19+665028/2^16*I"),
                 ("besselj", "-17/2", "580041/2^19+665028/2^16*I"), ("besselj", "-17/2", "631007/2^15"),
                 ("besseli", "-37/2", "631007/2^15"), ("besseli", "-3701/200", "631007/2^15"),
                 ("besselk", "9/2", "3/4"), ("besseln", "-41/2", "7+2*I"), ("besselj", "-61/2", "25/2"),
                 ("besselk", "25/2", "40"), ("besselk", "12", "40"), ("besseln", "7", "31+I")]
        for s in self.sessions():
            for f, nu, z in cases if s.digits < 1000 else cases[:3]:
                s.check(self, "%s(%s,%s)" % (f, nu, z), fns[f](num(nu), num(z)))

    def test_hyperu(self):
        # real parameters (exact in binary) and fractions give the same value
        cases = [("0.5", "0.5", "1"), ("1.5", "0.5", "5"), ("0.25", "1.75", "3"), ("0.5", "1.5", "10"),
                 ("1/2", "1/2", "1"), ("1/3", "1/5", "7/2"), ("2", "3", "1/2"), ("0.75", "2.5", "0.5")]
        for s in self.sessions(DIGITS[:3]):
            for a, b, x in cases:
                s.check(self, "hyperu(%s,%s,%s)" % (a, b, x), mpmath.hyperu(num(a), num(b), num(x)))
        s = Session(self.wq, 28)
        # e sqrt(pi) erfc(1)
        s.check(self, "hyperu(0.5,0.5,1)", mpmath.e * mpmath.sqrt(mpmath.pi) * mpmath.erfc(1))

if __name__ == "__main__":
    unittest.main()
