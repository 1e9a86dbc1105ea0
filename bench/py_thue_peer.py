"""The integer solutions of F(x, y) = a with |x|, |y| <= box, F(x, y) =
y^n f(x/y) for the integer polynomial f, by a search over y: the roots of
F(X, y) in X are r_j y (r_j the roots of f), and |F(x, y)| >= prod |x -
r_j y| (leading coefficient at least 1 in size), so every solution x lies
within |a|^(1/n) of the real part of some r_j y.  Prints the number of
solutions and the processor seconds of the search (the roots of f are
computed once, before the clock starts).

    py_thue_peer.py "c_n,...,c_0" a box
"""
import math
import sys
import time

import mpmath


def solutions(coeffs, a, box):
    n = len(coeffs) - 1
    roots = [complex(r).real for r in mpmath.polyroots(coeffs, maxsteps=200, extraprec=100)]
    t0 = time.process_time()
    width = int(math.ceil(abs(a) ** (1.0 / n))) + 1
    found = set()
    for y in range(-box, box + 1):
        centres = [0] if y == 0 else [int(round(r * y)) for r in roots]
        seen = set()
        for c in centres:
            for x in range(c - width * (4 if y == 0 else 1), c + width * (4 if y == 0 else 1) + 1):
                if x in seen or abs(x) > box:
                    continue
                seen.add(x)
                v = 0
                for k, ck in enumerate(coeffs):
                    v += ck * x ** (n - k) * y ** k
                if v == a:
                    found.add((x, y))
    return found, time.process_time() - t0


if __name__ == "__main__":
    coeffs = [int(c) for c in sys.argv[1].split(",")]
    sols, t = solutions(coeffs, int(sys.argv[2]), int(sys.argv[3]))
    print(len(sols), t)
