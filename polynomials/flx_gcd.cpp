// Word-size polynomials mod p: gcds, Bezout relations, resultants,
// evaluation, division by X - a, products of linear factors and
// interpolation.
#include <utility>

#include "generic/generic.h"
#include "polynomials/polynomials_local.h"

namespace vesk {

// A fresh copy of x moved up to the mark av.
static GEN flx_result(ulong av, GEN x) { return gerepile_leaf(av, Flx_copy(x)); }

// ---------------------------------------------------------------------------
// Gcds by the half-gcd above Flx_hgcd_limit.

// x div X^k.
static GEN flx_shift_down(GEN x, long k) {
  long l = lg(x) - k;
  if (l <= 2) return Flx_zero_var(Flx_varword(x));
  GEN z = alloc_typed((ulong)l, t_VECSMALL);
  z[1] = x[1];
  for (long i = 2; i < l; i++) z[i] = x[i + k];
  return z;
}

namespace {
struct flx_hgcd_ring {
  ulong p, sv;
  long hgcd_base = 120;
  long deg(GEN a) const { return Flx_degree(a); }
  bool is_zero(GEN a) const { return lg(a) == 2; }
  GEN zero() const { return Flx_zero_var(sv); }
  GEN one() const { return Flx_const(1, sv); }
  GEN shift_down(GEN a, long k) const { return flx_shift_down(a, k); }
  GEN divrem(GEN a, GEN b, GEN* r) const { return Flx_quotrem(a, b, p, r); }
  GEN rem(GEN a, GEN b) const { return Flx_remainder(a, b, p); }
  GEN mul(GEN a, GEN b) const { return Flx_times(a, b, p); }
  GEN add(GEN a, GEN b) const { return Flx_plus(a, b, p); }
  GEN sub(GEN a, GEN b) const { return Flx_minus(a, b, p); }
};
}  // namespace

// From this degree of the smaller operand on, gcds go by the half-gcd.
long Flx_hgcd_limit = 3000;

static GEN flx_gcd_hgcd(GEN a, GEN b, ulong p) {
  flx_hgcd_ring ring{p, Flx_varword(a)};
  const ulong av = avma;
  return flx_result(av, pol_gcd_hgcd(ring, a, b, Flx_hgcd_limit));
}

GEN Flx_gcd_euclid(GEN a, GEN b, ulong p) {
  const ulong av = avma, lim = gc_limit(av);
  if (lg(a) < lg(b)) std::swap(a, b);
  if (lg(b) > 2 && Flx_degree(b) >= Flx_hgcd_limit) {
    if (lg(a) == lg(b)) {
      // the half-gcd wants deg a > deg b
      GEN r = Flx_remainder(a, b, p);
      if (lg(r) == 2) return flx_result(av, b);
      a = b;
      b = r;
    }
    return gerepile_leaf(av, flx_gcd_hgcd(a, b, p));
  }
  while (lg(b) > 2) {
    GEN r = Flx_remainder(a, b, p);
    a = b;
    b = r;
    if (avma < lim) {
      if (debugmem_level > 1) vesk_warn(e_WARNMEM, "Flx_gcd");
      gerepile_all(av, 2, &a, &b);
    }
  }
  return flx_result(av, a);
}

GEN Flx_gcd_keep(GEN a, GEN b, ulong p) { return Flx_gcd_euclid(a, b, p); }

namespace {
// The scalars of the subresultant loop of the extended gcd followed through
// Euclid's quotients, on words (the reasoning is the one of the loop on
// residues of several words: alpha_(j+1) = alpha_(j-1) f / d, the step
// producing alpha_j taken when the quotient q_j arrives).
struct flx_subres_scalars {
  ulong p, g, h, alpha_prev, alpha, c;  // c = lc(F_(j-1)) once q_(j-1) is seen
  long n_prev, n, seen;

