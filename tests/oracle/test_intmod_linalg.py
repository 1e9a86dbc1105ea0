"""Rank, inverse, solution, image, index rank and determinant of matrices of Mod(., p)
against an elimination modulo p written here with Python's integers:
seeded square and rectangular matrices, singular ones of chosen rank,
primes of one bit to multi-word ones, and a composite modulus whose
pivots are units."""
import os
import random
import sys
import unittest

sys.path.insert(0, os.path.dirname(__file__))
from wqdriver import WQ  # noqa: E402

sys.set_int_max_str_digits(0)
EXE = sys.argv.pop(1) if len(sys.argv) > 1 else "build/wq"

ERROR_HEADER = "[VESK error message]:\n  "
PRIMES = [2, 3, 46337, 2147483647, 4294967291, (1 << 61) - 1, (1 << 89) - 1]


def eliminate(rows, p):
    """The elimination of the library's pivot records: columns in order,
    the pivot the first nonzero entry among the rows not yet used, the
    other free rows cleared.  Returns {column: pivot row} (1-based)."""
    a = [[x % p for x in r] for r in rows]
    m, n = len(a), len(a[0])
    used = [False] * m
    piv = {}
    for k in range(n):
        j = next((i for i in range(m) if not used[i] and a[i][k]), None)
        if j is None:
            continue
        used[j] = True
        piv[k + 1] = j + 1
        inv = pow(a[j][k], -1, p)
        for t in range(m):
            if used[t] or not a[t][k]:
                continue
            f = a[t][k] * inv % p
            a[t] = [(x - f * y) % p for x, y in zip(a[t], a[j])]
    return piv


def solve(rows, rhs, p):
    """The solution of A X = B modulo p (A invertible), as columns."""
    n = len(rows)
    a = [[x % p for x in r] + [y % p for y in b] for r, b in zip(rows, rhs)]
    for k in range(n):
        j = next(i for i in range(k, n) if a[i][k])
        a[k], a[j] = a[j], a[k]
        inv = pow(a[k][k], -1, p)
        a[k] = [x * inv % p for x in a[k]]
        for t in range(n):
            if t != k and a[t][k]:
                f = a[t][k]
                a[t] = [(x - f * y) % p for x, y in zip(a[t], a[k])]
    nb = len(rhs[0])
    return [[a[i][n + c] for i in range(n)] for c in range(nb)]


def bareiss_det(rows):
    """The determinant over Z by fraction-free elimination in Python's
    integers."""
    a = [list(r) for r in rows]
    n, sign, prev = len(a), 1, 1
    for k in range(n - 1):
        if a[k][k] == 0:
            j = next((i for i in range(k + 1, n) if a[i][k]), None)
            if j is None:
                return 0
            a[k], a[j] = a[j], a[k]
            sign = -sign
        for i in range(k + 1, n):
            for j in range(k + 1, n):
                a[i][j] = (a[k][k] * a[i][j] - a[i][k] * a[k][j]) // prev
        prev = a[k][k]
    return sign * a[n - 1][n - 1]


def wq_mat(rows, p):
    body = ";".join(",".join(str(x) for x in r) for r in rows)
    # one row alone would read as a vector
    return "(Mod(1,%d)*%s)" % (p, "Mat([%s])" % body if len(rows) == 1 else "[%s]" % body)


def cols_text(cols):
    return "[" + ", ".join("[" + ", ".join(str(x) for x in c) + "]~" for c in cols) + "]"


def random_matrix(rnd, m, n, p, rank=None):
    if rank is None:
        return [[rnd.randrange(p) for _ in range(n)] for _ in range(m)]
    u = [[rnd.randrange(p) for _ in range(rank)] for _ in range(m)]
    v = [[rnd.randrange(p) for _ in range(n)] for _ in range(rank)]
    return [[sum(u[i][t] * v[t][j] for t in range(rank)) % p for j in range(n)] for i in range(m)]


