#!/usr/bin/python3
"""Generates the Galois tables of degrees 8 to 11 from the transitive groups.

    scripts/galdata.py run      runs GAP on scripts/galdata.g (needs gap-core
                                and gap-transgrp) into scripts/galdata_out/
    scripts/galdata.py write    writes data/galdata/ (COS, RES, NAM files) and
                                galois/galdata_facts.cpp from that output

The output of GAP is facts about the groups: the tables written here are
checked before they are written (every invariant separates its cosets)."""
import cmath
import itertools
import os
import random
import subprocess
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(HERE)
sys.path.insert(0, HERE)
from galdata_trees import BUILTIN, SIGMA, edges  # noqa: E402

OUT = os.path.join(HERE, "galdata_out")
DIGITS = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz"


# The built-in invariants in GAP's syntax (x the indeterminates; s_k, t_k,
# P1..P4 and prodpairs, prodt as in builtin() below).
GAP_BUILTIN = {
    (8, 47, 46): "Dis(x{[1..4]})*Dis(x{[5..8]})*(Sum(x{[1..4]})-Sum(x{[5..8]}))",
    (8, 44, 40): "pp*Dis(s)",
    (9, 31, 29): "Dis(x{[1..3]})*Dis(x{[4..6]})*Dis(x{[7..9]})",
    (9, 34, 31): "Sum(x{[1..3]})*Sum(x{[4..6]})*Sum(x{[7..9]})",
    (9, 33, 30): "Sum(x{[1..3]})*Sum(x{[4..6]})*Sum(x{[7..9]})",
}
_G10 = [
    ([(45, 43), (44, 42)], "Sum(x{[1..5]})*Sum(x{[6..10]})"),
    ([(45, 39), (44, 37)], "Product(s)"),
    ([(43, 41), (33, 27)], "Dis(x{[1..5]})*Dis(x{[6..10]})"),
    ([(43, 33), (42, 28), (41, 27), (40, 21)], "Qf(x{[1..5]})^2+Qf(x{[6..10]})^2"),
    ([(41, 40)], "Dis(x{[1..5]})+Dis(x{[6..10]})"),
    ([(41, 22), (40, 11), (17, 5), (10, 4), (9, 3), (6, 1)], "Product(t)"),
    ([(39, 38), (29, 25)], "pp*Dis(s)"),
    ([(39, 36), (37, 34), (29, 23), (24, 15)], "Dis(s)"),
    ([(39, 29), (38, 25), (37, 24), (36, 23), (34, 15)], "Qf(s)^2"),
    ([(39, 22), (38, 12), (36, 11), (29, 5), (25, 4), (23, 3), (16, 2), (14, 1)],
     "(x[1]+x[3]+x[5]+x[7]+x[9])*(x[2]+x[4]+x[6]+x[8]+x[10])"),
    ([(28, 18)], "P1*(P3-P4)+P2*(P3+P4)"),
    ([(27, 20)], "(P1*P3-P2*P4)*(Sum(x{[1..5]})-Sum(x{[6..10]}))"),
    ([(27, 19)], "P1*P3-P2*P4"),
    ([(27, 17), (21, 9)], "P1*P3+P2*P4"),
    ([(21, 10)], "P1*P4-P2*P3"),
    ([(23, 16)], "pp*Uf(s)"),
    ([(22, 12)], "pt*Dis(t)"),
    ([(22, 11), (5, 3)], "Dis(t)"),
    ([(22, 5), (12, 4), (11, 3)], "Qf(t)^2"),
]
for _pairs, _f in _G10:
    for _p in _pairs:
        GAP_BUILTIN[(10,) + _p] = _f


