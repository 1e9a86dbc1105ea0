#!/usr/bin/python3
"""A simple baby-step giant-step a_p in Python, the peer of bench_ellap.

Each input line is "p a4 a6": the curve y^2 = x^3 + a4 x + a6 over F_p.
The group order m lies in the Hasse interval [p + 1 - 2 sqrt(p), p + 1 +
2 sqrt(p)]; for random points R the multiples m R = O are found by baby
steps j R (j up to about p^(1/4)) and giant steps of 2 s R across the
interval, and the candidates are intersected until one order remains
(with a point of large order one point is enough).  Prints, for each line,
a_p and the microseconds per computation (best of a few rounds)."""

import math
import random
import sys
import time


def add(P, Q, a, p):
    if P is None:
        return Q
    if Q is None:
        return P
    x1, y1 = P
    x2, y2 = Q
    if x1 == x2:
        if (y1 + y2) % p == 0:
            return None
        l = (3 * x1 * x1 + a) * pow(2 * y1, -1, p) % p
    else:
        l = (y2 - y1) * pow(x2 - x1, -1, p) % p
    x3 = (l * l - x1 - x2) % p
    return x3, (l * (x1 - x3) - y1) % p


def mul(n, P, a, p):
    R = None
    if n < 0:
        n, P = -n, (P[0], -P[1] % p)
    while n:
        if n & 1:
            R = add(R, P, a, p)
        P = add(P, P, a, p)
        n >>= 1
    return R


def sqrt_mod(n, p):
    """A square root of n modulo the odd prime p, None for a non-residue."""
    n %= p
    if n == 0:
        return 0
    if pow(n, (p - 1) // 2, p) != 1:
        return None
    if p % 4 == 3:
        return pow(n, (p + 1) // 4, p)
    q, s = p - 1, 0
    while q % 2 == 0:
        q, s = q // 2, s + 1
    z = 2
    while pow(z, (p - 1) // 2, p) != p - 1:
        z += 1
    m, c, t, r = s, pow(z, q, p), pow(n, q, p), pow(n, (q + 1) // 2, p)
    while t != 1:
        i, t2 = 0, t
        while t2 != 1:
            t2, i = t2 * t2 % p, i + 1
        b = pow(c, 1 << (m - i - 1), p)
        m, c, t, r = i, b * b % p, t * b * b % p, r * b % p
    return r


def random_point(a, b, p, rng):
    while True:
        x = rng.randrange(p)
        y = sqrt_mod(x * x * x + a * x + b, p)
        if y is not None:
            return x, y


def orders_in_interval(R, a, p):
    """The m of the Hasse interval with m R = O."""
    w = 2 * math.isqrt(p) + 2
    lo = p + 1 - w
    s = math.isqrt(w) + 1
    baby = {}
    J = None
    for j in range(s + 1):  # j R for j = 0..s, keyed by x: +-j
        if J is None:
            baby.setdefault(None, []).append(0)
        else:
            baby.setdefault(J[0], []).append(j)
        J = add(J, R, a, p)
    step = mul(2 * s + 1, R, a, p)
    G = mul(lo + s, R, a, p)  # centre of the first window
    found = []
    k = 0
    while lo + k * (2 * s + 1) <= p + 1 + w:
        c = lo + s + k * (2 * s + 1)
        key = None if G is None else G[0]
        for j in baby.get(key, []):
            for m in (c - j, c + j):
                if lo <= m <= p + 1 + w and mul(m, R, a, p) is None and m not in found:
                    found.append(m)
        G = add(G, step, a, p)
        k += 1
    return found


def ap(a, b, p, rng):
    cands = None
    for _ in range(64):
        R = random_point(a, b, p, rng)
        f = set(orders_in_interval(R, a, p))
        cands = f if cands is None else cands & f
        if len(cands) == 1:
            return p + 1 - cands.pop()
    raise RuntimeError("no unique order")


def main():
    rounds = int(sys.argv[2]) if len(sys.argv) > 2 else 3
    for line in open(sys.argv[1]):
        p, a, b = (int(t) for t in line.split())
        best, r = None, None
        for k in range(rounds):
            rng = random.Random(k)
            t0 = time.perf_counter()
            r = ap(a % p, b % p, p, rng)
            dt = time.perf_counter() - t0
            best = dt if best is None else min(best, dt)
        print("%d %.1f" % (r, best * 1e6), flush=True)


main()
