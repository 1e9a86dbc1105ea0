"""Discriminants of class fields.

Q(zeta_m) is the ray class field of Q modulo m with the real place: its
discriminant from bnrdisc against sympy's discriminant of the cyclotomic
polynomial (Z[zeta_m] is the ring of integers), its degree phi(m) and no
real place.  The tables of bnrdisclist (small bounds, all sets of real
places, and a given set) entry by entry against bnrdisc of the modulus
decoded by bnfdecodemodule, 0 (not the conductor) matching [0, 0, 0], and
the norms of the decoded moduli; bnrclassnolist and the list form against
bnrclassno and bnrdisc of each modulus of ideallist.
"""
import os
import re
import sys
import unittest

from sympy import cyclotomic_poly, discriminant, factorint, symbols, totient

sys.path.insert(0, os.path.dirname(__file__))
from wqdriver import WQ  # noqa: E402

EXE = sys.argv.pop(1) if len(sys.argv) > 1 else "build/wq"

FIELDS = [("y - 1", 40), ("y^2 + 1", 25), ("y^2 - 5", 25), ("y^2 + 23", 16), ("y^3 - y - 1", 12),
          ("y^2 - 3", 16)]


def ints(text):
    return [int(t) for t in re.findall(r"-?\d+", text)]


class Discriminants(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.wq = WQ(EXE)

    @classmethod
    def tearDownClass(cls):
        cls.wq.close()

    def test_cyclotomic(self):
        X = symbols("X")
        self.wq("bnf = bnfinit(y - 1);")
        for m in list(range(3, 40)) + [64, 81, 100, 105]:
            if m % 4 == 2:
                continue
            want = discriminant(cyclotomic_poly(m, X), X)
            got = ints(self.wq("bnrdisc(bnf, [%d, [1]])" % m))
            self.assertEqual(got, [int(totient(m)), 0, int(want)], m)
            # the class field modulo 2m: the factor 2 is superfluous when m is odd
            if m % 2:
                self.assertEqual(self.wq("bnrdisc(bnf, [%d, [1]], , 2)" % (2 * m)), "0", m)
            # the maximal real subfield: totally real of degree phi / 2, its
            # discriminant squared dividing that of Q(zeta_m)
            got = ints(self.wq("bnrdisc(bnf, [%d, [0]])" % m))
            phi = int(totient(m))
            self.assertEqual(got[:2], [phi // 2, phi // 2], m)
            self.assertEqual(abs(int(want)) % got[2] ** 2, 0, m)

    def check_table(self, pol, bound, arch):
        self.wq("bnf = bnfinit(%s); r1 = bnf.r1;" % pol)
        r1 = int(self.wq("r1"))
        if arch is None:
            self.wq("L = bnrdisclist(bnf, %d);" % bound)
        else:
            self.wq("L = bnrdisclist(bnf, %d, %s);" % (bound, arch))
        self.assertEqual(int(self.wq("#L")), bound)
        for i in range(1, bound + 1):
            for j in range(1, int(self.wq("#L[%d]" % i)) + 1):
                self.wq("e = L[%d][%d]; J = bnfdecodemodule(bnf, e[1]);" % (i, j))
                self.assertEqual(self.wq("idealnorm(bnf, J)"), str(i), (pol, i, j))
                sets = range(2 ** r1) if arch is None else [None]
                for s in sets:
                    if s is None:
                        a, d = arch, "[e[2], e[3], e[4]]"
                    else:
                        a = "[%s]" % ", ".join(str((s >> k) & 1) for k in range(r1))
                        d = "e[2][%d]" % (s + 1)
                    self.wq("d = %s; w = bnrdisc(bnf, [J, %s], , 2);" % (d, a))
                    got = self.wq("if(w == 0, d == [0, 0, 0], d[1] == w[1] && d[2] == w[2] && factorback(d[3]) == w[3])")
                    self.assertEqual(got, "1", (pol, i, j, s, self.wq("[d, w]")))

    def test_tables(self):
        for pol, bound in FIELDS:
            self.check_table(pol, bound, None)

    def test_tables_given_places(self):
        self.check_table("y^2 - 5", 20, "[1, 0]")
        self.check_table("y^2 - 3", 12, "[0, 0]")
        self.check_table("y - 1", 30, "[1]")

    def test_lists(self):
        # the lists of ideallist, and with real places joined by ideallistarch
        cases = [(pol, bound, None) for pol, bound in FIELDS] + [("y^2 - 5", 20, "[1, 1]"), ("y^2 - 3", 12, "[1, 0]"),
                                                                 ("y - 1", 30, "[1]")]
        for pol, bound, arch in cases:
            self.wq("bnf = bnfinit(%s); L = ideallist(bnf, %d, 2);" % (pol, bound))
            if arch:
                self.wq("L = ideallistarch(bnf, L, %s);" % arch)
            self.wq("C = bnrclassnolist(bnf, L); D = bnrdisclist(bnf, L);")
            for i in range(1, bound + 1):
                for j in range(1, int(self.wq("#L[%d]" % i)) + 1):
                    self.wq("b = L[%d][%d][1]; f = b[1]; c = C[%d][%d]; d = D[%d][%d]; "
                            "w = bnrdisc(bnf, f, , 2);" % (i, j, i, j, i, j))
                    self.assertEqual(self.wq("c == bnrclassno(bnf, f)"), "1", (pol, arch, i, j))
                    got = self.wq("if(w == 0, d == [], d[1] == w[1] && d[2] == w[2] && factorback(d[3]) == w[3])")
                    self.assertEqual(got, "1", (pol, arch, i, j, self.wq("[d, w]")))


if __name__ == "__main__":
    unittest.main()
