#!/usr/bin/python3
"""Writes tests/wq/polgalois_groups.wq: polynomials of degrees 1 to 11 with
the number of their Galois group in the list of transitive groups taken
from independent sources: sympy's galois_group for degrees up to 6, GAP's
GaloisType (Debian's gap-core) for degrees 7 to 11.  Run once by hand:

    tests/oracle/galois_fixture.py build/wq

It refuses to write the file when the library disagrees with the source."""
import os
import subprocess
import sys

from sympy import Poly, symbols
from sympy.polys.numberfields.galoisgroups import galois_group

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
from wqdriver import WQ  # noqa: E402

SMALL = ["x", "x^2+1", "x^3-2", "x^3-3*x+1", "x^4+1", "x^4-2", "x^4+8*x+12", "x^4+x+1",
         "x^4+x^3+x^2+x+1", "x^4-10*x^2+1", "x^5-2", "x^5-x-1", "x^5-5*x+12", "x^5+20*x+16",
         "x^5+x^4-4*x^3-3*x^2+3*x+1", "x^5-5*x+3", "x^6+3", "x^6-2", "x^6-x-1",
         "x^6+x^5+x^4+x^3+x^2+x+1", "x^6-3*x^2-1", "x^6+2*x^3-2", "x^6-6*x^4+9*x^2-3",
         "x^6+24*x-20", "x^6-2*x^5+5*x^4-4*x^3+5*x^2-2*x+1", "x^6-3*x^2+1", "x^6+x^3+1",
         "x^6-4*x^2-1", "x^6+108", "x^6-x^3-1", "x^6+3*x^3+3"]
LARGE = ["x^7-7*x+3", "x^7-2", "x^7-x-1", 
         "x^7+x^6-12*x^5-7*x^4+28*x^3+14*x^2-9*x+1", "x^7-14*x^5+56*x^3-56*x+22"]
BIG_FILE = os.path.join(HERE, "galois_fixture_big.txt")  # polynomial, GAP's number


def sympy_index(p):
    x = symbols("x")
    f = Poly(eval(p.replace("^", "**")), x)
    if f.degree() == 1:
        return 1
    if f.degree() == 2:
        return 1
    if f.degree() == 3:
        from sympy.ntheory.primetest import is_square
        return 1 if is_square(int(f.discriminant())) else 2
    G, _ = galois_group(f, by_name=True)
    if f.degree() == 6:
        # sympy lists the odd S4 before the even one; in the list of
        # transitive groups the even one (T7) comes first
        return {"S4p": 7, "S4m": 8}.get(G.name, list(type(G)).index(G) + 1)
    return list(type(G)).index(G) + 1


def gap_index(polys):
    text = 'x := Indeterminate(Rationals, "x");;\n'
    for p in polys:
        text += 'Print(GaloisType(%s), "\\n");\n' % p
    text += "QUIT;\n"
    out = subprocess.run(["gap", "-q"], input=text, capture_output=True, text=True, check=True).stdout
    return [int(v) for v in out.split()]


def main():
    wq = WQ(sys.argv[1])
    big = [line.split() for line in open(BIG_FILE) if line.strip()]
    x = symbols("x")
    small = [p for p in SMALL if Poly(eval(p.replace("^", "**")), x).is_irreducible]
    cases = [(p, sympy_index(p)) for p in small]
    cases += list(zip(LARGE, gap_index(LARGE)))
    cases += [(p, int(k)) for p, k in big]
    lines = ["# Galois groups of polynomials of degrees 1 to 11 with the number of the",
             "# group from independent sources (written by tests/oracle/galois_fixture.py).",
             "? default(new_galois_format, 1)"]
    lines.append(wq("default(new_galois_format, 1)") or "")
    bad = 0
    for p, k in cases:
        got = wq("polgalois(%s)" % p)
        gk = int(got.strip("[]").split(",")[2])
        if gk != k:
            print("MISMATCH", p, got, "expected index", k)
            bad += 1
        lines += ["? polgalois(%s)" % p, got]
    if bad:
        sys.exit("%d mismatches" % bad)
    with open(os.path.join(HERE, "..", "wq", "polgalois_groups.wq"), "w") as f:
        f.write("\n".join(lines) + "\n")


if __name__ == "__main__":
    main()
