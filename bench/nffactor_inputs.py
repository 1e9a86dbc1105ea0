#!/usr/bin/python3
"""Writes bench/nffactor_inputs.txt: one input a line, "name|T|alpha|f",
T the field polynomial in y, alpha the root sympy extends by, f the
polynomial in x and y to factor over Q[y]/(T): seeded random products of
factors of degrees 1 to 8 (total degree 5 to 40), cyclotomic polynomials
and sums of square roots, over quadratic, cubic and sextic fields."""
import os
import random

from sympy import Rational, expand, sqrt, symbols

x, y, t = symbols("x y t")
FIELDS = [
    ("q", "y^2+1", "I", 2),
    ("q5", "y^2-5", "sqrt(5)", 2),
    ("c", "y^3-2", "2**Rational(1,3)", 3),
    ("s", "y^6+y^5+y^4+y^3+y^2+y+1", "exp(2*pi*I/7)", 6),
]


def rand_factor(rnd, deg_T, deg):
    return x**deg + sum(sum(rnd.randint(-5, 5) * y**j for j in range(deg_T)) * x**i for i in range(deg))


def main():
    rnd = random.Random(20261227)
    lines = []
    for name, T, alpha, dT in FIELDS:
        for total in (5, 10, 20, 40):
            if dT == 6 and total > 20:
                continue
            f, d = 1, 0
            while d < total:
                k = min(total - d, rnd.randint(1, 8))
                f *= rand_factor(rnd, dT, k)
                d += k
            lines.append("%s_rand%d|%s|%s|%s" % (name, total, T, alpha, str(expand(f)).replace("**", "^")))
    lines.append("q_cyclo24|y^2+1|I|x^24-1")
    lines.append("q5_cyclo30|y^2-5|sqrt(5)|x^30-1")
    lines.append("s_cyclo21|y^6+y^5+y^4+y^3+y^2+y+1|exp(2*pi*I/7)|x^21-1")
    # sqrt2 + sqrt3 + sqrt5 + i over Q(i): two factors of degree 8.
    s = x
    for c in (2, 3, 5, -1):
        from sympy import resultant
        s = expand(resultant(s.subs(x, x - t), t**2 - c, t))
    lines.append("q_sqrtsum16|y^2+1|I|%s" % str(s).replace("**", "^"))
    path = os.path.join(os.path.dirname(os.path.abspath(__file__)), "nffactor_inputs.txt")
    with open(path, "w") as out:
        out.write("\n".join(lines) + "\n")


if __name__ == "__main__":
    main()
