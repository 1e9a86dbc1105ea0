"""Integral bases and field discriminants against sympy's round_two.

Seeded random irreducible polynomials of degree 2 to 8, monic and not,
with large coefficients (kept only when their discriminant factors after
trial division to 10^6 leave 1 or a prime), polynomials whose index is
divisible by small primes (m^n g(x/m), the order of m alpha), and
cyclotomic polynomials.  Both methods (flags 0 and 2) must give the same
basis, spanning the lattice of sympy's maximal order, and the discriminant
of sympy; the trial-division flag 1 is checked where it is right (every
prime of the discriminant below the prime limit)."""
import os
import random
import sys
import unittest

from sympy import Matrix, Poly, QQ, Rational, ZZ, cyclotomic_poly, discriminant, factorint, isprime, resultant, symbols
from sympy.polys.numberfields.basis import round_two
from sympy.polys.numberfields.exceptions import ClosureFailure

sys.path.insert(0, os.path.dirname(__file__))
from wqdriver import WQ  # noqa: E402

EXE = sys.argv.pop(1) if len(sys.argv) > 1 else "build/wq"
X, Y = symbols("x y")


def text(coeffs):
    """coefficients, leading first, as WQ text."""
    n = len(coeffs) - 1
    return "+".join("(%d)*x^%d" % (c, n - i) for i, c in enumerate(coeffs) if c) or "0"


def factorable(d):
    """|d| splits by trial division to 10^6 into primes and one prime or 1."""
    d = abs(int(d))
    rest = d
    for p, e in factorint(d, limit=10**6).items():
        if p < 10**6:
            rest //= p**e
    return rest == 1 or isprime(rest)


def monic_form(coeffs):
    """lc^(n-1) f(Y / lc): monic, its root lc times the root of f."""
    lc = coeffs[0]
    return [c * lc**(i - 1) if i else 1 for i, c in enumerate(coeffs)]


def parse_basis(out, n, lc):
    """Coefficient columns (on the powers of the monic form's root) of the
    printed basis, each b(X) turned into b(Y / lc)."""
    assert out.startswith("[") and out.endswith("]"), out
    cols = []
    for item in out[1:-1].split(", "):
        p = Poly(item.replace("^", "**"), X, domain=QQ)
        c = [Rational(0)] * n
        for (k,), a in p.terms():
            c[k] = a / Rational(lc)**k
        cols.append(c)
    return Matrix(cols).T


def sympy_basis(monic):
    B, d = round_two(Poly(monic, X, domain=ZZ))
    return Matrix(B.QQ_matrix.to_Matrix()), int(d)


def integral(B, monic):
    """Every column, an element on the powers of a root of monic, has an
    integral characteristic polynomial."""
    f = Poly(monic, Y)
    for j in range(B.cols):
        b = sum(B[k, j] * Y**k for k in range(B.rows))
        chi = Poly(resultant(f.as_expr(), X - b, Y), X)
        if not all(c.is_integer for c in chi.all_coeffs()):
            return False
    return True


def same_lattice(A, B):
    T = A.inv() * B
    return all(t.is_integer for t in T) and abs(T.det()) == 1


def random_irreducible(rng, deg, digits, monic):
    while True:
        c = [rng.randrange(-10**digits, 10**digits) for _ in range(deg + 1)]
        c[0] = 1 if monic else (rng.randrange(2, 10**min(digits, 4)) * rng.choice([1, -1]))
        if c[-1] == 0:
            continue
        p = Poly(c, X)
        if not p.is_irreducible:
            continue
        if factorable(discriminant(p)):
            return c


