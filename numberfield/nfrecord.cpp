// The nf record: record kinds, the finders that look for an nf or a bnf
// inside any number-theoretic record, the record checks and the signature.
#include "numberfield/numberfield.h"

namespace vesk {

namespace {

inline bool is_vec_of(GEN x, long length) { return typ(x) == t_VEC && lg(x) == length; }
inline bool is_nf_shape(GEN x) { return is_vec_of(x, NF_LENGTH); }
inline bool is_bnf_shape(GEN x) { return is_vec_of(x, BNF_LENGTH); }
inline bool is_bnr_shape(GEN x) { return is_vec_of(x, BNR_LENGTH); }

// A t_MAT of one column of 6 or 9 entries.
bool is_classunit(GEN x) {
  if (typ(x) != t_MAT || lg(x) != 2) return false;
  long l = lg(comp(x, 1));
  return l == 7 || l == 10;
}

bool is_bid_shape(GEN x) {
  return is_vec_of(x, BID_LENGTH) && typ(bid_get_mod(x)) == t_VEC && typ(bid_get_third(x)) == t_MAT;
}

bool is_int(GEN x) { return typ(x) == t_INT; }

// The components that element arithmetic reads without looking: a record
// of nine components that does not have them is refused here rather than
// misread later.
void check_nf_components(GEN nf) {
  GEN P = nf_get_pol(nf);
  if (typ(P) != t_POL || lg(P) < 4) vesk_error(e_TYPE, "checknf");
  long n = degpol(P);
  GEN zk = nf_get_zk(nf), B = nf_get_invbasis(nf), T = nf_get_multable(nf);
  GEN mats = nf_get_matrices(nf);
  if (!is_int(nf_get_disc(nf)) || !is_int(nf_get_index(nf)) || typ(zk) != t_VEC || lg(zk) != n + 1 ||
      typ(mats) != t_VEC || lg(mats) != NFM_LENGTH ||
      typ(B) != t_MAT || lg(B) != n + 1 || lg(comp(B, 1)) != n + 1 || typ(T) != t_MAT ||
      lg(T) != n * n + 1 || lg(comp(T, 1)) != n + 1)
    vesk_error(e_TYPE, "checknf");
  // The signature: its own accessors judge its shape; a signature of the
  // right shape must fit the degree, since the embeddings are laid out by
  // it.
  GEN s = nf_get_sig(nf);
  if (is_vec_of(s, 3) && is_int(comp(s, 1)) && is_int(comp(s, 2))) {
    GEN r1 = comp(s, 1), r2 = comp(s, 2);
    if (sgn(r1) < 0 || sgn(r2) < 0 || lgefint(r1) > 3 || lgefint(r2) > 3 ||
        int_to_word(r1) + 2 * int_to_word(r2) != n)
      vesk_error(e_TYPE, "checknf");
  }
}

}  // namespace

// ---------------------------------------------------------------------------
// Finders.

GEN find_nf_inside(GEN x) {
  for (;;) {
    x = record_unwrap(x);
    if (is_nf_shape(x)) return x;
    if (is_bnf_shape(x)) x = bnf_get_nf(x);
    else if (is_bnr_shape(x)) x = bnr_get_bnf(x);
    else return nullptr;
  }
}

GEN find_bnf_inside(GEN x) {
  while (is_bnr_shape(x)) x = bnr_get_bnf(x);
  return is_bnf_shape(x) ? x : nullptr;
}

// The kinds that are no vector (polynomial, quadratic number, class-unit
// matrix): *kind is set and null returned; a vector comes back unwrapped
// with *kind still rk_none, for the caller to tell by its length.
static GEN record_vector(GEN x, long* kind) {
  x = record_unwrap(x);
  *kind = rk_none;
  switch (typ(x)) {
    case t_POL: *kind = rk_pol; return nullptr;
    case t_QUAD: *kind = rk_quad; return nullptr;
    case t_MAT:
      if (is_classunit(x)) *kind = rk_classunit;
      return nullptr;
    case t_VEC: return x;
    default: return nullptr;
  }
}

GEN record_get_nf(GEN x, long* kind) {
  if (!(x = record_vector(x, kind))) return nullptr;
  switch (lg(x) - 1) {
    case NF_LENGTH - 1: *kind = rk_nf; return x;
    case BNF_LENGTH - 1: {
      GEN nf = bnf_get_nf(x);
      if (!is_nf_shape(nf)) return nullptr;
      *kind = rk_bnf;
      return nf;
    }
    case BNR_LENGTH - 1: {
      GEN bnf = bnr_get_bnf(x);
      if (!is_bnf_shape(bnf) || !is_nf_shape(bnf_get_nf(bnf))) return nullptr;
      *kind = rk_bnr;
      return bnf_get_nf(bnf);
    }
    case ELL_SMALL_LENGTH - 1:
    case ELL_FULL_LENGTH - 1: *kind = rk_ell; return nullptr;
    case GAL_LENGTH - 1:
      if (is_vec_of(comp(x, GAL_SECOND), 4)) *kind = rk_galois;
      return nullptr;
    case BID_LENGTH - 1:
      if (is_bid_shape(x)) *kind = rk_bid;
      return nullptr;
  }
  return nullptr;
}

GEN record_get_bnf(GEN x, long* kind) {
  if (!(x = record_vector(x, kind))) return nullptr;
  switch (lg(x) - 1) {
    case 1:
      if (is_classunit(comp(x, 1))) *kind = rk_classunit;
      return nullptr;
    case NF_LENGTH - 1: *kind = rk_nf; return nullptr;
    case BNF_LENGTH - 1: *kind = rk_bnf; return x;
    case BNR_LENGTH - 1: {
      GEN bnf = bnr_get_bnf(x);
      if (!is_bnf_shape(bnf)) return nullptr;
      *kind = rk_bnr;
      return bnf;
    }
    case QUADCLASS_LENGTH - 1: *kind = rk_quadclass; return nullptr;
    case BID_LENGTH - 1:
      if (is_bid_shape(x)) *kind = rk_bid;
      return nullptr;
  }
  return nullptr;
}

GEN record_get_prime(GEN x) {
  if (is_vec_of(x, 3)) x = comp(x, 1);
  if (is_vec_of(x, PR_LENGTH) && typ(pr_get_e(x)) == t_INT) return x;
  return nullptr;
}

// ---------------------------------------------------------------------------
// Checks.

GEN checknf(GEN x) {
  GEN nf = find_nf_inside(x);
  if (!nf) {
    if (typ(x) == t_POL) vesk_error(e_MISC, "please apply nfinit first");
    vesk_error(e_TYPE, "checknf");
  }
  check_nf_components(nf);
  return nf;
}

GEN checkbnf(GEN x) {
  GEN bnf = find_bnf_inside(x);
  if (bnf) return bnf;
  if (find_nf_inside(x)) vesk_error(e_MISC, "please apply bnfinit first");
  vesk_error(e_TYPE, "checkbnf");
}

GEN checkbnf_units(GEN x, const char* name) {
  GEN bnf = checkbnf(x), res = bnf_get_res(bnf);
  if (!is_vec_type(typ(res)) || lg(res) <= BNFRES_FU) vesk_error(e_MISC, "missing units in %s", name);
  GEN fu = comp(res, BNFRES_FU), arch = bnf_get_arch(bnf);
  if (is_leaf_type(typ(fu)) || is_leaf_type(typ(arch)) || lg(fu) != lg(arch))
    vesk_error(e_MISC, "missing units in %s", name);
  return fu;
}

void checkrnf(GEN x) {
  if (!is_vec_of(x, RNF_LENGTH)) vesk_error(e_TYPE, "checkrnf");
}

void checkbigray(GEN x) {
  if (!is_bnr_shape(x)) vesk_error(e_MISC, "incorrect bigray field");
  checkbnf(bnr_get_bnf(x));
}

void checkbigray_gen(GEN x) {
  checkbigray(x);
  GEN clgp = bnr_get_clgp(x);
  if (!is_vec_type(typ(clgp)) || lg(clgp) < 4)
    vesk_error(e_MISC, "please apply bnrinit(,,1) and not bnrinit(,)");
}

void check_bigideal(GEN x) {
  if (!is_vec_of(x, BID_LENGTH) || !is_vec_type(typ(bid_get_mod(x))) || lg(bid_get_mod(x)) != 3)
    vesk_error(e_MISC, "incorrect bigideal");
}

// The shape of the text (a vector of five whose second component is a
// column) and the integers that the valuations read as words.
void check_prime_record(GEN x) {
  if (!is_vec_of(x, PR_LENGTH) || typ(pr_get_gen(x)) != t_COL || !is_int(pr_get_p(x)) ||
      !is_int(pr_get_e(x)) || !is_int(pr_get_f(x)))
    vesk_error(e_MISC, "incorrect prime ideal");
}

void check_ideal_matrix(GEN x, long n) {
  if (typ(x) != t_MAT) vesk_error(e_MISC, "incorrect ideal");
  if (lg(x) == 1 || lg(comp(x, 1)) != n + 1) vesk_error(e_MISC, "incorrect matrix for ideal");
}

void check_pol_int(GEN x, const char* name) {
  bool ok = typ(x) == t_POL;
  for (long i = 2; ok && i < lg(x); i++) ok = is_int(comp(x, i));
  if (!ok) vesk_error(e_MISC, "polynomial not in Z[X] in %s", name);
}

void check_pol_int_xy(GEN x, const char* name) {
  bool ok = typ(x) == t_POL;
  for (long i = 2; ok && i < lg(x); i++) {
    GEN c = comp(x, i);
    if (typ(c) == t_POL) {
      for (long j = 2; ok && j < lg(c); j++) ok = is_int(comp(c, j));
    } else {
      ok = is_int(c);
    }
  }
  if (!ok) vesk_error(e_MISC, "polynomial not in Z[X,Y] in %s", name);
}

// Moduli are compared coefficient by coefficient.
GEN checknfpolmod(GEN nf, GEN x, const char* name) {
  GEN P = nf_get_pol(nf), m = comp(x, 1);
  bool same = typ(m) == t_POL && lg(m) == lg(P);
  for (long i = 2; same && i < lg(P); i++) same = gtestequal(comp(m, i), comp(P, i));
  if (!same) vesk_error(e_MISC, "incompatible modulus in %s:\n  mod = %Z,\n  nf  = %Z", name, m, P);
  return comp(x, 2);
}

// ---------------------------------------------------------------------------
// The signature.

namespace {
GEN checked_sig(GEN nf, const char* message) {
  GEN s = nf_get_sig(nf);
  if (!is_vec_of(s, 3) || !is_int(comp(s, 1)) || !is_int(comp(s, 2))) vesk_error(e_MISC, message);
  return s;
}
}  // namespace

long nf_get_r1(GEN nf) { return int_to_word(comp(checked_sig(nf, "false nf in nf_get_r1"), 1)); }
long nf_get_r2(GEN nf) { return int_to_word(comp(checked_sig(nf, "false nf in nf_get_r2"), 2)); }
void nf_get_sign(GEN nf, long* r1, long* r2) {
  *r1 = int_to_word(comp(checked_sig(nf, "false nf in nf_get_sign"), 1));
  *r2 = (nf_get_degree(nf) - *r1) >> 1;
}

long nfroots_prec(GEN x) {
  GEN roots = nf_get_roots(checknf(x));
  if (!is_vec_type(typ(roots)) || lg(roots) == 1) return 4;
  return precision_of(comp(roots, 1));
}

}  // namespace vesk
