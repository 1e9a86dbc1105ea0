// Characteristic polynomials of matrices and of algebraic objects (by
// traces of powers with the adjoint as by-product, by interpolation of
// determinants, and through the Hessenberg form), the Hessenberg reduction
// itself, companion matrices and adjoint matrices.
#include "arith/arith.h"
#include "linalg/linalg_local.h"

namespace vesk {

using namespace lin;

static constexpr long SCRATCH_VAR = 16383;  // lowest priority: free for the resultant

static void swap_cols(GEN a, long i, long j) {
  long t = a[i];
  a[i] = a[j];
  a[j] = t;
}

// ---------------------------------------------------------------------------
// Characteristic polynomials.

static GEN trace_diag(GEN A) {
  ulong av = avma;
  long n = lg(A) - 1;
  GEN s = mcoef(A, 1, 1);
  for (long i = 2; i <= n; i++) s = gplus(s, mcoef(A, i, i));
  return gc_result(av, n == 1 ? gdup(s) : s);
}

// Some residue modulo an integer sharing a factor with f: divisions by the
// integers up to the one f is the factorial of would fail.
static bool meets_modulus(GEN x, GEN f) {
  long t = typ(x);
  if (t == t_INTMOD) {
    ulong av = avma;
    bool r = !gtestone(Z_gcd(comp(x, 1), f));
    avma = av;
    return r;
  }
  if (is_leaf_type(t) || t == t_PADIC) return false;
  for (long i = first_comp(t); i < comp_end(x); i++)
    if (meets_modulus(comp(x, i), f)) return true;
  return false;
}

static bool small_characteristic(GEN A, long k) {
  if (k < 2) return false;
  ulong av = avma;
  GEN f = gen_1;
  for (long i = 2; i <= k; i++) f = Z_mul_sword(i, f);
  bool r = meets_modulus(A, f);
  avma = av;
  return r;
}

// Replaces the variable w by the monomial of v throughout x.
static GEN subst_var(GEN x, long w, long v) {
  switch (typ(x)) {
    case t_POL: {
      long l = lg(x), u = varn(x);
      if (l == 2) return zero_pol(u == w ? v : u);
      GEN y = pol_x(u == w ? v : u);
      GEN r = subst_var(comp(x, l - 1), w, v);
      for (long i = l - 2; i > 1; i--) r = gplus(gtimes(r, y), subst_var(comp(x, i), w, v));
      return l == 3 ? gplus(r, gen_0) : r;
    }
    case t_RFRAC:
      return gquotient(subst_var(comp(x, 1), w, v), subst_var(comp(x, 2), w, v));
    case t_VEC: case t_COL: case t_MAT: {
      GEN z = alloc_typed((ulong)lg(x), typ(x));
      for (long i = 1; i < lg(x); i++) z[i] = (long)subst_var(comp(x, i), w, v);
      return z;
    }
    default:
      return x;
  }
}

static GEN charpoly_mod_with(GEN A, GEN T, long v, bool ducos) {
  ulong av = avma;
  long n = lg(T) - 3;
  bool inT = typ(A) == t_POL && varn(A) == varn(T);
  if (inT && lg(A) > 3) {
    GEN B = negation(A), TT = T;
    if (varn(B) == SCRATCH_VAR) {
      TT = gdup_shallow(T);
      set_varn(TT, 0);
      set_varn(B, 0);
    }
    B[2] = (long)gplus(comp(B, 2), pol_x(SCRATCH_VAR));
    GEN R = ducos ? resultantducos(TT, B) : subresall(TT, B, nullptr);
    if (v != SCRATCH_VAR) {
      if (typ(R) == t_POL && varn(R) == SCRATCH_VAR)
        set_varn(R, v);
      else
        R = subst_var(R, SCRATCH_VAR, v);
    }
    if (typ(R) == t_POL && lg(R) > 2) {
      GEN lc = comp(R, lg(R) - 1);
      if (!gtestone(lc)) R = gquotient(R, lc);
    }
    return gc_result(av, R);
  }
  if (inT) {
    if (lg(A) == 2) {
      GEN z = pol_alloc(n + 3, v);
      for (long i = 2; i < n + 2; i++) z[i] = (long)gen_0;
      z[n + 2] = (long)gen_1;
      return z;
    }
    A = comp(A, 2);
  }
  GEN L = pol_alloc(4, v);
  L[2] = (long)negation(A);
  L[3] = (long)gen_1;
  return gc_result(av, gpow_int1(L, (ulong)n));
}

GEN charpoly_mod(GEN A, GEN T, long v) { return charpoly_mod_with(A, T, v, false); }
GEN charpoly_mod_alt(GEN A, GEN T, long v) { return charpoly_mod_with(A, T, v, true); }

GEN easychar(GEN A, long v, GEN* adj) {
  switch (typ(A)) {
    case t_INT: case t_REAL: case t_INTMOD: case t_FRAC: case t_PADIC: {
      // a scalar is the 1 x 1 matrix [A], whose adjoint is [1]
      if (adj) *adj = make_mat1(make_col1(gen_1));
      GEN z = pol_alloc(4, v);
      z[2] = (long)negation(A);
      z[3] = (long)gen_1;
      return z;
    }
    case t_COMPLEX: case t_QUAD: {
      if (adj) vesk_error(e_TYPE, "easychar");
      ulong av = avma;
      GEN z = pol_alloc(5, v);
      z[2] = (long)gnorm(A);
      z[3] = (long)negation(gtrace(A));
      z[4] = (long)gen_1;
      return gc_result(av, z);
    }
    case t_POLMOD:
      if (adj) vesk_error(e_TYPE, "easychar");
      return charpoly_mod(comp(A, 2), comp(A, 1), v);
    case t_MAT: {
      long n = lg(A) - 1;
      if (!n) {
        if (adj) *adj = empty_mat();
        return pol_1(v);
      }
      if (nrows(A) != n) vesk_error(e_NOTSQUARE, "easychar");
      return nullptr;
    }
    default:
      vesk_error(e_NOTSQUARE, "easychar");
  }
}

// The adjoint (-1)^(n+1) (A^(n-1) + c(n-1) A^(n-2) + ... + c(1)) from the
// coefficients of the characteristic polynomial P (Cayley-Hamilton): no
// division, so it holds over every ring of entries.
static GEN adjoint_from_charpoly(GEN A, GEN P) {
  long n = lg(A) - 1;
  GEN Q = matid(n);
  for (long i = n - 1; i >= 1; i--) Q = gaddmat_var(comp(P, i + 2), gtimes(Q, A));
  return n & 1 ? Q : negation(Q);
}

// The polynomial p, whose coefficients may carry variables, read as one
// in v: error when they carry v itself, re-nested when theirs come first.
static GEN check_variable(GEN p, long v) {
  long w = NO_VARIABLE;
  for (long i = 2; i < lg(p); i++) {
    long u = gvar(comp(p, i));
    if (u < w) w = u;
  }
  if (w == v) vesk_error(e_MISC, "incorrect variable in caradj");
  if (w > v) return p;
  GEN X = pol_x(v), r = comp(p, lg(p) - 1);
  for (long i = lg(p) - 2; i > 1; i--) r = gplus(gtimes(r, X), comp(p, i));
  return r;
}

GEN caradj(GEN A, long v, GEN* adj) {
  GEN e = easychar(A, v, adj);
  if (e) return e;
  ulong av = avma;
  long n = lg(A) - 1;
  if (small_characteristic(A, n - 1)) {
    // the divisions by 2, ..., n - 1 are not available
    GEN P = char2(A, v);
    if (!adj) return P;
    GEN M = adjoint_from_charpoly(A, P);
    GEN* vars[] = {&P, &M};
    gerepile_many(av, vars, 2);
    *adj = M;
    return P;
  }
  GEN p = pol_alloc(n + 3, v), Y = nullptr, M = nullptr;
  p[n + 2] = (long)gen_1;
  GEN t = negation(trace_diag(A));
  p[n + 1] = (long)t;
  GEN clone = nullptr;
  scope_exit release([&] {
    if (clone) bloc_kill(clone);
  });
  if (n == 1) {
    if (adj) M = matid(1);
  } else if (n == 2) {
    GEN a11 = mcoef(A, 1, 1), a12 = mcoef(A, 1, 2), a21 = mcoef(A, 2, 1), a22 = mcoef(A, 2, 2);
    p[2] = (long)gminus(gtimes(a11, a22), gtimes(a12, a21));
    if (adj) M = make_mat2(make_col2(gdup(a22), negation(a21)), make_col2(negation(a12), gdup(a11)));
  } else {
    Y = gaddmat_var(t, A);
    for (long k = 2; k < n; k++) {
      ulong av2 = avma;
      GEN Z = gtimes(Y, A);
      t = gquotgs(trace_diag(Z), -k);
      Z = gaddmat_var(t, Z);
      GEN c = gtoheap(Z);
      if (clone) bloc_kill(clone);
      clone = c;
      Y = c;
      p[n - k + 2] = (long)gc_result(av2, t);
    }
    ulong av2 = avma;
    GEN s = gen_0;
    for (long i = 1; i <= n; i++) s = gplus(s, gtimes(mcoef(A, 1, i), mcoef(Y, i, 1)));
    p[2] = (long)gc_result(av2, negation(s));
    if (adj) M = n & 1 ? gdup(Y) : negation(Y);
  }
  if (n == 1) p[2] = (long)t;
  p = check_variable(p, v);
  if (!adj) return gc_result(av, p);
  GEN* vars[] = {&p, &M};
  gerepile_many(av, vars, 2);
  *adj = M;
  return p;
}

GEN char1(GEN A, long v) {
  GEN e = easychar(A, v, nullptr);
  if (e) return e;
  long n = lg(A) - 1;
  if (small_characteristic(A, n)) return char2(A, v);  // no division by n!
  ulong av = avma;
  GEN Q = gen_0, P = pol_1(v), c = gen_1;  // c = (-1)^k binomial(n, k)
  for (long k = 0; k <= n; k++) {
    GEN X = pol_alloc(4, v);
    X[2] = (long)int_from_word(-k);
    X[3] = (long)gen_1;
    GEN D = det(k ? gaddmat_var(int_from_word(-k), A) : A);
    Q = gplus(gtimes(Q, X), gtimes(gtimes(c, D), P));
    if (k < n) {
      P = gtimes(P, X);
      c = Z_divexact(Z_mul_sword(k - n, c), int_from_word(k + 1));
    }
  }
  return gc_result(av, gquotient(Q, factorial_int(n)));
}

GEN char2(GEN A, long v) {
  GEN e = easychar(A, v, nullptr);
  if (e) return e;
  ulong av = avma;
  long n = lg(A) - 1;
  GEN H = hess(A), X = pol_x(v);
  GEN y = const_typed(t_VEC, n + 1, gen_0);  // y[r + 1] holds y_r
  y[1] = (long)pol_1(v);
  // Over Q the entries of H and the coefficients of the y_r grow large: the
  // partial products and sums of each step are dropped whenever half of the
  // free stack is used, keeping only the y_r found so far.
  const ulong av2 = avma, lim = gc_limit(av2);
  GEN s = gen_0, t = gen_1;
  auto collect = [&](long r) {
    if (!low_stack(lim)) return;
    if (debugmem_level > 1) vesk_warn(e_WARNMEM, "char2, r = %ld", r);
    gerepile_all(av2, 3, &y, &s, &t);
  };
  for (long r = 1; r <= n; r++) {
    s = gen_0;
    t = gen_1;
    for (long i = r - 1; i >= 1; i--) {
      t = gtimes(t, mcoef(H, i + 1, i));
      s = gplus(s, gtimes(gtimes(t, mcoef(H, i, r)), comp(y, i)));
      collect(r);
    }
    y[r + 1] = (long)gminus(gtimes(gminus(X, mcoef(H, r, r)), comp(y, r)), s);
    collect(r);
  }
  return gc_result(av, comp(y, n + 1));
}

GEN charpoly(GEN A, long v, long flag) {
  if (v < 0) v = 0;
  switch (flag) {
    case 0: return caradj(A, v, nullptr);
    case 1: return char1(A, v);
    case 2: return char2(A, v);
    default: vesk_error(e_FLAG, "charpoly");
  }
}

// ---------------------------------------------------------------------------
// Hessenberg form, companion and adjoint matrices.

GEN hess(GEN A) {
  if (typ(A) != t_MAT) vesk_error(e_NOTSQUARE, "hess");
  long n = lg(A) - 1;
  if (!n) return empty_mat();
  if (nrows(A) != n) vesk_error(e_NOTSQUARE, "hess");
  ulong av = avma, lim = gc_limit(av);
  GEN H = mat_shallow_copy(A);
  for (long m = 2; m < n; m++) {
    long i = m + 1;
    while (i <= n && gtestzero(mcoef(H, i, m - 1))) i++;
    if (i > n) continue;
    for (long j = m - 1; j <= n; j++) {
      GEN c = comp(H, j);
      long t = c[i];
      c[i] = c[m];
      c[m] = t;
    }
    swap_cols(H, i, m);
    GEN p = inverse(mcoef(H, m, m - 1));
    for (i = m + 1; i <= n; i++) {
      GEN u = mcoef(H, i, m - 1);
      if (gtestzero(u)) continue;
      u = gtimes(u, p);
      entry(H, i, m - 1) = gen_0;
      for (long j = m; j <= n; j++) entry(H, i, j) = gminus(mcoef(H, i, j), gtimes(u, mcoef(H, m, j)));
      for (long j = 1; j <= n; j++) entry(H, j, m) = gplus(mcoef(H, j, m), gtimes(u, mcoef(H, j, i)));
    }
    if (avma < lim) {
      if (debugmem_level > 1) vesk_warn(e_WARNMEM, "hess, m = %ld", m);
      H = gerepile_copy(av, H);
    }
  }
  return gc_result(av, gdup(H));
}

GEN assmat(GEN P) {
  if (typ(P) != t_POL) vesk_error(e_NOTPOL, "assmat");
  if (lg(P) == 2 || !sgn(P)) vesk_error(e_ZEROPOL, "assmat");
  long n = lg(P) - 3;
  if (!n) return empty_mat();
  ulong av = avma;
  GEN z = alloc_typed((ulong)n + 1, t_MAT);
  for (long j = 1; j < n; j++) z[j] = (long)unit_col(n, j + 1);
  GEN lead = comp(P, n + 2), c = alloc_typed((ulong)n + 1, t_COL);
  z[n] = (long)c;
  if (gtestone(lead))
    for (long i = 1; i <= n; i++) c[i] = (long)negation(comp(P, i + 1));
  else {
    GEN ml = negation(lead);
    for (long i = 1; i <= n; i++) c[i] = (long)gquotient(comp(P, i + 1), ml);
  }
  return gc_result(av, z);
}

GEN matadjoint(GEN A) {
  ulong av = avma;
  GEN M;
  caradj(A, SCRATCH_VAR, &M);
  return gc_result(av, M);
}

}  // namespace vesk
