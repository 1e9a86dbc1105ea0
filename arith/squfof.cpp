// Shanks' square forms factorisation for n < 2^59: the principal cycle of
// reduced forms of discriminant D (a small multiple of n) is walked until a
// form whose first coefficient is a square shows up at an even place; its
// square root form leads, on the ambiguous cycle, to a factor of D.  Two
// multipliers run side by side and the first success ends the search.
//
// A form is held as (previous value a0, current value a, b) with b^2 +
// 4 a0 a = D.  D < 5 2^59 and sqrt(D) < 2^31, so values fit a word, but
// the products of a step need 64 bits.
#include "arith/arith.h"
#include "arith/modular.h"
#include "arith/primality.h"
#include "kernel/kernel.h"
#include "runtime/runtime.h"

namespace vesk {

namespace {

constexpr long SQUFOF_BLACKLIST = 64;

struct squfof_cycle {
  GEN D;
  uint64_t Dw;
  ulong d2;   // ceil(sqrt(D) / 2), sqrt(n) for D = 4n
  ulong L;    // values up to L are blacklisted
  ulong a0, a, b;
  ulong black[SQUFOF_BLACKLIST];
  long nblack;
  bool live;
  const char* name;  // "first" or "second"
  ulong mult;        // the multiplier 3 or 5 whose factor is taken out, or 0
};

uint64_t Z_to_u64(GEN x) {
  if (lgefint(x) == 2) return 0;
  if (lgefint(x) == 3) return (ulong)x[2];
  return ((uint64_t)(ulong)x[2] << 32) | (ulong)x[3];
}

// One step of the cycle: q = floor((b/2 + d2) / a), 1 when a > d2.
inline void squfof_step(ulong d2, ulong& a0, ulong& a, ulong& b) {
  uint64_t q = a > d2 ? 1 : ((uint64_t)(b >> 1) + d2) / a;
  int64_t qa = (int64_t)(q * a);
  ulong nb = (ulong)(2 * qa - (int64_t)b);
  ulong na = (ulong)((int64_t)a0 - (int64_t)q * (qa - (int64_t)b));
  a0 = a;
  a = na;
  b = nb;
}

// The cycle of D: b the largest odd number below sqrt(D), or for D = 4n
// the form (1, 2 sqrt(n), n - sqrt(n)^2).
void squfof_init(squfof_cycle& C, GEN n, ulong mult, const char* name) {
  C.name = name;
  C.mult = mult == 4 || mult == 1 ? 0 : mult;
  C.D = mult == 1 ? n : Z_mul_uword(mult, n);
  C.Dw = Z_to_u64(C.D);
  C.nblack = 0;
  C.live = true;
  C.a0 = 1;
  uint64_t c;
  if (mult == 4) {
    ulong d = (ulong)int_to_uword(Z_sqrtint(n, nullptr));
    uint64_t nw = Z_to_u64(n);
    C.b = 2 * d;
    c = nw - (uint64_t)d * d;
    C.d2 = d;
    C.L = W_sqrt(2 * d);
  } else {
    ulong d = (ulong)int_to_uword(Z_sqrtint(C.D, nullptr));
    C.b = d & 1 ? d : d - 1;
    c = (C.Dw - (uint64_t)C.b * C.b) / 4;
    C.d2 = (d + 1) >> 1;
    C.L = W_sqrt(d);
  }
  if (!c)
    vesk_error(e_BUG, mult == 5 ? "squfof [caller of] (5n is a square)"
                                : "squfof [caller of] (n or 3n is a square)");
  C.a = (ulong)c;
}

bool blacklisted(const squfof_cycle& C, ulong r) {
  for (long i = 0; i < C.nblack; i++)
    if (C.black[i] == r) return true;
  return false;
}

// A step, then the blacklist: a small value that becomes the previous one
// marks a square root that would lead back to the principal cycle.
void squfof_advance(squfof_cycle& C) {
  squfof_step(C.d2, C.a0, C.a, C.b);
  if (C.a0 > C.L) return;
  if (C.nblack == SQUFOF_BLACKLIST) {
    C.live = false;
    return;
  }
  if (debug_level >= 6) err_printf("SQUFOF: blacklisting a = %ld on %s cycle\n", (long)C.a0, C.name);
  C.black[C.nblack++] = C.a0;
}

// The form at an even place: a factor (t_INT or fragment), or null to go on.
GEN squfof_examine(squfof_cycle& C, long iter) {
  if (C.a0 == 1) {
    if (debug_level >= 4)
      err_printf("SQUFOF: %s cycle exhausted after %ld iterations,\n\tdropping it\n", C.name, iter);
    C.live = false;
    return nullptr;
  }
  ulong r;
  if (!Z_sqrtcheck_ulong(C.a0, &r)) return nullptr;
  if (debug_level >= 4)
    err_printf("SQUFOF: square form (%ld^2, %ld, %ld) on %s cycle\n\tafter %ld iterations, time = %ld ms\n",
               (long)r, (long)C.b, (long)C.a, C.name, iter, timer_lap2());
  if (r <= C.L && blacklisted(C, r)) {
    if (debug_level >= 4) err_printf("SQUFOF: ...but the root form seems to be on the principal cycle\n");
    return nullptr;
  }
  ulong g = W_gcd((long)r, (long)C.b);
  if (g > 1) {
    if (debug_level >= 4) err_printf("SQUFOF: found factor %ld^2\n", (long)g);
    GEN v = alloc_typed(4, t_VEC);
    compref(v, 1) = int_from_uword_pos(g);
    compref(v, 2) = gen_2;
    compref(v, 3) = nullptr;
    return v;
  }
  ulong f = squfof_ambig(C.d2, C.D, r, C.b);
  if (C.mult && f % C.mult == 0) f /= C.mult;
  // Reduced forms have a < sqrt(D): the factor is never n itself, but it
  // may be the multiplier alone.
  if (f <= 1) return nullptr;
  return int_from_uword_pos(f);
}

}  // namespace

ulong squfof_ambig(ulong d2, GEN D, ulong r, ulong b) {
  uint64_t Dw = Z_to_u64(D);
  uint64_t q = ((uint64_t)(b >> 1) + d2) / r;
  ulong b0 = (ulong)(2 * (uint64_t)r * q - b);
  ulong c0 = (ulong)((Dw - (uint64_t)b0 * b0) / (4 * (uint64_t)r));
  ulong a0 = r, a = c0, bb = b0;
  long steps = 0;
  ulong f = 0;
  for (;;) {
    ulong pa = a, pb = bb;
    squfof_step(d2, a0, a, bb);
    steps++;
    if (bb == pb) {
      f = pa & 1 ? pa : pa >> 1;  // b = q a: a divides D
      break;
    }
    if (a0 == r && bb == b0) break;  // back at the start: nothing
    if (!(steps & 1023) && pending_interrupts) ctrlc_dispatch();
  }
  if (debug_level >= 4) {
    if (f < 2)
      err_printf("SQUFOF: ...found nothing on the ambiguous cycle\n\tafter %ld steps there, time = %ld ms\n",
                 steps, timer_lap2());
    else
      err_printf("SQUFOF: found factor %ld from ambiguous form\n\tafter %ld steps on the ambiguous cycle, time = %ld ms\n",
                 (long)(f / W_gcd((long)f, 15)), steps, timer_lap2());
  }
  if (debug_level >= 6) err_printf("SQUFOF: squfof_ambig returned %ld\n", (long)f);
  return f;
}

GEN squfof(GEN n) {
  // n < 2^59: one word, or two with the high word below 2^27
  if (lgefint(n) > 4 || (lgefint(n) == 4 && (ulong)n[2] >= (1UL << 27))) return nullptr;
  ulong av = avma;
  squfof_cycle C[2];
  bool one_mod_4 = (Z_mod_word(n, 4) == 1);
  squfof_init(C[0], n, one_mod_4 ? 1 : 3, "first");
  squfof_init(C[1], n, one_mod_4 ? 5 : 4, "second");
  if (debug_level >= 4) {
    timer_lap2();
    err_printf("SQUFOF: entering main loop with forms\n\t(1, %ld, %ld) and (1, %ld, %ld)\n\tof discriminants\n\t%Z and %Z, respectively\n",
               (long)C[0].b, -(long)C[0].a, (long)C[1].b, -(long)C[1].a, C[0].D, C[1].D);
  }
  GEN res = nullptr;
  for (long iter = 1; !res && (C[0].live || C[1].live); iter++) {
    for (squfof_cycle& c : C)
      if (c.live) squfof_advance(c);
    if (iter & 1) continue;
    for (squfof_cycle& c : C)
      if (!res && c.live) res = squfof_examine(c, iter);
    if (!(iter & 1023) && pending_interrupts) ctrlc_dispatch();
  }
  if (!res) {
    if (debug_level >= 4) err_printf("SQUFOF: giving up, time = %ld ms\n", timer_lap2());
    avma = av;
    return nullptr;
  }
  return gc_result(av, res);
}

}  // namespace vesk
