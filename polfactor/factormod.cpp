// Factorisation modulo a prime: the squarefree decomposition in
// characteristic p that both drivers start from, the Berlekamp driver with
// its kernels and random splitting, the front ends and the commands.
#include "linalg/linalg.h"
#include "polfactor/polfactor_local.h"

namespace vesk {

// ---------------------------------------------------------------------------
// Derivatives.

GEN ZX_deriv_x(GEN x) { return derivpoly(x); }

GEN FpX_deriv_p(GEN x, GEN p) {
  const ulong av = avma;
  return gc_result(av, FpX_modp(ZX_deriv_x(x), p));
}

// ---------------------------------------------------------------------------
// Factor lists: room for as many rows as the degree allows.

GEN factor_list_new(long n) {
  GEN L = alloc_typed(4, t_VEC);
  L[1] = (long)alloc_typed((ulong)n + 1, t_COL);
  L[2] = (long)alloc_typed((ulong)n + 1, t_VECSMALL);
  L[3] = (long)alloc_typed(2, t_VECSMALL);
  comp(L, 3)[1] = 0;
  return L;
}

void factor_list_add(GEN L, GEN f, long e) {
  GEN c = comp(L, 3);
  long k = ++c[1];
  if (k >= lg(comp(L, 1))) vesk_error(e_BUG, "factor_list_add");
  comp(L, 1)[k] = (long)f;
  comp(L, 2)[k] = e;
}

GEN factor_list_collect(GEN L, long n0, ulong av, GEN keep) {
  GEN F = comp(L, 1);
  long n1 = comp(L, 3)[1];
  GEN V = alloc_typed((ulong)(n1 - n0) + 2, t_VEC);
  V[1] = (long)(keep ? keep : gen_0);
  for (long i = n0 + 1; i <= n1; i++) V[i - n0 + 1] = F[i];
  V = gc_result(av, V);
  for (long i = n0 + 1; i <= n1; i++) F[i] = V[i - n0 + 1];
  return keep ? comp(V, 1) : nullptr;
}

// The list as [factors (t_COL), exponents (t_VECSMALL)].
GEN factor_list_done(GEN L) {
  long n = comp(L, 3)[1];
  GEN F = alloc_typed((ulong)n + 1, t_COL), E = alloc_typed((ulong)n + 1, t_VECSMALL);
  for (long i = 1; i <= n; i++) {
    F[i] = comp(L, 1)[i];
    E[i] = comp(L, 2)[i];
  }
  return make_vec2(F, E);
}

// ---------------------------------------------------------------------------
// Squarefree decomposition in characteristic p.

// The polynomial whose coefficient i is the coefficient i p of g.
static GEN pth_root(GEN g, ulong pw) {
  long d = degpol(g) / (long)pw;
  GEN z = alloc_typed((ulong)d + 3, t_POL);
  z[1] = g[1];
  for (long i = 0; i <= d; i++) z[i + 2] = (long)pol_coef(g, i * (long)pw);
  return z;
}

void FpX_sqfree_walk(GEN f, GEN p, sqfree_part_fn fn, void* data) {
  ulong pw = small_prime_word(p);
  long e = 1;
  for (;;) {
    GEN g = FpX_monic_gcd(f, FpX_deriv_p(f, p), p);
    GEN u = degpol(g) > 0 ? FpX_divexact(f, g, p) : f;
    for (long k = 1; degpol(u) > 0; k++) {
      if (pw && k % (long)pw == 0) {
        g = FpX_divexact(g, u, p);
        k++;
      }
      GEN w = FpX_monic_gcd(g, u, p);
      GEN h = FpX_divexact(u, w, p);
      g = FpX_divexact(g, w, p);
      if (degpol(h) > 0) fn(data, FpX_make_monic(h, p), k * e);
      u = w;
    }
    if (!pw || degpol(g) <= 0) break;
    if (degpol(g) % (long)pw) vesk_error(e_MISC, "factmod: %lu is not prime", pw);
    e *= (long)pw;
    f = pth_root(g, pw);
  }
}

long FpX_sqfree_test(GEN f, GEN p) {
  const ulong av = avma;
  GEN d = FpX_deriv_p(f, p);
  long r = lg(d) == 2 ? degpol(f) <= 0 : degpol(FpX_pgcd(f, d, p)) <= 0;
  avma = av;
  return r;
}

// ---------------------------------------------------------------------------
// Degree at most 2.

GEN FpX_factor_small_degree(GEN f, GEN p) {
  long d = degpol(f);
  if (d < 0) vesk_error(40, "FpX_factor_2");
  GEN L = factor_list_new(2);
  if (d == 1) factor_list_add(L, f, 1);
  if (d == 2) {
    GEN r = FpX_quad_root(f, p, 1);
    if (!r)
      factor_list_add(L, f, 1);
    else {
      GEN s = Z_mod(Z_neg_copy(Z_add(pol_coef(f, 1), r)), p);
      GEN a = FpX_x_plus(Z_sub(p, r), p, varn(f)), b = FpX_x_plus(Z_sub(p, s), p, varn(f));
      if (Z_equal(r, s))
        factor_list_add(L, a, 2);
      else if (Z_cmp(pol_coef(a, 0), pol_coef(b, 0)) < 0) {
        factor_list_add(L, a, 1);
        factor_list_add(L, b, 1);
      } else {
        factor_list_add(L, b, 1);
        factor_list_add(L, a, 1);
      }
    }
  }
  return factor_list_done(L);
}

// ---------------------------------------------------------------------------
// Berlekamp kernels: the kernel of Frobenius minus the identity on
// F_p[X]/(f); column i of the matrix is X^(p (i - 1)) mod f - e_i.

GEN Flx_berlekamp_kernel(GEN f, ulong p) {
  const ulong av = avma;
  long n = Flx_degree(f);
  ulong sv = Flx_varword(f);
  timer_rec T;
  timer_start(&T);
  GEN w = Flxq_power(Flx_monomial_x(sv), int_from_uword(p), f, p);
  GEN mg = n >= 64 && f[2] ? Flx_inv_series(f, p) : nullptr;
  // The columns are made one from the other, so that only the matrix and
  // one power at a time take room (n^2 words, not twice that).
  GEN M = alloc_typed((ulong)n + 1, t_MAT);
  M[1] = (long)Flx_to_Flv(Flx_const(1 % p, sv), n);
  for (long i = 2; i <= n; i++) {
    const ulong av2 = avma;
    GEN z = Flx_times(Flv_as_Flx(comp(M, i - 1), sv), w, p);
    z = mg ? Flx_rem_precomp(z, mg, f, p) : Flx_remainder(z, f, p);
    M[i] = (long)gerepile_leaf(av2, Flx_to_Flv(z, n));
  }
  for (long i = 1; i <= n; i++) comp(M, i)[i] = (long)W_submod((ulong)comp(M, i)[i], 1 % p, p);
  if (debug_level > 8) timer_msg_at(&T, "Berlekamp matrix");
  GEN K = Flm_ker_worker(M, p, 0);
  if (debug_level > 8) timer_msg_at(&T, "kernel");
  return gc_result(av, K);
}

GEN FpX_berlekamp_kernel(GEN f, GEN p) {
  const ulong av = avma;
  long n = degpol(f);
  GEN w = FpX_Xpow_mod(p, f, p), c = pol_1(varn(f));
  GEN M = alloc_typed((ulong)n + 1, t_MAT);
  for (long i = 1; i <= n; i++) {
    GEN col = zero_col(n);
    for (long j = 0; j <= degpol(c); j++) col[j + 1] = (long)pol_coef(c, j);
    col[i] = (long)Z_mod(Z_sub_sword(comp(col, i), 1), p);
    M[i] = (long)col;
    if (i < n) c = FpXQ_mul(c, w, f, p);
  }
  return gc_result(av, FpM_ker(M, p));
}

// ---------------------------------------------------------------------------
// Berlekamp splitting.

namespace {

// The kernel basis and how to draw a random element of it.
struct berlekamp_kernel {
  GEN K;      // Flm (word p) or matrix of t_INT
  ulong pw;   // p as a word, 0 when it is larger
  GEN p;
  long v;     // variable of the polynomials
};

ulong random_residue(ulong p) {
  if (p == 2) return ((random_limb() >> 12) & 1) ^ 1;
  return random_limb() % p;
}

// c_1 + sum c_i v_i for random c_i: the first kernel vector is the constant 1.
GEN random_kernel_element(const berlekamp_kernel& B) {
  const ulong av = avma;
  long r = lg(B.K) - 1, n = r ? lg(comp(B.K, 1)) - 1 : 0;
  if (B.pw) {
    ulong p = B.pw;
    GEN z = alloc_typed((ulong)n + 2, t_VECSMALL);
    z[1] = (long)varn_field(B.v);
    for (long j = 0; j < n; j++) z[j + 2] = 0;
    z[2] = (long)random_residue(p);
    for (long i = 2; i <= r; i++) {
      ulong c = random_residue(p);
      if (!c) continue;
      GEN col = comp(B.K, i);
      for (long j = 1; j <= n; j++)
        if (col[j]) z[j + 1] = (long)W_addmod_wide((ulong)z[j + 1], W_mulmod(c, (ulong)col[j], p), p);
    }
    return gc_result(av, Flx_to_intpol(Flx_trim(z)));
  }
  GEN z = zero_col(n);
  z[1] = (long)Z_random(B.p);
  for (long i = 2; i <= r; i++) {
    GEN c = Z_random(B.p), col = comp(B.K, i);
    for (long j = 1; j <= n; j++) z[j] = (long)Z_add(comp(z, j), Z_mul(c, comp(col, j)));
  }
  GEN P = alloc_typed((ulong)n + 2, t_POL);
  P[1] = (long)varn_field(B.v);
  for (long j = 1; j <= n; j++) P[j + 1] = (long)Z_mod(comp(z, j), B.p);
  return gc_result(av, normalizepol(P));
}

// One random element tried on every factor not yet known irreducible.
void berlekamp_round(GEN t, long* cnt, GEN a, GEN q, GEN p, GEN done) {
  for (long j = 1, n = *cnt; j <= n; j++) {
    GEN tj = comp(t, j);
    long d = degpol(tj);
    if (done[j] || d == 1) {
      done[j] = 1;
      continue;
    }
    if (d == 2) {
      GEN r = FpX_quad_root(tj, p, 1);
      done[j] = 1;
      if (!r) continue;
      GEN s = Z_mod(Z_neg_copy(Z_add(pol_coef(tj, 1), r)), p);
      t[j] = (long)FpX_x_plus(Z_sub(p, r), p, varn(tj));
      t[++*cnt] = (long)FpX_x_plus(Z_sub(p, s), p, varn(tj));
      done[*cnt] = 1;
      continue;
    }
    GEN b = FpXQ_power(FpX_euclid(a, tj, p, DIV_REM), q, tj, p);
    GEN g = FpX_monic_gcd(tj, FpX_minus_one(b, p), p);
    long k = degpol(g);
    if (k > 0 && k < d) {
      t[j] = (long)g;
      t[++*cnt] = (long)FpX_make_monic(FpX_divexact(tj, g, p), p);
    }
  }
}

}  // namespace

long FpX_berlekamp_split(GEN t, GEN p) {
  GEN f = comp(t, 1);
  long d = degpol(f);
  if (d <= 1) return d;
  const ulong av = avma;
  berlekamp_kernel B{nullptr, is_word_modulus(p) ? (ulong)p[2] : 0, p, varn(f)};
  B.K = B.pw ? Flx_berlekamp_kernel(ZX_modp_Flx(f, B.pw), B.pw) : FpX_berlekamp_kernel(f, p);
  long r = lg(B.K) - 1;
  if (r <= 1) {
    avma = av;
    return 1;
  }
  GEN q = Z_shift(p, -1), done = alloc_typed((ulong)d + 1, t_VECSMALL);
  for (long i = 1; i <= d; i++) done[i] = 0;
  long cnt = 1;
  // With p prime each round splits every reducible factor with probability
  // at least 1/2; a failure this long means p is not prime.
  const ulong av2 = avma, lim = gc_limit(av2);
  for (long round = 0; cnt < r; round++) {
    if (round > 64 * r + 1000) vesk_error(e_MISC, "not a prime in factmod");
    berlekamp_round(t, &cnt, random_kernel_element(B), q, p, done);
    if (low_stack(lim)) {
      if (debugmem_level > 1) vesk_warn(e_WARNMEM, "FpX_berlekamp_split");
      GEN v = alloc_typed((ulong)cnt + 1, t_VEC);
      for (long i = 1; i <= cnt; i++) v[i] = t[i];
      v = gc_result(av2, v);
      for (long i = 1; i <= cnt; i++) t[i] = v[i];
    }
  }
  // The factors stay in t, below the entry mark: the caller collects them.
  return r;
}

// ---------------------------------------------------------------------------
// The Berlekamp driver.

namespace {

struct sqfree_collect {
  GEN L;
  GEN p;
  long (*split)(GEN t, GEN p, long d);
};

long split_berlekamp(GEN t, GEN p, long) { return FpX_berlekamp_split(t, p); }

void collect_part(void* data, GEN h, long e) {
  sqfree_collect* S = static_cast<sqfree_collect*>(data);
  long d = degpol(h);
  if (d == 1) {
    factor_list_add(S->L, h, e);
    return;
  }
  const ulong av = avma;
  long n0 = comp(S->L, 3)[1];
  GEN t = alloc_typed((ulong)d + 1, t_VEC);
  t[1] = (long)h;
  long r = S->split(t, S->p, d);
  for (long i = 1; i <= r; i++) factor_list_add(S->L, comp(t, i), e);
  factor_list_collect(S->L, n0, av, nullptr);  // the kernel goes
}

int Z_order(GEN x, GEN y) { return (int)Z_cmp(x, y); }

}  // namespace

// [factors, exponents] as a matrix sorted by the coefficients.
static GEN pair_to_sorted_mat(GEN pr) {
  GEN F = comp(pr, 1), E = comp(pr, 2);
  long n = lg(F) - 1;
  if (!n) return alloc_typed(1, t_MAT);
  GEN X = alloc_typed((ulong)n + 1, t_COL);
  for (long i = 1; i <= n; i++) X[i] = (long)int_from_word(E[i]);
  GEN M = make_mat2(F, X);
  set_typ(F, t_COL);
  return factor_sort_fn(M, Z_order);
}

// f monic of positive degree; pw as in the squarefree walk.
static GEN factor_driver(GEN f, GEN p, long (*split)(GEN, GEN, long)) {
  long d = degpol(f);
  if (d <= 2) return FpX_factor_small_degree(f, p);
  GEN L = factor_list_new(d);
  GEN g;
  long v = ZX_lowvaluation(f, &g);
  if (v) factor_list_add(L, pol_x(varn(f)), v);
  sqfree_collect S{L, p, split};
  if (degpol(g) > 0) FpX_sqfree_walk(g, p, collect_part, &S);
  return factor_list_done(L);
}

GEN FpX_factor_berlekamp(GEN f, GEN p) {
  const ulong av = avma;
  return gc_result(av, pair_to_sorted_mat(factor_driver(f, p, split_berlekamp)));
}

GEN FpX_factorization(GEN x, GEN p) {
  const ulong av = avma;
  GEN f = FpX_make_monic(FpX_modp(x, p), p);
  if (degpol(f) <= 0) return gc_result(av, alloc_typed(1, t_MAT));
  return gc_result(av, FpX_factor_berlekamp(f, p));
}

GEN FqX_factor_clone(GEN x, GEN T, GEN p) {
  if (T) vesk_error(16, "factorff");
  return FpX_factorization(x, p);
}

// ---------------------------------------------------------------------------
// Shared by the commands.

GEN factor_empty() {
  return make_mat2(alloc_typed(1, t_COL), alloc_typed(1, t_COL));
}

// The factors of a sorted matrix as polynomials over Z/pZ.
static GEN mat_to_intmod(GEN M, GEN p) {
  if (lg(M) == 1) return factor_empty();
  GEN G = map_components(comp(M, 1), [&](GEN f) { return FpX_to_intmod(f, p); });
  return make_mat2(G, comp(M, 2));
}

GEN factormod(GEN x, GEN p, long flag) {
  if (flag < 0 || flag > 1) vesk_error(e_FLAG, "factormod");
  if (flag) return factorcantor0(x, p, 1);
  const ulong av = avma;
  GEN f = modp_prepare(x, p);
  if (degpol(f) <= 0) return gc_result(av, factor_empty());
  return gc_result(av, mat_to_intmod(FpX_factor_berlekamp(f, p), p));
}

GEN factmod(GEN x, GEN p) { return factormod(x, p, 0); }
GEN simplefactmod(GEN x, GEN p) { return factorcantor0(x, p, 1); }

GEN factorcantor0(GEN x, GEN p, long flag) {
  const ulong av = avma;
  GEN f = modp_prepare(x, p);
  if (degpol(f) <= 0) return gc_result(av, factor_empty());
  GEN M = FpX_factor_cantor(f, p, flag);
  if (!flag) return gc_result(av, mat_to_intmod(M, p));
  GEN D = comp(M, 1), E = comp(M, 2);
  long n = lg(D) - 1;
  GEN A = alloc_typed((ulong)n + 1, t_COL), B = alloc_typed((ulong)n + 1, t_COL);
  for (long i = 1; i <= n; i++) {
    A[i] = (long)int_from_word(D[i]);
    B[i] = (long)int_from_word(E[i]);
  }
  return gc_result(av, make_mat2(A, B));
}

GEN factorcantor(GEN x, GEN p) { return factorcantor0(x, p, 0); }
GEN factcantor(GEN x, GEN p) { return factorcantor0(x, p, 0); }

// ---------------------------------------------------------------------------
// Small services of the factoring code.

GEN FqX_gcd(GEN x, GEN y, GEN T, GEN p) {
  return T ? FpXQX_gcd(x, y, T, p) : FpX_pgcd(x, y, p);
}

long FqX_sqfree_test(GEN f, GEN T, GEN p) {
  if (!T) return FpX_sqfree_test(f, p);
  const ulong av = avma;
  GEN d = FqX_reduce(derivpoly(f), T, p);
  long r = lg(d) == 2 ? degpol(f) <= 0 : degpol(FqX_gcd(f, d, T, p)) <= 0;
  avma = av;
  return r;
}

GEN FpX_random(long n, long v, GEN p) {
  GEN z = alloc_typed((ulong)(n > 0 ? n : 0) + 2, t_POL);
  z[1] = (long)varn_field(v);
  for (long i = 0; i < n; i++) z[i + 2] = (long)Z_random(p);
  return normalizepol(z);
}

GEN vec_to_pol_low(GEN v, long var) {
  long n = lg(v) - 1;
  while (n > 0 && gtestexact0(comp(v, n))) n--;
  if (n == 0) return gen_0;
  if (n == 1) return comp(v, 1);
  GEN z = alloc_typed((ulong)n + 2, t_POL);
  z[1] = (long)(varn_field(var) | sign_field(1));
  for (long i = 1; i <= n; i++) z[i + 1] = v[i];
  return z;
}

}  // namespace vesk
