"""The elementary functions against mpmath at several precisions.

Arguments are exact binary numbers (an integer mantissa shifted), so both
sides see the same input; results are read back exactly as integers
(truncate(shift(y, k))) and compared with mpmath computed with 64 more bits,
to within a few units of the last place of the real's mantissa.
"""
import os
import random
import sys
import unittest

import mpmath

sys.set_int_max_str_digits(0)
from mpmath import mp, mpf, mpc

sys.path.insert(0, os.path.dirname(__file__))
from wqdriver import WQ, ERROR_HEADER  # noqa: E402

EXE = sys.argv.pop(1) if len(sys.argv) > 1 else "build/wq"

DIGITS = [9, 28, 38, 100, 1000, 10000]
# Tolerances in units of the last place: one or two for a real function; a
# few of the larger part for complex results, built from several real
# operations.  Values are read at half an ulp's scale less one bit (a result
# that rounds up to the next power of two still fits), plus one unit of
# truncation.
ULPS = 3
CX_ULPS = 8


def args_for(digits):
    """How many random arguments of each kind to try at a precision."""
    return 12 if digits <= 100 else (4 if digits <= 1000 else 1)


class Session:
    def __init__(self, wq, digits):
        self.wq = wq
        self.digits = digits
        wq("default(realprecision,%d)" % digits)
        self.words = int(wq("sizebyte(1.)")) // 4
        self.bits = 32 * (self.words - 2)
        mp.prec = self.bits + 64

    def real_arg(self, rng, lo, hi, nbits=None):
        """An exact binary real in about [2^lo, 2^hi) of nbits significant
        bits (all of the precision by default), with its mpmath twin."""
        e = rng.randint(lo, hi)
        nbits = nbits or self.bits
        a = rng.getrandbits(nbits - 1) | (1 << (nbits - 2))
        if rng.random() < 0.5:
            a = -a
        sh = e - (nbits - 1)
        return "shift(%d*1.,%d)" % (a, sh), mpf(a) * mpf(2) ** sh

    def positive(self, s):
        return s[0].replace("shift(-", "shift("), abs(s[1])

    def read(self, expr, ref):
        """The value of expr, component by component, as integers at the
        scale of the reference; returns (integers, reference integers)."""
        big = max(abs(mpmath.re(ref)), abs(mpmath.im(ref)))
        if big == 0:
            raise AssertionError("zero reference for " + expr)
        k = self.bits - 2 - int(mpmath.floor(mpmath.log(big, 2)))
        self.wq("y=%s" % expr)
        got, want = [], []
        parts = [("real(y)", mpmath.re(ref)), ("imag(y)", mpmath.im(ref))] \
            if isinstance(ref, mpc) else [("y", ref)]
        for name, r in parts:
            text = self.wq("truncate(shift(%s,%d))" % (name, k))
            if text.startswith(ERROR_HEADER):
                raise AssertionError("%s (%s, %d): %s" % (expr, name, k, text))
            got.append(int(text))
            want.append(r * mpf(2) ** k)
        return got, want


def check(test, s, expr, ref):
    got, want = s.read(expr, ref)
    tol = (CX_ULPS if isinstance(ref, mpc) else ULPS) / 2 + 1
    for g, w in zip(got, want):
        test.assertLessEqual(abs(g - w), tol,
                             "%s at %d digits: off by %s" % (expr[:200], s.digits, mpmath.nstr(g - w, 5)))


def acosh_text(z):
    """The inverse hyperbolic cosine of a complex number keeps its
    imaginary part non-negative (log(z + sqrt(z^2 - 1)), negated when its
    imaginary part is negative); mpmath keeps the real part non-negative."""
    w = mpmath.acosh(z)
    return -w if mpmath.im(w) < 0 else w


def acos_text(z):
    return -1j * acosh_text(z)