def gap_function(n, expr):
    """The built-in invariant as a GAP function of the list x of n values."""
    body = "s := List([1..%d], k -> x[2*k-1]+x[2*k]); pp := Product(List([1..%d], k -> x[2*k-1]-x[2*k]));" % (n // 2, n // 2)
    if n == 10:
        body += (" t := List([1..5], k -> x[k]+x[k+5]); pt := Product(List([1..5], k -> x[k]-x[k+5]));"
                 " P1 := Uf(x{[1..5]}); P2 := Vf(x{[1..5]}); P3 := Uf(x{[6..10]}); P4 := Vf(x{[6..10]});")
    return "function(x) local s, pp, t, pt, P1, P2, P3, P4; %s return %s; end" % (body, expr)


def run_gap():
    os.makedirs(OUT, exist_ok=True)
    procs = []
    for n in (8, 9, 10, 11):
        g = os.path.join(OUT, "in%d.g" % n)
        with open(g, "w") as f:
            f.write('Read("%s");\n' % os.path.join(HERE, "galdata.g"))
            for (a, b) in edges(n):
                s = SIGMA.get((n, a, b), list(range(1, n + 1)))
                if (n, a, b) in GAP_BUILTIN:
                    f.write("DoBuiltinEdge(%d, %d, %d, %s, PermList(%s));\n" % (n, a, b, gap_function(n, GAP_BUILTIN[(n, a, b)]), s))
                else:
                    f.write("DoEdge(%d, %d, %d, PermList(%s));\n" % (n, a, b, s))
            f.write("DoGroups(%d);\nQUIT;\n" % n)
        out = open(os.path.join(OUT, "out%d.txt" % n), "w")
        procs.append(subprocess.Popen(["gap", "-q", "-o", "4g", g], stdout=out))
    for p in procs:
        if p.wait():
            sys.exit("gap failed")


def parse(n):
    edges_, groups = {}, []
    cur = None
    for line in open(os.path.join(OUT, "out%d.txt" % n)):
        w = line.split()
        if not w:
            continue
        tag = w[0]
        if tag in ("ERROR", "UNFUSED", "NOBUILTIN"):
            sys.exit("GAP: " + line)
        if tag == "EDGE":
            cur = {"classes": int(w[4]), "sigma": None, "hgens": [], "starts": [], "cos": []}
            edges_[(int(w[2]), int(w[3]))] = cur
        elif tag == "SIGMA":
            cur["sigma"] = tuple(int(v) for v in w[1:])
        elif tag == "HGEN":
            cur["hgens"].append(tuple(int(v) for v in w[1:]))
        elif tag == "START":
            cur["starts"].append(tuple(int(v) for v in w[1:]))
        elif tag == "C":
            cur["cos"].append(tuple(int(v) for v in w[1:]))
        elif tag == "GROUP":
            cur = {"k": int(w[2]), "order": int(w[3]), "sign": int(w[4]),
                   "name": line.split(None, 5)[5].strip(), "types": []}
            groups.append(cur)
        elif tag == "TYPE":
            cur["types"].append(tuple(int(v) for v in w[1:]))
    for e in edges_.values():
        if len(e["starts"]) != e["classes"]:
            sys.exit("starting permutations missing")
    return edges_, groups


# --- invariants ---------------------------------------------------------

def mono_image(M, p):
    return tuple(sorted(p[m - 1] for m in M))


def orbit(M, gens):
    seen = {M}
    todo = [M]
    while todo:
        a = todo.pop()
        for g in gens:
            b = mono_image(a, g)
            if b not in seen:
                seen.add(b)
                todo.append(b)
    return seen


def separates(O, cos):
    seen = set()
    for b in cos:
        img = frozenset(mono_image(M, b) for M in O)
        if img in seen:
            return False
        seen.add(img)
    return True


def find_res(n, e):
    """A sum of monomials over an orbit of the target group whose images
    under the cosets are all different: the smallest degree, then the
    fewest monomials among a few tries."""
    rnd = random.Random(1000 * n + len(e["cos"]))
    gens = e["hgens"]
    for k in range(1, n):
        cands = list(itertools.combinations(range(1, n + 1), k))
        rnd.shuffle(cands)
        best = None
        for M in cands[:60]:
            O = orbit(M, gens)
            if best and len(O) >= len(best):
                continue
            if separates(O, e["cos"]):
                best = O
        if best:
            return sorted(best)
    # monomials with repeated positions, by increasing total degree
    for d in range(2, 4 * n):
        best = None
        for _ in range(300):
            M = tuple(sorted(rnd.choice(range(1, n + 1)) for _ in range(d)))
            if len(set(M)) == len(M):
                continue
            O = orbit(M, gens)
            if best and len(O) >= len(best):
                continue
            if separates(O, e["cos"]):
                best = O
        if best:
            return sorted(best)
    sys.exit("no invariant found")


def D(y):
    r = 1
    for i in range(len(y)):
        for j in range(i + 1, len(y)):
            r *= y[i] - y[j]
    return r


def Q(y):
    y1, y2, y3, y4, y5 = y
    return y1 * (y2 + y5 - y3 - y4) + y2 * (y3 - y4 - y5) + y3 * (y4 - y5) + y4 * y5


def U(y):
    y1, y2, y3, y4, y5 = y
    return y1 * (y1 - y2 - y5) * (y2 - y5) + y3 * (y3 - y2 - y4) * (y4 - y2) + y4 * y5 * (y4 - y5)


def V(y):
    y1, y2, y3, y4, y5 = y
    return y1 * (y1 - y3 - y4) * (y3 - y4) + y5 * (y5 - y2 - y3) * (y2 - y3) + y2 * y4 * (y2 - y4)


def builtin(n, N1, N2, x):
    """The built-in invariants, x[0..n-1]."""
    s = [x[2 * k] + x[2 * k + 1] for k in range(n // 2)]
    prodpairs = 1
    for k in range(n // 2):
        prodpairs *= x[2 * k] - x[2 * k + 1]
    if n == 8:
        if (N1, N2) == (47, 46):
            return D(x[:4]) * D(x[4:]) * (sum(x[:4]) - sum(x[4:]))
        return prodpairs * D(s)
    if n == 9:
        if (N1, N2) == (31, 29):
            return D(x[0:3]) * D(x[3:6]) * D(x[6:9])
        return sum(x[0:3]) * sum(x[3:6]) * sum(x[6:9])
    t = [x[k] + x[k + 5] for k in range(5)]
    P1, P2, P3, P4 = U(x[:5]), V(x[:5]), U(x[5:]), V(x[5:])
    prodt = 1
    for k in range(5):
        prodt *= x[k] - x[k + 5]
    p = (N1, N2)
    table = [
        ([(45, 43), (44, 42)], lambda: sum(x[:5]) * sum(x[5:])),
        ([(45, 39), (44, 37)], lambda: s[0] * s[1] * s[2] * s[3] * s[4]),
        ([(43, 41), (33, 27)], lambda: D(x[:5]) * D(x[5:])),
        ([(43, 33), (42, 28), (41, 27), (40, 21)], lambda: Q(x[:5]) ** 2 + Q(x[5:]) ** 2),
        ([(41, 40)], lambda: D(x[:5]) + D(x[5:])),
        ([(41, 22), (40, 11), (17, 5), (10, 4), (9, 3), (6, 1)], lambda: t[0] * t[1] * t[2] * t[3] * t[4]),
        ([(39, 38), (29, 25)], lambda: prodpairs * D(s)),
        ([(39, 36), (37, 34), (29, 23), (24, 15)], lambda: D(s)),
        ([(39, 29), (38, 25), (37, 24), (36, 23), (34, 15)], lambda: Q(s) ** 2),
        ([(39, 22), (38, 12), (36, 11), (29, 5), (25, 4), (23, 3), (16, 2), (14, 1)],
         lambda: (x[0] + x[2] + x[4] + x[6] + x[8]) * (x[1] + x[3] + x[5] + x[7] + x[9])),
        ([(28, 18)], lambda: P1 * (P3 - P4) + P2 * (P3 + P4)),
        ([(27, 20)], lambda: (P1 * P3 - P2 * P4) * (sum(x[:5]) - sum(x[5:]))),
        ([(27, 19)], lambda: P1 * P3 - P2 * P4),
        ([(27, 17), (21, 9)], lambda: P1 * P3 + P2 * P4),
        ([(21, 10)], lambda: P1 * P4 - P2 * P3),
        ([(23, 16)], lambda: prodpairs * U(s)),
        ([(22, 12)], lambda: prodt * D(t)),
        ([(22, 11), (5, 3)], lambda: D(t)),
        ([(22, 5), (12, 4), (11, 3)], lambda: Q(t) ** 2),
    ]
    for pairs, f in table:
        if p in pairs:
            return f()
    raise KeyError(p)


def check_builtin(n, N1, N2, e):
    rnd = random.Random(7)
    x = [complex(rnd.uniform(-1, 1), rnd.uniform(-1, 1)) for _ in range(n)]
    at = lambda p: builtin(n, N1, N2, [x[p[i] - 1] for i in range(n)])
    v0 = at(tuple(range(1, n + 1)))
    scale = max(1e-300, abs(v0))
    for h in e["hgens"]:
        if abs(at(h) - v0) > 1e-8 * scale:
            return "not invariant under the target group"
    vals = sorted((at(b) for b in e["cos"]), key=lambda z: (z.real, z.imag))
    for a, b in zip(vals, vals[1:]):
        if abs(a - b) < 1e-8 * scale:
            return "does not separate the cosets"
    return None


# --- writing --------------------------------------------------------------

def write_cos(path, n, perms):
    body = "".join(DIGITS[i] for p in perms for i in p)
    with open(path, "w") as f:
        f.write(DIGITS[n] + " " + "%06d" % len(perms) + body)


def write_res(path, O):
    k = len(O[0])
    body = "".join(DIGITS[i] for M in O for i in M)
    with open(path, "w") as f:
        f.write("%05d%03d" % (len(O), k) + body)


def partitions(n):
    out = []

    def rec(rest, top, cur):
        if rest == 0:
            out.append(tuple(cur))
            return
        for p in range(1, min(rest, top) + 1):
            rec(rest - p, p, cur + [p])

    rec(n, n, [])
    # increasing order at every position
    return out


def wq_string(s):
    return '"' + s.replace("\\", "\\\\").replace('"', '\\"') + '"'


def write_all():
    ddir = os.path.join(ROOT, "data", "galdata")
    os.makedirs(ddir, exist_ok=True)
    facts, types = [], {}
    for n in (8, 9, 10, 11):
        E, groups = parse(n)
        for (N1, N2) in edges(n):
            e = E[(N1, N2)]
            write_cos(os.path.join(ddir, "COS%d_%d_%d" % (n, N1, N2)), n, e["cos"])
            res = os.path.join(ddir, "RES%d_%d_%d" % (n, N1, N2))
            use_builtin = False
            if (N1, N2) in BUILTIN.get(n, []):
                err = check_builtin(n, N1, N2, e)
                if err:
                    print("built-in invariant of %d (%d, %d) %s: a table instead" % (n, N1, N2, err))
                else:
                    use_builtin = True
            if use_builtin:
                if os.path.exists(res):
                    os.remove(res)
            else:
                write_res(res, find_res(n, e))
            sigma = e["sigma"]
            ident = tuple(range(1, n + 1))
            facts.append((n, N1, N2, e["starts"][1:], None if sigma == ident else sigma, use_builtin))
            print("pair", n, N1, N2, "cosets", len(e["cos"]), "starts", len(e["starts"]), flush=True)
        with open(os.path.join(ddir, "NAM%d" % n), "w") as f:
            f.write("[" + ", ".join(wq_string(g["name"]) for g in groups) + "]\n")
        if n <= 10:
            parts = partitions(n)
            pos = {tuple(sorted(p, reverse=True)): i + 1 for i, p in enumerate(parts)}
            types[n] = []
            for g in (groups[:-1] if n == 10 else groups[:-2]):
                lst = sorted(pos[t] for t in g["types"])
                types[n].append(((-1 if g["sign"] == 1 else 1) * len(lst), lst))
    write_facts(facts, types)


def cperm(p):
    return "{" + ", ".join(str(v) for v in p) + "}"


def write_facts(facts, types):
    out = ["// Generated by scripts/galdata.py from the transitive groups: do not edit.",
           "// The starting permutations and reorderings of the resolvent tests, and",
           "// the cycle types of the transitive groups of degrees 8 to 10.",
           '#include "galois/galois_local.h"', "", "namespace vesk {", ""]
    for i, (n, a, b, starts, sigma, bi) in enumerate(facts):
        if starts:
            out.append("static const unsigned char starts_%d[][11] = {%s};" % (i, ", ".join(cperm(s) for s in starts)))
        if sigma:
            out.append("static const unsigned char sigma_%d[11] = %s;" % (i, cperm(sigma)))
    out.append("")
    out.append("static const galois_pair_facts pair_facts[] = {")
    for i, (n, a, b, starts, sigma, bi) in enumerate(facts):
        out.append("    {%d, %d, %d, %d, %s, %s, %s}," % (n, a, b, len(starts), "starts_%d" % i if starts else "nullptr",
                                                        "sigma_%d" % i if sigma else "nullptr", "true" if bi else "false"))
    out.append("};")
    out.append("")
    out.append("const galois_pair_facts* galois_pair_lookup(long n, long N1, long N2) {")
    out.append("  for (const auto& f : pair_facts)")
    out.append("    if (f.n == n && f.N1 == N1 && f.N2 == N2) return &f;")
    out.append("  return nullptr;")
    out.append("}")
    out.append("")
    for n in sorted(types):
        for k, (cnt, lst) in enumerate(types[n], 1):
            out.append("static const short ct%d_%d[] = {%d, %s};" % (n, k, cnt, ", ".join(map(str, lst))))
        out.append("static const short* const ct%d[] = {%s};" % (n, ", ".join("ct%d_%d" % (n, k) for k in range(1, len(types[n]) + 1))))
        out.append("")
    out.append("const short* galois_cycle_types(long n, long k) {")
    for n in sorted(types):
        out.append("  if (n == %d) return k >= 1 && k <= %d ? ct%d[k - 1] : nullptr;" % (n, len(types[n]), n))
    out.append("  return nullptr;")
    out.append("}")
    out.append("")
    out.append("}  // namespace vesk")
    with open(os.path.join(ROOT, "galois", "galdata_facts.cpp"), "w") as f:
        f.write("\n".join(out) + "\n")


if __name__ == "__main__":
    what = sys.argv[1] if len(sys.argv) > 1 else "write"
    if what == "run":
        run_gap()
    else:
        write_all()
