"""Determinants, Hermite and Smith forms and congruence systems against
sympy (Bareiss determinants, hermite_normal_form, smith_normal_form) and
against brute force over all residues."""
import itertools
import os
import random
import sys
import unittest

import sympy
from sympy.matrices.normalforms import hermite_normal_form, smith_normal_form

sys.path.insert(0, os.path.dirname(__file__))
from wqdriver import WQ  # noqa: E402

EXE = sys.argv.pop(1) if len(sys.argv) > 1 else "build/wq"
X = sympy.Symbol("x")


def wq_mat(rows):
    if not rows or not rows[0]:
        return "[;]"
    text = "[" + ";".join(",".join(str(e) for e in r) for r in rows) + "]"
    return "Mat(%s)" % text if len(rows) == 1 else text  # one row alone is a row vector


def parse_mat(text):
    """The raw printed form of a rational matrix (inside a vector)."""
    text = text.strip()
    if text.startswith("Mat("):  # one row, or one entry
        inner = text[4:-1]
        return parse_mat(inner) if inner.startswith("[") else [[sympy.Rational(inner)]]
    assert text[0] == "[" and text[-1] == "]", text
    body = text[1:-1]
    if body == ";":
        return []
    return [[sympy.Rational(e) for e in row.split(",")] for row in body.split(";")]


def parse_vec(text):
    text = text.strip()
    if text.endswith("~"):
        text = text[:-1]
    body = text[1:-1].strip()
    return [int(e) for e in body.split(",")] if body else []


def to_sympy(text):
    return sympy.sympify(text.replace("^", "**"), locals={"x": X})


def solve_fractions(A, B):
    """A^-1 B over the rationals by Gauss-Jordan elimination."""
    from fractions import Fraction
    n = len(A)
    M = [[Fraction(x) for x in A[i]] + [Fraction(x) for x in B[i]] for i in range(n)]
    for c in range(n):
        p = next(r for r in range(c, n) if M[r][c])
        M[c], M[p] = M[p], M[c]
        inv = 1 / M[c][c]
        M[c] = [x * inv for x in M[c]]
        for r in range(n):
            if r != c and M[r][c]:
                f = M[r][c]
                M[r] = [x - f * y for x, y in zip(M[r], M[c])]
    return [row[n:] for row in M]


def rand_rows(rng, m, n, lo, hi):
    return [[rng.randint(lo, hi) for _ in range(n)] for _ in range(m)]


def rank_deficient(rng, m, n, r, size):
    A = sympy.Matrix(rand_rows(rng, m, r, -size, size)) * sympy.Matrix(rand_rows(rng, r, n, -size, size))
    return A.tolist()


