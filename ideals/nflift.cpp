// Lifting a factorisation over a number field from a prime ideal pr to a
// power pr^k, bringing the lifted coefficients back into Z_K through an
// LLL-reduced basis of pr^k, and recombining the modular factors into the
// true factors: small subsets first, with cheap floating tests on the
// first two power sums before any polynomial is multiplied.  Also the
// factorisation modulo a prime ideal.
#include <cmath>
#include <vector>

#include "arith/arith.h"
#include "galois/galois.h"
#include "generic/perm.h"
#include "ideals/ideals.h"
#include "kernel/real.h"
#include "linalg/linalg.h"
#include "polfactor/polfactor.h"
#include "polynomials/modp.h"
#include "polynomials/polynomials.h"

namespace vesk {

// ---------------------------------------------------------------------------
// The factorisation modulo a prime ideal.

GEN nffactormod(GEN nf, GEN P, GEN pr) {
  const ulong av = avma;
  nf = checknf(nf);
  if (typ(P) != t_POL) vesk_error(e_TYPE, "nffactormod");
  if (varn(P) >= nf_get_varn(nf))
    vesk_error(e_MISC, "polynomial variable must have highest priority in nffactormod");
  GEN T, p, x = pr;
  GEN modpr = modpr_get(nf, &x, &T, &p);
  GEN Pb = nfX_to_ffX(P, nf, modpr);
  if (lg(Pb) == 2) vesk_error(e_ZEROPOL, "nffactormod");
  GEN fa = FqX_factor(Pb, T, p);
  GEN F = comp(fa, 1), E = comp(fa, 2);
  long r = lg(F) - 1;
  GEN C = alloc_typed((ulong)r + 1, t_COL), X = alloc_typed((ulong)r + 1, t_COL);
  for (long i = 1; i <= r; i++) {
    C[i] = (long)nfX_map_coeffs(comp(F, i), modpr);
    X[i] = (long)int_from_word(E[i]);
  }
  return gc_result(av, make_mat2(C, X));
}

// ---------------------------------------------------------------------------
// Sizes.

namespace {

constexpr double NEG_INF = -1e300;

// log2(2^a + 2^b).
double log2_add(double a, double b) {
  if (a < b) std::swap(a, b);
  if (b <= NEG_INF) return a;
  return a + std::log2(1.0 + std::exp2(b - a));
}


}  // namespace

void nf_coeff_sizes(GEN nf, GEN c, double* out) {
  long r = nf_get_r1(nf) + nf_get_r2(nf);
  if (typ(c) != t_POL) {
    double a = gtestexact0(c) ? NEG_INF : dbl_log2abs(typ(c) == t_FRAC ? gtofp(c, 4) : c);
    for (long j = 0; j < r; j++) out[j] = a;
    return;
  }
  const ulong av = avma;
  // |sigma_j(c)| <= sum_k |M_jk| |c_k|: no cancellation to lose precision in.
  GEN x = pol_to_basis_mod(nf, c), M = nf_get_M(nf);
  for (long j = 1; j <= r; j++) {
    double s = NEG_INF;
    for (long k = 1; k < lg(x); k++) {
      GEN ck = comp(x, k), m = mcoef(M, j, k);
      if (gtestexact0(ck) || gtestzero(m)) continue;
      s = log2_add(s, dbl_log2abs(typ(ck) == t_FRAC ? gtofp(ck, 4) : ck) + dbl_log2abs(m));
    }
    out[j - 1] = s <= NEG_INF ? s : s + 1e-9;
  }
  avma = av;
}

long ZX_max_lgefint(GEN P) {
  long m = 2;
  for (long i = 2; i < lg(P); i++) {
    GEN c = comp(P, i);
    long l = typ(c) == t_INT ? lgefint(c) : ZX_max_lgefint(c);
    if (l > m) m = l;
  }
  return m;
}

long mat_max_lgefint(GEN M) {
  long m = 2;
  for (long j = 1; j < lg(M); j++)
    for (long i = 1; i < lg(comp(M, j)); i++) {
      GEN c = mcoef(M, i, j);
      if (typ(c) == t_FRAC) c = comp(c, 1);
      if (typ(c) == t_INT && lgefint(c) > m) m = lgefint(c);
    }
  return m;
}

double nf_coord_bound_factor(GEN nf) {
  const ulong av = avma;
  GEN T = nf_get_pol(nf), Bi = nf_get_invbasis(nf);
  long prec = ZX_max_lgefint(T) + mat_max_lgefint(Bi);
  if (prec < 4) prec = 4;
  // Column i of the inverse Vandermonde matrix of the roots L holds the
  // power coordinates of the element whose embeddings are the i-th unit
  // vector; the inverse basis turns them into coordinates on Z_K.
  GEN L, prep;
  initgaloisborne(T, gen_1, prec, &L, &prep, nullptr);
  GEN V = vandermondeinverse(L, gtimes(T, real_one(prec)), gen_1, prep);
  GEN C = gtimes(Bi, V);
  double s = NEG_INF;
  for (long j = 1; j < lg(C); j++)
    for (long i = 1; i < lg(comp(C, j)); i++) {
      GEN z = mcoef(C, i, j);
      if (!gtestzero(z)) s = log2_add(s, 2 * dbl_log2abs(z));
    }
  avma = av;
  return s + 0.01;  // absorbs the rounding of the floating values
}

void nf_pol_root_sizes(GEN P, GEN nf, double* out) {
  const ulong av = avma;
  long d = degpol(P), r = nf_get_r1(nf) + nf_get_r2(nf);
  // Every root z of a_d X^d + ... satisfies |z| <= 2 max (|a_(d-i)| / |a_d|)^(1/i).
  std::vector<double> E((size_t)(d + 1) * (size_t)r);
  for (long i = 0; i <= d; i++) nf_coeff_sizes(nf, pol_coef(P, i), E.data() + i * r);
  for (long j = 1; j <= r; j++) {
    double la = E[d * r + j - 1], m = NEG_INF;
    for (long i = 1; i <= d; i++) {
      double c = E[(d - i) * r + j - 1];
      if (c <= NEG_INF) continue;
      double t = (c - la) / (double)i;
      if (t > m) m = t;
    }
    out[j - 1] = m <= NEG_INF ? 0.0 : m + 1.0 + 1e-6;
  }
  avma = av;
}

// ---------------------------------------------------------------------------
// The lifting record.

namespace {

long ceil_long(double x) {
  if (x > 1e9) vesk_error(e_MISC, "exponent too large in nf_lift_exponent");
  return x < 1 ? 1 : (long)std::ceil(x);
}

// The lattice data of pr^k.
void lift_lattice(nf_lift* L) {
  GEN nf = L->nf;
  long n = nf_get_degree(nf), vT = nf_get_varn(nf);
  GEN H;
  if (L->f == n)
    H = gtimes(L->pk, matid(n));
  else {
    GEN b = L->f == 1 ? gminus(pol_x(vT), L->root) : L->Tpk;
    H = idealhnf0(nf, L->pk, b);
  }
  L->prk = H;
  GEN M = lllint_param(H, 100);
  if (lg(M) != n + 1) M = H;  // the reduction lost vectors: keep the HNF
  L->M = M;
  L->Mi = gtimes(L->pk, matsolve(M, nullptr));
  double mx = NEG_INF;
  for (long i = 1; i <= n; i++) {
    double s = NEG_INF;
    for (long j = 1; j <= n; j++) {
      GEN c = mcoef(L->Mi, i, j);
      if (sgn(c)) s = log2_add(s, 2 * dbl_log2abs(c));
    }
    if (s > mx) mx = s;
  }
  double lp = dbl_log2abs(L->p);
  L->log2_rowmax = mx - 2.0 * (double)L->k * lp + 1e-9;
  // |x|^2 < 1 / (4 max_i |row_i(M^-1)|^2) puts every coordinate of M^-1 x
  // strictly inside ]-1/2, 1/2[.
  L->log2_gsmin = -2.0 - L->log2_rowmax - 1e-9;
}

}  // namespace

void nf_lift_exponent(long k0, GEN nf, GEN pr, GEN Tpr, double log2B, nf_lift* L) {
  long n = nf_get_degree(nf);
  GEN T = nf_get_pol(nf), p = pr_get_p(pr);
  long f = int_to_word(pr_get_f(pr));
  if (k0 <= 0) {
    double lnB = log2B * M_LN2, lnN = (double)f * std::log(rtodbl(gtofp(p, 4)));
    double k = (double)n * (0.5 * (std::log(16.0) + lnB - std::log((double)n)) +
                            (double)(n - 1) * std::log(1.7437145811572892)) / lnN;
    k0 = ceil_long(k);
  }
  L->nf = nf;
  L->pr = pr;
  L->p = p;
  L->f = f;
  L->Tpr = Tpr;
  // Each doubling squares the lattice: a handful always suffices unless
  // the bound itself is absurd.
  for (long round = 0;; round++) {
    if (round > 12) vesk_error(e_MISC, "exponent too large in nf_lift_exponent");
    L->k = k0;
    L->pk = Z_pow_word(p, (ulong)k0);
    if (debug_level > 2) err_printf("exponent: %ld\n", k0);
    if (f == 1) {
      GEN r0 = Z_mod(negation(pol_coef(Tpr, 0)), p);
      L->root = Zp_root_newton(T, r0, p, k0);
      L->Tpk = nullptr;
    } else if (f == n) {
      L->Tpk = T;
    } else {
      GEN other = FpX_euclid(FpX_modp(T, p), Tpr, p, DIV_QUOT);
      GEN fa = make_vec2(Tpr, other);
      L->Tpk = comp(hensel_lift_clone(T, fa, nullptr, p, L->pk, k0), 1);
    }
    lift_lattice(L);
    if (L->log2_gsmin >= log2B) break;
    if (k0 > (1L << 24)) vesk_error(e_MISC, "exponent too large in nf_lift_exponent");
    k0 *= 2;
  }
  if (debug_level > 2) err_printf("for this exponent, GSmin = 2^%.2f\n", L->log2_gsmin);
}

GEN nf_lift_reduce(GEN x, const nf_lift* L, bool has_bound, double log2B) {
  const ulong av = avma;
  long n = lg(L->M) - 1;
  if (typ(x) != t_COL) {
    GEN c = zero_col(n);
    c[1] = (long)x;
    x = c;
  }
  GEN u = gtimes(L->Mi, x);
  for (long i = 1; i <= n; i++) u[i] = (long)gquotient_round(comp(u, i), L->pk);
  GEN z = gminus(x, gtimes(L->M, u));
  if (has_bound) {
    double s = NEG_INF;
    for (long i = 1; i <= n; i++)
      if (sgn(comp(z, i))) s = log2_add(s, 2 * dbl_log2abs(comp(z, i)));
    if (s > log2B) {
      avma = av;
      return nullptr;
    }
  }
  return gc_result(av, z);
}

GEN nf_lift_elt(GEN c, const nf_lift* L, bool has_bound, double log2B) {
  const ulong av = avma;
  GEN x = typ(c) == t_POL ? pol_to_basis_mod(L->nf, c) : c;
  GEN z = nf_lift_reduce(x, L, has_bound, log2B);
  if (!z) {
    avma = av;
    return nullptr;
  }
  return gc_result(av, z);
}

GEN nf_pol_red_mod(GEN P, const nf_lift* L) {
  const ulong av = avma;
  GEN pk = L->pk;
  GEN z = pol_alloc(lg(P), varn(P));
  for (long i = 2; i < lg(P); i++) {
    GEN c = comp(P, i);
    if (typ(c) != t_POL)
      c = Rg_to_Fp(c, pk);
    else if (L->f == 1) {
      // theta goes to the root: Horner modulo p^k.
      GEN s = gen_0;
      for (long j = lg(c) - 1; j >= 2; j--) s = Z_mod(Z_add(Z_mul(s, L->root), Rg_to_Fp(comp(c, j), pk)), pk);
      c = s;
    } else {
      c = FpX_euclid(RgX_modp(c, pk), L->Tpk, pk, DIV_REM);
      if (typ(c) == t_POL && degpol(c) <= 0) c = degpol(c) < 0 ? gen_0 : pol_coef(c, 0);
    }
    z[i] = (long)c;
  }
  return gc_result(av, normalizepol(z));
}

// ---------------------------------------------------------------------------
// Recombination.

namespace {

struct recomb {
  GEN nf, T;
  nf_lift* L;
  GEN lt;                  // null when P is monic
  GEN F;                   // the lifted monic factors
  long n;                  // degree of K
  double log2B;
  double tau1, tau2;       // the tolerances of the two trace tests (>= 0.5: no test)
  double *y1, *y2;         // n doubles per factor: fractional M-coordinates
};

// The coefficient c of (Z/p^k)[y]/(T_pk) times the scalar s.
GEN fq_scale(GEN c, GEN s, const nf_lift* L) {
  if (!s) return c;
  return L->f == 1 ? Z_mod(Z_mul(c, s), L->pk) : Fq_modpT(gtimes(c, s), L->Tpk, L->pk);
}

// The fractional parts of the M-coordinates of the element c of Z_K/pr^k.
void trace_coords(recomb& S, GEN c, double* out) {
  const ulong av = avma;
  GEN x = typ(c) == t_POL ? pol_to_basis_mod(S.nf, c) : c;
  if (typ(x) != t_COL) {
    GEN v = zero_col(S.n);
    v[1] = (long)x;
    x = v;
  }
  GEN u = gtimes(S.L->Mi, x);
  GEN pk = S.L->pk;
  for (long i = 1; i <= S.n; i++) {
    GEN r = Z_divrem(comp(u, i), pk, DIV_REM);  // |r| < p^k
    double q = rtodbl(gtofp(make_frac(r, pk), 4));
    q -= std::nearbyint(q);
    out[i - 1] = q;
  }
  avma = av;
}

bool trace_ok(const double* y, long stride, const long* idx, const long* pos, long K, long n, double tau) {
  if (tau >= 0.5) return true;
  double slack = tau + 1e-9 * (double)(K + 1);
  for (long j = 0; j < n; j++) {
    double s = 0;
    for (long i = 1; i <= K; i++) s += y[idx[pos[i]] * stride + j];
    s -= std::nearbyint(s);
    if (std::fabs(s) > slack) return false;
  }
  return true;
}

// The candidate lt * (product of the selected factors) brought into K,
// coefficients as polynomials in the variable of T; null when a
// coefficient is too large.
GEN candidate(recomb& S, const long* idx, const long* pos, long K) {
  const nf_lift* L = S.L;
  GEN Tq = L->f == 1 ? nullptr : L->Tpk;
  GEN v = alloc_typed((ulong)K + 1, t_VEC);
  for (long i = 1; i <= K; i++) v[i] = (long)comp(S.F, idx[pos[i]]);
  GEN G = comp(v, 1);
  for (long i = 2; i <= K; i++) G = FqX_prod(G, comp(v, i), Tq, L->pk);
  long vT = varn(S.T);
  GEN z = pol_alloc(lg(G), varn(G));
  for (long i = 2; i < lg(G); i++) {
    GEN c = fq_scale(comp(G, i), S.lt, L);
    GEN e = nf_lift_elt(c, L, true, S.log2B);
    if (!e) return nullptr;
    GEN pc = basis_to_pol(S.nf, e);
    if (typ(pc) == t_POL && degpol(pc) <= 0) pc = degpol(pc) < 0 ? gen_0 : pol_coef(pc, 0);
    if (typ(pc) == t_POL) set_varn(pc, vT);
    z[i] = (long)pc;
  }
  return normalizepol(z);
}

// P monic over K with polmod coefficients.
GEN to_monic_polmod(GEN P, GEN T) {
  GEN z = gtimes(P, make_polmod(gen_1, T));
  return gquotient(z, pol_lead(z));
}

// ---------------------------------------------------------------------------
// Recombination by lattice reduction on the power sums.  In the
// coordinates of the basis M of pr^k the lattice of pr^k is Z^n, so the
// t-th power sums of the factors, times lt^t, are read as n fractions
// each; a true factor G makes their sum over its modular factors the
// coordinates of lt^t S_t(G), which lie within tau_t of an integer vector.
// Scaled by 2^e with 2^e tau_t <= 1 and rounded, they are the last n
// coordinates of a lattice whose first r hold the combination; the short
// vectors that LLL keeps span every true factor's indicator vector.

// The groups of equal rows of the combination matrix CM (r x s): when they
// are s groups and every group is a factor, the factors; else null.
GEN lll_check_blocks(recomb& S, GEN cur, GEN mods, GEN CM) {
  long r = lg(mods) - 1, s = lg(CM) - 1;
  GEN cls = alloc_typed((ulong)r + 1, t_VECSMALL);
  long ng = 0;
  for (long i = 1; i <= r; i++) {
    bool zero = true;
    for (long j = 1; j <= s && zero; j++) zero = !sgn(mcoef(CM, i, j));
    if (zero) return nullptr;
    cls[i] = 0;
    for (long k = 1; k < i && !cls[i]; k++) {
      bool same = true;
      for (long j = 1; j <= s && same; j++) same = Z_equal(mcoef(CM, i, j), mcoef(CM, k, j));
      if (same) cls[i] = cls[k];
    }
    if (!cls[i]) cls[i] = ++ng;
  }
  if (debug_level > 3) err_printf("special_pivot output:\n%Z\n", CM);
  if (ng != s) return nullptr;
  GEN F = alloc_typed((ulong)s + 1, t_VEC);
  long* idx = (long*)alloc_typed((ulong)r + 1, t_VECSMALL);
  long* pos = (long*)alloc_typed((ulong)r + 1, t_VECSMALL);
  recomb Sg = S;
  Sg.F = mods;
  for (long i = 1; i <= r; i++) idx[i] = i;
  for (long g = 1; g < s; g++) {
    if (debug_level > 0) err_printf("nf_LLL_cmbf: checking factor %ld\n", g);
    long K = 0;
    for (long i = 1; i <= r; i++)
      if (cls[i] == g) pos[++K] = i;
    GEN G = candidate(Sg, idx, pos, K);
    if (!G) return nullptr;
    GEN q = pol_divrem(cur, G, S.T, DIV_EXACT);
    if (!q) return nullptr;
    F[g] = (long)to_monic_polmod(G, S.T);
    cur = S.lt ? gtimes(S.lt, q) : q;
  }
  F[s] = (long)to_monic_polmod(cur, S.T);
  return F;
}

GEN nf_LLL_cmbf(recomb& S, GEN cur, GEN mods) {
  const ulong av = avma;
  nf_lift* L = S.L;
  GEN nf = S.nf;
  long r = lg(mods) - 1, n = S.n, d = degpol(cur);
  long r1 = nf_get_r1(nf), nr = r1 + nf_get_r2(nf);
  std::vector<double> R(nr);
  nf_pol_root_sizes(cur, nf, R.data());
  double llt = S.lt ? dbl_log2abs(S.lt) : 0.0, c2 = nf_coord_bound_factor(nf);
  long sc = (long)std::ceil(std::sqrt((double)r / 4.0));
  if (sc < 1) sc = 1;
  GEN CM = gtimes(int_from_word(sc), matid(r));
  GEN PS = alloc_typed((ulong)r + 1, t_VEC);
  for (long i = 1; i <= r; i++) PS[i] = (long)gen_0;
  GEN Fmod = mods;
  long tlll = 0;
  // A bounded number of power sums: past it the caller's norm method ends
  // the work.
  for (long t = 1; t <= 4 * r + 20; t++) {
    GEN Tq = L->f == 1 ? nullptr : L->Tpk;
    double Bt = NEG_INF;
    for (long j = 0; j < nr; j++) Bt = log2_add(Bt, 2 * t * (llt + R[j]) + (j < r1 ? 0.0 : 1.0));
    Bt += c2 + 2 * std::log2((double)d) + 1;
    // Bits of information asked from every coordinate at each step.
    double info = std::max(32.0, (double)r / 2.0);
    if (L->log2_gsmin < Bt + 2 * info) {
      GEN fp = alloc_typed((ulong)r + 1, t_VEC);
      GEN Tp = L->f == 1 ? nullptr : L->Tpr;
      for (long i = 1; i <= r; i++) fp[i] = (long)FqX_reduce_any(comp(Fmod, i), Tp, L->p);
      nf_lift_exponent(0, nf, L->pr, L->Tpr, std::max(Bt + 2 * info + 2, S.log2B), L);
      Tq = L->f == 1 ? nullptr : L->Tpk;
      GEN Pm = nf_pol_red_mod(cur, L);
      if (S.lt) Pm = FqX_make_monic(Pm, Tq, L->pk);
      Fmod = hensel_lift_clone(Pm, fp, Tq, L->p, L->pk, L->k);
      for (long i = 1; i <= r; i++) PS[i] = (long)gen_0;
    }
    double tau = 0.5 * (L->log2_rowmax + Bt);  // log2 of tau_t
    long e = (long)std::floor(-tau);
    if (e < 1) continue;
    GEN pk = L->pk, pe = Z_shift(gen_1, e), peh = Z_shift(pe, -1);
    GEN lct = S.lt ? Z_pow_word(S.lt, (ulong)t) : nullptr;
    GEN U = alloc_typed((ulong)r + 1, t_VEC);
    for (long i = 1; i <= r; i++) {
      GEN ps = polsym_gen(comp(Fmod, i), typ(comp(PS, i)) == t_COL ? comp(PS, i) : nullptr, t, Tq, pk);
      if (!Tq) ps[t + 1] = (long)Z_mod(comp(ps, t + 1), pk);
      PS[i] = (long)ps;
      GEN c = comp(ps, t + 1);
      if (lct) c = L->f == 1 ? Z_mod(Z_mul(c, lct), pk) : Fq_modpT(gtimes(c, lct), Tq, pk);
      GEN x = typ(c) == t_POL ? pol_to_basis_mod(nf, c) : c;
      if (typ(x) != t_COL) {
        GEN v = zero_col(n);
        v[1] = (long)x;
        x = v;
      }
      GEN u = gtimes(L->Mi, x), w = alloc_typed((ulong)n + 1, t_COL);
      for (long l = 1; l <= n; l++) w[l] = (long)gquotient_round(Z_shift(Z_divrem(comp(u, l), pk, DIV_REM), e), pk);
      U[i] = (long)w;
    }
    long s = lg(CM) - 1;
    GEN Mx = alloc_typed((ulong)(s + n) + 1, t_MAT);
    for (long j = 1; j <= s; j++) {
      GEN c = alloc_typed((ulong)(r + n) + 1, t_COL);
      for (long i = 1; i <= r; i++) c[i] = (long)mcoef(CM, i, j);
      for (long l = 1; l <= n; l++) {
        GEN z = gen_0;
        for (long i = 1; i <= r; i++) {
          GEN a = mcoef(CM, i, j);
          if (sgn(a)) z = Z_add(z, Z_mul(a, comp(comp(U, i), l)));
        }
        // The combination entries carry the factor sc.
        z = gquotient_round(z, int_from_word(sc));
        c[r + l] = (long)Z_symmod(z, pe, peh);
      }
      Mx[j] = (long)c;
    }
    for (long l = 1; l <= n; l++) {
      GEN c = zero_col(r + n);
      c[r + l] = (long)pe;
      Mx[s + l] = (long)c;
    }
    // A true factor: sc^2 |S| <= sc^2 r above, each of the n entries below
    // at most 2^e tau_t + r/2 + 1/2 (the roundings) <= r/2 + 2.
    double lim = (double)sc * (double)sc * (double)r + (double)n * std::pow((double)r / 2.0 + 2.0, 2.0);
    GEN bound = dbltor(lim * 1.0001 + 1);
    GEN CM0 = CM;
    CM = cmbf_lll_step(bound, r, Mx, 0, &tlll);
    if (debug_level > 2)
      err_printf("LLL_cmbf: (a,b) =%4ld,%4ld; r =%3ld -->%3ld, time = %ld\n", L->k, e, s + n,
                 CM ? lg(CM) - 1 : 1, tlll);
    if (!CM) return gc_result(av, make_vec1(to_monic_polmod(cur, S.T)));
    if (lg(CM) == lg(CM0) && gtestequal(CM, CM0)) continue;
    GEN CMs = map_components(CM, [&](GEN c) {
      return map_components(c, [&](GEN x) { return gquotient_round(x, int_from_word(sc)); });
    });
    GEN F = lll_check_blocks(S, cur, Fmod, CMs);
    if (F) return gc_result(av, F);
  }
  avma = av;
  return nullptr;
}

}  // namespace

GEN nf_recombine(GEN nf, GEN P, GEN famod, nf_lift* L, double log2B, double log2S1, double log2S2) {
  const ulong av = avma;
  timer_rec Tm;
  if (debug_level > 2) timer_start(&Tm);
  GEN T = nf_get_pol(nf);
  GEN Tq = L->f == 1 ? nullptr : L->Tpk;
  recomb S{};
  S.nf = nf;
  S.T = T;
  S.L = L;
  S.n = nf_get_degree(nf);
  S.log2B = log2B;
  GEN lt = pol_lead(P);
  S.lt = gtestone(lt) ? nullptr : lt;
  GEN Pm = nf_pol_red_mod(P, L);
  if (S.lt) Pm = FqX_make_monic(Pm, Tq, L->pk);
  long r = lg(famod) - 1;
  S.F = r == 1 ? make_vec1(Pm) : hensel_lift_clone(Pm, famod, Tq, L->p, L->pk, L->k);
  if (debug_level > 2) timer_msg_at(&Tm, "Hensel lift");
  long limit = r >= 11 ? 3 : r - 1;
  // The tolerances: the true power sum s of a factor has M-coordinates
  // M^-1 s, each at most |row_i(M^-1)| |s|.
  S.tau1 = std::exp2(0.5 * (L->log2_rowmax + log2S1));
  S.tau2 = std::exp2(0.5 * (L->log2_rowmax + log2S2));
  std::vector<double> y1((size_t)(r + 1) * (size_t)S.n), y2((size_t)(r + 1) * (size_t)S.n);
  S.y1 = y1.data();
  S.y2 = y2.data();
  GEN lt2 = S.lt ? Z_sqr(S.lt) : nullptr;
  for (long i = 1; i <= r; i++) {
    const ulong av2 = avma;
    GEN f = comp(S.F, i);
    long d = degpol(f);
    GEN c1 = pol_coef(f, d - 1);
    GEN s2 = Fq_times(c1, c1, Tq, L->pk);
    if (d > 1) s2 = Fq_minus(s2, gmulsg(2, pol_coef(f, d - 2)), Tq, L->pk);
    trace_coords(S, fq_scale(c1, S.lt, L), S.y1 + i * S.n);
    trace_coords(S, fq_scale(s2, lt2, L), S.y2 + i * S.n);
    avma = av2;
  }
  GEN found = alloc_typed((ulong)r + 2, t_COL);
  long nfound = 0;
  long* idx = (long*)alloc_typed((ulong)r + 1, t_VECSMALL);
  for (long i = 1; i <= r; i++) idx[i] = i;
  long m = r;
  GEN cur = P;
  long pos[64];
  for (long K = 1; K <= limit && 2 * K <= m && K < 63; K++) {
    if (debug_level > 2) err_printf("\n### K = %d, %Z combinations\n", (int)K, binomial(int_from_word(m), K));
    for (long j = 1; j <= K; j++) pos[j] = j;
    for (;;) {
      const ulong av2 = avma;
      bool hit = false;
      if (!trace_ok(S.y1, S.n, idx, pos, K, S.n, S.tau1)) {
        if (debug_level > 2) err_printf(".");
      } else if (!trace_ok(S.y2, S.n, idx, pos, K, S.n, S.tau2)) {
        if (debug_level > 2) err_printf("|");
      } else {
        GEN G = candidate(S, idx, pos, K);
        if (!G) {
          if (debug_level > 2) err_printf("@");
        } else {
          GEN q = pol_divrem(cur, G, T, DIV_EXACT);
          if (q) {
            hit = true;
            GEN fac = to_monic_polmod(G, T);
            // The cofactor keeps the leading coefficient lt.
            GEN next = S.lt ? gtimes(S.lt, q) : q;
            GEN keep = gc_result(av2, make_vec2(fac, next));
            found[++nfound] = (long)comp(keep, 1);
            cur = comp(keep, 2);
            long k = 0, j = 1;
            for (long i = 1; i <= m; i++) {
              if (j <= K && pos[j] == i) {
                j++;
                continue;
              }
              idx[++k] = idx[i];
            }
            m = k;
            if (debug_level > 2) {
              err_printf("\n");
              timer_msg_at(&Tm, "to find factor %Z", fac);
              err_printf("remaining modular factor(s): %ld\n", m);
            }
            if (2 * K > m) break;
            long first = pos[1];
            if (first + K - 1 > m) break;
            for (long i = 1; i <= K; i++) pos[i] = first + i - 1;
            continue;
          }
        }
      }
      if (!hit) avma = av2;
      long i = K;
      while (i >= 1 && pos[i] == m - K + i) i--;
      if (i < 1) break;
      pos[i]++;
      for (long j = i + 1; j <= K; j++) pos[j] = pos[j - 1] + 1;
    }
  }
  if (debug_level > 2) timer_msg_at(&Tm, "Naive recombination");
  if (degpol(cur) >= 1) {
    if (limit == 3 && m > 2 * limit) {
      GEN mods = alloc_typed((ulong)m + 1, t_VEC);
      for (long i = 1; i <= m; i++) mods[i] = (long)comp(S.F, idx[i]);
      GEN fa = nf_LLL_cmbf(S, cur, mods);
      if (!fa) {
        // The lattice did not settle: the norm method splits what is left.
        fa = comp(polfnf(cur, T), 1);
      }
      for (long i = 1; i < lg(fa); i++) found[++nfound] = (long)comp(fa, i);
    } else
      found[++nfound] = (long)to_monic_polmod(cur, T);
  }
  set_lg(found, (ulong)nfound + 1);
  return gc_result(av, found);
}

}  // namespace vesk
