"""Gamma, zeta, polylogarithms and modular functions against mpmath, and the
exact Bernoulli numbers against sympy.

Arguments are dyadic rationals, exact in binary at every precision, so both
sides see the same input.  Values are read back exactly (truncate(shift(y,
k))) and compared with mpmath at 64 more bits; the tolerance allows for the
rounding of the long sums these functions make (a few bits), not for a
wrong formula or a lost word of precision.
"""
import os
import sys
import unittest

import mpmath
import sympy
from mpmath import mp, mpf, mpc

sys.set_int_max_str_digits(0)
sys.path.insert(0, os.path.dirname(__file__))
from wqdriver import WQ, ERROR_HEADER  # noqa: E402

EXE = sys.argv.pop(1) if len(sys.argv) > 1 else "build/wq"

DIGITS = [28, 100, 1000]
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
        """Pairs (got, want) of integers at the scale of the largest part of
        the reference."""
        big = max(abs(mpmath.re(ref)), abs(mpmath.im(ref)))
        k = self.bits - 2 - int(mpmath.floor(mpmath.log(big, 2)))
        self.wq("y=%s" % expr)
        if isinstance(ref, mpc):
            return [self.ints("real(y)", ref.real, k), self.ints("imag(y)", ref.imag, k)]
        return [self.ints("y", ref, k)]

    def check(self, test, expr, ref, slack=SLACK_BITS):
        for got, want in self.parts(expr, ref):
            test.assertLessEqual(abs(got - want), 2 ** slack,
                                 "%s at %d digits: off by %s" % (expr, self.digits, mpmath.nstr(got - want, 5)))


def digamma_ref(x):
    """psi(x) from mpmath's digamma far to the right, psi(x) = psi(x + N) -
    sum_{k < N} 1/(x + k) (reflected first in the left half-plane): mpmath's
    own choice of Bernoulli terms stalls on some complex arguments."""
    if mpmath.re(x) < 0.5:
        return digamma_ref(1 - x) - mpmath.pi * mpmath.cot(mpmath.pi * x)
    n = mp.prec // 4 + 10
    return mpmath.digamma(x + n) - mpmath.fsum(1 / (x + k) for k in range(n))