class LinalgOracle(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.wq = WQ(EXE)

    @classmethod
    def tearDownClass(cls):
        cls.wq.close()

    def parts(self, text, k):
        """The components of [a, b, ...] printed raw: split at top level."""
        text = text.strip()[1:-1]
        out, depth, cur = [], 0, ""
        for ch in text:
            if ch == "[":
                depth += 1
            elif ch == "]":
                depth -= 1
            if ch == "," and depth == 0:
                out.append(cur.strip())
                cur = ""
            else:
                cur += ch
        out.append(cur.strip())
        self.assertEqual(len(out), k, text)
        return out

    def test_determinants(self):
        rng = random.Random(341)
        for n in (1, 2, 5, 12, 30):
            for size in (9, 10**20):
                A = rand_rows(rng, n, n, -size, size)
                want = sympy.Matrix(A).det(method="bareiss")
                for flag in (0, 1):
                    self.assertEqual(self.wq("matdet(%s,%d)" % (wq_mat(A), flag)), str(want))
        # Determinants at Hadamard's bound (Sylvester's +-1 matrices, a
        # diagonal of large entries), singular ones of rank n - 1, a zero
        # column, and entries of very different sizes
        H = [[1]]
        while len(H) < 16:
            H = [r + r for r in H] + [r + [-x for x in r] for r in H]
        diag = [[(-1) ** i * (2 ** 61 - 1 + i) if i == j else 0 for j in range(9)] for i in range(9)]
        low = rand_rows(rng, 19, 20, -50, 50)
        low = low + [[sum(r[j] * c for r, c in zip(low, range(-9, 10))) for j in range(20)]]
        zero = rand_rows(rng, 10, 10, -9, 9)
        for r in zero:
            r[3] = 0
        mixed = rand_rows(rng, 12, 12, -3, 3)
        for i in range(12):
            mixed[i][i] = rng.randint(-10 ** 40, 10 ** 40)
        for A in (H[:8] and [r[:8] for r in H[:8]], H, diag, low, zero, mixed):
            want = sympy.Matrix(A).det(method="bareiss")
            for flag in (0, 1):
                self.assertEqual(self.wq("matdet(%s,%d)" % (wq_mat(A), flag)), str(want), len(A))
        for n in (3, 8):
            A = [[sympy.Rational(rng.randint(-20, 20), rng.randint(1, 9)) for _ in range(n)] for _ in range(n)]
            want = sympy.Matrix(A).det(method="bareiss")
            self.assertEqual(to_sympy(self.wq("matdet(%s)" % wq_mat(A))), want)
        for n in (2, 4, 6):
            A = [[sum(rng.randint(-3, 3) * X**k for k in range(3)) for _ in range(n)] for _ in range(n)]
            want = sympy.expand(sympy.Matrix(A).det(method="bareiss"))
            text = wq_mat([[str(e).replace("**", "^") for e in r] for r in A])
            self.assertEqual(sympy.expand(to_sympy(self.wq("matdet(%s)" % text)) - want), 0)

    def test_determinants_from_a_divisor(self):
        # From size 24 the determinant comes from the denominator of a p-adic
        # solution: random matrices, one whose determinant has few
        # elementary divisors to spare (a product), Sylvester's matrix (most
        # of its determinant in its smaller elementary divisors), a diagonal
        # of large entries, entries just below and above the size that route
        # takes, a determinant divisible by the first prime 2^31 - 1, and a
        # singular matrix.
        rng = random.Random(977)
        cases = [rand_rows(rng, n, n, -size, size) for n, size in ((24, 9), (37, 999), (45, 10**15), (30, 10**17))]
        A, B = rand_rows(rng, 32, 32, -4, 4), rand_rows(rng, 32, 32, -4, 4)
        cases.append([[sum(A[i][k] * B[k][j] for k in range(32)) for j in range(32)] for i in range(32)])
        H = [[1]]
        while len(H) < 32:
            H = [r + r for r in H] + [r + [-x for x in r] for r in H]
        cases.append(H)
        D = [[(rng.randint(1, 10**30) if i == j else 0) for j in range(26)] for i in range(26)]
        D[0][25] = 1
        cases.append(D)
        P = rand_rows(rng, 28, 28, -99, 99)
        P[0] = [x * (2**31 - 1) for x in P[0]]
        cases.append(P)
        S = rand_rows(rng, 27, 28, -50, 50)
        cases.append(S + [[S[0][j] - 3 * S[5][j] for j in range(28)]])
        for A in cases:
            want = sympy.Matrix(A).det(method="bareiss")
            self.assertEqual(self.wq("matdet(%s)" % wq_mat(A)), str(want), len(A))

    def test_determinants_modulo(self):
        rng = random.Random(342)
        for p in (7, 101, 6, 12):
            for n in (2, 5, 10, 30):
                A = rand_rows(rng, n, n, 0, p - 1)
                want = sympy.Matrix(A).det(method="bareiss") % p
                text = wq_mat([["Mod(%d,%d)" % (e, p) for e in r] for r in A])
                for flag in (0, 1):
                    self.assertEqual(self.wq("matdet(%s,%d)" % (text, flag)), "Mod(%d, %d)" % (want, p))
        # singular modulo 7: the zero residue
        self.assertEqual(self.wq("matdet([Mod(1,7),Mod(2,7);Mod(3,7),Mod(6,7)])"), "Mod(0, 7)")

    def test_hermite_forms(self):
        rng = random.Random(343)
        cases = [rand_rows(rng, m, n, -30, 30) for m, n in ((3, 3), (4, 6), (5, 5), (6, 8))]
        cases += [rank_deficient(rng, 5, 5, 3, 6), rank_deficient(rng, 4, 7, 2, 5), rank_deficient(rng, 6, 4, 3, 4)]
        for A in cases:
            M = sympy.Matrix(A)
            H = hermite_normal_form(M)
            want = H.tolist() if H.cols else []
            got = self.wq("[mathnf(%s)]" % wq_mat(A))[1:-1]
            self.assertEqual(parse_mat(got), want, A)
            # flag 1: A U = [0 | H], U unimodular
            Ht, Ut = self.parts(self.wq("mathnf(%s,1)" % wq_mat(A)), 2)
            Hm, U = sympy.Matrix(parse_mat(Ht) or sympy.zeros(len(A), 0)), sympy.Matrix(parse_mat(Ut))
            self.assertEqual(Hm.tolist() if Hm.cols else [], want)
            self.assertIn(U.det(), (1, -1))
            AU = M * U
            k = M.cols - Hm.cols
            self.assertTrue(AU[:, :k].is_zero_matrix)
            self.assertEqual(AU[:, k:], Hm)
            # flag 4: the same form behind the zero columns, A U = H, U unimodular
            Ht, Ut = self.parts(self.wq("mathnf(%s,4)" % wq_mat(A)), 2)
            H4, U = sympy.Matrix(parse_mat(Ht)), sympy.Matrix(parse_mat(Ut))
            self.assertIn(U.det(), (1, -1))
            self.assertEqual(M * U, H4)
            k = M.cols - len(want[0]) if want else M.cols
            self.assertTrue(H4[:, :k].is_zero_matrix)
            if want:
                self.assertEqual(H4[:, k:].tolist(), want)
            # flag 3: P A U = [0 | H]
            Ht, Ut, Pt = self.parts(self.wq("mathnf(%s,3)" % wq_mat(A)), 3)
            Hp, U, P = parse_mat(Ht), sympy.Matrix(parse_mat(Ut)), parse_vec(Pt)
            self.assertIn(U.det(), (1, -1))
            PAU = sympy.Matrix([list(M.row(p - 1)) for p in P]) * U
            k = M.cols - (len(Hp[0]) if Hp else 0)
            self.assertTrue(PAU[:, :k].is_zero_matrix)
            if Hp:
                self.assertEqual(PAU[:, k:], sympy.Matrix(Hp))
        # square, with quotients that are not cyclic (repeated small primes
        # on a diagonal factor) beside a large cyclic part
        for n, diag in ((8, [2, 2, 1, 4, 3, 3, 1, 1]), (10, [6, 1, 2, 1, 9, 1, 3, 1, 2, 2]),
                        (12, [1] * 6 + [4, 2, 2, 5, 5, 1])):
            R = rand_rows(rng, n, n, -30, 30)
            A = [[R[i][j] * diag[j] for j in range(n)] for i in range(n)]
            if sympy.Matrix(A).det() == 0:
                continue
            want = hermite_normal_form(sympy.Matrix(A)).tolist()
            self.assertEqual(parse_mat(self.wq("[mathnf(%s)]" % wq_mat(A))[1:-1]), want, n)
        # modulo a multiple of the determinant
        for n in (2, 4, 7):
            A = rand_rows(rng, n, n, -50, 50)
            d = abs(sympy.Matrix(A).det())
            if d == 0:
                continue
            want = self.wq("mathnf(%s)" % wq_mat(A))
            for D in (d, 6 * d):
                self.assertEqual(self.wq("mathnfmod(%s,%d)" % (wq_mat(A), D)), want)
            # with D Id in the lattice: the form of [A | D Id]
            self.assertEqual(self.wq("mathnfmodid(%s,%d)" % (wq_mat(A), 12)),
                             self.wq("mathnf(%s)" % wq_mat([r[:n] + [12 if i == j else 0 for j in range(n)]
                                                           for i, r in enumerate(A)])))

    def test_hermite_forms_of_larger_square_matrices(self):
        # From size 24 the rows of D A^-1 come from a p-adic solution: the
        # form is checked by its definition (sympy's form takes minutes at
        # this size): upper triangular, positive pivots, entries right of a
        # pivot reduced modulo it, determinant |det A|, and A^-1 H integral,
        # so that H spans the lattice of A.  Random matrices and ones whose
        # quotient is not cyclic (columns scaled by repeated small primes).
        rng = random.Random(345)
        for n, diag in ((24, None), (31, None), (26, [1] * 20 + [4, 2, 2, 5, 5, 1]),
                        (30, [1] * 22 + [3, 1, 3, 9, 1, 2, 2, 8])):
            A = rand_rows(rng, n, n, -40, 40)
            if diag:
                A = [[A[i][j] * diag[j] for j in range(n)] for i in range(n)]
            H = parse_mat(self.wq("[mathnf(%s)]" % wq_mat(A))[1:-1])
            self.assertEqual(len(H), n)
            for i in range(n):
                self.assertGreater(H[i][i], 0)
                for j in range(n):
                    if j < i:
                        self.assertEqual(H[i][j], 0)
                    elif j > i:
                        self.assertTrue(0 <= H[i][j] < H[i][i], (n, i, j))
            d = 1
            for i in range(n):
                d *= H[i][i]
            self.assertEqual(d, abs(sympy.Matrix(A).det(method="bareiss")))
            self.assertTrue(all(x.denominator == 1 for row in solve_fractions(A, H) for x in row), n)

    def test_smith_forms(self):
        rng = random.Random(344)
        cases = [rand_rows(rng, m, n, -20, 20) for m, n in ((3, 3), (3, 5), (5, 3), (6, 6))]
        cases += [rank_deficient(rng, 4, 4, 2, 5), rank_deficient(rng, 3, 5, 2, 4), rank_deficient(rng, 5, 3, 1, 4)]
        cases += [[[2, 4, 4], [-6, 6, 12], [10, -4, -16]]]
        for A in cases:
            M = sympy.Matrix(A)
            S = smith_normal_form(M, domain=sympy.ZZ)
            k = min(M.shape)
            diag = [abs(S[i, i]) for i in range(k)]
            nz = [d for d in diag if d]
            want = [0] * (len(A) - len(nz)) + sorted(nz, reverse=True)
            got = parse_vec(self.wq("matsnf(%s)" % wq_mat(A)))
            self.assertEqual(got, want, A)
            Ut, Vt, Dt = self.parts(self.wq("matsnf(%s,1)" % wq_mat(A)), 3)
            U, V, D = sympy.Matrix(parse_mat(Ut)), sympy.Matrix(parse_mat(Vt)), sympy.Matrix(parse_mat(Dt))
            self.assertIn(U.det(), (1, -1))
            self.assertIn(V.det(), (1, -1))
            self.assertEqual(U * M * V, D)
        self.assertEqual(self.wq("matsnf([2,4,4;-6,6,12;10,-4,-16])"), "[12, 6, 2]")

    def test_frobenius_forms(self):
        rng = random.Random(345)
        for n in (2, 3, 4, 5):
            A = rand_rows(rng, n, n, -5, 5)
            if n == 4:
                A = [[2, 0, 0, 0], [0, 2, 0, 0], [0, 0, 3, 1], [0, 0, 0, 3]]
            F, B = self.parts(self.wq("matfrobenius(%s,2)" % wq_mat(A)), 2)
            Fm, Bm = sympy.Matrix(parse_mat(F)), sympy.Matrix(parse_mat(B))
            self.assertEqual(Bm.inv() * Fm * Bm, sympy.Matrix(A))
            # the invariant factors multiply to the characteristic polynomial
            facs = to_sympy(self.wq("matfrobenius(%s,1)" % wq_mat(A)))
            prod = sympy.Integer(1)
            for f in facs:
                prod *= f
            self.assertEqual(sympy.expand(prod - sympy.Matrix(A).charpoly(X).as_expr()), 0)
        self.assertEqual(self.wq("minpoly(Mod(x, x^2))"), "x^2")

    def test_congruence_systems(self):
        rng = random.Random(346)
        for trial in range(40):
            m, n = rng.randint(1, 2), rng.randint(1, 2)
            A = rand_rows(rng, m, n, -6, 6)
            D = [rng.choice([0, 2, 3, 4, 6]) for _ in range(m)] if trial % 3 else [rng.choice([2, 4, 6])] * m
            B = [rng.randint(-5, 5) for _ in range(m)]
            if trial % 5 == 0:
                A = [[a * 2 for a in A[0]]] + ([[a * 4 for a in A[0]]] if m == 2 else [])
            bound = max(max(D), 1) * 4 + 4

            def ok(x):
                return all((sum(A[i][j] * x[j] for j in range(n)) - B[i]) % D[i] == 0 if D[i]
                           else sum(A[i][j] * x[j] for j in range(n)) == B[i] for i in range(m))
            exists = any(ok(x) for x in itertools.product(range(-bound, bound + 1), repeat=n))
            args = "%s,%s~,%s~" % (wq_mat(A), str(D).replace(" ", ""), str(B).replace(" ", ""))
            got = self.wq("matsolvemod(%s)" % args)
            if not exists:
                self.assertEqual(got, "0", args)
                self.assertEqual(self.wq("matsolvemod(%s,1)" % args), "0")
                continue
            x = parse_vec(got)
            self.assertTrue(ok(x), (args, got))
            xt, Kt = self.parts(self.wq("matsolvemod(%s,1)" % args), 2)
            K = sympy.Matrix(parse_mat(Kt))
            for j in range(K.cols):
                col = list(K.col(j))
                self.assertTrue(all((sum(A[i][t] * col[t] for t in range(n))) % D[i] == 0 if D[i] else
                                    sum(A[i][t] * col[t] for t in range(n)) == 0 for i in range(m)))
            # every solution in the box is x plus a combination of K
            L = K if K.cols else sympy.zeros(n, 1)
            for y in itertools.product(range(-3, 4), repeat=n):
                if ok(y):
                    diff = sympy.Matrix(y) - sympy.Matrix(x)
                    self.assertTrue(self.in_lattice(diff, L), (args, y))

    @staticmethod
    def in_lattice(v, L):
        if v.is_zero_matrix:
            return True
        H = hermite_normal_form(L) if L.rank() else None
        if H is None:
            return False
        sol = sympy.Matrix.hstack(H, v).nullspace()
        for s in sol:
            if s[-1] != 0:
                c = -s[:-1, :] / s[-1]
                if all(e.is_integer for e in c):
                    return True
        return False


if __name__ == "__main__":
    unittest.main(argv=[sys.argv[0]])
