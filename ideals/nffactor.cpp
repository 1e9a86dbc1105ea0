// The factoring driver over a number field K = Q[y]/(T): factorisation
// and roots of polynomials over K, the split test and the relative
// characteristic polynomial.  A squarefree polynomial of small degree
// against n = [K:Q] goes to the norm method; otherwise a prime ideal of
// small residue degree is chosen among a few, the factorisation modulo it
// is lifted under a bound on the true factors and recombined.
#include <cmath>
#include <vector>

#include "arith/arith.h"
#include "ideals/ideals.h"
#include "kernel/real.h"
#include "linalg/linalg.h"
#include "polfactor/polfactor.h"
#include "polynomials/modp.h"
#include "polynomials/polynomials.h"

namespace vesk {

// ---------------------------------------------------------------------------
// Coefficient forms.

GEN nf_fix_coeff(GEN nf, GEN c, long type) {
  // Integers and fractions come back untouched whichever form is asked for, so callers must accept
  // plain rationals beside polmods or columns.
  switch (typ(c)) {
    case t_INT:
    case t_FRAC:
      return c;
    case t_POLMOD:
      c = comp(c, 2);
      break;
    case t_POL:
      // A constant polynomial in y is unwrapped and its coefficient goes through the same choice
      // again; the zero polynomial becomes the integer 0.
      if (degpol(c) <= 0) return degpol(c) < 0 ? gen_0 : nf_fix_coeff(nf, pol_coef(c, 0), type);
      break;
  }
  if (typ(c) == t_INT || typ(c) == t_FRAC) return c;
  if (type == t_COL) return typ(c) == t_COL ? c : algtobasis_i(nf, c);
  if (typ(c) == t_COL) return basis_to_polmod(nf, c);
  return make_polmod(c, nf_get_pol(nf));
}

// Variable numbers grow as priority falls, so a P whose variable is not above that of T is itself
// an element of K and takes the scalar path.
GEN nf_fix_pol(GEN nf, GEN P, long type) {
  if (typ(P) != t_POL || varn(P) >= nf_get_varn(nf)) return nf_fix_coeff(nf, P, type);
  GEN z = pol_alloc(lg(P), varn(P));
  for (long i = 2; i < lg(P); i++) z[i] = (long)nf_fix_coeff(nf, comp(P, i), type);
  return z;
}

namespace {

// Every polmod coefficient replaced by its representative (a polynomial
// in y or a rational).
GEN lift_coeffs(GEN P) {
  GEN z = pol_alloc(lg(P), varn(P));
  for (long i = 2; i < lg(P); i++) {
    GEN c = comp(P, i);
    if (typ(c) == t_POLMOD) c = comp(c, 2);
    // Constants must become plain scalars here, because later code tells rational coefficients
    // from true elements of K by their type alone.
    if (typ(c) == t_POL && degpol(c) <= 0) c = degpol(c) < 0 ? gen_0 : pol_coef(c, 0);
    z[i] = (long)c;
  }
  // A leading coefficient may have turned into 0 in the loop, and degpol needs a nonzero one.
  return normalizepol(z);
}

// A made monic over K (leading coefficient c: divided when rational, else
// times c^-1 mod T), then primitive: integral with a positive integer
// leading coefficient.
GEN monic_primitive(GEN A, GEN T) {
  GEN c = pol_lead(A);
  if (typ(c) == t_POL && degpol(c) <= 0) c = degpol(c) < 0 ? gen_0 : pol_coef(c, 0);
  if (typ(c) != t_POL)
    A = gquotient(A, c);
  else
    A = RgXQX_reduce(gtimes(A, QXQ_inv(c, T)), T);
  // A is monic here, so its leading coefficient stays rational while the content goes: X^2 +
  // (y/2)X + 1/3 has content 1/6 and becomes 6X^2 + 3yX + 2.
  A = Q_strip_content(lift_coeffs(A));
  if (gsigne(pol_lead(A)) < 0) A = negation(A);
  return A;
}

// Multiplying by 1 mod T turns the coefficients into polmods, so later divisions and evaluations
// take place in K.
GEN as_polmod_pol(GEN P, GEN T) { return gtimes(P, make_polmod(gen_1, T)); }

GEN monic_polmod(GEN P, GEN T) {
  GEN z = as_polmod_pol(P, T);
  return gquotient(z, pol_lead(z));
}

// The root of aX + b is -b/a, computed in whatever form the coefficients have; pass polmods when a
// is not rational, so that the quotient is taken in K.
GEN root_of_linear(GEN F) { return gquotient(negation(pol_coef(F, 0)), pol_coef(F, 1)); }

// ---------------------------------------------------------------------------
// The prime choice.

struct prime_choice {
  GEN pr = nullptr, p = nullptr;
  GEN Tpr = nullptr;     // the factor of T mod p (linear when f = 1)
  // The residue degree, equal to the degree of Tpr; f = 1 selects plain arithmetic modulo p, with
  // a null modulus.
  long f = 0;
  GEN Pbar = nullptr;    // P modulo pr, monic
  // Factors of Pbar in mode 0, its roots in modes 1 and 2; -1 while no prime has been accepted.
  long count = 0;
};

// P modulo the prime of the factor g of T mod p, monic.
GEN reduce_mod_prime(GEN P, GEN nf, GEN p, GEN g, GEN pr) {
  // A lifting record with exponent 1, holding just what nf_pol_red_mod reads. Its lattice fields
  // stay unset, so it must not reach nf_lift_elt.
  nf_lift L;
  L.nf = nf;
  L.pr = pr;
  L.p = p;
  L.pk = p;
  L.k = 1;
  L.f = degpol(g);
  // For g = y + c the image of y is -c: g = y + 3 modulo 7 sends y to 4.
  if (L.f == 1)
    L.root = Z_mod(negation(pol_coef(g, 0)), p);
  else
    L.Tpk = g;
  GEN Pb = nf_pol_red_mod(P, &L);
  return FqX_make_monic(Pb, L.f == 1 ? nullptr : g, p);
}

// Walks the rational primes until `tries` of them have passed all the filters and keeps the prime
// ideal leaving the least work. The mode is 0 for factors, 1 for roots and 2 for the split test.
// The return value is the count for the kept prime.
long nf_choose_prime(GEN nf, GEN P, long mode, long tries, prime_choice* best) {
  const ulong av = avma;
  GEN T = nf_get_pol(nf);
  long n = degpol(T), d = degpol(P);
  long flim = 1;
  // Primes modulo which T has a linear factor can be rare in high degree, so residue degrees up to
  // 4 are then accepted, at the price of arithmetic in an extension of F_p.
  if (tries > 1 && ((n > 14 && d <= 100) || (n > 19 && d > 100))) flim = 4;
  GEN lt = pol_lead(P);
  // Skipping the divisors of the index lets the factors of T mod p describe the primes above p,
  // skipping those of the discriminant avoids ramification, and skipping those of the leading
  // coefficient keeps the degree of P.
  GEN bad = Z_mul(Z_mul(Z_abs_copy(nf_get_disc(nf)), nf_get_index(nf)), typ(lt) == t_INT ? lt : gen_1);
  GEN den = Q_denom(P);
  if (!gtestone(den)) bad = Z_mul(bad, den);
  timer_rec Tm;
  if (debug_level > 3) timer_start(&Tm);
  long examined = 0;
  best->count = -1;
  prime_walk w = prime_walk_start();
  while (examined < tries) {
    if (prime_walk_done(w)) vesk_error(e_PRIMES);
    ulong up = prime_walk_next(w);
    long rem;
    Z_divrem_sword(bad, (long)up, &rem);
    if (!rem) continue;
    // A rejected prime gives its memory back at once; data of accepted ones stay on the stack
    // until the end, since `best` may point to them.
    const ulong av2 = avma;
    GEN p = int_from_uword(up);
    GEN F = comp(FpX_factorization(T, p), 1);
    GEN g = nullptr;
    // Both branches count on the factors of T mod p being sorted by increasing degree: the first
    // is linear if one is, and the backward scan below finds the largest degree within flim.
    if (flim == 1) {
      if (degpol(comp(F, 1)) == 1) g = comp(F, 1);
    } else {
      for (long i = lg(F) - 1; i >= 1 && !g; i--)
        if (degpol(comp(F, i)) <= flim) g = comp(F, i);
    }
    if (!g) {
      avma = av2;
      continue;
    }
    long f = degpol(g);
    GEN pr = primedec_from_factor(nf, g, 1, p);
    GEN Pb = reduce_mod_prime(P, nf, p, g, pr);
    GEN Tq = f == 1 ? nullptr : g;
    // Hensel lifting needs pairwise coprime factors, so P must stay squarefree modulo pr. A P with
    // a repeated factor over K would fail at every prime and run the walk to its end.
    bool sqf = f == 1 ? FpX_sqfree_test(Pb, p) != 0 : FqX_sqfree_test(Pb, Tq, p) != 0;
    if (!sqf) {
      avma = av2;
      continue;
    }
    examined++;
    long count;
    if (mode == 0) {
      if (f == 1)
        count = Flx_count_factors(ZX_modp_Flx(Pb, up), up);
      else {
        GEN R;
        // The residue field has p^f elements, and that order is what the distinct-degree splitting
        // needs.
        count = FqX_ddf(&R, Pb, Z_pow_word(p, (ulong)f), Tq, p);
      }
    } else {
      if (f == 1)
        count = Flx_count_roots(ZX_modp_Flx(Pb, up), up);
      else {
        GEN R;
        count = FqX_split_deg(&R, Pb, Z_pow_word(p, (ulong)f), Tq, p);
      }
    }
    if (debug_level > 3)
      err_printf("%3ld %s at prime\n  %Z\nTime: %ld\n", count, mode ? "roots" : "factors", pr, timer_get(&Tm));
    // A factorisation over K reduces to one modulo pr, so a single prime can settle the question:
    // P is irreducible if it has one modular factor, has no root in K if it has none modulo pr,
    // and does not split if fewer than d roots appear.
    bool stop = (mode == 2 && count < d) || (mode == 0 ? count < 2 : count == 0);
    // Fewer modular factors mean fewer combinations or lifts later; on a tie the larger residue
    // degree wins.
    if (best->count < 0 || count < best->count || (count == best->count && f > best->f)) {
      best->pr = pr;
      best->p = p;
      best->Tpr = g;
      best->f = f;
      best->Pbar = Pb;
      best->count = count;
    }
    // The stopping prime has just been recorded: earlier primes did not stop the walk, so their
    // counts were strictly larger.
    if (stop) break;
  }
  // Keep the chosen prime's data, drop the rest.
  GEN keep = gc_result(av, make_vec4(best->pr, best->p, best->Tpr, best->Pbar));
  // gc_result moves the data, so the pointers must be read again from the vector it returns.
  best->pr = comp(keep, 1);
  best->p = comp(keep, 2);
  best->Tpr = comp(keep, 3);
  best->Pbar = comp(keep, 4);
  return best->count;
}

// ---------------------------------------------------------------------------
// Bounds (base-2 logarithms).

constexpr double NEG_INF = -1e300;

// log2(2^a + 2^b), with the larger exponent factored out so that exp2 gets an argument of at most
// 0 and cannot overflow. For a = 3 and b = 1 it gives 3 + log2(1.25), the logarithm of 10. NEG_INF
// stands for log2(0).
double log2_add(double a, double b) {
  if (a < b) std::swap(a, b);
  if (b <= NEG_INF) return a;
  return a + std::log2(1.0 + std::exp2(b - a));
}

// Outside 0 <= k <= n the binomial is 0, hence NEG_INF; the Mignotte loop relies on this at i = 0,
// where it asks for k = -1.
double log2_binomial(long n, long k) {
  if (k < 0 || k > n) return NEG_INF;
  return (std::lgamma((double)n + 1) - std::lgamma((double)k + 1) - std::lgamma((double)(n - k) + 1)) / M_LN2;
}

// Each field is the logarithm of a squared length in coordinates on the integral basis, directly
// comparable with log2B and log2_gsmin in the lifting record.
struct bounds {
  double factor = 0, s1 = 0, s2 = 0, root = 0;
};

// Coordinate bounds for lt times a factor of P (Mignotte at every place),
// for lt and lt^2 times its first two power sums and for lt times a root.
bounds nf_factor_bound(GEN nf, GEN P, double log2c2) {
  const ulong av = avma;
  long d = degpol(P), n = nf_get_degree(nf), r1 = nf_get_r1(nf), r = r1 + nf_get_r2(nf);
  double llt = dbl_log2abs(pol_lead(P));
  std::vector<double> s(r, NEG_INF), R(r), e(r);
  for (long i = 0; i <= d; i++) {
    nf_coeff_sizes(nf, pol_coef(P, i), e.data());
    for (long j = 0; j < r; j++) s[j] = log2_add(s[j], 2 * e[j]);
  }
  // s[j] held the sum of squares of the coefficient sizes at place j; halving the logarithm gives
  // the L2 norm that Mignotte's inequality uses.
  for (long j = 0; j < r; j++) s[j] *= 0.5;
  // The starting value covers the leading coefficient lt of a candidate, whose square is summed
  // over n embeddings: n = 4 and lt = 2 give 2 + 2 = 4, that is 16 = 4 * 2^2.
  double M = std::log2((double)n) + 2 * llt;
  for (long i = 0; i < d; i++) {
    double b1 = log2_binomial(d - 1, i), b2 = log2_binomial(d - 1, i - 1);
    double S = NEG_INF;
    for (long j = 0; j < r; j++) {
      // At place j, coefficient i of lt times a factor is at most C(d-1,i) |P| + C(d-1,i-1) lt.
      // The squares are added over the places, a complex one counting twice because it stands for
      // two embeddings.
      double t = log2_add(b1 + s[j], llt + b2);
      S = log2_add(S, 2 * t + (j < r1 ? 0.0 : 1.0));
    }
    if (S > M) M = S;
  }
  if (debug_level > 2) err_printf("Mignotte bound: 2^%.2f\n", M);
  nf_pol_root_sizes(P, nf, R.data());
  double ld = std::log2((double)d);
  bounds b;
  b.s1 = b.s2 = b.root = NEG_INF;
  for (long j = 0; j < r; j++) {
    double w = j < r1 ? 0.0 : 1.0;
    // A factor has at most d roots, each of size at most 2^R[j], so its first power sum is at most
    // d 2^R[j]; the second is bounded likewise with R[j] doubled.
    b.s1 = log2_add(b.s1, 2 * (ld + llt + R[j]) + w);
    b.s2 = log2_add(b.s2, 2 * (ld + 2 * llt + 2 * R[j]) + w);
    b.root = log2_add(b.root, 2 * (llt + R[j]) + w);
  }
  // One bit of margin on each absorbs the floating rounding.
  b.factor = M + log2c2 + 1;
  b.s1 += log2c2 + 1;
  b.s2 += log2c2 + 1;
  b.root += log2c2 + 1;
  avma = av;
  return b;
}

// The roots of P (modes 1 and 2) from its roots modulo pr, lifted.
GEN nf_roots_lift(GEN nf, GEN P, const prime_choice& C, nf_lift* L, double log2B, long mode) {
  GEN T = nf_get_pol(nf);
  // Two moduli are in play: Tq goes with p^k for the lifted data, Tq1 with p for the factorisation
  // modulo pr.
  GEN Tq = L->f == 1 ? nullptr : L->Tpk;
  GEN Tq1 = C.f == 1 ? nullptr : C.Tpr;
  GEN fa = comp(FqX_factor(C.Pbar, Tq1, C.p), 1);
  long nl = 0;
  GEN rest = nullptr;
  GEN lin = alloc_typed((ulong)lg(fa) + 1, t_VEC);
  // Linear factors are kept apart and the others multiplied into one cofactor, which must be
  // lifted too because the product has to equal P. Modular degrees 1, 1, 2, 3 give two linear
  // factors and a cofactor of degree 5, with nl = 2.
  for (long i = 1; i < lg(fa); i++) {
    GEN g = comp(fa, i);
    if (degpol(g) == 1)
      lin[++nl] = (long)g;
    else
      rest = rest ? FqX_prod(rest, g, Tq1, C.p) : g;
  }
  if (!nl) return alloc_typed(1, t_VEC);
  if (rest) lin[nl + 1] = (long)rest;
  set_lg(lin, (ulong)(nl + (rest ? 2 : 1)));
  GEN lt = pol_lead(P);
  bool monic = gtestone(lt);
  GEN Pm = nf_pol_red_mod(P, L);
  if (!monic) Pm = FqX_make_monic(Pm, Tq, L->pk);
  GEN F = lg(lin) == 2 ? make_vec1(Pm) : hensel_lift_clone(Pm, lin, Tq, L->p, L->pk, L->k);
  GEN Pq = as_polmod_pol(P, T);
  GEN roots = alloc_typed((ulong)nl + 1, t_VEC);
  long k = 0;
  for (long i = 1; i <= nl; i++) {
    const ulong av = avma;
    GEN c = Fq_neg(pol_coef(comp(F, i), 0), Tq, L->pk);
    // A root of P need not be integral, but lt times it is, and only an element of Z_K can be
    // recovered from its class modulo pr^k.
    if (!monic) c = L->f == 1 ? Z_mod(Z_mul(c, lt), L->pk) : Fq_modpT(gtimes(c, lt), Tq, L->pk);
    GEN e = nf_lift_elt(c, L, true, log2B);
    GEN a = nullptr;
    if (e) {
      a = basis_to_pol(nf, e);
      if (!monic) a = gquotient(a, lt);
      a = typ(a) == t_POL ? make_polmod(a, T) : make_polmod(a, T);
      // A small lift proves nothing by itself, since a modular root need not come from K; exact
      // evaluation over K decides.
      if (!gtestzero(poleval(Pq, a))) a = nullptr;
    }
    if (!a) {
      avma = av;
      // In the split test one modular root that does not come from K is enough for a negative
      // answer.
      if (mode == 2) return alloc_typed(1, t_VEC);
      continue;
    }
    roots[++k] = (long)a;
  }
  set_lg(roots, (ulong)k + 1);
  return roots;
}

}  // namespace

// ---------------------------------------------------------------------------
// The squarefree worker.

GEN nfsqff(GEN nf, GEN P, long mode) {
  // P must be squarefree. Mode 0 returns monic irreducible factors, mode 1 the roots in K, and
  // mode 2 an empty vector unless P splits completely.
  const ulong av = avma;
  timer_rec T1, T2;
  if (debug_level > 2) {
    timer_start(&T1);
    timer_start(&T2);
  }
  if (typ(P) != t_POL) vesk_error(e_TYPE, "nfsqff");
  GEN T = nf_get_pol(nf);
  long n = degpol(T), d = degpol(P);
  P = lift_coeffs(P);
  if (!RgX_all_rational(P)) {
    // coefficients are polynomials in y: made primitive below
  }
  P = Q_strip_content(P);
  if (gsigne(pol_lead(P)) < 0) P = negation(P);
  // From here the leading coefficient is a positive integer; the prime choice, the bounds and the
  // rescaling of lifted candidates all use it as a rational scalar.
  if (typ(pol_lead(P)) != t_INT) P = monic_primitive(P, T);
  if (d == 1) {
    GEN F = monic_polmod(P, T);
    return gc_result(av, make_vec1(mode == 1 ? root_of_linear(F) : F));
  }
  // With n = 10, degree 3 goes this way (9 < 10) and degree 4 does not.
  if (3 * d < n) {
    if (debug_level > 2) err_printf("Using Trager's method\n");
    GEN fa = comp(polfnf(P, T), 1);
    long l = lg(fa);
    if (mode == 0) {
      GEN z = alloc_typed((ulong)l, t_VEC);
      for (long i = 1; i < l; i++) z[i] = fa[i];
      return gc_result(av, z);
    }
    GEN z = alloc_typed((ulong)l, t_VEC);
    long k = 0;
    for (long i = 1; i < l; i++) {
      GEN F = comp(fa, i);
      // The factors are taken to come by increasing degree, so no linear one can follow the first
      // nonlinear one.
      if (degpol(F) > 1) {
        if (mode == 2) {
          avma = av;
          return alloc_typed(1, t_VEC);
        }
        break;
      }
      z[++k] = (long)root_of_linear(F);
    }
    set_lg(z, (ulong)k + 1);
    return gc_result(av, z);
  }
  prime_choice C;
  long r = nf_choose_prime(nf, P, mode, 5, &C);
  if (mode == 2 && r < d) {
    avma = av;
    return alloc_typed(1, t_VEC);
  }
  if (mode == 0 && r < 2) return gc_result(av, make_vec1(monic_polmod(P, T)));
  if (mode != 0 && r == 0) {
    avma = av;
    return alloc_typed(1, t_VEC);
  }
  if (debug_level > 2) {
    timer_msg_at(&T2, "choice of a prime ideal");
    err_printf("Prime ideal chosen: %Z\n", C.pr);
  }
  double c2 = nf_coord_bound_factor(nf);
  bounds B = nf_factor_bound(nf, P, c2);
  // The extra 2 on s1 makes the first trace test useful: the lifting stops once log2_gsmin reaches
  // this bound, which forces log2_rowmax + s1 <= -4 and so a tolerance of at most 2^-2 = 1/4. From
  // 1/2 on, that test would accept everything.
  double lift_bound = mode == 0 ? std::max(B.factor, B.s1 + 2) : B.root;
  if (debug_level > 2) {
    timer_msg_at(&T2, "bound computation");
    err_printf("  1) T_2 bound for %s: 2^%.2f\n", mode ? "root" : "factor", (mode ? B.root : B.factor) - c2 - 1);
    err_printf("  2) Conversion from T_2 --> | |^2 bound : 2^%.2f\n", c2);
    err_printf("  3) Final bound: 2^%.2f\n", lift_bound);
  }
  nf_lift L;
  // The exponent 0 asks for an estimate from the bound, which is then doubled until the reduced
  // lattice separates elements of that size.
  nf_lift_exponent(0, nf, C.pr, C.Tpr, lift_bound, &L);
  GEN res;
  if (mode == 0) {
    GEN fa = comp(FqX_factor(C.Pbar, C.f == 1 ? nullptr : C.Tpr, C.p), 1);
    fa = vec_sort_fn(fa, pol_cmp_deg);
    if (debug_level > 2) timer_msg_at(&T2, "splitting mod %Z", C.pr);
    res = nf_recombine(nf, P, fa, &L, B.factor, B.s1, B.s2);
    if (debug_level > 2) err_printf("Total Time: %ld\n===========\n", timer_get(&T1));
    // The recombination returns a column; copying it makes every path of this function return a
    // row vector.
    GEN z = alloc_typed((ulong)lg(res), t_VEC);
    for (long i = 1; i < lg(res); i++) z[i] = res[i];
    res = z;
  } else
    res = nf_roots_lift(nf, P, C, &L, B.root, mode);
  return gc_result(av, res);
}

// ---------------------------------------------------------------------------
// The commands.

namespace {

// The variable of P must outrank that of T, or P would be read as a polynomial in y with
// coefficients in X.
void check_main_variable(GEN P, GEN T, const char* name) {
  if (typ(P) != t_POL) vesk_error(e_NOTPOL, name);
  if (varn(P) >= varn(T)) vesk_error(e_MISC, "polynomial variable must have highest priority in %s", name);
}

// The primitive lifted form of a checked relative polynomial.
GEN lifted_primitive(GEN P) {
  GEN A = Q_strip_content(lift_coeffs(P));
  return A;
}

// The gcd of A and A' over K.  The monic gcd of an A with unit leading
// coefficient has its denominators in the index; otherwise the gcd finds
// its own bound from the leading coefficients.
GEN nf_gcd_deriv(GEN nf, GEN A) {
  GEN lt = pol_lead(A);
  bool unit = typ(lt) == t_INT && Z_abs_equal_word(1, lt);
  return nfgcd(A, derivpoly(A), nf_get_pol(nf), unit ? nf_get_index(nf) : nullptr);
}

}  // namespace

GEN nffactor(GEN nf, GEN P) {
  const ulong av = avma;
  timer_rec Tm;
  if (debug_level > 2) {
    timer_start(&Tm);
    err_printf("\nEntering nffactor:\n");
  }
  nf = checknf(nf);
  GEN T = nf_get_pol(nf);
  check_main_variable(P, T, "nffactor");
  if (lg(P) == 2) vesk_error(e_ZEROPOL, "nffactor");
  long d = degpol(P);
  if (d <= 0) return factor_empty();
  // A linear P comes back as given, not made monic, unlike the factors found by nfsqff.
  if (d == 1) return gc_result(av, make_mat2(make_col1(gdup(P)), make_col1(gen_1)));
  GEN A = rnf_checkpol(T, P, 0);
  // Over K = Q the coefficients are rational, and the ordinary factorisation over Q applies.
  if (degpol(T) == 1) return gc_result(av, factpol(Q_strip_content(simplify(lift_coeffs(A))), 1));
  A = lifted_primitive(A);
  GEN g = nf_gcd_deriv(nf, A);
  A = monic_primitive(A, T);
  if (debug_level > 2) timer_msg_at(&Tm, "squarefree test");
  GEN F, E;
  if (degpol(g) <= 0) {
    F = nfsqff(nf, A, 0);
    E = alloc_typed((ulong)lg(F), t_COL);
    for (long i = 1; i < lg(F); i++) E[i] = (long)gen_1;
  } else {
    g = monic_primitive(g, T);
    // A / gcd(A, A') contains each irreducible factor of A exactly once, which is the squarefree
    // input nfsqff requires.
    GEN B = pol_divrem(A, g, T, DIV_QUOT);
    B = monic_primitive(lift_coeffs(RgXQX_reduce(lift_coeffs(B), T)), T);
    F = nfsqff(nf, B, 0);
    E = alloc_typed((ulong)lg(F), t_COL);
    GEN gq = g;
    for (long i = 1; i < lg(F); i++) {
      long e = 1;
      GEN Fi = lift_coeffs(comp(F, i));
      // The multiplicity is one more than the number of times Fi divides g. For A = (X-a)^3 (X-b),
      // g is (X-a)^2: X-a divides twice and gets 3, gq is then constant, and X-b gets 1. Since gq
      // keeps shrinking, later factors divide a smaller polynomial.
      while (degpol(gq) > 0) {
        GEN q = pol_divrem(gq, Fi, T, DIV_EXACT);
        if (!q) break;
        gq = q;
        e++;
      }
      E[i] = (long)int_from_word(e);
    }
  }
  GEN C = alloc_typed((ulong)lg(F), t_COL);
  for (long i = 1; i < lg(F); i++) C[i] = F[i];
  if (debug_level > 3) err_printf("number of factor(s) found: %ld\n", lg(F) - 1);
  return gc_result(av, factor_sort_fn(make_mat2(C, E), pol_cmp_deg));
}

GEN nfroots(GEN nf, GEN P) {
  if (!nf) return nfrootsQ(P);
  const ulong av = avma;
  nf = checknf(nf);
  GEN T = nf_get_pol(nf);
  check_main_variable(P, T, "nfroots");
  if (lg(P) == 2) vesk_error(e_ZEROPOL, "nfroots");
  long d = degpol(P);
  if (d <= 0) return alloc_typed(1, t_VEC);
  if (d == 1) {
    GEN a = root_of_linear(as_polmod_pol(lift_coeffs(rnf_checkpol(T, P, 0)), T));
    return gc_result(av, make_vec1(a));
  }
  GEN A = lifted_primitive(rnf_checkpol(T, P, 0));
  if (debug_level > 3) err_printf("test if polynomial is square-free\n");
  GEN g = nf_gcd_deriv(nf, A);
  // Dividing by the gcd means that a multiple root is listed once; its multiplicity is not
  // reported.
  if (degpol(g) > 0) {
    g = monic_primitive(g, T);
    A = lift_coeffs(RgXQX_reduce(lift_coeffs(pol_divrem(A, g, T, DIV_QUOT)), T));
  }
  A = monic_primitive(A, T);
  GEN z = nfsqff(nf, A, 1);
  return gc_result(av, vec_sort_fn(z, pol_cmp_deg));
}

long nfissplit(GEN nf, GEN P) {
  if (typ(P) != t_POL) vesk_error(e_TYPE, "nfissplit");
  if (degpol(P) <= 2) return 1;
  const ulong av = avma;
  long r = lg(nfsqff(checknf(nf), P, 2)) > 1;
  avma = av;
  return r;
}

GEN nf_pol_prime_data(GEN nf, GEN P) {
  const ulong av = avma;
  GEN r = nfsqff(nf, P, 2);
  if (lg(r) == 1) {
    avma = av;
    return nullptr;
  }
  GEN A = monic_primitive(lift_coeffs(P), nf_get_pol(nf));
  prime_choice C;
  // nfsqff keeps its prime to itself, so one is chosen again here; the first prime to pass the
  // filters is enough. A P that does not split has already given null above.
  nf_choose_prime(nf, A, 2, 1, &C);
  return gc_result(av, make_vec2(r, C.f == 1 ? gen_0 : C.Tpr));
}

// The characteristic polynomial over K, in the variable v, of a acting on K[X]/(Trel). An a
// containing X goes through its multiplication matrix; an a in K acts as a scalar and gives (v -
// a)^m, for instance (v - y)^2 when m = 2 and a = y. A negative v means variable 0.
GEN rnfcharpoly(GEN nf, GEN Trel, GEN a, long v) {
  const ulong av = avma;
  GEN T = nfpol_from_any(nf, &nf);
  Trel = rnf_checkpol(T, Trel, 1);
  if (v < 0) v = 0;
  long vT = varn(T);
  if (typ(a) == t_POLMOD) a = comp(a, 2);
  long m = degpol(Trel);
  if (typ(a) == t_POL && varn(a) != vT) {
    if (varn(a) != varn(Trel) || v >= vT) vesk_error(e_MISC, "incorrect variables in rnfcharpoly");
    if (degpol(a) >= m) a = gremainder(a, Trel);
    if (m == 1) return gc_result(av, gminus(pol_x(v), as_polmod_pol(a, T)));
    // The matrix of multiplication by a on 1, X, ..., X^(m-1) over K: its
    // characteristic polynomial is the one wanted, and the variable v may
    // be that of T_rel.
    GEN A = as_polmod_pol(lift_coeffs(a), T), Xj = pol_1(varn(Trel));
    GEN M = alloc_typed((ulong)m + 1, t_MAT);
    for (long j = 1; j <= m; j++) {
      GEN w = gremainder(gtimes(A, Xj), Trel), c = alloc_typed((ulong)m + 1, t_COL);
      for (long i = 1; i <= m; i++) {
        // The remainder may come back as a bare scalar instead of a polynomial in X; it is then
        // the coordinate on 1, and the other rows are 0.
        GEN e = typ(w) == t_POL ? (i - 1 <= degpol(w) ? pol_coef(w, i - 1) : gen_0) : (i == 1 ? w : gen_0);
        c[i] = (long)(typ(e) == t_POLMOD ? e : make_polmod(e, T));
      }
      M[j] = (long)c;
      // Xj runs through 1, X, ..., X^(m-1), so column j holds a X^(j-1) reduced modulo Trel.
      Xj = RgX_xshift(Xj, 1);
    }
    return gc_result(av, char2(M, v));
  }
  GEN x = typ(a) == t_POL ? make_polmod(a, T) : a;
  return gc_result(av, gpow_word(gminus(pol_x(v), x), m));
}

}  // namespace vesk
