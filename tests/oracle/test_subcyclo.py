"""Subfields of cyclotomic fields and subgroups of finite abelian groups,
against an independent computation: the subgroups enumerated in Python
(closures of generators), conductors by definition, Gaussian periods
summed with mpmath and multiplied out, irreducibility by sympy."""
import ast
import itertools
import math
import os
import random
import sys
import unittest

import mpmath
from sympy import Poly, symbols, totient, isprime

sys.path.insert(0, os.path.dirname(__file__))
from wqdriver import WQ  # noqa: E402

EXE = sys.argv.pop(1) if len(sys.argv) > 1 else "build/wq"
X = symbols("x")
mpmath.mp.dps = 80


def units(n):
    return [a for a in range(1, n + 1) if math.gcd(a, n) == 1 and a < n] or [0]


def closure(n, gens):
    s = {1 % n}
    frontier = [1 % n]
    while frontier:
        new = []
        for a in frontier:
            for g in gens:
                b = a * g % n
                if b not in s:
                    s.add(b)
                    new.append(b)
        frontier = new
    return frozenset(s)


def subgroups_znstar(n):
    U = units(n)
    found = {closure(n, [])}
    todo = list(found)
    while todo:
        S = todo.pop()
        for g in U:
            if g not in S:
                T = closure(n, list(S) + [g])
                if T not in found:
                    found.add(T)
                    todo.append(T)
    return found


def conductor(n, H):
    best = n
    for c in sorted(d for d in range(1, n + 1) if n % d == 0):
        if all(x in H for x in units(n) if x % c == 1 % c):
            best = c
            break
    return best


def period_poly(n, H):
    """The Gaussian period polynomial of the field fixed by H, computed on
    its conductor: a tuple of integer coefficients, leading first."""
    c = conductor(n, H)
    if c == 1:
        return (1, -1), 1
    Hc = {h % c for h in H}
    U = units(c)
    seen, cosets = set(), []
    for a in U:
        if a in seen:
            continue
        co = {a * h % c for h in Hc}
        seen |= co
        cosets.append(co)
    poly = [mpmath.mpc(1)]
    for co in cosets:
        eta = mpmath.fsum(mpmath.expjpi(mpmath.mpf(2 * k) / c) for k in co)
        poly = [a - eta * b for a, b in zip(poly + [0], [0] + poly)]
    coeffs = []
    for a in poly:
        r = int(mpmath.nint(a.real))
        assert abs(a.real - r) < mpmath.mpf(10) ** -30 and abs(a.imag) < mpmath.mpf(10) ** -30
        coeffs.append(r)
    return tuple(coeffs), c




