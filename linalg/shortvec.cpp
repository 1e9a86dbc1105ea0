// Vectors of small norm of positive definite quadratic forms: the search in
// machine doubles after an integral LLL (the minimum, the vectors up to a
// bound, counts by norm, the rank of the perfection), and the search in
// multiprecision after two floating reductions, which a check record can
// steer.
#include <cmath>

#include "generic/perm.h"
#include "linalg/linalg_local.h"
#include "transcendental/transcendental.h"

namespace vesk {

using namespace lin;

GEN lll_alloc_typed(long n, long t) { return alloc_typed((ulong)n, t); }

namespace {

// n doubles on the object stack, 8-aligned, inside a leaf object so that the
// stack stays walkable.
double* stack_doubles(long n) {
  GEN z = alloc_typed((ulong)(2 * n + 3), t_VECSMALL);
  return (double*)(((ulong)(z + 1) + 7) & ~7UL);
}

double to_double(GEN x) {
  if (typ(x) == t_INT) return any_to_double(x);
  if (typ(x) == t_REAL) return rtodbl(x);
  ulong av = avma;
  double d = rtodbl(gtofp(x, 4));
  avma = av;
  return d;
}

// The integer vector u x of the coordinates x (n words).
// A count of vectors, which may pass a word.
GEN int_from_count(long long c) {
  if (c <= 0x7fffffffLL) return int_from_word((long)c);
  GEN hi = gmul2n(int_from_uword((ulong)((unsigned long long)c >> 32)), 32);
  return gplus(hi, int_from_uword((ulong)(c & 0xffffffffLL)));
}

GEN coords_to_col(const long* x, long n) {
  GEN c = alloc_typed((ulong)n + 1, t_COL);
  for (long i = 1; i <= n; i++) c[i] = (long)int_from_word(x[i]);
  return c;
}

// Incremental rank of the symmetric products x_i x_j of the vectors met,
// over the rationals: an echelon basis of rows with their pivot columns.
struct perfection_rank {
  GEN rows;   // t_VEC of echelon rows (t_VEC of N entries)
  GEN pivot;  // t_VECSMALL: pivot column of each row
  long rank, N;
  void reset(long n) {
    N = n;
    rank = 0;
    rows = zero_vec(N);  // collected while filling: no unset slots
    pivot = alloc_typed((ulong)N + 1, t_VECSMALL);
  }
  // Adds the vector x (n coordinates); true when the rank grew.
  bool add(const long* x, long n) {
    GEN w = alloc_typed((ulong)N + 1, t_VEC);
    long c = 1;
    for (long i = 1; i <= n; i++)
      for (long j = i; j <= n; j++) w[c++] = (long)int_from_word(x[i] * x[j]);
    for (long r = 1; r <= rank; r++) {
      long p = pivot[r];
      GEN f = comp(w, p);
      if (gtestzero(f)) continue;
      GEN row = comp(rows, r);
      for (long j = p; j <= N; j++) w[j] = (long)gminus(comp(w, j), gtimes(f, comp(row, j)));
    }
    long p = 1;
    while (p <= N && gtestzero(comp(w, p))) p++;
    if (p > N) return false;
    GEN inv = gquotient(gen_1, comp(w, p));
    for (long j = p; j <= N; j++) w[j] = (long)gtimes(comp(w, j), inv);
    // keep the basis reduced on the new pivot column
    for (long r = 1; r <= rank; r++) {
      GEN row = comp(rows, r);
      GEN f = comp(row, p);
      if (gtestzero(f)) continue;
      for (long j = 1; j <= N; j++) row[j] = (long)gminus(comp(row, j), gtimes(f, comp(w, j)));
    }
    rank++;
    rows[rank] = (long)w;
    pivot[rank] = p;
    return true;
  }
};

}  // namespace

GEN minim0(GEN a, GEN bound, GEN maxnum, long flag) {
  if (!maxnum) vesk_error(e_MISC, "maximal number of vectors must be provided");
  ulong av0 = avma;
  if (!bound) bound = gen_0;
  bound = gfloor(bound);
  if (typ(bound) != t_INT || typ(maxnum) != t_INT || typ(a) != t_MAT) vesk_error(e_TYPE, "minim0");
  GEN counts = nullptr;
  switch (flag) {
    case 0: case 2: break;
    case 1:
      if (!sgn(bound)) vesk_error(e_MISC, "bound = 0 in minim2");
      break;
    case 3: case 4: {
      long B = int_to_word(bound);
      if (B < 1) return alloc_typed(1, t_VECSMALL);
      counts = alloc_typed((ulong)B + 1, t_VECSMALL);
      for (long i = 1; i <= B; i++) counts[i] = 0;
      if (flag == 4) bound = Z_shift(bound, 1);
      break;
    }
    default: vesk_error(e_FLAG, "minim0");
  }
  long n = ncols(a);
  if (!n) {
    switch (flag) {
      case 2: avma = av0; return gen_0;
      case 0: avma = av0; return make_vec3(gen_0, gen_0, empty_mat());
      case 1: avma = av0; return alloc_typed(1, t_VEC);
      default: return counts;
    }
  }
  GEN h = nullptr, fl = nullptr, u;
  lllint_marked(nullptr, a, 100, 1, &h, &fl, nullptr);
  u = h ? lll_split_kernel(h, fl, LLLF_IMAGE | LLLF_GRAM) : lll_small_case(a, LLLF_IMAGE | LLLF_GRAM);
  if (lg(u) != lg(a)) vesk_error(e_MISC, "not a definite form in minim0");
  GEN ar = qf_base_change(a, u, 0);
  GEN r = sqred1_checked(mat_to_fp(ar, 4));
  // q(i, j) for j > i and the diagonal v, as doubles
  double* q = stack_doubles(n * n);
  double* v = stack_doubles(n + 1);
  double* y = stack_doubles(n + 1);
  double* z = stack_doubles(n + 1);
  auto Q = [&](long i, long j) -> double& { return q[(i - 1) * n + (j - 1)]; };
  for (long i = 1; i <= n; i++) {
    v[i] = to_double(mcoef(r, i, i));
    for (long j = i + 1; j <= n; j++) Q(i, j) = to_double(mcoef(r, i, j));
  }
  GEN xs = lll_alloc_typed(n + 1, t_VECSMALL);
  long* x = xs;
  long ibound;
  double dbound, m;
  bool minimum_mode = flag == 2 || !sgn(bound);
  if (minimum_mode) {
    double d = to_double(mcoef(ar, 1, 1));
    for (long i = 2; i <= n; i++) {
      double e = to_double(mcoef(ar, i, i));
      if (e < d) d = e;
    }
    ibound = (long)d;
    dbound = (double)ibound;
    m = -1;
  } else {
    dbound = to_double(bound);
    ibound = int_to_word_or_zero(bound);
    m = 0;
  }
  double lim = dbound + 0.0001;
  if (lim == dbound) vesk_error(e_PREC, "minim0");
  long maxn = 0;
  GEN store = nullptr;
  if (flag == 0) {
    maxn = int_to_word(maxnum);
    if (maxn < 0) vesk_error(e_MISC, "negative number of vectors in minim0");
    store = zero_vec(maxn);
  }
  perfection_rank pr;
  long Np = n * (n + 1) / 2;
  if (flag == 2) pr.reset(Np);
  ulong av = avma, lim_stack = gc_limit(av);
  long long count = 0;  // a large bound finds more vectors than a word counts
  for (long i = 1; i <= n; i++) x[i] = 0, y[i] = z[i] = 0;
  long k = n;
  x[n] = (long)std::sqrt(lim / v[n]);
  for (;;) {
    // the counting modes allocate nothing, so the interrupt is polled here
    if (pending_interrupts) ctrlc_dispatch();
    // at level k: go up while the partial norm exceeds the bound
    bool done = false;
    for (;;) {
      double p = (double)x[k] + z[k];
      double t = p * p * v[k] + y[k];
      if (t > lim) {
        if (++k > n) {
          done = true;
          break;
        }
        x[k]--;
        continue;
      }
      if (k == 1) break;
      k--;
      double s = 0;
      for (long j = k + 1; j <= n; j++) s += (double)x[j] * Q(k, j);
      z[k] = s;
      y[k] = t;
      x[k] = (long)std::floor(std::sqrt((lim - y[k]) / v[k]) - z[k]);
    }
    if (done) break;
    if (x[1] == 0 && y[1] <= 0.0001) break;
    double p = (double)x[1] + z[1];
    double t = p * p * v[1] + y[1];
    if (minimum_mode) {
      long rr = (long)std::floor(t + 0.5);
      if (rr < ibound) {
        ibound = rr;
        lim = (double)rr + 0.0001;
        count = 0;
        if (flag == 2) {
          avma = av;
          pr.reset(Np);
        }
      }
    } else if (flag == 1) {
      GEN res = make_vec2(int_from_word((long)std::floor(t + 0.5)), gtimes(u, coords_to_col(x, n)));
      return gc_result(av0, res);
    } else if (t > m) {
      m = t;
    }
    count++;
    if (flag == 0 && count <= maxn) store[count] = (long)coords_to_col(x, n);
    if (flag == 3) counts[(long)(t + 0.5)]++;
    if (flag == 4) {
      long kk = (long)(t + 0.5);
      if (!(kk & 1)) counts[kk >> 1]++;
    }
    if (flag == 2) {
      if (pr.add(x, n)) {
        if (debug_level > 1) err_printf("*");
        if (pr.rank == Np) {
          if (debug_level > 1) err_printf("\n");
          avma = av0;
          return int_from_word(Np);
        }
      } else if (debug_level > 1) {
        err_printf(".");
      }
      if (low_stack(lim_stack)) {
        if (debugmem_level > 1) vesk_warn(e_WARNMEM, "minim0, rank>=%ld", pr.rank);
        gerepile_all(av, 2, &pr.rows, &pr.pivot);
      }
    }
    x[1]--;
  }
  switch (flag) {
    case 2: {
      long rk = pr.rank;
      avma = av0;
      return int_from_word(rk);
    }
    case 1: avma = av0; return alloc_typed(1, t_VEC);
    case 3: case 4: return counts;
    default: break;
  }
  long kept = count < maxn ? (long)count : maxn;
  GEN L = alloc_typed((ulong)kept + 1, t_MAT);
  for (long i = 1; i <= kept; i++) L[i] = store[i];
  GEN mm = m >= 0 ? int_from_word((long)std::floor(m + 0.5)) : int_from_word(ibound);
  GEN res = make_vec3(int_from_count(2 * count), mm, gtimes(u, L));
  return gc_result(av0, res);
}

// ---------------------------------------------------------------------------
// The multiprecision search.

namespace {

// 0.95, the share of the bound below which a vector shrinks it.
GEN real_095() { return R_div_sword(real_from_word(95, 3), 100); }

// x_k moves to its next value around the centre.
void next_value(GEN x, GEN step, GEN y, long k) {
  if (!sgn(comp(y, k))) {
    x[k] = (long)Z_add_sword(comp(x, k), 1);
    return;
  }
  long s = step[k];
  x[k] = (long)Z_add_sword(comp(x, k), s);
  step[k] = s > 0 ? -(s + 1) : 1 - s;
}

GEN column_of(GEN x, long n) {
  GEN c = alloc_typed((ulong)n + 1, t_COL);
  for (long i = 1; i <= n; i++) c[i] = (long)gdup(comp(x, i));
  return c;
}

}  // namespace

GEN smallvectors(GEN q, GEN bound, long maxnum, fp_check* check) {
  long n = ncols(q);
  long p = precision_of(q);
  if (!p) p = 4;
  long eps_e = -16 * (p - 2);
  GEN eps = real_pow2(eps_e, 3);
  ulong av0 = avma;
  GEN lim1, lim2;
  bool minimum_mode = !bound;
  if (bound) {
    lim1 = mp_add(bound, eps);
    lim2 = mp_mul(bound, real_095());
  } else {
    // The first basis vector has norm q(1, 1): the minimum is at most that.
    GEN b = mcoef(q, 1, 1);
    lim1 = mp_add(b, eps);
    lim2 = mp_sub(b, eps);
  }
  if (debug_level > 0) err_printf("smallvectors looking for norm < %Z\n", gtofp(lim1, 3));
  long stockmax = maxnum < 0 ? 200 : maxnum;
  // the slots not yet filled must be valid objects, for the collections
  GEN store = zero_vec(stockmax);
  GEN norms = check ? zero_vec(stockmax) : nullptr;
  long s = check ? check->skipfirst : 0;
  GEN x = alloc_typed((ulong)n + 1, t_VEC), y = alloc_typed((ulong)n + 1, t_VEC);
  GEN z = alloc_typed((ulong)n + 1, t_VEC), step = alloc_typed((ulong)n + 1, t_VECSMALL);
  for (long i = 1; i <= n; i++) {
    x[i] = (long)gen_0;
    y[i] = z[i] = (long)gen_0;
    step[i] = 1;
  }
  GEN m = gen_0;
  long long count = 0;
  long refused = 1;
  bool stop = false;
  GEN qprec_tol = real_pow2(-16 * (p - 2), 3);
  ulong av = avma, lim = gc_limit(av, 2);
  long k = n;
  auto level_passes = [&](long kk, GEN* pout) {
    GEN c = mp_add(comp(x, kk), comp(z, kk));
    GEN pp = mp_mul(mp_mul(c, c), mcoef(q, kk, kk));
    *pout = pp;
    GEN lhs = mp_sub(mp_add(pp, comp(y, kk)), lim1);
    return mp_cmp(lhs, mp_mul(pp, qprec_tol)) <= 0;
  };
  // Full storage with a record: the stored vectors by increasing norm,
  // from the first one the check accepts, as long as their norm stays
  // within the bound it sets.
  auto filter_by_norm = [&]() {
    if (debug_level > 0) err_printf("sorting...\n");
    GEN nv = vec_slice(norms, 1, count);
    GEN perm = sort_index_small(nv);
    GEN st = zero_vec(stockmax), nr = zero_vec(stockmax);
    long kept = 0;
    for (long i = 1; i <= count; i++) {
      long j = perm[i];
      GEN t = comp(nv, j);
      if (!kept) {
        if (check->check && !check->check(check->data, comp(store, j))) continue;
        lim1 = mp_add(t, eps);
      } else if (mp_cmp(t, lim1) > 0) {
        break;
      }
      kept++;
      st[kept] = store[j];
      nr[kept] = (long)t;
    }
    store = st;
    norms = nr;
    count = kept;
    refused = 0;
    if (kept) {
      lim1 = mp_add(comp(norms, kept), eps);
      lim2 = mp_mul(lim1, real_095());
    }
  };
  auto process = [&](GEN t) {
    if (!check && minimum_mode) {
      if (mp_cmp(t, lim2) < 0) {
        lim1 = mp_add(t, eps);
        lim2 = mp_sub(t, eps);
        count = 0;
      }
    } else if (!check) {
      if (mp_cmp(t, m) > 0) m = t;
    }
    if (check && refused < 5 && mp_cmp(t, lim2) < 0) {
      GEN val = check->check ? check->check(check->data, x) : gen_1;
      if (!val) {
        refused++;
        return;
      }
      if (debug_level > 4) err_printf("New bound: %Z", t);
      lim1 = mp_add(t, eps);
      lim2 = mp_mul(lim1, real_095());
      count = 0;
      refused = 0;
    }
    count++;
    if (count <= stockmax) {
      store[count] = (long)column_of(x, n);
      if (norms) norms[count] = (long)t;
    }
    if (count == stockmax) {
      if (maxnum < 0 && !(maxnum == -1 && stockmax >= 10000)) {
        long ns = 2 * stockmax;
        GEN st = zero_vec(ns);
        for (long i = 1; i <= stockmax; i++) st[i] = store[i];
        store = st;
        if (norms) {
          GEN nr = zero_vec(ns);
          for (long i = 1; i <= stockmax; i++) nr[i] = norms[i];
          norms = nr;
        }
        stockmax = ns;
      } else if (check) {
        filter_by_norm();
      } else if (maxnum >= 0 && bound) {
        stop = true;
      }
    }
  };
  // Test level k; on failure try the next value once more.
  for (;;) {
    if (stop) break;
    GEN pp;
    bool pass = level_passes(k, &pp);
    if (!pass) {
      next_value(x, step, y, k);
      pass = level_passes(k, &pp);
    }
    if (!pass) {
      // up
      bool ended = false;
      for (;;) {
        step[k] = 1;
        if (++k > n) {
          ended = true;
          break;
        }
        next_value(x, step, y, k);
        break;
      }
      if (ended) break;
      continue;
    }
    if (k > 1) {
      // down
      long j = k - 1;
      GEN sz = gen_0;
      for (long l = k; l <= n; l++) sz = mp_add(sz, mp_mul(mcoef(q, j, l), comp(x, l)));
      z[j] = (long)sz;
      GEN yj = mp_add(pp, comp(y, k));
      y[j] = (long)yj;
      if (mp_cmp(yj, lim1) <= 0 && (j > s || sgn(comp(y, s)))) {
        x[j] = (long)ground(negation(sz));
        step[j] = 1;
        k = j;
      } else {
        // up from level j at once
        k = j;
        step[k] = 1;
        k++;
        if (k > n) break;
        next_value(x, step, y, k);
      }
    } else {
      GEN t = mp_add(pp, comp(y, 1));
      if ((sgn(comp(x, 1)) || sgn(comp(y, 1))) && mp_cmp(t, lim1) <= 0) process(t);
      next_value(x, step, y, 1);
    }
    if (low_stack(lim)) {
      if (debugmem_level > 1) vesk_warn(e_WARNMEM, "smallvectors");
      GEN* vars[] = {&x, &y, &z, &store, &lim1, &lim2, &m, &norms};
      gerepile_many(av, vars, norms ? 8 : 7);
    }
  }
  long kept = count < stockmax ? (long)count : stockmax;
  if (!check) {
    GEN L = alloc_typed((ulong)kept + 1, t_MAT);
    for (long i = 1; i <= kept; i++) L[i] = store[i];
    GEN mm = minimum_mode ? mp_sub(lim1, eps) : m;
    return gc_result(av0, make_vec3(int_from_count(2 * count), mm, L));
  }
  // with a record: by increasing norm, accepted ones up to the bound
  if (debug_level > 0) err_printf("final sort & check...\n");
  GEN nv = alloc_typed((ulong)kept + 1, t_VEC);
  for (long i = 1; i <= kept; i++) nv[i] = norms[i];
  GEN perm = sort_index_small(nv);
  GEN vals = alloc_typed((ulong)kept + 1, t_VEC), vecs = alloc_typed((ulong)kept + 1, t_VEC);
  long c = 0;
  bool have = false;
  for (long i = 1; i <= kept; i++) {
    long j = perm[i];
    GEN t = comp(nv, j);
    if (have && mp_cmp(t, lim1) > 0) break;
    GEN val = check->check ? check->check(check->data, comp(store, j)) : gen_1;
    if (!val) continue;
    if (!have) {
      have = true;
      lim1 = mp_add(t, eps);
    }
    c++;
    vals[c] = (long)val;
    vecs[c] = store[j];
  }
  set_lg(vals, (ulong)c + 1);
  set_lg(vecs, (ulong)c + 1);
  return gc_result(av0, make_vec2(vals, vecs));
}

// A form the reductions find not positive definite: null for a caller with
// a check record, an error for the command, which has no null to return.
static GEN not_definite(ulong av, fp_check* check) {
  if (!check) vesk_error(e_MISC, "not a definite form in fincke_pohst");
  avma = av;
  return nullptr;
}

// The precision of a Gram matrix, measured against its largest entry. An
// entry that cancelled to a short real (an exact zero of the form, such as a
// trace that vanishes, computed from embeddings) is known to the same absolute
// accuracy as the large entries: its own short length would cut the whole
// search to one mantissa word, at every precision of the input. 0 when exact.
static long gram_precision(GEN a) {
  long E = gexpo(a), p = 0, top = 0;
  for (long j = 1; j < lg(a); j++) {
    GEN c = comp(a, j);
    for (long i = 1; i < lg(c); i++) {
      GEN x = comp(c, i);
      long q = precision_of(x);
      if (!q) continue;
      if (q > top) top = q;
      long e = (typ(x) == t_REAL && !sgn(x)) ? expo(x) : gexpo(x);
      long rel = E > e ? q + ((E - e) >> 5) : q;
      if (typ(x) == t_REAL && !sgn(x)) rel = E > e ? 2 + ((E - e) >> 5) : 2;
      if (!p || rel < p) p = rel;
    }
  }
  return p > top ? top : p;
}

GEN fincke_pohst(GEN a, GEN bound, long maxnum, long prec, fp_check* check) {
  ulong av = avma;
  GEN r, u = nullptr;
  long i;
  if (typ(a) == t_VEC) {
    r = comp(a, 1);
    i = precision_of(r);
    if (!i) i = prec;
  } else {
    if (typ(a) != t_MAT) vesk_error(e_TYPE, "fincke_pohst");
    if (lg(a) == 1) {
      if (check) vesk_error(e_MISC, "dimension 0 in fincke_pohst");
      return make_vec3(gen_0, gen_0, empty_mat());
    }
    i = gram_precision(a);
    bool exact = !i;
    if (exact) i = prec;
    if (debug_level > 2) err_printf("first LLL: prec = %ld\n", i);
    u = lllfp(nullptr, a, 4, 1, 2 * i - 2, 1);
    if (!u) return not_definite(av, check);
    GEN ar = qf_base_change(a, u, 0);
    if (exact) {
      long e = (gexpo(ar) + 31) / 32 + 4;
      if (e > i) i = e;
      if (prec > i) i = prec;
    }
    r = sqred1(ar);
    if (!r) return not_definite(av, check);
    long n = ncols(r);
    for (long k = 1; k <= n; k++) {
      GEN sq = sqrtr(gtofp(mcoef(r, k, k), i));
      entry(r, k, k) = sq;
      for (long j = k + 1; j <= n; j++) entry(r, k, j) = gtimes(sq, mcoef(r, k, j));
    }
  }
  long n = ncols(r);
  GEN rdual = gtrans(matsolve(r, nullptr));
  if (debug_level > 2) err_printf("Fincke-Pohst, final LLL: prec = %ld\n", i);
  GEN v = lllfp(nullptr, rdual, 100, 1, 0, 0);
  if (v) {
    rdual = gtimes(rdual, v);
    GEN w = matsolve(gtrans(v), nullptr);
    r = gtimes(r, w);
    u = u ? gtimes(u, w) : w;
  }
  // columns by decreasing norm of the dual vectors
  GEN norms = alloc_typed((ulong)n + 1, t_VEC);
  for (long k = 1; k <= n; k++) norms[k] = (long)gnorml2(comp(rdual, k));
  GEN perm = sort_index_small(norms);
  GEN r2 = alloc_typed((ulong)n + 1, t_MAT), u2 = u ? alloc_typed((ulong)n + 1, t_MAT) : nullptr;
  for (long k = 1; k <= n; k++) {
    long j = perm[n + 1 - k];
    r2[k] = r[j];
    if (u) u2[k] = u[j];
  }
  r = r2;
  u = u2;
  long qprec = precision_of(norms);
  if (!qprec) qprec = i;
  GEN res = with_trap(
      e_PREC,
      [&]() -> GEN {
        GEN b = bound;
        if (check && check->init) b = check->init(check, r, u);
        GEN q = qf_cholesky_R(r, qprec);
        if (!q) vesk_error(e_PREC, "fincke_pohst");
        return smallvectors(q, b, maxnum, check);
      },
      []() -> GEN { return nullptr; });
  if (check) {
    if (check->post) res = check->post(check, res, u);
    return res ? gc_result(av, res) : (avma = av, nullptr);
  }
  if (!res) vesk_error(e_PREC, "fincke_pohst");
  GEN L = comp(res, 3);
  return gc_result(av, make_vec3(gdup(comp(res, 1)), gdup(comp(res, 2)), u ? gtimes(u, L) : L));
}

// ---------------------------------------------------------------------------
// Commands.

GEN qfminim(GEN x, GEN bound, GEN maxnum, long flag, long prec) {
  switch (flag) {
    case 0: return minim0(x, bound, maxnum, 0);
    case 1: return minim0(x, bound, gen_0, 1);
    case 2: {
      long m = maxnum ? int_to_word(maxnum) : -2;
      // a zero bound asks for the minimum, as with the other flags
      if (bound && gtestzero(bound)) bound = nullptr;
      return fincke_pohst(x, bound, m, prec, nullptr);
    }
    default: vesk_error(e_FLAG, "qfminim");
  }
}

GEN minim(GEN x, GEN bound, GEN maxnum) { return minim0(x, bound, maxnum, 0); }
GEN minim2(GEN x, GEN bound) { return minim0(x, bound, gen_0, 1); }

GEN qfrep(GEN x, GEN B, long flag) {
  ulong av = avma;
  GEN c = minim0(x, B, gen_0, (flag & 1) ? 4 : 3);
  if (flag & 2) return c;
  return gc_result(av, Vec(c));
}

GEN qfperfection(GEN a) { return minim0(a, gen_0, gen_0, 2); }

}  // namespace vesk
