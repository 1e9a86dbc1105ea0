// Continued fractions: expansions of exact and real numbers and of rational
// functions, expansions with given numerators, the matrix of the last two
// convergents, best approximations with a bounded denominator and rational
// reconstruction of residues.
#include "arith/arith.h"
#include "generic/generic.h"
#include "kernel/int.h"
#include "kernel/real.h"
#include "linalg/linalg.h"
#include "polynomials/polynomials.h"
#include "runtime/runtime.h"

namespace vesk {

namespace {

// The quotients stored since the last collection are copied up together
// with the pair (a, b), so that a long expansion runs in bounded memory.
void cf_collect(ulong* av, GEN V, long from, long to, GEN* a, GEN* b) {
  GEN w = alloc_typed((ulong)(to - from + 4), t_VEC);
  w[1] = (long)*a;
  w[2] = (long)*b;
  for (long i = from; i <= to; i++) w[i - from + 3] = V[i];
  w = gc_result(*av, w);
  *a = comp(w, 1);
  *b = comp(w, 2);
  for (long i = from; i <= to; i++) V[i] = w[i - from + 3];
  *av = avma;
}

// The largest number of quotients of a/b for b of lgefint lb (32 log 2 over
// the log of the golden ratio per word), lowered to nmax terms.
long cf_length_bound(GEN b, long nmax) {
  double d = 46.09344289320192 * (double)(lgefint(b) - 2) + 3;
  long L = d >= 16777215.0 ? 16777215 : (long)d;
  if (nmax != 0 && nmax != -1 && nmax < L - 1) L = nmax + 1;
  return L;
}

// A stored expansion whose last term (of at least two) is 1 is the same
// number as the one with that term added to the one before.
void cf_normalize(GEN V, long* n) {
  if (*n >= 2 && gtestone(comp(V, *n))) {
    (*n)--;
    V[*n] = (long)Z_add_sword(comp(V, *n), 1);
  }
}

}  // namespace

GEN cf_rational(GEN a, GEN b, GEN prev, long nmax) {
  ulong av = avma;
  long L = cf_length_bound(b, nmax);
  if (prev && lg(prev) < L) L = lg(prev);
  GEN V = alloc_typed((ulong)L, t_VEC);
  ulong av2 = avma;
  long n = 0, last_gc = 1;
  while (n < L - 1) {
    if (!prev) {
      GEN r;
      GEN q = Z_divrem_floor(a, b, &r);
      V[++n] = (long)q;
      a = b;
      b = r;
      if (!sgn(r)) break;
    } else {
      GEN q = comp(prev, n + 1);
      GEN r = Z_sub(a, Z_mul(q, b));
      if (sgn(r) < 0) {
        // the quotient of a/b is q - 1: q stands for the common endpoint
        if (sgn(Z_add(r, b)) >= 0) V[++n] = (long)q;
        break;
      }
      if (Z_cmp(r, b) >= 0) {
        r = Z_sub(r, b);
        if (Z_cmp(r, b) < 0) {
          bool next_one = n + 2 < lg(prev) && gtestone(comp(prev, n + 2));
          V[n + 1] = (long)(next_one ? Z_add_sword(q, 1) : q);
          n++;
        }
        break;
      }
      V[++n] = (long)q;
      a = b;
      b = r;
      if (!sgn(r)) break;
    }
    if (n - last_gc >= 255) {
      cf_collect(&av2, V, last_gc, n, &a, &b);
      last_gc = n + 1;
    }
  }
  cf_normalize(V, &n);
  set_lg(V, (ulong)(n + 1));
  return gc_result(av, V);
}

namespace {

// The expansion of a real: the terms shared by the expansions of both ends
// of the interval the precision leaves, [M, M + sign] / 2^e.
GEN sfcont_real(GEN x, long nmax) {
  ulong av = avma;
  long e = 32 * (lg(x) - 2) - 1 - expo(x);
  if (e < 0) vesk_error(e_MISC, "integral part not significant in sfcont");
  GEN M = sgn(x) ? R_trunc2n(x, e) : gen_0;
  GEN d = Z_pow2(e);
  GEN first = cf_rational(M, d, nullptr, nmax);
  GEN r = cf_rational(Z_add_sword(M, sgn(x)), d, first, nmax);
  return gc_result(av, r);
}

// Euclid's algorithm on the numerator and denominator of A/B.
GEN sfcont_rfrac(GEN A, GEN B, long nmax) {
  ulong av = avma;
  long la = typ(A) == t_POL ? lg(A) : 3;
  long L = la > lg(B) ? la : lg(B);
  if (nmax > 0 && nmax < L - 1) L = nmax + 1;
  GEN V = alloc_typed((ulong)L, t_VEC);
  long n = 0;
  while (n < L - 1) {
    GEN r;
    V[++n] = (long)poldivrem(A, B, &r);
    if (gtestexact0(r)) break;
    A = B;
    B = r;
  }
  set_lg(V, (ulong)(n + 1));
  return gc_result(av, V);
}

}  // namespace

GEN sfcont(GEN x, long nmax) {
  ulong av = avma;
  if (nmax < 0) vesk_error(e_MISC, "negative nmax in sfcont");
  long t = typ(x);
  if (is_scalar_or_polmod(t) && gtestexact0(x)) return make_vec1(gen_0);
  switch (t) {
    case t_INT: case t_POL:
      return make_vec1_copy(x);
    case t_FRAC:
      return cf_rational(comp(x, 1), comp(x, 2), nullptr, nmax);
    case t_REAL:
      return sfcont_real(x, nmax);
    case t_SER:
      return gc_result(av, sfcont(ser_to_pol_or_rfrac(x), nmax));
    case t_RFRAC:
      return sfcont_rfrac(comp(x, 1), comp(x, 2), nmax);
    default:
      vesk_error(e_TYPE, "sfcont");
  }
}

namespace {

// For a real: the integer part of z is no longer known once the exponent
// passes the bits of its mantissa.
bool cf_quotient_lost(GEN z) {
  if (typ(z) != t_REAL) return false;
  long e = expo(z);
  return e > 0 && lg(z) < e / 32 + 3;
}

}  // namespace

GEN sfcont2(GEN b, GEN x, long lmax) {
  ulong av = avma;
  long l = lg(b);
  if (lmax > 0) {
    if (lmax >= l) vesk_error(e_MISC, "list of numerators too short in sfcontf2");
    l = lmax + 1;
  }
  if (l == 1) return alloc_typed(1, t_VEC);
  switch (typ(x)) {
    case t_INTMOD: case t_COMPLEX: case t_PADIC: case t_QUAD: case t_POLMOD:
      vesk_error(e_TYPE, "sfcont2");
    case t_SER:
      x = ser_to_pol_or_rfrac(x);
      break;
    default:
      break;
  }
  bool is_real = typ(x) == t_REAL;
  GEN V = alloc_typed((ulong)l, t_VEC);
  GEN y = gtestone(comp(b, 1)) ? x : gtimes(x, comp(b, 1));
  V[1] = (long)gfloor(y);
  y = gminus(y, comp(V, 1));
  long n = 1;
  for (long i = 2; i < l; i++) {
    if (gtestzero(y)) break;
    GEN z = gquotient(comp(b, i), y);
    if (is_real && cf_quotient_lost(z)) break;
    V[++n] = (long)gfloor(z);
    y = gminus(z, comp(V, n));
  }
  set_lg(V, (ulong)(n + 1));
  return gc_result(av, V);
}

GEN contfrac0(GEN x, GEN b, long lmax) {
  if (!b || (typ(b) == t_INT && !sgn(b))) return sfcont(x, lmax);
  switch (typ(b)) {
    case t_INT:
      return sfcont(x, int_to_word(b));
    case t_VEC: case t_COL:
      return sfcont2(b, x, lmax);
    case t_MAT: {
      if (lg(b) == 1 || lg(comp(b, 1)) == 1) return sfcont(x, lmax);
      ulong av = avma;
      GEN row = alloc_typed((ulong)lg(b), t_VEC);
      for (long j = 1; j < lg(b); j++) row[j] = comp(b, j)[1];
      return gc_result(av, sfcont2(row, x, lmax));
    }
    default:
      vesk_error(e_TYPE, "contfrac0");
  }
}

GEN cf_old(GEN x, long) { return sfcont(x, 0); }
GEN cf2_old(GEN b, GEN x, long) { return contfrac0(x, b, 0); }
GEN boundcf(GEN x, long lmax) { return sfcont(x, lmax); }

// ---------------------------------------------------------------------------
// Convergents.

GEN pnqn(GEN x) {
  ulong av = avma;
  long t = typ(x);
  if (t != t_VEC && t != t_COL && t != t_MAT) vesk_error(e_TYPE, "pnqn");
  long n = lg(x) - 1;
  if (!n) return matid(2);
  GEN p0 = gen_1, q0 = gen_0, p1, q1;  // p_(i-2), q_(i-2); p_(i-1), q_(i-1)
  if (t == t_MAT) {
    long rows = lg(comp(x, 1)) - 1;
    if (rows != 1 && rows != 2) vesk_error(e_MISC, "incorrect size in pnqn");
    if (rows == 2) {
      p1 = comp(comp(x, 1), 2);
      q1 = comp(comp(x, 1), 1);
      for (long i = 2; i <= n; i++) {
        GEN bi = comp(comp(x, i), 1), ai = comp(comp(x, i), 2);
        GEN p = gplus(gtimes(ai, p1), gtimes(bi, p0));
        GEN q = gplus(gtimes(ai, q1), gtimes(bi, q0));
        p0 = p1; q0 = q1; p1 = p; q1 = q;
      }
      return gc_result(av, make_mat2(make_col2(p1, q1), make_col2(p0, q0)));
    }
  }
  auto term = [&](long i) { return t == t_MAT ? comp(comp(x, i), 1) : comp(x, i); };
  p1 = term(1);
  q1 = gen_1;
  for (long i = 2; i <= n; i++) {
    GEN ai = term(i);
    GEN p = gplus(gtimes(ai, p1), p0);
    GEN q = gplus(gtimes(ai, q1), q0);
    p0 = p1; q0 = q1; p1 = p; q1 = q;
  }
  return gc_result(av, make_mat2(make_col2(p1, q1), make_col2(p0, q0)));
}

// ---------------------------------------------------------------------------
// Best approximations.

namespace {

// p/q (q > 0, coprime to p) as an integer when q = 1.
GEN frac_or_int(GEN p, GEN q) { return Z_equal_sword(1, q) ? p : make_frac(p, q); }

// A real or a fraction above the bound: the convergents while their
// denominators stay within k, then the better of the last convergent and
// the largest semiconvergent that fits.
GEN bestappr_number(GEN x, GEN k) {
  ulong av = avma;
  GEN p0 = gen_1, q0 = gen_0;   // p_(n-1), q_(n-1)
  GEN p1 = gfloor(x), q1 = gen_1;  // p_n, q_n
  GEN y = gminus(x, p1);
  ulong lim = gc_limit(avma);
  while (!gtestzero(y)) {
    GEN z = inverse(y);
    // a real whose next quotient the precision no longer fixes is used up
    if (cf_quotient_lost(z)) break;
    GEN a = gfloor(z);
    GEN q = Z_add(Z_mul(a, q1), q0);
    if (Z_cmp(q, k) > 0) break;
    GEN p = Z_add(Z_mul(a, p1), p0);
    p0 = p1; q0 = q1; p1 = p; q1 = q;
    y = gminus(z, a);
    if (low_stack(lim)) gerepile_all(av, 5, &p0, &q0, &p1, &q1, &y);
  }
  GEN t = Z_divrem_floor(Z_sub(k, q0), q1, DIV_QUOT);
  GEN ps = Z_add(Z_mul(t, p1), p0), qs = Z_add(Z_mul(t, q1), q0);
  GEN ds = gabs(gminus(gtimes(qs, x), ps), 0);
  GEN dn = gabs(gminus(gtimes(q1, x), p1), 0);
  bool semi = gcompare(gtimes(q1, ds), gtimes(qs, dn)) < 0;
  return gc_result(av, semi ? frac_or_int(ps, qs) : frac_or_int(p1, q1));
}

// Componentwise on composite objects, null as soon as f fails on one
// part.  A polynomial or series whose leading coefficient rounds to 0 is
// normalised, a complex number whose imaginary part does is real, and a
// rational function is rebuilt by dividing its approximated parts.
template <class F>
GEN approx_components(GEN x, F f) {
  ulong av = avma;
  long t = typ(x);
  if (t == t_RFRAC) {
    GEN n = f(comp(x, 1));
    GEN d = n ? f(comp(x, 2)) : nullptr;
    if (!d) {
      avma = av;
      return nullptr;
    }
    return gc_result(av, gquotient(n, d));
  }
  long l = lg(x), from = first_comp(t);
  GEN z = alloc_typed((ulong)l, t);
  for (long i = 1; i < from; i++) z[i] = x[i];
  for (long i = from; i < l; i++) {
    GEN c = f(comp(x, i));
    if (!c) {
      avma = av;
      return nullptr;
    }
    z[i] = (long)c;
  }
  switch (t) {
    case t_POL: return normalizepol(z);
    case t_SER: return normalize(z);
    case t_COMPLEX:
      if (gtestexact0(comp(z, 2))) return gc_result(av, comp(z, 1));
      return z;
    default: return z;
  }
}

GEN bestappr_rec(GEN x, GEN k) {
  switch (typ(x)) {
    case t_INT:
      return Z_copy(x);
    case t_FRAC:
      if (Z_cmp(comp(x, 2), k) <= 0) return gdup(x);
      return bestappr_number(x, k);
    case t_REAL:
      if (!sgn(x)) return gen_0;
      return bestappr_number(x, k);
    case t_COMPLEX: case t_POL: case t_SER: case t_RFRAC:
    case t_VEC: case t_COL: case t_MAT:
      return approx_components(x, [k](GEN c) { return bestappr_rec(c, k); });
    default:
      vesk_error(e_TYPE, "bestappr");
  }
}

// Null when a part has no reconstruction within the bounds.
GEN ratlift_rec(GEN x, GEN A, GEN B) {
  switch (typ(x)) {
    case t_INTMOD: {
      ulong av = avma;
      GEN a, b;
      bool found = ratlift(comp(x, 2), comp(x, 1), &a, &b, A, B);
      if (found && Z_equal_sword(1, b)) return gc_result(av, a);
      if (!found || !Z_equal_sword(1, Z_gcd(a, b))) {
        avma = av;
        return nullptr;
      }
      return gc_result(av, make_frac(a, b));
    }
    case t_COMPLEX: case t_POL: case t_SER: case t_RFRAC:
    case t_VEC: case t_COL: case t_MAT:
      return approx_components(x, [A, B](GEN c) { return ratlift_rec(c, A, B); });
    default:
      vesk_error(e_TYPE, "bestappr0");
  }
}

}  // namespace

GEN bestappr(GEN x, GEN k) {
  ulong av = avma;
  switch (typ(k)) {
    case t_INT: break;
    case t_REAL: case t_FRAC: k = gfloor(k); break;
    default: vesk_error(e_MISC, "incorrect bound type in bestappr");
  }
  if (sgn(k) < 1) k = gen_1;
  return gc_result(av, bestappr_rec(x, k));
}

GEN bestappr0(GEN x, GEN A, GEN B) { return ratlift_rec(x, A, B); }

// A failed reconstruction is the empty vector, which no reconstruction
// of a residue can equal.
GEN bestappr_cmd(GEN x, GEN k, GEN B) {
  if (!B) return bestappr(x, k);
  GEN r = bestappr0(x, k, B);
  return r ? r : alloc_typed(1, t_VEC);
}

GEN bestappr_old(GEN x, GEN k, long) { return bestappr(x, k); }

}  // namespace vesk
