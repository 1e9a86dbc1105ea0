#!/usr/bin/python3
"""Expected character pictures of the text plot, from the rules of the
picture (64 columns, 22 rows of three levels) and values from mpmath.

Prints the picture of sin on [0, 6.3]; the test keeps it as a literal.
Every level is checked to lie well away from a rounding boundary, so that
the picture does not depend on the last bits of the arithmetic."""
from fractions import Fraction
import mpmath

mpmath.mp.prec = 200


def round_bits(v, bits=32):
    """v rounded to a mantissa of the given bits (half up on the magnitude)."""
    if v == 0:
        return mpmath.mpf(0)
    m, e = mpmath.frexp(abs(v))          # abs(v) = m 2^e, 1/2 <= m < 1
    q = mpmath.floor(m * 2**bits + mpmath.mpf(1) / 2)
    return mpmath.sign(v) * q * mpmath.mpf(2) ** (e - bits)


def near_half(v):
    f = v - mpmath.floor(v)
    return abs(f - mpmath.mpf(1) / 2) < mpmath.mpf(10) ** -6


def level(v):
    assert not near_half(v), v
    return int(mpmath.nint(v))


def picture(f, a, b):
    fa = mpmath.mpf(a.numerator) / a.denominator
    fb = mpmath.mpf(b.numerator) / b.denominator
    ys = [round_bits(f(fa + i * (fb - fa) / 63)) for i in range(64)]
    ymin = min([mpmath.mpf(0)] + ys)
    ymax = max([mpmath.mpf(0)] + ys)
    d = 65 / (ymax - ymin)
    rows = [[' '] * 64 for _ in range(23)]
    for r in range(23):
        rows[r][0] = rows[r][63] = '|'
        for c in range(1, 63):
            rows[r][c] = '.' if r == 1 else "'" if r == 22 else ' '

    def put(c, r, ch):
        if 0 <= r <= 22:
            rows[r][c] = ch

    jz = 3 - level(ymin * d)
    zrow, zch = int(jz / 3), ",-`"[jz % 3]
    r0 = 0
    for i, y in enumerate(ys):
        j = level((y - ymin) * d) + 3
        r, ch = j // 3, "_x\""[j % 3]
        if i and abs(r - r0) > 2:
            mid = min(max((r0 + r) // 2, 0), 22)
            lo_col, hi_col = (i - 1, i) if r0 < r else (i, i - 1)
            lo, hi = min(r0, r), max(r0, r)
            start = max(lo + 1, 0)
            if start < 23:
                for q in range(start, mid + 1):
                    put(lo_col, q, ':')
            for q in range(mid + 1, min(hi - 1, 22) + 1):
                put(hi_col, q, ':')
        put(i, zrow, zch)
        put(i, r, ch)
        r0 = r

    def label(v):
        v = float(round_bits(v))
        for p in range(9, -1, -1):
            s = "%9.*g" % (p, v)
            if len(s) < 10:
                return s
        return s

    out = ["", label(ymax) + " " + "".join(rows[22])]
    out += [" " * 10 + "".join(rows[r]) for r in range(21, 1, -1)]
    out.append(label(ymin) + " " + "".join(rows[1]))
    out.append("%10s%-9.7g%*.7g" % (" ", float(a), 55, float(b)))
    return "\n".join(out) + "\n"


if __name__ == "__main__":
    print(picture(mpmath.sin, Fraction(0), Fraction(63, 10)), end="")
