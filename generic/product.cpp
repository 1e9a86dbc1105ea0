// The product of two objects of any types, the square, scaling by powers
// of two, the product by a machine word, and the normal form of rational
// functions.
#include "arith/modular.h"
#include "classgroup/classgroup.h"
#include "generic/generic_local.h"
#include "polynomials/modp.h"
#include "polynomials/polynomials.h"

namespace vesk {

// ---------------------------------------------------------------------------
// Polynomials whose coefficients are all residues modulo one p: products on
// the word (Flx) or multi-word (FpX) paths, every coefficient of the result
// a residue again.

// The modulus of the coefficients of x when they are all t_INTMOD of one
// modulus equal to p (p null: any); null otherwise.
GEN intmod_pol_modulus(GEN x, GEN p) {
  long l = lg(x);
  // The zero polynomial has no coefficient to supply a modulus, so callers take their general
  // path.
  if (l == 2) return nullptr;
  for (long i = 2; i < l; i++) {
    GEN c = comp(x, i);
    if (typ(c) != t_INTMOD) return nullptr;
    GEN q = comp(c, 1);
    if (!p)
      p = q;
    else if (!same_int_modulus(p, q))
      return nullptr;
  }
  // This pointer belongs to a coefficient of x or is the caller's p; nothing is copied.
  return p;
}

// Replaces each t_INTMOD coefficient by its integer residue. The residues are shared with x, so
// the result is good only as long as x is.
GEN intmod_pol_lift(GEN x) {
  long l = lg(x);
  GEN z = alloc_typed((ulong)l, t_POL);
  z[1] = x[1];
  for (long i = 2; i < l; i++) z[i] = compref(x, i)[2];
  return z;
}

// x y (y null: x^2) modulo p.
static GEN intmod_pol_mul(GEN x, GEN y, GEN p) {
  ulong av = avma;
  GEN X = intmod_pol_lift(x), Y = y ? intmod_pol_lift(y) : nullptr, z;
  // A modulus of one limb goes through the Flx routines, a longer one through FpX on the integer
  // lifts.
  if (lgefint(p) == 3) {
    ulong pp = (ulong)p[2];
    GEN a = ZX_modp_Flx(X, pp);
    z = Flx_to_intpol(Y ? Flx_times(a, ZX_modp_Flx(Y, pp), pp) : Flx_square(a, pp));
  } else {
    z = Y ? FpX_prod(X, Y, p) : FpX_square(X, p);
  }
  long l = lg(z);
  GEN r = pol_alloc(l, varn(x));
  // Each integer coefficient gets its modulus back, and normalizepol then restores the rule on
  // leading zeros.
  for (long i = 2; i < l; i++) r[i] = (long)make_intmod(comp(z, i), p);
  return gc_result(av, normalizepol(r));
}

// ---------------------------------------------------------------------------
// Series.

// Coefficient k of the product of x and y (coefficient arrays from word 2,
// L - 2 terms) by the convolution that skips exact zeros.  yzero[i] marks
// the exact zeros of y.
static GEN ser_mul_naive(GEN x, GEN y, long L, long v, long e) {
  long n = L - 2;
  // The table lives outside the stack, so the scope guard must free it, also when a coefficient
  // operation raises an error. At least one byte is requested even for n = 0.
  char* yzero = (char*)vesk_malloc((size_t)(n > 0 ? n : 1));
  scope_exit release([&] { vesk_free(yzero); });
  for (long i = 0; i < n; i++) yzero[i] = (char)gtestexact0(comp(y, i + 2));
  GEN z = ser_alloc(L, v, e);
  // mx and my are the highest indices up to k where x and y have a coefficient that is not an
  // exact zero; -1 means none so far.
  long mx = -1, my = -1;
  for (long k = 0; k < n; k++) {
    if (!gtestexact0(comp(x, k + 2))) mx = k;
    if (!yzero[k]) my = k;
    ulong av = avma;
    GEN s = gen_0;
    // i indexes y and k - i indexes x, so k - i <= mx and i <= my bound the sum. If x is 1
    // followed by exact zeros, mx stays 0 and k = 5 leaves only i = 5. With mx < 0 the range is
    // empty.
    long from = mx < 0 ? k + 1 : k - mx, to = my < k ? my : k;
    for (long i = from; i <= to; i++) {
      if (yzero[i]) continue;
      s = gplus(s, gtimes(comp(y, i + 2), comp(x, k - i + 2)));
    }
    // z was allocated before the loop, so each coefficient's scratch can be collected without
    // touching it.
    z[k + 2] = (long)gc_result(av, s);
  }
  return z;
}

// The first l words of a series as a polynomial of its variable, without
// high exact zeros; coefficients shared.
static GEN ser_as_pol(GEN x, long l) {
  while (l > 2 && gtestexact0(comp(x, l - 1))) l--;
  GEN z = alloc_typed((ulong)l, t_POL);
  z[1] = (long)((l > 2 ? sign_field(1) : 0) | varn_field(varn(x)));
  for (long i = 2; i < l; i++) z[i] = x[i];
  return z;
}

static GEN ser_mul(GEN x, GEN y) {
  // The product is known to as many terms as the shorter factor, and the valuations add.
  long L = lg(x) < lg(y) ? lg(x) : lg(y), v = varn(x);
  long e = valp(x) + valp(y);
  (void)valp_field(e);
  // A factor without known terms leaves only the error term, at the summed valuation.
  if (L == 2) return zero_ser(v, e);
  ulong av = avma;
  if (L > 200) {
    // Above 198 terms the general polynomial product takes over from the convolution.
    GEN p = RgX_prod(ser_as_pol(x, L), ser_as_pol(y, L));
    GEN z = ser_alloc(L, v, e);
    // The polynomial product can be longer than L, and its high terms are cut off as unknown. It
    // can also be shorter, since ser_as_pol drops high exact zeros, and is then filled up with
    // exact zeros.
    for (long i = 2; i < L; i++) z[i] = i < lg(p) ? p[i] : (long)gen_0;
    return gc_result(av, normalize(z));
  }
  GEN z = ser_mul_naive(x, y, L, v, e);
  // Leading terms can cancel, as 2 and 3 modulo 6 do, so the result has to be normalized.
  return gc_result(av, normalize(z));
}

// Main object x (polynomial-like) times a coefficient y.
static GEN main_times_coeff(GEN x, GEN y) {
  switch (typ(x)) {
    case t_POL:
      return pol_mulscalar(x, y);
    case t_SER: {
      // An exact zero wipes out the error term too, so the result is the exact zero polynomial and
      // not a zero series.
      if (gtestexact0(y)) return zero_pol(varn(x));
      ulong av = avma;
      long l = lg(x);
      GEN z = alloc_typed((ulong)l, t_SER);
      z[1] = x[1];
      for (long i = 2; i < l; i++) z[i] = (long)gtimes(comp(x, i), y);
      return gc_result(av, normalize(z));
    }
    case t_RFRAC: {
      ulong av = avma;
      GEN n = comp(x, 1), d = comp(x, 2);
      // Cancels y against the denominator first. What is left of y then multiplies the numerator,
      // which is already prime to d.
      GEN q = gred(y, d);
      if (typ(q) == t_RFRAC)
        return gc_result(av, rfrac_make_reduced(gtimes(comp(q, 1), simplify_i(n)), comp(q, 2)));
      return gc_result(av, gtimes(q, simplify_i(n)));
    }
    case t_QFR: case t_QFI:
      // A quadratic form accepts only the integer 1 as a factor and comes back as a copy.
      if (typ(y) == t_INT && gtestone(y)) return gdup(x);
      err_forbidden("*", x, y);
    default:
      err_forbidden("*", x, y);
  }
}

// A polynomial p and a series s in one variable.
static GEN pol_times_ser(GEN p, GEN s) {
  long v = varn(p);
  if (lg(p) == 2) return zero_pol(v);
  ulong av = avma;
  GEN p1;
  // Splits p into X^w p1, where p1 has a nonzero constant term. For p = X^2 + X^3 this gives w = 2
  // and p1 = 1 + X.
  long w = pol_lowvaluation(p, &p1);
  if (lg(s) == 2) {
    avma = av;
    return zero_ser(v, valp(s) + w);
  }
  GEN r;
  // A single coefficient left in p1 means p is a monomial, so scaling the series is enough and no
  // convolution is needed.
  if (lg(p1) == 3) {
    GEN c = comp(p1, 2);
    if (gtestexact0(c)) {
      avma = av;
      return zero_pol(v);
    }
    r = main_times_coeff(s, c);
  } else {
    // p1 becomes a series as long as s, so the product keeps all the terms of s. The guard
    // releases t if it is a heap block.
    GEN t = greffe(p1, lg(s), 0);
    heap_block_guard guard(t);
    r = ser_mul(t, s);
  }
  if (typ(r) == t_SER && w) {
    // The valuation is changed in place, so r must be an object made here. The stack grows
    // downwards: an address at or above av, or off the stack, belongs to someone else and is
    // copied first.
    if (!on_stack(r) || (ulong)r >= av) r = gdup(r);
    // Puts back the factor X^w: if s has valuation -1 and w = 2, the product ends with valuation
    // 1.
    set_valp(r, valp(r) + w);
  }
  return gc_result(av, r);
}

// ---------------------------------------------------------------------------
// Rational functions.

GEN rfrac_make_reduced(GEN num, GEN den) {
  // A denominator that is not a polynomial of positive degree (a scalar, or
  // a constant left by an earlier step) makes no rational function: the
  // value is the quotient, so that no ill-formed object ever escapes.
  if (typ(den) != t_POL) return gquotient(num, den);
  if (lg(den) == 2) vesk_error(e_DIVZERO);
  // A constant denominator is replaced by its one coefficient, so the result can be a polynomial
  // or a scalar.
  if (lg(den) == 3) return gquotient(num, comp(den, 2));
  ulong av = avma;
  // Takes the contents c of den and k of num apart and puts k/c back in lowest terms. For 6X / (4X
  // + 8): c = 4, k = 6, den = X + 2, num = X, k/c = 3/2, and the result is 3X / (2X + 4).
  // Polynomial common factors are not looked for here; callers remove them with gred.
  GEN c = content(den), k, f;
  bool num_is_pol = typ(num) == t_POL && varn(num) == varn(den);
  // A numerator that is not a polynomial in den's variable is a coefficient as a whole and serves
  // as its own content; num then becomes 1.
  k = num_is_pol ? content(num) : num;
  if (!gtestone(c)) {
    den = RgX_div_scalar(den, c);
    if (gtestone(k))
      f = inverse(c);
    else if (!gtestzero(k)) {
      f = gquotient(k, c);
      num = (k == num) ? gen_1 : gquotient(num, k);
    } else {
      // A zero k cannot be divided out of num, so num takes the division by c itself and the
      // factor f is 1.
      num = gquotient(num, c);
      f = gen_1;
    }
  } else {
    // Both contents are 1, so there is nothing to move between numerator and denominator.
    if (gtestone(k)) return gc_result(av, make_rfrac(gdup(num), gdup(den)));
    f = k;
    num = (k == num) ? gen_1 : gquotient(num, k);
  }
  GEN fn, fd;
  if (typ(f) == t_POL) {
    // f can still be a polynomial in another variable. Contents are taken until a non-polynomial e
    // is left, and the denominator of e clears f.
    GEN e = f;
    while (typ(e) == t_POL) e = content(e);
    GEN dd = denom_generic(e);
    fn = gtimes(f, dd);
    fd = dd;
  } else {
    fd = denom_generic(f);
    fn = numer_generic(f, fd);
  }
  // The numerator of f goes to num and its denominator to den, so no fractional content is left in
  // the quotient.
  return gc_result(av, make_rfrac(gtimes(num, fn), gtimes(den, fd)));
}

// The combination of two reduced quotients a and b.
static GEN rfrac_combine(GEN a, GEN b) {
  bool ra = typ(a) == t_RFRAC, rb = typ(b) == t_RFRAC;
  // The callers cancelled across the two factors already, so only the contents need care here.
  if (ra && rb)
    return rfrac_make_reduced(gtimes(comp(a, 1), comp(b, 1)), gtimes(comp(a, 2), comp(b, 2)));
  // Leaves the rational function, if there is one, in a, so the single-quotient case is written
  // once.
  if (rb) std::swap(a, b), std::swap(ra, rb);
  if (ra) {
    // Smaller variable numbers are the main ones. If b involves den's variable or one ahead of it,
    // it goes through main_times_coeff, whose gred can cancel; otherwise b is a mere coefficient.
    if (gvar(b) <= varn(comp(a, 2))) return main_times_coeff(a, b);
    return rfrac_make_reduced(gtimes(comp(a, 1), b), comp(a, 2));
  }
  return gtimes(a, b);
}

static GEN rfrac_mul(GEN x, GEN y) {
  ulong av = avma;
  // Both factors are in lowest terms, so common factors occur only crosswise, between one
  // numerator and the other denominator. For X/(X+1) times (X+1)/X both quotients reduce to 1.
  GEN a = gred(comp(x, 1), comp(y, 2)), b = gred(comp(y, 1), comp(x, 2));
  return gc_result(av, rfrac_combine(a, b));
}

// A polynomial or series p and a rational function y in one variable.
static GEN poltype_times_rfrac(GEN p, GEN y) {
  ulong av = avma;
  GEN n = comp(y, 1), d = comp(y, 2);
  // A series absorbs the rational function: multiply by the numerator, then divide by the
  // denominator.
  if (typ(p) == t_SER) return gc_result(av, gquotient(gtimes(p, n), d));
  // n and d are already coprime, so only p has to be cancelled against d.
  GEN q = gred(p, d);
  if (typ(q) == t_RFRAC)
    return gc_result(av, rfrac_make_reduced(gtimes(comp(q, 1), simplify_i(n)), comp(q, 2)));
  return gc_result(av, gtimes(q, simplify_i(n)));
}

// ---------------------------------------------------------------------------
// Residues modulo polynomials.

// r reduced by Euclidean division by m when it is a polynomial of m's
// variable at least as long as m.
static GEN polmod_reduce(GEN r, GEN m) {
  if (typ(r) == t_POL && varn(r) == varn(m) && lg(r) >= lg(m))
    return poldivrem(r, m, DIV_REM);
  // Anything shorter than m, or in another variable, is already reduced and comes back as the same
  // object, not a copy.
  return r;
}

static GEN polmod_mul(GEN x, GEN y) {
  GEN m1 = comp(x, 1), m2 = comp(y, 1);
  ulong av = avma;
  if (m1 == m2 || gtestequal(m1, m2)) {
    GEN r = polmod_reduce(gtimes(comp(x, 2), comp(y, 2)), m1);
    return gc_result(av, make_polmod(r, gdup(m1)));
  }
  if (varn(m1) == varn(m2)) {
    // With two moduli in one variable the product is known only modulo their gcd. For X mod X^2 -
    // 1 times X mod X - 1 the result is 1 mod X - 1.
    GEN g = srgcd(m1, m2);
    GEN r = gremainder(gtimes(comp(x, 2), comp(y, 2)), g);
    return gc_result(av, make_polmod(r, g));
  }
  // With different variables, the modulus of the smaller variable number stays outside and the
  // other polmod becomes a coefficient. m1 and m2 no longer match x and y after the swap, so the
  // components are read again below.
  if (varn(m2) < varn(m1)) std::swap(x, y);
  GEN z = alloc_typed(3, t_POLMOD);
  z[1] = (long)gdup(comp(x, 1));
  z[2] = (long)gtimes(comp(x, 2), y);
  return z;
}

// ---------------------------------------------------------------------------
// Vectors and matrices.

static GEN vec_times_scalar(GEN v, GEN s) {  // s on the left of every entry
  return map_components(v, [&](GEN c) { return gtimes(s, c); });
}

// Sum of a(i) b(i) for i = 1 .. n, from the exact 0, skipping exact-zero
// right factors; a and b read through the accessors.
template <class A, class B>
static GEN dot_skip(long n, A a, B b) {
  ulong av = avma;
  GEN s = gen_0;
  for (long k = 1; k <= n; k++) {
    GEN r = b(k);
    // Only exact zeros are skipped; a zero such as 0.0 still takes part, because its precision
    // affects the sum.
    if (gtestexact0(r)) continue;
    s = gplus(s, gtimes(a(k), r));
  }
  return gc_result(av, s);
}

// The row count is read from the first column, so a matrix without columns reports 0 rows.
static long mat_rows(GEN m) { return lg(m) == 1 ? 0 : lg(comp(m, 1)) - 1; }

static GEN mat_mul(GEN x, GEN y) {
  long nx = lg(x) - 1, ny = lg(y) - 1;
  // Comes before the size check, because an empty y reports 0 rows and would not match a nonempty
  // x.
  if (!ny) return alloc_typed(1, t_MAT);
  if (mat_rows(y) != nx) err_impossible("*", x, y);
  // If x has no columns, y must have 0 rows, and the result is then ny empty columns.
  long rows = mat_rows(x);
  GEN z = alloc_typed((ulong)ny + 1, t_MAT);
  for (long j = 1; j <= ny; j++) {
    GEN c = alloc_typed((ulong)rows + 1, t_COL), yj = comp(y, j);
    z[j] = (long)c;
    for (long i = 1; i <= rows; i++)
      c[i] = (long)dot_skip(nx, [&](long k) { return mcoef(x, i, k); },
                            [&](long k) { return comp(yj, k); });
  }
  return z;
}

// At least one operand is a vector type. Pairs with no product, such as row by row or column by
// column, leave the switch and end in the error at the bottom.
static GEN vector_product(GEN x, GEN y) {
  long tx = typ(x), ty = typ(y);
  bool vx = is_vec_type(tx), vy = is_vec_type(ty);
  if (!vx || !vy) {
    GEN v = vx ? x : y, s = vx ? y : x;
    // Lists and the types after them cannot scale a vector.
    if (typ(s) >= t_LIST) err_forbidden("*", x, y);
    return vec_times_scalar(v, s);
  }
  long nx = lg(x) - 1, ny = lg(y) - 1;
  switch (tx) {
    case t_VEC:
      if (ty == t_COL) {
        if (nx != ny) err_impossible("*", x, y);
        // Row by column is the one pairing here that gives a single value; for two empty vectors
        // it is the exact 0.
        return dot_skip(nx, [&](long k) { return comp(x, k); }, [&](long k) { return comp(y, k); });
      }
      if (ty == t_MAT) {
        if (!ny) return alloc_typed(1, t_VEC);
        if (mat_rows(y) != nx) err_impossible("*", x, y);
        GEN z = alloc_typed((ulong)ny + 1, t_VEC);
        for (long j = 1; j <= ny; j++) {
          GEN yj = comp(y, j);
          z[j] = (long)dot_skip(nx, [&](long k) { return comp(x, k); },
                                [&](long k) { return comp(yj, k); });
        }
        return z;
      }
      break;
    case t_COL:
      if (ty == t_VEC) {
        GEN z = alloc_typed((ulong)ny + 1, t_MAT);
        for (long j = 1; j <= ny; j++) {
          // Column j of the outer product is x scaled by y[j]. If y[j] is itself a vector, the
          // result need not be a column, which the next check refuses.
          GEN c = gtimes(comp(y, j), x);
          if (typ(c) != t_COL) err_impossible("*", x, y);
          z[j] = (long)c;
        }
        return z;
      }
      if (ty == t_MAT) {
        // A column acts as a matrix with one column, so a nonempty y must have exactly one row.
        if (ny && mat_rows(y) != 1) err_impossible("*", x, y);
        GEN z = alloc_typed((ulong)ny + 1, t_MAT);
        for (long j = 1; j <= ny; j++) z[j] = (long)gtimes(mcoef(y, 1, j), x);
        return z;
      }
      break;
    case t_MAT:
      if (ty == t_VEC) {
        // A row acts as a matrix with one row, so x must have exactly one column.
        if (nx != 1) err_impossible("*", x, y);
        GEN z = alloc_typed((ulong)ny + 1, t_MAT);
        for (long j = 1; j <= ny; j++) z[j] = (long)gtimes(comp(y, j), comp(x, 1));
        return z;
      }
      if (ty == t_COL) {
        if (nx != ny) err_impossible("*", x, y);
        long rows = nx ? mat_rows(x) : 0;
        GEN z = alloc_typed((ulong)rows + 1, t_COL);
        for (long i = 1; i <= rows; i++)
          z[i] = (long)dot_skip(nx, [&](long k) { return mcoef(x, i, k); },
                                [&](long k) { return comp(y, k); });
        return z;
      }
      if (ty == t_MAT) return mat_mul(x, y);
      break;
    default:
      break;
  }
  err_forbidden("*", x, y);
}

// Composition of permutations: result[i] = x[y[i]].
static GEN perm_compose(GEN x, GEN y, GEN ex, GEN ey) {
  // The lengths of x and y must already agree; equal_types_product checks this and the square
  // passes one object twice. For x = [2,3,1] and y = [2,1,3] the result is [3,2,1].
  long n = lg(x) - 1;
  GEN z = alloc_typed((ulong)n + 1, t_VECSMALL);
  for (long i = 1; i <= n; i++) {
    long k = y[i];
    // y[i] is used as an index into x, so a vector that is not a permutation must not read outside
    // it.
    if (k < 1 || k > n) {
      // Gives back z before the error is raised: z was the last object allocated, and its end is
      // where the stack stood before.
      avma = (ulong)(z + n + 1);
      err_forbidden("*", ex, ey);
    }
    z[i] = x[k];
  }
  return z;
}

// ---------------------------------------------------------------------------
// Equal types.

static GEN equal_types_product(GEN x, GEN y) {
  long t = typ(x);
  switch (t) {
    case t_INT:
      return Z_mul(x, y);
    case t_REAL:
      return R_mul(x, y);
    case t_INTMOD: {
      GEN N1 = comp(x, 1), N2 = comp(y, 1);
      if (same_int_modulus(N1, N2)) {
        GEN z = alloc_typed(3, t_INTMOD);
        return intmod_mul_into(z, N1, comp(x, 2), comp(y, 2));
      }
      ulong av = avma;
      // Residues with different moduli have a product known only modulo the gcd: 5 mod 6 times 3
      // mod 4 is 15 mod 2, that is 1 mod 2.
      GEN g = Z_gcd(N1, N2);
      GEN r = Z_mod(Z_mul(comp(x, 2), comp(y, 2)), g);
      return gc_result(av, make_intmod(r, g));
    }
    case t_FRAC: {
      ulong av = avma;
      GEN n1 = comp(x, 1), d1 = comp(x, 2), n2 = comp(y, 1), d2 = comp(y, 2);
      // Cancelling crosswise before multiplying keeps the numbers small and the result in lowest
      // terms. For 4/9 times 3/8: g1 = 4 and g2 = 3 leave 1/3 times 1/2 = 1/6.
      GEN g1 = Z_gcd(n1, d2), g2 = Z_gcd(d1, n2);
      if (!Z_equal_sword(1, g1)) {
        n1 = Z_divexact(n1, g1);
        d2 = Z_divexact(d2, g1);
      }
      if (!Z_equal_sword(1, g2)) {
        d1 = Z_divexact(d1, g2);
        n2 = Z_divexact(n2, g2);
      }
      GEN n = Z_mul(n1, n2), d = Z_mul(d1, d2);
      // A denominator of 1 must not stay in a t_FRAC, so the integer is returned.
      if (Z_equal_sword(1, d)) return gc_result(av, n);
      return gc_result(av, make_frac(n, d));
    }
    case t_COMPLEX: {
      ulong av = avma;
      GEN a = comp(x, 1), b = comp(x, 2), c = comp(y, 1), d = comp(y, 2);
      // Three products instead of four. For (1+2i)(3+4i): p1 = 3, p2 = 8, p3 = 3 * 7 = 21, so im =
      // 21 - 11 = 10 and re = 3 - 8 = -5.
      GEN p1 = gtimes(a, c), p2 = gtimes(b, d), p3 = gtimes(gplus(a, b), gplus(c, d));
      GEN im = gplus(p3, negation_i(gplus(p2, p1)));
      GEN re = gminus(p1, p2);
      // An exactly zero imaginary part gives back the real part alone; an inexact zero keeps the
      // complex form.
      if (gtestexact0(im)) return gc_result(av, re);
      return gc_result(av, make_complex(re, im));
    }
    case t_PADIC:
      return padic_mul(x, y);
    case t_QUAD: {
      if (!gtestequal(comp(x, 1), comp(y, 1))) err_impossible("*", x, y);
      ulong av = avma;
      GEN P = comp(x, 1), a = comp(x, 2), b = comp(x, 3), c = comp(y, 2), d = comp(y, 3);
      // With w the root of P, w^2 = -P0 - P1 w, where P0 and P1 are components 2 and 3 of P. The v
      // = b d units of w^2 put -P0 v into the rational part.
      GEN u = gtimes(a, c), v = gtimes(b, d), tt = gtimes(negation_i(comp(P, 2)), v);
      GEN s = gplus(gtimes(a, d), gtimes(b, c));
      // Adding v itself is right because a nonzero P1 is -1. For P = X^2 - X - 1, w times w gives
      // 1 + w.
      if (sgn(comp(P, 3))) s = gplus(s, v);
      GEN z = alloc_typed(4, t_QUAD);
      z[1] = (long)P;
      z[2] = (long)gplus(u, tt);
      z[3] = (long)s;
      return gc_result(av, z);
    }
    case t_POLMOD:
      return polmod_mul(x, y);
    case t_POL:
      if (varn(x) == varn(y)) {
        // The residue path needs one modulus throughout both factors; the second call checks y
        // against the modulus found in x.
        GEN p = intmod_pol_modulus(x, nullptr);
        if (p && (p = intmod_pol_modulus(y, p))) return intmod_pol_mul(x, y, p);
        return RgX_prod(x, y);
      }
      // The polynomial with the smaller variable number is the main one, and the other multiplies
      // each of its coefficients.
      if (varn(x) < varn(y)) return pol_mulscalar(x, y);
      return pol_mulscalar(y, x);
    case t_SER:
      if (varn(x) == varn(y)) return ser_mul(x, y);
      if (varn(x) < varn(y)) return main_times_coeff(x, y);
      return main_times_coeff(y, x);
    case t_RFRAC:
      return rfrac_mul(x, y);
    case t_QFR:
      return qfr_comp_red(x, y);
    case t_QFI:
      return compimag(x, y);
    case t_MAT:
      return mat_mul(x, y);
    case t_VECSMALL:
      if (lg(x) != lg(y)) err_forbidden("*", x, y);
      return perm_compose(x, y, x, y);
    default:
      err_forbidden("*", x, y);
  }
}

// ---------------------------------------------------------------------------
// Scalars of different types, tx < ty <= t_QUAD.

static GEN scalar_pair_product(GEN x, GEN y) {
  long tx = typ(x), ty = typ(y);
  ulong av = avma;
  switch (tx) {
    case t_INT:
      switch (ty) {
        case t_REAL:
          return R_mul_Z(x, y);
        case t_INTMOD: {
          GEN N = comp(y, 1);
          GEN z = alloc_typed(3, t_INTMOD);
          return intmod_mul_into(z, N, Z_mod(x, N), comp(y, 2));
        }
        case t_FRAC: {
          // Gives the integer 0, as a fraction with numerator 0 is not a valid t_FRAC.
          if (!sgn(x)) return gen_0;
          GEN n = comp(y, 1), d = comp(y, 2);
          // The fraction is reduced, so only x and d can share a factor. For 4 times 5/6: g = 2
          // gives 10/3; for 6 times 5/3 the denominator becomes 1 and the integer 10 is returned.
          GEN g = Z_gcd(x, d);
          if (Z_equal_sword(1, g)) return gc_result(av, make_frac(Z_mul(x, n), Z_copy(d)));
          GEN num = Z_mul(Z_divexact(x, g), n), den = Z_divexact(d, g);
          if (Z_equal_sword(1, den)) return gc_result(av, num);
          return gc_result(av, make_frac(num, den));
        }
        default:
          break;
      }
      break;
    case t_REAL:
      switch (ty) {
        case t_FRAC:
          // Multiplies by the numerator first and divides last, so the fraction itself is not
          // rounded to a real beforehand.
          return gc_result(av, R_div_Z(R_mul_Z(comp(y, 1), x), comp(y, 2)));
        case t_QUAD:
          return gc_result(av, gtimes(x, quad_to_real(y, lg(x))));
        case t_INTMOD: case t_PADIC:
          err_forbidden("*", x, y);
        default:
          break;
      }
      break;
    case t_INTMOD:
      switch (ty) {
        case t_FRAC: {
          GEN N = comp(x, 1);
          GEN z = alloc_typed(3, t_INTMOD);
          GEN a = Z_mod(Z_mul(comp(y, 1), comp(x, 2)), N);
          // The denominator must be invertible modulo N. For 3 mod 7 times 1/2 the quotient is 5,
          // since 2 * 5 = 10 = 3 mod 7.
          return intmod_div_into(z, N, a, Z_mod(comp(y, 2), N));
        }
        case t_PADIC: {
          GEN N = comp(x, 1);
          GEN z = alloc_typed(3, t_INTMOD);
          return intmod_mul_into(z, N, comp(x, 2), padic_to_residue(y, N));
        }
        default:
          break;
      }
      break;
    case t_COMPLEX:
      switch (ty) {
        case t_PADIC:
          // Bit 1 of p is set for p = 2 and for p = 3 mod 4, where -1 has no square root in Q_p,
          // so the product stays complex with p-adic parts. For p = 5 the bit is clear and x is
          // converted to a p-adic number instead.
          if (Z_low_limb(comp(y, 2)) & 2) {
            GEN z = alloc_typed(3, t_COMPLEX);
            z[1] = (long)gtimes(comp(x, 1), y);
            z[2] = (long)gtimes(comp(x, 2), y);
            return z;
          }
          return gc_result(av, padic_mul(cvtop2(x, y), y));
        case t_QUAD: {
          // The quadratic irrationality needs a real approximation; an exact complex number offers
          // no precision for it, so the product is refused.
          long prec = scalar_precision(x);
          if (!prec) err_impossible("*", x, y);
          return gc_result(av, gtimes(x, quad_to_real(y, prec)));
        }
        default:
          break;
      }
      break;
    case t_PADIC:
      if (ty == t_QUAD) {
        GEN P = comp(y, 1);
        // The discriminant P1^2 - 4 P0 of the defining polynomial. If it is not a square modulo p
        // (symbol -1), the product stays a t_QUAD with p-adic parts; otherwise y is converted to a
        // p-adic number.
        GEN D = Z_sub(Z_sqr(comp(P, 3)), Z_shift(comp(P, 2), 2));
        long k = kronecker_int(D, comp(x, 2));
        avma = av;
        if (k == -1) {
          GEN z = alloc_typed(4, t_QUAD);
          z[1] = (long)gdup(P);
          z[2] = (long)gtimes(x, comp(y, 2));
          z[3] = (long)gtimes(x, comp(y, 3));
          return z;
        }
        return gc_result(av, padic_mul(x, cvtop2(y, x)));
      }
      break;
    default:
      break;
  }
  if (ty == t_PADIC && (tx == t_INT || tx == t_FRAC)) {
    GEN n = tx == t_FRAC ? comp(x, 1) : x;
    // An exact zero stays an exact zero instead of becoming a p-adic zero.
    if (!sgn(n)) return gen_0;
    return gc_result(av, padic_mul(cvtop2(x, y), y));
  }
  if (ty == t_COMPLEX) {  // x a t_INT, t_REAL, t_INTMOD or t_FRAC
    GEN z = alloc_typed(3, t_COMPLEX);
    z[1] = (long)gtimes(x, comp(y, 1));
    z[2] = (long)gtimes(x, comp(y, 2));
    return z;
  }
  if (ty == t_QUAD) {  // x a t_INT, t_INTMOD or t_FRAC
    GEN z = alloc_typed(4, t_QUAD);
    z[1] = (long)gdup(comp(y, 1));
    z[2] = (long)gtimes(x, comp(y, 2));
    z[3] = (long)gtimes(x, comp(y, 3));
    return z;
  }
  err_forbidden("*", x, y);
}

// ---------------------------------------------------------------------------
// Pairs through polynomial-like objects (tx < ty, neither a vector).

static GEN poltype_pairs_product(GEN x, GEN y) {
  long tx = typ(x), ty = typ(y);
  ulong av = avma;
  // Scalars are the only partners left for these high types; main_times_coeff decides on them
  // further down.
  if (ty >= t_LIST && tx > t_QUAD) err_forbidden("*", x, y);
  if (ty == t_POLMOD && tx <= t_QUAD) {
    GEN z = alloc_typed(3, t_POLMOD);
    z[1] = (long)gdup(comp(y, 1));
    z[2] = (long)gtimes(x, comp(y, 2));
    return z;
  }
  if (tx <= t_QUAD) return main_times_coeff(y, x);
  if (tx == t_POLMOD) {
    GEN m = comp(x, 1);
    long vm = varn(m), vy = gvar(y);
    // Three cases: y in the modulus variable is reduced modulo m and multiplied in; a y of larger
    // variable number becomes a coefficient of the representative; otherwise the whole polmod is a
    // coefficient of y.
    if (vm == vy) {
      GEN r = polmod_reduce(gtimes(comp(x, 2), gremainder(y, m)), m);
      return gc_result(av, make_polmod(r, gdup(m)));
    }
    if (vm < vy) {
      GEN z = alloc_typed(3, t_POLMOD);
      z[1] = (long)gdup(m);
      z[2] = (long)gtimes(y, comp(x, 2));
      return z;
    }
    return main_times_coeff(y, x);
  }
  long vx = gvar(x), vy = gvar(y);
  // The object with the smaller variable number is the main one and the other acts as its
  // coefficient.
  if (vx != vy) return vx < vy ? main_times_coeff(x, y) : main_times_coeff(y, x);
  if (tx == t_POL && ty == t_SER) return pol_times_ser(x, y);
  if ((tx == t_POL || tx == t_SER) && ty == t_RFRAC) return poltype_times_rfrac(x, y);
  err_forbidden("*", x, y);
}

GEN gtimes(GEN x, GEN y) {
  // The same object on both sides takes the cheaper square. For this reason sqr must not pass its
  // own argument twice to gtimes, or the two would call each other without end.
  if (x == y) return sqr(x);
  long tx = typ(x), ty = typ(y);
  if (tx == ty) return equal_types_product(x, y);
  if (tx <= t_QUAD && ty <= t_QUAD) {
    // Scalar products commute, so sorting by type leaves half of the table to write.
    if (tx > ty) std::swap(x, y);
    return scalar_pair_product(x, y);
  }
  // Tested before the swap below, because vector and matrix products depend on the order of the
  // operands.
  if (is_vec_type(tx) || is_vec_type(ty)) return vector_product(x, y);
  if (tx > ty) std::swap(x, y);
  return poltype_pairs_product(x, y);
}

// ---------------------------------------------------------------------------
// The square.

static GEN ser_sqr(GEN x) {
  long l = lg(x), v = varn(x), e = 2 * valp(x);
  (void)valp_field(e);
  if (l == 2) return zero_ser(v, e);
  ulong av0 = avma;
  long n = l - 2;
  char* zero = (char*)vesk_malloc((size_t)n);
  scope_exit release([&] { vesk_free(zero); });
  for (long i = 0; i < n; i++) zero[i] = (char)gtestexact0(comp(x, i + 2));
  GEN z = ser_alloc(l, v, e);
  long m = -1;
  for (long k = 0; k < n; k++) {
    if (!zero[k]) m = k;
    ulong av = avma;
    GEN s = gen_0;
    // The highest index m with a coefficient that is not an exact zero bounds k - i from above.
    // With no such coefficient yet, from = k and the loop does not run.
    long from = m < 0 ? k : k - m;
    // Each pair i < k - i is summed once and doubled afterwards; an even k adds its middle square.
    // For k = 4 that is 2 (c0 c4 + c1 c3) + c2^2.
    for (long i = from; 2 * i < k; i++) {
      if (zero[i] || zero[k - i]) continue;
      s = gplus(s, gtimes(comp(x, i + 2), comp(x, k - i + 2)));
    }
    s = shift(s, 1);
    if (!(k & 1) && !zero[k >> 1]) s = gplus(s, sqr(comp(x, (k >> 1) + 2)));
    z[k + 2] = (long)gc_result(av, s);
  }
  return gc_result(av0, normalize(z));
}

static GEN padic_sqr(GEN x) {
  long v = 2 * valp(x);
  (void)valp_field(v);
  GEN p = comp(x, 2), u = comp(x, 4);
  // A zero unit part leaves only the error term, so a copy with doubled valuation is the whole
  // result.
  if (!sgn(u)) {
    GEN z = gdup(x);
    set_valp(z, v);
    return z;
  }
  ulong av = avma;
  long r = precp(x);
  GEN pk = comp(x, 3);
  if (lgefint(p) == 3 && (ulong)p[2] == 2) {
    // Squaring a 2-adic unit gains precision. Known modulo 2^r, its square is known modulo
    // 2^(r+1); for r = 1 an odd number has square 1 modulo 8, so r becomes 3.
    long d = r == 1 ? 2 : 1;
    r += d;
    pk = Z_shift(pk, d);
  }
  GEN z = alloc_typed(5, t_PADIC);
  z[1] = (long)(((ulong)r << PRECP_SHIFT) | valp_field(v));
  z[2] = (long)Z_copy(p);
  z[3] = (long)Z_copy(pk);
  z[4] = (long)Z_mod(Z_sqr(u), pk);
  return gc_result(av, z);
}

// The square of a polynomial over Fp or over (Fp[t]/T), computed over the
// integers and brought back.
static GEN pol_sqr(GEN x) {
  ulong av = avma;
  if (GEN p = intmod_pol_modulus(x, nullptr)) return intmod_pol_mul(x, nullptr, p);
  GEN y = x, p = nullptr, T = nullptr;
  // On success, ff_poltype has replaced y by a form with lifted coefficients and filled in p, T or
  // both; otherwise x is squared as it is.
  if (!ff_poltype(&y, &p, &T)) return gc_result(av, RgX_square(x));
  long v = varn(x);
  GEN s = RgX_square(y);
  if (!T) {
    // coefficients modulo p, back to t_INTMOD
    long l = lg(s);
    GEN z = pol_alloc(l, v);
    for (long i = 2; i < l; i++) z[i] = (long)make_intmod(Z_mod(comp(s, i), p), p);
    return gc_result(av, normalizepol(z));
  }
  // Kronecker form: blocks of 2 deg T - 1 coefficients in T's variable
  long dT = lg(T) - 3, B = 2 * dT - 1, vT = varn(T);
  // A product of two residues of degree below dT has degree at most 2 dT - 2, hence B coefficients
  // a block. For dT = 2, B = 3, and 7 coefficients make 3 blocks, the last one short.
  long ls = lg(s) - 2, nb = ls > 0 ? (ls + B - 1) / B : 0;
  GEN z = pol_alloc(nb + 2, v);
  for (long k = 0; k < nb; k++) {
    long from = k * B, to = from + B < ls ? from + B : ls;
    GEN c = pol_alloc(to - from + 2, vT);
    for (long i = from; i < to; i++) {
      GEN a = comp(s, i + 2);
      c[i - from + 2] = (long)(p ? make_intmod(Z_mod(a, p), p) : a);
    }
    c = normalizepol(c);
    // Each block is the unreduced square part of one coefficient, so it is reduced modulo T only
    // here.
    z[k + 2] = (long)make_polmod(gremainder(c, T), T);
  }
  return gc_result(av, normalizepol(z));
}

GEN sqr(GEN x) {
  switch (typ(x)) {
    case t_INT:
      return Z_sqr(x);
    case t_REAL:
      return R_mul(x, x);
    case t_INTMOD: {
      GEN z = alloc_typed(3, t_INTMOD);
      return intmod_mul_into(z, comp(x, 1), comp(x, 2), comp(x, 2));
    }
    case t_FRAC: {
      GEN z = alloc_typed(3, t_FRAC);
      // Squares of coprime numbers are coprime, so no gcd is needed.
      z[1] = (long)Z_sqr(comp(x, 1));
      z[2] = (long)Z_sqr(comp(x, 2));
      return z;
    }
    case t_COMPLEX: {
      ulong av = avma;
      GEN a = comp(x, 1), b = comp(x, 2);
      // A purely imaginary number has a real square, returned without an imaginary part.
      if (gtestexact0(a)) return gc_result(av, negation(sqr(b)));
      // Uses a^2 - b^2 = (a+b)(a-b), two products in all. For 3+2i: 5 * 1 = 5 and 2 * 6 = 12.
      GEN re = gtimes(gplus(a, b), gminus(a, b));
      GEN im = shift(gtimes(a, b), 1);
      return gc_result(av, make_complex(re, im));
    }
    case t_PADIC:
      return padic_sqr(x);
    case t_QUAD: {
      ulong av = avma;
      GEN P = comp(x, 1), a = comp(x, 2), b = comp(x, 3);
      GEN A = sqr(a), B = sqr(b), t = gtimes(negation_i(comp(P, 2)), B);
      GEN s = shift(gtimes(a, b), 1);
      // The same rule for w^2 as in the product of two t_QUAD: a nonzero linear coefficient of P
      // is -1, so B is added once.
      if (sgn(comp(P, 3))) s = gplus(s, B);
      GEN z = alloc_typed(4, t_QUAD);
      z[1] = (long)P;
      z[2] = (long)gplus(A, t);
      z[3] = (long)s;
      return gc_result(av, z);
    }
    case t_POLMOD: {
      ulong av = avma;
      GEN m = comp(x, 1);
      GEN r = poldivrem(sqr(comp(x, 2)), m, DIV_REM);
      return gc_result(av, make_polmod(r, gdup(m)));
    }
    case t_POL:
      return pol_sqr(x);
    case t_SER:
      return ser_sqr(x);
    case t_RFRAC: {
      GEN z = alloc_typed(3, t_RFRAC);
      // Numerator and denominator are coprime, and so are their squares; no reduction is needed.
      z[1] = (long)sqr(comp(x, 1));
      z[2] = (long)sqr(comp(x, 2));
      return z;
    }
    case t_QFR:
      return qfr_square_red(x);
    case t_QFI:
      return qfi_square_red(x);
    case t_MAT:
      // Only a square matrix can be squared; the empty matrix has no first column to look at and
      // is let through.
      if (lg(x) != 1 && lg(comp(x, 1)) != lg(x)) err_impossible("*", x, x);
      return mat_mul(x, x);
    case t_VECSMALL:
      return perm_compose(x, x, x, x);
    default:
      err_forbidden("*", x, x);
  }
}

// ---------------------------------------------------------------------------
// Scaling by 2^n.

static long Z_trailing_zeros(GEN x) {
  if (!sgn(x)) return -1;
  long t = 0;
  // Limbs are stored from the most significant at index 2 on, so the scan starts at the end. 2^33
  // has the limbs 2 and 0, which gives 32 + 1 = 33.
  for (long i = lgefint(x) - 1; i >= 2; i--) {
    if (x[i]) return t + W_ctz((ulong)x[i]);
    t += 32;
  }
  return t;
}

// A power of two of 2^31 bits or more cannot be stored; refused before
// the shift counts below are negated or summed, which would leave a word.
static void check_shift_count(int64_t n) {
  if (n <= -(int64_t)LG_MASK * 32 || n >= (int64_t)LG_MASK * 32) vesk_error(e_LGOVF);
}

static GEN int_mul2n(GEN x, long n) {
  if (n >= 0) return Z_shift(x, n);
  if (!sgn(x)) return gen_0;
  long t = Z_trailing_zeros(x);
  // The negation is done in 64 bits because the smallest long has no negative in a word. Enough
  // trailing zeros make the division exact.
  if (t >= -(int64_t)n) return Z_shift(x, n);
  check_shift_count(n);
  ulong av = avma;
  GEN z = alloc_typed(3, t_FRAC);
  // All factors of two leave the numerator, so the fraction is in lowest terms. For 12 and n = -5:
  // t = 2 gives 3 / 2^3 = 3/8.
  z[1] = (long)Z_shift(x, -t);
  z[2] = (long)Z_pow2(-n - t);
  return gc_result(av, z);
}

static GEN frac_mul2n(GEN x, long n) {
  GEN a = comp(x, 1), b = comp(x, 2);
  long ta = Z_trailing_zeros(a), tb = Z_trailing_zeros(b);
  check_shift_count(n);
  ulong av = avma;
  // Here powers of two remain below, or b must gain some. For 4/3 and n = -3: ta = 2, so the
  // result is 1 / (3 * 2) = 1/6; for 3/8 and n = 1 it is 3/4.
  if (n + ta < tb) {
    GEN z = alloc_typed(3, t_FRAC);
    z[1] = (long)Z_shift(a, -ta);
    z[2] = (long)Z_shift(b, -(n + ta));
    return gc_result(av, z);
  }
  // Now all twos leave the denominator and the surplus goes to the numerator. For 5/6 and n = 3: d
  // = 3 and 5 shifted by 2 gives 20/3; for 3/8 and n = 5, d = 1 and the result is the integer 12.
  GEN d = Z_shift(b, -tb);
  if (Z_equal_sword(1, d)) {
    avma = av;
    return Z_shift(a, n - tb);
  }
  GEN z = alloc_typed(3, t_FRAC);
  z[1] = (long)Z_shift(a, n - tb);
  z[2] = (long)d;
  return gc_result(av, z);
}

GEN gmul2n(GEN x, long n) {
  long t = typ(x);
  switch (t) {
    case t_INT:
      return int_mul2n(x, n);
    case t_REAL:
      return real_shifted(x, n);
    case t_INTMOD: {
      GEN N = comp(x, 1);
      if (n > 0) {
        GEN z = alloc_typed(3, t_INTMOD);
        GEN a = Z_mod(Z_shift(comp(x, 2), n), N);
        return intmod_add_into(z, N, a, gen_0);
      }
      GEN z = alloc_typed(3, t_INTMOD);
      // A negative n divides by 2^-n, which must then be invertible modulo N, that is, N must be
      // odd.
      GEN d = Z_mod(Z_pow2(-n), N);
      return intmod_div_into(z, N, comp(x, 2), d);
    }
    case t_FRAC:
      return frac_mul2n(x, n);
    case t_COMPLEX: case t_VEC: case t_COL: case t_MAT: {
      return map_components(x, [&](GEN c) { return gmul2n(c, n); });
    }
    case t_POL: case t_SER: {
      long l = lg(x);
      GEN z = map_components(x, [&](GEN c) { return gmul2n(c, n); });
      // Doubling can turn a coefficient into zero, as 2 mod 4 does, so the leading terms have to
      // be checked again.
      return t == t_POL ? normalizepol_upto(z, l) : normalize(z);
    }
    case t_PADIC: {
      ulong av = avma;
      return gc_result(av, gtimes(int_mul2n(gen_1, n), x));
    }
    case t_QUAD: {
      GEN z = alloc_typed(4, t_QUAD);
      z[1] = (long)gdup(comp(x, 1));
      z[2] = (long)gmul2n(comp(x, 2), n);
      z[3] = (long)gmul2n(comp(x, 3), n);
      return z;
    }
    case t_POLMOD: {
      GEN z = alloc_typed(3, t_POLMOD);
      z[1] = (long)gdup(comp(x, 1));
      z[2] = (long)gmul2n(comp(x, 2), n);
      return z;
    }
    case t_RFRAC: {
      ulong av = avma;
      // The power of two is cancelled against the denominator only; the numerator is already prime
      // to it.
      GEN q = gred(int_mul2n(gen_1, n), comp(x, 2));
      GEN num = simplify_i(comp(x, 1));
      if (typ(q) == t_RFRAC)
        return gc_result(av, rfrac_make_reduced(gtimes(comp(q, 1), num), comp(q, 2)));
      return gc_result(av, gtimes(q, num));
    }
    default:
      vesk_error(e_TYPE, "gmul2n");
  }
}

// ---------------------------------------------------------------------------
// A machine word times an object.

GEN gmulsg(long s, GEN y) {
  long t = typ(y);
  switch (t) {
    case t_INT:
      return Z_mul_sword(s, y);
    case t_REAL:
      return R_mul_sword(s, y);
    case t_INTMOD: {
      GEN N = comp(y, 1);
      GEN z = alloc_typed(3, t_INTMOD);
      GEN a = Z_mod(Z_mul_sword(s, comp(y, 2)), N);
      return intmod_add_into(z, N, a, gen_0);
    }
    case t_FRAC: {
      // Must come before the gcd, which takes d modulo |s|.
      if (!s) return gen_0;
      ulong av = avma;
      GEN n = comp(y, 1), d = comp(y, 2);
      // One word is enough for the gcd, as gcd(s, d) = gcd(s, d mod |s|). The unsigned negation
      // also holds for the smallest long. For s = -4 and 5/6: 6 mod 4 = 2, g = 2, result -10/3.
      long g = (long)W_gcd(s, (long)Z_mod_word(d, s > 0 ? (ulong)s : -(ulong)s));
      if (g == 1) return gc_result(av, make_frac(Z_mul_sword(s, n), Z_copy(d)));
      GEN num = Z_mul_sword(s / g, n), den = Z_div_sword(d, g);
      if (Z_equal_sword(1, den)) return gc_result(av, num);
      return gc_result(av, make_frac(num, den));
    }
    case t_COMPLEX: {
      GEN z = alloc_typed(3, t_COMPLEX);
      z[1] = (long)gmulsg(s, comp(y, 1));
      z[2] = (long)gmulsg(s, comp(y, 2));
      return z;
    }
    case t_PADIC: {
      if (!s) return gen_0;
      ulong av = avma;
      return gc_result(av, padic_mul(cvtop2(int_from_word(s), y), y));
    }
    case t_QUAD: case t_POLMOD: {
      long l = lg(y);
      GEN z = alloc_typed((ulong)l, t);
      // Component 1 is the defining polynomial or the modulus; it is copied and not scaled.
      z[1] = (long)gdup(comp(y, 1));
      for (long i = 2; i < l; i++) z[i] = (long)gmulsg(s, comp(y, i));
      return z;
    }
    case t_POL: {
      if (!s || lg(y) == 2) return zero_pol(varn(y));
      long l = lg(y);
      GEN z = alloc_typed((ulong)l, t_POL);
      z[1] = y[1];
      for (long i = 2; i < l; i++) z[i] = (long)gmulsg(s, comp(y, i));
      // A modular leading coefficient can vanish under s, so the length is corrected.
      return normalizepol_upto(z, l);
    }
    case t_SER: {
      // The word 0 is exact, so the result is an exact zero polynomial, as in main_times_coeff.
      if (!s) return zero_pol(varn(y));
      long l = lg(y);
      GEN z = alloc_typed((ulong)l, t_SER);
      z[1] = y[1];
      for (long i = 2; i < l; i++) z[i] = (long)gmulsg(s, comp(y, i));
      return normalize(z);
    }
    case t_RFRAC: {
      if (!s) return zero_pol(gvar(y));
      ulong av = avma;
      GEN n = comp(y, 1), d = comp(y, 2);
      // Only s and the denominator can share a new factor. For s = 6 and X / (4X + 2): g = 2 gives
      // 3X / (2X + 1).
      GEN g = gcd(int_from_word(s), d);
      if (typ(g) != t_INT) vesk_error(e_ITOS);
      long gs = int_to_word(g);
      if (gs != 1 && gs != 0)
        return gc_result(av, make_rfrac(gmulsg(s / gs, n), gquotgs(d, gs)));
      return gc_result(av, make_rfrac(gmulsg(s, n), gdup(d)));
    }
    case t_VEC: case t_COL: case t_MAT: {
      return map_components(y, [&](GEN c) { return gmulsg(s, c); });
    }
    default:
      vesk_error(e_TYPE, "gmulsg");
  }
}

}  // namespace vesk
