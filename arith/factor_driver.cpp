// The one driver through which every factorisation of an integer passes:
// the sign and the powers of 2, trial division by the prime table up to a
// bound that grows with the number, the user's added primes, and then the
// pseudoprime test or the partial factorisation engine.
#include "arith/arith.h"
#include "arith/factoring.h"
#include "arith/primality.h"
#include "generic/generic.h"
#include "kernel/kernel.h"
#include "runtime/runtime.h"

namespace vesk {

ulong factor_trial_bound(long b) {
  ulong lim = b <= 32 ? 16384 : b <= 512 ? (ulong)(b - 16) * 1024 : 524288;
  return lim > maxprime ? maxprime : lim;
}

namespace {

// The rows recorded so far, in two columns with room for every factor.
struct factor_rows {
  GEN P, E;
  long k = 0;
  explicit factor_rows(long cap) : P(zero_col(cap)), E(zero_col(cap)) {}
  void add(GEN p, GEN e) {
    k++;
    compref(P, k) = p;
    compref(E, k) = e;
  }
  void add(GEN p, long e) { add(p, int_from_uword_pos((ulong)e)); }
};

int abs_order(GEN x, GEN y) { return (int)Z_abs_cmp(x, y); }

GEN rows_matrix(factor_rows& r) {
  set_lg(r.P, (ulong)r.k + 1);
  set_lg(r.E, (ulong)r.k + 1);
  GEN M = make_mat2(r.P, r.E);
  return r.k ? factor_sort_cmp(M, abs_order) : M;
}

}  // namespace

GEN Z_factor_driver(GEN n, factor_hook hook, GEN state, long all, long flags) {
  if (typ(n) != t_INT) vesk_error(33);
  if (!sgn(n)) vesk_error(e_MISC, "zero argument in factorint");
  ulong av = avma;
  factor_rows rows(Z_expo(n) + 3);
  if (sgn(n) < 0) rows.add(gen_m1, gen_1);
  GEN N = Z_abs_copy(n);
  auto done = [&]() { return gc_result(av, rows_matrix(rows)); };
  if (Z_equal_sword(1, N)) return done();
  long v = Z_lvalrem_raw(N, 2, &N);
  if (v > 0) rows.add(gen_2, v);
  N = Z_copy(N);  // divided in place below
  if (Z_equal_sword(1, N)) return done();
  ulong lim = all == 0 ? maxprime : all >= 2 ? (ulong)all : factor_trial_bound(Z_expo(N) + 1);
  if (lim > maxprime) lim = maxprime;
  prime_walk w = prime_walk_start();
  prime_walk_step(w);
  ulong p = prime_walk_step(w);
  for (; p < lim; p = prime_walk_step(w)) {
    long stop = 0, e = Z_smallpval(N, p, &stop);
    if (e > 0) rows.add(int_from_uword_pos(p), e);
    if (stop) {
      if (!Z_equal_sword(1, N)) rows.add(Z_copy(N), 1);
      return done();
    }
    if (prime_walk_done(w)) {
      p = maxprime + 1;  // the table is exhausted: p is past its end
      break;
    }
  }
  // No factor below p remains: once N < p^2 it is 1 or a prime.
  GEN p2 = Z_sqr(int_from_uword_pos(p));
  for (long i = 1; added_primes && i < lg(added_primes); i++) {
    GEN q = comp(added_primes, i), c;
    long e = Z_intvalrem(N, q, &c);
    if (!e) continue;
    N = c;
    rows.add(Z_copy(q), e);
    if (Z_cmp(p2, N) > 0) {
      if (!Z_equal_sword(1, N)) rows.add(Z_copy(N), 1);
      return done();
    }
  }
  if (all == 1 && psp_test(N)) {
    rows.add(Z_copy(N), 1);
    return done();
  }
  if (all != 1) flags = 15;
  if (hook && hook(N, nullptr, nullptr, state)) {
    if (debug_level >= 3) err_printf("IFAC: (Partial fact.) Initial stop requested.\n");
    return done();
  }
  GEN D = ifac_decomp(N, hook, state, flags);
  for (long i = 1; i < lg(comp(D, 1)); i++) rows.add(mcoef(D, i, 1), mcoef(D, i, 2));
  return done();
}

GEN Z_factor_bound(GEN n, long all) { return Z_factor_driver(n, nullptr, gen_0, all, 0); }

GEN Z_factor_full(GEN n) { return Z_factor_driver(n, nullptr, gen_0, 1, 0); }

GEN factorint(GEN n, long flag) { return Z_factor_driver(n, nullptr, gen_0, 1, flag); }

// The stop hook of Z_factor_until: the state is [remaining part, B], the
// remaining part overwritten in place.
static long factor_stop_hook(GEN N, GEN p, GEN e, GEN state) {
  ulong av = avma;
  GEN rem = comp(state, 1), left;
  if (p) {
    GEN q = gpow_Z(p, e);
    if (debug_level >= 3) err_printf("IFAC: Stop: Primary factor: %Z\n", q);
    left = Z_divexact(rem, q);
  } else {
    left = N;
  }
  if (lgefint(left) > lg(rem)) vesk_error(e_ITOI, "I-->I");
  Z_assign(left, rem);
  if (debug_level >= 3) err_printf("IFAC: Stop: remaining %Z\n", rem);
  long stop = Z_cmp(rem, comp(state, 2)) <= 0;
  avma = av;
  return stop;
}

GEN Z_factor_until(GEN n, GEN B) {
  ulong av = avma;
  GEN state = make_vec2(Z_abs_copy(n), Z_copy(B));
  return gc_result(av, Z_factor_driver(n, factor_stop_hook, state, 1, 0));
}

GEN boundfact(GEN x, long lim) {
  long all = lim > 1 ? lim : 0;
  switch (typ(x)) {
    case t_INT:
      return Z_factor_bound(x, all);
    case t_FRAC: {
      ulong av = avma;
      GEN a = Z_factor_bound(comp(x, 1), all), b = Z_factor_bound(comp(x, 2), all);
      GEN E = comp(b, 2);
      for (long i = 1; i < lg(E); i++) compref(E, i) = negation(comp(E, i));
      return gc_result(av, factor_join_sorted(a, b));
    }
    default:
      vesk_error(33);
  }
}

GEN boundfact_vec(GEN x, long lim) {
  if (!is_vec_type(typ(x))) return boundfact(x, lim);
  GEN z = alloc_typed((ulong)lg(x), typ(x));
  for (long i = 1; i < lg(x); i++) compref(z, i) = boundfact_vec(comp(x, i), lim);
  return z;
}

GEN smallfact(GEN x) { return boundfact(x, 0); }

}  // namespace vesk
