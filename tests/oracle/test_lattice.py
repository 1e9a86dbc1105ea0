"""Lattice reduction, quadratic forms and short vectors against exact checks
in Python integers and fractions, sympy and mpmath."""
import itertools
import os
import random
import sys
import unittest
from fractions import Fraction

import mpmath
import sympy

sys.path.insert(0, os.path.dirname(__file__))
from wqdriver import WQ, ERROR_HEADER  # noqa: E402

EXE = sys.argv.pop(1) if len(sys.argv) > 1 else "build/wq"


def wq_mat(rows):
    return "[" + ";".join(",".join(str(v) for v in r) for r in rows) + "]"


def parse_mat(text):
    """The printed matrix as a list of rows (entries as Python objects)."""
    rows = [ln.strip() for ln in text.strip().split("\n") if ln.strip()]
    out = []
    for r in rows:
        assert r[0] == "[" and r[-1] == "]", text
        body = r[1:-1].split()
        out.append([parse_num(v) for v in body])
    return out


def parse_num(s):
    if "/" in s:
        a, b = s.split("/")
        return Fraction(int(a), int(b))
    if "." in s or "E" in s:
        return mpmath.mpf(s.replace(" E", "e").replace("E", "e"))
    return int(s)


def columns(rows):
    return [list(c) for c in zip(*rows)] if rows else []


def matmul(a, b):
    return [[sum(x * y for x, y in zip(r, c)) for c in zip(*b)] for r in a]


def det_int(m):
    """Bareiss determinant of an integer matrix."""
    m = [list(r) for r in m]
    n = len(m)
    sign, prev = 1, 1
    for k in range(n - 1):
        if m[k][k] == 0:
            for i in range(k + 1, n):
                if m[i][k]:
                    m[k], m[i] = m[i], m[k]
                    sign = -sign
                    break
            else:
                return 0
        for i in range(k + 1, n):
            for j in range(k + 1, n):
                m[i][j] = (m[i][j] * m[k][k] - m[i][k] * m[k][j]) // prev
        prev = m[k][k]
    return sign * m[n - 1][n - 1]


def lll_reduced(basis, delta=Fraction(99, 100)):
    """Size reduction and Lovasz's condition, in exact integer Gram-Schmidt."""
    n = len(basis)
    dot = lambda u, v: sum(a * b for a, b in zip(u, v))  # noqa: E731
    d = [1] + [0] * n
    lam = [[0] * n for _ in range(n)]
    for k in range(n):
        for j in range(k + 1):
            u = dot(basis[k], basis[j])
            for i in range(j):
                u = (d[i + 1] * u - lam[k][i] * lam[j][i]) // d[i]
            if j < k:
                lam[k][j] = u
            else:
                if u <= 0:
                    return False
                d[k + 1] = u
    for k in range(1, n):
        for j in range(k):
            if 2 * abs(lam[k][j]) > d[j + 1]:
                return False
        # B_k >= (delta - mu^2) B_(k-1), with B_i = d_i / d_(i-1)
        mu = Fraction(lam[k][k - 1], d[k])
        bk = Fraction(d[k + 1], d[k])
        bk1 = Fraction(d[k], d[k - 1])
        if bk < (delta - mu * mu) * bk1:
            return False
    return True


def random_basis(rng, n, bits, kind):
    if kind == "uniform":
        return [[rng.randrange(-2 ** bits, 2 ** bits) for _ in range(n)] for _ in range(n)]
    # knapsack: identity on top of a row of large weights
    rows = [[1 if i == j else 0 for j in range(n)] for i in range(n - 1)]
    rows.append([rng.randrange(2 ** bits) for _ in range(n)])
    return rows


