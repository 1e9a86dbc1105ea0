// Floating LLL reduction: incremental Householder decompositions of a basis,
// floating Gram-Schmidt data of a Gram matrix, size reduction and exchange
// on them, and the driver that watches its precision: it raises it on
// failure, lowers it while the reduction oscillates, and for exact input
// folds each pass into exact data and checks the result once more at a
// precision fitted to it.  Around it: the partial integral reduction and
// the qflll and qflllgram fronts.
#include "linalg/linalg_local.h"
#include "transcendental/transcendental.h"

namespace vesk {

using namespace lin;

// ---------------------------------------------------------------------------
// Numbers of the floating routines: integers (exact zeros among them) or
// reals.

long mp_cmp(GEN x, GEN y) {
  long tx = typ(x), ty = typ(y);
  if (tx == t_INT && ty == t_INT) return Z_cmp(x, y);
  if (tx == t_REAL && ty == t_REAL) return R_cmp(x, y);
  long sx = sgn(x), sy = sgn(y);
  if (sx != sy) return sx < sy ? -1 : 1;
  if (!sx) return 0;
  ulong av = avma;
  long r = tx == t_INT ? R_cmp(real_from_int(x, lg(y)), y) : R_cmp(x, real_from_int(y, lg(x)));
  avma = av;
  return r;
}

static bool is_zero_num(GEN x) { return sgn(x) == 0; }

// x / y for integers or reals; two integers give a real of prec words, not
// the truncated quotient.
static GEN num_div(GEN x, GEN y, long prec) {
  if (typ(x) == t_INT && typ(y) == t_INT) {
    if (!sgn(x)) return gen_0;
    ulong av = avma;
    return gc_result(av, R_div(real_from_int(x, prec), real_from_int(y, prec)));
  }
  return mp_div(x, y);
}

// A real that has lost its precision: one mantissa word or less for a
// magnitude of 2^16 or more.
static bool imprecise(GEN x) { return typ(x) == t_REAL && lg(x) <= 3 && expo(x) >= 16; }

GEN mat_to_fp(GEN x, long prec) {
  long t = typ(x);
  if (t != t_MAT) {
    long l = lg(x);
    GEN z = alloc_typed((ulong)l, t_COL);
    for (long i = 1; i < l; i++) {
      GEN a = comp(x, i);
      z[i] = (long)(typ(a) == t_INT && !sgn(a) ? a : gtofp(a, prec));
    }
    return z;
  }
  long l = lg(x);
  GEN z = alloc_typed((ulong)l, t_MAT);
  for (long j = 1; j < l; j++) z[j] = (long)mat_to_fp(comp(x, j), prec);
  return z;
}

// A copy of x whose entries that are not integers are reals of prec words.
static GEN nonintegers_to_fp(GEN x, long prec) {
  long l = lg(x);
  GEN z = alloc_typed((ulong)l, t_MAT);
  for (long j = 1; j < l; j++) {
    GEN c = comp(x, j);
    GEN d = alloc_typed((ulong)lg(c), t_COL);
    for (long i = 1; i < lg(c); i++) {
      GEN a = comp(c, i);
      d[i] = (long)(typ(a) == t_INT ? a : gtofp(a, prec));
    }
    z[j] = (long)d;
  }
  return z;
}

// ---------------------------------------------------------------------------
// Householder decomposition.

void householder_apply(GEN Qi, GEN r) {
  GEN c = comp(Qi, 1), v = comp(Qi, 2);
  long l = lg(v) - 1, m = lg(r) - 1, o = m - l;
  GEN s = gen_0;
  for (long i = 1; i <= l; i++) s = mp_add(s, mp_mul(comp(v, i), comp(r, o + i)));
  GEN cs = mp_mul(c, s);
  if (is_zero_num(cs)) return;
  for (long i = 1; i <= l; i++) r[o + i] = (long)mp_sub(comp(r, o + i), mp_mul(cs, comp(v, i)));
}

// The step on column r (already reflected by 1..k-1).  With B the entries
// go into row k of mu (Gram-Schmidt form), without it into column k.
long householder_step(GEN r, long k, GEN B, GEN Q, GEN mu, long prec) {
  long m = lg(r) - 1;
  GEN diag, s2;
  if (k >= m) {
    diag = comp(r, k);
    s2 = mp_mul(diag, diag);
    Q[k] = (long)gen_1;  // decomposed, nothing to reflect
  } else {
    s2 = gen_0;
    for (long i = k; i <= m; i++) s2 = mp_add(s2, mp_mul(comp(r, i), comp(r, i)));
    if (is_zero_num(s2)) return 0;
    GEN rk = comp(r, k);
    GEN s = sqrtr(typ(s2) == t_REAL ? s2 : gtofp(s2, prec));
    if (sgn(rk) < 0) s = negation(s);
    GEN v = alloc_typed((ulong)(m - k + 2), t_COL);
    v[1] = (long)mp_add(rk, s);
    for (long i = k + 1; i <= m; i++) v[i - k + 1] = r[i];
    GEN beta = sgn(rk) ? mp_add(s2, mp_mul(s, rk)) : mp_mul(s2, real_one(prec));
    Q[k] = (long)make_vec2(mp_div(real_one(prec), beta), v);
    diag = negation(s);
    if (imprecise(s2)) return 0;
  }
  if (B) {
    B[k] = (long)s2;
    for (long i = 1; i < k; i++) entry(mu, k, i) = comp(r, i);
    entry(mu, k, k) = diag;
  } else {
    for (long i = 1; i < k; i++) entry(mu, i, k) = comp(r, i);
    entry(mu, k, k) = diag;
  }
  return 1;
}

// Column k of x reflected by the reflectors 1..k-1; only the final column
// is kept, so that recomputing many columns runs in bounded stack.
static GEN reflected_column(GEN x, long k, GEN Q) {
  ulong av = avma;
  GEN r = gdup_shallow(comp(x, k));
  for (long i = 1; i < k; i++) householder_apply(comp(Q, i), r);
  return k > 1 ? gc_result(av, r) : r;
}

long householder_qr(GEN x, long n, GEN B, GEN Q, GEN mu, long prec) {
  long j0 = 1;
  while (j0 <= n && Q[j0] != (long)gen_0) j0++;
  for (long k = j0; k <= n; k++) {
    if (!householder_step(reflected_column(x, k, Q), k, B, Q, mu, prec)) return 0;
  }
  for (long i = 1; i < n; i++) {
    GEN d = mcoef(mu, i, i);
    for (long j = i + 1 > j0 ? i + 1 : j0; j <= n; j++) entry(mu, j, i) = num_div(mcoef(mu, j, i), d, prec);
  }
  return 1;
}

static GEN zero_square(long n) { return zero_mat_fresh(n, n); }

GEN qf_cholesky_R(GEN x, long prec) {
  ulong av = avma;
  long n = ncols(x);
  GEN B = zero_col(n), Q = zero_vec(n), mu = zero_square(n);
  if (!householder_qr(x, n, B, Q, mu, prec)) {
    avma = av;
    return nullptr;
  }
  for (long i = 1; i <= n; i++) entry(mu, i, i) = comp(B, i);
  return gc_result(av, gtrans(mu));
}

GEN gram_schmidt_R(GEN x, long prec) {
  ulong av = avma;
  long n = ncols(x);
  GEN B = zero_col(n), Q = zero_vec(n), mu = zero_square(n);
  for (long k = 1; k <= n; k++) {
    if (!householder_step(reflected_column(x, k, Q), k, B, Q, mu, prec)) {
      avma = av;
      return nullptr;
    }
  }
  return gc_result(av, gtrans(mu));
}

// ---------------------------------------------------------------------------
// The floating driver.

namespace {

struct lll_fp_state {
  GEN x;       // working basis or Gram matrix
  GEN h;       // transformation of this pass
  GEN mu, B, Q;
  GEN ref;     // exact reference (exact input), or the input
  GEN acc;     // accumulated transformation, or null
  GEN delta;
  long n, kmax, kmax_ever, prec, mark;
  bool gram, exact;
};

GEN& MU(lll_fp_state& s, long k, long j) { return entry(s.mu, k, j); }

bool gs_step_fp_gram(lll_fp_state& s, long k) {
  GEN r = alloc_typed((ulong)k + 1, t_COL);
  r[1] = (long)mcoef(s.x, k, 1);
  for (long j = 1; j < k; j++) {
    MU(s, k, j) = num_div(comp(r, j), comp(s.B, j), s.prec);
    GEN t = mcoef(s.x, k, j + 1);
    for (long i = 1; i <= j; i++) t = mp_sub(t, mp_mul(MU(s, j + 1, i), comp(r, i)));
    r[j + 1] = (long)t;
  }
  GEN b = comp(r, k);
  s.B[k] = (long)b;
  return sgn(b) > 0 && !imprecise(b);
}

bool gs_data(lll_fp_state& s, long k) {
  if (s.gram) return gs_step_fp_gram(s, k);
  return householder_qr(s.x, k, s.B, s.Q, s.mu, s.prec) != 0;
}

GEN num_addmul(GEN a, GEN b, GEN q) {
  if (is_zero_num(b)) return a;
  long w = int_to_word_or_zero(q);
  if (w == 1) return mp_add(a, b);
  if (w == -1) return mp_sub(a, b);
  return mp_add(a, mp_mul(q, b));
}

void fp_gram_addmul(GEN G, long k, long l, GEN q) {
  long n = ncols(G);
  GEN diag = mp_add(mcoef(G, k, k),
                    mp_mul(q, mp_add(gmul2n(mcoef(G, l, k), 1), mp_mul(q, mcoef(G, l, l)))));
  for (long i = 1; i <= n; i++) {
    if (i == k) continue;
    GEN v = num_addmul(mcoef(G, i, k), mcoef(G, i, l), q);
    entry(G, i, k) = v;
    entry(G, k, i) = v;
  }
  entry(G, k, k) = diag;
}

// Size reduction of k by l; false on a precision failure.
bool reduce_fp(lll_fp_state& s, long k, long l) {
  GEN m = MU(s, k, l), q;
  if (typ(m) == t_INT) {
    q = m;
  } else if (expo(m) < 31) {
    q = ground(m);
  } else {
    long e;
    q = grndtoi(m, &e);
    if (e > 0) return false;
  }
  if (!sgn(q)) return true;
  q = Z_neg_copy(q);
  if (s.gram) {
    fp_gram_addmul(s.x, k, l, q);
  } else {
    GEN xk = comp(s.x, k), xl = comp(s.x, l);
    for (long i = 1; i < lg(xk); i++) xk[i] = (long)num_addmul(comp(xk, i), comp(xl, i), q);
  }
  for (long i = 1; i < l; i++) MU(s, k, i) = num_addmul(MU(s, k, i), MU(s, l, i), q);
  MU(s, k, l) = mp_add(MU(s, k, l), q);
  int_col_addmul(comp(s.h, k), comp(s.h, l), q, s.kmax_ever);
  return true;
}

// The exchange test at k: 0 no exchange, 1 exchanged, -1 B_k missing.
int swap_fp(lll_fp_state& s, long k) {
  GEN m = MU(s, k, k - 1), Bk = comp(s.B, k), Bk1 = comp(s.B, k - 1);
  GEN m2 = mp_mul(m, m);
  GEN p = mp_mul(Bk1, mp_sub(s.delta, m2));
  if (mp_cmp(p, Bk) <= 0) return 0;
  if (debug_level > 3 && k == s.kmax) {
    err_printf(" (%ld)", gexpo(p) - gexpo(Bk));
    err_flush();
  }
  GEN BB = mp_add(Bk, mp_mul(m2, Bk1));
  if (is_zero_num(BB)) {
    s.B[k] = (long)gen_0;
    return -1;
  }
  GEN mnew = num_div(mp_mul(m, Bk1), BB, s.prec);
  MU(s, k, k - 1) = mnew;
  s.B[k] = (long)num_div(mp_mul(Bk1, Bk), BB, s.prec);
  s.B[k - 1] = (long)BB;
  lll_swap(s.h, k, k - 1);
  lll_swap(s.x, k, k - 1);
  if (s.gram)
    for (long j = 1; j <= s.n; j++) lll_swap(comp(s.x, j), k, k - 1);
  for (long j = 1; j < k - 1; j++) {
    GEN t = MU(s, k, j);
    MU(s, k, j) = MU(s, k - 1, j);
    MU(s, k - 1, j) = t;
  }
  for (long i = k + 1; i <= s.kmax; i++) {
    GEN t = MU(s, i, k);
    MU(s, i, k) = mp_sub(MU(s, i, k - 1), mp_mul(m, t));
    MU(s, i, k - 1) = mp_add(t, mp_mul(mnew, MU(s, i, k)));
  }
  return 1;
}

void clear_gs(lll_fp_state& s) {
  s.B = zero_col(s.n);
  s.mu = zero_square(s.n);
  s.Q = zero_vec(s.n);
}

// ref := ref h (both sides for a Gram matrix), h into the accumulated
// transformation (unless the basis is asked for), h := identity.
void fold(lll_fp_state& s, bool keep_acc) {
  if (keep_acc) s.acc = s.acc ? gtimes(s.acc, s.h) : s.h;
  s.ref = s.gram ? qf_base_change(s.ref, s.h, 0) : gtimes(s.ref, s.h);
  s.h = matid(s.n);
}

void collect_fp(ulong av, lll_fp_state& s, const char* what) {
  if (debugmem_level > 1) vesk_warn(e_WARNMEM, what, s.kmax);
  GEN* vars[8];
  long c = 0;
  vars[c++] = &s.x;
  vars[c++] = &s.h;
  vars[c++] = &s.mu;
  vars[c++] = &s.B;
  vars[c++] = &s.Q;
  vars[c++] = &s.ref;
  if (s.acc) vars[c++] = &s.acc;
  gerepile_many(av, vars, c);
}

// Exact columns given to the floating reduction may be dependent: then no
// precision helps.  Tells it from a plain lack of precision.
bool exact_dependent(GEN x) {
  ulong av = avma;
  bool dep = matrank(x) < ncols(x);
  avma = av;
  return dep;
}

bool positive_definite(GEN x) {
  ulong av = avma;
  bool ok = sqred1(x) != nullptr;
  avma = av;
  return ok;
}

}  // namespace

namespace {

// One run of the floating driver: the state with the counters of its
// precision control.
struct lllfp_run {
  lll_fp_state s;
  GEN x;                 // the input
  ulong av0, av, lim;    // entry mark, collection mark and limit
  long flag, k = 2;
  long attempts = 2, count_max = 8, oscill = 0;
  bool want_basis, clean = true, dependency_checked = false;
  bool stopped = false;  // a restart at the end of a pass ended the run

