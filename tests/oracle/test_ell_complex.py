"""Periods, quasi-periods and the elliptic functions against mpmath: the
periods of real curves as integrals of dx / sqrt(4x^3 + b2 x^2 + 2 b4 x + b6),
the quasi-periods from the q-series of E2 and Legendre's relation, g2 and
g3 on SL2-equivalent bases, the differential equation of P, the
quasi-periodicity of zeta and sigma, and the two maps between the torus and
the curve."""
import os
import random
import sys
import unittest

import mpmath
from mpmath import mp, mpc, mpf

sys.path.insert(0, os.path.dirname(__file__))
from wqdriver import WQ  # noqa: E402

EXE = sys.argv.pop(1) if len(sys.argv) > 1 else "build/wq"

CURVES = [
    [0, 0, 1, -1, 0],        # disc 37 > 0
    [0, -1, 1, -10, -20],    # disc -11^5 < 0
    [1, 1, 1, -10, -10],     # disc 15^4 * ...
    [0, 0, 0, -1, 0],        # square lattice
    [0, 0, 1, 0, 0],         # j = 0
    [1, -1, 0, -123456, 7654321],
]


def num(text):
    """A real or complex number printed by wq."""
    t = text.replace(" E", "E").replace("E", "e").replace("*I", "j").replace(" ", "")
    if "j" in t:
        return parse_complex(t)
    return mpf(t)


def parse_complex(t):
    # a + b*I, a - b*I or b*I
    body = t[:-1]
    for i in range(len(body) - 1, 0, -1):
        if body[i] in "+-" and body[i - 1] != "e":
            return mpc(mpf(body[:i]), mpf(body[i:]))
    return mpc(0, mpf(body))


def vec(text):
    inner = text.strip()
    if inner.endswith("~"):
        inner = inner[:-1]
    return [num(x) for x in inner[1:-1].split(", ")]


def close(a, b, tol):
    return abs(a - b) <= tol * max(1, abs(b))


