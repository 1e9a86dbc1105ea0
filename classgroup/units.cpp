// The archimedean side of the class group computation: logarithmic
// embeddings of relations and their normalisation, the multiple of the
// regulator read off the unit relations, the check of h R against the
// analytic estimate, the fundamental units recovered from their logarithms,
// and the two-slot cache kept in the last component of a record.
//
// A logarithmic embedding vector has RU = r1 + r2 entries: log sigma_i(x)
// at the real places and 2 log sigma_i(x) at the complex ones, as complex
// numbers whose imaginary parts carry the arguments.
#include "arith/arith.h"
#include "classgroup/buch.h"
#include "classgroup/classgroup.h"
#include "generic/generic.h"
#include "generic/perm.h"
#include "ideals/ideals.h"
#include "kernel/int.h"
#include "kernel/real.h"
#include "linalg/linalg.h"
#include "numberfield/numberfield.h"
#include "polynomials/modp.h"
#include "polynomials/polynomials.h"
#include "runtime/runtime.h"
#include "transcendental/transcendental.h"

namespace vesk {

namespace {

// Logarithms of units whose real parts exceed 2^20 do not give units
// that fit the working precision, nor that a user can read.
const long FU_EXPO_MAX = 20;

// Each column is shifted so that its real parts sum to zero: the shift counts once at the r1 real
// places and twice at the complex ones, N times in all. With N = 3 and RU = 2, r1 is 1; real parts
// 1 and 5 give s = -2 and become -1 and 1.
GEN clean_column(GEN x, long N, GEN pi2, GEN pi4) {
  long RU = lg(x) - 1, r1 = 2 * RU - N;
  GEN s = gen_0;
  for (long i = 1; i <= RU; i++) s = gplus(s, real(comp(x, i)));
  s = gquotgs(negation(s), N);
  GEN s2 = gmul2n(s, 1);
  GEN y = alloc_typed((ulong)RU + 1, typ(x));
  for (long i = 1; i <= RU; i++) {
    GEN xi = comp(x, i), t = gplus(i <= r1 ? s : s2, xi);
    if (typ(t) == t_COMPLEX) {
      // Arguments are defined modulo 2 pi, but the complex places hold doubled logarithms, hence
      // the modulus 4 pi there.
      GEN im = gremainder(comp(t, 2), i <= r1 ? pi2 : pi4);
      t = gtestzero(im) ? comp(t, 1) : make_complex(comp(t, 1), im);
    }
    y[i] = (long)t;
  }
  return y;
}

// One combination: sum of c_i x_i over the non-zero c_i (the first term
// kept in any case, so that all zeros give the zero vector).
template <class Coef>
GEN combine(long l, GEN x, Coef coef) {
  GEN a = gtimes(coef(1), comp(x, 1));
  for (long i = 2; i < l; i++) {
    GEN c = coef(i);
    if (!gtestzero(c)) a = gplus(a, gtimes(c, comp(x, i)));
  }
  if (!is_vec_type(typ(a))) return a;
  // Only the shallow copy is retagged as a row vector, so the type of a itself stays as it was.
  GEN z = gdup_shallow(a);
  set_typ(z, t_VEC);
  return z;
}

// Sum of the squares of the coefficients of a polynomial, as a real.
GEN pol_l2(GEN p, long prec) {
  GEN s = real_zero_prec(prec);
  if (typ(p) != t_POL) return gplus(s, sqr(p));
  for (long i = 0; i <= degpol(p); i++) s = gplus(s, sqr(pol_coef(p, i)));
  return s;
}

bool is_int_zero(GEN x) { return typ(x) == t_INT && !sgn(x); }

// Resetting avma discards all the caller's work since av. Bit 2 of flag silences the warning. The
// empty matrix differs in type from the vector that getfu returns on success.
GEN fu_not_given(ulong av, long flag, const char* why) {
  avma = av;
  if (!(flag & 2)) vesk_warn(e_WARN, "%s, not given", why);
  return alloc_typed(1, t_MAT);
}

}  // namespace

// ---------------------------------------------------------------------------
// Logarithms of relations.

namespace {

// The embeddings of x (a column on the integral basis or a rational).
GEN embeddings_of(GEN M, GEN x) {
  // A rational column has only its first coordinate to contribute, so scaling the first column of
  // M replaces the full matrix product.
  if (typ(x) == t_COL && !col_is_rational(x)) return gtimes(M, x);
  return gtimes(comp(M, 1), typ(x) == t_COL ? comp(x, 1) : x);
}

// Entry a[j] is the running product of the embeddings of el[2], ..., el[j], starting from the
// first column of M; el[1] is not read. So a[3] = el[3] * el[2] * a[1], place by place.
GEN archs_build(const power_table* T, GEN M) {
  long n = lg(T->elements);
  GEN archs = alloc_typed((ulong)n, t_VEC);
  for (long i = 1; i < n; i++) {
    GEN el = comp(T->elements, i);
    long l = lg(el);
    GEN a = alloc_typed((ulong)l, t_VEC);
    if (l > 1) a[1] = (long)gdup(comp(M, 1));
    for (long j = 2; j < l; j++) a[j] = (long)archpart_mul(embeddings_of(M, comp(el, j)), comp(a, j - 1));
    archs[i] = (long)a;
  }
  return archs;
}

}  // namespace

// This must run before relation_logs, which reads powers->archs for relations with random
// exponents. The scan starts just after cache->first, and a table shared by several relations is
// built once, since archs is then set. The heap copy survives the reset of avma.
void powers_archs_fill(relation_cache* cache, GEN M) {
  if (!cache->first || !cache->last) return;
  for (relation* r = cache->first + 1; r <= cache->last; r++) {
    power_table* T = r->powers;
    if (!r->random_exponents || !T || T->archs) continue;
    ulong av = avma;
    T->archs = gtoheap(archs_build(T, M));
    avma = av;
  }
}

// The embeddings of all the factors are multiplied first, so that a single logarithm per place is
// taken at the end. A relation without an element gives the zero column.
GEN relation_logs(const relation* rel, GEN M, long RU, long r1, long prec) {
  if (!rel->element) return zero_col(RU);
  ulong av = avma;
  GEN e = embeddings_of(M, rel->element);
  GEN ex = rel->random_exponents;
  if (ex) {
    GEN archs = rel->powers->archs;
    for (long i = 1; i < lg(ex); i++)
      if (ex[i]) e = archpart_mul(e, comp(comp(archs, i), ex[i]));
  }
  GEN z = alloc_typed((ulong)RU + 1, t_COL);
  for (long i = 1; i <= RU; i++) {
    GEN t = glog(comp(e, i), prec);
    z[i] = (long)(i <= r1 ? t : gmul2n(t, 1));
  }
  return gc_result(av, z);
}

// ---------------------------------------------------------------------------
// Normalisation and combinations.

GEN cleanarch(GEN x, long N, long prec) {
  ulong av = avma;
  long tx = typ(x);
  if (tx != t_MAT && tx != t_COL && tx != t_VEC)
    vesk_error(e_MISC, "not a vector/matrix in cleanarch");
  // Both moduli are computed once and shared by all the columns.
  GEN pi2 = Pi_mul2n(1, prec), pi4 = Pi_mul2n(2, prec);
  if (tx != t_MAT) return gc_result(av, clean_column(x, N, pi2, pi4));
  long l = lg(x);
  GEN y = alloc_typed((ulong)l, t_MAT);
  for (long j = 1; j < l; j++) y[j] = (long)clean_column(comp(x, j), N, pi2, pi4);
  return gc_result(av, y);
}

// A matrix A gives one combination of x per column, by recursion; a vector of small integers has
// its words converted one at a time as they are needed.
GEN arch_combine(GEN A, GEN x) {
  ulong av = avma;
  long l = lg(A), tA = typ(A);
  if (tA == t_MAT) {
    GEN z = alloc_typed((ulong)l, t_VEC);
    for (long j = 1; j < l; j++) z[j] = (long)arch_combine(comp(A, j), x);
    return z;
  }
  if (l == 1) return alloc_typed(1, t_VEC);
  GEN a = tA == t_VECSMALL
              ? combine(l, x, [&](long i) { return int_from_word(A[i]); })
              : combine(l, x, [&](long i) { return comp(A, i); });
  return gc_result(av, a);
}

// The rows come out as r1 + r2 real parts followed by r2 imaginary parts, N in all. For r1 = r2 =
// 1, (a, b + ci) becomes (a, b, c).
GEN arch_split_realimag(GEN x, long r1, long r2) {
  if (typ(x) == t_MAT) {
    long l = lg(x);
    GEN z = alloc_typed((ulong)l, t_MAT);
    for (long j = 1; j < l; j++) z[j] = (long)arch_split_realimag(comp(x, j), r1, r2);
    return z;
  }
  long ru = r1 + r2;
  GEN z = alloc_typed((ulong)(ru + r2) + 1, t_COL);
  for (long i = 1; i <= ru; i++) z[i] = (long)real(comp(x, i));
  for (long i = r1 + 1; i <= ru; i++) z[i + r2] = (long)imag(comp(x, i));
  return z;
}

// The signature is read off the shape of M: with 3 columns and 2 rows, r2 = 1 and r1 = 1.
// Splitting both sides alike turns the complex system into a square real one of size N.
GEN arch_solve_realimag(GEN M, GEN B) {
  ulong av = avma;
  if (typ(M) == t_VEC) M = nf_get_M(M);
  long N = lg(M) - 1, RU = lg(comp(M, 1)) - 1, r2 = N - RU, r1 = N - 2 * r2;
  GEN x = matsolve(arch_split_realimag(M, r1, r2), arch_split_realimag(B, r1, r2));
  return gc_result(av, x);
}

// ---------------------------------------------------------------------------
// Regulator.

GEN regulator_multiple(GEN A, long RU, long N, GEN* lambda) {
  ulong av = avma;
  if (debug_level) err_printf("\n#### Computing regulator multiple\n");
  long r1 = 2 * RU - N, l = lg(A);
  // Unit columns sum to zero, so they have rank at most RU - 1; T, whose entries sum to N,
  // completes them. Adding all rows together shows the determinant is N times a regulator minor:
  // (R, -R) with T = (1, 1) gives 2R, and dividing by N = 2 leaves R.
  GEN T = alloc_typed((ulong)RU + 1, t_COL);
  for (long i = 1; i <= RU; i++) T[i] = (long)(i <= r1 ? gen_1 : gen_2);
  GEN reA = real(A), mdet = alloc_typed((ulong)l + 1, t_MAT);
  for (long j = 1; j < l; j++) mdet[j] = reA[j];
  mdet[l] = (long)T;
  long p = precision_of(mdet);
  // The rank is judged with one word less where possible, so that noise in the last word does not
  // pass for independence. The determinant still uses the full precision.
  GEN low = p > 4 ? gsetprec_words(mdet, p - 1) : mdet;
  GEN v = comp(matindexrank(low), 2);
  // Fewer than RU independent columns means the units found so far do not have full rank.
  if (lg(v) != RU + 1) return (avma = av, nullptr);
  GEN B = vec_permute_by(mdet, v);
  GEN kR = gquotgs(det2(B), N);
  if (gtestzero(kR) || gexpo(kR) <= -4) return (avma = av, nullptr);
  kR = gabs(kR, 0);
  GEN X = matsolve(B, reA);
  // The last coordinate belongs to T and is dropped, which leaves RU - 1 coordinates on the chosen
  // units.
  for (long j = 1; j < lg(X); j++) X[j] = (long)vec_slice(comp(X, j), 1, RU - 1);
  gerepile_all(av, 2, &kR, &X);
  *lambda = X;
  return kR;
}

// Returns 0 on success, 1 when the check is out of range, 3 when the precision or the denominators
// fail, and 4 when the product is too small. *L and *R are written only on success.
long bnf_hR_check(GEN lambda, GEN z, GEN* L, GEN* R) {
  ulong av = avma;
  timer_rec T;
  if (debug_level) {
    err_printf("\n#### Computing check\n");
    err_flush();
    timer_start(&T);
  }
  GEN kR = *R;
  // D also bounds the denominators accepted below. If kR * z is 0.4, D is 0.8 and the result is 4
  // at once.
  GEN D = gtimes(gmul2n(kR, 1), z);
  if (gexpo(D) < 0 && gcompare(D, dbltor(0.95)) < 0) return (avma = av, 4);
  GEN La = with_trap(
      e_PREC, [&]() -> GEN { return bestappr(lambda, D); }, []() -> GEN { return nullptr; });
  if (!La) {
    if (debug_level) err_printf("truncation error in bestappr\n");
    return (avma = av, 3);
  }
  GEN den = Q_denom(La);
  if (gcompare(den, D) > 0) {
    if (debug_level) {
      GEN d = lgefint(den) > 4 ? real_from_int(den, 3) : den;
      err_printf("D = %Z\nden = %Z\n", D, d);
    }
    return (avma = av, 3);
  }
  GEN Li = gtimes(den, La);
  GEN H = hnfall(Li, nullptr, 1);
  // The columns of Li / den span a lattice whose index factor is det(H) / den^rank. For
  // coordinates 1 and 3/2, den = 2, Li = (2, 3) and H = (1), so the regulator becomes kR / 2.
  GEN Rp = gquotient(gtimes(kR, hnf_diagprod(H)), gpow_word(den, lg(H) - 1));
  double c = any_to_double(gtimes(Rp, z));
  if (debug_level) {
    timer_msg_at(&T, "bestappr/regulator");
    err_printf("\n#### Tentative regulator : %Z\n", real_from_real(Rp, 3));
    err_printf("\n ***** check = %f\n", c);
  }
  if (c < 0.55) return (avma = av, 4);
  if (c < 0.75 || c > 1.3) return (avma = av, 1);
  gerepile_all(av, 2, &Rp, &Li);
  *R = Rp;
  *L = Li;
  return 0;
}

// ---------------------------------------------------------------------------
// Fundamental units.

GEN getfu(GEN nf, GEN* pA, long flag, long* pe, long prec) {
  ulong av = avma;
  timer_rec T;
  if (debug_level) {
    err_printf("\n#### Computing fundamental units\n");
    timer_start(&T);
  }
  long N = nf_get_degree(nf), r1 = nf_get_r1(nf), RU = (N + r1) / 2;
  if (RU == 1) {
    *pe = 0x7fff;
    return alloc_typed(1, t_VEC);
  }
  *pe = 0;
  GEN A = *pA;
  GEN Ap = alloc_typed((ulong)RU, t_MAT);
  for (long j = 1; j < RU; j++) {
    GEN a = comp(A, j), s = gen_0;
    for (long i = 1; i <= RU; i++) s = gplus(s, real(comp(a, i)));
    // The complex entries are halved below to give plain logarithms, and the shift s then makes
    // the absolute norm exactly 1 before exponentiation.
    s = gquotgs(negation(s), N);
    GEN c = alloc_typed((ulong)RU + 1, t_COL);
    for (long i = 1; i <= RU; i++)
      c[i] = (long)gplus(s, i <= r1 ? comp(a, i) : gmul2n(comp(a, i), -1));
    Ap[j] = (long)c;
  }
  if (prec <= 0) prec = precision_of(A);
  const char* preci = "insufficient precision for fundamental units";
  // Reducing the real parts gives units with small logarithms, which need fewer digits to recover.
  GEN u = lllfp(nullptr, real(Ap), 100, 1, prec, 0);
  if (!u) return fu_not_given(av, flag, preci);
  GEN y = gtimes(Ap, u);
  if (gexpo(real(y)) > FU_EXPO_MAX) {
    *pe = 0x7fff;
    if (flag & 2) vesk_error(e_MISC, "bnfinit: %s", "fundamental units too large");
    return fu_not_given(av, flag, "fundamental units too large");
  }
  long e0;
  // Exponentials give the embeddings, and the linear solve gives coordinates on the integral
  // basis, which must be integers. e0 is the exponent of the rounding error, so -e0 measures the
  // bits to spare.
  GEN x = grndtoi(arch_solve_realimag(nf, gexp(y, prec)), &e0);
  *pe = -e0;
  if (e0 >= 0) return fu_not_given(av, flag, preci);
  // the rounding is only trusted when each result is a unit
  for (long j = 1; j < RU; j++)
    if (!gtestone(idealnorm(nf, comp(x, j)))) {
      *pe = 0;
      return fu_not_given(av, flag, preci);
    }
  // The columns of A undergo the same transformation as the units, so that column j stays the
  // logarithm of unit j.
  A = gtimes(A, u);
  GEN P = nf_get_pol(nf), units = gtimes(nf_get_zk(nf), x);
  GEN ipi = C_unit_helper(0, prec), ipi2 = C_unit_helper(1, prec);
  GEN shift = alloc_typed((ulong)RU + 1, t_COL);
  for (long i = 1; i <= RU; i++) shift[i] = (long)(i <= r1 ? ipi : ipi2);
  for (long j = 1; j < RU; j++) {
    GEN p = comp(units, j), q = QXQ_inv(p, P);
    // Of a unit and its inverse, the one with the smaller coefficients is kept, and inverting
    // negates the logarithms. A tie keeps p: modulo x^2 - 2, x - 1 and its inverse x + 1 both
    // score 2.
    if (gcompare(pol_l2(q, 4), pol_l2(p, 4)) < 0) {
      A[j] = (long)negation(comp(A, j));
      p = q;
    }
    // The sign is settled after the choice of inverse, since that may change the leading
    // coefficient. Negating the unit adds the shift to its logarithms.
    if (gsigne(typ(p) == t_POL ? pol_lead(p) : p) < 0) {
      A[j] = (long)gplus(comp(A, j), shift);
      p = negation(p);
    }
    units[j] = (long)p;
  }
  set_typ(units, t_VEC);
  if (debug_level) timer_msg_at(&T, "getfu");
  gerepile_all(av, 2, &units, &A);
  *pA = A;
  return units;
}

// ---------------------------------------------------------------------------
// The record cache.

GEN bnf_cache_get(GEN record, long k, GEN (*builder)(GEN)) {
  ulong av = avma;
  long l = lg(record) - 1;
  GEN c = comp(record, l);
  // An integer zero marks an empty slot, so a builder whose value is integer zero would be run
  // again at each call.
  if (is_vec_type(typ(c)) && !is_int_zero(comp(c, k))) return comp(c, k);
  GEN v = builder(record);
  if (is_vec_type(typ(c))) {
    c[k] = (long)gtoheap(v);
  } else {
    // On first use the last component is replaced by a pair with the other slot empty.
    GEN w = make_vec2(gen_0, gen_0);
    w[k] = (long)v;
    record[l] = (long)gtoheap(w);
  }
  avma = av;
  // The value is read back from the record because v lies on the stack just released, while the
  // stored copy is on the heap.
  return comp(comp(record, l), k);
}

}  // namespace vesk
