"""The group (Z_K/f)^* of idealstar and the logarithms of ideallog against
brute force: over Q against the structure of (Z/NZ)^* built from its
prime-power factors (and sympy's totient); in quadratic and cubic fields
against an enumeration of the residues of Z_K modulo the ideal with the
field's multiplication table (orders of all units, ideallog a bijection
and a homomorphism); with real places against residues paired with every
sign pattern; ideallist against an enumeration of the ideals of each norm
among the Hermite forms of that determinant."""
import itertools
import os
import random
import re
import sys
import unittest
from fractions import Fraction
from math import gcd

from sympy import factorint, totient

sys.path.insert(0, os.path.dirname(__file__))
from wqdriver import ERROR_HEADER, WQ  # noqa: E402

EXE = sys.argv.pop(1) if len(sys.argv) > 1 else "build/wq"

TOKEN = re.compile(r"\s*(-?\d+(?:\.\d+)?(?:E-?\d+)?(?:/\d+)?|[\[\],])")


def parse(text):
    """A printed vector (columns too, ~ dropped) as nested lists of
    Fractions; reals as floats."""
    toks = TOKEN.findall(text.replace("~", ""))
    pos = 0

    def item():
        nonlocal pos
        t = toks[pos]
        pos += 1
        if t == "[":
            out = []
            if toks[pos] == "]":
                pos += 1
                return out
            while True:
                out.append(item())
                t = toks[pos]
                pos += 1
                if t == "]":
                    return out
        if "." in t or "E" in t:
            return float(t)
        return Fraction(t)

    return item()


def lcm(a, b):
    return a * b // gcd(a, b)


def invariant_factors(orders):
    """The elementary divisors (largest first, each dividing the previous)
    of the product of cyclic groups of the given orders."""
    parts = {}
    for n in orders:
        for p, e in factorint(n).items():
            parts.setdefault(p, []).append(p ** e)
    for p in parts:
        parts[p].sort(reverse=True)
    length = max((len(v) for v in parts.values()), default=0)
    out = []
    for i in range(length):
        d = 1
        for v in parts.values():
            if i < len(v):
                d *= v[i]
        out.append(d)
    return out


def zn_structure(N):
    orders = []
    for p, k in factorint(N).items():
        if p == 2:
            if k == 2:
                orders.append(2)
            elif k >= 3:
                orders += [2, 2 ** (k - 2)]
        else:
            orders.append(p ** (k - 1) * (p - 1))
    return invariant_factors([o for o in orders if o > 1])


class Field:
    """Z_K as Z^n with the field's multiplication table, residues modulo
    an ideal in Hermite form."""

    def __init__(self, wq, name, pol):
        self.wq, self.name = wq, name
        wq("%s = nfinit(%s)" % (name, pol))
        self.n = int(wq("poldegree(%s.pol)" % name))
        tab = parse(wq("cols(%s[9])" % name))
        n = self.n
        # w_i w_j = column (i-1) n + j
        self.table = [[[int(c) for c in tab[i * n + j]] for j in range(n)] for i in range(n)]
        self.r1 = int(wq("%s.r1" % name))
        M = parse(wq("vector(%d, j, vector(%d, i, %s[5][1][i, j]))" % (self.n, self.r1, name)))
        self.M = [[float(M[k][j]) for k in range(n)] for j in range(self.r1)]

    def mul(self, a, b):
        n = self.n
        z = [0] * n
        for i in range(n):
            if a[i]:
                for j in range(n):
                    if b[j]:
                        t = a[i] * b[j]
                        row = self.table[i][j]
                        for k in range(n):
                            z[k] += t * row[k]
        return z

    def hnf(self, ideal):
        H = parse(self.wq("cols(idealhnf(%s, %s))" % (self.name, ideal)))
        return [[int(c) for c in col] for col in H]

    def reduce(self, v, H):
        v = list(v)
        for i in reversed(range(self.n)):
            q = v[i] // H[i][i]
            if q:
                v = [v[k] - q * H[i][k] for k in range(self.n)]
        return v

    def power(self, a, k, H):
        y = self.reduce([1] + [0] * (self.n - 1), H)
        while k:
            if k & 1:
                y = self.reduce(self.mul(y, a), H)
            k >>= 1
            if k:
                a = self.reduce(self.mul(a, a), H)
        return y

    def residues(self, H):
        return [list(c) for c in itertools.product(*[range(H[i][i]) for i in range(self.n)])]

    def signs(self, a, places):
        return tuple(int(sum(self.M[p][k] * a[k] for k in range(self.n)) < 0) for p in places)


