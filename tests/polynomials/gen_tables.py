#!/usr/bin/python3
# Writes tables.inc: expected values computed with Python's fractions and
# sympy for the polynomial tests.  Run: /usr/bin/python3 gen_tables.py
import random
from fractions import Fraction
import sympy
from sympy import Poly, symbols, QQ, ZZ

x, y = symbols('x y')
rng = random.Random(20261221)
out = []


def q(c):
    c = Fraction(c)
    return str(c.numerator) if c.denominator == 1 else f"{c.numerator}/{c.denominator}"


def cstr(s):
    return '"' + s + '"'


def lst(cs):
    return '[' + ','.join(q(c) for c in cs) + ']'


def rand_frac(zero_prob=0.0):
    if rng.random() < zero_prob:
        return Fraction(0)
    n = rng.randint(-40, 40)
    d = rng.choice([1, 1, 1, 2, 3, 4, 5, 6, 7, 9, 12])
    return Fraction(n, d)


def rand_pol(n, low_zeros, zero_prob=0.2):
    cs = [Fraction(0)] * low_zeros + [rand_frac(zero_prob) for _ in range(n - low_zeros)]
    if cs[-1] == 0:
        cs[-1] = Fraction(1)
    if low_zeros < n and cs[low_zeros] == 0:
        cs[low_zeros] = Fraction(3, 2)
    return cs


def conv(a, b):
    r = [Fraction(0)] * (len(a) + len(b) - 1)
    for i, u in enumerate(a):
        for j, v in enumerate(b):
            r[i + j] += u * v
    return r


# --- products and squares around the Karatsuba cut-offs ---------------------
out.append('// {a, b, a*b}: coefficient lists from the constant term')
out.append('static const char* const kProducts[][3] = {')
for (na, za, nb, zb) in [(9, 0, 100, 3), (10, 0, 100, 0), (10, 2, 100, 5), (11, 1, 12, 0),
                         (20, 4, 20, 4), (9, 3, 10, 0), (33, 0, 17, 2), (64, 10, 64, 0),
                         (1, 0, 15, 0), (10, 9, 10, 1)]:
    a, b = rand_pol(na, za), rand_pol(nb, zb)
    out.append('  {%s, %s, %s},' % (cstr(lst(a)), cstr(lst(b)), cstr(lst(conv(a, b)))))
out.append('};')
out.append('// {a, a^2}')
out.append('static const char* const kSquares[][2] = {')
for (n, z) in [(5, 0), (6, 0), (6, 2), (7, 1), (12, 0), (13, 3), (40, 5), (100, 0)]:
    a = rand_pol(n, z)
    out.append('  {%s, %s},' % (cstr(lst(a)), cstr(lst(conv(a, a)))))
out.append('};')


# --- bivariate serialisation: a polynomial in x whose coefficients are
# polynomials in y (a constant coefficient printed as a scalar) -------------
def biv(p):
    P = Poly(p, x, y, domain=QQ)
    dx = P.degree(x)
    parts = []
    for i in range(dx + 1):
        ci = Poly(P.as_expr().coeff(x, i), y, domain=QQ)
        if ci.degree() <= 0:
            parts.append(q(Fraction(str(ci.LC() if not ci.is_zero else 0))))
        else:
            cs = list(reversed(ci.all_coeffs()))
            parts.append('[' + ','.join(q(Fraction(str(c))) for c in cs) + ']')
    return '[' + ','.join(parts) + ']'


def uni(p):
    P = Poly(p, x, domain=QQ)
    cs = list(reversed(P.all_coeffs()))
    return '[' + ','.join(q(Fraction(str(c))) for c in cs) + ']'


def monic_lex(p):
    P = Poly(p, x, y, domain=QQ)
    return (P.as_expr() / P.LC()).expand()


def rpoly_x(deg, lo=-9, hi=9):
    return sum(rng.randint(lo, hi) * x**i for i in range(deg)) + rng.choice([1, 2, -3]) * x**deg


