"""Discrete logarithms modulo primes against brute force (p < 10^5) and
sympy's discrete_log for larger primes, with primitive roots from sympy;
elements outside the group of the base, zero and composite moduli are
refused."""
import os
import random
import sys
import unittest

from sympy import factorint, primitive_root, randprime
from sympy.ntheory import discrete_log

sys.path.insert(0, os.path.dirname(__file__))
from wqdriver import ERROR_HEADER, WQ  # noqa: E402

EXE = sys.argv.pop(1) if len(sys.argv) > 1 else "build/wq"


class Znlog(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.wq = WQ(EXE)
        cls.rng = random.Random(20261227)

    @classmethod
    def tearDownClass(cls):
        cls.wq.close()

    def znlog(self, x, g, p):
        return self.wq("znlog(%d, Mod(%d, %d))" % (x, g, p))

    def test_small_primes_brute_force(self):
        for p in [2, 3, 5, 7, 11, 13, 101, 257, 65537, 99991]:
            g = primitive_root(p)
            table = {}
            y = 1
            for n in range(p - 1):
                table[y] = n
                y = y * g % p
            xs = {1, p - 1, g} | {self.rng.randrange(1, p) for _ in range(20)}
            for x in sorted(xs):
                self.assertEqual(int(self.znlog(x, g, p)), table[x], (x, g, p))

    def test_large_primes(self):
        for bits in (20, 31, 32, 33, 48, 60):
            # keep the largest prime factor of p - 1 small enough for
            # the peer, which has no Pohlig-Hellman bound of its own
            while True:
                p = randprime(2 ** (bits - 1), 2 ** bits)
                if max(factorint(p - 1)) < 2 ** 36:
                    break
            g = primitive_root(p)
            for _ in range(3):
                x = self.rng.randrange(1, p)
                n = int(self.znlog(x, g, p))
                self.assertTrue(0 <= n < p - 1)
                self.assertEqual(pow(g, n, p), x)
                self.assertEqual(n, discrete_log(p, x, g))

    def test_outside_the_group_is_an_error(self):
        # 4 = 2^2 generates the squares mod 11; 2 is not a square.
        for x, g, p in [(2, 4, 11), (3, 1, 7), (5, 10, 11), (2, 16, 65537)]:
            self.assertTrue(self.znlog(x, g, p).startswith(ERROR_HEADER), (x, g, p))
        # Inside the subgroup a logarithm is still found.
        n = int(self.znlog(5, 4, 11))
        self.assertEqual(pow(4, n, 11), 5)

    def test_refused_input(self):
        for text in ["znlog(0, Mod(2, 11))", "znlog(11, Mod(2, 11))",
                     "znlog(2, Mod(0, 11))", "znlog(2, Mod(2, 15))",
                     "znlog(2, Mod(3, 2^64))", "znlog(2, 3)"]:
            self.assertTrue(self.wq(text).startswith(ERROR_HEADER), text)


if __name__ == "__main__":
    unittest.main()