  [[noreturn]] void fail_definite() { vesk_error(42); }

  // Ends the run without a result: null for a non-zero flag, else error 42.
  GEN give_up() {
    if (debug_level > 3) err_printf("\n");
    if (debug_level > 0) vesk_warn(e_WARN, "lllfp giving up");
    if (!flag) fail_definite();
    avma = av0;
    return nullptr;
  }

  GEN no_result() {
    if (!flag) fail_definite();
    avma = av0;
    return nullptr;
  }

  // Exact data that no precision can reduce: dependent columns, or a Gram
  // matrix that is not positive definite.  Checked once, at the first
  // restart, so that such input ends with an error instead of raising the
  // precision until the stack runs out.
  bool hopeless() {
    if (!s.exact || dependency_checked) return false;
    dependency_checked = true;
    if (!(s.gram ? !positive_definite(x) : exact_dependent(x))) return false;
    if (flag) return true;
    if (s.gram) fail_definite();
    vesk_error(e_MISC, "dependent vectors in lllfp");
  }

  void raise_precision() {
    s.prec = s.prec <= 61 ? 2 * s.prec - 2 : (long)((double)(s.prec - 2) * 1.25 + 2);
    if (s.prec > (1L << 20)) vesk_error(e_MISC, "lllfp: precision exceeds every bound");
    if (!s.exact) {
      if (debug_level > 0) vesk_warn(e_WARNPREC, "lllfp", s.prec);
      GEN y = nonintegers_to_fp(x, s.prec + 1);
      s.x = s.gram ? qf_base_change(y, s.h, 0) : gtimes(y, s.h);
      return;
    }
    if (debug_level > 2) vesk_warn(e_WARNPREC, "lllfp (exact)", s.prec);
    fold(s, !want_basis);
    s.x = mat_to_fp(s.ref, s.prec);
    count_max = count_max * 2 > 512 ? 512 : count_max * 2;
    if (debug_level > 3) err_printf("count_max = %ld\n", count_max);
    attempts++;
  }

