// The Hermite form of large sparse relation matrices, whose entries are
// mostly 0 and +-1: unit pivots are used up in machine words first, and only
// the small dense remainder goes through the exact lattice-reduction HNF.
// A companion matrix K (real data, one column per relation) follows every
// column operation.
//
// The result, rows in the order of perm:
//   rows 1..nlze        dep  | B (upper part)
//   rows nlze+1..lig    H    | B (lower part)
//   rows lig+1..m       0    | identity (not stored)
// and K's columns: those of relations reduced to zero, then H's, then B's.
#include <cstdint>

#include "kernel/int.h"
#include "linalg/linalg.h"
#include "linalg/linalg_local.h"
#include "runtime/runtime.h"

namespace vesk {

using namespace lin;

namespace {

const long WORD_ELIM_MAX = 1073741823;  // 2^30 - 1: the second pass stops above

// ---------------------------------------------------------------------------
// Small matrix helpers that accept matrices without rows.

long mat_rows(GEN M) { return lg(M) == 1 ? 0 : nrows(M); }

// Columns a..b of M (shared).
GEN cols_slice(GEN M, long a, long b) {
  GEN z = alloc_typed((ulong)(b - a + 2 > 1 ? b - a + 2 : 1), t_MAT);
  for (long j = a; j <= b; j++) z[j - a + 1] = M[j];
  return z;
}

// The concatenation of the columns of A and B (shared).
GEN cols_concat(GEN A, GEN B) {
  long a = lg(A) - 1, b = lg(B) - 1;
  GEN z = alloc_typed((ulong)(a + b + 1), t_MAT);
  for (long j = 1; j <= a; j++) z[j] = A[j];
  for (long j = 1; j <= b; j++) z[a + j] = B[j];
  return z;
}

// n columns without rows.
GEN empty_cols(long n) {
  GEN z = alloc_typed((ulong)(n + 1), t_MAT);
  for (long j = 1; j <= n; j++) z[j] = (long)empty_col();
  return z;
}

// X - x Y for columns, shared with nothing.
GEN col_submul(GEN X, GEN x, GEN Y) { return col_lincomb(gen_1, Z_neg_copy(x), X, Y); }

GEN col_submul_any(GEN X, GEN x, GEN Y) {
  long l = lg(X);
  GEN z = alloc_typed((ulong)l, t_COL);
  for (long i = 1; i < l; i++) z[i] = (long)gminus(comp(X, i), gtimes(x, comp(Y, i)));
  return z;
}

// Rows p[a..b] of the word columns of M, as integer columns.
GEN wordrows_to_int(GEN M, GEN p, long a, long b) {
  long n = lg(M) - 1;
  GEN z = alloc_typed((ulong)(n + 1), t_MAT);
  for (long j = 1; j <= n; j++) {
    GEN c = alloc_typed((ulong)(b - a + 2), t_COL), w = comp(M, j);
    for (long i = a; i <= b; i++) c[i - a + 1] = (long)int_from_word(w[p[i]]);
    z[j] = (long)c;
  }
  return z;
}

// The rows r[1..k] of M (entries shared).
GEN rows_pick(GEN M, const long* r, long k) {
  long n = lg(M) - 1;
  GEN z = alloc_typed((ulong)(n + 1), t_MAT);
  for (long j = 1; j <= n; j++) {
    GEN c = alloc_typed((ulong)(k + 1), t_COL);
    for (long i = 1; i <= k; i++) c[i] = comp(M, j)[r[i]];
    z[j] = (long)c;
  }
  return z;
}

// ---------------------------------------------------------------------------
// The word phases of hnfspec.

struct spec_state {
  GEN C;      // working word columns, indexed by the original row numbers
  GEN perm;   // row order
  GEN T;      // the transformation of the columns, or null
  long m, n, k0, lig, co, lk0;
  ulong av, lim;
};

long ent(const spec_state& s, long j, long i) { return comp(s.C, j)[s.perm[i]]; }

void swap_rows(spec_state& s, long i, long k) {
  long t = s.perm[i];
  s.perm[i] = s.perm[k];
  s.perm[k] = t;
}

void swap_cols(spec_state& s, long j, long k) {
  lll_swap(s.C, j, k);
  if (s.T) lll_swap(s.T, j, k);
}

// Column j negated on rows lk0+1..last, and in T.
void negate_col(spec_state& s, long j, long last) {
  GEN c = comp(s.C, j);
  for (long i = s.lk0 + 1; i <= last; i++) c[s.perm[i]] = -c[s.perm[i]];
  if (s.T) s.T[j] = (long)negation(comp(s.T, j));
}

// Column t loses x times column p on rows lk0+1..lig (and in T); returns
// the largest absolute value of the new entries.
ulong col_eliminate(spec_state& s, long t, long x, long p) {
  GEN ct = comp(s.C, t), cp = comp(s.C, p);
  ulong mx = 0;
  for (long i = s.lk0 + 1; i <= s.lig; i++) {
    long r = s.perm[i];
    if (!cp[r]) {
      ulong a = ct[r] < 0 ? -(ulong)ct[r] : (ulong)ct[r];
      if (a > mx) mx = a;
      continue;
    }
    int64_t v = (int64_t)ct[r] - (int64_t)x * cp[r];
    ct[r] = (long)v;
    ulong a = (ulong)(v < 0 ? -v : v);
    if (a > mx) mx = a;
  }
  if (s.T) s.T[t] = (long)col_submul(comp(s.T, t), int_from_word(x), comp(s.T, p));
  return mx;
}

void collect_T(spec_state& s, const char* where) {
  if (!s.T || !low_stack(s.lim)) return;
  if (debugmem_level > 1) vesk_warn(e_WARNMEM, where);
  s.T = gc_result(s.av, s.T);
}

// Rows with a single active entry +-1 become pivots; rows without an active
// entry go to the front.
void phase1_single(spec_state& s) {
  long i = s.lig;
  while (i > s.lk0) {
    long nz = 0, jp = 0;
    bool big = false;
    for (long j = 1; j <= s.co; j++) {
      long v = ent(s, j, i);
      if (!v) continue;
      if (v > 1 || v < -1) big = true;
      nz++;
      jp = j;
    }
    if (big || nz > 1) {
      i--;
      continue;
    }
    if (!nz) {
      s.lk0++;
      swap_rows(s, i, s.lk0);
      i = s.lig;
      continue;
    }
    swap_rows(s, i, s.lig);
    swap_cols(s, jp, s.co);
    if (ent(s, s.co, s.lig) < 0) negate_col(s, s.co, s.lig - 1);
    s.lig--;
    s.co--;
    i = s.lig;
  }
}

// Rows whose active entries are all in {-1, 0, 1}: the last nonzero one is
// the pivot and the others are cleared with it.  Stops once an entry above
// 2^30 - 1 is present, so that the next update still fits a word.
void phase1_units(spec_state& s) {
  ulong mx = 0;
  for (long j = 1; j <= s.co; j++)
    for (long i = s.lk0 + 1; i <= s.lig; i++) {
      long v = ent(s, j, i);
      ulong a = v < 0 ? -(ulong)v : (ulong)v;
      if (a > mx) mx = a;
    }
  while (s.lig > s.lk0 && mx <= (ulong)WORD_ELIM_MAX) {
    long i = s.lig, jp = 0;
    for (; i > s.lk0; i--) {
      bool ok = true;
      jp = 0;
      for (long j = 1; j <= s.co && ok; j++) {
        long v = ent(s, j, i);
        if (v > 1 || v < -1) ok = false;
        else if (v) jp = j;
      }
      if (ok && jp) break;
    }
    if (i == s.lk0) return;
    swap_rows(s, i, s.lig);
    swap_cols(s, jp, s.co);
    if (ent(s, s.co, s.lig) < 0) negate_col(s, s.co, s.lig);
    for (long t = 1; t < s.co; t++) {
      long x = ent(s, t, s.lig);
      if (!x) continue;
      ulong a = col_eliminate(s, t, x, s.co);
      if (a > mx) mx = a;
    }
    s.lig--;
    s.co--;
    collect_T(s, "hnfspec[1]");
  }
}

// Unit pivots among larger entries, while the column maxima show that the
// updates cannot overflow a word.
void phase2(spec_state& s, GEN mxv) {
  ulong* mx = reinterpret_cast<ulong*>(mxv);
  for (long j = 1; j <= s.co; j++) {
    mx[j] = 0;
    for (long i = s.lk0 + 1; i <= s.lig; i++) {
      long v = ent(s, j, i);
      ulong a = v < 0 ? -(ulong)v : (ulong)v;
      if (a > mx[j]) mx[j] = a;
    }
  }
  while (s.lig > s.lk0) {
    long i = s.lig, jp = 0;
    for (; i > s.lk0 && !jp; i--)
      for (long j = s.co; j >= 1; j--) {
        long v = ent(s, j, i);
        if (v == 1 || v == -1) {
          jp = j;
          break;
        }
      }
    if (!jp) return;
    i++;
    swap_rows(s, i, s.lig);
    swap_cols(s, jp, s.co);
    ulong t0 = mx[jp];
    mx[jp] = mx[s.co];
    mx[s.co] = t0;
    if (ent(s, s.co, s.lig) < 0) negate_col(s, s.co, s.lig);
    ulong M = mx[s.co];
    for (long t = 1; t < s.co; t++) {
      long x = ent(s, t, s.lig);
      if (!x) continue;
      ulong ax = x < 0 ? -(ulong)x : (ulong)x;
      if (M && (0x80000000UL - mx[t]) / M <= ax) return;
      mx[t] = col_eliminate(s, t, x, s.co);
    }
    s.lig--;
    s.co--;
    collect_T(s, "hnfspec[2]");
  }
}

void trace_perm(const char* head, GEN perm, long from) {
  if (debug_level <= 5) return;
  err_printf("%s", head);
  GEN v = alloc_typed((ulong)(lg(perm) - from + 1), t_VEC);
  for (long i = from; i < lg(perm); i++) v[i - from + 1] = (long)int_from_word(perm[i]);
  err_printf("Permutation: %Z\n", v);
}

// The identity block clears the entries of the later pivot columns in the
// pivot rows: W holds rows k0+1..m in the order of perm.
void clear_with_identity(spec_state& s, GEN* pW) {
  GEN W = *pW;
  long m = s.m, n = s.n, k0 = s.k0;
  for (long i = m - 1; i > s.lig; i--) {
    long c = i + n - m, wi = i - k0;
    GEN pc = comp(W, c);
    for (long j = c + 1; j <= n; j++) {
      GEN cj = comp(W, j), x = comp(cj, wi);
      if (!sgn(x)) continue;
      cj[wi] = (long)gen_0;
      for (long r = 1; r < wi; r++)
        if (sgn(comp(pc, r))) cj[r] = (long)Z_sub(comp(cj, r), Z_mul(x, comp(pc, r)));
      if (s.T) s.T[j] = (long)col_submul(comp(s.T, j), x, comp(s.T, c));
      if (low_stack(s.lim)) {
        if (debugmem_level > 1) vesk_warn(e_WARNMEM, "hnfspec[3], (i,j) = %ld,%ld", i, j);
        for (long t = 1; t <= n; t++) set_lg(comp(W, t), (ulong)wi + 1);
        GEN keep = gc_result(s.av, make_vec2(W, s.T ? s.T : gen_0));
        W = comp(keep, 1);
        if (s.T) s.T = comp(keep, 2);
        pc = comp(W, c);
      }
    }
  }
  for (long t = 1; t <= n; t++) set_lg(comp(W, t), (ulong)(s.lig - k0 + 1));
  GEN keep = gc_result(s.av, make_vec2(W, s.T ? s.T : gen_0));
  *pW = comp(keep, 1);
  if (s.T) s.T = comp(keep, 2);
  if (debug_level > 5) err_printf("    matb cleaned up (using Id block)\n");
}

// The companion matrix K as a matrix of n columns (no rows when it has none).
GEN companion_of(GEN K, long n) {
  if (!K || lg(K) == 1) return empty_cols(n);
  return K;
}

bool companion_needs_T(GEN K) { return K && lg(K) > 1 && lg(comp(K, 1)) > 1; }

GEN K_times(GEN K, GEN U) {
  if (!mat_rows(K)) return empty_cols(lg(U) - 1);
  return gtimes(K, U);
}

}  // namespace

// ---------------------------------------------------------------------------

GEN hnffinal(GEN H, GEN perm, GEN* ptdep, GEN* ptB, GEN* ptK) {
  long co = lg(H) - 1;
  if (!co) return H;
  ulong av = avma, lim = gc_limit(av);
  GEN dep = *ptdep, B = *ptB, K = *ptK;
  long n = nrows(H), nlze = mat_rows(dep), nB = lg(B) - 1;
  if (debug_level > 5) {
    err_printf("Entering hnffinal:\n");
    if (debug_level > 6) {
      if (nlze) err_printf("dep = %Z\n", dep);
      err_printf("mit = %Z\nB = %Z\n", H, B);
    }
  }
  GEN U;
  GEN Hl = hnflll(H, &U, 0);
  GEN Hn = cols_slice(Hl, co - n + 1, co);
  dep = nlze ? cols_slice(gtimes(dep, U), co - n + 1, co) : empty_cols(n);
  K = cols_concat(K_times(cols_slice(K, 1, co), U), cols_slice(K, co + 1, lg(K) - 1));
  B = mat_shallow_copy(B);
  if (debug_level > 5) err_printf("    hnflll done\n");
  long zk = co - n;  // K's columns of the relations reduced to zero
  for (long i = n; i >= 1; i--) {
    GEN h = comp(comp(Hn, i), i);
    bool unit = Z_equal_sword(1, h);
    GEN hcol = nullptr;
    for (long b = 1; b <= nB; b++) {
      GEN x = comp(comp(B, b), nlze + i);
      if (!sgn(x)) continue;
      if (!unit) x = Z_divrem_floor(x, h, DIV_QUOT);
      if (!sgn(x)) continue;
      if (!hcol) {
        hcol = alloc_typed((ulong)(nlze + n + 1), t_COL);
        for (long r = 1; r <= nlze; r++) hcol[r] = comp(dep, i)[r];
        for (long r = 1; r <= n; r++) hcol[nlze + r] = comp(Hn, i)[r];
      }
      B[b] = (long)col_submul(comp(B, b), x, hcol);
      if (mat_rows(K)) K[co + b] = (long)col_submul_any(comp(K, co + b), x, comp(K, zk + i));
    }
    if (low_stack(lim)) {
      if (debugmem_level > 1) vesk_warn(e_WARNMEM, "hnffinal, i = %ld", i);
      GEN keep = gc_result(av, make_vec4(Hn, dep, B, K));
      Hn = comp(keep, 1);
      dep = comp(keep, 2);
      B = comp(keep, 3);
      K = comp(keep, 4);
    }
  }
  // rows and columns of H with diagonal 1 join the identity block
  GEN nu = alloc_typed((ulong)(n + 1), t_VECSMALL), un = alloc_typed((ulong)(n + 1), t_VECSMALL);
  long a = 0, u = 0;
  for (long i = 1; i <= n; i++) {
    if (Z_equal_sword(1, comp(comp(Hn, i), i))) un[++u] = i;
    else nu[++a] = i;
  }
  GEN old = alloc_typed((ulong)(n + 1), t_VECSMALL);
  for (long i = 1; i <= n; i++) old[i] = perm[nlze + i];
  for (long i = 1; i <= a; i++) perm[nlze + i] = old[nu[i]];
  for (long i = 1; i <= u; i++) perm[nlze + a + i] = old[un[i]];
  if (debug_level > 5) err_printf("    first pass in hnffinal done\n");
  // kept rows: dep's, then H's non-unit rows
  GEN rows = alloc_typed((ulong)(nlze + a + 1), t_VECSMALL);
  for (long r = 1; r <= nlze; r++) rows[r] = r;
  for (long r = 1; r <= a; r++) rows[nlze + r] = nlze + nu[r];
  GEN newH = alloc_typed((ulong)(a + 1), t_MAT), newdep = alloc_typed((ulong)(a + 1), t_MAT);
  GEN newB = alloc_typed((ulong)(u + nB + 1), t_MAT);
  GEN newK = alloc_typed((ulong)lg(K), t_MAT);
  for (long j = 1; j <= zk; j++) newK[j] = K[j];
  for (long t = 1; t <= a; t++) {
    long i = nu[t];
    newH[t] = (long)rows_pick(make_mat1(comp(Hn, i)), nu, a)[1];
    newdep[t] = dep[i];
    newK[zk + t] = K[zk + i];
  }
  for (long t = 1; t <= u; t++) {
    long i = un[t];
    GEN c = alloc_typed((ulong)(nlze + a + 1), t_COL);
    for (long r = 1; r <= nlze; r++) c[r] = comp(dep, i)[r];
    for (long r = 1; r <= a; r++) c[nlze + r] = comp(Hn, i)[nu[r]];
    newB[t] = (long)c;
    newK[zk + a + t] = K[zk + i];
  }
  for (long b = 1; b <= nB; b++) {
    newB[u + b] = (long)rows_pick(make_mat1(comp(B, b)), rows, nlze + a)[1];
    newK[co + b] = K[co + b];
  }
  if (debug_level > 5) {
    err_printf("Leaving hnffinal\n");
    if (debug_level > 6) {
      if (nlze) err_printf("dep = %Z\n", newdep);
      err_printf("mit = %Z\nB = %Z\nC = %Z\n", newH, newB, newK);
    }
  }
  GEN keep = gc_result(av, make_vec4(newH, newdep, newB, newK));
  *ptdep = comp(keep, 2);
  *ptB = comp(keep, 3);
  *ptK = comp(keep, 4);
  return comp(keep, 1);
}

GEN hnfadd(GEN H, GEN perm, GEN* ptdep, GEN* ptB, GEN* ptK, GEN extramat, GEN extraC) {
  ulong av = avma;
  timer_rec timer;
  if (debug_level) timer_start(&timer);
  GEN dep = *ptdep, B = *ptB, K = *ptK;
  long m = lg(perm) - 1, nB = lg(B) - 1, lig = m - nB, col = lg(K) - 1 - nB;
  long nH = lg(H) - 1, ne = lg(extramat) - 1, ndep = lg(dep) - 1;
  GEN E = wordrows_to_int(extramat, perm, 1, lig);
  extraC = companion_of(extraC, ne);
  if (nB) {
    // the rows of the identity block, as word columns
    GEN E2 = alloc_typed((ulong)(ne + 1), t_MAT);
    for (long j = 1; j <= ne; j++) {
      GEN c = alloc_typed((ulong)(nB + 1), t_VECSMALL);
      for (long i = lig + 1; i <= m; i++) c[i - lig] = comp(extramat, j)[perm[i]];
      E2[j] = (long)c;
    }
    if (mat_rows(K)) {
      GEN Kid = cols_slice(K, col + 1, col + nB);
      extraC = gminus(extraC, RgM_prod(Kid, E2));
    }
    if (lig) E = gminus(E, RgM_prod(B, E2));
  }
  GEN old = alloc_typed((ulong)(nH + 1), t_MAT);
  for (long j = 1; j <= nH; j++) {
    GEN c = alloc_typed((ulong)(lig + 1), t_COL);
    long nd = mat_rows(dep);
    for (long r = 1; r <= nd; r++) c[r] = comp(dep, j)[r];
    for (long r = 1; r <= lig - nd; r++) c[nd + r] = comp(H, j)[r];
    old[j] = (long)c;
  }
  E = cols_concat(E, old);
  // K's columns of H, then those of the identity block, which the final
  // reduction updates as it updates B
  extraC = cols_concat(cols_concat(extraC, cols_slice(K, col - nH + 1, col)),
                       cols_slice(K, col + 1, col + nB));
  if (debug_level > 5) err_printf("    1st phase done\n");
  long r = 0;
  GEN z = lig ? rows_by_dependence(E, &r) : alloc_typed(1, t_VECSMALL);
  GEN pold = alloc_typed((ulong)(lig + 1), t_VECSMALL);
  for (long i = 1; i <= lig; i++) pold[i] = perm[i];
  for (long i = 1; i <= lig; i++) perm[i] = pold[z[i]];
  dep = rows_pick(E, z, r);
  H = rows_pick(E, z + r, lig - r);
  B = rows_pick(B, z, lig);
  if (debug_level > 5) err_printf("    2nd phase done\n");
  H = hnffinal(H, perm, &dep, &B, &extraC);
  K = cols_concat(cols_slice(K, 1, col - nH), extraC);
  if (debug_level) {
    timer_msg_at(&timer, "hnfadd (%ld + %ld)", ne, ndep);
    if (debug_level > 7) err_printf("H = %Z\nC = %Z\n", H, K);
  }
  GEN keep = gc_result(av, make_vec4(H, dep, B, K));
  *ptdep = comp(keep, 2);
  *ptB = comp(keep, 3);
  *ptK = comp(keep, 4);
  return comp(keep, 1);
}

GEN hnfspec(GEN mat, GEN perm, GEN* ptdep, GEN* ptB, GEN* ptK, long k0) {
  ulong av = avma;
  timer_rec timer;
  if (debug_level) timer_start(&timer);
  long n = lg(mat) - 1, m = lg(perm) - 1;
  GEN K = companion_of(*ptK, n);
  // very wide matrices: the columns beyond about 1.2 per row are added later
  long nuse = n;
  if (n + 1 > 300 && 1.5 * (double)(m + 1) < (double)(n + 1)) nuse = (long)(1.2 * (double)(m + 1)) - 1;
  GEN Kin = *ptK;
  K = cols_slice(K, 1, nuse);
  if (debug_level > 5) {
    err_printf("Entering hnfspec\n");
    trace_perm("", perm, 1);
    if (debug_level > 6) err_printf("matgen = %Z\n", wordrows_to_int(cols_slice(mat, 1, nuse), perm, 1, m));
  }
  spec_state s;
  s.m = m;
  s.n = nuse;
  s.k0 = k0;
  s.perm = perm;
  s.C = alloc_typed((ulong)(nuse + 1), t_MAT);
  for (long j = 1; j <= nuse; j++) s.C[j] = (long)gdup(comp(mat, j));
  GEN topb = k0 ? wordrows_to_int(cols_slice(mat, 1, nuse), perm, 1, k0) : nullptr;
  bool keepT = k0 > 0 || companion_needs_T(K);
  GEN maxima = alloc_typed((ulong)(nuse + 1), t_VECSMALL);
  // T lies below the collection mark, so that collecting it copies it whole
  s.av = avma;
  s.lim = gc_limit(avma);
  s.T = keepT ? matid(nuse) : nullptr;
  s.lig = m;
  s.co = nuse;
  s.lk0 = k0;
  phase1_single(s);
  trace_perm("    after phase1:\n", perm, 1);
  phase1_units(s);
  phase2(s, maxima);
  GEN W = wordrows_to_int(s.C, perm, k0 + 1, m);
  trace_perm("    after phase2:\n", perm, s.lk0 + 1);
  clear_with_identity(s, &W);
  long nlze = s.lk0 - k0, lig = s.lig, co = s.co, lnz = lig - nlze;
  if (s.T && k0) topb = gtimes(topb, s.T);
  // the non-pivot columns on the top rows and the active rows
  GEN Mrows = alloc_typed((ulong)(co + 1), t_MAT);
  for (long j = 1; j <= co; j++) {
    GEN c = alloc_typed((ulong)(lnz + 1), t_COL);
    for (long i = 1; i <= k0; i++) c[i] = comp(topb, j)[i];
    for (long i = k0 + 1; i <= lnz; i++) c[i] = comp(W, j)[nlze + i - k0];
    Mrows[j] = (long)c;
  }
  long r = 0;
  GEN z = co && lnz ? rows_by_dependence(Mrows, &r) : nullptr;
  if (!z) {
    z = alloc_typed((ulong)(lnz + 1), t_VECSMALL);
    for (long i = 1; i <= lnz; i++) z[i] = i;
    r = co ? 0 : lnz;
  }
  // perm: the zero rows, then the rows of Mrows in the order found
  GEN pold = alloc_typed((ulong)(lig + 1), t_VECSMALL);
  for (long i = 1; i <= lig; i++) pold[i] = perm[i];
  for (long i = 1; i <= nlze; i++) perm[i] = pold[k0 + i];
  for (long t = 1; t <= lnz; t++) {
    long q = z[t];
    perm[nlze + t] = q <= k0 ? pold[q] : pold[s.lk0 + q - k0];
  }
  GEN dep = alloc_typed((ulong)(co + 1), t_MAT), H = alloc_typed((ulong)(co + 1), t_MAT);
  for (long j = 1; j <= co; j++) {
    GEN d = alloc_typed((ulong)(nlze + r + 1), t_COL), h = alloc_typed((ulong)(lnz - r + 1), t_COL);
    for (long i = 1; i <= nlze; i++) d[i] = (long)gen_0;
    for (long t = 1; t <= r; t++) d[nlze + t] = comp(Mrows, j)[z[t]];
    for (long t = r + 1; t <= lnz; t++) h[t - r] = comp(Mrows, j)[z[t]];
    dep[j] = (long)d;
    H[j] = (long)h;
  }
  GEN B = alloc_typed((ulong)(nuse - co + 1), t_MAT);
  for (long j = co + 1; j <= nuse; j++) {
    GEN c = alloc_typed((ulong)(lig + 1), t_COL);
    for (long i = 1; i <= nlze; i++) c[i] = comp(W, j)[i];
    for (long t = 1; t <= lnz; t++) {
      long q = z[t];
      c[nlze + t] = q <= k0 ? comp(topb, j)[q] : comp(W, j)[nlze + q - k0];
    }
    B[j - co] = (long)c;
  }
  if (s.T) K = K_times(K, s.T);
  H = hnffinal(H, perm, &dep, &B, &K);
  if (debug_level) timer_msg_at(&timer, "hnfspec [%ld x %ld] --> [%ld x %ld]", m, nuse, lig - 1, co - 1);
  for (long a = nuse + 1; a <= n; a += 300) {
    long b = a + 299 < n ? a + 299 : n;
    GEN extraC = Kin && lg(Kin) > 1 ? cols_slice(Kin, a, b) : empty_cols(b - a + 1);
    H = hnfadd(H, perm, &dep, &B, &K, cols_slice(mat, a, b), extraC);
    GEN keep = gc_result(av, make_vec4(H, dep, B, K));
    H = comp(keep, 1);
    dep = comp(keep, 2);
    B = comp(keep, 3);
    K = comp(keep, 4);
  }
  GEN keep = gc_result(av, make_vec4(H, dep, B, K));
  *ptdep = comp(keep, 2);
  *ptB = comp(keep, 3);
  *ptK = comp(keep, 4);
  return comp(keep, 1);
}

GEN mathnfspec(GEN x, GEN* ptperm, GEN* ptdep, GEN* ptB, GEN* ptK) {
  if (typ(x) != t_MAT) vesk_error(e_TYPE, "mathnfspec");
  long n = lg(x) - 1;
  if (!n) {
    *ptperm = alloc_typed(1, t_VECSMALL);
    *ptdep = empty_mat();
    *ptB = empty_mat();
    return gdup(x);
  }
  ulong av = avma;
  long m = nrows(x);
  GEN perm = alloc_typed((ulong)(m + 1), t_VECSMALL);
  for (long i = 1; i <= m; i++) perm[i] = i;
  GEN w = alloc_typed((ulong)(n + 1), t_MAT);
  bool large = false;
  for (long j = 1; j <= n && !large; j++) {
    GEN c = alloc_typed((ulong)(m + 1), t_VECSMALL);
    for (long i = 1; i <= m; i++) {
      GEN e = comp(comp(x, j), i);
      if (typ(e) != t_INT) vesk_error(e_TYPE, "mathnfspec");
      if (lgefint(e) > 3 || (lgefint(e) == 3 && ((ulong)e[2] & 0x80000000UL))) {
        large = true;
        break;
      }
      c[i] = int_to_word_or_zero(e);
    }
    w[j] = (long)c;
  }
  if (!large) {
    GEN K = *ptK, dep, B;
    GEN H = hnfspec(w, perm, &dep, &B, &K, 0);
    GEN keep = gc_result(av, make_vec4(H, perm, make_vec2(dep, B), K));
    *ptperm = comp(keep, 2);
    *ptdep = comp(comp(keep, 3), 1);
    *ptB = comp(comp(keep, 3), 2);
    *ptK = comp(keep, 4);
    return comp(keep, 1);
  }
  if (companion_needs_T(*ptK)) vesk_error(e_IMPL, "mathnfspec with large entries");
  // The plain Hermite form, cut into the same blocks: rows without a pivot
  // (dependent on the pivot rows), rows whose pivot is not 1, rows whose
  // pivot is 1 (the identity block).
  GEN Hf = hnf0(x, 1);
  long r = lg(Hf) - 1;
  GEN piv = alloc_typed((ulong)(m + 1), t_VECSMALL);  // row -> its column, 0 if none
  for (long i = 1; i <= m; i++) piv[i] = 0;
  for (long j = 1; j <= r; j++) {
    long i = m;
    while (i > 0 && !sgn(comp(comp(Hf, j), i))) i--;
    if (i) piv[i] = j;
  }
  long nd = 0, na = 0, nu = 0;
  GEN drow = alloc_typed((ulong)(m + 1), t_VECSMALL), arow = alloc_typed((ulong)(m + 1), t_VECSMALL);
  GEN urow = alloc_typed((ulong)(m + 1), t_VECSMALL);
  for (long i = 1; i <= m; i++) {
    if (!piv[i]) drow[++nd] = i;
    else if (Z_equal_sword(1, comp(comp(Hf, piv[i]), i))) urow[++nu] = i;
    else arow[++na] = i;
  }
  for (long i = 1; i <= nd; i++) perm[i] = drow[i];
  for (long i = 1; i <= na; i++) perm[nd + i] = arow[i];
  for (long i = 1; i <= nu; i++) perm[nd + na + i] = urow[i];
  GEN dep = alloc_typed((ulong)(na + 1), t_MAT), H = alloc_typed((ulong)(na + 1), t_MAT);
  for (long t = 1; t <= na; t++) {
    GEN c = comp(Hf, piv[arow[t]]);
    dep[t] = rows_pick(make_mat1(c), drow, nd)[1];
    H[t] = rows_pick(make_mat1(c), arow, na)[1];
  }
  GEN B = alloc_typed((ulong)(nu + 1), t_MAT), kept = alloc_typed((ulong)(nd + na + 1), t_VECSMALL);
  for (long i = 1; i <= nd + na; i++) kept[i] = perm[i];
  for (long t = 1; t <= nu; t++) B[t] = rows_pick(make_mat1(comp(Hf, piv[urow[t]])), kept, nd + na)[1];
  GEN keep = gc_result(av, make_vec4(H, perm, make_vec2(dep, B), gen_0));
  *ptperm = comp(keep, 2);
  *ptdep = comp(comp(keep, 3), 1);
  *ptB = comp(comp(keep, 3), 2);
  return comp(keep, 1);
}

}  // namespace vesk
