#!/usr/bin/python3
"""Times sympy's round_two on the inputs of bench_nfbasis (the file named
first); prints "name milliseconds discriminant" a line.  For the inputs
marked partial, the discriminant is factored by trial division over the
primes below 100512 only, as vesk's flag 1 does (the cofactor left counts
as one factor).  The budget (seconds, second argument) bounds the
repeated runs; a run longer than the cap (third argument, seconds) is
stopped and printed as minus the cap; a run that fails prints 0 and
"failed"."""
import signal
import sys
import time

import sympy.polys.numberfields.utilities as nfu
from sympy import Poly, ZZ, factorint, symbols
from sympy.polys.numberfields.basis import round_two

X = symbols("x")
budget = float(sys.argv[2]) if len(sys.argv) > 2 else 1.0
cap = int(sys.argv[3]) if len(sys.argv) > 3 else 30
LIMIT = 100512


def trial_factorint(a):
    fa = factorint(a, limit=LIMIT)
    rest = abs(a)
    out = {}
    for p, e in fa.items():
        if p == -1:
            out[p] = e
        elif p < LIMIT:
            out[p] = e
            rest //= p**e
    if rest > 1:
        out[rest] = 1
    return out


def too_long(*_):
    raise TimeoutError


signal.signal(signal.SIGALRM, too_long)
for line in open(sys.argv[1]):
    name, partial, *c = line.split()
    nfu.factorint = trial_factorint if partial == "1" else factorint
    T = Poly([int(a) for a in c], X, domain=ZZ)
    best, spent, n, d = 1e300, 0.0, 0, 0
    try:
        while n < 1 or (spent < budget and n < 5):
            signal.alarm(cap)
            t0 = time.perf_counter()
            _, d = round_two(T)
            dt = time.perf_counter() - t0
            signal.alarm(0)
            best, spent, n = min(best, dt), spent + dt, n + 1
    except TimeoutError:
        best = -cap
    except Exception:  # sympy's round_two fails on a few inputs
        signal.alarm(0)
        print(name, "0", "failed", flush=True)
        continue
    print(name, "%.2f" % (best * 1e3), d, flush=True)
