// Substitution of a variable, of several at once and of a polynomial; the
// reversion of power series; the evaluation of polynomials and of
// quadratic, bilinear and Hermitian forms.
#include "generic/generic.h"
#include "generic/generic_local.h"
#include "interpreter/interpreter.h"
#include "linalg/linalg.h"
#include "polynomials/polynomials.h"

namespace vesk {

// ---------------------------------------------------------------------------
// Helpers.

// x rewritten in v^d: every exponent of v must be a multiple of d, and a
// series must end at a multiple of d.
GEN deflate_in(GEN x, long v, long d) {
  if (d < 1) vesk_error(e_MISC, "need positive degree in gdeflate");
  if (d == 1) return x;
  long t = typ(x);
  switch (t) {
    case t_POL: case t_SER: {
      long w = varn(x);
      // The variable with the smallest number is the main one, so v cannot occur in x when w > v;
      // when w < v it may occur in the coefficients.
      if (w > v) return x;
      if (w < v) {
        GEN z = map_components(x, [&](GEN c) { return deflate_in(c, v, d); });
        return t == t_POL ? normalizepol(z) : normalize(z);
      }
      long l = lg(x), e = t == t_SER ? valp(x) : 0;
      if (t == t_POL && l == 2) return x;
      // Error 1 stands for "not a function of v^d" throughout; substpol traps it and falls back to
      // its general method.
      if (e % d) vesk_error(1);
      if (t == t_SER && (l - 2) % d) vesk_error(1);
      for (long i = 2; i < l; i++)
        if ((i - 2) % d && !gtestexact0(comp(x, i))) vesk_error(1);
      // A polynomial of degree l - 3 gets degree (l - 3) / d. For v^4 + 3 and d = 2, l is 7 and n
      // is 3, and the coefficients kept are 3, 0, 1.
      long n = (l - 3) / d + 1;
      if (t == t_SER) n = (l - 2) / d;
      GEN z = alloc_typed((ulong)n + 2, t);
      z[1] = x[1];
      if (t == t_SER) set_valp(z, e / d);
      // The coefficients are shared with x, not copied.
      for (long i = 0; i < n; i++) z[i + 2] = x[2 + i * d];
      return z;
    }
    case t_RFRAC:
      return gquotient(deflate_in(comp(x, 1), v, d), deflate_in(comp(x, 2), v, d));
    case t_VEC: case t_COL: case t_MAT:
      return map_components(x, [&](GEN c) { return deflate_in(c, v, d); });
    case t_POLMOD:
      vesk_error(1);
    default:
      return x;
  }
}

// ---------------------------------------------------------------------------
// Substitution.

[[noreturn]] static void err_subst(const char* s) { vesk_error(e_MISC, s); }

// The size of a matrix y that stands for the variable, -1 for another y.
static long subst_matrix_size(GEN y) { return typ(y) == t_MAT ? lg(y) - 1 : -1; }

// x, independent of the variable, as the result of the substitution.
static GEN subst_constant(GEN x, GEN y) {
  // With a matrix for the variable, a constant c has to become c times the identity, so that it
  // can be added to the other terms.
  long n = subst_matrix_size(y);
  return n >= 0 ? matscalar(x, n) : gdup(x);
}

// The coefficients of a series as a polynomial in its variable, without the
// power of the valuation and without high exact zeros (shared).
static GEN ser_coeff_pol(GEN x) {
  long l = lg(x);
  while (l > 2 && gtestexact0(comp(x, l - 1))) l--;
  GEN p = alloc_typed((ulong)l, t_POL);
  p[1] = (long)varn_field(varn(x));
  for (long i = 2; i < l; i++) p[i] = x[i];
  return normalizepol(p);
}

// s times w^e, s the expansion of a series in w.
static GEN times_var_power(GEN s, long w, long e) {
  if (!e) return s;
  // For a series in w the valuation is shifted on a shallow copy, which leaves s unchanged and
  // avoids a multiplication.
  if (typ(s) == t_SER && varn(s) == w) {
    GEN z = gdup_shallow(s);
    set_valp(z, valp(s) + e);
    return z;
  }
  return gtimes(s, pol_mono(gen_1, e, w));
}

// a b for counts of terms and valuations, error err when it leaves a word.
static long product_or_error(long a, long b, long err) {
  // The product is formed in long long and held to the range of a signed 32-bit word, whatever the
  // width of long.
  long long p = (long long)a * b;
  if (p > 2147483647LL || p < -2147483647LL) vesk_error(err);
  return (long)p;
}

// s y^e for a machine integer e of any sign.
static GEN times_power(GEN s, GEN y, long e) { return e ? gtimes(s, gpow_word(y, e)) : s; }

// The series x in v, of valuation e and n terms, at the series y in the
// same variable u = v.
static GEN ser_compose(GEN x, GEN y, long e, long n, long ey) {
  long u = varn(y), m = lg(y) - 2;
  // T is the number of terms of the sum before the factor y^e. The unknown tail of x begins at
  // degree n, which becomes n * ey. For e != 0 the factor y^e has just m known terms, which caps T
  // at m.
  long T = product_or_error(n, ey, e_LGOVF);
  if (e && m < T) T = m;
  // For e = 0 the constant term is exact, and the error of y first enters with the lowest nonzero
  // coefficient, at degree d: y^d is known up to degree d * ey + m. For x = 1 + v^2 + O(v^6) and y
  // = v + O(v^4), d = 2 and m = 3, so T drops from 6 to 5.
  if (!e && n > 1) {
    long d = 1;
    while (d < n && gtestexact0(comp(x, 2 + d))) d++;
    if (d * ey + m < T) T = d * ey + m;
  }
  if (T <= 0) return times_power(zero_ser(u, 0), y, e);
  ulong av = avma;
  // the sum, degrees 0 .. T - 1
  GEN S = ser_alloc(T + 2, u, 0);
  S[2] = (long)comp(x, 2);
  // Each slot needs a valid object at once, since the loop adds to them and a collection may walk
  // over S.
  for (long j = 1; j < T; j++) S[2 + j] = (long)gen_0;
  // the power of y, its terms below degree T
  GEN p = nullptr;
  // y^k starts at degree k * ey, so powers with k * ey >= T cannot reach the sum.
  for (long k = 1; k < n && k * ey < T; k++) {
    if (!p)
      p = y;
    else
      p = gtimes(p, y);
    // Terms from degree T on would just make later products slower. With T = 5 and a power of
    // valuation 2 holding 6 terms, 3 are kept, for degrees 2 to 4.
    if (typ(p) == t_SER && lg(p) - 2 + valp(p) > T) {
      long keep = T - valp(p);
      GEN q = alloc_typed((ulong)keep + 2, t_SER);
      q[1] = p[1];
      for (long i = 2; i < keep + 2; i++) q[i] = p[i];
      p = q;
    }
    GEN c = comp(x, 2 + k);
    if (!gtestexact0(c)) {
      GEN t = gtimes(c, p);
      for (long j = k * ey; j < T; j++) {
        GEN a = ser_coeff(t, j);
        if (!gtestexact0(a)) S[2 + j] = (long)gplus(comp(S, 2 + j), a);
      }
    }
    // More than half of the stack that was free at av is used up; S and p are the only values made
    // here that later rounds need.
    if (avma < (bot + av) / 2) {
      if (debugmem_level > 1) vesk_warn(e_WARNMEM, "gsubst");
      GEN* keep[2] = {&S, &p};
      gerepile_many(av, keep, 2);
    }
  }
  // The lowest coefficients may have become zero, so the valuation has to be set right before
  // multiplying by y^e.
  S = normalize(S);
  return times_power(S, y, e);
}

static GEN subst_ser(GEN x, long v, GEN y) {
  long w = varn(x), e = valp(x), n = lg(x) - 2;
  if (w > v) return gdup(x);
  // v sits in the coefficients. They are treated as a polynomial in w, and the result is expanded
  // again to n terms, since y may itself involve w; the valuation dropped by ser_coeff_pol is put
  // back last.
  if (w < v) {
    GEN P = subst(ser_coeff_pol(x), v, y);
    return times_var_power(taylor(P, w, n), w, e);
  }
  switch (typ(y)) {
    case t_SER: {
      long u = varn(y), ey = valp(y);
      if (ey < 1) return zero_ser(u, product_or_error(e + n, ey, e_VALPOVF));
      if (n == 0) return zero_ser(u, product_or_error(e, ey, e_VALPOVF));
      // In another variable the coefficients of x may still depend on u, so the sum is built by
      // Horner's rule with general arithmetic instead of slot by slot.
      if (u != w) {
        GEN r = zero_ser(u, 0);
        for (long i = n - 1; i >= 0; i--) r = gplus(gtimes(r, y), comp(x, 2 + i));
        return times_power(r, y, e);
      }
      return ser_compose(x, y, e, n, ey);
    }
    case t_POL: case t_RFRAC: {
      if (typ(y) == t_POL && lg(y) == 2) {
        // the exact zero: the constant term when there is one
        if (e < 0) vesk_error(e_DIVZERO);
        if (e > 0) return zero_ser(v, e + n);
        return scalar_to_ser(comp(x, 2), v, n);
      }
      long u = gvar(y);
      // y must vanish at u = 0, otherwise its powers would not rise in degree and the infinite sum
      // would have no meaning.
      long k = ggval(y, pol_x(u));
      if (k < 1) err_subst("non positive valuation in a series substitution");
      GEN P = subst(ser_coeff_pol(x), v, y);
      // The unknown tail of x starts at the n-th power of y, which has valuation n * k, hence that
      // many terms. The factor y^e is applied afterwards because P leaves out the valuation of x.
      GEN s = taylor(P, u, product_or_error(n, k, e_LGOVF));
      return times_power(s, y, e);
    }
    default:
      err_subst("non polynomial or series type substituted in a series");
  }
}

// The polynomial x in v at the square matrix y, by Horner's rule.
static GEN pol_at_matrix(GEN x, GEN y) {
  long l = lg(x), n = lg(y) - 1;
  // A constant needs its own case because the line below reads two coefficients. The zero
  // polynomial is handled by subst_i before coming here.
  if (l == 3) return matscalar(comp(x, 2), n);
  GEN r = gaddmat(comp(x, l - 2), gtimes(comp(x, l - 1), y));
  for (long i = l - 3; i >= 2; i--) r = gaddmat(comp(x, i), gtimes(r, y));
  return r;
}

static GEN subst_i(GEN x, long v, GEN y) {
  long tx = typ(x);
  // Types below t_POLMOD contain no variable. A t_POLMOD whose modulus is in v is also a constant,
  // since v there is bound by the modulus.
  if (tx < t_POLMOD || (tx == t_POLMOD && varn(comp(x, 1)) >= v)) return subst_constant(x, y);
  switch (tx) {
    case t_POLMOD: {
      GEN m = subst_i(comp(x, 1), v, y), r = subst_i(comp(x, 2), v, y);
      if (typ(m) != t_POL) err_subst("forbidden substitution in a scalar type");
      // The main variable of r comes before that of m, so r is not reduced as a whole; its
      // coefficients are reduced one by one.
      if (gvar(r) < varn(m))
        return normalizepol(map_components(r, [&](GEN c) { return mod(c, m); }));
      return mod(r, m);
    }
    case t_POL: {
      long w = varn(x), l = lg(x), n = subst_matrix_size(y);
      if (l == 2) return n >= 0 ? matscalar(gen_0, n) : gen_0;
      if (w == v) return n >= 0 ? pol_at_matrix(x, y) : poleval(x, y);
      if (w > v) return subst_constant(x, y);
      // If y has only variables after w, the new coefficients still fit under w and can be
      // replaced in place. Leading ones may vanish, hence normalizepol.
      if (gvar(y) > w) return normalizepol(map_components(x, [&](GEN c) { return subst_i(c, v, y); }));
      // Here y may involve w or a variable before it, so the result is rebuilt by arithmetic,
      // which restores the variable order. Putting X for Y in X*Y must give X^2, not a polynomial
      // in X with X as a coefficient.
      GEN X = pol_x(w);
      GEN r = subst_i(comp(x, l - 1), v, y);
      for (long i = l - 2; i >= 2; i--) r = gplus(gtimes(r, X), subst_i(comp(x, i), v, y));
      return r;
    }
    case t_SER:
      return subst_ser(x, v, y);
    case t_RFRAC: {
      GEN a = subst_i(comp(x, 1), v, y);
      return gquotient(a, subst_i(comp(x, 2), v, y));
    }
    case t_VEC: case t_COL: case t_MAT:
      return map_components(x, [&](GEN c) { return subst_i(c, v, y); });
    default:
      return gdup(x);
  }
}

GEN subst(GEN x, long v, GEN y) {
  switch (typ(y)) {
    case t_QFR: case t_QFI: case t_VEC: case t_COL:
      err_subst("forbidden substitution by a vector");
    case t_MAT:
      if (lg(y) > 1 && lg(comp(y, 1)) != lg(y)) err_subst("forbidden substitution by a non square matrix");
      break;
    default:
      break;
  }
  ulong av = avma;
  // subst_i may hand back parts shared with its arguments; the copy gives the caller a result of
  // its own.
  return gerepile_copy(av, subst_i(x, v, y));
}

// ---------------------------------------------------------------------------
// Simultaneous substitution.

GEN substvec(GEN x, GEN V, GEN W) {
  long tv = typ(V), tw = typ(W);
  if ((tv != t_VEC && tv != t_COL) || (tw != t_VEC && tw != t_COL)) vesk_error(e_TYPE, "substvec");
  long l = lg(V);
  if (lg(W) != l) err_subst("different number of variables and values in substvec");
  for (long i = 1; i < l; i++) {
    GEN a = comp(V, i);
    // a variable: the monomial of degree 1 with coefficient 1
    if (!is_monomial(a) || lg(a) != 4 || !gtestone(comp(a, 3))) err_subst("not a variable in substvec");
  }
  ulong av = avma;
  temp_variables temps;
  GEN T = alloc_typed((ulong)l, t_VECSMALL);
  // Going through fresh variables makes the substitution simultaneous. With V = [a, b] and W = [b,
  // a], a - b becomes b - a; replacing directly one after the other would turn it into b - b = 0
  // at the first step.
  for (long i = 1; i < l; i++) {
    T[i] = temps.take();
    x = subst(x, varn(comp(V, i)), pol_x(T[i]));
  }
  for (long i = 1; i < l; i++) x = subst(x, T[i], comp(W, i));
  return gerepile_copy(av, x);
}

// ---------------------------------------------------------------------------
// Polynomial substitution.

GEN substpol_general(GEN x, GEN y, GEN z) {
  // Computes modulo y - T for a new variable T, so that y turns into T, and then puts z for T. For
  // x = X^4 + X and y = X^2, the remainder modulo X^2 - T is T^2 + X, which gives z^2 + X.
  ulong av = avma;
  temp_variables temps;
  const long tv = temps.take();
  GEN T = pol_x(tv);
  GEN ys = simplify_i(y), P;
  if (typ(ys) == t_RFRAC)
    P = gminus(comp(ys, 1), gtimes(T, comp(ys, 2)));
  else
    P = gminus(ys, T);
  long vy = gvar(ys);
  // T has to come after the main variable of y, so that P is a polynomial in vy with T in its
  // coefficients.
  if (vy >= tv) err_subst("subst: unexpected variable precedence");
  GEN r = gtimes(x, mod(gen_1, P));
  // The result is a t_POLMOD at the top level, or has such elements inside, as when x is a vector;
  // lift_v then removes them for the variable vy.
  r = typ(r) == t_POLMOD ? comp(r, 2) : lift_v(r, vy);
  return gerepile_copy(av, subst(r, tv, z));
}

GEN substpol(GEN x, GEN y, GEN z) {
  if (typ(y) == t_POL && is_monomial(y) && gtestone(comp(y, lg(y) - 1))) {
    // For y = v^d it is enough to rewrite x in v^d and substitute z for v, without a division by a
    // modulus. A constant y has d = 0 and goes on to the general method.
    long v = varn(y), d = lg(y) - 3;
    if (d == 1) return subst(x, v, z);
    if (d >= 2) {
      ulong av = avma;
      // x not a function of v^d: error 1, and the general method
      GEN r = with_trap(
          1, [&]() -> GEN { return deflate_in(x, v, d); }, []() -> GEN { return nullptr; });
      if (r) return gerepile_copy(av, subst(r, v, z));
      // Drops what the failed attempt left on the stack.
      avma = av;
    }
  }
  return substpol_general(x, y, z);
}

// ---------------------------------------------------------------------------
// Series reversion.

GEN serreverse(GEN x) {
  if (typ(x) != t_SER) err_subst("not a series in serreverse");
  if (valp(x) != 1 || lg(x) < 3) err_subst("valuation not equal to 1 in serreverse");
  ulong av = avma;
  long n = lg(x) - 2, v = varn(x);
  GEN a1 = comp(x, 2);
  // With x = a1 * y, solving x(t) = s means y(t) = s / a1, so the answer is the reverse of y taken
  // at v / a1.
  if (!gtestone(a1)) {
    GEN y = gquotient(x, a1);
    y = gdup_shallow(y);
    // The quotient a1 / a1 need not be an exact 1. Storing gen_1 makes the recursive call skip
    // this branch; the shallow copy is there because of this write.
    y[2] = (long)gen_1;
    GEN r = serreverse(y);
    return gerepile_copy(av, subst(r, v, gquotient(pol_x(v), a1)));
  }
  // a[i] is the coefficient of v^i, 1 <= i <= n
  auto a = [&](long i) { return comp(x, i + 1); };
  // a(i) is zero for i > L, and the sums below use this to leave out zero products.
  long L = n;
  while (L > 1 && gtestzero(a(L))) L--;
  // w collects the answer. After round k, the coefficients of u up to degree k are those of v *
  // (v/x)^k, and by Lagrange's inversion formula the coefficient of v^k in w is U(k) / k. The
  // lines below set up the state for k = 2.
  GEN u = ser_alloc(n + 2, v, 1), w = ser_alloc(n + 2, v, 1);
  for (long i = 2; i < n + 2; i++) u[i] = w[i] = (long)gen_0;
  u[2] = w[2] = (long)gen_1;
  if (n > 1) {
    u[3] = (long)gmulsg(-2, a(2));
    w[3] = (long)negation(a(2));
  }
  // U(i), W(i): the coefficients of degree i of u and w
  auto U = [&](long i) { return comp(u, i + 1); };
  ulong lim = (bot + av) / 2;
  for (long k = 3; k <= n; k++) {
    // Goes from (v/x)^(k-1) to (v/x)^k by dividing by x/v. c must ascend: U(c) is still the old
    // value, while the U(d) with d < c are already new.
    for (long c = 2; c < k; c++) {
      GEN s = a(c);
      long d0 = c + 1 - L > 2 ? c + 1 - L : 2;
      for (long d = d0; d < c; d++) s = gplus(s, gtimes(U(d), a(c + 1 - d)));
      u[c + 1] = (long)gminus(U(c), s);
    }
    // Finds the new top coefficient U(k) from the lower ones. For x = v + v^2 and k = 3, the loop
    // above gives U(2) = -3, so s = 2 * 1 * (-3) = -6, U(3) = 6 and w gets 2, as in v - v^2 +
    // 2v^3.
    GEN s = gmulsg(k, a(k));
    long top = L < k - 1 ? L : k - 1;
    for (long i = 2; i <= top; i++) s = gplus(s, gmulsg(i, gtimes(a(i), U(k + 1 - i))));
    u[k + 1] = (long)negation(s);
    w[k + 1] = (long)gquotgs(comp(u, k + 1), k);
    if (avma < lim) {
      if (debugmem_level > 1) vesk_warn(e_WARNMEM, "recip");
      for (long i = k + 1; i <= n; i++) u[i + 1] = w[i + 1] = (long)gen_0;
      GEN* keep[2] = {&u, &w};
      // u and w may move here; the function U captures u by reference and so reads the new one.
      gerepile_many(av, keep, 2);
    }
  }
  return gerepile_copy(av, w);
}

// ---------------------------------------------------------------------------
// Polynomial evaluation.

GEN poleval(GEN x, GEN y) {
  long t = typ(x);
  if (t < t_POL) return gdup(x);
  ulong av = avma;
  if (t == t_RFRAC) {
    GEN a = poleval(comp(x, 1), y);
    return gerepile_copy(av, gquotient(a, poleval(comp(x, 2), y)));
  }
  long i0, l;  // coefficients x[i0], ..., x[l - 1], constant term first
  if (t == t_POL)
    i0 = 2;
  else if (t == t_VEC || t == t_COL)
    i0 = 1;
  else
    vesk_error(e_TYPE, "poleval");
  l = lg(x);
  if (l == i0) return gen_0;
  if (l == i0 + 1) return gdup(comp(x, i0));
  ulong lim = (bot + av) / 2;
  if (typ(y) == t_COMPLEX) {
    // y is a root of Y^2 - tr*Y + nm, so the polynomial is reduced to r*y + s with the real
    // numbers tr and nm, and y itself is multiplied in once at the end. For X^2 at y = i, tr = 0
    // and nm = 1 lead to r = 0, s = -1.
    GEN tr = gmul2n(comp(y, 1), 1), nm = cx_normsq(y);
    GEN r = comp(x, l - 1), s = comp(x, l - 2);
    for (long i = l - 3; i >= i0; i--) {
      // s needs the old r, so the new one waits in r2.
      GEN r2 = gplus(s, gtimes(tr, r));
      s = gminus(comp(x, i), gtimes(nm, r));
      r = r2;
      if (avma < lim) {
        if (debugmem_level > 1) vesk_warn(e_WARNMEM, "poleval: i = %ld", i);
        GEN* keep[4] = {&r, &s, &tr, &nm};
        gerepile_many(av, keep, 4);
      }
    }
    return gerepile_copy(av, gplus(gtimes(y, r), s));
  }
  GEN r = comp(x, l - 1);
  // Runs of exact zeros are skipped in one step: for X^5 + 2, r = 1, i = 6 and j falls to 2, so r
  // becomes 1 * y^5 + 2. The search stops at i0 even if the constant term is zero, so the last
  // power is still applied.
  for (long i = l - 2; i >= i0;) {
    long j = i;
    while (j > i0 && gtestexact0(comp(x, j))) j--;
    // coefficients i .. j + 1 are exact zeros: one multiplication by y^(i - j + 1)
    r = gplus(gtimes(r, i == j ? y : gpow_word(y, i - j + 1)), comp(x, j));
    i = j - 1;
    if (avma < lim) {
      if (debugmem_level > 1) vesk_warn(e_WARNMEM, "poleval: i = %ld", j);
      r = gerepile_copy(av, r);
    }
  }
  return gerepile_copy(av, r);
}

// ---------------------------------------------------------------------------
// Quadratic, bilinear and Hermitian forms.

// The checks shared by the forms: 0 for an empty form (then the value is 0).
static long form_check(GEN q, GEN x, GEN y, const char* name) {
  if (typ(q) != t_MAT) vesk_error(e_MISC, "invalid data in %s", name);
  long l = lg(q);
  if (l == 1) {
    // An empty form accepts an empty vector of any vector type, whereas below the vectors must be
    // columns of the size of the form. A null y means that there is just one vector.
    bool empty = is_vec_type(typ(x)) && lg(x) == 1 && (!y || (is_vec_type(typ(y)) && lg(y) == 1));
    if (!empty) vesk_error(e_MISC, "invalid data in %s", name);
    return 0;
  }
  if (lg(comp(q, 1)) != l) vesk_error(e_MISC, "invalid quadratic form in %s", name);
  if (typ(x) != t_COL || lg(x) != l || (y && (typ(y) != t_COL || lg(y) != l)))
    vesk_error(e_MISC, "invalid vector in %s", name);
  return l - 1;
}

// Reads the diagonal and the upper triangle, taking q as symmetric, and needs n >= 1. For q = [1,
// 3; 3, 2] and x = (1, 2), r starts at 1, s is 2*3 + 2*2 = 10, and the value is 1 + 2*10 = 21.
GEN qfeval_generic(GEN q, GEN x, long n) {
  ulong av = avma;
  GEN r = gtimes(mcoef(q, 1, 1), sqr(comp(x, 1)));
  for (long j = 2; j <= n; j++) {
    GEN s = gen_0;
    for (long i = 1; i < j; i++) s = gplus(s, gtimes(mcoef(q, i, j), comp(x, i)));
    s = gplus(gmul2n(s, 1), gtimes(mcoef(q, j, j), comp(x, j)));
    r = gplus(r, gtimes(comp(x, j), s));
  }
  return gerepile_copy(av, r);
}

// The entries of q and x must be integers. Mixed terms are summed apart and doubled once at the
// end, and zero coordinates are skipped, which saves a whole row when x[i] is zero.
GEN qfeval_int(GEN q, GEN x, long n) {
  ulong av = avma;
  GEN diag = gen_0, off = gen_0;
  for (long i = 1; i <= n; i++) {
    GEN xi = comp(x, i);
    if (!sgn(xi)) continue;
    diag = Z_add(diag, Z_mul(mcoef(q, i, i), Z_sqr(xi)));
    for (long j = i + 1; j <= n; j++) {
      GEN xj = comp(x, j);
      if (sgn(xj)) off = Z_add(off, Z_mul(mcoef(q, i, j), Z_mul(xi, xj)));
    }
  }
  return gc_result(av, Z_add(diag, Z_shift(off, 1)));
}

GEN qfeval(GEN q, GEN x) {
  long n = form_check(q, x, nullptr, "qfeval");
  return n ? qfeval_generic(q, x, n) : gen_0;
}

GEN qfbeval_generic(GEN q, GEN x, GEN y, long n) {
  ulong av = avma;
  GEN r = gen_0;
  for (long i = 1; i <= n; i++) {
    GEN xi = comp(x, i), yi = comp(y, i);
    r = gplus(r, gtimes(mcoef(q, i, i), gtimes(xi, yi)));
    // The entry q[i, j] also stands for q[j, i], so it multiplies both mixed products at once.
    for (long j = i + 1; j <= n; j++) {
      GEN c = gplus(gtimes(xi, comp(y, j)), gtimes(comp(x, j), yi));
      r = gplus(r, gtimes(mcoef(q, i, j), c));
    }
  }
  return gerepile_copy(av, r);
}

GEN qfbeval_int(GEN q, GEN x, GEN y, long n) {
  ulong av = avma;
  GEN r = gen_0;
  for (long i = 1; i <= n; i++) {
    GEN xi = comp(x, i), yi = comp(y, i);
    if (sgn(xi) && sgn(yi)) r = Z_add(r, Z_mul(mcoef(q, i, i), Z_mul(xi, yi)));
    for (long j = i + 1; j <= n; j++) {
      GEN xj = comp(x, j), yj = comp(y, j);
      // Products with a zero factor are not formed; if both drop out or cancel, the entry of q is
      // not used at all.
      GEN c = gen_0;
      if (sgn(xi) && sgn(yj)) c = Z_mul(xi, yj);
      if (sgn(xj) && sgn(yi)) c = Z_add(c, Z_mul(xj, yi));
      if (sgn(c)) r = Z_add(r, Z_mul(mcoef(q, i, j), c));
    }
  }
  return gc_result(av, r);
}

GEN qfbeval(GEN q, GEN x, GEN y) {
  long n = form_check(q, x, y, "qfbeval");
  return n ? qfbeval_generic(q, x, y, n) : gen_0;
}

GEN mul_realpart(GEN a, GEN b) {
  bool ca = typ(a) == t_COMPLEX, cb = typ(b) == t_COMPLEX;
  if (ca && cb) {
    ulong av = avma;
    // The imaginary part is not computed. When at most one factor is complex, the real part needs
    // a single product, as below.
    GEN r = gminus(gtimes(comp(a, 1), comp(b, 1)), gtimes(comp(a, 2), comp(b, 2)));
    return gc_result(av, r);
  }
  if (ca) return gtimes(comp(a, 1), b);
  if (cb) return gtimes(a, comp(b, 1));
  return gtimes(a, b);
}

// The sizes are not checked: B needs at least as many rows as A has columns. An A without columns
// gives m = 1 and so empty columns.
GEN mat_mul_realpart(GEN A, GEN B) {
  long n = lg(B), m = lg(A) > 1 ? lg(comp(A, 1)) : 1, K = lg(A);
  GEN z = alloc_typed((ulong)n, t_MAT);
  for (long i = 1; i < n; i++) {
    GEN c = alloc_typed((ulong)m, t_COL);
    z[i] = (long)c;
    for (long j = 1; j < m; j++) {
      // Taken after the column c is allocated, so the clean-up of each entry cannot touch c or the
      // entries already stored.
      ulong av = avma;
      GEN s = gen_0;
      for (long k = 1; k < K; k++) s = gplus(s, mul_realpart(mcoef(A, j, k), mcoef(B, k, i)));
      c[j] = (long)gerepile_copy(av, s);
    }
  }
  return z;
}

GEN hqfeval(GEN q, GEN x) {
  long n = form_check(q, x, nullptr, "hqfeval");
  if (!n) return gen_0;
  ulong av = avma;
  GEN off = gen_0, diag = gen_0;
  for (long i = 1; i <= n; i++) {
    // In a Hermitian form the entries (i, j) and (j, i) give conjugate terms, whose sum is twice
    // the real part. The upper triangle is therefore enough, with the doubling done once at the
    // end.
    GEN xi = comp(x, i), cxi = gconj(xi);
    for (long j = i + 1; j <= n; j++)
      off = gplus(off, mul_realpart(mcoef(q, i, j), gtimes(comp(x, j), cxi)));
    diag = gplus(diag, gtimes(mcoef(q, i, i), gnorm(xi)));
  }
  return gerepile_copy(av, gplus(gmul2n(off, 1), diag));
}

GEN qf_base_change(GEN q, GEN M, long flag) {
  if (typ(q) != t_MAT) vesk_error(e_MISC, "invalid data in qf_base_change");
  long l = lg(q);
  if (l == 1) {
    if (typ(M) != t_MAT || lg(M) != 1) vesk_error(e_MISC, "invalid data in qf_base_change");
    return alloc_typed(1, t_MAT);
  }
  if (lg(comp(q, 1)) != l) vesk_error(e_MISC, "invalid quadratic form in qfeval");
  if (typ(M) != t_MAT || lg(M) == 1 || lg(comp(M, 1)) != l)
    vesk_error(e_MISC, "invalid base change matrix in qf_base_change");
  // M may have a different number of columns than rows; the result has one row and one column for
  // each column of M.
  long k = lg(M), n = l - 1;
  GEN z = alloc_typed((ulong)k, t_MAT);
  for (long j = 1; j < k; j++) z[j] = (long)alloc_typed((ulong)k, t_COL);
  for (long i = 1; i < k; i++) {
    GEN ci = comp(M, i);
    // A nonzero flag selects the integer routines, so q and M must then have integer entries
    // throughout.
    GEN d = flag ? qfeval_int(q, ci, n) : qfeval_generic(q, ci, n);
    ((GEN)z[i])[i] = (long)d;
    // Entry (i, j) is the bilinear form at columns i and j of M. By symmetry it is computed once,
    // and both places hold the same object, so it must not be changed in place.
    for (long j = i + 1; j < k; j++) {
      GEN b = flag ? qfbeval_int(q, ci, comp(M, j), n) : qfbeval_generic(q, ci, comp(M, j), n);
      ((GEN)z[j])[i] = (long)b;
      ((GEN)z[i])[j] = (long)b;
    }
  }
  return z;
}

}  // namespace vesk