  // A start or restart: true when the loop may go on, false when *out
  // holds the result (or null).
  bool start(GEN* out) {
    if (!attempts) {
      *out = give_up();
      return false;
    }
    attempts--;
    if (!attempts) {
      if (flag == 2) {
        *out = gc_result(av0, make_vec1(s.h));
        return false;
      }
      if (!s.exact && !(s.gram && s.kmax > 2)) {
        *out = give_up();
        return false;
      }
      if (hopeless()) {
        avma = av0;
        *out = nullptr;
        return false;
      }
      raise_precision();
    }
    s.kmax = 1;
    clean = true;
    clear_gs(s);
    if (s.gram && !gs_step_fp_gram(s, 1)) {
      // exact data only lack precision: another start raises it
      if (s.exact) return start(out);
      *out = no_result();
      return false;
    }
    if (debug_level > 5) err_printf("k =");
    k = 2;
    return true;
  }

  // Exact input above 12 words: too many oscillations near the top halve
  // the precision.
  void watch_oscillation() {
    if (!(s.exact && s.prec > 12 && k == s.kmax - 1)) return;
    if (++oscill > count_max) {
      oscill = 0;
      s.prec = (s.prec + 2) / 2;
      if (debug_level > 3) err_printf("\n...LLL reducing precision to %ld\n", s.prec);
      fold(s, !want_basis);
      s.x = mat_to_fp(s.ref, s.prec);
    }
    if (debug_level > 5) err_printf(" %ld", k);
  }

