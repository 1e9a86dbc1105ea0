"""Hilbert class fields of real quadratic fields (from the Stark units)
against facts computed in Python alone.

For K = Q(sqrt D), D > 0, the polynomial F = quadhilbert(D) of degree h
defines a field whose normal closure is the Hilbert class field H of K.  A
prime p split in K splits completely in H exactly when its prime ideals are
principal, that is when p or -p is represented by the principal form of
discriminant D; for p < sqrt(D)/2 that happens exactly when +-p is the
first coefficient of a form of the principal cycle of reduced forms.  F
then has deg F roots modulo p (for p not dividing disc F); otherwise it has
fewer.  For odd h the field of F has discriminant D^((h - 1)/2) (sympy's
integral basis), and every polynomial is monic, integral and irreducible.

Over K, bnrstark of the ray class group of modulus 1 gives the relative
polynomial of H: its norm to Q (the resultant in y) has degree 2h and the
field discriminant D^h (H/K unramified)."""
import os
import sys
import unittest
from math import isqrt

from sympy import ZZ, Poly, legendre_symbol, primerange, symbols, sympify
from sympy.polys.numberfields.basis import round_two

sys.path.insert(0, os.path.dirname(__file__))
from wqdriver import WQ  # noqa: E402

EXE = sys.argv.pop(1) if len(sys.argv) > 1 else "build/wq"
X, Y = symbols("x y")


def principal_cycle_heads(D):
    """|a| over the forms (a, b, c) of the cycle of the principal form."""
    s = isqrt(D)
    b = s if (s - D) % 2 == 0 else s - 1
    a, c = 1, (b * b - D) // 4
    start = (a, b, c)
    heads = set()
    while True:
        heads.add(abs(a))
        m = 2 * abs(c)
        b2 = s - ((s + b) % m)
        a, b, c = c, b2, (b2 * b2 - D) // (4 * c)
        if (a, b, c) == start or len(heads) > 10**5:
            break
    return heads


def count_roots_mod(coeffs, p):
    P = Poly(coeffs, X, modulus=p)
    r, b, e = Poly(1, X, modulus=p), Poly(X, X, modulus=p), p
    while e:
        if e & 1:
            r = (r * b).rem(P)
        b = (b * b).rem(P)
        e >>= 1
    return P.gcd(r - Poly(X, X, modulus=p)).degree()


def sympy_disc(coeffs):
    """The field discriminant by sympy's round_two, None where sympy fails
    (it does on a few inputs, raising a coercion error)."""
    try:
        return int(round_two(Poly(coeffs, X, domain=ZZ))[1])
    except Exception:  # noqa: BLE001
        return None


def coeffs_of(text):
    return [int(c) for c in Poly(sympify(text.replace("^", "**")), X).all_coeffs()]


class StarkFields(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.wq = WQ(EXE)

    @classmethod
    def tearDownClass(cls):
        cls.wq.close()

    def test_splitting_of_small_primes(self):
        # Class numbers 2 to 9, the genus field among them.
        total = 0
        for D in (229, 316, 401, 733, 1129, 1185, 1345, 1429, 1436, 1473):
            text = self.wq("quadhilbert(%d)" % D)
            if text == "x":
                continue
            c = coeffs_of(text)
            n = len(c) - 1
            self.assertEqual(c[0], 1, D)
            P = Poly(c, X, domain=ZZ)
            self.assertTrue(P.is_irreducible, D)
            disc = int(P.discriminant())
            heads = principal_cycle_heads(D)
            tried = 0
            for p in primerange(3, isqrt(D) // 2):
                if D % p == 0 or legendre_symbol(D % p, p) != 1 or disc % p == 0:
                    continue
                tried += 1
                splits = count_roots_mod(c, p) == n
                self.assertEqual(splits, p in heads, (D, p))
            total += tried
        self.assertGreater(total, 10)

    def test_discriminants_for_odd_class_number(self):
        for D in (229, 257, 316, 401, 733, 1957):
            c = coeffs_of(self.wq("quadhilbert(%d)" % D))
            h = len(c) - 1
            self.assertEqual(h % 2, 1, D)
            d = sympy_disc(c)
            if d is not None:
                self.assertEqual(d, D ** ((h - 1) // 2), D)

    def test_relative_polynomial_is_unramified(self):
        for D in (229, 79 * 4, 3 * 5 * 7, 401, 2 * 3 * 11 * 4):
            out = self.wq("K = bnfinit(quadpoly(%d, y)); P = bnrstark(bnrinit(K, 1, 1)); "
                          "[K.no, polresultant(K.pol, lift(P), y)]" % D)
            h_text, A_text = out[1:-1].split(", ", 1)
            h = int(h_text)
            A = Poly(sympify(A_text.replace("^", "**")), X, domain=ZZ)
            self.assertEqual(A.degree(), 2 * h, D)
            d = sympy_disc(A.all_coeffs())
            if d is not None:
                self.assertEqual(d, D ** h, D)
            self.assertEqual(self.wq("nfdisc(%s) == %d^%d" % (A_text, D, h)), "1", D)


if __name__ == "__main__":
    unittest.main(argv=sys.argv[:1], verbosity=1)
