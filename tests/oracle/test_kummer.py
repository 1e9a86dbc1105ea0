"""Class fields of prime degree from rnfkummer against the splitting of primes.

A cyclic extension L/K of prime degree ell is determined by the primes of
K that split completely in it, and a prime of degree one of K outside the
modulus splits completely in the class field of H exactly when its ray
class lies in H; otherwise it is inert (the residue degree divides ell).
So for many primes the factorisation of the returned polynomial modulo the
prime (computed here with sympy over F_q) must be all linear or one
factor, as the class says.

Over Q, for the subfield of degree ell of Q(zeta_p), a prime q splits
exactly when q^((p - 1)/ell) = 1 mod p: the class needs no ray class group.
Over quadratic fields the class comes from bnrisprincipal.  The absolute
discriminant must also be the conductor-discriminant value |d_K|^ell
N(f)^(ell - 1), with f the conductor of H.
"""
import os
import random
import sys
import unittest
from fractions import Fraction

from sympy import Poly, GF, symbols, isprime, sympify, Rational

sys.path.insert(0, os.path.dirname(__file__))
from wqdriver import WQ  # noqa: E402

EXE = sys.argv.pop(1) if len(sys.argv) > 1 else "build/wq"
X, Y = symbols("x y")


def split_type(coeffs, q):
    """'split', 'inert' or None (not usable) for the polynomial with the
    coefficients in F_q (leading first; Fractions)."""
    c = []
    for a in coeffs:
        a = Fraction(a)
        if a.denominator % q == 0:
            return None
        c.append(a.numerator * pow(a.denominator, -1, q) % q)
    P = Poly(c, X, modulus=q)
    if P.degree() != len(coeffs) - 1 or P.discriminant() == 0:
        return None
    degs = [g.degree() for g, _ in P.factor_list()[1]]
    if all(d == 1 for d in degs):
        return "split"
    if degs == [len(coeffs) - 1]:
        return "inert"
    return "other"


class Kummer(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.wq = WQ(EXE)
        cls.wq("Q = bnfinit(y, 1);")

    @classmethod
    def tearDownClass(cls):
        cls.wq.close()

    def coefficients(self):
        """The coefficients of P (leading first) as sympy expressions in y."""
        text = self.wq("Vec(lift(P))")
        return [sympify(t) for t in text.strip("[]").split(",")]

    def test_prime_conductors_over_q(self):
        rnd = random.Random(2202)
        cases = []
        for ell, bound, count in ((2, 400, 6), (3, 200, 6), (5, 130, 6), (7, 200, 3)):
            primes = [p for p in range(3, bound) if isprime(p) and (p - 1) % ell == 0]
            cases += [(ell, p) for p in rnd.sample(primes, min(count, len(primes)))]
        for ell, p in cases:
            place = 1 if ell == 2 and p % 4 == 3 else 0
            self.wq("bnr = bnrinit(Q, [%d, [%d]], 1);" % (p, place))
            P = self.wq("P = rnfkummer(bnr, Mat(%d))" % ell)
            self.assertEqual(self.wq("[poldegree(P), rnfnormgroup(bnr, P) == Mat(%d)]" % ell),
                             "[%d, 1]" % ell, (ell, p, P))
            want = p ** (ell - 1) * (-1 if place else 1)
            self.assertEqual(int(self.wq("nfdisc(polredabs(rnfequation(Q, P)))")), want, (ell, p, P))
            coeffs = [Fraction(str(Rational(c))) for c in self.coefficients()]
            seen = 0
            for q in range(2, 400):
                if not isprime(q) or q == p:
                    continue
                t = split_type(coeffs, q)
                if t is None:
                    continue
                seen += 1
                expect = "split" if pow(q, (p - 1) // ell, p) == 1 else "inert"
                self.assertEqual(t, expect, (ell, p, q, P))
            self.assertGreater(seen, 40)

    def test_quadratic_fields(self):
        rnd = random.Random(5202)
        fields = {-3: "y^2 + y + 1", -1: "y^2 + 1", 5: "y^2 - y - 1", 2: "y^2 - 2",
                  -7: "y^2 - y + 2", 13: "y^2 - y - 3",
                  # class numbers 2, 3 and 2
                  -5: "y^2 + 5", -23: "y^2 - y + 6", 10: "y^2 - 10"}
        discs = {-3: -3, -1: -4, 5: 5, 2: 8, -7: -7, 13: 13, -5: -20, -23: -23, 10: 40}
        done = 0
        tries = 0
        while done < 30 and tries < 400:
            tries += 1
            d = rnd.choice(sorted(fields))
            ell = rnd.choice((2, 3))
            # primes, and powers of 2 and 3 for the wild ramification above ell
            m = rnd.choice([1, 4, 8, 9, 12, 16, 27] + [p for p in range(2, 40) if isprime(p)])
            real = d > 0
            arch = "[1, 1]" if real and ell == 2 and rnd.randrange(2) else ("[0, 0]" if real else "[]")
            self.wq("K = bnfinit(%s, 1); bnr = bnrinit(K, [%d, %s], 1);" % (fields[d], m, arch))
            subs = int(self.wq("S = subgrouplist(bnr.cyc, [%d]); #S" % ell))
            if subs == 0:
                continue
            k = rnd.randrange(subs) + 1
            P = self.wq("H = S[%d]; P = rnfkummer(bnr, H)" % k)
            case = (d, ell, m, arch, P)
            self.assertEqual(self.wq("[poldegree(P), rnfnormgroup(bnr, P) == H]"), "[%d, 1]" % ell, case)
            Nf = int(self.wq("idealnorm(K, bnrconductor(bnr, H)[1])"))
            want = abs(discs[d]) ** ell * Nf ** (ell - 1)
            self.assertEqual(abs(int(self.wq("nfdisc(polredabs(rnfequation(K, P)))"))), want, case)
            coeffs = self.coefficients()
            Kpol = sympify(fields[d].replace("^", "**"))
            seen = 0
            for q in range(2, 150):
                if not isprime(q) or m % q == 0:
                    continue
                roots = [a for a in range(q) if Kpol.subs(Y, a) % q == 0]
                if len(roots) != 2 or roots[0] == roots[1]:
                    continue
                for a in roots:
                    vals = []
                    for c in coeffs:
                        v = Fraction(str(Rational(c.subs(Y, a))))
                        vals.append(v)
                    t = split_type(vals, q)
                    if t is None:
                        continue
                    inH = int(self.wq("v = bnrisprincipal(bnr, idealhnf(K, %d, y - %d), 0); "
                                      "mathnf(concat(H, v)) == H" % (q, a)))
                    seen += 1
                    self.assertEqual(t, "split" if inH else "inert", case + (q, a))
            self.assertGreater(seen, 10, case)
            done += 1
        self.assertGreaterEqual(done, 24)


if __name__ == "__main__":
    unittest.main()
