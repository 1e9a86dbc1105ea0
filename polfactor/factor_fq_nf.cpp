// Factorisation over a finite field F_q = F_p[t]/(T), with its building
// blocks (Frobenius tables, q-th powers, distinct-degree and equal-degree
// splitting), and over a number field Q[y]/(T) by the norm method: the
// polynomial is shifted until its norm down to Q is squarefree, the norm
// is factored over Z and each factor is brought back by one gcd over the
// field.
#include "interpreter/interpreter.h"
#include "polfactor/polfactor_local.h"

namespace vesk {

// ---------------------------------------------------------------------------
// Elements of F_q and small helpers; T null means F_p throughout.

// A polynomial coefficient of degree at most 0 as its integer.
static GEN fq_simplify(GEN c) {
  if (typ(c) != t_POL) return c;
  if (lg(c) == 2) return gen_0;
  if (lg(c) == 3) return comp(c, 2);
  return c;
}

static GEN fqx_simplify(GEN x) {
  for (long i = 2; i < lg(x); i++) x[i] = (long)fq_simplify(comp(x, i));
  return x;
}

static GEN fqx_mul(GEN x, GEN y, GEN T, GEN p) {
  return T ? fqx_simplify(FqX_prod(x, y, T, p)) : FpX_prod(x, y, p);
}
static GEN fqx_rem(GEN x, GEN S, GEN T, GEN p) {
  return fqx_simplify(FqX_euclid_gen(x, S, T, p, DIV_REM));
}
static GEN fqx_mulmod(GEN x, GEN y, GEN S, GEN T, GEN p) {
  return fqx_rem(fqx_mul(x, y, T, p), S, T, p);
}
static GEN fqx_divexact(GEN x, GEN y, GEN T, GEN p) {
  return fqx_simplify(FqX_euclid_gen(x, y, T, p, DIV_QUOT));
}
static GEN fqx_monic_gcd(GEN x, GEN y, GEN T, GEN p) {
  return fqx_simplify(FqX_make_monic(FqX_gcd(x, y, T, p), T, p));
}
static GEN fqx_pow(GEN x, GEN n, GEN S, GEN T, GEN p) {
  return fqx_simplify(T ? FpXQYQ_pow(x, n, S, T, p) : FpXQ_power(x, n, S, p));
}
static GEN fqx_add(GEN x, GEN y, GEN T, GEN p) { return T ? FqX_plus(x, y, T, p) : FpX_sum(x, y, p); }
static GEN fqx_scale(GEN x, GEN c, GEN T, GEN p) { return T ? FqX_scale(x, c, T, p) : FpX_scale(x, c, p); }
static GEN fqx_deriv(GEN x, GEN T, GEN p) { return FqX_reduce_any(derivpoly(x), T, p); }

// A random element of F_q.
static GEN fq_random(GEN T, GEN p) {
  if (!T) return Z_random(p);
  return fq_simplify(FpX_random(degpol(T), varn(T), p));
}

// q = p^(deg T).
static GEN fq_order(GEN T, GEN p) { return T ? Z_pow_word(p, (ulong)degpol(T)) : p; }

// ---------------------------------------------------------------------------
// Frobenius tables and q-th powers.

GEN FqX_frob_table(GEN S, GEN q, GEN T, GEN p) {
  const ulong av = avma;
  long n = degpol(S), v = varn(S);
  GEN V = alloc_typed((ulong)(n > 1 ? n : 1), t_VEC);
  if (n <= 1) return V;
  V[1] = (long)fqx_pow(pol_x(v), q, S, T, p);
  for (long i = 2; i < n; i++)
    V[i] = (long)((i & 1) ? fqx_mulmod(comp(V, i - 1), comp(V, 1), S, T, p)
                          : fqx_mulmod(comp(V, i / 2), comp(V, i / 2), S, T, p));
  return gc_result(av, V);
}

GEN spec_FqXQ_pow(GEN a, GEN V, GEN T, GEN p) {
  const ulong av = avma, lim = gc_limit(av);
  long v = varn(a), l = lg(a);
  GEN z = pol_alloc(3, v);
  z[2] = (long)(l > 2 ? comp(a, 2) : gen_0);
  z = normalizepol(z);
  for (long i = 1; i < l - 2; i++) {
    GEN c = comp(a, i + 2);
    if (typ(c) == t_INT ? !sgn(c) : lg(c) == 2) continue;
    z = fqx_add(z, fqx_scale(comp(V, i), c, T, p), T, p);
    if (low_stack(lim)) {
      if (debugmem_level > 1) vesk_warn(e_WARNMEM, "spec_FqXQ_pow");
      z = gerepile_copy(av, z);
    }
  }
  z = FqX_reduce_any(z, T, p);
  set_varn(z, v);
  return gc_result(av, fqx_simplify(z));
}

// ---------------------------------------------------------------------------
// Equal-degree splitting.

// The largest number of random trials one split may take: each succeeds
// about half the time.
static constexpr long SPLIT_TRIALS = 2000;

// A nontrivial monic factor of u (degree n, every irreducible factor of
// degree d), from the table V of a multiple of u.
static GEN split_once(GEN u, long d, GEN q, GEN V, GEN T, GEN p) {
  long n = degpol(u), v = varn(u);
  GEN e = (p[2] == 2 && lgefint(p) == 3) ? nullptr : Z_shift(Z_sub_sword(q, 1), -1);
  long dT = T ? degpol(T) : 1;
  timer_rec clock{};
  if (debug_level > 6) timer_start(&clock);
  const ulong av = avma;
  for (long trial = 1; trial <= SPLIT_TRIALS; trial++) {
    avma = av;
    GEN w = pol_alloc(n + 2, v);
    for (long i = 0; i < n; i++) w[i + 2] = (long)fq_random(T, p);
    w = normalizepol(w);
    if (degpol(w) <= 0) continue;
    GEN tr = w, y = w;
    for (long i = 1; i < d; i++) {
      y = fqx_rem(spec_FqXQ_pow(y, V, T, p), u, T, p);
      tr = fqx_add(tr, y, T, p);
    }
    tr = fqx_rem(FqX_reduce_any(tr, T, p), u, T, p);
    GEN g;
    if (e) {
      g = fqx_pow(tr, e, u, T, p);
      if (degpol(g) <= 0) continue;
      g = fqx_add(g, pol_1(v), T, p);
    } else {
      g = tr;
      GEN s = tr;
      for (long i = 1; i < dT; i++) {
        s = fqx_mulmod(s, s, u, T, p);
        g = fqx_add(g, s, T, p);
      }
      g = FqX_reduce_any(g, T, p);
    }
    GEN h = fqx_monic_gcd(u, g, T, p);
    long dh = degpol(h);
    if (dh > 0 && dh < n) {
      if (debug_level > 6) err_printf("[FqX_split] splitting time: %ld (%ld trials)\n", timer_get(&clock), trial);
      return gc_result(av, h);
    }
  }
  vesk_error(e_BUG, "FqX_split");
}

static void split_slots(GEN t, long at, long d, GEN q, GEN V, GEN T, GEN p) {
  GEN u = comp(t, at);
  long n = degpol(u);
  if (n <= d) return;
  GEN h = split_once(u, d, q, V, T, p);
  t[at] = (long)h;
  t[at + degpol(h) / d] = (long)fqx_divexact(u, h, T, p);
  split_slots(t, at, d, q, V, T, p);
  split_slots(t, at + degpol(h) / d, d, q, V, T, p);
}

void FqX_split(GEN t, long d, GEN q, GEN V, GEN T, GEN p) { split_slots(t, 1, d, q, V, T, p); }

// ---------------------------------------------------------------------------
// Distinct-degree factorisation.

long FqX_split_deg(GEN* R, GEN f, GEN q, GEN T, GEN p) {
  long n = degpol(f), v = varn(f);
  if (n == 1) {
    *R = make_vec2(alloc_typed(1, t_VEC), make_vec2(gen_1, f));
    return 1;
  }
  GEN V = FqX_frob_table(f, q, T, p);
  GEN P = fqx_add(comp(V, 1), FpX_neg(pol_x(v), p), T, p);
  GEN G = fqx_monic_gcd(f, P, T, p);
  long k = degpol(G);
  *R = k ? make_vec2(V, make_vec2(int_from_word(k), G)) : make_vec1(V);
  return k;
}

long FqX_ddf(GEN* R, GEN f, GEN q, GEN T, GEN p) {
  long n = degpol(f), v = varn(f), total = 0;
  GEN V = FqX_frob_table(f, q, T, p);
  GEN L = alloc_typed((ulong)n + 2, t_VEC);
  long nl = 1;
  L[1] = (long)V;
  GEN P = pol_x(v);
  for (long d = 1; d <= n / 2; d++) {
    P = fqx_rem(spec_FqXQ_pow(P, V, T, p), f, T, p);
    GEN G = fqx_monic_gcd(f, fqx_add(P, FpX_neg(pol_x(v), p), T, p), T, p);
    long dG = degpol(G);
    if (dG <= 0) continue;
    L[++nl] = (long)make_vec2(int_from_word(dG / d), G);
    total += dG / d;
    n -= dG;
    if (n > 0) {
      f = fqx_divexact(f, G, T, p);
      P = fqx_rem(P, f, T, p);
    }
  }
  if (n > 0) {
    L[++nl] = (long)make_vec2(gen_1, f);
    total++;
  }
  set_lg(L, (ulong)nl + 1);
  *R = L;
  return total;
}

GEN FqX_split_all(GEN R, GEN T, GEN p, GEN f) {
  GEN B = comp(R, 2), G = comp(B, 2);
  long k = int_to_word(comp(B, 1));
  GEN t = alloc_typed((ulong)k + (f ? 2 : 1), t_VEC);
  t[1] = (long)G;
  for (long i = 2; i <= k; i++) t[i] = (long)gen_0;
  if (k > 1) FqX_split(t, 1, fq_order(T, p), comp(R, 1), T, p);
  if (f) t[k + 1] = (long)fqx_divexact(f, G, T, p);
  return t;
}

GEN FqX_split_rec(GEN R, GEN T, GEN p) {
  GEN q = fq_order(T, p), V = comp(R, 1);
  long total = 0;
  for (long i = 2; i < lg(R); i++) total += int_to_word(comp(comp(R, i), 1));
  GEN z = alloc_typed((ulong)total + 1, t_VEC);
  long at = 1;
  for (long i = 2; i < lg(R); i++) {
    GEN B = comp(R, i), G = comp(B, 2);
    long k = int_to_word(comp(B, 1));
    z[at] = (long)G;
    for (long j = 1; j < k; j++) z[at + j] = (long)gen_0;
    if (k > 1) split_slots(z, at, degpol(G) / k, q, V, T, p);
    at += k;
  }
  return z;
}

// ---------------------------------------------------------------------------
// Factorisation over F_q.

int pol_cmp_deg(GEN x, GEN y) {
  if (typ(x) == t_POLMOD) x = comp(x, 2);
  if (typ(y) == t_POLMOD) y = comp(y, 2);
  long dx = typ(x) == t_POL ? degpol(x) : 0, dy = typ(y) == t_POL ? degpol(y) : 0;
  if (dx != dy) return dx < dy ? -1 : 1;
  for (long i = dx; i >= 0; i--) {
    GEN a = typ(x) == t_POL ? pol_coef(x, i) : x, b = typ(y) == t_POL ? pol_coef(y, i) : y;
    if (typ(a) == t_INTMOD) a = comp(a, 2);
    if (typ(b) == t_INTMOD) b = comp(b, 2);
    long c = gcompare(a, b);
    if (c) return c < 0 ? -1 : 1;
  }
  return 0;
}

namespace {

// Factors with their multiplicities as they are found.
struct fq_rows {
  GEN F, E;
  long n;
  void add(GEN f, long e) {
    F[++n] = (long)f;
    E[n] = e;
  }
};

// The irreducible factors of an F_p-irreducible f over F_q: gcd(deg f,
// deg T) of them, of equal degree.
void split_fp_irreducible(fq_rows& L, GEN f, long e, GEN T, GEN p) {
  long d = degpol(f), dT = T ? degpol(T) : 1;
  long g = (long)W_gcd(d, dT);
  if (g == 1) {
    L.add(f, e);
    return;
  }
  GEN q = fq_order(T, p);
  GEN t = alloc_typed((ulong)g + 1, t_VEC);
  t[1] = (long)f;
  for (long i = 2; i <= g; i++) t[i] = (long)gen_0;
  FqX_split(t, d / g, q, FqX_frob_table(f, q, T, p), T, p);
  for (long i = 1; i <= g; i++) L.add(comp(t, i), e);
}

// h(x + c t) over F_q for an FpX or FqX h.
GEN shift_by_t(GEN h, long c, GEN T, GEN p) {
  long v = varn(h);
  GEN s = pol_x(v);
  if (c) s = gplus(s, gmulsg(c, pol_x(varn(T))));
  return fqx_simplify(FqX_reduce(poleval(h, s), T, p));
}

// The irreducible factors over F_q of the squarefree h through the norm
// down to F_p.
void split_trager(fq_rows& L, GEN h, long e, GEN T, GEN p) {
  GEN N = nullptr;
  long k = 0;
  ulong pw = small_prime_word(p);
  const ulong av = avma;
  for (;; k++) {
    if (pw && (ulong)k >= pw) break;
    avma = av;
    N = FpXY_resultant(T, shift_by_t(h, k, T, p), p);
    if (FpX_sqfree_test(N, p)) break;
    N = nullptr;
    // A large p always has a good k below the degree of the norm squared.
    if (!pw && k > degpol(h) * degpol(h) * degpol(T) * degpol(T)) break;
  }
  if (!N) {
    avma = av;
    if (debug_level) vesk_warn(e_WARN, "FqX_split_Trager failed!");
    GEN R;
    FqX_ddf(&R, h, fq_order(T, p), T, p);
    GEN fa = FqX_split_rec(R, T, p);
    for (long i = 1; i < lg(fa); i++)
      if (degpol(comp(fa, i)) > 0) L.add(comp(fa, i), e);
    return;
  }
  if (debug_level > 4) err_printf("FqX_split_Trager: choosing k = %ld\n", k);
  GEN fa = comp(FpX_factor_berlekamp(FpX_make_monic(N, p), p), 1);
  long nf = lg(fa) - 1;
  if (nf == 1) {
    L.add(h, e);
    return;
  }
  for (long i = nf; i >= 2; i--) {
    GEN G = fqx_monic_gcd(h, shift_by_t(comp(fa, i), -k, T, p), T, p);
    if (degpol(G) <= 0) vesk_error(e_MISC, "reducible modulus in factornf");
    h = fqx_divexact(h, G, T, p);
    L.add(G, e);
  }
  L.add(h, e);
}

// The p-th root of every coefficient, f deflated by p.
GEN fqx_pth_root(GEN f, GEN T, GEN p) {
  GEN g = RgX_deflate(f, (long)small_prime_word(p));
  GEN e = Z_divexact(fq_order(T, p), p);
  GEN z = pol_alloc(lg(g), varn(g));
  for (long i = 2; i < lg(g); i++) z[i] = (long)fq_simplify(Fq_power(comp(g, i), e, T, p));
  return normalizepol(z);
}

// The squarefree parts of f with their multiplicities, each split.
void fq_factor_general(fq_rows& L, GEN f, GEN T, GEN p) {
  long m = 1, s = 1;
  for (;;) {
    GEN df = fqx_deriv(f, T, p);
    while (lg(df) == 2) {
      s *= (long)small_prime_word(p);
      f = fqx_pth_root(f, T, p);
      m = s;
      df = fqx_deriv(f, T, p);
    }
    GEN D = fqx_monic_gcd(f, df, T, p);
    GEN h = fqx_divexact(f, D, T, p);
    GEN dD = fqx_deriv(D, T, p);
    if (lg(dD) > 2) h = fqx_divexact(h, fqx_divexact(D, fqx_monic_gcd(D, dD, T, p), T, p), T, p);
    h = fqx_simplify(FqX_make_monic(h, T, p));
    if (degpol(h) == 1)
      L.add(h, m);
    else if (degpol(h) > 1)
      split_trager(L, h, m, T, p);
    if (degpol(D) <= 0) return;
    f = D;
    m += s;
  }
}

}  // namespace

GEN FqX_factor(GEN f, GEN T, GEN p) {
  const ulong av = avma;
  if (lg(f) == 2) vesk_error(40, "FqX_factor");
  if (degpol(f) == 0) return make_vec2(alloc_typed(1, t_VEC), alloc_typed(1, t_VECSMALL));
  if (T) T = FpX_make_monic(FpX_modp(T, p), p);
  f = fqx_simplify(FqX_make_monic(FqX_reduce_any(f, T, p), T, p));
  long n = degpol(f);
  fq_rows L{alloc_typed((ulong)n + 1, t_VEC), alloc_typed((ulong)n + 1, t_VECSMALL), 0};
  bool in_fp = true;
  for (long i = 2; i < lg(f) && in_fp; i++) in_fp = typ(comp(f, i)) == t_INT;
  if (in_fp) {
    GEN fa = FpX_factor_berlekamp(f, p);
    GEN F = comp(fa, 1), E = comp(fa, 2);
    for (long i = 1; i < lg(F); i++) split_fp_irreducible(L, comp(F, i), int_to_word(comp(E, i)), T, p);
  } else {
    fq_factor_general(L, f, T, p);
  }
  // Monic factors; equal ones merged.
  for (long i = 1; i <= L.n; i++) L.F[i] = (long)fqx_simplify(FqX_make_monic(comp(L.F, i), T, p));
  for (long i = 1; i <= L.n; i++)
    for (long j = i + 1; j <= L.n; j++)
      if (gtestequal(comp(L.F, i), comp(L.F, j))) {
        L.E[i] += L.E[j];
        L.F[j] = L.F[L.n];
        L.E[j] = L.E[L.n];
        L.n--;
        j--;
      }
  GEN C = alloc_typed((ulong)L.n + 1, t_COL), X = alloc_typed((ulong)L.n + 1, t_COL);
  for (long i = 1; i <= L.n; i++) {
    C[i] = L.F[i];
    X[i] = (long)int_from_word(L.E[i]);
  }
  GEN M = factor_sort_fn(make_mat2(C, X), pol_cmp_deg);
  GEN F = alloc_typed((ulong)L.n + 1, t_VEC), E = alloc_typed((ulong)L.n + 1, t_VECSMALL);
  for (long i = 1; i <= L.n; i++) {
    F[i] = comp(M, 1)[i];
    E[i] = int_to_word(comp(comp(M, 2), i));
  }
  return gc_result(av, make_vec2(F, E));
}

// ---------------------------------------------------------------------------
// The command over F_q.

static GEN to_Fq(GEN c, GEN Tp, GEN p) {
  if (typ(c) == t_INT) return make_polmod(make_intmod(c, p), Tp);
  if (typ(c) != t_POL) vesk_error(e_TYPE, "to_Fq");
  GEN z = pol_alloc(lg(c), varn(c));
  for (long i = 2; i < lg(c); i++) z[i] = (long)make_intmod(comp(c, i), p);
  return make_polmod(z, Tp);
}

static GEN to_Fq_pol(GEN x, GEN Tp, GEN p) {
  if (typ(x) != t_POL) vesk_error(e_TYPE, "to_Fq_pol");
  GEN z = pol_alloc(lg(x), varn(x));
  for (long i = 2; i < lg(x); i++) z[i] = (long)to_Fq(fq_simplify(comp(x, i)), Tp, p);
  return z;
}

GEN factorff(GEN x, GEN p, GEN a) {
  if (typ(x) != t_POL || typ(a) != t_POL || typ(p) != t_INT) vesk_error(e_TYPE, "factorff");
  if (varn(a) <= varn(x)) vesk_error(e_MISC, "polynomial variable must have higher priority in factorff");
  // Below 2 there is no field at all.
  if (Z_cmp(p, gen_2) < 0) vesk_error(e_TYPE, "factorff");
  const ulong av = avma;
  GEN T = RgX_modp(a, p);
  if (degpol(T) <= 0) vesk_error(e_TYPE, "factorff");
  // the field is F_p[y]/(T): over a reducible T the splitting meets zero
  // divisors, which are the user's modulus, not a fault of the routine
  if (!FpX_irred_test(T, p)) vesk_error(e_MISC, "reducible modulus in factorff");
  GEN f = fqx_simplify(RgX_modpT(x, T, p));
  if (lg(f) == 2) vesk_error(40, "FqX_factor");
  GEN R = FqX_factor(f, T, p);
  GEN F = comp(R, 1), E = comp(R, 2);
  long n = lg(F) - 1;
  GEN P = Z_copy(p);
  GEN Tp = pol_alloc(lg(T), varn(T));
  for (long i = 2; i < lg(T); i++) Tp[i] = (long)make_intmod(comp(T, i), P);
  GEN C = alloc_typed((ulong)n + 1, t_COL), X = alloc_typed((ulong)n + 1, t_COL);
  for (long i = 1; i <= n; i++) {
    C[i] = (long)to_Fq_pol(simplify(comp(F, i)), Tp, P);
    X[i] = (long)int_from_word(E[i]);
  }
  return gc_result(av, make_mat2(C, X));
}

// ---------------------------------------------------------------------------
// Factorisation over a number field.

// The coefficients of a as polynomials in the variable of t, residues
// modulo t lifted; anything else is refused.
static GEN nf_lift_checked(GEN a, GEN t) {
  long vt = varn(t);
  GEN z = pol_alloc(lg(a), varn(a));
  for (long i = 2; i < lg(a); i++) {
    GEN c = comp(a, i);
    switch (typ(c)) {
      case t_INT:
      case t_FRAC:
        break;
      case t_POLMOD:
        if (!gtestequal(comp(c, 1), t)) vesk_error(e_TYPE, "polfnf");
        c = comp(c, 2);
        if (typ(c) == t_POL && varn(c) != vt) vesk_error(e_TYPE, "polfnf");
        break;
      case t_POL:
        if (varn(c) != vt) vesk_error(e_TYPE, "polfnf");
        break;
      default:
        vesk_error(e_TYPE, "polfnf");
    }
    if (typ(c) == t_POL && !RgX_all_rational(c)) vesk_error(e_TYPE, "polfnf");
    z[i] = (long)(typ(c) == t_POL ? gremainder(c, t) : c);
  }
  return normalizepol(z);
}

// The gcd over Q[y]/(T) of integral A and B; den the bound on the primes
// to avoid (null: the gcd's own).
static GEN nf_gcd(GEN A, GEN B, GEN T, GEN den) { return nfgcd(A, B, T, den); }

// h(x + c y) with integer or rational coefficients, y of T's variable.
static GEN shift_by_y(GEN h, long c, GEN T) {
  GEN s = pol_x(varn(h));
  if (c) s = gplus(s, gmulsg(c, pol_x(varn(T))));
  return poleval(h, s);
}

static GEN times_mod1(GEN F, GEN T) {
  GEN z = gtimes(F, make_polmod(gen_1, T));
  return gquotient(z, pol_lead(z));
}

GEN polfnf(GEN a, GEN t) {
  // A zero polynomial, or the scalar 0, has no factorisation: it comes back.
  if (typ(t) == t_POL && (typ(a) == t_POL ? lg(a) == 2 : gtestexact0(a))) return gdup(a);
  if (typ(a) != t_POL || typ(t) != t_POL) vesk_error(e_TYPE, "polfnf");
  if (varn(t) <= varn(a) || degpol(t) <= 0) vesk_error(e_TYPE, "polfnf");
  const ulong av = avma;
  GEN T = Q_strip_content(t);
  GEN A = Q_strip_content(nf_lift_checked(a, T));
  if (degpol(A) <= 0) return gc_result(av, alloc_typed(1, t_MAT));
  // Primes dividing the discriminant are avoided by the gcds; a monic A over
  // a monic T needs no other.
  bool unit_lead = Z_equal_sword(1, pol_lead(T)) && typ(pol_lead(A)) == t_INT && Z_abs_equal_word(1, pol_lead(A));
  GEN den = unit_lead ? ZX_discr(T) : nullptr;
  GEN G = nf_gcd(A, derivpoly(A), T, den);
  bool sqfree = degpol(G) <= 0;
  if (!sqfree) {
    A = Q_strip_content(lift_v(pol_divrem(A, G, T, DIV_QUOT), -1));
    G = Q_strip_content(lift_v(G, -1));
  }
  long k = 0;
  GEN N = ZY_ZXY_resultant_plain(T, A, &k);
  if (debug_level > 4) err_printf("polfnf: choosing k = %ld\n", k);
  GEN NG = sqfree ? nullptr : ZY_ZXY_resultant_plain(T, shift_by_y(G, k, T), nullptr);
  GEN fa = ZX_squff_factor(pol_primitive(N), 0);
  long nf = lg(fa) - 1;
  if (nf == 1) {
    GEN M = make_mat2(make_col1(times_mod1(A, T)), make_col1(int_from_word(degpol(a) / degpol(A))));
    return gc_result(av, M);
  }
  GEN C = alloc_typed((ulong)nf + 1, t_COL), X = alloc_typed((ulong)nf + 1, t_COL);
  for (long i = nf; i >= 1; i--) {
    GEN Ni = comp(fa, i);
    GEN h = Q_strip_content(RgXQX_reduce(shift_by_y(Ni, -k, T), T));
    GEN F = nf_gcd(A, h, T, den);
    if (degpol(F) <= 0) vesk_error(e_MISC, "reducible modulus in factornf");
    long e = 1;
    while (NG && degpol(NG) > 0) {
      GEN q = ZX_divexact_bound(NG, Ni, nullptr);
      if (!q) break;
      NG = q;
      e++;
    }
    C[i] = (long)times_mod1(F, T);
    X[i] = (long)int_from_word(e);
  }
  return gc_result(av, factor_sort_fn(make_mat2(C, X), pol_cmp_deg));
}

}  // namespace vesk
