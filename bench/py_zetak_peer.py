"""The seconds per call of mpmath for zeta_K(s) at 38 digits, K abelian:
zeta(s) for Q, zeta(s) L(s, chi_D) for the quadratic field of discriminant
D, zeta(s) L(s, chi) L(s, chi^2) for the cyclic cubic field of conductor 9
("c9").  Prints the seconds.

    py_zetak_peer.py FIELD S
"""
import sys
import time

import mpmath

mpmath.mp.dps = 38


def kronecker(D, n):
    from sympy import jacobi_symbol
    r = 1
    while n % 2 == 0:
        n //= 2
        if D % 2 == 0:
            return 0
        r *= 1 if D % 8 in (1, 7) else -1
    return r * (jacobi_symbol(D % n, n) if n > 1 else 1)


def characters(name):
    if name == "Q":
        return []
    if name == "c9":
        out = []
        for power in (1, 2):
            w = mpmath.exp(2j * mpmath.pi * power / 3)
            chi = [0] * 9
            g = 1
            for k in range(6):
                chi[g] = w ** k
                g = g * 2 % 9
            out.append(chi)
        return out
    D = int(name)
    return [[kronecker(D, n) if n else 0 for n in range(abs(D))]]


# The points of bench_zetak, as it writes them.
POINTS = {"2": mpmath.mpf(2), "1/2 + 14*I": mpmath.mpc(0.5, 14), "-2.5": mpmath.mpf(-2.5)}


def main():
    chars = characters(sys.argv[1])
    s = POINTS[sys.argv[2]]

    def value():
        v = mpmath.zeta(s)
        for chi in chars:
            v *= mpmath.dirichlet(s, chi)
        return v

    reps, t = 1, 0.0
    while True:
        t0 = time.perf_counter()
        for _ in range(reps):
            value()
        t = time.perf_counter() - t0
        if t > 0.2:
            break
        reps *= 2
    print(t / reps)


if __name__ == "__main__":
    main()
