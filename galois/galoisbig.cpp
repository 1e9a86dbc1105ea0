// Degrees 8 to 11: the prime-pattern filter, the roots record and the
// descent through the transitive groups.
#include "arith/modular.h"
#include "arith/primality.h"
#include "galois/galois_local.h"
#include "generic/generic.h"
#include "generic/perm.h"
#include "interpreter/interpreter.h"
#include "kernel/int.h"
#include "kernel/real.h"
#include "numberfield/numberfield.h"
#include "polfactor/polfactor.h"
#include "polynomials/modp.h"
#include "polynomials/polynomials.h"
#include "runtime/print.h"

namespace vesk {

galois_state gal;

// Orders of the transitive groups of degrees 8 to 11.
static const long order8[50] = {
    8, 8, 8, 8, 8, 16, 16, 16, 16, 16, 16, 24, 24, 24, 32, 32, 32, 32, 32, 32, 32, 32, 48, 48, 56,
    64, 64, 64, 64, 64, 64, 96, 96, 96, 128, 168, 168, 192, 192, 192, 192, 288, 336, 384, 576, 576,
    1152, 1344, 20160, 40320};
static const long order9[34] = {9,   9,   18,  18,  18,  27,  27,  36,  36,  54,  54,    54,
                                54,  72,  72,  72,  81,  108, 144, 162, 162, 162, 216,   324,
                                324, 432, 504, 648, 648, 648, 1296, 1512, 181440, 362880};
static const long order10[45] = {10,   10,   20,   20,   40,    50,    60,    80,    100,    100,    120,  120,
                                 120,  160,  160,  160,  200,   200,   200,   200,   200,    240,    320,  320,
                                 320,  360,  400,  400,  640,   720,   720,   720,   800,    960,    1440, 1920,
                                 1920, 1920, 3840, 7200, 14400, 14400, 28800, 1814400, 3628800};
static const long order11[8] = {11, 22, 55, 110, 660, 7920, 19958400, 39916800};

static long group_order(long n, long k) {
  switch (n) {
    case 8: return order8[k - 1];
    case 9: return order9[k - 1];
    case 10: return order10[k - 1];
    default: return order11[k - 1];
  }
}

// ---------------------------------------------------------------------------
// The prime-pattern filter.

static const long first_primes[14] = {2, 3, 5, 7, 11, 13, 17, 19, 23, 29, 31, 37, 41, 43};

// The cycle type of the Frobenius at p: the degrees of the irreducible
// factors of f modulo p, decreasing, in t (count returned).
static long frobenius_type(GEN f, long p, long* t) {
  const ulong av = avma;
  GEN M = FpX_factor_degrees(f, int_from_word(p));
  GEN D = comp(M, 1);
  long m = lg(D) - 1;
  for (long i = 0; i < m; i++) t[i] = D[i + 1];
  avma = av;
  for (long i = 1; i < m; i++) {  // decreasing order
    long v = t[i], j = i - 1;
    while (j >= 0 && t[j] < v) {
      t[j + 1] = t[j];
      j--;
    }
    t[j + 1] = v;
  }
  return m;
}

static bool same_type(GEN part, const long* t, long m) {
  if (lg(part) - 1 != m) return false;
  // partitions hold their parts in non-increasing order
  for (long i = 0; i < m; i++)
    if (part[i + 1] != t[i]) return false;
  return true;
}

static bool list_has(const short* list, long j) {
  const long c = list[0] < 0 ? -list[0] : list[0];
  for (long i = 1; i <= c; i++)
    if (list[i] == j) return true;
  return false;
}

// 1 when the Frobenius types at the first primes leave only the alternating
// (even) or symmetric (odd) group of degree 8, 9 or 10.
static long cycle_type_filter(GEN f, GEN disc) {
  const long n = gal.n;
  const long ngroups = n == 8 ? 48 : n == 9 ? 32 : 44;
  long count = n == 8 ? (gal.even ? 28 : 22) : n == 9 ? (gal.even ? 18 : 16) : (gal.even ? 12 : 33);
  bool alive[64];
  for (long k = 1; k <= ngroups; k++) alive[k] = true;
  const ulong av = avma;
  GEN P = partitions(n);
  for (long i = 0; i < 14; i++) {
    const long p = first_primes[i];
    if (!sgn(gremainder_scalar(disc, p))) continue;
    long t[12];
    const long m = frobenius_type(f, p, t);
    long j = 0;
    for (long q = 1; q < lg(P) && !j; q++)
      if (same_type(comp(P, q), t, m)) j = q;
    if (!j) return avma = av, 1;
    for (long k = 1; k <= ngroups; k++) {
      if (!alive[k]) continue;
      const short* L = galois_cycle_types(n, k);
      if (!L) continue;  // a group without a list has every type
      if ((L[0] < 0) != gal.even) continue;
      if (!list_has(L, j)) {
        alive[k] = false;
        count--;
      }
    }
    if (count == 1) return avma = av, 1;
  }
  avma = av;
  return 0;
}

// Degree 11: only the types listed can occur in a group other than the
// alternating (even) or symmetric (odd) one.
static long shape_filter11(GEN f, GEN disc) {
  static const long even_types[8][12] = {{11}, {8, 2, 1}, {6, 3, 2}, {5, 5, 1}, {4, 4, 1, 1, 1},
                                         {3, 3, 3, 1, 1}, {2, 2, 2, 2, 1, 1, 1},
                                         {1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1}};
  static const long odd_types[5][12] = {{11}, {10, 1}, {5, 5, 1}, {2, 2, 2, 2, 2, 1},
                                        {1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1}};
  const long (*types)[12] = gal.even ? even_types : odd_types;
  const long nt = gal.even ? 8 : 5;
  for (long i = 0; i < 14; i++) {
    const long p = first_primes[i];
    if (!sgn(gremainder_scalar(disc, p))) continue;
    long t[12];
    const long m = frobenius_type(f, p, t);
    bool known = false;
    for (long q = 0; q < nt && !known; q++) {
      long len = 0;
      while (len < 12 && types[q][len]) len++;
      if (len != m) continue;
      bool eq = true;
      for (long u = 0; u < m; u++) eq = eq && types[q][u] == t[u];
      known = eq;
    }
    if (!known) return 1;
  }
  return 0;
}

// ---------------------------------------------------------------------------
// Degree 11, odd, left open by the shape test: D(11) (k = 2), F_110(11)
// (k = 4) or S11 (k = 8).

// Whether the Frobenius at p has one of the cycle types of F_110(11) (the odd
// list of the shape test).
static bool odd11_type(GEN f, long p) {
  long t[12];
  const long m = frobenius_type(f, p, t);
  switch (m) {
    case 1: return true;                            // 11
    case 2: return t[0] == 10;                      // 10, 1
    case 3: return t[0] == 5 && t[1] == 5;          // 5, 5, 1
    case 6: return t[0] == 2 && t[4] == 2;          // 2^5, 1
    case 11: return true;                           // 1^11
    default: return false;
  }
}

// The number of irreducible factors of a over the field of b (b in a
// variable of lower priority than a's).
static long nf_factor_count(GEN a, GEN b) { return lg(comp(polfnf(a, b), 1)) - 1; }

// Over K = Q(alpha), alpha a root of f, f is (x - alpha) times five quadratics
// for D(11), and (x - alpha) times an irreducible h of degree 10 otherwise.
// The norm g of h(x + lambda y) defines K(beta), beta a root of h; over K it
// has eleven factors of degree 10 when K(beta) is normal (F_110(11)) and three
// (10, 10, 90) for S11, whose stabiliser of alpha has three orbits on the
// ordered pairs of the other roots.  The factorisation of g is costly for S11,
// so a Frobenius outside F_110(11) and D(11) at a further prime settles S11
// first: the shape test only looked at 14 primes.  f is monic, integral, irreducible.
static long galois_odd11(GEN f, GEN disc) {
  const ulong av = avma;
  for (long p = 47; p < 10000; p += 2) {
    if (!word_isprime((ulong)p) || !sgn(gremainder_scalar(disc, p))) continue;
    if (!odd11_type(f, p)) return avma = av, 8;
  }
  temp_variables tv;
  // The group belongs to the field: a reduced polynomial for it keeps the
  // factorisations over it small.
  // (flag 16: the discriminant factored by trial division only).
  GEN a = gdup_shallow(polredabs0(f, 16));
  set_varn(a, 0);
  GEN b = gdup_shallow(a);
  set_varn(b, tv.take());
  GEN F = comp(polfnf(a, b), 1);
  const long nf = lg(F) - 1;
  if (nf == 6) return avma = av, 2;
  if (nf != 2) vesk_error(e_BUG, "galois of degree 11");
  GEN h = Q_strip_content(lift_v(comp(F, 2), -1));
  long lambda = 0;
  GEN g = ZY_ZXY_resultant_plain(b, h, &lambda);
  const long c = nf_factor_count(g, b);
  avma = av;
  if (c == 11) return 4;
  if (c == 3) return 8;
  vesk_error(e_BUG, "galois of degree 11");
  return 0;
}

// ---------------------------------------------------------------------------
// The driver.

GEN Galoisbig(GEN f, long prec) {
  const ulong av = avma;
  const long n = degpol(f);
  if (n > 11) vesk_error(e_IMPL, "galois in degree > 11");
  gal.n = n;
  for (long i = 1; i <= 11; i++) gal.id[i] = (unsigned char)i;
  gal.id[0] = (unsigned char)n;
  GEN disc = ZX_discr(f);
  gal.even = Z_sqrtcheck(disc, nullptr) != 0;
  if (debug_level) {
    err_printf("Galoisbig: reduced polynomial #1 = %Z\n", f);
    err_printf("discriminant = %Z\n", disc);
    err_printf("%s group\n", gal.even ? "EVEN" : "ODD");
    err_flush();
  }
  const long top = n == 8 ? 50 : n == 9 ? 34 : n == 10 ? 45 : 8;
  long k;
  if (n <= 10 ? cycle_type_filter(f, disc) : shape_filter11(f, disc)) {
    k = gal.even ? top - 1 : top;
  } else if (n == 11 && !gal.even) {
    k = galois_odd11(f, disc);
  } else {
    const double L = rtodbl(cauchy_bound(f));
    long wp = (long)(L / 22.18070977791825);
    if (wp < 0) wp = 0;
    wp += prec;
    roots_record r;
    rr_init(r, f, wp, wp + 6);
    switch (n) {
      case 8: k = galois_tree8(r); break;
      case 9: k = galois_tree9(r); break;
      case 10: k = galois_tree10(r); break;
      default: k = galois_tree11(r); break;
    }
  }
  avma = av;
  GEN name = galois_group_name(n, k);
  return make_vec4(int_from_word(group_order(n, k)), int_from_word(gal.even ? 1 : -1), int_from_word(k), name);
}

}  // namespace vesk