  // One step of the main loop at k; false on a precision failure.
  bool step() {
    if (k > s.kmax) {
      s.kmax = k;
      // only a k never reached before resets the oscillation allowance, so
      // that the doubling after each restart is not undone at once
      if (k > s.kmax_ever) {
        s.kmax_ever = k;
        count_max = 8;
      }
      if (debug_level > 3) {
        err_printf("K%ld ", k);
        err_flush();
      }
      if (!gs_data(s, k)) return false;
      oscill = 0;
    } else {
      watch_oscillation();
    }
    GEN mk = MU(s, k, k - 1);
    if (typ(mk) == t_REAL && expo(mk) + 20 > 32 * (lg(mk) - 2)) {
      if (!s.gram) return false;
      if (debug_level > 3) err_printf("\nRecomputing Gram-Schmidt, kmax = %ld\n", s.kmax);
      for (long i = 1; i <= s.kmax; i++)
        if (!gs_step_fp_gram(s, i)) return false;
    }
    if (k != s.mark && !reduce_fp(s, k, k - 1)) return false;
    int ex = swap_fp(s, k);
    if (ex < 0) return false;
    if (ex) {
      if (s.mark == k) s.mark = k - 1;
      else if (s.mark == k - 1) s.mark = k;
      clean = false;
      s.Q[k - 1] = (long)gen_0;
      s.Q[k] = (long)gen_0;
      if (k > 2) k--;
    } else {
      if (k != s.mark)
        for (long l = k - 2; l >= 1; l--) {
          if (!reduce_fp(s, k, l)) return false;
          if (low_stack(lim)) collect_fp(av, s, "lllfp[1], kmax = %ld");
        }
      k++;
    }
    if (low_stack(lim)) collect_fp(av, s, "lllfp[2], kmax = %ld");
    return true;
  }

