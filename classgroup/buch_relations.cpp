// The relations of the class group computation: their cache, the factoring
// of norms over the factor base, and the searches for relations.
#include <algorithm>
#include <cmath>
#include <vector>

#include "classgroup/buch.h"
#include "generic/generic.h"
#include "ideals/ideals.h"
#include "kernel/int.h"
#include "kernel/real.h"
#include "linalg/linalg.h"
#include "polynomials/polynomials.h"
#include "runtime/runtime.h"

namespace vesk {

// The scratch of the last factoring: entry 0 of fb_fact_index is the number of entries, and
// entries 1 to that number pair a base index with its exponent. Every call of norm_factor
// overwrites it, so a result must be copied before the next one.
long fb_fact_index[FB_FACT_MAX];
long fb_fact_exp[FB_FACT_MAX];

// ---------------------------------------------------------------------------
// The relation cache.

namespace {

void print_relation_exponents(long slot, const relation* r) {
  err_printf("%ld: [", slot);
  GEN e = r->exponents;
  bool first = true;
  for (long i = 1; i < lg(e); i++) {
    if (!e[i]) continue;
    err_printf(first ? "%ld^%ld" : ", %ld^%ld", i, e[i]);
    first = false;
  }
  err_printf("]\n");
}

void cache_resize(relation_cache* cache, long capacity) {
  // The block may move when it grows, so the three pointers are saved as slot numbers and rebuilt.
  // Any other pointer to a relation is invalid afterwards.
  long h = cache->handled ? relation_slot(cache, cache->handled) : 0;
  long l = cache->last ? relation_slot(cache, cache->last) : 0;
  long g = cache->goal ? relation_slot(cache, cache->goal) : 0;
  auto* a = (relation*)vesk_realloc(cache->first, (size_t)(capacity + 1) * sizeof(relation));
  // Slot 0 is a placeholder and relations start at slot 1, hence capacity + 1 entries. A first
  // allocation clears from slot 0, a later one only the slots that are new.
  for (long i = cache->first ? cache->capacity + 1 : 0; i <= capacity; i++) a[i] = relation{};
  cache->first = a;
  cache->capacity = capacity;
  cache->handled = a + h;
  cache->last = a + l;
  cache->goal = a + g;
}

}  // namespace

void relation_cache_free(relation_cache* cache) {
  if (cache->first) {
    // Only slots up to last are released. A relation taken from relation_next but not yet accepted
    // is not counted, and its user has to drop it.
    long n = relation_count(cache);
    for (long i = 1; i <= n; i++) relation_drop(cache->first + i);
    vesk_free(cache->first);
  }
  *cache = relation_cache{};
}

void fb_pass_release(factor_base* F, relation_cache* cache) {
  // The relations go first because they hold pointers into the power tables.
  relation_cache_free(cache);
  power_tables_free(F);
}

void relation_drop(relation* r) {
  // The exponents come from gen_alloc_heap and the other two fields from gtoheap, so they are
  // released differently. The power table is shared between relations and is left to
  // power_tables_free.
  if (r->exponents) vesk_free(r->exponents);
  if (r->element) bloc_kill(r->element);
  if (r->random_exponents) bloc_kill(r->random_exponents);
  *r = relation{};
}

relation* relation_next(relation_cache* cache, long KC) {
  // The slot after last is prepared but last does not move: the caller accepts the relation by
  // setting cache->last, or gives it up with relation_drop. A second call before either would
  // reuse the slot and lose its exponent vector.
  long slot = relation_count(cache) + 1;
  if (slot > cache->capacity) cache_resize(cache, cache->capacity ? 2 * cache->capacity : 16);
  relation* r = cache->first + slot;
  GEN e = gen_alloc_heap(t_VECSMALL, KC + 1);
  for (long i = 1; i <= KC; i++) e[i] = 0;
  *r = relation{e, 0, nullptr, nullptr, nullptr};
  return r;
}

void relation_cache_init(relation_cache* cache, const factor_base* F, long RU) {
  // The goal is slot KC + RU + 4, more than the KC relations that full rank needs.
  long n = F->KC + RU + 4;
  if (debug_level) err_printf("KCZ = %ld, KC = %ld, n = %ld\n", F->KCZ, F->KC, n);
  relation_cache_free(cache);
  cache_resize(cache, 10 * n + 50);
  // handled at slot 0 means that no relation has been processed yet, not even the ones entered
  // below.
  cache->handled = cache->first;
  cache->last = cache->first;
  cache->goal = cache->first + n;
  for (long i = 1; i <= F->KCZ; i++) {
    ulong p = fb_prime(F, i);
    // For a complete prime, (p) is the product of P^e over its ideals, a relation that costs no
    // search. Its element field stays null.
    if (!fb_LV_complete(F, p)) continue;
    GEN L = fb_LV(F, p);
    long off = fb_offset(F, p);
    relation* r = relation_next(cache, F->KC);
    for (long j = 1; j < lg(L); j++) r->exponents[off + j] = int_to_word(pr_get_e(comp(L, j)));
    // Every ramification index is at least 1, so the first nonzero exponent is at the first ideal
    // of p.
    r->lead = off + 1;
    cache->last = r;
    if (debug_level) print_relation_exponents(relation_slot(cache, r), r);
  }
}

void relation_cache_reserve(relation_cache* cache, long need) {
  // The capacity doubles until count + need is strictly below it: 10 relations and a need of 6
  // make 16, which does not fit a capacity of 16, so it becomes 32.
  long m = cache->capacity ? cache->capacity : 16;
  while (relation_count(cache) + need >= m) m *= 2;
  if (m != cache->capacity) cache_resize(cache, m);
}

GEN relation_cache_exponents(const relation_cache* cache, long a, long b) {
  // The columns are the exponent vectors of the cache itself, not copies, so the matrix is valid
  // only while those relations are kept. An empty range gives a matrix without columns.
  GEN M = alloc_typed((ulong)(b >= a ? b - a + 1 : 0) + 1, t_MAT);
  for (long i = a; i <= b; i++) M[i - a + 1] = (long)cache->first[i].exponents;
  return M;
}

// ---------------------------------------------------------------------------
// Factoring over the base.

namespace {

bool scratch_push(long index, long exponent) {
  // A full scratch answers false, and the factoring then counts as failed.
  long n = fb_fact_index[0];
  if (n + 1 >= FB_FACT_MAX) return false;
  fb_fact_index[n + 1] = index;
  fb_fact_exp[n + 1] = exponent;
  fb_fact_index[0] = n + 1;
  return true;
}

// The exponents at the base ideals above p of I (m null), of m (I null) or
// of (m) / I, appended to the scratch; 1 when they account for the
// p-part k of the norm.
long prime_split_exponents(const factor_base* F, ulong p, long k, GEN nf, GEN I, GEN m) {
  GEN L = fb_LV(F, p), P = int_from_word((long)p);
  long off = fb_offset(F, p);
  for (long j = 1; j < lg(L); j++) {
    GEN pr = comp(L, j);
    long v;
    if (!m) {
      v = idealval(nf, I, pr);
    } else {
      v = zk_elt_val(nf, m, P, pr_get_b(pr), nullptr);
      if (I && v) v -= idealval(nf, I, pr);
    }
    if (!v) continue;
    if (!scratch_push(off + j, v)) return 0;
    // Each ideal accounts for v * f factors p of the norm. With k = 3, one ideal with v = 1, f = 1
    // and one with v = 1, f = 2 bring k to 0. If k does not reach 0, an ideal above p outside the
    // base takes part, and the factoring fails.
    k -= v * int_to_word(pr_get_f(pr));
    if (!k) return 1;
  }
  return 0;
}

// The inverse of a modulo the prime p, 0 < a < p.
ulong word_inverse(ulong a, ulong p) {
  // Extended Euclid with u * a congruent to r modulo p at each step. For a = 3, p = 7 the
  // remainders 7, 3, 1, 0 lead to u0 = -2, which is returned as 5, and 3 * 5 = 15 = 1 mod 7.
  long r0 = (long)p, r1 = (long)a, u0 = 0, u1 = 1;
  while (r1) {
    long q = r0 / r1, t = r0 - q * r1;
    r0 = r1;
    r1 = t;
    t = u0 - q * u1;
    u0 = u1;
    u1 = t;
  }
  return (ulong)(u0 < 0 ? u0 + (long)p : u0);
}

}  // namespace

long norm_factor(const factor_base* F, GEN nf, GEN I, GEN m, GEN N) {
  fb_fact_index[0] = 0;
  if (Z_equal_sword(1, N)) return 1;
  ulong av = avma;
  // valuations of the primes divided out, in the order of primes
  long* val = (long*)vesk_malloc((size_t)(F->KCZ + 1) * sizeof(long));
  heap_block_guard g(val);
  long i = 1, KCZ = F->KCZ;
  bool stopped = false;
  // Trial division by the base primes in order. N = 84 leaves 21 after 2 and 7 after 3, where 3 *
  // 3 >= 7 stops the loop; then last = 2 and 7 is the cofactor to look up.
  for (; i <= KCZ; i++) {
    ulong p = fb_prime(F, i), r;
    long v = 0;
    for (;;) {
      GEN q = Z_divrem_uword(N, p, &r);
      if (r) break;
      N = q;
      v++;
    }
    val[i] = v;
    ulong av2 = avma;
    stopped = Z_cmp(Z_mul_uwords(p, p), N) >= 0;
    avma = av2;
    if (stopped) break;
  }
  // Every base prime was tried and the cofactor is still above the square of the last one, so N
  // does not factor over the base.
  if (!stopped) return (avma = av, 0);
  long last = i;
  ulong rest = 1;
  if (!Z_equal_sword(1, N)) {
    // the cofactor must be a base prime: a power of an inert prime or a
    // prime without base ideals has no exponents here
    if (Z_abs_cmp_word(fb_prime(F, KCZ), N) < 0) return (avma = av, 0);
    rest = int_to_uword(N);
    // The comparison with the largest base prime keeps rest within the bounds of LV. A number that
    // is not a prime with base ideals has no list there, which also turns away a composite
    // cofactor.
    GEN L = comp(F->LV, (long)rest);
    if (typ(L) != t_VEC || lg(L) == 1) return (avma = av, 0);
  }
  // The valuations, the expensive part, are computed only after the norm is known to split over
  // primes of the base.
  for (i = 1; i <= last; i++) {
    if (!val[i]) continue;
    if (!prime_split_exponents(F, fb_prime(F, i), val[i], nf, I, m)) return (avma = av, 0);
  }
  long ok = rest == 1 || prime_split_exponents(F, rest, 1, nf, I, m);
  avma = av;
  return ok;
}

long element_factor(const factor_base* F, GEN nf, GEN I, GEN m) {
  ulong av = avma;
  GEN N;
  // The norm of a rational element is its power to the degree, which spares the resultant.
  if (col_is_rational(m)) {
    N = Z_pow_word(Z_abs_copy(comp(m, 1)), (ulong)nf_get_degree(nf));
  } else {
    N = resultant(nf_get_pol(nf), basis_to_pol(nf, m));
    if (sgn(N) < 0) N = Z_neg_copy(N);
  }
  // m lies in I, so the norm of I, the product of its HNF diagonal, divides the norm of m exactly.
  if (I) N = Z_divexact(N, hnf_diagprod(I));
  long r = norm_factor(F, nf, I, m, N);
  avma = av;
  return r;
}

// Tests whether V is independent modulo p of the vectors accepted before. B is the accumulated
// base change, starting as the identity, and L marks the pivot rows in use. Both are updated in
// place, and only on success; a dependent V gives 0.
long rank_mod_p_add(GEN V, GEN B, GEN L, ulong p) {
  ulong av = avma;
  long n = lg(V) - 1;
  GEN v = alloc_typed((ulong)n + 1, t_VECSMALL);
  for (long i = 1; i <= n; i++) {
    long r = V[i] % (long)p;
    v[i] = r < 0 ? r + (long)p : r;
  }
  GEN a = Flm_mulcol(B, v, p);
  if (debug_level > 6) {
    err_printf("adding vector = %Z\n", V);
    err_printf("vector in new basis = %Z\n", a);
    err_printf("list = %Z\n", L);
    err_printf("base change =\n%Z\n", B);
  }
  // In the current basis V depends on the earlier vectors exactly when its nonzero entries all lie
  // in pivot rows.
  long k = 1;
  while (k <= n && (L[k] || !a[k])) k++;
  if (k > n) return (avma = av, 0);
  ulong t = word_inverse((ulong)a[k], p);
  L[k] = 1;
  // The entries below the pivot become the multipliers that clear them. For V = (2, 1) modulo 7
  // and B the identity, t = 4 and a[2] = 3, so the first column of B becomes (4, 3) and B * V =
  // (8, 7) = (1, 0).
  for (long i = k + 1; i <= n; i++)
    if (a[i]) a[i] = (long)(p - ((ulong)a[i] * t) % p);
  for (long j = 1; j <= k; j++) {
    GEN c = comp(B, j);
    ulong x = (ulong)c[k];
    if (!x) continue;
    c[k] = (long)((x * t) % p);
    for (long i = k + 1; i <= n; i++) {
      // A column that has not been a pivot is still a unit vector, so column k has only zeros
      // below its diagonal and nothing needs adding.
      if (j == k)
        c[i] = (long)((x * (ulong)a[i]) % p);
      else
        c[i] = (long)((x * (ulong)a[i] + (ulong)c[i]) % p);
    }
  }
  avma = av;
  return 1;
}

// ---------------------------------------------------------------------------
// Small-norm relations.

namespace {

// Independence modulo this prime proves independence over the rationals. The converse can fail,
// which costs a usable relation but does no harm to the rank.
constexpr ulong RANK_PRIME = 27449;
constexpr long SMALL_VECTORS_MAX = 500;  // vectors tried per ideal
constexpr long DEPENDENT_MAX = 20;       // consecutive dependent relations per ideal

// The entries of M (reals and complexes) at prec words.
GEN matrix_to_prec(GEN M, long prec) {
  return map_components(
      M, [prec](GEN c) { return map_components(c, [prec](GEN x) { return gtofp(x, prec); }); });
}

double to_double(GEN x) { return typ(x) == t_INT ? (double)int_to_word(x) : rtodbl(x); }

// The exponents of the scratch into the relation.
void relation_from_scratch(relation* r) {
  // The exponents are assigned, not added, so the relation must be fresh from relation_next.
  for (long i = 1; i <= fb_fact_index[0]; i++) r->exponents[fb_fact_index[i]] = fb_fact_exp[i];
}

long first_nonzero(GEN e) {
  for (long i = 1; i < lg(e); i++)
    if (e[i]) return i;
  return 0;
}

long vec_gcd_is_one(const double* x, long n) {
  // A vector with a common factor is a multiple of a shorter one and brings no new relation. The
  // zero vector has gcd 0 and is refused too.
  ulong g = 0;
  for (long i = 1; i <= n; i++) g = W_gcd((long)std::fabs(x[i]), (long)g);
  return g == 1;
}

// State shared by the ideals of one small_norm run. B and L carry the rank information from one
// ideal to the next; total counts the elements whose norm was tried and kept the relations
// accepted.
struct small_norm_state {
  relation_cache* cache;
  factor_base* F;
  GEN nf, M, B, L;
  long KC, r1, nbrelpid;
  long total = 0, kept = 0;
  bool goal_reached = false;
};

// One ideal's enumeration; answers when the ideal is abandoned or the
// cache has reached its goal.
void small_norm_ideal(small_norm_state& S, long index, long prec) {
  factor_base* F = S.F;
  GEN nf = S.nf;
  GEN P = comp(F->ideals, index);
  if (debug_level > 1)
    err_printf("\n*** Ideal no %ld: [%Z, %Z, %Z, %Z]\n", index, pr_get_p(P), pr_get_gen(P), pr_get_e(P),
               pr_get_f(P));
  long N = nf_get_degree(nf);
  // The first LLL shortens the integral basis, the second one reduces it for the form given by G0.
  // Short coordinate vectors over X then give elements of small size at all embeddings.
  GEN X = lllint_param(pr_to_hnf(nf, P), 4);
  GEN u = lll(gtimes(F->G0, X), 4);
  X = gtimes(X, u);
  GEN Q = qf_cholesky_R(gtimes(nf_get_G(nf), X), prec);
  if (!Q) vesk_error(e_BUG, "small_norm (precision too low)");
  std::vector<double> v((size_t)N + 1), x((size_t)N + 1), y((size_t)N + 2), z((size_t)N + 2);
  std::vector<double> q((size_t)(N + 1) * (size_t)(N + 1));
  auto qq = [&](long j, long i) -> double& { return q[(size_t)(j * (N + 1) + i)]; };
  // The form is the sum over i of v[i] * (x[i] + sum over j > i of q(i, j) * x[j])^2.
  for (long i = 1; i <= N; i++) {
    v[(size_t)i] = to_double(mcoef(Q, i, i));
    for (long j = 1; j < i; j++) qq(j, i) = to_double(mcoef(Q, j, i));
  }
  // a square coefficient that is not positive is a precision failure; the
  // enumeration below would not end
  for (long i = 1; i <= N; i++)
    if (!(v[(size_t)i] > 0) || !std::isfinite(v[(size_t)i])) vesk_error(e_BUG, "small_norm (precision too low)");
  if (debug_level > 3) {
    for (long i = 1; i <= N; i++) err_printf("v[%ld]=%.4g ", i, v[(size_t)i]);
    err_printf("\n");
  }
  // v[1] and v[1] * q(1, 2)^2 + v[2] are the values of the form at the first two basis vectors.
  // The bound is twice the larger, but at most 8 * v[1]; v = (1, 6) with q(1, 2) = 0 gives 12, cut
  // to 8. The degree must be at least 2.
  double BOUND = std::max(v[1] * qq(1, 2) * qq(1, 2) + v[2], v[1]);
  BOUND *= 2;
  if (BOUND > 8 * v[1]) BOUND = 8 * v[1];
  if (debug_level > 1) err_printf("BOUND = %.4g\n", BOUND);
  // A little slack keeps vectors on the boundary from being lost to rounding.
  BOUND *= 1.000001;
  long counted = 0, nbrel = 0, dependent = 0;
  ulong av = avma;
  // Fincke-Pohst from the last coordinate: y[k] is the part of Q(x) from
  // the coordinates above k, z[k] the centre of coordinate k
  long k = N;
  y[(size_t)N] = 0;
  z[(size_t)N] = 0;
  x[(size_t)N] = std::floor(std::sqrt(BOUND / v[(size_t)N]));
  for (;;) {
    double t = x[(size_t)k] + z[(size_t)k];
    double yk = y[(size_t)k] + t * t * v[(size_t)k];
    // Coordinates run downwards from their largest value, so exceeding the bound ends the level.
    // The walk goes back up and lowers the next coordinate; passing the top coordinate ends the
    // enumeration.
    if (yk > BOUND) {
      if (++k > N) return;
      x[(size_t)k] -= 1;
      continue;
    }
    if (k > 1) {
      k--;
      y[(size_t)k] = yk;
      double c = 0;
      for (long j = k + 1; j <= N; j++) c += qq(k, j) * x[(size_t)j];
      z[(size_t)k] = c;
      x[(size_t)k] = std::floor(std::sqrt((BOUND - yk) / v[(size_t)k]) - c);
      continue;
    }
    // the coordinates above the first are 0: the rest are multiples of the
    // first basis vector
    if (y[1] <= 1e-6) return;
    // Each candidate starts from an empty stack, as accepted elements have already been copied to
    // the heap.
    avma = av;
    bool take = vec_gcd_is_one(x.data(), N);
    GEN xc = nullptr, el = nullptr;
    if (take) {
      xc = alloc_typed((ulong)N + 1, t_COL);
      for (long i = 1; i <= N; i++) xc[i] = (long)int_from_word((long)x[(size_t)i]);
      el = gtimes(X, xc);
      take = !col_is_rational(el);
    }
    // The coordinate moves on only after xc has been built from it, and before the next continue,
    // so that a refused vector is not met again.
    x[1] -= 1;
    if (!take) continue;
    S.total++;
    counted++;
    // The product of the embeddings is a real close to an integer, and rounding recovers the exact
    // norm. The sign has no bearing on the ideal.
    GEN Nm = ground(norm_from_embeddings(S.r1, gtimes(S.M, el)));
    if (typ(Nm) != t_INT) vesk_error(e_BUG, "small_norm (precision too low)");
    if (sgn(Nm) < 0) Nm = Z_neg_copy(Nm);
    if (!sgn(Nm) || !norm_factor(F, nf, nullptr, el, Nm)) {
      if (debug_level > 1) err_printf(".");
    } else {
      relation* r = relation_next(S.cache, S.KC);
      relation_from_scratch(r);
      long slot = relation_slot(S.cache, r);
      // Past slot KC no independence is asked: the rank cannot exceed KC, while the goal lies
      // beyond it.
      if (slot < 2 || slot > S.KC || rank_mod_p_add(r->exponents, S.B, S.L, RANK_PRIME)) {
        r->lead = first_nonzero(r->exponents);
        r->element = gtoheap(el);
        S.cache->last = r;
        dependent = 0;
        nbrel++;
        S.kept++;
        if (debug_level) print_relation_exponents(slot, r);
        // Both pointers refer to the same block even after a resize, so comparing them compares
        // slots.
        if (S.cache->last >= S.cache->goal) {
          S.goal_reached = true;
          return;
        }
        if (nbrel >= S.nbrelpid) return;
      } else {
        relation_drop(r);
        if (debug_level > 1) err_printf("*");
        // The count restarts with each relation kept, so only an unbroken run of dependent ones
        // abandons the ideal.
        if (++dependent > DEPENDENT_MAX) return;
      }
    }
    if (counted >= SMALL_VECTORS_MAX) return;
  }
}

}  // namespace

void small_norm(relation_cache* cache, factor_base* F, double LOGD, GEN nf, long nbrelpid, long LIMC2) {
  ulong av = avma;
  long N = nf_get_degree(nf), KC = F->KC;
  long prec = nfroots_prec(nf);
  timer_rec T;
  timer_start(&T);
  small_norm_state S;
  S.cache = cache;
  S.F = F;
  S.nf = nf;
  S.KC = KC;
  S.r1 = nf_get_r1(nf);
  S.nbrelpid = nbrelpid;
  S.L = alloc_typed((ulong)KC + 1, t_VECSMALL);
  for (long i = 1; i <= KC; i++) S.L[i] = 0;
  // B starts as the identity and takes in the relations already cached, so that small norms are
  // tested against those too.
  S.B = matid_Flm(KC);
  for (long i = 1; i <= relation_count(cache); i++)
    rank_mod_p_add(cache->first[i].exponents, S.B, S.L, RANK_PRIME);
  if (debug_level)
    err_printf("\n#### Looking for %ld relations (small norms)\n",
               relation_slot(cache, cache->goal) - relation_count(cache));
  GEN M = nf_get_M(nf);
  double n = (double)N;
  // bound is a natural logarithm, and dividing by 32 log 2 turns it into words of 32 bits. A bound
  // of 100 gives 4.5, rounded up to 5, and precbound = 8. Lowering the precision of M makes each
  // norm cheaper.
  double bound =
      std::log((double)LIMC2) + (n / 2) * (std::log(8 / n) + ((n - 1) / 2) * std::log(4.0 / 3.0)) + LOGD / 2;
  long precbound = 3 + (long)std::ceil(bound / (32 * std::log(2.0)));
  if (precbound < prec) M = matrix_to_prec(M, precbound);
  S.M = M;
  // The ideals are taken from the last index down. Resetting the stack after each one leaves B and
  // L intact, because they were allocated before av2 and are changed in place.
  for (long index = KC; index >= 1 && !S.goal_reached; index--) {
    ulong av2 = avma;
    if (cache->last >= cache->goal) break;
    small_norm_ideal(S, index, prec);
    avma = av2;
    if (debug_level > 1) timer_msg_at(&T, "for this ideal");
  }
  if (debug_level) {
    err_printf("\n");
    timer_msg("small norm relations");
    err_printf("  small norms gave %ld relations.\n", S.kept);
    if (S.total)
      err_printf("  nb. fact./nb. small norm = %ld/%ld = %.3f\n", S.kept, S.total,
                 (double)S.kept / (double)S.total);
  }
  avma = av;
}

// ---------------------------------------------------------------------------
// Random relations.

namespace {

constexpr long CANCELLED_MAX = 50;
// Rounds in a row without a new relation before the search gives up and
// lets the caller enlarge the factor base; the draws of one product.
constexpr long FRUITLESS_ROUNDS_MAX = 20000;
constexpr long DRAWS_MAX = 10000;

// I times the reduced powers that ex selects; false when ex is 0 (the
// product would be I itself).
GEN random_product(const factor_base* F, GEN nf, GEN I, GEN ex) {
  const power_table* T = F->powers;
  long n = lg(ex) - 1;
  for (long d = 0; d < DRAWS_MAX; d++) {
    GEN J = I;
    for (long i = 1; i <= n; i++) {
      // Four random bits give 0 to 15, reduced below the order, so even an ideal of order 17 gets
      // exponents of at most 15. An ideal of order 1 always gets 0.
      ex[i] = (long)(random_bits(4) % (ulong)T->orders[i]);
      if (ex[i]) J = ideal_mul_twoelt(nf, J, comp(comp(T->ideals, i), ex[i]));
    }
    // Without a nonzero exponent J is still the same object as I, so comparing pointers is enough
    // to ask for another draw.
    if (J != I) return J;
  }
  vesk_error(e_MISC, "no random product of the sub factor base in random_relation_search");
}

// A small element of I in direction k: the first LLL vector, the second
// when the first is rational.
GEN direction_element(const factor_base* F, GEN I, long k) {
  // LLL on the weighted matrix gives short vectors for the norm of direction k, so different k can
  // give different small elements of the same ideal.
  GEN u = lll(gtimes(comp(F->weighted_G, k), I), 4);
  GEN m = gtimes(I, comp(u, 1));
  if (col_is_rational(m) && lg(u) > 2) m = gtimes(I, comp(u, 2));
  return m;
}

// I primitive when its last diagonal entry is not 1; *c the content or null.
GEN ideal_primitive(GEN I, GEN* c) {
  *c = nullptr;
  long n = lg(I) - 1;
  // A common factor of the matrix would divide its last diagonal entry too, so a 1 there proves
  // the ideal primitive without computing the content.
  if (gtestone(mcoef(I, n, n))) return I;
  return Q_split_content(I, c);
}

bool same_as_earlier(const relation_cache* cache, const relation* r) {
  long KC = lg(r->exponents) - 1;
  for (const relation* s = cache->first + 1; s <= cache->last; s++) {
    if (s->lead != r->lead) continue;
    bool same = true;
    // Leads are equal at this point and entries before the lead are zero in both, so the
    // comparison starts there. The candidate sits behind last and is not compared with itself.
    for (long i = r->lead; i <= KC && same; i++) same = s->exponents[i] == r->exponents[i];
    if (same) return true;
  }
  return false;
}

}  // namespace

long random_relation_search(relation_cache* cache, factor_base* F, GEN nf, GEN L, long* pjid) {
  ulong av = avma;
  long KC = F->KC, nbG = lg(F->weighted_G) - 1, n = fb_subFB_size(F);
  GEN ex = alloc_typed((ulong)n + 1, t_VECSMALL);
  if (debug_level) {
    long need = relation_slot(cache, cache->goal) - relation_count(cache);
    err_printf("\n(more relations needed: %ld)\n", need > 1 ? need : 1);
    if (L) err_printf("looking hard for %Z\n", L);
  }
  timer_rec T;
  timer_start(&T);
  long jid = *pjid, cpt = 0, lpos = 0, cancelled = 0, fruitless = 0;
  ulong av1 = avma;
  for (;;) {
    avma = av1;
    // the ideal of this round
    // with a list, each ideal serves four rounds (the one used last three
    // more); without, the base is walked cyclically
    if (L && ++cpt == 4) {
      cpt = 0;
      if (++lpos < lg(L))
        jid = L[lpos];
      else
        L = nullptr;
    }
    if (!L) jid = jid % KC + 1;
    if (!jid) jid = 1;
    // Each round counts, including those that leave early below; only a new relation resets the
    // count.
    if (++fruitless > FRUITLESS_ROUNDS_MAX) {
      *pjid = jid;
      avma = av;
      return 0;
    }
    GEN P = pr_to_hnf(nf, comp(F->ideals, jid));
    GEN I = random_product(F, nf, P, ex), c;
    I = ideal_primitive(I, &c);
    if (gtestone(mcoef(I, 1, 1))) continue;
    if (debug_level > 1) err_printf("(%ld)", jid);
    for (long k = 1; k <= nbG; k++) {
      ulong av2 = avma;
      GEN m = direction_element(F, I, k);
      if (debug_level > 5) err_printf("\nm = %Z\n", m);
      if (!element_factor(F, nf, I, m)) {
        if (debug_level > 1) err_printf(".");
        avma = av2;
        continue;
      }
      relation* r = relation_next(cache, KC);
      relation_from_scratch(r);
      r->exponents[jid] += 1;
      for (long i = 1; i <= n; i++) r->exponents[F->subFB[i]] += ex[i];
      r->lead = first_nonzero(r->exponents);
      if (!r->lead || same_as_earlier(cache, r)) {
        if (debug_level > 1) {
          err_printf("relation cancelled: ");
          if (debug_level > 3) err_printf("(jid=%ld,jdir=%ld)", jid, k);
          print_relation_exponents(relation_slot(cache, r), r);
        }
        relation_drop(r);
        avma = av2;
        cancelled++;
        // With a list, one duplicate is enough to drop it and return to the cyclic walk. Without
        // one, more than CANCELLED_MAX duplicates since the last new relation end the search.
        if (!L) {
          if (cancelled > CANCELLED_MAX) {
            *pjid = jid;
            avma = av;
            return 0;
          }
        } else {
          L = nullptr;
          cancelled = 0;
        }
        break;
      }
      // the content taken off I belongs to the element of the relation
      if (c) m = gtimes(c, m);
      r->element = gtoheap(m);
      // m belongs to the product of the reduced ideals, while the exponents count true powers. The
      // drawn exponents and the table are kept because the elements linking the two are found
      // through them.
      r->random_exponents = gtoheap(ex);
      r->powers = F->powers;
      cache->last = r;
      fruitless = 0;
      if (debug_level) {
        err_printf("\n++++ cglob = %ld: new relation (need %ld)", relation_slot(cache, r),
                   relation_slot(cache, cache->goal));
        print_relation_exponents(relation_slot(cache, r), r);
        timer_msg_at(&T, "for this relation");
      }
      if (cache->last >= cache->goal) {
        *pjid = jid;
        avma = av;
        return 1;
      }
      cancelled = 0;
      // One relation is taken from each product; the next round draws a new one.
      break;
    }
  }
}

// ---------------------------------------------------------------------------
// Honesty check.

namespace {

constexpr long HONEST_ATTEMPTS = 51;

// One attempt for P: P times a random product of reduced powers factors
// over the base in some direction.
bool honest_attempt(const factor_base* F, GEN nf, GEN P) {
  const power_table* T = F->powers;
  long n = fb_subFB_size(F), nbG = lg(F->weighted_G) - 1;
  // Here it does no harm if every exponent is 0, since P alone may be tried as well, so there is
  // no redraw as in random_product.
  GEN I = P;
  for (long i = 1; i <= n; i++) {
    long e = (long)(random_bits(4) % (ulong)T->orders[i]);
    if (e) I = ideal_mul_twoelt(nf, I, comp(comp(T->ideals, i), e));
  }
  GEN c;
  I = ideal_primitive(I, &c);
  for (long k = 1; k <= nbG; k++) {
    GEN m = direction_element(F, I, k);
    if (debug_level > 5) err_printf("\nm = %Z\n", m);
    // Success writes P, up to a principal ideal, as a product of base ideals. Only the yes or no
    // is used; the scratch is not turned into a relation.
    if (element_factor(F, nf, I, m)) return true;
  }
  return false;
}

}  // namespace

long be_honest(factor_base* F, GEN nf) {
  // Checks that the ideals for primes beyond KCZ, up to KCZ2, add no new classes: each one must
  // factor, after multiplication by random powers, over primes already in use. It needs the power
  // table and the weighted matrices, and answers 0 at the first ideal that fails all its attempts.
  long KCZ = F->KCZ;
  if (debug_level)
    err_printf("Be honest for %ld primes from %ld to %ld\n", F->KCZ2 - KCZ, F->primes[KCZ + 1],
               F->primes[F->KCZ2]);
  // KCZ grows while the check runs, so that later primes may use earlier
  // ones; it is put back on every exit
  scope_exit restore([F, KCZ] { F->KCZ = KCZ; });
  ulong av = avma;
  for (long i = KCZ + 1; i <= F->KCZ2; i++) {
    ulong p = fb_prime(F, i);
    if (debug_level > 1) err_printf("%ld ", (long)p);
    GEN L = fb_LV(F, p);
    long nt = lg(L) - 1;
    // The last ideal of a complete prime follows from the others through (p) when its ramification
    // index is 1, so it needs no check.
    if (fb_LV_complete(F, p) && Z_equal_sword(1, pr_get_e(comp(L, nt)))) nt--;
    for (long j = 1; j <= nt; j++) {
      GEN pr = gdup_shallow(comp(L, j));
      // The factor base keeps b as a matrix; the ideal is built from the element, its first
      // column. The copy leaves the entry of the base unchanged.
      pr[PR_B] = (long)comp(pr_get_b(pr), 1);
      GEN P = pr_to_hnf(nf, pr);
      long a = 0;
      for (; a < HONEST_ATTEMPTS; a++) {
        ulong av2 = avma;
        bool ok = honest_attempt(F, nf, P);
        avma = av2;
        if (ok) break;
      }
      if (a == HONEST_ATTEMPTS) {
        vesk_warn(e_WARN, "be_honest() failure on prime %Z\n", pr);
        avma = av;
        return 0;
      }
    }
    // The prime joins the base only after all its checked ideals have passed. norm_factor reads
    // KCZ, so from here on it may divide by this prime too.
    F->KCZ++;
    avma = av;
  }
  if (debug_level) {
    if (debug_level > 1) err_printf("\n");
    timer_msg("be honest");
  }
  return 1;
}

}  // namespace vesk
