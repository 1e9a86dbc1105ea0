// Kummer theory: a relative equation, over a number field K, of the
// abelian extension of prime degree ell that class field theory attaches
// to a ray class group and a congruence subgroup.  When K holds the
// ell-th roots of unity the extension is K(beta^(1/ell)) and the equation
// x^ell - beta.  Otherwise zeta = zeta_ell is adjoined, beta is found in
// K(zeta) in the eigenspace of the Galois action of tau (tau(zeta) =
// zeta^r), and the relative polynomial over K of a suitable element is
// built from its Newton sums.
//
// Candidates for beta come from the "Selmer group" (units, the root of
// unity, elements whose ideal is an ell-th power) and from elements
// attached to the primes that must ramify; linear algebra modulo ell on
// their local logarithms at the primes above ell keeps those with the
// right local behaviour, and the norm group of each remaining equation
// decides.
//
// Elements are columns on the integral basis, or factorisation matrices
// [g, e] of such columns until they are multiplied out.
#include <cmath>

#include "arith/factoring.h"
#include "arith/modular.h"
#include "arith/primality.h"
#include "classgroup/classgroup.h"
#include "generic/generic.h"
#include "generic/perm.h"
#include "ideals/ideals.h"
#include "kernel/kernel.h"
#include "kernel/real.h"
#include "linalg/linalg.h"
#include "numberfield/numberfield.h"
#include "polynomials/polynomials.h"
#include "runtime/runtime.h"
#include "transcendental/transcendental.h"