def rpoly_xy(dx, dy):
    e = 0
    for i in range(dx + 1):
        for j in range(dy + 1):
            if rng.random() < 0.6:
                e += Fraction(rng.randint(-5, 5), rng.choice([1, 1, 2, 3])) * x**i * y**j
    return sympy.nsimplify(e + x**dx * y**rng.randint(0, dy))


out.append('// {a, b, gcd made monic in x then y}: univariate, rational coefficients')
out.append('static const char* const kGcdQx[][3] = {')
for _ in range(8):
    g = sympy.nsimplify(rpoly_x(rng.randint(0, 3)) / rng.choice([1, 2, 3]))
    a = sympy.expand(g * rpoly_x(rng.randint(1, 4)) / rng.choice([1, 5]))
    b = sympy.expand(g * rpoly_x(rng.randint(1, 4)))
    out.append('  {%s, %s, %s},' % (cstr(uni(a)), cstr(uni(b)), cstr(uni(monic_lex(sympy.gcd(a, b))))))
out.append('};')
out.append('// {a, b, gcd made monic in x then y}: bivariate, x the main variable')
out.append('static const char* const kGcdQxy[][3] = {')
for _ in range(8):
    g = rpoly_xy(rng.randint(0, 2), rng.randint(0, 2))
    a = sympy.expand(g * rpoly_xy(rng.randint(1, 2), rng.randint(0, 2)))
    b = sympy.expand(g * rpoly_xy(rng.randint(1, 2), rng.randint(0, 2)))
    out.append('  {%s, %s, %s},' % (cstr(biv(a)), cstr(biv(b)), cstr(biv(monic_lex(sympy.gcd(a, b))))))
out.append('};')

# --- resultants ---------------------------------------------------------------
out.append('// {a, b, resultant in x}: integer polynomials, degree gaps included')
out.append('static const char* const kResultants[][3] = {')
for (da, db, gaps) in [(3, 2, False), (5, 3, True), (6, 2, True), (4, 4, False), (7, 3, True),
                       (2, 1, False), (5, 5, True), (8, 4, True), (3, 3, True), (6, 5, False)]:
    def rp(d):
        cs = [rng.randint(-7, 7) for _ in range(d)]
        if gaps:
            for i in range(d):
                if rng.random() < 0.5:
                    cs[i] = 0
        return sum(c * x**i for i, c in enumerate(cs)) + rng.choice([1, -2, 3]) * x**d
    a, b = rp(da), rp(db)
    out.append('  {%s, %s, %s},' % (cstr(uni(a)), cstr(uni(b)), cstr(str(sympy.resultant(a, b, x)))))
out.append('};')
out.append('// {a, b, resultant in x as a polynomial in y}: bivariate')
out.append('static const char* const kResultantsXY[][3] = {')
for _ in range(5):
    def rp2(d):
        return sum(rng.randint(-3, 3) * x**i * y**rng.randint(0, 2) for i in range(d)) + x**d * rng.choice([1, y, y + 1])
    a, b = rp2(rng.randint(2, 4)), rp2(rng.randint(1, 3))
    r = Poly(sympy.resultant(a, b, x), y, domain=QQ)
    rs = '[' + ','.join(q(Fraction(str(c))) for c in reversed(r.all_coeffs())) + ']' if r.degree() > 0 else q(Fraction(str(r.LC() if not r.is_zero else 0)))
    out.append('  {%s, %s, %s},' % (cstr(biv(a)), cstr(biv(b)), cstr(rs)))
out.append('};')
out.append('// {polynomial, discriminant}: degrees 1 to 7')
out.append('static const char* const kDiscs[][2] = {')
for d in range(1, 8):
    for _ in range(2):
        a = rpoly_x(d)
        out.append('  {%s, %s},' % (cstr(uni(a)), cstr(str(sympy.discriminant(a, x)))))
