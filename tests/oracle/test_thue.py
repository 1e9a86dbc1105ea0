"""Thue equations and norm equations against exhaustive searches with
Python's integers.

For a form P(x, y) = y^n P(x/y) the roots of P(X, y) in X are r_j y, so
every integer x with |P(x, y)| < A lies within A^(1/n) of the real part
of some r_j y (|P(x, y)| >= prod |x - r_j y| for an integer P of leading
coefficient at least 1 in size).  Scanning those few x for every y of a box
finds all the solutions of the box for every right-hand side at once."""
import math
import os
import random
import sys
import unittest

import mpmath

sys.path.insert(0, os.path.dirname(__file__))
from wqdriver import WQ  # noqa: E402

EXE = sys.argv.pop(1) if len(sys.argv) > 1 else "build/wq"


def form(coeffs, x, y):
    """sum c_i x^i y^(n - i) for the coefficients c_n, ..., c_0."""
    n = len(coeffs) - 1
    return sum(c * x ** (n - k) * y ** k for k, c in enumerate(coeffs))


def box_solutions(coeffs, bound, box, targets=None):
    """{a: set of (x, y)} for 0 < |a| < bound (a in targets when given),
    |x|, |y| <= box."""
    n = len(coeffs) - 1
    roots = [complex(r) for r in mpmath.polyroots(coeffs, maxsteps=200, extraprec=100)]
    width = int(math.ceil(bound ** (1.0 / n))) + 1
    found = {}

    def note(x, y):
        if abs(x) > box:
            return
        v = form(coeffs, x, y)
        if 0 < abs(v) < bound and (targets is None or v in targets):
            found.setdefault(v, set()).add((x, y))

    for y in range(-box, box + 1):
        if y == 0:
            for x in range(-width * 4, width * 4 + 1):
                note(x, 0)
            continue
        seen = set()
        for r in roots:
            c = int(round(r.real * y))
            for x in range(c - width, c + width + 1):
                if x not in seen:
                    seen.add(x)
                    note(x, y)
    return found


def parse_pairs(text):
    text = text.strip()
    if not text.startswith("["):
        raise ValueError(text)
    if text == "[]":
        return set()
    body = text[2:-2]
    out = set()
    for item in body.split("], ["):
        x, y = item.split(",")
        out.add((int(x), int(y)))
    return out


def pol_text(coeffs):
    n = len(coeffs) - 1
    return "+".join("(%d)*x^%d" % (c, n - k) for k, c in enumerate(coeffs))


class ThueBruteForce(unittest.TestCase):
    BOX = 10000

    def check_form(self, coeffs, bound, box=None):
        box = box or self.BOX
        brute = box_solutions(coeffs, bound, box)
        with WQ(EXE) as wq:
            wq("T = thueinit(%s);" % pol_text(coeffs))
            for a in range(-bound + 1, bound):
                if a == 0:
                    continue
                reply = wq("thue(T, %d)" % a)
                self.assertFalse(reply.startswith("[VESK error"), (coeffs, a, reply))
                got = parse_pairs(reply)
                for (x, y) in got:
                    self.assertEqual(form(coeffs, x, y), a, (coeffs, a, x, y))
                inbox = {(x, y) for (x, y) in got if abs(x) <= box and abs(y) <= box}
                self.assertEqual(inbox, brute.get(a, set()), (coeffs, a))

    def test_large_right_hand_sides(self):
        # values of the forms at points of the box, their negatives and
        # neighbours, up to 10^6: the search for small solutions runs over
        # y up to about 10^6 here
        rng = random.Random(55)
        for coeffs, box in (([1, 0, 0, -2], 1500), ([1, 0, -3, -10], 800), ([1, 0, 0, 0, -2], 300)):
            targets = set()
            while len(targets) < 12:
                x, y = rng.randint(-60, 60), rng.randint(-40, 40)
                v = form(coeffs, x, y)
                for t in (v, -v, v + 1):
                    if 0 < abs(t) < 10 ** 6:
                        targets.add(t)
            brute = box_solutions(coeffs, 10 ** 6, box, targets)
            with WQ(EXE) as wq:
                wq("T = thueinit(%s);" % pol_text(coeffs))
                for a in sorted(targets):
                    got = parse_pairs(wq("thue(T, %d)" % a))
                    for (x, y) in got:
                        self.assertEqual(form(coeffs, x, y), a, (coeffs, a, x, y))
                    inbox = {(x, y) for (x, y) in got if abs(x) <= box and abs(y) <= box}
                    self.assertEqual(inbox, brute.get(a, set()), (coeffs, a))

    def test_random_forms(self):
        # seeded monic forms of degree 3 to 5 with small coefficients, those
        # with a repeated or rational factor skipped by sympy
        import sympy
        rng = random.Random(20261227)
        X = sympy.Symbol("X")
        done = 0
        while done < 16:
            n = rng.choice((3, 3, 4, 4, 5))
            coeffs = [1] + [rng.randint(-9, 9) for _ in range(n)]
            if coeffs[-1] == 0 or not sympy.Poly(coeffs, X).is_irreducible:
                continue
            with self.subTest(coeffs=coeffs):
                self.check_form(coeffs, 30, box=400)
            done += 1

    def test_pure_cubic(self):
        # x^3 - 2 y^3: one real root, units of rank 1
        self.check_form([1, 0, 0, -2], 100)

    def test_totally_real_cubic(self):
        # x^3 - 3 x y^2 + y^3 ... the simplest cubic of discriminant 81
        self.check_form([1, 0, -3, 1], 30)

    def test_quartic(self):
        # x^4 - 2 y^4: two real roots, two complex ones
        self.check_form([1, 0, 0, 0, -2], 40, box=3000)

    def test_class_number_three(self):
        # the field of x^3 - 11 has class number 2; the norm equation
        # meets non-principal ideals
        self.check_form([1, 0, 0, -11], 40, box=3000)

    def test_small_regulator(self):
        # x^3 - x y^2 - y^3: regulator below 0.4, the continued fraction
        # reduction of the proved case
        self.check_form([1, 0, -1, -1], 60)

    def test_totally_real_quartic(self):
        # x^4 - 4 x^2 y^2 + 2 y^4: four real roots, three units
        self.check_form([1, 0, -4, 0, 2], 30, box=2000)

    def test_quintic(self):
        self.check_form([1, 0, 0, 0, 0, -3], 20, box=1000)

    def test_class_group_of_order_three(self):
        self.check_form([1, 0, -3, -10], 40, box=3000)

    def test_no_real_root(self):
        # x^4 + x^3 y + 2 x^2 y^2 + y^4 ... totally complex quartic form
        self.check_form([1, 1, 2, 0, 1], 60, box=2000)


