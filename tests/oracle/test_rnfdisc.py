"""Relative maximal orders against sympy.

For K = Q[y]/(T) and a monic irreducible P over Z_K, L = K[x]/(P) has the
absolute polynomial R(x) = Res_y(P(x - k y, y), T(y)) for a k that makes it
squarefree, computed by sympy, and d(L) = nfdisc(R) (the absolute maximal
order, built apart).  The relative discriminant D of
rnfdisc must satisfy |d(L)| = |d(K)^m N(D)|, and the pseudo-basis of
rnfpseudobasis, read as the Z-basis g omega_i (g over a Z-basis of I_i),
must consist of algebraic integers (integral characteristic polynomials
over Q) and have discriminant d(L): it is then a basis of Z_L.  The Gram
matrix of traces is sympy's own: an integral basis whose trace form has
determinant d(L) spans Z_L.  Fixed
cases (ramified, inert and index primes, unramified extensions)
and seeded random ones."""
import os
import random
import sys
import unittest

from sympy import Matrix, Poly, expand, resultant, symbols, sympify

sys.path.insert(0, os.path.dirname(__file__))
from wqdriver import WQ  # noqa: E402

EXE = sys.argv.pop(1) if len(sys.argv) > 1 else "build/wq"
X, Y, Z = symbols("x y z")

FIXED = [
    ("y^2+1", "x^2-y"),          # Q(zeta_8)
    ("y^2+1", "x^2+3"),          # Q(zeta_12)
    ("y^2+5", "x^2+1"),          # unramified: the Hilbert class field
    ("y^2+5", "x^2-y"),
    ("y^2+5", "x^2+3*x+y"),
    ("y^2-2", "x^4-3"),          # Round 2 needed at 2
    ("y^2-2", "x^2-y"),
    ("y^2-y+1", "x^3-y"),        # Q(zeta_9)
    ("y^3-2", "x^2-y"),
    ("y^2+1", "x^3-2"),
    ("y^3-y-1", "x^2+y*x+1"),
    ("y^2-10", "x^3-3*x+y"),
    ("y^2+23", "x^3-x-1"),       # a cubic unramified over Q(sqrt -23)
]


def absolute(T, P):
    """R(x) = Res_y(P(x - k y, y), T(y)) squarefree, with its k."""
    for k in [0, 1, -1, 2, -2, 3, -3]:
        R = Poly(resultant(expand(P.subs(X, X - k * Y)), T, Y), X)
        if R.degree() > 0 and Poly(R.gcd(R.diff(X)), X).degree() == 0:
            return R, k
    raise AssertionError("no squarefree absolute polynomial")


def charpoly(T, P, a):
    """The characteristic polynomial over Q of a(x, y) in L."""
    c = resultant(P, Z - a, X)
    return Poly(resultant(T, c, Y), Z)


def trace(T, P, a, N):
    cp = charpoly(T, P, expand(a))
    return -cp.coeff_monomial(Z**(N - 1))


def parse(s):
    return sympify(s.replace("^", "**").replace("~", ""), locals={"x": X, "y": Y})


class RelativeMaximalOrders(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.wq = WQ(EXE)

    @classmethod
    def tearDownClass(cls):
        cls.wq.close()

    def check(self, Ttext, Ptext):
        T, P = parse(Ttext), parse(Ptext)
        n, m = Poly(T, Y).degree(), Poly(P, X).degree()
        N = n * m
        R, _ = absolute(T, P)
        self.assertTrue(R.is_irreducible, (Ttext, Ptext))
        dL = parse(self.wq("nfdisc(%s)" % str(R.as_expr()).replace("**", "^")))
        out = self.wq("nf=nfinit(%s); P=%s; B=rnfpseudobasis(nf,P); D=rnfdisc(nf,P); "
                      "[nf.disc, idealnorm(nf,D[1]), D==[B[3],B[4]], "
                      "vector(%d, i, lift(sum(j=1,%d, nfbasistoalg(nf,B[1][j,i])*x^(j-1)))), "
                      "vector(%d, i, vector(%d, k, lift(nfbasistoalg(nf, B[2][i][,k]))))]"
                      % (Ttext, Ptext, m, m, m, n))
        dK, normD, same, basis, ideals = parse(out)
        self.assertEqual(same, 1, out)
        # The norm of the ideal D is positive: the formula holds in absolute
        # value, the sign of d(L) being that of (-1)^r2.
        self.assertEqual(abs(dK**m * normD), abs(dL), (Ttext, Ptext, out))
        zbasis = [expand(g * w) for w, gens in zip(basis, ideals) for g in gens]
        self.assertEqual(len(zbasis), N)
        for a in zbasis:
            cp = charpoly(T, P, a)
            self.assertTrue(all(c.is_integer for c in cp.all_coeffs()), (Ttext, Ptext, a, cp))
        G = Matrix(N, N, lambda i, j: trace(T, P, zbasis[i] * zbasis[j], N))
        self.assertEqual(G.det(), dL, (Ttext, Ptext))

    def test_fixed(self):
        for T, P in FIXED:
            with self.subTest(T=T, P=P):
                self.check(T, P)

    def test_random(self):
        rng = random.Random(20261227)
        fields = ["y^2+1", "y^2-3", "y^2+7", "y^2-y+2", "y^3-y-1", "y^3-3*y+1"]
        done = 0
        while done < 12:
            Ttext = rng.choice(fields)
            n = 3 if Ttext.startswith("y^3") else 2
            m = 2 if n == 3 else rng.choice([2, 3])
            coeffs = []
            for _ in range(m):
                c = "+".join("(%d)*y^%d" % (rng.randint(-6, 6), e) for e in range(n))
                coeffs.append("(%s)" % c)
            Ptext = "x^%d" % m + "".join("+%s*x^%d" % (c, i) for i, c in enumerate(coeffs))
            T, P = parse(Ttext), parse(Ptext)
            R, _ = absolute(T, P)
            if not R.is_irreducible:
                continue
            with self.subTest(T=Ttext, P=Ptext):
                self.check(Ttext, Ptext)
            done += 1


if __name__ == "__main__":
    unittest.main(verbosity=1)