out.append('};')

# --- Sturm counts ----------------------------------------------------------------
out.append('// {polynomial, a, b, roots in ]a, b]} ("-" for an infinite bound)')
out.append('static const char* const kSturm[][4] = {')
cases = 0
while cases < 14:
    d = rng.randint(2, 7)
    roots = [Fraction(rng.randint(-12, 12), rng.choice([1, 1, 2, 3])) for _ in range(rng.randint(0, d))]
    p = 1
    for r in roots:
        p *= (x - sympy.Rational(r.numerator, r.denominator))
    p = sympy.expand(p * sum(rng.randint(-4, 4) * x**(2 * i) for i in range(d - len(roots) + 1) if True) + 0)
    if sympy.degree(p, x) < 1:
        continue
    p = sympy.expand(p * sympy.denom(sympy.together(p)))
    if sympy.degree(sympy.gcd(p, sympy.diff(p, x)), x) > 0:
        continue
    P = Poly(p, x)
    choice = rng.random()
    if choice < 0.25:
        A = B = None
    elif choice < 0.5:
        A, B = Fraction(rng.randint(-10, 3)), None
    else:
        A = Fraction(rng.randint(-12, 4), rng.choice([1, 2]))
        B = A + Fraction(rng.randint(1, 14), rng.choice([1, 1, 3]))
    if rng.random() < 0.4 and roots:
        A = rng.choice(roots)  # a root at a is not counted
    if B is not None and A is not None and B <= A:
        B = A + 1
    lo = sympy.Rational(A.numerator, A.denominator) if A is not None else None
    hi = sympy.Rational(B.numerator, B.denominator) if B is not None else None
    n = P.count_roots(lo, hi)
    if lo is not None and P.eval(lo) == 0:
        n -= 1
    out.append('  {%s, %s, %s, "%d"},' % (cstr(uni(p)), cstr(q(A) if A is not None else '-'),
                                          cstr(q(B) if B is not None else '-'), n))
    cases += 1
out.append('};')


# --- Newton polygons against a lower convex hull ---------------------------------
def val(c, p):
    if c == 0:
        return None
    v = 0
    c = abs(c)
    while c % p == 0:
        c //= p
        v += 1
    return v


def newton(cs, p):
    vs = [val(c, p) for c in cs]
    n = len(cs) - 1
    res = []
    a = 0
    while a < n and vs[a] is None:
        res.append('2147483647')
        a += 1
    pts = [(i, vs[i]) for i in range(a, n + 1) if vs[i] is not None]
    hull = []
    for pt in pts:
        while len(hull) >= 2:
            (x1, y1), (x2, y2) = hull[-2], hull[-1]
            if (y2 - y1) * (pt[0] - x1) >= (pt[1] - y1) * (x2 - x1):
                hull.pop()
            else:
                break
        hull.append(pt)
    for (x1, y1), (x2, y2) in zip(hull, hull[1:]):
        s = Fraction(y1 - y2, x2 - x1)
        res.extend([q(s)] * (x2 - x1))
    return '[' + ','.join(res) + ']'


out.append('// {coefficients, prime, slopes}')
out.append('static const char* const kNewton[][3] = {')
for _ in range(12):
    p = rng.choice([2, 3, 5])
    d = rng.randint(1, 9)
    cs = [0 if rng.random() < 0.25 else rng.choice([1, -1]) * p**rng.randint(0, 6) * rng.choice([1, 2, 3, 7, 11]) for _ in range(d)]
    cs.append(rng.choice([1, p, p * p, 7]))
    out.append('  {%s, "%d", %s},' % (cstr('[' + ','.join(map(str, cs)) + ']'), p, cstr(newton(cs, p))))
out.append('};')

open(__file__.replace('gen_tables.py', 'tables.inc'), 'w').write(
    '// Generated by gen_tables.py (Python fractions and sympy); do not edit.\n' + '\n'.join(out) + '\n')
