#!/usr/bin/python3
# Relation files for the tests of the relation routines, found by trial
# division in Python: N = p q, the factor base (-1, 2 and the primes p with
# (N/p) = 1), full relations "Y : e i ... 0" with Y^2 - N = prod p_i^e_i,
# and partial relations "L @ Y : ..." grouped by a shared large prime L.
# Run from this directory: python3 gen_mpqs_relations.py
import math
import sympy

P, Q = 2511390377, 7238232013
N = P * Q
F = 150  # entries 1 ... F + 1
fb = [-1, 2]
p = 2
while len(fb) < F + 1:
    p = sympy.nextprime(p)
    if sympy.jacobi_symbol(N % p, p) == 1:
        fb.append(p)
pmax = fb[-1]


def pairs(z):
    out = []
    if z < 0:
        out.append((1, 1))
        z = -z
    v = 0
    while z % 2 == 0:
        z //= 2
        v += 1
    out.append((v, 2))
    for i, q in enumerate(fb[2:], start=3):
        e = 0
        while z % q == 0:
            z //= q
            e += 1
        if e:
            out.append((e, i))
    return out, z


def text(ps):
    return "".join(" %d %d" % e for e in ps) + " 0"


full, partial = [], {}
r = math.isqrt(N)
t = 1
while len(full) < F + 20:
    # odd Y, as the sieve's 2Ax + B: Y^2 - N is even
    for y in (r + t, r - t):
        if y % 2 == 0:
            continue
        ps, cof = pairs(y * y - N)
        if cof == 1:
            full.append("%d :%s\n" % (y, text(ps)))
        elif cof < 30 * pmax and sympy.isprime(cof):
            partial.setdefault(cof, []).append("%d @ %d :%s\n" % (cof, y, text(ps)))
    t += 1

with open("mpqs_files/N_and_FB", "w") as f:
    f.write("%d %d %d\n" % (N, P, Q))
    f.write(" ".join(str(q) for q in fb[1:]) + "\n")
with open("mpqs_files/FREL", "w") as f:
    f.writelines(full)
with open("mpqs_files/COMB", "w") as f:
    for L in sorted(partial):
        if len(partial[L]) > 1:
            f.writelines(sorted(partial[L]))