  // After k has passed n: true with *out set when the run is over, false
  // when another pass follows (k and the state set for it).
  bool end_of_pass(GEN* out) {
    long n = s.n;
    if (s.exact && clean) {
      // The size reductions of a pass without exchange are kept: in a
      // verification pass they mend coefficients that drifted in the
      // floating data of the pass it checks.
      *out = want_basis || !s.acc ? s.h : gtimes(s.acc, s.h);
      return true;
    }
    if (s.exact) {
      if (debug_level > 3) err_printf("\nChecking LLL basis...");
      fold(s, !want_basis);
      long p = (4 * s.kmax + gexpo(comp(s.ref, s.kmax))) / 32;
      // The check is only as good as the working copy of the basis: a
      // mantissa shorter than the entries rounds their low bits away, and
      // the coefficients then look reduced while the exact ones are not.
      // The mantissa holds every entry with 4 kmax bits to spare.
      long exact_words = (gexpo(s.ref) + 1 + 4 * s.kmax + 31) / 32 + 2;
      if (p < exact_words) p = exact_words;
      s.prec = p > 4 ? p : 4;
      if (debug_level > 3) err_printf("in precision %ld\n", s.prec);
      s.x = mat_to_fp(s.ref, s.prec);
      clear_gs(s);
      clean = true;
      s.kmax = 1;
      k = 2;
      if (s.gram && !gs_step_fp_gram(s, 1)) return stopped = !start(out);
      return false;
    }
    if (!s.gram && s.Q[n - 1] == (long)gen_0) {
      if (debug_level > 3) err_printf("\nChecking LLL basis\n");
      s.x = gtimes(nonintegers_to_fp(x, s.prec + 1), s.h);
      if (!householder_qr(s.x, n, s.B, s.Q, s.mu, s.prec)) return stopped = !start(out);
      k = 2;
      return false;
    }
    *out = s.h;
    return true;
  }

