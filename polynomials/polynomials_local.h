// What the files of polynomials/ share among themselves: the nonzero flag of
// t_POL, normalisation, small generic helpers, and the few operations of
// neighbouring directories that are reached through one place here; then,
// for the polynomials mod p, word residues, the accumulators of the inner
// loops and small integer helpers.
#pragma once

#include <type_traits>

#include "arith/arith.h"
#include "arith/modular.h"
#include "arith/primality.h"
#include "generic/generic.h"
#include "kernel/kernel.h"
#include "polynomials/modp.h"
#include "polynomials/polynomials.h"
#include "transcendental/transcendental.h"

namespace vesk::polyi {

// ---------------------------------------------------------------------------
// The nonzero flag of a t_POL (the sign field of word 1).
inline bool pol_flag(const long* x) { return sgn(x) != 0; }
inline void set_pol_flag(GEN x, bool nz) { set_sgn(x, nz ? 1 : 0); }

// In place: trailing exact-zero coefficients dropped (a filler covers the
// freed words), nonzero flag from the remaining coefficients (gtestzero).
GEN normpol(GEN x);
// The same dropping every trailing coefficient that tests zero.
GEN normpol_inexact(GEN x);
// Two nonzero polynomials in one variable whose coefficients are all
// residues modulo one prime p, neither leading one zero: p, else null.
GEN intmod_pols_prime(GEN x, GEN y);
// The polynomial in v of the residues of the integers of z modulo p.
GEN FpX_to_intmod_pol(GEN z, GEN p, long v);

// ---------------------------------------------------------------------------
// Small generic helpers.
GEN gabs_simple(GEN x);             // |x| for a real-valued scalar
GEN denom_simple(GEN x);            // denominator of a rational or Gaussian rational
// Replaces the variable v by the monomial X_w throughout x (polynomials,
// rational functions, residues and vectors), re-sorted by generic arithmetic.
GEN var_replace(GEN x, long v, long w);
// Row i of M restricted to columns a..b, entries shared.
GEN mat_row_range(GEN M, long i, long a, long b);
// 1 when x is an exact zero or a real negligible against ref.
long is_negligible(GEN x, GEN ref);

// x divided coefficientwise (exactly) by a content c not in x's variable;
// x itself when c is 1.
GEN pol_div_content(GEN x, GEN c);
// The subresultant gcd proper, whatever the coefficients (srgcd sends
// rational polynomials to the multimodular gcd instead).
GEN srgcd_subresultant(GEN x, GEN y);
// The matrix of multiplication by f' on Z[X]/(f), columns X^k f' mod f.
GEN discreduced_matrix(GEN f);

}  // namespace vesk::polyi