namespace vesk {

namespace {

// Doublings of the precision that the unit reduction of beta may ask for.
constexpr long REDUCEBETA_MAX_DOUBLINGS = 8;
// Single unit multiplications of the greedy reduction: each one strictly
// lowers the size, so the bound only guards against rounding cycles.
constexpr long REDUCEBETA_MAX_STEPS = 10000;

// The failures of the prime lists (1, 2, 4) and the last one: class field
// theory promises a generator among the candidates, so a search that ends
// without one is a fault of ours, reported as such and never as a result.
constexpr long KUMMER_NO_CANDIDATE = 8;

[[noreturn]] void kummer_bug(long code) { vesk_error(e_MISC, "bug%ld in kummer", code); }

// ---------------------------------------------------------------------------
// Factorisation matrices.

// An element on the integral basis (a column is taken as it stands: in
// degree 1 the conversion would read it as a vector of elements).
GEN to_col(GEN nf, GEN x) { return typ(x) == t_COL ? x : algtobasis_i(nf, x); }

GEN as_famat(GEN x) { return typ(x) == t_MAT ? x : factmat_single(x, gen_1); }
GEN famat_mul(GEN x, GEN y) { return factmat_join(as_famat(x), y); }

// The factorisation of the ideal of an element or factorisation matrix.
GEN famat_ideal_factor(GEN nf, GEN x) {
  if (typ(x) != t_MAT) return idealfactor(nf, x);
  long n = 0;
  if (lg(x) == 1) return make_mat2(alloc_typed(1, t_COL), alloc_typed(1, t_COL));
  GEN g = comp(x, 1), e = comp(x, 2);
  GEN P = alloc_typed(1, t_COL), E = alloc_typed(1, t_COL);
  for (long i = 1; i < lg(g); i++) {
    if (!sgn(comp(e, i))) continue;
    GEN fa = idealfactor(nf, comp(g, i));
    GEN Pi = comp(fa, 1), Ei = comp(fa, 2);
    for (long j = 1; j < lg(Pi); j++) {
      GEN v = gtimes(comp(Ei, j), comp(e, i));
      long k;
      for (k = 1; k <= n; k++)
        if (gtestequal(comp(P, k), comp(Pi, j))) break;
      if (k <= n) {
        E[k] = (long)gplus(comp(E, k), v);
        continue;
      }
      P = concat_two(P, make_col1(comp(Pi, j)));
      E = concat_two(E, make_col1(v));
      n++;
    }
  }
  GEN P2 = alloc_typed((ulong)n + 1, t_COL), E2 = alloc_typed((ulong)n + 1, t_COL);
  long m = 0;
  for (long k = 1; k <= n; k++)
    if (sgn(comp(E, k))) {
      m++;
      P2[m] = P[k];
      E2[m] = E[k];
    }
  set_lg(P2, (ulong)m + 1);
  set_lg(E2, (ulong)m + 1);
  return make_mat2(P2, E2);
}

// Floor division of machine words, b > 0.
long floordiv(long a, long b) { return a >= 0 ? a / b : -((-a + b - 1) / b); }

ulong mod_ell(GEN x, ulong ell) { return (ulong)int_to_word(Z_mod(x, int_from_word((long)ell))); }

// x mod ell as an integer in (-ell/2, ell/2].
GEN centred(ulong x, ulong ell) {
  long s = (long)(x % ell);
  if (s > (long)(ell / 2)) s -= (long)ell;
  return int_from_word(s);
}

}  // namespace

// ---------------------------------------------------------------------------
// The ell-th root of an ideal, rounded down.

GEN idealsqrtn(GEN nf, GEN x, long n, long strict) {
  const ulong av = avma;
  GEN fa = famat_ideal_factor(nf, x), P = comp(fa, 1), E = comp(fa, 2);
  long l = lg(P);
  GEN Q = alloc_typed((ulong)l, t_COL), F = alloc_typed((ulong)l, t_COL);
  long m = 0;
  for (long i = 1; i < l; i++) {
    long v = int_to_word(comp(E, i));
    if (strict && v % n) vesk_error(e_MISC, "not an n-th power in idealsqrtn");
    long q = floordiv(v, n);
    if (!q) continue;
    m++;
    Q[m] = P[i];
    F[m] = (long)int_from_word(q);
  }
  if (!m) {
    avma = av;
    return gen_1;
  }
  set_lg(Q, (ulong)m + 1);
  set_lg(F, (ulong)m + 1);
  return gc_result(av, ideal_factorback(nf, Q, F));
}

namespace {

// ---------------------------------------------------------------------------
// The Galois action of tau on K(zeta) = Q[X]/(R): T = tau(X) modulo R
// and the matrix of tau on the integral basis.
struct tau_rec {
  GEN nfz = nullptr, T = nullptr, Mtau = nullptr;
  long d = 0;
};

// The prime lists of a modulus.  LA: primes not above ell (exponent 1);
// LB: primes above ell at the largest conductor exponent, (v - 1)(ell -
// 1) = ell e; LC: the other primes above ell of the modulus, exponents in
// LE; LD: the primes above ell prime to the modulus.
struct prime_lists {
  GEN LA, LB, LC, LE, LD;  // LE a t_VECSMALL
};

GEN tau_apply(const tau_rec* t, GEN x) {
  switch (typ(x)) {
    case t_INT: case t_FRAC: return x;
    case t_COL: return gtimes(t->Mtau, x);
    case t_MAT: {
      if (lg(x) == 1) return x;
      GEN g = comp(x, 1), G = alloc_typed((ulong)lg(g), t_COL);
      for (long i = 1; i < lg(g); i++) G[i] = (long)tau_apply(t, comp(g, i));
      return make_mat2(G, comp(x, 2));
    }
    case t_POLMOD: x = comp(x, 2); [[fallthrough]];
    case t_POL: {
      GEN R = nf_get_pol(t->nfz);
      GEN y = typ(x) == t_POL ? RgX_RgXQ_compo(x, t->T, R) : x;
      return to_col(t->nfz, make_polmod(y, R));
    }
    default: vesk_error(e_TYPE, "tau_apply");
  }
}

GEN tau_apply_ideal(const tau_rec* t, GEN I) { return idealhermite(t->nfz, gtimes(t->Mtau, I)); }

// 1 when pr0 = tau^k(pr) for some k: pr = (p, a) and tau^k(pr) = (p,
// tau^k(a)) is pr0 exactly when tau^k(a) lies in pr0.
bool pr_is_tau_conjugate(GEN nf, GEN pr, GEN pr0, const tau_rec* tau) {
  if (!gtestequal(pr_get_p(pr), pr_get_p(pr0))) return false;
  GEN a = to_col(nf, pr_get_gen(pr));
  for (long k = 0; k < tau->d; k++) {
    if (nfeltval(nf, a, pr0) > 0) return true;
    a = tau_apply(tau, a);
  }
  return false;
}

GEN vec_append(GEN v, GEN x) { return concat_two(v, make_vec1(x)); }

bool listed_up_to_tau(GEN nf, GEN L, GEN pr, const tau_rec* tau) {
  if (!tau) return false;
  for (long i = 1; i < lg(L); i++)
    if (pr_is_tau_conjugate(nf, pr, comp(L, i), tau)) return true;
  return false;
}

// 0, or the failure code: 1 a prime not above ell with exponent other
// than 1, 4 an exponent above the largest conductor exponent, 2 a prime
// above ell with exponent 1.
long kummer_prime_lists(GEN nf, GEN fa, ulong ell, const tau_rec* tau, prime_lists* L) {
  GEN P = comp(fa, 1), E = comp(fa, 2);
  L->LA = alloc_typed(1, t_VEC);
  L->LB = alloc_typed(1, t_VEC);
  L->LC = alloc_typed(1, t_VEC);
  L->LD = alloc_typed(1, t_VEC);
  GEN LE = alloc_typed((ulong)lg(P), t_VECSMALL);
  long nE = 0;
  for (long i = 1; i < lg(P); i++) {
    GEN pr = comp(P, i);
    long v = int_to_word(comp(E, i));
    long e = int_to_word(pr_get_e(pr));
    if (!Z_equal_sword((long)ell, pr_get_p(pr))) {
      if (v != 1) return 1;
      if (!listed_up_to_tau(nf, L->LA, pr, tau)) L->LA = vec_append(L->LA, pr);
      continue;
    }
    long t = (v - 1) * (long)(ell - 1) - (long)ell * e;
    if (t > 0) return 4;
    if (t == 0) {
      if (!listed_up_to_tau(nf, L->LB, pr, tau)) L->LB = vec_append(L->LB, pr);
      continue;
    }
    if (v < 2) return 2;
    if (listed_up_to_tau(nf, L->LC, pr, tau)) continue;
    L->LC = vec_append(L->LC, pr);
    LE[++nE] = v;
  }
  set_lg(LE, (ulong)nE + 1);
  L->LE = LE;
  GEN D = idealprimedec(nf, int_from_word((long)ell));
  for (long j = 1; j < lg(D); j++) {
    GEN pr = comp(D, j);
    bool in_f = false;
    for (long i = 1; i < lg(P) && !in_f; i++) in_f = gtestequal(comp(P, i), pr);
    if (in_f || listed_up_to_tau(nf, L->LD, pr, tau)) continue;
    L->LD = vec_append(L->LD, pr);
  }
  return 0;
}

// ---------------------------------------------------------------------------
// The Selmer group of a bnf modulo ell-th powers.

struct selmer {
  GEN bnf, nf, cycgen, cyc, u;
  long rc;        // leading class group components divisible by ell
  GEN basis;      // units, root of unity, then cycgen_1..cycgen_rc
  ulong ell;
};

void selmer_init(GEN bnf, ulong ell, selmer* S) {
  S->bnf = bnf;
  S->nf = bnf_get_nf(bnf);
  S->ell = ell;
  S->cycgen = bnf_cached_cycgen(bnf);
  S->cyc = clgp_get_cyc(bnf_get_clgp(bnf));
  long l = lg(S->cyc);
  S->rc = 0;
  while (S->rc + 1 < l && !mod_ell(comp(S->cyc, S->rc + 1), ell)) S->rc++;
  S->u = alloc_typed((ulong)l, t_VEC);
  GEN p = int_from_word((long)ell);
  for (long i = 1; i < l; i++)
    S->u[i] = (long)(i <= S->rc ? gen_0 : Fp_invert(Z_mod(comp(S->cyc, i), p), p));
  GEN tu = bnf_units_with_torsion(bnf);  // [zeta, u_1, ..., u_r]
  long r = lg(tu) - 2;
  GEN B = alloc_typed((ulong)(r + 2 + S->rc), t_VEC);
  for (long i = 1; i <= r; i++) B[i] = (long)to_col(S->nf, comp(tu, i + 1));
  B[r + 1] = (long)to_col(S->nf, comp(tu, 1));
  for (long i = 1; i <= S->rc; i++) B[r + 1 + i] = (long)comp(S->cycgen, i);
  S->basis = B;
}

// [e, g]: e the exponents modulo ell of the class of I on the first rc
// generators, g with I = g prod gen_j^(e_j) times an ell-th power.
GEN isprincipal_ell(const selmer* S, GEN I) {
  GEN res = isprincipal_pair(S->bnf, I);
  GEN e = comp(res, 1), g = comp(res, 2);
  GEN p = int_from_word((long)S->ell);
  long l = lg(e);
  for (long i = S->rc + 1; i < l; i++) {
    GEN t = Z_mod(gtimes(comp(e, i), comp(S->u, i)), p);
    if (sgn(t)) g = famat_mul(g, factmat_pow(comp(S->cycgen, i), t));
  }
  GEN f = alloc_typed((ulong)S->rc + 1, t_COL);
  for (long i = 1; i <= S->rc; i++) f[i] = (long)Z_mod(comp(e, i), p);
  return make_vec2(f, g);
}

// The coordinates modulo ell of the virtual unit v on the Selmer basis.
GEN isvirtualunit(const selmer* S, GEN v) {
  GEN nf = S->nf;
  GEN J = idealsqrtn(nf, v, (long)S->ell, 1);
  GEN res = isprincipal_pair(S->bnf, J);
  GEN e = comp(res, 1), g = comp(res, 2);
  long l = lg(e);
  GEN b = alloc_typed((ulong)l, t_COL);
  GEN w = as_famat(v);
  bool nonzero = false;
  for (long i = 1; i < l; i++) {
    b[i] = (long)gquotient(gmulsg((long)S->ell, comp(e, i)), comp(S->cyc, i));
    if (sgn(comp(b, i))) nonzero = true;
  }
  w = famat_mul(w, factmat_inv(factmat_pow(as_famat(g), int_from_word((long)S->ell))));
  if (nonzero)
    for (long i = 1; i < l; i++)
      if (sgn(comp(b, i))) w = famat_mul(w, factmat_pow(comp(S->cycgen, i), negation(comp(b, i))));
  GEN y = bnfisunit(S->bnf, w);
  if (lg(y) == 1) vesk_error(e_BUG, "isvirtualunit");
  long ly = lg(y);
  GEN z = alloc_typed((ulong)(ly + S->rc), t_COL);
  GEN p = int_from_word((long)S->ell);
  for (long i = 1; i < ly; i++) {
    GEN c = comp(y, i);
    if (typ(c) == t_INTMOD) c = comp(c, 2);
    z[i] = (long)Z_mod(c, p);
  }
  for (long i = 1; i <= S->rc; i++) z[ly - 1 + i] = (long)Z_mod(comp(b, i), p);
  return z;
}

// ---------------------------------------------------------------------------
// Local logarithms modulo ell at a prime above ell.

// x made a unit at pr by an ell-th power of a uniformiser (its valuation
// there is a multiple of ell for every element the logarithms read, and
// the logarithms modulo ell do not see an ell-th power).
GEN unit_at_prime(GEN nf, GEN x, GEN pr) {
  GEN fm = as_famat(x);
  long v = 0;
  if (lg(fm) == 3) {
    GEN g = comp(fm, 1), e = comp(fm, 2);
    for (long i = 1; i < lg(g); i++) {
      if (!sgn(comp(e, i))) continue;
      long vi = nfeltval(nf, comp(g, i), pr);
      if (vi) v += vi * int_to_word(comp(e, i));
    }
  }
  if (!v) return fm;
  GEN pi = Z_equal_sword(1, pr_get_e(pr)) ? pr_get_p(pr) : pr_get_gen(pr);
  return famat_mul(fm, factmat_single(to_col(nf, pi), int_from_word(-v)));
}

// The rows (one per component of (O/pr^k)^* of order divisible by ell)
// of the logarithms of V[i] modulo ell, the first r0 columns times c.
GEN kummer_local_logs(GEN nf, long r0, ulong c, ulong ell, GEN pr, long k, GEN V) {
  long n = lg(V) - 1;
  if (k <= 0) return zero_mat(0, n);
  GEN bid = zidealstarinitgen(nf, idealpow_long(nf, pr, k));
  GEN cyc = bid_get_cyc(bid);
  long nr = 0;
  for (long j = 1; j < lg(cyc); j++)
    if (!mod_ell(comp(cyc, j), ell)) nr++;
  GEN M = alloc_typed((ulong)n + 1, t_MAT);
  for (long i = 1; i <= n; i++) {
    GEN lg_ = ideallog(nf, unit_at_prime(nf, comp(V, i), pr), bid);
    GEN col = alloc_typed((ulong)nr + 1, t_COL);
    long t = 0;
    for (long j = 1; j < lg(cyc); j++) {
      if (mod_ell(comp(cyc, j), ell)) continue;
      ulong a = mod_ell(comp(lg_, j), ell);
      if (i <= r0) a = W_mulmod(a, c, ell);
      col[++t] = (long)int_from_word((long)a);
    }
    M[i] = (long)col;
  }
  return M;
}

// The rows of A above those of B (same number of columns).
GEN rows_join(GEN A, GEN B) {
  if (!A) return B;
  return mat_vstack(A, B);
}

// The local conditions at the primes above ell: the rows that the
// exponents of a candidate must annul (the primes of LC to the precision
// their conductor exponent leaves, those of LD to z) and, in *ptests, the
// rows one step further at each prime of LC, which a candidate must miss.
GEN local_condition_rows(GEN nf, long r0, ulong c, ulong ell, const prime_lists& L, GEN V, GEN* ptests) {
  GEN rows = nullptr, tests = alloc_typed((ulong)lg(L.LC), t_VEC);
  for (long i = 1; i < lg(L.LC); i++) {
    GEN pr = comp(L.LC, i);
    long e = int_to_word(pr_get_e(pr)), v = L.LE[i];
    long z = (e / (long)(ell - 1)) * (long)ell;
    rows = rows_join(rows, kummer_local_logs(nf, r0, c, ell, pr, z - v + 1, V));
    tests[i] = (long)kummer_local_logs(nf, r0, c, ell, pr, z - v + 2, V);
  }
  for (long i = 1; i < lg(L.LD); i++) {
    GEN pr = comp(L.LD, i);
    long e = int_to_word(pr_get_e(pr));
    long z = (e / (long)(ell - 1)) * (long)ell;
    rows = rows_join(rows, kummer_local_logs(nf, r0, c, ell, pr, z, V));
  }
  *ptests = tests;
  return rows;
}

bool col_is_zero_mod(GEN M, GEN X, ulong ell) {
  if (lg(M) == 1) return true;
  long nr = lg(comp(M, 1)) - 1;
  for (long i = 1; i <= nr; i++) {
    GEN s = gen_0;
    for (long j = 1; j < lg(M); j++) s = gplus(s, gtimes(mcoef(M, i, j), comp(X, j)));
    if (mod_ell(s, ell)) return false;
  }
  return true;
}

// ---------------------------------------------------------------------------
// Reduction of beta modulo ell-th powers.

// The content of beta with its exponents reduced modulo ell.
GEN reduce_content(GEN beta, ulong ell) {
  GEN c;
  GEN x = Q_split_content(beta, &c);
  if (!c) return beta;
  GEN num = typ(c) == t_FRAC ? comp(c, 1) : c;
  GEN den = typ(c) == t_FRAC ? comp(c, 2) : gen_1;
  GEN r = gen_1;
  for (int side = 0; side < 2; side++) {
    GEN a = side ? den : num;
    if (Z_equal_sword(1, a)) continue;
    GEN fa = Z_factor_full(a), P = comp(fa, 1), E = comp(fa, 2);
    for (long i = 1; i < lg(P); i++) {
      long v = int_to_word(comp(E, i));
      long w = side ? ((-v) % (long)ell + (long)ell) % (long)ell : v % (long)ell;
      if (w) r = gtimes(r, Z_pow_word(comp(P, i), (ulong)w));
    }
  }
  return gtimes(r, x);
}

// Squared absolute values of x at the places (log scale): 2 log|sigma_i|.
// Null when the precision cannot tell.
GEN place_logs(GEN nf, GEN x, long prec) {
  GEN emb;
  return get_arch_real(nf, x, &emb, prec);
}

double size_of(const double* la, long r1, long nplaces) {
  if (nplaces <= 0) return 0;
  double m = la[0];
  for (long i = 1; i < nplaces; i++)
    if (la[i] > m) m = la[i];
  double s = (r1 > 0 ? 1.0 : 2.0) * std::exp(la[0] - m);
  for (long i = 1; i < nplaces; i++) s += (i < r1 ? 1.0 : 2.0) * std::exp(la[i] - m);
  return m + std::log(s);
}

}  // namespace

GEN reducebeta(GEN bnf, GEN beta, long ell) {
  const ulong av = avma;
  GEN nf = bnf_get_nf(bnf);
  if (debug_level > 1) err_printf("reducing beta = %Z\n", beta);
  beta = reduce_content(to_col(nf, beta), (ulong)ell);
  GEN J = idealsqrtn(nf, beta, ell, 0);
  if (!(typ(J) == t_INT && Z_equal_sword(1, J))) {
    GEN y = ideal_small_element(nf, J);
    beta = element_div(nf, beta, element_pow(nf, y, int_from_word(ell)));
    beta = reduce_content(to_col(nf, beta), (ulong)ell);
    if (debug_level > 1) err_printf("beta reduced via ell-th root = %Z\n", beta);
  }
  GEN fu = bnf_units_with_torsion(bnf);
  long r = lg(fu) - 2;
  if (r == 0) return gc_result(av, beta);
  long r1 = nf_get_r1(nf), nplaces = lg(nf_get_roots(nf)) - 1;
  GEN units = alloc_typed((ulong)r + 1, t_VEC);
  for (long j = 1; j <= r; j++) units[j] = (long)to_col(nf, comp(fu, j + 1));
  // Logarithms of |sigma_i| of the units and of beta.
  long prec = nfroots_prec(nf);
  GEN Lu = nullptr, Lb = nullptr;
  GEN nfp = nf;
  for (long k = 0;; k++) {
    Lb = place_logs(nfp, beta, prec);
    Lu = Lb ? alloc_typed((ulong)r + 1, t_VEC) : nullptr;
    for (long j = 1; Lu && j <= r; j++) {
      GEN t = place_logs(nfp, comp(units, j), prec);
      if (!t) Lu = nullptr;
      else Lu[j] = (long)t;
    }
    if (Lu) break;
    if (k == REDUCEBETA_MAX_DOUBLINGS) vesk_error(e_MISC, "precision too low in rnfkummer");
    prec = 2 * prec - 2;
    if (debug_level) vesk_warn(e_WARNPREC, "reducebeta", prec);
    nfp = nfnewprec(nf, prec);
  }
  // The logarithms as doubles; a complex place carries 2 log|sigma| in
  // the logarithmic embedding.
  double* lb = (double*)stack_bytes((long)(nplaces * sizeof(double)));
  double* lu = (double*)stack_bytes((long)(nplaces * r * sizeof(double)));
  for (long i = 0; i < nplaces; i++) {
    double f = i < r1 ? 2.0 : 1.0;
    lb[i] = f * rtodbl(gtofp(comp(Lb, i + 1), 4));
    for (long j = 0; j < r; j++) lu[j * nplaces + i] = f * rtodbl(gtofp(comp(comp(Lu, j + 1), i + 1), 4));
  }
  // Least squares: the unit lattice point nearest to -log|beta| / ell.
  GEN A = alloc_typed((ulong)r + 1, t_MAT), B = alloc_typed((ulong)nplaces + 1, t_COL);
  for (long j = 0; j < r; j++) {
    GEN c = alloc_typed((ulong)nplaces + 1, t_COL);
    for (long i = 0; i < nplaces; i++) c[i + 1] = (long)dbltor(lu[j * nplaces + i] * (double)ell);
    A[j + 1] = (long)c;
  }
  for (long i = 0; i < nplaces; i++) B[i + 1] = (long)dbltor(-lb[i]);
  GEN At = gtrans(A);
  GEN x = matsolve(gtimes(At, A), gtimes(At, B));
  long* ex = (long*)stack_bytes((long)(r * sizeof(long)));
  for (long j = 0; j < r; j++) {
    ex[j] = gtolong(ground(comp(x, j + 1)));
    for (long i = 0; i < nplaces; i++) lb[i] += (double)(ex[j] * ell) * lu[j * nplaces + i];
  }
  if (debug_level > 1) {
    GEN b = beta;
    for (long j = 0; j < r; j++)
      if (ex[j]) b = element_mul(nf, b, element_pow(nf, comp(units, j + 1), int_from_word(ex[j] * ell)));
    err_printf("beta LLL-reduced mod U^l = %Z\n", to_col(nf, b));
  }
  // Greedy step: single multiplications by u_j^(+-ell k), k <= B, while
  // one lowers the size.
  long Bk = ell / 2 > 3 ? ell / 2 : 3;
  double cur = size_of(lb, r1, nplaces);
  double* trial = (double*)stack_bytes((long)(nplaces * sizeof(double)));
  for (long step = 0; step < REDUCEBETA_MAX_STEPS; step++) {
    double best = cur;
    long bj = -1, bk = 0;
    for (long j = 0; j < r; j++)
      for (long k = -Bk; k <= Bk; k++) {
        if (!k) continue;
        for (long i = 0; i < nplaces; i++) trial[i] = lb[i] + (double)(k * ell) * lu[j * nplaces + i];
        double s = size_of(trial, r1, nplaces);
        if (s < best - 1e-9) {
          best = s;
          bj = j;
          bk = k;
        }
      }
    if (bj < 0) break;
    ex[bj] += bk;
    for (long i = 0; i < nplaces; i++) lb[i] += (double)(bk * ell) * lu[bj * nplaces + i];
    cur = best;
  }
  GEN expo = alloc_typed((ulong)r + 1, t_COL);
  for (long j = 0; j < r; j++) expo[j + 1] = (long)int_from_word(ex[j]);
  if (debug_level) err_printf("naive reduction mod U^l: unit exp. = %Z\n", expo);
  for (long j = 0; j < r; j++)
    if (ex[j]) beta = element_mul(nf, beta, element_pow(nf, comp(units, j + 1), int_from_word(ex[j] * ell)));
  return gc_result(av, to_col(nf, beta));
}

namespace {

// The polynomial coefficient of an element of K: a polmod, or a rational
// when it is one.
GEN elt_coeff(GEN nf, GEN x) {
  GEN y = basistoalg(nf, x);
  if (typ(y) == t_POLMOD) {
    GEN r = comp(y, 2);
    if (typ(r) != t_POL) return r;
    if (degpol(r) <= 0) return lg(r) == 2 ? gen_0 : pol_coef(r, 0);
  }
  return y;
}

// The next coefficient vector of the enumeration: the entry L is 1, the
// entries after L are 0 and the entries 1..L-1 run through [0, ell), the
// entry L-1 fastest.  False when every line has been met.
bool next_line(long* y, long s, long* L, ulong ell) {
  for (long i = *L - 1; i >= 1; i--) {
    if (++y[i] < (long)ell) return true;
    y[i] = 0;
  }
  if (--*L < 1) return false;
  for (long i = 1; i <= s; i++) y[i] = 0;
  y[*L] = 1;
  return true;
}

GEN kernel_combination(GEN K, const long* y, ulong ell) {
  long s = lg(K) - 1, n = lg(comp(K, 1)) - 1;
  GEN X = alloc_typed((ulong)n + 1, t_COL);
  for (long i = 1; i <= n; i++) {
    ulong a = 0;
    for (long j = 1; j <= s; j++)
      if (y[j]) a = W_addmod(a, W_mulmod(mod_ell(mcoef(K, i, j), ell), (ulong)y[j], ell), ell);
    X[i] = (long)int_from_word((long)a);
  }
  return X;
}

// The element prod gens_i^(X_i), X_i centred modulo ell, multiplied out.
GEN build_beta(GEN nf, GEN gens, GEN X, ulong ell) {
  GEN fm = alloc_typed(1, t_MAT);
  for (long i = 1; i < lg(X); i++) {
    ulong x = (ulong)int_to_word(comp(X, i));
    if (!x) continue;
    fm = famat_mul(fm, factmat_pow(comp(gens, i), centred(x, ell)));
  }
  return famat_to_element(nf, fm);
}

GEN x_power(ulong n) {
  GEN z = pol_1(0);
  for (ulong i = 0; i < n; i++) z = gtimes(z, pol_x(0));
  return z;
}

GEN same_hnf(GEN A, GEN B) { return gtestequal(A, B) ? gen_1 : nullptr; }

// Step 18 for both paths: the candidates X are the combinations of the
// kernel K, one per line of F_ell^s, kept when nonzero on the coordinates
// first..ng and outside every test hyperplane; make(X) gives the
// candidate's polynomial, or null to pass it over.  With all, every
// polynomial; otherwise the first whose norm group is H.
template <class F>
GEN walk_candidates(GEN K, ulong ell, long first, long ng, GEN tests, long all, GEN bnr, GEN H, F make) {
  GEN res = alloc_typed(1, t_VEC);
  long s = lg(K) - 1;
  if (!s) {
    if (!all) kummer_bug(KUMMER_NO_CANDIDATE);
    return res;
  }
  long* y = (long*)stack_bytes((long)((s + 1) * sizeof(long)));
  for (long i = 0; i <= s; i++) y[i] = 0;
  long Lc = s;
  y[s] = 1;
  const ulong av = avma;
  do {
    // Nothing of a rejected candidate is kept (the list of all of them
    // stays put).
    if (!all) avma = av;
    GEN X = kernel_combination(K, y, ell);
    if (int_col_is_zero(X)) continue;
    bool ok = true;
    for (long i = first; i <= ng && ok; i++) ok = sgn(comp(X, i)) != 0;
    for (long i = 1; i < lg(tests) && ok; i++) ok = !col_is_zero_mod(comp(tests, i), X, ell);
    if (!ok) continue;
    GEN P = make(X);
    if (!P) continue;
    if (all) {
      res = vec_append(res, P);
      continue;
    }
    if (same_hnf(rnfnormgroup(bnr, P), H)) return P;
  } while (next_line(y, s, &Lc, ell));
  if (!all) kummer_bug(KUMMER_NO_CANDIDATE);
  return res;
}

// ---------------------------------------------------------------------------
// K holds the ell-th roots of unity.

GEN rnfkummer_direct(GEN bnr, GEN H, ulong ell, long all) {
  GEN bnf = bnr_get_bnf(bnr), nf = bnf_get_nf(bnf), bid = bnr_get_bid(bnr);
  GEN fa = bid_get_fact(bid);
  prime_lists L;
  long code = kummer_prime_lists(nf, fa, ell, nullptr, &L);
  if (code) {
    if (!all) kummer_bug(code);
    return alloc_typed(1, t_VEC);
  }
  if (debug_level > 2) err_printf("Step 1\n");
  selmer S;
  selmer_init(bnf, ell, &S);
  GEN primes = concat_two(L.LA, L.LB);
  long np = lg(primes) - 1, ns = lg(S.basis) - 1;
  GEN gens = S.basis, classexp = alloc_typed((ulong)np + 1, t_MAT);
  for (long i = 1; i <= np; i++) {
    GEN res = isprincipal_ell(&S, comp(primes, i));
    classexp[i] = (long)comp(res, 1);
    gens = vec_append(gens, comp(res, 2));
  }
  long ng = lg(gens) - 1;
  // Enough precision for the signs of the generators.
  long n = nf_get_degree(nf), r1 = nf_get_r1(nf);
  GEN nfs = nf;
  GEN signs = nullptr;
  GEN finf = bid_get_arch(bid);
  if (r1) {
    long eV = gexpo(gens), eM = gexpo(nf_get_M(nf));
    long prec = ((n - 1) * (eV + eM) + 31) / 32 + 4;
    if (nfroots_prec(nf) < prec) nfs = nfnewprec(nf, prec);
    GEN places = alloc_typed((ulong)r1 + 1, t_VECSMALL);
    for (long i = 1; i <= r1; i++) places[i] = i;
    signs = alloc_typed((ulong)ng + 1, t_MAT);
    for (long i = 1; i <= ng; i++) signs[i] = (long)zsigne(nfs, comp(gens, i), places);
  }
  // Local conditions at the primes above ell.
  GEN tests, rows = local_condition_rows(nf, 0, 0, ell, L, gens, &tests);
  if (S.rc && np) {
    GEN C = concat_two(zero_mat(S.rc, ns), classexp);
    rows = rows_join(rows, C);
  }
  if (!rows || lg(comp(rows, 1)) == 1) rows = zero_mat(1, ng);
  GEN K = FpM_ker(rows, int_from_word((long)ell));
  return walk_candidates(K, ell, ns + 1, ng, tests, all, bnr, H, [&](GEN X) -> GEN {
    // beta negative at the real places of the modulus, positive at the
    // others
    if (signs)
      for (long i = 1; i <= r1; i++) {
        long t = 0;
        for (long j = 1; j <= ng; j++)
          if ((int_to_word(comp(X, j)) & 1) && sgn(mcoef(signs, i, j))) t ^= 1;
        long want = lg(finf) > i && sgn(comp(finf, i)) ? 1 : 0;
        if (t != want) return nullptr;
      }
    GEN beta = build_beta(nf, gens, X, ell);
    beta = reducebeta(bnf, beta, (long)ell);
    if (debug_level > 1) err_printf("beta reduced = %Z\n", beta);
    return gminus(x_power(ell), elt_coeff(nf, beta));
  });
}


// ---------------------------------------------------------------------------
// K without the ell-th roots of unity: the work happens in K(zeta).

struct cyclo_rec {
  GEN nf = nullptr;      // K
  GEN bnfz = nullptr, nfz = nullptr;
  GEN R = nullptr;       // the polynomial of K(zeta)
  GEN aK = nullptr;      // the root of K in K(zeta), a polynomial modulo R
  GEN A = nullptr;       // the coefficients of the powers of aK
  GEN Linv = nullptr;    // coefficients on 1, X, ..., X^(m-1) -> on 1, y, ..., y^(n-1)
  tau_rec tau;
  long m = 0, n = 0, d = 0, g = 0;
  ulong r = 0, ell = 0;
};

// The coefficients 0..m-1 of the polynomial p, as a column.
GEN pol_coeff_col(GEN p, long m) {
  GEN c = alloc_typed((ulong)m + 1, t_COL);
  for (long i = 0; i < m; i++) {
    GEN a = gen_0;
    if (typ(p) != t_POL) {
      if (!i) a = p;
    } else if (i <= degpol(p)) {
      a = pol_coef(p, i);
    }
    c[i + 1] = (long)a;
  }
  return c;
}

// An element of K(zeta), as a polynomial modulo R.
GEN kz_to_pol(const cyclo_rec* C, GEN x) {
  if (typ(x) == t_INT || typ(x) == t_FRAC) return x;
  if (typ(x) == t_POLMOD) return comp(x, 2);
  if (typ(x) == t_POL) return gremainder(x, C->R);
  return gremainder(basis_to_pol(C->nfz, x), C->R);
}

// An element of K(zeta) lying in K, as a polynomial in the variable of K
// (or a rational).
GEN kz_down(const cyclo_rec* C, GEN x) {
  GEN p = kz_to_pol(C, x);
  if (typ(p) != t_POL) return p;
  GEN col = pol_coeff_col(p, C->m);
  GEN c = gtimes(C->Linv, col);
  // The Newton sums lie in K by construction: anything else is a fault.
  if (!gtestequal(gtimes(C->A, c), col)) vesk_error(e_BUG, "compute_polrel");
  long v = nf_get_varn(C->nf);
  return gtopoly(c, v, 1);
}

// An element of K (column on its basis, polynomial or polmod) in K(zeta),
// on the integral basis of K(zeta).
GEN k_up(const cyclo_rec* C, GEN x) {
  if (typ(x) == t_INT || typ(x) == t_FRAC) return x;
  GEN p;
  if (typ(x) == t_COL) p = basis_to_pol(C->nf, x);
  else if (typ(x) == t_POLMOD) p = comp(x, 2);
  else p = x;
  if (typ(p) != t_POL) return p;
  return to_col(C->nfz, make_polmod(RgX_RgXQ_compo(p, C->aK, C->R), C->R));
}

// The coefficient of the relative polynomial: a polmod modulo the
// polynomial of K, or a rational when it is one.
GEN k_coeff(GEN nf, GEN p) {
  if (typ(p) != t_POL) return p;
  p = gremainder(p, nf_get_pol(nf));
  if (typ(p) != t_POL) return p;
  if (degpol(p) <= 0) return lg(p) == 2 ? gen_0 : pol_coef(p, 0);
  return make_polmod(p, nf_get_pol(nf));
}

// The prime of K below the prime P of K(zeta), with f(P) / f(p).
GEN prime_below(const cyclo_rec* C, GEN P, long* frel) {
  GEN L = idealprimedec(C->nf, pr_get_p(P));
  for (long i = 1; i < lg(L); i++) {
    GEN q = comp(L, i);
    GEN a = k_up(C, pr_get_gen(q));
    if (typ(a) != t_COL || nfeltval(C->nfz, a, P) > 0) {
      *frel = int_to_word(pr_get_f(P)) / int_to_word(pr_get_f(q));
      return q;
    }
  }
  vesk_error(e_BUG, "rnfkummer");
}

// The relative norm to K of an ideal of K(zeta).
GEN rel_ideal_norm(const cyclo_rec* C, GEN I) {
  GEN fa = idealfactor(C->nfz, I), P = comp(fa, 1), E = comp(fa, 2);
  long l = lg(P);
  GEN Q = alloc_typed((ulong)l, t_COL), F = alloc_typed((ulong)l, t_COL);
  for (long i = 1; i < l; i++) {
    long frel;
    Q[i] = (long)prime_below(C, comp(P, i), &frel);
    F[i] = (long)gmulsg(frel, comp(E, i));
  }
  if (l == 1) return matid(C->n);
  return ideal_factorback(C->nf, Q, F);
}

// The classes of the ray class group of K(zeta) whose norm lies in H.
GEN norm_subgroup_preimage(const cyclo_rec* C, GEN H, GEN bnrz, GEN bnr) {
  GEN gens = bnr_get_gen(bnrz), cycz = bnr_get_cyc(bnrz);
  long k = lg(gens) - 1;
  GEN M = alloc_typed((ulong)k + 1, t_MAT);
  for (long i = 1; i <= k; i++) M[i] = (long)isprincipalray(bnr, rel_ideal_norm(C, comp(gens, i)));
  GEN A = concat_two(M, H);
  GEN Ker = kerint(A);
  long nk = lg(Ker) - 1;
  GEN V = alloc_typed((ulong)nk + 1, t_MAT);
  for (long j = 1; j <= nk; j++) {
    GEN c = alloc_typed((ulong)k + 1, t_COL);
    for (long i = 1; i <= k; i++) c[i] = (long)mcoef(Ker, i, j);
    V[j] = (long)c;
  }
  return mathnf(concat_two(V, vec_to_diagmat(cycz)), 0);
}

// The monic relative polynomial over K of degree ell of the element whose
// Newton sums come from S(Y) = sum_k gamma_k Y^(r^k mod ell), Y^ell = beta.
GEN compute_polrel(const cyclo_rec* C, GEN beta) {
  const ulong ell = C->ell;
  const long d = C->d;
  GEN nfz = C->nfz, R = C->R;
  ulong* rk = (ulong*)stack_bytes((long)(d * sizeof(ulong)));
  rk[0] = 1;
  for (long k = 1; k < d; k++) rk[k] = W_mulmod(rk[k - 1], C->r % ell, ell);
  GEN c;
  GEN prim = Q_split_content(element_inv(nfz, beta), &c);
  if (!c) c = gen_1;
  GEN conj = alloc_typed((ulong)d + 1, t_VEC);
  conj[1] = (long)prim;
  for (long j = 1; j < d; j++) conj[j + 1] = (long)tau_apply(&C->tau, comp(conj, j));
  // S as its ell coefficients (polynomials modulo R), index = power of Y.
  GEN S = const_typed(t_VEC, (long)ell, gen_0);
  for (long k = 0; k < d; k++) {
    long ce = 0;
    GEN gk = nullptr;
    for (long j = 0; j < d; j++) {
      long e = (long)((rk[d - 1 - j] * rk[k]) / ell);
      if (!e) continue;
      ce += e;
      GEN t = element_pow(nfz, comp(conj, j + 1), int_from_word(e));
      gk = gk ? element_mul(nfz, gk, t) : t;
    }
    GEN gam = gk ? kz_to_pol(C, to_col(nfz, gk)) : gen_1;
    if (ce) gam = gtimes(gam, gpow(c, int_from_word(ce), 4));
    S[rk[k] + 1] = (long)gplus(comp(S, rk[k] + 1), gam);
  }
  // Y is an ell-th root of the symmetrised element prod_j
  // tau^j(beta)^(r^(d-1-j)), which lies in the eigenspace of tau; the
  // gamma_k express its conjugates tau^k(Y) through Y^(r^k).
  GEN bs = element_pow(nfz, beta, int_from_word((long)rk[d - 1])), tb = beta;
  for (long j = 1; j < d; j++) {
    tb = tau_apply(&C->tau, tb);
    bs = element_mul(nfz, bs, element_pow(nfz, tb, int_from_word((long)rk[d - 1 - j])));
  }
  GEN b = kz_to_pol(C, to_col(nfz, bs));
  if (debug_level > 1) err_printf("Computing Newton sums: ");
  timer_rec T;
  timer_start(&T);
  GEN s = alloc_typed(ell + 1, t_VEC);  // s_1 .. s_ell
  GEN P = S, factor = gen_1;
  for (ulong i = 1; i <= ell; i++) {
    if (i > 1) {
      GEN Q = const_typed(t_VEC, (long)ell, gen_0);
      for (ulong a = 0; a < ell; a++) {
        GEN pa = comp(P, a + 1);
        if (gtestzero(pa)) continue;
        for (ulong e = 0; e < ell; e++) {
          GEN se = comp(S, e + 1);
          if (gtestzero(se)) continue;
          GEN t = gtimes(pa, se);
          ulong k = a + e;
          if (k >= ell) {
            k -= ell;
            t = gtimes(t, b);
          }
          Q[k + 1] = (long)gplus(comp(Q, k + 1), t);
        }
      }
      for (ulong a = 0; a < ell; a++) Q[a + 1] = (long)gremainder(comp(Q, a + 1), R);
      GEN cq;
      P = Q_split_content(Q, &cq);
      if (cq && !gtestzero(cq)) factor = gtimes(factor, cq);
    }
    GEN s0 = gtimes(gmulsg((long)ell, factor), kz_down(C, comp(P, 1)));
    s[i] = (long)s0;
    if (debug_level > 1) err_printf("%ld(%ld) ", (long)i, timer_get(&T));
  }
  if (debug_level > 1) err_printf("\n");
  // Newton's identities: i a_i = -(s_i + sum_{j < i} s_j a_(i-j)).
  if (!gtestzero(comp(s, 1))) vesk_error(e_BUG, "compute_polrel");
  GEN a = alloc_typed(ell + 1, t_VEC);
  for (ulong i = 1; i <= ell; i++) {
    GEN t = comp(s, i);
    for (ulong j = 1; j < i; j++) t = gplus(t, gtimes(comp(s, j), comp(a, i - j)));
    a[i] = (long)gremainder(gquotgs(negation(t), (long)i), nf_get_pol(C->nf));
  }
  GEN pol = x_power(ell);
  for (ulong i = 1; i <= ell; i++) {
    GEN ai = k_coeff(C->nf, comp(a, i));
    if (gtestzero(ai)) continue;
    pol = gplus(pol, gtimes(ai, x_power(ell - i)));
  }
  return pol;
}

GEN rnfkummer_cyclo(GEN bnr, GEN H, ulong ell, long all, long prec, timer_rec* TM) {
  GEN bnf = bnr_get_bnf(bnr), nf = bnf_get_nf(bnf), bid = bnr_get_bid(bnr);
  GEN polnf = nf_get_pol(nf);
  long vnf = varn(polnf);
  cyclo_rec C;
  C.nf = nf;
  C.ell = ell;
  C.n = degpol(polnf);
  // Step 1: K(zeta) as a compositum, its polynomial reduced.
  if (debug_level > 2) err_printf("Step 1\n");
  GEN cp = polcompositum0(polnf, polcyclo((long)ell, vnf), 1);
  cp = comp(cp, 1);
  GEN R0 = comp(cp, 1), a0 = comp(comp(cp, 2), 2), b0 = comp(comp(cp, 3), 2);
  long kk = int_to_word(comp(cp, 4));
  GEN red = polredabs0(R0, 17);
  GEN R = comp(red, 1), ch = comp(comp(red, 2), 2);  // the old root in the new one
  if (!gtestzero(gremainder(RgX_RgXQ_compo(R0, ch, R), R))) {
    // The map is the other way round: the new root in the old one.
    ch = polmod_reverse(ch, R0);
  }
  C.R = R;
  GEN aK = typ(a0) == t_POL ? RgX_RgXQ_compo(a0, ch, R) : a0;
  GEN bz = typ(b0) == t_POL ? RgX_RgXQ_compo(b0, ch, R) : b0;
  C.aK = typ(aK) == t_POL ? aK : gtimes(aK, pol_1(vnf));
  if (debug_level > 1) err_printf("polred(compositum) = %Z\n", R);
  if (debug_level) timer_msg_at(TM, "[rnfkummer] compositum");
  // Step 2.
  if (debug_level > 2) err_printf("Step 2\n");
  C.m = degpol(R);
  C.d = C.m / C.n;
  C.g = (long)(ell - 1) / C.d;
  ulong r = W_powmod(Fl_primroot(ell), (ulong)C.g, ell);
  if (W_powmod(r, (ulong)C.d, ell * ell) == 1) r += ell;
  C.r = r;
  // Step 3: the class group and units of K(zeta), the Selmer group, tau.
  if (debug_level > 2) err_printf("Step 3\n");
  GEN bnfz = bnfinit0(R, 1, nullptr, prec);
  checkbnf_units(bnfz, "rnfkummer");
  GEN nfz = bnf_get_nf(bnfz);
  C.bnfz = bnfz;
  C.nfz = nfz;
  if (debug_level) timer_msg_at(TM, "[rnfkummer] bnfinit(Kz)");
  selmer S;
  selmer_init(bnfz, ell, &S);
  long rc = S.rc, ns = lg(S.basis) - 1;
  // tau(theta) = b^r + k a, theta the old root; the new root is ch^-1.
  GEN tt = gplus(RgXQ_pow(bz, (long)(r % ell), R), gmulsg(kk, C.aK));
  tt = gremainder(tt, R);
  GEN back = polmod_reverse(ch, R);  // the new root in the old
  GEN Tn = typ(back) == t_POL ? gremainder(RgX_RgXQ_compo(back, tt, R), R) : back;
  C.tau.nfz = nfz;
  C.tau.T = Tn;
  C.tau.d = C.d;
  {
    GEN zk = nf_get_zk(nfz);
    GEN M = alloc_typed((ulong)C.m + 1, t_MAT);
    for (long j = 1; j <= C.m; j++) {
      GEN w = comp(zk, j);
      GEN y = typ(w) == t_POL ? gremainder(RgX_RgXQ_compo(w, Tn, R), R) : w;
      M[j] = (long)algtobasis(nfz, make_polmod(y, R));
    }
    C.tau.Mtau = M;
  }
  // Step 4: tau on the classes of order divisible by ell.
  if (debug_level > 2) err_printf("Step 4\n");
  GEN gen = clgp_get_gen(bnf_get_clgp(bnfz));
  GEN Mcl = alloc_typed((ulong)rc + 1, t_MAT), alpha = alloc_typed((ulong)rc + 1, t_VEC);
  for (long j = 1; j <= rc; j++) {
    GEN res = isprincipal_ell(&S, tau_apply_ideal(&C.tau, comp(gen, j)));
    Mcl[j] = (long)comp(res, 1);
    alpha[j] = (long)comp(res, 2);
  }
  GEN v = alloc_typed((ulong)rc + 1, t_VEC);
  for (long j = 1; j <= rc; j++) v[j] = (long)alloc_typed(1, t_MAT);
  GEN pell = int_from_word((long)ell);
  if (rc) {
    GEN Pk = alloc_typed((ulong)C.d + 1, t_VEC);
    Pk[1] = (long)matid(rc);
    for (long k = 2; k <= C.d; k++) Pk[k] = (long)gtimes(comp(Pk, k - 1), Mcl);
    for (long k = 1; k < C.d; k++) {
      GEN Nk = gtimes(int_from_word(C.g * k), comp(Pk, C.d - k));
      for (long j = 1; j <= rc; j++) alpha[j] = (long)tau_apply(&C.tau, comp(alpha, j));
      for (long j = 1; j <= rc; j++)
        for (long i = 1; i <= rc; i++) {
          GEN e = Z_mod(mcoef(Nk, i, j), pell);
          if (sgn(e)) v[j] = (long)famat_mul(comp(v, j), factmat_pow(comp(alpha, i), e));
        }
    }
    for (long j = 1; j <= rc; j++)
      if (lg(comp(v, j)) > 1) v[j] = (long)factmat_sort_merge(comp(v, j));
  }
  // Step 5: the eigen-elements of the Selmer group.
  if (debug_level > 2) err_printf("Step 5\n");
  GEN Ms = alloc_typed((ulong)ns + 1, t_MAT);
  for (long i = 1; i <= ns; i++) {
    GEN t = tau_apply(&C.tau, comp(S.basis, i));
    if (typ(t) == t_MAT) t = famat_to_element(nfz, t);
    Ms[i] = (long)isvirtualunit(&S, t);
  }
  GEN Mr = Ms;
  for (long i = 1; i <= ns; i++) {
    GEN c = gdup(comp(Mr, i));
    c[i] = (long)gminus(comp(c, i), int_from_word((long)(r % ell)));
    Mr[i] = (long)c;
  }
  GEN K1 = FpM_ker(Mr, pell);
  long neig = lg(K1) - 1;
  GEN eig = alloc_typed((ulong)neig + 1, t_VEC);
  for (long j = 1; j <= neig; j++) {
    GEN fm = alloc_typed(1, t_MAT);
    for (long i = 1; i <= ns; i++) {
      GEN e = mcoef(K1, i, j);
      if (sgn(e)) fm = famat_mul(fm, factmat_pow(comp(S.basis, i), e));
    }
    eig[j] = (long)fm;
  }
  if (debug_level) timer_msg_at(TM, "[rnfkummer] Selmer group");
  // Step 6.
  if (debug_level > 2) err_printf("Step 6\n");
  GEN K6 = nullptr;
  if (rc) {
    GEN A = gtrans(Mcl);
    for (long i = 1; i <= rc; i++) {
      GEN c = gdup(comp(A, i));
      c[i] = (long)gminus(comp(c, i), int_from_word((long)(r % ell)));
      A[i] = (long)c;
    }
    K6 = FpM_ker(A, pell);
    if (lg(K6) == 1) K6 = nullptr;
  }
  // Step 8: from K(zeta) down to K, and the modulus carried up.
  if (debug_level > 2) err_printf("Step 8\n");
  {
    GEN A = alloc_typed((ulong)C.n + 1, t_MAT), pw = pol_1(vnf);
    for (long i = 1; i <= C.n; i++) {
      A[i] = (long)pol_coeff_col(pw, C.m);
      pw = gremainder(gtimes(pw, C.aK), R);
    }
    GEN At = gtrans(A);
    C.A = A;
    C.Linv = matsolve(gtimes(At, A), At);
  }
  GEN f0 = bid_get_ideal(bid);
  GEN te = idealtwoelt(nf, f0);
  GEN fz = idealhnf0(nfz, comp(te, 1), k_up(&C, comp(te, 2)));
  if (!mod_ell(mcoef(f0, 1, 1), ell)) {
    GEN bnrz = buchrayinitgen(bnfz, fz, prec);
    GEN Hz = norm_subgroup_preimage(&C, H, bnrz, bnr);
    fz = comp(conductor(bnrz, Hz, 0), 1);
  }
  // Steps 9, 10 and 11.
  if (debug_level > 2) err_printf("Step 9, 10 and 11\n");
  prime_lists L;
  long code = kummer_prime_lists(nfz, idealfactor(nfz, fz), ell, &C.tau, &L);
  if (code) {
    if (!all) kummer_bug(code);
    return alloc_typed(1, t_VEC);
  }
  // Step 12: the elements of the primes that must ramify.
  if (debug_level > 2) err_printf("Step 12\n");
  GEN primes = concat_two(L.LA, L.LB);
  long np = lg(primes) - 1;
  GEN corrected = alloc_typed((ulong)np + 1, t_VEC), sym = alloc_typed((ulong)np + 1, t_VEC);
  GEN expos = alloc_typed((ulong)np + 1, t_MAT);
  for (long i = 1; i <= np; i++) {
    GEN res = isprincipal_ell(&S, comp(primes, i));
    GEN e = comp(res, 1), h = as_famat(comp(res, 2));
    for (long j = 1; j <= rc; j++)
      if (sgn(comp(e, j))) h = famat_mul(h, factmat_pow(comp(v, j), negation(comp(e, j))));
    GEN symi = alloc_typed(1, t_MAT), th = h;
    for (long k = 0; k < C.d; k++) {
      ulong ex = W_powmod(r % ell, (ulong)(C.d - 1 - k), ell);
      if (ex) symi = famat_mul(symi, factmat_pow(th, int_from_word((long)ex)));
      th = tau_apply(&C.tau, th);
    }
    corrected[i] = (long)h;
    sym[i] = (long)symi;
    expos[i] = (long)e;
  }
  // Step 13.
  if (debug_level > 2) err_printf("Step 13\n");
  GEN listloc = concat_two(eig, sym), listbuild = concat_two(eig, corrected);
  long ng = lg(listloc) - 1;
  // Steps 14, 15 and 17: the local conditions.
  if (debug_level > 2) err_printf("Step 14, 15 and 17\n");
  ulong cc = W_mulmod((ulong)C.d % ell, W_invmod(r % ell, ell), ell);
  GEN tests, rows = local_condition_rows(nfz, neig, cc, ell, L, listloc, &tests);
  if (K6 && np) rows = rows_join(rows, concat_two(zero_mat(lg(K6) - 1, neig), gtimes(gtrans(K6), expos)));
  if (!rows || lg(comp(rows, 1)) == 1) rows = zero_mat(1, ng);
  // Step 16.
  if (debug_level > 2) err_printf("Step 16\n");
  GEN K = FpM_ker(rows, pell);
  if (debug_level) timer_msg_at(TM, "[rnfkummer] candidate list");
  // Step 18.
  if (debug_level > 2) err_printf("Step 18\n");
  return walk_candidates(K, ell, neig + 1, ng, tests, all, bnr, H, [&](GEN X) {
    GEN beta = build_beta(nfz, listbuild, X, ell);
    beta = reducebeta(bnfz, beta, (long)ell);
    if (debug_level > 1) err_printf("beta reduced = %Z\n", beta);
    GEN P = compute_polrel(&C, beta);
    if (debug_level > 1) err_printf("polrel(beta) = %Z\n", P);
    return P;
  });
}

}  // namespace

// ---------------------------------------------------------------------------
// The command.

GEN rnfkummer(GEN bnr, GEN H, long deg, long prec) {
  const ulong av = avma;
  checkbigray_gen(bnr);
  GEN bnf = bnr_get_bnf(bnr);
  checkbnf_units(bnf, "rnfkummer");
  GEN nf = bnf_get_nf(bnf);
  if (nf_get_varn(nf) == 0) vesk_error(e_MISC, "main variable in kummer must not be x");
  timer_rec T;
  timer_start(&T);
  GEN c = conductor(bnr, H, 2);
  bnr = comp(c, 2);
  H = comp(c, 3);
  if (debug_level) timer_msg_at(&T, "[rnfkummer] conductor");
  long ell = deg;
  if (!deg) {
    GEN d = det(H);
    if (typ(d) != t_INT) vesk_error(e_ARITH);
    if (lgefint(d) > 3 || (lgefint(d) == 3 && (long)d[2] < 0)) vesk_error(e_ITOS);
    ell = int_to_word(d);
  }
  if (ell == 1) {
    avma = av;
    return pol_x(0);
  }
  if (ell < 1 || !word_isprime((ulong)ell)) vesk_error(e_IMPL, "kummer for composite relative degree");
  GEN w = tu_get_w(bnf_get_tu(bnf));
  if (!mod_ell(w, (ulong)ell)) return gc_result(av, rnfkummer_direct(bnr, H, (ulong)ell, deg > 0));
  return gc_result(av, rnfkummer_cyclo(bnr, H, (ulong)ell, deg > 0, prec, &T));
}

}  // namespace vesk
