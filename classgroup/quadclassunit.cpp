// The class group of the quadratic order of discriminant D, and for D > 0
// its regulator, by a random search for relations among binary quadratic
// forms over a factor base of small primes, one large prime allowed per
// relation.  The relation matrix goes through the sparse Hermite reduction;
// the class number and regulator are accepted when their product agrees
// with an Euler product for L(1, (D/.)).  The results assume GRH.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <unordered_map>
#include <vector>

#include "arith/arith.h"
#include "arith/modular.h"
#include "classgroup/classgroup.h"
#include "classgroup/classgroup_local.h"
#include "generic/generic.h"
#include "kernel/int.h"
#include "kernel/real.h"
#include "linalg/linalg.h"
#include "runtime/runtime.h"
#include "transcendental/transcendental.h"

namespace vesk {

namespace {

const double BACH_MAX = 6.0;
const long SUB_POWERS = 16;    // powers f, ..., f^16 of each sub-factor-base form
const long MAX_FACTORS = 100;  // (index, exponent) pairs of one factorisation
const long CYCLE_MAX = 5000;   // rho steps on one cycle between two relations
const long HONEST_TRIES = 40;  // failed tests for one prime in the honesty check
// Caps of the loops the method leaves open: passes of one attempt that find
// the matrix rank-deficient or the estimate off, raises of the precision,
// and draws of one relation search per relation wanted.
const long PASSES_MAX = 64;
const long PREC_RAISES_MAX = 10;
const long DRAWS_PER_RELATION = 20000;

struct large_prime {
  long rho;  // rho steps from the drawn form (D > 0)
  long cur;  // index of the prime form composed in, 0 for none
  std::vector<unsigned char> ex;
};

struct quad_state {
  GEN D;
  bool real;
  long prec_w;
  qfr_disc w;  // D > 0: D, isqrtD, sqrtD
  ulong limc, limc2, limhash;
  std::vector<ulong> FB;  // FB[1..KC2]
  std::unordered_map<ulong, long> fb_index;
  long KC, KC2;
  GEN bad;   // product of the primes of the conductor, or null
  GEN perm;  // t_VECSMALL: sub factor base, primes of D, the rest
  long nsub; // size of the sub factor base
  std::vector<long> sub;  // its indices in FB, taken from perm when it changes
  GEN pows;  // per sub-factor-base prime, its powers 1..16
  std::unordered_map<ulong, large_prime> lp;
  long nfact;
  long fidx[MAX_FACTORS + 1], fexp[MAX_FACTORS + 1];
};

[[noreturn]] void quad_fail() {
  vesk_error(e_MISC, "sorry, couldn't deal with this field. PLEASE REPORT");
}

// ---------------------------------------------------------------------------
// Real working forms: a form of the table as three or five slots.

qfr_work work_of(GEN v, bool dist) {
  return qfr_work{comp(v, 1), comp(v, 2), comp(v, 3), dist ? comp(v, 4) : nullptr,
                  dist ? comp(v, 5) : nullptr};
}

GEN work_vec(const qfr_work& f) {
  GEN z = alloc_typed(6, t_VEC);
  z[1] = (long)f.a;
  z[2] = (long)f.b;
  z[3] = (long)f.c;
  z[4] = (long)f.e;
  z[5] = (long)f.d;
  return z;
}

// a > 0 and c < 0 when |a| differs from |c|; otherwise one rho step.
void qfr_fix_signs(qfr_work& f, const qfr_disc& w) {
  if (sgn(f.a) >= 0) return;
  if (!Z_abs_equal(f.a, f.c)) {
    f.a = Z_neg_copy(f.a);
    f.c = Z_neg_copy(f.c);
  } else {
    qfr_rho(f, w);
  }
}

qfr_work qfr_comp_fixed(const qfr_work& x, const qfr_work& y, const qfr_disc& w) {
  qfr_work z = qfr_work_comp(x, y, w, false);
  qfr_fix_signs(z, w);
  return z;
}

// The reduced, sign-fixed prime form of p, with a distance factor 1 when
// dist.
qfr_work qfr_prime(const quad_state& S, ulong p, bool dist) {
  GEN f = primeform(S.D, p);
  qfr_work z{comp(f, 1), comp(f, 2), comp(f, 3), dist ? gen_0 : nullptr,
             dist ? real_one(S.prec_w) : nullptr};
  qfr_red_work(z, S.w);
  qfr_fix_signs(z, S.w);
  return z;
}

// ---------------------------------------------------------------------------
// Random exponents and products of the sub-factor-base powers.

void draw_exponents(const quad_state& S, std::vector<unsigned char>& ex) {
  for (;;) {
    bool any = false;
    for (long i = 0; i < S.nsub; i++) {
      ex[(size_t)i] = (unsigned char)random_bits(4);
      any |= ex[(size_t)i] != 0;
    }
    if (any) return;
  }
}

GEN qfi_product(const quad_state& S, const std::vector<unsigned char>& ex) {
  GEN f = nullptr;
  for (long i = 0; i < S.nsub; i++) {
    if (!ex[(size_t)i]) continue;
    GEN g = comp(comp(S.pows, i + 1), ex[(size_t)i]);
    f = f ? compimag(f, g) : g;
  }
  return f ? f : qfi_unit_by_disc(S.D);
}

qfr_work qfr_product(const quad_state& S, const std::vector<unsigned char>& ex, bool dist) {
  qfr_work f{nullptr, nullptr, nullptr, nullptr, nullptr};
  bool have = false;
  for (long i = 0; i < S.nsub; i++) {
    if (!ex[(size_t)i]) continue;
    qfr_work g = work_of(comp(comp(S.pows, i + 1), ex[(size_t)i]), dist);
    f = have ? qfr_comp_fixed(f, g, S.w) : g;
    have = true;
  }
  return f;
}

// n rho steps on a five-slot form.
void qfr_rho_pow(qfr_work& F, long n, const qfr_disc& w) {
  ulong av = avma, lim = gc_limit(av);
  for (long i = 0; i < n; i++) {
    qfr_rho(F, w);
    if (low_stack(lim)) {
      if (debugmem_level > 1) vesk_warn(e_WARNMEM, "qrf5_rho_pow");
      gerepile_all(av, 5, &F.a, &F.b, &F.c, &F.e, &F.d);
    }
  }
}

// The distance (log d + e 2^22 log 2)/2 at precision prec.
GEN qfr_dist_add(GEN e, GEN d, long prec) {
  GEN t = mplog_abs(d);
  if (sgn(e)) t = R_add(t, R_mul_Z(Z_shift(e, 22), log2_const(prec)));
  return R_shift_expo(t, -1);
}

// ---------------------------------------------------------------------------
// Smoothness over the factor base.

// Factors |a| over FB[1..kcz] into the scratch.  Answers 1 for a smooth a,
// a prime cofactor above limp (at most limhash) for a partial relation, or
// 0.
bool record_factor(quad_state& S, long i, long e) {
  if (S.nfact == MAX_FACTORS) return false;
  S.nfact++;
  S.fidx[S.nfact] = i;
  S.fexp[S.nfact] = e;
  return true;
}

ulong fb_factor_form(quad_state& S, GEN a, long kcz, ulong limp) {
  S.nfact = 0;
  if (Z_abs_equal_word(1, a)) return 1;
  ulong av = avma;
  GEN X = Z_abs_copy(a);
  long i = 1;
  // beyond two words only divisibility is tested: X is above every p^2
  for (; i <= kcz && lgefint(X) > 4; i++) {
    ulong p = S.FB[(size_t)i];
    if (Z_mod_word(X, p)) continue;
    long e = 0;
    ulong r;
    do {
      X = Z_divrem_uword(X, p, &r);
      e++;
    } while (!Z_mod_word(X, p));
    if (!record_factor(S, i, e)) {
      avma = av;
      return 0;
    }
  }
  // the most significant word first
  uint64_t x = 0;
  for (long k = 2; k < lgefint(X); k++) x = x << 32 | (ulong)X[k];
  avma = av;
  if (lgefint(X) == 2) return 0;  // a = 0 cannot occur for a form of nonsquare D
  bool done = false;
  for (; i <= kcz; i++) {
    uint64_t p = S.FB[(size_t)i], q = x / p;
    if (x == q * p) {
      long e = 0;
      do {
        x = q;
        e++;
        q = x / p;
      } while (x == q * p);
      if (!record_factor(S, i, e)) return 0;
    }
    // no prime below p is left in x: x < p^2 makes it 1 or a prime
    if (q <= p) {
      done = true;
      break;
    }
  }
  if (!done || x >> 32) return 0;
  if (x > S.limhash) return 0;
  if (x == 1) return 1;
  if (x <= limp) {
    if (S.bad && W_gcd((long)x, (long)Z_mod_word(S.bad, (ulong)x)) > 1) return 0;
    auto it = S.fb_index.find((ulong)x);
    if (it == S.fb_index.end() || !record_factor(S, it->second, 1)) return 0;
    return 1;
  }
  // a large prime of the conductor (or of D) would give a form that is no
  // invertible ideal: refuse it
  if (Z_mod_word(S.D, (ulong)x) == 0) return 0;
  return (ulong)x;
}

// Adds (s = 1) or subtracts (s = -1) the factorisation in the scratch to the
// column, each prime taken with the orientation that b gives it.
void add_factorisation(const quad_state& S, GEN col, GEN b, long s) {
  for (long k = 1; k <= S.nfact; k++) {
    long j = S.fidx[k];
    ulong p = S.FB[(size_t)j];
    long e = Z_mod_word(b, 2 * p) > p ? -S.fexp[k] : S.fexp[k];
    col[j] += s * e;
  }
}

// The partner of a partial relation with large prime q, or null when there
// is none (the relation is then stored) or it is the same relation.
const large_prime* lp_partner(quad_state& S, ulong q, long rho, long cur,
                              const std::vector<unsigned char>& ex) {
  auto it = S.lp.find(q);
  if (it == S.lp.end()) {
    S.lp.emplace(q, large_prime{rho, cur, ex});
    return nullptr;
  }
  const large_prime& e = it->second;
  if (e.cur == cur && e.ex == ex) return nullptr;
  return &e;
}

void trace_dot() {
  if (debug_level > 1) {
    err_printf(".");
    err_flush();
  }
}

// ---------------------------------------------------------------------------
// Relation searches.  Each fills columns cols[from..from+need-1] (and for
// D > 0 the distances of the same numbers) and returns the next current
// prime index, or 0 when the number of draws passes its cap.

long qfi_relations(quad_state& S, long need, long current, GEN cols, long from) {
  if (!current) current = 1;
  std::vector<unsigned char> ex((size_t)S.nsub);
  long nrel = 0, tests = 0, cap = DRAWS_PER_RELATION * (need + 10);
  timer_rec T;
  if (debug_level) timer_start(&T);
  ulong av = avma;
  while (nrel < need) {
    avma = av;
    if (++tests > cap) return 0;
    draw_exponents(S, ex);
    GEN f = compimag(qfi_product(S, ex), primeform(S.D, S.FB[(size_t)current]));
    ulong X = fb_factor_form(S, comp(f, 1), S.KC, S.limc);
    if (!X) {
      trace_dot();
      continue;
    }
    GEN col = comp(cols, from + nrel);
    for (long i = 1; i <= S.KC; i++) col[i] = 0;
    if (X > 1) {
      const large_prime* g = lp_partner(S, X, 0, current, ex);
      if (!g) {
        trace_dot();
        continue;
      }
      GEN G = compimag(qfi_product(S, g->ex), primeform(S.D, S.FB[(size_t)g->cur]));
      ulong b1 = Z_mod_word(comp(G, 2), 2 * X), b2 = Z_mod_word(comp(f, 2), 2 * X);
      if (b1 != b2 && b1 + b2 != 2 * X) continue;
      add_factorisation(S, col, comp(f, 2), 1);
      fb_factor_form(S, comp(G, 1), S.KC, S.limc);
      long s = b1 == b2 ? 1 : -1;
      for (long i = 0; i < S.nsub; i++)
        col[S.sub[(size_t)i]] += s * g->ex[(size_t)i] - ex[(size_t)i];
      add_factorisation(S, col, comp(G, 2), -s);
      col[g->cur] += s;
      if (debug_level > 1) err_printf(" %ldP", nrel + 1);
    } else {
      for (long i = 0; i < S.nsub; i++) col[S.sub[(size_t)i]] = -(long)ex[(size_t)i];
      add_factorisation(S, col, comp(f, 2), 1);
      if (debug_level > 1) err_printf(" %ld", nrel + 1);
    }
    col[current] -= 1;
    nrel++;
    current = current == S.KC ? 1 : current + 1;
  }
  avma = av;
  if (debug_level)
    err_printf("\nTime %s rel [#rel/#test = %ld/%ld]: %ld\n", "random", nrel, tests,
               timer_get(&T));
  return current;
}

long real_relations(quad_state& S, long need, long current, long lim, GEN cols, GEN dists,
                    long from) {
  bool first = current == 0;
  if (!current) current = 1;
  if (lim > need) lim = need;
  std::vector<unsigned char> ex((size_t)S.nsub);
  long nrel = 0, tests = 0, draws = 0, cap = DRAWS_PER_RELATION * (need + 10);
  timer_rec T;
  if (debug_level) timer_start(&T);
  const qfr_disc& w = S.w;
  ulong av = avma;
  while (nrel < need) {
    avma = av;
    if (first && nrel >= lim) {
      first = false;
      if (debug_level)
        err_printf("\nTime %s rel [#rel/#test = %ld/%ld]: %ld\n", "initial", nrel, tests,
                   timer_get(&T));
    }
    if (++draws > cap) return 0;
    draw_exponents(S, ex);
    qfr_work f = qfr_product(S, ex, false);
    if (!first) f = qfr_comp_fixed(f, qfr_prime(S, S.FB[(size_t)current], false), w);
    qfr_work f0 = f, F{nullptr, nullptr, nullptr, nullptr, nullptr};
    long rho = -1, r = 0;
    bool endcycle = false;
    ulong av1 = avma, lim1 = gc_limit(av1);
    for (;;) {
      if (endcycle || rho > CYCLE_MAX) break;
      if (rho < 0) {
        rho = 0;
      } else {
        qfr_rho(f, w);
        rho++;
        r++;
        if (first) {
          endcycle = Z_abs_equal(f.a, f0.a) && Z_equal(f.b, f0.b);
        } else {
          if (!Z_abs_equal(f.a, f.c)) {
            if (sgn(f.a) < 0) {
              f.a = Z_neg_copy(f.a);
              f.c = Z_neg_copy(f.c);
            }
          } else {
            if (Z_abs_equal(f.a, f0.a) && Z_equal(f.b, f0.b)) break;
            qfr_rho(f, w);
            rho++;
            r++;
          }
          if (Z_equal(f.a, f0.a) && Z_equal(f.b, f0.b)) break;
        }
      }
      if (low_stack(lim1)) {
        if (debugmem_level > 1) vesk_warn(e_WARNMEM, "real_relations");
        if (F.a)
          gerepile_all(av1, 8, &f.a, &f.b, &f.c, &F.a, &F.b, &F.c, &F.e, &F.d);
        else
          gerepile_all(av1, 3, &f.a, &f.b, &f.c);
      }
      if (++tests > cap * 4) return 0;
      ulong X = fb_factor_form(S, f.a, S.KC, S.limc);
      if (!X) {
        trace_dot();
        continue;
      }
      if (!F.a) {
        F = qfr_product(S, ex, true);
        if (!first) F = qfr_comp_fixed(F, qfr_prime(S, S.FB[(size_t)current], true), w);
      }
      qfr_rho_pow(F, rho, w);
      rho = 0;
      GEN col = comp(cols, from + nrel), dist;
      for (long i = 1; i <= S.KC; i++) col[i] = 0;
      ulong av2 = avma;
      if (X > 1) {
        const large_prime* g = lp_partner(S, X, r, first ? 0 : current, ex);
        if (!g) {
          trace_dot();
          continue;
        }
        qfr_work G = qfr_product(S, g->ex, true);
        if (g->cur) G = qfr_comp_fixed(G, qfr_prime(S, S.FB[(size_t)g->cur], true), w);
        qfr_rho_pow(G, g->rho, w);
        if (!Z_abs_equal(G.a, G.c) && sgn(G.a) < 0) {
          G.a = Z_neg_copy(G.a);
          G.c = Z_neg_copy(G.c);
        }
        ulong b1 = Z_mod_word(G.b, 2 * X), b2 = Z_mod_word(f.b, 2 * X);
        if (b1 != b2 && b1 + b2 != 2 * X) {
          avma = av2;
          continue;
        }
        add_factorisation(S, col, f.b, 1);
        fb_factor_form(S, G.a, S.KC, S.limc);
        long s = b1 == b2 ? 1 : -1;
        for (long i = 0; i < S.nsub; i++)
          col[S.sub[(size_t)i]] += s * g->ex[(size_t)i] - ex[(size_t)i];
        add_factorisation(S, col, G.b, -s);
        if (g->cur) col[g->cur] += s;
        if (s > 0)
          dist = qfr_dist_add(Z_sub(F.e, G.e), R_div(F.d, G.d), S.prec_w);
        else
          dist = qfr_dist_add(Z_add(F.e, G.e), R_mul(F.d, G.d), S.prec_w);
        if (debug_level > 1) err_printf(" %ldP", nrel + 1);
      } else {
        for (long i = 0; i < S.nsub; i++) col[S.sub[(size_t)i]] = -(long)ex[(size_t)i];
        add_factorisation(S, col, f.b, 1);
        dist = qfr_dist_add(F.e, F.d, S.prec_w);
        if (debug_level > 1) err_printf(" %ld", nrel + 1);
      }
      R_set(dist, comp(comp(dists, from + nrel), 1));
      avma = av2;
      nrel++;
      if (!first) {
        col[current] -= 1;
        current = current == S.KC ? 1 : current + 1;
        break;
      }
      if (nrel >= lim) break;
    }
  }
  avma = av;
  if (debug_level)
    err_printf("\nTime %s rel [#rel/#test = %ld/%ld]: %ld\n", "random", nrel, tests,
               timer_get(&T));
  return current;
}

// ---------------------------------------------------------------------------
// Factor base and sub factor base.

// The factor base for the current LIMC and LIMC2, with the Euler product
// z of L(1, (D/.)) over its primes and beyond.  False when no prime up to
// LIMC enters it.
bool fb_build(quad_state& S, double* z) {
  primelimit_check(std::max(S.limc2, 1000UL) + 256);
  S.FB.assign(1, 0);
  S.fb_index.clear();
  S.KC = 0;
  GEN bad = gen_1;
  ulong s = Z_mod_word(S.D, 16) / 2;
  if (!S.real) {
    s = Z_mod_word(Z_abs_copy(S.D), 16) / 2;
    if (s) s = 8 - s;
  }
  double zz = 1.0;
  prime_walk pw = prime_walk_start();
  ulong p = prime_walk_step(pw);
  for (;; p = prime_walk_step(pw)) {
    if (!S.KC && p > S.limc) S.KC = (long)S.FB.size() - 1;
    if (p > S.limc2) break;
    long k = kronecker_iu(S.D, (long)p);
    zz *= (double)p / (double)((long)p - k);
    if (k == -1) continue;
    if (k == 0) {
      bool cond = p == 2 ? s < 4 : Z_mod_word(S.D, p * p) == 0;
      if (cond) {
        bad = Z_mul_uword(p, bad);
        continue;
      }
    }
    S.fb_index[p] = (long)S.FB.size();
    S.FB.push_back(p);
  }
  if (!S.KC) return false;
  S.KC2 = (long)S.FB.size() - 1;
  if (debug_level > 7) {
    err_printf("FB = [");
    for (long i = 1; i <= S.KC2; i++) err_printf(i > 1 ? ", %lu" : "%lu", S.FB[(size_t)i]);
    err_printf("]\n");
  }
  ulong pmax = Z_expo(S.D) < 16 ? 100 : 1000;
  for (; p < pmax; p = prime_walk_step(pw))
    zz *= (double)p / (double)((long)p - kronecker_iu(S.D, (long)p));
  *z = zz;
  S.bad = Z_equal_sword(1, bad) ? nullptr : bad;
  return true;
}

// The sub factor base: primes not dividing D whose product passes bound,
// then perm = sub factor base, primes of D, the rest.
bool subfb_build(quad_state& S, double bound) {
  long minsfb = Z_expo(S.D) < 16 ? 2 : 3;
  std::vector<long> sub, side;
  double prod = 1.0;
  long i = 1;
  for (; i <= S.KC; i++) {
    ulong p = S.FB[(size_t)i];
    if (Z_mod_word(S.D, p) == 0) {
      side.push_back(i);
      continue;
    }
    sub.push_back(i);
    prod *= (double)p;
    if ((long)sub.size() >= minsfb && prod > bound + 0.5) break;
  }
  if (i > S.KC) return false;
  S.perm = alloc_typed((ulong)S.KC + 1, t_VECSMALL);
  std::vector<char> used((size_t)S.KC + 1, 0);
  long k = 0;
  for (long j : sub) S.perm[++k] = j, used[(size_t)j] = 1;
  for (long j : side) S.perm[++k] = j, used[(size_t)j] = 1;
  for (long j = 1; j <= S.KC; j++)
    if (!used[(size_t)j]) S.perm[++k] = j;
  S.nsub = (long)sub.size();
  S.sub = sub;
  if (debug_level) err_printf("subFBquad (%ld elt.)\n", S.nsub);
  return true;
}

// The powers f, ..., f^16 of the prime form f of each sub-factor-base prime.
void powsub_build(quad_state& S) {
  S.pows = alloc_typed((ulong)S.nsub + 1, t_VEC);
  for (long i = 1; i <= S.nsub; i++) {
    ulong p = S.FB[(size_t)S.sub[(size_t)i - 1]];
    GEN v = alloc_typed(SUB_POWERS + 1, t_VEC);
    if (!S.real) {
      GEN f = primeform(S.D, p);
      v[1] = (long)f;
      for (long k = 2; k <= SUB_POWERS; k++) v[k] = (long)compimag(comp(v, k - 1), f);
    } else {
      qfr_work f = qfr_prime(S, p, true), g = f;
      v[1] = (long)work_vec(f);
      for (long k = 2; k <= SUB_POWERS; k++) {
        g = qfr_comp_fixed(g, f, S.w);
        v[k] = (long)work_vec(g);
      }
    }
    S.pows[i] = (long)v;
  }
}

// ---------------------------------------------------------------------------
// The regulator as the real gcd of the distances of the units found.

// The gcd of two reals known to about 2^-5; *fail when a quotient is no
// longer known to the unit.
GEN real_gcd(GEN a, GEN b, bool* fail) {
  *fail = false;
  if (!sgn(a)) return gabs(b, 0);
  if (!sgn(b)) return gabs(a, 0);
  if (typ(a) == t_INT && typ(b) == t_INT) return Z_gcd(a, b);
  if (typ(a) == t_INT) a = real_from_int(a, lg(b));
  if (typ(b) == t_INT) b = real_from_int(b, lg(a));
  if (expo(a) < -5) return gabs(b, 0);
  if (expo(b) < -5) return gabs(a, 0);
  ulong av = avma, lim = gc_limit(av);
  a = gabs(a, 0);
  b = gabs(b, 0);
  while (sgn(b) && expo(b) >= -5) {
    GEN t = R_div(a, b);
    if (expo(t) >= 32 * (lg(t) - 2) - 8) {
      *fail = true;
      return a;
    }
    GEN q = truncr(t);
    GEN r = R_sub(a, R_mul_Z(q, b));
    a = b;
    b = r;
    if (low_stack(lim)) gerepile_all(av, 2, &a, &b);
  }
  return gabs(a, 0);
}

// Status 0 (R through pR), 1 (more relations needed) or 3 (precision).
long quad_regulator_check(const quad_state& S, GEN dists, long nd, double zp, GEN* pR) {
  GEN R = gen_1;
  if (S.real) {
    if (!nd) {
      if (debug_level) err_printf("regulator is zero.\n");
      return 1;
    }
    R = gabs(comp(dists, 1), 0);
    for (long i = 2; i <= nd; i++) {
      bool fail;
      R = real_gcd(comp(dists, i), R, &fail);
      if (fail) return 3;
    }
    if (!sgn(R) || expo(R) < -2) {
      if (debug_level) err_printf("regulator is zero.\n");
      return 1;
    }
    if (debug_level) err_printf("#### Tentative regulator: %Z\n", R);
  }
  double c = zp * (S.real ? rtodbl(R) : 1.0);
  if (c < 0.8 || c > 1.3) return 1;
  *pR = R;
  return 0;
}

// Every prime between LIMC and LIMC2 lies in the group of the smaller ones.
bool quad_be_honest(quad_state& S) {
  if (debug_level)
    err_printf("be honest for primes from %ld to %ld\n", S.FB[(size_t)S.KC + 1],
               S.FB[(size_t)S.KC2]);
  std::vector<unsigned char> ex((size_t)S.nsub);
  ulong av = avma;
  for (long s = S.KC; s < S.KC2; s++) {
    ulong p = S.FB[(size_t)s + 1];
    if (debug_level > 1) err_printf(" %ld", p);
    long fails = 0;
    bool ok = false;
    while (!ok) {
      avma = av;
      draw_exponents(S, ex);
      if (!S.real) {
        GEN F = compimag(qfi_product(S, ex), primeform(S.D, p));
        ok = fb_factor_form(S, comp(F, 1), s, p - 1) == 1;
        if (!ok && ++fails > HONEST_TRIES) return false;
        continue;
      }
      qfr_work F = qfr_comp_fixed(qfr_product(S, ex, false), qfr_prime(S, p, false), S.w);
      qfr_work F0 = F;
      for (;;) {
        if (fb_factor_form(S, F.a, s, p - 1) == 1) {
          ok = true;
          break;
        }
        if (++fails > HONEST_TRIES) return false;
        qfr_rho(F, S.w);
        qfr_fix_signs(F, S.w);
        if (Z_equal(F.a, F0.a) && Z_equal(F.b, F0.b)) break;
      }
    }
  }
  avma = av;
  if (debug_level) err_printf("\n");
  return true;
}

// cyc and the generators from the Smith form of W, whose rows are those of
// the primes FB[perm[1..]].
void quad_class_gens(const quad_state& S, GEN W, GEN* pcyc, GEN* pgen) {
  GEN U, V, Dm = smithall(W, &U, &V);
  long n = lg(W) - 1, ncyc = 0;
  while (ncyc < n && !Z_equal_sword(1, mcoef(Dm, ncyc + 1, ncyc + 1))) ncyc++;
  GEN cyc = alloc_typed((ulong)ncyc + 1, t_VEC), gen = alloc_typed((ulong)ncyc + 1, t_VEC);
  *pcyc = cyc;
  *pgen = gen;
  if (!ncyc) return;
  // the class of P_j has coordinates U e_j: generator i is column i of U^-1
  GEN Ui = ZM_inv(U, gen_1), e1 = mcoef(Dm, 1, 1);
  for (long i = 1; i <= ncyc; i++) {
    cyc[i] = (long)mcoef(Dm, i, i);
    GEN g = nullptr;
    qfr_work h{nullptr, nullptr, nullptr, nullptr, nullptr};
    for (long j = 1; j <= n; j++) {
      // P^e1 is principal, so the exponents may be taken modulo e1
      GEN e = Z_mod(mcoef(Ui, j, i), e1);
      if (!sgn(e)) continue;
      ulong p = S.FB[(size_t)S.perm[j]];
      if (!S.real) {
        GEN t = nupow(primeform(S.D, p), e);
        g = g ? compimag(g, t) : t;
      } else {
        qfr_work t = qfr_work_pow(qfr_prime(S, p, false), e, S.w);
        h = h.a ? qfr_comp_fixed(h, t, S.w) : t;
      }
    }
    if (S.real) {
      if (!h.a) {
        GEN u = qfr_unit_by_disc(S.D, S.prec_w);
        h = qfr_work{comp(u, 1), comp(u, 2), comp(u, 3), nullptr, nullptr};
      }
      qfr_red_work(h, S.w);
      qfr_fix_signs(h, S.w);
      g = alloc_typed(5, t_QFR);
      g[1] = (long)h.a;
      g[2] = (long)h.b;
      g[3] = (long)h.c;
      g[4] = (long)real_zero_prec(S.prec_w);
    } else {
      g = g ? redimag(g) : qfi_unit_by_disc(S.D);
    }
    gen[i] = (long)g;
  }
}

GEN prod_diagonal(GEN W) {
  GEN h = gen_1;
  for (long i = 1; i < lg(W); i++) h = Z_mul(h, mcoef(W, i, i));
  return h;
}

GEN companion_cols(long n, long prec) {
  GEN C = alloc_typed((ulong)n + 1, t_MAT);
  // reals of prec words, which the searches assign into
  for (long j = 1; j <= n; j++) C[j] = (long)make_typed1(t_COL, real_one(prec));
  return C;
}

GEN relation_cols(long n, long KC) {
  GEN M = alloc_typed((ulong)n + 1, t_MAT);
  for (long j = 1; j <= n; j++) {
    GEN c = alloc_typed((ulong)KC + 1, t_VECSMALL);
    for (long i = 1; i <= KC; i++) c[i] = 0;
    M[j] = (long)c;
  }
  return M;
}

double to_double(GEN x) {
  if (typ(x) == t_INT || typ(x) == t_REAL) return any_to_double(x);
  GEN r = real_one(3);
  gaffect(x, r);
  return rtodbl(r);
}

long relsup_word(GEN g) {
  if (typ(g) != t_INT) g = gfloor(g);
  return int_to_word(g);
}

}  // namespace

// ---------------------------------------------------------------------------

double bach_step(double c, double cap) {
  if (c >= cap) quad_fail();
  c = std::min(2 * c, cap);
  if (debug_level) err_printf("\n*** Bach constant: %f\n", c);
  return c;
}

void print_relation(GEN col) {
  err_printf("\nrel = ");
  for (long i = 1; i < lg(col); i++)
    if (col[i]) err_printf("%ld^%ld ", i, col[i]);
  err_printf("\n");
}

void print_relation_cglob(long cglob, GEN col) {
  if (debug_level == 1) {
    err_printf("%ld ", cglob);
  } else if (debug_level > 1) {
    err_printf("cglob = %ld. ", cglob);
    print_relation(col);
  }
  err_flush();
}

namespace {

// One attempt with the factor base of the current constants: 1 with the
// result in *res, 0 for a restart; *prec_trouble when the regulator needs
// more precision.
struct quad_consts {
  double z, drc, c;
  long relsup;
};

bool quad_attempt(quad_state& S, const quad_consts& K, GEN* res, bool* prec_trouble,
                  long prec) {
  ulong av_pass = avma;
  // a negative relsup asks fewer relations than primes, but at least one;
  // a huge one ends in the stack's error, not in an overflow of need
  long relsup = std::min(K.relsup, 1L << 24);
  long t1 = 0, t2 = 0, current = 0, need = std::max(relsup + S.KC, 1L);
  long lim = std::max(S.nsub + relsup, 1L), nsub_want = S.nsub;
  GEN W = nullptr, dep = nullptr, B = nullptr, C = nullptr;
  GEN R = gen_1, h = gen_1;
  for (long pass = 0;; pass++) {
    if (pass >= PASSES_MAX) return false;
    if (pass && (t1 % 4 == 1 || t2 % 8 == 1)) {
      if (debug_level) err_printf("*** Changing sub factor base\n");
      S.nsub = std::min(nsub_want, S.KC);
      S.sub.assign(S.perm + 1, S.perm + 1 + S.nsub);
      powsub_build(S);
      S.lp.clear();
    }
    long k = 0;
    if (!W)
      for (long i = 1; i <= S.KC; i++)
        if (Z_mod_word(S.D, S.FB[(size_t)i]) == 0) k++;
    GEN cols = relation_cols(need + k, S.KC);
    GEN dists = S.real ? companion_cols(need + k, S.prec_w) : nullptr;
    if (!W) {
      // the ramified primes: P^2 = (p), of distance 0
      for (long i = 1, j = 0; i <= S.KC; i++)
        if (Z_mod_word(S.D, S.FB[(size_t)i]) == 0) {
          comp(cols, ++j)[i] = 2;
          if (dists) comp(dists, j)[1] = (long)real_zero_prec(S.prec_w);
        }
      if (debug_level) err_printf("KC = %ld, need %ld relations\n", S.KC, need);
    } else if (debug_level) {
      err_printf("...need %ld more relations\n", need);
    }
    current = S.real ? real_relations(S, need, current, lim, cols, dists, k + 1)
                     : qfi_relations(S, need, current, cols, k + 1);
    if (!current) return false;
    if (!W) {
      C = dists;
      W = hnfspec(cols, S.perm, &dep, &B, &C, S.nsub);
    } else {
      W = hnfadd(W, S.perm, &dep, &B, &C, cols, dists);
    }
    // the powers of a changed sub factor base lie above av_pass too
    GEN keep = make_vec4(W, dep, B, C);
    keep = gc_result(av_pass, gdup(make_vec2(keep, S.pows)));
    S.pows = comp(keep, 2);
    keep = comp(keep, 1);
    W = comp(keep, 1);
    dep = comp(keep, 2);
    B = comp(keep, 3);
    C = comp(keep, 4);
    // the rows the relations do not reach yet
    long deficiency = S.KC - (lg(W) - 1) - (lg(B) - 1);
    if (deficiency > 0) {
      t1++;
      if (t1 >= 16 && K.c < 1.0) return false;
      need = deficiency + 2;
      continue;
    }
    h = prod_diagonal(W);
    if (debug_level) err_printf("\n#### Tentative class number: %Z\n", h);
    double zp = any_to_double(h) / (K.z * K.drc);
    // the distances of the relations that the reduction took to zero
    long nd = 0;
    GEN dd = nullptr;
    if (S.real) {
      nd = std::max(0L, (lg(C) - 1) - (lg(W) - 1) - (lg(B) - 1));
      dd = alloc_typed((ulong)nd + 1, t_VEC);
      for (long j = 1; j <= nd; j++) dd[j] = (long)mcoef(C, 1, j);
    }
    long status = quad_regulator_check(S, dd, nd, zp, &R);
    if (status == 3) {
      *prec_trouble = true;
      return false;
    }
    if (status == 1) {
      t2++;
      if (t2 > 7 && K.c <= 1.0) return false;
      need = std::min(t2, S.KC) + 2;
      if (K.c > 1.0 && nsub_want < 3 && S.KC >= 3) nsub_want++;
      continue;
    }
    break;
  }
  if (S.KC2 > S.KC && !quad_be_honest(S)) return false;
  S.lp.clear();
  GEN cyc, gen;
  quad_class_gens(S, W, &cyc, &gen);
  if (S.real) R = gtofp(R, prec);
  *res = make_vec4(h, cyc, gen, R);
  return true;
}

}  // namespace

GEN buchquad(GEN D, double c, double c2, long relsup, long prec) {
  long r;
  long sD = quaddisc_check(D, "buchquad", &r);
  if (sD < 0 && Z_abs_cmp_word(4, D) >= 0) {
    GEN z = alloc_typed(6, t_VEC);
    z[1] = z[4] = z[5] = (long)gen_1;
    z[2] = (long)alloc_typed(1, t_VEC);
    z[3] = (long)alloc_typed(1, t_VEC);
    return z;
  }
  ulong av = avma;
  quad_state S{};
  S.D = D;
  S.real = sD > 0;
  S.prec_w = S.real ? std::max(prec + 1, 2 * (Z_expo(D) / 32) + 6) : 0;
  double dD = std::fabs(any_to_double(D)), L1 = std::log(dD), L2 = L1 * L1;
  double sq = std::sqrt(dD);
  quad_consts K;
  K.drc = S.real ? sq / 2 : sq / 3.141592653589;
  K.relsup = relsup;
  double sub_bound = S.real ? sq : sq / 1.7320508075688772;
  ulong limc0 = std::max(20UL, (ulong)std::exp(std::sqrt(L1 * std::log(L1) / 8)));
  if (c > BACH_MAX) {
    c2 = std::max(c2, c);
    c = BACH_MAX;
  }
  if (c <= 0) vesk_error(e_MISC, "Bach constant <= 0 in buchquad");
  c /= 2;
  long prec_raises = 0;
  // each restart doubles c, which ends at BACH_MAX with an error; a raise
  // of the precision halves it first, so those are counted apart
  for (;;) {
    avma = av;
    S.lp.clear();
    c = bach_step(c, BACH_MAX);
    S.limc = (ulong)(c * L2);
    if (S.limc < limc0) {
      S.limc = limc0;
      c = (double)limc0 / L2;
    }
    S.limc2 = std::max(S.limc, (ulong)(std::max(c, c2) * L2));
    S.limhash = S.limc < (1UL << 16) ? S.limc * S.limc : (1UL << 30);
    if (S.real) {
      S.w.D = D;
      S.w.sqrtD = R_sqrt_abs(real_from_int(D, S.prec_w));
      S.w.isqrtD = Z_sqrtint(D, nullptr);
    }
    if (!fb_build(S, &K.z)) continue;
    if (!subfb_build(S, sub_bound)) continue;
    powsub_build(S);
    K.c = c;
    GEN res;
    bool prec_trouble = false;
    if (quad_attempt(S, K, &res, &prec_trouble, prec)) {
      S.lp.clear();
      return gc_result(av, gdup(res));
    }
    if (prec_trouble) {
      if (++prec_raises > PREC_RAISES_MAX) quad_fail();
      c /= 2;
      S.prec_w = 2 * S.prec_w - 2;
    }
  }
}

GEN quadclassunit(GEN D, long flag, GEN tech, long prec) {
  double c = 0.2, c2 = 0.2;
  long relsup = 5;
  if (tech) {
    if (typ(tech) != t_VEC || lg(tech) > 7)
      vesk_error(e_MISC, "incorrect parameters in quadclassunit");
    long n = lg(tech) - 1;
    if (n >= 1) c = to_double(comp(tech, 1));
    if (n >= 2) c2 = to_double(comp(tech, 2));
    if (n >= 3) relsup = relsup_word(comp(tech, 3));
  }
  if (flag) vesk_error(e_IMPL, "narrow class group");
  return buchquad(D, c, c2, relsup, prec);
}

GEN buchimag(GEN D, GEN c, GEN c2, GEN relsup) {
  return buchquad(D, to_double(c), to_double(c2), relsup_word(relsup), 0);
}

GEN buchreal(GEN D, GEN flag, GEN c, GEN c2, GEN relsup, long prec) {
  if (!gtestzero(flag)) vesk_error(e_IMPL, "narrow class group");
  return buchquad(D, to_double(c), to_double(c2), relsup_word(relsup), prec);
}

GEN quad_class_number(GEN D) {
  ulong av = avma;
  GEN z = buchquad(D, 0.2, 0.2, 5, 3);
  return gc_result(av, gdup(comp(z, 1)));
}

}  // namespace vesk
