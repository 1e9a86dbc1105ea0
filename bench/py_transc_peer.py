#!/usr/bin/python3
"""Times mpmath on the arguments written by bench_transc: each line
"op bits hexmantissa exponent" (the argument is mantissa * 2^exponent);
prints "op bits microseconds" for each."""

import sys
import time

import mpmath
from mpmath import mp, mpf

OPS = {"exp": mpmath.exp, "log": mpmath.log, "sin": mpmath.sin,
       "atan": mpmath.atan, "sqrt": mpmath.sqrt}


def timed(f, x, budget):
    # the best of five rounds, each about a fifth of the budget
    n, rnd = 1, budget / 5
    while True:
        t0 = time.perf_counter()
        for _ in range(n):
            f(x)
        dt = time.perf_counter() - t0
        if dt >= rnd or n >= 1 << 20:
            break
        n = n * 2 if dt < rnd / 8 else max(n + 1, int(n * rnd / max(dt, 1e-9)))
    best = dt / n
    for _ in range(4):
        t0 = time.perf_counter()
        for _ in range(n):
            f(x)
        best = min(best, (time.perf_counter() - t0) / n)
    return best


def main():
    budget = float(sys.argv[2])
    for line in open(sys.argv[1]):
        op, bits, m, e = line.split()
        mp.prec = int(bits)
        x = mpf(int(m, 16)) * mpf(2) ** int(e)
        OPS[op](x)  # constants cached, as in the other peers
        print(op, bits, "%.3f" % (timed(OPS[op], x, budget) * 1e6))


main()
