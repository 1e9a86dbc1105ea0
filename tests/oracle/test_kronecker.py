"""kronecker(x, y) against a Kronecker symbol written here with Python's
integers: seeded operands of one to 400 limbs, signed and with even lower
arguments, common factors (symbol 0), consecutive Fibonacci numbers (every
quotient 1) and pairs with one huge quotient among small ones."""
import os
import random
import sys
import unittest

sys.path.insert(0, os.path.dirname(__file__))
from wqdriver import WQ  # noqa: E402

sys.set_int_max_str_digits(0)
EXE = sys.argv.pop(1) if len(sys.argv) > 1 else "build/wq"


def jacobi(a, n):
    """(a / n) for odd n > 0, by the binary algorithm."""
    a %= n
    s = 1
    while a:
        while a % 2 == 0:
            a //= 2
            if n % 8 in (3, 5):
                s = -s
        a, n = n, a
        if a % 4 == 3 and n % 4 == 3:
            s = -s
        a %= n
    return s if n == 1 else 0


def kronecker(x, y):
    if y == 0:
        return 1 if abs(x) == 1 else 0
    s = 1
    if y < 0:
        y = -y
        if x < 0:
            s = -1
    v = (y & -y).bit_length() - 1
    if v:
        if x % 2 == 0:
            return 0
        if v % 2 and x % 8 in (3, 5):
            s = -s
        y >>= v
    return s * jacobi(x, y)


def fibonacci_pair(bits):
    a, b = 1, 1
    while b.bit_length() < bits:
        a, b = b, a + b
    return b, a


class Kronecker(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.wq = WQ(EXE)

    @classmethod
    def tearDownClass(cls):
        cls.wq.close()

    def check_all(self, pairs):
        # One batch per group of pairs keeps the round trips few.
        for i in range(0, len(pairs), 40):
            chunk = pairs[i:i + 40]
            text = "[" + ",".join("kronecker(%d,%d)" % p for p in chunk) + "]"
            got = self.wq(text)
            want = "[" + ", ".join(str(kronecker(x, y)) for x, y in chunk) + "]"
            self.assertEqual(got, want, text[:200])

    def test_random_operands(self):
        rnd = random.Random(22)
        pairs = []
        for limbs in [1, 2, 3, 4, 5, 8, 17, 32, 33, 64, 100, 300, 400]:
            for _ in range(12):
                y = rnd.getrandbits(32 * limbs) | 1
                x = rnd.getrandbits(32 * rnd.choice([limbs, limbs + 1, max(1, limbs // 2)]))
                pairs.append((x, y))
                pairs.append((-x, y))
                pairs.append((x, -y))
                pairs.append((x | 1, y << rnd.randrange(1, 70)))
        self.check_all(pairs)

    def test_common_factors_and_units(self):
        rnd = random.Random(23)
        pairs = []
        for limbs in [2, 5, 40, 300]:
            for _ in range(6):
                g = rnd.getrandbits(32 * rnd.randrange(1, limbs + 1)) | 1
                x = g * rnd.getrandbits(32 * limbs)
                y = g * (rnd.getrandbits(32 * limbs) | 1)
                pairs.append((x, y))
                # gcd 1 but x = 1 modulo y, and x = y - 1
                pairs.append((y * rnd.getrandbits(64) + 1, y))
                pairs.append((y - 1, y))
        self.check_all(pairs)

    def test_quotient_patterns(self):
        rnd = random.Random(24)
        pairs = []
        for bits in [70, 200, 1000, 5000, 9000]:
            a, b = fibonacci_pair(bits)
            pairs.append((b, a))
            pairs.append((a, b if b % 2 else b + 1))
        for limbs in [3, 10, 120]:
            for _ in range(6):
                b = rnd.getrandbits(32 * limbs) | 1
                small = rnd.getrandbits(40)
                # a quotient far beyond a word between ordinary ones
                x = rnd.getrandbits(32 * limbs // 2 or 1)
                y = (b << (32 * limbs)) + x * 2 + 1
                pairs.append((b, y))
                pairs.append((small, y))
        self.check_all(pairs)


if __name__ == "__main__":
    unittest.main()
