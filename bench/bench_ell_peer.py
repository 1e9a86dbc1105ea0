#!/usr/bin/python3
"""Times mpmath on the curves written by bench_ell: each line "digits a1 a2
a3 a4 a6"; the work timed is what the record's periods take, the roots of
4x^3 + b2 x^2 + 2 b4 x + b6 and the two periods by the AGM.  Prints the
microseconds of each line."""

import sys
import time

import mpmath
from mpmath import mp


def periods(a):
    a1, a2, a3, a4, a6 = a
    b2, b4, b6 = a1 * a1 + 4 * a2, a1 * a3 + 2 * a4, a3 * a3 + 4 * a6
    e = mpmath.polyroots([4, b2, 2 * b4, b6], maxsteps=400, extraprec=2 * mp.prec)
    e = sorted(e, key=lambda r: (abs(mpmath.im(r)) > mpmath.mpf(2) ** (-mp.prec // 2), -mpmath.re(r)))
    e1, e2, e3 = e
    s13, s12, s23 = mpmath.sqrt(e1 - e3), mpmath.sqrt(e1 - e2), mpmath.sqrt(e2 - e3)
    return mp.pi / mpmath.agm(s13, s12), 1j * mp.pi / mpmath.agm(s13, s23)


def timed(f, budget):
    # the best of five rounds, each about a fifth of the budget
    n, rnd = 1, budget / 5
    while True:
        t0 = time.perf_counter()
        for _ in range(n):
            f()
        dt = time.perf_counter() - t0
        if dt >= rnd or n >= 1 << 20:
            break
        n = n * 2 if dt < rnd / 8 else max(n + 1, int(n * rnd / max(dt, 1e-9)))
    best = dt / n
    for _ in range(4):
        t0 = time.perf_counter()
        for _ in range(n):
            f()
        best = min(best, (time.perf_counter() - t0) / n)
    return best


def main():
    budget = float(sys.argv[2])
    for line in open(sys.argv[1]):
        d, *a = [int(x) for x in line.split()]
        mp.dps = d
        periods(a)  # pi cached, as in vesk
        print("%.1f" % (timed(lambda: periods(a), budget) * 1e6))


main()
