// The Galois group of an irreducible integral polynomial: the command, and
// degrees 1 to 7 by resolvent polynomials evaluated on complex roots.
// Degrees 8 to 11 go to Galoisbig (galois/galoisbig.cpp).
#include "arith/arith.h"
#include "arith/modular.h"
#include "galois/galois_local.h"
#include "generic/perm.h"
#include "kernel/int.h"
#include "kernel/real.h"
#include "linalg/linalg.h"
#include "numberfield/numberfield.h"
#include "polfactor/polfactor.h"
#include "polynomials/modp.h"
#include "polynomials/polynomials.h"
#include "transcendental/transcendental.h"
#include "runtime/print.h"
#include "runtime/settings.h"

namespace vesk {

// ---------------------------------------------------------------------------
// Names and orders of the transitive groups of degrees 1 to 7.

static const char* const small_names[37] = {
    "S1",
    "S2",
    "A3", "S3",
    "C(4) = 4", "E(4) = 2[x]2", "D(4)", "A4", "S4",
    "C(5) = 5", "D(5) = 5:2", "F(5) = 5:4", "A5", "S5",
    "C(6) = 6 = 3[x]2", "D_6(6) = [3]2", "D(6) = S(3)[x]2", "A_4(6) = [2^2]3",
    "F_18(6) = [3^2]2 = 3 wr 2", "2A_4(6) = [2^3]3 = 2 wr 3", "S_4(6d) = [2^2]S(3)",
    "S_4(6c) = 1/2[2^3]S(3)", "F_18(6):2 = [1/2.S(3)^2]2", "F_36(6) = 1/2[S(3)^2]2",
    "2S_4(6) = [2^3]S(3) = 2 wr S(3)", "L(6) = PSL(2,5) = A_5(6)",
    "F_36(6):2 = [S(3)^2]2 = S(3) wr 2", "L(6):2 = PGL(2,5) = S_5(6)", "A6", "S6",
    "C(7) = 7", "D(7) = 7:2", "F_21(7) = 7:3", "F_42(7) = 7:6", "L(7) = L(3,2)", "A7",
    "S7"};
// small_offset[n] is the index of the first name of degree n, so for n = 6 and k = 12 the name is
// entry 14 + 12 - 1 = 25, L(6). A name added to one degree shifts the offsets of the higher ones.
static const long small_offset[8] = {0, 0, 1, 2, 4, 9, 14, 30};

// The older numbering of degrees 1 to 7, used while new_galois_format is 0.
static long old_index(long n, long k) {
  switch (n) {
    case 3: return k == 2 ? 1 : 2;
    // In degree 6, order and sign leave two pairs undecided: groups 1 and 2 share (6, -1), groups
    // 6 and 8 share (24, -1). The old number only has to split these.
    case 6: return (k == 2 || k == 6) ? 2 : 1;
    default: return 1;
  }
}

static GEN polgalois_result(long n, long order, long s, long k) {
  GEN name = str_from_cstr(small_names[small_offset[n] + k - 1]);
  // The name is fetched first, because small_names is indexed by the new numbering.
  if (!new_galois_format_flag) k = old_index(n, k);
  return make_vec4(int_from_word(order), int_from_word(s), int_from_word(k), name);
}

// ---------------------------------------------------------------------------
// Small services.

static bool Z_is_square(GEN d) { return Z_sqrtcheck(d, nullptr) != 0; }
static bool disc_is_square(GEN f) {
  const ulong av = avma;
  bool r = Z_is_square(ZX_discr(f));
  avma = av;
  return r;
}

// A random Tschirnhaus transform of the monic f: the characteristic
// polynomial of a2 X^2 + a1 X + a0 modulo f, drawn until squarefree.
static GEN random_tschirnhaus(GEN f) {
  for (long tries = 0;; tries++) {
    if (tries == 1000) vesk_error(e_BUG, "tschirn");
    // a2 ends in 1..3, since a zero from either draw becomes 1; a1 and a0 are folded from 0..7
    // into -4..3, so 6 becomes -2.
    const long a2 = random_bits(2) ? (long)random_bits(2) : 1;
    long a1 = (long)random_bits(3), a0 = (long)random_bits(3);
    if (a1 >= 4) a1 -= 8;
    if (a0 >= 4) a0 -= 8;
    const ulong av = avma;
    GEN a = pol_from_args(3, int_from_word(a2 ? a2 : 1), int_from_word(a1), int_from_word(a0));
    set_varn(a, varn(f));
    GEN Q = charpoly(make_polmod(a, f), varn(f), 0);
    // A squarefree Q means that a generates the whole field of f, so Q has the same Galois group.
    // Otherwise a lies in a proper subfield and is dropped.
    if (ZX_sqfree_test(Q)) {
      if (debug_level >= 2) err_printf("Tschirnhaus transform. New pol: %Z", Q);
      return Q;
    }
    avma = av;
  }
}

// ---------------------------------------------------------------------------
// The resolvent frame of degrees 4 to 7.

namespace {
// Raised inside a resolvent step: the precision was not enough, or the
// resolvent is not squarefree (a Tschirnhaus transform is needed).
enum class step { ok, more_prec, tschirnhaus };

// State of one attempt. The discriminant tests use f and the resolvents use x, so both must belong
// to the same polynomial; x points into a local array of galois_small that is refilled at each
// precision.
struct small_ctx {
  GEN f;      // the current polynomial (monic, integral)
  long n;
  long prec;  // words
  GEN* x;     // the roots, x[1..n]
};
}  // namespace

static long small_start_prec(GEN f, long n) {
  static const double c[8] = {0, 0, 0, 0, 0.8115159605000419, 0.9467686205833823,
                              1.8935372411667646, 0.3155895401944608};
  const ulong av = avma;
  double L = rtodbl(cauchy_bound(f));
  avma = av;
  // The precision grows linearly with L, with one factor per degree. L = 10 and n = 6 give p =
  // 18.9 and a result of 22 words.
  double p = L * c[n];
  if (p < 0) p = 0;  // the roots are small: the base precision is enough
  return (long)p + 4;
}

// The monic polynomial with the given roots, rounded to Z[X]; null when the
// rounding is not safe at this precision.
static GEN rounded_resolvent(GEN vals) {
  GEN R = vec_roots_pol(vals, 0);
  long e1;
  GEN Z = grndtoi(real(R), &e1);
  long e2 = gexpo(imag(R));
  if (e2 > e1) e1 = e2;
  // The true coefficients are integers, so e1 measures pure rounding error: the larger binary
  // exponent of the distance to the nearest integers and of the imaginary part.
  if (e1 >= -9) return nullptr;
  return Z;
}

static GEN x_perm(const small_ctx& c, long i, long j) {
  GEN y = alloc_typed((ulong)c.n + 1, t_VEC);
  for (long k = 1; k <= c.n; k++) y[k] = (long)c.x[k];
  if (i) {
    y[i] = (long)c.x[j];
    y[j] = (long)c.x[i];
  }
  return y;
}

// Expands to x1 x2^2 + x2 x3^2 + x3 x4^2 + x4 x1^2, which the 4-cycle (1 2 3 4) leaves fixed. The
// 24 orderings thus give 24 / 4 = 6 values, one for each transposition listed in deg4.
static GEN F4(GEN y) {
  GEN x1 = comp(y, 1), x2 = comp(y, 2), x3 = comp(y, 3), x4 = comp(y, 4);
  return gplus(gtimes(x1, gplus(sqr(x2), gtimes(x1, x4))),
               gtimes(x3, gplus(sqr(x4), gtimes(x2, x3))));
}

// Row i splits the four indices other than i into two pairs, so row 1 gives x1^2 (x2 x5 + x3 x4);
// row 0 is padding. The sum F5 is fixed by a group of order 20 and takes 120 / 20 = 6 values.
static const long quint_abcd[6][4] = {
    {0, 0, 0, 0}, {2, 5, 3, 4}, {1, 3, 4, 5}, {1, 5, 2, 4}, {1, 2, 3, 5}, {1, 4, 2, 3}};
static GEN F5(GEN y) {
  GEN s = gen_0;
  for (long i = 1; i <= 5; i++) {
    const long* q = quint_abcd[i];
    GEN t = gplus(gtimes(comp(y, q[0]), comp(y, q[1])), gtimes(comp(y, q[2]), comp(y, q[3])));
    s = gplus(s, gtimes(sqr(comp(y, i)), t));
  }
  return s;
}

// Each row holds one of the 15 pairs, then the other four indices as two pairs; the first gives
// (x1 x2)^2 (x3 x5 + x4 x6). The splits fit together so that F6 is fixed by a group of order 120
// and takes 6 values.
static const long sext_pairs[15][6] = {
    {1, 2, 3, 5, 4, 6}, {1, 3, 2, 6, 4, 5}, {1, 4, 2, 3, 5, 6}, {1, 5, 2, 4, 3, 6},
    {1, 6, 2, 5, 3, 4}, {2, 3, 1, 4, 5, 6}, {2, 4, 1, 5, 3, 6}, {2, 5, 1, 6, 3, 4},
    {2, 6, 1, 3, 4, 5}, {3, 4, 1, 6, 2, 5}, {3, 5, 1, 2, 4, 6}, {3, 6, 1, 5, 2, 4},
    {4, 5, 1, 3, 2, 6}, {4, 6, 1, 2, 3, 5}, {5, 6, 1, 4, 2, 3}};
static GEN F6(GEN y) {
  GEN s = gen_0;
  for (long p = 0; p < 15; p++) {
    const long* q = sext_pairs[p];
    GEN t = gplus(gtimes(comp(y, q[2]), comp(y, q[3])), gtimes(comp(y, q[4]), comp(y, q[5])));
    s = gplus(s, gtimes(sqr(gtimes(comp(y, q[0]), comp(y, q[1]))), t));
  }
  return s;
}
static GEN F6b(GEN y) {
  return gplus(gtimes(gtimes(comp(y, 1), comp(y, 2)), comp(y, 3)),
               gtimes(gtimes(comp(y, 4), comp(y, 5)), comp(y, 6)));
}

// The resolvent of F at the listed transpositions (0, 0 the identity).
static GEN resolvent(const small_ctx& c, GEN (*F)(GEN), const long (*tr)[2], long m) {
  // The transpositions must lead to different cosets of the stabiliser of F. A coset listed twice
  // would force a double root that no Tschirnhaus transform could remove.
  GEN v = alloc_typed((ulong)m + 1, t_VEC);
  for (long i = 0; i < m; i++) v[i + 1] = (long)F(x_perm(c, tr[i][0], tr[i][1]));
  return v;
}

// R is already known to be squarefree, so its factors correspond to the orbits of the Galois group
// on the resolvent values, and their degrees are the orbit lengths.
static long nfactors(GEN R, GEN* fa) {
  *fa = comp(factpol(R, 1), 1);
  return lg(*fa) - 1;
}

static GEN deg4(small_ctx& c, step& st) {
  static const long tr[6][2] = {{0, 0}, {1, 2}, {1, 3}, {1, 4}, {2, 3}, {3, 4}};
  GEN R = rounded_resolvent(resolvent(c, F4, tr, 6));
  // Null with st set makes galois_small retry. Precision is tested first, since a badly rounded R
  // says nothing about double roots.
  if (!R) return st = step::more_prec, nullptr;
  if (!ZX_sqfree_test(R)) return st = step::tschirnhaus, nullptr;
  GEN fa;
  switch (nfactors(R, &fa)) {
    case 1:
      return disc_is_square(c.f) ? polgalois_result(4, 12, 1, 4) : polgalois_result(4, 24, -1, 5);
    case 2: return polgalois_result(4, 8, -1, 3);
    case 3:
      // E(4) has orbits of lengths 2, 2, 2 and C(4) has 1, 1, 4, so the degree of whichever factor
      // comes first decides.
      return degpol(comp(fa, 1)) == 2 ? polgalois_result(4, 4, 1, 2) : polgalois_result(4, 4, -1, 1);
    default: vesk_error(e_BUG, "galois (bug1)");
  }
  return nullptr;
}

// W of a quintic whose group lies in D(5) for the root order y.
static GEN quintic_W(GEN y) {
  // The sum is unchanged when the roots are rotated and changes sign when their order is reversed.
  // A nonzero W is therefore an integer for D(5) and C(5), and a square just for C(5).
  GEN s = gen_0;
  for (long i = 1; i <= 5; i++) {
    GEN a = comp(y, i), b = comp(y, i % 5 + 1);
    s = gplus(s, gtimes(gtimes(a, b), gminus(b, a)));
  }
  return sqr(s);
}

static GEN deg5(small_ctx& c, step& st) {
  static const long tr[6][2] = {{0, 0}, {1, 2}, {1, 3}, {1, 4}, {1, 5}, {2, 5}};
  GEN vals = resolvent(c, F5, tr, 6);
  GEN R = rounded_resolvent(vals);
  if (!R) return st = step::more_prec, nullptr;
  if (!ZX_sqfree_test(R)) return st = step::tschirnhaus, nullptr;
  GEN fa;
  const long nf = nfactors(R, &fa);
  const bool sq = disc_is_square(c.f);
  if (nf == 1) return sq ? polgalois_result(5, 60, 1, 4) : polgalois_result(5, 120, -1, 5);
  if (!sq) return polgalois_result(5, 20, -1, 3);
  // R does not tell which ordering of the roots gave its integer root, so the values are searched
  // for it; tr[found] then restores the cyclic order that quintic_W needs.
  long found = -1;
  for (long i = 0; i < 6 && found < 0; i++) {
    GEN v = comp(vals, i + 1);
    if (typ(v) == t_COMPLEX && gexpo(comp(v, 2)) > -(c.prec - 2) * 16) continue;
    long e;
    GEN z = grndtoi(real(v), &e);
    if (gtestzero(poleval(R, z))) found = i;
  }
  if (found < 0) vesk_error(e_BUG, "galois (bug4)");
  long e;
  GEN W = grndtoi(real(quintic_W(x_perm(c, tr[found][0], tr[found][1]))), &e);
  if (e >= -9) return st = step::more_prec, nullptr;
  // Zero is a square and would be taken for C(5) whatever the group, so new roots are drawn.
  if (!sgn(W)) return st = step::tschirnhaus, nullptr;
  return Z_is_square(W) ? polgalois_result(5, 5, 1, 1) : polgalois_result(5, 10, 1, 2);
}

static GEN deg6(small_ctx& c, step& st) {
  static const long tr[6][2] = {{0, 0}, {1, 2}, {1, 3}, {1, 4}, {1, 5}, {1, 6}};
  GEN R = rounded_resolvent(resolvent(c, F6, tr, 6));
  if (!R) return st = step::more_prec, nullptr;
  if (!ZX_sqfree_test(R)) return st = step::tschirnhaus, nullptr;
  GEN fa;
  const long nf = nfactors(R, &fa);
  const bool sq = disc_is_square(c.f);
  if (nf == 2) {
    GEN a = comp(fa, 1), b = comp(fa, 2);
    // Orbit lengths 2 and 4 point to groups 6, 7 and 11, lengths 1 and 5 to 12 and 14, lengths 3
    // and 3 to 5 and 9. Discriminants of f or of a factor then decide.
    const long d = degpol(a) < degpol(b) ? degpol(a) : degpol(b);
    if (d == 2) {
      if (sq) return polgalois_result(6, 24, 1, 7);
      GEN quart = degpol(a) == 4 ? a : b;
      return disc_is_square(quart) ? polgalois_result(6, 24, -1, 6) : polgalois_result(6, 48, -1, 11);
    }
    if (d == 1) return sq ? polgalois_result(6, 60, 1, 12) : polgalois_result(6, 120, -1, 14);
    return (disc_is_square(a) || disc_is_square(b)) ? polgalois_result(6, 18, -1, 5)
                                                    : polgalois_result(6, 36, -1, 9);
  }
  if (nf == 3) {
    // the factor degrees are 1, 2, 3 for T1 and T3 but 1, 1, 4 for T4 and
    // T8: only a cubic factor points to the first two
    GEN cubic = nullptr;
    for (long i = 1; i <= 3; i++)
      if (degpol(comp(fa, i)) == 3) cubic = comp(fa, i);
    if (cubic) return disc_is_square(cubic) ? polgalois_result(6, 6, -1, 1) : polgalois_result(6, 12, -1, 3);
    return sq ? polgalois_result(6, 12, 1, 4) : polgalois_result(6, 24, -1, 8);
  }
  if (nf == 4) return polgalois_result(6, 6, -1, 2);
  if (nf != 1) vesk_error(e_BUG, "galois (bug3)");
  // One value for each split of the roots into two triples: the identity and nine swaps between
  // 1..3 and 4..6. An irreducible first resolvent leaves groups 10, 13, 15 and 16; if R2 factors,
  // such a split is kept, hence 10 or 13.
  static const long tr2[10][2] = {{0, 0}, {1, 4}, {1, 5}, {1, 6}, {2, 4},
                                  {2, 5}, {2, 6}, {3, 4}, {3, 5}, {3, 6}};
  GEN R2 = rounded_resolvent(resolvent(c, F6b, tr2, 10));
  if (!R2) return st = step::more_prec, nullptr;
  if (!ZX_sqfree_test(R2)) return st = step::tschirnhaus, nullptr;
  if (nfactors(R2, &fa) == 1)
    return sq ? polgalois_result(6, 360, 1, 15) : polgalois_result(6, 720, -1, 16);
  return sq ? polgalois_result(6, 36, 1, 10) : polgalois_result(6, 72, -1, 13);
}

static GEN deg7(small_ctx& c, step& st) {
  GEN v = alloc_typed(36, t_VEC);
  long m = 0;
  for (long i = 1; i <= 7; i++)
    for (long j = i + 1; j <= 7; j++) {
      GEN s = gplus(c.x[i], c.x[j]);
      for (long k = j + 1; k <= 7; k++) v[++m] = (long)gplus(s, c.x[k]);
    }
  GEN R = rounded_resolvent(v);
  if (!R) return st = step::more_prec, nullptr;
  if (!ZX_sqfree_test(R)) return st = step::tschirnhaus, nullptr;
  GEN fa;
  switch (nfactors(R, &fa)) {
    case 1:
      return disc_is_square(c.f) ? polgalois_result(7, 2520, 1, 6) : polgalois_result(7, 5040, -1, 7);
    case 2: {
      const long d = degpol(comp(fa, 1));
      // L(7) splits the 35 triples of roots into 7 and 28, F_42(7) into 14 and 21, so either
      // factor is enough.
      return (d == 28 || d == 7) ? polgalois_result(7, 168, 1, 5) : polgalois_result(7, 42, -1, 4);
    }
    case 3: return polgalois_result(7, 21, 1, 3);
    case 4: return polgalois_result(7, 14, -1, 2);
    case 5: return polgalois_result(7, 7, 1, 1);
    default: vesk_error(e_BUG, "galois (bug2)");
  }
  return nullptr;
}

// Precision doublings and Tschirnhaus restarts are bounded: both converge
// at once for every polynomial that is not pathological.
static const long max_prec_doublings = 12, max_restarts = 60;

static GEN galois_small(GEN f, long n) {
  small_ctx c;
  c.f = f;
  c.n = n;
  for (long restart = 0;; restart++) {
    if (restart == max_restarts) vesk_error(e_BUG, "tschirn");
    c.prec = small_start_prec(c.f, n);
    step st = step::ok;
    for (long d = 0;; d++) {
      if (d == max_prec_doublings) vesk_error(e_BUG, "galois (precision)");
      const ulong av = avma;
      GEN r = roots_tidy(c.f, c.prec);
      GEN x[12];
      for (long i = 1; i <= n; i++) x[i] = comp(r, i);
      c.x = x;
      st = step::ok;
      GEN res = nullptr;
      switch (n) {
        case 4: res = deg4(c, st); break;
        case 5: res = deg5(c, st); break;
        case 6: res = deg6(c, st); break;
        default: res = deg7(c, st); break;
      }
      if (res) return res;
      avma = av;
      if (st != step::more_prec) break;
      // Two words are overhead, so this doubles the mantissa: 4, 6, 10 words hold 2, 4, 8.
      c.prec = 2 * c.prec - 2;
    }
    // The new polynomial has the same group but other roots, so its starting precision is computed
    // afresh.
    c.f = random_tschirnhaus(c.f);
  }
}

// ---------------------------------------------------------------------------
// The command.

GEN polgalois(GEN x, long prec) {
  const ulong av = avma;
  if (typ(x) != t_POL) vesk_error(38, "galois");
  const long n = degpol(x);
  if (n < 1) vesk_error(37, "galois");
  if (n > 11) vesk_error(e_IMPL, "galois of degree higher than 11");
  // Dividing by the content makes rational input primitive, so 2x^3 - 4 is treated as x^3 - 2.
  x = gquotient(x, content(x));
  for (long i = 2; i < lg(x); i++)
    if (typ(comp(x, i)) != t_INT) vesk_error(e_MISC, "polynomial not in Z[X] in %s", "galois");
  if (!gtestone(gisirreducible(x))) vesk_error(e_IMPL, "galois of reducible polynomial");
  GEN r;
  if (n == 1)
    r = polgalois_result(1, 1, 1, 1);
  else if (n == 2)
    r = polgalois_result(2, 2, -1, 1);
  else if (n == 3)
    r = disc_is_square(x) ? polgalois_result(3, 3, 1, 1) : polgalois_result(3, 6, -1, 2);
  else {
    GEN L;
    x = pol_monic_rescale(x, &L);  // the group of the field, on a monic integral model
    r = n <= 7 ? galois_small(x, n) : Galoisbig(x, prec);
  }
  return gerepile_copy(av, r);
}

}  // namespace vesk
