// The shape of the Galois group seen from the factorisations of T modulo
// small primes; the conversions between values at the l-adic roots and
// polynomials; the symmetric functions that define fixed fields.
#include <utility>

#include "galois/galois_local.h"

#include "arith/modular.h"
#include "generic/perm.h"
#include "kernel/int.h"
#include "polfactor/polfactor.h"
#include "polynomials/modp.h"
#include "polynomials/polynomials.h"

namespace vesk {

// ---------------------------------------------------------------------------
// The analysis.

namespace {

// The degrees of the irreducible factors of T mod p; false when T mod p is
// not squarefree.
bool factor_degrees(GEN T, ulong p, GEN* D) {
  // On false, *D is left unset. On true it points into the stack, so the caller has to read it
  // before resetting avma.
  GEN fa = FpX_factor_degrees(T, int_from_word((long)p));
  GEN d = (GEN)fa[1], e = (GEN)fa[2];
  for (long i = 1; i < lg(e); i++)
    if (e[i] != 1) return false;
  *D = d;
  return true;
}

// Counts the halvings needed to reach 1: 24 goes to 12, 6, 3, 1 and gives 4. Values of 1 or less
// give 0.
long log2_floor(long n) {
  long k = 0;
  while (n > 1) n >>= 1, k++;
  return k;
}

}  // namespace

// Factors T modulo successive primes. If the field is Galois, the irreducible factors modulo a
// prime where T stays squarefree share one degree o, the order of the Frobenius. The loop records
// a prime for each order seen and selects the one best suited to the construction. ga->deg = 0 on
// return means that no usable prime was found or that T was shown not to be Galois; in that second
// case the other fields except p are not written.
void galoisanalysis(GEN T, galois_analysis* ga, long calcul_l) {
  ulong av = avma;
  if (!ZX_sqfree_test(T)) vesk_error(e_MISC, "Polynomial not squarefree in galoisinit");
  if (debug_level) timer_lap2();
  long n = degpol(T);
  // O[o] is the first prime whose factors have degree o; zero means that order has not been seen.
  GEN O = vecsmall_fill(n, 0);
  GEN F = factor_small_pow((ulong)n);
  GEN P = (GEN)F[1], E = (GEN)F[2], Q = (GEN)F[3];
  long np = lg(P) - 1;
  static const long hard[] = {36, 48, 56, 60, 72, 75, 80, 96, 108, 120, 132};
  long group = 0;
  for (long h : hard)
    if (n % h == 0) {
      group = 4;
      break;
    }
  long deg = P[np];
  if (n > 12 && n % 12 == 0 && P[np] == 3 && E[np] == 1) group |= 2;
  long ord = 1, phi = 1;
  // Builds a first target order from the primes of n, largest first, and sets bit 1 when a prime
  // divides the product of the earlier P[i] - 1. For n = 15, phi becomes 4 and then 8, ord becomes
  // 15 and the bit stays clear. For n = 12, phi is 2 when the prime 2 is reached, so the bit is
  // set with ord = 3.
  for (long i = np; i >= 1; i--) {
    if (phi % P[i] == 0) {
      group |= 1;
      break;
    }
    phi *= P[i] - 1;
    ord *= P[i];
    if (E[i] > 1) break;
  }
  long lg2 = log2_floor(n);
  // Primes up to this limit are skipped. n = 24 has lg2 = 4 and gives 48; n = 64 has lg2 = 6 and
  // gives 3 * 64 = 192. The limit is at least n in both branches.
  long plimit = lg2 <= 5 ? 2 * n : (lg2 - 3) * n;
  long linf = n / 2 + 8;
  long bestp = 0, k = 0, nbtest = 0;
  prime_walk w = prime_walk_start(), bestpos = w;
  ulong p = 0;
  for (;;) {
    // Stopping needs a candidate prime and either linf tests, or more than eight tests with ord at
    // least n / 2. The exceptions below prolong the search: for n = 24 it goes on while neither
    // order 6 nor order 4 has been seen, and for the listed hard degrees while ord is just the
    // largest prime of n.
    if (bestp && (nbtest >= linf || (nbtest > 8 && n / 2 <= ord))) {
      bool keep = false;
      if (n == 24 && !O[6]) {
        if (!O[4]) keep = true;
        else if (!(group & 4)) keep = false;
        else keep = P[np] == ord;
      } else
        keep = (group & 4) && P[np] == ord;
      if (!keep) break;
    }
    // Hard degrees might keep the search going without end, so they are cut off at 3 * linf usable
    // primes, with or without a candidate.
    if ((group & 4) && nbtest >= 3 * linf) break;
    p = prime_walk_next(w);
    if ((long)p <= plimit) continue;
    ulong av2 = avma;
    GEN D;
    // Primes where T is not squarefree say nothing reliable about Frobenius orders and do not
    // count in nbtest.
    if (!factor_degrees(T, p, &D)) {
      avma = av2;
      continue;
    }
    nbtest++;
    long nbf = lg(D) - 1, d1 = D[1];
    bool equal = true;
    for (long i = 2; i <= nbf; i++)
      if (D[i] != d1) equal = false;
    avma = av2;
    // Two different factor degrees modulo a prime with squarefree reduction prove that the
    // extension is not Galois. The prime is left in ga->p as the witness.
    if (!equal) {
      if (debug_level > 1) err_printf("GaloisAnalysis:non Galois for p=%ld\n", (long)p);
      ga->p = (long)p;
      ga->deg = 0;
      avma = av;
      return;
    }
    long o = n / nbf;
    if (!O[o]) O[o] = (long)p;
    long n_o = 0;
    // Only orders divisible by the current deg can compete. If o is at least n / P[1], the whole
    // order is kept as n_o; otherwise n_o collects the Q[i] dividing o, from the last one down,
    // and stops at the first that does not. It stays 1 when the last one already fails.
    if (o % deg == 0) {
      if (P[1] * o >= n)
        n_o = o;
      else {
        n_o = 1;
        for (long i = np; i >= 1 && o % Q[i] == 0; i--) n_o *= Q[i];
      }
      long kp = (long)W_gcd((long)p - 1, n);
      if (n_o != 1) {
        // A prime with n_o > 1 wins if bit 1 is still clear or its order is larger; ties go to the
        // larger n_o, then to the larger gcd(p - 1, n). Taking it sets bit 1, which shuts out the
        // weaker branch below from then on.
        if (!(group & 1) || o > ord ||
            (o == ord && (!bestp || n_o > deg || (n_o == deg && kp > k)))) {
          ord = o;
          deg = n_o;
          bestp = (long)p;
          k = kp;
          group |= 1;
          // The walk is copied just after bestp was drawn, so continuing from ga->next starts at
          // the following prime.
          bestpos = w;
        }
      } else if (!(group & 1) && (!bestp || o > ord || (o == ord && kp > k))) {
        ord = o;
        bestp = (long)p;
        k = kp;
        bestpos = w;
      }
    }
    if (debug_level > 4)
      err_printf("GaloisAnalysis:Nbtest=%ld,p=%ld,o=%ld,n_o=%d,best p=%ld,ord=%ld,k=%ld\n", nbtest, (long)p, o,
                 (int)n_o, bestp, ord, k);
  }
  // Either no prime qualified, or a hard degree ended with an element order no better than its
  // largest prime. deg = 0 reports this to the caller, although the remaining fields are still
  // filled in.
  if (!bestp || ((group & 4) && P[np] == ord)) {
    deg = 0;
    vesk_warn(e_WARN, "Galois group almost certainly not weakly super solvable");
  }
  // O[1] is still zero if no totally split prime turned up above. The walk then goes on until T
  // has n roots modulo a prime larger than n.
  if (calcul_l && O[1] <= n) {
    long l = 0;
    while (!l) {
      p = prime_walk_next(w);
      if ((long)p <= n) continue;
      ulong av2 = avma;
      GEN Tp = ZX_modp_Flx(T, p);
      long r = Flx_count_roots(Tp, p);
      // Having some roots but not all of them, with a squarefree reduction, means unequal factor
      // degrees, so this also proves that T is not Galois. The squarefree test runs only for such
      // partial root counts.
      bool sq = r > 0 && r < n && Flx_squarefree_test(Tp, p);
      avma = av2;
      if (r == n)
        l = (long)p;
      else if (sq) {
        if (debug_level > 1) err_printf("GaloisAnalysis:non Galois for p=%ld\n", (long)p);
        ga->p = (long)p;
        ga->deg = 0;
        avma = av;
        return;
      }
    }
    O[1] = l;
  }
  ga->p = bestp;
  ga->deg = deg;
  ga->ord = ord;
  ga->l = O[1];
  ga->p4 = n >= 4 ? O[4] : 0;
  ga->group = group;
  ga->next = bestpos;
  if (debug_level > 3)
    err_printf("GaloisAnalysis:p=%ld l=%ld group=%ld deg=%ld ord=%ld\n", bestp, ga->l, group, deg, ord);
  if (debug_level) timer_msg("galoisanalysis()");
  avma = av;
}

// ---------------------------------------------------------------------------
// Values at the roots and polynomials.

GEN vandermondeinversemod(GEN L, GEN T, GEN den, GEN q) {
  ulong av = avma;
  long n = lg(L) - 1;
  GEN Tp = gtoheap(FpX_modp(deriv(T, -1), q));
  scope_exit release([&] { bloc_kill(Tp); });
  GEN M = alloc_typed((ulong)n + 1, t_MAT);
  // Column i is den / T'(L_i) times T / (X - L_i) modulo q, the modular counterpart of
  // vandermondeinverse. It requires T'(L_i) to be invertible modulo q, so the roots must stay
  // distinct modulo the prime under q.
  for (long i = 1; i <= n; i++) {
    ulong av2 = avma;
    GEN z = Fp_invert(FpX_horner(Tp, (GEN)L[i], q), q);
    z = Fp_mul(den, z, q);
    GEN P = FpX_scale(FpX_div_linear(T, (GEN)L[i], q), z, q);
    GEN c = alloc_typed((ulong)n + 1, t_COL);
    // Coefficients start at index 2 of a polynomial, so P[j + 1] is the coefficient of X^(j - 1);
    // positions beyond its length become zero.
    for (long j = 1; j <= n; j++) c[j] = (long)(j + 1 < lg(P) ? Z_copy((GEN)P[j + 1]) : gen_0);
    M[i] = (long)gerepile_copy(av2, c);
  }
  return gerepile_copy(av, M);
}

// Interpolates the values v through the matrix of vandermondeinversemod: M*v is den times the
// coefficient vector modulo q. The result is the true polynomial only if those scaled coefficients
// are smaller than q / 2 in absolute value.
GEN values_to_pol(GEN v, GEN M, GEN den, GEN q, long x) {
  ulong av = avma;
  long n = lg(M) - 1;
  GEN half = gtoheap(Z_shift(q, -1));
  scope_exit release([&] { bloc_kill(half); });
  GEN P = pol_alloc(n + 2, x);
  for (long i = 1; i <= n; i++) {
    GEN r = gen_0;
    for (long j = 1; j <= n; j++) r = Z_add(r, Z_mul(comp((GEN)M[j], i), (GEN)v[j]));
    r = Z_mod(r, q);
    // Moves the residue into the symmetric range around zero: with q = 7, half is 3, so 5 becomes
    // -2 while 3 stays.
    if (Z_cmp(r, half) > 0) r = Z_sub(r, q);
    P[i + 1] = (long)gquotient(r, den);
  }
  return gerepile_copy(av, normalizepol(P));
}

// Builds the polynomial that takes L[j] to L[perm[j]]. M, den and q must belong to the same root
// order as L, since the values are matched to the columns of M by position.
GEN permtopol(GEN perm, GEN L, GEN M, GEN den, GEN q, long x) {
  if (lg(perm) != lg(L)) vesk_error(e_MISC, "incorrect permutation in permtopol");
  ulong av = avma;
  long n = lg(L) - 1;
  GEN v = alloc_typed((ulong)n + 1, t_VEC);
  for (long j = 1; j <= n; j++) v[j] = L[perm[j]];
  return gerepile_copy(av, values_to_pol(v, M, den, q, x));
}

// ---------------------------------------------------------------------------
// Symmetric functions separating orbits.

namespace {

// The power sums of the roots of each orbit (the columns of O) mod q.
GEN orbit_power_sums(GEN O, long e, GEN q) {
  long r = lg(O) - 1;
  GEN s = alloc_typed((ulong)r + 1, t_VEC);
  for (long i = 1; i <= r; i++) {
    GEN c = (GEN)O[i], t = gen_0;
    for (long j = 1; j < lg(c); j++) t = Z_add(t, Fp_power_ulong((GEN)c[j], (ulong)e, q));
    s[i] = (long)Z_mod(t, q);
  }
  return s;
}

// Vectors with fewer than two entries count as equal, which is why fixedfieldsympol checks r >= 2
// before looping on this test.
bool all_equal(GEN v) {
  for (long i = 2; i < lg(v); i++)
    if (!gtestequal((GEN)v[i], (GEN)v[1])) return false;
  return true;
}

// Some pair of orbits agrees in every one of the first j columns.
bool orbits_unseparated(GEN cols, long j, long r) {
  for (long a = 1; a <= r; a++)
    for (long b = a + 1; b <= r; b++) {
      bool same = true;
      for (long k = 1; k <= j && same; k++)
        if (!gtestequal(comp((GEN)cols[k], a), comp((GEN)cols[k], b))) same = false;
      if (same) return true;
    }
  return false;
}

// Compares residues modulo l rather than the values themselves, so a polynomial with these roots
// keeps distinct roots modulo l. The residues stay on the stack for the caller to discard.
bool pairwise_distinct_mod(GEN V, GEN l) {
  long r = lg(V) - 1;
  GEN R = alloc_typed((ulong)r + 1, t_VEC);
  for (long i = 1; i <= r; i++) R[i] = (long)Z_mod((GEN)V[i], l);
  for (long a = 1; a <= r; a++)
    for (long b = a + 1; b <= r; b++)
      if (gtestequal((GEN)R[a], (GEN)R[b])) return false;
  return true;
}

}  // namespace

// Looks for a combination of power sums whose values on the r orbits differ modulo l. Returns [[c,
// w], V, P]: coefficients c, exponents w, the values V, and P, the monic polynomial of degree r
// with roots V, lifted symmetrically from q. When s is given, P must also be squarefree modulo s.
GEN fixedfieldsympol(GEN O, GEN q, GEN l, GEN s, long x) {
  ulong av = avma;
  const long NBMAX = 15;
  long r = lg(O) - 1, m = lg((GEN)O[1]) - 1;
  if (debug_level > 3) err_printf("FixedField: Size: %ldx%ld\n", r, m);
  GEN cols = alloc_typed(NBMAX + 1, t_VEC);
  GEN w = alloc_typed(NBMAX + 1, t_VECSMALL);
  long e = 1;
  // Power sums of exponent above the number of roots are not needed to tell
  // distinct orbits apart; running past that means q is too small.
  long emax = 2 * r * m + NBMAX;
  for (long j = 1; j <= NBMAX; j++, e++) {
    GEN S = orbit_power_sums(O, e, q);
    // An exponent whose power sums agree on all orbits separates nothing and is skipped. With a
    // single orbit the sums agree trivially, so that case must not enter the loop.
    while (r >= 2 && all_equal(S)) {
      if (++e > emax) vesk_error(e_MISC, "p too small in fixedfieldsympol");
      S = orbit_power_sums(O, e, q);
    }
    cols[j] = (long)S;
    w[j] = e;
    // If two orbits agree in each column so far, no combination of these columns can tell them
    // apart, so another power sum is added before trying any.
    if (orbits_unseparated(cols, j, r)) continue;
    GEN c = alloc_typed((ulong)j + 1, t_VECSMALL);
    for (long k = 1; k < j; k++) c[k] = 0;
    // The last coefficient stays 1, so each trial uses the newest column, while the earlier ones
    // run through 0 to 3. With j = 3 that makes at most 16 trials.
    c[j] = 1;
    GEN wj = vecsmall_shorten(w, j);
    if (debug_level > 3) err_printf("FixedField: Weight: %Z\n", wj);
    for (;;) {
      if (debug_level > 5) err_printf("FixedField: Sym: %Z\n", c);
      ulong av2 = avma;
      GEN V = alloc_typed((ulong)r + 1, t_VEC);
      for (long i = 1; i <= r; i++) {
        GEN t = gen_0;
        for (long k = 1; k <= j; k++)
          if (c[k]) t = Z_add(t, Z_mul_sword(c[k], comp((GEN)cols[k], i)));
        V[i] = (long)t;
      }
      if (pairwise_distinct_mod(V, l)) {
        GEN P = FpX_symlift(FpX_from_roots(V, q, x), q);
        if (!s || FpX_sqfree_test(FpX_modp(P, s), s)) {
          if (debug_level > 1) err_printf("FixedField: Found: %Z\n", make_vec2(c, wj));
          return gerepile_copy(av, make_vec3(make_vec2(c, wj), V, P));
        }
      }
      avma = av2;
      // base-4 counter over c[1..j-1], the first digit fastest
      long k = 1;
      while (k < j && c[k] == 3) c[k++] = 0;
      // The carry ran past the last free digit, so the combinations for this j are used up. For j
      // = 1 there is no free digit and one trial is made.
      if (k >= j) break;
      c[k]++;
    }
  }
  vesk_error(e_MISC, "p too small in fixedfieldsympol");
  return nullptr;
}

// Computes the sum for k = 0 to f - 1 of S(y_k) modulo (Tp, p), where S is the sum of c_i X^(w_i),
// y_0 = x and y_k is the k-th iterate of frob. The power table of sigma is built once and reused
// in each composition.
GEN sympol_frobenius_image(GEN sym, long f, GEN frob, GEN Tp, GEN p) {
  ulong av = avma;
  GEN c = (GEN)sym[1], w = (GEN)sym[2];
  GEN sigma = FpX_modp(frob, p);
  long v = varn(Tp);
  GEN V = FpXQ_powtable(sigma, split_blocks(degpol(Tp), 1), Tp, p);
  GEN y = pol_x(v), res = zero_pol(v);
  for (long k = 0; k < f; k++) {
    if (k) y = FpX_FpXQV_compo(y, V, Tp, p);
    for (long i = 1; i < lg(c); i++)
      if (c[i]) res = FpX_sum(res, FpX_scale(FpXQ_power(y, int_from_word(w[i]), Tp, p), int_from_word(c[i]), p), p);
  }
  return gerepile_copy(av, res);
}

// ---------------------------------------------------------------------------
// The special searches of degrees 12 and 24.

namespace {

// The sum over the pairs (a, b) of an involution of the degree-1
// coefficient terms PV[a][b] + PV[b][a], modulo ladic, is small for an
// automorphism.
bool involution_sum_small(galois_test* td, GEN P, const long* mate, long n) {
  ulong av = avma;
  GEN s = gen_0;
  for (long a = 1; a <= n; a++) s = Z_add(s, comp((GEN)P[mate[a]], a));
  s = Z_mod(s, td->ladic);
  // Accepts residues close to 0 from either side, so small negative sums, which appear just below
  // ladic, pass as well.
  bool small = Z_cmp(s, td->borne) <= 0 || Z_cmp(s, td->lborne) >= 0;
  avma = av;
  return small;
}

GEN perm_from_mate(const long* mate, long n) {
  GEN p = alloc_typed((ulong)n + 1, t_VECSMALL);
  for (long i = 1; i <= n; i++) p[i] = mate[i];
  return p;
}

// Backtracking over the fixed-point-free involutions of n points. mate[a] = b goes with mate[b] =
// a, and 0 marks a free point. For n = 12 there are 11 * 9 * 7 * 5 * 3 = 10395 complete pairings.
// The caller must clear mate before starting.
struct a4_search {
  galois_test* td;
  GEN P;
  long n;
  long mate[13];
  long hop = 0, tried = 0;
  GEN found = nullptr;
  // Pairs the points from a on, smallest unpaired first.
  bool pair_from(long a) {
    while (a <= n && mate[a]) a++;
    if (a > n) {
      tried++;
      // The cheap sum test filters complete pairings before the full test_candidate; hop counts
      // those that pass the first test but fail the second.
      if (!involution_sum_small(td, P, mate, n)) return false;
      GEN s = perm_from_mate(mate, n);
      if (test_candidate(td, s)) {
        found = s;
        return true;
      }
      hop++;
      return false;
    }
    for (long b = a + 1; b <= n; b++) {
      if (mate[b]) continue;
      mate[a] = b;
      mate[b] = a;
      if (pair_from(a + 1)) return true;
      // Frees both points again so that the next partner for a starts from the same state.
      mate[a] = mate[b] = 0;
    }
    return false;
  }
};

}  // namespace

// Finds generators of a group of type A4 on the 12 roots: an involution sigma, a commuting
// involution tau, then rho of order 3 that permutes sigma, tau and their product cyclically.
// Returns [[sigma, tau, rho], [2, 2, 3]], or gen_0 with the stack restored as soon as one stage
// fails.
GEN A4GaloisConj(GEN T, galois_test* td) {
  ulong ltop = avma;
  const long n = 12;
  (void)T;
  GEN P = td->PV[td->order[n]];
  if (debug_level > 3) err_printf("A4GaloisConj:I will test %ld permutations\n", 10395L);
  a4_search S;
  S.td = td;
  S.P = P;
  S.n = n;
  for (long i = 0; i <= n; i++) S.mate[i] = 0;
  if (!S.pair_from(1)) {
    if (debug_level && S.hop) err_printf("A4GaloisConj: %ld hop sur %ld iterations\n", S.hop, S.tried);
    avma = ltop;
    return gen_0;
  }
  GEN sigma = S.found;
  long hop = S.hop;
  if (debug_level > 3) err_printf("A4GaloisConj:sigma=%Z \n", sigma);
  // tau: an involution commuting with sigma that pairs its pairs; the
  // orientation of the couple holding point 1 is fixed (tau and tau sigma
  // generate the same group).
  long pa[7], pb[7], np = 0;
  // sigma has no fixed points, so this gives six pairs with the smaller point in pa. The scan is
  // ascending, hence pa[1] = 1.
  for (long i = 1; i <= n; i++)
    if (sigma[i] > i) pa[++np] = i, pb[np] = sigma[i];
  GEN tau = nullptr;
  // the 15 couplings of the six pairs: full[i] is the pair coupled with i
  GEN couplings = alloc_typed(16, t_VEC);
  long nc = 0;
  // Pair 1 is coupled with b1, five choices, and the four pairs left over split in three ways. For
  // b1 = 2, rest is 3, 4, 5, 6, and k = 1 couples 3 with 4 and 5 with 6.
  for (long b1 = 2; b1 <= 6; b1++) {
    long rest[4] = {0, 0, 0, 0}, r = 0;
    for (long i = 2; i <= 6; i++)
      if (i != b1) rest[r++] = i;
    for (long k = 1; k <= 3; k++) {
      long o[2] = {0, 0}, t = 0;
      for (long j = 1; j <= 3; j++)
        if (j != k) o[t++] = rest[j];
      GEN full = alloc_typed(7, t_VECSMALL);
      full[1] = b1;
      full[b1] = 1;
      full[rest[0]] = rest[k];
      full[rest[k]] = rest[0];
      full[o[0]] = o[1];
      full[o[1]] = o[0];
      couplings[++nc] = (long)full;
    }
  }
  long mate[13];
  for (long ic = 1; ic <= nc && !tau; ic++) {
    GEN c = (GEN)couplings[ic];
    // Two bits choose straight or crossed matching for the couples not holding pair 1. Both
    // matchings commute with sigma, so at most 15 * 4 = 60 candidates are tried.
    for (long orient = 0; orient < 4 && !tau; orient++) {
      long bit = 0;
      for (long i = 1; i <= 6; i++) {
        long j = c[i];
        // Visits a couple at its smaller index only, so that one orientation bit is consumed per
        // couple.
        if (j < i) continue;
        long flip = i == 1 ? 0 : (orient >> bit++) & 1;
        if (!flip) {
          mate[pa[i]] = pa[j], mate[pa[j]] = pa[i];
          mate[pb[i]] = pb[j], mate[pb[j]] = pb[i];
        } else {
          mate[pa[i]] = pb[j], mate[pb[j]] = pa[i];
          mate[pb[i]] = pa[j], mate[pa[j]] = pb[i];
        }
      }
      if (!involution_sum_small(td, P, mate, n)) continue;
      GEN t = perm_from_mate(mate, n);
      if (test_candidate(td, t))
        tau = t;
      else
        hop++;
    }
  }
  if (!tau) {
    avma = ltop;
    return gen_0;
  }
  if (debug_level > 3) err_printf("A4GaloisConj:tau=%Z \n", tau);
  GEN st = perm_mul(sigma, tau);
  GEN O = perm_orbits(make_vec2(sigma, tau), n);
  if (debug_level > 3) {
    err_printf("A4GaloisConj:orb=%Z \n", make_vec2(sigma, tau));
    err_printf("A4GaloisConj:O=%Z \n", O);
  }
  // rho: a1 -> x in orbit 2, x -> z in orbit 3, z -> a1, and g.a -> phi(g).rho(a)
  // for g in <sigma, tau>, phi one of the two cyclic actions on sigma, tau,
  // sigma tau.
  GEN V[4] = {perm_unit(n), sigma, tau, st};
  long a1 = ((GEN)O[1])[1];
  GEN O2 = (GEN)O[2], O3 = (GEN)O[3];
  GEN rho = nullptr;
  // Indices refer to V: the first row sends sigma to tau, tau to sigma tau and sigma tau to sigma;
  // the second is the inverse cycle.
  static const long act[2][4] = {{0, 2, 3, 1}, {0, 3, 1, 2}};
  for (long orient = 0; orient < 2 && !rho; orient++)
    for (long ix = 1; ix <= 4 && !rho; ix++)
      for (long iz = 1; iz <= 4 && !rho; iz++) {
        long x = O2[ix], z = O3[iz];
        GEN r = alloc_typed((ulong)n + 1, t_VECSMALL);
        // The points h(a1), h(x) and h(z), with h running through the four group elements, cover
        // the three orbits of four points, so r is completely defined. Two actions and four
        // choices each for x and z give 32 candidates.
        for (long g = 0; g < 4; g++) {
          GEN h = V[g], ph = V[act[orient][g]];
          r[h[a1]] = ph[x];
          r[h[x]] = ph[z];
          r[h[z]] = ph[a1];
        }
        if (test_candidate(td, r))
          rho = r;
        else
          hop++;
      }
  if (!rho) {
    avma = ltop;
    return gen_0;
  }
  if (debug_level) err_printf("A4GaloisConj:%ld hop sur %d iterations max\n", hop, 10395 + 60 + 32);
  return gerepile_copy(ltop, make_vec2(make_vec3(sigma, tau, rho), make_vecsmall3(2, 2, 3)));
}

namespace {

// The data of the degree-24 search at the prime p4: the six factors of T
// mod p4 (of degree 4), the maps between their residue fields, the
// idempotents mod p4 and the cached terms e_k sigma^t mod (TQ, Q).
struct s4_data {
  galois_lift* gl;
  GEN Tp, F, E, isom, terms;
  long x;
};

// A root of F[j] in F_p[x]/F[i] inverse to phi (a root of F[i] mod F[j]).
GEN s4_inverse_root(GEN Fi, GEN Fj, GEN phi, GEN p, long x) {
  // The isomorphism found first may differ from the inverse of phi by a power of Frobenius.
  // Raising r to the p-th power runs through the conjugates, at most deg F_i of them, until r(phi)
  // is x modulo F_j; null means none matched.
  GEN r = FpX_field_isomorphism(Fj, Fi, p);
  for (long k = 0; k < degpol(Fi); k++) {
    if (gtestequal(FpXQ_compose_bsgs(r, phi, Fj, p), pol_x(x))) return r;
    r = FpXQ_power(r, p, Fi, p);
  }
  return nullptr;
}

// The map that sends factor a onto b and b onto a for the three pairs, as a
// root of T modulo (Tp, p), lifted to Q, with its powers 1..23.
GEN s4_pairing(s4_data& D, const long* pj) {
  // Glues the local maps together with the idempotents: g acts modulo each factor as the map
  // belonging to its partner. The lift to Q then provides powers that s4test can reuse for all
  // exponent choices of this pairing.
  galois_lift* gl = D.gl;
  GEN p = gl->p;
  GEN g = zero_pol(D.x);
  for (long k = 0; k < 6; k += 2) {
    long a = pj[k], b = pj[k + 1];
    // mod F_a: the root of F_b; mod F_b: the root of F_a
    g = FpX_sum(g, FpXQ_mul((GEN)D.E[a], comp((GEN)D.isom[b], a), D.Tp, p), p);
    g = FpX_sum(g, FpXQ_mul((GEN)D.E[b], comp((GEN)D.isom[a], b), D.Tp, p), p);
  }
  GEN G = monomorphismlift(gl->T, g, gl, nullptr);
  GEN pw = alloc_typed(25, t_VEC);
  pw[1] = (long)G;
  for (long i = 2; i <= 23; i++) pw[i] = (long)FpXQ_mul((GEN)pw[i - 1], G, gl->TQ, gl->Q);
  return pw;
}

// Reduces the exponent to 0..3 even when negative: t = -1 gives 3, hence slot 4.
GEN s4_term(s4_data& D, long k, long t) { return comp((GEN)D.terms[k], 1 + ((t % 4) + 4) % 4); }

// Sum over the three (i, j, t) of e_i sigma^t + e_j sigma^(-t).
GEN s4_W(s4_data& D, const long (*w)[3]) {
  GEN u = zero_pol(D.x);
  for (long k = 0; k < 3; k++) {
    u = FpX_sum(u, s4_term(D, w[k][0], w[k][2]), D.gl->Q);
    u = FpX_sum(u, s4_term(D, w[k][1], -w[k][2]), D.gl->Q);
  }
  return u;
}

}  // namespace

// Evaluates den * u(G) modulo Q, with the powers of G in liftpow, and tests whether it is an
// automorphism; frob receives the permutation. The constant coefficient is computed first because
// it alone rejects a candidate when it is farther than bornesol from 0 modulo Q.
static long s4test(GEN u, GEN liftpow, galois_lift* gl, GEN frob) {
  if (lg(u) <= 2) return 0;
  ulong av = avma;
  timer_rec ti;
  if (debug_level > 5) timer_start(&ti);
  GEN Q = gl->Q;
  GEN c = lg(u) > 2 ? (GEN)u[2] : gen_0;
  for (long i = 1; i + 2 < lg(u); i++) {
    GEN P = (GEN)liftpow[i];
    if (lg(P) > 2) c = Z_add(c, Z_mul((GEN)P[2], (GEN)u[i + 2]));
  }
  c = Z_mod(Z_mul(c, gl->den), Q);
  if (Z_cmp(c, gl->gb->bornesol) > 0 && Z_cmp(c, Z_sub(Q, gl->gb->bornesol)) < 0) {
    avma = av;
    return 0;
  }
  GEN P = const_to_pol(lg(u) > 2 ? (GEN)u[2] : gen_0, varn(u));
  for (long i = 1; i + 2 < lg(u); i++) P = FpX_sum(P, FpX_scale((GEN)liftpow[i], (GEN)u[i + 2], Q), Q);
  P = FpX_symlift(FpX_scale(P, gl->den, Q), Q);
  long r = lift_to_perm_test(P, gl, frob);
  if (debug_level > 5) timer_msg_at(&ti, "s4test()");
  avma = av;
  return r;
}

// Finds sigma, tau and rho in turn by guessing how they pair the six factors of T modulo gl->p and
// which Frobenius powers accompany the pairing. Returns [generators, orders], or gen_0 if T does
// not have the expected shape or a search fails. p4 is used just as a nonzero flag.
GEN S4GaloisConj(GEN T, galois_lift* gl, long p4) {
  ulong ltop = avma;
  const long n = 24;
  GEN p = gl->p;
  long x = varn(T);
  if (!p4 || degpol(T) != n) return gen_0;
  s4_data D;
  D.gl = gl;
  D.x = x;
  D.Tp = FpX_modp(T, p);
  D.F = (GEN)FpX_factorization(T, p)[1];
  if (lg(D.F) != 7) {
    avma = ltop;
    return gen_0;
  }
  for (long i = 1; i <= 6; i++)
    if (degpol((GEN)D.F[i]) != 4) {
      avma = ltop;
      return gen_0;
    }
  // x^p modulo (Tp, p) is the Frobenius; its lift sigma supplies the powers that are multiplied by
  // the idempotents to form the terms.
  GEN sig = monomorphismlift(T, FpXQ_power(pol_x(x), p, D.Tp, p), gl, nullptr);
  galois_testlift gt;
  frobenius_powers_init(sig, D.F, gl, &gt);
  D.terms = alloc_typed(7, t_VEC);
  for (long k = 1; k <= 6; k++) {
    GEN t = alloc_typed(5, t_VEC);
    for (long e = 0; e < 4; e++)
      t[e + 1] = (long)FpXQ_mul((GEN)gt.bezoutcoeff[k], (GEN)gt.pauto[e + 1], gl->TQ, gl->Q);
    D.terms[k] = (long)t;
  }
  D.E = hensel_idempotents(D.Tp, D.F, p, 1);
  // phi[j]: a root of F_1 mod F_j; inv[j]: the inverse map; isom[i][j]: a
  // root of F_i mod F_j
  GEN phi = alloc_typed(7, t_VEC), inv = alloc_typed(7, t_VEC);
  for (long j = 1; j <= 6; j++) {
    GEN F1 = (GEN)D.F[1], Fj = (GEN)D.F[j];
    phi[j] = (long)(j == 1 ? pol_x(x) : FpX_field_isomorphism(F1, Fj, p));
    if (debug_level > 5) err_printf("S4GaloisConj:Computing isomorphisms %d:%Z\n", (int)j, (GEN)phi[j]);
    GEN r = j == 1 ? pol_x(x) : s4_inverse_root(F1, Fj, (GEN)phi[j], p, x);
    if (!r) {
      avma = ltop;
      return gen_0;
    }
    inv[j] = (long)r;
  }
  D.isom = alloc_typed(7, t_VEC);
  for (long i = 1; i <= 6; i++) {
    GEN row = alloc_typed(7, t_VEC);
    // inv[i] is a root of F_i modulo F_1 and phi[j] a root of F_1 modulo F_j, so their composition
    // is a root of F_i modulo F_j.
    for (long j = 1; j <= 6; j++)
      row[j] = (long)(i == j ? pol_x(x) : FpXQ_compose_bsgs((GEN)inv[i], (GEN)phi[j], (GEN)D.F[j], p));
    D.isom[i] = (long)row;
  }
  GEN pf = alloc_typed((ulong)n + 1, t_VECSMALL);
  long pj[6] = {1, 2, 3, 4, 5, 6}, t1 = 0, t2 = 0, t3 = 0, t4 = 0, t5 = 0, t6 = 0;
  // sigma
  GEN sigma = nullptr;
  // Factors 5 and 6 stay paired while the first four run through their three pairings: 12|34, then
  // 13|24, then 23|14. Each has 4^3 exponent choices, so at most 192 tests are made.
  for (long i = 0; i < 3 && !sigma; i++) {
    if (i == 1) std::swap(pj[1], pj[2]);
    if (i == 2) std::swap(pj[0], pj[2]);
    ulong av = avma;
    GEN pw = s4_pairing(D, pj);
    for (long a = 0; a < 4 && !sigma; a++)
      for (long b = 0; b < 4 && !sigma; b++)
        for (long c = 0; c < 4 && !sigma; c++) {
          long w[3][3] = {{pj[0], pj[1], c}, {pj[2], pj[3], b}, {pj[4], pj[5], a}};
          if (debug_level > 3)
            err_printf("S4GaloisConj:Testing %d/3:%d/4:%d/4:%d/4:%Z\n", (int)i, (int)a, (int)b, (int)c,
                       make_vecsmall3(pj[0], pj[1], pj[2]));
          if (s4test(s4_W(D, w), pw, gl, pf)) {
            // pf is a shared buffer that later tests may overwrite, so the permutation is copied.
            // t1, t2 and t3 keep the exponents in the order of the pairs in pj.
            sigma = vecsmall_copy(pf);
            t1 = c, t2 = b, t3 = a;
          }
        }
    if (!sigma) avma = av;
  }
  if (!sigma) {
    avma = ltop;
    return gen_0;
  }
  if (debug_level > 3) err_printf("S4GaloisConj:sigma=%Z\n", sigma);
  // tau
  GEN tau = nullptr;
  // Rotates the three pairs of sigma together with their exponents, so that t1, t2, t3 keep
  // matching pj. Each pair gets a turn as the one that tau preserves.
  for (long r = 1; r <= 3 && !tau; r++) {
    long q[6] = {pj[2], pj[3], pj[4], pj[5], pj[0], pj[1]};
    for (long k = 0; k < 6; k++) pj[k] = q[k];
    long s1 = t1;
    t1 = t2, t2 = t3, t3 = s1;
    for (long s = 0; s < 2 && !tau; s++) {
      ulong av = avma;
      long pr[6] = {pj[0], pj[2], pj[1], pj[3], pj[4], pj[5]};
      GEN pw = s4_pairing(D, pr);
      for (long w = 0; w <= 2 && !tau; w += 2) {
        t6 = (w + t3) % 4;
        for (long d = 0; d < 4 && !tau; d++) {
          t4 = d;
          // t5 follows from the other exponents, which leaves 2 * 4 tests per pairing instead of
          // 64. For example t1 = 3, t2 = 1, d = 0 gives -2, normalised to 2.
          t5 = ((t2 - t1 + d) % 4 + 4) % 4;
          long W3[3][3] = {{pj[0], pj[2], t4}, {pj[1], pj[3], t5}, {pj[4], pj[5], t6}};
          if (debug_level > 3)
            err_printf("S4GaloisConj:Testing %d/3:%d/2:%d/2:%d/4\n", (int)(r - 1), (int)(w / 2), (int)s, (int)d);
          if (s4test(s4_W(D, W3), pw, gl, pf)) tau = vecsmall_copy(pf);
        }
      }
      // Leaves before the swap below, because the search for rho needs pj and t2 exactly as they
      // were when tau was found.
      if (tau) break;
      avma = av;
      if (s == 0) {
        std::swap(pj[2], pj[3]);
        // s4_W applies +t to the first factor of a pair and -t to the second, so exchanging the
        // two factors negates the exponent: 1 becomes 3.
        t2 = (4 - t2) % 4;
      }
    }
  }
  if (!tau) {
    avma = ltop;
    return gen_0;
  }
  // rho
  long s = (t1 + t2 + t3) % 4;
  // h0 is half of a residue modulo 4, so it is 0 or 1: s = 1, t4 = 3, t5 = 2, t6 = 0 gives 6, then
  // 2, then h0 = 1. The other half modulo 4, h0 + 2, is tried when e >= 4.
  long h0 = (((s + t4 + t5 - t6) % 4 + 4) % 4) / 2;
  long pr[6] = {pj[0], pj[3], pj[1], pj[4], pj[2], pj[5]};
  GEN pw = s4_pairing(D, pr);
  GEN rho = nullptr;
  for (long e = 0; e < 8 && !rho; e++) {
    // m is free and k is tied to m, s and h, so eight tests replace the 64 independent exponent
    // choices.
    long m = e % 4, h = h0 + (e >= 4 ? 2 : 0), k = m + s - h;
    long W3[3][3] = {{pj[0], pj[3], h}, {pj[1], pj[4], m}, {pj[2], pj[5], ((k % 4) + 4) % 4}};
    if (debug_level > 3) err_printf("S4GaloisConj:Testing %d/8 %d:%d:%d\n", (int)e, (int)h, (int)m, (int)(((k % 4) + 4) % 4));
    if (s4test(s4_W(D, W3), pw, gl, pf)) rho = vecsmall_copy(pf);
  }
  if (!rho) {
    avma = ltop;
    return gen_0;
  }
  GEN st = perm_mul(sigma, tau);
  // The generators returned are products of the three permutations found, and their positions must
  // match the orders 2, 2, 3, 2 written into o below.
  GEN g2 = perm_mul(perm_mul(perm_mul(rho, sigma), tau), rho);
  GEN g3 = perm_mul(rho, sigma);
  GEN res = make_vec2(make_vec4(st, g2, g3, sigma), alloc_typed(5, t_VECSMALL));
  GEN o = (GEN)res[2];
  o[1] = 2, o[2] = 2, o[3] = 3, o[4] = 2;
  return gerepile_copy(ltop, res);
}

}  // namespace vesk
