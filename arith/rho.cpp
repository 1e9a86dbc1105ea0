// Pollard's rho method with Brent's cycle search: the iteration x -> x^2 + c
// modulo n meets itself modulo a prime p of n after about sqrt(p) steps.
// The differences are multiplied 32 at a time before a gcd, and the last
// window is walked again one step at a time when the gcd takes more than
// one prime at once.
#include "arith/arith.h"
#include "arith/primality.h"
#include "kernel/kernel.h"
#include "runtime/runtime.h"

namespace vesk {

namespace {

// The budget in rounds of 32 iterations, growing with the bit size b.
long rho_budget(long b) {
  if (b <= 28) return 32;
  if (b <= 42) return 14;
  if (b <= 59) return 2 * b - 70;
  if (b <= 72) return b - 10;
  if (b <= 301) return ((b - 73) >> 1) * ((b - 70) >> 3) * ((b - 56) >> 4) + b - 46;
  return 49152;
}

// The rounds between two progress traces, as a mask.
long rho_mask(long b) {
  if (b < 192) return 255;
  if (b < 448) return (1L << (8 + ((b - 128) >> 6))) - 1;
  return 8191;
}

const long rho_constants[8] = {1, -1, 3, 5, -5, 7, 11, -11};

struct rho_state {
  GEN n;
  long c;          // x -> x^2 + c
  long left;       // iterations left in the budget
  long total;      // the whole budget, for the traces
  long mask;
  long bits;
  long failures;   // starts that ended with the gcd n
};

GEN rho_next(GEN x, const rho_state& S) { return Z_add_sword(Z_mod(Z_sqr(x), S.n), S.c); }

// A t_VEC of triples (factor, 1, class) for the k factors f.
GEN rho_fragment(GEN f[], GEN cls[], long k) {
  GEN v = alloc_typed((ulong)(3 * k + 1), t_VEC);
  for (long i = 0; i < k; i++) {
    compref(v, 3 * i + 1) = f[i];
    compref(v, 3 * i + 2) = gen_1;
    compref(v, 3 * i + 3) = cls[i];
  }
  return v;
}

// The gcd g != 1 of n with the product of a window: a factor, a fragment,
// or null when the window only gives n again (the start has failed).
GEN rho_found(rho_state& S, GEN g, GEN y, GEN xsaved) {
  GEN n = S.n;
  bool whole = Z_equal(g, n);
  if (!whole && miller_rabin_k(g, 17)) return g;
  GEN m = whole ? n : g;
  if (debug_level >= 4 && S.bits > 192)
    err_printf("Rho: hang on a second, we got something here...\n");
  // The window holds the step whose difference meets m; walk it again.
  GEN x = xsaved, h;
  for (long steps = 0;; steps++) {
    // the window holds at most 32 steps
    if (steps == 32) vesk_error(e_BUG, "pollard_brent_rho (backtracking)");
    x = rho_next(x, S);
    h = Z_gcd(Z_sub(y, x), m);
    if (!Z_equal_sword(1, h)) break;
  }
  if (!whole && !Z_equal(h, m)) {
    GEN f[3] = {h, Z_divexact(m, h), Z_divexact(n, m)};
    GEN cls[3] = {nullptr, nullptr, nullptr};
    if (debug_level >= 4) err_printf("\tfound factors = %Z, %Z,\n\tand %Z\n", f[0], f[1], f[2]);
    return rho_fragment(f, cls, 3);
  }
  if (!Z_equal(h, n)) {
    GEN f[2] = {h, Z_divexact(n, h)};
    GEN cls[2] = {whole ? nullptr : gen_0, nullptr};
    if (debug_level >= 4) err_printf("\tfound %sfactor = %Z\n", whole ? "" : "composite ", h);
    return rho_fragment(f, cls, 2);
  }
  if (debug_level >= 4) err_printf("\tPollard-Brent failed.\n");
  return nullptr;
}

void rho_progress(const rho_state& S) {
  long rounds = (S.total - S.left) >> 5;
  if (debug_level >= 4 && !(rounds & S.mask))
    err_printf("Rho: time = %6ld ms,\t%3ld round%s\n", timer_lap2(), rounds, rounds == 1 ? "" : "s");
}

enum rho_outcome { RHO_FOUND, RHO_FAILED, RHO_EXHAUSTED };

// One start with the constant S.c, x = y = 2.
rho_outcome rho_start(rho_state& S, GEN* res) {
  ulong av = avma, lim = gc_limit(av);
  GEN n = S.n, x = gen_2, y = gen_2, P = gen_1, xsaved = gen_2;
  long r = 1, k = 1;
  auto collect = [&]() {
    if (!low_stack(lim)) return;
    if (debugmem_level > 1) vesk_warn(e_WARNMEM, "Pollard-Brent");
    GEN* vars[] = {&x, &y, &P, &xsaved};
    gerepile_many(av, vars, 4);
  };
  // The gcd of a window: found, exhausted, or the next window.
  auto window_end = [&]() -> int {
    GEN g = Z_gcd(n, P);
    if (!Z_equal_sword(1, g)) {
      *res = rho_found(S, g, y, xsaved);
      return *res ? 1 : 2;
    }
    if (S.left <= 0) return 3;
    P = gen_1;
    xsaved = x;
    rho_progress(S);
    collect();
    return 0;
  };
  for (;;) {
    for (long i = 0; i < k; i++) {
      x = rho_next(x, S);
      P = Z_mod(Z_mul(P, Z_sub(y, x)), n);
      if (--S.left % 32 == 0) {
        int w = window_end();
        if (w) return w == 1 ? RHO_FOUND : w == 2 ? RHO_FAILED : RHO_EXHAUSTED;
      }
    }
    if (S.left % 32) {
      int w = window_end();
      if (w) return w == 1 ? RHO_FOUND : w == 2 ? RHO_FAILED : RHO_EXHAUSTED;
    }
    // Brent's skip: the next r values of x are not compared with y; each
    // costs a squaring only, counted as half an iteration.
    S.left = ((S.left - r / 2) >> 5) << 5;
    if (S.left <= 0) return RHO_EXHAUSTED;
    y = x;
    k = r;
    bool loud = debug_level >= 4 && r / 64 > S.mask;
    if (loud) err_printf("Rho: fast forward phase (%ld rounds of 64)...\n", r / 64);
    for (long i = 0; i < r; i++) {
      x = rho_next(x, S);
      collect();
    }
    if (loud)
      err_printf("Rho: time = %6ld ms,\t%3ld rounds, back to normal mode\n", timer_lap2(),
                 (S.total - S.left) >> 5);
    r <<= 1;
    xsaved = x;
  }
}

}  // namespace

GEN pollard_brent_rho(GEN n) {
  ulong av = avma;
  rho_state S;
  S.n = n;
  S.bits = Z_expo(n) + 1;
  S.total = S.left = 32 * rho_budget(S.bits);
  S.mask = rho_mask(S.bits);
  S.failures = 0;
  if (debug_level >= 4) {
    timer_lap2();
    err_printf("Rho: searching small factor of %ld-bit integer\n", S.bits);
  }
  for (;;) {
    S.c = rho_constants[(S.bits + S.failures) & 7];
    if (debug_level >= 4)
      err_printf("Rho: using X^2%+1ld for up to %ld rounds of 32 iterations\n", S.c, S.left >> 5);
    GEN res = nullptr;
    rho_outcome o = rho_start(S, &res);
    if (o == RHO_FOUND) return gc_result(av, res);
    if (o == RHO_EXHAUSTED || ++S.failures == 4) break;
    avma = av;
    if (debug_level >= 4) err_printf("Rho: restarting for remaining rounds...\n");
  }
  if (debug_level >= 4 && S.failures < 4)
    err_printf("Rho: time = %6ld ms,\tPollard-Brent giving up.\n", timer_lap2());
  avma = av;
  return nullptr;
}

}  // namespace vesk
