// The relations of the class group computation: their cache, the factoring
// of norms over the factor base, and the searches for relations.
#include <cmath>

#include "classgroup/buch.h"
#include "generic/generic.h"
#include "ideals/ideals.h"
#include "kernel/int.h"
#include "kernel/real.h"
#include "linalg/linalg.h"
#include "polynomials/polynomials.h"
#include "runtime/runtime.h"

namespace vesk {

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
  long h = cache->handled ? relation_slot(cache, cache->handled) : 0;
  long l = cache->last ? relation_slot(cache, cache->last) : 0;
  long g = cache->goal ? relation_slot(cache, cache->goal) : 0;
  auto* a = (relation*)vesk_realloc(cache->first, (size_t)(capacity + 1) * sizeof(relation));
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
    long n = relation_count(cache);
    for (long i = 1; i <= n; i++) relation_drop(cache->first + i);
    vesk_free(cache->first);
  }
  *cache = relation_cache{};
}

void fb_pass_release(factor_base* F, relation_cache* cache) {
  relation_cache_free(cache);
  power_tables_free(F);
}

void relation_drop(relation* r) {
  if (r->exponents) vesk_free(r->exponents);
  if (r->element) bloc_kill(r->element);
  if (r->random_exponents) bloc_kill(r->random_exponents);
  *r = relation{};
}

relation* relation_next(relation_cache* cache, long KC) {
  long slot = relation_count(cache) + 1;
  if (slot > cache->capacity) cache_resize(cache, 2 * cache->capacity);
  relation* r = cache->first + slot;
  GEN e = gen_alloc_heap(t_VECSMALL, KC + 1);
  for (long i = 1; i <= KC; i++) e[i] = 0;
  *r = relation{e, 0, nullptr, nullptr, nullptr};
  return r;
}

void relation_cache_init(relation_cache* cache, const factor_base* F, long RU) {
  long n = F->KC + RU + 4;
  if (debug_level) err_printf("KCZ = %ld, KC = %ld, n = %ld\n", F->KCZ, F->KC, n);
  relation_cache_free(cache);
  cache_resize(cache, 10 * n + 50);
  cache->handled = cache->first;
  cache->last = cache->first;
  cache->goal = cache->first + n;
  for (long i = 1; i <= F->KCZ; i++) {
    ulong p = fb_prime(F, i);
    if (!fb_LV_complete(F, p)) continue;
    GEN L = fb_LV(F, p);
    long off = fb_offset(F, p);
    relation* r = relation_next(cache, F->KC);
    for (long j = 1; j < lg(L); j++) r->exponents[off + j] = int_to_word(pr_get_e(comp(L, j)));
    r->lead = off + 1;
    cache->last = r;
    if (debug_level) print_relation_exponents(relation_slot(cache, r), r);
  }
}

void relation_cache_reserve(relation_cache* cache, long need) {
  long m = cache->capacity;
  while (relation_count(cache) + need >= m) m *= 2;
  if (m != cache->capacity) cache_resize(cache, m);
}

GEN relation_cache_exponents(const relation_cache* cache, long a, long b) {
  GEN M = alloc_typed((ulong)(b >= a ? b - a + 1 : 0) + 1, t_MAT);
  for (long i = a; i <= b; i++) M[i - a + 1] = (long)cache->first[i].exponents;
  return M;
}

// ---------------------------------------------------------------------------
// Factoring over the base.

namespace {

bool scratch_push(long index, long exponent) {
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
    k -= v * int_to_word(pr_get_f(pr));
    if (!k) return 1;
  }
  return 0;
}

// The inverse of a modulo the prime p, 0 < a < p.
ulong word_inverse(ulong a, ulong p) {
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
  if (!stopped) return (avma = av, 0);
  long last = i;
  ulong rest = 1;
  if (!Z_equal_sword(1, N)) {
    // the cofactor must be a base prime: a power of an inert prime or a
    // prime without base ideals has no exponents here
    if (Z_abs_cmp_word(fb_prime(F, KCZ), N) < 0) return (avma = av, 0);
    rest = int_to_uword(N);
    GEN L = comp(F->LV, (long)rest);
    if (typ(L) != t_VEC || lg(L) == 1) return (avma = av, 0);
  }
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
  if (col_is_rational(m)) {
    N = Z_pow_word(Z_abs_copy(comp(m, 1)), (ulong)nf_get_degree(nf));
  } else {
    N = resultant(nf_get_pol(nf), basis_to_pol(nf, m));
    if (sgn(N) < 0) N = Z_neg_copy(N);
  }
  if (I) N = Z_divexact(N, hnf_diagprod(I));
  long r = norm_factor(F, nf, I, m, N);
  avma = av;
  return r;
}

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
  long k = 1;
  while (k <= n && (L[k] || !a[k])) k++;
  if (k > n) return (avma = av, 0);
  ulong t = word_inverse((ulong)a[k], p);
  L[k] = 1;
  for (long i = k + 1; i <= n; i++)
    if (a[i]) a[i] = (long)(p - ((ulong)a[i] * t) % p);
  for (long j = 1; j <= k; j++) {
    GEN c = comp(B, j);
    ulong x = (ulong)c[k];
    if (!x) continue;
    c[k] = (long)((x * t) % p);
    for (long i = k + 1; i <= n; i++) {
      if (j == k) c[i] = (long)((x * (ulong)a[i]) % p);
      else c[i] = (long)((x * (ulong)a[i] + (ulong)c[i]) % p);
    }
  }
  avma = av;
  return 1;
}

void small_norm(relation_cache*, factor_base*, double, GEN, long, long) { vesk_error(e_ARCH, "small_norm"); }
long random_relation_search(relation_cache*, factor_base*, GEN, GEN, long*) {
  vesk_error(e_ARCH, "random_relation_search");
}
long be_honest(factor_base*, GEN) { vesk_error(e_ARCH, "be_honest"); }

}  // namespace vesk
