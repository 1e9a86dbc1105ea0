// The resolvent test of the descent: does the Galois group, inside T_N1,
// lie in a conjugate of T_N2?  The roots record with its precision
// management, the evaluation of invariants at permuted roots, the test
// itself and the decision trees of degrees 8 to 11.
#include <chrono>

#include "galois/galois_local.h"
#include "generic/perm.h"
#include "kernel/int.h"
#include "kernel/real.h"
#include "polfactor/polfactor.h"
#include "polynomials/modp.h"

namespace vesk {

// ---------------------------------------------------------------------------
// The roots record.

static void kill(GEN& x) {
  if (x) bloc_kill(x);
  x = nullptr;
}

roots_record::~roots_record() {
  for (long j = 0; j < 12; j++) {
    kill(sets[j]);
    kill(work[j]);
    kill(tsch[j]);
  }
  kill(pol);
}

void rr_setprec(roots_record& r) {
  for (long j = 1; j <= r.nsets; j++) {
    const ulong av = avma;
    GEN w = gsetprec_words(r.sets[j], r.prec);
    kill(r.work[j]);
    r.work[j] = gtoheap(w);
    avma = av;
  }
}

void rr_init(roots_record& r, GEN f, long prec, long stored) {
  const ulong av = avma;
  r.pol = gtoheap(f);
  r.prec = prec;
  r.stored = stored;
  r.sets[1] = gtoheap(roots_tidy(f, stored));
  r.nsets = 1;
  avma = av;
  rr_setprec(r);
}

// T_j(x) = x^(r+1) + c_1 x^r + ... + c_(r+1) by Horner's rule.
static GEN tsch_eval(GEN c, GEN x) {
  GEN v = x;
  const long d = lg(c) - 1;
  for (long i = 1; i < d; i++) v = gtimes(gplus(v, comp(c, i)), x);
  return gplus(v, comp(c, d));
}

static GEN tsch_set(GEN c, GEN roots) {
  GEN s = alloc_typed((ulong)lg(roots), t_COL);
  for (long i = 1; i < lg(roots); i++) s[i] = (long)tsch_eval(c, comp(roots, i));
  return s;
}

void preci(roots_record& r) {
  const long d = r.prec - r.stored;
  if (debug_level) err_printf("$$$$$ New prec = %ld\n", r.prec);
  if (d > 0) {
    const ulong av = avma;
    r.stored += d > 6 ? d : 6;
    GEN nr = roots_tidy(r.pol, r.stored), old = r.sets[1];
    const long n = lg(nr) - 1;
    bool taken[12] = {};
    GEN s = alloc_typed((ulong)n + 1, t_COL);
    // every old root takes the nearest new root not yet taken, so that the
    // order of the roots survives the change of precision
    for (long i = 1; i <= n; i++) {
      long best = 0, be = 0;
      for (long j = 1; j <= n; j++) {
        if (taken[j]) continue;
        const long e = gexpo(gminus(comp(old, i), comp(nr, j)));
        if (!best || e < be) best = j, be = e;
      }
      taken[best] = true;
      s[i] = (long)comp(nr, best);
    }
    kill(r.sets[1]);
    r.sets[1] = gtoheap(s);
    for (long j = 2; j <= r.nsets; j++) {
      kill(r.sets[j]);
      r.sets[j] = gtoheap(tsch_set(r.tsch[j], r.sets[1]));
    }
    avma = av;
  }
  if (r.stored < r.prec) vesk_error(e_MISC, "too large precision in preci()");
  rr_setprec(r);
}

// Another root set, from a random Tschirnhaus transform of degree r + 1.
static void new_root_set(roots_record& r) {
  const long k = r.nsets;
  if (k + 1 >= gal.n) vesk_error(e_BUG, "tschirn");
  if (debug_level) err_printf("\n$$$$$ Tschirnhaus transformation of degree %ld: $$$$$\n", k);
  const ulong av = avma;
  GEN c;
  for (long tries = 0;; tries++) {
    if (tries == 1000) vesk_error(e_BUG, "tschirn");
    c = alloc_typed((ulong)k + 2, t_VEC);
    // 1 to 8 whatever the width of the generator's words
    for (long i = 1; i <= k + 1; i++) c[i] = (long)int_from_word((long)random_bits(3) + 1);
    if (k == 0) break;
    GEN P = pol_alloc(k + 3, 0);
    for (long i = 0; i <= k; i++) P[i + 2] = c[i + 1];
    if (ZX_sqfree_test(normalizepol(P))) break;
  }
  r.tsch[k + 1] = gtoheap(c);
  r.sets[k + 1] = gtoheap(tsch_set(c, r.sets[1]));
  r.nsets = k + 1;
  avma = av;
  rr_setprec(r);
}

// Every root set reordered: new root i is old root q(i).
static void reorder_sets(roots_record& r, const unsigned char* q) {
  for (long j = 1; j <= r.nsets; j++) {
    const ulong av = avma;
    GEN s = r.sets[j], t = alloc_typed((ulong)lg(s), t_COL);
    for (long i = 1; i < lg(s); i++) t[i] = (long)comp(s, q[i]);
    GEN c = gtoheap(t);
    kill(r.sets[j]);
    r.sets[j] = c;
    avma = av;
  }
  rr_setprec(r);
}

// ---------------------------------------------------------------------------
// Invariants.

static bool is_cx(GEN x) { return typ(x) == t_COMPLEX; }

// Complex factors by increasing real part after the real ones.
static long root_product_cmp(GEN a, GEN b) {
  const bool ca = is_cx(a), cb = is_cx(b);
  if (ca != cb) return ca ? 1 : -1;
  if (!ca) return 0;
  return gcompare(comp(a, 1), comp(b, 1));
}

static bool conj_pair(GEN a, GEN b) {
  if (!is_cx(a) || !is_cx(b)) return false;
  if (gsigne(comp(a, 2)) == gsigne(comp(b, 2))) return false;
  const ulong av = avma;
  bool r = gtestzero(gminus(comp(a, 1), comp(b, 1))) && gtestzero(gplus(comp(a, 2), comp(b, 2)));
  avma = av;
  return r;
}

// The monomial prod x[pos[1..k]], computed so that the real factors and
// the pairs of conjugates are multiplied first, exactly where they can be.
static GEN monomial_value(const GEN* x, const unsigned char* mono) {
  const long k = mono[0];
  GEN f[256];
  long flips = 0;
  for (long i = 0; i < k; i++) {
    GEN y = x[mono[i + 1]];
    if (is_cx(y) && gsigne(comp(y, 1)) < 0) {
      y = negation_i(y);
      flips++;
    }
    f[i] = y;
  }
  if (k > 2) {
    // insertion sort: k is small
    for (long i = 1; i < k; i++) {
      GEN t = f[i];
      long j = i - 1;
      while (j >= 0 && root_product_cmp(f[j], t) > 0) {
        f[j + 1] = f[j];
        j--;
      }
      f[j + 1] = t;
    }
  } else if (k == 2 && !is_cx(f[1])) {
    GEN t = f[0];
    f[0] = f[1];
    f[1] = t;
  }
  GEN p = nullptr;
  for (long i = 0; i < k; i++) {
    GEN t = f[i];
    if (i + 1 < k && conj_pair(f[i], f[i + 1])) {
      t = gplus(sqr(comp(f[i], 1)), sqr(comp(f[i], 2)));
      i++;
    }
    p = p ? gtimes(p, t) : t;
  }
  return (flips & 1) ? negation_i(p) : p;
}

static long real_excess(GEN v) {
  if (typ(v) != t_REAL) return -(1L << 29);
  const long e = expo(v);
  if (!sgn(v)) return -(1L << 29);
  return (e > 128 ? e : 128) + e - 32 * (lg(v) - 2);
}

static long value_excess(GEN v) {
  if (typ(v) != t_COMPLEX) return real_excess(v);
  const long a = real_excess(comp(v, 1)), b = real_excess(comp(v, 2));
  return a > b ? a : b;
}

namespace {
// The invariant of one test: a monomial table or a built-in form.
struct invariant {
  long N1, N2;
  bool builtin;
  galois_monomials R;
};
}  // namespace

static const long max_working_prec = 4000;

// The value at the roots of set j in the order s(b(i)) when it is a
// rational integer, else null; raises the working precision as needed.
static GEN gpoly(roots_record& r, const unsigned char* s, const unsigned char* b, long j, const invariant& I) {
  const long n = gal.n;
  for (;;) {
    const ulong av = avma;
    GEN x[12];
    for (long i = 1; i <= n; i++) x[i] = rr_root(r, j, s[b[i]]);
    GEN v;
    if (!I.builtin) {
      v = gen_0;
      const long stride = I.R.k + 1;
      const ulong av1 = avma;
      for (long m = 0; m < I.R.m; m++) {
        v = gplus(v, monomial_value(x, I.R.pos + m * stride));
        if ((m & 31) == 31) v = gerepile_copy(av1, v);
      }
    } else {
      v = builtin_invariant(n, I.N1, I.N2, x);
      if (!v) vesk_error(e_MISC, "indefinite invariant polynomial in gpoly()");
    }
    const long ex = value_excess(v);
    if (ex >= 1) {
      avma = av;
      r.prec += (ex >> 5) + 1;
      if (r.prec > max_working_prec) vesk_error(e_MISC, "too large precision in preci()");
      preci(r);
      continue;
    }
    if (typ(v) == t_COMPLEX) {
      GEN im = comp(v, 2);
      if (typ(im) == t_REAL && sgn(im) && (lg(im) > 6 || expo(im) >= -90)) return avma = av, nullptr;
      if (typ(im) != t_REAL && !gtestzero(im)) return avma = av, nullptr;
      v = comp(v, 1);
    }
    long e;
    GEN z = grndtoi(v, &e);
    GEN d = gminus(v, z);
    bool ok = gtestexact0(d) || (typ(d) == t_REAL && lg(d) <= 6 && expo(d) < -90) ||
              (typ(d) == t_REAL && !sgn(d));
    if (!ok) return avma = av, nullptr;
    return gerepile_copy(av, z);
  }
}

// ---------------------------------------------------------------------------
// The test.

namespace {
struct coset_value {
  long coset;  // index into B
  GEN z;       // the integral value
};
}  // namespace

static const long max_integral_values = 2520;

// Groups the integral values of the cosets; cls receives, for every value
// of multiplicity at least two, the cosets that gave it (as a run ended by
// -1).  Returns the coset of the first value of multiplicity one, or -1.
static long group_values(const coset_value* v, long nv, long* cls, long* ncls) {
  long* first = (long*)vesk_malloc(sizeof(long) * (size_t)(nv + 1));
  long* mult = (long*)vesk_malloc(sizeof(long) * (size_t)(nv + 1));
  scope_exit fr([&] {
    vesk_free(first);
    vesk_free(mult);
  });
  long nd = 0;
  long* which = (long*)vesk_malloc(sizeof(long) * (size_t)(nv + 1));
  scope_exit fw([&] { vesk_free(which); });
  for (long i = 0; i < nv; i++) {
    long d = 0;
    while (d < nd && !gtestequal(v[first[d]].z, v[i].z)) d++;
    if (d == nd) first[nd] = i, mult[nd++] = 0;
    mult[d]++;
    which[i] = d;
  }
  if (debug_level) {
    err_printf("\t# rational integer roots = %ld:", nd);
    for (long d = 0; d < nd; d++) err_printf(" %ld^%ld", v[first[d]].coset + 1, mult[d]);
    err_printf("\n");
    for (long d = 0; d < nd; d++) err_printf("\t%2ld: %Z\n", v[first[d]].coset + 1, v[first[d]].z);
  }
  for (long d = 0; d < nd; d++)
    if (mult[d] == 1) return v[first[d]].coset;
  *ncls = 0;
  long w = 0;
  for (long d = 0; d < nd; d++) {
    for (long i = 0; i < nv; i++)
      if (which[i] == d) cls[w++] = v[i].coset;
    cls[w++] = -1;
    (*ncls)++;
  }
  return -1;
}

static void print_perm_trace(const unsigned char* q) {
  err_printf("\n    Reordering of the roots: ");
  err_printf("(");
  for (long i = 1; i <= gal.n; i++) err_printf(" %d", (int)q[i]);
  err_printf(" )\n");
}

// The coset proving the test from the start s, or -1.
static long test_from_start(roots_record& r, const galois_cosets& B, const invariant& I, const unsigned char* s) {
  const ulong av = avma;
  const long m = B.m;
  // classes of cosets still open: runs of coset indices ended by -1
  long* cls = (long*)vesk_malloc(sizeof(long) * (size_t)(2 * m + 2));
  long* next = (long*)vesk_malloc(sizeof(long) * (size_t)(2 * m + 2));
  coset_value* vals = (coset_value*)vesk_malloc(sizeof(coset_value) * (size_t)(m + 1));
  scope_exit fr([&] {
    vesk_free(cls);
    vesk_free(next);
    vesk_free(vals);
    avma = av;
  });
  long ncls = 1, w = 0;
  for (long i = 0; i < m; i++) cls[w++] = i;
  cls[w++] = -1;
  long j = 1;
  for (;;) {
    long nw = 0, nnext = 0;
    bool abandoned = false;
    long c = 0;
    for (long k = 0; k < ncls && !abandoned; k++) {
      long nv = 0;
      const ulong av2 = avma;
      for (; cls[c] >= 0; c++) {
        GEN z = gpoly(r, s, B.p[cls[c]], j, I);
        if (!z) continue;
        if (nv == max_integral_values) {
          vesk_warn(e_WARN, "more than %ld rational integer roots\n", max_integral_values + 1);
          abandoned = true;
          break;
        }
        vals[nv].coset = cls[c];
        vals[nv++].z = z;
      }
      c++;
      if (abandoned) break;
      long sub = 0;
      const long found = group_values(vals, nv, next + nw, &sub);
      if (found >= 0) return found;
      while (sub--) {
        while (next[nw] >= 0) nw++;
        nw++;
        nnext++;
      }
      avma = av2;
    }
    if (abandoned) {
      // the pass is taken again on the next root set, over every coset
      w = 0;
      for (long i = 0; i < m; i++) cls[w++] = i;
      cls[w++] = -1;
      ncls = 1;
    } else {
      if (!nnext) return -1;
      for (long i = 0; i < nw; i++) cls[i] = next[i];
      ncls = nnext;
      if (debug_level) err_printf("        all integer roots are double roots\n");
    }
    if (debug_level) err_printf("      Working with polynomial #%ld:\n", j + 1);
    j++;
    if (j > r.nsets) new_root_set(r);
  }
}

double isin_seconds;

long isin_G_H(roots_record& r, long N1, long N2) {
  const auto t0 = std::chrono::steady_clock::now();
  scope_exit timer([t0] {
    isin_seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
  });
  const long n = gal.n;
  if (debug_level) err_printf("\n*** Entering isin_%ld_G_H_(%ld,%ld)\n", n, N1, N2);
  const galois_pair_facts* F = galois_pair_lookup(n, N1, N2);
  invariant I;
  I.N1 = N1;
  I.N2 = N2;
  I.builtin = F && F->builtin;
  galois_cosets B;
  galdata_cosets(B, N1, N2);
  if (!I.builtin) galdata_monomials(I.R, N1, N2);
  const long nstarts = 1 + (F ? F->nstarts : 0);
  for (long a = 0; a < nstarts; a++) {
    unsigned char s[12];
    s[0] = (unsigned char)n;
    for (long i = 1; i <= n; i++) s[i] = a ? F->starts[a - 1][i - 1] : gal.id[i];
    if (debug_level) err_printf("    ----> Group # %ld/%ld:\n", a + 1, nstarts);
    const long b = test_from_start(r, B, I, s);
    if (b < 0) continue;
    unsigned char q[12];
    q[0] = (unsigned char)n;
    for (long i = 1; i <= n; i++) {
      const long si = F && F->sigma ? F->sigma[i - 1] : i;
      q[i] = s[B.p[b][si]];
    }
    if (debug_level) {
      err_printf("\n    Output of isin_%ld_G_H(%ld,%ld): %ld", n, N1, N2, N2);
      print_perm_trace(q);
    }
    reorder_sets(r, q);
    return N2;
  }
  if (debug_level) err_printf("    Output of isin_%ld_G_H(%ld,%ld): not included.\n", n, N1, N2);
  return 0;
}

// ---------------------------------------------------------------------------
// Decision trees: at node G the listed subgroups are tried in order; the
// first that holds becomes the node.  A list ends with 0; -43 is the test
// (50, 43) of even octics, which answers 37 at once.

namespace {
struct tree_node {
  short g;
  short h[6];
};
}  // namespace

static const tree_node tree8_odd[] = {
    {50, {47, 44, 43}}, {47, {46, 35}}, {46, {28}}, {44, {40, 38, 35}}, {40, {26, 23}},
    {38, {31}}, {35, {31, 30, 28, 27, 26}}, {31, {21}}, {30, {21}}, {28, {21, 16}},
    {27, {16}}, {26, {16, 17, 15}}, {23, {8}}, {17, {7}}, {16, {7}}, {15, {7, 6, 8}},
    {8, {1}}, {7, {1}}, {6, {1}}, {0, {}}};
static const tree_node tree8_even[] = {
    {49, {45, 39, -43, 48}}, {48, {36}}, {36, {25}}, {45, {42, 41}}, {42, {34, 33}},
    {41, {34, 33, 29, 24}}, {39, {32, 29, 24}}, {34, {18, 14}}, {33, {18, 13}},
    {32, {22, 13, 12}}, {29, {22, 20, 19, 18}}, {24, {14, 13, 9}}, {22, {11, 9}},
    {20, {10}}, {19, {10, 9}}, {18, {10, 9}}, {14, {4}}, {13, {3}}, {12, {5}},
    {11, {5, 4, 2}}, {10, {2}}, {9, {4, 3, 2}}, {0, {}}};
static const tree_node tree9_even[] = {
    {33, {30, 32, 23}}, {30, {25, 21}}, {25, {17}}, {21, {17, 11, 10}}, {17, {7, 6}},
    {11, {7, 5}}, {10, {6, 3}}, {7, {2}}, {6, {1}}, {5, {2}}, {3, {1}}, {32, {27}},
    {23, {14}}, {14, {9}}, {0, {}}};
static const tree_node tree9_odd[] = {
    {34, {31, 26}}, {31, {29, 28, 24}}, {29, {20}}, {28, {22}}, {24, {22, 20, 18}},
    {22, {13}}, {20, {12}}, {18, {13, 12, 8}}, {13, {4}}, {12, {4}}, {8, {4}},
    {26, {19}}, {19, {16, 15}}, {0, {}}};
static const tree_node tree10_odd[] = {
    {45, {43, 39, 35}}, {43, {41, 33}}, {41, {40, 27, 22}}, {40, {21, 12, 11}},
    {39, {38, 36, 29, 22}}, {38, {25, 12}}, {36, {23, 11}}, {35, {32, 30}}, {33, {27}},
    {32, {13}}, {29, {25, 23, 5}}, {27, {21, 20, 19, 17}}, {25, {4}}, {23, {16, 14, 3}},
    {22, {12, 11, 5}}, {21, {10, 9}}, {20, {10}}, {19, {9}}, {17, {10, 9, 5}}, {16, {2}},
    {14, {1}}, {12, {4}}, {11, {3}}, {10, {4}}, {9, {6, 3}}, {6, {2, 1}}, {5, {4, 3}},
    {3, {2, 1}}, {0, {}}};
static const tree_node tree10_even[] = {
    {44, {42, 37, 31}}, {42, {28}}, {28, {18}}, {37, {34, 24}}, {34, {15}}, {24, {15}},
    {15, {8}}, {31, {26}}, {26, {7}}, {0, {}}};
static const tree_node tree11_even[] = {{7, {6}}, {6, {5}}, {5, {3}}, {3, {1}}, {0, {}}};

static long descend(roots_record& r, const tree_node* tree, long g) {
  for (;;) {
    const tree_node* t = tree;
    while (t->g && t->g != g) t++;
    if (!t->g) return g;
    long next = 0;
    for (long i = 0; i < 6 && t->h[i] && !next; i++) {
      const long h = t->h[i];
      if (h == -43) {
        if (isin_G_H(r, 50, 43)) return 37;
      } else if (isin_G_H(r, g, h)) {
        next = h;
      }
    }
    if (!next) return g;
    g = next;
  }
}

long galois_tree8(roots_record& r) { return gal.even ? descend(r, tree8_even, 49) : descend(r, tree8_odd, 50); }
long galois_tree9(roots_record& r) { return gal.even ? descend(r, tree9_even, 33) : descend(r, tree9_odd, 34); }
long galois_tree10(roots_record& r) { return gal.even ? descend(r, tree10_even, 44) : descend(r, tree10_odd, 45); }
long galois_tree11(roots_record& r) {
  return descend(r, tree11_even, 7);
}

}  // namespace vesk
