#!/usr/bin/python3
"""Generates tests/arith/modular_cases.inc: the expected values of the
modular arithmetic tests, from Python's integers and sympy.

- modular powers from pow(), at moduli whose size crosses the switches of
  the reduction method (one and two limbs, 66 to 68 and 137 to 140 limbs),
  odd and even, for the exponents 0, 1, 2, -1, one word and three limbs;
- Kronecker symbols of signed multi-limb integers from sympy's Jacobi
  symbol with the rules for the factors 2 and -1 of the lower argument;
- Chinese remainders from sympy's crt, incompatible pairs included;
- Hilbert symbols from a search for solutions of z^2 = a x^2 + b y^2
  modulo p^3 (odd p) or 2^5, which decides solubility in Q_p;
- square roots modulo primes c 2^e + 1, n-th roots and primitive roots.

Run: /usr/bin/python3 tests/arith/gen_modular_cases.py [output]
The output is deterministic (fixed seed)."""

import math
import os
import random
import sys

from sympy import isprime, nextprime, primitive_root
from sympy.ntheory import jacobi_symbol, sqrt_mod
from sympy.ntheory.modular import crt
from sympy.ntheory.residue_ntheory import is_nthpow_residue

rnd = random.Random(20240611)


def hx(v):
    return ("-" if v < 0 else "") + format(abs(v), "x")


def cstr(v):
    return '"' + hx(v) + '"'


out = []


def emit(line):
    out.append(line)


# ---------------------------------------------------------------------------
# Modular powers.

def modulus(limbs, odd):
    n = rnd.getrandbits(32 * limbs) | (1 << (32 * limbs - 1))
    return n | 1 if odd else n & ~1


def powers():
    emit("struct pow_case { const char *x, *n, *N, *r; };  // r null: error 36")
    emit("const pow_case pow_cases[] = {")
    for limbs in (1, 2, 66, 67, 68, 137, 138, 139, 140):
        for odd in (True, False):
            N = modulus(limbs, odd)
            for base in ("random", "two"):
                x = 2 if base == "two" else rnd.getrandbits(32 * limbs + 7)
                if base == "random" and rnd.random() < 0.5:
                    x = -x
                exps = [0, 1, 2, -1, rnd.getrandbits(32) | (1 << 31),
                        rnd.getrandbits(96) | (1 << 95)]
                if rnd.random() < 0.5:
                    exps.append(-(rnd.getrandbits(96) | (1 << 95)))
                for n in exps:
                    try:
                        r = pow(x, n, N)
                        rs = cstr(r)
                    except ValueError:
                        rs = "nullptr"
                    emit("    {%s, %s, %s, %s}," % (cstr(x), cstr(n), cstr(N), rs))
    emit("};")


# ---------------------------------------------------------------------------
# Kronecker symbols.

def kron(a, b):
    if b == 0:
        return 1 if abs(a) == 1 else 0
    s = 1
    if b < 0:
        b = -b
        if a < 0:
            s = -1
    v = 0
    while b % 2 == 0:
        b //= 2
        v += 1
    if v:
        if a % 2 == 0:
            return 0
        if v % 2 and a % 8 in (3, 5):
            s = -s
    if b == 1:
        return s
    return s * jacobi_symbol(a % b, b)


def signed(bits):
    v = rnd.getrandbits(bits)
    return -v if rnd.random() < 0.5 else v


def kroneckers():
    emit("struct kro_case { const char *x, *y; long k; };")
    emit("const kro_case kro_cases[] = {")
    pairs = []
    for bx in (1, 5, 31, 32, 33, 64, 100, 200, 500):
        for by in (1, 5, 31, 32, 33, 64, 100, 200, 500):
            pairs.append((signed(bx), signed(by)))
    # shared factors, powers of two below, squares, units
    for _ in range(20):
        g = rnd.getrandbits(40) | 1
        pairs.append((g * signed(70), g * signed(90)))
    for v in (1, 2, 3, 31, 32, 33, 64, 65):
        pairs.append((signed(80) | 1, rnd.getrandbits(50) << v))
        pairs.append((signed(80) & ~1, rnd.getrandbits(50) << v))
    for _ in range(10):
        y = rnd.getrandbits(150) | 1
        s = rnd.getrandbits(120)
        pairs.append((s * s, y))
        pairs.append((s * s, -y))
    pairs += [(0, 1), (0, -1), (1, 0), (-1, 0), (2, 0), (0, 0), (-1, -1), (3, 8),
              (-3, 8), (5, -8), (-5, -8), (2, 7), (-2, 7), (2**64 + 1, 2**65),
              (-(2**96), 3**50), (3**50, -(2**96 + 1))]
    for x, y in pairs:
        emit("    {%s, %s, %d}," % (cstr(x), cstr(y), kron(x, y)))
    emit("};")


# ---------------------------------------------------------------------------
# Chinese remainders.

