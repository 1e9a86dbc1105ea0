// Hilbert symbols over a number field: whether a X^2 + b Y^2 = Z^2 has a
// non-trivial solution in the field (global symbol, by the real places and
// the primes of 2ab with the product formula) or in the completion at one
// prime ideal.  Above an odd prime the symbol is a quadratic residue
// symbol; above 2 it is decided by local solubility of the conic, read
// from discrete logarithms in (Z_K / P^k)^* rather than square roots.
#include "arith/modular.h"
#include "classgroup/classgroup.h"
#include "generic/generic.h"
#include "ideals/ideals.h"
#include "kernel/kernel.h"
#include "linalg/linalg.h"
#include "numberfield/numberfield.h"
#include "polynomials/modp.h"
#include "polynomials/polynomials.h"
#include "runtime/runtime.h"
#include "transcendental/transcendental.h"

namespace vesk {

namespace {

// Depth of the refinement of the local solubility test: far beyond what
// a polynomial without multiple roots needs.
constexpr long MAX_LOCAL_DEPTH = 256;
// Precision raises when the sign of an element at a real place is unclear.
constexpr long MAX_SIGN_RAISES = 6;

// x on the integral basis (a column of the right length as it stands).
GEN to_basis(GEN nf, GEN x, const char* name) {
  if (typ(x) == t_COL) {
    if (lg(x) != nf_get_degree(nf) + 1) vesk_error(e_TYPE, name);
    return x;
  }
  if (typ(x) == t_POLMOD) checknfpolmod(nf, x, name);
  return algtobasis(nf, x);
}

// x times the square of its denominator: the same square class, and
// integral, so that every prime where x has a nonzero valuation divides it.
GEN integral_square_class(GEN x) {
  GEN d = Q_denom(x);
  return gtestone(d) ? x : gtimes(Z_sqr(d), x);
}

long valuation(GEN nf, GEN x, GEN P) { return nfeltval(nf, x, P); }
bool odd(GEN n) { return Z_mod_word(n, 2) != 0; }

// The sign of x (on the basis) at the real place i, the precision raised
// until the rounding cannot change it.
long real_sign(GEN nf, GEN x, long i) {
  ulong av = avma;
  GEN pol = basis_to_pol(nf, x);
  for (long tries = 0;; tries++) {
    GEN r = comp(nf_get_roots(nf), i);
    long bits = (long)(lg(r) - 2) * 32;
    GEN v = poleval(pol, r), bound = gen_0;
    if (typ(pol) == t_POL)
      for (long k = 2; k < lg(pol); k++)
        bound = gplus(bound, gtimes(gabs(comp(pol, k), 0), gpow(gabs(r, 0), int_from_word(k - 2), 0)));
    else
      bound = gabs(pol, 0);
    if (typ(v) != t_REAL) return (avma = av, gsigne(v));
    if (gsigne(v) && gexpo(v) > gexpo(bound) - bits + 16) {
      long s = gsigne(v);
      avma = av;
      return s;
    }
    if (tries >= MAX_SIGN_RAISES) vesk_error(e_PREC, "nfhilbert");
    nf = nfnewprec_core(nf, 2 * (long)lg(r) - 4);
  }
}

// An element of valuation exactly 1 at P: the record's second element,
// or p added to it when that lies in P^2 (possible only for e = 1).
GEN uniformizer(GEN nf, GEN P) {
  GEN a = pr_get_gen(P);
  if (valuation(nf, a, P) == 1) return a;
  return gplus(a, pr_get_p(P));
}

// ---------------------------------------------------------------------------
// Above an odd prime.

long residue_symbol_odd(GEN nf, GEN x, GEN P) {
  ulong av = avma;
  GEN T, p, pr = P;
  GEN modpr = modpr_get(nf, &pr, &T, &p);
  GEN y = nf_to_ff(nf, x, modpr);
  long f = int_to_word(pr_get_f(P));
  if (f > 1) {
    GEN q = Z_pow_word(p, (ulong)f);
    y = Fq_power(y, Z_divexact(Z_sub_sword(q, 1), Z_sub_sword(p, 1)), T, p);
    if (typ(y) == t_POL) {
      if (degpol(y) > 0) vesk_error(e_BUG, "nfhilbertp");
      y = degpol(y) < 0 ? gen_0 : comp(y, 2);
    }
  }
  long s = kronecker_int(y, p);
  avma = av;
  return s;
}

// ---------------------------------------------------------------------------
// Above 2.  The local data: the prime, a uniformizer, the residue
// representatives, the groups (Z_K / P^q)^* for q <= 2e + 1 (slot q; the
// last is the one of the square test).

struct local_data {
  GEN nf, P, pi, R, Z, stars;
  long e;
};

// The p^f sums of c_i b_i, 0 <= c_i < p, b_i the basis elements where the
// Hermite form of P has the diagonal entry p; the first coefficient varies
// fastest and the first representative is 0.
GEN residue_representatives(GEN nf, GEN P) {
  GEN H = pr_to_hnf(nf, P), p = pr_get_p(P);
  long n = nf_get_degree(nf), f = int_to_word(pr_get_f(P)), pp = int_to_word(p);
  long pos[64], k = 0;
  for (long i = 1; i <= n && k < 64; i++)
    if (gtestequal(mcoef(H, i, i), p)) pos[k++] = i;
  if (k != f) vesk_error(e_BUG, "residue_representatives");
  long count = 1;
  for (long i = 0; i < f; i++) {
    if (count > (1L << 20) / pp) vesk_error(e_MISC, "residue field too large in nfhilbert");
    count *= pp;
  }
  GEN R = alloc_typed((ulong)count + 1, t_VEC);
  long digit[64] = {0};
  for (long j = 1; j <= count; j++) {
    GEN c = alloc_typed((ulong)n + 1, t_COL);
    for (long i = 1; i <= n; i++) c[i] = (long)gen_0;
    for (long i = 0; i < f; i++) c[pos[i]] = (long)int_from_word(digit[i]);
    R[j] = (long)c;
    for (long i = 0; i < f; i++) {
      if (++digit[i] < pp) break;
      digit[i] = 0;
    }
  }
  return R;
}

GEN star_of(local_data& D, long q) { return comp(D.stars, q); }

// Whether the unit u at P is a square modulo the group Z: no component of
// even order with an odd logarithm before the first of odd order.
bool square_mod(GEN nf, GEN u, GEN Z) {
  GEN L = ideallog(nf, u, Z), cyc = bid_get_cyc(Z);
  for (long i = 1; i < lg(cyc); i++) {
    if (odd(comp(cyc, i))) return true;
    if (odd(comp(L, i))) return false;
  }
  return true;
}

GEN div_pi_pow(local_data& D, GEN x, long v) {
  if (!v) return x;
  return element_div(D.nf, x, element_pow(D.nf, D.pi, int_from_word(v)));
}

// Whether x is a square in the completion at P.
bool square_test_even(local_data& D, GEN x) {
  if (col_is_zero(x)) return true;
  long v = valuation(D.nf, x, D.P);
  if (v & 1) return false;
  return square_mod(D.nf, div_pi_pow(D, x, v), D.Z);
}

// The polynomial of the coefficient columns c (c[1] the constant) at x.
GEN pol_eval(GEN nf, GEN c, GEN x) {
  long d = lg(c) - 1;
  GEN y = comp(c, d);
  for (long i = d - 1; i >= 1; i--) y = gplus(element_mul(nf, y, x), comp(c, i));
  return y;
}

GEN pol_deriv(GEN c) {
  long d = lg(c) - 1;
  if (d <= 1) return make_vec1(gen_0);
  GEN z = alloc_typed((ulong)d, t_VEC);
  for (long i = 2; i <= d; i++) z[i - 1] = (long)gtimes(int_from_word(i - 1), comp(c, i));
  return z;
}

// Whether y^2 = pol(x) has a solution with x = x0 mod P^nu (pnu = pi^nu).
bool local_soluble_step(local_data& D, GEN pol, GEN dpol, long nu, GEN pnu, GEN x0) {
  if (nu > MAX_LOCAL_DEPTH) vesk_error(e_MISC, "qpsolublenf: no decision after %ld steps", MAX_LOCAL_DEPTH);
  ulong av = avma;
  GEN nf = D.nf;
  GEN y = pol_eval(nf, pol, x0);
  if (square_test_even(D, y)) return (avma = av, true);
  long lambda = valuation(nf, y, D.P);
  GEN dy = pol_eval(nf, dpol, x0);
  long mu = col_is_zero(dy) ? 32767 : valuation(nf, dy, D.P);
  if (lambda > 2 * mu) return (avma = av, true);
  long q, s, res;
  if (mu < nu) {
    if (lambda & 1) return (avma = av, false);
    q = mu + nu - lambda;
    s = 1;
  } else {
    if (2 * nu <= lambda) q = 0, s = 0;
    else if (lambda & 1) return (avma = av, false);
    else q = 2 * nu - lambda, s = 0;
  }
  if (q == 0)
    res = 0;
  else if (q > 2 * D.e)
    res = -1;
  else
    res = square_mod(nf, div_pi_pow(D, y, lambda), star_of(D, q)) ? s : -1;
  if (res) return (avma = av, res > 0);
  GEN pnu1 = element_mul(nf, pnu, D.pi);
  for (long j = 1; j < lg(D.R); j++) {
    GEN x1 = gplus(x0, element_mul(nf, pnu, comp(D.R, j)));
    if (local_soluble_step(D, pol, dpol, nu + 1, pnu1, x1)) return (avma = av, true);
  }
  avma = av;
  return false;
}

// The coefficient columns of pol (constant first), scaled by the square of
// a common denominator: the test reads integral coefficients, and y^2 =
// pol(x) is soluble exactly when y^2 = d^2 pol(x) is.
bool local_soluble(GEN nf, GEN c, GEN P) {
  ulong av = avma;
  long n = nf_get_degree(nf), d = lg(c) - 1;
  GEN den = gen_1;
  for (long i = 1; i <= d; i++) {
    GEN t = Q_denom(comp(c, i));
    den = lcm(den, t);
  }
  if (!gtestone(den)) {
    GEN d2 = Z_sqr(den);
    GEN c2 = alloc_typed((ulong)d + 1, t_VEC);
    for (long i = 1; i <= d; i++) c2[i] = (long)gtimes(d2, comp(c, i));
    c = c2;
  }
  local_data D;
  D.nf = nf;
  D.P = P;
  D.e = int_to_word(pr_get_e(P)) * Z_valuation(int_from_word(2), pr_get_p(P));
  D.pi = to_basis(nf, uniformizer(nf, P), "qpsolublenf");
  D.Z = zidealstarinit(nf, idealpow(nf, P, int_from_word(2 * D.e + 1)));
  D.stars = alloc_typed((ulong)(2 * D.e + 2), t_VEC);
  // Built before the steps, which free what they allocate.
  for (long i = 1; i <= 2 * D.e; i++) D.stars[i] = (long)zidealstarinit(nf, idealpow(nf, P, int_from_word(i)));
  D.stars[2 * D.e + 1] = (long)D.Z;
  if (square_test_even(D, comp(c, 1)) || square_test_even(D, comp(c, d))) return (avma = av, true);
  D.R = residue_representatives(nf, P);
  GEN zero = alloc_typed((ulong)n + 1, t_COL), one = alloc_typed((ulong)n + 1, t_COL);
  for (long i = 1; i <= n; i++) zero[i] = one[i] = (long)gen_0;
  one[1] = (long)gen_1;
  bool r = local_soluble_step(D, c, pol_deriv(c), 0, one, zero);
  if (!r) {
    GEN rev = alloc_typed((ulong)d + 1, t_VEC);
    for (long i = 1; i <= d; i++) rev[i] = c[d + 1 - i];
    r = local_soluble_step(D, rev, pol_deriv(rev), 1, D.pi, zero);
  }
  avma = av;
  return r;
}

}  // namespace

long qpsolublenf(GEN nf, GEN pol, GEN P) {
  ulong av = avma;
  nf = checknf(nf);
  if (gtestzero(pol)) return 1;
  if (typ(pol) != t_POL) vesk_error(e_NOTPOL, "qpsolublenf");
  check_prime_of(nf, P);
  long d = degpol(pol);
  GEN c = alloc_typed((ulong)d + 2, t_VEC);
  for (long i = 0; i <= d; i++) c[i + 1] = (long)to_basis(nf, comp(pol, i + 2), "qpsolublenf");
  long r = local_soluble(nf, c, P) ? 1 : 0;
  avma = av;
  return r;
}

long nfhilbertp(GEN nf, GEN a, GEN b, GEN P) {
  ulong av = avma;
  nf = checknf(nf);
  if (gtestzero(a) || gtestzero(b)) vesk_error(e_MISC, "0 argument in nfhilbertp");
  check_prime_of(nf, P);
  a = to_basis(nf, a, "nfhilbertp");
  b = to_basis(nf, b, "nfhilbertp");
  long r;
  if (!Z_equal_sword(2, pr_get_p(P))) {
    long va = valuation(nf, a, P), vb = valuation(nf, b, P);
    if (!(va & 1) && !(vb & 1)) return (avma = av, 1);
    GEN t = element_div(nf, element_pow(nf, a, int_from_word(vb)), element_pow(nf, b, int_from_word(va)));
    if ((va & 1) && (vb & 1)) t = negation(t);
    r = residue_symbol_odd(nf, t, P);
  } else {
    GEN zero = alloc_typed((ulong)nf_get_degree(nf) + 1, t_COL);
    for (long i = 1; i < lg(zero); i++) zero[i] = (long)gen_0;
    r = local_soluble(nf, make_vec3(b, zero, a), P) ? 1 : -1;
  }
  avma = av;
  return r;
}

long nfhilbert(GEN nf, GEN a, GEN b) {
  ulong av = avma;
  nf = checknf(nf);
  if (gtestzero(a) || gtestzero(b)) vesk_error(e_MISC, "0 argument in nfhilbert");
  a = integral_square_class(to_basis(nf, a, "nfhilbert"));
  b = integral_square_class(to_basis(nf, b, "nfhilbert"));
  long r1 = nf_get_r1(nf);
  for (long i = 1; i <= r1; i++)
    if (real_sign(nf, a, i) < 0 && real_sign(nf, b, i) < 0) {
      if (debug_level >= 4) err_printf("nfhilbert not soluble at real place %ld\n", i);
      return (avma = av, -1);
    }
  // By the product formula the first prime's symbol is the product of the
  // others.  With a and b integral every prime of a nonzero valuation of
  // either divides 2ab (a denominator could cancel a prime out of it).
  GEN F = idealfactor(nf, element_mul(nf, gtimes(int_from_word(2), a), b));
  GEN L = comp(F, 1);
  for (long i = lg(L) - 1; i > 1; i--)
    if (nfhilbertp(nf, a, b, comp(L, i)) < 0) {
      if (debug_level >= 4) err_printf("nfhilbert not soluble at finite place: %Z\n", comp(L, i));
      return (avma = av, -1);
    }
  avma = av;
  return 1;
}

long nfhilbert0(GEN nf, GEN a, GEN b, GEN P) {
  return P ? nfhilbertp(nf, a, b, P) : nfhilbert(nf, a, b);
}

}  // namespace vesk
