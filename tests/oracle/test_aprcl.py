"""The proving primality test isprime(n, 2) against sympy's isprime: seeded
random primes and composites of 10 to 300 digits, semiprimes of two large
primes, Carmichael numbers (6k+1)(12k+1)(18k+1), strong pseudoprimes to
base 2 p (2p - 1), squares and cubes of primes, the primes just above
10^13 and negative numbers (never prime).  While isprime has no handler the
cases are skipped."""
import os
import random
import sys
import unittest

from sympy import isprime, nextprime, randprime

sys.path.insert(0, os.path.dirname(__file__))
from wqdriver import ERROR_HEADER, WQ  # noqa: E402

EXE = sys.argv.pop(1) if len(sys.argv) > 1 else "build/wq"


class ProvedPrimality(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.wq = WQ(EXE)

    @classmethod
    def tearDownClass(cls):
        cls.wq.close()

    def proves(self, n):
        text = self.wq("isprime(%d, 2)" % n)
        if text.startswith(ERROR_HEADER) and "not yet available" in text:
            self.skipTest("isprime has no handler yet")
        return text

    def check(self, n):
        self.assertEqual(self.proves(n), "1" if n > 0 and isprime(n) else "0", str(n))

    def test_random_primes(self):
        rnd = random.Random(31)
        for digits in (10, 15, 20, 30, 40, 60, 80, 100, 130, 160, 200, 300):
            for _ in range(2 if digits <= 100 else 1):
                self.check(randprime(10 ** (digits - 1), 10**digits))
            # the same generator gives the odd random composites
            n = rnd.randrange(10 ** (digits - 1), 10**digits) | 1
            self.check(n)

    def test_semiprimes_without_small_factors(self):
        for digits in (8, 20, 45, 80, 140):
            p = randprime(10 ** (digits - 1), 10**digits)
            q = randprime(10 ** (digits - 1), 10**digits)
            self.check(p * q)

    def test_carmichael_numbers(self):
        for k0 in (1, 10**4, 10**9, 10**15, 10**25):
            k = k0
            while not (isprime(6 * k + 1) and isprime(12 * k + 1) and isprime(18 * k + 1)):
                k += 1
            self.check((6 * k + 1) * (12 * k + 1) * (18 * k + 1))

    def test_strong_pseudoprimes(self):
        # p (2p - 1) with p = 3 mod 4, both prime, passes the strong test to
        # base 2 exactly when 2 is a square modulo 2p - 1; both kinds here
        rnd = random.Random(32)
        found = 0
        while found < 6:
            p = randprime(10**15, 10**30) if found % 2 else rnd.randrange(10**8, 10**9)
            if p % 4 == 3 and isprime(p) and isprime(2 * p - 1):
                self.check(p * (2 * p - 1))
                found += 1
        for n in (2047, 3277, 4033, 4681, 8321, 3215031751, 2152302898747):
            self.check(n)

    def test_powers_of_primes(self):
        for p in (nextprime(10**12), nextprime(10**30), nextprime(10**60)):
            self.check(p * p)
            self.check(p**3)

    def test_around_ten_to_the_thirteen(self):
        n = 10**13 - 50
        while n < 10**13 + 400:
            self.check(n)
            n += 1 if n < 10**13 + 100 else 7

    def test_negative_numbers_are_not_prime(self):
        for n in (-2, -7, -11, -(10**13 + 37), -nextprime(10**40)):
            self.assertEqual(self.proves(n), "0", str(n))


if __name__ == "__main__":
    unittest.main()
