"""nfinit and the polynomial reductions against sympy.

For seeded random irreducible polynomials (monic and not) and cyclotomic
polynomials: the record's polynomial, signature (sympy's count of real
roots), field discriminant and integral basis (sympy's round_two lattice);
with the reducing flags, the new polynomial defines the same field (the
returned element is a root of the input polynomial, the discriminant is
the field's and the polynomial discriminant no larger); polred's
polynomials of full degree are characteristic polynomials of integral
elements and define the same field."""
import os
import random
import sys
import unittest

from sympy import Poly, QQ, Rational, cyclotomic_poly, discriminant, rem, symbols

EXE = sys.argv.pop(1) if len(sys.argv) > 1 else "build/wq"
sys.path.insert(0, os.path.dirname(__file__))
from wqdriver import WQ  # noqa: E402
from test_nfbasis import integral, monic_form, parse_basis, random_irreducible, same_lattice, sympy_basis, text  # noqa: E402

X = symbols("x")


def as_poly(out):
    return Poly(out.replace("^", "**"), X, domain=QQ)


def real_roots(coeffs):
    return Poly(coeffs, X).count_roots()


class NfInit(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.wq = WQ(EXE)

    @classmethod
    def tearDownClass(cls):
        cls.wq.close()

    def check_record(self, name, pol, monic, lc):
        """The record name is the nf of the monic polynomial pol (as given
        by the caller); its basis is read on the powers of pol's root."""
        n = Poly(pol, X).degree()
        self.assertEqual(as_poly(self.wq("%s[1]" % name)), Poly(pol, X, domain=QQ))
        r1 = real_roots(pol)
        self.assertEqual(self.wq("%s[2]" % name), "[%d, %d]" % (r1, (n - r1) // 2))
        B0, d0 = sympy_basis(monic)
        dK = int(self.wq("%s[3]" % name))
        self.assertEqual(dK, int(self.wq("nfdisc(%s[1])" % name)), pol)
        if integral(B0, monic):
            self.assertEqual(dK, d0, pol)
        B = parse_basis(self.wq("%s[7]" % name), n, lc)
        if integral(B0, monic):
            self.assertTrue(same_lattice(B, B0))
        self.assertTrue(integral(B, monic))
        self.assertEqual(dK * B.det()**-2, discriminant(Poly(monic, X)))
        self.assertEqual(self.wq("%s[7][1]" % name), "1")

    def check_flag0(self, coeffs):
        self.wq("K = nfinit(%s)" % text(coeffs))
        self.check_record("K", coeffs, coeffs, 1)

    def check_reduced(self, coeffs, flag):
        """flag 3 or 5: [nf, Mod(a, P)] with a a root of the input."""
        n = len(coeffs) - 1
        self.wq("R = nfinit(%s, %d); K = R[1]" % (text(coeffs), flag))
        P = [int(c) for c in as_poly(self.wq("K[1]")).all_coeffs()]
        self.check_record("K", P, P, 1)
        d_in = int(self.wq("nfdisc(%s)" % text(coeffs)))
        self.assertEqual(int(self.wq("K[3]")), d_in)
        if coeffs[0] == 1:
            self.assertLessEqual(abs(discriminant(Poly(P, X))), abs(discriminant(Poly(coeffs, X))))
        a = as_poly(self.wq("lift(R[2])"))
        f = Poly(coeffs, X, domain=QQ)
        val = sum(Rational(c) * a**(n - i) for i, c in enumerate(coeffs))
        self.assertTrue(rem(val.as_expr(), Poly(P, X).as_expr(), X) == 0, (coeffs, flag))
        self.assertEqual(f.degree(), n)

    def check_polred(self, coeffs):
        n = len(coeffs) - 1
        d = int(self.wq("nfdisc(%s)" % text(coeffs)))
        self.wq("M = polred(%s, 2)" % text(coeffs))
        rows = int(self.wq("#M[,1]"))
        for i in range(1, rows + 1):
            Q = [int(c) for c in as_poly(self.wq("M[%d,2]" % i)).all_coeffs()]
            # the polynomial is the (squarefree part of the) characteristic
            # polynomial of the element
            self.assertEqual(self.wq("charpoly(Mod(M[%d,1], %s)) %% M[%d,2]" % (i, text(coeffs), i)), "0")
            if len(Q) - 1 == n:
                self.assertEqual(int(self.wq("nfdisc(M[%d,2])" % i)), d)
                self.assertEqual(Q[0], 1)

    def check_polredabs(self, coeffs):
        """polredabs(x, 1) = [P, Mod(a, P)] with a a root of the input: the
        field of P contains that of the input and has its degree; its
        discriminant is no larger for a monic input (the root is one of
        the candidates); flag 4 lists each polynomial once and contains P."""
        n = len(coeffs) - 1
        out = self.wq("polredabs(%s, 1)" % text(coeffs))
        self.wq("R = polredabs(%s, 1)" % text(coeffs))
        P = Poly(as_poly(self.wq("R[1]")).as_expr(), X)
        self.assertEqual(P.degree(), n, out)
        self.assertEqual(P.LC(), 1)
        a = as_poly(self.wq("lift(R[2])"))
        val = sum(Rational(c) * a**(n - i) for i, c in enumerate(coeffs))
        self.assertTrue(rem(val.as_expr(), P.as_expr(), X) == 0, (coeffs, out))
        self.assertEqual(self.wq("nfdisc(R[1])"), self.wq("nfdisc(%s)" % text(coeffs)))
        if coeffs[0] == 1:
            self.assertLessEqual(abs(discriminant(P)), abs(discriminant(Poly(coeffs, X))))
        self.assertEqual(self.wq("polredabs(%s)" % text(coeffs)), self.wq("R[1]"))
        allp = self.wq("A = polredabs(%s, 4); [#A, #Set(A), #Set(concat(A, [R[1]]))]" % text(coeffs))
        k = int(allp[1:-1].split(",")[0])
        self.assertEqual(allp, "[%d, %d, %d]" % (k, k, k))

    def test_polredabs(self):
        rng = random.Random(4321)
        for deg, digits in [(2, 6), (3, 3), (4, 2), (5, 1), (6, 1)]:
            for _ in range(2):
                self.check_polredabs(random_irreducible(rng, deg, digits, True))
        for deg, digits in [(2, 3), (3, 2)]:
            self.check_polredabs(random_irreducible(rng, deg, digits, False))
        for m in [5, 7, 8, 9, 12]:
            self.check_polredabs([int(a) for a in Poly(cyclotomic_poly(m, X), X).all_coeffs()])

    def test_polredabs_of_large_coefficients(self):
        """Polynomials whose T2 forms span many orders of magnitude (large
        coefficients, roots shifted far from 0) reduce to the same fields,
        and the choice does not depend on the random generator."""
        rng = random.Random(5150)
        cases = [[1, 0, 0, 0, 1234, 17]]
        for deg in (4, 5, 6, 8):
            f = Poly(random_irreducible(rng, deg, 1, True), X)
            cases.append([int(c) for c in f.compose(Poly(X + 1000, X)).all_coeffs()])
        for coeffs in cases:
            self.check_polredabs(coeffs)
            first = self.wq("polredabs(%s)" % text(coeffs))
            self.assertEqual(self.wq("setrand(77); polredabs(%s)" % text(coeffs)), first, coeffs)

    def test_random_monic(self):
        rng = random.Random(1227)
        for deg, digits in [(2, 8), (3, 4), (4, 3), (5, 2), (6, 2), (7, 1)]:
            for _ in range(2):
                c = random_irreducible(rng, deg, digits, True)
                self.check_flag0(c)
                self.check_reduced(c, 3)
                self.check_reduced(c, 5)
                self.check_polred(c)

    def test_cyclotomic(self):
        for m in [3, 5, 7, 8, 12, 15, 16]:
            c = [int(a) for a in Poly(cyclotomic_poly(m, X), X).all_coeffs()]
            self.check_flag0(c)
            self.check_reduced(c, 3)

    def test_non_monic(self):
        rng = random.Random(9)
        for deg, digits in [(2, 4), (3, 3), (4, 2)]:
            c = random_irreducible(rng, deg, digits, False)
            self.check_reduced(c, 1)


if __name__ == "__main__":
    unittest.main(argv=sys.argv[:1])
