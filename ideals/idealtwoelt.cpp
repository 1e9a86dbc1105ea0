// Two-element forms [a, alpha] of ideals, elements with prescribed
// valuations (the approximation theorem), the Chinese remainder theorem
// over prime powers, and elements coprime to an ideal.
#include <algorithm>
#include <vector>

#include "arith/factoring.h"
#include "arith/modular.h"
#include "generic/perm.h"
#include "ideals/ideals.h"
#include "kernel/int.h"
#include "linalg/linalg.h"
#include "polfactor/polfactor.h"
#include "polynomials/polynomials.h"

namespace vesk {

namespace {

// The outer map runs over the columns and the inner one over their entries, so M must be a matrix
// of integers.
GEN mat_mod(GEN M, GEN m) {
  return map_components(M, [&](GEN c) { return map_components(c, [&](GEN e) { return Z_mod(e, m); }); });
}

// The coordinates of 1, the first vector of the integral basis.
GEN one_col(long n) { return unit_col(n, 1); }

// lg counts one more than the entries, so 3 means two columns. Their lengths are not compared
// here; callers do that themselves.
bool is_two_col_mat(GEN x) {
  return typ(x) == t_MAT && lg(x) == 3 && typ(comp(x, 1)) == t_COL && typ(comp(x, 2)) == t_COL;
}

// Each random try succeeds with a probability bounded below for an ideal;
// the cap ends the search on what is none.
constexpr long TWO_ELT_TRIES = 10000;

}  // namespace

// Looks for beta in x such that xZ and beta together generate x. Here x is integral and xZ is its
// least positive integer. The columns are tried singly first, then small random combinations of
// them.
GEN two_elt_search(GEN nf, GEN x, GEN xZ) {
  ulong av0 = avma;
  long n = nf_get_degree(nf);
  // Compared matrix for matrix, x must be the HNF as mathnfmodid writes it
  // (upper part reduced), or no candidate could ever match.
  x = mathnfmodid(x, xZ);
  GEN beta = alloc_typed((ulong)n + 1, t_VEC), mul = alloc_typed((ulong)n + 1, t_VEC);
  long m = 0;
  // Column 1 is xZ times the first basis vector, zero modulo xZ, so it could contribute nothing.
  for (long i = 2; i <= n; i++) {
    GEN xi = comp(x, i);
    GEN Ti = mat_mod(eltmul_matrix(nf, xi), xZ);
    if (gtestzero(Ti)) continue;
    // The columns of Ti span the multiples of xi. Taking the HNF together with xZ gives the ideal
    // generated by both, which is then compared with x.
    if (gtestequal(mathnfmodid(Ti, xZ), x)) return gc_result(av0, gdup(xi));
    m++;
    beta[m] = (long)xi;
    // Multiplication tables are linear in the element, so the loop below can combine these stored
    // tables instead of building a new one for each try.
    mul[m] = (long)Ti;
  }
  // Every column a multiple of xZ: x is xZ Z_K itself.
  if (!m) return gc_result(av0, zero_col(n));
  ulong av = avma;
  // Resetting avma drops what a failed try left on the stack; beta and mul lie before av and
  // survive.
  for (long tries = 0; tries < TWO_ELT_TRIES; tries++, avma = av) {
    GEN S = nullptr, a = nullptr;
    for (long j = 1; j <= m; j++) {
      // Subtracting 7 lets negative coefficients occur. If all the draws are zero, S stays null,
      // which the test after the loop must catch.
      long z = (long)(rand_step() >> 27) - 7;
      if (!z) continue;
      GEN zj = int_from_word(z);
      GEN t = gtimes(zj, comp(mul, j)), b = gtimes(zj, comp(beta, j));
      S = S ? gplus(S, t) : t;
      a = a ? gplus(a, b) : b;
    }
    if (S && gtestequal(mathnfmodid(S, xZ), x)) return gc_result(av0, a);
  }
  vesk_error(e_MISC, "no two-element form found in two_elt_search");
}

GEN ideal_two_elt_hnf(GEN nf, GEN x) {
  ulong av = avma;
  long n = nf_get_degree(nf);
  for (long j = 1; j < lg(x); j++)
    if (typ(comp(x, j)) != t_COL || lg(comp(x, j)) != n + 1) vesk_error(e_TYPE, "ideal_two_elt");
  // The shortcuts read x11 as the least integer of the ideal: only an HNF
  // says so.
  if (!is_triangular_hnf(x, n)) x = ideal_gens_to_hnf(nf, x);
  // An empty matrix or a zero corner entry stands for the zero ideal, given as [0, 0].
  if (lg(x) == 1 || gtestzero(mcoef(x, 1, 1))) return gc_result(av, make_vec2(gen_0, zero_col(n)));
  // In degree 2 the HNF has just two columns, the first being x11 itself, so they already form a
  // two-element form.
  if (n == 2) return gc_result(av, make_vec2_copy(mcoef(x, 1, 1), comp(x, 2)));
  GEN c;
  // What follows works on a primitive integral x. The content c, null when there is nothing to
  // split off, is multiplied back into both generators at the end.
  x = Q_split_content(x, &c);
  if (!c) c = gen_1;
  GEN xZ = mcoef(x, 1, 1), alpha;
  // x now contains 1, so it is the whole ring and the ideal given was c times it: both generators
  // are c.
  if (gtestone(xZ)) {
    GEN col = zero_col(n);
    col[1] = (long)c;
    return gc_result(av, make_vec2(c, col));
  }
  if (n <= 5) {
    alpha = two_elt_search(nf, x, xZ);
  } else {
    // The smooth part of xZ is served by the approximation theorem, the
    // rest by the search; the Chinese remainder theorem over Z joins them.
    GEN fa = Z_factor_bound(xZ, 48);
    GEN P = comp(fa, 1), E = comp(fa, 2);
    long l = lg(P) - 1;
    // a1 is the last factor, where a part left unfactored would stand. For example, xZ = 24 gives
    // a1 = 3 and approximation alone, xZ = 53 goes wholly to the search, and xZ = 106 splits into
    // a0 = 2 and a1 = 53.
    GEN a1 = gpow_Z(comp(P, l), comp(E, l));
    if (Z_cmp(a1, int_from_word(47)) <= 0) {
      alpha = idealapprfact_core(nf, idealfactor(nf, x), 1);
    } else if (Z_equal(a1, xZ)) {
      alpha = two_elt_search(nf, x, xZ);
    } else {
      GEN a0 = Z_divexact(xZ, a1);
      // As a0 and a1 are coprime, x is the product of A0 = x + (a0) and A1 = x + (a1), and each
      // can be treated separately.
      GEN A0 = mathnfmodid(x, a0), A1 = mathnfmodid(x, a1);
      GEN pi0 = idealapprfact_core(nf, idealfactor(nf, A0), 1);
      GEN pi1 = two_elt_search(nf, A1, a1);
      GEN s0, s1;
      bezout(a0, a1, &s0, &s1);
      // u0 is 0 mod a0 and 1 mod a1, and u1 the reverse. With a0 = 2 and a1 = 53, u0 = -52 and u1
      // = 53 would do.
      GEN u0 = Z_mul(a0, s0), u1 = Z_mul(a1, s1);
      // t is pi0 mod a0 and 1 mod a1, while u is 1 mod a0 and pi1 mod a1. Their product therefore
      // behaves like pi0 at a0 and like pi1 at a1.
      GEN t = gtimes(u1, pi0);
      t[1] = (long)gplus(comp(t, 1), u0);
      GEN u = gtimes(u0, pi1);
      u[1] = (long)gplus(comp(u, 1), u1);
      alpha = element_muli(nf, gsymmod(u, xZ), gsymmod(t, xZ));
    }
  }
  // Since xZ is the other generator, changing alpha by multiples of it leaves the ideal the same.
  alpha = gsymmod(alpha, xZ);
  return gc_result(av, make_vec2(gtimes(xZ, c), gtimes(alpha, c)));
}

GEN idealtwoelt(GEN nf, GEN x) {
  nf = checknf(nf);
  ulong av = avma;
  long n = nf_get_degree(nf);
  GEN arch;
  switch (idealtyp(&x, &arch)) {
    case id_matrix: return ideal_two_elt_hnf(nf, x);
    case id_prime: return make_vec2_copy(pr_get_p(x), pr_get_gen(x));
    default: break;
  }
  // Only principal ideals get this far. A rational goes in the first slot, a field element in the
  // second, and the other slot is 0.
  switch (typ(x)) {
    case t_INT:
    case t_FRAC: return make_vec2(gdup(x), zero_col(n));
    case t_POLMOD:
      checknfpolmod(nf, x, "ideal_two_elt");
      return gc_result(av, make_vec2(gen_0, algtobasis(nf, x)));
    case t_POL: return gc_result(av, make_vec2(gen_0, algtobasis(nf, x)));
    case t_COL:
      if (lg(x) == n + 1) return make_vec2(gen_0, gdup(x));
      break;
  }
  vesk_error(e_TYPE, "ideal_two_elt");
}

GEN idealtwoelt2(GEN nf, GEN x, GEN a) {
  nf = checknf(nf);
  ulong av = avma;
  if (typ(a) == t_POLMOD) checknfpolmod(nf, a, "ideal_two_elt2");
  a = algtobasis_i(nf, a);
  x = idealhermite_nocheck(nf, x);
  // The zero ideal contains only 0, so a nonzero a is refused.
  if (lg(x) == 1 || gtestzero(mcoef(x, 1, 1))) {
    if (!gtestzero(a)) vesk_error(e_MISC, "element not in ideal in ideal_two_elt2");
    return gc_result(av, gdup(a));
  }
  GEN c;
  x = Q_split_content(x, &c);
  // Dividing a by the content as well keeps membership equivalent: a is in the ideal exactly when
  // the quotient is in the primitive x. That requires integer coordinates, tested before
  // hnf_invimage.
  if (c) a = gquotient(a, c);
  bool integral = true;
  for (long i = 1; i < lg(a) && integral; i++) integral = typ(comp(a, i)) == t_INT;
  if (!integral || !hnf_invimage(x, a)) vesk_error(e_MISC, "element does not belong to ideal in ideal_two_elt2");
  GEN F = idealfactor(nf, a);
  GEN L = comp(F, 1), E = alloc_typed((ulong)lg(L), t_COL);
  // Primes outside the factorization of a need no row: a lies in the integral x, so where a has
  // valuation 0, x has too.
  for (long i = 1; i < lg(L); i++) E[i] = (long)int_from_word(idealval(nf, x, comp(L, i)));
  GEN alpha = gsymmod(idealapprfact_core(nf, make_mat2(L, E), 1), mcoef(x, 1, 1));
  if (c) alpha = gtimes(alpha, c);
  return gc_result(av, alpha);
}

GEN idealtwoelt0(GEN nf, GEN x, GEN a) { return a ? idealtwoelt2(nf, x, a) : idealtwoelt(nf, x); }

// ---------------------------------------------------------------------------
// The approximation theorem.

GEN idealapprfact_core(GEN nf, GEN fa, long nored) {
  ulong av = avma;
  long n = nf_get_degree(nf);
  GEN L = comp(fa, 1), e = comp(fa, 2);
  long l = lg(L);
  bool any = false, neg = false;
  for (long i = 1; i < l; i++) {
    long s = sgn(comp(e, i));
    any |= s != 0;
    neg |= s < 0;
  }
  // With no rows, or only zero exponents, 1 already has the valuations asked for.
  if (!any) return one_col(n);
  if (nored && neg) vesk_error(e_IMPL, "nored + denominator in idealapprfact");
  // F covers primes with exponent 0 too, so that the uniformizers chosen modulo F stay units
  // there. The product z then has exactly the listed valuations.
  GEN F = factmat_prime_product(L), z = nullptr;
  for (long i = 1; i < l; i++) {
    if (!sgn(comp(e, i))) continue;
    GEN u = element_pow(nf, unif_mod_fZ(comp(L, i), F), comp(e, i));
    z = z ? element_mul(nf, z, u) : u;
  }
  if (nored) return gc_result(av, z);
  // X becomes the product of the P^(e+1). Adding an element of X to z cannot change a listed
  // valuation: with e = 2, the change is divisible by P^3.
  GEN X = matid(n);
  for (long i = 1; i < l; i++) {
    GEN k = Z_add_sword(comp(e, i), 1);
    if (i == 1) X = idealpow(nf, comp(L, 1), k);
    else if (sgn(k)) X = ideal_mul_prpow(nf, X, comp(L, i), k);
  }
  GEN d2 = nullptr;
  if (neg) {
    GEN d;
    z = Q_kill_denom(z, &d);
    if (d) {
      // d1 is prime to F and can be dropped without touching a listed valuation. Only d2 is
      // divided out again, so X is scaled by it first. With d = 6 and F = 2, d1 = 3 and d2 = 2.
      GEN d1 = coprime_part(d, F);
      d2 = Z_divexact(d, d1);
      if (gtestone(d2)) d2 = nullptr;
      else X = gtimes(d2, X);
    }
  }
  z = reduce_mod_lll_lattice(z, X);
  if (d2) z = gquotient(z, d2);
  return gc_result(av, z);
}

// The core reads rows and exponents unchecked, so outside input is validated here.
GEN idealapprfact(GEN nf, GEN fa) {
  nf = checknf(nf);
  if (!is_two_col_mat(fa) || lg(comp(fa, 1)) != lg(comp(fa, 2)))
    vesk_error(e_MISC, "not a factorization in idealapprfact");
  GEN L = comp(fa, 1), e = comp(fa, 2);
  for (long i = 1; i < lg(L); i++) {
    check_prime_record(comp(L, i));
    if (typ(comp(e, i)) != t_INT) vesk_error(e_MISC, "not a factorization in idealapprfact");
  }
  return idealapprfact_core(nf, fa, 0);
}

GEN idealappr(GEN nf, GEN x) {
  nf = checknf(nf);
  ulong av = avma;
  return gc_result(av, idealapprfact_core(nf, idealfactor(nf, x), 0));
}

// A nonzero flag means that x is already a factorization matrix rather than an ideal.
GEN idealappr0(GEN nf, GEN x, long flag) { return flag ? idealapprfact(nf, x) : idealappr(nf, x); }

GEN idealappr_older(GEN nf, GEN x, long) { return idealappr(nf, x); }

// ---------------------------------------------------------------------------
// The Chinese remainder theorem.

namespace {

// Returns 1-based row numbers in prime order and leaves P as it is. Sorting both lists by the same
// comparison is what lets idealchinese merge them in one walk.
std::vector<long> sorted_rows(GEN P) {
  std::vector<long> order((size_t)(lg(P) - 1));
  for (long i = 0; i < lg(P) - 1; i++) order[(size_t)i] = i + 1;
  std::stable_sort(order.begin(), order.end(),
                   [&](long a, long b) { return cmp_primeideal_pfa(comp(P, a), comp(P, b)) < 0; });
  return order;
}

}  // namespace

// Finds s with s - y[i] of valuation at least e[i] at each prime of x. The primes must be
// distinct, since the construction needs their powers pairwise coprime.
GEN idealchinese(GEN nf, GEN x, GEN y) {
  nf = checknf(nf);
  ulong av = avma;
  long n = nf_get_degree(nf);
  if (!is_two_col_mat(x) || lg(comp(x, 1)) != lg(comp(x, 2)))
    vesk_error(e_MISC, "not a prime ideal factorization in idealchinese");
  GEN L = comp(x, 1), e = comp(x, 2);
  long r = lg(L) - 1;
  for (long i = 1; i <= r; i++) {
    check_prime_record(comp(L, i));
    if (typ(comp(e, i)) != t_INT) vesk_error(e_MISC, "not a prime ideal factorization in idealchinese");
  }
  if ((typ(y) != t_VEC && typ(y) != t_COL) || lg(y) != r + 1)
    vesk_error(e_MISC, "not a suitable vector of elements in idealchinese");
  if (!r) return one_col(n);
  GEN Y = alloc_typed((ulong)r + 1, t_VEC);
  for (long i = 1; i <= r; i++) Y[i] = (long)algtobasis_i(nf, comp(y, i));
  GEN d;
  // With a common denominator d, the problem is solved for d*y and divided by d at the end. Each
  // exponent must grow by the valuation of d: exponent 1 becomes 3 where d has valuation 2.
  Y = Q_kill_denom(Y, &d);
  std::vector<GEN> pr, ex, el;
  if (!d) {
    for (long i = 1; i <= r; i++) {
      pr.push_back(comp(L, i));
      ex.push_back(comp(e, i));
      el.push_back(comp(Y, i));
    }
  } else {
    // The denominator's primes join the rows: those of x gain its
    // exponents, the others are appended with the element 0.
    GEN fd = idealfactor(nf, d);
    GEN Pd = comp(fd, 1), Ed = comp(fd, 2);
    std::vector<long> dord = sorted_rows(Pd), rest;
    size_t k = 0;
    for (long i : sorted_rows(L)) {
      GEN P = comp(L, i), ei = comp(e, i);
      // A prime of d below the row's is none of x's: it is kept for the
      // end, so that the walk still meets the equal ones after it.
      while (k < dord.size() && cmp_primeideal_pfa(comp(Pd, dord[k]), P) < 0) rest.push_back(dord[k++]);
      if (k < dord.size() && cmp_primeideal_pfa(comp(Pd, dord[k]), P) == 0) ei = Z_add(ei, comp(Ed, dord[k++]));
      pr.push_back(P);
      ex.push_back(ei);
      el.push_back(comp(Y, i));
    }
    for (; k < dord.size(); k++) rest.push_back(dord[k]);
    for (long j : rest) {
      pr.push_back(comp(Pd, j));
      ex.push_back(comp(Ed, j));
      el.push_back(gen_0);
    }
  }
  // The elements are integral by now, so a negative exponent asks nothing of an integral s and can
  // be raised to 0. This must precede building F.
  size_t m = pr.size();
  for (size_t i = 0; i < m; i++)
    if (sgn(ex[i]) < 0) ex[i] = gen_0;
  GEN F = idealpow(nf, pr[0], ex[0]);
  for (size_t i = 1; i < m; i++)
    if (sgn(ex[i])) F = ideal_mul_prpow(nf, F, pr[i], ex[i]);
  GEN s = nullptr;
  for (size_t i = 0; i < m; i++) {
    // A zero element adds no term, but its prime power remains in F, so the other terms still
    // vanish there.
    if (gtestzero(el[i])) continue;
    // t is F without this prime's power. b lies in t and is 1 modulo that power, so the term is
    // el[i] here and 0 at the other rows. Over the integers with F = 12 and the power 4, t = 3 and
    // b = 9 would do.
    GEN t = ideal_mul_prpow(nf, F, pr[i], negation(ex[i]));
    GEN b = hnfmerge(t, idealpow(nf, pr[i], ex[i]));
    GEN term = element_mul(nf, b, el[i]);
    s = s ? gplus(s, term) : term;
  }
  if (!s) return gc_result(av, zero_col(n));
  // F lies in each of the prime powers, so reducing modulo F keeps every congruence.
  s = reduce_mod_lll_lattice(s, F);
  if (d) s = gquotient(s, d);
  return gc_result(av, s);
}

// ---------------------------------------------------------------------------
// Elements coprime to an ideal.

GEN idealcoprime_core(GEN nf, GEN x, GEN fy) {
  ulong av = avma;
  GEN L = comp(fy, 1);
  GEN E = alloc_typed((ulong)lg(L), t_COL);
  // Negated valuations make the result times x have valuation 0 at each prime of fy. They can be
  // negative, hence the final 0 passed to idealapprfact_core.
  for (long i = 1; i < lg(L); i++) E[i] = (long)int_from_word(-idealval(nf, x, comp(L, i)));
  return gc_result(av, idealapprfact_core(nf, make_mat2(L, E), 0));
}

GEN idealcoprime(GEN nf, GEN x, GEN y) {
  nf = checknf(nf);
  ulong av = avma;
  // The zero ideal has no finite valuation to cancel.
  if (!sgn(idealnorm(nf, x))) vesk_error(e_MISC, "zero ideal in idealcoprime");
  return gc_result(av, idealcoprime_core(nf, x, idealfactor(nf, y)));
}

GEN ideal_coprime_denominator(GEN nf, GEN z, GEN x, GEN L) {
  ulong av = avma;
  GEN d;
  GEN zp = Q_kill_denom(z, &d);
  // An integral z is returned as it is, not copied.
  if (!d) return z;
  GEN x11 = mcoef(x, 1, 1);
  GEN d1 = coprime_part(d, x11);
  // Modulo x11, which lies in x, multiplying by w stands in for dividing by d1. With d1 = 3 and
  // x11 = 10, w = 7.
  GEN w = Fp_invert(d1, x11);
  if (!gtestone(w)) zp = gtimes(w, zp);
  if (Z_equal(d, d1)) return gc_result(av, zp);
  GEN d2 = Z_divexact(d, d1), J = nullptr;
  for (long i = 1; i < lg(L); i++) {
    GEN P = comp(L, i);
    // The valuation at P is that at p times the ramification index: 2 at p with index 3 gives 6.
    long v = Z_valuation(d2, pr_get_p(P)) * int_to_word(pr_get_e(P));
    if (!v) continue;
    GEN Pv = idealpow_long(nf, P, v);
    J = J ? idealmul(nf, J, Pv) : Pv;
  }
  // T is the part of d2 away from the primes in L. It must be coprime to x for the next step to
  // find a in T with a - 1 in x.
  GEN T = matscalar(d2, nf_get_degree(nf));
  if (J) T = idealdivexact(nf, T, J);
  GEN a = idealaddtoone_i(nf, T, x);
  // The factor a supplies divisibility by T without changing the class modulo x. At the primes in
  // L, zp itself must already be divisible by d2 for the division to be exact.
  return gc_result(av, gdivexact(element_muli(nf, a, zp), d2));
}

}  // namespace vesk
