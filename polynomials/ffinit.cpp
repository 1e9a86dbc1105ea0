// Irreducible polynomials of any degree over F_p, built without a random
// search: cyclotomic polynomials when p has the right order, subfields of
// prime cyclotomic fields reduced modulo p for each prime-power part of
// the degree (a tower of Artin-Schreier type for the 2-part over F_2),
// glued by composita.
#include "arith/factoring.h"
#include "arith/modular.h"
#include "arith/primality.h"
#include "classgroup/classgroup.h"
#include "generic/generic.h"
#include "generic/perm.h"
#include "polynomials/polynomials_local.h"

namespace vesk {

static constexpr long VAR_AUX = 16383;  // second variable of the composita

// ---------------------------------------------------------------------------
// Irreducible polynomials.

// The multiplicative order of a modulo the prime r.
static ulong order_mod(ulong a, ulong r) {
  const ulong av = avma;
  ulong o = r - 1;
  GEN P = comp(Z_factor_full(int_from_word((long)o)), 1);
  for (long i = 1; i < lg(P); i++) {
    ulong l = (ulong)int_to_word(comp(P, i));
    while (o % l == 0 && W_powmod(a, o / l, r) == 1) o /= l;
  }
  avma = av;
  return o;
}

// r prime, prime to p, and the index of p's subgroup in (Z/rZ)^* prime to
// l: then the subfield of degree l of the r-th cyclotomic field stays a
// field modulo p.
static bool ffinit_prime_ok(GEN p, ulong r, ulong l) {
  if (!word_isprime(r)) return false;
  ulong pr = Z_mod_word(p, r);
  if (!pr) return false;
  return W_gcd((long)((r - 1) / order_mod(pr, r)), (long)l) == 1;
}

// For a prime p some r among the first few primes = 1 mod q suits it; a
// p that is an l-th power (so not a prime) never finds one, hence the cap.
static constexpr long FFINIT_PRIME_TRIES = 1000;

static GEN subfield_mod_p(GEN p, ulong q) {
  ulong r = q + 1;
  for (long tried = 0; !ffinit_prime_ok(p, r, q); r += q) {
    interrupt_point();
    if (word_isprime(r) && ++tried > FFINIT_PRIME_TRIES) vesk_error(e_MISC, "no suitable prime in ffinit");
    if (r > 0x7fffffffUL - q) vesk_error(e_MISC, "no suitable prime in ffinit");
  }
  if (debug_level > 3) err_printf("FFInit: using subcyclo(%ld, %ld)\n", (long)r, (long)q);
  const ulong av = avma;
  return gc_result(av, FpX_modp(subcyclo((long)r, (long)q, 0), p));
}

static GEN intmod_pol(GEN A, GEN p, long v) {
  long l = lg(A);
  GEN z = pol_alloc(l, v);
  for (long i = 2; i < l; i++) z[i] = (long)make_intmod(comp(A, i), p);
  return ZX_renorm(z);
}

// Res_Y(b(Y), a(X, Y)) modulo p for integer polynomials; a is a polynomial
// in variable 0 (Y) whose coefficients are polynomials in the auxiliary
// variable (X), b in variable 0.  The result is monic in variable 0.
static GEN resultant_in_Y(GEN a, GEN b, GEN p) {
  GEN R = subresall(b, a, nullptr);
  GEN z = typ(R) == t_POL ? RgX_modp(R, p) : pol_alloc(2, VAR_AUX);
  set_varn(z, 0);
  return FpX_make_monic(z, p);
}

// The compositum of the fields of A and B (coprime degrees): the
// polynomial whose roots are the differences of their roots.
static GEN ffinit_compositum(GEN A, GEN B, GEN p) {
  const ulong av = avma;
  GEN Y = pol_x(0), X = pol_x(VAR_AUX);
  GEN XY = gplus(X, Y);
  GEN a = make_intmod(pol_coef(A, degpol(A)), p);
  for (long i = degpol(A) - 1; i >= 0; i--) a = gplus(gtimes(a, XY), make_intmod(pol_coef(A, i), p));
  return gc_result(av, resultant_in_Y(a, intmod_pol(B, p, 0), p));
}

// The irreducible polynomial of degree 2^s over F_2.
static GEN ffinit_two_tower(long s, GEN p) {
  const ulong av = avma;
  static const long deg2[] = {1, 1, 1}, deg4[] = {1, 1, 0, 0, 1};
  if (s == 1) return words_to_ZX(deg2, 3);
  GEN A = words_to_ZX(deg4, 5);
  // X^2 + X + Y^3 + Y^2 with Y the main variable.
  GEN Y = pol_x(0), X = pol_x(VAR_AUX);
  GEN Y2 = gtimes(Y, Y);
  GEN b = gplus(gplus(gtimes(X, X), X), gplus(gtimes(Y2, Y), Y2));
  b = gtimes(b, make_intmod(gen_1, p));
  for (long i = 2; i < s; i++) {
    A = resultant_in_Y(b, intmod_pol(A, p, 0), p);
    if (avma < gc_limit(av)) A = gc_result(av, A);
  }
  return gc_result(av, A);
}

static GEN combine(GEN A, GEN B, GEN p) { return A ? ffinit_compositum(A, B, p) : B; }

// The part of degree q = l^e (or any q prime to p) of the construction.
static GEN prime_power_part(GEN p, long l, long q) {
  if (l == 2 && Z_equal_sword(2, p)) {
    long s = 0;
    while ((1L << s) < q) s++;
    return ffinit_two_tower(s, p);
  }
  return subfield_mod_p(p, (ulong)q);
}

static long bit_length(long n) {
  long b = 0;
  while (n >> b) b++;
  return b;
}

GEN ffinit(GEN p, long n, long v) {
  if (n <= 0) vesk_error(e_MISC, "non positive degree in ffinit");
  if (typ(p) != t_INT) vesk_error(e_TYPE, "ffinit");
  if (v < 0) v = 0;
  if (n == 1) return pol_x(v);
  // Below 2 no field exists and the searches below would not end.
  if (Z_cmp(p, gen_2) < 0) vesk_error(e_MISC, "not a prime number in ffinit");
  const ulong av = avma;
  GEN A = nullptr;
  if ((ulong)n < 0x7fffffffUL && ffinit_prime_ok(p, (ulong)n + 1, (ulong)n)) {
    A = polcyclo(n + 1, 0);
  } else if (lgefint(p) - 2 < bit_length(n)) {
    GEN fa = Z_factor_full(int_from_word(n));
    for (long i = 1; i < lg(comp(fa, 1)); i++) {
      long l = int_to_word(comp(comp(fa, 1), i)), e = int_to_word(comp(comp(fa, 2), i)), q = l;
      for (long j = 1; j < e; j++) q *= l;
      A = combine(A, prime_power_part(p, l, q), p);
    }
  } else {
    long m = n, ps = 1;
    if (is_word_modulus(p)) {
      long pp = p[2];
      while (m % pp == 0) m /= pp, ps *= pp;
    }
    if (ps > 1) A = prime_power_part(p, p[2], ps);
    if (m > 1) A = combine(A, subfield_mod_p(p, (ulong)m), p);
  }
  A = gdup(A);
  set_varn(A, v);
  return gc_result(av, A);
}

GEN ffinit_intmod(GEN p, long n, long v) {
  const ulong av = avma;
  GEN A = ffinit(p, n, v);
  GEN q = gdup(p);  // one copy of p shared by every coefficient
  long l = lg(A);
  GEN z = pol_alloc(l, varn(A));
  for (long i = 2; i < l; i++) {
    GEN c = alloc_typed(3, t_INTMOD);
    c[1] = (long)q;
    c[2] = (long)comp(A, i);
    z[i] = (long)c;
  }
  return gc_result(av, ZX_renorm(z));
}

}  // namespace vesk
