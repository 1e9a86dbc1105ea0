// Subgroups of a finite abelian group given by its cyclic components
// cyc_1, cyc_2, ... (each dividing the previous one): every subgroup is
// enumerated once as a matrix whose columns generate it on the generators
// of the cyclic factors.  The p-parts are walked type by type (a subgroup
// of type mu in a p-group of type lambda is given by pivot columns and
// free entries); the part prime to p comes from a recursive call and is
// glued on.  All the state of a walk lives in its own records, so a walk
// may run inside the callback of another (forsubgroup inside forsubgroup).
#include <new>
#include <vector>

#include "arith/factoring.h"
#include "arith/modular.h"
#include "classgroup/classgroup.h"
#include "generic/generic.h"
#include "generic/perm.h"
#include "interpreter/loops.h"
#include "kernel/kernel.h"
#include "linalg/linalg.h"
#include "numberfield/numberfield.h"
#include "runtime/runtime.h"

namespace vesk {

namespace {

enum bound_kind : long { B_NONE = 0, B_UPPER = 1, B_EXACT = 2 };

struct subgroup_bound {
  long kind = B_NONE;
  GEN B = nullptr;
};

// One walk over the p-part of a group, glued with the subgroups J of the
// part prime to p.
struct subgroup_walk {
  GEN cyc;          // t_VEC of t_INT, no trailing 1
  long k;           // its length
  subgroup_bound bound;
  subgroup_fun fun;
  void* data;
  bool check;       // compare the count of each type with the formula
  bool stopped = false;
  long total = 0;   // subgroups handed to the callback

  GEN p = nullptr;  // the prime
  GEN powp;         // powp[e + 1] = p^e, e = 0..|lambda| + 1
  long l = 0;       // length of lambda
  long lambda[64], mu[64], c[64], maxc[64];
  long t = 0;       // length of mu

  GEN expoI = nullptr;  // the exponent of the part prime to p, or null
  GEN subq = nullptr;   // its subgroups, full size, times p^lambda_1
  GEN subq_index;       // their indices in the part prime to p
  GEN kept;             // those kept for the current type
  long countsub = 0;

  // The free entries, row by row: g[i][r] in 1..maxg[i][r].
  ulong g[64][64], maxg[64][64];

