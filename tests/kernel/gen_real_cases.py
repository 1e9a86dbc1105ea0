#!/usr/bin/python3
"""Generates tests/kernel/real_cases.inc: sums, products, quotients and square
roots of reals with the mantissa words the kernel must produce.

Two oracles stand behind every case:
- a Python model of the kernel's own algorithms (the signed sum with its
  cut and extra word, the short product with its guard word, the truncated
  schoolbook division and its rounding rule, the correctly rounded square
  root), which pins the last bits;
- mpmath at a much higher precision, which bounds the error of each model
  result: at most one unit in the last place for products and quotients,
  half a unit for square roots, and for sums the bits of the smaller
  operand dropped below the last word.  The script refuses to write a table
  whose model results break the bound.

Run from anywhere: /usr/bin/python3 tests/kernel/gen_real_cases.py [output]
The output is deterministic (fixed seed)."""

import collections
import math
import os
import random
import sys

import mpmath

B = 1 << 32
MASK = B - 1
REAL_MUL_LIMIT = 294  # the product's switch to the full integer product
REAL_DIV_LIMIT = 250  # the quotient's switch to the integer division


# ---------------------------------------------------------------------------
# Reals as (sign, exponent, mantissa words): value = M * 2^(e - 32 n + 1).

def words_to_int(w):
    v = 0
    for x in w:
        v = (v << 32) | x
    return v


def int_to_words(v, n):
    return [(v >> (32 * (n - 1 - i))) & MASK for i in range(n)]


def to_mpf(s, e, w):
    n = len(w)
    return s * mpmath.ldexp(mpmath.mpf(words_to_int(w)), e - 32 * n + 1)


def ulp(e, n):
    return mpmath.ldexp(1, e - 32 * n + 1)


# ---------------------------------------------------------------------------
# The product: X and Y mantissas (lists of words), result of n words.

def mul_core(X, Y, n):
    """Short product of the kernel below the limit, full product above.
    X is the longer operand (it may carry one word more than n)."""
    if len(X) < len(Y):
        X, Y = Y, X
    Y = Y[:n]
    extra = len(X) > n
    X = X[:n + 1] if extra else X[:n]
    if n + 2 <= REAL_MUL_LIMIT:
        # positions 1..n kept, n+1 the guard; the low word of x_i y_j sits at
        # position i + j, so its weight is B^(n + 1 - i - j)
        S = 0
        for i in range(1, len(X) + 1):
            xi = X[i - 1]
            for j in range(1, n + 1):
                p = i + j
                if p <= n + 1:
                    S += xi * Y[j - 1] * B ** (n + 1 - p)
                elif p == n + 2:
                    S += (xi * Y[j - 1]) >> 32
        assert S < B ** (n + 1)
        de = 0
        if S >> (32 * (n + 1) - 1):
            de = 1
        else:
            S <<= 1
            S &= B ** (n + 1) - 1
        kept, guard = S >> 32, S & MASK
        if guard >> 31:
            kept += 1
            if kept == B ** n:
                kept = 1 << (32 * n - 1)
                de += 1
        return int_to_words(kept, n), de
    # full product of the mantissas, the top n words kept and rounded
    nb = len(X) + n
    P = words_to_int(X) * words_to_int(Y)
    de = 0
    if P >> (32 * nb - 1):
        de = 1
    else:
        P <<= 1
    top = P >> (32 * (nb - n))
    nxt = (P >> (32 * (nb - n) - 1)) & 1
    if nxt:
        top += 1
        if top == B ** n:
            top = 1 << (32 * n - 1)
            de += 1
    return int_to_words(top, n), de


def R_mul(x, y):
    (sx, ex, X), (sy, ey, Y) = x, y
    n = min(len(X), len(Y))
    W, de = mul_core(X, Y, n)
    return sx * sy, ex + ey + de, W


# ---------------------------------------------------------------------------
# The quotient.

