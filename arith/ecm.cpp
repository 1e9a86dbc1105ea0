// The elliptic curve method on up to 64 curves at once.  The curves are
// y^2 = x^3 + x + b, each fixed by its starting point, and the points are
// kept in affine coordinates: every batch of additions shares one modular
// inversion, so a failed inversion is exactly the event that reveals a
// factor.  Stage 1 multiplies by the prime powers up to B1; stage 2 looks
// for one more prime up to B2 = 110 B1 with baby and giant steps on the
// wheel modulo 210.
#include <cmath>

#include "arith/arith.h"
#include "arith/arith_local.h"
#include "arith/primality.h"
#include "arith/factoring.h"
#include "kernel/kernel.h"
#include "runtime/runtime.h"

namespace vesk {

namespace {

// The number being factored, the running products of a batch and the one
// integer that holds the stage-2 product or the gcd a failed inversion
// found.  One thread; ellfacteur does not call itself.
struct ecm_modulus_t {
  GEN n = nullptr;
  GEN* W = nullptr;   // running products
  long nW = 0;
  GEN g = nullptr;
};
ecm_modulus_t ecm_modulus;

GEN mulmod(GEN a, GEN b) { return Z_mod(Z_mul(a, b), ecm_modulus.n); }
GEN submod(GEN a, GEN b) {
  GEN d = Z_sub(a, b);
  return sgn(d) < 0 ? Z_add(d, ecm_modulus.n) : d;
}

// One slope of a batch: P1 + P2, or 2 P1 when x2 is null.
struct slope_job {
  GEN x1, y1, x2, y2;
  GEN x3, y3;  // y3 null: x only
};

// A fresh integer: the job may overwrite its inputs before the walk back
// needs the denominator again.
GEN job_denominator(const slope_job& j) { return j.x2 ? submod(j.x2, j.x1) : Z_copy(j.y1); }

// The sum or double of one job, given 1/denominator.
void job_finish(const slope_job& j, GEN inv) {
  GEN n = ecm_modulus.n, lambda;
  if (j.x2)
    lambda = mulmod(submod(j.y2, j.y1), inv);
  else {
    // (3x^2 + 1) / (2y): the 1/y from the batch, the 1/2 by halving
    lambda = mulmod(Z_add_sword(Z_mul_uword(3, Z_sqr(j.x1)), 1), inv);
    if (Z_mod_word(lambda, 2)) lambda = Z_add(lambda, n);
    lambda = Z_shift(lambda, -1);
  }
  GEN x3 = Z_sub(Z_sqr(lambda), Z_add(j.x1, j.x2 ? j.x2 : j.x1));
  x3 = Z_mod(x3, n);
  GEN y3 = j.y3 ? submod(mulmod(lambda, submod(j.x1, x3)), j.y1) : nullptr;
  Z_assign(x3, j.x3);
  if (y3) Z_assign(y3, j.y3);
}

// Runs m jobs with one inversion.
long batch_run(slope_job* jobs, long m) {
  GEN* W = ecm_modulus.W;
  // the last scratch integer holds the inverse while the walk goes back
  if (m >= ecm_modulus.nW) vesk_error(e_BUG, "[caller of] elladd0");
  GEN I = W[ecm_modulus.nW - 1];
  ulong av = avma;
  Z_assign(Z_mod(job_denominator(jobs[0]), ecm_modulus.n), W[0]);
  avma = av;
  for (long i = 1; i < m; i++) {
    Z_assign(mulmod(W[i - 1], job_denominator(jobs[i])), W[i]);
    avma = av;
  }
  GEN inv;
  if (!invmod(W[m - 1], ecm_modulus.n, &inv)) {
    Z_assign(Z_gcd(inv, ecm_modulus.n), ecm_modulus.g);
    avma = av;
    if (!Z_equal(ecm_modulus.g, ecm_modulus.n)) return 2;
    // nothing learnt: the results are copies of an input
    for (long i = 0; i < m; i++) {
      const slope_job& j = jobs[i];
      Z_assign(j.x2 ? j.x2 : j.x1, j.x3);
      if (j.y3) Z_assign(j.x2 ? j.y2 : j.y1, j.y3);
    }
    return 1;
  }
  Z_assign(inv, I);
  avma = av;
  for (long i = m - 1; i > 0; i--) {
    GEN d = job_denominator(jobs[i]);  // before the job overwrites its inputs
    job_finish(jobs[i], mulmod(I, W[i - 1]));
    Z_assign(mulmod(I, d), I);
    avma = av;
  }
  job_finish(jobs[0], I);
  avma = av;
  return 0;
}

constexpr long MAX_JOBS = 128;

}  // namespace

ecm_modulus_scope::ecm_modulus_scope(GEN n, GEN* scratch, long nscratch, GEN g) {
  ecm_modulus.n = n;
  ecm_modulus.W = scratch;
  ecm_modulus.nW = nscratch;
  ecm_modulus.g = g;
}
ecm_modulus_scope::~ecm_modulus_scope() { ecm_modulus = ecm_modulus_t{}; }

GEN ecm_found() { return ecm_modulus.g; }

long elladd0(long c, long c1, GEN* X1, GEN* X2, GEN* X3, bool with_y) {
  if (c1 != c && c1 != 4) vesk_error(e_BUG, "[caller of] elladd0");
  if (c > MAX_JOBS) vesk_error(e_BUG, "[caller of] elladd0");
  slope_job jobs[MAX_JOBS];
  for (long i = 0; i < c; i++) {
    long k = c1 == c ? i : i & 3;
    jobs[i] = {X1[k], X1[c1 + k], X2[i], X2[c + i], X3[i], with_y ? X3[c + i] : nullptr};
  }
  return batch_run(jobs, c);
}

long elladd_twice(long c, GEN* X1, GEN* X2, GEN* X3, GEN* X4, GEN* X5, GEN* X6) {
  if (2 * c > MAX_JOBS) vesk_error(e_BUG, "[caller of] elladd0");
  slope_job jobs[MAX_JOBS];
  for (long i = 0; i < c; i++) {
    jobs[i] = {X1[i], X1[c + i], X2[i], X2[c + i], X3[i], X3[c + i]};
    jobs[c + i] = {X4[i], X4[c + i], X5[i], X5[c + i], X6[i], X6[c + i]};
  }
  return batch_run(jobs, 2 * c);
}

long elldouble_all(long c, GEN* X, GEN* Y) {
  if (c > MAX_JOBS) vesk_error(e_BUG, "[caller of] elladd0");
  slope_job jobs[MAX_JOBS];
  for (long i = 0; i < c; i++) jobs[i] = {X[i], X[c + i], nullptr, nullptr, Y[i], Y[c + i]};
  return batch_run(jobs, c);
}

namespace {

void points_copy(long c, GEN* X, GEN* Y) {
  for (long i = 0; i < 2 * c; i++) Z_assign(X[i], Y[i]);
}
// X becomes -X: the y-coordinates negated.
void points_negate(long c, GEN* X) {
  ulong av = avma;
  for (long i = c; i < 2 * c; i++) {
    if (sgn(X[i])) Z_assign(Z_sub(ecm_modulus.n, X[i]), X[i]);
    avma = av;
  }
}

}  // namespace

// The chain keeps A = [a]X, B = [b]X, C = [a - b]X (with its sign: these
// are full additions, not differential ones) and p = d a + e b; each rule
// lowers d + e and the chain ends at d = e = 1 with [p]X = A + B.
long ellmult_prac(long c, ulong p, GEN* X, GEN* Y, GEN* scratch) {
  GEN *A = scratch, *B = scratch + 2 * c, *C = scratch + 4 * c, *T = scratch + 6 * c,
      *T2 = scratch + 8 * c;
  long r;
  points_copy(c, X, B);
  points_copy(c, X, C);
  if ((r = elldouble_all(c, X, A))) return r;
  ulong rr = (ulong)std::floor(0.61803398875 * (double)p + 0.5);
  ulong d = p - rr, e = rr - d;
  // a chain is about 1.5 log2 p steps long; a runaway one is a fault
  for (long steps = 0; d != e; steps++) {
    if (steps > 400 || !d || !e) vesk_error(e_BUG, "ellmult_prac");
    if (d < e) {
      std::swap(d, e);
      std::swap(A, B);
      points_negate(c, C);
    }
    if (4 * (uint64_t)d <= 5 * (uint64_t)e && (d + e) % 3 == 0) {
      ulong d1 = (2 * d - e) / 3;
      e = (2 * e - d) / 3;
      d = d1;
      if ((r = elladd0(c, c, A, B, T))) return r;
      if ((r = elladd0(c, c, T, A, T2))) return r;
      if ((r = elladd0(c, c, B, T, B))) return r;
      std::swap(A, T2);
    } else if (4 * (uint64_t)d <= 5 * (uint64_t)e && (d - e) % 6 == 0) {
      d = (d - e) / 2;
      if ((r = elladd0(c, c, A, B, B))) return r;
      if ((r = elldouble_all(c, A, A))) return r;
    } else if (d <= 4 * (uint64_t)e) {
      d -= e;
      points_copy(c, B, C);
      points_negate(c, C);
      if ((r = elladd0(c, c, A, B, B))) return r;
    } else if ((d - e) % 2 == 0) {
      d = (d - e) / 2;
      if ((r = elladd0(c, c, A, B, B))) return r;
      if ((r = elldouble_all(c, A, A))) return r;
    } else if (d % 2 == 0) {
      d /= 2;
      if ((r = elladd0(c, c, C, A, C))) return r;
      if ((r = elldouble_all(c, A, A))) return r;
    } else if (d % 3 == 0) {
      d = d / 3 - e;
      if ((r = elldouble_all(c, A, T))) return r;
      if ((r = elladd0(c, c, A, B, T2))) return r;
      points_copy(c, B, C);
      points_negate(c, C);
      if ((r = elladd0(c, c, T, A, A))) return r;
      if ((r = elladd0(c, c, T, T2, B))) return r;
    } else if ((d + e) % 3 == 0) {
      d = (d - 2 * e) / 3;
      if ((r = elladd0(c, c, A, B, T))) return r;
      if ((r = elladd0(c, c, T, A, B))) return r;
      if ((r = elldouble_all(c, A, T))) return r;
      if ((r = elladd0(c, c, T, A, A))) return r;
    } else if ((d - e) % 3 == 0) {
      d = (d - e) / 3;
      if ((r = elladd_twice(c, A, B, T, C, A, C))) return r;
      std::swap(B, T);
      if ((r = elldouble_all(c, A, T))) return r;
      if ((r = elladd0(c, c, T, A, A))) return r;
    } else {
      e /= 2;  // e is even here
      points_negate(c, B);
      r = elladd0(c, c, C, B, C);
      points_negate(c, B);
      if (r) return r;
      if ((r = elldouble_all(c, B, B))) return r;
    }
  }
  return elladd0(c, c, A, B, Y);
}

// ---------------------------------------------------------------------------
// The next prime.

ulong snextpr(ulong p, const unsigned char** cursor, unsigned char* pos, long* turns, long k) {
  const unsigned char* d = *cursor;
  auto advance = [&]() {
    if (++*pos == 48) {
      *pos = 0;
      if (turns) ++*turns;
    }
  };
  if (*d) {
    ulong diff = 0;
    while (*d == 0xff) {
      diff += 255;
      d++;
    }
    diff += *d++;
    *cursor = d;
    if (*pos != WHEEL210_NONE) {
      ulong sum = 0;
      while (sum < diff) {
        sum += wheel210_gap[*pos];
        advance();
      }
      if (sum != diff) {
        err_printf("snextpr: %lu != prc210_rp[%ld] mod 210\n", p + diff, (long)*pos);
        vesk_error(e_BUG, "[caller of] snextpr");
      }
    }
    return p + diff;
  }
  if (*pos == WHEEL210_NONE) {
    ulong r = p % 210;
    *pos = r & 1 ? wheel210_index[r / 2] : WHEEL210_NONE;
    if (*pos == WHEEL210_NONE) {
      err_printf("snextpr: %lu should have been prime but isn't\n", p);
      vesk_error(e_BUG, "[caller of] snextpr");
    }
  }
  ulong av = avma, p0 = p;
  GEN z = alloc_int(3);
  for (;;) {
    ulong n = p + wheel210_gap[*pos];
    advance();
    if (n < 12) {
      err_printf("snextpr: integer wraparound after prime %lu\n", p0);
      vesk_error(e_BUG, "[caller of] snextpr");
    }
    z[1] = (long)(sign_field(1) | 3);
    z[2] = (long)n;
    if (miller_rabin_k(z, k)) {
      avma = av;
      return n;
    }
    p = n;
  }
}

// ---------------------------------------------------------------------------
// The driver.

namespace {

// B1 by start index.  The first stage's table follows 500 ... 1800 and then
// grows geometrically between the anchors 4000 (s = 20), 10600, 28000,
// 85300, 271400 and 1073500 (s = 72), about 1.10 and then 1.12 a step; the
// forced table grows like 142 * 1.2124^s between its anchors 142, 972,
// 6675, 45810, 314550, 1211670 (s = 47) and 38856400 (s = 65).  The entries
// between anchors are rounded to three significant figures.
const ulong B1_first[73] = {
    500,    520,    560,    620,    700,    800,    900,    1000,   1150,   1300,   1450,
    1600,   1800,   1990,   2200,   2430,   2680,   2960,   3280,   3620,   4000,   4410,
    4860,   5360,   5910,   6510,   7180,   7910,   8720,   9620,   10600,  11700,  12900,
    14200,  15600,  17200,  19000,  20900,  23100,  25400,  28000,  31300,  35000,  39100,
    43700,  48900,  54600,  61100,  68300,  76300,  85300,  95800,  108000, 121000, 136000,
    152000, 171000, 192000, 215000, 242000, 271400, 304000, 341000, 383000, 429000, 481000,
    540000, 605000, 679000, 761000, 854000, 957000, 1073500};
const ulong B1_forced[66] = {
    142,     172,     209,      253,      307,      372,      450,      546,      662,
    802,     972,     1180,     1430,     1730,     2100,     2550,     3090,     3740,
    4540,    5510,    6675,     8090,     9810,     11900,    14400,    17500,    21200,
    25700,   31200,   37800,    45810,    55500,    67300,    81700,    99000,    120000,
    146000,  176000,  214000,   259000,   314550,   381000,   462000,   561000,   680000,
    824000,  999000,  1211670,  1470000,  1780000,  2160000,  2620000,  3170000,  3850000,
    4670000, 5660000, 6860000,  8320000,  10100000, 12200000, 14800000, 18000000, 21800000,
    26400000, 32000000, 38856400};

long clamp(long x, long lo, long hi) { return x < lo ? lo : x > hi ? hi : x; }

// Rounds of the forced stage before it gives up with an error: far beyond
// any factor the method can reach, but a bound all the same.
constexpr long FORCED_ROUND_CAP = 100000;

// The work block: its integers and the array of their addresses, on the
// stack or, when the stack is short, in a heap block released on every exit.
struct ecm_block {
  GEN heap = nullptr;
  GEN* X = nullptr;
  ~ecm_block() {
    if (heap) bloc_kill(heap);
  }
};

void ecm_block_make(ecm_block* B, long nint, long ln, long c) {
  ulong words = (ulong)nint * (ulong)(ln + 1);
  ulong reserve = (ulong)(3 * c + 240) * (ulong)ln;
  long* base;
  if (((avma - bot) >> 2) > words + reserve) {
    base = alloc_words(words);
  } else {
    if (debug_level >= 5) err_printf("ECM: stack tight, using heap space\n");
    B->heap = newbloc((long)words);
    base = B->heap;
  }
  B->X = (GEN*)base;
  long* p = base + nint;
  for (long i = 0; i < nint; i++, p += ln) {
    p[0] = (long)codeword(t_INT, (ulong)ln);
    p[1] = 2;  // zero
    B->X[i] = p;
  }
}

struct ecm_run {
  GEN n;
  long c, g;
  ulong B1, B2;
  GEN *P, *prac, *M, *H, *G, *q210, *HC, *baby, *bp;
  GEN acc;
  const unsigned char* cur;  // the prime table where stage 1 stopped
};

// The gcd of the stage-2 product with n: a proper factor, or null.
GEN acc_check(ecm_run& R) {
  ulong av = avma;
  GEN d = Z_gcd(R.acc, R.n);
  word_into_int(1, R.acc);
  if (Z_equal_sword(1, d) || Z_equal(d, R.n)) {
    avma = av;
    return nullptr;
  }
  return d;
}

// Stage 1: the return of the last batch (2 with the factor in ecm_found)
// and the last prime applied.
long stage1(ecm_run& R, ulong* last) {
  long c = R.c, r;
  for (uint64_t q = 2; q <= R.B2; q *= 2) {
    r = elldouble_all(c, R.P, R.P);
    if (r == 2) return 2;
    if (r == 1) break;
  }
  ulong p = 2, sq = (ulong)std::sqrt((double)R.B2);
  const unsigned char* cur = prime_diffs + 1;  // standing on 2
  unsigned char pos = WHEEL210_NONE;
  while (p < R.B1) {
    ulong q = snextpr(p, &cur, &pos, nullptr, 16);
    if (p <= sq) {
      for (uint64_t pw = q; pw <= R.B2; pw *= q) {
        r = ellmult_prac(c, q, R.P, R.P, R.prac);
        if (r == 2) return 2;
        if (r == 1) break;
      }
    } else if (ellmult_prac(c, q, R.P, R.P, R.prac) == 2)
      return 2;
    p = q;
  }
  *last = p;
  R.cur = cur;
  return 0;
}

// The x-difference products of one group of four curves (first curve f)
// for the primes from p0 (wheel position pos0, table cursor cur0) to B2.
GEN stage2_group(ecm_run& R, long f, ulong p0, unsigned char pos0, const unsigned char* cur0) {
  long c = R.c, nb = 1L << R.g;
  ulong av = avma;
  // the helix of the four curves: entry 4 j + k in block j / 16, each block
  // 64 x-coordinates then 64 y-coordinates
  for (long j = 0; j < 48; j++)
    for (long k = 0; k < 4; k++) {
      long m = 4 * j + k, blk = m / 64, o = m % 64;
      Z_assign(R.H[j * 2 * c + f + k], R.HC[128 * blk + o]);
      Z_assign(R.H[j * 2 * c + c + f + k], R.HC[128 * blk + 64 + o]);
    }
  GEN *M210 = R.M + 10 * c, *M420 = M210 + 2 * c, *Gc = M420 + 2 * c;
  GEN *q210 = R.q210, *run = R.bp;
  for (long k = 0; k < 4; k++) {
    Z_assign(M210[f + k], q210[k]);
    Z_assign(M210[c + f + k], q210[4 + k]);
    Z_assign(M420[f + k], run[k]);
    Z_assign(M420[c + f + k], run[4 + k]);
    Z_assign(Gc[f + k], R.G[k]);
    Z_assign(Gc[c + f + k], R.G[4 + k]);
    Z_assign(M210[f + k], R.baby[k]);
    Z_assign(M420[f + k], R.baby[4 + k]);
  }
  if (debug_level >= 7) err_printf("\t(extracted precomputed helix / baby step entries)\n");
  // baby steps: x of [210 j]Q for j = 1 ... 2^g
  for (long j = 3; j <= nb; j++) {
    if (elladd0(4, 4, q210, run, run) == 2) return ecm_found();
    for (long k = 0; k < 4; k++) Z_assign(run[k], R.baby[4 * (j - 1) + k]);
  }
  if (debug_level >= 7) err_printf("\t(baby step table complete)\n");
  word_into_int(1, R.acc);
  const unsigned char* cur = cur0;
  unsigned char pos = pos0;
  long turns = 0, offset = 0;
  ulong lim = gc_limit(av);
  for (ulong p = p0; p <= R.B2; p = snextpr(p, &cur, &pos, &turns, 16)) {
    long j = (long)pos - (long)pos0;
    long u = turns - offset;
    if (j < 0) {
      j += 48;
      u--;
    }
    while (u > nb) {
      GEN d = acc_check(R);
      if (d) return d;
      if (debug_level >= 7) err_printf("\t(giant step at p = %lu)\n", p);
      for (long b = 0; b < 3; b++) {
        long r = elladd0(64, 4, R.G, R.HC + 128 * b, R.HC + 128 * b);
        if (r == 2) return ecm_found();
        if (r == 1) word_into_int(1, R.acc);  // the gcd n is no news
      }
      u -= 2 * nb;
      offset += 2 * nb;
    }
    if (u) {
      long a = u < 0 ? -u : u;
      ulong av2 = avma;
      for (long k = 0; k < 4; k++) {
        long m = 4 * j + k;
        GEN hx = R.HC[128 * (m / 64) + m % 64];
        Z_assign(mulmod(R.acc, submod(hx, R.baby[4 * (a - 1) + k])), R.acc);
        avma = av2;
      }
    }
    if (low_stack(lim)) avma = av;  // everything kept lives in the block
  }
  GEN d = acc_check(R);
  if (d) return d;
  avma = av;
  return nullptr;
}

// Stage 2 for every group; the factor or null.
GEN stage2(ecm_run& R, ulong last) {
  long c = R.c, r;
  GEN* M = R.M;  // [2]Q ... [10]Q in slots of 2c
  if (elldouble_all(c, R.P, M) == 2) return ecm_found();
  if (elldouble_all(c, M, M + 2 * c) == 2) return ecm_found();
  for (long k = 2; k < 5; k++)
    if (elladd0(c, c, M, M + 2 * c * (k - 1), M + 2 * c * k) == 2) return ecm_found();
  if (debug_level >= 7) err_printf("\t(got [2]Q...[10]Q)\n");
  const unsigned char* cur = R.cur;
  unsigned char pos = WHEEL210_NONE;
  ulong p = snextpr(last, &cur, &pos, nullptr, 16);
  ulong rm = p % 210;
  pos = rm & 1 ? wheel210_index[rm / 2] : WHEEL210_NONE;
  if (pos == WHEEL210_NONE) {
    err_printf("ECM: %lu should have been prime but isn't\n", p);
    vesk_error(e_BUG, "ellfacteur");
  }
  GEN* H = R.H;  // 48 points of 2c
  r = ellmult_prac(c, p, R.P, H, R.prac);
  if (r == 2) return ecm_found();
  if (debug_level >= 7)
    err_printf("\t(got [p]Q, p = %lu = prc210_rp[%ld] mod 210)\n", p, (long)pos);
  for (long j = 1; j < 48; j++) {
    long gap = wheel210_gap[(pos + j - 1) % 48];
    if (elladd0(c, c, M + 2 * c * (gap / 2 - 1), H + 2 * c * (j - 1), H + 2 * c * j) == 2)
      return ecm_found();
  }
  if (debug_level >= 7) err_printf("\t(got initial helix)\n");
  GEN *M210 = M + 10 * c, *M420 = M210 + 2 * c, *Gc = M420 + 2 * c;
  if (ellmult_prac(c, 7, M + 8 * c, M210, R.prac) == 2) return ecm_found();
  if (ellmult_prac(c, 3, M210, M210, R.prac) == 2) return ecm_found();
  if (elldouble_all(c, M210, M420) == 2) return ecm_found();
  if (elldouble_all(c, M420, Gc) == 2) return ecm_found();
  for (long i = 1; i < R.g; i++)
    if (elldouble_all(c, Gc, Gc) == 2) return ecm_found();
  if (debug_level >= 4)
    err_printf("ECM: time = %6ld ms, entering B2 phase, p = %lu\n", timer_lap2(), p);
  for (long f = c - 4; f >= 0; f -= 4) {
    if (debug_level >= 6) err_printf("ECM: finishing curves %ld...%ld\n", f, f + 3);
    GEN d = stage2_group(R, f, p, pos, cur);
    if (d) return d;
  }
  return nullptr;
}

}  // namespace

GEN ellfacteur(GEN n, long insist) {
  ulong av = avma;
  long b = Z_expo(n) + 1;
  long s, smax, rounds = 0, c;
  ulong seed;
  if (!insist) {
    s = (b - 140) >> 3;
    if (s < 0) {
      if (debug_level >= 4) err_printf("ECM: number too small to justify this stage\n");
      return nullptr;
    }
    if (s > 12) s = 12;
    smax = 72;
    rounds = b <= 176 ? (b - 124) >> 4 : b <= 248 ? (b - 148) >> 3 : (b - 224) >> 1;
    c = clamp(4 * (b >> 3) - 80, 8, 64);
    seed = (ulong)(b % 16) * 512 + 1;
  } else {
    // a prime has no factor to find: the forced stage would never end
    if (psp_test(n)) return nullptr;
    smax = clamp((b >> 2) - 10, 0, 65);
    s = clamp((b >> 3) - 5, 0, 47);
    c = clamp((((s >> 2) + 9 + s) >> 2) << 2, 4, 64);
    seed = (ulong)(b % 65536) * 8192 + 1;
  }
  if (s > smax) s = smax;
  if (debug_level >= 4) {
    err_printf("ECM: working on %ld curves at a time; initializing", c);
    if (!insist) {
      if (rounds == 1)
        err_printf(" for one round");
      else
        err_printf(" for up to %ld rounds", rounds);
    }
    err_printf("...\n");
  }
  long ln = lgefint(n) + 1;
  // points, two scratch arrays, the PRAC chain, [2]Q ... [10]Q with [210]Q,
  // [420]Q and the giant point, the helix, the group's helix copy, baby
  // steps, the running baby point, the batch products and the accumulator
  // points, the PRAC chain, [2]Q ... [10]Q with [210]Q, [420]Q and the
  // giant points, the helix, the group's helix copy, its giant, [210]Q and
  // running points, the baby steps, the batch products and the accumulator
  long nint = 2 * c + 10 * c + 16 * c + 96 * c + 384 + 24 + 4096 + 129 + 1;
  ecm_block blk;
  ecm_block_make(&blk, nint, ln, c);
  ecm_run R{};
  R.n = n;
  R.c = c;
  GEN* X = blk.X;
  R.P = X, X += 2 * c;
  R.prac = X, X += 10 * c;
  R.M = X, X += 16 * c;
  R.H = X, X += 96 * c;
  R.HC = X, X += 384;
  R.G = X, X += 8;
  R.q210 = X, X += 8;
  R.bp = X, X += 8;
  R.baby = X, X += 4096;
  GEN* W = X;
  X += 129;
  R.acc = X[0];
  ecm_modulus_scope scope(n, W, 129, R.acc);
  GEN res = nullptr;
  ulong last = 0;
  for (long round = 0; !res; round++) {
    if (insist && round >= FORCED_ROUND_CAP)
      vesk_error(e_MISC, "ellfacteur: no factor after %ld rounds", round);
    for (long i = 2 * c - 1; i >= 0; i--) word_into_int((long)seed++, R.P[i]);
    R.B1 = insist ? B1_forced[s] : B1_first[s];
    R.B2 = 110 * R.B1;
    R.g = R.B1 < 656 ? (R.B1 < 200 ? 5 : 6)
          : R.B1 < 10500 ? (R.B1 < 2625 ? 7 : 8)
                         : (R.B1 < 42000 ? 9 : 10);
    if (debug_level >= 4) {
      err_printf("ECM: time = %6ld ms\nECM: dsn = %2ld,\tB1 = %4lu,", timer_lap2(), s, R.B1);
      err_printf("\tB2 = %6lu,\tgss = %4ld*420\n", R.B2, 1L << R.g);
    }
    ulong av2 = avma;
    if (stage1(R, &last) == 2)
      res = ecm_found();
    else {
      if (debug_level >= 4) {
        err_printf("ECM: time = %6ld ms, B1 phase done, ", timer_lap2());
        err_printf("p = %lu, setting up for B2\n", last);
      }
      res = stage2(R, last);
    }
    if (res) {
      res = Z_copy(res);
      break;
    }
    avma = av2;
    if (s < smax) s = insist ? s + 1 : (s + 2 > smax ? smax : s + 2);
    if (!insist && --rounds <= 0) {
      if (debug_level >= 4) err_printf("ECM: time = %6ld ms,\tellfacteur giving up.\n", timer_lap2());
      avma = av;
      return nullptr;
    }
  }
  if (debug_level >= 4) {
    err_printf("ECM: time = %6ld ms,\tp <= %6lu,\n\tfound factor = %Z\n", timer_lap2(), last, res);
    err_flush();
  }
  return gerepile_int(av, res);
}

}  // namespace vesk
