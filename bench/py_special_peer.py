#!/usr/bin/python3
"""Times mpmath on the cases written by bench_special: each line
"op bits hexmantissa exponent" (gamma's argument is mantissa * 2^exponent;
the zeta cases ignore it); prints "op bits microseconds" for each."""

import sys
import time

import mpmath
from mpmath import mp, mpf, mpc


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
        op, bits, m, e = line.split()
        mp.prec = int(bits)
        x = mpf(int(m, 16)) * mpf(2) ** int(e)
        f = {"gamma": lambda: mpmath.gamma(x),
             "zeta3": lambda: mpmath.zeta(3),
             "zetacx": lambda: mpmath.zeta(mpc(0.5, 14))}[op]
        f()  # constants cached, as in the other peers
        print(op, bits, "%.3f" % (timed(f, budget) * 1e6))


main()