  // Runs the passes; the result (null when the run gave up without one).
  GEN run(bool* collected) {
    GEN out = nullptr;
    *collected = true;
    if (!start(&out)) return out;
    for (;;) {
      bool ok = true;
      while (k <= s.n && (ok = step())) {
      }
      if (!ok) {
        if (!start(&out)) return out;
        continue;
      }
      if (end_of_pass(&out)) {
        if (stopped) return out;
        break;
      }
    }
    *collected = false;
    return out;
  }
};

}  // namespace

GEN lllfp(long* marked, GEN x, long D, long flag, long prec, long gram) {
  ulong av0 = avma;
  GEN delta = D == 1 ? real_zero_expo(-64) : R_div_sword(real_from_word(D - 1, 4), D);
  bool want_basis = flag == 3;
  if (typ(x) != t_MAT) vesk_error(e_TYPE, "lllfp");
  long n = ncols(x);
  if (n < 2) {
    avma = av0;
    // the reduced basis of fewer than two vectors is the input itself
    return want_basis ? gdup(x) : matid(n);
  }
  long m = nrows(x);
  if (m != n) {
    if (gram) vesk_error(31, "lllfp");
    if (n > m) vesk_error(e_MISC, "dependent vectors in lllfp");
  }
  long lreal = 0;
  for (long j = 1; j <= n; j++) {
    GEN c = comp(x, j);
    for (long i = 1; i < lg(c) && (!gram || i <= j); i++) {
      GEN a = comp(c, i);
      if (typ(a) == t_REAL && lg(a) > lreal) lreal = lg(a);
    }
  }
  if (!lreal && !prec) {
    GEN h = nullptr;
    lllint_marked(marked, x, D, gram, &h, nullptr, nullptr);
    if (!h) h = matid(n);
    return gc_result(av0, want_basis ? gtimes(x, h) : h);
  }
  lllfp_run r;
  r.x = x;
  r.av0 = av0;
  r.flag = flag;
  r.want_basis = want_basis;
  lll_fp_state& s = r.s;
  s.n = n;
  s.gram = gram != 0;
  s.delta = delta;
  s.mark = marked ? *marked : 0;
  s.acc = nullptr;
  s.ref = x;
  s.exact = !lreal;
  if (lreal && prec < lreal) prec = lreal;
  s.x = lreal ? nonintegers_to_fp(x, prec + 1) : mat_to_fp(x, prec);
  s.prec = prec;
  s.h = matid(n);
  s.kmax = s.kmax_ever = 1;
  clear_gs(s);
  r.av = avma;
  r.lim = gc_limit(r.av);
  bool done;
  GEN result = r.run(&done);
  if (done) return result;  // given up, or the one-component vector of flag 2
  if (want_basis) result = s.gram ? qf_base_change(s.ref, s.h, 0) : gtimes(s.ref, s.h);
  if (debug_level > 3) err_printf("\n");
  if (marked) *marked = s.mark;
  return gc_result(av0, result);
}

GEN lllfp_param(GEN x, long D, long flag, long prec) { return lllfp(nullptr, x, D, flag, prec, 0); }
GEN lllfp_flag3(GEN x, long D) { return lllfp(nullptr, x, D, 3, 4, 0); }

// ---------------------------------------------------------------------------
// Partial integral reduction.

static GEN col_combine(GEN x, GEN y, GEN q) {
  long l = lg(x);
  GEN z = alloc_typed((ulong)l, t_COL);
  for (long i = 1; i < l; i++) z[i] = (long)Z_add(comp(x, i), Z_mul(q, comp(y, i)));
  return z;
}

GEN lllintpartial(GEN x, long flag) {
  if (typ(x) != t_MAT) vesk_error(e_TYPE, "lllintpartial");
  long n = ncols(x);
  if (n < 2) return flag ? matid(n) : gdup(x);
  ulong av = avma;
  // Gauss reduction of the plane of the first two vectors.
  GEN a = int_dot(comp(x, 1), comp(x, 1)), b = int_dot(comp(x, 2), comp(x, 2));
  GEN c = int_dot(comp(x, 1), comp(x, 2));
  GEN T1 = unit_col(2, 1), T2c = unit_col(2, 2);
  long passes = 0;
  for (;;) {
    ulong av1 = avma;
    if (!sgn(b)) vesk_error(e_DIVZERO);
    GEN q = Z_divround(c, b);
    if (sgn(q)) {
      GEN c1 = Z_sub(c, Z_mul(q, b));
      a = Z_sub(a, Z_mul(q, Z_add(c, c1)));
      c = c1;
      T1 = col_combine(T1, T2c, Z_neg_copy(q));
    }
    GEN t = a;
    a = b;
    b = t;
    t = T1;
    T1 = T2c;
    T2c = t;
    passes++;
    if ((passes & 7) == 0 || !sgn(q)) gerepile_all(av1, 5, &a, &b, &c, &T1, &T2c);
    if (!sgn(q) && passes >= 2) break;
  }
  GEN det = Z_sub(Z_mul(a, b), Z_sqr(c));
  if (!sgn(det)) vesk_error(e_DIVZERO);
  GEN T = matid(n);
  GEN mid = alloc_typed((ulong)n + 1, t_MAT);
  GEN x1 = comp(x, 1), x2 = comp(x, 2);
  auto apply2 = [&](GEN u) {
    GEN z = zero_col(lg(x1) - 1);
    for (long i = 1; i < lg(x1); i++)
      z[i] = (long)Z_add(Z_mul(comp(u, 1), comp(x1, i)), Z_mul(comp(u, 2), comp(x2, i)));
    return z;
  };
  mid[1] = (long)apply2(T1);
  mid[2] = (long)apply2(T2c);
  if (flag) {
    GEN t1 = zero_col(n), t2 = zero_col(n);
    t1[1] = T1[1];
    t1[2] = T1[2];
    t2[1] = T2c[1];
    t2[2] = T2c[2];
    T[1] = (long)t1;
    T[2] = (long)t2;
  }
  for (long k = 3; k <= n; k++) {
    GEN xk = comp(x, k);
    GEN d1 = int_dot(comp(mid, 1), xk), d2 = int_dot(comp(mid, 2), xk);
    GEN q1 = Z_divround(Z_sub(Z_mul(c, d2), Z_mul(b, d1)), det);
    GEN q2 = Z_divround(Z_sub(Z_mul(c, d1), Z_mul(a, d2)), det);
    mid[k] = (long)col_combine(col_combine(xk, comp(mid, 1), q1), comp(mid, 2), q2);
    if (flag) {
      GEN tk = gdup_shallow(comp(T, k)), t1 = comp(T, 1), t2 = comp(T, 2);
      T[k] = (long)tk;
      for (long i = 1; i <= n; i++) tk[i] = (long)Z_add(Z_add(comp(tk, i), Z_mul(q1, comp(t1, i))), Z_mul(q2, comp(t2, i)));
    }
  }
  if (debug_level > 6) {
    if (flag) err_printf("tm1 = %Z", T);
    err_printf("mid = %Z", mid);
  }
  // Pairwise reduction on the Gram matrix.
  GEN Gm = alloc_typed((ulong)n + 1, t_MAT);
  for (long j = 1; j <= n; j++) Gm[j] = (long)alloc_typed((ulong)n + 1, t_COL);
  for (long j = 1; j <= n; j++)
    for (long i = 1; i <= j; i++) {
      GEN v = int_dot(comp(mid, i), comp(mid, j));
      entry(Gm, i, j) = v;
      entry(Gm, j, i) = v;
    }
  GEN T2 = matid(n);
  ulong av2 = avma, lim = gc_limit(av2, 2);
  long npass = 0, last = -1;
  for (;;) {
    long reductions = 0;
    npass++;
    for (long i = 1; i <= n; i++)
      for (long t = 1; t < n; t++) {
        long j = (i + t - 1) % n + 1;
        long u, sv;
        if (Z_cmp(mcoef(Gm, i, i), mcoef(Gm, j, j)) > 0) {
          u = i;
          sv = j;
        } else {
          u = j;
          sv = i;
        }
        GEN gss = mcoef(Gm, sv, sv);
        if (!sgn(gss)) continue;
        GEN q = Z_divround(mcoef(Gm, u, sv), gss);
        if (!sgn(q)) continue;
        reductions++;
        GEN mq = Z_neg_copy(q);
        T2[u] = (long)col_combine(comp(T2, u), comp(T2, sv), mq);
        GEN gu = col_combine(comp(Gm, u), comp(Gm, sv), mq);
        Gm[u] = (long)gu;
        gu[u] = (long)Z_sub(comp(gu, u), Z_mul(q, comp(gu, sv)));
        for (long r = 1; r <= n; r++) entry(Gm, u, r) = comp(gu, r);
        if (low_stack(lim)) {
          if (debugmem_level > 1) vesk_warn(e_WARNMEM, "lllintpartialall");
          gerepile_all(av2, 2, &Gm, &T2);
        }
      }
    long L = 0;
    for (long i = 1; i <= n; i++) {
      GEN g = mcoef(Gm, i, i);
      if (sgn(g)) L += Z_expo(g);
    }
    if (debug_level > 6)
      err_printf("npass = %ld, red. last time = %ld, log_2(det) ~ %ld\n\n", npass, reductions, L);
    if (!reductions || L == last) break;
    last = L;
  }
  // Sort by norm.
  for (long i = 1; i < n; i++) {
    long best = i;
    for (long j = i + 1; j <= n; j++)
      if (Z_cmp(mcoef(Gm, j, j), mcoef(Gm, best, best)) < 0) best = j;
    if (best != i) {
      lll_swap(T2, i, best);
      GEN t = mcoef(Gm, i, i);
      entry(Gm, i, i) = mcoef(Gm, best, best);
      entry(Gm, best, best) = t;
    }
  }
  long first = 1;
  while (first <= n && !sgn(mcoef(Gm, first, first))) first++;
  GEN kept = alloc_typed((ulong)(n - first + 2), t_MAT);
  for (long j = first; j <= n; j++) kept[j - first + 1] = T2[j];
  return gc_result(av, gtimes(flag ? T : mid, kept));
}

GEN lllintpartial0(GEN x) { return lllintpartial(x, 0); }
GEN lllintpartial_transform(GEN x) { return lllintpartial(x, 1); }

// ---------------------------------------------------------------------------
// The fronts.

GEN qflll(GEN x, long flag, long prec) {
  switch (flag) {
    case 0: return lllfp(nullptr, x, 100, 0, prec, 0);
    case 1: return lllint(x);
    case 2: return lllintpartial(x, 1);
    case 4: return lllkerim(x);
    case 5: return lllkerimgen(x);
    case 8: return lllgen(x);
    default: vesk_error(e_FLAG, "qflll");
  }
}

GEN qflllgram(GEN x, long flag, long prec) {
  switch (flag) {
    case 0: return lllfp(nullptr, x, 100, 0, prec, 1);
    case 1: return lllgramint(x);
    case 4: return lllgramkerim(x);
    case 5: return lllgramallgen(x, LLLF_BOTH);
    case 8: return lllgramallgen(x, LLLF_IMAGE);
    default: vesk_error(e_FLAG, "qflllgram");
  }
}

GEN lll(GEN x, long prec) { return lllfp(nullptr, x, 100, 0, prec, 0); }
GEN lllgram(GEN x, long prec) { return lllfp(nullptr, x, 100, 0, prec, 1); }

}  // namespace vesk