class Periods(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.wq = WQ(EXE)
        mp.dps = 40

    @classmethod
    def tearDownClass(cls):
        cls.wq.close()

    def record(self, a):
        self.wq("e=ellinit(%s);1" % str(a).replace(" ", ""))
        return dict(
            b=[int(self.wq("e.%s" % n)) for n in ("b2", "b4", "b6")],
            disc=int(self.wq("e.disc")),
            roots=vec(self.wq("e.roots")),
            om=vec(self.wq("e.omega")),
            eta=vec(self.wq("e.eta")),
            area=num(self.wq("e.area")),
        )

    def test_periods_by_integrals(self):
        for a in CURVES:
            r = self.record(a)
            b2, b4, b6 = r["b"]
            e = sorted(mpmath.polyroots([4, b2, 2 * b4, b6], maxsteps=200, extraprec=200),
                       key=lambda x: (abs(mpmath.im(x)) > mpf(10) ** -30, -mpmath.re(x)))
            e1, e2, e3 = e
            # x = e1 + t^2 takes the square-root singularity out of the integrand
            g = lambda t: 1 / mpmath.sqrt((t * t + e1 - e2) * (t * t + e1 - e3))  # noqa: E731
            w1 = mpmath.re(2 * mpmath.quad(g, [0, 1, mpmath.inf]))
            w1_got, w2_got = r["om"]
            self.assertTrue(close(w1_got, w1, mpf(10) ** -25), (a, w1_got, w1))
            if r["disc"] > 0:
                self.assertTrue(r["roots"][0] > r["roots"][1] > r["roots"][2])
                # the imaginary period: f < 0 between e2 and e1, x = e2 + (e1 - e2) sin^2 s
                h = lambda s: 1 / mpmath.sqrt(e2 - e3 + (e1 - e2) * mpmath.sin(s) ** 2)  # noqa: E731
                w2 = 2j * mpmath.quad(h, [0, mpmath.pi / 2])
                self.assertTrue(close(w2_got, w2, mpf(10) ** -25), (a, w2_got, w2))
            else:
                # the second period is +-w1 / 2 plus a purely imaginary half period
                self.assertTrue(close(abs(mpmath.re(w2_got)), w1 / 2, mpf(10) ** -25))
            area = abs(mpmath.im(mpmath.conj(w1_got) * w2_got))
            self.assertTrue(close(r["area"], area, mpf(10) ** -25))

    def test_quasi_periods(self):
        for a in CURVES:
            r = self.record(a)
            w1, w2 = r["om"]
            tau = w2 / w1
            q = mpmath.exp(2j * mpmath.pi * tau)
            E2 = 1 - 24 * mpmath.nsum(lambda n: n * q ** n / (1 - q ** n), [1, mpmath.inf])
            eta1 = mpmath.pi ** 2 * E2 / (3 * w1)
            eta2 = (eta1 * w2 - 2j * mpmath.pi) / w1
            # the record holds zeta(w1 / 2) and zeta(w2 / 2), half the quasi-periods
            h1, h2 = r["eta"]
            self.assertTrue(close(h1, eta1 / 2, mpf(10) ** -25), (a, h1, eta1))
            self.assertTrue(close(h2, eta2 / 2, mpf(10) ** -25), (a, h2, eta2))
            self.assertTrue(close(h1 * w2 - h2 * w1, mpc(0, mpmath.pi), mpf(10) ** -25))
            # elleta gives the quasi-periods themselves, in either order of the basis
            g1, g2 = vec(self.wq("elleta(e)"))
            self.assertTrue(close(g1, eta1, mpf(10) ** -25) and close(g2, eta2, mpf(10) ** -25))
            s1, s2 = vec(self.wq("elleta([e.omega[2], e.omega[1]])"))
            self.assertTrue(close(s1, eta2, mpf(10) ** -25) and close(s2, eta1, mpf(10) ** -25))
            # zeta(z + w) = zeta(z) + eta(w)
            d = vec(self.wq("z=0.1+0.07*I;[ellzeta(e,z+e.omega[1])-ellzeta(e,z), "
                            "ellzeta(e,z+e.omega[2])-ellzeta(e,z)]"))
            self.assertTrue(close(d[0], eta1, mpf(10) ** -24) and close(d[1], eta2, mpf(10) ** -24))

    def test_invariants_on_equivalent_bases(self):
        rng = random.Random(1403)
        for a in CURVES:
            self.record(a)
            want = [mpf(self.wq("e.c4/12.")), mpf(self.wq("e.c6/216."))]
            for _ in range(3):
                while True:
                    p, q, r = (rng.randint(-4, 4) for _ in range(3))
                    if p and (1 + q * r) % p == 0:
                        s = (1 + q * r) // p
                        break
                base = "[%d*e.omega[1]+%d*e.omega[2],%d*e.omega[1]+%d*e.omega[2]]" % (p, q, r, s)
                for k, w in ((4, want[0]), (6, want[1])):
                    got = num(self.wq("elleisnum(%s,%d,1)" % (base, k)))
                    self.assertTrue(close(got, w, mpf(10) ** -22), (a, k, got, w))

    def test_e2_of_a_basis_that_needs_reduction(self):
        # E2 is only quasi-modular: elleisnum(om, 2) is E2(w1 / w2) (2 pi i / w2)^2
        # of the basis given, whatever reduction the series needed
        for w1 in ("2.3+0.9*I", "-0.4+0.6*I", "0.1+0.5*I"):
            tau = num(self.wq("%s" % w1))
            q = mpmath.exp(2j * mpmath.pi * tau)
            E2 = 1 - 24 * mpmath.nsum(lambda n: n * q ** n / (1 - q ** n), [1, mpmath.inf])
            want = E2 * (2j * mpmath.pi) ** 2
            got = num(self.wq("elleisnum([%s,1],2)" % w1))
            self.assertTrue(close(got, want, mpf(10) ** -22), (w1, got, want))

    def test_wp_and_the_two_maps(self):
        rng = random.Random(1404)
        for a in CURVES:
            self.record(a)
            g2, g3 = mpf(self.wq("e.c4/12.")), mpf(self.wq("e.c6/216."))
            for _ in range(4):
                z = "%s+%s*I" % (rng.uniform(-2, 2), rng.uniform(-2, 2))
                P, dP = vec(self.wq("ellwp(e,%s,1)" % z))
                self.assertTrue(close(4 * dP ** 2, 4 * P ** 3 - g2 * P - g3, mpf(10) ** -20))
                self.assertEqual(self.wq("ellisoncurve(e,ellztopoint(e,%s))" % z), "1")
                back = self.wq("Q=ellztopoint(e,%s);R=ellztopoint(e,ellpointtoz(e,Q));"
                               "abs(R[1]-Q[1])+abs(R[2]-Q[2])<1e-20" % z)
                self.assertEqual(back, "1", (a, z))
                # sigma(z + w1) = -exp(eta1 (z + w1 / 2)) sigma(z)
                ratio = num(self.wq("w=e.omega[1];h=elleta(e)[1];ellsigma(e,%s+w)/"
                                    "(-exp(h*(%s+w/2))*ellsigma(e,%s))" % (z, z, z)))
                self.assertTrue(close(ratio, 1, mpf(10) ** -20), (a, z, ratio))
                prod = num(self.wq("ellsigma(e,%s,2)/ellsigma(e,%s)" % (z, z)))
                self.assertTrue(close(prod, 1, mpf(10) ** -20))
        self.assertEqual(self.wq("ellpointtoz(e,[0])"), "0")

    def test_wp_near_lattice_points(self):
        # P(d + w) = 1/d^2 + g2 d^2 / 20 + ... for small d; a tiny imaginary
        # part must not cost the digits of the whole result
        lattices = ["ellinit(%s)" % str(a).replace(" ", "") for a in CURVES]
        lattices += ["[1.,I]", "[1.+0.*I,0.3+1.1*I]", "[I,2.]"]
        for om in lattices:
            self.wq("e=%s;W=if(length(e)==2,e,e.omega);1" % om)
            g2 = num(self.wq("elleisnum(W,4,1)"))
            for d in ("1e-10", "1e-10+1e-30*I", "1e-10*(1+1e-20*I)", "1e-6-1e-25*I"):
                dd = num(self.wq("%s+0.*I" % d))
                want = 1 / dd ** 2 + g2 * dd ** 2 / 20
                for shift, tol in (("0", 25), ("W[1]", 15), ("W[2]", 15), ("W[1]-3*W[2]", 14)):
                    got = num(self.wq("ellwp(e,%s+%s)" % (d, shift)))
                    self.assertTrue(close(got, want, mpf(10) ** -tol), (om, d, shift, got, want))

    def test_high_precision_round_trip(self):
        self.wq("default(realprecision,1000);1")
        try:
            got = self.wq("e=ellinit([0,0,1,-1,0]);z=ellpointtoz(e,[1,0]);P=ellztopoint(e,z);"
                          "abs(P[1]-1)<1e-990 && abs(P[2])<1e-990")
            self.assertEqual(got, "1")
        finally:
            self.wq("default(realprecision,28);1")


if __name__ == "__main__":
    unittest.main()
