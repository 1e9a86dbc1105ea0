#!/usr/bin/python3
"""Times sympy's factor_list over Z on the inputs of bench_factorz (the file
named first); prints "name milliseconds factors" a line.  The budget
(seconds, second argument) bounds the repeated runs; a single run longer
than the cap (third argument, seconds) is stopped and printed as minus
the cap."""
import signal
import sys
import time

from sympy import Poly, factor_list, symbols

X = symbols("x")
budget = float(sys.argv[2]) if len(sys.argv) > 2 else 1.0
cap = int(sys.argv[3]) if len(sys.argv) > 3 else 30


def too_long(*_):
    raise TimeoutError


signal.signal(signal.SIGALRM, too_long)
for line in open(sys.argv[1]):
    name, *c = line.split()
    P = Poly([int(a) for a in c], X).as_expr()
    best, spent, n, k = 1e300, 0.0, 0, 0
    try:
        while n < 1 or (spent < budget and n < 5):
            signal.alarm(cap)
            t0 = time.perf_counter()
            fl = factor_list(P)
            dt = time.perf_counter() - t0
            signal.alarm(0)
            best, spent, n = min(best, dt), spent + dt, n + 1
        k = sum(e for _, e in fl[1])
    except TimeoutError:
        best = -cap
    print(name, "%.2f" % (best * 1e3), k, flush=True)
