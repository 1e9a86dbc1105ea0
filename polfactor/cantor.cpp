// Factorisation modulo a prime by distinct-degree factorisation over a
// table of Frobenius images and equal-degree splitting with a fixed
// sequence of trial elements (no random choices); the degrees-only form,
// the irreducibility test and the word-size count of irreducible factors.
#include "linalg/linalg.h"
#include "polfactor/polfactor_local.h"

namespace vesk {

// ---------------------------------------------------------------------------
// The Frobenius table: S[i] = X^(p i) mod w for i < n, as Flx for a word p
// (n^2 words rather than n^2 integers) and as FpX otherwise.

GEN Flxq_power_table(GEN w, long n, GEN f, ulong p) {
  GEN V = alloc_typed((ulong)n + 2, t_VEC);
  ulong sv = Flx_varword(f);
  V[1] = (long)Flx_const(1 % p, sv);
  if (n == 0) return V;
  V[2] = (long)w;
  GEN mg = Flx_degree(f) >= 64 && f[2] ? Flx_inv_series(f, p) : nullptr;
  bool by_squares = 2 * Flx_degree(w) >= Flx_degree(f);
  for (long i = 2; i <= n; i++) {
    const ulong av = avma;
    GEN z = by_squares && !(i & 1) ? Flx_square(comp(V, i / 2 + 1), p) : Flx_times(comp(V, i), w, p);
    GEN r = mg ? Flx_rem_precomp(z, mg, f, p) : Flx_remainder(z, f, p);
    r = gerepile_leaf(av, r);
    r[1] = (long)sv;
    V[i + 1] = (long)r;
  }
  return V;
}

GEN Flx_frobenius_table(GEN f, ulong p) {
  GEN w = Flxq_power(Flx_monomial_x(Flx_varword(f)), int_from_uword(p), f, p);
  return Flxq_power_table(w, Flx_degree(f) - 1, f, p);
}

static GEN frobenius_table(GEN w, GEN p) {
  if (is_word_modulus(p)) return Flx_frobenius_table(ZX_modp_Flx(w, (ulong)p[2]), (ulong)p[2]);
  long n = degpol(w);
  GEN S = alloc_typed((ulong)n + 1, t_VEC);
  S[1] = (long)pol_1(varn(w));
  if (n == 1) return S;
  GEN s1 = FpX_Xpow_mod(p, w, p);
  S[2] = (long)s1;
  bool squares = 2 * degpol(s1) >= n;
  for (long i = 2; i < n; i++)
    S[i + 1] = (long)((squares && !(i & 1)) ? FpXQ_square(comp(S, i / 2 + 1), w, p)
                                            : FpXQ_mul(comp(S, i), s1, w, p));
  return S;
}

// y_0 + sum y_i S[i] mod p: Y^p modulo the polynomial of the table.  The
// sums of products gather in 64 bits with a count of their overflows and
// are reduced once per coefficient.
static GEN spec_pow_word(GEN Y, GEN S, ulong p, long n) {
  const ulong av = avma;
  GEN acc = alloc_typed((ulong)(3 * n) + 1, t_VECSMALL);
  uint64_t* lo = reinterpret_cast<uint64_t*>(acc + 1);
  ulong* hi = reinterpret_cast<ulong*>(acc + 1 + 2 * n);
  for (long j = 0; j < n; j++) {
    lo[j] = 0;
    hi[j] = 0;
  }
  for (long i = 0; i <= degpol(Y); i++) {
    ulong y = Z_mod_word(pol_coef(Y, i), p);
    if (!y) continue;
    GEN s = comp(S, i + 1);
    for (long j = 0; j <= Flx_degree(s); j++) {
      uint64_t t = (uint64_t)y * (ulong)s[j + 2];
      lo[j] += t;
      hi[j] += lo[j] < t;
    }
  }
  GEN z = alloc_typed((ulong)n + 2, t_POL);
  z[1] = (long)varn_field(varn(Y));
  for (long j = 0; j < n; j++) {
    ulong r = hi[j] % p;
    word_divrem(r, (ulong)(lo[j] >> 32), p, r);
    word_divrem(r, (ulong)lo[j], p, r);
    z[j + 2] = (long)int_from_uword(r);
  }
  return gc_result(av, normalizepol(z));
}

static GEN spec_FpXQ_pow(GEN Y, GEN S, GEN p) {
  if (lg(Y) == 2) vesk_error(e_MISC, "zero polynomial in FpXQ_pow. %Z not prime", p);
  long n = lg(S) - 1;
  if (is_word_modulus(p)) return spec_pow_word(Y, S, (ulong)p[2], n);
  const ulong av = avma, lim = gc_limit(av);
  GEN z = const_to_pol(pol_coef(Y, 0), varn(Y));
  for (long i = 1; i <= degpol(Y); i++) {
    GEN c = pol_coef(Y, i);
    if (!sgn(c)) continue;
    z = ZX_sum(z, ZX_scale(comp(S, i + 1), c));
    if (low_stack(lim)) {
      if (debugmem_level > 1) vesk_warn(e_WARNMEM, "spec_FpXQ_pow");
      z = gc_result(av, z);
    }
  }
  return gc_result(av, FpX_modp(z, p));
}

// ---------------------------------------------------------------------------
// Equal-degree splitting.

namespace {

struct edf_state {
  GEN p, qd;      // p and (p^d - 1) / 2^s
  long d, s;
  GEN m;          // counter of the trial elements (odd p)
  long j;         // exponent of the next trace (p = 2)
  bool small;
  GEN out;        // the factors found
  long n;
};

bool is_minus_one(GEN b, GEN p) {
  return degpol(b) == 0 && Z_equal(pol_coef(b, 0), Z_sub_sword(p, 1));
}

// The next trial element: for odd p the polynomial of the base-p digits of
// the counter, for p = 2 the exponent of the next trace.
GEN next_trial(edf_state& E, long v) {
  if (Z_equal_sword(2, E.p)) {
    GEN j = int_from_word(E.j);
    E.j += 2;
    return j;
  }
  if (!E.small) E.m = Z_add_sword(E.m, 1);
  GEN a = Z_to_digitpol(E.m, E.p, v);
  if (E.small) E.m = Z_add_sword(E.m, 1);
  return a;
}

// A factor of f (0 < degree < deg f) from the trial element a, or null.
GEN edf_try(edf_state& E, GEN f, GEN a) {
  if (Z_equal_sword(2, E.p)) {
    GEN x = FpX_Xpow_mod(a, f, E.p), tr = x;
    for (long i = 1; i < E.d; i++) {
      x = FpXQ_square(x, f, E.p);
      tr = FpX_sum(tr, x, E.p);
    }
    return FpX_monic_gcd(f, tr, E.p);
  }
  a = FpX_euclid(a, f, E.p, DIV_REM);
  if (lg(a) == 2) return nullptr;
  GEN b = FpXQ_power(a, E.qd, f, E.p);
  if (degpol(b) == 0 && Z_equal_sword(1, pol_coef(b, 0))) return nullptr;
  for (long i = 1; i < E.s; i++) {
    GEN c = FpXQ_square(b, f, E.p);
    if (degpol(c) == 0 && Z_equal_sword(1, pol_coef(c, 0))) break;
    b = c;
  }
  if (is_minus_one(b, E.p)) return nullptr;
  return FpX_monic_gcd(f, FpX_minus_one(b, E.p), E.p);
}

void edf_split(edf_state& E, GEN f) {
  long n = degpol(f);
  for (long tries = 0; degpol(f) > E.d; tries++) {
    // For a prime p a splitting element comes quickly; this many failures
    // mean that p is not prime.
    if (tries > 20 * n + 1000) vesk_error(e_MISC, "not a prime in factmod");
    GEN a = next_trial(E, varn(f));
    const ulong av = avma;
    GEN g = edf_try(E, f, a);
    long k = g ? degpol(g) : 0;
    if (k <= 0 || k >= degpol(f)) {
      avma = av;
      continue;
    }
    GEN h = FpX_make_monic(FpX_divexact(f, g, E.p), E.p);
    edf_split(E, h);
    f = g;
  }
  E.out[++E.n] = (long)f;
}

}  // namespace

// The factors of degree d of h (monic, all of degree d) into the list.
static void split_equal_degree(GEN h, long d, GEN p, GEN L, long e) {
  long k = degpol(h) / d;
  if (k == 1) {
    factor_list_add(L, h, e);
    return;
  }
  edf_state E{p, nullptr, d, 0, nullptr, 1, small_prime_word(p) != 0, nullptr, 0};
  E.out = alloc_typed((ulong)k + 1, t_VEC);
  E.m = Z_copy(p);
  if (!Z_equal_sword(2, p)) {
    GEN pd = Z_sub_sword(Z_pow_word(p, (ulong)d), 1);
    long s = 0;
    while (!((ulong)pd[lgefint(pd) - 1] & 1)) {
      pd = Z_shift(pd, -1);
      s++;
    }
    E.qd = pd;
    E.s = s;
  }
  edf_split(E, h);
  for (long i = 1; i <= E.n; i++) factor_list_add(L, comp(E.out, i), e);
}

// ---------------------------------------------------------------------------
// Distinct-degree factorisation of one squarefree part.

namespace {

struct cz_collect {
  GEN L;
  GEN p;
  long flag;
  bool reducible;  // flag 2: a proper factor was seen
};

// Degree at most 2 in the degrees-only form, from the discriminant.
void small_degrees(cz_collect& C, GEN w, long e) {
  long d = degpol(w);
  if (d == 1) {
    factor_list_add(C.L, gen_1, e);
    return;
  }
  GEN b = pol_coef(w, 1), c = pol_coef(w, 0);
  long k;
  if (Z_equal_sword(2, C.p))
    k = !sgn(b) ? 0 : (!sgn(c) ? 1 : -1);
  else
    k = kronecker_int(Z_sub(Z_sqr(b), Z_mul_sword(4, c)), C.p);
  if (k < 0)
    factor_list_add(C.L, gen_2, e);
  else if (k == 0)
    factor_list_add(C.L, gen_1, 2 * e);
  else {
    factor_list_add(C.L, gen_1, e);
    factor_list_add(C.L, gen_1, e);
  }
}

void record(cz_collect& C, GEN h, long d, long e) {
  if (C.flag == 1) {
    for (long i = degpol(h) / d; i > 0; i--) factor_list_add(C.L, int_from_word(d), e);
  } else if (C.flag == 0)
    split_equal_degree(h, d, C.p, C.L, e);
}

void cz_part(void* data, GEN w, long e) {
  cz_collect& C = *static_cast<cz_collect*>(data);
  if (C.flag == 2 && C.reducible) return;
  long n = degpol(w);
  if (n == 1) {
    record(C, w, 1, e);
    return;
  }
  const ulong av0 = avma;
  long n0 = comp(C.L, 3)[1];
  GEN p = C.p, X = pol_x(varn(w));
  GEN S = frobenius_table(w, p), Y = X;
  const ulong av = avma;
  long n1 = comp(C.L, 3)[1];
  for (long d = 1; d <= n / 2; d++) {
    Y = spec_FpXQ_pow(Y, S, p);
    if (degpol(Y) >= n) Y = FpX_euclid(Y, w, p, DIV_REM);
    GEN h = FpX_monic_gcd(FpX_sub_X(Y, p), w, p);
    long k = degpol(h);
    if (k > 0) {
      if (C.flag == 2) {
        C.reducible = true;
        avma = av0;
        return;
      }
      record(C, h, d, e);
      w = FpX_divexact(w, h, p);
      n = degpol(w);
      Y = FpX_euclid(Y, w, p, DIV_REM);
    }
    // Y, w and the factors found so far survive the step.
    GEN kept = factor_list_collect(C.L, n1, av, make_vec2(Y, w));
    Y = comp(kept, 1);
    w = comp(kept, 2);
  }
  if (n > 0) {
    if (C.flag == 1)
      factor_list_add(C.L, int_from_word(n), e);
    else if (C.flag == 0)
      factor_list_add(C.L, FpX_make_monic(w, p), e);
  }
  factor_list_collect(C.L, n0, av0, nullptr);  // the table goes
}

int small_order(GEN x, GEN y) { return (long)x < (long)y ? -1 : (long)x > (long)y; }
int Z_order(GEN x, GEN y) { return (int)Z_cmp(x, y); }

// The degrees-only pair as two t_VECSMALL columns, sorted by degree.
GEN degrees_mat(GEN pr) {
  GEN F = comp(pr, 1), E = comp(pr, 2);
  long n = lg(F) - 1;
  GEN D = alloc_typed((ulong)n + 1, t_VECSMALL);
  for (long i = 1; i <= n; i++) D[i] = int_to_word(comp(F, i));
  return factor_sort_cmp(make_mat2(D, E), small_order);
}

GEN factors_mat(GEN pr) {
  GEN F = comp(pr, 1), E = comp(pr, 2);
  long n = lg(F) - 1;
  if (!n) return alloc_typed(1, t_MAT);
  GEN X = alloc_typed((ulong)n + 1, t_COL);
  for (long i = 1; i <= n; i++) X[i] = (long)int_from_word(E[i]);
  return factor_sort_fn(make_mat2(F, X), Z_order);
}

}  // namespace

GEN FpX_factor_cantor(GEN f, GEN p, long flag) {
  const ulong av = avma;
  long d = degpol(f);
  if (d <= 2) {
    if (flag == 2) {
      avma = av;
      if (d <= 0) return gen_0;
      if (d == 1) return gen_1;
      if (Z_equal_sword(2, p)) return sgn(pol_coef(f, 1)) && sgn(pol_coef(f, 0)) ? gen_1 : gen_0;
      return kronecker_int(Z_sub(Z_sqr(pol_coef(f, 1)), Z_mul_sword(4, pol_coef(f, 0))), p) < 0
                 ? gen_1 : gen_0;
    }
    if (flag == 0) return gc_result(av, factors_mat(FpX_factor_small_degree(f, p)));
    cz_collect C{factor_list_new(2), p, 1, false};
    if (d > 0) small_degrees(C, f, 1);
    return gc_result(av, degrees_mat(factor_list_done(C.L)));
  }
  if (flag == 2 && !FpX_sqfree_test(f, p)) {
    avma = av;
    return gen_0;
  }
  cz_collect C{factor_list_new(d), p, flag, false};
  GEN g;
  long v = ZX_lowvaluation(f, &g);
  if (v) {
    if (flag == 2) {
      avma = av;
      return degpol(g) == 0 && v == 1 ? gen_1 : gen_0;
    }
    factor_list_add(C.L, flag ? gen_1 : pol_x(varn(f)), v);
  }
  if (degpol(g) > 0) FpX_sqfree_walk(g, p, cz_part, &C);
  if (flag == 2) {
    avma = av;
    return C.reducible ? gen_0 : gen_1;
  }
  GEN pr = factor_list_done(C.L);
  return gc_result(av, flag ? degrees_mat(pr) : factors_mat(pr));
}

GEN FpX_factor_cantor_mod(GEN x, GEN p, long flag) {
  const ulong av = avma;
  GEN f = FpX_make_monic(FpX_modp(x, p), p);
  return gc_result(av, FpX_factor_cantor(f, p, flag));
}

GEN FpX_factor_degrees(GEN x, GEN p) { return FpX_factor_cantor_mod(x, p, 1); }

long FpX_irred_test(GEN x, GEN p) {
  const ulong av = avma;
  GEN r = FpX_factor_cantor_mod(x, p, 2);
  avma = av;
  return r == gen_1;
}

// ---------------------------------------------------------------------------
// The number of irreducible factors of a squarefree Flx, by the Frobenius
// matrix acting on the images of X.

long Flx_count_factors(GEN f, ulong p) {
  long n = Flx_degree(f);
  if (n <= 1) return n > 0;
  const ulong av = avma;
  timer_rec T;
  timer_start(&T);
  ulong sv = Flx_varword(f);
  GEN V = Flx_frobenius_table(f, p);
  GEN M = alloc_typed((ulong)n + 1, t_MAT);
  for (long i = 1; i <= n; i++) M[i] = (long)Flx_to_Flv(comp(V, i), n);
  if (debug_level > 7) timer_msg_at(&T, "frobenius");
  GEN X = Flx_monomial_x(sv), g = Flx_to_Flv(X, n);
  long count = 0, left = n;
  for (long d = 1; 2 * d <= left; d++) {
    g = Flm_mulcol(M, g, p);
    GEN h = Flx_gcd_keep(f, Flx_minus(Flv_as_Flx(g, sv), X, p), p);
    long k = Flx_degree(h);
    if (k <= 0) continue;
    count += k / d;
    if (debug_level > 5) err_printf("   %3ld fact. of degree %3ld\n", k / d, d);
    left -= k;
    if (!left) break;
    f = Flx_quotrem(f, h, p, DIV_QUOT);
    // g stays the image of X^(p^d) reduced modulo the new f.
    GEN gr = Flx_remainder(Flv_as_Flx(g, sv), f, p);
    g = Flx_to_Flv(gr, n);
  }
  if (left > 0) {
    count++;
    if (debug_level > 5) err_printf("   %3ld factor of degree %3ld\n", 1L, left);
  }
  avma = av;
  return count;
}

}  // namespace vesk
