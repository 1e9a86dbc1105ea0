"""Bessel functions, U, the incomplete gamma functions, E1 and erfc against
mpmath at 28 and 100 digits.

Arguments are dyadic rationals, exact in binary at every precision, so both
sides see the same input.  Values are read back exactly (truncate(shift(y,
k))) and compared with mpmath at 64 more bits, scaled to the largest part
of the reference; the tolerance allows for the rounding of long sums, not
for a wrong formula or a lost word.
"""
import os
import sys
import unittest
from fractions import Fraction

import mpmath
from mpmath import mp, mpf, mpc

sys.set_int_max_str_digits(0)
sys.path.insert(0, os.path.dirname(__file__))
from wqdriver import WQ, ERROR_HEADER  # noqa: E402

EXE = sys.argv.pop(1) if len(sys.argv) > 1 else "build/wq"

DIGITS = [28, 100]
SLACK_BITS = 12


def dy(a, k=0):
    """The dyadic a/2^k as WQ text and as an mpf."""
    return ("(%d/2^%d)" % (a, k), mpf(a) / mpf(2) ** k)


def cx(re, im):
    return ("(%s+%s*I)" % (re[0], im[0]), mpc(re[1], im[1]))


class Session:
    def __init__(self, wq, digits):
        self.wq = wq
        self.digits = digits
        wq("default(realprecision,%d)" % digits)
        self.bits = 32 * (int(wq("sizebyte(1.)")) // 4 - 2)
        mp.prec = self.bits + 64

    def ints(self, name, ref, k):
        text = self.wq("truncate(shift(%s,%d))" % (name, k))
        if text.startswith(ERROR_HEADER):
            raise AssertionError("%s: %s" % (name, text))
        return int(text), ref * mpf(2) ** k

    def parts(self, expr, ref):
        big = max(abs(mpmath.re(ref)), abs(mpmath.im(ref)))
        k = self.bits - 2 - int(mpmath.floor(mpmath.log(big, 2)))
        got = self.wq("y=%s" % expr)
        if got.startswith(ERROR_HEADER):
            raise AssertionError("%s: %s" % (expr, got))
        if isinstance(ref, mpc):
            return [self.ints("real(y)", ref.real, k), self.ints("imag(y)", ref.imag, k)]
        return [self.ints("y", ref, k)]

    def check(self, test, expr, ref, slack=SLACK_BITS):
        for got, want in self.parts(expr, ref):
            test.assertLessEqual(abs(got - want), 2 ** slack,
                                 "%s at %d digits: off by %s" % (expr, self.digits, mpmath.nstr(got - want, 5)))


# arguments: small, moderate, large (the series then works with extra
# words), negative and complex
ARGS = [dy(1, 3), dy(5, 2), dy(30), dy(-3, 1), cx(dy(2), dy(3)), cx(dy(-1, 1), dy(-7, 2))]
# integral, half-integral, other rational, real and complex indices
THIRD = ("(1/3)", Fraction(1, 3))  # exact: mpmath rounds it at its working precision
ORDERS = [dy(0), dy(1), dy(5), dy(-3), dy(1, 1), dy(-7, 1), THIRD, dy(-5, 3), cx(dy(1), dy(1, 1))]


class Bessel(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.wq = WQ(EXE)

    @classmethod
    def tearDownClass(cls):
        cls.wq.close()

    def sessions(self):
        for d in DIGITS:
            yield Session(self.wq, d)

    def test_j_and_i(self):
        for s in self.sessions():
            for nt, nv in ORDERS:
                for zt, zv in ARGS:
                    s.check(self, "besselj(%s,%s)" % (nt, zt), mpmath.besselj(nv, zv))
                    s.check(self, "besseli(%s,%s)" % (nt, zt), mpmath.besseli(nv, zv))

    def test_half_integral_j(self):
        for s in self.sessions():
            for n in [0, 1, 4, 15]:
                for zt, zv in [dy(1, 2), dy(3, 1), dy(20), cx(dy(1), dy(-2)), dy(-5, 1)]:
                    s.check(self, "besseljh(%d,%s)" % (n, zt), mpmath.besselj(n + mpf(1) / 2, zv))
            s.check(self, "besseljh(-3,%s)" % dy(7, 2)[0], mpmath.besselj(-mpf(5) / 2, dy(7, 2)[1]))

    def test_k_n_and_hankel(self):
        # besselk(0, x) takes the older K routine on the positive axis
        args = ARGS + [dy(1, 20), dy(200), dy(-1, 2)]
        for s in self.sessions():
            for nt, nv in ORDERS:
                for zt, zv in args:
                    s.check(self, "besselk(%s,%s)" % (nt, zt), mpmath.besselk(nv, zv))
                    s.check(self, "besseln(%s,%s)" % (nt, zt), mpmath.bessely(nv, zv))
                s.check(self, "besselh1(%s,%s)" % (nt, ARGS[1][0]), mpmath.hankel1(nv, ARGS[1][1]))
                s.check(self, "besselh2(%s,%s)" % (nt, ARGS[4][0]), mpmath.hankel2(nv, ARGS[4][1]))

    def test_older_k_routines_and_u(self):
        for s in self.sessions():
            for nt, nv in [dy(0), dy(1, 1), THIRD, dy(7), dy(-9, 2)]:
                for zt, zv in [dy(1, 10), dy(1), dy(7, 1), dy(60), dy(300)]:
                    for flag in [1, 2]:
                        s.check(self, "besselk(%s,%s,%d)" % (nt, zt, flag), mpmath.besselk(nv, zv))
            s.check(self, "besselk(1+I,3/2,2)", mpmath.besselk(mpc(1, 1), mpf(3) / 2))
            for (at, av), (bt, bv) in [(dy(1), dy(1)), (dy(1, 1), dy(3, 1)), (dy(-3, 1), dy(2)),
                                       (dy(7), dy(-5, 2)), (cx(dy(1), dy(2)), dy(1, 1))]:
                for xt, xv in [dy(1, 30), dy(1, 3), dy(5, 1), dy(40), dy(500)]:
                    s.check(self, "hyperu(%s,%s,%s)" % (at, bt, xt), mpmath.hyperu(av, bv, xv))


class Incgam(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.wq = WQ(EXE)

    @classmethod
    def tearDownClass(cls):
        cls.wq.close()

    def sessions(self):
        for d in DIGITS:
            yield Session(self.wq, d)

    def test_incgam_and_incgamc(self):
        # both sides of the switch between the series and the continued
        # fraction, non-positive s (integers and not), tiny x and complex
        # arguments
        cases = [(dy(5, 1), dy(3, 2)), (dy(5, 1), dy(9)), (dy(1), dy(1)), (dy(7), dy(6)),
                 (dy(1, 10), dy(1, 1)), (dy(3), dy(100)),
                 (dy(0), dy(5, 1)), (dy(0), dy(1, 20)), (dy(-1, 1), dy(1, 40)),
                 (dy(-3), dy(1, 3)), (dy(-7, 2), dy(3, 2)), (dy(-5, 1), dy(7)),
                 (cx(dy(1), dy(1)), cx(dy(2), dy(1))), (cx(dy(-1, 1), dy(2)), dy(1, 2)),
                 (dy(3, 1), cx(dy(1, 4), dy(-1, 3))), (dy(3, 2), dy(5000)), (dy(3, 2), cx(dy(900), dy(700)))]
        for s in self.sessions():
            for (st, sv), (xt, xv) in cases:
                s.check(self, "incgam(%s,%s)" % (st, xt), mpmath.gammainc(sv, xv))
                if mpmath.re(sv) > 0:
                    s.check(self, "incgamc(%s,%s)" % (st, xt), mpmath.gammainc(sv, 0, xv))
            s.check(self, "incgam(5/2,3/2,gamma(5/2))", mpmath.gammainc(mpf(5) / 2, mpf(3) / 2))

    def test_incgam_at_tiny_x_is_quick(self):
        # the continued fraction would take about 1/x steps here
        for s in self.sessions():
            for st, sv in [dy(0), dy(-1, 1), dy(-2), dy(-9, 2)]:
                xt, xv = dy(1, 100)
                s.check(self, "incgam(%s,%s)" % (st, xt), mpmath.gammainc(sv, xv))

    def test_eint1(self):
        for s in self.sessions():
            for xt, xv in [dy(1, 30), dy(1, 1), dy(1), dy(31, 1), dy(16), dy(17), dy(300), dy(20000)]:
                s.check(self, "eint1(%s)" % xt, mpmath.e1(xv))
            # below 0 the real value -Ei(-x)
            for xt, xv in [dy(-1), dy(-1, 5), dy(-45), dy(-200), dy(-2000)]:
                s.check(self, "eint1(%s)" % xt, -mpmath.ei(-xv))

    def test_eint1_vector(self):
        # entries past 4/x come from the Taylor expansions, the rest directly
        for s in self.sessions():
            for (xt, xv), n in [(dy(1, 2), 40), (dy(3), 25), (dy(1, 5), 130)]:
                for k in [1, n // 3, n // 2 + 1, n - 1, n]:
                    s.check(self, "eint1(%s,%d)[%d]" % (xt, n, k), mpmath.e1(k * xv))

    def test_erfc(self):
        for s in self.sessions():
            for xt, xv in [dy(1, 3), dy(3, 2), dy(3), dy(-5, 1), dy(27, 2), dy(-1, 10)]:
                s.check(self, "erfc(%s)" % xt, mpmath.erfc(xv))


if __name__ == "__main__":
    unittest.main()
