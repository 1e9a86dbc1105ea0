// The self-initialising multiple-polynomial quadratic sieve with one large
// prime.  For a multiplier k and polynomials Q(x) = ((2Ax + B)^2 - kN)/(4A),
// A a product of factor-base primes and B^2 = kN mod 4A, the values Q(x)
// over [-M, M) are sieved with the logarithms of the factor-base primes;
// the positions whose sum comes near log |Q(x)| are factored, and the
// relations (2Ax + B)^2 = prod p_i^e_i mod N go to files.  Once enough full
// relations exist, a dependency over F_2 gives X^2 = Y^2 mod N and a
// factor gcd(X - Y, N).
#include <sys/stat.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstring>

#include "arith/arith.h"
#include "arith/arith_local.h"
#include "arith/primality.h"
#include "arith/factoring.h"
#include "arith/modular.h"
#include "kernel/kernel.h"
#include "runtime/files.h"
#include "runtime/runtime.h"

namespace vesk {

namespace {

// ---------------------------------------------------------------------------
// Sizing by the digits of kN.

struct sizing {
  // tolerance times log2 of the largest base prime is what the sieve threshold allows a candidate
  // to fall short of the expected size of Q(x).
  double tolerance;
  // lp_mult times the largest base prime bounds the large prime, M is half the sieve length, and
  // omega is the number of primes in each A.
  long lp_mult, M, base_primes, omega, sieve_min, first_sort, sort_step;  // sorts in percent
};

// The rows given outright; the rows between them are interpolated: the
// tolerance and the smallest sieved prime linearly, M and the number of base
// primes geometrically (they grow about exponentially with the digits).
struct anchor_row {
  // A row is the number of decimal digits of kN less 9, and 0 for nine digits or fewer.
  long row;
  double tolerance;
  long M, base_primes, sieve_min;
};
const anchor_row anchors[] = {
    {0, 0.8, 900, 20, 5},          {15, 0.8, 5100, 160, 7},       {25, 1.43, 7600, 425, 17},
    {26, 1.48, 7800, 550, 17},     {28, 1.6, 9000, 750, 19},      {30, 1.69, 11000, 950, 23},
    {48, 2.0, 100000, 4700, 53},   {62, 2.37, 200000, 9000, 79},  {74, 2.82, 340000, 20000, 101},
    {82, 2.94, 770000, 32200, 113}, {83, 3.6, 2000000, 35000, 113}, {98, 3.9, 4000000, 80000, 151}};

// The pairs are (upper row, value) in rising order: the first whose bound reaches the row wins,
// and rows past the end take the last value. In the table om, row 20 falls under {22, 4} and gives
// 4.
long by_ranges(long row, const long (*r)[2], long n) {
  for (long i = 0; i < n; i++)
    if (row <= r[i][0]) return r[i][1];
  return r[n - 1][1];
}

// row must not pass 98, the last anchor, or the search would run off the table; mpqs_run keeps to
// this by refusing a kN of more than 107 digits.
sizing sizing_row(long row) {
  sizing z{};
  long i = 0;
  while (anchors[i + 1].row < row) i++;
  // Only row 0 starts on its own anchor, and then b = a and t = 0. Any other anchor row is reached
  // as b with t = 1.
  const anchor_row &a = anchors[i], &b = anchors[row == a.row ? i : i + 1];
  double t = b.row == a.row ? 0 : (double)(row - a.row) / (double)(b.row - a.row);
  z.tolerance = std::floor((a.tolerance + t * (b.tolerance - a.tolerance)) * 100 + 0.5) / 100;
  // Row 20 lies halfway between rows 15 and 25: M is the geometric mean of 5100 and 7600, about
  // 6226, rounded to 6200, and the base size is that of 160 and 425, rounded to 260.
  z.M = 100 * std::lround(a.M * std::pow((double)b.M / a.M, t) / 100);
  z.base_primes = 10 * std::lround(a.base_primes * std::pow((double)b.base_primes / a.base_primes, t) / 10);
  z.sieve_min = std::lround(a.sieve_min + t * (b.sieve_min - a.sieve_min));
  static const long lp[][2] = {{25, 1}, {26, 30}, {27, 45}, {28, 60}, {29, 70}, {82, 80}, {98, 90}};
  static const long om[][2] = {{14, 3}, {22, 4}, {27, 5}, {34, 6}, {47, 7}, {61, 8},
                               {73, 9}, {82, 10}, {86, 9}, {98, 10}};
  static const long fs[][2] = {{5, 70}, {8, 60}, {10, 50}, {13, 40}, {20, 30}, {31, 20},
                               {59, 10}, {62, 8}, {71, 5}, {80, 4}, {98, 2}};
  static const long st[][2] = {{1, 8}, {5, 6}, {8, 8}, {46, 10}, {52, 8}, {62, 6},
                               {69, 5}, {75, 4}, {80, 3}, {98, 2}};
  z.lp_mult = by_ranges(row, lp, 7);
  z.omega = by_ranges(row, om, 10);
  z.first_sort = by_ranges(row, fs, 11);
  z.sort_step = by_ranges(row, st, 10);
  return z;
}

// ---------------------------------------------------------------------------
// The handle.

struct fb_entry {
  ulong p;
  float logp;
  // The two roots of Q modulo p, shifted by M so that they index the sieve array, whose position 0
  // stands for x = -M.
  ulong start1, start2;
  // A square root of kN modulo p. It stays 0 for the primes of k, which divide kN.
  ulong sqrt_kN;
  unsigned char logbyte;
  unsigned char flags;  // bit 0: a prime of A
};
constexpr unsigned char FB_IN_A = 1;
// The array of candidates has one more element than this, for the closing -1.
constexpr long MAX_CANDIDATES = 1999;
constexpr long MAX_PAIRS = 60;

struct a_prime {
  // Bl squared is kN modulo its own prime q, and Bl is 0 modulo the other primes of A; the signed
  // sums of these are the values of B.
  GEN Bl;     // a clone-free t_INT on the run's stack
  long index;
};

struct mpqs_handle {
  GEN N, kN;
  long k, k_primes;
  ulong k_p[2];
  // first_ord is the index of the first base prime after -1, 2 and the primes of k. first_sieved
  // is at or after it, since small primes are left out of the sieve.
  long M, F, first_ord, first_sieved;
  long omega, family;
  // Bit j of pattern selects the prime FB[ref - j] for A. The last prime of A is searched for
  // above ref, so it can't repeat one of these.
  long ref, prev_last;
  ulong pattern;
  bool pattern_started, wrapped;
  long poly_index;
  ulong lp_bound;
  long wanted;
  long sort_first, sort_step;  // tenths of a percent
  double l, log2M, target;
  unsigned char threshold;
  fb_entry* FB;     // entries 1 ... F + 1, then a zero prime
  // The row of entry i starts at i (omega - 1); element l is the shift of both roots when the sign
  // of B_l changes.
  ulong* inc;       // (omega - 1) increments per entry
  ulong* primes;    // the primes by entry, for the relation routines
  unsigned char* sieve;
  long* cand;
  a_prime* Aq;
  GEN A, B;
};

// Frees the handle's arrays on every exit.
struct handle_guard {
  // The handle is zeroed when it is made, so an array not yet allocated is null and is skipped
  // here, wherever the run stops.
  mpqs_handle* h;
  ~handle_guard() {
    void* arrays[] = {h->FB, h->inc, h->primes, h->sieve, h->cand, h->Aq};
    for (void* a : arrays)
      if (a) vesk_free(a);
    vesk_free(h);
  }
};

// The auxiliary prime table, kept from one run to the next.
unsigned char* aux_primes = nullptr;
ulong aux_limit = 0;

long count_primes(const unsigned char* t) {
  long n = 0;
  // A zero byte ends the table, and a 0xff byte does not count as a prime.
  for (; *t; t++)
    if (*t != 0xff) n++;
  return n;
}

// ---------------------------------------------------------------------------
// The run's files: a private directory made exclusively (mode 0700) under
// the directory for temporary files, removed with every file of the run on
// every exit, errors and interrupts included.

enum { F_FREL, F_FNEW, F_LPREL, F_LPNEW, F_COMB, F_LPTMP, F_COUNT };
const char* const file_names[F_COUNT] = {"FREL", "FNEW", "LPREL", "LPNEW", "COMB", "LPTMP"};

struct run_files {
  char* dir = nullptr;
  char* path[F_COUNT] = {};
  veskFILE* open_file[F_COUNT] = {};
  // The serial number noted at opening lets close_file tell whether the record still belongs to
  // the same open file before closing it.
  ulong serial[F_COUNT] = {};
  run_files() {
    dir = tmp_create("MPQS", true);
    size_t l = std::strlen(dir);
    for (int i = 0; i < F_COUNT; i++) {
      // The longest name has five characters, so with the slash and the final zero seven bytes
      // beyond the directory name are needed.
      path[i] = (char*)vesk_malloc(l + 8);
      std::snprintf(path[i], l + 8, "%s/%s", dir, file_names[i]);
    }
  }
  ~run_files() {
    for (int i = 0; i < F_COUNT; i++) {
      close_file(i);
      struct stat st;
      // lstat looks at the entry itself and does not follow a link. rmdir removes only an empty
      // directory, so the files must go first.
      if (!lstat(path[i], &st)) unlink(path[i]);
      vesk_free(path[i]);
    }
    rmdir(dir);
    vesk_free(dir);
  }
  FILE* open(int i, const char* mode) {
    close_file(i);
    open_file[i] = mpqs_file_open(path[i], mode);
    serial[i] = open_file[i]->serial;
    return open_file[i]->file;
  }
  void close_file(int i) {
    if (open_file[i] && file_is_open(open_file[i], serial[i])) file_close(open_file[i]);
    open_file[i] = nullptr;
  }
  FILE* f(int i) { return open_file[i]->file; }
  // A copy would remove the same files and free the same paths a second time.
  run_files(const run_files&) = delete;
  run_files& operator=(const run_files&) = delete;
};

// ---------------------------------------------------------------------------
// Set-up.

double log2_of(GEN x) {
  long e = Z_expo(x);
  if (e < 52) return std::log2((double)(e < 32 ? (ulong)x[2] : ((double)(ulong)x[2] * 4294967296.0 + (ulong)x[3])));
  // the top 53 bits
  GEN t = Z_shift(x, -(e - 52));
  double v = (double)(ulong)t[2] * 4294967296.0 + (double)(ulong)t[3];
  return std::log2(v) + (double)(e - 52);
}

long decimal_digits(GEN x) {
  char* s = gen_to_cstr(x);
  long n = (long)std::strlen(s);
  vesk_free(s);
  return n;
}

// The multiplier: among 1, 3, 5, 7, 11 those with k = N mod 4, scored by the
// small primes that kN makes residues.
void choose_multiplier(mpqs_handle* h) {
  // Each row gives k, the number of its prime factors to be placed in the factor base, and that
  // prime.
  static const long ks[5][3] = {{1, 0, 0}, {3, 1, 3}, {5, 1, 5}, {7, 1, 7}, {11, 1, 11}};
  double best = -1e30;
  // Despite its name n4 is N modulo 8: the choice of k needs it modulo 4, the bonus below modulo
  // 8.
  ulong n4 = Z_mod_word(h->N, 8);
  for (const auto& c : ks) {
    long k = c[0];
    // For odd N this makes kN = 1 mod 4, without which no B with B^2 = kN mod 4A would exist.
    if ((ulong)k % 4 != n4 % 4) continue;
    double v = -0.7 * std::log2((double)k);
    // When kN = 1 mod 8 the values of Q are divisible by 2 more often. For N = 5 mod 8, k = 5
    // earns this bonus, since 25 = 1 mod 8, and k = 1 does not.
    if ((ulong)(k * (long)n4) % 8 == 1) v += 1.38629;
    prime_walk w = prime_walk_start();
    for (long found = 0; found < 6 && !prime_walk_done(w);) {
      ulong p = prime_walk_step(w);
      ulong r = Z_mod_word(h->N, p) * (ulong)k % p;
      if (kronecker_uu(r, p) == 1) {
        double t = std::log2((double)p) / (double)p;
        v += k % (long)p ? 2 * t : t;
        found++;
      }
    }
    if (v > best) {
      best = v;
      h->k = k;
      h->k_primes = c[1];
      h->k_p[0] = (ulong)c[2];
    }
  }
}

// The factor base; a prime dividing N is returned at once.
ulong build_factor_base(mpqs_handle* h, const sizing& z) {
  long F = h->F;
  // Entries 0 to F + 2 are needed: 0 is unused, 1 stands for -1, 2 to F + 1 hold the F primes, and
  // F + 2 is the closing zero.
  h->FB = (fb_entry*)vesk_malloc((size_t)(F + 3) * sizeof(fb_entry));
  std::memset(h->FB, 0, (size_t)(F + 3) * sizeof(fb_entry));
  h->primes = (ulong*)vesk_malloc((size_t)(F + 3) * sizeof(ulong));
  fb_entry* FB = h->FB;
  FB[1].p = 1;  // stands for -1
  FB[2].p = 2;
  FB[2].logp = 1;
  long i = 3;
  // The primes of k divide kN and would look like factors of N in the main loop, so they are
  // entered here and passed over there.
  for (long j = 0; j < h->k_primes; j++, i++) {
    FB[i].p = h->k_p[j];
    FB[i].logp = (float)std::log2((double)h->k_p[j]);
  }
  h->first_ord = i;
  const unsigned char* table = prime_diffs;
  // About half of all primes have kN as a residue, so a table of three times F primes leaves a
  // margin. Otherwise the auxiliary table is used, and it is rebuilt only when a higher limit is
  // needed.
  if (count_primes(prime_diffs) < 3 * F) {
    ulong lim = F >= 16000 ? 3 * (ulong)std::floor(F * (std::log((double)F) + std::log(std::log((double)F)) - 0.9427))
                           : 3 * 176000;
    if (!aux_primes || aux_limit < lim) {
      if (debug_level >= 2) err_printf("MPQS: precomputing auxiliary primes up to %ld\n", (long)lim);
      ulong len, last;
      unsigned char* t = primes_sieve(lim, &len, &last);
      if (aux_primes) vesk_free(aux_primes);
      aux_primes = t;
      aux_limit = lim;
    }
    table = aux_primes;
  }
  if (debug_level >= 7) err_printf("MPQS: FB [-1,2");
  prime_walk w = prime_walk_at(table, 0);
  // The prime 2 already has its entry, so the walk is moved past it.
  prime_walk_step(w);  // 2
  ulong p = 2;
  while (i <= F + 1) {
    if (!prime_walk_done(w))
      p = prime_walk_step(w);
    else {
      // Past the end of the table the primes come from nextprime, one at a time, and the stack is
      // given back after each.
      ulong av = avma;
      p = int_to_uword(nextprime(int_from_uword(p + 1)));
      avma = av;
    }
    if (h->k % (long)p == 0) {
      if (debug_level >= 7) err_printf(",<%lu>", p);
      continue;
    }
    ulong r = Z_mod_word(h->kN, p);
    long s = kronecker_uu(r, p);
    // If kN is not a square modulo p, p divides no value (2Ax + B)^2 - kN and is of no use in the
    // base.
    if (s < 0) continue;
    // p divides kN but not k, so it divides N and is returned as the factor; no sieving is needed.
    if (s == 0) {
      if (debug_level >= 7) err_printf(",%lu...] Wait a second --\n", p);
      if (debug_level >= 4) err_printf("\nMPQS: found factor = %ld whilst creating factor base\n", (long)p);
      return p;
    }
    if (debug_level >= 7) err_printf(",%lu", p);
    FB[i].p = p;
    FB[i].logp = (float)std::log2((double)p);
    FB[i].sqrt_kN = Fl_sqrt(r, p);
    i++;
  }
  if (debug_level >= 7) err_printf("]\n");
  FB[F + 2].p = 0;
  for (long j = 1; j <= F + 1; j++) h->primes[j] = FB[j].p;
  // Primes below sieve_min add little to a sum for the many positions they touch. They are not
  // sieved, but mpqs_eval_candidates still divides them out.
  h->first_sieved = h->first_ord;
  while (h->first_sieved <= F + 1 && FB[h->first_sieved].p < (ulong)z.sieve_min) h->first_sieved++;
  return 0;
}

// ---------------------------------------------------------------------------
// Polynomials.

ulong next_same_popcount(ulong v) {
  ulong t = v | (v - 1);
  return (t + 1) | (((~t & -~t) - 1) >> (W_ctz(v) + 1));
}

long window_bits(const mpqs_handle* h) {
  // With b bits the lowest index a pattern can reach is first_ord + omega - 3, which is not below
  // first_ord as omega is at least 3. The cap of 30 matches the bits that new_family scans.
  long b = h->ref - h->first_ord - h->omega + 4;
  return b > 30 ? 30 : b;
}

// The next choice of the first omega - 1 primes of A; false when none is
// left.
bool next_pattern(mpqs_handle* h) {
  ulong first = (1UL << (h->omega - 1)) - 1;
  if (!h->pattern_started) {
    h->pattern_started = true;
    h->pattern = first;
    return window_bits(h) >= h->omega - 1;
  }
  for (;;) {
    h->pattern = next_same_popcount(h->pattern);
    // When the pattern leaves the window, the reference moves up two entries and the patterns
    // start over. The search ends when too few base primes remain above the reference.
    if (h->pattern >> window_bits(h)) {
      h->ref += 2;
      if (debug_level >= 5)
        err_printf("MPQS: wrapping, more primes for A now chosen near FB[%ld] = %ld\n", h->ref,
                   (long)h->FB[h->ref].p);
      if (h->ref >= h->F + 1 - 4) return false;
      h->wrapped = true;
      h->pattern = first;
      return true;
    }
    // before the wrap these A were all used with the lower reference
    if (h->wrapped && !(h->pattern & 3)) continue;
    return true;
  }
}

// Start positions of every prime for the current A and B.
void roots_for_polynomial(mpqs_handle* h) {
  fb_entry* FB = h->FB;
  long w1 = h->omega - 1, M = h->M;
  ulong av = avma;
  // This is Q(0) = (B^2 - kN) / 4A; the division is exact because B was built with B^2 = kN mod
  // 4A.
  GEN c0 = Z_divexact(Z_sub(Z_sqr(h->B), h->kN), Z_shift(h->A, 2));
  for (long i = 3; i <= h->F + 1; i++) {
    ulong p = FB[i].p;
    ulong Am = Z_mod_word(h->A, p), Bm = Z_mod_word(h->B, p);
    if (FB[i].flags & FB_IN_A) {
      ulong c = Z_mod_word(c0, p);
      // Modulo a prime of A the quadratic term vanishes and Q(x) = Bx + c0 has the single root -c0
      // / B. Both starts are set to it, which the sieve takes as the sign of a single root.
      ulong x = W_mulmod(W_negmod(c, p), W_invmod(Bm, p), p);
      FB[i].start1 = FB[i].start2 = (x + (ulong)M) % p;
      continue;
    }
    // Otherwise the roots are (r - B) / 2A and (-r - B) / 2A modulo p. For p = 7, A = 3, B = 1 and
    // r = 2: u = 1/6 = 6, x1 = 6 and x2 = 3. Entry 2 is left out of the loop because 2A has no
    // inverse modulo 2.
    ulong u = W_invmod(W_addmod(Am, Am, p), p), r = FB[i].sqrt_kN;
    ulong x1 = W_mulmod(W_submod(r, Bm, p), u, p), x2 = W_mulmod(W_submod(W_negmod(r, p), Bm, p), u, p);
    ulong Mm = (ulong)M % p;
    FB[i].start1 = W_addmod(x1, Mm, p);
    FB[i].start2 = W_addmod(x2, Mm, p);
    for (long l = 0; l < w1; l++) {
      ulong b = Z_mod_word(h->Aq[l].Bl, p);
      // A sign change of B_l alters B by 2 B_l and so moves both roots by 2 B_l / 2A. No increment
      // is kept for the last B_l, whose sign is fixed.
      h->inc[i * w1 + l] = W_mulmod(W_addmod(b, b, p), u, p);
    }
  }
  avma = av;
}

// A new family: A from the next pattern, the B_l, B and the roots.  The
// integers live on the stack from the mark av (the family's mark).
bool new_family(mpqs_handle* h) {
  fb_entry* FB = h->FB;
  // The marks of the previous A must go before new ones are set, or its primes would still be
  // treated as having one root. An index of 0 means that no A was chosen yet.
  for (long l = 0; l < h->omega; l++)
    if (h->Aq[l].index) FB[h->Aq[l].index].flags &= (unsigned char)~FB_IN_A;
  if (!next_pattern(h)) return false;
  if (debug_level >= 6) err_printf("MPQS: new bit pattern for primes for A: 0x%lX\n", h->pattern);
  // The logarithm still to be filled: the pattern takes the first omega - 1 primes, and the last
  // one is chosen so that A comes near the target size.
  double rest = h->target;
  long l = 0;
  for (long j = 0; j < 30 && l < h->omega - 1; j++)
    if ((h->pattern >> j) & 1) {
      long idx = h->ref - j;
      h->Aq[l++].index = idx;
      rest -= FB[idx].logp;
    }
  long last = h->ref + 1;
  while (last <= h->F + 1 && FB[last].logp <= rest) last++;
  // If the search ends on the last prime of the previous family, it moves one entry on, as far as
  // the base allows, to vary A.
  if (last <= h->F + 1 && last == h->prev_last) last++;
  if (last > h->F + 1) last = h->F + 1;
  h->prev_last = last;
  h->Aq[h->omega - 1].index = last;
  GEN A = gen_1;
  for (l = 0; l < h->omega; l++) {
    FB[h->Aq[l].index].flags |= FB_IN_A;
    A = Z_mul_uword(FB[h->Aq[l].index].p, A);
  }
  if (debug_level >= 6) {
    err_printf("MPQS: chose primes for A");
    for (l = 0; l < h->omega; l++)
      err_printf(" FB[%ld]=%ld%s", h->Aq[l].index, (long)FB[h->Aq[l].index].p, l < h->omega - 1 ? "," : "\n");
  }
  GEN B = gen_0;
  for (l = 0; l < h->omega; l++) {
    ulong q = FB[h->Aq[l].index].p;
    GEN Aq = Z_divexact_uword(A, q);
    // t is sqrt(kN) divided by A/q modulo q, so B_l = t A/q squares to kN modulo q. For kN = 61
    // and A = 3 * 5 this gives B_l = 10 and 6, B = 16, and 256 - 61 = 195 = 13 * 15.
    ulong t = W_mulmod(W_invmod(Z_mod_word(Aq, q), q), FB[h->Aq[l].index].sqrt_kN, q);
    h->Aq[l].Bl = Z_mul_uword(t, Aq);
    B = Z_add(B, h->Aq[l].Bl);
  }
  // B must be odd to have B^2 = kN modulo 4 as well. Adding an odd multiple of A changes the
  // parity and keeps B modulo A: for B = 16 and A = 15, B becomes 16 + 45 = 61, and 61^2 - 61 =
  // 3660 is divisible by 60.
  if (!Z_mod_word(B, 2)) B = Z_add(B, Z_mul_uword(Z_mod_word(A, 4), A));
  h->A = A;
  h->B = B;
  h->poly_index = 0;
  roots_for_polynomial(h);
  return true;
}

// The next polynomial of the family by one sign change of B (Gray code).
void next_in_family(mpqs_handle* h) {
  // Step i changes the sign of B_nu, nu being the number of trailing zeros of i, and bit nu + 1 of
  // i gives the direction. Steps 1, 2 and 3 subtract 2 B_0, subtract 2 B_1 and add 2 B_0. As i
  // stays below 2^(omega - 1), the last B_l is never reached.
  long i = ++h->poly_index, nu = W_ctz((ulong)i), w1 = h->omega - 1;
  bool down = (i >> (nu + 1)) & 1;
  GEN B2 = Z_shift(h->Aq[nu].Bl, 1);
  h->B = down ? Z_add(h->B, B2) : Z_sub(h->B, B2);
  fb_entry* FB = h->FB;
  for (long j = 3; j <= h->F + 1; j++) {
    if (FB[j].flags & FB_IN_A) continue;
    ulong p = FB[j].p, d = h->inc[j * w1 + nu];
    // B enters the roots with a minus sign, so they go down when B goes up. No inverse modulo p is
    // needed, which is the gain over a new family.
    if (down) {
      FB[j].start1 = W_submod(FB[j].start1, d, p);
      FB[j].start2 = W_submod(FB[j].start2, d, p);
    } else {
      FB[j].start1 = W_addmod(FB[j].start1, d, p);
      FB[j].start2 = W_addmod(FB[j].start2, d, p);
    }
  }
  // the primes of A have one root each, recomputed from the new B
  ulong av = avma;
  GEN c0 = Z_divexact(Z_sub(Z_sqr(h->B), h->kN), Z_shift(h->A, 2));
  for (long l = 0; l < h->omega; l++) {
    fb_entry& e = FB[h->Aq[l].index];
    ulong q = e.p, x = W_mulmod(W_negmod(Z_mod_word(c0, q), q), W_invmod(Z_mod_word(h->B, q), q), q);
    e.start1 = e.start2 = (x + (ulong)h->M) % q;
  }
  avma = av;
}

// ---------------------------------------------------------------------------
// Sieving and candidates.

long sieve_and_scan(mpqs_handle* h) {
  unsigned char* S = h->sieve;
  long M2 = 2 * h->M;
  std::memset(S, 0, (size_t)M2);
  const fb_entry* FB = h->FB;
  for (long i = h->first_sieved; i <= h->F + 1; i++) {
    ulong p = FB[i].p;
    unsigned char lb = FB[i].logbyte;
    ulong x = FB[i].start1, y = FB[i].start2, end = (ulong)M2;
    // Equal starts mean a single root; adding the logarithm once for each of two roots would count
    // it double.
    if (x == y) {
      for (; x < end; x += p) S[x] += lb;
      continue;
    }
    if (x > y) std::swap(x, y);
    // both roots walk together; y - x < p keeps them in order
    for (; y < end; x += p, y += p) {
      S[x] += lb;
      S[y] += lb;
    }
    // The loop stops when the larger root leaves the interval; the smaller one may still have one
    // position inside.
    if (x < end) S[x] += lb;
  }
  // the threshold is at least 128: whole words without a high bit are skipped
  long n = 0;
  unsigned char t = h->threshold;
  for (long x = 0; x < M2 && n < MAX_CANDIDATES;) {
    // Whole words are tested only at multiples of 4 and where all four bytes lie inside the
    // interval; the remaining positions are examined singly.
    if (!(x & 3) && x + 4 <= M2) {
      uint32_t w;
      std::memcpy(&w, S + x, 4);
      if (!(w & 0x80808080u)) {
        x += 4;
        continue;
      }
    }
    if (S[x] >= t) h->cand[n++] = x;
    x++;
  }
  h->cand[n] = -1;
  return n;
}

// Appends " e i" to the text.
void put_pair(char* buf, size_t cap, size_t* len, long e, long i) {
  int k = std::snprintf(buf + *len, cap - *len, " %ld %ld", e, i);
  // A cut-off text would be a wrong relation, so lack of room is an error and nothing is
  // shortened.
  if (k < 0 || (size_t)k >= cap - *len) vesk_error(e_BUG, "mpqs_eval_candidates");
  *len += (size_t)k;
}

long mpqs_eval_candidates(mpqs_handle* h, FILE* fnew, FILE* lpnew) {
  long full = 0, F1 = h->F + 1;
  const fb_entry* FB = h->FB;
  GEN twoA = Z_shift(h->A, 1);
  for (long c = 0; h->cand[c] >= 0; c++) {
    ulong av = avma;
    long x = h->cand[c];
    // The array position x stands for the argument x - M, so Y = 2A(x - M) + B and Z = Y^2 - kN =
    // 4A Q(x - M).
    GEN Y = Z_add(Z_mul_sword(x - h->M, twoA), h->B);
    GEN Z = Z_sub(Z_sqr(Y), h->kN);
    if (!sgn(Z)) {
      avma = av;
      continue;
    }
    long idx[MAX_PAIRS], ex[MAX_PAIRS], np = 0;
    bool overflow = false;
    long neg = sgn(Z) < 0;
    GEN cof = Z_abs_copy(Z);
    long v = 0;
    // The exponent of 2 includes the 4 of 4A, because the relation is written for Y^2 - kN and not
    // for Q.
    while (!Z_mod_word(cof, 2)) {
      cof = Z_shift(cof, -1);
      v++;
    }
    // A is divided out whole here, and its primes get their exponents back in the loop below.
    cof = Z_divexact(cof, h->A);
    for (long i = 3; i <= F1; i++) {
      ulong p = FB[i].p, xm = (ulong)x % p;
      // A position that agrees with a start modulo p is a root, so p is known to divide and no
      // trial division is spent on the other primes.
      bool hit = xm == FB[i].start1 || xm == FB[i].start2;
      bool inA = FB[i].flags & FB_IN_A;
      if (!hit && !inA) continue;
      if (np == MAX_PAIRS) {
        overflow = true;
        break;
      }
      // A prime of A counts once for the factor A of Z and once more when it also divides Q. The
      // loop below adds one for each higher power.
      long e = hit ? (inA ? 2 : 1) : 0;
      if (hit) {
        cof = Z_divexact_uword(cof, p);
        if (i >= h->first_ord) {
          ulong r;
          for (;;) {
            GEN q = Z_divrem_uword(cof, p, &r);
            if (r) break;
            cof = q;
            e++;
          }
        }
      }
      if (i < h->first_ord) e = 1;  // a prime of k
      if (!e) e = 1;                // a prime of A that Q(x) misses
      idx[np] = i;
      ex[np++] = e;
    }
    if (overflow) {
      avma = av;
      continue;
    }
    bool is_full = Z_equal_sword(1, cof);
    // What is left must be 1 or a single word within lp_bound; anything else makes the relation
    // useless and the candidate is dropped.
    if (!is_full && (lgefint(cof) > 3 || int_low_word(cof) > h->lp_bound)) {
      avma = av;
      continue;
    }
    // Each prime has 24 characters set aside, and 48 more hold the pairs for -1 and 2 and the
    // closing 0.
    char pairs[MAX_PAIRS * 24 + 48];
    size_t len = 0;
    pairs[0] = 0;
    if (neg) put_pair(pairs, sizeof pairs, &len, 1, 1);
    put_pair(pairs, sizeof pairs, &len, v, 2);
    for (long j = 0; j < np; j++) put_pair(pairs, sizeof pairs, &len, ex[j], idx[j]);
    std::snprintf(pairs + len, sizeof pairs - len, " 0");
    // Only Y^2 enters the relation, so the sign of Y can be dropped.
    char* ys = gen_to_cstr(Z_abs_copy(Y));
    // The guard frees the string also when the write error below is raised.
    scope_exit freey([&] { vesk_free(ys); });
    int w;
    if (is_full) {
      // A full relation is written as "Y : e i e i ... 0", with exponent before index; a partial
      // one has its large prime and an @ in front.
      w = std::fprintf(fnew, "%s :%s\n", ys, pairs);
      full++;
    } else
      w = std::fprintf(lpnew, "%lu @ %s :%s\n", (ulong)cof[2], ys, pairs);
    if (w < 0) vesk_error(e_MISC, "error whilst writing to file %s", is_full ? "FNEW" : "LPNEW");
    avma = av;
  }
  return full;
}

// ---------------------------------------------------------------------------
// The run.

// Sizing, factor base, logarithms and the A target; a factor of N found in
// the factor base, 0 to go on, or 1 to give up.
ulong mpqs_setup(mpqs_handle* h) {
  long digits = decimal_digits(h->kN);
  long row = digits <= 9 ? 0 : digits - 9;
  if (row > 78)
    vesk_warn(e_WARN, "MPQS: factoring this number will take %s hours:\nN = %Z", row < 86 ? "several" : "many",
              h->N);
  if (debug_level >= 5) {
    err_printf("MPQS: kN = %Z\n", h->kN);
    err_printf("MPQS: kN has %ld decimal digits\n", digits);
  }
  sizing z = sizing_row(row);
  h->F = z.base_primes + h->k_primes;
  // A dependency over F_2 is certain only with more relations than the F + 1 columns, and spare
  // ones give further chances at a factor: F = 100 asks for 135, F = 950 for 1020.
  h->wanted = h->F < 200 ? (long)(1.35 * h->F) : h->F + 70;
  h->omega = z.omega;
  h->family = 1L << (z.omega - 1);
  h->M = z.M;
  h->sort_first = 10 * z.first_sort;
  h->sort_step = 10 * z.sort_step;
  // The matrix takes one bit for each pair of base entry and relation, and 8388608 bits are one
  // megabyte.
  double mem = (double)(h->F + 1) * (double)h->wanted / 8388608.0;
  if (mem > 128) {
    vesk_warn(e_WARN, "MPQS: Gauss elimination will require more than\n\t128MBy of memory");
    if (debug_level >= 1) err_printf("\t(estimated memory needed: %4.1fMBy)\n", mem);
  }
  if (debug_level >= 5) err_printf("MPQS: creating factor base and allocating arrays...\n");
  ulong p = build_factor_base(h, z);
  if (p) return p;
  fb_entry* FB = h->FB;
  ulong pmax = FB[h->F + 1].p;
  h->sieve = (unsigned char*)vesk_malloc((size_t)(2 * h->M + 1));
  h->sieve[2 * h->M] = 0xff;
  h->cand = (long*)vesk_malloc((MAX_CANDIDATES + 1) * sizeof(long));
  h->Aq = (a_prime*)vesk_malloc((size_t)h->omega * sizeof(a_prime));
  std::memset(h->Aq, 0, (size_t)h->omega * sizeof(a_prime));
  h->inc = (ulong*)vesk_malloc((size_t)(h->F + 2) * (size_t)(h->omega - 1) * sizeof(ulong) + 1);
  ulong mult = (ulong)z.lp_mult;
  // The cap keeps lp_bound below the square of the largest base prime. A cofactor that has lost
  // all base primes and lies below that square has no room for two factors, so it is prime.
  if (mult >= pmax) mult = pmax - 1;
  h->lp_bound = (pmax < 12500000 ? pmax : 12500000) * mult;
  h->l = 0.5 * log2_of(h->kN);
  h->log2M = std::log2((double)h->M);
  // The scale takes the expected logarithm of |Q(x)| near the ends of the interval to 232, which
  // leaves some headroom within a byte.
  double s = 232.0 / (h->log2M + h->l - 0.15);
  if (debug_level >= 5) err_printf("MPQS: computing logarithm approximations for p_i in FB\n");
  for (long i = h->first_ord; i <= h->F + 1; i++) FB[i].logbyte = (unsigned char)(s * FB[i].logp);
  // With log2M = 13, l = 100, tolerance 1.6 and log2 pmax = 13.2 the expected size is 112.85 and
  // the allowance 21.12; scaled by 232 / 112.85 the difference is about 188.6, so t = 189.
  long t = (long)((h->log2M + h->l - 0.15 - z.tolerance * std::log2((double)pmax)) * s) + 1;
  if (t < 128) {
    // sieve_and_scan skips words whose bytes are all below 128, so a lower threshold would lose
    // candidates.
    t = 128;
    vesk_warn(e_WARN, "MPQS: sizing out of tune, FB size or tolerance\n\ttoo large");
  }
  if (t > 255) t = 255;
  h->threshold = (unsigned char)t;
  // log2 of the wanted A, near sqrt(kN) / M, which keeps |Q(x)| of the order of M sqrt(kN) over
  // the interval.
  h->target = h->l - h->log2M - 0.15;
  // This start leaves ref high enough for window_bits to be at least omega - 1, so that a first
  // pattern exists. The search then goes on to primes of the average size that a product of omega
  // of them needs.
  long i = h->first_ord - 4 + 2 * h->omega;
  if (i < h->first_ord) i = h->first_ord;
  while (i <= h->F + 1 && FB[i].logp <= h->target / h->omega) i++;
  if (i > h->F - 3) {
    vesk_warn(e_WARN, "MPQS: sizing out of tune, FB too small or\n\tway too few primes in A");
    // 1 is never a factor worth returning, so it can serve as the sign for giving up.
    return 1;
  }
  h->ref = i - 1;
  if (debug_level >= 4) {
    err_printf("MPQS: sieving interval = [%ld, %ld]\n", -h->M, h->M);
    err_printf("MPQS: size of factor base = %ld\n", h->F);
    err_printf("MPQS: striving for %ld relations\n", h->wanted);
    err_printf("MPQS: coefficients A will be built from %ld primes each\n", h->omega);
    err_printf("MPQS: primes for A to be chosen near FB[%ld] = %ld\n", h->ref, (long)FB[h->ref].p);
    err_printf("MPQS: smallest prime used for sieving FB[%ld] = %ld\n", h->first_sieved,
               (long)FB[h->first_sieved].p);
    err_printf("MPQS: largest prime in FB = %ld\n", (long)pmax);
    err_printf("MPQS: bound for `large primes' = %ld\n", (long)h->lp_bound);
  }
  if (debug_level >= 5) err_printf("MPQS: sieve threshold = %u\n", (unsigned)h->threshold);
  if (debug_level >= 4)
    err_printf("MPQS: first sorting at %ld%%, then every %3.1f%% / %3.1f%%\n", h->sort_first / 10,
               h->sort_step / 10.0, h->sort_step / 20.0);
  return 0;
}

// The next sort point in tenths of a percent.
long next_sort_point(long q, long step, double rho) {
  long next = q + 2;
  if (q < 1000) {
    if (q < 820)
      next = q + step;
    else if (rho > 1) {
      // rho is the gain from combining partial relations. For q = 900 and step 100, rho = 1.5
      // predicts 975 and the next point is 950; rho = 2 predicts 1000, past 994, so the point is
      // 100 / 2 + 900 + 2 = 952.
      if ((step / 2) * rho + q <= 994)
        next = q < 980 ? q + step / 2 : q + 8;
      else
        next = (long)((1000 - q) / rho + q + 2);
    } else
      next = q < 980 ? q + step / 2 : q + 10;
    if (next > 1000) next = 1000;
  }
  return next;
}

GEN mpqs_run(mpqs_handle* h) {
  ulong av = avma;
  if (debug_level >= 4) err_printf("MPQS: number to factor N = %Z\n", h->N);
  long digits = decimal_digits(h->N);
  if (digits > 107) {
    vesk_warn(e_WARN, "MPQS: number too big to be factored with MPQS,\n\tgiving up");
    return nullptr;
  }
  if (debug_level >= 4) err_printf("MPQS: factoring number of %ld decimal digits\n", digits);
  choose_multiplier(h);
  if (debug_level >= 5) err_printf("MPQS: found multiplier %ld for N\n", h->k);
  h->kN = Z_mul_uword((ulong)h->k, h->N);
  // The multiplier can add a digit, and the sizing goes by kN, so the limit is tested again.
  if (decimal_digits(h->kN) > 107) {
    vesk_warn(e_WARN, "MPQS: number too big to be factored with MPQS,\n\tgiving up");
    return nullptr;
  }
  ulong p = mpqs_setup(h);
  if (p == 1) return nullptr;
  if (p) return gerepile_int(av, int_from_uword(p));
  // The directory is made only after set-up, so a factor found in the base leaves no files to
  // remove.
  run_files files;
  // Opening for writing creates the two collecting files empty, so that the first merges find
  // something to read.
  files.open(F_FREL, "w");
  files.open(F_LPREL, "w");
  files.close_file(F_FREL);
  files.close_file(F_LPREL);
  FILE* fnew = files.open(F_FNEW, "w");
  FILE* lpnew = files.open(F_LPNEW, "w");
  mpqs_relations_ctx ctx{h->N, h->kN, h->F, h->primes, nullptr};
  if (debug_level >= 5) err_printf("MPQS: starting main loop\n");
  long polys = 0, polys_with = 0, cands = 0, full_sieve = 0, full_total = 0, new_full = 0,
       combined = 0, sort_at = h->sort_first;
  double rho = 0;
  // A, B and the B_l of a family lie above this mark. Each new family resets the stack to it,
  // which also frees the values of B left by the sign changes.
  ulong fam = avma;
  for (;;) {
    if (h->poly_index + 1 >= h->family || !polys) {
      avma = fam;
      if (!new_family(h)) {
        if (debug_level >= 2) err_printf("MPQS: Ran out of primes for A, giving up.\n");
        avma = av;
        return nullptr;
      }
    } else
      next_in_family(h);
    if (debug_level >= 6)
      err_printf("MPQS: chose Q_%ld(x) = %Z x^2 %c %Z x + C\n", h->poly_index, h->A, sgn(h->B) < 0 ? '-' : '+',
                 Z_abs_copy(h->B));
    polys++;
    long nc = sieve_and_scan(h);
    if (debug_level >= 6) err_printf("MPQS: found %lu candidate%s\n", (ulong)nc, nc == 1 ? "" : "s");
    if (nc) {
      polys_with++;
      cands += nc;
      long f = mpqs_eval_candidates(h, fnew, lpnew);
      full_sieve += f;
      new_full += f;
    }
    if (1000 * (full_total + new_full) / h->wanted < sort_at) continue;
    // a sort point
    if (debug_level == 3) err_printf("\nMPQS: passing the %3.1f%% sort point\n", sort_at / 10.0);
    if (debug_level >= 4) err_printf("\nMPQS: passing the %3.1f%% sort point, time = %ld ms\n", sort_at / 10.0, timer_lap2());
    err_flush();
    // The file is closed before sorting so that its buffered lines are on disk.
    files.close_file(F_LPNEW);
    mpqs_sort_file(files.path[F_LPNEW]);
    FILE* comb = files.open(F_COMB, "w");
    long c = mpqs_merge_files(files.path[F_LPREL], files.path[F_LPNEW], files.path[F_LPTMP], comb);
    files.close_file(F_COMB);
    // Its relations have been merged into LPREL, so LPNEW starts empty again.
    lpnew = files.open(F_LPNEW, "w");
    combined = 0;
    if (c > 0) {
      FILE* cr = files.open(F_COMB, "r");
      GEN fac;
      // Combined relations are appended to FNEW as full ones, so this must come before FNEW is
      // closed, sorted and merged.
      combined = mpqs_combine_partials(&ctx, cr, fnew, &fac);
      files.close_file(F_COMB);
      if (fac) {
        if (debug_level >= 4) {
          err_printf("\nMPQS: split N whilst combining, time = %ld ms\n", timer_lap2());
          err_printf("MPQS: found factor = %Z\n", fac);
        }
        return gerepile_int(av, fac);
      }
    }
    files.close_file(F_FNEW);
    mpqs_sort_file(files.path[F_FNEW]);
    // The count returned is that of the whole merged file, so it replaces full_total and is not
    // added to it.
    full_total = mpqs_merge_files(files.path[F_FREL], files.path[F_FNEW], files.path[F_LPTMP], nullptr);
    fnew = files.open(F_FNEW, "w");
    long q = (long)(1000.0f * (float)full_total / (float)h->wanted);
    // rho is renewed only when both counts are large enough to mean something; until then the
    // earlier value, at first 0, is kept.
    if (combined > 15 && new_full > 19) rho = (double)(combined + new_full) / (double)new_full;
    sort_at = next_sort_point(q, h->sort_step, rho);
    if (debug_level >= 4) {
      err_printf("MPQS: done sorting%s, time = %ld ms\n", c > 0 ? " and combining" : "", timer_lap2());
      err_printf("MPQS: found %3.1f%% of the required relations\n", q / 10.0);
    }
    if (debug_level >= 5) {
      err_printf("MPQS: found %ld full relations\n", full_total);
      if (h->lp_bound > 1) err_printf("MPQS:   (%ld of these from partial relations)\n", full_total - full_sieve);
      err_printf("MPQS: Net yield: %4.3g full relations per 100 candidates\n", cands ? 100.0 * full_total / cands : 0.0);
      err_printf("MPQS:            %4.3g full relations per 100 polynomials\n", 100.0 * full_total / polys);
      err_printf("MPQS: %4.1f%% of the polynomials yielded no candidates\n", 100.0 * (polys - polys_with) / polys);
      err_printf("MPQS: next sort point at %3.1f%%\n", sort_at / 10.0);
    }
    new_full = 0;
    if (q < 1000) continue;
    if (debug_level >= 4) err_printf("\nMPQS: starting Gauss over F_2 on %ld relations\n", full_total);
    FILE* frel = files.open(F_FREL, "r");
    GEN res = mpqs_solve_linear_system(&ctx, frel, full_total);
    files.close_file(F_FREL);
    // A null result means that no dependency split N. Sieving then goes on for more relations, up
    // to one and a half times the wanted number.
    if (res) {
      if (debug_level >= 4) {
        err_printf("\nMPQS: time in Gauss and gcds = %ld ms\n", timer_lap2());
        // The result holds three entries for each factor, with the factor itself first.
        long nf = (lg(res) - 1) / 3;
        if (nf == 2)
          err_printf("MPQS: found factors = %Z\n\tand %Z\n", comp(res, 1), comp(res, 4));
        else {
          err_printf("MPQS: found %ld factors =\n", nf);
          for (long j = 0; j < nf; j++) err_printf("\t%Z%s\n", comp(res, 3 * j + 1), j < nf - 1 ? "," : "");
        }
      }
      return gc_result(av, res);
    }
    if (debug_level >= 4) err_printf("MPQS: no factors found.\n");
    if (q > 1500) {
      if (debug_level >= 4) err_printf("\nMPQS: giving up.\n");
      avma = av;
      return nullptr;
    }
    if (debug_level >= 4) err_printf("\nMPQS: restarting sieving ...\n");
  }
}

}  // namespace

GEN mpqs(GEN N) {
  mpqs_handle* h = (mpqs_handle*)vesk_malloc(sizeof(mpqs_handle));
  // Zeroing makes the array pointers null, which the guard relies on, and marks the pattern as not
  // started.
  std::memset((void*)h, 0, sizeof(mpqs_handle));
  handle_guard g{h};
  h->N = N;
  return mpqs_run(h);
}

}  // namespace vesk
