// Interpolation, products and quotients of Dirichlet series, random
// integers and the two probes of the system, ranks of permutations, the
// reverse of a polmod and polynomials with given roots.
#include "arith/arith.h"
#include "generic/generic_local.h"
#include "generic/perm.h"
#include "linalg/linalg.h"
#include "generic/generic.h"
#include "polynomials/polynomials.h"

namespace vesk {

// ---------------------------------------------------------------------------
// Interpolation by Neville's scheme.

static GEN abscissa(GEN xa, long i) { return xa ? comp(xa, i) : int_from_word(i); }

// Starts from the ordinate nearest to x and adds one correction per column of Neville's table. c
// and d hold the two possible corrections at each place. A null xa means the abscissas 1 to n, and
// x may be a polynomial variable, which yields the interpolating polynomial.
GEN polint_neville(GEN xa, GEN ya, GEN x, long n, GEN* dy) {
  const ulong av = avma;
  const long tx = typ(x);
  long ns = 1;
  // Types without a usable order by distance skip the search and start at the first point. The
  // start affects the path and the error estimate, not the exact value.
  if (tx < t_POL && tx != t_INTMOD && tx != t_PADIC && tx != t_POLMOD) {
    // The abscissa closest to x, the first one on ties.
    GEN best = nullptr;
    for (long i = 1; i <= n; i++) {
      const ulong av2 = avma;
      // The distance stays on the stack when it becomes the new best, and a rejected one is
      // released at once.
      GEN d = gabs(gminus(x, abscissa(xa, i)), real_prec_words);
      if (!best || gcompare(d, best) < 0) {
        best = d;
        ns = i;
      } else
        avma = av2;
    }
  }
  GEN c = alloc_typed((ulong)n + 1, t_VEC), d = alloc_typed((ulong)n + 1, t_VEC);
  // c and d share the entries of ya. The loops replace pointers and never write into the entries,
  // so ya is unchanged.
  for (long i = 1; i <= n; i++) c[i] = d[i] = ya[i];
  GEN y = comp(ya, ns);
  GEN dif = gen_0;
  // s counts the places of the current column that lie before the path, and it steers the choice
  // between c and d below.
  long s = ns - 1;
  for (long m = 1; m < n; m++) {
    for (long i = 1; i <= n - m; i++) {
      GEN h0 = gminus(abscissa(xa, i), x);
      GEN h1 = gminus(abscissa(xa, i + m), x);
      GEN w = gminus(comp(c, i + 1), comp(d, i));
      // h0 - h1 is the difference of two abscissas and does not depend on x, so a zero means that
      // two points coincide.
      GEN den = gminus(h0, h1);
      if (gtestzero(den)) vesk_error(e_MISC, "two abcissas are equal in polint");
      den = gquotient(w, den);
      // Running i upwards matters: c[i + 1] must still belong to the previous column when it is
      // read for w.
      d[i] = (long)gtimes(h1, den);
      c[i] = (long)gtimes(h0, den);
    }
    // Keeps the path near the middle of the table. For ordinates 1, 4, 9 at abscissas 1, 2, 3 and
    // x = 5/2, y starts at 4, takes d[1] = 3/2 and then c[1] = 3/4, which gives 25/4.
    if (2 * s < n - m)
      dif = comp(c, s + 1);
    else
      dif = comp(d, s--);
    y = gplus(y, dif);
  }
  // The last correction added serves as the error estimate. y and dif must be preserved together,
  // since both lie above av.
  if (dy) {
    gerepile_all(av, 2, &y, &dif);
    *dy = dif;
    return y;
  }
  return gerepile_copy(av, y);
}

GEN polinterpolate(GEN xa, GEN ya, GEN x, GEN* e) {
  // A single vector is read as the ordinates, at the abscissas 1, 2, 3 and so on.
  if (!ya) {
    ya = xa;
    xa = nullptr;
  }
  const long ty = typ(ya);
  if ((ty != t_VEC && ty != t_COL) || (xa && typ(xa) != t_VEC && typ(xa) != t_COL))
    vesk_error(e_MISC, "not vectors in polinterpolate");
  const long n = lg(ya) - 1;
  if (xa && lg(xa) - 1 != n) vesk_error(e_MISC, "different lengths in polinterpolate");
  if (n == 0) vesk_error(e_MISC, "no data in polinterpolate");
  // One point gives a constant, and *e is then the same object as the result, not a separate copy.
  if (n == 1) {
    GEN y = gdup(comp(ya, 1));
    if (e) *e = y;
    return y;
  }
  const ulong av = avma;
  // Without x the interpolation is done at the variable number 0 and gives a polynomial.
  if (!x) x = pol_x(0);
  GEN dy;
  GEN y = polint_neville(xa, ya, x, n, e ? &dy : nullptr);
  if (!e) return gerepile_copy(av, y);
  gerepile_all(av, 2, &y, &dy);
  *e = dy;
  return y;
}

// ---------------------------------------------------------------------------
// Dirichlet series: entry k is the coefficient of k^-s.

// The index of the first nonzero entry, lg(x) when there is none.
static long first_nonzero(GEN x) {
  long i = 1;
  while (i < lg(x) && gtestzero(comp(x, i))) i++;
  return i;
}

// The number of entries of a result, refused when it cannot be a length.
static long dir_length(long long l) {
  // The bound arrives as a long long because it comes from a product of lengths, which need not
  // fit a word. It is checked before being narrowed.
  if (l < 0) l = 0;
  if (l >= (long long)LG_MASK) vesk_error(e_LGOVF);
  return (long)l;
}

// z[k] += c y, with the two unit factors by a sum or a difference.
static GEN add_times(GEN z, GEN c, GEN y) {
  // Coefficients 1 and -1 are frequent in such series, and these two tests avoid a product for
  // them.
  if (gtestone(c)) return gplus(z, y);
  if (gtestmone(c)) return gminus(z, y);
  return gplus(z, gtimes(c, y));
}

GEN dirmul(GEN x, GEN y) {
  if (typ(x) != t_VEC || typ(y) != t_VEC) vesk_error(e_TYPE, "dirmul");
  const ulong av = avma, lim = gc_limit(av);
  long lx = lg(x), ly = lg(y), dx = first_nonzero(x), dy = first_nonzero(y);
  // The inner operand is the one with the longer tail.
  if (ly - dy < lx - dx) {
    std::swap(x, y);
    std::swap(lx, ly);
    std::swap(dx, dy);
  }
  // Entry k of the product is known while k < lx * dy and k < ly * dx. With lx = 5, dy = 2, ly = 4
  // and dx = 1 the bounds are 10 and 4, so three entries result.
  long long a = (long long)lx * dy, b = (long long)ly * dx;
  const long nz = dir_length((a < b ? a : b) - 1);
  GEN z = zero_vec(nz);
  for (long j = dx; j < lx; j++) {
    GEN c = comp(x, j);
    if (gtestzero(c)) continue;
    // k stays equal to j * m by growing by j each turn, and the wider type keeps the start j * dy
    // from wrapping.
    for (long long m = dy, k = (long long)j * dy; m < ly && k <= nz; m++, k += j)
      z[k] = (long)add_times(comp(z, (long)k), c, comp(y, (long)m));
    // z is the one live object above av here, since x and y belong to the caller and c is read
    // afresh for each j.
    if (avma < lim) {
      if (debug_level) err_printf("doubling stack in dirmul\n");
      z = gerepile_copy(av, z);
    }
  }
  return gerepile_copy(av, z);
}

GEN dirdiv(GEN x, GEN y) {
  if (typ(x) != t_VEC || typ(y) != t_VEC) vesk_error(e_TYPE, "dirmul");
  // The first entry is divided by, so it must be nonzero. This is the condition for y to have an
  // inverse.
  if (lg(y) == 1 || first_nonzero(y) != 1) vesk_error(e_MISC, "not an invertible dirseries in dirdiv");
  const ulong av = avma;
  const long lx = lg(x), ly = lg(y), dx = first_nonzero(x);
  long long b = (long long)ly * dx;
  const long nz = dir_length((lx < b ? lx : b) - 1);
  GEN p = comp(y, 1);
  // xw is a working vector whose entries get replaced, so x itself is not changed. nz is below lx,
  // which keeps the copy in range.
  GEN xw = alloc_typed((ulong)nz + 1, t_VEC);
  for (long i = 1; i <= nz; i++) xw[i] = x[i];
  // Dividing both operands by p leaves the quotient the same and makes the first entry of y equal
  // to 1, so the main loop needs no further division.
  if (!gtestone(p)) {
    for (long i = 1; i <= nz; i++) xw[i] = (long)gquotient(comp(xw, i), p);
    GEN yw = alloc_typed((ulong)ly, t_VEC);
    for (long i = 1; i < ly; i++) yw[i] = (long)gquotient(comp(y, i), p);
    y = yw;
  }
  GEN z = zero_vec(nz);
  // Once the earlier steps have been subtracted, entry j of xw is the quotient's entry j, and its
  // multiples are removed from the entries 2j, 3j and so on. For x = 1, 0, 0, 0 and y = 1, 1, 1, 1
  // this yields 1, -1, -1, 0.
  for (long j = dx; j <= nz; j++) {
    GEN c = comp(xw, j);
    z[j] = (long)c;
    if (gtestzero(c)) continue;
    for (long m = 2, k = 2 * j; m < ly && k <= nz; m++, k += j) {
      GEN t = comp(xw, k), ym = comp(y, m);
      if (gtestone(c))
        xw[k] = (long)gminus(t, ym);
      else if (gtestmone(c))
        xw[k] = (long)gplus(t, ym);
      else
        xw[k] = (long)gminus(t, gtimes(c, ym));
    }
  }
  return gerepile_copy(av, z);
}

// ---------------------------------------------------------------------------
// Random integers and the probes.

GEN random(GEN N) {
  if (!N) return int_from_uword(rand_step());
  if (typ(N) != t_INT || sgn(N) <= 0) vesk_error(e_MISC, "invalid bound in random");
  // The integer kernel's draw: its top word is lowered also when every
  // lower word equals N's, so that N itself never comes out.
  return Z_random(N);
}

long getstack() { return (long)(top - avma); }
long gettime() { return timer_lap(); }

// ---------------------------------------------------------------------------
// Ranks of permutations.

GEN numtoperm(long n, GEN k) {
  if (n < 0) vesk_error(e_MISC, "n too small (%ld) in numtoperm", n);
  if (typ(k) != t_INT) vesk_error(33);
  if (n == 0) return alloc_typed(1, t_VEC);
  const ulong av = avma;
  // A negative rank is brought into 0 to n! - 1. A rank of n! or more needs no such step, because
  // the digits drawn below depend on k modulo n! alone.
  if (sgn(k) < 0) k = Z_mod(k, factorial_int(n));
  GEN p = alloc_typed((ulong)n + 1, t_VECSMALL);
  p[1] = 1;
  // The remainders of k by 2, 3, ..., n are its factorial digits, and digit r puts i in place r +
  // 1, pushing later entries right. For n = 3 and k = 4 the digits are 0 and 2, giving 2, 1 and
  // then 2, 1, 3.
  for (long i = 2; i <= n; i++) {
    ulong r;
    k = Z_divrem_uword(k, (ulong)i, &r);
    for (long j = i; j > (long)r + 1; j--) p[j] = p[j - 1];
    p[r + 1] = i;
  }
  GEN z = alloc_typed((ulong)n + 1, t_VEC);
  for (long i = 1; i <= n; i++) z[i] = p[i];
  avma = (ulong)z;
  // z holds raw words up to this point. They must become t_INT objects before gerepile_copy walks
  // through the vector.
  for (long i = 1; i <= n; i++) z[i] = (long)int_from_word(z[i]);
  z = gerepile_copy(av, z);
  return z;
}

GEN permtonum(GEN p) {
  const long t = typ(p);
  if (t != t_VEC && t != t_COL) vesk_error(e_MISC, "not a vector in permtonum");
  const long n = lg(p) - 1;
  const ulong av = avma;
  // The entries are removed one after the other below, so the work is done on a copy in words.
  GEN w = alloc_typed((ulong)n + 1, t_VECSMALL);
  for (long i = 1; i <= n; i++) {
    if (typ(comp(p, i)) != t_INT) vesk_error(e_TYPE, "permtonum");
    w[i] = int_to_word(comp(p, i));
  }
  GEN k = gen_0;
  // Undoes numtoperm from the largest value down: the place of m, counted from 0, is the digit,
  // and m is then removed. For 2, 1, 3 the digits are 2, 0, 0 and k goes 2, 4, 4.
  for (long m = n; m >= 1; m--) {
    long i = 0;
    while (i < m && w[i + 1] != m) i++;
    // A value that does not occur counts as digit 0.
    if (i == m) i = 0;
    k = Z_add_sword(Z_mul_uword((ulong)m, k), i);
    for (long j = i + 1; j < m; j++) w[j] = w[j + 1];
  }
  // Rank 0, the decreasing order, is reported as n!, so ranks run from 1 to n!. numtoperm gives
  // the same permutation for both: 3, 2, 1 has rank 6.
  if (!sgn(k)) k = factorial_int(n);
  return gerepile_copy(av, k);
}

// ---------------------------------------------------------------------------
// The reverse of a polmod: b with b(a) = x modulo T.

// The degree of a modulus, 0 for a constant.
static long modulus_degree(GEN T) { return typ(T) == t_POL ? lg(T) - 3 : 0; }

GEN polmod_reverse(GEN a, GEN T) {
  const long n = modulus_degree(T);
  if (n <= 0) return gdup(a);
  const ulong av = avma;
  // Modulo a linear T the variable is the constant -T0/T1, whatever a is.
  if (n == 1) return gerepile_copy(av, gquotient(negation(comp(T, 2)), comp(T, 3)));
  if (typ(a) != t_POL || gtestzero(a)) vesk_error(e_MISC, "reverse polmod does not exist");
  // The columns of M are the powers 1, a, ..., a^(n-1) modulo T, so solving for the second unit
  // vector finds the coefficients of b with b(a) = x. For T = X^2 - 2 and a = X + 1 it gives b = X
  // - 1.
  GEN M = polvec_to_coeffmat(RgX_powers(a, T, n - 1), n);
  GEN y = matsolve(M, unit_col(n, 2));
  return gerepile_copy(av, vec_to_pol(y, varn(T)));
}

GEN modreverse(GEN x) {
  if (typ(x) != t_POLMOD) vesk_error(e_MISC, "not a polmod in modreverse");
  GEN T = comp(x, 1), a = comp(x, 2);
  const long n = modulus_degree(T);
  if (n <= 0) return gdup(x);
  const ulong av = avma;
  const long v = varn(T);
  GEN Q;
  if (n == 1) {
    // In degree 1 the representative may be stored as a constant polynomial. Its coefficient is
    // taken out so that Q = X - a has a scalar constant term.
    if (typ(a) == t_POL && varn(a) == v) a = lg(a) == 2 ? gen_0 : comp(a, 2);
    Q = pol_alloc(4, v);
    Q[2] = (long)negation(a);
    Q[3] = (long)gen_1;
  } else
    Q = charpoly_mod(a, T, v);
  // The new modulus Q is the characteristic polynomial of a, the variable now standing for a, and
  // b expresses the old variable in it.
  GEN b = polmod_reverse(a, T);
  return gerepile_copy(av, make_polmod(b, Q));
}

// ---------------------------------------------------------------------------
// Polynomials with given roots, by a balanced product tree.

static GEN mul_gen(GEN a, GEN b) { return gtimes(a, b); }

// Gives LX - a, or LX + a when flag is set. L is stored by pointer, so all factors share it.
static GEN linear_factor(GEN L, GEN a, long v, long flag) {
  GEN z = pol_alloc(4, v);
  z[2] = (long)(flag ? gdup(a) : negation(a));
  z[3] = (long)L;
  return normalizepol(z);
}

static GEN quadratic_factor(GEN L, GEN s, GEN p, long v, long flag) {
  GEN z = pol_alloc(5, v);
  z[2] = (long)p;
  // The flag changes the sign of the sum alone, since the product of two roots is the same after
  // both change sign.
  z[3] = (long)(flag ? s : negation(s));
  z[4] = (long)L;
  return normalizepol(z);
}

static GEN roots_product(GEN factors, long m, long v) {
  if (!m) return pol_1(v);
  // The callers allocate for the largest possible count, so the vector is cut to the m entries
  // actually filled before the product tree reads it.
  set_lg(factors, (ulong)m + 1);
  return vec_prod_tree(factors, mul_gen);
}

GEN vec_roots_pol_lead(GEN L, GEN a, long v, long flag) {
  const ulong av = avma;
  const long n = lg(a) - 1;
  GEN f = alloc_typed((ulong)(n + 1) / 2 + 1, t_VEC);
  long m = 0;
  // Two roots go into each quadratic factor, which halves the leaves of the tree. Roots 1, 2, 3
  // with L = 1 give X^2 - 3X + 2 and X - 3.
  for (long i = 1; i + 1 <= n; i += 2) {
    GEN x = comp(a, i), y = comp(a, i + 1);
    f[++m] = (long)quadratic_factor(L, gplus(x, y), gtimes(x, y), v, flag);
  }
  if (n & 1) f[++m] = (long)linear_factor(L, comp(a, n), v, flag);
  return gerepile_copy(av, roots_product(f, m, v));
}

GEN vec_roots_pol(GEN a, long v) { return vec_roots_pol_lead(gen_1, a, v, 0); }

// The first r1 entries are real roots, and each later entry stands for itself and its conjugate.
GEN vec_roots_pol_conj(GEN a, long r1, long v) {
  const ulong av = avma;
  const long n = lg(a) - 1;
  GEN f = alloc_typed((ulong)n + 1, t_VEC);
  long m = 0, i = 1;
  for (; i + 1 <= r1; i += 2) {
    GEN x = comp(a, i), y = comp(a, i + 1);
    f[++m] = (long)quadratic_factor(gen_1, gplus(x, y), gtimes(x, y), v, 0);
  }
  // i equals r1 just when a real root was left without a partner. The increment then moves on to
  // the first complex root.
  if (i == r1) f[++m] = (long)linear_factor(gen_1, comp(a, i++), v, 0);
  for (; i <= n; i++) {
    GEN x = comp(a, i);
    // A conjugate pair contributes X^2 - (trace)X + norm with real coefficients: 1 + 2I gives X^2
    // - 2X + 5.
    f[++m] = (long)quadratic_factor(gen_1, gtrace(x), gnorm(x), v, 0);
  }
  return gerepile_copy(av, roots_product(f, m, v));
}

}  // namespace vesk