def chineses():
    emit("struct crt_case { const char *a, *m, *b, *n, *c, *M; };  // c null: incompatible")
    emit("const crt_case crt_cases[] = {")
    cases = [(1, 4, 3, 6), (1, 4, 2, 6), (0, 1, 5, 7), (2, 3, 2, 3 * 5)]
    for bits in (8, 31, 32, 33, 64, 100, 300):
        for _ in range(4):
            g = rnd.getrandbits(bits // 2 + 1) + 1 if rnd.random() < 0.5 else 1
            m = g * (rnd.getrandbits(bits) + 2)
            n = g * (rnd.getrandbits(bits) + 2)
            a = rnd.randrange(m)
            if rnd.random() < 0.6:
                # compatible: both are residues of one number
                t = rnd.getrandbits(2 * bits + 10)
                a, b = t % m, t % n
            else:
                b = rnd.randrange(n)
            cases.append((a, m, b, n))
    for a, m, b, n in cases:
        r = crt([m, n], [a, b])
        if r is None:
            emit("    {%s, %s, %s, %s, nullptr, nullptr}," % (cstr(a), cstr(m), cstr(b), cstr(n)))
        else:
            c, M = r
            emit("    {%s, %s, %s, %s, %s, %s}," % (cstr(a), cstr(m), cstr(b), cstr(n),
                                                   cstr(int(c)), cstr(int(M))))
    emit("};")


# ---------------------------------------------------------------------------
# Hilbert symbols by a search for solutions.

def hilbert_brute(a, b, p):
    # Squares of p divide out; then valuations are 0 or 1.
    def reduce(x):
        while x % (p * p) == 0:
            x //= p * p
        return x
    a, b = reduce(a), reduce(b)
    k = 3 if p != 2 else 5
    q = p ** k
    squares = {z * z % q for z in range(q)}
    # A solution with x and y both divisible by p has z divisible by p too:
    # a primitive one has x or y a unit, and then any z will do.
    for x in range(q):
        for y in range(q):
            if x % p == 0 and y % p == 0:
                continue
            t = (a * x * x + b * y * y) % q
            if t in squares:
                return 1
    return -1


def hilberts():
    emit("struct hil_case { long a, b, p, h; };")
    emit("const hil_case hil_cases[] = {")
    vals = [1, -1, 2, -2, 3, -3, 5, -5, 6, -6, 7, -7, 10, -10, 12, -15, 18, 20, 21,
            -28, 45, -50]
    for p in (2, 3, 5, 7):
        for a in vals:
            for b in vals:
                if rnd.random() < (0.25 if p == 2 else 0.5):
                    emit("    {%d, %d, %d, %d}," % (a, b, p, hilbert_brute(a, b, p)))
    emit("};")


# ---------------------------------------------------------------------------
# Square roots, n-th roots, primitive roots.

def sqrts():
    emit("struct sqrt_case { long e; const char *p, *a, *r; };  // r null: no root")
    emit("const sqrt_case sqrt_cases[] = {")
    for e in (1, 2, 3, 5, 8, 16, 20, 22, 23, 24, 25, 30, 31, 32, 33, 40, 50, 64, 70, 100,
              127, 150, 200):
        # the smallest c with c 2^e + 1 a prime above 2^32
        c = max(1, (1 << 33) >> e) | 1
        while not isprime(c * (1 << e) + 1):
            c += 2
        p = c * (1 << e) + 1
        for _ in range(3):
            s = rnd.randrange(1, p)
            a = s * s % p
            r = min(sqrt_mod(a, p, all_roots=True))
            emit("    {%d, %s, %s, %s}," % (e, cstr(p), cstr(a), cstr(r)))
        while True:
            a = rnd.randrange(1, p)
            if jacobi_symbol(a, p) == -1:
                break
        emit("    {%d, %s, %s, nullptr}," % (e, cstr(p), cstr(a)))
    emit("};")


def nthroots():
    emit("struct sqrtn_case { const char *a, *n, *p; int exists; };")
    emit("const sqrtn_case sqrtn_cases[] = {")
    primes = [7, 13, 31, 37, 41, 73, 97, 101, 257, 65537, 1000003, 4294967291,
              2 ** 61 - 1, 2 ** 89 - 1, 3 * 2 ** 30 + 1, 27 * 2 ** 59 + 1]
    # a prime p with p - 1 divisible by high powers of small primes
    q = 2 ** 5 * 3 ** 6 * 5 ** 3 * 7 ** 2
    k = 1
    while not isprime(k * q + 1):
        k += 1
    primes.append(k * q + 1)
    for p in primes:
        ns = [2, 3, 4, 5, 6, 8, 9, 12, 16, 27, 35, 49, 100, -3, p - 1, 2 * (p - 1),
              (p - 1) * 2 ** 40 + 6]
        for n in ns:
            for _ in range(2):
                if rnd.random() < 0.5:
                    # an n-th power
                    a = pow(rnd.randrange(1, p), n, p)
                else:
                    a = rnd.randrange(1, p)
                exists = 1 if is_nthpow_residue(a, n % (p - 1) if n < 0 else n, p) else 0
                if n < 0:
                    # a^(1/n) exists exactly when a^(1/|n|) does
                    exists = 1 if is_nthpow_residue(a, -n, p) else 0
                emit("    {%s, %s, %s, %d}," % (cstr(a), cstr(n), cstr(p), exists))
    emit("};")


def primroots():
    emit("struct primroot_case { unsigned long p, g; };")
    emit("const primroot_case primroot_cases[] = {")
    ps = [2, 3, 5, 7, 11, 13, 17, 23, 41, 71, 191, 409, 65537, 1000003, 2147483647,
          4294967291, 4294967279]
    p = 1000
    for _ in range(30):
        p = nextprime(p + rnd.randrange(10 ** 6))
        ps.append(p)
    for _ in range(10):
        ps.append(nextprime(rnd.randrange(2 ** 31, 2 ** 32 - 100)))
    for p in ps:
        emit("    {%dUL, %dUL}," % (p, primitive_root(p)))
    emit("};")


def main():
    path = sys.argv[1] if len(sys.argv) > 1 else os.path.join(
        os.path.dirname(os.path.abspath(__file__)), "modular_cases.inc")
    emit("// Generated by tests/arith/gen_modular_cases.py: do not edit.")
    powers()
    kroneckers()
    chineses()
    hilberts()
    sqrts()
    nthroots()
    primroots()
    with open(path, "w") as f:
        f.write("\n".join(out) + "\n")


main()
