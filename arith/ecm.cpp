// The elliptic curve method on up to 64 curves at once.  The curves are
// y^2 = x^3 + x + b, each fixed by its starting point, and the points are
// kept in affine coordinates: every batch of additions shares one modular
// inversion, so a failed inversion is exactly the event that reveals a
// factor.  Stage 1 multiplies by the prime powers up to B1; stage 2 looks
// for one more prime up to B2 = 110 B1 with baby and giant steps on the
// wheel modulo 210.
//
// The point arithmetic works in Montgomery's representation: with k the
// limb count of n and R = 2^(32k), a residue x is held as x R mod n in k
// limbs, and a product is reduced by Montgomery reduction on those limbs,
// so that a point operation costs multiplications and no division.
#include <cmath>
#include <cstdint>

#include "arith/arith.h"
#include "arith/arith_local.h"
#include "arith/primality.h"
#include "arith/factoring.h"
#include "kernel/kernel.h"
#include "runtime/runtime.h"

namespace vesk {

namespace {

// ---------------------------------------------------------------------------
// Residues modulo n: k limbs, most significant first, in the limb area of an
// integer slot (from word 2; the slot's header words are left as they are,
// so a slot holding a residue is read only through the routines below).

using mont_fn = void (*)(ulong* r, const ulong* a, const ulong* b);

// The number being factored, its Montgomery constants, the running
// products of a batch and the one integer that holds the stage-2 product
// or the gcd a failed inversion found.  One thread; ellfacteur does not
// call itself.
struct ecm_modulus_t {
  GEN n = nullptr;
  long k = 0;
  ulong ninv = 0;        // -1/n mod 2^32
  mont_fn mul = nullptr;  // the product for this k
  ulong* N = nullptr;    // n's limbs
  ulong* one = nullptr;  // R mod n: the 1 of the curves in Montgomery form
  ulong* r2 = nullptr;   // R^2 mod n, which takes x to x R
  ulong* r3 = nullptr;   // R^3 mod n, for the inverse (batch_run)
  ulong* t = nullptr;    // 2k words for the product of any length
  ulong* tmp = nullptr;  // ECM_TEMPS residues for the point operations
  void* heap = nullptr;
  GEN* W = nullptr;  // running products
  long nW = 0;
  GEN g = nullptr;
};
ecm_modulus_t ecm_modulus;
constexpr long ECM_TEMPS = 8;

inline ulong* slot_limbs(GEN x) { return (ulong*)x + 2; }
inline ulong* tmp_res(long i) { return ecm_modulus.tmp + i * ecm_modulus.k; }

void res_copy(ulong* r, const ulong* a) {
  for (long j = 0; j < ecm_modulus.k; j++) r[j] = a[j];
}
bool res_is_zero(const ulong* a) {
  for (long j = 0; j < ecm_modulus.k; j++)
    if (a[j]) return false;
  return true;
}
// a >= n
bool res_ge_n(const ulong* a) {
  const ulong* N = ecm_modulus.N;
  for (long j = 0; j < ecm_modulus.k; j++)
    if (a[j] != N[j]) return a[j] > N[j];
  return true;
}
void res_add(ulong* r, const ulong* a, const ulong* b) {
  const long k = ecm_modulus.k;
  if (L_add_n(r, a, b, k) || res_ge_n(r)) L_sub_n(r, r, ecm_modulus.N, k);
}
void res_sub(ulong* r, const ulong* a, const ulong* b) {
  const long k = ecm_modulus.k;
  if (L_sub_n(r, a, b, k)) L_add_n(r, r, ecm_modulus.N, k);
}
// r = a / 2 mod n: a + n when a is odd, then one bit down.  Halving commutes
// with the factor R, so this is also the half of a Montgomery residue.
void res_half(ulong* r, const ulong* a) {
  long k = ecm_modulus.k;
  ulong top = 0;
  if (a[k - 1] & 1) {
    top = L_add_n(r, a, ecm_modulus.N, k);
  } else if (r != a)
    res_copy(r, a);
  for (long j = k - 1; j > 0; j--) r[j] = (r[j] >> 1) | (r[j - 1] << 31);
  r[0] = (r[0] >> 1) | (top << 31);
}
void res_negate(ulong* r, const ulong* a) {
  if (res_is_zero(a)) {
    if (r != a) res_copy(r, a);
    return;
  }
  L_sub_n(r, ecm_modulus.N, a, ecm_modulus.k);
}

// r = a b / R mod n for a < R and b < n (r may be a or b), by separated
// operand scanning on a 2k-word work vector w: first the full product a b,
// one row a_i b per limb of a; then k rounds of reduction, each adding m n
// with m chosen to clear the lowest word left, so that the top k words
// hold a b / R mod n plus at most one n.  K is the limb count when it is
// known at compile time, 0 for any length.
template <long K>
void mont_mul(ulong* r, const ulong* a, const ulong* b) {
  const long k = K ? K : ecm_modulus.k;
  const ulong* N = ecm_modulus.N;
  const ulong ninv = ecm_modulus.ninv;
  ulong local[K ? 2 * K : 1];
  ulong* w = K ? local : ecm_modulus.t;
  w[k - 1] = L_mul_1(w + k, b, k, a[k - 1]);
  for (long i = 1; i < k; i++) w[k - 1 - i] = L_addmul_1(w + k - i, b, k, a[k - 1 - i]);
  ulong ovf = 0;
  for (long i = 0; i < k; i++) {
    ulong* wi = w + (2 * k - 1 - i);  // word i from the bottom
    ulong c = L_addmul_1(wi - (k - 1), N, k, wi[0] * ninv);
    uint64_t s = (uint64_t)wi[-k] + c + ovf;
    wi[-k] = (ulong)s;
    ovf = (ulong)(s >> 32);
  }
  bool ge = ovf != 0;
  if (!ge) {
    ge = true;
    for (long j = 0; j < k; j++)
      if (w[j] != N[j]) {
        ge = w[j] > N[j];
        break;
      }
  }
  if (ge)
    L_sub_n(r, w, N, k);
  else
    for (long j = 0; j < k; j++) r[j] = w[j];
}

constexpr long MONT_UNROLLED = 12;
const mont_fn mont_table[MONT_UNROLLED + 1] = {
    mont_mul<0>, mont_mul<1>, mont_mul<2>, mont_mul<3>, mont_mul<4>,
    mont_mul<5>, mont_mul<6>, mont_mul<7>, mont_mul<8>, mont_mul<9>,
    mont_mul<10>, mont_mul<11>, mont_mul<12>};

inline void res_mul(ulong* r, const ulong* a, const ulong* b) { ecm_modulus.mul(r, a, b); }

// The k limbs of the integer 0 <= x < R.
void int_to_res(GEN x, ulong* r) {
  long k = ecm_modulus.k, l = sgn(x) ? lgefint(x) - 2 : 0;
  for (long j = 0; j < k - l; j++) r[j] = 0;
  for (long j = 0; j < l; j++) r[k - l + j] = (ulong)x[2 + j];
}
// A fresh integer from k limbs.
GEN res_to_int(const ulong* a) {
  long k = ecm_modulus.k, j = 0;
  while (j < k && !a[j]) j++;
  if (j == k) return gen_0;
  GEN z = alloc_int((ulong)(k - j + 2));
  z[1] = (long)(sign_field(1) | (ulong)(k - j + 2));
  for (long i = j; i < k; i++) z[2 + i - j] = (long)a[i];
  return z;
}

// One slope of a batch: P1 + P2, or 2 P1 when x2 is null.
struct slope_job {
  const ulong *x1, *y1, *x2, *y2;
  ulong *x3, *y3;  // y3 null: x only
};

// The denominator of the slope, into d: the job may overwrite its inputs
// before the walk back needs it again.
void job_denominator(const slope_job& j, ulong* d) {
  if (j.x2)
    res_sub(d, j.x2, j.x1);
  else
    res_copy(d, j.y1);
}

// The sum or double of one job, given 1/denominator (all in Montgomery form).
void job_finish(const slope_job& j, const ulong* inv) {
  ulong *lambda = tmp_res(1), *x3 = tmp_res(2), *y3 = tmp_res(3), *s = tmp_res(4);
  if (j.x2) {
    res_sub(s, j.y2, j.y1);
    res_mul(lambda, s, inv);
  } else {
    // (3x^2 + 1) / (2y): the 1/y from the batch, the 1/2 by halving; the 3
    // as two additions (a small multiplier keeps the factor R), the 1 as
    // R mod n
    res_mul(s, j.x1, j.x1);
    res_add(lambda, s, s);
    res_add(lambda, lambda, s);
    res_add(lambda, lambda, ecm_modulus.one);
    res_mul(lambda, lambda, inv);
    res_half(lambda, lambda);
  }
  res_mul(x3, lambda, lambda);
  res_sub(x3, x3, j.x1);
  res_sub(x3, x3, j.x2 ? j.x2 : j.x1);
  if (j.y3) {
    res_sub(s, j.x1, x3);
    res_mul(y3, lambda, s);
    res_sub(y3, y3, j.y1);
  }
  res_copy(j.x3, x3);
  if (j.y3) res_copy(j.y3, y3);
}

// Runs m jobs with one inversion.  W[i] holds the product of the first
// i + 1 denominators; with every factor in Montgomery form, so is each
// product (D1 R)(D2 R)/R = D1 D2 R.
long batch_run(slope_job* jobs, long m) {
  GEN* W = ecm_modulus.W;
  // the last scratch integer holds the inverse while the walk goes back
  if (m >= ecm_modulus.nW) vesk_error(e_BUG, "[caller of] elladd0");
  ulong *I = slot_limbs(W[ecm_modulus.nW - 1]), *d = tmp_res(0);
  job_denominator(jobs[0], slot_limbs(W[0]));
  for (long i = 1; i < m; i++) {
    job_denominator(jobs[i], d);
    res_mul(slot_limbs(W[i]), slot_limbs(W[i - 1]), d);
  }
  ulong av = avma;
  GEN inv;
  // A non-invertible product has the same gcd with n as the plain
  // product: they differ by the unit R.
  if (!invmod(res_to_int(slot_limbs(W[m - 1])), ecm_modulus.n, &inv)) {
    Z_assign(Z_gcd(inv, ecm_modulus.n), ecm_modulus.g);
    avma = av;
    if (!Z_equal(ecm_modulus.g, ecm_modulus.n)) return 2;
    // nothing learnt: the results are copies of an input
    for (long i = 0; i < m; i++) {
      const slope_job& j = jobs[i];
      res_copy(j.x3, j.x2 ? j.x2 : j.x1);
      if (j.y3) res_copy(j.y3, j.x2 ? j.y2 : j.y1);
    }
    return 1;
  }
  // The product is P R, its plain inverse 1/(P R); the Montgomery form of
  // 1/P is R/P = (1/(P R)) R^2, i.e. a Montgomery product with R^3.
  int_to_res(inv, I);
  avma = av;
  res_mul(I, I, ecm_modulus.r3);
  for (long i = m - 1; i > 0; i--) {
    job_denominator(jobs[i], d);  // before the job overwrites its inputs
    ulong* inv_i = tmp_res(5);
    res_mul(inv_i, I, slot_limbs(W[i - 1]));
    job_finish(jobs[i], inv_i);
    res_mul(I, I, d);
  }
  job_finish(jobs[0], I);
  return 0;
}

constexpr long MAX_JOBS = 128;

}  // namespace

ecm_modulus_scope::ecm_modulus_scope(GEN n, GEN* scratch, long nscratch, GEN g) {
  // Montgomery's reduction needs n odd: ellfacteur takes out the factor 2
  if (!sgn(n) || !(Z_mod_word(n, 2))) vesk_error(e_BUG, "[caller of] ecm_modulus_scope");
  ecm_modulus_t& M = ecm_modulus;
  long k = lgefint(n) - 2;
  M.n = n;
  M.k = k;
  M.heap = vesk_malloc(sizeof(ulong) * (size_t)(4 * k + 2 * k + ECM_TEMPS * k));
  ulong* p = (ulong*)M.heap;
  M.N = p, p += k;
  M.one = p, p += k;
  M.r2 = p, p += k;
  M.r3 = p, p += k;
  M.t = p, p += 2 * k;
  M.tmp = p;
  for (long j = 0; j < k; j++) M.N[j] = (ulong)n[2 + j];
  M.ninv = (ulong)0 - W_inv_2adic(M.N[k - 1]);
  M.mul = mont_table[k <= MONT_UNROLLED ? k : 0];
  ulong av = avma;
  int_to_res(Z_mod(Z_shift(gen_1, 32 * k), n), M.one);
  int_to_res(Z_mod(Z_shift(gen_1, 64 * k), n), M.r2);
  int_to_res(Z_mod(Z_shift(gen_1, 96 * k), n), M.r3);
  avma = av;
  M.W = scratch;
  M.nW = nscratch;
  M.g = g;
}
ecm_modulus_scope::~ecm_modulus_scope() {
  if (ecm_modulus.heap) vesk_free(ecm_modulus.heap);
  ecm_modulus = ecm_modulus_t{};
}

GEN ecm_found() { return ecm_modulus.g; }

void ecm_enter(long m, GEN* X) {
  ulong av = avma;
  for (long i = 0; i < m; i++) {
    int_to_res(Z_mod(X[i], ecm_modulus.n), slot_limbs(X[i]));
    avma = av;
    res_mul(slot_limbs(X[i]), slot_limbs(X[i]), ecm_modulus.r2);  // x R^2 / R = x R
  }
}

GEN ecm_leave(GEN x) {
  ulong* t = tmp_res(ECM_TEMPS - 1);
  for (long j = 0; j < ecm_modulus.k; j++) t[j] = 0;
  t[ecm_modulus.k - 1] = 1;
  res_mul(t, slot_limbs(x), t);  // x R / R
  return res_to_int(t);
}

GEN ecm_montmul(GEN a, GEN b) {
  ulong *x = tmp_res(ECM_TEMPS - 2), *y = tmp_res(ECM_TEMPS - 1);
  int_to_res(a, x);
  int_to_res(b, y);
  res_mul(x, x, y);
  return res_to_int(x);
}

namespace {

// The job X1[k] + X2[i] -> X3[i] on point arrays of c1, c and c points.
slope_job add_job(GEN* X1, long k, long c1, GEN* X2, GEN* X3, long i, long c, bool with_y) {
  return {slot_limbs(X1[k]),  slot_limbs(X1[c1 + k]), slot_limbs(X2[i]),
          slot_limbs(X2[c + i]), slot_limbs(X3[i]),    with_y ? slot_limbs(X3[c + i]) : nullptr};
}

}  // namespace

long elladd0(long c, long c1, GEN* X1, GEN* X2, GEN* X3, bool with_y) {
  if (c1 != c && c1 != 4) vesk_error(e_BUG, "[caller of] elladd0");
  if (c > MAX_JOBS) vesk_error(e_BUG, "[caller of] elladd0");
  slope_job jobs[MAX_JOBS];
  for (long i = 0; i < c; i++) jobs[i] = add_job(X1, c1 == c ? i : i & 3, c1, X2, X3, i, c, with_y);
  return batch_run(jobs, c);
}

long elladd_twice(long c, GEN* X1, GEN* X2, GEN* X3, GEN* X4, GEN* X5, GEN* X6) {
  if (2 * c > MAX_JOBS) vesk_error(e_BUG, "[caller of] elladd0");
  slope_job jobs[MAX_JOBS];
  for (long i = 0; i < c; i++) {
    jobs[i] = add_job(X1, i, c, X2, X3, i, c, true);
    jobs[c + i] = add_job(X4, i, c, X5, X6, i, c, true);
  }
  return batch_run(jobs, 2 * c);
}

long elldouble_all(long c, GEN* X, GEN* Y) {
  if (c > MAX_JOBS) vesk_error(e_BUG, "[caller of] elladd0");
  slope_job jobs[MAX_JOBS];
  for (long i = 0; i < c; i++)
    jobs[i] = {slot_limbs(X[i]), slot_limbs(X[c + i]), nullptr, nullptr, slot_limbs(Y[i]),
               slot_limbs(Y[c + i])};
  return batch_run(jobs, c);
}

namespace {

void slot_copy(GEN x, GEN y) { res_copy(slot_limbs(y), slot_limbs(x)); }
void points_copy(long c, GEN* X, GEN* Y) {
  for (long i = 0; i < 2 * c; i++) slot_copy(X[i], Y[i]);
}
// X becomes -X: the y-coordinates negated.
void points_negate(long c, GEN* X) {
  for (long i = c; i < 2 * c; i++) res_negate(slot_limbs(X[i]), slot_limbs(X[i]));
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

// The stage-2 product starts again from 1.  Its factors are x-differences
// in Montgomery form, each Montgomery product divides by R, and 1 is not
// R mod n: the product is the plain one times a power of R, and since n is
// odd that power is a unit, so its gcd with n is the plain product's.
void acc_reset(ecm_run& R) {
  ulong* a = slot_limbs(R.acc);
  for (long j = 0; j < ecm_modulus.k; j++) a[j] = 0;
  a[ecm_modulus.k - 1] = 1;
}

// The gcd of the stage-2 product with n: a proper factor, or null.
GEN acc_check(ecm_run& R) {
  ulong av = avma;
  GEN d = Z_gcd(res_to_int(slot_limbs(R.acc)), R.n);
  acc_reset(R);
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
      slot_copy(R.H[j * 2 * c + f + k], R.HC[128 * blk + o]);
      slot_copy(R.H[j * 2 * c + c + f + k], R.HC[128 * blk + 64 + o]);
    }
  GEN *M210 = R.M + 10 * c, *M420 = M210 + 2 * c, *Gc = M420 + 2 * c;
  GEN *q210 = R.q210, *run = R.bp;
  for (long k = 0; k < 4; k++) {
    slot_copy(M210[f + k], q210[k]);
    slot_copy(M210[c + f + k], q210[4 + k]);
    slot_copy(M420[f + k], run[k]);
    slot_copy(M420[c + f + k], run[4 + k]);
    slot_copy(Gc[f + k], R.G[k]);
    slot_copy(Gc[c + f + k], R.G[4 + k]);
    slot_copy(M210[f + k], R.baby[k]);
    slot_copy(M420[f + k], R.baby[4 + k]);
  }
  if (debug_level >= 7) err_printf("\t(extracted precomputed helix / baby step entries)\n");
  // baby steps: x of [210 j]Q for j = 1 ... 2^g
  for (long j = 3; j <= nb; j++) {
    if (elladd0(4, 4, q210, run, run) == 2) return ecm_found();
    for (long k = 0; k < 4; k++) slot_copy(run[k], R.baby[4 * (j - 1) + k]);
  }
  if (debug_level >= 7) err_printf("\t(baby step table complete)\n");
  acc_reset(R);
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
        if (r == 1) acc_reset(R);  // the gcd n is no news
      }
      u -= 2 * nb;
      offset += 2 * nb;
    }
    if (u) {
      long a = u < 0 ? -u : u;
      for (long k = 0; k < 4; k++) {
        long m = 4 * j + k;
        GEN hx = R.HC[128 * (m / 64) + m % 64];
        ulong* dx = tmp_res(0);
        res_sub(dx, slot_limbs(hx), slot_limbs(R.baby[4 * (a - 1) + k]));
        res_mul(slot_limbs(R.acc), slot_limbs(R.acc), dx);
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
  // the residues need n odd; an even n has its factor at hand
  if (!Z_mod_word(n, 2)) return int_from_word(2);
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
    ecm_enter(2 * c, R.P);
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