class Transcendental2(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.wq = WQ(EXE)

    @classmethod
    def tearDownClass(cls):
        cls.wq.close()

    def sessions(self):
        for d in DIGITS:
            yield Session(self.wq, d)

    # arguments of the gamma family: small, near poles, negative half
    # integers, large, and complex ones in both half-planes
    GAMMA_ARGS = [dy(7, 2), dy(1, 7), dy(-7, 1), dy(-3 * 1024 + 1, 10), dy(14113, 3),
                  cx(dy(2), dy(3)), cx(dy(-3, 1), dy(1, 1)), cx(dy(1, 2), dy(20)),
                  cx(dy(50), dy(100)), cx(dy(-25, 2), dy(-3, 3))]

    def test_gamma_and_psi(self):
        for s in self.sessions():
            for text, x in self.GAMMA_ARGS:
                s.check(self, "gamma(%s)" % text, mpmath.gamma(x))
                s.check(self, "psi(%s)" % text, digamma_ref(x))

    def test_lngamma_modulo_2_pi_i(self):
        # the branch of the reflected region differs from mpmath's loggamma by
        # a multiple of 2 pi i; the real part is the same
        for s in self.sessions():
            for text, x in self.GAMMA_ARGS:
                want = mpmath.loggamma(x)
                s.wq("y=lngamma(%s)" % text)
                im = mpf(s.wq("imag(y)").replace(" E", "e"))
                k = mpmath.nint((im - mpmath.im(want)) / (2 * mpmath.pi))
                want = want + 2j * mpmath.pi * k
                if mpmath.im(want) == 0:
                    want = mpmath.re(want)
                s.check(self, "lngamma(%s)" % text, want)

    def test_lngamma_is_continuous_across_the_reflection_cut(self):
        # On Re x = -1/2 - 2j the reflection's sine is a negative real: the
        # value must be the one continuous with both sides of the line.
        def branch(s, text, x):
            s.wq("y=lngamma(%s)" % text)
            im = mpf(s.wq("imag(y)").replace(" E", "e"))
            return mpmath.nint((im - mpmath.im(mpmath.loggamma(x))) / (2 * mpmath.pi))
        for s in self.sessions():
            for re in (dy(-1, 1), dy(-5, 1), dy(-9, 1), dy(-41, 1)):
                for im in (dy(1, 3), dy(-1, 3), dy(1), dy(-3, 2), dy(7)):
                    text, x = cx(re, im)
                    k = branch(s, text, x)
                    for side in (-1, 1):
                        near = cx(dy(re[1] * 2 ** 20 + side, 20), im)
                        self.assertEqual(branch(s, *near), k, (text, side, s.digits))
                    s.check(self, "lngamma(%s)" % text, mpmath.loggamma(x) + 2j * mpmath.pi * k)

    def test_zeta_at_integers(self):
        for s in self.sessions():
            for k in [2, 3, 4, 5, 7, 10, 11, 51, 100, 101, 333]:
                s.check(self, "zeta(%d)" % k, mpmath.zeta(k))
            # at negative odd integers, -B_(n+1)/(n+1) exactly
            for n in [1, 3, 5, 21, 99]:
                b = sympy.bernoulli(n + 1)
                want = mpf(-b.p) / mpf(b.q) / (n + 1)
                s.check(self, "zeta(%d)" % -n, want)

    def test_zeta_at_real_and_complex_points(self):
        pts = [dy(1, 1), dy(3, 1), dy(-7, 1), dy(1025, 10), dy(81, 2),
               cx(dy(1, 1), dy(1809, 7)), cx(dy(1, 1), dy(100)), cx(dy(-3), dy(5)),
               cx(dy(2), dy(1, 3)), cx(dy(3, 2), dy(-30))]
        for s in self.sessions():
            for text, x in pts:
                s.check(self, "zeta(%s)" % text, mpmath.zeta(x), SLACK_BITS + 4)

    def test_polylog_inside_and_outside_the_disc(self):
        pts = [dy(1, 3), dy(-1, 1), cx(dy(2, 2), dy(1, 1)), dy(3), cx(dy(-5), dy(2)),
               dy(29, 5), cx(dy(0), dy(1)), dy(-17, 2)]
        for s in self.sessions():
            orders = range(1, 11) if s.digits < 1000 else [1, 2, 3, 7, 10]
            for m in orders:
                for text, x in pts:
                    s.check(self, "polylog(%d,%s)" % (m, text), mpmath.polylog(m, x))
            s.check(self, "dilog(%s)" % dy(3, 2)[0], mpmath.polylog(2, mpf(3) / 4))

    def test_modified_polylogarithms(self):
        # Every term of the D and P forms takes the part (real for odd m,
        # imaginary for even m) of the outer order m.
        def re_m(m, z):
            return mpmath.re(z) if m % 2 else mpmath.im(z)

        def modified(m, x, kind):
            inv = abs(x) >= 1
            if inv:
                x = 1 / x
            a = -mpmath.log(abs(x))
            if kind == "p":
                L = -2 * a
                v = re_m(m, mpmath.polylog(m, x)) + (L / 4 if m == 1 else 0)
                for k in range(1, m):
                    c = L ** k / mpmath.factorial(k)
                    if k == 1:
                        v -= c / 2 * re_m(m, mpmath.polylog(m - 1, x))
                    elif k % 2 == 0:
                        v += c * mpmath.bernoulli(k) * re_m(m, mpmath.polylog(m - k, x))
            else:
                v = mpmath.fsum(a ** k / mpmath.factorial(k) * re_m(m, mpmath.polylog(m - k, x))
                                for k in range(m))
                if m % 2 and kind == "d":
                    v += mpmath.log(abs(1 - x)) * a ** (m - 1) / mpmath.factorial(m)
                elif m % 2:
                    v -= a ** m / (2 * mpmath.factorial(m))
            return -v if inv and m % 2 == 0 else v

        pts = [cx(dy(1, 1), dy(1, 1)), dy(1, 1), dy(-3, 2), cx(dy(-1, 3), dy(5, 2)), dy(7, 1), cx(dy(3), dy(-2))]
        for s in (Session(self.wq, 28), Session(self.wq, 100)):
            for m in (2, 3, 4, 5):
                for text, x in pts:
                    if m % 2 == 0 and mpmath.im(x) == 0:
                        continue  # the imaginary part of a real point's terms
                    for flag, kind in ((1, "d"), (2, "dold"), (3, "p")):
                        s.check(self, "polylog(%d,%s,%d)" % (m, text, flag), modified(m, x, kind))
        # the values the forms are known by
        s = Session(self.wq, 28)
        s.check(self, "polylog(2,1/2+I/2,1)", mpf("0.91596559417721901505460351493238411077414937"))
        s.check(self, "polylog(3,1/2,1)", mpf("1.0517997902646449997247708913225187419"))

    def test_eta_and_j(self):
        taus = [cx(dy(0), dy(1)), cx(dy(1, 3), dy(3, 2)), cx(dy(5, 1), dy(1, 4)),
                cx(dy(-3, 2), dy(1, 6))]
        for s in self.sessions():
            for text, tau in taus:
                s.check(self, "eta(%s,1)" % text, mpmath.eta(tau))
                s.check(self, "eta(%s)" % text,
                        mpmath.qp(mpmath.exp(2 * mpmath.pi * 1j * tau)))
                s.check(self, "ellj(%s)" % text, 1728 * mpmath.kleinj(tau), SLACK_BITS + 8)
            # Im tau large: j is 1/q + 744 + ...
            tau = cx(dy(1, 2), dy(20))
            s.check(self, "ellj(%s)" % tau[0], 1728 * mpmath.kleinj(tau[1]))

    def test_weber_identities(self):
        # f^8 = f1^8 + f2^8, f f1 f2 = sqrt 2 and j = (f^24 - 16)^3 / f^24
        for s in self.sessions():
            for text, tau in [cx(dy(1, 3), dy(5, 2)), cx(dy(0), dy(2))]:
                s.wq("f=weber(%s);f1=weber(%s,1);f2=weber(%s,2)" % (text, text, text))
                s.check(self, "f^8-f1^8-f2^8+1", mpc(1), 8)
                s.check(self, "f*f1*f2", mpc(mpmath.sqrt(2)), 8)
                s.check(self, "(f^24-16)^3/f^24", 1728 * mpmath.kleinj(tau), SLACK_BITS + 8)

    def test_theta_and_derivatives(self):
        qs = [dy(1, 1), cx(dy(3, 3), dy(1, 2)), dy(-3, 2)]
        zs = [dy(1), cx(dy(1, 1), dy(2)), dy(-5, 2)]
        for s in self.sessions():
            for qt, q in qs:
                for zt, z in zs:
                    s.check(self, "theta(%s,%s)" % (qt, zt), mpmath.jtheta(1, z, q))
                for k in [1, 3, 5, 9]:
                    s.check(self, "thetanullk(%s,%d)" % (qt, k), mpmath.jtheta(1, 0, q, k))

    def test_bernfrac_against_sympy(self):
        Session(self.wq, 28)
        ns = list(range(0, 202, 2)) + [1, 3, 999] + list(range(202, 2001, 97)) + [2000]
        for n in ns:
            got = self.wq("bernfrac(%d)" % n)
            b = sympy.bernoulli(n) if n != 1 else sympy.Rational(-1, 2)
            self.assertEqual(got, str(b), n)


if __name__ == "__main__":
    unittest.main()
