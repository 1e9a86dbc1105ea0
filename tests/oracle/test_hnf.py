"""Hermite forms of square integer matrices from the size where the
determinant comes from word primes: against sympy's hermite_normal_form,
and the form modulo the determinant (mathnfmod, the elimination modulo D)
against mathnf, on lattices whose quotient is cyclic (the usual case of a
random matrix) and on lattices that are not (where mathnf eliminates
modulo the determinant)."""
import os
import random
import sys
import unittest

import sympy
from sympy.matrices.normalforms import hermite_normal_form

sys.path.insert(0, os.path.dirname(__file__))
from wqdriver import WQ  # noqa: E402

EXE = sys.argv.pop(1) if len(sys.argv) > 1 else "build/wq"


def wq_mat(rows):
    return "[" + ";".join(",".join(str(e) for e in r) for r in rows) + "]"


def parse_mat(text):
    body = text.strip()[1:-1]
    return [[int(e) for e in row.split(",")] for row in body.split(";")]


def rand_rows(rng, n, size):
    return [[rng.randint(-size, size) for _ in range(n)] for _ in range(n)]


def unimodular(rng, n):
    M = sympy.eye(n)
    for _ in range(2 * n):
        i, j = rng.sample(range(n), 2)
        E = sympy.eye(n)
        E[i, j] = rng.randint(-3, 3)
        M = M * E
    return M


class HermiteOracle(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.wq = WQ(EXE)

    @classmethod
    def tearDownClass(cls):
        cls.wq.close()

    def test_against_sympy(self):
        rng = random.Random(5122)
        cases = [rand_rows(rng, n, s) for n, s in ((8, 9), (9, 100), (10, 5), (12, 3), (8, 10**12))]
        # not cyclic: a diagonal with several non-unit entries behind a
        # unimodular factor; and a lattice of index 1
        cases.append((unimodular(rng, 9) * sympy.diag(4, 6, 1, 10, 1, 1, 3, 1, 2)).tolist())
        cases.append((sympy.diag(1, 1, 1, 1, 1, 1, 1, 5) * unimodular(rng, 8)).tolist())
        cases.append(unimodular(rng, 10).tolist())
        for A in cases:
            want = hermite_normal_form(sympy.Matrix(A)).tolist()
            self.assertEqual(parse_mat(self.wq("[mathnf(%s)]" % wq_mat(A))[1:-1]), want, A)

    def test_modulo_determinant(self):
        rng = random.Random(5127)
        for n, size in ((8, 10**3), (16, 10**6), (24, 99), (30, 9)):
            for _ in range(3):
                A = rand_rows(rng, n, size)
                d = self.wq("abs(matdet(%s))" % wq_mat(A))
                if d == "0":
                    continue
                want = self.wq("[mathnfmod(%s,%s)]" % (wq_mat(A), d))
                self.assertEqual(self.wq("[mathnf(%s)]" % wq_mat(A)), want)
                self.assertEqual(self.wq("prod(i=1,%d,matsnf(%s)[i])" % (n, wq_mat(A))), d)
        # non-unit pivots further down than the first rows: an upper
        # triangular lattice with pivots 2 and 3 in rows 9 and 20, mixed by
        # a unimodular factor on the right (the lattice is the same)
        n = 30
        T = sympy.eye(n)
        T[8, 8], T[19, 19], T[0, 0] = 2, 3, 7
        for j in range(n):
            for i in range(j):
                T[i, j] = rng.randint(0, int(T[i, i]) - 1) if T[i, i] > 1 else 0
        A = (T * unimodular(rng, n)).tolist()
        want = self.wq("[mathnfmod(%s,42)]" % wq_mat(A))
        self.assertEqual(self.wq("[mathnf(%s)]" % wq_mat(A)), want)
        self.assertEqual(parse_mat(want[1:-1]), T.tolist())
        # a singular square matrix: the plain elimination
        A = rand_rows(rng, 9, 20)
        A[4] = [a + b for a, b in zip(A[1], A[2])]
        want = hermite_normal_form(sympy.Matrix(A)).tolist()
        self.assertEqual(parse_mat(self.wq("[mathnf(%s)]" % wq_mat(A))[1:-1]), want)


if __name__ == "__main__":
    unittest.main()
