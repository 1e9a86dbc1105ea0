// Odd perfect powers of integers: a residue sieve for the exponents 3, 5
// and 7, modular checks for prime exponents from 11, and the floating root
// that confirms a candidate.
#include <array>

#include "arith/arith.h"
#include "arith/factoring.h"
#include "arith/modular.h"
#include "arith/primality.h"
#include "generic/generic.h"
#include "kernel/kernel.h"
#include "runtime/runtime.h"
#include "transcendental/transcendental.h"

namespace vesk {

namespace {

// The moduli of the sieve, in the order of their groups of three bits.
constexpr ulong odd_moduli[8] = {211, 209, 61, 203, 117, 31, 43, 71};

constexpr ulong euler_phi_small(ulong m) {
  ulong r = m;
  for (ulong p = 2; p * p <= m; p++) {
    if (m % p) continue;
    while (m % p == 0) m /= p;
    r -= r / p;
  }
  if (m > 1) r -= r / m;
  return r;
}

constexpr ulong powmod_small(ulong y, ulong k, ulong m) {
  ulong r = 1 % m;
  for (ulong i = 0; i < k; i++) r = r * y % m;
  return r;
}

// Bit j of group g: whether r (mod m) is a (2j + 3)-th power modulo m; an
// exponent that never divides phi(m) is never examined, so its bit is set.
constexpr std::array<ulong, 106> make_odd_table() {
  std::array<ulong, 106> t{};
  for (ulong r = 0; r < 106; r++) {
    ulong w = 0;
    for (ulong g = 0; g < 8; g++) {
      ulong m = odd_moduli[g], phi = euler_phi_small(m);
      for (ulong j = 0; j < 3; j++) {
        ulong k = 2 * j + 3;
        bool bit = phi % k != 0;
        for (ulong y = 0; !bit && y < m; y++) bit = powmod_small(y, k, m) == r % m;
        if (bit) w |= 1UL << (3 * g + j);
      }
    }
    t[r] = w;
  }
  return t;
}

}  // namespace

const std::array<ulong, 106> oddpower_table = make_odd_table();

namespace {

// The bits of r modulo the g-th modulus, r folded by symmetry.
ulong odd_bits(ulong r, long g) {
  ulong m = odd_moduli[g];
  r %= m;
  if (r > m / 2) r = m - r;
  return (oddpower_table[r] >> (3 * g)) & 7;
}

// The nearest integer to n^(1/k) when its k-th power is n, else null.
GEN float_root(GEN n, long k, long words) {
  ulong av = avma;
  GEN x = real_from_int(n, words);
  GEN y = ground(sqrtnr(x, k));
  if (!Z_equal(Z_pow_word(y, (ulong)k), n)) {
    avma = av;
    return nullptr;
  }
  return gc_result(av, y);
}

}  // namespace

long oddpower_sieve(GEN n, GEN* root, long* mask) {
  long m = *mask & 7;
  if (!m) return 0;
  if (debug_level >= 5) {
    err_printf("OddPwrs: is %Z\n\t...a", n);
    if (m & 1) err_printf(" 3rd%s", m == 7 ? "," : m == 3 || m == 5 ? " or" : "");
    if (m & 2) err_printf(" 5th%s", m & 4 ? " or" : "");
    if (m & 4) err_printf(" 7th");
    err_printf(" power?\n\tmodulo: resid. (remaining possibilities)\n");
  }
  auto sieve = [&](ulong r, long g) {
    m &= (long)odd_bits(r, g);
    if (debug_level >= 5) {
      ulong md = odd_moduli[g], f = r % md;
      if (f > md / 2) f = md - f;
      err_printf("\t   %3ld:  %3ld   (3rd %ld, 5th %ld, 7th %ld)\n", (long)md, (long)f, m & 1, (m >> 1) & 1,
                 (m >> 2) & 1);
    }
    return m != 0;
  };
  ulong r1 = Z_mod_word(n, 546077917UL);
  bool ok = sieve(r1, 0);
  if (ok && (m & 3)) ok = sieve(r1, 1);
  if (ok && (m & 3)) ok = sieve(r1, 2);
  if (ok && (m & 5)) ok = sieve(r1, 3);
  ulong r2 = ok ? Z_mod_word(n, 11073231UL) : 0;
  if (ok && (m & 1)) ok = sieve(r2, 4);
  if (ok && (m & 3)) ok = sieve(r2, 5);
  if (ok && (m & 5)) ok = sieve(r2, 6);
  if (ok && (m & 6)) ok = sieve(r2, 7);
  if (!ok) {
    *mask = 0;
    return 0;
  }
  long k = m & 4 ? 7 : m & 2 ? 5 : 3;
  GEN y = float_root(n, k, (lgefint(n) - 2) / k + 3);
  if (!y) {
    if (debug_level >= 5) {
      if (k == 3) err_printf("\tBut it nevertheless wasn't a cube.\n");
      else err_printf("\tBut it nevertheless wasn't a %ldth power.\n", k);
    }
    *mask = m & ~(k == 7 ? 4 : k == 5 ? 2 : 1);
    return 0;
  }
  *mask = m;
  if (root) *root = y;
  return k;
}

long oddpower_helper(GEN n, ulong p, GEN* root) {
  primelimit_check(p);
  long checks = p <= 39 ? 7 : p <= 79 ? 5 : p <= 249 ? 4 : 3;
  ulong q = 1;
  for (long c = 0; c < checks; c++) {
    // The next prime q = 1 (mod p).
    do q += p;
    while (!word_isprime(q));
    if (debug_level >= 5) err_printf("\tchecking modulo %ld\n", (long)q);
    ulong r = Z_mod_word(n, q);
    // r is a p-th power modulo q exactly when r^((q-1)/p) = 1.
    if (r && W_powmod(r, (q - 1) / p, q) != 1) {
      if (debug_level >= 6) err_printf("\t- ruled out\n");
      return 0;
    }
  }
  if (debug_level >= 5) err_printf("OddPwrs: passed modular checks\n");
  long words = ((Z_expo(n) + 16 * (long)p) / (long)p + 95) / 32 + 2;
  GEN y = float_root(n, (long)p, words);
  if (!y) {
    if (debug_level >= 5) err_printf("\tBut it wasn't a pure power.\n");
    return 0;
  }
  if (root) *root = y;
  return 1;
}

long is_kth_power_check(GEN n, GEN* root, long* cur, long cutoff) {
  if (cutoff <= 0) cutoff = 1;
  ulong p = *cur < 11 ? 11 : (ulong)*cur;
  while (!word_isprime(p)) p++;
  if (debug_level >= 5) err_printf("OddPwrs: examining %Z\n", n);
  for (;;) {
    *cur = (long)p;
    if (Z_expo(n) / (long)p < cutoff) return 0;
    if (debug_level >= 5) err_printf("OddPwrs: testing for exponent %ld\n", (long)p);
    if (oddpower_helper(n, p, root)) return (long)p;
    do p++;
    while (!word_isprime(p));
  }
}

}  // namespace vesk

