"""The class number of a negative discriminant D by counting the reduced
primitive forms (a, b, c): |b| <= a <= c, b >= 0 when |b| = a or a = c.
For each b the a are the divisors of (b^2 - D) / 4 between |b| and its
square root.  Prints h and the seconds taken.

    py_bnfinit_peer.py D
"""
import math
import sys
import time

from sympy import divisors


def class_number(D):
    h = 0
    b = D % 2
    while 3 * b * b <= -D:
        m = (b * b - D) // 4
        for a in divisors(m):
            if a < max(b, 1) or a * a > m:
                continue
            c = m // a
            if math.gcd(math.gcd(a, b), c) != 1:
                continue
            h += 1 if b == 0 or a == b or a == c else 2
        b += 2
    return h


if __name__ == "__main__":
    D = int(sys.argv[1])
    t0 = time.process_time()
    h = class_number(D)
    print(h, time.process_time() - t0)
