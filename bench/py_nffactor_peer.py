#!/usr/bin/python3
"""Times sympy's factor_list(f, extension=alpha) on the inputs of
bench_nffactor (the file named first); prints "name milliseconds
factors" a line.  The budget (seconds, second argument) bounds the
repeated runs; a run longer than the cap (third argument, seconds) is
stopped and printed as minus the cap."""
import signal
import sys
import time

from sympy import I, Rational, exp, factor_list, pi, sqrt, symbols, sympify  # noqa: F401

x, y = symbols("x y")
budget = float(sys.argv[2]) if len(sys.argv) > 2 else 1.0
cap = int(sys.argv[3]) if len(sys.argv) > 3 else 30


def too_long(*_):
    raise TimeoutError


signal.signal(signal.SIGALRM, too_long)
for line in open(sys.argv[1]):
    name, T, alpha, f = line.strip().split("|")
    a = sympify(alpha)
    g = sympify(f.replace("^", "**"), locals={"x": x, "y": y}).subs(y, a)
    best, spent, nf = 1e300, 0.0, 0
    try:
        signal.alarm(cap)
        while spent < budget or best == 1e300:
            t0 = time.perf_counter()
            _, fa = factor_list(g, x, extension=a)
            dt = time.perf_counter() - t0
            nf = len(fa)
            best = min(best, dt)
            spent += dt
            if spent > budget:
                break
        signal.alarm(0)
        print(name, "%.3f" % (best * 1e3), nf, flush=True)
    except TimeoutError:
        print(name, -cap * 1000.0, 0, flush=True)
