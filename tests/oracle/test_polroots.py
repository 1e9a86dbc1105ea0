"""polroots against mpmath's polyroots: every root close to a distinct true
root, real roots first and increasing, complex roots in conjugate pairs."""
import os
import random
import sys
import unittest

import mpmath

sys.path.insert(0, os.path.dirname(__file__))
from wqdriver import WQ  # noqa: E402

EXE = sys.argv.pop(1) if len(sys.argv) > 1 else "build/wq"


def parse_roots(text):
    """The text of a vector of [re, im] pairs as a list of mpc."""
    body = text.strip()[1:-1]
    out = []
    for pair in body.split("], ["):
        a, b = pair.strip("[]").split(", ")
        out.append(mpmath.mpc(mpmath.mpf(a), mpmath.mpf(b)))
    return out


def true_roots(coeffs, digits):
    """mpmath roots of the polynomial with the given coefficients (leading
    first), with its own error bound checked."""
    with mpmath.workdps(digits + 30):
        roots, err = mpmath.polyroots(coeffs, maxsteps=2000, extraprec=4 * digits + 200,
                                      error=True)
        assert err < mpmath.mpf(10) ** (-digits - 5), err
        return roots


def pol_text(coeffs):
    n = len(coeffs) - 1
    terms = []
    for i, c in enumerate(coeffs):
        if isinstance(c, complex):
            c = "(%d + %d*I)" % (c.real, c.imag)
        terms.append("(%s)*x^%d" % (c, n - i))
    return "+".join(terms)


class PolRoots(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.wq = WQ(EXE)

    @classmethod
    def tearDownClass(cls):
        cls.wq.close()

    def roots_of(self, coeffs, digits):
        self.wq("default(realprecision, %d)" % digits)
        text = self.wq("v = polroots(%s); vector(#v, i, [real(v[i]), imag(v[i])])"
                       % pol_text(coeffs))
        self.assertFalse(text.startswith("[VESK"), text)
        with mpmath.workdps(digits + 30):
            return parse_roots(text)

    def check(self, coeffs, digits, tol_digits=None, want=None):
        got = self.roots_of(coeffs, digits)
        want = want or true_roots(coeffs, digits)
        self.assertEqual(len(got), len(coeffs) - 1)
        tol = mpmath.mpf(10) ** (-(tol_digits or digits - 3))
        free = list(want)
        with mpmath.workdps(digits + 30):
            for r in got:
                j = min(range(len(free)), key=lambda k: abs(free[k] - r))
                self.assertLess(abs(free[j] - r), tol * max(1, abs(r)), (coeffs, r, free[j]))
                free.pop(j)
            if all(not isinstance(c, complex) for c in coeffs):
                self.check_real_order(got, digits)
        return got

    def check_real_order(self, got, digits):
        reals = [r for r in got if r.imag == 0]
        self.assertEqual(got[:len(reals)], reals)
        self.assertEqual(reals, sorted(reals, key=lambda r: r.real))
        rest = got[len(reals):]
        self.assertEqual(len(rest) % 2, 0)
        for a, b in zip(rest[::2], rest[1::2]):
            self.assertLess(abs(a - b.conjugate()), mpmath.mpf(10) ** (3 - digits) * max(1, abs(a)))

    def test_random_integer_polynomials(self):
        rnd = random.Random(32)
        for deg in [2, 3, 5, 10, 17, 30, 50]:
            for _ in range(2):
                coeffs = [rnd.randint(-1000, 1000) for _ in range(deg + 1)]
                coeffs[0] = coeffs[0] or 1
                coeffs[-1] = coeffs[-1] or 1
                self.check(coeffs, 28)

    def test_precisions(self):
        coeffs = [3, 0, -7, 2, 11, -5]
        for digits in [9, 28, 100, 1000]:
            self.check(coeffs, digits)

    def test_wilkinson_and_mignotte(self):
        wil = [1]
        for k in range(1, 21):
            wil = [a - k * b for a, b in zip(wil + [0], [0] + wil)]
        self.check(wil, 38)
        # Mignotte: x^n - 2 (a x - 1)^2 has two roots very close to 1/a.
        a, n = 100, 12
        mig = [1] + [0] * n
        sq = [a * a, -2 * a, 1]
        for i, c in enumerate(sq):
            mig[n - 2 + i] -= 2 * c
        self.check(mig, 38)

    def test_complex_coefficients(self):
        rnd = random.Random(7)
        for deg in [3, 8, 20]:
            coeffs = [complex(rnd.randint(-50, 50), rnd.randint(-50, 50)) for _ in range(deg + 1)]
            coeffs[0] = coeffs[0] or 1 + 1j
            self.check(coeffs, 28)

    def test_multiple_and_clustered_roots(self):
        # Exact input: squarefree parts, each root repeated.
        self.check([1, -10, 45, -120, 210, -252, 210, -120, 45, -10, 1], 28,
                   want=[mpmath.mpf(1)] * 10)  # (x-1)^10
        # A cluster of close roots near the real axis, real coefficients.
        rs = [mpmath.mpc(1, 0), mpmath.mpc(1, 10 ** -8), mpmath.mpc(1, -10 ** -8),
              mpmath.mpc(1 + 10 ** -8, 0), mpmath.mpf(-2)]
        with mpmath.workdps(80):
            c = [mpmath.mpf(1)]
            for r in rs:
                c = [a - r * b for a, b in zip(c + [0], [0] + c)]
            scale = 10 ** 32
            coeffs = [int(mpmath.nint(x.real * scale)) for x in c]
        got = self.check(coeffs, 28, tol_digits=6)
        self.assertEqual(len(got), 5)


if __name__ == "__main__":
    unittest.main()
