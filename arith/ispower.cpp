// k-th powers of integers, residues, fractions, p-adic numbers,
// polynomials and rational functions.
#include "arith/arith.h"
#include "arith/factoring.h"
#include "arith/modular.h"
#include "generic/generic.h"
#include "kernel/kernel.h"
#include "polynomials/polynomials.h"
#include "runtime/runtime.h"
#include "transcendental/transcendental.h"

namespace vesk {

namespace {

// x > 0 a k-th power (k >= 2), the root through r when r is not null.
long Z_ispower_pos(GEN x, long k, GEN* r) {
  if (Z_equal_sword(1, x)) {
    if (r) *r = gen_1;
    return 1;
  }
  // A root of 2 or more has a k-th power of at least 2^k.
  if (Z_expo(x) < k) return 0;
  if (k == 2) return Z_sqrtcheck(x, r);
  if (k == 3 || k == 5 || k == 7) {
    long mask = k == 3 ? 1 : k == 5 ? 2 : 4;
    return oddpower_sieve(x, r, &mask) ? 1 : 0;
  }
  return oddpower_helper(x, (ulong)k, r);
}

long Z_ispower(GEN x, long k, GEN* r) {
  if (!sgn(x)) {
    if (r) *r = gen_0;
    return 1;
  }
  if (sgn(x) > 0) return Z_ispower_pos(x, k, r);
  if (!(k & 1)) return 0;
  ulong av = avma;
  GEN y;
  if (!Z_ispower_pos(Z_abs_copy(x), k, r ? &y : nullptr)) {
    avma = av;
    return 0;
  }
  if (r) *r = gerepile_int(av, Z_neg_copy(y));
  return 1;
}

// The unit u is a k-th power modulo p^f (f >= 1).  (Z/p^f)* is cyclic for
// odd p and for p^f <= 4; modulo 2^f, f >= 3, it is {+-1} x <5>, and for
// even k the k-th powers lie in <5>, the units that are 1 modulo 4.
bool unit_ispower(GEN u, GEN p, long f, long k) {
  GEN group_order;
  if (Z_equal_sword(2, p)) {
    if (f == 1 || (k & 1)) return true;
    if (Z_mod_word(u, 4) != 1) return false;
    if (f == 2) return true;
  }
  ulong av = avma;
  GEN q = f == 1 ? p : Z_pow_word(p, (ulong)f);
  if (Z_equal_sword(2, p)) group_order = Z_pow2(f - 2);
  else group_order = Z_mul(Z_divexact(q, p), Z_sub_sword(p, 1));
  long kb[3];
  GEN e = Z_divexact(group_order, Z_gcd(group_order, int_in_frame(k, kb)));
  bool ok = Z_equal_sword(1, Fp_power(u, e, q));
  avma = av;
  return ok;
}

// a is a k-th power modulo p^e: zero, or p^v times a unit with k | v and
// the unit a k-th power modulo p^(e - v).
bool primepower_ispower(GEN a, GEN p, long e, long k) {
  ulong av = avma;
  GEN q = Z_pow_word(p, (ulong)e), u;
  a = Z_mod(a, q);
  bool ok = true;
  if (sgn(a)) {
    long v = Z_pvalrem(a, p, &u);
    ok = v % k == 0 && unit_ispower(u, p, e - v, k);
  }
  avma = av;
  return ok;
}

// Mod(a, N) a k-th power.  For a prime N the group is cyclic of order
// N - 1; otherwise a residue is a k-th power exactly when it is one modulo
// each prime power of N (Chinese remainders).
long intmod_ispower(GEN x, long k) {
  GEN N = comp(x, 1), a = comp(x, 2);
  if (!sgn(a)) return 1;
  ulong av = avma;
  GEN F = Z_factor_full(N), P = comp(F, 1), E = comp(F, 2);
  long l = lg(P), r = 1;
  if (l == 2 && Z_equal_sword(1, comp(E, 1))) {
    long kb[3];
    GEN N1 = Z_sub_sword(N, 1);
    r = Z_equal_sword(1, Fp_power(a, Z_divexact(N1, Z_gcd(N1, int_in_frame(k, kb))), N));
  } else
    for (long i = 1; r && i < l; i++) r = primepower_ispower(a, comp(P, i), int_to_word(comp(E, i)), k);
  avma = av;
  return r;
}

long ispower_k(GEN x, long k, GEN* r);

long frac_ispower(GEN x, long k, GEN* r) {
  ulong av = avma;
  GEN a, b;
  if (!Z_ispower(comp(x, 1), k, r ? &a : nullptr) || !Z_ispower(comp(x, 2), k, r ? &b : nullptr)) {
    avma = av;
    return 0;
  }
  if (r) *r = gerepile_copy(av, make_frac(a, b));
  return 1;
}

long rfrac_ispower(GEN x, long k, GEN* r) {
  ulong av = avma;
  GEN B = comp(x, 2), root;
  GEN y = gtimes(comp(x, 1), gpow_word(B, (ulong)(k - 1)));
  if (!pol_ispower(y, k, r ? &root : nullptr)) {
    avma = av;
    return 0;
  }
  if (r) *r = gc_result(av, gquotient(root, B));
  return 1;
}

long ispower_k(GEN x, long k, GEN* r) {
  if (k == 1) {
    if (r) *r = gdup(x);
    return 1;
  }
  switch (typ(x)) {
    case t_INT:
      return Z_ispower(x, k, r);
    case t_INTMOD:
      return intmod_ispower(x, k);
    case t_FRAC:
      return frac_ispower(x, k, r);
    case t_PADIC: {
      long kb[3];
      GEN y = padic_sqrtn(x, int_in_frame(k, kb), nullptr);
      if (!y) return 0;
      if (r) *r = y;
      return 1;
    }
    case t_POL:
      return pol_ispower(x, k, r);
    case t_RFRAC:
      return rfrac_ispower(x, k, r);
    default:
      vesk_error(e_IMPL, "ispower for non-rational arguments");
  }
}

}  // namespace

long pol_ispower(GEN x, long k, GEN* root) {
  if (!sgn(x)) {
    if (root) *root = gdup(x);
    return 1;
  }
  ulong av = avma;
  long d = degpol(x), vx = varn(x);
  GEN y;
  long v = pol_lowvaluation(x, &y);
  if (d % k || v % k) return 0;
  GEN c = pol_coef(y, 0), rc = nullptr;
  if (!ispower_k(c, k, root ? &rc : nullptr)) {
    avma = av;
    return 0;
  }
  GEN R = nullptr;
  if (degpol(y) > 0) {
    GEN z = gquotient(y, c);
    long kb[3];
    GEN K = int_in_frame(k, kb);
    GEN s = gsqrtn(greffe(z, lg(z), 1), K, nullptr, real_prec_words);
    R = gtrunc(s);
    if (!gtestequal(gpow_Z(R, K), z)) {
      avma = av;
      return 0;
    }
  }
  if (!root) {
    avma = av;
    return 1;
  }
  if (!rc) {
    long kb[3];
    rc = gsqrtn(c, int_in_frame(k, kb), nullptr, 4);
  }
  GEN t;
  if (!R) t = const_to_pol(rc, vx);
  else t = gtestone(rc) ? R : gtimes(rc, R);
  if (v) t = RgX_xshift(t, v / k);
  *root = gerepile_copy(av, t);
  return 1;
}

long ispower(GEN x, GEN k, GEN* n) {
  if (!k) return gisanypower(x, n);
  if (typ(k) != t_INT || sgn(k) <= 0) vesk_error(e_TYPE, "ispower");
  long K = int_to_word(k);
  ulong av = avma;
  GEN r;
  long res = ispower_k(x, K, n ? &r : nullptr);
  // Mod(a, N) gives no root, and n is left as it was.
  if (!res || !n || (typ(x) == t_INTMOD && K != 1)) {
    avma = av;
    return res;
  }
  *n = gc_result(av, r);
  return res;
}

}  // namespace vesk