// ---------------------------------------------------------------------------
// Private to the polynomials-mod-p files.
namespace vesk {

// For p <= MAX_SMALL_PRIME, (p - 1)^2 < 2^31: a product of two residues fits
// 31 bits and sums of them can gather in one word until its top bit is set.
constexpr ulong HIGH_BIT = 0x80000000UL;

// Sums of products of residues below any word p: a 64-bit sum with a count
// of its overflows, reduced once at the end.
struct fl_acc {
  uint64_t lo = 0;
  ulong hi = 0;
  void add(ulong x, ulong y) {
    uint64_t t = (uint64_t)x * y;
    lo += t;
    hi += lo < t;
  }
  ulong mod(ulong p) const {
    ulong r = hi % p;
    word_divrem(r, (ulong)(lo >> 32), p, r);
    word_divrem(r, (ulong)lo, p, r);
    return r;
  }
};

// Sums of products modulo p <= MAX_SMALL_PRIME: one word, reduced when its
// top bit is set.
inline ulong fl_acc_small(ulong s, ulong x, ulong y, ulong p) {
  s += x * y;
  if (s & HIGH_BIT) s %= p;
  return s;
}

// A fresh Flx with room for n coefficients, left to the caller.
inline GEN flx_new(long n, ulong sv) {
  GEN z = alloc_typed((ulong)n + 2, t_VECSMALL);
  z[1] = (long)sv;
  return z;
}

// The walk of primes of the multimodular methods: from the 3000th prime,
// 27449, so that the first prime used is 27457.
inline prime_walk multimodular_walk() { return prime_walk_at(prime_diffs + 3000, 27449); }


// t_POL helpers.
// In place: drops exact zero (gen_0 or a zero t_INT / empty polynomial)
// leading coefficients and sets the nonzero flag.
GEN ZX_renorm(GEN x);
// The nonzero flag and variable word of a t_POL.
inline ulong pol_varword(const long* x) { return (ulong)x[1] & VARN_MASK; }
inline long pol_is_zero(const long* x) { return lg(x) == 2; }

// A division by a divisor of higher degree, r being the dividend reduced:
// the quotient zero(), the remainder r, in the mode asked (modp.h).
template <class Zero>
GEN division_by_larger(GEN r, GEN* mode, ulong av, Zero zero) {
  if (mode == DIV_REM) return r;
  if (mode == DIV_EXACT) {
    if (lg(r) == 2) return r;
    avma = av;
    return nullptr;
  }
  if (mode != DIV_QUOT)
    *mode = r;
  else
    avma = av;
  return zero();
}

// A division done on the word path by div(mode), its results brought back
// to integer coefficients by back, in the mode asked.
template <class Div, class Back>
GEN division_on_words(GEN* mode, ulong av, Div div, Back back) {
  if (mode == DIV_QUOT || mode == DIV_REM || mode == DIV_EXACT) {
    GEN z = div(mode);
    if (!z) {
      avma = av;
      return nullptr;
    }
    return gerepile_copy(av, back(z));
  }
  GEN r, q = div(&r);
  q = back(q);
  r = back(r);
  gerepile_all(av, 2, &q, &r);
  *mode = r;
  return q;
}

// Schoolbook Euclidean division from the top, for the rings whose
// coefficients are objects.  The ring R gives:
//   start(c)        a coefficient of x as a sum starts from it;
//   sub_mul(s,a,b)  s - a b, reduced or left for finish, as is cheaper;
//   finish(s)       the sum reduced;
//   times(s, inv)   s inv reduced, for the inverse of the leading
//                   coefficient of y;
//   is_zero(s)      of a reduced coefficient;
//   keep(av, s)     s collected at av;
//   pol(l), zero()  a nonzero polynomial of length l and the zero one, both
//                   in the variable of x;
//   seal(z)         what a finished quotient or remainder still needs.
// x and y are normalised with deg x >= deg y; inv is null when the leading
// coefficient of y is 1; av is the caller's entry mark; mode as for every
// division (modp.h).
template <class R>
GEN pol_divrem_schoolbook(GEN x, GEN y, GEN inv, GEN* mode, ulong av, R ring) {
  long dx = lg(x) - 3, dy = lg(y) - 3, dz = dx - dy;
  GEN z = ring.pol(dz + 3);
  GEN* q = (GEN*)(z + 2);
  {
    GEN c = ring.start(comp(x, dx + 2));  // times reduces its product
    q[dz] = inv ? ring.times(c, inv) : ring.finish(c);
  }
  for (long i = dx - 1; i >= dy; i--) {
    const ulong av2 = avma;
    long k = i - dy, jhi = dz < i ? dz : i;
    GEN s = ring.start(comp(x, i + 2));
    for (long j = k + 1; j <= jhi; j++) s = ring.sub_mul(s, q[j], comp(y, i - j + 2));
    s = ring.finish(s);
    q[k] = ring.keep(av2, inv ? ring.times(s, inv) : s);
  }
  ring.seal(z);
  if (mode == DIV_QUOT) return z;
  // The remainder from the top down to its first nonzero coefficient.
  auto rem_coef = [&](long i) {
    long jhi = dz < i ? dz : i;
    GEN s = ring.start(comp(x, i + 2));
    for (long j = 0; j <= jhi; j++) s = ring.sub_mul(s, q[j], comp(y, i - j + 2));
    return ring.finish(s);
  };
  const ulong avr = avma;
  long i = dy - 1;
  GEN top = nullptr;
  for (; i >= 0; i--) {
    const ulong av2 = avma;
    GEN s = rem_coef(i);
    if (!ring.is_zero(s)) {
      top = ring.keep(av2, s);
      break;
    }
    avma = av2;
  }
  if (mode == DIV_EXACT) {
    if (top) {
      avma = av;
      return nullptr;
    }
    avma = avr;
    return z;
  }
  GEN r;
  if (!top) {
    avma = avr;
    r = ring.zero();
  } else {
    r = ring.pol(i + 3);
    r[i + 2] = (long)top;
    for (long ii = i - 1; ii >= 0; ii--) {
      const ulong av2 = avma;
      r[ii + 2] = (long)ring.keep(av2, rem_coef(ii));
    }
    ring.seal(r);
  }
  if (mode == DIV_REM) return gerepile_copy(av, r);
  gerepile_all(av, 2, &z, &r);
  *mode = r;
  return z;
}

// The extended Euclidean algorithm over a field of coefficients: returns
// d = gcd(x, y) (not made monic) with *ptu x + *ptv y = d, x and y reduced,
// all collected at the caller's entry mark av.  The ring R gives:
//   is_zero(a), zero(), one()  of polynomials in the variable of x;
//   divrem(a, b, &r)           the quotient, the remainder in r;
//   quot(a, b)                 an exact quotient;
//   mul(a, b), sub(a, b)       reduced;
//   copy(a)                    a copy in the variable of x;
//   name                       for the memory warning.
// Only the cofactor of y is carried along the remainders; that of x is
// one exact division at the end.
template <class R>
GEN pol_extgcd_euclid(GEN x, GEN y, ulong av, const R& ring, GEN* ptu, GEN* ptv) {
  GEN d, u, v;
  if (ring.is_zero(x)) {  // d = y = 0 x + 1 y
    d = ring.copy(y);
    u = ring.zero();
    v = ring.is_zero(y) ? ring.zero() : ring.one();
  } else {
    const ulong lim = gc_limit(av);
    GEN a = x, b = y, v0 = ring.zero(), v1 = ring.one();
    while (!ring.is_zero(b)) {
      GEN r, q = ring.divrem(a, b, &r);
      GEN v2 = ring.sub(v0, ring.mul(q, v1));
      a = b;
      b = r;
      v0 = v1;
      v1 = v2;
      if (avma < lim) {
        if (debugmem_level > 1) vesk_warn(e_WARNMEM, ring.name);
        gerepile_all(av, 6, &a, &b, &v0, &v1, &x, &y);
      }
    }
    u = ring.quot(ring.sub(a, ring.mul(v0, y)), x);
    d = ring.copy(a);
    v = ring.copy(v0);
  }
  gerepile_all(av, 3, &d, &u, &v);
  *ptu = u;
  *ptv = v;
  return d;
}

// ---------------------------------------------------------------------------
// The half-gcd over a field of coefficients: the product M of the quotient
// matrices [0, 1; 1, -q] of the first steps of Euclid's sequence from
// (a, b), read from the top halves of the operands, so that (c, d) =
// M (a, b) are consecutive remainders with deg c >= ceil(deg a / 2) >
// deg d.  The remainders are those of the plain sequence, not made monic.
// Besides the ring of pol_extgcd_euclid, R gives:
//   deg(a)            the degree (-1 for zero);
//   shift_down(a, k)  a div X^k;
//   add(a, b)         reduced;
//   rem(a, b)         the remainder alone;
//   hgcd_base         the degree below which the steps are the plain ones.
struct pol_mat2 {
  GEN m00, m01, m10, m11;
};

// C = M B for the 2 x k matrix B (k = 1 or 2, entries row by row), by the
// ring's own mat2_mul when it has one (which shares the work on the
// entries between the products), else by four or eight products.
template <class R>
void pol_mat2_mul(const R& ring, const pol_mat2& M, const GEN* B, long k, GEN* C) {
  if constexpr (requires { ring.mat2_mul(M, B, k, C); }) {
    if (ring.mat2_mul(M, B, k, C)) return;
  }
  GEN A[4] = {M.m00, M.m01, M.m10, M.m11};
  for (long i = 0; i < 2; i++)
    for (long j = 0; j < k; j++) C[i * k + j] = ring.add(ring.mul(A[2 * i], B[j]), ring.mul(A[2 * i + 1], B[k + j]));
}

template <class R>
void pol_mat2_apply(const R& ring, const pol_mat2& M, GEN a, GEN b, GEN* c, GEN* d) {
  GEN B[2] = {a, b}, C[2];
  pol_mat2_mul(ring, M, B, 1, C);
  *c = C[0];
  *d = C[1];
}

// A ring that follows the quotients (on_quotient) sees each of them once,
// in the order of Euclid's sequence: the recursion computes them in that
// order, and every quotient it computes is one of the sequence.
template <class R>
void pol_hgcd_note(const R& ring, GEN q) {
  if constexpr (requires { ring.on_quotient(q); }) ring.on_quotient(q);
}

// With rem, also the pair M (a, b) in rem[0], rem[1].  A ring that gives
// shift_up(a, k) (a X^k) and low(a, k) (a mod X^k) has it from the
// recursion: M (a, b) = X^m M (a div X^m, b div X^m) + M (a mod X^m, b mod
// X^m), where the first term comes back from the recursive call, and the
// second is a product of half the size of M (a, b).  Without matrix only
// the pair is wanted: M's last product is skipped and M left unset.
template <class R>
pol_mat2 pol_hgcd(const R& ring, GEN a, GEN b, GEN* rem = nullptr, bool matrix = true) {
  constexpr bool split = requires { ring.shift_up(a, 1); ring.low(a, 1); };
  auto identity = [&] { return pol_mat2{ring.one(), ring.zero(), ring.zero(), ring.one()}; };
  // [0, 1; 1, -q] M
  auto step = [&](const pol_mat2& M, GEN q) {
    return pol_mat2{M.m10, M.m11, ring.sub(M.m00, ring.mul(q, M.m10)), ring.sub(M.m01, ring.mul(q, M.m11))};
  };
  auto give = [&](GEN c, GEN d) {
    if (rem) rem[0] = c, rem[1] = d;
  };
  // M (x, y) from top = M (x div X^k, y div X^k)
  auto recombine = [&](const pol_mat2& M, GEN x, GEN y, long k, const GEN* top, GEN* c, GEN* d) {
    if constexpr (split) {
      GEN B[2] = {ring.low(x, k), ring.low(y, k)}, lo[2];
      pol_mat2_mul(ring, M, B, 1, lo);
      *c = ring.add(ring.shift_up(top[0], k), lo[0]);
      *d = ring.add(ring.shift_up(top[1], k), lo[1]);
    } else {
      (void)k, (void)top;
      pol_mat2_apply(ring, M, x, y, c, d);
    }
  };
  long n = ring.deg(a), m = (n + 1) / 2;
  if (ring.deg(b) < m) {
    give(a, b);
    return identity();
  }
  if (n < ring.hgcd_base) {
    pol_mat2 M = identity();
    while (ring.deg(b) >= m) {
      GEN r, q = ring.divrem(a, b, &r);
      pol_hgcd_note(ring, q);
      M = step(M, q);
      a = b;
      b = r;
    }
    give(a, b);
    return M;
  }
  GEN top[2];
  pol_mat2 R1 = pol_hgcd(ring, ring.shift_down(a, m), ring.shift_down(b, m), split ? top : nullptr);
  GEN c, d;
  recombine(R1, a, b, m, top, &c, &d);
  if (ring.deg(d) < m) {
    give(c, d);
    return R1;
  }
  GEN r, q = ring.divrem(c, d, &r);
  pol_hgcd_note(ring, q);
  pol_mat2 Q = step(R1, q);
  if (ring.deg(r) < m) {
    give(d, r);
    return Q;
  }
  long k = 2 * m - ring.deg(d);
  if (k < 0) k = 0;
  pol_mat2 S = pol_hgcd(ring, ring.shift_down(d, k), ring.shift_down(r, k), split && rem ? top : nullptr);
  if (rem) {
    recombine(S, d, r, k, top, &c, &d);
    give(c, d);
  }
  if (!matrix) return {};
  GEN B[4] = {Q.m00, Q.m01, Q.m10, Q.m11}, C[4];
  pol_mat2_mul(ring, S, B, 2, C);
  return {C[0], C[1], C[2], C[3]};
}

// The scalars of the subresultant loop of the extended gcd, followed through
// the quotients of Euclid's sequence F_0 = a, F_1 = b, F_(j+1) = F_(j-1) mod
// F_j.  The loop's remainders are alpha_j F_j: its step from (P, Q) =
// (alpha_(j-1) F_(j-1), alpha_j F_j) gives alpha_(j+1) = alpha_(j-1) f / d
// with f = lc(Q)^(delta+1) and d from its g and h, all determined by the
// degrees n_j and leading coefficients c_j of the F_j, which the quotient
// q_j (F_(j-1) = q_j F_j + F_(j+1)) gives: c_j = c_(j-1) / lc(q_j), n_j =
// n_(j-1) - deg q_j.  The step producing alpha_j is taken when q_j arrives,
// which shows F_j is not zero; the last quotient (remainder zero) takes
// none.  K gives the scalars: type T, one, mul, pow(x, n), inv, and the
// leading coefficient and degree of a polynomial.
template <class K>
struct subres_scalars {
  using T = typename K::T;
  K k;
  T g, h, alpha_prev, alpha, c;  // c = lc(F_(j-1)) once q_(j-1) is seen
  long n_prev = 0, n, seen = 0;

