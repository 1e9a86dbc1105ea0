// The exact quotient of two objects of any types, the quotient by a
// machine word, the reduction of quotients of polynomials to lowest terms,
// and the division of power series.
#include "arith/modular.h"
#include "classgroup/classgroup.h"
#include "generic/generic_local.h"
#include "linalg/linalg.h"
#include "polynomials/polynomials.h"

namespace vesk {

// ---------------------------------------------------------------------------
// Series.

// The negated divisor coefficients live as clones while the quotient is
// formed; the guard releases them and their table on every exit.
struct clone_table_guard {
  GEN* t;
  long n;
  // Takes over a table obtained from vesk_malloc whose first k entries are each null or a heap
  // clone; the entries must be set before the guard is built, because the destructor reads them
  // all.
  clone_table_guard(GEN* tab, long k) : t(tab), n(k) {}
  ~clone_table_guard() {
    for (long i = 0; i < n; i++)
      if (t[i]) bloc_kill(t[i]);
    vesk_free(t);
  }
  // A copied guard would kill the same clones and free the same table twice.
  clone_table_guard(const clone_table_guard&) = delete;
  clone_table_guard& operator=(const clone_table_guard&) = delete;
};

// Solves z y = x term by term: z_k = (x_k - sum of z_i y_(k-i) for i < k) / y_0. For 1/(1 - X) to
// three terms, y_1 = -1 gives z_0 = 1, z_1 = 0 + 1 = 1, z_2 = 0 + 1 = 1.
GEN ser_div(GEN x, GEN y) {
  if (!sgn(y)) vesk_error(e_DIVZERO);
  long v = valp(x) - valp(y), vx = varn(x);
  if (lg(x) == 2) {
    (void)valp_field(v);
    return zero_ser(vx, v);
  }
  long ly = lg(y), off = 0;  // y's coefficients from word 2 + off
  if (gtestzero(comp(y, 2))) {
    vesk_warn(e_WARN, "normalizing a series with 0 leading term");
    // Each skipped zero raises the true valuation of y by one, so v drops by one, and it costs a
    // term of precision. With y's coefficients 0, 2, 3 the division uses 2, 3: off is 1 and ly
    // falls from 5 to 4.
    while (2 + off < ly && gtestzero(comp(y, 2 + off))) {
      off++;
      v--;
    }
    if (2 + off == ly) vesk_error(e_DIVZERO);
  }
  ly -= off;
  // The quotient has as many terms as the shorter operand, since later ones would need unknown
  // coefficients. L counts the two header words, n does not.
  long L = lg(x) < ly ? lg(x) : ly, n = L - 2;
  (void)valp_field(v);
  GEN y0 = comp(y, 2 + off);
  GEN* negy = (GEN*)vesk_malloc((size_t)(n > 0 ? n : 1) * sizeof(GEN));
  // The guard walks the whole table, so every entry must be null before a clone or a quotient can
  // fail and unwind.
  for (long i = 0; i < n; i++) negy[i] = nullptr;
  clone_table_guard guard(negy, n);
  // Entry 0 stays null: the leading coefficient is the divisor y0 and takes no part in the sums.
  for (long i = 1; i < n; i++) {
    GEN c = comp(y, 2 + off + i);
    // Null marks an exact zero and lets the main loop skip the product. An inexact zero is still
    // cloned and so enters the sums.
    if (gtestexact0(c)) continue;
    ulong av = avma;
    negy[i] = gtoheap(negation(c));
    // The clone lives on the heap, so the stack copy of the negation can be dropped at once.
    avma = av;
  }
  GEN z = ser_alloc(L, vx, v);
  for (long k = 0; k < n; k++) {
    ulong av = avma;
    GEN s = comp(x, 2 + k);
    // Reads z[2] to z[1 + k], which earlier rounds have filled; the coefficients must therefore be
    // computed in increasing k.
    for (long i = 0; i < k; i++) {
      GEN t = negy[k - i];
      if (t) s = gplus(s, gtimes(comp(z, 2 + i), t));
    }
    z[2 + k] = (long)gc_result(av, gquotient(s, y0));
  }
  // x may itself start with zero coefficients, which then lead the quotient too.
  return normalize(z);
}

// ---------------------------------------------------------------------------
// Reduction of num/den to lowest terms.

[[noreturn]] static void incompatible() { vesk_error(e_MISC, "incompatible variables in gred"); }

// The variable v has priority over every variable of x.
static bool var_above_all(long v, GEN x) { return v < gvar(x) && v < gvar_secondary(x); }

// x X^e for a polynomial x of variable v (a rational function when e < 0).
static GEN times_xpow(GEN x, long e, long v) {
  if (!e) return x;
  if (typ(x) == t_POL && varn(x) == v) return RgX_val_split(x, e);
  // Reached when x is no longer a polynomial in v, for instance a constant left by an exact
  // division; the power is then an ordinary factor.
  return gtimes(x, pol_mono(gen_1, e, v));
}

// Strips powers of the variable, cancels a common factor when the coefficients are exact, then
// puts the power back. For (X^2 - 1)/(X^2 - X): e = -1, d1 = X - 1 divides n1 with quotient X + 1,
// and the result is (X + 1)/X.
GEN gred(GEN num, GEN den) {
  ulong av = avma;
  GEN n = simplify_i(num);
  // A zero numerator is returned in its simplified type without a look at den, so a zero
  // denominator has to be excluded by the caller.
  if (gtestexact0(n)) return gc_result(av, gdup(n));
  GEN d = simplify_i(den);
  bool pn = typ(n) == t_POL, pd = typ(d) == t_POL;
  if (pd && !pn) {
    // A constant numerator may still contain variables, say inside a polmod; they must rank below
    // the denominator's variable for it to count as a coefficient.
    if (!var_above_all(varn(d), n)) incompatible();
    return gc_result(av, rfrac_make_reduced(n, d));
  }
  if (!pd) {
    if (!pn) return gc_result(av, gquotient(n, d));
    if (!var_above_all(varn(n), d)) incompatible();
    return gc_result(av, RgX_div_scalar(n, d));
  }
  long vn = varn(n), vd = varn(d);
  if (vn != vd) {
    // The lower variable number has priority. Here the denominator is the main object and n a mere
    // coefficient; in the other case d is a coefficient and divides n term by term.
    if (vd < vn) return gc_result(av, rfrac_make_reduced(n, d));
    return gc_result(av, RgX_div_scalar(n, d));
  }
  GEN n1, d1;
  // n = X^a n1 and d = X^b d1, where n1 and d1 have nonzero constant terms. The division and gcd
  // below then run on smaller degrees, and e carries the power of X still owed.
  long a = pol_lowvaluation(n, &n1), b = pol_lowvaluation(d, &d1), e = a - b;
  // The denominator was a monomial c X^b, so dividing by c and shifting is enough. For (X^3 +
  // X)/(2X^2): e = 1 - 2 = -1 and q = (X^2 + 1)/2.
  if (lg(d1) == 3) {
    GEN q = RgX_div_scalar(n1, comp(d1, 2));
    return gc_result(av, times_xpow(q, e, vd));
  }
  // With inexact coefficients a zero remainder cannot be told from rounding, so no common factor
  // is looked for.
  if (!ginexact(n1) && !ginexact(d1)) {
    GEN r;
    GEN q = poldivrem(n1, d1, &r);
    if (gtestzero(r) && !ginexact(r)) return gc_result(av, times_xpow(q, e, vd));
    // gcd(n1, d1) = gcd(d1, r), so the division already made serves as the first Euclidean step.
    GEN g = srgcd(d1, r);
    // Length above 3 means degree at least 1; a constant gcd is not worth dividing out here.
    if (typ(g) == t_POL && lg(g) > 3) {
      n1 = gdivexact(n1, g);
      d1 = gdivexact(d1, g);
    }
  }
  GEN R = rfrac_make_reduced(n1, d1);
  // X divides neither n1 nor d1, so multiplying one side by a power of X brings in no new common
  // factor and no second gcd is needed.
  if (e > 0)
    R = make_rfrac(times_xpow(comp(R, 1), e, vd), comp(R, 2));
  else if (e < 0)
    R = make_rfrac(comp(R, 1), RgX_xshift(comp(R, 2), -e));
  return gc_result(av, R);
}

// ---------------------------------------------------------------------------
// Residues modulo polynomials.

static GEN polmod_reduce_q(GEN r, GEN m) {
  // A residue of smaller degree, a constant or an object in another variable is already reduced
  // and is returned as it is, not copied.
  if (typ(r) == t_POL && varn(r) == varn(m) && lg(r) >= lg(m))
    return poldivrem(r, m, DIV_REM);
  return r;
}

// r1 / r2 modulo m.
static GEN polmod_divide_residues(GEN r1, GEN r2, GEN m) {
  // Length 5 is a modulus of degree 2, where conjugate and norm replace the extended gcd. Modulo
  // X^2 + 1, 1/(1 + X) becomes (1 - X)/2.
  if (lg(m) == 5) {
    GEN t = polmod_reduce_q(gtimes(r1, quadmod_conj(r2, m)), m);
    return gquotient(t, quadmod_norm(r2, m));
  }
  return polmod_reduce_q(gtimes(r1, ginvmod(r2, m)), m);
}

// ---------------------------------------------------------------------------
// Equal types.

static GEN int_quotient(GEN x, GEN y) {
  // A value of absolute value 1 has one limb equal to 1; dividing by it is a signed copy.
  if (lgefint(y) == 3 && (ulong)y[2] == 1) return sgn(y) > 0 ? Z_copy(x) : Z_neg_copy(x);
  // With numerator 1 or -1 the fraction is in lowest terms without a gcd; the sign goes to the
  // numerator and the denominator is |y|. For -1 / -7 this gives 1/7.
  if (lgefint(x) == 3 && (ulong)x[2] == 1) {
    if (!sgn(y)) vesk_error(e_DIVZERO);
    GEN z = alloc_typed(3, t_FRAC);
    z[1] = (long)(sgn(x) == sgn(y) ? gen_1 : gen_m1);
    z[2] = (long)Z_abs_copy(y);
    return z;
  }
  return int_div_frac(x, y);
}

// n/d with the sign moved to the numerator; a denominator 1 gives n.
static GEN frac_make_signed(GEN n, GEN d) {
  // Fractions keep a positive denominator: 3/(-2) becomes -3/2. The two arguments must already be
  // coprime, as no gcd is taken here.
  if (sgn(d) < 0) {
    n = Z_neg_copy(n);
    d = Z_neg_copy(d);
  }
  if (Z_equal_sword(1, d)) return n;
  return make_frac(n, d);
}

// x times the inverse of the matrix y (error 30 when y is singular).
static GEN mat_quotient(GEN x, GEN y) {
  ulong av = avma;
  return gerepile_copy(av, gtimes(x, matsolve(y, nullptr)));
}

static GEN pol_by_pol(GEN x, GEN y);
static GEN main_by_coeff(GEN x, GEN y);
static GEN coeff_by_main(GEN x, GEN y);

// Rewrites the quotient as (n1/n2)(d2/d1). As x and y are in lowest terms, common factors can sit
// just in these two pairs, so reducing each pair avoids a gcd of the larger full products.
static GEN rfrac_by_rfrac(GEN x, GEN y) {
  ulong av = avma;
  long vx = gvar(x), vy = gvar(y);
  GEN n1 = comp(x, 1), d1 = comp(x, 2), n2 = comp(y, 1), d2 = comp(y, 2);
  // y contains x's main variable nowhere, so it is a coefficient and simply joins the denominator.
  if (vx < vy) return gc_result(av, rfrac_make_reduced(n1, gtimes(y, d1)));
  if (vy < vx) return coeff_by_main(x, y);
  GEN a = gred(n1, n2), b = gred(d2, d1);
  bool ra = typ(a) == t_RFRAC, rb = typ(b) == t_RFRAC;
  GEN r;
  if (ra && rb)
    r = rfrac_make_reduced(gtimes(comp(a, 1), comp(b, 1)), gtimes(comp(a, 2), comp(b, 2)));
  else if (ra || rb) {
    // One pair reduced to something without a denominator: f is the remaining rational function
    // and g the plain factor. If g ranks below f's variable it is a coefficient and scales the
    // numerator directly.
    GEN f = ra ? a : b, g = ra ? b : a;
    if (gvar(g) <= varn(comp(f, 2)))
      r = gtimes(f, g);
    else
      r = rfrac_make_reduced(gtimes(comp(f, 1), g), comp(f, 2));
  } else
    r = gtimes(a, b);
  return gc_result(av, r);
}

static GEN equal_types_quotient(GEN x, GEN y) {
  long t = typ(x);
  ulong av = avma;
  switch (t) {
    case t_INT:
      return int_quotient(x, y);
    case t_REAL:
      return R_div(x, y);
    case t_INTMOD: {
      GEN N1 = comp(x, 1), N2 = comp(y, 1);
      if (same_int_modulus(N1, N2)) {
        GEN z = alloc_typed(3, t_INTMOD);
        return intmod_div_into(z, N1, comp(x, 2), comp(y, 2));
      }
      // Residues with different moduli are comparable only modulo the gcd. For 5 mod 6 by 3 mod 4:
      // g = 2, the inverse of 3 is 1, and the result is 1 mod 2.
      GEN g = Z_gcd(N1, N2);
      GEN inv = Fp_invert(Z_mod(comp(y, 2), g), g);
      GEN r = Z_mod(Z_mul(comp(x, 2), inv), g);
      return gc_result(av, make_intmod(r, g));
    }
    case t_FRAC: {
      GEN n1 = comp(x, 1), d1 = comp(x, 2), n2 = comp(y, 1), d2 = comp(y, 2);
      // Cancelling across before multiplying keeps the products small and already coprime. For
      // (4/9)/(2/3): g1 = 2 and g2 = 3 leave 2/3 and 1/1, so the result is 2/3.
      GEN g1 = Z_gcd(n1, n2), g2 = Z_gcd(d1, d2);
      if (!Z_equal_sword(1, g1)) {
        n1 = Z_divexact(n1, g1);
        n2 = Z_divexact(n2, g1);
      }
      if (!Z_equal_sword(1, g2)) {
        d1 = Z_divexact(d1, g2);
        d2 = Z_divexact(d2, g2);
      }
      return gc_result(av, frac_make_signed(Z_mul(n1, d2), Z_mul(d1, n2)));
    }
    case t_COMPLEX:
      return gc_result(av, gquotient(gtimes(x, cx_conj(y)), cx_normsq(y)));
    case t_PADIC:
      if (!Z_equal(comp(x, 2), comp(y, 2))) err_impossible("/", x, y);
      return padic_div(x, y);
    case t_QUAD:
      if (!gtestequal(comp(x, 1), comp(y, 1))) err_impossible("/", x, y);
      return gc_result(av, gquotient(gtimes(x, quad_conj(y)), quad_normsq(y)));
    case t_POLMOD: {
      GEN m1 = comp(x, 1), m2 = comp(y, 1);
      // The pointer test saves a full comparison when both share one modulus object.
      if (m1 == m2 || gtestequal(m1, m2)) {
        GEN r = polmod_divide_residues(comp(x, 2), comp(y, 2), m1);
        return gc_result(av, make_polmod(r, gdup(m1)));
      }
      return gc_result(av, gtimes(x, inverse(y)));
    }
    case t_POL:
      return pol_by_pol(x, y);
    case t_SER:
      if (varn(x) == varn(y)) return ser_div(x, y);
      if (varn(x) < varn(y)) return main_by_coeff(x, y);
      return coeff_by_main(x, y);
    case t_RFRAC:
      return rfrac_by_rfrac(x, y);
    case t_QFR:
      return qfr_div(x, y);
    case t_QFI:
      return qfi_div(x, y);
    case t_MAT:
      return mat_quotient(x, y);
    default:
      err_forbidden("/", x, y);
  }
}

// ---------------------------------------------------------------------------
// Scalars of different types.

// x / y for x with the type below t_COMPLEX and y complex.
GEN scalar_div_complex(GEN x, GEN y) {
  // Uses x/(c + di) = (xc - xd i)/(c^2 + d^2). For 10/(1 + 2i): n = 5, so the parts are 10/5 = 2
  // and -20/5 = -4.
  ulong av = avma;
  GEN c = comp(y, 1), d = comp(y, 2);
  GEN n = gplus(sqr(c), sqr(d));
  GEN xd = gtimes(x, d);
  GEN z = alloc_typed(3, t_COMPLEX);
  z[1] = (long)gquotient(gtimes(x, c), n);
  z[2] = (long)(gtestexact0(xd) ? gquotient(xd, n) : gquotient(negation(xd), n));
  return gc_result(av, z);
}

static GEN complex_by_scalar(GEN x, GEN y) {
  GEN z = alloc_typed(3, t_COMPLEX);
  z[1] = (long)gquotient(comp(x, 1), y);
  z[2] = (long)gquotient(comp(x, 2), y);
  return z;
}

static GEN quad_by_scalar(GEN x, GEN y) {
  GEN z = alloc_typed(4, t_QUAD);
  // Slot 1 holds the defining polynomial, which is carried over; the two coordinates after it are
  // divided.
  z[1] = (long)gdup(comp(x, 1));
  z[2] = (long)gquotient(comp(x, 2), y);
  z[3] = (long)gquotient(comp(x, 3), y);
  return z;
}

// x need not be a quad: multiplying by the conjugate moves the irrationality into the numerator,
// and the norm that remains is free of it.
static GEN by_quad(GEN x, GEN y) {
  ulong av = avma;
  return gc_result(av, gquotient(gtimes(x, quad_conj(y)), quad_normsq(y)));
}

// Pairs with their own method return from the nested switch. Those that break out share the
// conversions at the end, so a new case must either return or fit one of them.
static GEN scalar_pair_quotient(GEN x, GEN y) {
  long tx = typ(x), ty = typ(y);
  ulong av = avma;
  switch (tx) {
    case t_INT:
      switch (ty) {
        case t_REAL:
          return R_Z_div(x, y);
        case t_INTMOD: {
          GEN N = comp(y, 1);
          GEN z = alloc_typed(3, t_INTMOD);
          return intmod_div_into(z, N, Z_mod(x, N), comp(y, 2));
        }
        case t_FRAC: {
          GEN n = comp(y, 1), d = comp(y, 2);
          // d is coprime to n, so cancelling gcd(x, n) is enough for lowest terms. For 6/(4/3): g
          // = 2 gives 3*3/2 = 9/2.
          GEN g = Z_gcd(x, n);
          return gc_result(av, frac_make_signed(Z_mul(Z_divexact(x, g), d), Z_divexact(n, g)));
        }
        default:
          break;
      }
      break;
    case t_REAL:
      switch (ty) {
        case t_INT:
          return R_div_Z(x, y);
        case t_FRAC:
          return gc_result(av, R_div_Z(R_mul_Z(comp(y, 2), x), comp(y, 1)));
        case t_QUAD:
          // The quad is evaluated at the length of x, so the result is not held to a lower
          // precision by the conversion.
          return gc_result(av, gquotient(x, quad_to_real(y, lg(x))));
        case t_INTMOD: case t_PADIC:
          err_forbidden("/", x, y);
        default:
          break;
      }
      break;
    case t_INTMOD: {
      GEN N = comp(x, 1);
      switch (ty) {
        case t_INT: {
          GEN z = alloc_typed(3, t_INTMOD);
          return intmod_div_into(z, N, comp(x, 2), Z_mod(y, N));
        }
        case t_FRAC: {
          GEN z = alloc_typed(3, t_INTMOD);
          // Multiplying by the denominator first means that just the numerator must be invertible
          // modulo N. For (1 mod 7)/(2/3): 3/2 = 3*4 = 5 mod 7.
          GEN a = Z_mod(Z_mul(comp(x, 2), comp(y, 2)), N);
          return intmod_div_into(z, N, a, Z_mod(comp(y, 1), N));
        }
        case t_PADIC: {
          GEN z = alloc_typed(3, t_INTMOD);
          return intmod_div_into(z, N, comp(x, 2), padic_to_residue(y, N));
        }
        case t_REAL:
          err_forbidden("/", x, y);
        default:
          break;
      }
      break;
    }
    case t_FRAC:
      switch (ty) {
        case t_REAL:
          return gc_result(av, R_Z_div(comp(x, 1), R_mul_Z(comp(x, 2), y)));
        case t_INTMOD: {
          GEN N = comp(y, 1);
          GEN z = alloc_typed(3, t_INTMOD);
          GEN b = Z_mod(Z_mul(comp(y, 2), comp(x, 2)), N);
          return intmod_div_into(z, N, Z_mod(comp(x, 1), N), b);
        }
        case t_INT: {
          GEN n = comp(x, 1), d = comp(x, 2);
          // For (6/5)/4: g = 2, giving 3/(5*2) = 3/10.
          GEN g = Z_gcd(n, y);
          return gc_result(av, frac_make_signed(Z_divexact(n, g), Z_mul(d, Z_divexact(y, g))));
        }
        default:
          break;
      }
      break;
    case t_COMPLEX:
      switch (ty) {
        case t_INT: case t_REAL: case t_INTMOD: case t_FRAC:
          return complex_by_scalar(x, y);
        case t_PADIC:
          // Bit 1 of p is set for p = 2 and p = 3 mod 4, where -1 has no p-adic square root, so
          // the result stays complex. For p = 1 mod 4, such as 5, i is itself p-adic and x can be
          // converted.
          if (Z_low_limb(comp(y, 2)) & 2) return complex_by_scalar(x, y);
          return gc_result(av, padic_div(cvtop2(x, y), y));
        case t_QUAD: {
          long prec = scalar_precision(x);
          // An exact complex number offers no precision at which to evaluate the quad as a real.
          if (!prec) err_impossible("/", x, y);
          return gc_result(av, gquotient(x, quad_to_real(y, prec)));
        }
        default:
          break;
      }
      break;
    case t_PADIC:
      switch (ty) {
        case t_INT: case t_FRAC:
          // A p-adic zero has no digits to divide, just an order that shifts by the valuation of
          // y: O(5^3)/25 gives O(5).
          if (!sgn(comp(x, 4))) {
            long w = ggval(y, comp(x, 2));
            return zero_padic(comp(x, 2), valp(x) - w);
          }
          return gc_result(av, padic_div(x, cvtop2(y, x)));
        case t_INTMOD: {
          GEN N = comp(y, 1);
          GEN z = alloc_typed(3, t_INTMOD);
          return intmod_div_into(z, N, padic_to_residue(x, N), comp(y, 2));
        }
        case t_REAL:
          err_forbidden("/", x, y);
        default:
          break;
      }
      break;
    case t_QUAD:
      switch (ty) {
        case t_INT: case t_INTMOD: case t_FRAC:
          return quad_by_scalar(x, y);
        case t_REAL:
          // Relies on gtimes turning the quad into another type; were the product still a quad,
          // gquotient would return to this same case without end.
          return gc_result(av, gquotient(gtimes(x, y), sqr(y)));
        case t_COMPLEX: {
          long prec = scalar_precision(y);
          if (!prec) err_impossible("/", x, y);
          return gc_result(av, gquotient(quad_to_real(x, prec), y));
        }
        default:
          break;
      }
      break;
    default:
      break;
  }
  if (ty == t_PADIC && (tx == t_INT || tx == t_FRAC || tx == t_QUAD))
    return gc_result(av, padic_div(cvtop2(x, y), y));
  if (ty == t_COMPLEX) return scalar_div_complex(x, y);
  if (ty == t_QUAD) return by_quad(x, y);
  err_forbidden("/", x, y);
}

// ---------------------------------------------------------------------------
// Polynomial-like objects, vectors and matrices.

// x the main object, y a coefficient.
static GEN main_by_coeff(GEN x, GEN y) {
  switch (typ(x)) {
    case t_SER: {
      ulong av = avma;
      long l = lg(x);
      GEN z = alloc_typed((ulong)l, t_SER);
      z[1] = x[1];
      // The header copied from x keeps variable and valuation; normalize then adjusts them if
      // leading quotients vanish.
      for (long i = 2; i < l; i++) z[i] = (long)gquotient(comp(x, i), y);
      return gc_result(av, normalize(z));
    }
    case t_POL:
      return RgX_div_scalar(x, y);
    case t_RFRAC: {
      ulong av = avma;
      return gc_result(av, rfrac_make_reduced(comp(x, 1), gtimes(y, comp(x, 2))));
    }
    default:
      err_forbidden("/", x, y);
  }
}

// y the main object, x a coefficient.
static GEN coeff_by_main(GEN x, GEN y) {
  ulong av = avma;
  switch (typ(y)) {
    case t_SER: {
      // The series built below is flagged nonzero and has x as its leading term, so a zero x must
      // go another way.
      if (gtestzero(x)) return gc_result(av, gtimes(x, inverse(y)));
      long l = lg(y);
      // Builds x + 0 X + ... with as many terms as y, so that no precision of y is lost: for l = 5
      // the coefficients are x, 0, 0. The block is temporary and stores x itself, so it must
      // outlive ser_div, which the guard ensures.
      GEN t = (GEN)vesk_malloc((size_t)l * sizeof(long));
      heap_block_guard guard(t);
      t[0] = (long)codeword(t_SER, (ulong)l);
      t[1] = (long)(sign_field(1) | varn_field(varn(y)) | valp_field(0));
      t[2] = (long)x;
      for (long i = 3; i < l; i++) t[i] = (long)gen_0;
      return gc_result(av, ser_div(t, y));
    }
    case t_RFRAC: {
      GEN n = comp(y, 1), d = comp(y, 2);
      // x/(n/d) = x d/n. If n holds the main variable it becomes the new denominator; otherwise it
      // is a coefficient and the result is the polynomial d scaled by x/n.
      if (typ(n) == t_POL && varn(n) == varn(d))
        return gc_result(av, rfrac_make_reduced(gtimes(x, d), n));
      return gc_result(av, pol_mulscalar(d, gquotient(x, n)));
    }
    case t_POL:
      // A constant polynomial divides as its coefficient, so the result need not be a polynomial.
      if (lg(y) == 3) return gquotient(x, comp(y, 2));
      if (gtestexact0(x)) return zero_pol(varn(y));
      return gc_result(av, rfrac_make_reduced(x, y));
    default:
      err_forbidden("/", x, y);
  }
}

static GEN pol_by_pol(GEN x, GEN y) {
  long vx = varn(x), vy = varn(y);
  if (vx != vy) return vy < vx ? coeff_by_main(x, y) : main_by_coeff(x, y);
  if (lg(y) == 2) vesk_error(e_DIVZERO);
  // Dividing by a constant polynomial keeps x's type, even when x is zero or constant;
  // coefficients that vanish at the top are trimmed afterwards.
  if (lg(y) == 3) {
    long l = lg(x);
    GEN c = comp(y, 2), z = alloc_typed((ulong)l, t_POL);
    z[1] = x[1];
    for (long i = 2; i < l; i++) z[i] = (long)gquotient(comp(x, i), c);
    return normalizepol_upto(z, l);
  }
  // Settled before gred so that the zero remains a polynomial in this variable instead of taking
  // the type simplify_i gives it.
  if (gtestexact0(x)) return zero_pol(vy);
  return gred(x, y);
}

static GEN other_pairs_quotient(GEN x, GEN y) {
  long tx = typ(x), ty = typ(y);
  ulong av = avma;
  if (tx >= t_LIST || ty >= t_LIST) err_forbidden("/", x, y);
  if (ty == t_REAL || ty == t_INTMOD || ty == t_PADIC || ty == t_POLMOD)
    return gc_result(av, gtimes(x, inverse(y)));
  // Must precede the entrywise rule for x, since a divisor that is a matrix acts through its
  // inverse and not on each entry.
  if (ty == t_MAT) return mat_quotient(x, y);
  if (is_vec_type(tx)) {
    return map_components(x, [&](GEN c) { return gquotient(c, y); });
  }
  long vy = gvar(y);
  if (tx == t_POLMOD) {
    GEN m = comp(x, 1);
    long vm = varn(m);
    // Same variable: y is reduced modulo m and inverted there. If m ranks above y, y is a
    // coefficient and divides the residue; otherwise the whole polmod is a coefficient of y.
    if (vm == vy) {
      GEN r = polmod_reduce_q(gtimes(comp(x, 2), ginvmod(gremainder(y, m), m)), m);
      return gc_result(av, make_polmod(r, gdup(m)));
    }
    if (vm < vy) {
      GEN z = alloc_typed(3, t_POLMOD);
      z[1] = (long)gdup(m);
      z[2] = (long)gquotient(comp(x, 2), y);
      return z;
    }
    return coeff_by_main(x, y);
  }
  long vx = gvar(x);
  if (vx == vy) {
    if (tx == t_SER && ty == t_POL) {
      // With no terms in x just the order is known: O(X^5)/(X^2 + X^3) has w = 2 and gives O(X^3).
      long w = pol_lowvaluation(y, nullptr);
      if (lg(x) == 2) {
        long e = valp(x) - w;
        (void)valp_field(e);
        return zero_ser(vx, e);
      }
      // The polynomial becomes a series of x's length, so its truncation costs no precision. It is
      // a heap block, which the guard frees after the division.
      GEN s = greffe(y, lg(x), 0);
      heap_block_guard guard(s);
      return ser_div(x, s);
    }
    if (tx == t_POL && ty == t_SER) {
      long w = pol_lowvaluation(x, nullptr);
      if (lg(y) == 2) {
        long e = w - valp(y);
        (void)valp_field(e);
        return zero_ser(vx, e);
      }
      GEN s = greffe(x, lg(y), 0);
      heap_block_guard guard(s);
      return ser_div(s, y);
    }
    if (tx == t_SER && ty == t_RFRAC)
      return gc_result(av, gquotient(gtimes(x, comp(y, 2)), comp(y, 1)));
    if (tx == t_RFRAC && ty == t_SER)
      return gc_result(av, gquotient(comp(x, 1), gtimes(comp(x, 2), y)));
    if (tx == t_POL && ty == t_RFRAC) {
      GEN n = comp(y, 1), d = comp(y, 2);
      if (typ(n) == t_POL && varn(n) == vx) {
        // Cancelling x against n suffices, since n and d are already coprime. For X^2 / (X/(X +
        // 1)): q = X and the result is X(X + 1).
        GEN q = gred(x, n);
        if (typ(q) == t_RFRAC)
          return gc_result(av, rfrac_make_reduced(gtimes(comp(q, 1), simplify_i(d)), comp(q, 2)));
        return gc_result(av, gtimes(q, simplify_i(d)));
      }
      return gc_result(av, RgX_div_scalar(gtimes(x, d), n));
    }
    if (tx == t_RFRAC && ty == t_POL)
      // n / (y d) may share a factor of y with n: reduced, not only normalised
      return gc_result(av, gred(comp(x, 1), gtimes(y, comp(x, 2))));
    err_forbidden("/", x, y);
  }
  if (vy < vx) return coeff_by_main(x, y);
  return main_by_coeff(x, y);
}

// Equal types leave before the zero tests, so their own routines must deal with a zero divisor.
// For the rest the order matters: zero and unit integers are settled first, then scalar pairs,
// then everything larger.
GEN gquotient(GEN x, GEN y) {
  long tx = typ(x), ty = typ(y);
  if (tx == ty) return equal_types_quotient(x, y);
  if (tx == t_INT && ty <= t_QUAD) {
    if (!sgn(x)) {
      if (gtestzero(y)) vesk_error(e_DIVZERO);
      // Zero over an integer mod N keeps the modulus, whereas the other scalar types give the
      // plain integer 0.
      if (ty == t_INTMOD) {
        GEN z = alloc_typed(3, t_INTMOD);
        z[1] = (long)Z_copy(comp(y, 1));
        z[2] = (long)gen_0;
        return z;
      }
      return gen_0;
    }
    // Numerator 1 or -1 needs no product: 1/y is the inverse of y and -1/y the inverse of -y.
    if (lgefint(x) == 3 && (ulong)x[2] == 1) {
      if (sgn(x) > 0) return inverse(y);
      ulong av = avma;
      return gc_result(av, inverse(negation_i(y)));
    }
    if (ty != t_INTMOD && gtestzero(y)) vesk_error(e_DIVZERO);
    return scalar_pair_quotient(x, y);
  }
  // Matrices are exempt because mat_quotient finds out for itself whether y is singular.
  if (ty != t_MAT && gtestzero(y)) vesk_error(e_DIVZERO);
  if (tx <= t_QUAD && ty <= t_QUAD) return scalar_pair_quotient(x, y);
  return other_pairs_quotient(x, y);
}

// ---------------------------------------------------------------------------
// Quotient by a machine word.

GEN gquotgs(GEN x, long s) {
  if (!s) vesk_error(e_DIVZERO);
  long t = typ(x);
  ulong av = avma;
  switch (t) {
    case t_INT: {
      long r;
      GEN q = Z_divrem_sword(x, s, &r);
      if (!r) return q;
      // gcd(s, r) equals gcd(s, x), as r is x modulo s, so one word gcd gives lowest terms. For
      // 12/(-8): r = 4, g = 4, and 3/(-2) is stored as -3/2.
      long g = (long)W_gcd(s, r);
      avma = av;
      GEN n, d;
      if (g == 1) {
        n = Z_copy(x);
        d = int_from_word(s);
      } else {
        n = Z_div_sword(x, g);
        d = int_from_word(s / g);
      }
      return gc_result(av, frac_make_signed(n, d));
    }
    case t_REAL:
      return R_div_sword(x, s);
    case t_INTMOD: {
      GEN N = comp(x, 1);
      GEN z = alloc_typed(3, t_INTMOD);
      return intmod_div_into(z, N, comp(x, 2), sword_mod_Z(s, N));
    }
    case t_FRAC: {
      GEN n = comp(x, 1), d = comp(x, 2);
      // Negating after the cast to unsigned is defined for the smallest long as well, where -s
      // would overflow.
      ulong as = s > 0 ? (ulong)s : -(ulong)s;
      // The word gcd with n mod |s| is gcd(s, n). For (6/5)/4: 6 mod 4 = 2, g = 2, giving 3/(2*5)
      // = 3/10.
      long g = (long)W_gcd(s, (long)Z_mod_word(n, as));
      GEN num, den;
      if (g == 1) {
        num = Z_copy(n);
        den = Z_mul_sword(s, d);
      } else {
        num = Z_div_sword(n, g);
        den = Z_mul_sword(s / g, d);
      }
      return gc_result(av, frac_make_signed(num, den));
    }
    case t_COMPLEX: case t_QUAD: case t_POLMOD: {
      long l = lg(x);
      GEN z = alloc_typed((ulong)l, t);
      // A complex number has two parts to divide from slot 1 on; quads and polmods hold their
      // polynomial there, which is copied unchanged.
      long from = t == t_COMPLEX ? 1 : 2;
      if (from == 2) z[1] = (long)gdup(comp(x, 1));
      for (long i = from; i < l; i++) z[i] = (long)gquotgs(comp(x, i), s);
      return z;
    }
    case t_PADIC:
      return gc_result(av, gquotient(x, int_from_word(s)));
    case t_RFRAC: {
      GEN n = comp(x, 1), d = comp(x, 2);
      // Cancels s against the numerator before it enters the denominator. If the gcd for (6X/(X +
      // 1))/4 is 2, the result is 3X/(2(X + 1)).
      GEN g = gcd(int_from_word(s), n);
      if (typ(g) == t_INT) {
        long gs = int_to_word(g);
        GEN num = gs == 1 ? gdup(n) : gquotgs(n, gs);
        return gc_result(av, make_rfrac(num, gmulsg(s / gs, d)));
      }
      // A gcd that is not an integer cannot be handled as a word, so both sides are divided by it
      // with the general routines.
      GEN num = gquotient(n, g);
      GEN den = gtimes(d, gquotient(int_from_word(s), g));
      return gc_result(av, make_rfrac(num, den));
    }
    case t_POL: case t_SER: {
      long l = lg(x);
      GEN z = map_components(x, [&](GEN c) { return gquotgs(c, s); });
      return t == t_POL ? normalizepol_upto(z, l) : normalize(z);
    }
    case t_VEC: case t_COL: case t_MAT: {
      return map_components(x, [&](GEN c) { return gquotgs(c, s); });
    }
    default:
      err_forbidden("/", x, int_from_word(s));
  }
}

}  // namespace vesk