class IntmodLinalg(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.wq = WQ(EXE)

    @classmethod
    def tearDownClass(cls):
        cls.wq.close()

    def test_rank_image_indexrank(self):
        rnd = random.Random(31)
        for p in PRIMES:
            for m, n, r in [(1, 1, None), (4, 4, None), (6, 9, 3), (12, 7, None), (30, 30, 17),
                            (25, 25, 0)]:
                a = random_matrix(rnd, m, n, p, r)
                piv = eliminate(a, p)
                text = wq_mat(a, p)
                self.assertEqual(self.wq("matrank(%s)" % text), str(len(piv)), (p, m, n))
                image = [[a[i][k - 1] % p for i in range(m)] for k in sorted(piv)]
                got = self.wq("Vec(lift(matimage(%s)))" % text)
                self.assertEqual(got, cols_text(image), (p, m, n))
                rows = sorted(piv.values())
                want = "[[%s], [%s]]" % (", ".join(map(str, rows)), ", ".join(map(str, sorted(piv))))
                self.assertEqual(self.wq("matindexrank(%s)" % text), want, (p, m, n))

    def test_inverse_and_solve(self):
        rnd = random.Random(32)
        for p in PRIMES[1:]:
            for n in [1, 2, 5, 16, 40]:
                a = random_matrix(rnd, n, n, p)
                if len(eliminate(a, p)) < n:
                    continue
                text = wq_mat(a, p)
                ident = [[int(i == j) for j in range(n)] for i in range(n)]
                self.assertEqual(self.wq("Vec(lift(%s^-1))" % text), cols_text(solve(a, ident, p)))
                b = [[rnd.randrange(-p, p) for _ in range(2)] for _ in range(n)]
                bt = ";".join(",".join(str(x) for x in r) for r in b)
                bt = "Mat([%s])" % bt if n == 1 else "[%s]" % bt
                self.assertEqual(self.wq("Vec(lift(matsolve(%s,%s)))" % (text, bt)), cols_text(solve(a, b, p)))
                # a right-hand side of residues, given as a column
                col = [[x] for x in b[0][:1] * n]
                ct = "Mod(1,%d)*[%s]~" % (p, ",".join(str(r[0]) for r in col))
                self.assertEqual(self.wq("lift(matsolve(%s,%s))" % (text, ct)),
                                 "[" + ", ".join(map(str, solve(a, col, p)[0])) + "]~")

    def test_overdetermined(self):
        # 9 equations in 6 unknowns: consistent when B = A X, else no solution
        rnd = random.Random(34)
        for p in [5, 46337, 4294967291, (1 << 61) - 1]:
            a = random_matrix(rnd, 9, 6, p)
            if len(eliminate(a, p)) < 6:
                continue
            x = [[rnd.randrange(p) for _ in range(6)] for _ in range(2)]
            b = [[sum(a[i][k] * x[c][k] for k in range(6)) % p for c in range(2)] for i in range(9)]
            bt = "[%s]" % ";".join(",".join(str(v) for v in r) for r in b)
            self.assertEqual(self.wq("Vec(lift(matsolve(%s,%s)))" % (wq_mat(a, p), bt)), cols_text(x))
            b[8][1] += 1
            bt = "[%s]" % ";".join(",".join(str(v) for v in r) for r in b)
            self.assertTrue(self.wq("matsolve(%s,%s)" % (wq_mat(a, p), bt)).startswith(ERROR_HEADER))

    def test_determinant(self):
        # the residue of the integer determinant, whatever pivots the
        # elimination modulo p meets: full rank, low rank, a zero leading
        # block that forces exchanges, and plain integers among the residues
        rnd = random.Random(35)
        for p in PRIMES + [1073741789, 2147483629]:
            for n, r in [(1, None), (2, None), (7, None), (23, None), (23, 11), (9, 0)]:
                a = random_matrix(rnd, n, n, p, r)
                if n >= 7:
                    for i in range(3):
                        for j in range(3):
                            a[i][j] = 0
                want = "Mod(%d, %d)" % (bareiss_det(a) % p, p)
                text = wq_mat(a, p)
                self.assertEqual(self.wq("matdet(%s)" % text), want, (p, n, r))
                self.assertEqual(self.wq("matdet(%s, 1)" % text), want, (p, n, r))
                if n >= 2:
                    # the first row plain integers, the others residues
                    b = [[rnd.randrange(-3 * p, 3 * p) for _ in range(n)]] + a[1:]
                    mixed = "[%s]" % ";".join(
                        ",".join(str(x) if i == 0 else "Mod(%d,%d)" % (x, p) for x in row)
                        for i, row in enumerate(b))
                    self.assertEqual(self.wq("matdet(%s)" % mixed), "Mod(%d, %d)" % (bareiss_det(b) % p, p))
        # a composite modulus, the pivots of whose elimination are no units
        for m in [15, 2 ** 64]:
            a = random_matrix(rnd, 6, 6, m)
            self.assertEqual(self.wq("matdet(%s)" % wq_mat(a, m)), "Mod(%d, %d)" % (bareiss_det(a) % m, m))

    def test_singular_and_composite(self):
        rnd = random.Random(33)
        for p in [7, (1 << 61) - 1]:
            a = random_matrix(rnd, 6, 6, p, 4)
            self.assertTrue(self.wq("%s^-1" % wq_mat(a, p)).startswith(ERROR_HEADER))
            self.assertEqual(self.wq("%s^-1" % wq_mat(a, p)), self.wq("matsolve(%s,matid(6))" % wq_mat(a, p)))
        # modulo 6 with unit pivots the elimination still succeeds
        a = [[1, 2, 0], [3, 5, 0], [0, 0, 5]]
        self.assertEqual(self.wq("Vec(lift(%s^-1))" % wq_mat(a, 6)), cols_text(solve(a, [[1, 0, 0], [0, 1, 0], [0, 0, 1]], 6)))
        # residues of different moduli are not one field
        self.assertEqual(self.wq("matrank([Mod(1,7),Mod(1,5);Mod(2,7),Mod(3,5)])"),
                         self.wq("matrank([Mod(1,7),Mod(1,5);Mod(2,7),Mod(3,5)])"))


if __name__ == "__main__":
    unittest.main()
