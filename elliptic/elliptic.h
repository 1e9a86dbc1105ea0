// Elliptic curves: the curve record and its checks, changes of model, the
// group law, the elliptic functions of a period lattice, and local and
// global reduction over Q.
//
// The curve record is a t_VEC of 13 components (the small record) or 19
// (the full record).  Components 1-13 are a1 a2 a3 a4 a6 b2 b4 b6 b8 c4 c6
// disc j.  In the full record, 14 holds the roots of 4x^3 + b2 x^2 + 2 b4 x
// + b6, and 15-19 are either w1, w2, eta1, eta2, area (a curve over R or
// C; eta1, eta2 are zeta(w1/2), zeta(w2/2), half the quasi-periods that
// elleta returns) or u^2, u, q, w, 0 (Tate's parametrisation of a p-adic
// curve).  A zero component 19 marks the p-adic form.  Every reader and
// builder of a record goes through the accessors below.
#pragma once

#include "runtime/vesk.h"

namespace vesk {

constexpr long ELL_SMALL_LEN = 14;  // lg of the small record
constexpr long ELL_FULL_LEN = 20;   // lg of the full record

inline GEN& ell_a1(GEN e) { return compref(e, 1); }
inline GEN& ell_a2(GEN e) { return compref(e, 2); }
inline GEN& ell_a3(GEN e) { return compref(e, 3); }
inline GEN& ell_a4(GEN e) { return compref(e, 4); }
inline GEN& ell_a6(GEN e) { return compref(e, 5); }
inline GEN& ell_b2(GEN e) { return compref(e, 6); }
inline GEN& ell_b4(GEN e) { return compref(e, 7); }
inline GEN& ell_b6(GEN e) { return compref(e, 8); }
inline GEN& ell_b8(GEN e) { return compref(e, 9); }
inline GEN& ell_c4(GEN e) { return compref(e, 10); }
inline GEN& ell_c6(GEN e) { return compref(e, 11); }
inline GEN& ell_disc(GEN e) { return compref(e, 12); }
inline GEN& ell_j(GEN e) { return compref(e, 13); }
inline GEN& ell_roots(GEN e) { return compref(e, 14); }
// Over R or C.
inline GEN& ell_w1(GEN e) { return compref(e, 15); }
inline GEN& ell_w2(GEN e) { return compref(e, 16); }
inline GEN& ell_eta1(GEN e) { return compref(e, 17); }
inline GEN& ell_eta2(GEN e) { return compref(e, 18); }
inline GEN& ell_area(GEN e) { return compref(e, 19); }
// Over Q_p (Tate's parametrisation).
inline GEN& ell_tate_u2(GEN e) { return compref(e, 15); }
inline GEN& ell_tate_u(GEN e) { return compref(e, 16); }
inline GEN& ell_tate_q(GEN e) { return compref(e, 17); }
inline GEN& ell_tate_w(GEN e) { return compref(e, 18); }
// The coefficient a_i by its index 1..5 (a1 a2 a3 a4 a6).
inline GEN ell_coeff(GEN e, long i) { return comp(e, i); }

// The kind of a full record: over R or C (component 19 not zero) or p-adic.
bool ell_is_padic_record(GEN e);

// The checks; each raises error 43 when it fails.
void ell_check_point(GEN P);     // a t_VEC
void ell_check_coeffs(GEN e);    // a t_VEC of at least 5 components
void ell_check_small(GEN e);     // a t_VEC of at least 13 components
void ell_check_full(GEN e);      // at least 19, component 14 a t_COL
void ell_check_change(GEN v);    // a t_VEC of exactly 4 components
inline bool ell_is_infinity(GEN P) { return lg(P) < 3; }

// ---------------------------------------------------------------------------
// The record and changes of model.
void ell_coeffs_init(GEN x, GEN e);    // components 1-13 of e from x
GEN ell_init_small(GEN x);
GEN ell_init_full(GEN x, long prec);
GEN ellinit(GEN x, long flag, long prec);   // the command
GEN initell(GEN x, long prec);
GEN smallinitell(GEN x, long prec);
GEN ell_coordch(GEN e, GEN u, GEN r, GEN s, GEN t);
GEN ellchangecurve(GEN e, GEN v);
GEN ellchangepoint(GEN P, GEN v);
GEN ell_point_change_inv(GEN P, GEN v);
// The held change vector v (built by the caller, entries replaced) becomes
// v followed by [u2, r2, s2, t2], in integer arithmetic.
void ell_compose_change_int(GEN v, GEN u2, GEN r2, GEN s2, GEN t2);
GEN ell_compose_change(GEN v, GEN w);   // v followed by w, a new vector
long isoncurve(GEN e, GEN P);
GEN ellisoncurve(GEN e, GEN P);

// The group law.
GEN ell_neg(GEN e, GEN P);
GEN elladd(GEN e, GEN P, GEN Q);
GEN ellsub(GEN e, GEN P, GEN Q);
GEN ellsub_prec(GEN e, GEN P, GEN Q, long prec);
GEN ellordinate(GEN e, GEN x, long prec);
GEN ellpow(GEN e, GEN P, GEN n);
GEN ellpow_prec(GEN e, GEN P, GEN n, long prec);

// The AGM start of a full record from its first root e1.
void ell_agm_start(GEN e, GEN* a, GEN* b);
// The p-adic AGM of a, b modulo m with the auxiliary value *x (null: none);
// returns 1 / (4 a_final) and leaves the final auxiliary value in *x.
GEN ell_padic_agm(GEN a, GEN b, GEN m, GEN* x);

// ---------------------------------------------------------------------------
// Elliptic functions of a lattice [w1, w2] or of a full record.
GEN elleisnum(GEN om, long k, long flag, long prec);
GEN elleta(GEN om, long prec);
GEN ellwp(GEN om, GEN z, long flag, long prec, long n);
GEN weipell(GEN e, long n);
GEN ell_wp_series(GEN c4, GEN c6, long v, long n);
GEN ellzeta(GEN om, GEN z, long prec);
GEN ellsigma(GEN om, GEN z, long flag, long prec);
GEN ellztopoint(GEN e, GEN z, long prec);
GEN ellpointtoz(GEN e, GEN P, long prec);

// ---------------------------------------------------------------------------
// Local and global reduction over Q.
GEN elllocalred(GEN e, GEN p);
GEN localred(GEN e, GEN p, long flag);   // p >= 5
GEN localred_23(GEN e, long p);          // p = 2 or 3
GEN ellintegralmodel(GEN e);             // null when already integral
GEN ellminimalmodel(GEN e, GEN* v);
GEN ellglobalred(GEN e);
long ellrootno(GEN e, GEN p);

// ---------------------------------------------------------------------------
// Point counting and the coefficients of the L-series.
GEN apell(GEN e, GEN p);           // a_p for a prime p (composite p: error 8)
GEN apell2(GEN e, GEN p);          // a_p by the character sum, p < 2^30
GEN ellap0(GEN e, GEN p, long flag);
long ellap_word_bsgs(GEN e, ulong p);   // a word prime p < 2^30 of good reduction
GEN anell(GEN e, long n);
GEN akell(GEN e, GEN n);
GEN elllseries(GEN e, GEN s, GEN A, long prec);   // A null: 1

// ---------------------------------------------------------------------------
// The members of a curve record.
GEN member_a1(GEN x);
GEN member_a2(GEN x);
GEN member_a3(GEN x);
GEN member_a4(GEN x);
GEN member_a6(GEN x);
GEN member_b2(GEN x);
GEN member_b4(GEN x);
GEN member_b6(GEN x);
GEN member_b8(GEN x);
GEN member_c4(GEN x);
GEN member_c6(GEN x);
GEN member_j(GEN x);
GEN member_area(GEN x);
GEN member_omega(GEN x);
GEN member_eta(GEN x);
GEN member_tate(GEN x);
GEN member_w(GEN x);
// The curve side of members shared with other records; other records
// reach the type error.
GEN member_disc(GEN x);
GEN member_roots(GEN x);

// ---------------------------------------------------------------------------
// The curve database: files "elldata/ellK" of the data directory, one per
// block of 1000 conductors, each a WQ text whose value is the block's
// vector of conductor entries [N, curve, ...]; a curve entry is [name,
// [a1, a2, a3, a4, a6] of the standard minimal model, generators, ...].
inline GEN elldata_conductor(GEN c) { return comp(c, 1); }   // of a conductor entry
inline GEN elldata_name(GEN c) { return comp(c, 1); }        // of a curve entry
inline GEN elldata_coeffs(GEN c) { return comp(c, 2); }
inline GEN elldata_gens(GEN c) { return comp(c, 3); }
GEN elldata_load(long N);                 // the vector of N's block
GEN elldata_conductor_curves(long N);     // the curve entries of conductor N
GEN ell_curve_by_name(GEN name);          // the curve entry of a full name
GEN ellsearch(GEN x);
GEN ellconvertname(GEN x);                // "11a1" <-> [11, 0, 1]
GEN ellidentify(GEN e);
GEN ellgenerators(GEN e);
struct entree;
void forell(entree* ep, long a, long b, const char* seq);

// ---------------------------------------------------------------------------
// Heights, the modular parametrisation and torsion over Q.
GEN ellheight0(GEN e, GEN P, long flag, long prec);  // flag 0 Tate, 1 theta, 2 AGM
GEN hell(GEN e, GEN P, long prec);                   // flag 2
GEN hell2(GEN e, GEN P, long prec);                  // flag 0
GEN ellheightmatrix(GEN e, GEN v, long prec);
GEN ellbil(GEN e, GEN z1, GEN z2, long prec);
// The AGM quantity of the archimedean height at P (form 0 or 1).
GEN ell_height_agm(GEN e, GEN P, long form, long prec);
GEN elltaniyama(GEN e, long n);       // n: the series precision
GEN ellorder(GEN e, GEN P);
GEN elltors0(GEN e, long flag);       // flag 0 by the periods, 1 by Lutz-Nagell
GEN torsell(GEN e, long prec);        // flag 0; prec is not used
// The rational point of exact order n at the complex value z, or null.
GEN ell_tors_trial(GEN e, GEN z, long n, long prec);
// The candidate abscissas X / 4 for the integer roots X of a cubic f with
// leading coefficient 4.
GEN ell_tors_roots(GEN f);
// [order, cyclic orders, generators] with canonical generators from P of
// order n and, when given, Q of order 2 outside its group; v (or null)
// changes the generators to the caller's model.
GEN ell_tors_result(GEN e, long n, GEN P, GEN Q, GEN v);

}  // namespace vesk