class Lll(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.wq = WQ(EXE)

    @classmethod
    def tearDownClass(cls):
        cls.wq.close()

    def reduce(self, rows, flag):
        out = self.wq("qflll(%s,%d)" % (wq_mat(rows), flag))
        self.assertFalse(out.startswith(ERROR_HEADER), out)
        return parse_mat(out)

    def test_random_bases_reduce_with_unimodular_transformations(self):
        rng = random.Random(35)
        for n, bits, kind in [(10, 60, "uniform"), (20, 100, "uniform"), (30, 40, "uniform"),
                              (12, 200, "knapsack"), (25, 300, "knapsack"), (40, 80, "uniform")]:
            x = random_basis(rng, n, bits, kind)
            for flag in (0, 1):
                h = self.reduce(x, flag)
                self.assertEqual(abs(det_int(h)), 1, (n, bits, kind, flag))
                y = columns(matmul(x, h))
                self.assertTrue(lll_reduced(y), (n, bits, kind, flag))

    def test_nearly_parallel_columns(self):
        # Columns that differ by a few units from one long vector: the
        # reduced basis has short vectors and one of the size of the input,
        # whose coefficients the floating check must see exactly.
        x = [[977559964171817910419371, 977559964171817910419370, 977559964171817910419372],
             [-591767601993087694082981, -591767601993087694082978, -591767601993087694082976],
             [-174030057156839678531079, -174030057156839678531079, -174030057156839678531083]]
        cases = [x]
        rng = random.Random(47)
        for n, bits in [(3, 20), (3, 80), (4, 40), (5, 60), (6, 80), (7, 30), (8, 80)]:
            for _ in range(12):
                v = [rng.randrange(-2 ** bits, 2 ** bits) for _ in range(n)]
                rows = [[v[i] + rng.randrange(-5, 6) for _ in range(n)] for i in range(n)]
                if det_int(rows):
                    cases.append(rows)
        for rows in cases:
            h = self.reduce(rows, 0)
            self.assertEqual(abs(det_int(h)), 1, rows)
            self.assertTrue(lll_reduced(columns(matmul(rows, h))), rows)

    def test_real_precision_input(self):
        rng = random.Random(7)
        for n in (4, 8):
            x = [[rng.randrange(-999, 1000) for _ in range(n)] for _ in range(n)]
            text = "qflll(%s*1.)" % wq_mat(x)
            h = parse_mat(self.wq(text))
            self.assertEqual(abs(det_int(h)), 1)
            self.assertTrue(lll_reduced(columns(matmul(x, h)), Fraction(98, 100)))

    def test_low_working_precision(self):
        # Few words force restarts, precision changes and verification
        # passes; every result must still be reduced.
        rng = random.Random(17)
        self.wq("default(realprecision,1)")
        try:
            for _ in range(80):
                n, bits = rng.randrange(3, 12), rng.randrange(20, 200)
                x = random_basis(rng, n, bits, rng.choice(["uniform", "knapsack"]))
                for front in ("qflll(%s)" % wq_mat(x),
                              "qflllgram(%s)" % wq_mat(matmul(list(map(list, zip(*x))), x))):
                    out = self.wq(front)
                    self.assertFalse(out.startswith(ERROR_HEADER), (front, out))
                    h = parse_mat(out)
                    self.assertEqual(abs(det_int(h)), 1, front)
                    self.assertTrue(lll_reduced(columns(matmul(x, h))), front)
        finally:
            self.wq("default(realprecision,28)")

    def test_kernels_of_dependent_columns(self):
        rng = random.Random(11)
        for m, n, r in [(4, 6, 3), (5, 5, 2), (3, 7, 3), (6, 8, 4)]:
            a = [[rng.randrange(-9, 10) for _ in range(r)] for _ in range(m)]
            b = [[rng.randrange(-9, 10) for _ in range(n)] for _ in range(r)]
            x = matmul(a, b)
            rank = sympy.Matrix(x).rank()
            kdim = int(self.wq("#qflll(%s,4)[1]" % wq_mat(x)))
            self.assertEqual(kdim, n - rank)
            kt = parse_mat(self.wq("qflll(%s,4)[1]" % wq_mat(x))) if kdim else []
            full = parse_mat(self.wq("concat(qflll(%s,4))" % wq_mat(x)))
            self.assertEqual(abs(det_int(full)), 1)
            if kdim:
                self.assertTrue(all(v == 0 for row in matmul(x, kt) for v in row))
            # the image part is an LLL-reduced basis of the lattice
            img = parse_mat(self.wq("%s*qflll(%s,4)[2]" % (wq_mat(x), wq_mat(x))))
            self.assertTrue(lll_reduced(columns(img)))

    def test_gram_front_matches_basis_front(self):
        rng = random.Random(3)
        x = random_basis(rng, 8, 30, "uniform")
        g = matmul(list(map(list, zip(*x))), x)
        for flag in (0, 1):
            h = parse_mat(self.wq("qflllgram(%s,%d)" % (wq_mat(g), flag)))
            self.assertEqual(abs(det_int(h)), 1)
            self.assertTrue(lll_reduced(columns(matmul(x, h))))

    def test_dependent_exact_columns_end_with_an_error(self):
        out = self.wq("qflll([1,2;2,4])")
        self.assertTrue(out.startswith(ERROR_HEADER), out)
        out = self.wq("qflll([1,2,3;2,4,6;1,1,1])")
        self.assertTrue(out.startswith(ERROR_HEADER), out)


class QuadraticForms(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.wq = WQ(EXE)

    @classmethod
    def tearDownClass(cls):
        cls.wq.close()

    def test_gauss_reduction_reconstructs_the_form(self):
        rng = random.Random(5)
        for n in (2, 3, 4, 5, 6):
            a = [[0] * n for _ in range(n)]
            for i in range(n):
                for j in range(i, n):
                    a[i][j] = a[j][i] = rng.randrange(-5, 6)
            r = parse_mat(self.wq("qfgaussred(%s)" % wq_mat(a)))
            r = [[Fraction(v) for v in row] for row in r]
            # q(x) as a sum of squares: coefficient r[k][k] on the square
            # x_k + sum_(i>k) r[k][i] x_i over the pivots; hyperbolic pairs
            # give +-pi/2 squares as well.
            xs = sympy.symbols("x0:%d" % n)
            form = sum(a[i][j] * xs[i] * xs[j] for i in range(n) for j in range(n))
            total = 0
            for k in range(n):
                if r[k][k] == 0:
                    continue
                lin = xs[k] + sum(sympy.Rational(r[k][i].numerator, r[k][i].denominator) * xs[i]
                                  for i in range(n) if i != k)
                total += sympy.Rational(r[k][k].numerator, r[k][k].denominator) * lin ** 2
            self.assertEqual(sympy.expand(total - form), 0, (a, r))

    def test_signature_against_sympy_eigenvalues(self):
        rng = random.Random(8)
        for n in (2, 3, 4, 5):
            for _ in range(4):
                b = [[rng.randrange(-3, 4) for _ in range(n)] for _ in range(n)]
                d = [rng.choice([-2, -1, 0, 1, 3]) for _ in range(n)]
                a = matmul(matmul(list(map(list, zip(*b))), [[d[i] if i == j else 0 for j in range(n)] for i in range(n)]), b)
                ev = sympy.Matrix(a).eigenvals()
                p = sum(m for e, m in ev.items() if sympy.re(sympy.N(e)) > 1e-9)
                q = sum(m for e, m in ev.items() if sympy.re(sympy.N(e)) < -1e-9)
                self.assertEqual(self.wq("qfsign(%s)" % wq_mat(a)), "[%d, %d]" % (p, q), a)

    def test_jacobi_against_mpmath(self):
        rng = random.Random(9)
        mpmath.mp.dps = 40
        for n in (2, 3, 5, 7):
            a = [[0] * n for _ in range(n)]
            for i in range(n):
                for j in range(i, n):
                    a[i][j] = a[j][i] = rng.randrange(-50, 51)
            out = self.wq("default(realprecision,38); v=qfjacobi(%s); [Mat(v[1]~), v[2]]" % wq_mat(a))
            lam = parse_mat(self.wq("Mat(v[1]~)"))[0]
            vec = parse_mat(self.wq("v[2]"))
            ev, _ = mpmath.eigsy(mpmath.matrix(a))
            self.assertEqual(len(lam), n)
            for x, y in zip(sorted(lam), sorted(ev)):
                self.assertLess(abs(x - y), mpmath.mpf(10) ** -30)
            V = mpmath.matrix(vec)
            A = mpmath.matrix(a)
            self.assertLess(mpmath.mnorm(V.T * V - mpmath.eye(n), 1), mpmath.mpf(10) ** -30)
            D = mpmath.diag(lam)
            self.assertLess(mpmath.mnorm(A * V - V * D, 1), mpmath.mpf(10) ** -28)
            del out


class ShortVectors(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.wq = WQ(EXE)

    @classmethod
    def tearDownClass(cls):
        cls.wq.close()

    @staticmethod
    def brute(a, bound, box):
        n = len(a)
        found = {}
        for v in itertools.product(range(-box, box + 1), repeat=n):
            if not any(v):
                continue
            q = sum(a[i][j] * v[i] * v[j] for i in range(n) for j in range(n))
            if q <= bound:
                found[v] = q
        return found

    def test_counts_against_brute_force(self):
        rng = random.Random(13)
        for n in (2, 3, 4, 5):
            b = [[rng.randrange(-2, 3) for _ in range(n)] for _ in range(n)]
            while det_int(b) == 0:
                b = [[rng.randrange(-2, 3) for _ in range(n)] for _ in range(n)]
            a = matmul(list(map(list, zip(*b))), b)
            bound = 6
            # every vector of norm <= bound has coordinates within a box
            # given by the inverse form: |v_i|^2 <= bound (a^-1)_ii
            inv = sympy.Matrix(a).inv()
            box = max(int(sympy.floor(sympy.sqrt(bound * inv[i, i]))) for i in range(n))
            found = self.brute(a, bound, box)
            out = self.wq("qfminim(%s,%d,1000)" % (wq_mat(a), bound))
            cnt = int(self.wq("qfminim(%s,%d,1000)[1]" % (wq_mat(a), bound)))
            self.assertEqual(cnt, len(found), a)
            counts = self.wq("qfrep(%s,%d)" % (wq_mat(a), bound))
            want = [sum(1 for q in found.values() if q == k) // 2 for k in range(1, bound + 1)]
            self.assertEqual(counts, "[" + ", ".join(map(str, want)) + "]", a)
            vecs = parse_mat(self.wq("qfminim(%s,%d,1000)[3]" % (wq_mat(a), bound)))
            for v in columns(vecs):
                self.assertIn(tuple(v), found)
            del out
            # flag 2 (multiprecision enumeration) agrees
            cnt2 = int(self.wq("qfminim(%s,%d,1000,2)[1]" % (wq_mat(a), bound)))
            self.assertEqual(cnt2, len(found), a)

    def test_counts_past_a_word(self):
        # the number of vectors of x^2 + y^2 <= B, against the exact count;
        # the largest bound finds more than 2^31 of them
        from math import isqrt

        def count(form, b):
            a, c = form
            return sum(2 * isqrt((b - a * x * x) // c) + 1 for x in range(-isqrt(b // a), isqrt(b // a) + 1)) - 1

        for (a, c), b in [((1, 1), 10 ** 6), ((1, 3), 10 ** 7), ((1, 1), 14 * 10 ** 8)]:
            out = self.wq("v=qfminim([%d,0;0,%d],%d,10);[v[1],#v[3]]" % (a, c, b))
            self.assertEqual(out, "[%d, 10]" % count((a, c), b), (a, c, b))

    def test_sums_of_four_squares(self):
        # Jacobi: r_4(n) = 8 sigma(n) for odd n, 24 sigma(odd part) for even n
        def r4(n):
            odd = n
            while odd % 2 == 0:
                odd //= 2
            s = sum(d for d in range(1, odd + 1) if odd % d == 0)
            return 8 * s if n % 2 else 24 * s
        counts = self.wq("qfrep(matid(4),30)")
        want = [r4(k) // 2 for k in range(1, 31)]
        self.assertEqual(counts, "[" + ", ".join(map(str, want)) + "]")


if __name__ == "__main__":
    unittest.main()
