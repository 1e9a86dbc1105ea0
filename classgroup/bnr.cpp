// Narrow class groups and ray class groups Cl_f of a number field for a
// modulus f = [f0, arch], from the class group record and the structure
// of (Z_K/f0)^* with its signs; discrete logarithms in Cl_f.
//
// Cl_f sits in the exact sequence  units -> (Z_K/f)^* -> Cl_f -> Cl -> 1,
// the middle map sending alpha prime to f0 to the class of (alpha).  Its
// generators are the class group generators g_j made prime to f0 (El_j
// g_j) followed by the generators of (Z_K/f)^*; its relations are
// cyc_j [El_j g_j] = the image of the generator of (El_j g_j)^cyc_j, and
// the images of the units.
#include <vector>

#include "classgroup/classgroup.h"
#include "ideals/ideals.h"
#include "kernel/kernel.h"
#include "linalg/linalg.h"
#include "polynomials/polynomials.h"
#include "transcendental/transcendental.h"

namespace vesk {

namespace {

// Enough candidates for the sign completion of the narrow class group in
// every field we can build: each new candidate has a fresh chance.
constexpr long NARROW_SIGN_CANDIDATES = 100000;

bool is_one(GEN x) { return typ(x) == t_INT && Z_equal_sword(1, x); }

// The factorisation matrix of a x^e, a an element or a factorisation
// matrix (the empty one included).
GEN famat_times_power(GEN a, GEN x, GEN e) {
  GEN f = factmat_single(x, e);
  if (typ(a) != t_MAT) return factmat_join(factmat_single(a, gen_1), f);
  if (lg(a) == 1) return f;
  return factmat_join(a, f);
}

// The class-group generator j of bnf made integral and prime to f0: its
// factor El_j (1 when f0 is the whole ring), a rational number when it is
// one.
GEN coprime_factors(GEN nf, GEN gen, GEN bid) {
  long l = lg(gen);
  GEN El = alloc_typed((ulong)l, t_VEC), fa = bid_get_fact(bid);
  bool trivial = lg(comp(fa, 1)) == 1;
  for (long j = 1; j < l; j++) {
    if (trivial) {
      El[j] = (long)gen_1;
      continue;
    }
    GEN c = idealcoprime_core(nf, comp(gen, j), fa);
    El[j] = (long)(vec_tail_is_zero(c) ? comp(c, 1) : c);
  }
  return El;
}

bool trivial_f0(GEN f0) { return gtestequal_sword(1, mcoef(f0, 1, 1)); }

// A small element of y congruent to 1 modulo f0: any one, moved by the
// lattice of y f0 (f0 = Z_K: a small element of y).
GEN red_element(GEN nf, GEN y, GEN f0) {
  if (trivial_f0(f0)) return ideal_small_element(nf, y);
  return reduce_mod_lll_lattice(idealaddtoone_i(nf, y, f0), idealmul(nf, y, f0));
}

// |N(a)| > 1.
bool too_big(GEN nf, GEN a) {
  GEN N = gnorm(basistoalg(nf, a));
  switch (typ(N)) {
    case t_INT: return Z_cmp(gabs(N, 0), gen_1) > 0;
    case t_FRAC: return Z_cmp(gabs(comp(N, 1), 0), comp(N, 2)) > 0;
    default: vesk_error(e_BUG, "wrong type in too_big");
  }
}

// x^n (n >= 0, x integral and prime to f0) in its ray class, reduced
// after every product so that the norms stay small.
GEN ray_pow(GEN nf, GEN x, GEN n, GEN modulus, GEN sarch) {
  GEN y = nullptr;
  while (sgn(n)) {
    if (Z_mod_word(n, 2)) y = y ? ray_reduce_ideal_worker(nf, idealmul(nf, y, x), modulus, sarch) : x;
    n = Z_shift(n, -1);
    if (sgn(n)) x = ray_reduce_ideal_worker(nf, idealmul(nf, x, x), modulus, sarch);
  }
  return y ? y : matid(nf_get_degree(nf));
}

// The ideal divided by its rational content.
GEN ideal_primpart(GEN x) {
  GEN c = content(x);
  return gtestequal_sword(1, c) ? x : gquotient(x, c);
}

// A fresh column of the entries of v.
GEN as_col(GEN v) {
  GEN z = alloc_typed((ulong)lg(v), t_COL);
  for (long i = 1; i < lg(v); i++) z[i] = (long)comp(v, i);
  return z;
}

// An integral ideal prime to f0 in the ray class of x^-1: beta x^-1 with
// beta in x congruent to 1 modulo f0 and positive at the places.
GEN ray_inverse(GEN nf, GEN x, GEN modulus, GEN sarch) {
  GEN f0 = comp(modulus, 1);
  GEN beta = red_element(nf, x, f0);
  beta = adjust_signs(nf, nullptr, beta, modulus, sarch);
  return idealdivexact(nf, idealhermite(nf, beta), x);
}

// [h, cyc] or [h, cyc, gen].
GEN clgp_of(GEN h, GEN cyc, GEN gen) { return gen ? make_vec3(h, cyc, gen) : make_vec2(h, cyc); }

GEN cyc_product(GEN cyc) {
  GEN h = gen_1;
  for (long i = 1; i < lg(cyc); i++) h = Z_mul(h, comp(cyc, i));
  return h;
}

// Independent columns over F_2, kept in echelon form for the membership
// test; the columns are 0/1 vectors of length r.
struct f2_span {
  std::vector<std::vector<char>> rows;  // reduced vectors
  std::vector<long> pivot;
  bool add(std::vector<char> v) {
    for (size_t k = 0; k < rows.size(); k++)
      if (v[(size_t)pivot[k]])
        for (size_t i = 0; i < v.size(); i++) v[i] ^= rows[k][i];
    for (size_t i = 0; i < v.size(); i++)
      if (v[i]) {
        rows.push_back(v);
        pivot.push_back((long)i);
        return true;
      }
    return false;
  }
};

std::vector<char> bits_of(GEN col) {
  std::vector<char> v((size_t)lg(col) - 1);
  for (long i = 1; i < lg(col); i++) v[(size_t)i - 1] = gtestzero(comp(col, i)) ? 0 : 1;
  return v;
}

// The coefficient vector number k in a fixed enumeration of small integral
// elements: k written in balanced base 7 on the basis.
GEN small_candidate(long k, long N) {
  GEN x = alloc_typed((ulong)N + 1, t_COL);
  for (long i = 1; i <= N; i++) {
    long d = k % 7;
    k /= 7;
    x[i] = (long)int_from_word(d <= 3 ? d : d - 7);
    if (d > 3) k++;
  }
  return x;
}

}  // namespace

GEN vec_mod_cyc(GEN v, GEN cyc) {
  GEN z = alloc_typed((ulong)lg(v), t_COL);
  for (long i = 1; i < lg(v); i++) z[i] = (long)Z_mod(comp(v, i), comp(cyc, i));
  return z;
}

// ---------------------------------------------------------------------------
// Narrow class group.

GEN bnfnarrow(GEN x) {
  ulong av = avma;
  GEN bnf = checkbnf(x), nf = bnf_get_nf(bnf), clgp = bnf_get_clgp(bnf);
  long r1 = nf_get_r1(nf), N = nf_get_degree(nf);
  if (!r1) return gdup(clgp);
  // With a real place the torsion is +-1, and -1 is negative everywhere;
  // the record need not hold the roots of unity for that.
  GEN S = concat(make_mat1(const_typed(t_COL, r1, gen_1)), units_sign_matrix(bnf, nullptr, 0));
  f2_span span;
  GEN basis = alloc_typed((ulong)r1 + 1, t_MAT);
  long t = 0;
  for (long j = 1; j < lg(S); j++)
    if (span.add(bits_of(comp(S, j)))) basis[++t] = (long)comp(S, j);
  if (t == r1) return gc_result(av, gdup(clgp));
  // Complete the unit signs to a basis of F_2^r1 with small elements.
  GEN places = alloc_typed((ulong)r1 + 1, t_VECSMALL);
  for (long i = 1; i <= r1; i++) places[i] = i;
  long ext = r1 - t, found = 0;
  GEN extra = alloc_typed((ulong)ext + 1, t_VEC);
  for (long k = 1; found < ext; k++) {
    if (k > NARROW_SIGN_CANDIDATES) vesk_error(e_MISC, "no independent signs found in bnfnarrow");
    GEN c = small_candidate(k, N);
    if (gtestzero(c)) continue;
    GEN s = zsigne(nf, c, places);
    if (!span.add(bits_of(s))) continue;
    extra[++found] = (long)c;
    basis[t + found] = (long)s;
  }
  GEN Sinv = FpM_inverse(basis, gen_2);
  if (!Sinv) vesk_error(e_BUG, "bnfnarrow");
  GEN P = matrows_slice(Sinv, t + 1, r1);
  GEN cyc = clgp_get_cyc(clgp), gen = clgp_get_gen(clgp);
  GEN GD = clg2_get_GD(bnf_get_clg2(bnf));
  long ngen = lg(cyc) - 1, n = ngen + ext;
  GEN invpi = inverse(Pi_mul2n(0, 4));
  GEN R = zero_mat_fresh(n, n);
  for (long j = 1; j <= ngen; j++) {
    GEN c = comp(R, j);
    c[j] = (long)comp(cyc, j);
    GEN logs = gtimes(P, relation_sign_bits(comp(GD, j), invpi, places));
    for (long i = 1; i <= ext; i++) c[ngen + i] = (long)Z_mod(comp(logs, i), gen_2);
  }
  for (long i = 1; i <= ext; i++) comp(R, ngen + i)[ngen + i] = (long)gen_2;
  GEN U, u1;
  GEN cycp = smith_cyclic(R, &U, &u1);
  if (debug_level >= 4) err_printf("smith/class group\n");
  GEN Gen = alloc_typed((ulong)n + 1, t_VEC);
  for (long j = 1; j <= ngen; j++) Gen[j] = (long)comp(gen, j);
  for (long i = 1; i <= ext; i++) Gen[ngen + i] = (long)comp(extra, i);
  long l = lg(cycp);
  GEN genp = alloc_typed((ulong)l, t_VEC);
  for (long j = 1; j < l; j++) {
    GEN col = comp(u1, j), e = comp(col, 1);
    GEN I = idealpow(nf, comp(Gen, 1), e);
    if (sgn(e) < 0) I = ideal_primpart(I);
    for (long i = 2; i <= n; i++) {
      e = comp(col, i);
      if (!sgn(e)) continue;
      I = ideal_primpart(idealmul(nf, I, idealpow(nf, comp(Gen, i), e)));
    }
    genp[j] = (long)I;
  }
  GEN h = Z_mul(clgp_get_h(clgp), Z_pow_word(gen_2, (ulong)ext));
  return gc_result(av, make_vec3(h, cycp, genp));
}

GEN buchnarrow(GEN bnf, long prec) {
  (void)prec;
  return bnfnarrow(bnf);
}

// ---------------------------------------------------------------------------
// The units' logarithms and the principal part of an ideal.

GEN units_log_matrix(GEN bnf, GEN bid) {
  ulong av = avma;
  GEN nf = bnf_get_nf(bnf), cyc = bid_get_cyc(bid), U = bid_get_U(bid);
  GEN units = bnf_units_with_torsion(bnf);
  GEN signs = units_sign_matrix(bnf, nullptr, 1);
  // The local logarithms with the signs the unit record knows exactly,
  // mapped to the generators of (Z_K/f)^*.
  GEN L = units_zlog_signed(nf, units, signs, bid);
  long RU = lg(units) - 1, Ri = lg(cyc) - 1;
  GEN M = alloc_typed((ulong)(RU + Ri) + 1, t_MAT);
  for (long j = 1; j <= RU; j++) M[j] = (long)vec_mod_cyc(gtimes(U, comp(L, j)), cyc);
  for (long k = 1; k <= Ri; k++) {
    GEN c = zero_col(Ri);
    c[k] = (long)comp(cyc, k);
    M[RU + k] = (long)c;
  }
  return gc_result(av, M);
}

GEN isprincipal_pair(GEN bnf, GEN x) {
  ulong av = avma;
  GEN e = isprincipal(bnf, x);
  GEN gen = clgp_get_gen(bnf_get_clgp(bnf));
  GEN y = isprincipal_flags(bnf, gen, negation(e), x, 10);
  return gc_result(av, make_vec2(e, comp(y, 2)));
}

// ---------------------------------------------------------------------------
// Reduction inside a ray class and the generators.

GEN ray_reduce_ideal_worker(GEN nf, GEN x, GEN modulus, GEN sarch) {
  x = idealhermite(nf, x);
  ulong av = avma;
  GEN f0 = comp(modulus, 1);
  GEN G = red_element(nf, x, f0);
  GEN D = red_element(nf, idealdiv(nf, G, x), f0);
  GEN A = element_div(nf, D, G);
  if (too_big(nf, A)) return (avma = av, x);
  GEN a = adjust_signs(nf, nullptr, A, modulus, sarch);
  if (a != A && too_big(nf, a)) return (avma = av, x);
  return gc_result(av, idealmul(nf, a, x));
}

GEN ray_reduce_ideal(GEN bnr, GEN x) {
  checkbigray(bnr);
  GEN bid = bnr_get_bid(bnr);
  return ray_reduce_ideal_worker(bnf_get_nf(bnr_get_bnf(bnr)), x, bid_get_mod(bid),
                                 bid_get_sarch(bid));
}

GEN ray_generators(GEN nf, GEN u1, GEN Gen, GEN bid) {
  long l = lg(u1);
  if (l == 1) return alloc_typed(1, t_VEC);
  ulong av = avma;
  GEN modulus = bid_get_mod(bid), f0 = comp(modulus, 1), sarch = bid_get_sarch(bid);
  GEN bcyc = bid_get_cyc(bid), EX = lg(bcyc) > 1 ? comp(bcyc, 1) : gen_1;
  long n = lg(Gen) - 1;
  // The ideals among the Gen, and their ray inverses on first use.
  GEN inv = const_typed(t_VEC, n, gen_0);
  GEN z = alloc_typed((ulong)l, t_VEC);
  for (long j = 1; j < l; j++) {
    GEN col = comp(u1, j), I = nullptr;
    GEN eg = alloc_typed((ulong)n + 1, t_COL), ee = alloc_typed((ulong)n + 1, t_COL);
    long m = 0;
    for (long i = 1; i <= n; i++) {
      GEN e = comp(col, i), g = comp(Gen, i);
      if (!sgn(e)) continue;
      if (typ(g) != t_MAT) {
        eg[++m] = (long)g;
        ee[m] = (long)e;
        continue;
      }
      if (sgn(e) < 0) {
        if (typ(comp(inv, i)) == t_INT) inv[i] = (long)ray_inverse(nf, g, modulus, sarch);
        g = comp(inv, i);
        e = negation(e);
      }
      GEN t = ray_pow(nf, g, e, modulus, sarch);
      I = I ? ray_reduce_ideal_worker(nf, idealmul(nf, I, t), modulus, sarch) : t;
    }
    set_lg(eg, (ulong)m + 1);
    set_lg(ee, (ulong)m + 1);
    if (m) {
      // The element part evaluated modulo f0, with the signs of the exact
      // product at the places of the modulus.
      GEN G = famat_eval_modideal(nf, eg, ee, f0, EX);
      G = adjust_signs(nf, make_mat2(eg, ee), G, modulus, sarch);
      GEN P = idealhermite(nf, G);
      I = I ? idealmul(nf, I, P) : P;
    }
    if (!I) I = matid(nf_get_degree(nf));
    z[j] = (long)ray_reduce_ideal_worker(nf, I, modulus, sarch);
  }
  return gc_result(av, z);
}

// ---------------------------------------------------------------------------
// Ray class groups.

GEN Buchray(GEN bnf0, GEN modulus, long flag) {
  ulong av = avma;
  GEN bnf = checkbnf(bnf0);
  GEN fu = checkbnf_units(bnf, "Buchray");
  GEN nf = bnf_get_nf(bnf), clgp = bnf_get_clgp(bnf);
  GEN cyc = clgp_get_cyc(clgp), gen = clgp_get_gen(clgp), h = clgp_get_h(clgp);
  long RU = lg(fu), ngen = lg(cyc) - 1;
  bool want_gen = flag & 1, record = flag & 4;
  GEN bid = Idealstar(nf, modulus, 1);
  GEN bcyc = bid_get_cyc(bid);
  long Ri = lg(bcyc) - 1;
  GEN El = (want_gen || Ri || record) ? coprime_factors(nf, gen, bid) : nullptr;
  GEN Gen = nullptr;
  if (want_gen) {
    Gen = alloc_typed((ulong)(ngen + Ri) + 1, t_VEC);
    for (long j = 1; j <= ngen; j++) {
      GEN e = comp(El, j);
      Gen[j] = (long)(is_one(e) ? idealhermite(nf, comp(gen, j)) : idealmul(nf, e, comp(gen, j)));
    }
    GEN bgen = bid_get_gen(bid);
    for (long k = 1; k <= Ri; k++) Gen[ngen + k] = (long)comp(bgen, k);
  }
  if (!Ri) {
    GEN g = want_gen ? vec_slice(Gen, 1, ngen) : nullptr;
    GEN c = clgp_of(h, cyc, g);
    if (!record) return gc_result(av, gdup(c));
    GEN z = bnr_make(bnf, bid, El, matid(ngen), c, alloc_typed(1, t_MAT), matid(RU));
    return gc_result(av, gdup(z));
  }
  GEN u = nullptr;
  GEN H = hnfall(units_log_matrix(bnf, bid), record ? &u : nullptr, 1);
  GEN cycgen = ngen ? bnf_cached_cycgen(bnf) : nullptr;
  long n = ngen + Ri;
  GEN R = zero_mat_fresh(n, n);
  for (long j = 1; j <= ngen; j++) {
    GEN a = comp(cycgen, j), e = comp(El, j), cj = comp(cyc, j);
    if (!is_one(e)) a = famat_times_power(a, e, cj);
    GEN logs = ideallog(nf, a, bid), c = comp(R, j);
    c[j] = (long)cj;
    for (long k = 1; k <= Ri; k++) c[ngen + k] = (long)negation(comp(logs, k));
  }
  for (long k = 1; k <= Ri; k++) {
    GEN c = comp(R, ngen + k), Hk = comp(H, k);
    for (long i = 1; i <= Ri; i++) c[ngen + i] = (long)comp(Hk, i);
  }
  R = hermite(R);
  GEN U, u1 = nullptr;
  GEN cycf = smith_cyclic(R, &U, want_gen ? &u1 : nullptr);
  GEN gf = want_gen ? ray_generators(nf, u1, Gen, bid) : nullptr;
  GEN c = clgp_of(cyc_product(cycf), cycf, gf);
  if (!record) return gc_result(av, gdup(c));
  GEN u1p = matrows_slice(vec_slice(u, 1, RU), 1, RU);
  GEN u2 = matrows_slice(vec_slice(u, RU + 1, RU + Ri), 1, RU);
  GEN kernel = lllint_param(u1p, 100);
  GEN lift = gtimes(reduce_mod_lattice(u2, kernel), inverse(H));
  GEN z = bnr_make(bnf, bid, El, U, c, lift, kernel);
  return gc_result(av, gdup(z));
}

GEN bnrinit0(GEN bnf, GEN modulus, long flag) {
  if (flag < 0 || flag > 1) vesk_error(e_FLAG, "bnrinit");
  return Buchray(bnf, modulus, flag ? 5 : 4);
}

GEN bnrclass0(GEN bnf, GEN modulus, long flag) {
  switch (flag) {
    case 0: return Buchray(bnf, modulus, 1);
    case 1: return Buchray(bnf, modulus, 4);
    case 2: return Buchray(bnf, modulus, 5);
    default: vesk_error(e_FLAG, "bnrclass");
  }
}

GEN buchray(GEN bnf, GEN modulus, long prec) {
  (void)prec;
  return Buchray(bnf, modulus, 1);
}
GEN buchrayinit(GEN bnf, GEN modulus, long prec) {
  (void)prec;
  return Buchray(bnf, modulus, 4);
}
GEN buchrayinitgen(GEN bnf, GEN modulus, long prec) {
  (void)prec;
  return Buchray(bnf, modulus, 5);
}

GEN bnrclassno(GEN bnf0, GEN modulus) {
  ulong av = avma;
  GEN bnf = checkbnf(bnf0), nf = bnf_get_nf(bnf);
  GEN h = clgp_get_h(bnf_get_clgp(bnf));
  GEN bid = Idealstar(nf, modulus, 0);
  if (lg(bid_get_cyc(bid)) == 1) return gc_result(av, gdup(h));
  GEN H = hnfall(units_log_matrix(bnf, bid), nullptr, 1);
  return gc_result(av, Z_mul(h, hnf_diagprod(H)));
}

// ---------------------------------------------------------------------------
// Discrete logarithms in the ray class group.

GEN bnrisprincipal(GEN bnr, GEN x, long flag) {
  ulong av = avma;
  checkbigray(bnr);
  GEN bnf = bnr_get_bnf(bnr), nf = bnf_get_nf(bnf), bid = bnr_get_bid(bnr);
  GEN El = bnr_get_El(bnr), cycf = bnr_get_cyc(bnr);
  GEN pair;
  if (typ(x) == t_VEC && lg(x) == 3 && typ(comp(x, 2)) == t_VEC && lg(comp(x, 2)) == 3) {
    pair = comp(x, 2);
    x = comp(x, 1);
  } else {
    pair = isprincipal_pair(bnf, x);
  }
  GEN e = comp(pair, 1), a = comp(pair, 2);
  // A class group part given by the caller must have one integer per
  // generator.
  bool ok = is_vec_type(typ(e)) && lg(e) == lg(El);
  for (long i = 1; ok && i < lg(e); i++) ok = typ(comp(e, i)) == t_INT;
  if (!ok) vesk_error(e_TYPE, "bnrisprincipal");
  for (long i = 1; i < lg(e); i++) {
    GEN Ei = comp(El, i);
    if (!is_one(Ei) && sgn(comp(e, i))) a = famat_times_power(a, Ei, negation(comp(e, i)));
  }
  GEN logs = ideallog(nf, a, bid);
  GEN v;
  if (lg(cycf) == 1) {
    v = alloc_typed(1, t_COL);
  } else {
    GEN w = concat(as_col(e), logs);
    v = vec_mod_cyc(gtimes(bnr_get_U(bnr), w), cycf);
  }
  if (!(flag & 1)) return gc_result(av, v);
  if (!bnr_has_gen(bnr)) vesk_error(e_MISC, "please apply bnrinit(,,1) and not bnrinit(,,0)");
  GEN y = isprincipal_flags(bnf, bnr_get_gen(bnr), negation(v), x, 10);
  if (!gtestzero(comp(y, 1))) vesk_error(e_BUG, "isprincipalray");
  GEN fa = comp(y, 2), beta = famat_to_element(nf, fa);
  GEN bU = bid_get_U(bid);
  if (lg(bU) > 1 && lg(comp(bU, 1)) > 1) {
    GEN z = gtimes(bnr_get_unit_lift(bnr), ideallog(nf, fa, bid));
    z = reduce_mod_lattice(z, bnr_get_unit_kernel(bnr));
    GEN units = bnf_units_with_torsion(bnf);
    for (long i = 1; i < lg(z); i++) {
      GEN k = comp(z, i);
      if (sgn(k)) beta = element_div(nf, beta, element_pow(nf, comp(units, i), k));
    }
    beta = algtobasis_i(nf, beta);
  }
  return gc_result(av, make_vec2(v, beta));
}

GEN isprincipalray(GEN bnr, GEN x) { return bnrisprincipal(bnr, x, 0); }
GEN isprincipalraygen(GEN bnr, GEN x) { return bnrisprincipal(bnr, x, 1); }

// ---------------------------------------------------------------------------

GEN minkowski_bound(GEN D, long n, long r2, long prec) {
  ulong av = avma;
  GEN c = gquotient(factorial(n, prec), gtofp(Z_pow_word(int_from_word(n), (ulong)n), prec));
  GEN p = gpow_word(gquotient(gtofp(int_from_word(4), prec), Pi_mul2n(0, prec)), r2);
  GEN s = gsqrt(gtofp(gabs(D, prec), prec), prec);
  return gc_result(av, gtimes(gtimes(c, p), s));
}

// The generators of the ray class group of bnr expressed in that of bnr2:
// column i is the class of g_i in bnr2 (bnr2's modulus divides bnr's, so
// the generators, prime to the larger modulus, are prime to the smaller).
GEN bnr_gens_log(GEN bnr, GEN bnr2) {
  ulong av = avma;
  checkbigray(bnr);
  checkbigray(bnr2);
  if (!bnr_has_gen(bnr)) vesk_error(e_MISC, "please apply bnrinit(,,1) and not bnrinit(,,0)");
  GEN gen = bnr_get_gen(bnr);
  long l = lg(gen);
  GEN M = alloc_typed((ulong)l, t_MAT);
  for (long i = 1; i < l; i++) M[i] = (long)bnrisprincipal(bnr2, comp(gen, i), 0);
  return gc_result(av, M);
}

}  // namespace vesk