def R_div_integer(x, y):
    """The quotient of long reals by one integer division: the top n+1+m
    words of x (zeros below) by the top m = min(len Y, n+1) words of y,
    rounded to n words by the bit after them."""
    (sx, ex, X), (sy, ey, Y) = x, y
    n = min(len(X), len(Y))
    m = min(len(Y), n + 1)
    nx = n + 1 + m
    Xw = (X + [0] * nx)[:nx]
    Q = words_to_int(Xw) // words_to_int(Y[:m])
    bq = Q.bit_length()
    top, rnd = Q >> (bq - 32 * n), (Q >> (bq - 32 * n - 1)) & 1
    e = ex - ey - 32 * (n + 1) + bq - 1
    top += rnd
    if top >> (32 * n):
        top >>= 1
        e += 1
    return sx * sy, e, int_to_words(top, n)


def R_div(x, y):
    (sx, ex, X), (sy, ey, Y) = x, y
    e = ex - ey
    lx, ly = len(X) + 2, len(Y) + 2
    if min(len(X), len(Y)) >= REAL_DIV_LIMIT and len(Y) >= REAL_DIV_LIMIT:
        return R_div_integer(x, y)
    if ly == 3:
        x0 = X[0]
        x1 = X[1] if lx > 3 else 0
        y0 = Y[0]
        if x0 >= y0:
            hi, lo = x0 >> 1, ((x0 & 1) << 31) | (x1 >> 1)
        else:
            hi, lo = x0, x1
            e -= 1
        return sx * sy, e, [(hi * B + lo) // y0]
    lr = min(lx, ly)
    ny = ly - 2
    w = [0] * lr
    for k in range(1, lr - 1):
        w[k] = X[k - 1]
    w[lr - 1] = X[lr - 2] if lx > ly else 0
    y0, y1 = Y[0], Y[1]

    def bump(i):  # adds 1 to the quotient words above position i
        j = i
        while True:
            j -= 1
            w[j] = (w[j] + 1) & MASK
            if j == 0 or w[j]:
                break

    for i in range(lr - 1):
        L = min(lr - 1 - i, ny)  # words of y inside the window
        # the previous digit was too small: subtract y aligned with the top
        while w[i] > y0:
            div_paths['top above y0'] += 1
            bw = 0
            for k in range(min(lr - 1 - i, ny - 1), -1, -1):
                t = w[i + k] - Y[k] - bw
                bw = 1 if t < 0 else 0
                w[i + k] = t & MASK
            bump(i)
        # estimate from the top two words, refine with y's second word
        if w[i] == y0:
            div_paths['top equal y0'] += 1
            qp = MASK
            k = y0 + w[i + 1]
            ov = k >= B
            k &= MASK
        else:
            qp, k = divmod(w[i] * B + w[i + 1], y0)
            ov = False
        if not ov:
            r2 = w[i + 2] if i + 2 <= lr - 1 else 0
            while qp * y1 > k * B + r2:
                qp -= 1
                k += y0
                if k >= B:
                    break
        # multiply and subtract; the first word of y below the window
        # contributes its high word as the incoming carry
        c = (qp * Y[lr - 1 - i]) >> 32 if lr - 1 - i < ny else 0
        for kk in range(L - 1, -1, -1):
            t = qp * Y[kk] + c
            d = w[i + 1 + kk] - (t & MASK)
            c = (t >> 32) + (1 if d < 0 else 0)
            w[i + 1 + kk] = d & MASK
        top = w[i] - c
        while top < 0:  # estimate too large: add y back
            div_paths['add back'] += 1
            qp -= 1
            cy = 0
            for kk in range(L - 1, -1, -1):
                t = w[i + 1 + kk] + Y[kk] + cy
                cy = t >> 32
                w[i + 1 + kk] = t & MASK
            top += cy
        while top > 0:  # estimate too small: subtract y once more
            div_paths['subtract again'] += 1
            qp += 1
            if qp == B:
                qp = 0
                bump(i)
            bw = 0
            for kk in range(L - 1, -1, -1):
                t = w[i + 1 + kk] - Y[kk] - bw
                bw = 1 if t < 0 else 0
                w[i + 1 + kk] = t & MASK
            top -= bw
        w[i] = qp
    global div_round_word
    div_round_word = w[lr - 1] - (y0 >> 1)
    if w[lr - 1] > (y0 >> 1):
        bump(lr - 1)
    n = lr - 2
    if w[0] == 0:
        return sx * sy, e - 1, w[1:lr - 1]
    if w[0] == 1:
        v = (B ** n + words_to_int(w[1:lr - 1])) >> 1
        return sx * sy, e, int_to_words(v, n)
    assert w[0] == 2 and all(t == 0 for t in w[1:lr - 1])
    return sx * sy, e + 1, [1 << 31] + [0] * (n - 1)


# ---------------------------------------------------------------------------
# The signed sum.  Zeros are (0, e, []).

def R_add(x, y):
    global add_unit  # one unit of the last word of A taking part
    (sx, ex, X), (sy, ey, Y) = x, y
    if sy == 0:
        if sx == 0:
            return 0, max(ex, ey), []
        if ey > ex:
            return 0, ey, []
        l = min(len(X) + 2, ((ex - ey) >> 5) + 3)
        return sx, ex, X[:l - 2]
    if sx == 0:
        if ey < ex:
            return 0, ex, []
        l = min(len(Y) + 2, ((ey - ex) >> 5) + 3)
        return sy, ey, Y[:l - 2]
    if ex > ey:
        (sA, E, A), (sB, eB, Bm) = x, y
    else:
        (sA, E, A), (sB, eB, Bm) = y, x
    d = E - eB
    lA, lB = len(A) + 2, len(Bm) + 2
    dw, sh = d >> 5, d & 31
    extend = False
    if d == 0:
        lz = min(lA, lB)
    else:
        m = lA - dw
        if m < 3:
            add_unit = mpmath.ldexp(1, E + 1 - 32 * len(A))
            return sA, E, list(A)
        if lB < m:
            lz = lB + 1 + dw
            extend = True
        else:
            lz = lA
    nz = lz - 2
    # B shifted right by d bits onto A's words 0..nz-1, lower bits dropped
    t = 32 * nz - 32 * len(Bm) - d
    bint = words_to_int(Bm) << t if t >= 0 else words_to_int(Bm) >> -t
    add_unit = mpmath.ldexp(1, E + 1 - 32 * nz)
    aint = words_to_int(A[:nz])
    if sA == sB:
        S = aint + bint
        l = lz
        if extend and sh < 4:
            l -= 1
            S >>= 32
        n = l - 2
        if S >> (32 * n):
            S >>= 1
            E += 1
        return sA, E, int_to_words(S, n)
    s = sA
    if d == 0:
        if aint == bint:
            return 0, E - 32 * nz, []
        if bint > aint:
            aint, bint, s = bint, aint, sB
    D = aint - bint
    bl = D.bit_length()
    shift = 32 * nz - bl  # = 32 j + c
    j, c = shift >> 5, shift & 31
    l = lz - j
    D <<= shift
    D >>= 32 * j  # now l - 2 words, top bit set
    e = E - shift
    if extend and sh - c < 5 and l > 3:
        l -= 1
        last = D & MASK
        D >>= 32
        if last >> 31:
            D += 1
            if D == B ** (l - 2):
                D = 1 << (32 * (l - 2) - 1)
                e += 1
    return s, e, int_to_words(D, l - 2)

add_unit = None
div_round_word = None
div_paths = collections.Counter()  # how often each correction ran  # the last remainder word minus half of y's top word


# ---------------------------------------------------------------------------
# The square root: correctly rounded.

def R_sqrt(x):
    _, e, X = x
    n = len(X)
    N = words_to_int(X) << (32 * n)
    if e % 2 == 0:
        N >>= 1
    s = math.isqrt(N)
    r = N - s * s
    f = e >> 1
    if r > s:
        s += 1
        if s == B ** n:
            s = 1 << (32 * n - 1)
            f += 1
    return 1, f, int_to_words(s, n)


# ---------------------------------------------------------------------------
# Operands.

SPECIAL = [0, 1, 1 << 31, MASK, MASK - 1, 0x80000001, 0x7FFFFFFF]


def mantissa(rng, n, style):
    if style == 'random':
        w = [rng.getrandbits(32) for _ in range(n)]
    elif style == 'ones':
        w = [MASK] * n
    elif style == 'pow2':
        w = [0] * n
    elif style == 'special':
        w = [rng.choice(SPECIAL) for _ in range(n)]
    elif style == 'sparse':
        w = [rng.getrandbits(32) if rng.random() < 0.1 else 0 for _ in range(n)]
    elif style == 'tail':  # all ones but a random tail
        w = [MASK] * n
        w[-1] = rng.getrandbits(32)
    w[0] |= 1 << 31
    return w


def operand(rng, n, style, e=None, s=None):
    if e is None:
        e = rng.randint(-200, 200)
    if s is None:
        s = rng.choice((1, -1))
    return (s, e, mantissa(rng, n, style))


def check_bound(label, exact, res, bound):
    s, e, W = res
    err = abs(to_mpf(s, e, W) - exact)
    u = ulp(e, len(W))
    if err > bound * u:
        raise SystemExit('%s: model result off by %s ulp' % (label, mpmath.nstr(err / u, 5)))


def main():
    out = sys.argv[1] if len(sys.argv) > 1 else os.path.join(
        os.path.dirname(os.path.abspath(__file__)), 'real_cases.inc')
    rng = random.Random(20240517)
    mul_cases, div_cases, sqrt_cases = [], [], []
    styles = ['random', 'random', 'random', 'ones', 'pow2', 'special', 'sparse', 'tail']
    sizes = [3, 4, 20, 300, 5, 293, 294, 295]
    for n_words in sizes:
        n = n_words - 2
        count = 3 if n_words >= 200 else 24
        for c in range(count):
            st1, st2 = styles[c % len(styles)], styles[(c * 3 + 1) % len(styles)]
            x = operand(rng, n, st1)
            # lengths that differ: one operand longer by one, two or more words
            ext = [0, 0, 1, 2, 5][c % 5]
            y = operand(rng, n + ext, st2)
            if c % 2:
                x, y = y, x
            mul_cases.append((x, y))
            div_cases.append((x, y))
            sqrt_cases.append(operand(rng, n + ext, st1, s=1))
    # quotients around the switch to the integer division (their own
    # generator, so that the cases above stay as they were)
    rng_dc = random.Random(20261227)
    for n_words in (251, 252, 253, 400):
        n = n_words - 2
        for c in range(6):
            x = operand(rng_dc, n + [0, 1, 3][c % 3], styles[c % len(styles)])
            y = operand(rng_dc, n + [0, 2, 0][c % 3], styles[(c * 3 + 1) % len(styles)])
            if c % 2:
                x, y = y, x
            div_cases.append((x, y))
    # quotients whose digits meet the corrections: y with top word at the
    # limit, x equal to y, x a multiple of y in its leading words
    for n_words in (3, 4, 5, 20):
        n = n_words - 2
        for c in range(8):
            y = operand(rng, n, 'ones' if c % 2 else 'special')
            x = (1, 0, list(y[2]))
            if c >= 4:
                x = (1, 3, [MASK] * n)
            div_cases.append((x, y))
    # sums: exponent differences around the word boundaries, lengths that
    # make B wholly below A, shorter than A (the extra word) or longer
    add_cases = []
    for c in range(400):
        d = rng.choice([0, 0, 1, 1, 2, 3, 4, 5, 6, 31, 32, 33, 35, 36, 63, 64, 65, 68, 100, 129, 200])
        la, lb = rng.choice([3, 4, 5, 6, 8, 12]), rng.choice([3, 4, 5, 6, 8, 12])
        st = styles[c % len(styles)]
        a = operand(rng, la - 2, st)
        if c % 4 == 0:  # B close to A (cancellation when the signs differ)
            bw = list(a[2][:lb - 2]) + [rng.getrandbits(32) for _ in range(lb - la)]
            if d == 1:
                bw = [MASK] * (lb - 2)
            b = (rng.choice((1, -1)), a[1] - d, bw)
        else:
            b = operand(rng, lb - 2, styles[(c * 5 + 2) % len(styles)], e=a[1] - d)
        add_cases.append((a, b) if c % 2 else (b, a))
    # quotients whose last remainder word meets half of y's top word: the
    # dividend is built so that x B^n = Q y + R with R's top word there
    for n in (2, 3, 5, 18):
        for target in (0, 1):
            found = 0
            while found < 3:
                Y = mantissa(rng, n, 'random')
                Y[-1] |= 1
                Yi = words_to_int(Y)
                # the truncated window leaves the model's word a little
                # above the exact remainder's (by about n units)
                off = target - rng.randint(0, 2 * n + 2)
                R = (((Y[0] >> 1) + off) << (32 * (n - 1))) + rng.getrandbits(32 * (n - 1))
                Q = (-R * pow(Yi, -1, B ** n)) % (B ** n)
                Xi = (Q * Yi + R) >> (32 * n)
                if not (B ** n >> 1) <= Xi < B ** n:
                    continue
                x = (1, 0, int_to_words(Xi, n))
                y = (rng.choice((1, -1)), 0, Y)
                R_div(x, y)
                if div_round_word == target:
                    div_cases.append((x, y))
                    found += 1
    # quotients whose digits need each correction: the estimate equal to
    # the word limit, an add-back, one more subtraction
    words = [0, 1, 2, MASK, MASK - 1, 1 << 31, (1 << 31) - 1, (1 << 31) + 1]
    need = {'top equal y0': 4, 'add back': 4, 'subtract again': 6}
    while any(need.values()):
        nx, ny = rng.randint(2, 7), rng.randint(2, 7)
        lead = rng.randint(0, 2)
        X = [MASK] * lead + [rng.choice(words) if rng.random() < 0.8 else rng.getrandbits(32) for _ in range(nx)]
        Y = [MASK] * lead + [rng.choice(words) if rng.random() < 0.8 else rng.getrandbits(32) for _ in range(ny)]
        X[0] |= 1 << 31
        Y[0] |= 1 << 31
        x, y = (1, rng.randint(-5, 5), X), (rng.choice((1, -1)), 0, Y)
        div_paths.clear()
        R_div(x, y)
        hit = [k for k in div_paths if need.get(k)]
        if hit:
            div_cases.append((x, y))
            for k in hit:
                need[k] -= 1
    mp = mpmath.mp
    lines = []
    lines.append('// Generated by tests/kernel/gen_real_cases.py: do not edit.\n')
    lines.append('// Each case: operands as {sign, exponent, length, words...}, then the\n')
    lines.append('// expected result the same way.\n')

    def enc(v):
        s, e, W = v
        return ', '.join(['%du' % s, '%du' % e, '%du' % (len(W) + 2)] + ['0x%08xu' % t for t in W])

    def emit(name, cases):
        lines.append('static const unsigned long %s[] = {\n' % name)
        for args, res in cases:
            lines.append('  ' + ', '.join(enc(a) for a in args) + ',\n')
            lines.append('    ' + enc(res) + ',\n')
        lines.append('  0u};\n')

    outm = []
    for x, y in mul_cases:
        r = R_mul(x, y)
        mp.prec = 64 * (len(x[2]) + len(y[2])) + 64
        check_bound('mul', to_mpf(*x) * to_mpf(*y), r, 1)
        outm.append(((x, y), r))
    outd = []
    for x, y in div_cases:
        r = R_div(x, y)
        mp.prec = 64 * (len(x[2]) + len(y[2])) + 128
        check_bound('div', to_mpf(*x) / to_mpf(*y), r, 1)
        outd.append(((x, y), r))
    outs = []
    for x in sqrt_cases:
        r = R_sqrt(x)
        mp.prec = 64 * len(x[2]) + 128
        check_bound('sqrt', mpmath.sqrt(to_mpf(*x)), r, 0.5)
        outs.append(((x,), r))
    outa = []
    for x, y in add_cases:
        r = R_add(x, y)
        mp.prec = 64 * (len(x[2]) + len(y[2])) + 512
        exact = to_mpf(*x) + to_mpf(*y)
        if r[0]:
            err = abs(to_mpf(*r) - exact)
            assert err <= add_unit + ulp(r[1], len(r[2])), ('add', x, y, r)
        else:
            assert abs(exact) <= 2 * add_unit, ('add zero', x, y, r)
        outa.append(((x, y), r))
    if os.environ.get('GEN_STATS'):
        print(dict(div_paths))
    emit('add_cases', outa)
    emit('mul_cases', outm)
    emit('div_cases', outd)
    emit('sqrt_cases', outs)
    with open(out, 'w') as f:
        f.writelines(lines)


if __name__ == '__main__':
    main()
