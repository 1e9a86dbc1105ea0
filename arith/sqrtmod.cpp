// Square roots of integers, square roots and n-th roots modulo a prime, and
// primitive roots modulo a word prime.
#include <algorithm>
#include <utility>
#include <vector>

#include "arith/arith.h"
#include "arith/factoring.h"
#include "arith/modular.h"
#include "generic/generic.h"
#include "kernel/kernel.h"
#include "runtime/runtime.h"

namespace vesk {

// ---------------------------------------------------------------------------
// Integer square roots and square tests.

GEN sqrtint(GEN x) {
  if (typ(x) != t_INT) vesk_error(33);
  long s = sgn(x);
  if (!s) return gen_0;
  if (s < 0) vesk_error(e_MISC, "negative integer in sqrtint");
  return Z_sqrtint(x, nullptr);
}

namespace {
// Entry r is 1 exactly when r is a square modulo m.
struct square_table {
  unsigned char is_square[65];
};
constexpr square_table squares_mod(int m) {
  square_table t{};
  for (int i = 0; i < m; i++) t.is_square[(i * i) % m] = 1;
  return t;
}
constexpr square_table sq64 = squares_mod(64), sq63 = squares_mod(63), sq65 = squares_mod(65),
                       sq11 = squares_mod(11);
// 64 63 65 11: one remainder by this modulus feeds the four tables.
constexpr ulong squares_modulus = 2882880;
}  // namespace

// Most non-squares miss one of the four tables.
static inline bool may_be_square(ulong r) {
  return sq64.is_square[r & 63] && sq63.is_square[r % 63] && sq65.is_square[r % 65] &&
         sq11.is_square[r % 11];
}

long Z_sqrtcheck_ulong(ulong x, ulong* r) {
  if (!x) {
    if (r) *r = 0;
    return 1;
  }
  if (!may_be_square(x)) return 0;
  ulong s = W_sqrt(x);
  if (s * s != x) return 0;
  if (r) *r = s;
  return 1;
}

long Z_sqrtcheck(GEN x, GEN* r) {
  long s = sgn(x);
  if (s < 0) return 0;
  if (!s) {
    if (r) *r = gen_0;
    return 1;
  }
  if (lgefint(x) == 3) {
    ulong q;
    if (!Z_sqrtcheck_ulong((ulong)x[2], &q)) return 0;
    if (r) *r = int_from_uword_pos(q);
    return 1;
  }
  if (!may_be_square(Z_mod_word(x, squares_modulus))) return 0;
  ulong av = avma;
  GEN rem;
  GEN q = Z_sqrtint(x, &rem);
  if (sgn(rem)) {
    avma = av;
    return 0;
  }
  if (r)
    *r = gerepile_int(av, q);
  else
    avma = av;
  return 1;
}

// ---------------------------------------------------------------------------
// Square roots modulo a word prime (Tonelli and Shanks).

[[noreturn]] static void Fl_composite(ulong p) {
  vesk_error(e_MISC, "composite modulus in Fl_sqrt: %lu", p);
}

ulong Fl_sqrt(ulong a, ulong p) {
  if (p < 2) Fl_composite(p);
  a %= p;
  if (!a) return 0;
  ulong q = p - 1;
  int e = W_ctz(q);
  if (e == 0) {
    if (p != 2) Fl_composite(p);
    return a & 1;
  }
  q >>= e;
  ulong y = p - 1;  // of order 2 when e = 1
  if (e >= 2) {
    for (ulong n = 2;; n++) {
      long k = kronecker_uu(n, p);
      if (!k) Fl_composite(p);
      if (k > 0) continue;
      y = W_powmod(n, q, p);
      // its order must be 2^e exactly (only a composite p can fail this)
      ulong z = y;
      int i = 0;
      for (; i < e && z != 1; i++) z = W_sqrmod(z, p);
      if (i == e) break;
    }
  }
  ulong w = W_powmod(a, q >> 1, p);
  ulong x = W_mulmod(a, w, p), b = W_mulmod(x, w, p);
  while (b != 1) {
    ulong z = b;
    int m = 0;
    do {
      z = W_sqrmod(z, p);
      m++;
    } while (z != 1 && m < e);
    if (z != 1 || m >= e) return ~0UL;
    ulong t = y;
    for (int i = 0; i < e - m - 1; i++) t = W_sqrmod(t, p);
    y = W_sqrmod(t, p);
    e = m;
    x = W_mulmod(x, t, p);
    b = W_mulmod(b, y, p);
  }
  return std::min(x, p - x);
}

// ---------------------------------------------------------------------------
// Square roots modulo a multi-word prime.

static inline ulong low_limb(GEN x) { return lgefint(x) > 2 ? (ulong)x[lgefint(x) - 1] : 0; }

static inline GEN Fp_sqr(GEN x, GEN p) { return Z_mod(Z_sqr(x), p); }

static long Z_lowbits_val(GEN x) {
  long l = lgefint(x), v = 0, i = l - 1;
  for (; !x[i]; i--) v += 32;
  return v + W_ctz((ulong)x[i]);
}

// a is reduced, nonzero; p - 1 = 2^e q.
static GEN Fp_sqrt_tonelli(GEN a, GEN p, long e) {
  ulong av = avma, lim = gc_limit(av);
  GEN p1 = Z_sub_sword(p, 1);
  GEN q = Z_shift(p1, -e);
  GEN y = p1;  // of order 2 when e = 1
  if (e >= 2) {
    for (long n = 2;; n++) {
      long k = kronecker_ui(n, p);
      if (!k) vesk_error(e_MISC, "composite modulus in Fp_sqrt: %Z", p);
      if (k > 0) continue;
      y = Fp_power(int_from_word(n), q, p);
      GEN z = y;
      long i = 0;
      for (; i < e && !Z_equal_sword(1, z); i++) z = Fp_sqr(z, p);
      if (i == e) break;
    }
  }
  GEN w = Fp_power(a, Z_shift(q, -1), p);
  GEN x = Fp_mul(a, w, p), b = Fp_mul(x, w, p);
  while (!Z_equal_sword(1, b)) {
    GEN z = b;
    long m = 0;
    do {
      z = Fp_sqr(z, p);
      m++;
    } while (!Z_equal_sword(1, z) && m < e);
    if (!Z_equal_sword(1, z) || m >= e) {
      avma = av;
      return nullptr;
    }
    GEN t = y;
    for (long i = 0; i < e - m - 1; i++) t = Fp_sqr(t, p);
    y = Fp_sqr(t, p);
    e = m;
    x = Fp_mul(x, t, p);
    b = Fp_mul(b, y, p);
    if (avma < lim) {
      if (debugmem_level > 1) vesk_warn(e_WARNMEM, "Fp_sqrt");
      GEN* live[3] = {&x, &b, &y};
      gerepile_many(av, live, 3);
    }
  }
  return x;
}

// Cipolla's method in F_p[sqrt d]: elements are [u, v] for u + v sqrt(d).
struct cipolla_data {
  GEN p, d;
  long t;
};

static GEN cipolla_sqr(void* data, GEN x) {
  cipolla_data* c = (cipolla_data*)data;
  GEN u = comp(x, 1), v = comp(x, 2), p = c->p;
  GEN u2 = Z_sqr(u), v2 = Z_sqr(v);
  GEN re = Z_mod(Z_add(u2, Z_mul(c->d, v2)), p);
  GEN im = Z_mod(Z_sub(Z_sub(Z_sqr(Z_add(u, v)), u2), v2), p);
  return make_vec2(re, im);
}

// The square times t + sqrt(d).
static GEN cipolla_msqr(void* data, GEN x) {
  cipolla_data* c = (cipolla_data*)data;
  GEN s = cipolla_sqr(data, x);
  GEN U = comp(s, 1), V = comp(s, 2), p = c->p;
  GEN re = Z_mod(Z_add(Z_mul_sword(c->t, U), Z_mul(V, c->d)), p);
  GEN im = Z_mod(Z_add(U, Z_mul_sword(c->t, V)), p);
  return make_vec2(re, im);
}

// a is reduced, nonzero.
static GEN Fp_sqrt_cipolla(GEN a, GEN p) {
  if (kronecker_int(a, p) < 0) return nullptr;
  GEN half = Z_shift(p, -1);
  GEN as = Z_cmp(a, half) > 0 ? Z_sub(a, p) : a;
  long t = 1;
  GEN d;
  for (;; t++) {
    d = Z_sub(Z_mul_swords(t, t), as);
    if (kronecker_int(d, p) < 0) break;
  }
  cipolla_data c{p, Z_mod(d, p), t};
  GEN z = leftright_pow(make_vec2(int_from_word(t), gen_1), half, &c, cipolla_sqr, cipolla_msqr);
  return Z_mod(Z_mul(comp(z, 2), as), p);
}

GEN Fp_sqrt(GEN a, GEN p) {
  if (typ(a) != t_INT || typ(p) != t_INT) vesk_error(33);
  if (sgn(p) <= 0 || Z_equal_sword(1, p)) vesk_error(e_MISC, "not a prime in Fp_sqrt");
  if (lgefint(p) == 3) {
    ulong r = Fl_sqrt(Z_mod_word(a, (ulong)p[2]), (ulong)p[2]);
    if (r == ~0UL) return nullptr;
    return int_from_uword(r);
  }
  ulong av = avma;
  a = Z_mod(a, p);
  if (!sgn(a)) {
    avma = av;
    return gen_0;
  }
  long e = Z_lowbits_val(Z_sub_sword(p, 1));
  GEN r = e * (e - 1) <= 256 * lgefint(p) - 492 ? Fp_sqrt_tonelli(a, p, e)
                                                 : Fp_sqrt_cipolla(a, p);
  if (!r) {
    avma = av;
    return nullptr;
  }
  GEN s = Z_sub(p, r);
  if (Z_cmp(s, r) < 0) r = s;
  return gerepile_int(av, r);
}

// ---------------------------------------------------------------------------
// n-th roots modulo a prime.

// The discrete logarithm of x in base g, g of order q in (Z/pZ)^*, by baby
// steps and giant steps; null when x is not a power of g.
static GEN Fp_shanks(GEN x, GEN g, GEN p, GEN q) {
  ulong av = avma;
  GEN s = Z_sqrtint(q, nullptr);
  if (Z_cmp(Z_sqr(s), q) < 0) s = Z_add_sword(s, 1);
  if (Z_cmp_sword(0xFFFFFF, s) < 0) vesk_error(e_MISC, "module too large in Fp_shanks");
  long m = int_to_word(s);
  // baby steps g^i, i < m, sorted by their low word
  std::vector<std::pair<ulong, long>> baby;
  baby.reserve((size_t)m);
  GEN steps = alloc_typed((ulong)m + 1, t_VEC);
  GEN y = gen_1;
  for (long i = 0; i < m; i++) {
    steps[i + 1] = (long)y;
    baby.emplace_back(low_limb(y), i);
    y = Fp_mul(y, g, p);
  }
  std::sort(baby.begin(), baby.end());
  // giant steps x g^(-m j)
  GEN G = Fp_invert(y, p);
  GEN z = x;
  for (long j = 0; j <= m; j++) {
    ulong key = low_limb(z);
    auto it = std::lower_bound(baby.begin(), baby.end(), std::make_pair(key, 0L));
    for (; it != baby.end() && it->first == key; ++it)
      if (Z_equal(comp(steps, it->second + 1), z)) {
        GEN k = Z_add_sword(Z_mul_sword(j, s), it->second);
        return gerepile_int(av, k);
      }
    z = Fp_mul(z, G, p);
  }
  avma = av;
  return nullptr;
}

// An l-th root of a modulo p, l prime, p - 1 = l^r q with q prime to l, z
// of order l^r; null when a is not an l-th power.  The root y and the error
// err keep y^l = a err, err of order l^j; each step lowers j.
static GEN Fp_sqrtl(GEN a, GEN l, GEN p, GEN q, long r, GEN z) {
  if (Z_equal_sword(1, a)) return gen_1;
  ulong av = avma, lim = gc_limit(av);
  GEN u = Z_equal_sword(1, q) ? gen_1 : Fp_invert(l, q);  // u l = 1 mod q
  GEN y = Fp_power(a, u, p);
  GEN err = Fp_power(a, Z_sub_sword(Z_mul(u, l), 1), p);
  GEN zl = z;  // z^(l^(r-1)), of order l
  for (long i = 1; i < r; i++) zl = Fp_power(zl, l, p);
  while (!Z_equal_sword(1, err)) {
    GEN e = err, h;
    long j = 0;
    do {
      h = e;
      e = Fp_power(e, l, p);
      j++;
    } while (!Z_equal_sword(1, e) && j < r);
    if (!Z_equal_sword(1, e) || j >= r) {
      avma = av;
      return nullptr;
    }
    GEN c = Fp_shanks(h, zl, p, l);
    if (!c) {
      avma = av;
      return nullptr;
    }
    GEN s = z;
    for (long i = 0; i < r - j - 1; i++) s = Fp_power(s, l, p);
    GEN w = Fp_invert(Fp_power(s, c, p), p);
    y = Fp_mul(y, w, p);
    err = Fp_mul(err, Fp_power(w, l, p), p);
    if (avma < lim) {
      if (debugmem_level > 1) vesk_warn(e_WARNMEM, "Fp_sqrtl");
      GEN* live[4] = {&y, &err, &zl, &u};
      gerepile_many(av, live, 4);
    }
  }
  return y;
}

GEN Fp_sqrtn(GEN a, GEN n, GEN p, GEN* zeta) {
  if (typ(a) != t_INT || typ(n) != t_INT || typ(p) != t_INT) vesk_error(e_TYPE, "Fp_sqrtn");
  if (!sgn(n)) vesk_error(e_MISC, "1/0 exponent in Fp_sqrtn");
  if (Z_equal_sword(1, n)) {
    if (zeta) *zeta = gen_1;
    return Z_copy(a);
  }
  ulong av = avma;
  if (!sgn(Z_mod(a, p))) {
    avma = av;
    if (zeta) *zeta = gen_1;
    return gen_0;
  }
  a = Z_mod(a, p);
  GEN p1 = Z_sub_sword(p, 1);
  GEN u, v;
  GEN m = bezout(n, p1, &u, &v);  // u n + v (p - 1) = m
  GEN Z = gen_1;
  if (!Z_equal_sword(1, m)) {
    GEN F = Z_factor_full(m), P = comp(F, 1), E = comp(F, 2);
    ulong lim = gc_limit(avma), av1 = avma;
    for (long i = lg(P) - 1; i >= 1; i--) {
      GEN l = comp(P, i);
      long f = int_to_word(comp(E, i));
      GEN q;
      long r = Z_pvalrem(p1, l, &q);
      GEN z;
      for (long g = 2;; g++) {
        z = Fp_power(int_from_word(g), q, p);
        if (Z_equal_sword(1, z)) continue;
        GEN y = z;
        long k = 1;
        for (; k < r; k++) {
          y = Fp_power(y, l, p);
          if (Z_equal_sword(1, y)) break;
        }
        if (k == r) break;
      }
      if (zeta) {
        GEN t = z;
        for (long k = 0; k < r - f; k++) t = Fp_power(t, l, p);
        Z = Fp_mul(Z, t, p);
      }
      for (long k = 0; k < f; k++) {
        a = Fp_sqrtl(a, l, p, q, r, z);
        if (!a) {
          avma = av;
          if (zeta) *zeta = gen_0;
          return nullptr;
        }
      }
      if (avma < lim) {
        if (debugmem_level > 1) vesk_warn(e_WARNMEM, "Fp_sqrtn");
        GEN* live[2] = {&a, &Z};
        gerepile_many(av1, live, 2);
      }
    }
  }
  if (!Z_equal(m, n)) a = Fp_power(a, Z_mod(u, p1), p);
  if (zeta) {
    GEN* live[2] = {&a, &Z};
    gerepile_many(av, live, 2);
    *zeta = Z;
    return a;
  }
  return gerepile_int(av, a);
}

// ---------------------------------------------------------------------------
// Primitive roots modulo a word prime.

// The distinct primes of the word n > 1, increasing; returns their number.
static long word_prime_divisors(ulong n, ulong* out) {
  long k = 0;
  prime_walk w = prime_walk_start();
  while (n > 1) {
    ulong q = prime_walk_next(w);
    if ((uint64_t)q * q > n) {
      out[k++] = n;
      break;
    }
    if (n % q) continue;
    out[k++] = q;
    do n /= q;
    while (n % q == 0);
  }
  return k;
}

ulong Fl_primroot_fact(ulong p, GEN L) {
  if (p == 2) return 1;
  ulong primes[32], ex[32];
  long k;
  if (L) {
    k = lg(L) - 1;
    if (k > 32) vesk_error(e_BUG, "Fl_primroot_fact");
    for (long i = 0; i < k; i++) primes[i] = (ulong)L[i + 1];
  } else
    k = word_prime_divisors(p - 1, primes);
  for (long i = 0; i < k; i++) ex[i] = (p - 1) / primes[i];
  for (ulong g = 2;; g++) {
    if (g % p == 0) continue;
    long i = k - 1;
    for (; i >= 0; i--)
      if (W_powmod(g % p, ex[i], p) == 1) break;
    if (i < 0) return g;
  }
}

}  // namespace vesk
