// Classical polynomials (cyclotomic, Chebyshev, Legendre), the Hilbert and
// Pascal matrices, the Laplace transform and Hadamard product of series,
// changes of precision, reciprocal polynomials and binomial coefficients.
#include "arith/arith.h"
#include "generic/generic.h"
#include "generic/generic_local.h"
#include "generic/perm.h"
#include "kernel/kernel.h"
#include "polynomials/polynomials.h"

namespace vesk {

// The Moebius function of n >= 1.
static long moebius_word(ulong n) {
  // The integer built for moebius_int is needed only during the call, so the stack goes back to
  // av.
  const ulong av = avma;
  long s = moebius_int(int_from_uword_pos(n));
  avma = av;
  return s;
}

// ---------------------------------------------------------------------------
// Cyclotomic polynomials: the product of (x^d - 1)^mu(n/d), numerator and
// denominator apart, then one exact division.

GEN polcyclo(long n, long v) {
  if (n < 1) vesk_error(e_MISC, "argument must be positive in polcyclo");
  if (v < 0) v = 0;
  // For n = 6 the loop gives N = (x - 1)(x^6 - 1) and D = (x^2 - 1)(x^3 - 1), whose quotient is
  // x^2 - x + 1. Both products are kept in variable 0; v is set on the quotient alone.
  const ulong av = avma;
  GEN N = pol_alloc(3, 0), D = pol_alloc(3, 0);
  N[2] = D[2] = (long)gen_1;
  // P (x^m - 1) = P x^m - P.
  auto times = [](GEN P, long m) { return RgX_addshift(P, negation(P), m); };
  // d <= n / d keeps the test inside a word for n near 2^31.
  for (long d = 1; d <= n / d; d++) {
    if (n % d) continue;
    const long q = n / d;
    long mu = moebius_word((ulong)q);
    if (mu > 0)
      N = times(N, d);
    else if (mu < 0)
      D = times(D, d);
    // For a square n the pair d = q must enter once: n = 4 gives (x^4 - 1) / (x^2 - 1) = x^2 + 1.
    if (q == d) continue;
    mu = moebius_word((ulong)d);
    if (mu > 0)
      N = times(N, q);
    else if (mu < 0)
      D = times(D, q);
  }
  GEN z = RgX_euclid(N, D, DIV_QUOT);
  set_varn(z, v);
  return gerepile_copy(av, z);
}

// ---------------------------------------------------------------------------
// Chebyshev polynomials T_n, coefficients from the top down.

GEN poltchebi(long n0, long v) {
  // T_(-n) = T_n, so only |n0| matters. The negation is unsigned because the most negative long
  // has no positive counterpart.
  const ulong n = n0 < 0 ? -(ulong)n0 : (ulong)n0;
  if (v < 0) v = 0;
  if (n == 0) return pol_1(v);
  if (n == 1) return pol_x(v);
  if (n > LG_MASK) vesk_error(e_LGOVF);
  GEN z = pol_alloc((long)n + 3, v);
  // T_n has only powers of the parity of n, and the loop below writes just those slots.
  for (ulong i = 2; i < n + 3; i++) z[i] = (long)gen_0;
  // The coefficient of x^(n - 2k) is minus the one before it times m (m - 1) / (4k (n - k)). For n
  // = 4: 8, then -(8 * 12 / 12) = -8, then 8 * 2 / 16 = 1.
  GEN c = Z_pow2((long)n - 1);
  z[n + 2] = (long)c;
  for (ulong k = 1; 2 * k <= n; k++) {
    const ulong av = avma;
    const ulong m = n - 2 * k + 2;
    // Below this bound m (m - 1) and 4k (n - k) are at most 46340^2 = 2147395600, which fits a
    // 32-bit word.
    if (n < 46341) {
      c = Z_mul_uword(m * (m - 1), c);
      c = Z_divexact_uword(c, 4 * k * (n - k));
    } else {
      // The products pass a word: one factor at a time, each division
      // exact because the whole quotient is.
      c = Z_mul_uword(m, c);
      c = Z_mul_uword(m - 1, c);
      c = Z_divexact_uword(c, 4 * k);
      c = Z_divexact_uword(c, n - k);
    }
    if (sgn(c)) set_sgn(c, -sgn(c));
    c = gerepile_int(av, c);
    z[n - 2 * k + 2] = (long)c;
  }
  return z;
}

// ---------------------------------------------------------------------------
// Legendre polynomials: Q_k = 2^k P_k has integer coefficients and
// (k + 1) Q_(k+1) = (4k + 2) x Q_k - 4k Q_(k-1).

GEN pollegendre(long n, long v) {
  if (n < 0) vesk_error(e_MISC, "negative degree in legendre");
  if (v < 0) v = 0;
  if (n == 0) return pol_1(v);
  if (n == 1) return pol_x(v);
  const ulong av = avma, lim = gc_limit(av);
  // Q_0 = 1 and Q_1 = 2x start the recurrence. For k = 1 it gives (6x * 2x - 4) / 2 = 6x^2 - 2,
  // which is 4 P_2.
  GEN q0 = pol_alloc(3, v), q1 = pol_alloc(4, v);
  q0[2] = (long)gen_1;
  q1[2] = (long)gen_0;
  q1[3] = (long)gen_2;
  for (long k = 1; k < n; k++) {
    // q1 has degree k, q0 degree k - 1; the new one degree k + 1.
    GEN q2 = pol_alloc(k + 4, v);
    for (long i = 0; i <= k + 1; i++) {
      // The factor x moves q1 up by one power, so x^i reads slot i + 1 of q1 but slot i + 2 of q0.
      // The range tests keep both reads inside their polynomials.
      GEN a = i >= 1 ? Z_mul_sword(4 * k + 2, comp(q1, i + 1)) : gen_0;
      GEN b = i <= k - 1 ? Z_mul_sword(4 * k, comp(q0, i + 2)) : gen_0;
      q2[i + 2] = (long)Z_divexact_uword(Z_sub(a, b), (ulong)k + 1);
    }
    q0 = q1;
    q1 = q2;
    // The next round reads only q0 and q1. They are passed by address because the kept objects
    // move.
    if (avma < lim) {
      if (debugmem_level > 1) vesk_warn(e_WARNMEM, "legendre");
      gerepile_all(av, 2, &q0, &q1);
    }
  }
  return gerepile_copy(av, gmul2n(q1, -n));
}

// ---------------------------------------------------------------------------
// Matrices.

GEN mathilbert(long n) {
  if (n < 0) n = 0;
  GEN M = alloc_typed((ulong)n + 1, t_MAT);
  for (long j = 1; j <= n; j++) {
    GEN c = alloc_typed((ulong)n + 1, t_COL);
    // At i = j = 1 the entry is the integer 1, so that no fraction with denominator 1 is built.
    for (long i = 1; i <= n; i++)
      c[i] = (long)(i + j == 2 ? gen_1 : make_frac(gen_1, int_from_word(i + j - 1)));
    M[j] = (long)c;
  }
  return M;
}

GEN matpascal(long n, GEN q) {
  if (n < 0) n = -1;
  // The matrix needs m (m + 1) words: a request the stack cannot hold is
  // refused before m * m can leave a word.
  const uint64_t m64 = (uint64_t)(n + 1LL);
  if (m64 * (m64 + 1) > (avma - bot) / sizeof(long)) stack_overflow();
  const long m = n + 1;
  // The rows first, a table of m x m entries.
  const ulong av = avma;
  GEN R = alloc_typed((ulong)(m * m) + 1, t_VEC);
  auto P = [&](long i, long j) -> GEN& { return compref(R, (i - 1) * m + j); };
  GEN qpow = nullptr;
  if (q) {
    // qpow[j] holds q^(j - 1), the weight in P(i, j) = q^(j - 1) P(i - 1, j) + P(i - 1, j - 1).
    // That recurrence stops at column (m + 1) / 2, so about half the powers are enough.
    const long l = (n + 2) / 2 + 1;
    qpow = alloc_typed((ulong)l + 1, t_VEC);
    qpow[1] = (long)gen_1;
    for (long i = 2; i <= l; i++) qpow[i] = (long)gtimes(q, comp(qpow, i - 1));
  }
  for (long i = 1; i <= m; i++) {
    P(i, 1) = gen_1;
    // Only the left half of a row is computed; the rest is its mirror image. With q, P(4, 2) = q
    // (1 + q) + 1 = 1 + q + q^2 is reused as P(4, 3); without q it is 3.
    for (long j = 2; j <= (i + 1) / 2; j++) {
      GEN a = P(i - 1, j);
      if (q) a = gtimes(comp(qpow, j), a);
      P(i, j) = gplus(a, P(i - 1, j - 1));
    }
    for (long j = (i + 1) / 2 + 1; j <= i; j++) P(i, j) = P(i, i - j + 1);
    for (long j = i + 1; j <= m; j++) P(i, j) = gen_0;
  }
  // The columns borrow their entries from R; the final copy of M lets R and the powers go.
  GEN M = alloc_typed((ulong)m + 1, t_MAT);
  for (long j = 1; j <= m; j++) {
    GEN c = alloc_typed((ulong)m + 1, t_COL);
    for (long i = 1; i <= m; i++) c[i] = (long)P(i, j);
    M[j] = (long)c;
  }
  return gerepile_copy(av, M);
}

// ---------------------------------------------------------------------------
// Series.

GEN serlaplace(GEN x) {
  if (typ(x) != t_SER) vesk_error(e_MISC, "not a series in laplace");
  const long e = valp(x);
  if (e < 0) vesk_error(e_MISC, "negative valuation in laplace");
  const ulong av = avma;
  const long l = lg(x);
  GEN z = alloc_typed((ulong)l, t_SER);
  z[1] = x[1];
  GEN f = factorial_int(e);
  // Slot i holds the coefficient of x^(e + i - 2), so f must be (e + i - 2)! there. With e = 1 it
  // runs through 1!, 2!, 3!.
  for (long i = 2; i < l; i++) {
    z[i] = (long)gtimes(f, comp(x, i));
    if (i + 1 < l) f = Z_mul_uword((ulong)(e + i - 1), f);
  }
  return gerepile_copy(av, z);
}

GEN serconvol(GEN x, GEN y) {
  if (typ(x) != t_SER || typ(y) != t_SER) vesk_error(e_MISC, "not a series in convol");
  const long v = varn(x);
  if (varn(y) != v) vesk_error(e_MISC, "different variables in convol");
  const long ex = valp(x), ey = valp(y);
  // l is the first exponent unknown in one of the series, e the larger valuation. Terms x^1 to x^4
  // against x^2 and x^3 give l = 4, e = 2 and two products.
  long l = ex + lg(x) - 2;
  if (ey + lg(y) - 2 < l) l = ey + lg(y) - 2;
  const long e = ex > ey ? ex : ey;
  if (l - e < 1) return zero_ser(v, l);
  const ulong av = avma;
  GEN z = ser_alloc(l - e + 2, v, e);
  for (long k = e; k < l; k++) z[k - e + 2] = (long)gtimes(comp(x, k - ex + 2), comp(y, k - ey + 2));
  return gerepile_copy(av, normalize(z));
}

// ---------------------------------------------------------------------------
// Precision.

static long digits_to_words(long d) { return (long)(d * 0.10381025296523007 + 0.5) + 3; }

// The types the walks below descend into. Series are not among them: gprec_i treats them itself,
// while the two word-based functions return them unchanged.
static bool is_prec_container(long t) {
  return t == t_COMPLEX || t == t_POLMOD || t == t_POL || t == t_RFRAC || is_vec_type(t);
}

// d counts decimal digits for a real, p-adic digits for a p-adic and terms for a series.
static GEN gprec_i(GEN x, long d) {
  switch (typ(x)) {
    case t_REAL:
      // For d = 28 the conversion truncates 2.907 + 0.5 to 3 and adds 3, giving a length of 6
      // words.
      return real_from_real(x, digits_to_words(d));
    case t_PADIC: {
      GEN p = comp(x, 2);
      if (!sgn(comp(x, 4))) return zero_padic(p, d + precp(x));
      // The unit is reduced modulo the new p^d: 38 modulo 5^3 becomes 13 for d = 2. The valuation
      // stays as it was.
      GEN pd = Z_pow_word(p, (ulong)d);
      GEN z = alloc_typed(5, t_PADIC);
      z[1] = (long)(((ulong)d << PRECP_SHIFT) | valp_field(valp(x)));
      z[2] = (long)Z_copy(p);
      z[3] = (long)pd;
      z[4] = (long)Z_mod(comp(x, 4), pd);
      return z;
    }
    case t_SER: {
      const long v = varn(x);
      if (!sgn(x) || lg(x) == 2) return zero_ser(v, d);
      GEN z = alloc_typed((ulong)d + 2, t_SER);
      z[1] = x[1];
      // The series is cut or padded with zeros to exactly d terms; the coefficients keep their own
      // precision.
      for (long i = 2; i < d + 2; i++) z[i] = (long)(i < lg(x) ? gdup(comp(x, i)) : gen_0);
      return z;
    }
    default:
      if (is_prec_container(typ(x))) return map_components(x, [d](GEN c) { return gprec_i(c, d); });
      return gdup(x);
  }
}

GEN gprec(GEN x, long d) {
  if (d < 1) vesk_error(e_MISC, "precision<=0 in gprec");
  const ulong av = avma;
  return gerepile_copy(av, gprec_i(x, d));
}

GEN gsetprec_words(GEN x, long l) {
  const long t = typ(x);
  if (t == t_REAL) {
    if (sgn(x)) return real_from_real(x, l);
    // A zero real has no mantissa, only an exponent that bounds it. It is lowered to the accuracy
    // of l words (-64 for l = 4) but never raised.
    const long e = -32 * (l - 2);
    return expo(x) > e ? real_zero_expo(e) : x;
  }
  if (is_prec_container(t)) return map_components(x, [l](GEN c) { return gsetprec_words(c, l); });
  return x;
}

GEN gtruncprec_words(GEN x, long l) {
  const long t = typ(x);
  if (t == t_REAL) {
    // This only shortens: the extra mantissa words are dropped without rounding, and a real
    // already short enough is returned itself, not copied.
    if (!sgn(x) || lg(x) <= l) return x;
    GEN z = alloc_real_inline((ulong)l);
    for (long i = 1; i < l; i++) z[i] = x[i];
    return z;
  }
  if (is_prec_container(t)) return map_components(x, [l](GEN c) { return gtruncprec_words(c, l); });
  return x;
}

// ---------------------------------------------------------------------------
// Reciprocal polynomials.

GEN pol_reverse_shallow(GEN x) {
  // The coefficients are shared with x and the result is not normalized: x^2 + 2x becomes 1 + 2x
  // with a zero still in the leading slot. polrecip copies and normalizes.
  const long l = lg(x);
  GEN z = alloc_typed((ulong)l, t_POL);
  z[1] = x[1];
  for (long i = 2; i < l; i++) z[i] = x[l + 1 - i];
  return z;
}

GEN polrecip(GEN x) {
  if (typ(x) != t_POL) vesk_error(e_TYPE, "polrecip");
  const long l = lg(x);
  GEN z = alloc_typed((ulong)l, t_POL);
  z[1] = x[1];
  for (long i = 2; i < l; i++) z[i] = (long)gdup(comp(x, l + 1 - i));
  return normalizepol(z);
}

// ---------------------------------------------------------------------------
// Binomial coefficients.

static GEN mul_int(GEN a, GEN b) { return Z_mul(a, b); }
static GEN mul_gen(GEN a, GEN b) { return gtimes(a, b); }

GEN binomial(GEN x, long k) {
  const long tx = typ(x);
  // For k < 2 no arithmetic would touch x, so unsuitable types have to be refused here.
  if (k < 2 && (tx == t_LIST || tx == t_STR || tx == t_VECSMALL)) vesk_error(e_TYPE, "binomial");
  const ulong av = avma;
  if (tx == t_INT && sgn(x) > 0) {
    // By symmetry k becomes the smaller of k and x - k: (10, 7) turns into (10, 3). When k exceeds
    // x the difference is negative, as in (5, 7), and the test below returns 0.
    GEN d = Z_sub_sword(x, k);
    if (Z_cmp_sword(k, d) > 0) k = int_to_word(d);
    avma = av;
  }
  if (k < 0) return gen_0;
  if (k == 0) return gen_1;
  if (k == 1) return gdup(x);
  GEN num;
  if (tx == t_INT && sgn(x) > 0 && lgefint(x) == 3) {
    // Here 2k <= x, so the range x - k + 1 to x stays positive and inside a word.
    const ulong top = (ulong)x[2];
    num = int_range_product(top - (ulong)k + 1, top);
  } else {
    GEN v = alloc_typed((ulong)k + 1, t_VEC);
    for (long i = 1; i <= k; i++) v[i] = (long)(tx == t_INT ? Z_sub_sword(x, i - 1) : gplussg(1 - i, x));
    num = vec_prod_tree(v, tx == t_INT ? mul_int : mul_gen);
  }
  GEN f = factorial_int(k);
  // k! divides a product of k consecutive integers, negative ones included: x = -3, k = 2 gives 12
  // / 2 = 6.
  GEN r = tx == t_INT ? Z_divexact(num, f) : gquotient(num, f);
  return gerepile_copy(av, r);
}

GEN binomial_row(long n) {
  GEN z = alloc_typed((ulong)n + 2, t_VEC);
  z[1] = (long)gen_1;
  const long h = n / 2;
  // C(n, i) = C(n, i - 1) (n - i + 1) / i, with C(n, i) in slot i + 1. For n = 5 this yields 1, 5,
  // 10; the loop after it mirrors them by sharing pointers. n must not be negative.
  for (long i = 1; i <= h; i++) {
    const ulong av = avma;
    GEN b = Z_divexact_uword(Z_mul_uword((ulong)(n - i + 1), comp(z, i)), (ulong)i);
    z[i + 1] = (long)gerepile_int(av, b);
  }
  for (long i = h + 1; i <= n; i++) z[i + 1] = z[n - i + 1];
  return z;
}

}  // namespace vesk
