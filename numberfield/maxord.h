// Maximal orders of number fields: integral bases, field discriminants and
// the index [Z_K : Z[theta]] of K = Q[X]/(f), by a prime-by-prime method
// (the Dedekind criterion, a split of f over Z_p, a Newton polygon of one
// side, then elements of growing valuation built from Newton polygons of
// characteristic polynomials) and by the older integer-matrix method; the
// commands nfbasis and nfdisc with their older forms.
#pragma once

#include "runtime/runtime.h"

namespace vesk {

// Internal flags of the driver: the discriminant only partially factored
// (trial division over the prime table), and the integer-matrix method.
constexpr long MAXORD_PARTIAL = 16;
constexpr long MAXORD_ROUND2 = 64;

// The integral basis of the order of f (monic, integral) as a vector of
// polynomials in f's variable.  dx, dK, index and fa (when not null) get
// disc f, the field discriminant, the index and the factorisation of dK;
// fa on entry (when *fa is not null) is a factorisation of disc f.
GEN round4_driver(GEN f, long flag, GEN* dx, GEN* dK, GEN* index, GEN* fa);
// disc f (or the value of the factorisation *fa when given) into *dx and
// its factorisation [P, E] (the return value).
GEN allbase_prepare(GEN f, long flag, GEN* dx, GEN fa);
// The integer-matrix method: the basis, with *dx and *dK.
GEN allbase(GEN f, GEN* dx, GEN* dK, GEN fa);
// A p-maximal order containing Z[theta], mf = v_p(disc f): an n x n
// rational matrix whose columns are coordinates on 1, theta, ...
GEN local_order_p(GEN p, GEN f, long mf);
// The p-maximal order by the ring of multipliers of the p-radical,
// starting from the order B / D (B null: Z[theta]); [B', D'] with B'
// upper triangular integral and D' a power of p.
GEN ordmax(GEN f, GEN p, long mf, GEN B, GEN D);
// The order Z[theta] + U(theta)/p Z[theta] as a rational matrix.
GEN dedekind_order(GEN p, GEN f, long mf, GEN U);
// The factorisation over Z_p of a squarefree monic integral f: its monic
// irreducible factors modulo p^r (a t_COL, coefficients in [0, p^r)), one
// for each prime of the p-maximal order; null when f is irreducible over
// Q_p.  Found from the primitive idempotents of the order modulo p, lifted
// to p^r.
GEN round4_step(GEN f, GEN p, long r);
// The least positive integer of the ideal (g) of Z[X]/(f) modulo a power
// of p: tried modulo p^e for e doubling from the powers of p that fit a
// word, up to p^k (p^k itself when it is zero there).  With g = f' it is
// the p-part of the reduced discriminant of f.
GEN reduced_disc_mod_p(GEN f, GEN g, GEN p, long k);
// A positive multiple of the index [Z_K : Z[theta]], from the
// discriminant d of f (null: computed) factored over the prime table.
GEN IndexPartial(GEN f, GEN d);
// In place: the entries above each pivot d > 2 brought into (-d/2, d/2]
// by subtracting the pivot's column.
void hnf_center_cols(GEN H);
// Integer matrix product and square skipping zero entries.
GEN ZM_mul_skip(GEN A, GEN B);
GEN ZM_sqr_skip(GEN A);
// d A^(-1) for an upper triangular integer A whose pivots divide d.
GEN triangular_inverse_scaled(GEN A, GEN d);

// The commands' core: *bas and *disc (each when not null) get the basis
// (in the variable of x, for a root of x) and the field discriminant.
void nfbasis_flagged(GEN x, long flag, GEN fa, GEN* bas, GEN* disc);
GEN nfbasis_wrapper(GEN x, long flag, GEN fa, GEN* disc);
GEN nfbasis(GEN x, long flag, GEN fa);
GEN nfdisc(GEN x, long flag, GEN fa);
// The older dialect: d (the interpreter's flag word) receives the
// discriminant as an object.
GEN nfbasis_old(GEN x, long* d);
GEN nfbasis2_old(GEN x, long* d);
GEN nfbasis_small_old(GEN x, long* d);
GEN nfbasis_factored_old(GEN x, GEN fa, long* d);
GEN nfdisc_old(GEN x);
GEN nfdisc2_old(GEN x);
GEN nfdisc_small_old(GEN x);
GEN nfdisc_factored_old(GEN x, GEN fa);

}  // namespace vesk
