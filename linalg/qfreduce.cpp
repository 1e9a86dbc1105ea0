// Quadratic forms given by their symmetric Gram matrices: reduction to a sum
// of squares (Cholesky style for definite forms, Gauss with hyperbolic
// pairs for any form, which also counts the signature), and the eigenvalues
// and eigenvectors of a real symmetric matrix by Jacobi rotations.
#include "linalg/linalg_local.h"
#include "transcendental/transcendental.h"

namespace vesk {

using namespace lin;

// ---------------------------------------------------------------------------
// Definite forms.

GEN sqred1(GEN a) {
  // Reads the upper triangle of a and returns R with the pivots on its diagonal and the
  // coefficients of the linear forms above it. For the Gram matrix [2,1;1,3] the pivots are 2 and
  // 3 - 1*1/2 = 5/2, and R(1,2) = 1/2: the form is 2(x + y/2)^2 + 5/2 y^2.
  if (typ(a) != t_MAT) vesk_error(e_TYPE, "sqred1");
  long n = ncols(a);
  if (!n) return empty_mat();
  if (nrows(a) != n) vesk_error(e_NOTSQUARE, "sqred1");
  ulong av = avma, lim = gc_limit(av);
  GEN R = alloc_typed((ulong)n + 1, t_MAT);
  for (long j = 1; j <= n; j++) {
    GEN c = alloc_typed((ulong)n + 1, t_COL);
    for (long i = 1; i <= n; i++) c[i] = (long)(i <= j ? mcoef(a, i, j) : gen_0);
    R[j] = (long)c;
  }
  for (long k = 1; k <= n; k++) {
    GEN p = mcoef(R, k, k);
    // A pivot that is zero or negative proves the form is not positive definite. The stack is put
    // back and null returned, so a caller must test the result.
    if (gsigne(p) <= 0) {
      avma = av;
      return nullptr;
    }
    GEN q = gquotient(gen_1, p);
    for (long i = k + 1; i <= n; i++)
      for (long j = i; j <= n; j++)
        entry(R, i, j) = gminus(mcoef(R, i, j), gtimes(gtimes(mcoef(R, k, i), mcoef(R, k, j)), q));
    // Row k is divided by its pivot after the update above, which needs the undivided entries:
    // R(k,i) R(k,j) / p would otherwise be divided by p three times.
    for (long i = k + 1; i <= n; i++) entry(R, k, i) = gtimes(mcoef(R, k, i), q);
    if (low_stack(lim)) {
      if (debugmem_level > 1) vesk_warn(e_WARNMEM, "sqred1");
      R = gerepile_copy(av, R);
    }
  }
  return gc_result(av, R);
}

GEN sqred1_checked(GEN a) {
  GEN r = sqred1(a);
  if (!r) vesk_error(e_MISC, "not a positive definite matrix in sqred1");
  return r;
}

// ---------------------------------------------------------------------------
// Gauss reduction with hyperbolic pairs.

GEN sqred2(GEN a, long signature) {
  // Returns the reduced matrix, or with signature nonzero the pair (p, q) of the numbers of
  // positive and negative squares. Indices are eliminated singly while some free diagonal entry is
  // nonzero, and in pairs when none is.
  if (typ(a) != t_MAT) vesk_error(e_TYPE, "sqred2");
  long n = ncols(a);
  if (n && nrows(a) != n) vesk_error(e_NOTSQUARE, "sqred2");
  ulong av = avma, lim = gc_limit(av);
  a = mat_shallow_copy(a);
  GEN freeidx = alloc_typed((ulong)n + 1, t_VECSMALL);
  for (long i = 1; i <= n; i++) freeidx[i] = 1;
  long t = n, p = 0, q = 0;
  while (t > 0) {
    // Looks for the first index not yet eliminated whose diagonal entry is nonzero; k = n + 1
    // means there is none.
    long k = 1;
    while (k <= n && !(freeidx[k] && !gtestzero(mcoef(a, k, k)))) k++;
    if (k <= n) {
      GEN piv = mcoef(a, k, k);
      if (signature) {
        if (gsigne(piv) > 0) p++;
        else q++;
      }
      t--;
      // Index k leaves the free set before its row is divided, so that its own diagonal slot and
      // the columns already eliminated become zero; piv goes back on the diagonal once the other
      // rows are done.
      freeidx[k] = 0;
      for (long j = 1; j <= n; j++)
        entry(a, k, j) = freeidx[j] ? gquotient(mcoef(a, k, j), piv) : gen_0;
      for (long l = 1; l <= n; l++) {
        if (!freeidx[l]) continue;
        // Row k is already divided by piv, hence the factor piv: (a(k,l)/piv) (a(k,j)/piv) piv is
        // the usual a(k,l) a(k,j)/piv.
        for (long j = 1; j <= n; j++)
          entry(a, l, j) = freeidx[j]
                               ? gminus(mcoef(a, l, j), gtimes(gtimes(mcoef(a, k, l), mcoef(a, k, j)), piv))
                               : gen_0;
      }
      entry(a, k, k) = piv;
      continue;
    }
    // The free diagonal is zero here, so no single square can be split off. A nonzero a(k,l) with
    // both indices free gives the term 2 a(k,l) x_k x_l instead.
    long l = 0;
    for (k = 1; k <= n; k++) {
      if (!freeidx[k]) continue;
      for (l = k + 1; l <= n; l++)
        if (freeidx[l] && !gtestzero(mcoef(a, k, l))) break;
      if (l <= n) break;
    }
    if (k > n) break;  // what is left of the form is zero
    GEN piv = mcoef(a, k, l);
    // The product of two independent linear forms is a difference of two squares, so a pair adds
    // one to both counts whatever the sign of piv.
    p++;
    q++;
    t -= 2;
    freeidx[k] = freeidx[l] = 0;
    // Subtracts the part of the form that the pair accounts for. Rows k and l must still hold
    // their old values here; the next loop overwrites them. The update can make free diagonal
    // entries nonzero, after which single pivots are used again.
    for (long j = 1; j <= n; j++) {
      if (!freeidx[j]) continue;
      for (long i = 1; i <= n; i++)
        entry(a, j, i) = freeidx[i]
                             ? gminus(mcoef(a, j, i),
                                      gquotient(gplus(gtimes(mcoef(a, k, i), mcoef(a, l, j)),
                                                      gtimes(mcoef(a, k, j), mcoef(a, l, i))),
                                                piv))
                             : gen_0;
    }
    for (long j = 1; j <= n; j++) {
      if (!freeidx[j]) continue;
      GEN u = mcoef(a, k, j), w = mcoef(a, l, j);
      entry(a, k, j) = gquotient(gplus(u, w), piv);
      entry(a, l, j) = gquotient(gminus(u, w), piv);
    }
    // Row k now holds the sum form and row l the difference form, with coefficients piv/2 and
    // -piv/2 on the diagonal. For 2xy, piv is 1 and the result is [1/2,1;-1,-1/2], that is (x +
    // y)^2/2 - (y - x)^2/2.
    entry(a, k, l) = gen_1;
    entry(a, l, k) = gen_m1;
    entry(a, k, k) = gmul2n(piv, -1);
    entry(a, l, l) = negation(gmul2n(piv, -1));
    if (low_stack(lim)) {
      if (debugmem_level > 1) vesk_warn(e_WARNMEM, "sqred2");
      gerepile_all(av, 2, &a, &freeidx);
    }
  }
  if (!signature) return gc_result(av, a);
  avma = av;
  return make_vec_small2(p, q);
}

GEN qfgaussred(GEN a) { return sqred2(a, 0); }
GEN qfsign(GEN a) { return sqred2(a, 1); }

// ---------------------------------------------------------------------------
// Jacobi rotations.

void jacobi_rotate(GEN x, GEN y, GEN s, GEN tau) {
  // Replaces x by x - s(y + tau x) and y by y + s(x - tau y). Both new values are computed before
  // either is stored, since each needs the old pair. Writing into the existing reals lets the
  // stack be reset at the end.
  ulong av = avma;
  GEN nx = mp_sub(x, mp_mul(s, mp_add(y, mp_mul(tau, x))));
  GEN ny = mp_add(y, mp_mul(s, mp_sub(x, mp_mul(tau, y))));
  R_set(nx, x);
  R_set(ny, y);
  avma = av;
}

static GEN real_of(GEN x, long prec) {
  long t = typ(x);
  if (t == t_REAL) return real_from_real(x, prec);
  if (t == t_INT) return real_from_int(x, prec);
  if (t == t_FRAC) return real_from_real(gtofp(x, prec), prec);
  vesk_error(e_TYPE, "jacobi");
}

// The off-diagonal entry of largest exponent, first maximum in column order.
static long largest_offdiag(GEN a, long n, long* pp, long* pq) {
  // With n = 1 the loops do not run, so p and q keep the caller's values and the starting exponent
  // is returned.
  long e = EXPO_EXACT - 1;
  for (long j = 2; j <= n; j++)
    for (long i = 1; i < j; i++) {
      long f = expo(mcoef(a, i, j));
      if (f > e) {
        e = f;
        *pp = i;
        *pq = j;
      }
    }
  return e;
}

// Keeps the diagonal in L, the entries above it in A and the product of the rotations in V.
// Returns [L, V], where column j of V belongs to L[j]; the eigenvalues are not sorted.
GEN jacobi(GEN a, long prec) {
  if (typ(a) != t_MAT) vesk_error(e_NOTSQUARE, "jacobi");
  long n = ncols(a);
  if (!n) return make_vec2(empty_col(), empty_mat());
  if (nrows(a) != n) vesk_error(e_NOTSQUARE, "jacobi");
  ulong av0 = avma;
  GEN L = alloc_typed((ulong)n + 1, t_COL);
  long e1 = -EXPO_EXACT;
  for (long i = 1; i <= n; i++) {
    L[i] = (long)real_of(mcoef(a, i, i), prec);
    if (expo(comp(L, i)) < e1) e1 = expo(comp(L, i));
  }
  // The number of mantissa bits at this precision, for instance 64 when prec is 4.
  long b = 32 * (prec - 2);
  GEN V = alloc_typed((ulong)n + 1, t_MAT);
  for (long j = 1; j <= n; j++) {
    GEN c = alloc_typed((ulong)n + 1, t_COL);
    for (long i = 1; i <= n; i++) {
      GEN z = i == j ? real_one(prec) : real_from_int(gen_0, prec);
      if (i != j) set_expo(z, -b);
      c[i] = (long)z;
    }
    V[j] = (long)c;
  }
  GEN A = alloc_typed((ulong)n + 1, t_MAT);
  for (long j = 1; j <= n; j++) {
    GEN c = alloc_typed((ulong)j, t_COL);
    for (long i = 1; i < j; i++) c[i] = (long)real_of(mcoef(a, i, j), prec);
    A[j] = (long)c;
  }
  long p = 1, q = 2;
  long e2 = largest_offdiag(A, n, &p, &q);
  // The rotations converge quadratically, but an entry that no longer
  // changes the diagonal is only set aside b + 1 binary places at a time,
  // as often as the span of exponents above e1 - b needs.  A bound well
  // above both keeps a pathological input from running away.
  long emax = e2;
  for (long i = 1; i <= n; i++)
    if (expo(comp(L, i)) > emax) emax = expo(comp(L, i));
  // With n = 3, b = 64 and emax = e1 = 0, span is 72 and the budget 9 (72/65 + 64) + 1000, cut to
  // 1585. Working in doubles with a cap keeps the conversion to long in range.
  double span = (double)emax + 8 + b - e1;
  double need = (double)n * n * (span / (b + 1) + 64) + 1000;
  long budget = need > 1e9 ? 1000000000L : (long)need;
  ulong av = avma;
  while (e1 - e2 < b) {
    if (--budget < 0) vesk_error(e_MISC, "jacobi: no convergence");
    GEN x = mcoef(A, p, q);
    if (sgn(x)) {
      GEN x2 = real_from_real(x, lg(x));
      if (expo(x) + 1 >= (long)EXPO_BIAS) vesk_error(e_MISC, "overflow in real shift");
      set_expo(x2, expo(x) + 1);
      GEN theta = mp_div(mp_sub(comp(L, q), comp(L, p)), x2);
      GEN r = sqrtr(mp_add(real_one(prec), mp_mul(theta, theta)));
      // The root of smaller size of t^2 + 2 theta t - 1 = 0. Giving r the sign of theta avoids
      // cancellation in the denominator. For the matrix [1,2;2,4], theta = 3/4, r = 5/4 and t =
      // 1/2, so y = 1 and the diagonal becomes 0 and 5.
      GEN t = mp_div(real_one(prec), sgn(theta) > 0 ? mp_add(theta, r) : mp_sub(theta, r));
      GEN c1 = sqrtr(mp_add(real_one(prec), mp_mul(t, t)));
      GEN s = mp_div(t, c1);
      GEN tau = mp_div(t, mp_add(real_one(prec), c1));
      // Three ranges of k are needed because A has no entries on or below the diagonal: the
      // partner of (k,p) is stored as (p,k) once k passes p, and likewise for q.
      for (long k = 1; k < p; k++) jacobi_rotate(mcoef(A, k, p), mcoef(A, k, q), s, tau);
      for (long k = p + 1; k < q; k++) jacobi_rotate(mcoef(A, p, k), mcoef(A, k, q), s, tau);
      for (long k = q + 1; k <= n; k++) jacobi_rotate(mcoef(A, p, k), mcoef(A, q, k), s, tau);
      GEN y = mp_mul(t, x);
      R_set(mp_sub(comp(L, p), y), comp(L, p));
      R_set(mp_add(comp(L, q), y), comp(L, q));
      for (long k = 1; k <= n; k++) jacobi_rotate(mcoef(V, k, p), mcoef(V, k, q), s, tau);
    }
    // a zero entry needs no rotation: it only stops counting
    set_expo(x, expo(x) - b - 1);
    e2 = largest_offdiag(A, n, &p, &q);
    // The rotations write into reals allocated before av, so the temporaries of a round can be
    // dropped at once.
    avma = av;
  }
  avma = av;
  return gc_result(av0, make_vec2(L, V));
}

}  // namespace vesk
