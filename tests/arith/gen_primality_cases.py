#!/usr/bin/python3
"""Generates tests/arith/primality_cases.inc: the expected values of the
primality tests, the prime walks and the N-1 proofs, from sympy.

- verdicts of sympy's isprime on random primes and composites of 32 to 100
  digits, on Carmichael numbers of the form (6k+1)(12k+1)(18k+1), on strong
  pseudoprimes to base 2 of one and two words (p (2p - 1) with both prime),
  on extra strong Lucas pseudoprimes, and on squares of primes;
- the strong-test verdicts to the fixed base sets, from sympy's mr;
- the next and the previous prime around 2^31, 2^32, 2^64 and large
  powers of ten;
- composites for rho and SQUFOF, below and above 2^59;
- primes whose N - 1 is a smooth number times the previous prime of a
  chain, so that the N - 1 proof needs only trial division, and composites
  built the same way.

Run: /usr/bin/python3 tests/arith/gen_primality_cases.py [output]
The output is deterministic (fixed seed)."""

import os
import random
import sys

from sympy import isprime, nextprime, prevprime, randprime
from sympy.ntheory.primetest import is_extra_strong_lucas_prp, mr

rnd = random.Random(20261227)
out = []


def emit(s):
    out.append(s)


def psp_cases():
    cases = []
    for digits in (32, 40, 50, 64, 80, 100):
        lo, hi = 10 ** (digits - 1), 10 ** digits
        for _ in range(3):
            cases.append(randprime(lo, hi))
        for _ in range(3):
            n = rnd.randrange(lo, hi) | 1
            cases.append(n)
            cases.append(randprime(lo // 10**6, hi // 10**6) * randprime(10**5, 10**6))
    # Carmichael numbers above one word
    k, found = 1, 0
    while found < 6:
        a, b, c = 6 * k + 1, 12 * k + 1, 18 * k + 1
        if isprime(a) and isprime(b) and isprime(c) and a * b * c > 2**32:
            cases.append(a * b * c)
            found += 1
        k += 1
    # strong pseudoprimes to base 2: one word above the listed range, two words
    n, found = 1016801, 0
    while found < 6:
        if not isprime(n) and mr(n, [2]):
            cases.append(n)
            found += 1
        n += 2
    p, found = 2**20, 0
    while found < 8:
        p = nextprime(p)
        q = 2 * p - 1
        if isprime(q) and mr(p * q, [2]):
            cases.append(p * q)
            found += 1
    # extra strong Lucas pseudoprimes (the base-2 test must catch them)
    n, found = 1016801, 0
    while found < 6:
        if not isprime(n) and is_extra_strong_lucas_prp(n):
            cases.append(n)
            found += 1
        n += 2
    for bits in (40, 62, 64, 100):
        p = nextprime(2 ** (bits // 2))
        cases.append(p * p)
    cases += [2**61 - 1, 2**89 - 1, 2**127 - 1, 2**64 - 59, 2**64 + 13, 2**64 + 1]
    emit("// {n, isprime(n), strong test to {2,3}, {31,73}, {2,3,5,7}, {2,13,23,1662803}}")
    emit("const psp_case psp_cases[] = {")
    for n in cases:
        v = [mr(n, s) if n > 73 else isprime(n) for s in ([2, 3], [31, 73], [2, 3, 5, 7], [2, 13, 23, 1662803])]
        emit('    {"%d", %d, %d, %d, %d, %d},' % (n, isprime(n), *map(int, v)))
    emit("};")


def walk_cases():
    xs = []
    for e in (31, 32, 64):
        for d in (-3, -1, 0, 1, 2):
            xs.append(2**e + d)
    for e in (20, 30, 50, 100):
        xs.append(10**e)
    xs += [rnd.randrange(10**39, 10**40) for _ in range(3)]
    xs += [rnd.randrange(10**99, 10**100) for _ in range(2)]
    emit("// {x, smallest prime >= x, largest prime <= x}")
    emit("const walk_case walk_cases[] = {")
    for x in xs:
        emit('    {"%d", "%d", "%d"},' % (x, nextprime(x - 1), prevprime(x + 1)))
    emit("};")


def smooth(bits):
    """An even number of about the given bits made of primes below 100."""
    k = 2
    while k.bit_length() < bits:
        k *= rnd.choice([2, 3, 5, 7, 11, 13, 97])
    return k


def pl_cases():
    emit("// primes N = k p + 1, k smooth, p the previous prime of the chain")
    emit("const char* const pl_primes[] = {")
    p = randprime(10**9, 10**10)
    chain = []
    while p < 10**60:
        while True:
            k = smooth(rnd.randrange(8, 40))
            if isprime(k * p + 1):
                p = k * p + 1
                break
        chain.append(p)
    for n in chain:
        emit('    "%d",' % n)
    emit("};")
    emit("// composites built the same way")
    emit("const char* const pl_composites[] = {")
    for n in chain[2::3]:
        while True:
            k = smooth(rnd.randrange(8, 40))
            if not isprime(k * n + 1):
                emit('    "%d",' % (k * n + 1))
                break
    emit("};")


def crack_cases():
    emit("// composites for rho: a prime near 10^6 times one near 10^30,")
    emit("// semiprimes of 16 to 28 bits, three primes with two small ones")
    emit("const char* const rho_cases[] = {")
    for _ in range(6):
        emit('    "%d",' % (randprime(10**6, 2 * 10**6) * randprime(10**30, 10**31)))
    for bits in (8, 10, 12, 14):
        for _ in range(3):
            emit('    "%d",' % (randprime(2**(bits - 1), 2**bits) * randprime(2**(bits - 1), 2**bits)))
    for _ in range(3):
        emit('    "%d",' % (randprime(10**4, 10**5) * randprime(10**4, 10**5) * randprime(10**20, 10**21)))
    emit("};")
    emit("// two primes of 60 bits: far beyond the budget of rho")
    emit("const char* const rho_beyond[] = {")
    for _ in range(3):
        emit('    "%d",' % (randprime(2**59, 2**60) * randprime(2**59, 2**60)))
    emit("};")
    emit("// semiprimes of two primes of about the same size, below 2^59 (the")
    emit("// last ones just below it) and from 2^59 on")
    emit("const char* const squfof_below[] = {")
    for bits in (30, 40, 50, 56, 58):
        for _ in range(6):
            emit('    "%d",' % (randprime(2**(bits // 2 - 1), 2**(bits // 2)) * randprime(2**(bits - bits // 2 - 1), 2**(bits - bits // 2))))
    found = 0
    while found < 8:
        p = randprime(2**29, 2**29 + 2**27)
        q = prevprime((2**59 - 1) // p + 1)
        n = p * q
        if n < 2**59 and n > 2**59 - 2**34:
            emit('    "%d",' % n)
            found += 1
    emit("};")
    emit("const char* const squfof_above[] = {")
    p = nextprime(2**30)
    emit('    "%d",' % (p * nextprime(2**59 // p)))
    for _ in range(3):
        emit('    "%d",' % (randprime(2**29, 2**30) * randprime(2**30, 2**31)))
    emit("};")


def main():
    path = sys.argv[1] if len(sys.argv) > 1 else os.path.join(
        os.path.dirname(os.path.abspath(__file__)), "primality_cases.inc")
    emit("// Generated by tests/arith/gen_primality_cases.py; do not edit.")
    psp_cases()
    walk_cases()
    pl_cases()
    crack_cases()
    with open(path, "w") as f:
        f.write("\n".join(out) + "\n")


main()
