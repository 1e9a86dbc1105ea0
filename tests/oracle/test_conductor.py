"""Conductors over Q against brute force in Python.

The ray class group of Q modulo m (times the real place or not) is
(Z/mZ)^* (modulo -1 without the place), the class of the ideal (g), g > 0,
being g mod m.  A subgroup H is given by random columns on the generators
that bnrinit returns; Python closes their residues into a subgroup S of
(Z/mZ)^* (with -1 when the place is absent).  The conductor is the least d
dividing m with every x = 1 mod d in S, and it has the real place exactly
when -1 is not in S.  The same through bnrisconductor, the conductor's own
ray class group and bnrconductorofchar (the kernel of a random character,
closed the same way).  The subgroups listed for a ray class group against
bnrisconductor of all its subgroups, and the conductors of the quadratic
fields from their discriminants.
"""
import os
import random
import re
import sys
import unittest
import itertools
from fractions import Fraction
from math import gcd

sys.path.insert(0, os.path.dirname(__file__))
from wqdriver import WQ  # noqa: E402

EXE = sys.argv.pop(1) if len(sys.argv) > 1 else "build/wq"


def ints(text):
    return [int(t) for t in re.findall(r"-?\d+", text)]


def closure(gens, m):
    S = {1 % m}
    frontier = list(S)
    while frontier:
        new = []
        for x in frontier:
            for g in gens:
                y = x * g % m
                if y not in S:
                    S.add(y)
                    new.append(y)
        frontier = new
    return S


def conductor_of(S, m):
    units = [x for x in range(m) if gcd(x, m) == 1]
    best = m
    for d in range(1, m + 1):
        if m % d == 0 and all(x in S for x in units if (x - 1) % d == 0):
            best = min(best, d)
    return best, (m - 1) % m not in S


class Conductors(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.wq = WQ(EXE)
        cls.wq("bnf = bnfinit(y - 1);")

    @classmethod
    def tearDownClass(cls):
        cls.wq.close()

    def ray(self, m, place):
        self.wq("bnr = bnrinit(bnf, [%d, [%d]], 1);" % (m, place))
        cyc = ints(self.wq("bnr.cyc"))
        gens = ints(self.wq("vector(#bnr.gen, i, bnr.gen[i][1, 1])"))
        return cyc, gens

    def residues(self, cols, gens, m, place):
        base = [pow(g, 1, m) for g in gens]
        elts = []
        for col in cols:
            x = 1
            for g, e in zip(base, col):
                x = x * pow(g, e % (m * m), m) % m  # exponents are non-negative here
            elts.append(x)
        if not place:
            elts.append(m - 1)
        return elts

    def test_subgroups(self):
        rnd = random.Random(5417)
        for _ in range(60):
            m = rnd.randrange(3, 120)
            place = rnd.randrange(2)
            cyc, gens = self.ray(m, place)
            if not cyc:
                continue
            r = len(cyc)
            cols = [[rnd.randrange(c) for c in cyc] for _ in range(rnd.randrange(1, 3))]
            cols += [[c if i == j else 0 for i, c in enumerate(cyc)] for j in range(r)]
            S = closure(self.residues(cols, gens, m, place), m)
            d, inf = conductor_of(S, m)
            H = "Mat([" + "; ".join(", ".join(str(col[i]) for col in cols) for i in range(r)) + "])"
            got = self.wq("bnrconductor(bnr, %s)" % H)
            want = "[Mat(%d), [%d]]" % (d, 1 if inf else 0)
            self.assertEqual(got, want, (m, place, cols))
            iscond = int(self.wq("bnrisconductor(bnr, %s)" % H))
            self.assertEqual(iscond, int(d == m and inf == bool(place)), (m, place, cols))
            # the same subgroup on the conductor's own generators: the same index
            units = sum(1 for x in range(m) if gcd(x, m) == 1)
            got2 = self.wq("c = bnrconductor(bnr, %s, , 2); [c[1], matdet(c[3])]" % H)
            self.assertEqual(got2, "[%s, %d]" % (want, units // len(S)), (m, place, cols))

    def test_characters(self):
        rnd = random.Random(99)
        for _ in range(40):
            m = rnd.randrange(3, 100)
            place = rnd.randrange(2)
            cyc, gens = self.ray(m, place)
            if not cyc:
                continue
            chi = [rnd.randrange(c) for c in cyc]
            # the kernel: the x = prod g_i^e_i with sum chi_i e_i / cyc_i integral
            ker = set()
            for e in itertools.product(*[range(c) for c in cyc]):
                if sum(Fraction(a * b, c) for a, b, c in zip(chi, e, cyc)).denominator == 1:
                    x = 1
                    for g, k in zip(gens, e):
                        x = x * pow(g, k, m) % m
                    ker.add(x)
            if not place:
                ker = closure(list(ker) + [m - 1], m)
            d, inf = conductor_of(ker, m)
            got = self.wq("bnrconductorofchar(bnr, %s)" % chi)
            self.assertEqual(got, "[Mat(%d), [%d]]" % (d, 1 if inf else 0), (m, place, chi))

    def test_subgroups_of_conductor(self):
        # The subgroups listed for a ray class group are those of all its
        # subgroups whose conductor is the modulus, by decreasing index.  In
        # Q(i) modulo 9 the top step (1 + 3)/(1 + 9) is F_9, of two
        # generators: a subgroup holding one of them keeps the conductor.
        cases = [("y - 1", "[7, [1]]"), ("y - 1", "[36, [1]]"), ("y^2 + 1", "9"), ("y^2 + 1", "12"),
                 ("y^2 - 5", "[4, [1, 1]]"), ("y^2 + 23", "[3, [0, 0]]")]
        for pol, mod in cases:
            self.wq("K = bnfinit(%s); b = bnrinit(K, %s, 1); A = subgrouplist(b, , 1); S = subgrouplist(b);" % (pol, mod))
            n = int(self.wq("#A"))
            want = [i for i in range(1, n + 1) if self.wq("bnrisconductor(b, A[%d])" % i) == "1"]
            self.assertEqual(self.wq("#S"), str(len(want)), (pol, mod))
            got = set(self.wq("S[%d]" % i) for i in range(1, len(want) + 1))
            self.assertEqual(got, set(self.wq("A[%d]" % i) for i in want), (pol, mod))
            dets = ints(self.wq("vector(#S, i, matdet(S[i]))"))
            self.assertEqual(dets, sorted(dets, reverse=True), (pol, mod))

    def test_quadratic_fields(self):
        # The conductor of Q(sqrt d) is |D|, D its discriminant (d or 4d for
        # squarefree d), with the real place exactly when d < 0.
        self.wq("bnf = bnfinit(y - 1);")
        for d in range(-70, 71):
            if d in (0, 1) or any(d % (p * p) == 0 for p in range(2, 9)):
                continue
            D = d if d % 4 == 1 else 4 * d
            got = self.wq("r = rnfconductor(bnf, x^2 - %d); [r[1], matdet(r[3])]" % d)
            self.assertEqual(got, "[[Mat(%d), [%d]], 2]" % (abs(D), 1 if d < 0 else 0), d)


if __name__ == "__main__":
    unittest.main()