class NfBasis(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.wq = WQ(EXE)

    @classmethod
    def tearDownClass(cls):
        cls.wq.close()

    def check(self, coeffs, flags=(0, 2)):
        n = len(coeffs) - 1
        lc = coeffs[0]
        monic = monic_form(coeffs)
        try:
            B0, d0 = sympy_basis(monic)
            if not integral(B0, monic):
                B0 = d0 = None
        except ClosureFailure:
            B0 = d0 = None
        # sympy's round_two fails on a few inputs (an error, or a basis
        # with a non-integral element): check then that the basis is
        # integral and that its discriminant is the one given.
        outs = set()
        for fl in flags:
            out = self.wq("nfbasis(%s, %d)" % (text(coeffs), fl))
            outs.add(out)
            B = parse_basis(out, n, lc)
            dK = int(self.wq("nfdisc(%s, %d)" % (text(coeffs), fl)))
            if B0 is not None:
                self.assertTrue(same_lattice(B, B0), (coeffs, fl, out))
                self.assertEqual(dK, d0, (coeffs, fl))
            else:
                self.assertTrue(integral(B, monic), (coeffs, out))
                self.assertEqual(dK * B.det()**-2, discriminant(Poly(monic, X)), (coeffs, out))
        self.assertEqual(len(outs), 1, (coeffs, outs))

    def test_random_monic(self):
        rng = random.Random(20261227)
        for deg, digits in [(2, 30), (2, 12), (3, 12), (3, 6), (4, 5), (5, 4), (6, 3), (7, 2), (8, 2)]:
            for _ in range(3):
                self.check(random_irreducible(rng, deg, digits, True))

    def test_random_non_monic(self):
        rng = random.Random(77)
        for deg, digits in [(2, 15), (3, 6), (4, 4), (5, 3), (6, 2), (8, 2)]:
            for _ in range(3):
                self.check(random_irreducible(rng, deg, digits, False))

    def test_index_divisible_by_small_primes(self):
        rng = random.Random(5)
        for deg in range(2, 8):
            for m in (2, 3, 6, 10, 12, 49):
                g = random_irreducible(rng, deg, 2, True)
                f = [c * m**i for i, c in enumerate(g)]  # m^n g(x/m)
                self.check(f)

    def test_pure_and_classical_fields(self):
        for c in ([1, 0, 0, -180], [1, 0, 0, 0, 0, -2**4 * 3**3 * 7], [1, 0, 0, 0, -1024 * 27],
                  [1, 0, 0, 0, 0, 0, 0, 0, 0, -2**9 * 3**2 * 5**3], [1, -1, -2, -8],
                  [1, 0, 0, 0, 0, 2**7 * 3**6], [1, 0, 2**4 * 3, 0, 2**8 * 3**3]):
            self.check(c)

    def test_cyclotomic(self):
        for m in [3, 4, 5, 8, 9, 12, 15, 16, 20, 21, 24, 25, 27, 32, 36, 45]:
            c = [int(a) for a in Poly(cyclotomic_poly(m, X), X).all_coeffs()]
            self.check(c)

    def test_high_index_at_one_residue_factor(self):
        # One irreducible factor modulo p and a Newton polygon whose
        # residual polynomial is not squarefree: pure polynomials x^n - p^k a
        # with p dividing gcd(n, k), (x^2 - p)^m + p^r, and compositions
        # with a high index at 2 and 3.
        x = X
        exprs = [x**4 - 2**6 * 3, x**6 - 3**9 * 2, x**8 - 2**12 * 5, x**9 - 3**12 * 2, x**10 - 5**15 * 2,
                 (x**2 - 2)**4 + 2**7, (x**2 - 3)**3 + 3**5, (x**2 - 2)**5 + 2**13, (x**2 - 2)**6 + 2**7,
                 (x**2 - 2)**6 + 2**11,
                 (x**2 - 5)**3 + 5**5, (x**2 - 3)**4 + 3**7, (x**3 - 3)**3 + 3**8,
                 ((x**2 + 1)**2 - 3)**3 + 3**8, ((x**2 - 2)**2 + 8)**2 + 2**11,
                 (((x**2 - 2)**2 + 2**3)**3 + 2**10).subs(x, x + 1), (x**3 - 3 * 2**4).subs(x, (x**2 - 3)**2 + 3**3),
                 (x**2 + x + 2**7).subs(x, (x**2 - 2)**3 + 2**5), (x**4 - 2**2 * 3).subs(x, x**3 - 3**2 * 2),
                 (x**2 + 50)**2 + 5**5, (x**2 + 2 * 5**2)**2 + 5**5 * (x + 5)]
        for e in exprs:
            p = Poly(e, X)
            self.assertTrue(p.is_irreducible, e)
            self.check([int(c) for c in p.all_coeffs()])

    def test_split_through_an_element(self):
        # One residue factor modulo p but several factors over Z_p, of
        # different slopes: products shifted by a power of p, three
        # factors, compositions with a high index at 2 and 3.
        x = X
        exprs = [(x**2 - 2) * (x**3 - 4) + 2**7, (x**2 - 2)**2 * (x**3 - 4) + 2**11,
                 (x**4 - 2) * (x**2 - 8) + 2**9, (x**2 - 3) * (x**3 - 9) + 3**6,
                 (x**2 - 2) * (x**2 - 8) * (x**2 - 32) + 2**15, (x**3 - 3) * (x**3 - 3**4) + 3**7,
                 ((x**2 - 2) * (x**3 - 4) + 2**7).subs(x, x**2 - 6),
                 ((x**2 - 3) * (x - 3) + 3**4).subs(x, x**3 - 6)]
        for e in exprs:
            p = Poly(e, X)
            self.assertTrue(p.is_irreducible, e)
            self.check([int(c) for c in p.all_coeffs()])

    def test_prime_power_cyclotomic_discriminants(self):
        # disc Q(zeta_(p^k)) = (-1)^(phi/2) p^(p^(k-1) (p k - k - 1))
        for p, k in [(2, 5), (2, 7), (3, 3), (3, 4), (5, 2), (5, 3), (7, 2), (11, 2)]:
            m = p**k
            phi = m - m // p
            want = (-1)**(phi // 2) * p**(p**(k - 1) * (p * k - k - 1))
            pol = "polcyclo(%d)" % m
            self.assertEqual(int(self.wq("nfdisc(%s)" % pol)), want, m)
            if phi <= 40:
                self.assertEqual(int(self.wq("nfdisc(%s, 2)" % pol)), want, m)
                self.assertEqual(self.wq("nfbasis(%s)" % pol), self.wq("nfbasis(%s, 2)" % pol), m)

    def test_trial_division_flag_where_right(self):
        rng = random.Random(11)
        for deg in range(2, 7):
            g = random_irreducible(rng, deg, 2, True)
            f = [c * 6**i for i, c in enumerate(g)]
            d = abs(int(discriminant(Poly(f, X))))
            if any(p > 100000 and e >= 2 for p, e in factorint(d).items()):
                continue
            self.assertEqual(self.wq("nfbasis(%s, 1)" % text(f)), self.wq("nfbasis(%s)" % text(f)))
            self.assertEqual(self.wq("nfdisc(%s, 1)" % text(f)), self.wq("nfdisc(%s)" % text(f)))

    def test_given_factorisation(self):
        rng = random.Random(3)
        for deg in range(2, 7):
            g = random_irreducible(rng, deg, 2, True)
            f = [c * 30**i for i, c in enumerate(g)]
            d = int(discriminant(Poly(f, X)))
            fa = factorint(abs(d))
            rows = ";".join("%d,%d" % (p, e) for p, e in sorted(fa.items()))
            want = self.wq("nfbasis(%s)" % text(f))
            self.assertEqual(self.wq("nfbasis(%s, 0, [%s])" % (text(f), rows)), want)
            # a product of two primes as one entry is split on the way
            self.assertEqual(self.wq("nfbasis(%s, 0, [6,%d;5,%d])" % (text(f), fa[2], fa[5])), want)
            self.assertEqual(self.wq("nfdisc(%s, 0, [6,%d;5,%d])" % (text(f), fa[2], fa[5])),
                             self.wq("nfdisc(%s)" % text(f)))


if __name__ == "__main__":
    unittest.main(argv=sys.argv[:1])
