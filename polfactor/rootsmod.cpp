// Roots of polynomials modulo a prime: the commands, the splitting by
// quadratic characters for odd p, direct rules modulo 2 and 4, the naive
// search, the root of a quadratic and the counts of roots.
//
// The routines return the distinct roots in increasing order.  The command
// lists them as its two methods find them: the direct formula for a
// quadratic gives a double root twice, and the naive search appends the
// root of the linear factor it has left, which may repeat one found.
#include "polfactor/polfactor_local.h"

namespace vesk {

// ---------------------------------------------------------------------------
// Quadratics.

GEN FpX_quad_root(GEN x, GEN p, long check) {
  const ulong av = avma;
  GEN b = pol_coef(x, 1), c = pol_coef(x, 0);
  if (Z_equal_sword(2, p)) {
    if (!sgn(b)) return c;
    return sgn(c) ? nullptr : gen_1;
  }
  GEN D = Z_mod(Z_sub(Z_sqr(b), Z_mul_sword(4, c)), p);
  if (check && kronecker_int(D, p) < 0) {
    avma = av;
    return nullptr;
  }
  GEN s = Fp_sqrt(D, p);
  if (!s) vesk_error(e_MISC, "not a prime in FpX_quad_root");
  GEN h = Z_shift(Z_add_sword(p, 1), -1);
  return gerepile_int(av, Z_mod(Z_mul(Z_sub(s, b), h), p));
}

// ---------------------------------------------------------------------------
// Odd primes.

namespace {

// The roots found so far, in a column of fixed room.
struct root_list {
  GEN col;
  long n;
  void add(GEN r) { col[++n] = (long)r; }
};

// The distinct roots of the list, sorted: a t_COL of t_INT.
GEN root_list_done(const root_list& L) {
  GEN v = alloc_typed((ulong)L.n + 1, t_COL);
  for (long i = 1; i <= L.n; i++) v[i] = L.col[i];
  GEN s = ZV_sort_uniq(v);
  set_typ(s, t_COL);
  return s;
}

void add_quad_roots(root_list& L, GEN f, GEN p, long check) {
  GEN r = FpX_quad_root(f, p, check);
  if (!r) return;
  L.add(r);
  GEN s = Z_mod(Z_neg_copy(Z_add(pol_coef(f, 1), r)), p);
  if (!Z_equal(s, r)) L.add(s);
}

// f monic, squarefree, every root in F_p: its roots by the shifts (X + t)^q.
void split_roots(root_list& L, GEN f, GEN p, GEN q, bool& tested) {
  long d = degpol(f);
  if (d == 1) {
    L.add(FpX_linear_root(f, p));
    return;
  }
  if (d == 2) {
    add_quad_roots(L, f, p, 0);
    return;
  }
  const ulong av = avma;
  GEN X = pol_x(varn(f));
  for (long t = 1;; t++) {
    if (t == 100 && !tested) {
      tested = true;
      if (!psp_test(p)) vesk_error(e_MISC, "not a prime in polrootsmod");
    }
    // For a prime p some shift below p splits f; beyond it p is composite.
    if (lgefint(p) == 3 && (ulong)t >= (ulong)p[2]) vesk_error(e_MISC, "not a prime in polrootsmod");
    GEN y = FpXQ_pow_shift(X, int_from_word(t), q, f, p);
    GEN g = FpX_monic_gcd(f, FpX_minus_one(y, p), p);
    long k = degpol(g);
    if (k > 0 && k < d) {
      GEN h = FpX_divexact(f, g, p);
      split_roots(L, g, p, q, tested);
      split_roots(L, FpX_make_monic(h, p), p, q, tested);
      return;
    }
    avma = av;
  }
}

}  // namespace

GEN FpX_roots_odd(GEN x, GEN p) {
  const ulong av = avma;
  GEN f;
  long v = ZX_lowvaluation(x, &f);
  root_list L{alloc_typed((ulong)degpol(x) + 2, t_COL), 0};
  if (v > 0) L.add(gen_0);
  long d = degpol(f);
  if (d == 1)
    L.add(FpX_linear_root(f, p));
  else if (d == 2)
    add_quad_roots(L, f, p, 1);
  else if (d >= 3) {
    GEN q = Z_shift(p, -1);
    GEN y = FpX_Xpow_mod(q, f, p);
    if (lg(y) == 2) vesk_error(e_MISC, "not a prime in rootmod");
    bool tested = false;
    GEN a = FpX_monic_gcd(f, FpX_minus_one(y, p), p);
    GEN yp = FpX_add_const(gdup(y), gen_1, p);
    GEN b = FpX_monic_gcd(f, yp, p);
    if (degpol(b) > 0) split_roots(L, b, p, q, tested);
    if (degpol(a) > 0) split_roots(L, a, p, q, tested);
  }
  return gc_result(av, root_list_done(L));
}

// ---------------------------------------------------------------------------
// Moduli 2 and 4.

static GEN roots_mod2(GEN x) {
  long nz = 0;
  for (long i = 2; i < lg(x); i++)
    if (sgn(comp(x, i))) nz++;
  bool zero = !sgn(pol_coef(x, 0)), one = !(nz & 1);
  GEN z = alloc_typed((ulong)(1 + zero + one), t_COL);
  long k = 0;
  if (zero) z[++k] = (long)gen_0;
  if (one) z[++k] = (long)gen_1;
  return z;
}

GEN ZX_roots_mod4(GEN x) {
  const ulong av = avma;
  long l = lg(x);
  ulong c0 = l > 2 ? Z_mod_word(comp(x, 2), 4) : 0, c1 = l > 3 ? Z_mod_word(comp(x, 3), 4) : 0;
  ulong E = 0, O = 0;
  for (long i = 2; i < l; i++) {
    ulong c = Z_mod_word(comp(x, i), 4);
    if ((i - 2) & 1)
      O += c;
    else
      E += c;
  }
  bool r[4] = {c0 == 0, (O + E) % 4 == 0, (c0 + 2 * c1) % 4 == 0, (O + 4 - E % 4) % 4 == 0};
  avma = av;
  long n = 0;
  for (bool b : r) n += b;
  GEN z = alloc_typed((ulong)n + 1, t_COL);
  for (long i = 0, k = 0; i < 4; i++)
    if (r[i]) z[++k] = (long)int_from_word(i);
  return z;
}

static GEN roots_even(GEN x, GEN p) {
  if (Z_equal_sword(2, p)) return roots_mod2(x);
  if (Z_equal_sword(4, p)) return ZX_roots_mod4(x);
  vesk_error(e_MISC, "not a prime in rootmod");
}

static bool is_even(GEN p) { return !((ulong)p[lgefint(p) - 1] & 1); }

GEN FpX_roots_main(GEN x, GEN p) {
  const ulong av = avma;
  GEN f = FpX_make_monic(FpX_modp(x, p), p);
  if (degpol(f) <= 0) return gc_result(av, alloc_typed(1, t_COL));
  if (is_even(p)) return gc_result(av, roots_even(f, p));
  return gc_result(av, FpX_roots_odd(f, p));
}

// ---------------------------------------------------------------------------
// The naive search: each residue a is tried once, and a root divides the
// polynomial once.  When one degree is left to find, the remaining linear
// factor gives the last root.

static GEN roots_naive(GEN x, GEN p) {
  ulong pp = small_prime_word(p);
  if (!pp) vesk_error(e_MISC, "prime too big in rootmod2");
  if (is_even(p)) return roots_even(x, p);
  GEN f = ZX_modp_Flx(x, pp);
  long want = degpol(x) - 1;
  GEN col = alloc_typed((ulong)degpol(x) + 2, t_COL);
  long n = 0;
  if (f[2] == 0) {
    col[++n] = (long)gen_0;
    ulong r;
    f = Flx_div_linear(f, 0, pp, &r);
  }
  for (ulong a = 1; a < pp && n < want; a++) {
    ulong r;
    ulong av = avma;
    GEN q = Flx_div_linear(f, a, pp, &r);
    if (r) {
      avma = av;  // only the quotients by roots are kept
      continue;
    }
    col[++n] = (long)int_from_uword(a);
    f = q;
  }
  // the roots so far increase; the last one goes to its place among them
  if (n >= want && Flx_degree(f) == 1) {
    ulong c0 = (ulong)f[2], c1 = (ulong)f[3];
    GEN last = int_from_uword(W_mulmod(W_negmod(c0, pp), W_invmod(c1, pp), pp));
    long i = n++;
    for (; i >= 1 && Z_cmp((GEN)col[i], last) > 0; i--) col[i + 1] = col[i];
    col[i + 1] = (long)last;
  }
  set_lg(col, (ulong)n + 1);
  return col;
}

// The command's quadratic X^v g, g of degree 2 prime to X: 0 when v > 0,
// then both roots of g by the formula, increasing, a double root twice.
static GEN quadratic_roots_listed(GEN f, GEN g, GEN p) {
  GEN col = alloc_typed(4, t_COL);
  long n = 0;
  if (degpol(f) > 2) col[++n] = (long)gen_0;
  if (GEN r = FpX_quad_root(g, p, 1)) {
    GEN s = Z_mod(Z_neg_copy(Z_add(pol_coef(g, 1), r)), p);
    bool swap = Z_cmp(s, r) < 0;
    col[++n] = (long)(swap ? s : r);
    col[++n] = (long)(swap ? r : s);
  }
  set_lg(col, (ulong)n + 1);
  return col;
}

// ---------------------------------------------------------------------------
// Commands.

GEN polrootsmod(GEN x, GEN p, long flag) {
  if (flag < 0 || flag > 1) vesk_error(e_FLAG, "polrootsmod");
  const ulong av = avma;
  GEN f = modp_prepare(x, p);
  if (degpol(f) <= 0) return gc_result(av, alloc_typed(1, t_COL));
  GEN r;
  if (flag)
    r = roots_naive(f, p);
  else if (is_even(p))
    r = roots_even(f, p);
  else {
    GEN g;
    ZX_lowvaluation(f, &g);
    r = degpol(g) == 2 ? quadratic_roots_listed(f, g, p) : FpX_roots_odd(f, p);
  }
  return gc_result(av, FpC_to_intmod(r, p));
}

GEN rootmod(GEN x, GEN p) { return polrootsmod(x, p, 0); }
GEN rootmod2(GEN x, GEN p) { return polrootsmod(x, p, 1); }

// ---------------------------------------------------------------------------
// Counts of distinct roots: the degree of gcd(X^p - X, f).

long Flx_count_roots(GEN f, ulong p) {
  long d = Flx_degree(f);
  if (d <= 1) return d;
  const ulong av = avma;
  GEN X = Flx_monomial_x(Flx_varword(f));
  GEN y = Flxq_power(X, int_from_uword(p), f, p);
  GEN g = Flx_gcd_keep(f, Flx_minus(y, X, p), p);
  long k = Flx_degree(g);
  avma = av;
  return k;
}

long FpX_count_roots_big(GEN f, GEN p) {
  const ulong av = avma;
  GEN g = FpX_modp(f, p);
  long d = degpol(g);
  if (d <= 1) {
    avma = av;
    return d;
  }
  GEN y = FpX_Xpow_mod(p, g, p);
  long k = degpol(FpX_pgcd(g, FpX_sub_X(y, p), p));
  avma = av;
  return k;
}

}  // namespace vesk
