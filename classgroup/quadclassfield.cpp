// Class fields of imaginary quadratic fields, built analytically.  The
// Hilbert class field comes from a double quotient of Dedekind eta values
// at the reduced forms: its values at the h classes are conjugate algebraic
// integers, so the product of (X - value) rounds to an integer polynomial
// once the precision covers its coefficients.  The ray class fields
// (quadray_sigma.cpp) come from a normalised sigma function, or in a few
// cases from the Hilbert class field and a cyclotomic field.  Real
// quadratic fields go to the Stark units.
#include <algorithm>
#include <cstdint>
#include <vector>

#include "arith/arith.h"
#include "arith/modular.h"
#include "arith/primality.h"
#include "classgroup/classgroup.h"
#include "generic/generic.h"
#include "kernel/int.h"
#include "kernel/real.h"
#include "numberfield/numberfield.h"
#include "polfactor/polfactor.h"
#include "polynomials/modp.h"
#include "polynomials/polynomials.h"
#include "runtime/runtime.h"
#include "transcendental/transcendental.h"

namespace vesk {

namespace {

// Precision raises of one rounding loop before it gives up with error 18.
const long PREC_RAISES_MAX = 16;
// Primes kept as candidates for p and q.
const long PQ_CANDIDATES = 49;

struct reduced_forms {
  std::vector<long> a, b, c;
  std::vector<char> first;  // first[n]: n is the first coefficient of a form
  long h() const { return (long)a.size(); }
};

void add_form(reduced_forms& F, long a, long b, long c) {
  F.a.push_back(a);
  F.b.push_back(b);
  F.c.push_back(c);
  if ((size_t)a >= F.first.size()) F.first.resize((size_t)a + 1, 0);
  F.first[(size_t)a] = 1;
}

// The reduced forms [a, b, c] of discriminant -d (|b| <= a <= c, b >= 0
// when |b| = a or a = c), all primitive since -d is fundamental.
void all_forms(uint64_t d, reduced_forms& F) {
  uint64_t b = 1;
  if (!(d & 1)) {
    uint64_t m = d / 4;
    for (uint64_t a = 1; a * a <= m; a++)
      if (m % a == 0) add_form(F, (long)a, 0, (long)(m / a));
    b = 2;
  }
  for (; 3 * b * b <= d; b += 2) {
    uint64_t t = (b * b + d) / 4;
    if (t % b == 0) add_form(F, (long)b, (long)b, (long)(t / b));
    uint64_t a = b + 1;
    for (; a * a < t; a++)
      if (t % a == 0) {
        add_form(F, (long)a, (long)b, (long)(t / a));
        add_form(F, (long)a, -(long)b, (long)(t / a));
      }
    if (a * a == t) add_form(F, (long)a, (long)b, (long)a);
  }
}

// True when p divides the first coefficient of some reduced form.
bool divides_a_first(const reduced_forms& F, ulong p) {
  for (size_t n = p; n < F.first.size(); n += p)
    if (F.first[n]) return true;
  return false;
}

// The three conditions on p: p prime to the first coefficients, (D/p) = 1,
// and the prime form of p not principal.  Its reduced form through *pf.
bool admissible_prime(GEN D, const reduced_forms& F, ulong p, GEN* pf) {
  if (divides_a_first(F, p)) return false;
  if (kronecker_int(D, int_from_uword(p)) != 1) return false;
  GEN f = redimag(primeform(D, p));
  if (Z_abs_equal_word(1, comp(f, 1))) return false;
  *pf = f;
  return true;
}

bool form_is_ambiguous(GEN f) {
  GEN a = comp(f, 1), b = comp(f, 2), c = comp(f, 3);
  return !sgn(b) || Z_abs_equal(a, b) || Z_equal(a, c);
}

// p and q chosen among the first admissible primes from 5 on.
void choose_pq(GEN D, const reduced_forms& F, ulong* pp, ulong* pq) {
  ulong ps[PQ_CANDIDATES];
  GEN fs[PQ_CANDIDATES];
  long n = 0;
  prime_walk w = prime_walk_start();
  while (n < PQ_CANDIDATES) {
    ulong p = prime_walk_next(w);
    if (p < 5) continue;
    GEN f;
    if (admissible_prime(D, F, p, &f)) {
      ps[n] = p;
      fs[n++] = f;
    }
  }
  long i = 0;
  while (i < n && ps[i] % 3 != 1) i++;
  if (i == n) i = 0;
  ulong p = ps[i];
  GEN fp = fs[i];
  long j = -1;
  if (form_is_ambiguous(fp)) {
    for (long k = 0; k < n && j < 0; k++)
      if (gtestequal(fs[k], fp) && (p % 4 == 1 || ps[k] % 4 == 1)) j = k;
    for (long k = 0; k < n && j < 0; k++)
      if (gtestequal(fs[k], fp)) j = k;
    if (j < 0) vesk_error(e_BUG, "quadhilbertimag (can't find p,q)");
  } else {
    if (p % 4 == 3)
      for (long k = 0; k < n && j < 0; k++)
        if (ps[k] % 4 == 1) j = k;
    if (j < 0) j = 0;
  }
  *pp = p;
  *pq = ps[j];
}

ulong pq_value(GEN D, const reduced_forms& F, GEN x) {
  if (typ(x) != t_INT) vesk_error(e_TYPE, "quadhilbert (pq)");
  ulong p = int_to_uword(x);
  GEN f;
  // A composite p would send the square root modulo p of the prime form
  // astray, so primality is required with the three conditions.
  if (sgn(x) <= 0 || !word_isprime(p) || !admissible_prime(D, F, p, &f))
    vesk_error(e_MISC, "[quadhilbert] incorrect values in pq: %lu", p);
  return p;
}

// The b of a form, as an integer.
GEN form_b(GEN f) { return comp(f, 2); }

// The Chinese remainder of x mod m and y mod n (compatible residues).
GEN crt_pair(GEN x, GEN m, GEN y, GEN n) {
  GEN z = chinese(make_pair_typed(t_INTMOD, m, Z_mod(x, m)), make_pair_typed(t_INTMOD, n, Z_mod(y, n)));
  return comp(z, 2);
}

// eta(t/p) eta(t/q) / (eta(t/pq) eta(t)), raised to e.
GEN eta_quotient(GEN t, ulong p, ulong q, long e, long prec) {
  GEN ep = trueeta(gquotient(t, int_from_uword(p)), prec);
  GEN eq = p == q ? ep : trueeta(gquotient(t, int_from_uword(q)), prec);
  GEN epq = trueeta(gquotient(t, gtimes(int_from_uword(p), int_from_uword(q))), prec);
  GEN v = gquotient(gtimes(ep, eq), gtimes(epq, trueeta(t, prec)));
  return gpow_word(v, e);
}

GEN linear_factor_product(GEN values, GEN lead) {
  long h = lg(values) - 1;
  GEN L = alloc_typed((ulong)h + 1, t_VEC);
  for (long i = 1; i <= h; i++) {
    L[i] = (long)linear_pol(lead, negation(comp(values, i)), 0);
  }
  return vec_prod_tree(L, gtimes);
}

// A rational c modulo p (false when p divides its denominator).
bool rational_mod(GEN c, ulong p, ulong* r) {
  if (typ(c) == t_INT) {
    *r = Z_mod_word(Z_mod(c, int_from_uword(p)), p);
    return true;
  }
  if (typ(c) != t_FRAC) return false;
  ulong n = Z_mod_word(Z_mod(comp(c, 1), int_from_uword(p)), p);
  ulong d = Z_mod_word(Z_mod(comp(c, 2), int_from_uword(p)), p);
  if (!d) return false;
  *r = W_divmod(n, d, p);
  return true;
}

// P with each coefficient mapped to F_p (polmods through their value at
// the root r of their modulus), as an Flx; null when a coefficient does
// not map or the degree drops.
GEN pol_mod_prime(GEN P, ulong p, ulong r) {
  long n = lg(P);
  GEN z = alloc_typed((ulong)n, t_VECSMALL);
  z[1] = (long)varn_field(0);
  for (long i = 2; i < n; i++) {
    GEN c = comp(P, i);
    ulong v = 0;
    if (typ(c) == t_POLMOD) {
      GEN l = comp(c, 2);
      if (typ(l) == t_POL) {
        for (long k = lg(l) - 1; k >= 2; k--) {
          ulong a;
          if (!rational_mod(comp(l, k), p, &a)) return nullptr;
          v = W_addmod(W_mulmod(v, r, p), a, p);
        }
      } else if (!rational_mod(l, p, &v)) return nullptr;
    } else if (!rational_mod(c, p, &v)) return nullptr;
    z[i] = (long)v;
  }
  if (!z[n - 1]) return nullptr;
  return z;
}

}  // namespace

bool quad_pol_squarefree(GEN P) {
  if (degpol(P) <= 1) return true;
  ulong av = avma;
  GEN T = nullptr;
  for (long i = 2; i < lg(P) && !T; i++)
    if (typ(comp(P, i)) == t_POLMOD) T = comp(comp(P, i), 1);
  // Squarefree modulo p at a root of T (a prime of degree one of the
  // field) means squarefree over the field; a few primes settle nearly
  // every case, the exact gcd the others.
  long tried = 0;
  for (ulong p = 1000003; tried < 5 && p < 1100000; p += 2) {
    if (!word_isprime(p)) continue;
    ulong r = 0;
    if (T) {
      GEN R = polrootsmod(T, int_from_uword(p), 0);
      if (lg(R) == 1) continue;
      r = Z_mod_word(comp(comp(R, 1), 2), p);
      // a simple root, so that the map extends to the ring of integers
      GEN dT = pol_mod_prime(derivpoly(T), p, 0);
      if (!dT) continue;
      ulong t = 0;
      for (long k = lg(dT) - 1; k >= 2; k--) t = W_addmod(W_mulmod(t, r, p), (ulong)dT[k], p);
      if (!t) continue;
    }
    GEN f = pol_mod_prime(P, p, r);
    if (!f) continue;
    tried++;
    bool sf = Flx_degree(Flx_gcd_euclid(f, Flx_deriv(f, p), p)) == 0;
    avma = av;
    if (sf) return true;
  }
  bool sf = degpol(gcd(P, derivpoly(P))) == 0;
  avma = av;
  return sf;
}

GEN quadhilbertimag(GEN D, GEN pq, long prec0) {
  (void)prec0;  // the loop chooses its own precision
  ulong av = avma;
  if (lgefint(D) > 3) vesk_error(e_ITOS);
  uint64_t d = (ulong)D[2];
  if (d <= 11) return pol_x(0);
  timer_rec T;
  if (debug_level > 1) timer_start(&T);
  reduced_forms F;
  all_forms(d, F);
  long h = F.h();
  if (debug_level > 1) timer_msg_at(&T, "class number = %ld", h);
  if (h == 1) {
    avma = av;
    return pol_x(0);
  }
  ulong p, q;
  if (!pq) choose_pq(D, F, &p, &q);
  else {
    if (typ(pq) != t_VEC || lg(pq) != 3) vesk_error(e_TYPE, "quadhilbert (pq)");
    p = pq_value(D, F, comp(pq, 1));
    q = pq_value(D, F, comp(pq, 2));
  }
  long e = 24 / (long)W_gcd(24, (long)(((p % 24) - 1) * ((q % 24) - 1)));
  if (debug_level > 1) err_printf("p = %lu, q = %lu, e = %ld\n", p, q, e);
  GEN u, m;  // b' = u mod m for every class
  if (p == q) {
    GEN P = primeform(D, p);
    m = gmul2n(sqr(int_from_uword(p)), 1);
    u = Z_mod(form_b(qfi_comp_raw(P, P)), m);
  } else {
    m = gmul2n(gtimes(int_from_uword(p), int_from_uword(q)), 1);
    u = crt_pair(form_b(primeform(D, p)), gmul2n(int_from_uword(p), 1), form_b(primeform(D, q)),
                 gmul2n(int_from_uword(q), 1));
  }
  // The first coefficients are prime to pq, so one b' per class.
  GEN bs = alloc_typed((ulong)h + 1, t_VEC);
  for (long i = 0; i < h; i++) {
    GEN a2 = int_from_word(2 * F.a[(size_t)i]);
    bs[i + 1] = (long)crt_pair(int_from_word(-F.b[(size_t)i]), a2, u, m);
  }
  ulong av2 = avma;
  // 3 words, unless the real parts of the points (up to about m) need more
  // bits than one word of mantissa: large primes given by the caller.
  long em = gexpo(m);
  long prec = em <= 23 ? 3 : 4 + (em + 8) / 32;
  for (long raises = 0;; raises++) {
    avma = av2;
    GEN S = gsqrt(gtofp(gabs(D, prec), prec), prec);
    GEN values = alloc_typed((ulong)h + 1, t_VEC);
    long ex = 0;
    for (long i = 1; i <= h; i++) {
      long a2 = 2 * F.a[(size_t)i - 1];
      ulong av3 = avma;
      GEN t = make_complex(gquotgs(gtofp(negation(comp(bs, i)), prec), a2), gquotgs(S, a2));
      GEN v = gc_result(av3, eta_quotient(t, p, q, e, prec));
      values[i] = (long)v;
      if (debug_level > 3) err_printf("%ld ", i);
      long ev = gexpo(v);
      if (ev > 0) ex += ev;
    }
    if (debug_level > 1) timer_msg_at(&T, "roots");
    GEN lead = ex >= 32 * (prec - 2) ? real_one(prec) : gen_1;
    GEN P = real(linear_factor_product(values, lead));
    long err;
    P = grndtoi(P, &err);
    if (debug_level > 1) timer_msg_at(&T, "product, error bits = %ld", err);
    if (err < -9) {
      // A rounding that lands on a polynomial with a repeated root is a
      // rounding fault for the primes chosen here; for primes given by the
      // caller it is the answer 0 (their invariant does not generate).
      if (quad_pol_squarefree(P)) return gerepile_copy(av, P);
      if (pq) {
        avma = av;
        return gen_0;
      }
    }
    if (raises >= PREC_RAISES_MAX) vesk_error(e_PREC, "quadhilbertimag");
    // Below -9 the rounding was sound but not squarefree: double instead.
    prec += err < -9 ? prec - 2 : (err >> 5) + 3;
    if (debug_level) vesk_warn(e_WARNPREC, "quadhilbertimag", prec);
  }
}

GEN quad_real_class_field(GEN D, GEN bnr, long prec) {
  if (!bnr) return quadhilbertreal(D, prec);
  return bnrstark(bnr, nullptr, prec);
}

// D as a t_INT from an integer or from the bnf of a quadratic field.
GEN quad_field_disc(GEN D, const char* name, bool* is_bnf) {
  *is_bnf = false;
  if (typ(D) == t_INT) {
    // 1 passes as fundamental but defines no quadratic field.
    if (!isfundamental_int(D) || Z_abs_equal_word(1, D))
      vesk_error(e_MISC, "%s needs a fundamental discriminant", name);
    return D;
  }
  GEN bnf = checkbnf(D);
  GEN nf = bnf_get_nf(bnf);
  if (nf_get_degree(nf) != 2) vesk_error(e_MISC, "not a polynomial of degree 2 in %s", name);
  *is_bnf = true;
  return nf_get_disc(nf);
}

GEN quadhilbert(GEN D, GEN pq, long prec) {
  ulong av = avma;
  bool is_bnf;
  GEN d = quad_field_disc(D, "quadhilbert", &is_bnf);
  if (sgn(d) > 0) return quad_real_class_field(d, nullptr, prec);
  return gerepile_copy(av, quadhilbertimag(d, pq, prec));
}

}  // namespace vesk
