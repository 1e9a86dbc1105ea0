// The generic factorisation: integers and rationals through the integer
// factoring driver, Gaussian numbers into Gaussian primes, rational
// functions through numerator and denominator, and polynomials by the ring
// their coefficients live in; the irreducibility test built on it.
#include <climits>

#include "arith/factoring.h"
#include "classgroup/classgroup.h"
#include "interpreter/interpreter.h"
#include "linalg/linalg.h"
#include "polfactor/polfactor_local.h"

namespace vesk {

// ---------------------------------------------------------------------------
// The ring of the coefficients.

namespace {
// What the classification met.
struct coeff_kinds {
  // Plain coefficients set these flags. The cx_, q_ and pm_ groups below record what the parts of
  // complex numbers, quadratic numbers and polmods are made of.
  bool real = false, intmod = false, padic = false;
  bool cx_rat = false, cx_real = false, cx_mod = false, cx_pad = false;
  bool q_rat = false, q_real_r = false, q_real_i = false, q_mod = false, q_pad = false;
  bool pm_rat = false, pm_mod = false, pm_pad = false;
  GEN T = nullptr, p = nullptr;
  // LONG_MAX is the neutral start for the minimum kept by keep_prec, and it survives when all the
  // data are exact. The unit depends on the data: the word length lg for reals, valuation plus
  // significant digits for p-adics.
  long prec = LONG_MAX;
  bool bad = false;
};
}  // namespace

static void keep_prec(coeff_kinds& k, long prec) {
  if (prec < k.prec) k.prec = prec;
}

// The first modulus met becomes the common one. A later different one marks the whole set bad,
// since Mod(1,5) and Mod(1,7) have no common ring.
static void same_p(coeff_kinds& k, GEN p) {
  if (!k.p)
    k.p = p;
  else if (!gtestequal(k.p, p))
    k.bad = true;
}

static void same_T(coeff_kinds& k, GEN T) {
  if (!k.T)
    k.T = T;
  else if (!gtestequal(k.T, T))
    k.bad = true;
}

// A part of a complex or quadratic number: rational, real, modular or
// p-adic (1, 2, 3, 4), 0 for anything else.
static int part_kind(coeff_kinds& k, GEN a) {
  switch (typ(a)) {
    case t_INT: case t_FRAC: return 1;
    case t_REAL: keep_prec(k, lg(a)); return 2;
    case t_INTMOD: same_p(k, comp(a, 1)); return 3;
    case t_PADIC: same_p(k, comp(a, 2)); keep_prec(k, valp(a) + precp(a)); return 4;
    default: return 0;
  }
}

static GEN x2_plus_1() {
  static const long c[] = {1, 0, 1};
  return words_to_ZX(c, 3);
}

static void classify(coeff_kinds& k, GEN c) {
  switch (typ(c)) {
    case t_INT: case t_FRAC: return;
    case t_REAL: k.real = true; keep_prec(k, lg(c)); return;
    case t_INTMOD: k.intmod = true; same_p(k, comp(c, 1)); return;
    case t_PADIC: k.padic = true; same_p(k, comp(c, 2)); keep_prec(k, valp(c) + precp(c)); return;
    case t_COMPLEX: {
      // A t_COMPLEX carries no defining polynomial, so i is entered as a root of x^2 + 1. A
      // quadratic number over another polynomial in the same x then clashes in same_T.
      same_T(k, x2_plus_1());
      for (long i = 1; i <= 2; i++) switch (part_kind(k, comp(c, i))) {
          case 1: k.cx_rat = true; break;
          case 2: k.cx_real = true; break;
          case 3: k.cx_mod = true; break;
          case 4: k.cx_pad = true; break;
          default: k.bad = true;
        }
      return;
    }
    case t_QUAD: {
      GEN T = comp(c, 1);
      same_T(k, T);
      // The discriminant's sign decides where real parts lead. Over x^2 - 2 it is 8, so the value
      // is a real number; over x^2 + 2 it is -8, so the value is complex.
      bool real_field = gsigne(poldisc(T, -1)) > 0;
      for (long i = 2; i <= 3; i++) switch (part_kind(k, comp(c, i))) {
          case 1: k.q_rat = true; break;
          case 2: (real_field ? k.q_real_r : k.q_real_i) = true; break;
          case 3: k.q_mod = true; break;
          case 4: k.q_pad = true; break;
          default: k.bad = true;
        }
      return;
    }
    case t_POLMOD: {
      same_T(k, comp(c, 1));
      GEN T2, p2;
      long prec2;
      // The representative is classified by the same routine, one level down. Just the plain
      // rational, modular and p-adic answers are accepted, so an extension inside an extension
      // makes the set bad.
      long t = pol_coeff_type(comp(c, 2), &T2, &p2, &prec2);
      if (t == t_INT) {
        k.pm_rat = true;
      } else if (t == t_INTMOD) {
        k.pm_mod = true;
        same_p(k, p2);
      } else if (t == t_PADIC) {
        k.pm_pad = true;
        same_p(k, p2);
        keep_prec(k, prec2);
      } else {
        k.bad = true;
      }
      return;
    }
    default: k.bad = true;
  }
}

// Packs extension type t and base type s into one code, which factor_extension unpacks with / and
// %. This needs s below 64: t = 5 and s = 3 give 323, and 323 / 64 = 5, 323 % 64 = 3.
static long ext_code(long t, long s) { return t * 64 + s; }

// Returns a type for a plain ring, an ext_code for an extension, or 0 when no common ring is
// found. The outputs may be left unwritten on 0, so callers test the result before reading them.
long pol_coeff_type(GEN x, GEN* T, GEN* p, long* prec) {
  if (typ(x) == t_POLMOD) return 0;
  if (typ(x) < t_POL) x = const_to_pol(x, 0);
  if (typ(x) != t_POL) return 0;
  coeff_kinds k;
  for (long i = 2; i < lg(x) && !k.bad; i++) classify(k, comp(x, i));
  if (k.bad) return 0;
  *T = k.T;
  *p = k.p;
  *prec = k.prec;
  bool pm = k.pm_rat || k.pm_mod || k.pm_pad;
  // The outermost extension wins: polmod before quadratic before complex. With no extension
  // present t still reads t_COMPLEX, but the returns for plain rings below don't use it.
  long t = pm ? (long)t_POLMOD : (k.q_rat || k.q_mod || k.q_pad) ? (long)t_QUAD : (long)t_COMPLEX;
  bool modular_or_polmod = k.intmod || k.padic || k.cx_mod || k.cx_pad || k.q_mod || k.q_pad || pm;
  // Floating-point data cannot share a ring with residues, p-adics or polmods, so 1.5 next to
  // Mod(1,5) gives 0. These tests come before the exact cases because one real part makes the
  // whole computation approximate.
  if (k.cx_real || k.q_real_i) return modular_or_polmod ? 0 : (long)t_COMPLEX;
  if (k.real || k.q_real_r) {
    if (modular_or_polmod) return 0;
    return k.cx_rat ? t_COMPLEX : t_REAL;
  }
  if (k.cx_mod || k.q_mod || k.pm_mod) return ext_code(t, t_INTMOD);
  if (k.cx_pad || k.q_pad || k.pm_pad) return ext_code(t, t_PADIC);
  // t_INT stands for the rationals too, since classify sets no flag for either integers or
  // fractions.
  if (!(k.cx_rat || k.q_rat || k.pm_rat)) return k.intmod ? t_INTMOD : k.padic ? t_PADIC : t_INT;
  return ext_code(t, t_INT);
}

// ---------------------------------------------------------------------------
// Gaussian integers.

static GEN gauss_prime(GEN p) {
  // Gives pi with norm p, from p = s^2 + t^2. That needs p = 2 or p = 1 mod 4; a prime that is 3
  // mod 4 has no such form and ends in the error.
  if (Z_equal_sword(2, p)) return make_complex(gen_1, gen_1);
  GEN s, t;
  if (!cornacchia(gen_1, p, &s, &t)) vesk_error(e_BUG, "gauss_factor [cornacchia]");
  return make_complex(s, t);
}

// The conjugate of pi, made an associate with both parts positive.
static GEN other_associate(GEN pi) {
  // For pi with positive parts the result is i times the conjugate: 2 + i goes to 2 - i, then to 1
  // + 2i. Hence conj(pi) = i^3 * result, which is where the multiples of 3 added to u in
  // gauss_factor come from.
  GEN a = comp(pi, 1), b = Z_neg_copy(comp(pi, 2));
  if (sgn(a) < 0) a = Z_neg_copy(a), b = Z_neg_copy(b);
  if (sgn(b) < 0) {
    GEN c = a;
    a = Z_neg_copy(b);
    b = c;
  }
  return make_complex(a, b);
}

static GEN cx_conj(GEN z) { return make_complex(comp(z, 1), Z_neg_copy(comp(z, 2))); }

// z / m when m divides both parts, else null.
static GEN as_complex(GEN z) { return typ(z) == t_COMPLEX ? z : make_complex(z, gen_0); }

static GEN cx_divexact_int(GEN z, GEN m) {
  // A product may have collapsed to a plain integer, so it is put back into two-part form before
  // the parts are read.
  z = as_complex(z);
  GEN r1, r2;
  GEN a = Z_divrem(comp(z, 1), m, &r1), b = Z_divrem(comp(z, 2), m, &r2);
  if (sgn(r1) || sgn(r2)) return nullptr;
  return make_complex(a, b);
}

static GEN int_or_zero(long e) { return e ? int_from_word(e) : gen_0; }

namespace {
// Columns are allocated for the largest possible row count and add does no bounds check. The owner
// must cut both to n with set_lg before passing them on.
struct row_list {
  GEN P, E;
  long n = 0;
  explicit row_list(long room) {
    P = alloc_typed((ulong)room + 1, t_COL);
    E = alloc_typed((ulong)room + 1, t_COL);
  }
  void add(GEN p, GEN e) {
    ++n;
    P[n] = (long)p;
    E[n] = (long)e;
  }
};
}  // namespace

// Writes z as w * g / d with w primitive, divides w by the Gaussian primes above its norm until a
// unit is left, and splits g / d separately. The power of i lost by choosing associates is
// gathered in u. Returns null if a part is not rational.
GEN gauss_factor(GEN z) {
  const ulong av = avma;
  GEN a = comp(z, 1), b = comp(z, 2);
  GEN d = gen_1;
  // d becomes the common denominator: 1/2 + i/3 gives d = 6 and the integer parts 3 and 2.
  if (typ(a) == t_FRAC) d = comp(a, 2);
  if (typ(b) == t_FRAC) d = int_lcm(d, comp(b, 2));
  if (!Z_equal_sword(1, d)) {
    a = gtimes(a, d);
    b = gtimes(b, d);
  }
  if (typ(a) != t_INT || typ(b) != t_INT) {
    avma = av;
    return nullptr;
  }
  GEN g = Z_gcd(a, b);
  if (!Z_equal_sword(1, g)) a = Z_divexact(a, g), b = Z_divexact(b, g);
  GEN w = make_complex(a, b);  // primitive from here on
  // As a and b are coprime, no prime that is 3 mod 4 divides a^2 + b^2, so gauss_prime succeeds
  // for each prime found here.
  GEN F = factor(Z_add(Z_mul(a, a), Z_mul(b, b)));
  long nF = lg(F) == 1 ? 0 : lg(comp(F, 1)) - 1, u = 0;
  GEN FP = nF ? comp(F, 1) : nullptr, FE = nF ? comp(F, 2) : nullptr;
  // One spare row per prime is enough: g and d are coprime after the denominators are cleared, so
  // a prime cannot need both a numerator and a denominator row.
  row_list extra(nF);
  for (long i = nF; i >= 1; i--) {
    GEN p = comp(FP, i);
    long e = int_to_word(comp(FE, i));
    GEN pi = gauss_prime(p), pib = other_associate(pi);
    GEN pe = Z_pow_word(p, (ulong)e);
    // Since pi * conj(pi) = p, this is w / pi^e, or null if the prime above p dividing w is the
    // conjugate. For w = 3 + 4i, pi = 2 + i and e = 2, the product (3 + 4i)(3 - 4i) = 25 divided
    // by 25 leaves 1.
    GEN q = cx_divexact_int(gtimes(w, gpow_word(cx_conj(pi), e)), pe);
    GEN other = pib;
    if (q) {
      w = q;
      FP[i] = (long)pi;
    } else {
      w = cx_divexact_int(gtimes(w, gpow_word(pi, e)), pe);
      FP[i] = (long)pib;
      other = pi;
      // w was divided by conj(pi)^e while the row records pib^e, so i^(3e) is owed. For 3 - 4i and
      // pi = 2 + i, u gains 6, that is i^2 = -1, and -(1 + 2i)^2 = 3 - 4i.
      u += 3 * e;
    }
    bool two = Z_equal_sword(2, p);
    // The powers of p in g and d are taken out here, so that p's rows are settled together and the
    // later factorisation of g / d does not meet p again.
    long v = Z_pvalrem(g, p, &g), wv = Z_pvalrem(d, p, &d);
    if (v) {
      // p = i^3 * pi * pib, so p^v adds v to both primes and 3v to u. For 2 the two coincide, 2 =
      // i^3 * (1 + i)^2, and the single exponent grows by 2v.
      u += 3 * v;
      if (two)
        e += 2 * v;
      else
        e += v, extra.add(other, int_from_word(v));
    }
    if (wv) {
      u -= 3 * wv;
      if (two)
        e -= 2 * wv;
      else
        e -= wv, extra.add(other, int_from_word(-wv));
    }
    // The exponent can cancel to zero: (2 + i)/5 has e = 1 from the norm and loses 1 to the
    // denominator.
    FE[i] = (long)int_or_zero(e);
    // Masking gives the residue modulo 4 for a negative u as well: -3 becomes 1, matching i^-3 =
    // i.
    u &= 3;
  }
  GEN M = nF ? F : factor_empty();
  if (extra.n) {
    set_lg(extra.P, (ulong)extra.n + 1);
    set_lg(extra.E, (ulong)extra.n + 1);
    M = factor_join(M, make_mat2(extra.P, extra.E));
  }
  if (!Z_equal_sword(1, g) || !Z_equal_sword(1, d)) {
    GEN G = factor(gquotient(g, d));
    GEN GP = comp(G, 1), GE = comp(G, 2);
    // A prime of g / d gives at most two rows, one for each of its two Gaussian primes.
    row_list rows(2 * (lg(GP) - 1));
    for (long i = 1; i < lg(GP); i++) {
      GEN q = comp(GP, i), f = comp(GE, i);
      long fl = int_to_word(f);
      // Primes that are 3 mod 4 remain prime among the Gaussian integers and owe no unit.
      if (Z_mod_word(q, 4) == 3) {
        rows.add(q, f);
      } else if (Z_equal_sword(2, q)) {
        rows.add(gauss_prime(q), int_from_word(2 * fl));
        u += 3 * fl;
      } else {
        GEN pi = gauss_prime(q);
        rows.add(pi, f);
        rows.add(other_associate(pi), f);
        u += 3 * fl;
      }
      u &= 3;
    }
    set_lg(rows.P, (ulong)rows.n + 1);
    set_lg(rows.E, (ulong)rows.n + 1);
    if (rows.n) M = factor_join(M, make_mat2(rows.P, rows.E));
  }
  // Sorting happens before the unit is joined, so the unit is not ordered among the primes.
  if (lg(M) > 1) M = factor_sort_cmp(M, gcmp_imre);
  static const long units[4][2] = {{1, 0}, {0, 1}, {-1, 0}, {0, -1}};
  GEN unit = make_complex(int_from_word(units[u][0]), int_from_word(units[u][1]));
  // With the primes gone w is itself a unit; multiplied by i^u it is the constant that makes the
  // product equal z. It gets a row unless it is 1.
  GEN r = gtimes(w, unit);
  if (!gtestone(r)) {
    GEN U = make_mat2(make_col1(r), make_col1(gen_1));
    M = lg(M) > 1 ? factor_join(U, M) : U;
  }
  return gc_result(av, gdup(M));
}

// ---------------------------------------------------------------------------
// Polynomials over the reals and the complex numbers.

static GEN linear_factor(GEN r, long v) {
  GEN z = pol_alloc(4, v);
  z[2] = (long)negation(r);
  z[3] = (long)gen_1;
  return z;
}

static GEN factor_real(GEN x, long prec) {
  // The pairing below relies on the real roots coming first and the others following as adjacent
  // conjugates. With n = 5 roots and r1 = 1 real, k = 1 + 4 / 2 = 3 factors result.
  GEN R = roots_tidy(x, prec);
  long n = lg(R) - 1, v = varn(x), r1 = 0;
  while (r1 < n && typ(comp(R, r1 + 1)) != t_COMPLEX) r1++;
  long k = r1 + (n - r1) / 2;
  GEN P = alloc_typed((ulong)k + 1, t_COL), E = alloc_typed((ulong)k + 1, t_COL);
  for (long i = 1; i <= r1; i++) P[i] = (long)linear_factor(comp(R, i), v);
  for (long i = r1 + 1, j = r1 + 1; i <= k; i++, j += 2) {
    GEN z = comp(R, j);
    GEN q = pol_alloc(5, v);
    // A conjugate pair gives x^2 - 2 Re(z) x + |z|^2, so 1 + 2i yields x^2 - 2x + 5. One root of
    // the pair suffices, hence j advances by two.
    q[2] = (long)gnorm(z);
    q[3] = (long)negation(gmul2n(comp(z, 1), 1));
    q[4] = (long)gen_1;
    P[i] = (long)q;
  }
  for (long i = 1; i <= k; i++) E[i] = (long)gen_1;
  return make_mat2(P, E);
}

static GEN factor_complex(GEN x, long prec) {
  GEN R = roots(x, prec);
  long n = lg(R) - 1, v = varn(x);
  GEN P = alloc_typed((ulong)n + 1, t_COL), E = alloc_typed((ulong)n + 1, t_COL);
  for (long i = 1; i <= n; i++) {
    P[i] = (long)linear_factor(comp(R, i), v);
    E[i] = (long)gen_1;
  }
  return make_mat2(P, E);
}

// ---------------------------------------------------------------------------
// Polynomials over finite fields and number fields.

// a + b w (or a + b i) as Mod(b y + a, T).
static GEN to_residue(GEN a, GEN b, GEN T, long y) {
  GEN c = pol_alloc(4, y);
  c[2] = (long)a;
  c[3] = (long)b;
  return make_polmod(RgX_renorm(c), T);
}

static GEN factor_extension(GEN x, long code, GEN T, GEN p) {
  long t = code / 64, s = code % 64;
  // Just rational and modular bases have a routine below; an extension of p-adics stops here.
  if (s != t_INT && s != t_INTMOD) vesk_error(e_IMPL, "factor of general polynomial");
  temp_variables tv;
  GEN Tq = T;  // the quadratic numbers' own polynomial
  bool converted = false;
  long y = -1;
  // Coefficients are replaced in place, so the work is done on a copy of the caller's polynomial.
  GEN X = gdup(x);
  for (long i = 2; i < lg(X); i++) {
    GEN c = comp(X, i);
    if (typ(c) != t_COMPLEX && typ(c) != t_QUAD) continue;
    if (!converted) {
      y = tv.take();
      // T may be the very object held by the quadratic coefficients, so it is copied before its
      // variable changes. Tq keeps the original for rebuilding those numbers at the end.
      T = gdup(T);
      set_varn(T, y);
      converted = true;
    }
    GEN a = typ(c) == t_COMPLEX ? comp(c, 1) : comp(c, 2), b = typ(c) == t_COMPLEX ? comp(c, 2) : comp(c, 3);
    X[i] = (long)to_residue(a, b, T, y);
  }
  GEN F = s == t_INT ? polfnf(X, T) : factorff(X, p, T);
  if (t == t_POLMOD || !converted) return F;
  // The residues go back to the input's own kind by substituting i, or the quadratic number 0 + 1
  // * w, for the temporary variable y.
  GEN w = gi;
  if (t == t_QUAD) {
    GEN q = alloc_typed(4, t_QUAD);
    q[1] = (long)Tq;
    q[2] = (long)gen_0;
    q[3] = (long)gen_1;
    w = q;
  }
  GEN P = comp(F, 1);
  for (long i = 1; i < lg(P); i++) {
    GEN f = gdup(comp(P, i));
    for (long j = 2; j < lg(f); j++) {
      GEN c = comp(f, j);
      if (typ(c) == t_POLMOD) f[j] = (long)subst(comp(c, 2), y, w);
    }
    P[i] = (long)f;
  }
  return F;
}

// ---------------------------------------------------------------------------
// The dispatcher.

static GEN factor_pol(GEN x) {
  GEN T, p;
  long pr;
  long code = pol_coeff_type(x, &T, &p, &pr);
  switch (code) {
    case 0: vesk_error(e_IMPL, "factor for general polynomials");
    case t_INT: return factpol(x, 1);
    case t_REAL: return factor_real(x, pr);
    case t_COMPLEX: return factor_complex(x, pr);
    case t_INTMOD: return factmod(x, p);
    case t_PADIC: return factorpadic_r4(x, p, pr);
    default: return factor_extension(x, code, T, p);
  }
}

// The rows of A, then those of B with their exponents negated.
static GEN factor_quotient(GEN A, GEN B) {
  if (lg(B) == 1) return A;
  GEN E = comp(B, 2);
  // The negated exponents go into a fresh column, leaving B as it was.
  GEN N = alloc_typed((ulong)lg(E), t_COL);
  for (long i = 1; i < lg(E); i++) N[i] = (long)negation(comp(E, i));
  GEN Bn = make_mat2(comp(B, 1), N);
  return factor_join(A, Bn);
}

GEN factor(GEN x) {
  const ulong av = avma;
  long t = typ(x);
  if (t == t_VEC || t == t_COL || t == t_MAT) return gc_result(av, map_components(x, factor));
  // Zero has no prime factorisation and is returned as the single row 0^1.
  if (gtestzero(x)) return gc_result(av, make_mat2(make_col1(gdup(x)), make_col1(gen_1)));
  switch (t) {
    case t_INT: return Z_factor_full(x);
    case t_FRAC: {
      GEN A = Z_factor_full(comp(x, 1)), B = Z_factor_full(comp(x, 2));
      if (lg(A) == 1 || lg(comp(A, 1)) == 1) return gc_result(av, factor_quotient(factor_empty(), B));
      if (lg(B) == 1 || lg(comp(B, 1)) == 1) return gc_result(av, gdup(A));
      // The joined rows have the denominator's primes last, so they are sorted again: 3/4 gives
      // 2^-2, then 3^1.
      return gc_result(av, factor_sort_cmp(factor_quotient(A, B), [](GEN a, GEN b) { return (int)Z_cmp(a, b); }));
    }
    case t_COMPLEX: {
      GEN F = gauss_factor(x);
      if (!F) vesk_error(e_MISC, "can't factor %Z", x);
      return F;
    }
    case t_POL: return gc_result(av, factor_pol(x));
    case t_RFRAC: {
      GEN A = factor(comp(x, 1)), B = factor(comp(x, 2));
      return gc_result(av, factor_quotient(A, B));
    }
    default: vesk_error(e_MISC, "can't factor %Z", x);
  }
}

GEN factor0(GEN x, long lim) {
  // A negative lim asks for the full factorisation; zero and above go to the bounded routines,
  // which take integers, fractions and containers.
  if (lim < 0) return factor(x);
  switch (typ(x)) {
    case t_VEC: case t_COL: case t_MAT: return boundfact_vec(x, lim);
    case t_INT: case t_FRAC: return boundfact(x, lim);
    default: vesk_error(e_MISC, "partial factorization is not meaningful here");
  }
}

// ---------------------------------------------------------------------------
// Irreducibility.

static long isirreducible_pol(GEN x) {
  const ulong av = avma;
  if (degpol(x) <= 0) return 0;
  GEN F = factor(x);
  // The first factor has the full degree exactly when nothing splits off; x^2 gives the factor x
  // of degree 1 and fails. The answer is a plain long, so the stack can be reset at once.
  long r = degpol(comp(comp(F, 1), 1)) == degpol(x);
  avma = av;
  return r;
}

GEN gisirreducible(GEN x) {
  switch (typ(x)) {
    case t_VEC: case t_COL: case t_MAT: {
      const ulong av = avma;
      return gc_result(av, map_components(x, gisirreducible));
    }
    // Scalars count as constants here, so even a prime integer such as 7 gives 0.
    case t_INT: case t_REAL: case t_FRAC: return gen_0;
    case t_POL: return isirreducible_pol(x) ? gen_1 : gen_0;
    default: vesk_error(38, "gisirreducible");
  }
}

}  // namespace vesk
