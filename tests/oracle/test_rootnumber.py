"""Artin root numbers of ray class characters.

Over Q the ray class group modulo [q, [1]] is (Z/q)^*, and for a primitive
Dirichlet character chi of conductor q the root number is the normalised
Gauss sum tau(chi) / (i^a sqrt q), a = 0 for even and 1 for odd characters;
mpmath computes it from the definition.  The characters are given to
bnrrootnumber on the exponents of the ray class generator, so the two sides
are compared as multisets.  Over quadratic fields there is no closed form:
|W| = 1 and W(chi) W(conj chi) = 1 (W(conj chi) is conj W(chi)), and real
characters give exactly 1; flag 0 on a character of smaller conductor
agrees with flag 1 on the ray class group of that conductor."""
import os
import re
import sys
import unittest

from math import gcd

import mpmath as mp
from sympy import primitive_root

sys.path.insert(0, os.path.dirname(__file__))
from wqdriver import WQ  # noqa: E402

EXE = sys.argv.pop(1) if len(sys.argv) > 1 else "build/wq"
DIGITS = 38
mp.mp.dps = DIGITS + 10


def complex_of(text):
    """A printed real or complex number as an mpmath mpc."""
    t = text.strip().replace(" ", "")
    t = re.sub(r"E", "e", t)
    m = re.fullmatch(r"([-+]?[0-9.]+(?:e[-+]?\d+)?)?(?:([-+]?[0-9.]*(?:e[-+]?\d+)?)\*I)?", t)
    if not m:
        raise ValueError(text)
    re_part = mp.mpf(m.group(1)) if m.group(1) else mp.mpf(0)
    im = m.group(2)
    im_part = mp.mpf(0) if im is None else mp.mpf(im if im not in ("", "+", "-") else im + "1")
    return mp.mpc(re_part, im_part)


def split_vector(text):
    body = text.strip()
    assert body[0] == "[" and body[-1] == "]", body
    return [complex_of(x) for x in body[1:-1].split(",")]


def dirichlet_root_numbers(q):
    """tau(chi) / (i^a sqrt q) over the nontrivial characters mod a prime q."""
    g = primitive_root(q)
    log = {pow(g, j, q): j for j in range(q - 1)}
    out = []
    for k in range(1, q - 1):
        def chi(n):
            return mp.expjpi(mp.mpf(2 * k * log[n % q]) / (q - 1))
        tau = mp.fsum(chi(n) * mp.expjpi(mp.mpf(2 * n) / q) for n in range(1, q))
        a = k % 2  # chi(-1) = chi(g)^((q - 1) / 2) = (-1)^k
        out.append(tau / (mp.j ** a * mp.sqrt(q)))
    return out


def close(x, y, tol=mp.mpf(10) ** -(DIGITS - 4)):
    return abs(x - y) < tol


class RootNumbers(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.wq = WQ(EXE)
        cls.wq("default(realprecision, %d)" % DIGITS)

    @classmethod
    def tearDownClass(cls):
        cls.wq.close()

    def test_dirichlet_characters(self):
        self.wq("bnfQ = bnfinit(y)")
        for q in (5, 7, 11, 13):
            with self.subTest(q=q):
                # Flag 0 finds the conductor: q alone for the even
                # characters, q with the place for the odd ones.
                got = split_vector(self.wq(
                    "r = bnrinit(bnfQ, [%d, [1]], 1); vector(%d, k, bnrrootnumber(r, [k]))" % (q, q - 2)))
                want = dirichlet_root_numbers(q)
                for w in got:
                    self.assertTrue(close(abs(w), 1), w)
                left = list(want)
                for w in got:
                    i = next((i for i, x in enumerate(left) if close(x, w)), None)
                    self.assertIsNotNone(i, "W = %s not among the Gauss sums of %d" % (w, q))
                    left.pop(i)
                # The quadratic character gives 1 exactly.
                self.assertEqual(self.wq("bnrrootnumber(r, [%d])" % ((q - 1) // 2)), "1")

    def test_flag_one_on_the_conductor(self):
        # The even characters mod 13 as characters of (Z/13)^* / {+-1}.
        self.wq("bnfQ = bnfinit(y)")
        a = split_vector(self.wq("r = bnrinit(bnfQ, [13, [1]], 1); vector(5, k, bnrrootnumber(r, [2 * k]))"))
        b = split_vector(self.wq("r2 = bnrinit(bnfQ, 13, 1); vector(5, k, bnrrootnumber(r2, [k], 1))"))
        for x, y in zip(a, b):
            self.assertTrue(close(x, y), (x, y))

    def test_quadratic_fields(self):
        cases = [("y^2 - 5", "[4, [1, 1]]"), ("y^2 - 5", "11"), ("y^2 + 1", "idealpow(K, idealprimedec(K, 13)[1], 2)"),
                 ("y^2 + 23", "[7, 0; 0, 7]"), ("y^2 - 2", "[7, [1, 0]]")]
        for pol, mod in cases:
            with self.subTest(pol=pol, mod=mod):
                self.wq("K = bnfinit(%s); R = bnrinit(K, %s, 1); c = R.cyc" % (pol, mod))
                text = self.wq("c")
                self.assertRegex(text, r"^\[[\d, ]*\]$")
                cyc = [int(t) for t in re.findall(r"-?\d+", text)]
                chars = [[]]
                for n in cyc:
                    chars = [x + [e] for x in chars for e in range(n)]
                for chi in chars[1:]:
                    conj = [(-e) % n for e, n in zip(chi, cyc)]
                    w1 = complex_of(self.wq("bnrrootnumber(R, %s)" % chi))
                    w2 = complex_of(self.wq("bnrrootnumber(R, %s)" % conj))
                    self.assertTrue(close(abs(w1), 1), (chi, w1))
                    self.assertTrue(close(w1 * w2, 1), (chi, w1, w2))
                    order = max(n // gcd(n, e) for e, n in zip(chi, cyc))
                    if order <= 2:
                        self.assertEqual(w1, 1)


if __name__ == "__main__":
    unittest.main()
