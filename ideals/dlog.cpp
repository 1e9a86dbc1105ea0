// Discrete logarithms in (Z/pZ)^*: baby-step giant-step on each prime
// order subgroup, combined by Pohlig-Hellman.  Every search is bounded by
// the order it is given, so an element outside the group of the base
// raises an error instead of running for ever.
#include <algorithm>
#include <cstdint>
#include <utility>
#include <vector>

#include "arith/factoring.h"
#include "arith/modular.h"
#include "arith/primality.h"
#include "ideals/ideals.h"
#include "kernel/int.h"
#include "polynomials/modp.h"
#include "runtime/runtime.h"

namespace vesk {

namespace {

constexpr long SHANKS_MAX = 16777215;  // 2^24 - 1 baby steps at most

// The low 64 bits of a non-negative integer.
uint64_t low_bits(GEN x) {
  long l = lgefint(x);
  if (l <= 2) return 0;
  uint64_t lo = (ulong)x[l - 1];
  if (l > 3) lo |= (uint64_t)(ulong)x[l - 2] << 32;
  return lo;
}

[[noreturn]] void no_log() { vesk_error(e_MISC, "no discrete logarithm in Fp_shanks: not a power of the base"); }

}  // namespace

GEN Fp_shanks(GEN x, GEN g, GEN p, GEN q) {
  ulong av = avma;
  if (!q) q = Z_sub_sword(p, 1);
  x = Z_mod(x, p);
  if (Z_equal_sword(1, x) || Z_equal_sword(2, p)) return (avma = av, gen_0);
  GEN pm1 = Z_sub_sword(p, 1);
  if (!Z_cmp(x, pm1) && !sgn(Z_mod(q, gen_2))) return gc_result(av, Z_shift(q, -1));
  GEN M = sqrtint(q);
  if (Z_cmp_sword(SHANKS_MAX, M) <= 0) vesk_error(e_MISC, "module too large in Fp_shanks");
  long m = int_to_word(M);
  GEN ginv = Fp_invert(g, p);
  // Baby steps: entry i is x g^-(i-1).  The table keeps only the low 64
  // bits of each entry (off the object stack, which could not hold 2^24
  // integers); a match on them is confirmed by a power.
  std::vector<std::pair<uint64_t, long>> table;
  table.reserve((size_t)m + 1);
  ulong av1 = avma;
  GEN y = x, last = x;
  for (long i = 1; i <= m + 1; i++) {
    if (Z_equal_sword(1, y)) return gc_result(av, int_from_word(i - 1));
    table.push_back({low_bits(y), i});
    last = y;
    if (i <= m) y = Fp_mul(y, ginv, p);
    if ((i & 1023) == 0) {
      GEN two = alloc_typed(3, t_VEC);
      two[1] = (long)y;
      two[2] = (long)last;
      two = gc_result(av1, two);
      y = comp(two, 1);
      last = comp(two, 2);
    }
  }
  // last = x g^-m, so g^m = x / last.
  GEN G = Fp_mul(x, Fp_invert(last, p), p);
  std::sort(table.begin(), table.end());
  // x = g^(mk + i - 1) with 0 <= mk + i - 1 < q: k runs up to q/m + 1.
  GEN kmax = Z_add_sword(Z_divround(q, M), 2);
  ulong av2 = avma;
  GEN h = G;
  for (long k = 1;; k++) {
    if (Z_cmp_sword(k, kmax) > 0) no_log();
    uint64_t key = low_bits(h);
    auto it = std::lower_bound(table.begin(), table.end(), std::make_pair(key, 0L));
    for (; it != table.end() && it->first == key; ++it) {
      GEN n = Z_add_sword(Z_mul_sword(k, M), it->second - 1);
      if (!Z_cmp(Fp_power(g, n, p), x)) return gc_result(av, n);
    }
    h = Fp_mul(h, G, p);
    if ((k & 255) == 0) {
      if (debugmem_level > 1) vesk_warn(e_WARNMEM, "Fp_shanks, k = %ld", k);
      h = gc_result(av2, h);
    }
  }
}

GEN Fp_PHlog(GEN x, GEN g, GEN p, GEN ord) {
  ulong av = avma;
  x = Z_mod(x, p);
  g = Z_mod(g, p);
  if (!Z_cmp(g, x)) return gen_1;
  GEN fa;
  if (!ord) ord = Z_sub_sword(p, 1);
  if (typ(ord) == t_MAT) {
    fa = ord;
    GEN P = comp(fa, 1), E = comp(fa, 2);
    ord = gen_1;
    for (long i = 1; i < lg(P); i++) ord = Z_mul(ord, Z_pow_word(comp(P, i), (ulong)int_to_word(comp(E, i))));
  } else {
    fa = Z_factor_full(ord);
  }
  GEN P = comp(fa, 1), E = comp(fa, 2);
  long k = lg(P) - 1;
  GEN ginv = Fp_invert(g, p);
  GEN res = alloc_typed((ulong)k + 1, t_VEC);
  for (long i = 1; i <= k; i++) {
    GEN l = comp(P, i);
    long e = int_to_word(comp(E, i));
    if (debug_level > 5) err_printf("Pohlig-Hellman: DL mod %Z^%ld\n", l, e);
    GEN le = Z_pow_word(l, (ulong)e);
    GEN t = Z_divexact(ord, le);
    GEN a = Fp_power(x, t, p), h = Fp_power(ginv, t, p);
    GEN g0 = Fp_power(g, Z_divexact(ord, l), p);
    GEN n = gen_0, lk = gen_1;
    for (long j = 0; j < e; j++) {
      GEN b = Fp_mul(a, Fp_power(h, n, p), p);
      b = Fp_power(b, Z_pow_word(l, (ulong)(e - 1 - j)), p);
      n = Z_add(n, Z_mul(Fp_shanks(b, g0, p, l), lk));
      lk = Z_mul(lk, l);
    }
    GEN r = alloc_typed(3, t_INTMOD);
    r[1] = (long)le;
    r[2] = (long)Z_mod(n, le);
    res[i] = (long)r;
  }
  GEN n = k ? chinese_vec(res) : gen_0;
  if (typ(n) == t_INTMOD) n = comp(n, 2);
  return gc_result(av, n);
}

GEN znlog(GEN x, GEN g) {
  if (typ(g) != t_INTMOD) vesk_error(e_MISC, "not an element of (Z/pZ)* in znlog");
  ulong av = avma;
  GEN p = comp(g, 1), g0 = comp(g, 2);
  // The method needs a cyclic group of known order: a composite modulus
  // would send the searches past every bound.
  if (!is_prime_modulus(p)) vesk_error(e_MISC, "not a prime modulus in znlog");
  GEN a = Rg_to_Fp(x, p);
  if (!sgn(a) || !sgn(g0)) vesk_error(e_MISC, "not an element of (Z/pZ)* in znlog");
  if (Z_equal_sword(1, a)) return (avma = av, gen_0);
  GEN n = Fp_PHlog(a, g0, p, nullptr);
  // Pohlig-Hellman solves in each prime part of p - 1 separately: when g
  // is no generator those answers need not fit together.
  if (Z_cmp(Fp_power(g0, n, p), a)) no_log();
  return gc_result(av, n);
}

// ---------------------------------------------------------------------------
// Discrete logarithms in F_q^*, q = p^deg T.

namespace {

// A residue of F_p[X]/(T) as a key: its degree and coefficients mixed.
uint64_t fq_key(GEN x) {
  if (typ(x) == t_INT) return low_bits(x) * 0x9E3779B97F4A7C15ULL + 1;
  uint64_t h = 1469598103934665603ULL ^ (uint64_t)lg(x);
  for (long i = 2; i < lg(x); i++) h = (h ^ low_bits(comp(x, i))) * 1099511628211ULL;
  return lg(x) == 3 ? low_bits(comp(x, 2)) * 0x9E3779B97F4A7C15ULL + 1 : h;
}

GEN fq_constant(GEN x) {
  if (typ(x) == t_INT) return x;
  return lg(x) == 2 ? gen_0 : comp(x, 2);
}
bool fq_is_constant(GEN x) { return typ(x) == t_INT || lg(x) <= 3; }
bool fq_is_one(GEN x) { return fq_is_constant(x) && Z_equal_sword(1, fq_constant(x)); }
bool fq_equal(GEN x, GEN y) {
  if (fq_is_constant(x) || fq_is_constant(y))
    return fq_is_constant(x) && fq_is_constant(y) && !Z_cmp(fq_constant(x), fq_constant(y));
  return gtestequal(x, y);
}

[[noreturn]] void no_fq_log() { vesk_error(e_MISC, "no discrete logarithm in ffshanks: not a power of the base"); }

// n with g^n = x in F_q^*, g of prime order l, by baby-step giant-step.
GEN ffshanks(GEN x, GEN g, GEN l, GEN T, GEN p) {
  ulong av = avma;
  if (fq_is_one(x)) return gen_0;
  GEN M = sqrtint(l);
  if (Z_cmp_sword(SHANKS_MAX, M) <= 0) vesk_error(e_MISC, "module too large in ffshanks");
  long m = int_to_word(M);
  GEN ginv = Fq_inverse(g, T, p);
  std::vector<std::pair<uint64_t, long>> table;
  table.reserve((size_t)m + 1);
  ulong av1 = avma;
  GEN y = x, last = x;
  for (long i = 1; i <= m + 1; i++) {
    if (fq_is_one(y)) return gc_result(av, int_from_word(i - 1));
    table.push_back({fq_key(y), i});
    last = y;
    if (i <= m) y = Fq_times(y, ginv, T, p);
    if ((i & 1023) == 0) {
      GEN two = gc_result(av1, make_vec2(y, last));
      y = comp(two, 1);
      last = comp(two, 2);
    }
  }
  GEN G = Fq_times(x, Fq_inverse(last, T, p), T, p);
  std::sort(table.begin(), table.end());
  GEN kmax = Z_add_sword(Z_divround(l, M), 2);
  ulong av2 = avma;
  GEN h = G;
  for (long k = 1;; k++) {
    if (Z_cmp_sword(k, kmax) > 0) no_fq_log();
    uint64_t key = fq_key(h);
    auto it = std::lower_bound(table.begin(), table.end(), std::make_pair(key, 0L));
    for (; it != table.end() && it->first == key; ++it) {
      GEN n = Z_add_sword(Z_mul_sword(k, M), it->second - 1);
      if (fq_equal(Fq_power(g, n, T, p), x)) return gc_result(av, n);
    }
    h = Fq_times(h, G, T, p);
    if ((k & 255) == 0) {
      if (debugmem_level > 1) vesk_warn(e_WARNMEM, "ffshanks");
      h = gc_result(av2, h);
    }
  }
}

[[noreturn]] void not_invertible() { vesk_error(e_MISC, "a not invertible in ff_PHlog_Fp"); }

}  // namespace

GEN ffield_PHlog(GEN a, GEN g, GEN T, GEN p) {
  ulong av = avma;
  GEN q = T ? Z_pow_word(p, (ulong)degpol(T)) : p;
  GEN qm1 = Z_sub_sword(q, 1);
  if (typ(a) == t_INT) {
    a = Z_mod(a, p);
    if (Z_equal_sword(1, a)) return (avma = av, gen_0);
    // 0 has no logarithm: refused at once rather than searched for.
    if (!sgn(a)) not_invertible();
    if (Z_equal_sword(2, p)) return (avma = av, gen_0);
    if (!Z_cmp(a, Z_sub_sword(p, 1))) return gc_result(av, Z_shift(qm1, -1));
    if (!T) return gc_result(av, Fp_PHlog(a, g, p, nullptr));
    GEN t = Z_divexact(qm1, Z_sub_sword(p, 1));
    GEN g1 = fq_constant(Fq_power(g, t, T, p));
    return gc_result(av, Z_mul(t, Fp_PHlog(a, g1, p, nullptr)));
  }
  if (!T || typ(a) != t_POL) vesk_error(e_TYPE, "ffield_PHlog");
  a = FpX_euclid(FpX_modp(a, p), T, p, DIV_REM);
  if (gtestzero(a)) not_invertible();
  GEN fa = Z_factor_full(qm1), P = comp(fa, 1), E = comp(fa, 2);
  long k = lg(P) - 1;
  GEN ginv = Fq_inverse(g, T, p);
  GEN res = alloc_typed((ulong)k + 1, t_VEC);
  for (long i = 1; i <= k; i++) {
    GEN l = comp(P, i);
    long e = int_to_word(comp(E, i));
    if (debug_level > 5) err_printf("nf_Pohlig-Hellman: DL mod %Z^%ld\n", l, e);
    GEN le = Z_pow_word(l, (ulong)e);
    GEN t = Z_divexact(qm1, le);
    GEN a1 = Fq_power(a, t, T, p), h = Fq_power(ginv, t, T, p);
    GEN g0 = Fq_power(g, Z_divexact(qm1, l), T, p);
    bool l_divides = Z_equal_sword(1, Z_mod(p, l));
    GEN n = gen_0, lk = gen_1;
    for (long j = 0; j < e; j++) {
      GEN b = Fq_times(a1, Fq_power(h, n, T, p), T, p);
      b = Fq_power(b, Z_pow_word(l, (ulong)(e - 1 - j)), T, p);
      GEN d;
      if (fq_is_constant(b))
        d = l_divides ? Fp_PHlog(fq_constant(b), fq_constant(g0), p, l) : gen_0;
      else
        d = ffshanks(b, g0, l, T, p);
      n = Z_add(n, Z_mul(d, lk));
      lk = Z_mul(lk, l);
    }
    res[i] = (long)make_intmod(Z_mod(n, le), le);
  }
  GEN n = k ? chinese_vec(res) : gen_0;
  if (typ(n) == t_INTMOD) n = comp(n, 2);
  // The prime parts fit together only when g generates F_q^*.
  if (!fq_equal(Fq_power(g, n, T, p), a)) no_fq_log();
  return gc_result(av, n);
}

}  // namespace vesk
