#!/usr/bin/python3
"""Recomputes, with Python's integers, every line written by the kernel's
differential test: "op operands... : results...", integers in hexadecimal
(or decimal machine words).  Prints the mismatches and a closing count."""

import math
import sys

M32 = (1 << 32) - 1


def num(t):
    return int(t, 16) if "0x" in t else int(t)


def sign(v):
    return (v > 0) - (v < 0)


def tdiv(x, y):
    q = abs(x) // abs(y)
    if (x < 0) != (y < 0):
        q = -q
    return q, x - q * y


def fdiv(x, y):
    # Euclidean: 0 <= r < |y|.
    r = x % abs(y)
    return (x - r) // y, r


def ext_euclid(x, y):
    """Cofactors of the plain Euclidean algorithm on the magnitudes, the
    larger first: the last nonzero remainder and its cofactors."""
    swap = abs(x) < abs(y)
    a, b = (y, x) if swap else (x, y)
    r0, r1, s0, s1, t0, t1 = abs(a), abs(b), 1, 0, 0, 1
    while r1:
        q = r0 // r1
        r0, r1 = r1, r0 - q * r1
        s0, s1 = s1, s0 - q * s1
        t0, t1 = t1, t0 - q * t1
    u, v = s0 * sign(a), t0 * sign(b)
    if a == 0:
        u = 0
    if swap:
        u, v = v, u
    return r0, u, v


def invmod_ref(a, b):
    if b == 0:
        return 0, abs(a)
    g = math.gcd(a, b)
    if g != 1:
        return 0, g
    return 1, pow(a, -1, abs(b))


def ratlift_ref(x, m, amax, bmax):
    if x == 0:
        return 1, 0, 1
    if amax == 0:
        return (0,)
    r0, r1, v0, v1, j = m, x, 0, 1, 1
    while r1 > amax:
        q = r0 // r1
        r0, r1 = r1, r0 - q * r1
        v0, v1 = v1, v0 + q * v1
        j += 1
    if v1 > bmax:
        return (0,)
    return 1, (r1 if j % 2 else -r1), v1


def ratlift_exists(x, m, amax, bmax):
    for b in range(1, bmax + 1):
        a = (b * x) % m
        if a <= amax or m - a <= amax:
            return True
    return False


def wxgcd_ref(a, b):
    if b == 0:
        return abs(a), (-1 if a < 0 else 1), 0
    if a == 0 or abs(a) == abs(b):
        return abs(b), 0, sign(b)
    if abs(a) == 1:
        return 1, a, 0
    return ext_euclid(a, b)


def to_s32(v):
    v &= M32
    return v - (1 << 32) if v >> 31 else v


def check(op, a, r):
    if op == "add":
        return [a[0] + a[1]]
    if op == "sub":
        return [a[0] - a[1]]
    if op == "addsword":
        return [a[0] + a[1]]
    if op == "subsword":
        return [a[0] - a[1]]
    if op == "swordsub":
        return [a[0] - a[1]]
    if op == "cmp":
        x, y, s = a[0], a[1], r[4]
        return [sign(x - y), sign(abs(x) - abs(y)), int(x == y), sign(s - x), s]
    if op == "mul":
        return [a[0] * a[1]]
    if op == "sqr":
        return [a[0] * a[0]]
    if op in ("mulword", "mulsword"):
        return [a[0] * a[1]]
    if op == "shift":
        x, n = a
        m = abs(x) << n if n >= 0 else abs(x) >> -n
        return [m * sign(x)]
    if op == "mod2n":
        return [a[0] % (1 << a[1])]
    if op == "divrem":
        return list(tdiv(a[0], a[1]))
    if op == "floor":
        return list(fdiv(a[0], a[1]))
    if op == "mod":
        return [a[0] % abs(a[1])]
    if op == "quot":
        return [tdiv(a[0], a[1])[0]]
    if op == "rem":
        return [tdiv(a[0], a[1])[1]]
    if op in ("divexact", "divexactword"):
        q, rem = tdiv(a[0], a[1])
        assert rem == 0
        return [q]
    if op == "divuword":
        q, rem = divmod(abs(a[0]), a[1])
        return [q, rem]
    if op == "divsword":
        return list(tdiv(a[0], a[1]))
    if op == "modword":
        return [a[0] % a[1]]
    if op == "redc":
        t, N, inv = a
        n = (N.bit_length() + 31) // 32
        assert (inv * N) % (1 << 32) == M32
        res = r[0]
        ok = 0 <= res < (1 << (32 * n)) and (res * (1 << (32 * n)) - t) % N == 0
        return [res if ok else "not congruent to t 2^(-32n) below 2^(32n)"]
    if op == "gcd":
        return [math.gcd(a[0], a[1])]
    if op == "bezout":
        x, y = a
        d, u, v = ext_euclid(x, y)
        assert u * x + v * y == d == math.gcd(x, y)
        return [d, u, v]
    if op == "invmod":
        return list(invmod_ref(a[0], a[1]))
    if op == "winvmod":
        x, n = a
        if math.gcd(x, n) != 1:
            return [0, r[1]]
        return [1, pow(x, -1, n)]
    if op == "wxgcd":
        return list(wxgcd_ref(a[0], a[1]))
    if op == "wgcd":
        x, y = a
        g = math.gcd(x, y)
        lcm = 0 if x == 0 or y == 0 else to_s32(x * (y // g))
        return [g, lcm]
    if op == "sqrt":
        s = math.isqrt(a[0])
        return [s, a[0] - s * s]
    if op == "wsqrt":
        return [math.isqrt(a[0])]
    if op == "ratlift":
        x, m, amax, bmax = a
        want = list(ratlift_ref(x, m, amax, bmax))
        if m < 1000 and amax > 0:
            exists = ratlift_exists(x, m, amax, bmax)
            if exists != bool(want[0]):
                return ["reference and brute force disagree"]
        if r[0]:
            aa, bb = r[1], r[2]
            if not (abs(aa) <= amax and 0 < bb <= bmax and (aa - bb * x) % m == 0):
                return ["pair out of bounds or not congruent"]
        return want
    raise ValueError("unknown operation " + op)


def main():
    passed = failed = 0
    shown = 0
    with open(sys.argv[1]) as f:
        for line in f:
            left, _, right = line.partition(" :")
            words = left.split()
            op, args = words[0], [num(t) for t in words[1:]]
            got = [num(t) for t in right.split()]
            try:
                want = check(op, args, got)
            except Exception as e:  # a failed internal assertion
                want = ["error: %r" % e]
            if want == got:
                passed += 1
            else:
                failed += 1
                if shown < 15:
                    shown += 1
                    text = line if len(line) < 600 else line[:600] + "..."
                    print("mismatch: %s  want %s" % (text.rstrip(), [hex(w) if isinstance(w, int) else w for w in want][:3]))
    print("kernel oracle: %d passed, %d failed" % (passed, failed))
    sys.exit(1 if failed or not passed else 0)


if __name__ == "__main__":
    main()