COEFFS = "v = bnfisintnorm(B, %d); vector(#v, i, [polcoeff(v[i], 0), polcoeff(v[i], 1)])"


def norm_brute(d, n, box):
    """The elements a + b sqrt(d) (d = 2, 3 mod 4) of norm n with |a|, |b|
    <= box."""
    return {(a, b) for a in range(-box, box + 1) for b in range(-box, box + 1)
            if a * a - d * b * b == n}


class NormEquation(unittest.TestCase):
    def test_imaginary_quadratic(self):
        # Z[i] and Z[sqrt -5]: the units are finite, so the elements of norm
        # n come in orbits of the roots of unity; each orbit is met once.
        with WQ(EXE) as wq:
            for d, w in ((-1, 4), (-5, 2), (-2, 2)):
                wq("B = bnfinit(x^2 - (%d));" % d)
                for n in range(1, 60):
                    got = wq(COEFFS % n)
                    pairs = parse_pairs(got)
                    brute = norm_brute(d, n, 10)
                    self.assertEqual(len(pairs) * w, len(brute), (d, n, got))
                    for (a, b) in pairs:
                        self.assertIn((a, b), brute)

    def test_real_quadratic(self):
        # Z[sqrt d] with eta the generator (> 1) of the units of positive
        # norm: 3 + 2 sqrt 2, 2 + sqrt 3, 8 + 3 sqrt 7 (norm 1, by hand).
        # The orbits of +-eta^k on the elements of norm n are told apart by
        # t = log|alpha / alpha'| modulo 2 log eta; the found elements must
        # be one per orbit, all orbits met (x^2 - 3 y^2 = -1 has none).
        with WQ(EXE) as wq:
            for d, eta in ((2, 3 + 2 * math.sqrt(2)), (3, 2 + math.sqrt(3)), (7, 8 + 3 * math.sqrt(7))):
                wq("B = bnfinit(x^2 - %d);" % d)
                period = 2 * math.log(eta)

                def orbit(a, b):
                    t = math.log(abs(a + b * math.sqrt(d))) - math.log(abs(a - b * math.sqrt(d)))
                    return round(((t / period) % 1.0) * 1e6) % 1000000

                for n in range(-30, 31):
                    if n == 0:
                        continue
                    got = parse_pairs(wq(COEFFS % n))
                    for (a, b) in got:
                        self.assertEqual(a * a - d * b * b, n)
                    found = [orbit(a, b) for (a, b) in got]
                    self.assertEqual(len(set(found)), len(found), (d, n, got))
                    brute = {orbit(a, b) for (a, b) in norm_brute(d, n, 60)}
                    self.assertEqual(set(found), brute, (d, n, got))


if __name__ == "__main__":
    unittest.main()
