"""polgalois of odd polynomials of degree 11 that the prime patterns of the
first 14 primes leave open, against Frobenius cycle types computed by sympy.

The transitive groups of degree 11 are C11, D11, F55, F110, L(11), M11, A11
and S11; only D11, F110 and S11 are odd.  A Frobenius with exactly one
2-cycle and odd other cycles has a transposition among its powers, and a
transitive group of prime degree with a transposition is S11: that proves
S11.  For D11 and F110 the types over many primes must stay in the group's
own list and show an element only that group (of the odd ones left) has
below S11: [2^5, 1] for D11, [10, 1] for F110.  The polynomials are also
D11 or F110 by construction: x^11 - a are Kummer fields over Q(zeta_11),
the charpoly generates the field of x^11 - 5, H is the class polynomial of
discriminant -167 (class group of order 11), the reduced one defines its
field."""
import os
import sys
import unittest

from sympy import Poly, symbols, sympify, primerange, discriminant

sys.path.insert(0, os.path.dirname(__file__))
from wqdriver import WQ  # noqa: E402

EXE = sys.argv.pop(1) if len(sys.argv) > 1 else "build/wq"
x = symbols("x")

D11_TYPES = {(11,), (2, 2, 2, 2, 2, 1), (1,) * 11}
F110_TYPES = D11_TYPES | {(10, 1), (5, 5, 1)}

CASES = [
    ("x^11-2", 4),
    ("x^11-3", 4),
    ("x^11 - 22*x^10 + 220*x^9 - 1320*x^8 + 5280*x^7 - 14894*x^6 + 30888*x^5"
     " - 48675*x^4 + 58795*x^3 - 52305*x^2 + 30899*x - 9538", 4),
    ("x^11 - x^10 + 5*x^9 - 4*x^8 + 10*x^7 - 6*x^6 + 11*x^5 - 7*x^4 + 9*x^3"
     " - 4*x^2 + 2*x + 1", 2),
    ("(1)*x^11+(428181809075068500)*x^10+(-310443848294435505968750)*x^9+(183339895556073570958521545578125000)*x^8+(-132653775309940634844454306979619384765625)*x^7+(99968421621214354876138160879405119659423828125)*x^6+(3228424186003694107655062744056610278450012207031250)*x^5+(54948342744318167377884939629764355959051132202148437500)*x^4+(-191958603447999118217843290597001892823611319065093994140625)*x^3+(123751654413478180006143858091723929541723527014255523681640625)*x^2+(41726839319627438364938202440270256635260256938636302947998046875)*x^1+(30337588564062373576333030147629108993519083014689385890960693359375)*x^0", 2),
    # irreducible modulo each of the first 14 primes (built by CRT)
    ("x^11 + 3906269668570728*x^10 - 4615344859092819*x^9 - 4573074066628939*x^8"
     " + 1571206387643726*x^7 - 2925839071551560*x^6 + 2807854583268646*x^5"
     " + 4996569329561586*x^4 + 2816234420680196*x^3 - 2006295275182648*x^2"
     " + 1896971365522835*x + 4329690106487689", 8),
]


def frobenius_types(f, bound):
    d = int(discriminant(f))
    for p in primerange(2, bound):
        if d % p == 0:
            continue
        degs = []
        for g, e in Poly(f, x, modulus=p).factor_list()[1]:
            degs += [g.degree()] * e
        yield tuple(sorted(degs, reverse=True))


def group_by_frobenius(f):
    """2, 4 or 8 from the cycle types, as the module text says."""
    seen = set()
    for t in frobenius_types(f, 4000):
        if t.count(2) == 1 and all(c % 2 for c in t if c != 2):
            return 8
        seen.add(t)
    if seen <= D11_TYPES and (2, 2, 2, 2, 2, 1) in seen:
        return 2
    if seen <= F110_TYPES and (10, 1) in seen:
        return 4
    return None


class Galois11(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.wq = WQ(EXE)

    @classmethod
    def tearDownClass(cls):
        cls.wq.close()

    def test_groups(self):
        names = {2: (22, "D(11)=11:2"), 4: (110, "F_110(11)=11:10"), 8: (39916800, "S11")}
        for text, k in CASES:
            with self.subTest(f=text[:40]):
                f = Poly(sympify(text.replace("^", "**")), x)
                self.assertTrue(f.is_irreducible)
                self.assertEqual(group_by_frobenius(f), k)
                order, name = names[k]
                self.assertEqual(self.wq("polgalois(%s)" % text), '[%d, -1, %d, "%s"]' % (order, k, name))


if __name__ == "__main__":
    unittest.main()