def col(v):
    return "[%s]~" % ", ".join(str(c) for c in v)


class Idealstar(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.wq = WQ(EXE)
        cls.wq("cols(M)=vector(matsize(M)[2], j, M[,j])")
        cls.rng = random.Random(20261227)

    @classmethod
    def tearDownClass(cls):
        cls.wq.close()

    def group(self, nf, ideal, flag=0):
        return parse(self.wq("idealstar(%s, %s, %d)" % (nf, ideal, flag)))

    def test_rationals_against_zn(self):
        self.wq("q = nfinit(y)")
        Ns = [1, 2, 3, 4, 8, 16, 64, 9, 27, 5 ** 4, 7 * 11, 12, 360, 1440, 65536, 2 ** 5 * 3 ** 3 * 7 ** 2,
              99991, 3 * 5 * 7 * 11 * 13 * 17]
        Ns += [self.rng.randrange(2, 10 ** 6) for _ in range(25)]
        for N in Ns:
            no, cyc, gens = self.group("q", N)
            self.assertEqual(int(no), totient(N), N)
            self.assertEqual([int(c) for c in cyc], zn_structure(N), N)
            gens = [int(g[0]) for g in gens]
            # the generators have exactly the orders cyc
            for g, c in zip(gens, cyc):
                self.assertEqual(gcd(g, N), 1)
                self.assertEqual(pow(g, int(c), N), 1 % N)
                for p in factorint(int(c)):
                    self.assertNotEqual(pow(g, int(c) // p, N), 1 % N, (N, g, c))
            if N < 3:
                continue
            self.wq("b = idealstar(q, %d)" % N)
            for _ in range(6):
                a = self.rng.randrange(1, N)
                while gcd(a, N) != 1:
                    a = self.rng.randrange(1, N)
                e = [int(t) for t in parse(self.wq("ideallog(q, %d, b)" % a))]
                prod = 1
                for g, k in zip(gens, e):
                    prod = prod * pow(g, k, N) % N
                self.assertEqual(prod, a % N, (N, a, e))

    def brute_force(self, F, ideal, flag_list_bid=None):
        """Checks the bid (named b in wq) of the ideal against the units of
        Z_K/ideal: the group order, the number of elements of each order,
        and ideallog a bijection and a homomorphism."""
        H = F.hnf(ideal)
        bid = flag_list_bid or "idealstar(%s, %s, 2)" % (F.name, ideal)
        self.wq("b = %s" % bid)
        no = int(self.wq("b[2][1]"))
        cyc = [int(c) for c in parse(self.wq("b[2][2]"))]
        one = F.reduce([1] + [0] * (F.n - 1), H)
        # the order of the group from the norms of the primes of the ideal
        norm = 1
        for i in range(F.n):
            norm *= H[i][i]
        want_no = Fraction(norm)
        for q in parse(self.wq("fa = idealfactor(%s, %s); vector(#fa[,1], i, idealnorm(%s, fa[i, 1]))"
                               % (F.name, ideal, F.name))):
            want_no *= 1 - Fraction(1, int(q))
        self.assertEqual(no, want_no, ideal)
        prod = 1
        for c in cyc:
            prod *= c
        self.assertEqual(prod, no, ideal)
        # the residues killed by the exponent are then exactly the units;
        # the numbers killed by each divisor d are prod gcd(d, c_i)
        expo = max(cyc) if cyc else 1
        divisors = [d for d in range(1, expo + 1) if expo % d == 0]
        units, counts = [], dict.fromkeys(divisors, 0)
        for r in F.residues(H):
            if F.power(r, expo, H) != one:
                continue
            units.append(r)
            for d in divisors:
                if F.power(r, d, H) == one:
                    counts[d] += 1
        self.assertEqual(len(units), no, ideal)
        for d in divisors:
            want = 1
            for c in cyc:
                want *= gcd(d, c)
            self.assertEqual(counts[d], want, (ideal, d))
        sample = units if len(units) <= 400 else self.rng.sample(units, 400)
        self.wq("V = [%s]" % ", ".join(col(u) for u in sample))
        logs = parse(self.wq("vector(#V, i, ideallog(%s, V[i], b))" % F.name))
        logs = [tuple(int(t) for t in v) for v in logs]
        if len(sample) == len(units):
            self.assertEqual(len(set(logs)), no, ideal)
        for v in logs:
            self.assertTrue(all(0 <= t < c for t, c in zip(v, cyc)))
        for _ in range(10):
            i, j = self.rng.randrange(len(sample)), self.rng.randrange(len(sample))
            ab = F.reduce(F.mul(sample[i], sample[j]), H)
            got = tuple(int(t) for t in parse(self.wq("ideallog(%s, %s, b)" % (F.name, col(ab)))))
            self.assertEqual(got, tuple((s + t) % c for s, t, c in zip(logs[i], logs[j], cyc)), ideal)
        if cyc:
            gl = parse(self.wq("vector(#b[2][3], i, ideallog(%s, b[2][3][i], b))" % F.name))
            for i, v in enumerate(gl):
                self.assertEqual([int(t) for t in v], [int(k == i) for k in range(len(cyc))], ideal)

    FIELDS = [
        ("k1", "x^2+1", ["2", "4", "8", "3", "9", "5", "25", "idealpow(k1, idealprimedec(k1, 5)[1], 3)", "30", "idealhnf(k1, 12, 4+x)"]),
        ("k2", "x^2-5", ["2", "4", "5", "25", "11", "idealpow(k2, idealprimedec(k2, 11)[2], 2)", "6", "20"]),
        ("k3", "x^2+23", ["2", "idealpow(k3, idealprimedec(k3, 2)[1], 4)", "3", "9", "23", "idealpow(k3, idealprimedec(k3, 23)[1], 3)", "12"]),
        ("k4", "x^3-2", ["2", "4", "3", "9", "5", "idealprimedec(k4,5)[2]", "10", "6"]),
        ("k5", "x^3-x^2-2*x+1", ["2", "7", "idealpow(k5, idealprimedec(k5, 7)[1], 4)", "13", "14"]),
        ("k6", "x^3+x^2-10*x-8", ["2", "4", "3", "idealpow(k6, idealprimedec(k6, 2)[1], 3)", "6"]),
        ("k7", "x^4-10*x^2+1", ["2", "3", "idealprimedec(k7, 5)[1]", "idealpow(k7, idealprimedec(k7, 2)[1], 5)"]),
        ("k8", "x^5-x-1", ["2", "3", "idealprimedec(k8, 19)[1]"]),
    ]

    def test_fields_brute_force(self):
        for name, pol, ideals in self.FIELDS:
            F = Field(self.wq, name, pol)
            for I in ideals:
                self.brute_force(F, I)

    def test_real_places(self):
        # Each residue paired with each sign pattern is one element of the
        # group: the logs of r + N x11 w_s must all be distinct.
        for name, pol, finite, arch in [("r1", "x^2-2", ["1", "7", "4", "9"], "[1,1]"),
                                        ("r1", "x^2-2", ["7", "5"], "[0,1]"),
                                        ("r2", "x^3-x^2-2*x+1", ["1", "7", "4"], "[1,1,1]"),
                                        ("r2", "x^3-x^2-2*x+1", ["13"], "[1,0,1]"),
                                        ("r3", "x^3-2", ["1", "10", "9"], "[1]"),
                                        ("r4", "x^4-10*x^2+1", ["1", "3", "2"], "[1,1,1,1]")]:
            F = Field(self.wq, name, pol)
            places = [i for i, a in enumerate(parse(arch)) if a]
            patterns = {}
            for v in itertools.product(range(-2, 3), repeat=F.n):
                s = F.signs(v, places)
                if s not in patterns and all(abs(sum(F.M[p][k] * v[k] for k in range(F.n))) > 0.1 for p in places):
                    patterns[s] = list(v)
            self.assertEqual(len(patterns), 2 ** len(places))
            for I in finite:
                self.brute_force(F, I)
                H = F.hnf(I)
                self.wq("b = idealstar(%s, [%s, %s], 2)" % (name, I, arch))
                no = int(self.wq("b[2][1]"))
                cyc = [int(c) for c in parse(self.wq("b[2][2]"))]
                elems = []
                one = F.reduce([1] + [0] * (F.n - 1), H)
                # the units modulo I: killed by the exponent of the finite
                # group, whose order is checked against the prime norms
                fin = [int(c) for c in parse(self.wq("idealstar(%s, %s)[2][2]" % (name, I)))]
                expo = max(fin) if fin else 1
                for r in F.residues(H):
                    if F.power(r, expo, H) != one:
                        continue
                    for s, w in patterns.items():
                        big = 10 ** 6 * H[0][0]
                        a = [r[i] + big * w[i] for i in range(F.n)]
                        self.assertEqual(F.signs(a, places), s)
                        elems.append(a)
                self.assertEqual(len(elems), no, (pol, I, arch))
                self.wq("V = [%s]" % ", ".join(col(a) for a in elems))
                logs = parse(self.wq("vector(#V, i, ideallog(%s, V[i], b))" % name))
                self.assertEqual(len({tuple(int(t) for t in v) for v in logs}), no, (pol, I, arch))
                # the generators: unit vectors, and -1 has the sign bits only
                # modulo 1 or 2 (where -1 = 1 in the residue ring)
                gl = parse(self.wq("vector(#b[2][3], i, ideallog(%s, b[2][3][i], b))" % name))
                for i, v in enumerate(gl):
                    self.assertEqual([int(t) for t in v], [int(k == i) for k in range(len(cyc))])
                # totally positive and congruent to 1: the zero log
                w = patterns[tuple([0] * len(places))]
                a = [int(k == 0) + 10 ** 6 * H[0][0] * w[k] for k in range(F.n)]
                self.assertEqual(parse(self.wq("ideallog(%s, %s, b)" % (name, col(a)))), [0] * len(cyc))

    def test_ideallist_against_enumeration(self):
        for name, pol, bound in [("l1", "x^2+1", 40), ("l2", "x^2-10", 40), ("l3", "x^3-2", 20),
                                 ("l4", "x^3-x^2-2*x+1", 30)]:
            F = Field(self.wq, name, pol)
            listed = parse(self.wq("L = ideallist(%s, %d); vector(#L, m, vector(#L[m], i, cols(L[m][i])))"
                                   % (name, bound)))
            self.assertEqual(len(listed), bound)
            for m in range(1, bound + 1):
                want = set()
                for H in self.hnfs(F.n, m):
                    if self.is_ideal(F, H):
                        want.add(tuple(tuple(c) for c in H))
                got = [tuple(tuple(int(t) for t in c) for c in H) for H in listed[m - 1]]
                self.assertEqual(len(got), len(set(got)), (pol, m))
                self.assertEqual(set(got), want, (pol, m))
            # the bids of the list: every group agrees with idealstar of its ideal
            self.wq("Lb = ideallist(%s, %d, 0)" % (name, bound))
            self.assertEqual(self.wq("vector(%d, m, #Lb[m]) == vector(%d, m, #L[m])" % (bound, bound)), "1")
            self.assertEqual(self.wq("prod(m=1, %d, prod(i=1, #L[m], Lb[m][i][2][2] == idealstar(%s, L[m][i])[2][2]))"
                                     % (bound, name)), "1")
            # a few bids of the list, by brute force (their logarithms come
            # from joined records, not from idealstar)
            top = min(bound, 20)
            self.wq("Lg = ideallist(%s, %d, 1)" % (name, top))
            for m in range(2, top + 1):
                for i in range(len(listed[m - 1])):
                    self.brute_force(F, "L[%d][%d]" % (m, i + 1), "Lg[%d][%d]" % (m, i + 1))

    def test_unit_logs_of_lists(self):
        # The unit logs the lists carry are the ideallog of the units (the
        # torsion generator first) on each record, before and after places
        # are added; ideallog itself is checked by brute force above.
        check = ("ok = 1; for(m = 1, #A, for(i = 1, #A[m], b = A[m][i][1]; M = A[m][i][2]; c = b[2][2];"
                 " for(j = 1, #u, l = ideallog(K, u[j], b);"
                 " for(t = 1, #c, if((l[t] - M[t, j]) % c[t], ok = 0))))); ok")
        for pol, bound, arch in [("x^2-2", 60, "[1,1]"), ("x^2+1", 60, "[]"), ("x^2-3", 40, "[0,1]"),
                                 ("x^3-2", 30, "[1]"), ("x^3-x^2-2*x+1", 30, "[1,0,1]")]:
            self.wq("K = bnfinit(%s); u = concat([K.tu[2]], K.fu)" % pol)
            for flag in (2, 3):
                self.wq("A = ideallist(K, %d, %d)" % (bound, flag))
                self.assertEqual(self.wq(check), "1", (pol, flag))
                self.wq("A = ideallistarch(K, A, %s)" % arch)
                self.assertEqual(self.wq(check), "1", (pol, flag, arch))

    def test_lists_collected_on_a_small_stack(self):
        # A stack that the list fills more than half of: the collections
        # between primes must keep the list and the units it reads.
        wq = WQ(EXE)
        try:
            wq("allocatemem(3*10^6)")
            wq("K = bnfinit(x^2-3); u = concat([K.tu[2]], K.fu); A = ideallist(K, 1200, 3)")
            check = ("ok = 1; for(m = 1, #A, for(i = 1, #A[m], b = A[m][i][1]; M = A[m][i][2]; c = b[2][2];"
                     " for(j = 1, #u, l = ideallog(K, u[j], b);"
                     " for(t = 1, #c, if((l[t] - M[t, j]) % c[t], ok = 0))))); ok")
            self.assertEqual(wq(check), "1")
            self.assertEqual(wq("B = ideallist(K, 1200, 4); vector(1200, m, #A[m]) == vector(1200, m, #B[m])"), "1")
            self.assertEqual(wq("prod(m = 1, 1200, prod(i = 1, #A[m], A[m][i][1][1][1] == B[m][i]))"), "1")
        finally:
            wq.close()

    @staticmethod
    def hnfs(n, m):
        """Upper triangular Hermite forms of determinant m, as columns:
        diagonal d, entry (i, j) in [0, d_i)."""
        for diag in Idealstar.factorisations(m, n):
            slots = [(i, j) for j in range(n) for i in range(j)]
            for vals in itertools.product(*[range(diag[i]) for i, j in slots]):
                H = [[0] * n for _ in range(n)]
                for j in range(n):
                    H[j][j] = diag[j]
                for (i, j), v in zip(slots, vals):
                    H[j][i] = v
                yield H

    @staticmethod
    def factorisations(m, n):
        if n == 1:
            yield [m]
            return
        for d in range(1, m + 1):
            if m % d == 0:
                for rest in Idealstar.factorisations(m // d, n - 1):
                    yield [d] + rest

    @staticmethod
    def is_ideal(F, H):
        for i in range(F.n):
            w = [int(k == i) for k in range(F.n)]
            for c in H:
                if any(F.reduce(F.mul(w, c), H)):
                    return False
        return True

    def test_errors(self):
        self.wq("e1 = nfinit(x^2+1); be = idealstar(e1, 6)")
        for text in ["idealstar(e1, 0)", "idealstar(e1, 1/2)", "idealstar(e1, idealinv(e1, idealprimedec(e1, 2)[1]))",
                     "idealstar(e1, [6, [1]])", "idealstar(x^2+1, 6)", "idealstar(e1, 6, 3)",
                     "ideallog(e1, 3, be)", "ideallog(e1, 1+x, be)", "ideallog(e1, 2/3, be)",
                     "ideallog(e1, [1, 2, 3]~, be)", "ideallog(e1, [1, x]~, be)", "ideallog(e1, 1, [1, 2])",
                     "ideallog(e1, [3, 1; 1, 2]~, be)", "ideallog(e1, Mat([3, 1]), be)",
                     "ideallist(e1, 5, 5)", "ideallist(e1, 5, -1)", "ideallistarch(e1, 3, [])"]:
            self.assertTrue(self.wq(text).startswith(ERROR_HEADER), text)


if __name__ == "__main__":
    unittest.main()
