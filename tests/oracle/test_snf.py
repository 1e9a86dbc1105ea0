"""Smith forms over Z against sympy's smith_normal_form: the divisors of
random matrices of every shape and rank (small and large entries, with
divisors made by construction), the chain of divisibility, and the
transformations: U x V = D with U and V unimodular."""
import os
import random
import sys
import unittest

import sympy
from sympy.matrices.normalforms import smith_normal_form

sys.path.insert(0, os.path.dirname(__file__))
from wqdriver import WQ  # noqa: E402

EXE = sys.argv.pop(1) if len(sys.argv) > 1 else "build/wq"


def wq_mat(rows):
    text = "[" + ";".join(",".join(str(e) for e in r) for r in rows) + "]"
    return "Mat(%s)" % text if len(rows) == 1 else text


def parse_mat(text):
    text = text.strip()
    if text.startswith("Mat("):
        inner = text[4:-1]
        return parse_mat(inner) if inner.startswith("[") else [[int(inner)]]
    body = text[1:-1]
    return [[int(e) for e in row.split(",")] for row in body.split(";")]


def parse_vec(text):
    body = text.strip().rstrip("~")[1:-1].strip()
    return [int(e) for e in body.split(",")] if body else []


def split_top(text):
    text = text.strip()[1:-1]
    out, depth, cur = [], 0, ""
    for ch in text:
        depth += ch == "["
        depth -= ch == "]"
        if ch == "," and depth == 0:
            out.append(cur.strip())
            cur = ""
        else:
            cur += ch
    out.append(cur.strip())
    return out


def rand_rows(rng, m, n, size):
    return [[rng.randint(-size, size) for _ in range(n)] for _ in range(m)]


def unimodular(rng, n, size):
    """A random unimodular matrix: a product of elementary ones."""
    M = sympy.eye(n)
    for _ in range(3 * n):
        i, j = rng.sample(range(n), 2) if n > 1 else (0, 0)
        if i != j:
            E = sympy.eye(n)
            E[i, j] = rng.randint(-size, size)
            M = M * E
    return M


def divisors_sympy(A):
    M = sympy.Matrix(A)
    S = smith_normal_form(M, domain=sympy.ZZ)
    k = min(M.shape)
    nz = [abs(S[i, i]) for i in range(k) if S[i, i]]
    return [0] * (len(A) - len(nz)) + sorted(nz, reverse=True)


class SmithOracle(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.wq = WQ(EXE)

    @classmethod
    def tearDownClass(cls):
        cls.wq.close()

    def cases(self):
        rng = random.Random(5124)
        out = []
        for m, n, size in ((1, 1, 9), (2, 2, 9), (4, 4, 30), (3, 6, 20), (6, 3, 20), (7, 7, 10**6), (9, 9, 5),
                           (10, 10, 10**15), (5, 8, 10**12)):
            out.append(rand_rows(rng, m, n, size))
        # low rank: products of thin factors
        for m, n, r in ((5, 5, 3), (4, 7, 2), (7, 4, 2), (6, 6, 1)):
            A = sympy.Matrix(rand_rows(rng, m, r, 6)) * sympy.Matrix(rand_rows(rng, r, n, 6))
            out.append(A.tolist())
        # known divisors hidden by unimodular factors, with repeated ones
        for diag in ((360, 60, 12, 12, 2, 1), (2**70, 2**40 * 3, 2**40, 1), (0, 0, 35, 7, 7), (9, 3, 3, 3)):
            n = len(diag)
            D = sympy.diag(*diag)
            out.append((unimodular(rng, n, 4) * D * unimodular(rng, n, 4)).tolist())
        return out

    def test_divisors(self):
        for A in self.cases():
            want = divisors_sympy(A)
            got = parse_vec(self.wq("matsnf(%s)" % wq_mat(A)))
            self.assertEqual(got, want, A)
            for a, b in zip(got, got[1:]):
                self.assertTrue(b == 0 and a == 0 or (b != 0 and a % b == 0), got)
            clean = want[:want.index(1)] if 1 in want else want
            self.assertEqual(parse_vec(self.wq("matsnf(%s,4)" % wq_mat(A))), clean)

    def test_transformations(self):
        for A in self.cases():
            M = sympy.Matrix(A)
            Ut, Vt, Dt = split_top(self.wq("matsnf(%s,1)" % wq_mat(A)))
            U, V, D = (sympy.Matrix(parse_mat(t)) for t in (Ut, Vt, Dt))
            self.assertEqual(U.shape, (M.rows, M.rows))
            self.assertEqual(V.shape, (M.cols, M.cols))
            self.assertIn(U.det(), (1, -1), A)
            self.assertIn(V.det(), (1, -1), A)
            self.assertEqual(U * M * V, D, A)
            # D holds the divisors on the diagonal of its bottom-right block
            want = divisors_sympy(A)
            m, n = M.shape
            k = min(m, n)
            self.assertEqual([D[m - k + t, n - k + t] for t in range(k)], want[len(want) - k:], A)
            off = [D[i, j] for i in range(m) for j in range(n) if i - (m - k) != j - (n - k)]
            self.assertFalse(any(off), A)


if __name__ == "__main__":
    unittest.main()
