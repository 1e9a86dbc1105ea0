// The partial factorisation engine: it splits a composite without small
// factors into prime powers and delivers the primes one at a time, the
// smallest value first once its exponent is final, so that a caller can
// stop early or fold a multiplicative function without keeping the whole
// factorisation.  The record is a t_VEC: [Moebius flag, engine flags,
// slots of (value, exponent, class)...], the occupied slots sorted by
// increasing value at the top end, the empty ones (all null) below them.
// A class is null (unknown), gen_0 (composite), gen_1 (prime, exponent
// not final) or gen_2 (prime, exponent final).
#include "arith/arith.h"
#include "arith/arith_local.h"
#include "arith/factoring.h"
#include "arith/modular.h"
#include "arith/primality.h"
#include "generic/generic.h"
#include "kernel/kernel.h"
#include "runtime/runtime.h"
#include "runtime/settings.h"

#include <string_view>

namespace vesk {

namespace {

// Slot i (from 1) starts at component 3i.
inline long slots_of(GEN rec) { return (lg(rec) - 3) / 3; }
inline GEN& VAL(GEN rec, long i) { return compref(rec, 3 * i); }
inline GEN& EXP(GEN rec, long i) { return compref(rec, 3 * i + 1); }
inline GEN& CLS(GEN rec, long i) { return compref(rec, 3 * i + 2); }
inline bool moebius_mode(GEN rec) { return comp(rec, 1) != nullptr; }
inline long engine_flags(GEN rec) { return int_to_word(comp(rec, 2)); }

inline void slot_clear(GEN rec, long i) { VAL(rec, i) = EXP(rec, i) = CLS(rec, i) = nullptr; }

// Signals that the Moebius mode saw a repeated prime.
struct moebius_stop {};

GEN exp_of(long e) { return e == 1 ? gen_1 : e == 2 ? gen_2 : int_from_uword_pos((ulong)e); }

long exp_word(GEN e) {
  if (lgefint(e) > 3 || (long)e[2] < 0) vesk_error(e_ITOS);
  return int_to_word(e);
}

// The lowest occupied slot, or 0.
long lowest(GEN rec) {
  long n = slots_of(rec);
  for (long i = 1; i <= n; i++)
    if (VAL(rec, i)) return i;
  return 0;
}

// A copy with length words (at least what the occupied slots need), the
// occupied slots at its top end in the same order.
GEN ifac_realloc(GEN rec, long* where, long len) {
  long n = slots_of(rec), used = 0;
  for (long i = 1; i <= n; i++) used += VAL(rec, i) != nullptr;
  if (len == 1) len = 2 * lg(rec) - 6;
  if (len < lg(rec)) len = lg(rec);
  if (len < 3 + 3 * (used + 2)) len = 3 + 3 * (used + 2);
  if (debugmem_level >= 3)
    err_printf("IFAC: new partial factorization structure (%ld slots)\n", (len - 3) / 3);
  GEN z = alloc_typed((ulong)len, t_VEC);
  for (long k = 1; k < len; k++) z[k] = 0;
  compref(z, 1) = comp(rec, 1);
  compref(z, 2) = comp(rec, 2);
  long j = (len - 3) / 3, newwhere = 0;
  for (long i = n; i >= 1; i--) {
    if (!VAL(rec, i)) continue;
    VAL(z, j) = VAL(rec, i);
    EXP(z, j) = EXP(rec, i);
    CLS(z, j) = CLS(rec, i);
    if (where && *where == i) newwhere = j;
    j--;
  }
  if (where) *where = newwhere;
  return z;
}

// Inserts (v, e, c) in sorted position, merging an equal value.  The
// record grows when no empty slot is left; the new record is returned.
GEN slot_insert(GEN rec, GEN v, GEN e, GEN c) {
  long n = slots_of(rec);
  for (long i = 1; i <= n; i++) {
    if (!VAL(rec, i) || !Z_equal(VAL(rec, i), v)) continue;
    if (debug_level >= 4) err_printf("IFAC: repeated factor %Z\n\tdetected in ifac_sort_one\n", v);
    if (moebius_mode(rec)) throw moebius_stop{};
    GEN ci = CLS(rec, i);
    if (ci == gen_0 && c && c != gen_0) vesk_error(e_MISC, "composite equals prime in ifac_sort_one");
    if (c == gen_0 && ci && ci != gen_0) vesk_error(e_MISC, "prime equals composite in ifac_sort_one");
    EXP(rec, i) = Z_add(EXP(rec, i), e);
    if (!ci) CLS(rec, i) = c;
    return rec;
  }
  if (VAL(rec, 1)) {
    rec = ifac_realloc(rec, nullptr, 1);
    n = slots_of(rec);
  }
  // Shift the smaller values down one slot and place v above them.
  long i = 1;
  while (i < n && (!VAL(rec, i + 1) || Z_cmp(VAL(rec, i + 1), v) < 0)) {
    VAL(rec, i) = VAL(rec, i + 1);
    EXP(rec, i) = EXP(rec, i + 1);
    CLS(rec, i) = CLS(rec, i + 1);
    i++;
  }
  VAL(rec, i) = v;
  EXP(rec, i) = e;
  CLS(rec, i) = c;
  return rec;
}

// Removes slot i, keeping the occupied slots contiguous at the top.
void slot_remove(GEN rec, long i) {
  for (long k = i; k > 1; k--) {
    VAL(rec, k) = VAL(rec, k - 1);
    EXP(rec, k) = EXP(rec, k - 1);
    CLS(rec, k) = CLS(rec, k - 1);
  }
  slot_clear(rec, 1);
}

// Classifies the unknown slots from the top down.  A prime above every
// composite has a final exponent: no other slot can hold it.
void ifac_whoiswho(GEN rec) {
  bool composite_above = false;
  for (long i = slots_of(rec); i >= 1 && VAL(rec, i); i--) {
    GEN c = CLS(rec, i);
    if (!c) {
      bool prime = psp_test(VAL(rec, i));
      if (debug_level >= 3)
        err_printf("IFAC: factor %Z\n\tis %s\n", VAL(rec, i), prime ? "prime" : "composite");
      c = !prime ? gen_0 : composite_above ? gen_1 : gen_2;
      CLS(rec, i) = c;
    } else if (c == gen_1 && !composite_above) {
      if (debug_level >= 3)
        err_printf("IFAC: factor %Z\n\tis prime (no larger composite)\n", VAL(rec, i));
      CLS(rec, i) = gen_2;
    }
    if (c == gen_0) composite_above = true;
  }
}

// Takes out perfect powers of the value: its root and the exponent found
// (1 when none).
GEN take_powers(GEN v, long* k) {
  GEN r;
  *k = 1;
  if (debug_level >= 4) err_printf("IFAC: checking for pure square\n");
  while (Z_sqrtcheck(v, &r)) {
    if (debug_level >= 4) err_printf("IFAC: found %Z =\n\t%Z ^2\n", v, r);
    v = r;
    *k *= 2;
  }
  if (debug_level == 4) err_printf("IFAC: checking for odd power\n");
  long e, mask = 7;
  while ((e = oddpower_sieve(v, &r, &mask))) {
    if (debug_level >= 4) err_printf("IFAC: found %Z =\n\t%Z ^%ld\n", v, r, e);
    v = r;
    *k *= e;
    mask = 7;
  }
  long cur = 11;
  while ((e = is_kth_power_check(v, &r, &cur, 15))) {
    if (debug_level >= 4) err_printf("IFAC: found %Z =\n\t%Z ^%ld\n", v, r, e);
    v = r;
    *k *= e;
  }
  return v;
}

// The first result of the cracking methods the flags allow, or null.
GEN run_crackers(GEN v, long flags) {
  GEN g = nullptr;
  if (!(flags & 4)) {
    if (debug_level >= 4) err_printf("IFAC: trying Pollard-Brent rho method\n");
    g = pollard_brent_rho(v);
    if (!g) {
      if (debug_level >= 4)
        err_printf("IFAC: trying Shanks' SQUFOF, will fail silently if input\n      is too large for it.\n");
      g = squfof(v);
    }
  }
  if (!g && !(flags & 2)) {
    if (debug_level >= 4) err_printf("IFAC: trying Lenstra-Montgomery ECM\n");
    g = ellfacteur(v, 0);
  }
  if (!g && !(flags & 1)) {
    if (debug_level >= 4) err_printf("IFAC: trying MPQS\n");
    g = mpqs(v);
  }
  return g;
}

// Splits the composite of slot i; returns the new record.
GEN ifac_crack(GEN rec, long i) {
  GEN v = VAL(rec, i);
  long e = exp_word(EXP(rec, i)), flags = engine_flags(rec), k;
  if (debug_level >= 3) err_printf("IFAC: cracking composite\n\t%Z\n", v);
  GEN root = take_powers(v, &k);
  if (k > 1) {
    e *= k;
    if (moebius_mode(rec)) throw moebius_stop{};
    v = root;
    VAL(rec, i) = v;
    EXP(rec, i) = exp_of(e);
    if (flags == 15 || psp_test(v)) {
      if (debug_level >= 4) err_printf("IFAC: factor %Z\n\tis prime\n", v);
      CLS(rec, i) = gen_1;
      return rec;
    }
  }
  GEN g = flags == 15 ? nullptr : run_crackers(v, flags);
  if (!g) {
    if (flags & 8) {
      if (debug_level >= 2) {
        vesk_warn(e_WARN, flags == 15 ? "IFAC: untested integer declared prime"
                                      : "IFAC: unfactored composite declared prime");
        if (debug_level == 2) err_printf("\t%Z\n", v);
      }
      CLS(rec, i) = gen_1;
      return rec;
    }
    if (debug_level >= 4) err_printf("IFAC: forcing ECM, may take some time\n");
    g = ellfacteur(v, 1);
  }
  slot_remove(rec, i);
  GEN E = exp_of(e);
  if (typ(g) == t_INT) {
    GEN rem, c = Z_divrem(v, g, &rem);
    if (sgn(rem)) {
      err_printf("IFAC: factoring %Z\n", v);
      err_printf("\tyielded `factor' %Z\n\twhich isn't!\n", g);
      vesk_error(e_BUG, "factoring");
    }
    if (Z_equal(g, c)) vesk_error(e_BUG, "ifac_crack [Z_issquarerem miss]");
    if (debug_level >= 4) err_printf("IFAC: cofactor = %Z\n", c);
    rec = slot_insert(rec, c, E, nullptr);
    return slot_insert(rec, g, E, nullptr);
  }
  // A fragment of triples (factor, exponent, class).
  for (long j = 1; j + 2 < lg(g); j += 3) {
    GEN ej = comp(g, j + 1);
    GEN ex = e == 1 ? ej : Z_mul_uword((ulong)e, ej);
    if (moebius_mode(rec) && !Z_equal(ex, gen_1)) throw moebius_stop{};
    rec = slot_insert(rec, comp(g, j), ex, comp(g, j + 2));
  }
  return rec;
}

// The prime p of slot i (the lowest) divides out of every composite above.
GEN divide_out(GEN rec, long i) {
  GEN p = VAL(rec, i);
  long n = slots_of(rec);
  bool changed = false;
  for (long j = i + 1; j <= n; j++) {
    if (CLS(rec, j) != gen_0 && CLS(rec, j) != nullptr) continue;
    GEN c = VAL(rec, j);
    long m = Z_intvalrem(c, p, &c);
    if (!m) continue;
    if (moebius_mode(rec)) {
      if (debug_level >= 3) err_printf("IFAC: main loop: another factor was divisible by\n\t%Z\n", p);
      throw moebius_stop{};
    }
    EXP(rec, i) = Z_add(EXP(rec, i), Z_mul_uword((ulong)m, EXP(rec, j)));
    if (debug_level >= 5)
      err_printf("IFAC: prime %Z\n\tappears at least to the power %ld\n", p, exp_word(EXP(rec, i)));
    changed = true;
    if (Z_equal(c, gen_1)) {
      if (debug_level >= 4) err_printf("IFAC: a factor was a power of another prime factor\n");
      slot_clear(rec, j);
    } else {
      if (debug_level >= 4)
        err_printf("IFAC: a factor was divisible by another prime factor,\n\tleaving a cofactor = %Z\n", c);
      VAL(rec, j) = c;
      CLS(rec, j) = nullptr;
    }
  }
  CLS(rec, i) = gen_2;
  if (debug_level >= 3)
    err_printf("IFAC: prime %Z\n\tappears with exponent = %ld\n", p, exp_word(EXP(rec, i)));
  if (!changed) return rec;
  // Re-sort: take every slot out and insert it again.
  GEN z = ifac_realloc(rec, nullptr, lg(rec));
  GEN out = alloc_typed((ulong)lg(z), t_VEC);
  for (long k = 1; k < lg(out); k++) out[k] = 0;
  compref(out, 1) = comp(z, 1);
  compref(out, 2) = comp(z, 2);
  for (long k = slots_of(z); k >= 1 && VAL(z, k); k--) out = slot_insert(out, VAL(z, k), EXP(z, k), CLS(z, k));
  ifac_whoiswho(out);
  return out;
}

}  // namespace

GEN ifac_start(GEN n, long moebius, long flags) {
  if (typ(n) != t_INT) vesk_error(e_TYPE, "ifac_start");
  if (!sgn(n)) vesk_error(e_MISC, "factoring 0 in ifac_start");
  GEN rec = alloc_typed(24, t_VEC);
  for (long k = 1; k < 24; k++) rec[k] = 0;
  compref(rec, 1) = moebius ? gen_1 : nullptr;
  compref(rec, 2) = int_from_word(flags);
  VAL(rec, 7) = Z_abs_copy(n);
  EXP(rec, 7) = gen_1;
  CLS(rec, 7) = gen_0;
  return rec;
}

// The record (updated through *prec) and the slot of the next prime with
// its final exponent; 0 when nothing is left.  A Moebius-mode record
// throws moebius_stop when a prime repeats.
static long ifac_next(GEN* prec) {
  GEN rec = *prec;
  for (;;) {
    long i = lowest(rec);
    if (!i) return 0;
    if (moebius_mode(rec) && !Z_equal(EXP(rec, i), gen_1)) {
      if (debug_level >= 3) err_printf("IFAC: main loop: repeated old factor\n\t%Z\n", VAL(rec, i));
      throw moebius_stop{};
    }
    GEN c = CLS(rec, i);
    if (c == gen_2) {
      *prec = rec;
      GEN p = VAL(rec, i);
      long flags = engine_flags(rec);
      if (factor_add_primes_flag && !(flags & 8) && (lgefint(p) > 3 || int_low_word(p) > 16777216UL)) {
        ulong av = avma;
        addprimes(p);
        avma = av;
      }
      if (debug_level >= 4) {
        long left = slots_of(rec) - i;
        if (!left) err_printf("IFAC: main loop: this was the last factor\n");
        else err_printf("IFAC: main loop: %ld factor%s left\n", left, left > 1 ? "s" : "");
      }
      return i;
    }
    if (c == gen_0) {
      rec = ifac_crack(rec, i);
      ifac_whoiswho(rec);
    } else if (c == gen_1) {
      rec = divide_out(rec, i);
    } else if (!c) {
      ifac_whoiswho(rec);
    } else {
      vesk_error(e_MISC, "non-existent factor class in ifac_main");
    }
  }
}

GEN ifac_main(GEN* prec) {
  try {
    long i = ifac_next(prec);
    if (!i) return gen_1;
    return *prec + 3 * i;
  } catch (const moebius_stop&) {
    return gen_0;
  }
}

// The record keeps only its occupied slots, as a plain vector whose null
// classes and Moebius flag are coded by gen_m1 so that it can be moved up
// the stack; record_thaw undoes it.
static GEN record_freeze(GEN rec) {
  long n = slots_of(rec), used = 0;
  for (long i = 1; i <= n; i++) used += VAL(rec, i) != nullptr;
  GEN z = alloc_typed(3 + 3 * (ulong)used, t_VEC);
  compref(z, 1) = moebius_mode(rec) ? gen_1 : gen_m1;
  compref(z, 2) = comp(rec, 2);
  long j = 1;
  for (long i = 1; i <= n; i++) {
    if (!VAL(rec, i)) continue;
    VAL(z, j) = VAL(rec, i);
    EXP(z, j) = EXP(rec, i);
    CLS(z, j) = CLS(rec, i) ? CLS(rec, i) : gen_m1;
    j++;
  }
  return z;
}

static GEN record_thaw(GEN z) {
  long used = slots_of(z), n = used + 7;
  GEN rec = alloc_typed(3 + 3 * (ulong)n, t_VEC);
  for (long k = 1; k < lg(rec); k++) rec[k] = 0;
  compref(rec, 1) = comp(z, 1) == gen_m1 ? nullptr : gen_1;
  compref(rec, 2) = comp(z, 2);
  for (long i = 1; i <= used; i++) {
    VAL(rec, i + 7) = VAL(z, i);
    EXP(rec, i + 7) = EXP(z, i);
    CLS(rec, i + 7) = CLS(z, i) == gen_m1 ? nullptr : CLS(z, i);
  }
  return rec;
}

namespace {

void require_composite(GEN n, const char* name, long flags) {
  if (typ(n) != t_INT) vesk_error(e_TYPE, name);
  if (!sgn(n)) vesk_error(e_MISC, name == std::string_view("ifac_decomp") ? "factoring 0 in ifac_decomp"
                                                                           : "factoring 0 in ifac_start");
  // A prime would reach the forced elliptic-curve stage and never return.
  if (Z_abs_cmp_word(1, n) >= 0 || (!(flags & 8) && psp_test(Z_abs_copy(n))))
    vesk_error(e_MISC, "ifac: argument must be composite");
}

// Runs the engine on n, handing each prime power to fold(p, e) (which
// returns true to stop); acc is the running value kept across collections.
// Returns false when the Moebius mode saw a repeated prime.
template <class Fold>
bool ifac_run(GEN n, long moebius, long flags, const char* name, GEN* acc, Fold fold) {
  ulong av = avma, lim = gc_limit(av);
  GEN rec = ifac_start(n, moebius, flags);
  try {
    for (long i; (i = ifac_next(&rec));) {
      bool stop = fold(VAL(rec, i), EXP(rec, i));
      slot_clear(rec, i);
      if (stop) break;
      if (low_stack(lim)) {
        if (debugmem_level > 1) vesk_warn(e_WARNMEM, name);
        GEN z = gc_result(av, make_vec2(record_freeze(rec), *acc));
        rec = record_thaw(comp(z, 1));
        *acc = comp(z, 2);
      }
    }
  } catch (const moebius_stop&) {
    return false;
  }
  return true;
}

}  // namespace

GEN ifac_decomp(GEN n, factor_hook hook, GEN state, long flags) {
  ulong av = avma;
  require_composite(n, "ifac_decomp", flags);
  long cap = Z_expo(n) + 2, k = 0;
  GEN acc = make_vec2(zero_col(cap), zero_col(cap));
  ifac_run(n, 0, flags, "[2] ifac_decomp", &acc, [&](GEN p, GEN e) {
    k++;
    compref(comp(acc, 1), k) = Z_copy(p);
    compref(comp(acc, 2), k) = Z_copy(e);
    if (hook && hook(n, p, e, state)) {
      if (debug_level >= 3) err_printf("IFAC: (Partial fact.)Stop requested.\n");
      return true;
    }
    return false;
  });
  if (debug_level >= 3) err_printf("IFAC: found %ld large prime (power) factor%s.\n", k, k > 1 ? "s" : "");
  set_lg(comp(acc, 1), (ulong)k + 1);
  set_lg(comp(acc, 2), (ulong)k + 1);
  return gc_result(av, make_mat2(comp(acc, 1), comp(acc, 2)));
}

// ---------------------------------------------------------------------------
// Multiplicative functions of a composite without small factors.

long ifac_moebius(GEN n, long flags) {
  ulong av = avma;
  require_composite(n, "ifac_moebius", flags);
  long s = 1;
  GEN acc = gen_0;
  bool ok = ifac_run(n, 1, flags, "ifac_moebius", &acc, [&](GEN, GEN) {
    s = -s;
    return false;
  });
  avma = av;
  return ok ? s : 0;
}

long ifac_issquarefree(GEN n, long flags) {
  ulong av = avma;
  require_composite(n, "ifac_issquarefree", flags);
  GEN acc = gen_0;
  bool ok = ifac_run(n, 1, flags, "ifac_issquarefree", &acc, [](GEN, GEN) { return false; });
  avma = av;
  return ok;
}

long ifac_omega(GEN n, long flags) {
  ulong av = avma;
  require_composite(n, "ifac_omega", flags);
  long s = 0;
  GEN acc = gen_0;
  ifac_run(n, 0, flags, "ifac_omega", &acc, [&](GEN, GEN) {
    s++;
    return false;
  });
  avma = av;
  return s;
}

long ifac_bigomega(GEN n, long flags) {
  ulong av = avma;
  require_composite(n, "ifac_bigomega", flags);
  long s = 0;
  GEN acc = gen_0;
  ifac_run(n, 0, flags, "ifac_bigomega", &acc, [&](GEN, GEN e) {
    s += exp_word(e);
    return false;
  });
  avma = av;
  return s;
}

// The product over the primes of f(p, e).
template <class F>
static GEN ifac_product(GEN n, long flags, const char* name, F f) {
  ulong av = avma;
  require_composite(n, name, flags);
  GEN acc = gen_1;
  ifac_run(n, 0, flags, name, &acc, [&](GEN p, GEN e) {
    acc = Z_mul(acc, f(p, exp_word(e)));
    return false;
  });
  return gc_result(av, acc);
}

GEN ifac_totient(GEN n, long flags) {
  return ifac_product(n, flags, "ifac_totient", [](GEN p, long e) {
    GEN t = Z_sub_sword(p, 1);
    return e == 1 ? t : Z_mul(t, Z_pow_word(p, (ulong)(e - 1)));
  });
}

GEN ifac_numdiv(GEN n, long flags) {
  return ifac_product(n, flags, "ifac_numdiv", [](GEN, long e) { return int_from_uword_pos((ulong)e + 1); });
}

GEN geometric_sum(GEN q, long e) {
  GEN s = Z_add_sword(q, 1);
  for (long j = 1; j < e; j++) s = Z_add_sword(Z_mul(q, s), 1);
  return s;
}

GEN ifac_sumdiv(GEN n, long flags) {
  return ifac_product(n, flags, "ifac_sumdiv", [](GEN p, long e) { return geometric_sum(p, e); });
}

GEN ifac_sumdivk(GEN n, long k, long flags) {
  return ifac_product(n, flags, "ifac_sumdivk",
                      [k](GEN p, long e) { return geometric_sum(Z_pow_word(p, (ulong)k), e); });
}

}  // namespace vesk