class Transcendental(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.wq = WQ(EXE)

    @classmethod
    def tearDownClass(cls):
        cls.wq.close()

    def each_precision(self, body):
        for d in DIGITS:
            rng = random.Random(1000 + d)
            s = Session(self.wq, d)
            for _ in range(args_for(d)):
                body(s, rng)

    def test_real_functions_on_moderate_and_tiny_arguments(self):
        cases = [
            ("exp", mpmath.exp, -40, 6, False),
            ("log", mpmath.log, -60, 60, True),
            ("sin", mpmath.sin, -30, 8, False),
            ("cos", mpmath.cos, -30, 8, False),
            ("tan", mpmath.tan, -30, 0, False),
            ("sqrt", mpmath.sqrt, -60, 60, True),
            ("atan", mpmath.atan, -40, 40, False),
            ("sinh", mpmath.sinh, -40, 5, False),
            ("cosh", mpmath.cosh, -40, 5, False),
            ("tanh", mpmath.tanh, -40, 4, False),
            ("asinh", mpmath.asinh, -40, 40, False),
            ("atanh", mpmath.atanh, -40, -1, False),
            ("asin", mpmath.asin, -40, -1, False),
            ("acos", mpmath.acos, -40, -1, False),
            ("cotan", mpmath.cot, -30, 0, False),
        ]

        def body(s, rng):
            for name, f, lo, hi, pos in cases:
                a = s.real_arg(rng, lo, hi)
                if pos:
                    a = s.positive(a)
                check(self, s, "%s(%s)" % (name, a[0]), f(a[1]))

        self.each_precision(body)

    def test_acosh_agm_powers_and_roots(self):
        def body(s, rng):
            a = s.positive(s.real_arg(rng, 0, 30))
            one = mpf(1)
            x = "(1+%s)" % a[0]
            check(self, s, "acosh(%s)" % x, mpmath.acosh(one + a[1]))
            b = s.positive(s.real_arg(rng, -20, 20))
            check(self, s, "agm(1,%s)" % b[0], mpmath.agm(1, b[1]))
            c = s.real_arg(rng, -3, 3)
            check(self, s, "%s^%s" % (b[0], c[0]), b[1] ** c[1])
            check(self, s, "sqrtn(%s,3)" % b[0], mpmath.cbrt(b[1]))
            check(self, s, "sqrtn(%s,-7)" % b[0], b[1] ** (mpf(-1) / 7))

        self.each_precision(body)

    def test_large_arguments(self):
        # exp near the top of the exponent range, trigonometric functions
        # of arguments that need many multiples of pi/2 removed, logarithms
        # of huge and tiny numbers
        def body(s, rng):
            a = s.real_arg(rng, 20, 27)
            check(self, s, "exp(%s)" % a[0], mpmath.exp(a[1]))
            b = s.real_arg(rng, 10, 30)
            check(self, s, "sin(%s)" % b[0], mpmath.sin(b[1]))
            check(self, s, "cos(%s)" % b[0], mpmath.cos(b[1]))
            check(self, s, "atan(%s)" % b[0], mpmath.atan(b[1]))
            c = s.positive(s.real_arg(rng, 100000, 200000))
            check(self, s, "log(%s)" % c[0], mpmath.log(c[1]))
            c = s.positive(s.real_arg(rng, -200000, -100000))
            check(self, s, "log(%s)" % c[0], mpmath.log(c[1]))

        self.each_precision(body)

    def test_near_one_and_near_the_cuts(self):
        def body(s, rng):
            # 1 + eps must be exact at the precision
            e = rng.randint(-s.bits // 2, -8)
            eps = s.real_arg(rng, e, e, s.bits + e - 1)
            x = "(1+%s)" % eps[0]
            check(self, s, "log%s" % x, mpmath.log(1 + eps[1]))
            y = "(1-%s)" % s.positive(eps)[0]
            check(self, s, "asin%s" % y, mpmath.asin(1 - abs(eps[1])))
            check(self, s, "acos%s" % y, mpmath.acos(1 - abs(eps[1])))
            check(self, s, "atanh%s" % y, mpmath.atanh(1 - abs(eps[1])))
            # just above and below the negative real axis
            t = s.positive(s.real_arg(rng, -60, -10))
            for sign in (1, -1):
                z = "(-2+%d*%s*I)" % (sign, t[0])
                ref = mpc(-2, sign * t[1])
                check(self, s, "log%s" % z, mpmath.log(ref))
                check(self, s, "sqrt%s" % z, mpmath.sqrt(ref))

        self.each_precision(body)

    def test_complex_functions(self):
        cases = [
            ("exp", mpmath.exp), ("log", mpmath.log), ("sin", mpmath.sin),
            ("cos", mpmath.cos), ("sqrt", mpmath.sqrt), ("tan", mpmath.tan),
            ("atan", mpmath.atan), ("asin", mpmath.asin), ("acos", acos_text),
            ("sinh", mpmath.sinh), ("cosh", mpmath.cosh), ("tanh", mpmath.tanh),
            ("asinh", mpmath.asinh), ("acosh", acosh_text), ("atanh", mpmath.atanh),
        ]

        def body(s, rng):
            a = s.real_arg(rng, -3, 2)
            b = s.real_arg(rng, -3, 2)
            z = "(%s+%s*I)" % (a[0], b[0])
            ref = mpc(a[1], b[1])
            for name, f in cases:
                check(self, s, "%s%s" % (name, z), f(ref))
            check(self, s, "arg%s" % z, mpmath.arg(ref))
            # near 0, where the forms in e^z and e^-z cancel
            a = s.real_arg(rng, -40, -20)
            b = s.real_arg(rng, -40, -20)
            t = "(%s+%s*I)" % (a[0], b[0])
            small = mpc(a[1], b[1])
            for name, f in cases:
                if name not in ("log", "acos", "acosh"):
                    check(self, s, "%s%s" % (name, t), f(small))
            w = mpc(b[1], a[1])
            check(self, s, "%s^(%s+%s*I)" % (z, b[0], a[0]), ref ** w)

        self.each_precision(body)

    def test_constants_through_growing_and_shrinking_caches(self):
        # each precision asked after longer ones must give the digits a
        # fresh computation gives
        order = [38, 1000, 28, 100, 3000, 9, 2000]
        for d in order:
            s = Session(self.wq, d)
            check(self, s, "Pi", +mpmath.pi)
            check(self, s, "log(2)", mpmath.log(2))
            check(self, s, "Euler", +mpmath.euler)
            check(self, s, "exp(100000.5)", mpmath.exp(mpf("100000.5")))


if __name__ == "__main__":
    unittest.main()