namespace vesk {

namespace {

// The primes p from *q on, below the bit length of *y, by floating roots:
// each success multiplies *k by p and replaces *y by its root.
void float_power_walk(GEN* y, long* k, ulong q) {
  long B = Z_expo(*y) + 1;
  GEN L = mplog(real_from_int(*y, lgefint(*y)));
  for (ulong p = q; (long)p < B;) {
    interrupt_point();
    long words = (lgefint(*y) - 2) / (long)p + 4, e;
    GEN t = real_from_real(R_div_sword(L, (long)p), words);
    GEN z = grndtoi(R_exp(t), &e);
    if (e < -10 && Z_equal(Z_pow_word(z, p), *y)) {
      *k *= (long)p;
      *y = z;
      B = Z_expo(z) + 1;
      L = R_div_sword(L, (long)p);
      continue;
    }
    GEN P = nextprime(int_from_uword_pos(p + 1));
    if (lgefint(P) > 3) break;
    p = (ulong)P[2];
  }
}

}  // namespace

long isanypower(GEN x, GEN* pr) {
  if (typ(x) != t_INT) vesk_error(20, "isanypower");
  if (Z_abs_cmp_word(2, x) > 0) return 0;
  ulong av = avma;
  long k = 1;
  GEN y = Z_abs_copy(x), r;
  if (sgn(x) > 0)
    while (Z_sqrtcheck(y, &r)) k <<= 1, y = r;
  long mask = 7, e;
  while ((e = oddpower_sieve(y, &r, &mask))) k *= e, y = r;
  long q = 11;
  while ((e = is_kth_power_check(y, &r, &q, 4))) k *= e, y = r;
  if (debug_level >= 5) err_printf("isanypower: now k=%ld, x=%Z\n", k, y);
  float_power_walk(&y, &k, (ulong)q);
  if (k == 1) return avma = av, 0;
  if (pr) *pr = gc_result(av, sgn(x) < 0 ? Z_neg_copy(y) : y);
  else avma = av;
  return k;
}

long gisanypower(GEN x, GEN* pr) {
  if (typ(x) == t_INT) return isanypower(x, pr);
  if (typ(x) != t_FRAC) vesk_error(e_MISC, "missing exponent");
  ulong av = avma;
  GEN a = comp(x, 1), b = comp(x, 2);
  // The smaller part is the cheaper one to examine first.
  bool num_first = Z_cmp(a, b) < 0;
  GEN first = num_first ? a : b, other = num_first ? b : a, r1, r2 = other;
  long k0 = isanypower(first, &r1);
  if (!k0) return avma = av, 0;
  long k = k0;
  GEN fa = factor_small((ulong)k0), P = comp(fa, 1), E = comp(fa, 2);
  for (long i = lg(P) - 1; i >= 1; i--) {
    ulong q = (ulong)P[i];
    long m = E[i], j = 0;
    GEN t;
    while (j < m && oddpower_helper(r2, q, &t)) r2 = t, j++;
    if (j < m) k /= (long)W_pow(q, (ulong)(m - j));
  }
  if (k == 1) return avma = av, 0;
  if (!pr) return avma = av, k;
  // r2 is now the k-th root of the other part; the first part's root is
  // of exponent k0.
  if (k != k0) r1 = Z_pow_word(r1, (ulong)(k0 / k));
  GEN num = num_first ? r1 : r2, den = num_first ? r2 : r1;
  *pr = gc_result(av, gred(num, den));
  return k;
}

}  // namespace vesk
