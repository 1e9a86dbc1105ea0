"""The older dialect's nextprime against sympy's nextprime: seeded random
integers of 1 to 120 digits, fractions rounded up, and the neighbourhoods
of the word and limb boundaries 2^31, 2^32, 2^63, 2^64, 2^96 and 2^128."""
import math
import os
import random
import sys
import unittest
from fractions import Fraction

from sympy import nextprime

sys.path.insert(0, os.path.dirname(__file__))
from wqdriver import WQ  # noqa: E402

EXE = sys.argv.pop(1) if len(sys.argv) > 1 else "build/wq"


def smallest_prime_from(x):
    return nextprime(x - 1) if x > 2 else 2


class NextPrime(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.wq = WQ(EXE)
        assert cls.wq("default(compatible, 2)") == "2"

    @classmethod
    def tearDownClass(cls):
        cls.wq.close()

    def check(self, text, x):
        self.assertEqual(self.wq("nextprime(%s)" % text), str(smallest_prime_from(x)), text)

    def test_random_integers(self):
        rnd = random.Random(23)
        for digits in list(range(1, 41)) + [50, 64, 80, 100, 120]:
            for _ in range(3):
                x = rnd.randrange(10 ** (digits - 1), 10 ** digits)
                self.check(str(x), x)
                self.check(str(-x), -x)

    def test_boundaries(self):
        for e in (31, 32, 63, 64, 96, 128):
            for d in range(-40, 41, 3):
                x = 2**e + d
                self.check(str(x), x)

    def test_fractions_round_up(self):
        rnd = random.Random(24)
        for _ in range(40):
            a, b = rnd.randrange(-10**25, 10**25), rnd.randrange(2, 10**6)
            self.check("%d/%d" % (a, b), math.ceil(Fraction(a, b)))


if __name__ == "__main__":
    unittest.main()