class PolSubcyclo(unittest.TestCase):
    def test_every_subfield_of_each_degree(self):
        with WQ(EXE) as wq:
            for n in range(1, 101):
                subs = subgroups_znstar(n)
                phi = int(totient(n))
                by_index = {}
                for H in subs:
                    by_index.setdefault(phi // len(H), []).append(H)
                for d in sorted(set(range(1, 9)) | {k for k in range(1, phi + 1) if phi % k == 0}):
                    with self.subTest(n=n, d=d):
                        r = wq("P = (polsubcyclo(%d, %d)); if (type(P) == \"t_POL\", P = [P]);"
                               " vector(#P, i, Vec(P[i]))" % (n, d))
                        got = sorted(tuple(v) for v in ast.literal_eval(r))
                        want = sorted(period_poly(n, H)[0] for H in by_index.get(d, []))
                        self.assertEqual(got, want)
                        for c in got:
                            self.assertEqual(len(c), d + 1)
                            self.assertTrue(Poly(list(c), X).is_irreducible)

    def test_splits_modulo_primes_one_mod_n(self):
        # The field lies in Q(zeta_n): its polynomial has d roots modulo a
        # prime p = 1 mod n.
        with WQ(EXE) as wq:
            for n, d in [(7, 3), (11, 5), (13, 4), (21, 6), (35, 12), (97, 8), (64, 8), (81, 9)]:
                p = next(q for q in range(n + 1, 10**6, n) if isprime(q))
                r = wq("P = polsubcyclo(%d, %d); if (type(P) == \"t_POL\", P = [P]); vector(#P, i, Vec(P[i]))" % (n, d))
                pols = ast.literal_eval(r)
                self.assertTrue(pols)
                for c in pols:
                    roots = Poly(c, X, modulus=p).ground_roots()
                    self.assertEqual(sum(roots.values()), d, (n, d, c))


class GaloisSubcyclo(unittest.TestCase):
    def test_explicit_generators(self):
        rng = random.Random(5412)
        with WQ(EXE) as wq:
            for _ in range(150):
                n = rng.randrange(2, 240)
                U = units(n)
                gens = [rng.choice(U) for _ in range(rng.randrange(0, 3))]
                H = closure(n, gens)
                want, c = period_poly(n, H)
                arg = "[%s]" % ", ".join("Mod(%d, %d)" % (g, n) for g in gens) if gens else "1"
                with self.subTest(n=n, gens=gens):
                    r = ast.literal_eval(wq("z = (galoissubcyclo(%d, %s, 2)); [Vec(z[1]), z[2]]" % (n, arg)))
                    self.assertEqual((tuple(r[0]), r[1]), (want, c))
                    self.assertEqual(int(wq("galoissubcyclo(%d, %s, 1)" % (n, arg))), c)

    def test_subgroup_as_matrix_on_znstar(self):
        # Every subgroup of the structure of (Z/nZ)^*, as a HNF matrix,
        # fixes the field of the subgroup its columns generate.
        with WQ(EXE) as wq:
            for n in [15, 16, 21, 24, 35, 40, 63]:
                Z = ast.literal_eval(wq("Z = (znstar(%d)); [Z[2], lift(Z[3])]" % n))
                cyc, gens = Z
                mats = ast.literal_eval(wq("L = (subgrouplist(znstar(%d))); vector(#L, i, vector(#L[i], j, Vec(L[i][, j])))" % n))
                for cols in mats:
                    els = [math.prod(pow(g, e, n) for g, e in zip(gens, col)) % n for col in cols]
                    want, c = period_poly(n, closure(n, els))
                    M = "matrix(%d, %d, i, j, %s[j][i])" % (len(cyc), len(cyc), str(cols))
                    r = ast.literal_eval(wq("Vec(galoissubcyclo(znstar(%d), %s))" % (n, M)))
                    self.assertEqual(tuple(r), want, (n, cols))


def abelian_subgroups(cyc):
    """Subgroups of Z/c1 x ... x Z/ck as frozensets of tuples."""
    G = list(itertools.product(*[range(c) for c in cyc]))

    def add(a, b):
        return tuple((x + y) % c for x, y, c in zip(a, b, cyc))

    def clos(gens):
        zero = tuple(0 for _ in cyc)
        s = {zero}
        frontier = [zero]
        while frontier:
            new = []
            for a in frontier:
                for g in gens:
                    b = add(a, g)
                    if b not in s:
                        s.add(b)
                        new.append(b)
            frontier = new
        return frozenset(s)

    found = {clos([])}
    todo = list(found)
    while todo:
        S = todo.pop()
        for g in G:
            if g not in S:
                T = clos(list(S) + [g])
                if T not in found:
                    found.add(T)
                    todo.append(T)
    return found, len(G), clos


def subgroup_of_matrix(cols, cyc, clos):
    return clos([tuple(x % c for x, c in zip(col, cyc)) for col in cols])


GROUPS = [[2], [12], [2, 2], [4, 2], [6, 2], [4, 4], [8, 4], [6, 6], [12, 6], [2, 2, 2],
          [4, 2, 2], [6, 6, 3], [12, 6, 2], [9, 3], [8, 8], [30, 10], [5, 5, 5]]


class SubgroupList(unittest.TestCase):
    def test_lists_against_enumeration(self):
        with WQ(EXE) as wq:
            for cyc in GROUPS:
                subs, order, clos = abelian_subgroups(cyc)
                for bound in [None, 1, 2, 3, 4, 6, 9, 12, 1000, [1], [2], [3], [4], [5], [8], [7]]:
                    with self.subTest(cyc=cyc, bound=bound):
                        b = "" if bound is None else ", " + str(bound)
                        r = wq("L = (subgrouplist(%s%s)); vector(#L, i, vector(#L[i], j, Vec(L[i][, j])))" % (cyc, b))
                        mats = ast.literal_eval(r)
                        if bound is None:
                            want = subs
                        elif isinstance(bound, list):
                            want = {S for S in subs if order // len(S) == bound[0]}
                        else:
                            want = {S for S in subs if order // len(S) <= bound}
                        got = [subgroup_of_matrix(cols, cyc, clos) for cols in mats]
                        self.assertEqual(len(got), len(want))
                        self.assertEqual(set(got), want)
                        k = len(cyc)
                        for cols in mats:
                            # Upper triangular with positive pivots, a left
                            # divisor of diag(cyc): H^-1 diag(cyc) integral.
                            self.assertEqual(len(cols), k)
                            for j in range(k):
                                self.assertGreater(cols[j][j], 0)
                                for i in range(j + 1, k):
                                    self.assertEqual(cols[j][i], 0)
                            H = [[cols[j][i] for j in range(k)] for i in range(k)]
                            for j in range(k):
                                # Back-substitution of the column cyc_j e_j.
                                x = [0] * k
                                for i in reversed(range(k)):
                                    s = (cyc[j] if i == j else 0) - sum(H[i][t] * x[t] for t in range(i + 1, k))
                                    self.assertEqual(s % H[i][i], 0)
                                    x[i] = s // H[i][i]

    def test_trivial_factors_kept_in_the_size(self):
        with WQ(EXE) as wq:
            self.assertEqual(wq("subgrouplist([2, 1, 1])"), "[[2, 0, 0; 0, 1, 0; 0, 0, 1], [1, 0, 0; 0, 1, 0; 0, 0, 1]]")
            self.assertEqual(wq("subgrouplist([1])"), "[Mat(1)]")

    def test_forsubgroup_visits_the_same_subgroups(self):
        with WQ(EXE) as wq:
            for cyc in GROUPS:
                for bound in ["", "4", "[2]"]:
                    with self.subTest(cyc=cyc, bound=bound):
                        seen = wq("L = []; forsubgroup(H = %s, %s, L = concat(L, [mathnf(concat(matdiagonal(%s), H))]));"
                                  " vecsort(L)" % (cyc, bound, cyc))
                        lst = wq("vecsort(subgrouplist(%s%s))" % (cyc, ", " + bound if bound else ""))
                        self.assertEqual(seen, lst)


if __name__ == "__main__":
    unittest.main()
