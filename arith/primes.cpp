// The prime table and the list of added primes.
#include <vector>

#include "arith/arith.h"

#include <cmath>
#include <cstring>

#include "generic/generic.h"
#include "kernel/kernel.h"
#include "runtime/runtime.h"

namespace vesk {

unsigned char* prime_diffs = nullptr;
ulong maxprime = 0;

// The list starts as this empty vector; a first addition moves it into a
// block of the run-time allocator, which then grows with vesk_realloc.
static long empty_added_list[1] = {(long)(((ulong)t_VEC << TYP_SHIFT) | 1)};
GEN added_primes = empty_added_list;
static ulong added_capacity = 1;  // words in the block of added_primes

// ---------------------------------------------------------------------------
// Sieving.

// Tuning of the segmented sieve: the arena is what a block normally spans;
// the three doubles feed the cost model that may widen it for large roots.
static const ulong sieve_arena = 63 * 1024;
static const double sieve_alpha = 0.38;
static const double sieve_cutoff = 0.018;
static const double sieve_slow2 = 0.36;

// Appends the difference d to the table at t[pos], with the 0xff rule.
static inline ulong put_diff(unsigned char* t, ulong pos, ulong d) {
  while (d > 254) {
    t[pos++] = 0xff;
    d -= 255;
  }
  t[pos++] = (unsigned char)d;
  return pos;
}

// Plain sieve over the odd numbers: entry k stands for 2k+1.  The same array
// is then rewritten in place as the difference table (the writing index never
// passes the reading one).
static unsigned char* sieve_plain(ulong n, ulong* len, ulong* last) {
  ulong h = n >> 1;
  // At least three bytes: 2, 1 and the final 0 are written for any n.
  ulong size = h + 2 < 3 ? 3 : h + 2;
  unsigned char* a = (unsigned char*)vesk_malloc(size);
  std::memset(a, 0, size);
  for (ulong k = 1;; k++) {
    ulong p = 2 * k + 1, j = (p * p) >> 1;
    if (j > h) break;
    if (a[k]) continue;
    for (; j <= h; j += p) a[j] = 1;
  }
  a[0] = 2;
  a[1] = 1;
  ulong pos = 2, kprev = 1;
  for (ulong k = 2; k <= h; k++)
    if (!a[k]) {
      pos = put_diff(a, pos, 2 * (k - kprev));
      kprev = k;
    }
  a[pos++] = 0;
  *len = pos;
  *last = 2 * kprev + 1;
  return (unsigned char*)vesk_realloc(a, pos);
}

// Bytes of one block of the segmented sieve: the arena, widened when the
// sieving primes are many (a cost model of the memory cache).  r bounds the
// sieving primes, remains counts the odd candidates.
static ulong sieve_block_size(ulong r, ulong remains) {
  const double A = (double)sieve_arena;
  const ulong S = (ulong)(sieve_slow2 * (double)r);
  const ulong T = remains + 1;
  if (T <= sieve_arena) return T;
  if (sieve_arena > 10 * S) return sieve_arena;
  const double G = 1.0 + (double)S / A, alpha = sieve_alpha, c = sieve_cutoff;
  const double B = ((G + 1.0) - (G - 1.0) / alpha) / 2.0, D = B * B - G;
  const double t = (double)T / A;
  auto P = [&](double y) { return y * y + 2.0 * B * y + G; };
  auto cost = [&](double y) { return 2.33 * std::pow(y, alpha) * (G + y) / (1.0 + y); };
  double x;
  if (D <= 0)
    x = c;
  else if (P(c) >= 0)
    x = (c + B >= 0) ? c : ((t + B <= 0 || P(t) <= 0) ? t : std::sqrt(D) - B);
  else
    x = P(t) > 0 ? std::sqrt(D) - B : t;
  double widen, chosen;
  if (x == c) {
    widen = c;
    chosen = cost(c);
  } else {
    const double K = (G + c) / (1.0 + c), cx = cost(x);
    if (1.1 * cx < K) {
      widen = x;
      chosen = cx;
    } else {
      widen = c;
      chosen = K;
    }
  }
  if (1.1 * chosen > G) widen = 0;
  double size = std::floor(A * (1.0 + widen));
  return size >= (double)T ? T : (ulong)size;
}

// Marks in block[0 .. len) the odd numbers s + 2i divisible by a sieving
// prime; the sieving primes are read from table (3 first) up to its 0.
static void sieve_block(const unsigned char* table, ulong s, unsigned char* block,
                        ulong len) {
  std::memset(block, 0, len);
  const unsigned char* d = table + 2;
  ulong q = 3;
  for (;;) {
    int64_t i = (int64_t)len - 1 - (int64_t)(((q >> 1) + (s >> 1) + len) % q);
    for (; i >= 0; i -= q) block[i] = 1;
    if (!*d) break;
    while (*d == 0xff) {
      q += 255;
      d++;
    }
    q += *d++;
  }
}

// Segmented sieve for n above 2^17.  The output grows when the estimate of
// its size falls short, so no limit can write past it.
static unsigned char* sieve_segmented(ulong n, ulong* len, ulong* last) {
  const ulong N = n | 1;
  const ulong r = (ulong)std::sqrt((double)N) | 1;
  ulong cap = (ulong)std::floor(1.09 * (double)N / std::log((double)N)) + 146;
  ulong rlen, rlast;
  unsigned char* root = primes_sieve(r, &rlen, &rlast);
  heap_block_guard root_guard{root};
  if (cap < rlen + 1) cap = rlen + 1;
  heap_block_guard out_guard{vesk_malloc(cap)};
  unsigned char* out = (unsigned char*)out_guard.p;
  std::memcpy(out, root, rlen);
  vesk_free(root);
  root_guard.p = nullptr;

  const ulong root_end = rlen - 1;  // the root table's final 0
  ulong pos = root_end, prev = rlast;
  ulong remains = (N - r) >> 1;
  const ulong bsize = sieve_block_size(r, remains);
  heap_block_guard block_guard{nullptr};
  unsigned char* block;
  if (avma - bot > bsize)
    block = (unsigned char*)bot;  // the free part of the object stack
  else
    block = (unsigned char*)(block_guard.p = vesk_malloc(bsize));

  ulong sp = 2, p = 3;  // the last sieving prime and the byte after it
  ulong s = r + 2;
  while (remains) {
    const ulong blen = remains < bsize - 1 ? remains : bsize - 1;
    const uint64_t bound = (uint64_t)s + 2 * (uint64_t)blen;
    while ((uint64_t)p * p <= bound && sp < root_end) {
      while (out[sp] == 0xff) {
        p += 255;
        sp++;
      }
      p += out[sp++];
    }
    const unsigned char saved = out[sp];
    out[sp] = 0;
    sieve_block(out, s, block, blen);
    out[sp] = saved;
    block[blen] = 0;
    for (ulong i = 0;; i++) {
      if (block[i]) continue;
      if (i == blen) break;
      const ulong q = s + 2 * i, d = q - prev;
      const ulong need = pos + d / 255 + 2;  // the bytes of d and the final 0
      if (need > cap) {
        cap = need + (cap >> 3);
        out = (unsigned char*)(out_guard.p = vesk_realloc(out, cap));
      }
      pos = put_diff(out, pos, d);
      prev = q;
    }
    remains -= blen;
    s += 2 * blen;
  }
  out[pos++] = 0;
  *len = pos;
  *last = prev;
  out_guard.p = nullptr;
  return (unsigned char*)vesk_realloc(out, pos);
}

unsigned char* primes_sieve(ulong n, ulong* len, ulong* last) {
  if (n <= 0x20000) return sieve_plain(n, len, last);
  return sieve_segmented(n, len, last);
}

unsigned char* primetab_init(ulong n) {
  if (n >= 4294965248UL) vesk_error(e_MISC, "Too large primelimit");
  ulong m = n < 65302 ? 65302 : n, len, last;
  unsigned char* t = primes_sieve(m + 512, &len, &last);
  maxprime = last;
  return t;
}

ulong primelimit_get() { return maxprime; }

void primelimit_check(ulong n) {
  if (maxprime < n) vesk_error(35, n);
}

// The tables the walks in progress started on, innermost last, and the
// tables replaced while one of them stood in them.
static std::vector<unsigned char*> held_tables, retired_tables;

static bool table_held(const unsigned char* t) {
  for (const unsigned char* h : held_tables)
    if (h == t) return true;
  return false;
}

void prime_table_replace(unsigned char* t) {
  unsigned char* old = prime_diffs;
  prime_diffs = t;
  if (!old) return;
  if (table_held(old))
    retired_tables.push_back(old);
  else
    vesk_free(old);
}

void prime_table_hold() { held_tables.push_back(prime_diffs); }

void prime_table_release() {
  if (held_tables.empty()) return;
  held_tables.pop_back();
  for (size_t i = retired_tables.size(); i-- > 0;)
    if (!table_held(retired_tables[i])) {
      vesk_free(retired_tables[i]);
      retired_tables.erase(retired_tables.begin() + (long)i);
    }
}

void primes_close() {
  for (unsigned char* t : retired_tables) vesk_free(t);
  retired_tables.clear();
  held_tables.clear();
  if (prime_diffs) vesk_free(prime_diffs);
  prime_diffs = nullptr;
  maxprime = 0;
  if (added_primes != empty_added_list) vesk_free(added_primes);
  added_primes = empty_added_list;
  added_capacity = 1;
}

// ---------------------------------------------------------------------------
// Commands on the table.

// Checkpoints for prime(n): the k-th prime stands at byte k (no difference
// below them needs a continuation byte).
struct prime_checkpoint {
  long k;
  ulong p;
};
static const prime_checkpoint low_checkpoints[] = {
    {1000, 7919}, {2000, 17389}, {3000, 27449}, {4000, 37813}, {5000, 48611}, {6000, 59359}};
static const prime_checkpoint high_checkpoints[] = {
    {40000, 479909}, {30000, 350377}, {20000, 224737}, {10000, 104729}};

GEN prime(long n) {
  if (n <= 0) vesk_error(e_MISC, "n-th prime meaningless if n = %ld", n);
  long k = 0;
  ulong p = 0;
  if (n >= 1000) {
    const prime_checkpoint* c = &low_checkpoints[(n < 6000 ? n / 1000 : 6) - 1];
    if (n >= 10000 && maxprime >= 500000)
      for (const prime_checkpoint& h : high_checkpoints)
        if (h.k <= n) {
          c = &h;
          break;
        }
    k = c->k;
    p = c->p;
  }
  prime_walk w = prime_walk_at(prime_diffs + k, p);
  for (; k < n; k++) prime_walk_next(w);
  return int_from_uword_pos(w.p);
}

GEN primes(long n) {
  if (n < 0) n = 0;
  GEN v = alloc_typed((ulong)n + 1, t_VEC);
  prime_walk w = prime_walk_start();
  for (long i = 1; i <= n; i++) v[i] = (long)int_from_uword_pos(prime_walk_next(w));
  return v;
}

// The floor of x for primepi, by the rules of the kernel's floor for reals.
// Any other type takes the generic floor, which refuses the types without
// one; a floor that is not an integer is refused by the caller.
static GEN primepi_floor(GEN x) {
  switch (typ(x)) {
    case t_INT:
      return x;
    case t_REAL: {
      long e = expo(x), s = sgn(x);
      if (!s || e < 0) return s < 0 ? gen_m1 : gen_0;
      if (lg(x) < (e >> 5) + 3)
        vesk_error(e_PREC, s > 0 ? "truncr (precision loss in truncation)"
                                 : "floorr (precision loss in truncation)");
      if (s < 0) return gen_m1;  // any negative integer is refused alike
      if (e >= 32) vesk_error(e_ITOS);  // the floor has several limbs
      return int_from_uword_pos((ulong)x[2] >> (31 - e));
    }
    case t_FRAC: {
      GEN a = comp(x, 1), b = comp(x, 2);  // b > 0
      if (sgn(a) < 0) return gen_m1;      // any negative integer is refused alike
      return Z_div(a, b);
    }
    default:
      return gfloor(x);
  }
}

GEN primepi(GEN x) {
  ulong av = avma;
  GEN n = primepi_floor(x);
  if (typ(n) != t_INT || sgn(n) <= 0) vesk_error(e_TYPE, "primepi");
  if (lgefint(n) > 3) vesk_error(e_ITOS);
  ulong m = (ulong)n[2];
  avma = av;
  primelimit_check(m);
  prime_walk w = prime_walk_start();
  ulong count = 0;
  while (!prime_walk_done(w)) {
    prime_walk q = w;
    if (prime_walk_step(q) > m) break;
    w = q;
    count++;
  }
  return int_from_uword(count);
}

// ---------------------------------------------------------------------------
// The list of added primes.

static inline long added_count() { return lg(added_primes) - 1; }

// Makes room for `more` further entries before anything in the list changes.
static void added_reserve(long more) {
  ulong need = (ulong)lg(added_primes) + (ulong)more;
  if (need <= added_capacity) return;
  ulong cap = need < 2 * added_capacity ? 2 * added_capacity : need;
  if (cap < 8) cap = 8;
  GEN v;
  if (added_primes == empty_added_list) {
    v = (GEN)vesk_malloc(cap * sizeof(long));
    v[0] = empty_added_list[0];
  } else {
    v = (GEN)vesk_realloc(added_primes, cap * sizeof(long));
  }
  added_primes = v;
  added_capacity = cap;
}

// Closes up the emptied (null) slots of the list, keeping the order.
static void added_compact() {
  long n = added_count(), j = 1;
  for (long i = 1; i <= n; i++)
    if (added_primes[i]) added_primes[j++] = added_primes[i];
  set_lg(added_primes, (ulong)j);
}

static void addprimes_rec(GEN x);

// Adds one integer, splitting the entries it shares a factor with so that the
// entries stay pairwise coprime.
static void addprime_int(GEN x) {
  ulong av = avma;
  if (typ(x) != t_INT) vesk_error(e_TYPE, "addprime");
  if (lgefint(x) == 3 && x[2] == 1) return;  // x = 1 or -1
  if (!sgn(x)) vesk_error(e_MISC, "can't accept 0 in addprimes");
  if (sgn(x) < 0) x = Z_abs_copy(x);
  long n = added_count();
  // Every gcd is taken before the list changes, so that an error on the way
  // leaves it as it was.
  GEN hit = alloc_typed((ulong)n + 1, t_VECSMALL);
  GEN pending = alloc_typed(2 * (ulong)n + 1, t_VEC);
  long np = 0;
  for (long i = 1; i <= n; i++) {
    GEN e = comp(added_primes, i), g = Z_gcd(e, x);
    hit[i] = !Z_equal(g, gen_1);
    if (!hit[i]) continue;
    if (!Z_equal(g, x)) pending[++np] = (long)g;
    pending[++np] = (long)Z_divexact(e, g);
  }
  stack_filler(pending + 2 * n + 1, pending + np + 1);
  set_lg(pending, (ulong)np + 1);
  added_reserve(1);
  GEN c = gtoheap(x);
  for (long i = 1; i <= n; i++)
    if (hit[i]) {
      bloc_kill(comp(added_primes, i));
      added_primes[i] = 0;
    }
  added_primes[n + 1] = (long)c;
  set_lg(added_primes, (ulong)n + 2);
  added_compact();
  if (np) addprimes_rec(pending);
  avma = av;
}

static void addprimes_rec(GEN x) {
  long t = typ(x);
  if (t == t_VEC || t == t_COL) {
    for (long i = 1; i < lg(x); i++) addprimes_rec(comp(x, i));
    return;
  }
  addprime_int(x);
}

GEN addprimes(GEN x) {
  if (x) addprimes_rec(x);
  return gdup(added_primes);
}

void removeprime(GEN p) {
  if (typ(p) != t_INT) vesk_error(e_TYPE, "removeprime");
  for (long i = added_count(); i >= 1; i--)
    if (Z_equal(comp(added_primes, i), p)) {
      bloc_kill(comp(added_primes, i));
      added_primes[i] = 0;
      added_compact();
      return;
    }
  vesk_error(e_MISC, "prime %Z is not in primetable", p);
}

GEN removeprimes(GEN x) {
  if (x) {
    long t = typ(x);
    if (x == added_primes) {
      for (long i = 1; i <= added_count(); i++) bloc_kill(comp(added_primes, i));
      set_lg(added_primes, 1);
    } else if (t == t_VEC || t == t_COL) {
      for (long i = 1; i < lg(x); i++) removeprime(comp(x, i));
    } else {
      removeprime(x);
    }
  }
  return gdup(added_primes);
}

}  // namespace vesk