  void step() {
    long delta = n_prev - n;
    ulong lq = W_mulmod(alpha, c, p), f = W_powmod(lq, (ulong)delta + 1, p), d;
    if (delta == 0)
      d = g;
    else if (delta == 1) {
      d = W_mulmod(h, g, p);
      h = lq;
    } else {
      d = W_mulmod(W_powmod(h, (ulong)delta, p), g, p);
      h = W_mulmod(W_powmod(lq, (ulong)delta, p), W_invmod(W_powmod(h, (ulong)(delta - 1), p), p), p);
    }
    g = lq;
    ulong next = W_mulmod(alpha_prev, W_mulmod(f, W_invmod(d, p), p), p);
    alpha_prev = alpha;
    alpha = next;
  }
  void quotient(GEN q) {
    if (++seen >= 2) step();
    c = W_mulmod(c, W_invmod(Flx_lead(q), p), p);
    n_prev = n;
    n -= Flx_degree(q);
  }
};

struct flx_subres_ring : flx_hgcd_ring {
  flx_subres_scalars* t;
  void on_quotient(GEN q) const { t->quotient(q); }
};
}  // namespace

GEN Flx_subres_ext_hgcd(GEN a, GEN b, ulong p, GEN* pu) {
  const ulong av = avma, lim = gc_limit(av);
  ulong sv = Flx_varword(a);
  b = Flx_copy(b);
  b[1] = (long)sv;
  flx_subres_scalars t{p, 1, 1, 1, 1, Flx_lead(a), 0, Flx_degree(a), 0};
  flx_subres_ring ring{{p, sv}, &t};
  GEN sa = Flx_const(1, sv), sb = Flx_zero_var(sv);
  auto plain = [&] {
    GEN r, q = Flx_quotrem(a, b, p, &r);
    t.quotient(q);
    GEN s = Flx_minus(sa, Flx_times(q, sb, p), p);
    a = b;
    b = r;
    sa = sb;
    sb = s;
  };
  if (Flx_degree(a) == Flx_degree(b)) plain();  // the half-gcd wants deg a > deg b
  while (lg(b) > 2 && Flx_degree(b) >= Flx_hgcd_limit) {
    pol_mat2 M = pol_hgcd(ring, a, b);
    GEN c, d;
    pol_mat2_apply(ring, M, a, b, &c, &d);
    GEN sc = Flx_plus(Flx_times(M.m00, sa, p), Flx_times(M.m01, sb, p), p);
    GEN sd = Flx_plus(Flx_times(M.m10, sa, p), Flx_times(M.m11, sb, p), p);
    a = c;
    b = d;
    sa = sc;
    sb = sd;
    if (lg(b) > 2) plain();  // one plain step past the middle
    if (avma < lim) gerepile_all(av, 4, &a, &b, &sa, &sb);
  }
  while (lg(b) > 2) {
    plain();
    if (avma < lim) gerepile_all(av, 4, &a, &b, &sa, &sb);
  }
  GEN u = t.seen >= 2 ? Flx_scale(sa, t.alpha, p) : nullptr;
  GEN d = Flx_scale(a, t.alpha, p);
  d[1] = (long)sv;
  if (u) u[1] = (long)sv;
  if (u) gerepile_all(av, 2, &d, &u);
  else d = gerepile_leaf(av, d);
  *pu = u;
  return d;
}

GEN Flx_deriv(GEN x, ulong p) {
  long l = lg(x);
  if (l < 4) return Flx_zero_var(Flx_varword(x));
  GEN z = flx_new(l - 3, Flx_varword(x));
  for (long i = 3; i < l; i++) {
    ulong k = (ulong)(i - 2) % p, c = (ulong)x[i];
    z[i - 1] = (long)(k < 65536 && c < 65536 ? (k * c) % p : W_mulmod(k, c, p));
  }
  return Flx_trim(z);
}

long Flx_squarefree_test(GEN x, ulong p) {
  const ulong av = avma;
  GEN d = Flx_gcd_euclid(x, Flx_deriv(x, p), p);
  long r = Flx_degree(d) == 0;
  avma = av;
  return r;
}

namespace {
// The ring of polynomials over Z/pZ (p a word) for the shared algorithms.
struct flx_ring {
  ulong p, sv;
  const char* name = "Flx_bezout";
  bool is_zero(GEN a) const { return lg(a) == 2; }
  GEN zero() const { return Flx_zero_var(sv); }
  GEN one() const { return Flx_const(1 % p, sv); }
  GEN divrem(GEN a, GEN b, GEN* r) const { return Flx_quotrem(a, b, p, r); }
  GEN quot(GEN a, GEN b) const { return Flx_quotrem(a, b, p, DIV_QUOT); }
  GEN mul(GEN a, GEN b) const { return Flx_times(a, b, p); }
  GEN sub(GEN a, GEN b) const { return Flx_minus(a, b, p); }
  GEN copy(GEN a) const {
    GEN z = Flx_copy(a);
    z[1] = (long)sv;
    return z;
  }
};
}  // namespace

GEN Flx_bezout(GEN x, GEN y, ulong p, GEN* ptu, GEN* ptv) {
  flx_ring ring{p, Flx_varword(x)};
  GEN d = pol_extgcd_euclid(x, y, avma, ring, ptu, ptv);
  (*ptu)[1] = (long)ring.sv;  // the cofactors in the variable of x
  return d;
}

// The resultant of a and b by the Euclidean remainder sequence (deg a >=
// deg b >= 0 on entry, res the sign so far): each step folds its sign and
// the power of the divisor's leading coefficient into res.  With
// cofactors, *v1out receives the cofactor of b in the last remainder
// (last = u a + v1 b, polynomials in the variable sv) and the sequence is
// collected at the half-way limit; without, only the two current
// remainders live and are collected every four steps.  False when the
// polynomials have a common factor (the stack restored to av); otherwise
// *pres is the resultant and *pb the last remainder, a nonzero constant.
template <bool cofactors>
static bool flx_resultant_steps(GEN a, GEN b, long da, long db, ulong* pres, ulong p, ulong sv,
                                ulong av, GEN* pb, GEN* v1out) {
  ulong res = *pres;
  const ulong av2 = avma, lim = gc_limit(av);
  GEN v0 = nullptr, v1 = nullptr;
  if constexpr (cofactors) {
    v0 = Flx_zero_var(sv);
    v1 = Flx_const(1 % p, sv);
  }
  long steps = 0;
  while (db > 0) {
    GEN r, q = nullptr;
    if constexpr (cofactors)
      q = Flx_quotrem(a, b, p, &r);
    else
      r = Flx_remainder(a, b, p);
    long dr = Flx_degree(r);
    if (dr < 0) {
      avma = av;
      return false;
    }
    if (da & db & 1) res = W_negmod(res, p);
    ulong lb = Flx_lead(b);
    if (lb != 1) res = W_mulmod(res, W_powmod(lb, (ulong)(da - dr), p), p);
    if constexpr (cofactors) {
      GEN v2 = Flx_minus(v0, Flx_times(q, v1, p), p);
      v0 = v1;
      v1 = v2;
    }
    a = b;
    b = r;
    da = db;
    db = dr;
    if constexpr (cofactors) {
      if (avma < lim) {
        if (debugmem_level > 1) vesk_warn(e_WARNMEM, "Flx_resultant_bezout");
        gerepile_all(av, 4, &a, &b, &v0, &v1);
      }
    } else if (++steps == 4) {
      // Only the two current remainders are live.
      steps = 0;
      gerepile_all(av2, 2, &a, &b);
    }
  }
  *pb = b;
  if constexpr (cofactors) *v1out = v1;
  *pres = W_mulmod(res, W_powmod((ulong)b[2], (ulong)da, p), p);
  return true;
}

ulong Flx_resultant_mod(GEN a, GEN b, ulong p) {
  const ulong av = avma;
  long da = Flx_degree(a), db = Flx_degree(b);
  if (da < 0 || db < 0) return 0;
  ulong res = 1 % p;
  if (da < db) {
    std::swap(a, b);
    std::swap(da, db);
    if (da & db & 1) res = W_negmod(res, p);
  }
  if (da == 0) return 1 % p;
  GEN last;
  if (!flx_resultant_steps<false>(a, b, da, db, &res, p, 0, av, &last, nullptr)) return 0;
  avma = av;
  return res;
}

ulong Flx_resultant_bezout(GEN x, GEN y, ulong p, GEN* ptU, GEN* ptV) {
  const ulong av = avma;
  long da = Flx_degree(x), db = Flx_degree(y);
  if (da < 0 || db < 0) return 0;
  ulong sv = Flx_varword(x);
  GEN A = x, B = y;
  GEN* outA = ptU;
  GEN* outB = ptV;
  ulong res = 1 % p;
  if (da < db) {
    std::swap(A, B);
    std::swap(da, db);
    std::swap(outA, outB);
    if (da & db & 1) res = W_negmod(res, p);
  }
  GEN b, v1;
  if (!flx_resultant_steps<true>(A, B, da, db, &res, p, sv, av, &b, &v1)) return 0;
  ulong b0 = (ulong)b[2];
  // b0 = u A + v1 B, so res = (res / b0) (u A + v1 B).
  GEN V = Flx_scale(v1, W_mulmod(res, W_invmod(b0, p), p), p);
  GEN U = Flx_quotrem(Flx_minus(Flx_const(res, sv), Flx_times(V, B, p), p), A, p, DIV_QUOT);
  U[1] = V[1] = (long)sv;
  gerepile_all(av, 2, &U, &V);
  *outA = U;
  *outB = V;
  return res;
}

ulong Flx_evaluate(GEN x, ulong a, ulong p) {
  long l = lg(x);
  if (l < 4) return l == 3 ? (ulong)x[2] : 0;
  ulong r = (ulong)x[l - 1];
  long i = l - 2;
  while (i >= 2) {
    long j = i;
    while (j >= 2 && !x[j]) j--;
    if (j < 2) return W_mulmod(r, W_powmod(a, (ulong)(i - 1), p), p);
    long m = i - j;  // zero coefficients skipped at once
    r = W_mulmod(r, m ? W_powmod(a, (ulong)(m + 1), p) : a, p);
    r = W_addmod_wide(r, (ulong)x[j], p);
    i = j - 1;
  }
  return r;
}

GEN Flx_div_linear(GEN x, ulong a, ulong p, ulong* rem) {
  long l = lg(x);
  ulong sv = Flx_varword(x);
  if (l < 4) {
    if (rem) *rem = l == 3 ? (ulong)x[2] : 0;
    return Flx_zero_var(sv);
  }
  GEN z = flx_new(l - 3, sv);
  ulong c = (ulong)x[l - 1];
  z[l - 2] = (long)c;
  for (long i = l - 2; i >= 3; i--) {
    c = W_addmod_wide((ulong)x[i], W_mulmod(a, c, p), p);
    z[i - 1] = (long)c;
  }
  if (rem) *rem = W_addmod_wide((ulong)x[2], W_mulmod(a, c, p), p);
  return Flx_trim(z);
}

GEN Flx_roots_product_mul(void* data, GEN x, GEN y) {
  return Flx_times(x, y, *(const ulong*)data);
}

GEN Flx_roots_product(GEN a, ulong p, ulong sv) {
  const ulong av = avma;
  long n = lg(a) - 1;
  if (!n) return Flx_const(1 % p, sv);
  long k = (n + 1) / 2;
  GEN w = alloc_typed((ulong)k + 1, t_VEC);
  for (long i = 1, j = 1; i <= n; i += 2, j++) {
    ulong x = (ulong)a[i];
    GEN f;
    if (i < n) {
      ulong y = (ulong)a[i + 1];
      f = flx_new(3, sv);
      f[2] = (long)W_mulmod(x, y, p);
      f[3] = (long)W_negmod(W_addmod_wide(x, y, p), p);
      f[4] = 1;
    } else {
      f = flx_new(2, sv);
      f[2] = (long)W_negmod(x, p);
      f[3] = 1;
    }
    w[j] = (long)Flx_trim(f);
  }
  GEN z = vec_prod_tree_fn(w, Flx_roots_product_mul, &p);
  return gerepile_leaf(av, z);
}

// The set of roots of T is symmetric (x and -x together) exactly when
// T(-X) = +-T(X): every coefficient whose degree has the parity opposite to
// deg T vanishes.
static bool roots_symmetric(GEN T) {
  long n = Flx_degree(T);
  for (long k = n - 1; k >= 0; k -= 2)
    if (T[k + 2]) return false;
  return true;
}

GEN Flv_interpolate(GEN xa, GEN ya, ulong p, ulong sv) {
  long n = lg(xa) - 1;
  GEN P = flx_new(n, sv);
  for (long i = 0; i < n; i++) P[i + 2] = 0;
  const ulong av = avma;
  GEN T = Flx_roots_product(xa, p, sv);
  // Pairs x, -x share one division: only valid when the whole point set
  // is symmetric.
  bool sym = roots_symmetric(T);
  for (long i = 1; i <= n; i++) {
    ulong yi = (ulong)ya[i];
    if (!yi) continue;
    const ulong av2 = avma;
    GEN dP = Flx_div_linear(T, (ulong)xa[i], p, nullptr);
    ulong inv = W_invmod(Flx_evaluate(dP, (ulong)xa[i], p), p);
    long l = lg(dP);
    if (sym && i < n && (uint64_t)(ulong)xa[i] + (ulong)xa[i + 1] == p) {
      ulong a = W_mulmod(yi, inv, p), b = W_mulmod((ulong)ya[i + 1], inv, p);
      ulong e = W_addmod_wide(a, b, p), o = W_submod(a, b, p);
      for (long k = 2; k < l; k++)
        P[k] = (long)W_addmod_wide((ulong)P[k], W_mulmod((ulong)dP[k], (k & 1) ? o : e, p), p);
      i++;
    } else {
      ulong c = W_mulmod(yi, inv, p);
      for (long k = 2; k < l; k++)
        P[k] = (long)W_addmod_wide((ulong)P[k], W_mulmod((ulong)dP[k], c, p), p);
    }
    avma = av2;
  }
  avma = av;
  return Flx_trim(P);
}

}  // namespace vesk
