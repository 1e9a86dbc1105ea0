// Binary powering, product trees, the precision ladder and the rows of
// factorisation matrices: engines that know nothing of the objects they
// handle, driven by the caller's operations.
#include "generic/generic.h"
#include "generic/perm.h"

#include "kernel/kernel.h"
#include "runtime/runtime.h"

namespace vesk {

// ---------------------------------------------------------------------------
// Binary powering.

GEN leftright_pow_u(GEN x, ulong n, void* data, sqr_fn sqr, sqr_fn msqr) {
  // An exponent of 0 has no answer here, because the engine does not know the unit of the caller's
  // objects.
  if (!n) vesk_error(e_BUG, "leftright_pow_u");
  if (n == 1) return gdup(x);
  GEN y = x;
  // y = x already accounts for the leading 1 bit, so j starts just below it in a 32-bit word. For
  // n = 13, binary 1101, the exponents run 1, 3, 6, 13. Intermediate powers are left on the stack
  // for the caller to collect.
  for (int j = 30 - W_clz(n); j >= 0; j--)
    y = ((n >> j) & 1) ? msqr(data, y) : sqr(data, y);
  return y;
}

GEN leftright_pow(GEN x, GEN n, void* data, sqr_fn sqr, sqr_fn msqr) {
  long l = lgefint(n);
  if (l == 2) vesk_error(e_BUG, "leftright_pow");
  if (l == 3) return leftright_pow_u(x, (ulong)n[2], data, sqr, msqr);
  const ulong av = avma, lim = gc_limit(av);
  GEN y = x;
  int j = 30 - W_clz((ulong)n[2]);  // the bits after the leading 1
  // Words run from the most significant down. The first one starts below its leading bit, possibly
  // at j = -1 when it is 1, and the later ones use all 32 bits.
  for (long i = 2; i < l; i++, j = 31) {
    const ulong w = (ulong)n[i];
    for (; j >= 0; j--) {
      y = ((w >> j) & 1) ? msqr(data, y) : sqr(data, y);
      if (avma < lim) {
        if (debugmem_level > 1) vesk_warn(e_WARNMEM, "leftright_pow");
        // y is the one object kept from above av. The base and whatever data points to must
        // therefore have been allocated before the call, or they would be lost here.
        y = gerepile_copy(av, y);
      }
    }
  }
  return y;
}

// The square-and-multiply pair seen as the pair square, square-then-multiply.
struct pow_sm_record {
  void* data;
  GEN base;
  sqr_fn sqr;
  mul_fn mul;
};

static GEN pow_sm_sqr(void* d, GEN x) {
  pow_sm_record* r = (pow_sm_record*)d;
  return r->sqr(r->data, x);
}

static GEN pow_sm_msqr(void* d, GEN x) {
  pow_sm_record* r = (pow_sm_record*)d;
  // The base is the second operand of mul, so a caller may supply a product specialised for that
  // side.
  return r->mul(r->data, r->sqr(r->data, x), r->base);
}

GEN leftright_pow_sm(GEN x, GEN n, void* data, sqr_fn sqr, mul_fn mul) {
  pow_sm_record r{data, x, sqr, mul};
  return leftright_pow(x, n, &r, pow_sm_sqr, pow_sm_msqr);
}

GEN leftright_pow_sm_u(GEN x, ulong n, void* data, sqr_fn sqr, mul_fn mul) {
  pow_sm_record r{data, x, sqr, mul};
  return leftright_pow_u(x, n, &r, pow_sm_sqr, pow_sm_msqr);
}

// ---------------------------------------------------------------------------
// Product trees.

GEN vec_prod_tree_fn(GEN v, mul_fn mul, void* data) {
  // Neighbours are multiplied pass after pass and their order is kept, so mul must be associative
  // but need not commute. Five entries become ab, cd, e, then abcd, e, then abcde.
  const ulong av = avma, lim = gc_limit(av);
  long n = lg(v) - 1;
  if (n == 0) return gen_1;
  if (n == 1) return gdup(comp(v, 1));
  // The working copy is overwritten pass after pass; collections keep it,
  // so they are made against the mark below it.
  GEN w = alloc_typed((ulong)n + 1, t_VEC);
  for (long i = 1; i <= n; i++) w[i] = v[i];
  const ulong av2 = avma;
  while (n > 1) {
    if (debug_level > 7) err_printf("prod: remaining objects %ld\n", n);
    long k = 0;
    // The write index k stays at or below the read index i, so no entry is overwritten before it
    // has been used.
    for (long i = 1; i < n; i += 2) w[++k] = (long)mul(data, comp(w, i), comp(w, i + 1));
    // An odd last entry moves to the next pass unmultiplied, by pointer.
    if (n & 1) w[++k] = w[n];
    n = k;
    // The first n slots are the live ones after a pass; those beyond hold stale pointers and are
    // left out of the collection.
    if (avma < lim) gerepile_arr(av2, (GEN*)(w + 1), n);
  }
  return comp(w, 1);
}

struct mul2_record {
  mul2_fn mul;
};

static GEN mul2_call(void* d, GEN x, GEN y) { return ((mul2_record*)d)->mul(x, y); }

GEN vec_prod_tree(GEN v, mul2_fn mul) {
  mul2_record r{mul};
  return vec_prod_tree_fn(v, mul2_call, &r);
}

// ---------------------------------------------------------------------------
// The precision ladder.

static inline long half_up(long m) { return (m >> 1) + (m & 1); }

// The ladder is walked twice, first to count its entries for the allocation and then to fill them.
// n = 13 gives [13, 7, 4, 2, 1], and n <= 1 gives the single entry n.
GEN prec_ladder(long n) {
  long k = 1;
  for (long m = n; m > 1; m = half_up(m)) k++;
  GEN L = alloc_typed((ulong)k + 1, t_VECSMALL);
  long m = n;
  for (long i = 1; i <= k; i++, m = half_up(m)) L[i] = m;
  return L;
}

long prec_halving_mask(long n, ulong* mask) {
  if (n <= 1) {
    *mask = 1;
    // One step with bit 0 set goes from 1 to 2 * 1 - 1 = 1, so a caller that loops over the steps
    // still runs once.
    return 1;
  }
  ulong m = 0;
  long k = 0;
  // Parities are gathered from n downwards, so the last halving, which is the first step of the
  // climb, ends in bit 0. n = 13 gives k = 4 and mask 1100 in binary: 1, 2, 4, 7, 13.
  for (long a = n; a > 1; a = half_up(a), k++) m = (m << 1) | (ulong)(a & 1);
  *mask = m;
  return k;
}

// ---------------------------------------------------------------------------
// Orders and sorting.

int pol_cmp_coeffwise(GEN x, GEN y, cmp_fn cmp) {
  long lx = lg(x), ly = lg(y);
  if (lx != ly) return lx < ly ? -1 : 1;
  // The scan stops at word 2, so word 1 with its variable and flag plays no part in the order.
  for (long i = lx - 1; i >= 2; i--) {
    int c = cmp(comp(x, i), comp(y, i));
    if (c) return c;
  }
  return 0;
}

// The parts of Gaussian factors are integers.
static int gauss_part_cmp(GEN x, GEN y) {
  if (typ(x) != t_INT || typ(y) != t_INT) vesk_error(e_ARCH, "gcmp_imre");
  return (int)Z_cmp(x, y);
}

int gcmp_imre(GEN x, GEN y) {
  const bool cx = typ(x) == t_COMPLEX, cy = typ(y) == t_COMPLEX;
  if (!cx) return cy ? -1 : gauss_part_cmp(x, y);
  if (!cy) return 1;
  int c = gauss_part_cmp(comp(x, 2), comp(y, 2));
  return c ? c : gauss_part_cmp(comp(x, 1), comp(y, 1));
}

// A comparison of two entries: cmp itself, or pol_cmp_coeffwise with cmp on
// the coefficients.
struct sort_order {
  cmp_fn cmp;
  bool coeffwise;
  int operator()(GEN a, GEN b) const {
    return coeffwise ? pol_cmp_coeffwise(a, b, cmp) : cmp(a, b);
  }
};

static long sort_order_cmp(void* data, GEN a, GEN b) {
  return (*static_cast<const sort_order*>(data))(a, b);
}

// The permutation that sorts the entries of x, as a t_VECSMALL.
static GEN sort_permutation(GEN x, const sort_order& ord) {
  sort_order o = ord;
  return gen_sort(x, SORT_PERMSMALL, &o, sort_order_cmp);
}

// Rearranges the entries of c in place: entry i becomes the old entry p[i].
static void apply_permutation(GEN c, GEN p) {
  const long n = lg(p) - 1;
  // The old entries are saved first, because c is overwritten while it is being read: p = [3, 1,
  // 2] turns [a, b, c] into [c, a, b]. The saved vector stays on the stack until the caller resets
  // it.
  GEN old = alloc_typed((ulong)n + 1, t_VEC);
  for (long i = 1; i <= n; i++) old[i] = c[i];
  for (long i = 1; i <= n; i++) c[i] = old[p[i]];
}

static GEN factor_sort_by(GEN fa, const sort_order& ord) {
  if (lg(fa) == 1) return fa;
  const ulong av = avma;
  // The permutation is computed once, before either column changes, and applied to both, so that
  // each factor keeps its exponent.
  GEN p = sort_permutation(comp(fa, 1), ord);
  apply_permutation(comp(fa, 1), p);
  apply_permutation(comp(fa, 2), p);
  // Sorting moves pointers that fa already held, so the permutation and the saved columns are
  // scratch and can be dropped.
  avma = av;
  return fa;
}

GEN factor_sort_fn(GEN fa, cmp_fn cmp) { return factor_sort_by(fa, sort_order{cmp, true}); }

GEN factor_sort_cmp(GEN fa, cmp_fn cmp) { return factor_sort_by(fa, sort_order{cmp, false}); }

GEN vec_sort_fn(GEN v, cmp_fn cmp) {
  const ulong av = avma;
  apply_permutation(v, sort_permutation(v, sort_order{cmp, true}));
  avma = av;
  return v;
}

// ---------------------------------------------------------------------------
// Joining and building factorisations.

static GEN col_concat(GEN a, GEN b) {
  const long la = lg(a) - 1, lb = lg(b) - 1;
  GEN c = alloc_typed((ulong)(la + lb) + 1, t_COL);
  for (long i = 1; i <= la; i++) c[i] = a[i];
  for (long i = 1; i <= lb; i++) c[la + i] = b[i];
  return c;
}

// The rows are put one after the other with their entries shared, and equal factors are not
// merged: 2^1 joined with 2^3 keeps two rows. If one side is empty, the other matrix itself is
// returned.
GEN factor_join(GEN A, GEN B) {
  if (lg(A) == 1) return B;
  if (lg(B) == 1) return A;
  GEN M = alloc_typed(3, t_MAT);
  M[1] = (long)col_concat(comp(A, 1), comp(B, 1));
  M[2] = (long)col_concat(comp(A, 2), comp(B, 2));
  return M;
}

static int int_order(GEN x, GEN y) { return (int)Z_cmp(x, y); }

// With one side empty, the sort works on the other argument itself and reorders it in place.
GEN factor_join_sorted(GEN A, GEN B) { return factor_sort_cmp(factor_join(A, B), int_order); }

GEN factor_from_lists(GEN L, GEN E, long n) {
  if (n == 0) return alloc_typed(1, t_MAT);
  GEN M = alloc_typed(3, t_MAT);
  GEN F = alloc_typed((ulong)n + 1, t_COL), X = alloc_typed((ulong)n + 1, t_COL);
  M[1] = (long)F;
  M[2] = (long)X;
  long k = 0;
  for (long i = 1; i < lg(L); i++) {
    GEN Li = comp(L, i);
    for (long j = 1; j < lg(Li); j++) {
      // Tested before the write, so that more factors than n cannot run past the columns. The test
      // after the loops catches the opposite case, which would leave slots unfilled.
      if (k == n) vesk_error(e_BUG, "factor_from_lists");
      ++k;
      F[k] = (long)gdup(comp(Li, j));
      // Each factor of the list L[i] gets the same exponent: L = [[2, 3], [5]] with E = [1, 2]
      // gives the rows 2^1, 3^1, 5^2.
      X[k] = (long)int_from_word(E[i]);
    }
  }
  if (k != n) vesk_error(e_BUG, "factor_from_lists");
  return M;
}

}  // namespace vesk