  subres_scalars(const K& k_, GEN a)
      : k(k_), g(k.one()), h(k.one()), alpha_prev(k.one()), alpha(k.one()), c(k.lead(a)), n(k.deg(a)) {}
  void step() {
    long delta = n_prev - n;
    T lq = k.mul(alpha, c), f = k.pow(lq, delta + 1), d;
    if (delta == 0)
      d = g;
    else if (delta == 1) {
      d = k.mul(h, g);
      h = lq;
    } else {
      d = k.mul(k.pow(h, delta), g);
      h = k.mul(k.pow(lq, delta), k.inv(k.pow(h, delta - 1)));
    }
    g = lq;
    T next = k.mul(alpha_prev, k.mul(f, k.inv(d)));
    alpha_prev = alpha;
    alpha = next;
  }
  void quotient(GEN q) {
    if (++seen >= 2) step();
    c = k.mul(c, k.inv(k.lead(q)));
    n_prev = n;
    n -= k.deg(q);
  }
  // the scalars that live on the stack, for a collection
  long stack_vars(GEN** v) {
    if constexpr (std::is_same_v<T, GEN>) {
      GEN* s[] = {&g, &h, &alpha_prev, &alpha, &c};
      for (long i = 0; i < 5; i++) v[i] = s[i];
      return 5;
    }
    return 0;
  }
};

// The last remainder of the subresultant loop of the extended gcd on (a,
// b), deg a >= deg b > 0, and in *pu the cofactor of a (null when b
// divides a): Euclid's sequence by half-gcd steps while deg b >= limit,
// with the cofactor of a carried through the half-gcd matrices and the
// plain steps, then both scaled by alpha_k.  R is a half-gcd ring whose
// on_quotient feeds t; scale(x, c) multiplies by a scalar.
template <class R, class S>
GEN pol_subres_ext_hgcd(const R& ring, S& t, GEN a, GEN b, long limit, GEN* pu) {
  const ulong av = avma, lim = gc_limit(av);
  GEN sa = ring.one(), sb = ring.zero();
  auto plain = [&] {
    GEN r, q = ring.divrem(a, b, &r);
    t.quotient(q);
    GEN s = ring.sub(sa, ring.mul(q, sb));
    a = b;
    b = r;
    sa = sb;
    sb = s;
  };
  // the quotient matrix of the last steps, not yet applied to the cofactors
  pol_mat2 T{ring.one(), ring.zero(), ring.zero(), ring.one()};
  auto collect = [&] {
    if (avma >= lim) return;
    GEN* vars[13] = {&a, &b, &sa, &sb, &T.m00, &T.m01, &T.m10, &T.m11};
    long n = 8 + t.stack_vars(vars + 8);
    gerepile_many(av, vars, n);
  };
  if (ring.deg(a) == ring.deg(b)) plain();  // the half-gcd wants deg a > deg b
  bool long_cofactors = false;
  while (!ring.is_zero(b) && ring.deg(b) >= limit) {
    long_cofactors = true;
    GEN rem[2];
    pol_mat2 M = pol_hgcd(ring, a, b, rem);
    a = rem[0];
    b = rem[1];
    pol_mat2_apply(ring, M, sa, sb, &sa, &sb);
    if (!ring.is_zero(b)) plain();  // one plain step past the middle
    collect();
  }
  // After half-gcd steps the cofactors are long and the remainders short:
  // the last steps run on the remainders alone, their quotients gathered
  // in T, which meets the cofactors once.
  while (long_cofactors && !ring.is_zero(b)) {
    GEN r, q = ring.divrem(a, b, &r);
    t.quotient(q);
    T = {T.m10, T.m11, ring.sub(T.m00, ring.mul(q, T.m10)), ring.sub(T.m01, ring.mul(q, T.m11))};
    a = b;
    b = r;
    collect();
  }
  if (long_cofactors) sa = ring.add(ring.mul(T.m00, sa), ring.mul(T.m01, sb));
  while (!ring.is_zero(b)) {
    plain();
    collect();
  }
  GEN u = t.seen >= 2 ? ring.scale(sa, t.alpha) : nullptr;
  GEN d = ring.scale(a, t.alpha);
  if (u) gerepile_all(av, 2, &d, &u);
  else d = gerepile_copy(av, d);
  *pu = u;
  return d;
}

// The last nonzero remainder of Euclid's sequence from (a, b), deg a >
// deg b, by half-gcd steps while deg b >= limit, then plain ones; the
// result not yet copied (the caller collects it).
template <class R>
GEN pol_gcd_hgcd(const R& ring, GEN a, GEN b, long limit) {
  const ulong av = avma, lim = gc_limit(av);
  while (ring.deg(b) >= limit) {
    GEN rem[2];
    (void)pol_hgcd(ring, a, b, rem, false);
    GEN c = rem[0], d = rem[1];
    if (ring.is_zero(d)) return c;
    // one plain step past the middle
    a = d;
    b = ring.rem(c, d);
    if (ring.is_zero(b)) return a;
    if (avma < lim) gerepile_all(av, 2, &a, &b);
  }
  while (!ring.is_zero(b)) {
    GEN r = ring.rem(a, b);
    a = b;
    b = r;
    if (avma < lim) gerepile_all(av, 2, &a, &b);
  }
  return a;
}

}  // namespace vesk
