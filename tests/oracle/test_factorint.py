"""factorint and the multiplicative functions against sympy, and the
bitwise functions against Python's infinite two's complement, on seeded
random inputs: sizes on both sides of the trial bound's switches, primes
above the prime table so that the factoring engine does the work,
perfect powers, and signed integers at the word and limb boundaries."""
import os
import random
import sys
import unittest
from fractions import Fraction

from sympy import divisors, factorint, nextprime, randprime

sys.path.insert(0, os.path.dirname(__file__))
from wqdriver import WQ  # noqa: E402

EXE = sys.argv.pop(1) if len(sys.argv) > 1 else "build/wq"


def vec(xs):
    return "[" + ", ".join(str(x) for x in xs) + "]"


def merge(*parts):
    """The factorisation of a product of prime powers given as (p, e)."""
    f = {}
    for p, e in parts:
        f[p] = f.get(p, 0) + e
    return f


def value(f):
    n = 1
    for p, e in f.items():
        n *= p ** e
    return n


def rows(n, f=None):
    f = dict(f or factorint(n))
    if n < 0:
        f[-1] = 1
    ps = sorted(f, key=abs)
    return vec([vec(ps), vec([f[p] for p in ps])])


def big_prime(rnd, digits):
    return nextprime(rnd.randrange(10 ** (digits - 1), 10 ** digits))


