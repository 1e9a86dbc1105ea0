"""Products and squares of polynomials with Mod(., p) coefficients against
Python's integers: seeded degrees from 0 to 3000, word and multi-word
moduli (a composite one included, where leading terms can vanish), zero
residues at either end; every coefficient of the result must be a residue.
Divisions, gcds and resultants modulo primes against the schoolbook
division, Euclid's remainders and sympy's resultant over GF(p), in the
form of the generic division: quotient coefficients that vanish are the
integer 0, the gcd is the last remainder (not made monic), a vanishing
resultant the integer 0."""
import os
import random
import sys
import unittest

sys.path.insert(0, os.path.dirname(__file__))
from wqdriver import WQ  # noqa: E402

sys.set_int_max_str_digits(0)
EXE = sys.argv.pop(1) if len(sys.argv) > 1 else "build/wq"

MODULI = [2, 7, 46337, 65521, 4294967291, 4294967295, (1 << 61) - 1, (1 << 89) - 1, 12]


def mul(a, b, p):
    """Coefficients (low first) of a b mod p, leading zeros dropped: the
    product of the integers that pack the coefficients in wide slots."""
    bits = 2 * p.bit_length() + max(len(a), len(b)).bit_length() + 1
    pack = lambda c: sum(x << (bits * i) for i, x in enumerate(c))
    n = pack(a) * pack(b)
    mask = (1 << bits) - 1
    z = [((n >> (bits * i)) & mask) % p for i in range(len(a) + len(b) - 1)]
    while z and not z[-1]:
        z.pop()
    return z


def divmod_p(a, b, p):
    """Quotient and remainder (low first, the remainder trimmed)."""
    a, q = list(a), [0] * (len(a) - len(b) + 1)
    inv = pow(b[-1], -1, p)
    for k in range(len(q) - 1, -1, -1):
        c = a[k + len(b) - 1] * inv % p
        q[k] = c
        for i, y in enumerate(b):
            a[k + i] = (a[k + i] - c * y) % p
    r = a[:len(b) - 1]
    while r and not r[-1]:
        r.pop()
    return q, r


def last_remainder(a, b, p):
    """The last nonzero remainder of Euclid's sequence from a, b."""
    while b:
        a, b = b, divmod_p(a, b, p)[1] if len(a) >= len(b) else a
    return a


def pol_text(c, p):
    # Pol takes the leading coefficient first
    return "Pol([%s])" % ",".join("Mod(%d,%d)" % (x, p) for x in reversed(c))


class IntmodPol(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.wq = WQ(EXE)

    @classmethod
    def tearDownClass(cls):
        cls.wq.close()

    def check(self, a, b, p):
        want = mul(a, b, p)
        self.wq("A=%s;B=%s;" % (pol_text(a, p), pol_text(b, p)) + ("C=sqr(A);" if a is b else "C=A*B;"))
        got = self.wq("Vec(lift(C))")
        self.assertEqual(got, "[" + ", ".join(str(x) for x in reversed(want)) + "]", (p, len(a), len(b)))
        # every stored coefficient is a residue of the same modulus
        odd = 'v=Vec(C);s=0;for(i=1,#v,if(type(v[i])!="t_INTMOD"||component(v[i],1)!=%d,s++));s'
        self.assertEqual(self.wq(odd % p), "0", (p, len(a), len(b), a is b))

    def test_products_and_squares(self):
        rnd = random.Random(41)
        for p in MODULI:
            for na, nb in [(1, 1), (2, 5), (17, 16), (60, 90), (300, 301), (1000, 40), (3000, 2500)]:
                a = [rnd.randrange(p) for _ in range(na)]
                b = [rnd.randrange(p) for _ in range(nb)]
                a[-1] = a[-1] or 1
                b[-1] = b[-1] or 1
                # zero residues at the bottom and in the middle
                for k in range(min(3, na - 1)):
                    a[k] = 0
                self.check(a, b, p)
                self.check(a, a, p)

    def test_division_gcd_resultant(self):
        import sympy
        X = sympy.Symbol("x")
        rnd = random.Random(43)
        for p in [7, 46337, 2147483647, 4294967291, (1 << 61) - 1, (1 << 89) - 1]:
            for da, db, dg in [(20, 5, 0), (40, 39, 3), (300, 120, 0), (500, 250, 17), (33, 33, 0), (30, 12, 12)]:
                g = [rnd.randrange(p) for _ in range(dg)] + [1]
                a = [rnd.randrange(p) for _ in range(da - dg + 1)]
                b = [rnd.randrange(p) for _ in range(db - dg + 1)]
                a[-1] = a[-1] or 1
                b[-1] = b[-1] or 1
                for k in range(0, len(b) - 1, 3):
                    b[k] = 0  # zero residues inside the divisor
                a, b = mul(a, g, p), mul(b, g, p)
                ctx = (p, da, db, dg)
                self.wq("A=%s;B=%s;" % (pol_text(a, p), pol_text(b, p)))
                q, r = divmod_p(a, b, p)
                lift = lambda c: "[" + ", ".join(str(x) for x in reversed(c)) + "]"
                self.assertEqual(self.wq("Vec(lift(A\\B))"), lift(q), ctx)
                self.assertEqual(self.wq("Vec(lift(A%B))"), lift(r) if r else "[]", ctx)
                # the quotient's vanishing coefficients are the integer 0
                ints = 'v=Vec(%s);s=0;for(i=1,#v,if(type(v[i])=="t_INT",s++));s'
                self.assertEqual(self.wq(ints % "A\\B"), str(q[:-1].count(0)), ctx)
                self.assertEqual(self.wq(ints % "A%B"), "0", ctx)
                self.assertEqual(self.wq("d=divrem(A,B);[Vec(lift(d[1])),Vec(lift(d[2]))]"),
                                 "[%s, %s]" % (lift(q), lift(r) if r else "[]"), ctx)
                want = last_remainder(a, b, p)
                got = self.wq("lift(Vec(gcd(A,B)))")
                self.assertEqual(got, lift(want) if len(want) > 1 else "[1]", ctx)
                if p < 1 << 62:
                    res = sympy.resultant(sympy.Poly(list(reversed(a)), X, modulus=p),
                                          sympy.Poly(list(reversed(b)), X, modulus=p))
                    res = int(res) % p
                    self.assertEqual(self.wq("polresultant(A,B)"), "Mod(%d, %d)" % (res, p) if res else "0", ctx)

    def test_vanishing_leading_terms(self):
        # modulo 12: (6 x + 1)(2 x + 1) = 8 x + 1, and (6 x)(2 x) = 0
        self.check([1, 6], [1, 2], 12)
        self.check([0, 6], [0, 2], 12)
        self.check([0, 6], [0, 6], 12)


if __name__ == "__main__":
    unittest.main()