  GEN pw(long e) const { return comp(powp, e + 1); }
};

// ---------------------------------------------------------------------------
// Arguments.

// The cyclic components of a diagonal matrix, a column, a vector, or a
// group [h, cyc, gen], trailing 1s dropped; *full receives the length with
// them.
GEN read_structure(GEN G, const char* name, long* full) {
  GEN cyc;
  switch (typ(G)) {
    case t_MAT: {
      long n = lg(G) - 1;
      if (n && lg(comp(G, 1)) - 1 != n) vesk_error(e_TYPE, name);
      cyc = alloc_typed((ulong)n + 1, t_VEC);
      for (long i = 1; i <= n; i++) cyc[i] = (long)mcoef(G, i, i);
      break;
    }
    case t_VEC:
      if (lg(G) == 4 && typ(comp(G, 2)) == t_VEC) {
        cyc = comp(G, 2);
        break;
      }
      [[fallthrough]];
    case t_COL: cyc = G; break;
    default: vesk_error(e_TYPE, name);
  }
  long n = lg(cyc) - 1;
  for (long i = 1; i <= n; i++) {
    GEN x = comp(cyc, i);
    if (typ(x) != t_INT || sgn(x) < 0) vesk_error(e_TYPE, name);
  }
  if (n && !sgn(comp(cyc, 1))) vesk_error(e_MISC, "infinite group in forsubgroup");
  for (long i = 1; i < n; i++) {
    GEN q;
    if (!sgn(comp(cyc, i + 1)) || !Z_divides(comp(cyc, i), comp(cyc, i + 1), &q))
      vesk_error(e_MISC, "not a group in forsubgroup");
  }
  *full = n;
  while (n && Z_equal_sword(1, comp(cyc, n))) n--;
  GEN z = alloc_typed((ulong)n + 1, t_VEC);
  for (long i = 1; i <= n; i++) z[i] = (long)comp(cyc, i);
  return z;
}

subgroup_bound read_bound(GEN bound) {
  subgroup_bound b;
  if (!bound) return b;
  switch (typ(bound)) {
    case t_INT:
      b.kind = B_UPPER;
      b.B = bound;
      break;
    case t_VEC:
      if (lg(bound) != 2 || typ(comp(bound, 1)) != t_INT) vesk_error(e_TYPE, "subgroup");
      b.kind = B_EXACT;
      b.B = comp(bound, 1);
      break;
    case t_COL: vesk_error(e_IMPL, "exact type in subgrouplist");
    default: vesk_error(e_TYPE, "subgroup");
  }
  if (sgn(b.B) <= 0) vesk_error(e_MISC, "subgroup: index bound must be positive");
  return b;
}

// ---------------------------------------------------------------------------
// The count of subgroups of type mu in a p-group of type lambda:
// prod_j p^(mu'_(j+1) (lambda'_j - mu'_j)) [lambda'_j - mu'_(j+1), mu'_j - mu'_(j+1)]_p.

GEN conjugate(const long* part, long len, long upto) {
  GEN z = alloc_typed((ulong)upto + 2, t_VECSMALL);
  for (long i = 1; i <= upto + 1; i++) {
    long n = 0;
    for (long j = 0; j < len; j++)
      if (part[j] >= i) n++;
    z[i] = n;
  }
  return z;
}

GEN alpha_count(const subgroup_walk& T) {
  long L1 = T.lambda[0];
  GEN lc = conjugate(T.lambda, T.l, L1), mc = conjugate(T.mu, T.t, L1);
  GEN pascal_p = matpascal(T.l, T.p);
  GEN a = gen_1;
  for (long j = 1; j <= L1; j++) {
    long e = mc[j + 1] * (lc[j] - mc[j]);
    a = Z_mul(a, Z_pow_word(T.p, (ulong)e));
    a = Z_mul(a, mcoef(pascal_p, lc[j] - mc[j + 1] + 1, mc[j] - mc[j + 1] + 1));
  }
  if (debug_level >= 4) {
    err_printf("    lambda = ");
    for (long i = 0; i < T.l; i++) err_printf(" %ld", T.lambda[i]);
    err_printf("\n    lambda'= %Z\n    mu = ", lc);
    for (long i = 0; i < T.t; i++) err_printf(" %ld", T.mu[i]);
    err_printf("\n    mu'= %Z\n", mc);
  }
  return a;
}

// ---------------------------------------------------------------------------
// The walk.

void hand_over(subgroup_walk& T, GEN M) {
  if (T.stopped) return;
  if (!T.expoI) {
    T.countsub++;
    T.total++;
    if (T.fun(T.data, M)) T.stopped = true;
    return;
  }
  const ulong av = avma;
  GEN Me = gtimes(M, T.expoI);
  for (long j = 1; j < lg(T.kept) && !T.stopped; j++) {
    const ulong av2 = avma;
    T.countsub++;
    T.total++;
    if (T.fun(T.data, concat(Me, comp(T.kept, j)))) T.stopped = true;
    avma = av2;
  }
  avma = av;
}

// mu_r, 0 beyond the length of mu (indices from 1).
inline long mu_at(const subgroup_walk& T, long r) { return r <= T.t ? T.mu[r - 1] : 0; }
inline long lam_at(const subgroup_walk& T, long pos) { return T.lambda[pos - 1]; }

GEN build_matrix(const subgroup_walk& T) {
  GEN M = alloc_typed((ulong)T.t + 1, t_MAT);
  for (long i = 1; i <= T.t; i++) {
    GEN col = alloc_typed((ulong)T.k + 1, t_COL);
    for (long r = 1; r <= T.k; r++) col[r] = (long)gen_0;
    long ci = T.c[i], mi = mu_at(T, i);
    col[ci] = (long)T.pw(lam_at(T, ci) - mi);
    for (long r = i + 1; r <= T.l; r++) {
      long cr = T.c[r];
      GEN g = int_from_uword(T.g[i][r]), e;
      if (cr > ci)
        e = mi <= lam_at(T, cr) ? Z_mul(g, T.pw(lam_at(T, cr) - mi)) : g;
      else
        e = Z_mul(g, T.pw(lam_at(T, cr) - mi + 1));
      col[cr] = (long)e;
    }
    M[i] = (long)col;
  }
  return M;
}

// Runs the free entries through their ranges, last entry fastest.
void run_free_entries(subgroup_walk& T) {
  for (long i = 1; i <= T.t; i++)
    for (long r = i + 1; r <= T.l; r++) {
      long ci = T.c[i], cr = T.c[r], mi = mu_at(T, i), mr = mu_at(T, r), e;
      if (cr < ci)
        e = mi - mr - 1;
      else if (mi <= lam_at(T, cr))
        e = mi - mr;
      else
        e = lam_at(T, cr) - mr;
      GEN m = T.pw(e);
      if (lgefint(m) > 3) vesk_error(e_ITOS);
      T.maxg[i][r] = int_to_uword(m);
      T.g[i][r] = 1;
    }
  for (;;) {
    interrupt_point();
    const ulong av = avma;
    hand_over(T, build_matrix(T));
    avma = av;
    if (T.stopped) return;
    // The odometer: the last entry (largest i, then largest r) first.
    long i = T.t, r = T.l;
    for (;;) {
      if (i < 1) return;
      if (r <= i) {
        i--;
        r = T.l;
        continue;
      }
      if (T.g[i][r] < T.maxg[i][r]) {
        T.g[i][r]++;
        break;
      }
      T.g[i][r] = 1;
      r--;
    }
  }
}

// Distinct pivot columns c_i <= maxc_i, increasing along equal parts of mu;
// the unused columns follow in increasing order.
void choose_columns(subgroup_walk& T, long i, bool* used) {
  if (T.stopped) return;
  if (i > T.t) {
    long r = T.t;
    for (long c = 1; c <= T.l; c++)
      if (!used[c]) T.c[++r] = c;
    if (debug_level >= 3) {
      err_printf("    column selection:");
      for (long j = 1; j <= T.l; j++) err_printf(" %ld", T.c[j]);
      err_printf("\n");
    }
    run_free_entries(T);
    return;
  }
  long start = (i > 1 && T.mu[i - 1] == T.mu[i - 2]) ? T.c[i - 1] + 1 : 1;
  for (long c = start; c <= T.maxc[i] && !T.stopped; c++) {
    if (used[c]) continue;
    used[c] = true;
    T.c[i] = c;
    choose_columns(T, i + 1, used);
    used[c] = false;
  }
}

// Every subgroup of type mu (the current T.mu of length T.t).
void subgroups_of_type(subgroup_walk& T) {
  if (T.t == 0) {
    GEN M = alloc_typed(2, t_MAT);
    GEN col = alloc_typed((ulong)T.k + 1, t_COL);
    for (long r = 1; r <= T.k; r++) col[r] = (long)gen_0;
    M[1] = (long)col;
    hand_over(T, M);
    return;
  }
  if (T.l == 1) {
    GEN M = alloc_typed(2, t_MAT);
    GEN col = alloc_typed((ulong)T.k + 1, t_COL);
    for (long r = 1; r <= T.k; r++) col[r] = (long)gen_0;
    col[1] = (long)T.pw(T.lambda[0] - T.mu[0]);
    M[1] = (long)col;
    hand_over(T, M);
    return;
  }
  if (debug_level >= 1) {
    err_printf("  subgroup:");
    for (long i = 0; i < T.t; i++) err_printf(" %ld", T.mu[i]);
    err_printf("\n");
  }
  for (long i = 1; i <= T.t; i++) {
    long n = 0;
    for (long r = 0; r < T.l; r++)
      if (T.lambda[r] >= T.mu[i - 1]) n++;
    T.maxc[i] = n;
  }
  bool used[65] = {};
  choose_columns(T, 1, used);
}

// The subgroups J kept for a type of weight w with an upper bound.
GEN keep_prime_to_p(const subgroup_walk& T, long weight_lost) {
  if (T.bound.kind != B_UPPER) return T.subq;
  GEN lim = Z_divexact(Z_sub(T.bound.B, Z_mod(T.bound.B, T.pw(weight_lost))), T.pw(weight_lost));
  long n = lg(T.subq) - 1, m = 0;
  GEN z = alloc_typed((ulong)n + 1, t_VEC);
  for (long j = 1; j <= n; j++)
    if (Z_cmp(comp(T.subq_index, j), lim) <= 0) z[++m] = (long)comp(T.subq, j);
  set_lg(z, m + 1);
  return z;
}

void walk_types(subgroup_walk& T) {
  long total = 0;
  for (long i = 0; i < T.l; i++) total += T.lambda[i];
  long wmin = 0, wexact = -1;
  if (T.bound.kind == B_UPPER) {
    // The least weight w with p^(|lambda| - w) <= B.
    while (wmin < total && Z_cmp(T.pw(total - wmin), T.bound.B) > 0) wmin++;
  } else if (T.bound.kind == B_EXACT) {
    GEN r;
    wexact = total - Z_pvalrem(T.bound.B, T.p, &r);
    if (wexact < 0) return;
  }
  if (debug_level >= 1) {
    err_printf("\ngroup:");
    for (long i = 0; i < T.l; i++) err_printf(" %ld", T.lambda[i]);
    err_printf("\n");
  }
  for (long i = 0; i < T.l; i++) T.mu[i] = 0;
  for (;;) {
    long len = 0, w = 0;
    for (long i = 0; i < T.l; i++)
      if (T.mu[i]) len = i + 1, w += T.mu[i];
    bool ok = T.bound.kind == B_EXACT ? w == wexact : w >= wmin;
    if (ok) {
      const ulong av = avma;
      timer_rec ti;
      if (debug_level >= 1) timer_start(&ti);
      T.t = len;
      T.kept = T.subq ? keep_prime_to_p(T, total - w) : nullptr;
      T.countsub = 0;
      if (!T.kept || lg(T.kept) > 1) subgroups_of_type(T);
      if (T.stopped) {
        avma = av;
        return;
      }
      GEN alpha = nullptr;
      if (debug_level >= 1 || T.check) {
        alpha = alpha_count(T);
        if (T.kept) alpha = Z_mul(alpha, int_from_word(lg(T.kept) - 1));
      }
      if (debug_level >= 1) {
        err_printf("  alpha_lambda(mu,p) = %Z\n", alpha);
        err_printf("  countsub = %ld\n", T.countsub);
        timer_msg_at(&ti, "for this type");
      }
      if (T.check && !Z_equal_sword(T.countsub, alpha)) {
        err_printf("  alpha = %Z\n", alpha);
        vesk_error(e_BUG, "forsubgroup (alpha != countsub)");
      }
      avma = av;
    }
    // The next mu below lambda.
    T.mu[0]++;
    if (T.mu[0] <= T.lambda[0]) continue;
    long j = 1;
    while (j < T.l && !(T.mu[j] < T.lambda[j] && T.mu[j] < T.mu[j - 1])) j++;
    if (j >= T.l) return;
    T.mu[j]++;
    for (long i = 0; i < j; i++) T.mu[i] = T.mu[j];
  }
}

GEN list_of_cyc(GEN cyc, subgroup_bound b, GEN excluded);

void engine(GEN cyc, subgroup_bound bound, subgroup_fun fun, void* data, bool check) {
  const ulong av = avma;
  subgroup_walk T;
  T.cyc = cyc;
  T.k = lg(cyc) - 1;
  T.bound = bound;
  T.fun = fun;
  T.data = data;
  T.check = check;
  if (T.k == 0) {
    if (bound.kind != B_EXACT || Z_equal_sword(1, bound.B)) fun(data, alloc_typed(1, t_MAT));
    avma = av;
    return;
  }
  if (T.k > 63) vesk_error(e_MISC, "too many cyclic factors in forsubgroup");
  // The prime of the longest type (the first such).
  GEN P = comp(Z_factor_full(comp(cyc, 1)), 1);
  long best = 0, bestlen = 0;
  for (long i = 1; i < lg(P); i++) {
    long len = 0;
    for (long j = 1; j <= T.k; j++) {
      GEN q;
      if (Z_divides(comp(cyc, j), comp(P, i), &q)) len++;
    }
    if (len > bestlen) best = i, bestlen = len;
  }
  T.p = comp(P, best);
  T.l = bestlen;
  GEN I = alloc_typed((ulong)T.k + 1, t_VEC);
  for (long j = 1; j <= T.k; j++) {
    GEN r;
    long v = Z_pvalrem(comp(cyc, j), T.p, &r);
    if (j <= T.l) T.lambda[j - 1] = v;
    I[j] = (long)r;
  }
  // Powers up to the weight of lambda: the bound is compared with them.
  long weight = 0;
  for (long j = 0; j < T.l; j++) weight += T.lambda[j];
  T.powp = alloc_typed((ulong)weight + 3, t_VEC);
  T.powp[1] = (long)gen_1;
  for (long e = 1; e <= weight + 1; e++) T.powp[e + 1] = (long)Z_mul(comp(T.powp, e), T.p);

  if (lg(P) > 2) {
    // The part prime to p first: its subgroups, full size, times p^lambda_1.
    long n = T.k;
    while (n && Z_equal_sword(1, comp(I, n))) n--;
    GEN Ic = alloc_typed((ulong)n + 1, t_VEC);
    for (long j = 1; j <= n; j++) Ic[j] = (long)comp(I, j);
    subgroup_bound bI = bound;
    if (bound.kind == B_EXACT) {
      GEN r;
      Z_pvalrem(bound.B, T.p, &r);
      bI.B = r;
    }
    GEN L = list_of_cyc(Ic, bI, nullptr);
    long m = lg(L) - 1;
    T.subq = alloc_typed((ulong)m + 1, t_VEC);
    T.subq_index = alloc_typed((ulong)m + 1, t_VEC);
    GEN scale = T.pw(T.lambda[0]);
    for (long j = 1; j <= m; j++) {
      GEN J = comp(L, j);
      GEN F = matid(T.k);
      for (long a = 1; a <= n; a++)
        for (long b = 1; b <= n; b++) compref(comp(F, b), a) = mcoef(J, a, b);
      T.subq_index[j] = (long)hnf_diagprod(J);
      T.subq[j] = (long)gtimes(F, scale);
    }
    T.expoI = comp(Ic, 1);
    if (debug_level >= 3) err_printf("(lifted) subgp of prime to %Z part:\n%Z\n", T.p, T.subq);
  } else if (bound.kind == B_EXACT) {
    GEN r;
    Z_pvalrem(bound.B, T.p, &r);
    if (!Z_equal_sword(1, r)) {
      avma = av;
      return;
    }
  }
  walk_types(T);
  if (debug_level >= 1 && !T.stopped) err_printf("nb subgroup = %ld\n", T.total);
  avma = av;
}

// ---------------------------------------------------------------------------
// The list builder: the HNF of (diag(cyc) | H), skipped when it holds an
// excluded element, kept as the words of its upper triangle.

struct list_builder {
  GEN cyc;
  long k;
  GEN excluded;
  std::vector<long> words;
  long count = 0;
};

bool list_collect(void* data, GEN H) {
  list_builder* L = (list_builder*)data;
  const ulong av = avma;
  GEN M = L->k ? hnf0(concat(matdiagonal(L->cyc), H), 1) : H;
  if (L->excluded)
    for (long i = 1; i < lg(L->excluded); i++)
      if (hnf_invimage(M, comp(L->excluded, i))) {
        avma = av;
        return false;
      }
  try {
    for (long j = 1; j <= L->k; j++)
      for (long i = 1; i <= j; i++) L->words.push_back(int_to_word(mcoef(M, i, j)));
  } catch (const std::bad_alloc&) {
    vesk_error(e_MEM);
  }
  L->count++;
  avma = av;
  return false;
}

// Matrices of size full from the stored triangles of size k.
GEN rebuild_list(const list_builder& L, long full) {
  GEN z = alloc_typed((ulong)L.count + 1, t_VEC);
  size_t w = 0;
  for (long s = 1; s <= L.count; s++) {
    GEN M = matid(full);
    for (long j = 1; j <= L.k; j++)
      for (long i = 1; i <= j; i++) compref(comp(M, j), i) = int_from_word(L.words[w++]);
    z[s] = (long)M;
  }
  return z;
}

GEN list_of_cyc(GEN cyc, subgroup_bound b, GEN excluded) {
  list_builder L;
  L.cyc = cyc;
  L.k = lg(cyc) - 1;
  L.excluded = excluded;
  engine(cyc, b, list_collect, &L, excluded == nullptr);
  return rebuild_list(L, L.k);
}

// The excluded elements cut to the first k coordinates (the others lie
// in trivial factors).
GEN cut_columns(GEN X, long k) {
  if (!X) return nullptr;
  long n = lg(X) - 1;
  GEN z = alloc_typed((ulong)n + 1, t_VEC);
  for (long i = 1; i <= n; i++) {
    GEN x = comp(X, i), c = alloc_typed((ulong)k + 1, t_COL);
    if (!is_vec_type(typ(x)) || lg(x) - 1 < k) vesk_error(e_TYPE, "subgrouplist");
    for (long r = 1; r <= k; r++) {
      if (typ(comp(x, r)) != t_INT) vesk_error(e_TYPE, "subgrouplist");
      c[r] = (long)comp(x, r);
    }
    z[i] = (long)c;
  }
  return z;
}

struct forsub_record {
  entree* ep;
  const char* seq;
};

bool forsub_visit(void* data, GEN H) {
  forsub_record* r = (forsub_record*)data;
  var_set(r->ep, H);
  eval_body(r->seq);
  return loop_status() != 0;
}

}  // namespace

// ---------------------------------------------------------------------------
// Entries.

void subgroup_walk_cyc(GEN G, GEN bound, subgroup_fun fun, void* data) {
  const ulong av = avma;
  long full;
  GEN cyc = read_structure(G, "forsubgroup", &full);
  engine(cyc, read_bound(bound), fun, data, true);
  avma = av;
}

static GEN subgrouplist_full(GEN G, GEN bound, GEN excluded, const char* name) {
  const ulong av = avma;
  long full;
  GEN cyc = read_structure(G, name, &full);
  subgroup_bound b = read_bound(bound);
  list_builder L;
  L.cyc = cyc;
  L.k = lg(cyc) - 1;
  L.excluded = cut_columns(excluded, L.k);
  engine(cyc, b, list_collect, &L, excluded == nullptr);
  avma = av;
  return rebuild_list(L, full);
}

GEN subgrouplist_cyc(GEN cyc, GEN bound) { return subgrouplist_full(cyc, bound, nullptr, "subgrouplist"); }

GEN subgrouplist_flag(GEN cyc, GEN bound, GEN excluded) {
  return subgrouplist_full(cyc, bound, excluded, "subgrouplist");
}

GEN subgrouplist0(GEN G, GEN bound, long flag, long prec) {
  (void)prec;
  if (typ(G) != t_VEC && typ(G) != t_COL) vesk_error(e_TYPE, "subgrouplist");
  // A vector whose first entry is no integer is a ray class group.
  if (lg(G) > 1 && typ(comp(G, 1)) != t_INT) return subgrouplist_bnr(G, bound, flag);
  return subgrouplist_cyc(G, bound);
}

void forsubgroup(entree* ep, GEN G, GEN bound, const char* seq) {
  const ulong av = avma;
  forsub_record r{ep, seq};
  var_binding bind(ep, gen_0);
  subgroup_walk_cyc(G, bound, forsub_visit, &r);
  bind.release();
  avma = av;
}

}  // namespace vesk
