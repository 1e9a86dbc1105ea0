#!/usr/bin/python3
"""Times CPython's integers on the operands written by bench_int: each line
"op limbs hex hex..."; prints "op limbs microseconds" for each."""

import math
import sys
import time

OPS = {
    "mul": lambda a: a[0] * a[1],
    "sqr": lambda a: a[0] * a[0],
    "divrem": lambda a: divmod(a[0], a[1]),
    "gcd": lambda a: math.gcd(a[0], a[1]),
    "invmod": lambda a: pow(a[0], -1, a[1]),
    "sqrtint": lambda a: math.isqrt(a[0]),
}


def timed(f, args, budget):
    # The best of five rounds of n calls, n chosen so that a round takes
    # about a fifth of the budget.
    n, rnd = 1, budget / 5
    while True:
        t0 = time.perf_counter()
        for _ in range(n):
            f(args)
        dt = time.perf_counter() - t0
        if dt >= rnd or n >= 1 << 22:
            break
        n = n * 2 if dt < rnd / 8 else max(n + 1, int(n * rnd / max(dt, 1e-9)))
    best = dt / n
    for _ in range(5):
        t0 = time.perf_counter()
        for _ in range(n):
            f(args)
        best = min(best, (time.perf_counter() - t0) / n)
    return best


def main():
    budget = float(sys.argv[2]) if len(sys.argv) > 2 else 0.05
    with open(sys.argv[1]) as f:
        for line in f:
            w = line.split()
            op, n = w[0], w[1]
            args = [int(t, 16) for t in w[2:]]
            print("%s %s %.6f" % (op, n, 1e6 * timed(OPS[op], args, budget)), flush=True)


main()