class Factoring(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.wq = WQ(EXE)
        cls.rnd = random.Random(25)

    @classmethod
    def tearDownClass(cls):
        cls.wq.close()

    def factor(self, n, flag=0):
        return self.wq("f=factorint(%d,%d);[f[,1]~,f[,2]~]" % (n, flag))

    def check(self, n, f=None):
        self.assertEqual(self.factor(n), rows(n, f), str(n))

    def test_sizes_around_the_bound_switches(self):
        for bits in (31, 32, 33, 34):
            for _ in range(3):
                n = self.rnd.randrange(2 ** (bits - 1), 2 ** bits)
                self.check(n)
                self.check(-n)
        # at 511-514 bits: a smooth part, a prime above the trial bound and
        # a large prime, so that sympy stays quick
        for bits in (511, 512, 513, 514):
            smooth = 1
            while smooth.bit_length() < 200:
                smooth *= self.rnd.choice([3, 5, 7, 11, 13, 10007, 65537, 1000003, 2])
            middle = big_prime(self.rnd, 9)
            rest = bits - smooth.bit_length() - middle.bit_length()
            n = smooth * middle * nextprime(self.rnd.randrange(2 ** (rest - 1), 2 ** rest))
            self.check(n)
            self.check(-n)

    def test_structured(self):
        # the factorisations are built from known primes: sympy would take
        # too long to find 20-digit factors
        p40 = big_prime(self.rnd, 40)
        p20 = [big_prime(self.rnd, 20) for _ in range(3)]
        q12, p15, q15 = big_prime(self.rnd, 12), big_prime(self.rnd, 15), big_prime(self.rnd, 15)
        cases = [merge((p40, 2)), merge((q12, 21)), merge(*[(p, 1) for p in p20]),
                 merge((2, 37), (p20[0], 1), (3, 5)), merge((p15, 3), (q15, 1)),
                 merge((1000003, 7), (p20[2], 1)), merge((q12, 7), (p20[0], 1)), merge((2, 64)),
                 merge((2 ** 31 - 1, 5))]
        for f in cases:
            n = value(f)
            self.check(n, f)
            self.check(-n, f)

    def test_flags(self):
        # the rows multiply back to n whatever the methods skipped; with
        # the flags that keep the forced stage every factor is prime
        f = merge((big_prime(self.rnd, 8), 1), (big_prime(self.rnd, 10), 1), (big_prime(self.rnd, 12), 2),
                  (2, 2), (3, 1))
        n = value(f)
        for flag in range(16):
            got = self.factor(n, flag)
            ps, es = [[int(t) for t in part.strip("[]").split(", ")] for part in got[1:-1].split("], [")]
            self.assertEqual(value(dict(zip(ps, es))), n, flag)
            if not flag & 8:
                self.assertEqual(got, rows(n, f), flag)

    def test_multiplicative(self):
        p, q, r = big_prime(self.rnd, 14), big_prime(self.rnd, 16), randprime(10 ** 6, 10 ** 7)
        cases = [(1, {}), (-1, {}), (2, {2: 1}), (720, factorint(720)), (-45, {3: 2, 5: 1})]
        for sign, f in ((1, merge((p, 2), (q, 1))), (1, merge((p, 1), (q, 2), (2, 1), (3, 1))),
                        (1, merge((p, 1), (q, 1))), (-1, merge((p, 1), (q, 1), (2, 1), (5, 1))),
                        (1, merge((p, 3))), (1, merge((p, 1), (q, 1), (r, 1)))):
            cases.append((sign * value(f), f))
        for n, f in cases:
            mu = 0 if any(e > 1 for e in f.values()) else (-1) ** len(f)
            phi = value(f)
            for t in f:
                phi = phi // t * (t - 1)
            self.assertEqual(self.wq("moebius(%d)" % n), str(mu), n)
            self.assertEqual(self.wq("issquarefree(%d)" % n), str(int(mu != 0)), n)
            self.assertEqual(self.wq("eulerphi(%d)" % n), str(phi), n)
            nd = 1
            for e in f.values():
                nd *= e + 1
            self.assertEqual(self.wq("numdiv(%d)" % n), str(nd), n)
            self.assertEqual(self.wq("omega(%d)" % n), str(len(f)), n)
            self.assertEqual(self.wq("bigomega(%d)" % n), str(sum(f.values())), n)
            for k in range(-3, 4):
                want = 1
                for t, e in f.items():
                    want *= sum(t ** (abs(k) * j) for j in range(e + 1))
                want = Fraction(want)
                if k < 0 and abs(n) > 1:  # sigma(-1, k) is 1
                    want /= Fraction(n) ** -k
                self.assertEqual(self.wq("sigma(%d,%d)" % (n, k)), str(want), (n, k))
            if abs(n) < 10 ** 9:
                self.assertEqual(self.wq("divisors(%d)" % n), vec(divisors(abs(n))), n)
            else:
                self.assertEqual(self.wq("d=divisors(%d);[#d,d[2],d[#d]]" % n),
                                 vec([nd, min(f), abs(n)]), n)
            c, s = 1, 1
            for t, e in f.items():
                c *= t ** (e % 2)
                s *= t ** (e // 2)
            c = -c if n < 0 else c
            self.assertEqual(self.wq("core(%d)" % n), str(c), n)
            self.assertEqual(self.wq("core(%d,1)" % n), vec([c, s]), n)
            d = c if c % 4 == 1 else 4 * c
            self.assertEqual(self.wq("coredisc(%d)" % n), str(d), n)
            self.assertEqual(self.wq("coredisc(%d,1)" % n), vec([d, Fraction(s) / (1 if c % 4 == 1 else 2)]), n)


class Bits(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.wq = WQ(EXE)
        cls.rnd = random.Random(26)

    @classmethod
    def tearDownClass(cls):
        cls.wq.close()

    def signed(self, bits):
        x = self.rnd.randrange(2 ** (bits - 1), 2 ** bits)
        return x if self.rnd.random() < 0.5 else -x

    def test_binary_operations(self):
        sizes = (1, 31, 32, 33, 64, 65)
        for bx in sizes:
            for by in sizes:
                x, y = self.signed(bx), self.signed(by)
                for name, want in (("bitand", x & y), ("bitor", x | y), ("bitxor", x ^ y),
                                   ("bitnegimply", x & ~y)):
                    self.assertEqual(self.wq("%s(%d,%d)" % (name, x, y)), str(want), (name, x, y))

    def test_negation_and_tests(self):
        for bits in (31, 32, 33, 64, 65):
            x = self.signed(bits)
            self.assertEqual(self.wq("bitneg(%d)" % x), str(~x))
            for n in (0, 1, 31, 32, 33, 64, 65, 100):
                self.assertEqual(self.wq("bitneg(%d,%d)" % (x, n)), str(~x & ((1 << n) - 1)), (x, n))
            for n in (0, 5, 31, 32, 64, 65, 200):
                self.assertEqual(self.wq("bittest(%d,%d)" % (x, n)), str((x >> n) & 1), (x, n))
            self.assertEqual(self.wq("binary(%d)" % x), vec(bin(abs(x))[2:]))


if __name__ == "__main__":
    unittest.main()
