// The members of a curve record: x.a1 ... x.j read components 1-13 of any
// row vector long enough; x.omega, x.eta, x.area need the form over R or C
// and x.tate, x.w the p-adic form of the full record.  x.disc and x.roots
// are shared with the number-field records, whose side is asked first.
#include "elliptic/elliptic_local.h"
#include "generic/generic.h"
#include "interpreter/interpreter.h"
#include "numberfield/numberfield.h"

namespace vesk {

static bool small_shape(GEN x) { return typ(x) == t_VEC && lg(x) >= ELL_SMALL_LEN; }
static bool full_shape(GEN x) { return typ(x) == t_VEC && lg(x) >= ELL_FULL_LEN; }

static GEN small_member(GEN x, GEN& (*get)(GEN), const char* name) {
  if (!small_shape(x)) member_err(name);
  return get(x);
}

GEN member_a1(GEN x) { return small_member(x, ell_a1, "a1"); }
GEN member_a2(GEN x) { return small_member(x, ell_a2, "a2"); }
GEN member_a3(GEN x) { return small_member(x, ell_a3, "a3"); }
GEN member_a4(GEN x) { return small_member(x, ell_a4, "a4"); }
GEN member_a6(GEN x) { return small_member(x, ell_a6, "a6"); }
GEN member_b2(GEN x) { return small_member(x, ell_b2, "b2"); }
GEN member_b4(GEN x) { return small_member(x, ell_b4, "b4"); }
GEN member_b6(GEN x) { return small_member(x, ell_b6, "b6"); }
GEN member_b8(GEN x) { return small_member(x, ell_b8, "b8"); }
GEN member_c4(GEN x) { return small_member(x, ell_c4, "c4"); }
GEN member_c6(GEN x) { return small_member(x, ell_c6, "c6"); }
GEN member_j(GEN x) { return small_member(x, ell_j, "j"); }

// The full record over R or C.
static GEN real_form(GEN x, const char* name) {
  if (!full_shape(x)) member_err(name);
  if (gtestzero(ell_area(x))) vesk_error(e_MISC, "curve not defined over R");
  return x;
}
// The full record over Q_p.
static GEN padic_form(GEN x, const char* name) {
  if (!full_shape(x)) member_err(name);
  if (!gtestzero(ell_area(x))) vesk_error(e_MISC, "curve not defined over a p-adic field");
  return x;
}

GEN member_area(GEN x) { return ell_area(real_form(x, "area")); }
GEN member_omega(GEN x) {
  real_form(x, "omega");
  return make_vec2(ell_w1(x), ell_w2(x));
}
GEN member_eta(GEN x) {
  real_form(x, "eta");
  return make_vec2(ell_eta1(x), ell_eta2(x));
}
GEN member_tate(GEN x) {
  padic_form(x, "tate");
  return make_vec3(ell_tate_u2(x), ell_tate_u(x), ell_tate_q(x));
}
GEN member_w(GEN x) { return ell_tate_w(padic_form(x, "w")); }

GEN member_disc(GEN x) {
  if (GEN d = member_disc_nf(x)) return d;
  if (typ(x) == t_VEC && (lg(x) == ELL_SMALL_LEN || lg(x) == ELL_FULL_LEN)) return ell_disc(x);
  member_err("disc");
}
GEN member_roots(GEN x) {
  if (GEN r = member_roots_nf(x)) return r;
  if (full_shape(x)) return ell_roots(x);
  member_err("roots");
}

}  // namespace vesk
