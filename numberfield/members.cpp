// The members of the number-theoretic records: x.nf, x.pol, x.zk, x.clgp,
// x.fu, ... over nf, bnf, bnr, bid, rnf, prime ideals, Galois records, the
// class-unit matrix and the class-group quadruple, and over quadratic
// numbers, residues and polynomials.  Each member tries the shapes it
// accepts in a fixed order; the first that fits gives the value, and none
// fitting is the type error naming the member.  A kind reported by the
// finders applies to the argument with its [record, element] pair taken
// off; every component is reached through the accessors of the header, and
// a component that must itself be a vector is checked before it is read.
#include "numberfield/numberfield.h"

#include "arith/arith.h"
#include "interpreter/interpreter.h"
#include "linalg/linalg.h"
#include "polynomials/polynomials.h"

namespace vesk {

namespace {

// What the finders see in x: the record (x without its pairs), its kind
// and the nf or bnf inside it, when there is one.
struct found_record {
  GEN rec;
  long kind = rk_none;
  GEN inner;
};

found_record nf_of(GEN x) {
  found_record r;
  r.rec = record_unwrap(x);
  r.inner = record_get_nf(x, &r.kind);
  return r;
}

found_record bnf_of(GEN x) {
  found_record r;
  r.rec = record_unwrap(x);
  r.inner = record_get_bnf(x, &r.kind);
  return r;
}

bool is_vec_at_least(GEN x, long n) { return typ(x) == t_VEC && lg(x) > n; }

GEN nf_or_err(GEN x, const char* name) {
  found_record r = nf_of(x);
  if (!r.inner) member_err(name);
  return r.inner;
}

// The nf of t2, diff and codiff, whose matrices they read.
GEN nf_with_matrices(GEN x, const char* name) {
  GEN nf = nf_or_err(x, name);
  GEN m = nf_get_matrices(nf);
  if (typ(m) != t_VEC || lg(m) != NFM_LENGTH) member_err(name);
  return nf;
}

// The component 8 of a bnf, which clgp and reg need with at least 3
// entries.
void check_bnf_res(GEN bnf, const char* name) {
  if (!is_vec_at_least(bnf_get_res(bnf), 3)) member_err(name);
}

GEN quad_disc(GEN q) { return poldisc(comp(q, 1), -1); }

GEN signature_of(GEN x) {
  found_record r = nf_of(x);
  if (r.inner) return nf_get_sig(r.inner);
  if (r.kind == rk_classunit) return classunit_get(r.rec, CU_SIGN);
  member_err("sign");
}

GEN signature_entry(GEN x, long i) {
  GEN s = signature_of(x);
  if (!is_vec_at_least(s, 2)) member_err("sign");
  return comp(s, i);
}

// c = x.clgp, a row vector of 2 or 3 components, else the error naming
// the member that asked.
GEN class_group_of(GEN x, const char* name) {
  GEN c = member_clgp(x);
  if (typ(c) != t_VEC || lg(c) < 3 || lg(c) > 4) member_err(name);
  return c;
}

// The first two components of an object whose components start at 1: a
// row vector of at least 2, or any such object of exactly 2.
bool has_two_components(GEN x) {
  long t = typ(x);
  if (t == t_VEC) return lg(x) >= 3;
  return first_comp(t) == 1 && comp_end(x) == 3;
}

// The torsion units of a bnf: the stored pair [w, zeta] when component 8
// has all 5 entries, otherwise computed from the field, the generator's
// coordinates taken on the integral basis.
GEN bnf_torsion_units(GEN bnf) {
  GEN w, zeta;
  if (is_vec_at_least(bnf_get_res(bnf), BNFRES_FU)) {
    GEN z = bnf_get_tu(bnf);
    if (!has_two_components(z)) member_err("tu");
    w = comp(z, 1);
    zeta = comp(z, 2);
  } else {
    GEN nf = checknf(bnf_get_nf(bnf)), z = nfrootsof1(nf);
    w = comp(z, 1);
    zeta = basis_to_pol(nf, comp(z, 2));
  }
  return make_vec2(w, basistoalg(bnf, zeta));
}

GEN quad_torsion_units(GEN q) {
  GEN D = quad_disc(q);
  if (gsigne(D) >= 0 || gcomparesg(-4, D) > 0) return make_vec2(gen_2, gen_m1);
  return make_vec2(int_from_word(gcomparesg(-4, D) == 0 ? 4 : 6), q);
}

GEN galois_or_err(GEN x, const char* name) {
  found_record r = nf_of(x);
  if (r.kind != rk_galois) member_err(name);
  return r.rec;
}

GEN prime_or_err(GEN x, const char* name) {
  GEN pr = record_get_prime(x);
  if (!pr) member_err(name);
  return pr;
}

}  // namespace

// ---------------------------------------------------------------------------
// The records themselves.

GEN member_nf(GEN x) { return nf_or_err(x, "nf"); }

GEN member_bnf(GEN x) {
  found_record r = bnf_of(x);
  if (!r.inner) member_err("bnf");
  return r.inner;
}

GEN member_bid(GEN x) {
  found_record r = nf_of(x);
  if (r.kind == rk_bnr) return bnr_get_bid(r.rec);
  if (r.kind == rk_bid) return r.rec;
  member_err("bid");
}

// ---------------------------------------------------------------------------
// The field: polynomial, signature, discriminant, index, forms, basis.

GEN member_pol(GEN x) {
  found_record r = nf_of(x);
  if (r.inner) return nf_get_pol(r.inner);
  switch (r.kind) {
    case rk_quad: return comp(r.rec, 1);
    case rk_pol: return r.rec;
    case rk_classunit: return classunit_get(r.rec, CU_POL);
    case rk_galois: return gal_get_pol(r.rec);
  }
  if (typ(x) == t_POLMOD) return comp(x, 2);
  if (typ(x) == t_VEC && lg(x) == RNF_LENGTH && is_vec_type(typ(comp(x, RNF_POLABS))) &&
      lg(comp(x, RNF_POLABS)) > 1)
    return rnf_get_polabs(x);
  member_err("pol");
}

GEN member_sign(GEN x) { return signature_of(x); }
GEN member_r1(GEN x) { return signature_entry(x, 1); }
GEN member_r2(GEN x) { return signature_entry(x, 2); }

GEN member_disc_nf(GEN x) {
  found_record r = nf_of(x);
  if (r.inner) return nf_get_disc(r.inner);
  if (r.kind == rk_quad) return quad_disc(r.rec);
  if (r.kind == rk_classunit) {
    GEN d = classunit_get(r.rec, CU_DISC);
    if (typ(d) == t_VEC && lg(d) == 3) return comp(d, 1);
  }
  return nullptr;
}

GEN member_index(GEN x) { return nf_get_index(nf_or_err(x, "index")); }

GEN member_t2(GEN x) { return gram(nf_get_G(nf_with_matrices(x, "t2"))); }
GEN member_diff(GEN x) { return nf_get_diff(nf_with_matrices(x, "diff")); }

// The stored matrix is the codifferent times |disc|.
GEN member_codiff(GEN x) {
  GEN nf = nf_with_matrices(x, "codiff");
  GEN d = nf_get_disc(nf);
  if (gsigne(d) < 0) d = negation(d);
  return gquotient(nf_get_TI(nf), d);
}

GEN member_roots_nf(GEN x) {
  found_record r = nf_of(x);
  if (r.inner) return nf_get_roots(r.inner);
  if (r.kind == rk_galois) return gal_get_roots(r.rec);
  return nullptr;
}

GEN member_zk(GEN x) {
  found_record r = nf_of(x);
  if (r.inner) return nf_get_zk(r.inner);
  if (r.kind == rk_quad) return make_vec2(gen_1, pol_x(varn(comp(r.rec, 1))));
  if (r.kind == rk_classunit) return classunit_get(r.rec, CU_ZK);
  member_err("zk");
}

// ---------------------------------------------------------------------------
// Class groups and units.

GEN member_clgp(GEN x) {
  found_record r = bnf_of(x);
  if (r.inner) {
    if (r.kind == rk_bnr) return bnr_get_clgp(r.rec);
    check_bnf_res(r.inner, "clgp");
    return bnf_get_clgp(r.inner);
  }
  switch (r.kind) {
    case rk_quadclass:
      return make_vec3(quadclass_get(r.rec, QC_H), quadclass_get(r.rec, QC_CYC), quadclass_get(r.rec, QC_GEN));
    case rk_classunit: return classunit_get(r.rec, CU_CLGP);
    case rk_bid: return bid_get_group(r.rec);
  }
  if (typ(x) == t_VEC && (lg(x) == 3 || lg(x) == 4)) return x;
  member_err("clgp");
}

GEN member_no(GEN x) { return comp(class_group_of(x, "no"), 1); }
GEN member_cyc(GEN x) { return comp(class_group_of(x, "cyc"), 2); }

// The generators of a class group are its third component, unless the
// first is a column (a group given as [cyc, gen]).
GEN member_gen(GEN x) {
  if (GEN pr = record_get_prime(x)) return make_vec2(pr_get_p(pr), pr_get_gen(pr));
  found_record r = nf_of(x);
  if (r.kind == rk_galois) return gal_get_gen(r.rec);
  GEN c = member_clgp(x);
  if (typ(c) != t_VEC || lg(c) != 4) member_err("gen");
  return typ(comp(c, 1)) == t_COL ? comp(c, 2) : comp(c, 3);
}

GEN member_reg(GEN x) {
  found_record r = bnf_of(x);
  if (r.inner) {
    if (r.kind == rk_bnr) vesk_error(e_IMPL, "ray regulator");
    check_bnf_res(r.inner, "reg");
    return bnf_get_reg(r.inner);
  }
  if (r.kind == rk_classunit) return classunit_get(r.rec, CU_REG);
  if (r.kind == rk_quadclass) return quadclass_get(r.rec, QC_REG);
  member_err("reg");
}

GEN member_fu(GEN x) {
  found_record r = bnf_of(x);
  if (r.inner) {
    if (r.kind == rk_bnr) vesk_error(e_IMPL, "ray units");
    return basistoalg(r.inner, checkbnf_units(r.inner, ".fu"));
  }
  if (r.kind == rk_quad) {
    GEN D = quad_disc(r.rec);
    return gsigne(D) >= 0 ? fundunit(D) : alloc_typed(1, t_VEC);
  }
  if (r.kind == rk_classunit && classunit_length(r.rec) >= CU_FU) return classunit_get(r.rec, CU_FU);
  member_err("fu");
}

GEN member_tu(GEN x) {
  found_record r = bnf_of(x);
  if (r.inner) {
    if (r.kind == rk_bnr) vesk_error(e_IMPL, "ray torsion units");
    return bnf_torsion_units(r.inner);
  }
  if (r.kind == rk_quad) return quad_torsion_units(r.rec);
  if (r.kind == rk_classunit && classunit_length(r.rec) >= CU_TU) {
    GEN z = classunit_get(r.rec, CU_TU);
    if (has_two_components(z)) return make_vec2(comp(z, 1), comp(z, 2));
  }
  member_err("tu");
}

// fu is asked first, so a record that both refuse reports fu's error.
GEN member_futu(GEN x) {
  GEN fu = member_fu(x);
  return concat_two(fu, comp(member_tu(x), 2));
}
GEN member_tufu(GEN x) {
  GEN fu = member_fu(x);
  return concat_two(comp(member_tu(x), 2), fu);
}

// ---------------------------------------------------------------------------
// Residue rings, moduli, prime ideals and Galois records.

GEN member_zkst(GEN x) {
  if (typ(x) == t_VEC) {
    if (lg(x) == BID_LENGTH) return bid_get_group(x);
    if (lg(x) == BNR_LENGTH && is_vec_at_least(bnr_get_bid(x), 2)) return bid_get_group(bnr_get_bid(x));
  }
  member_err("zkst");
}

GEN member_mod(GEN x) {
  found_record r = nf_of(x);
  switch (r.kind) {
    case rk_galois: return gal_get_mod(r.rec);
    case rk_bnr:
      if (is_vec_at_least(bnr_get_bid(r.rec), 1)) return bid_get_mod(bnr_get_bid(r.rec));
      member_err("mod");
    case rk_bid: return bid_get_mod(r.rec);
  }
  switch (typ(x)) {
    case t_INTMOD:
    case t_QUAD:
    case t_POLMOD: return comp(x, 1);
  }
  member_err("mod");
}

GEN member_p(GEN x) {
  found_record r = nf_of(x);
  if (r.kind == rk_galois) return gal_get_p(r.rec);
  return pr_get_p(prime_or_err(x, "p"));
}
GEN member_e(GEN x) { return pr_get_e(prime_or_err(x, "e")); }
GEN member_f(GEN x) { return pr_get_f(prime_or_err(x, "f")); }

GEN member_group(GEN x) { return gal_get_group(galois_or_err(x, "group")); }
GEN member_orders(GEN x) { return gal_get_orders(galois_or_err(x, "orders")); }

}  // namespace vesk
