"""The decimal printer of reals against Python's decimal: every printed real
is the stored binary value rounded once, half up, to the digits asked for."""
import os
import random
import sys
import unittest
from decimal import Decimal, ROUND_HALF_UP, localcontext

sys.path.insert(0, os.path.dirname(__file__))
from wqdriver import WQ  # noqa: E402

EXE = sys.argv.pop(1) if len(sys.argv) > 1 else "build/wq"


def rounded(m, e, digits):
    """m 2^e rounded half up to the given number of significant digits."""
    with localcontext() as c:
        c.prec = 100000
        v = Decimal(m) * (Decimal(2) ** e) if e >= 0 else Decimal(m) / (Decimal(2) ** -e)
        q = Decimal(1).scaleb(v.adjusted() - digits + 1)
        return v.quantize(q, rounding=ROUND_HALF_UP)


def printed(text):
    return [Decimal(t.replace(" E", "E")) for t in text.strip("[]").split(", ")]


class PrintReal(unittest.TestCase):
    def check(self, wq, prec, digits, cases):
        wq("default(realprecision,%d); default(format,\"g0.%d\")" % (prec, digits))
        for i in range(0, len(cases), 100):
            chunk = cases[i:i + 100]
            text = wq("[" + ",".join("%d*2.^%d" % (m, e) for m, e in chunk) + "]")
            got = printed(text)
            for (m, e), g in zip(chunk, got):
                self.assertEqual(g, rounded(m, e, digits), (prec, digits, m, e, text))

    def test_random_reals(self):
        rnd = random.Random(20261227)
        with WQ(EXE) as wq:
            for _ in range(300):
                prec = rnd.choice([9, 19, 28, 38, 50, 100, 250, 1000]) + rnd.randrange(3)
                digits = rnd.randrange(1, prec + 1)
                bits = int(prec * 3.32) - 8
                cases = []
                for _ in range(100 if prec < 200 else 25):
                    m = rnd.getrandbits(rnd.randrange(1, bits)) | 1
                    cases.append((m, rnd.randrange(-3000, 3000)))
                self.check(wq, prec, digits, cases)

    def test_ties_and_near_ties(self):
        # N + 1/2 at the digits of N is a tie (rounded up); N + 1/2 -+ 2^-k
        # lies just beside it
        rnd = random.Random(7)
        with WQ(EXE) as wq:
            for prec in [9, 28, 38, 100]:
                cases = []
                for _ in range(200):
                    n = rnd.randrange(10 ** (prec // 2 - 1), 10 ** (prec // 2))
                    k = rnd.randrange(2, prec)
                    for m, e in [(2 * n + 1, -1), ((2 * n + 1) * 2 ** k + 1, -k - 1),
                                 ((2 * n + 1) * 2 ** k - 1, -k - 1)]:
                        cases.append((m, e))
                self.check(wq, prec, len(str(n)), cases)


if __name__ == "__main__":
    unittest.main()
