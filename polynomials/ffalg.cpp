// F_q = F_p[X]/(T) treated as a field: compositions through tables of
// powers, the inverse of an embedding, n-th roots through the Sylow
// subgroups of F_q^*, the common subfield of two finite fields with the
// isomorphism it yields, the splitting over F_q of a polynomial irreducible
// over F_p, and evaluation over F_q.
//
// Everything here runs on the multi-word family, whose products, powers,
// kernels and inverses hand their work to the word-size routines whenever
// the modulus is one word; results are the same either way.
#include <cmath>

#include "arith/arith.h"
#include "arith/factoring.h"
#include "arith/modular.h"
#include "generic/perm.h"
#include "linalg/linalg.h"
#include "polfactor/polfactor.h"
#include "polynomials/polynomials_local.h"

namespace vesk {

// The second variable of the bivariate intermediate polynomials: the
// temporary variable of lowest priority.
static constexpr long VAR_AUX = 16383;

static bool is_one_pol(GEN x) {
  return typ(x) == t_POL ? lg(x) == 3 && Z_equal_sword(1, comp(x, 2)) : Z_equal_sword(1, x);
}

static GEN fp_reduce(GEN x, GEN T, GEN p) { return FpX_euclid(FpX_modp(x, p), T, p, DIV_REM); }

// ---------------------------------------------------------------------------
// Tables of powers and composition.

GEN FpXQ_powtable(GEN x, long l, GEN T, GEN p) {
  const ulong av = avma;
  long vT = varn(T);
  if (is_word_modulus(p) && (ulong)p[2] <= MAX_SMALL_PRIME) {
    ulong pp = (ulong)p[2];
    GEN V = Flxq_powervec(ZX_modp_Flx(x, pp), l, ZX_modp_Flx(T, pp), pp);
    GEN z = alloc_typed((ulong)l + 2, t_VEC);
    for (long i = 1; i <= l + 1; i++) {
      GEN c = Flx_to_intpol(comp(V, i));
      set_varn(c, vT);
      z[i] = (long)c;
    }
    return gc_result(av, z);
  }
  GEN V = alloc_typed((ulong)l + 2, t_VEC);
  V[1] = (long)pol_1(vT);
  if (l >= 1) V[2] = (long)gdup(x);
  if (l >= 2) V[3] = (long)FpXQ_square(x, T, p);
  bool by_squares = 2 * degpol(x) >= degpol(T);
  for (long i = 3; i <= l; i++)
    V[i + 1] = (long)(by_squares && !(i & 1) ? FpXQ_square(comp(V, i / 2 + 1), T, p)
                                              : FpXQ_mul(comp(V, i), x, T, p));
  return gc_result(av, V);
}

GEN FpXQ_powmat(GEN x, long l, GEN T, GEN p) {
  const ulong av = avma;
  return gc_result(av, polvec_to_coeffmat(FpXQ_powtable(x, l, T, p), degpol(T)));
}

// sum of P_(a+i) V[i] for i < n, reduced modulo p.
static GEN compo_block(GEN P, long a, long n, GEN V, GEN p, long v) {
  GEN s = pol_alloc(2, v);
  for (long i = 0; i < n; i++) {
    GEN c = pol_coef(P, a + i);
    if (!sgn(c)) continue;
    s = ZX_sum(s, ZX_scale(comp(V, i + 1), c));
  }
  s = FpX_modp(s, p);
  set_varn(s, v);
  return s;
}

GEN FpX_FpXQV_compo(GEN P, GEN V, GEN T, GEN p) {
  const ulong av = avma;
  long vT = varn(T), d = degpol(P), l = lg(V) - 2;  // V = [1, x, ..., x^l]
  if (d < 0) return pol_alloc(2, vT);
  if (d < l + 1) return gc_result(av, compo_block(P, 0, d + 1, V, p, vT));
  if (l < 1) vesk_error(e_MISC, "powers is only [] or [1] in FpX_FpXQV_compo");
  // P = sum of B_j(x) (x^l)^j with every block B_j of degree below l.
  long top = d / l, products = 0;
  GEN z = compo_block(P, top * l, d - top * l + 1, V, p, vT);
  GEN xl = comp(V, l + 1);
  for (long j = top - 1; j >= 0; j--) {
    z = FpXQ_mul(z, xl, T, p);
    products++;
    z = FpX_modp(ZX_sum(z, compo_block(P, j * l, l, V, p, vT)), p);
  }
  if (debug_level > 7) err_printf("FpX_FpXQV_compo: %d FpXQ_mul [%d]\n", (int)products, (int)l);
  return gc_result(av, z);
}

static long nearest_sqrt(long d) { return d <= 0 ? 0 : (long)std::lround(std::sqrt((double)d)); }

GEN FpXQ_compose_bsgs(GEN P, GEN x, GEN T, GEN p) {
  const ulong av = avma;
  GEN V = FpXQ_powtable(x, nearest_sqrt(degpol(P)), T, p);
  return gc_result(av, FpX_FpXQV_compo(P, V, T, p));
}

GEN FpXQ_inverse_map(GEN x, GEN T, GEN p) {
  const ulong av = avma;
  long n = degpol(T);
  GEN M = FpXQ_powmat(x, n - 1, T, p);
  GEN X = RgX_coeffcol(fp_reduce(pol_x(varn(T)), T, p), n);
  GEN c = FpM_invimage(M, X, p);
  // Without a solution x does not generate the field: no inverse exists.
  if (!c) vesk_error(e_MISC, "element does not generate the field in FpXQ_inverse_map");
  GEN R = vec_to_pol(c, varn(T));
  return gc_result(av, ZX_renorm(R));
}

// ---------------------------------------------------------------------------
// n-th roots.

GEN FpXQ_sqrtl(GEN a, GEN l, GEN T, GEN p, GEN q, long r, GEN z, GEN y, GEN m) {
  if (is_one_pol(a)) return pol_1(varn(T));
  const ulong av = avma, lim = gc_limit(av);
  GEN u, v;
  bezout(z, l, &u, &v);  // u z + v l = 1
  GEN s = FpXQ_power(a, v, T, p);
  GEN w = FpXQ_power(a, Z_mod(Z_neg_copy(Z_mul(u, z)), q), T, p);
  while (!is_one_pol(w)) {
    long k = 0;
    GEN wk = w, prev;
    do {
      prev = wk;
      wk = FpXQ_power(wk, l, T, p);
      k++;
    } while (!is_one_pol(wk) && k < r);
    if (k >= r) {
      avma = av;
      return nullptr;
    }
    // prev = w^(l^(k-1)) has order l: find j with prev m^j = 1.
    long j = 1;
    GEN mj = m;
    while (!is_one_pol(FpXQ_mul(prev, mj, T, p))) {
      mj = FpXQ_mul(mj, m, T, p);
      j++;
    }
    GEN e = Z_mul(int_from_word(j), Z_pow_word(l, (ulong)(r - k - 1)));
    GEN t = FpXQ_power(y, Z_mod(e, q), T, p);
    m = FpXQ_power(m, int_from_word(j), T, p);
    s = FpXQ_mul(t, s, T, p);
    y = FpXQ_power(t, l, T, p);
    w = FpXQ_mul(y, w, T, p);
    r = k;
    if (avma < lim) {
      if (debugmem_level > 1) vesk_warn(e_WARNMEM, "FpXQ_sqrtl");
      gerepile_all(av, 4, &s, &y, &w, &m);
    }
  }
  return gc_result(av, s);
}

// The k-th candidate for a generator of a Sylow subgroup: k written in base
// B as b0 + b1 B + b2 B^2 + ... gives X + b0 + b1 X^2 + b2 X^3 + ..., with
// the constant 1 in place of X when T has degree 1.
static GEN sylow_candidate(GEN k, GEN B, GEN T, GEN p) {
  long v = varn(T);
  GEN digits = Z_to_digitpol(k, B, v);
  long nd = lg(digits) - 2;  // digits b0 .. b(nd-1) at indices 2 .. nd+1
  long l = nd + 3 > 4 ? nd + 3 : 4;
  GEN c = pol_alloc(l, v);
  for (long i = 2; i < l; i++) c[i] = (long)gen_0;
  c[2] = (long)comp(digits, 2);
  for (long j = 1; j < nd; j++) c[j + 3] = (long)comp(digits, j + 2);
  if (degpol(T) == 1)
    c[2] = (long)Z_add(comp(c, 2), gen_1);
  else
    c[3] = (long)gen_1;
  return fp_reduce(ZX_renorm(c), T, p);
}

// y = a generator of the l-Sylow subgroup of F_q^* (of order l^r, z the
// cofactor).
static GEN sylow_generator(GEN l, long r, GEN z, GEN T, GEN p) {
  GEN B = is_word_modulus(p) && (ulong)p[2] < 0x80000000UL ? p : int_from_word(0x7fffffffL);
  timer_rec t;
  if (debug_level > 5) timer_start(&t);
  for (GEN k = gen_0;; k = Z_add(k, gen_1)) {
    interrupt_point();
    GEN g = sylow_candidate(k, B, T, p);
    if (debug_level > 5) err_printf("FF l-Gen:next %Z\n", g);
    if (lg(g) == 2) continue;  // a zero candidate generates nothing
    GEN y = FpXQ_power(g, z, T, p), yl = y;
    long i = 1;
    for (; i < r; i++) {
      yl = FpXQ_power(yl, l, T, p);
      if (is_one_pol(yl)) break;
    }
    if (i == r && !is_one_pol(y)) {
      if (debug_level > 5) timer_msg_at(&t, "fflgen");
      return y;
    }
  }
}

GEN FpXQ_sqrtn(GEN a, GEN n, GEN T, GEN p, GEN* zeta) {
  if (typ(a) != t_POL || typ(n) != t_INT || typ(T) != t_POL || typ(p) != t_INT)
    vesk_error(e_TYPE, "FpXQ_sqrtn");
  if (degpol(T) <= 0) {
    error_context = "FpXQ_sqrtn";
    vesk_error(e_CONSTPOL);
  }
  if (!sgn(n)) vesk_error(e_MISC, "1/0 exponent in FpXQ_sqrtn");
  long vT = varn(T);
  const ulong av = avma;
  a = fp_reduce(a, T, p);
  set_varn(a, vT);
  if (Z_equal_sword(1, n) || lg(a) == 2) {
    if (zeta) *zeta = pol_1(vT);
    return gc_result(av, a);
  }
  GEN q = Z_sub_sword(Z_pow_word(p, (ulong)degpol(T)), 1);
  GEN u, v;
  GEN m = bezout(n, q, &u, &v);  // u n + v q = m, m = gcd(n, q) > 0
  GEN Z = pol_1(vT);
  if (!Z_equal_sword(1, m)) {
    GEN fa = Z_factor_full(m), P = comp(fa, 1), E = comp(fa, 2);
    const ulong av1 = avma, lim = gc_limit(av1);
    for (long i = lg(P) - 1; i >= 1; i--) {
      GEN l = comp(P, i), zc;
      long e = int_to_word(comp(E, i));
      long r = Z_pvalrem(q, l, &zc);
      GEN y = sylow_generator(l, r, zc, T, p);
      GEN ml = y;  // y^(l^(r-1)), a primitive l-th root of unity
      for (long k = 1; k < r; k++) ml = FpXQ_power(ml, l, T, p);
      if (zeta) {
        GEN t = y;
        for (long k = 0; k < r - e; k++) t = FpXQ_power(t, l, T, p);
        Z = FpXQ_mul(Z, t, T, p);
      }
      for (long k = 0; k < e; k++) {
        a = FpXQ_sqrtl(a, l, T, p, q, r, zc, y, ml);
        if (!a) {
          avma = av;
          if (zeta) *zeta = pol_alloc(2, vT);
          return nullptr;
        }
      }
      if (avma < lim) {
        if (debugmem_level > 1) vesk_warn(e_WARNMEM, "FpXQ_sqrtn");
        gerepile_all(av1, 2, &a, &Z);
      }
    }
  }
  // The m-th root r of a gives the n-th root r^u, since (r^u)^n = r^m = a;
  // taking the power first would give a false root of a non-power.
  if (!Z_equal(m, n)) a = FpXQ_power(a, Z_mod(u, q), T, p);
  if (!zeta) return gc_result(av, a);
  *zeta = Z;
  gerepile_all(av, 2, &a, zeta);
  return a;
}

// ---------------------------------------------------------------------------
// Common subfields.

// The matrix of the Frobenius of F_p[X]/P on the basis 1, X, ..., X^(n-1).
static GEN frobenius_matrix(GEN P, GEN p) {
  GEN Xp = FpXQ_power(pol_x(varn(P)), p, P, p);
  return FpXQ_powmat(Xp, degpol(P) - 1, P, p);
}

static GEN mat_minus_scalar(GEN M, GEN c, GEN p) {
  long n = lg(M) - 1;
  GEN z = alloc_typed((ulong)n + 1, t_MAT);
  for (long j = 1; j <= n; j++) {
    GEN col = gdup(comp(M, j));
    col[j] = (long)Z_mod(Z_sub(comp(col, j), c), p);
    z[j] = (long)col;
  }
  return z;
}

[[noreturn]] static void not_a_field(GEN p, GEN P) {
  vesk_error(e_MISC, "ZZ_%Z[%Z]/(%Z) is not a field in FpX_ffintersect", p, pol_x(varn(P)), P);
}

[[noreturn]] static void not_irreducible() {
  vesk_error(e_MISC, "Polynomials not irreducible in FpX_ffintersect");
}

static void timer_label(timer_rec* t, const char* s) {
  if (debug_level > 3) timer_msg_at(t, "%s", s);
}

// The least g >= 2 with g^((p-1)/l) != 1 for every prime l of L.
static GEN fp_root_for_primes(GEN p, GEN L) {
  GEN p1 = Z_sub_sword(p, 1);
  for (long g = 2;; g++) {
    GEN G = int_from_word(g);
    long i = 1;
    for (; i < lg(L); i++)
      if (Z_equal_sword(1, Fp_power(G, Z_divexact(p1, comp(L, i)), p))) break;
    if (i == lg(L)) return G;
  }
}

GEN FpX_kummer_kernel(GEN P, GEN M, GEN U, GEN p) {
  const ulong av = avma;
  long n = degpol(P), d = degpol(U), vP = varn(P), vU = varn(U);
  timer_rec t;
  if (debug_level > 3) timer_start(&t);
  GEN L = alloc_typed((ulong)d + 2, t_VEC);  // L[i + 1] = X^(p^i) mod P
  L[1] = (long)fp_reduce(pol_x(vP), P, p);
  for (long i = 1; i <= d; i++) {
    GEN c = i == 1 ? comp(M, 2 <= n ? 2 : 1) : FpM_mulcol(M, RgX_coeffcol(comp(L, i), n), p);
    if (n == 1) c = RgX_coeffcol(comp(L, 1), 1);
    L[i + 1] = (long)ZX_renorm(vec_to_pol(c, vP));
  }
  timer_label(&t, "pol[Frobenius]");
  // The matrix of U(Frobenius): column k + 1 is U applied to X^k.
  GEN N = alloc_typed((ulong)n + 1, t_MAT);
  GEN pw = alloc_typed((ulong)d + 2, t_VEC);
  for (long i = 0; i <= d; i++) pw[i + 1] = (long)pol_1(vP);
  N[1] = (long)RgX_coeffcol(FpX_horner(U, gen_1, p), n);
  for (long k = 1; k < n; k++) {
    GEN s = pol_alloc(2, vP);
    for (long i = 0; i <= d; i++) {
      pw[i + 1] = (long)FpXQ_mul(comp(pw, i + 1), comp(L, i + 1), P, p);
      s = ZX_sum(s, ZX_scale(comp(pw, i + 1), pol_coef(U, i)));
    }
    N[k + 1] = (long)RgX_coeffcol(FpX_modp(s, p), n);
  }
  GEN K = FpM_ker(N, p);
  timer_label(&t, "matrix cyclo");
  if (lg(K) - 1 != d) not_a_field(p, P);
  GEN w = comp(K, 1);
  GEN c = alloc_typed((ulong)d + 1, t_VEC);
  GEN u0 = Fp_invert(Z_mod(Z_neg_copy(pol_coef(U, 0)), p), p);
  c[1] = (long)w;
  c[d] = (long)FpM_mulcol(M, FpC_mulscal(w, u0, p), p);
  for (long k = d - 1; k >= 2; k--) {
    GEN s = gplus(FpM_mulcol(M, comp(c, k + 1), p), FpC_mulscal(comp(c, d), pol_coef(U, k), p));
    c[k] = (long)FpV_modp(s, p);
  }
  // A = sum of c_k(X) Y^(k-1): coefficient j of A is the polynomial in Y
  // of the j-th entries.
  GEN A = pol_alloc(n + 2, vP);
  for (long j = 1; j <= n; j++) {
    GEN y = pol_alloc(d + 2, vU);
    for (long k = 1; k <= d; k++) y[k + 1] = (long)comp(comp(c, k), j);
    A[j + 1] = (long)ZX_renorm(y);
  }
  return gc_result(av, ZX_renorm(A));
}

// The coefficient of degree 0 in the main variable, as a polynomial in v.
static GEN const_coeff_pol(GEN A, long v) {
  GEN c = lg(A) > 2 ? comp(A, 2) : gen_0;
  if (typ(c) == t_POL) return c;
  GEN z = pol_alloc(3, v);
  z[2] = (long)c;
  return ZX_renorm(z);
}

// Every coefficient (a polynomial in Y) replaced by its value at Y = 0.
static GEN eval_aux_at_zero(GEN A) {
  long l = lg(A);
  GEN z = pol_alloc(l, varn(A));
  for (long i = 2; i < l; i++) {
    GEN c = comp(A, i);
    z[i] = (long)(typ(c) == t_POL ? (lg(c) > 2 ? comp(c, 2) : gen_0) : c);
  }
  return ZX_renorm(z);
}

// The generator of the prime-to-p part: kernels of Frobenius minus a g-th
// root of unity, scaled so that both g-th powers agree.
static void ffintersect_kummer(GEN P, GEN Q, long g, GEN p, GEN MA, GEN MB, GEN* A, GEN* B) {
  timer_rec t;
  if (debug_level > 3) timer_start(&t);
  GEN G = int_from_word(g);
  if (Z_equal_sword(1, Z_mod(p, G))) {
    GEN L = comp(Z_factor_full(G), 1);
    GEN gam = fp_root_for_primes(p, L);
    GEN zeta = Fp_power(gam, Z_divexact(Z_sub_sword(p, 1), G), p);
    GEN KA = FpM_ker(mat_minus_scalar(MA, zeta, p), p);
    if (lg(KA) != 2) not_a_field(p, P);
    GEN KB = FpM_ker(mat_minus_scalar(MB, zeta, p), p);
    if (lg(KB) != 2) not_a_field(p, Q);
    timer_label(&t, "FpM_ker");
    *A = ZX_renorm(vec_to_pol(comp(KA, 1), varn(P)));
    *B = ZX_renorm(vec_to_pol(comp(KB, 1), varn(Q)));
    GEN a = pol_coef(FpXQ_power(*A, G, P, p), 0);
    GEN b = pol_coef(FpXQ_power(*B, G, Q, p), 0);
    GEN bi = Fp_invert_or_zero(b, p);
    if (!bi) not_irreducible();
    GEN r = Fp_sqrtn(Fp_mul(a, bi, p), G, p, nullptr);
    if (!r) not_irreducible();
    timer_label(&t, "Fp_sqrtn");
    *B = FpX_scale(*B, r, p);
    return;
  }
  GEN U = comp(comp(FpX_factorization(polcyclo(g, VAR_AUX), p), 1), 1);
  *A = FpX_kummer_kernel(P, MA, U, p);
  *B = FpX_kummer_kernel(Q, MB, U, p);
  GEN Ag = FpXY_power_mod(*A, G, U, P, p);
  GEN Bg = FpXY_power_mod(*B, G, U, Q, p);
  timer_label(&t, "pows [P,Q]");
  GEN a = const_coeff_pol(Ag, VAR_AUX), b = const_coeff_pol(Bg, VAR_AUX);
  GEN c = FpXQ_mul(a, FpXQ_inv(b, U, p), U, p);
  GEN r = FpXQ_sqrtn(c, G, U, p, nullptr);
  if (!r) not_irreducible();
  timer_label(&t, "FpXQ_sqrtn");
  GEN Bs = pol_alloc(lg(*B), varn(Q));
  for (long i = 2; i < lg(*B); i++) {
    GEN e = Fq_times(comp(*B, i), r, U, p);
    Bs[i] = (long)e;
  }
  *A = eval_aux_at_zero(*A);
  *B = eval_aux_at_zero(ZX_renorm(Bs));
}

// The p-part: a tower of Artin-Schreier equations solved with Frobenius
// minus the identity.
static GEN ffintersect_artin(GEN P, GEN M, long e, GEN p) {
  timer_rec t;
  if (debug_level > 3) timer_start(&t);
  long n = degpol(P);
  GEN I = mat_minus_scalar(M, gen_1, p);
  GEN R = pol_1(varn(P)), x = nullptr;
  GEN p1 = Z_sub_sword(p, 1);
  for (long i = 0; i < e; i++) {
    GEN sol = FpM_invimage(I, RgX_coeffcol(R, n), p);
    timer_label(&t, "FpM_invimage");
    if (!sol) not_irreducible();
    x = ZX_renorm(vec_to_pol(sol, varn(P)));
    if (i + 1 < e) R = FpXQ_mul(R, FpXQ_power(x, p1, P, p), P, p);
  }
  return x;
}

void FpX_ffintersect(GEN P, GEN Q, long n, GEN p, GEN* SP, GEN* SQ, GEN MA, GEN MB) {
  const ulong av = avma;
  long dP = degpol(P), dQ = degpol(Q);
  if (dP <= 0 || dQ <= 0 || n <= 0 || dP % n || dQ % n)
    vesk_error(e_MISC, "bad degrees in FpX_ffintersect: %d,%d,%d", (int)dP, (int)dQ, (int)n);
  long e = 0, g = n;
  if (is_word_modulus(p) && (ulong)p[2] <= (ulong)n) {
    ulong pp = (ulong)p[2];
    while (g % (long)pp == 0) g /= (long)pp, e++;
  }
  if (!MA) MA = frobenius_matrix(P, p);
  if (!MB) MB = frobenius_matrix(Q, p);
  GEN A = pol_alloc(2, varn(P)), B = pol_alloc(2, varn(Q));
  if (g > 1) ffintersect_kummer(P, Q, g, p, MA, MB, &A, &B);
  if (e > 0) {
    A = ZX_sum(A, ffintersect_artin(P, MA, e, p));
    B = ZX_sum(B, ffintersect_artin(Q, MB, e, p));
  }
  A = FpX_modp(A, p);
  B = FpX_modp(B, p);
  set_varn(A, varn(P));
  set_varn(B, varn(Q));
  gerepile_all(av, 2, &A, &B);
  *SP = A;
  *SQ = B;
}

GEN FpX_field_isomorphism(GEN P, GEN Q, GEN p) {
  const ulong av = avma;
  GEN SP, SQ;
  FpX_ffintersect(P, Q, degpol(P), p, &SP, &SQ, nullptr, nullptr);
  GEN R = FpXQ_inverse_map(SP, P, p);
  if (lg(R) == 2) return gc_result(av, pol_alloc(2, varn(Q)));
  GEN V = FpXQ_powtable(SQ, nearest_sqrt(degpol(R)), Q, p);
  return gc_result(av, FpX_FpXQV_compo(R, V, Q, p));
}

// ---------------------------------------------------------------------------
// Splitting an irreducible polynomial over an extension.

static GEN coeffvecs_mat(GEN v, long n) { return polvec_to_coeffmat(v, n); }

GEN factor_irred(GEN P, GEN T, GEN p) {
  const ulong av = avma;
  long n = degpol(P), m = degpol(T), d = (long)W_gcd(n, m);
  long vP = varn(P), vT = varn(T);
  if (d == 1) return gc_result(av, make_col1_copy(P));
  timer_rec t;
  if (debug_level > 3) timer_start(&t);
  GEN MT = frobenius_matrix(T, p), MP = frobenius_matrix(P, p);
  timer_label(&t, "FpXQ_matrix_pows");
  GEN SP, SQ;
  FpX_ffintersect(P, T, d, p, &SP, &SQ, MP, MT);
  // Work in F_p[Y]/(P(Y)), Y being T's variable.
  GEN PY = gdup(P);
  set_varn(PY, vT);
  GEN F;
  if (n == d) {
    F = pol_alloc(4, vP);
    F[2] = (long)FpX_neg(pol_x(vT), p);
    F[3] = (long)gen_1;
  } else {
    GEN zc = comp(MP, 2);
    for (long i = 1; i < d; i++) zc = FpM_mulcol(MP, zc, p);
    GEN z = ZX_renorm(vec_to_pol(zc, vT));
    GEN Mz = FpXQ_powmat(z, n - 1, PY, p);
    long k = n / d;
    GEN r = alloc_typed((ulong)k + 1, t_VEC);
    r[1] = (long)fp_reduce(pol_x(vT), PY, p);
    for (long i = 2; i <= k; i++)
      r[i] = (long)ZX_renorm(vec_to_pol(FpM_mulcol(Mz, RgX_coeffcol(comp(r, i - 1), n), p), vT));
    F = FqV_roots_to_pol(r, PY, p, vP);
  }
  long k = n / d;
  GEN Fc = alloc_typed((ulong)k + 2, t_VEC);
  for (long j = 0; j <= k; j++) Fc[j + 1] = (long)pol_coef(F, j);
  GEN K = coeffvecs_mat(Fc, n);
  GEN S = FpXQ_powmat(SP, d - 1, P, p);
  GEN rows = comp(FpM_indexrank_flag1(S, p), 1);
  GEN Sr = alloc_typed((ulong)d + 1, t_MAT), Kr = alloc_typed((ulong)k + 2, t_MAT);
  for (long j = 1; j <= d; j++) {
    GEN c = alloc_typed((ulong)d + 1, t_COL);
    for (long i = 1; i <= d; i++) c[i] = (long)comp(comp(S, j), rows[i]);
    Sr[j] = (long)c;
  }
  for (long j = 1; j <= k + 1; j++) {
    GEN c = alloc_typed((ulong)d + 1, t_COL);
    for (long i = 1; i <= d; i++) c[i] = (long)comp(comp(K, j), rows[i]);
    Kr[j] = (long)c;
  }
  GEN QM = FpXQ_powmat(SQ, d - 1, T, p);
  GEN G = FpM_product(QM, FpM_product(FpM_inverse(Sr, p), Kr, p), p);
  timer_label(&t, "factor_irred_mat");
  GEN res = alloc_typed((ulong)d + 1, t_COL);
  for (long i = 1; i <= d; i++) {
    if (i > 1) G = FpM_product(MT, G, p);
    res[i] = (long)cols_to_polpol(G, vP, vT);
  }
  timer_label(&t, "factor_irred");
  return gc_result(av, res);
}

// ---------------------------------------------------------------------------
// Evaluation over F_q.

static GEN fq_pow_k(GEN a, long k, GEN T, GEN p) {
  return typ(a) == t_INT ? Fp_power(a, int_from_word(k), p) : FpXQ_power(a, int_from_word(k), T, p);
}

GEN FqX_horner(GEN x, GEN a, GEN T, GEN p) {
  const ulong av = avma;
  if (typ(x) != t_POL) return gc_result(av, Fq_modpT(x, T, p));
  long l = lg(x);
  if (l == 2) return gen_0;
  GEN z = comp(x, l - 1);
  for (long cur = l - 1; cur > 2;) {
    long j = cur - 1;
    while (j > 2 && gtestzero(comp(x, j))) j--;
    // cur - j - 1 zero coefficients skipped with one power a^(cur - j).
    z = Fq_plus(Fq_times(z, fq_pow_k(a, cur - j, T, p), T, p), comp(x, j), T, p);
    cur = j;
  }
  return gc_result(av, Fq_modpT(z, T, p));
}

}  // namespace vesk
