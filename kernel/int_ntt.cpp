// Integer products by number-theoretic transforms: the limbs are the
// coefficients of two polynomials, whose product is computed modulo three
// primes below 2^31 with 2^25 | p - 1 by a transform of length a power of
// two, and put together by Chinese remainders.  A coefficient of the
// product is below min(na, nb) 2^64 < 2^89, and the three primes multiply
// to more than 2^92, so the remainders give it exactly.
#include "kernel/kernel_local.h"

#ifdef __SSE2__
#include <emmintrin.h>
#endif

namespace vesk {

long ntt_mul_limit = 4000;
long ntt_sqr_limit = 20000;  // squares split in three stay ahead up to about here

namespace {

constexpr long NTT_LOG_MAX = 25;

// Arithmetic modulo p < 2^31 with Montgomery's reduction by R = 2^32: the
// data stay in the ordinary representation, the constants they are
// multiplied by are kept as c R mod p, so that mul(x, c R) = x c.
struct mont_prime {
  ulong p, pinv;  // pinv = -1/p mod 2^32
  ulong r1, r2;   // R mod p, R^2 mod p
  explicit mont_prime(ulong q) : p(q) {
    ulong v = q;  // inverse modulo 2^32 by Newton's iteration
    for (int i = 0; i < 5; i++) v *= 2 - q * v;
    pinv = (ulong)0 - v;
    r1 = (ulong)((1ULL << 32) % q);
    r2 = (ulong)((uint64_t)r1 * r1 % q);
  }
  // a b / R mod p, for a b < p R
  ulong mul(ulong a, ulong b) const {
    uint64_t t = (uint64_t)a * b;
    ulong m = (ulong)t * pinv;
    ulong u = (ulong)((t + (uint64_t)m * p) >> 32);
    return u >= p ? u - p : u;
  }
  ulong add(ulong a, ulong b) const {
    ulong s = a + b;
    return s >= p ? s - p : s;
  }
  ulong sub(ulong a, ulong b) const { return a >= b ? a - b : a + p - b; }
  ulong to_mont(ulong a) const { return mul(a, r2); }
  ulong pow(ulong g, ulong e) const {  // g^e R, g in the ordinary form
    ulong x = r1, b = to_mont(g);
    for (; e; e >>= 1) {
      if (e & 1) x = mul(x, b);
      b = mul(b, b);
    }
    return x;
  }
  ulong reduce_limb(ulong a) const {
    while (a >= p) a -= p;
    return a;
  }
};

struct ntt_prime {
  ulong p, g;  // g generates (Z/pZ)*
};
constexpr ntt_prime NTT_PRIMES[3] = {{2013265921UL, 31}, {1811939329UL, 13}, {2113929217UL, 5}};

// Powers w^j R for j < L/2 of a primitive L-th root w (or of its inverse).
void twiddles(const mont_prime& M, ulong g, long lg2, bool inverse, ulong* T) {
  long L = 1L << lg2;
  ulong w = M.pow(g, (M.p - 1) >> lg2);  // w R
  if (inverse) w = M.pow(g, (M.p - 1) - ((M.p - 1) >> lg2));
  T[0] = M.r1;
  for (long j = 1; j < L / 2; j++) T[j] = M.mul(T[j - 1], w);
}

#ifdef __SSE2__
// Four lanes of the same arithmetic: with p < 2^31 a difference in (-p, p)
// tells by its sign whether p must be added back.
struct mont_lanes {
  __m128i p, pinv;
  explicit mont_lanes(const mont_prime& M)
      : p(_mm_set1_epi32((int)M.p)), pinv(_mm_set1_epi32((int)M.pinv)) {}
  __m128i fix(__m128i t) const { return _mm_add_epi32(t, _mm_and_si128(_mm_srai_epi32(t, 31), p)); }
  __m128i add(__m128i a, __m128i b) const { return fix(_mm_sub_epi32(_mm_add_epi32(a, b), p)); }
  __m128i sub(__m128i a, __m128i b) const { return fix(_mm_sub_epi32(a, b)); }
  // the reduction of two 64-bit products t (lanes 0 and 2) to (t + m p) / R
  __m128i redc2(__m128i t) const {
    __m128i m = _mm_mul_epu32(t, pinv);
    return _mm_srli_epi64(_mm_add_epi64(t, _mm_mul_epu32(m, p)), 32);
  }
  __m128i mul(__m128i a, __m128i b) const {
    __m128i e = redc2(_mm_mul_epu32(a, b));
    __m128i o = redc2(_mm_mul_epu32(_mm_srli_epi64(a, 32), _mm_srli_epi64(b, 32)));
    return fix(_mm_sub_epi32(_mm_or_si128(e, _mm_slli_epi64(o, 32)), p));
  }
};
#endif

// Per level of half-length m (L/2 down to 1), the m twiddles it uses,
// contiguous: w_(2m)^j R for j < m, read from the table T of the largest.
void level_twiddles(const ulong* T, long lg2, ulong* W) {
  long L = 1L << lg2;
  for (long m = L / 2, stride = 1; m >= 1; m /= 2, stride *= 2) {
    for (long j = 0; j < m; j++) W[j] = T[j * stride];
    W += m;
  }
}

// Decimation in frequency: natural order in, bit-reversed order out.
void ntt_forward(const mont_prime& M, ulong* A, long lg2, const ulong* W) {
  long L = 1L << lg2;
#ifdef __SSE2__
  mont_lanes V(M);
#endif
  for (long m = L / 2; m >= 1; W += m, m /= 2)
    for (long s = 0; s < L; s += 2 * m) {
      ulong *X = A + s, *Y = A + s + m;
      long j = 0;
#ifdef __SSE2__
      for (; j + 4 <= m; j += 4) {
        __m128i x = _mm_loadu_si128((const __m128i*)(X + j)), y = _mm_loadu_si128((const __m128i*)(Y + j));
        _mm_storeu_si128((__m128i*)(X + j), V.add(x, y));
        _mm_storeu_si128((__m128i*)(Y + j), V.mul(V.sub(x, y), _mm_loadu_si128((const __m128i*)(W + j))));
      }
#endif
      for (; j < m; j++) {
        ulong x = X[j], y = Y[j];
        X[j] = M.add(x, y);
        Y[j] = M.mul(M.sub(x, y), W[j]);
      }
    }
}

// Decimation in time with the inverse root: bit-reversed order in, natural
// order out, scaled by L.  W holds the levels in the forward order.
void ntt_inverse(const mont_prime& M, ulong* A, long lg2, const ulong* W) {
  long L = 1L << lg2;
#ifdef __SSE2__
  mont_lanes V(M);
#endif
  const ulong* Wm = W + (L - 1) - 1;  // the level m = 1
  for (long m = 1; m < L; m *= 2, Wm -= m) {
    for (long s = 0; s < L; s += 2 * m) {
      ulong *X = A + s, *Y = A + s + m;
      long j = 0;
#ifdef __SSE2__
      for (; j + 4 <= m; j += 4) {
        __m128i x = _mm_loadu_si128((const __m128i*)(X + j));
        __m128i y = V.mul(_mm_loadu_si128((const __m128i*)(Y + j)), _mm_loadu_si128((const __m128i*)(Wm + j)));
        _mm_storeu_si128((__m128i*)(X + j), V.add(x, y));
        _mm_storeu_si128((__m128i*)(Y + j), V.sub(x, y));
      }
#endif
      for (; j < m; j++) {
        ulong x = X[j], y = M.mul(Y[j], Wm[j]);
        X[j] = M.add(x, y);
        Y[j] = M.sub(x, y);
      }
    }
  }
}

// The words of a (n of them, the most significant first when msb_first)
// as residues, least significant first, zero up to L.
void load(const mont_prime& M, ulong* A, const ulong* a, long n, long L, bool msb_first) {
  if (msb_first)
    for (long i = 0; i < n; i++) A[i] = M.reduce_limb(a[n - 1 - i]);
  else
    for (long i = 0; i < n; i++) A[i] = M.reduce_limb(a[i]);
  for (long i = n; i < L; i++) A[i] = 0;
}

struct malloc_block {
  ulong* w;
  explicit malloc_block(size_t n) : w((ulong*)vesk_malloc(n * sizeof(ulong))) {}
  ~malloc_block() { vesk_free(w); }
  malloc_block(const malloc_block&) = delete;
  malloc_block& operator=(const malloc_block&) = delete;
};

// The convolution of the word vectors a and b (b null: of a with itself):
// sink(i, v0, vh) receives coefficient i = vh 2^32 + v0 for i from 0 to
// na + nb - 2 in turn.
template <class Sink>
void ntt_convolve(const ulong* a, long na, const ulong* b, long nb, bool msb_first, Sink sink) {
  long n = na + nb - 1, lg2 = 1;
  while ((1L << lg2) < n) lg2++;
  long L = 1L << lg2;
  // the residues of the product modulo each prime, then one operand and
  // the twiddle tables
  malloc_block block((size_t)(3 * L + L + L / 2 + L));
  ulong* C[3] = {block.w, block.w + L, block.w + 2 * L};
  ulong* B = block.w + 3 * L;
  ulong* T = B + L;
  ulong* W = T + L / 2;
  for (int k = 0; k < 3; k++) {
    mont_prime M(NTT_PRIMES[k].p);
    ulong* A = C[k];
    twiddles(M, NTT_PRIMES[k].g, lg2, false, T);
    level_twiddles(T, lg2, W);
    load(M, A, a, na, L, msb_first);
    ntt_forward(M, A, lg2, W);
    if (b) {
      load(M, B, b, nb, L, msb_first);
      ntt_forward(M, B, lg2, W);
      for (long i = 0; i < L; i++) A[i] = M.mul(A[i], B[i]);
    } else {
      for (long i = 0; i < L; i++) A[i] = M.mul(A[i], A[i]);
    }
    twiddles(M, NTT_PRIMES[k].g, lg2, true, T);
    level_twiddles(T, lg2, W);
    ntt_inverse(M, A, lg2, W);
    // The pointwise products lost a factor R, the inverse transform
    // gained L: one product by R^2 / L restores the convolution.
    ulong invL = M.pow(M.p - ((M.p - 1) >> lg2), 1);  // (1/L) R: 1/L = p - (p-1)/L
    ulong K = M.mul(invL, M.r2);                       // R^2 / L
    for (long i = 0; i < n; i++) A[i] = M.mul(A[i], K);
  }
  // Chinese remainders: x = x1 + p1 t2 modulo p1 p2, then + p1 p2 t3.
  const ulong p1 = NTT_PRIMES[0].p, p2 = NTT_PRIMES[1].p, p3 = NTT_PRIMES[2].p;
  mont_prime M2(p2), M3(p3);
  const ulong i12 = M2.pow(p1 % p2, p2 - 2);  // (1/p1) R mod p2
  const uint64_t P12 = (uint64_t)p1 * p2;
  const ulong P12m3 = (ulong)(P12 % p3);
  const ulong i123 = M3.pow(P12m3, p3 - 2);  // (1/(p1 p2)) R mod p3
  const ulong Pl = (ulong)P12, Ph = (ulong)(P12 >> 32);
  for (long i = 0; i < n; i++) {
    ulong x1 = C[0][i], x2 = C[1][i], x3 = C[2][i];
    ulong t2 = M2.mul(M2.sub(x2, M2.reduce_limb(x1)), i12);
    uint64_t y = x1 + (uint64_t)p1 * t2;
    ulong ym3 = M3.add(M3.mul((ulong)(y >> 32), M3.r2), M3.reduce_limb((ulong)y));
    ulong t3 = M3.mul(M3.sub(x3, ym3), i123);
    uint64_t lo = (uint64_t)Pl * t3 + (ulong)y;
    sink(i, (ulong)lo, (uint64_t)Ph * t3 + (lo >> 32) + (y >> 32));
  }
}

// The product of a and b (b null: the square of a) into r, na + nb limbs,
// the carries propagated from the least significant coefficient up.
void ntt_product(ulong* r, const ulong* a, long na, const ulong* b, long nb) {
  long nr = na + nb;
  uint64_t carry = 0;
  ntt_convolve(a, na, b, nb, true, [&](long i, ulong v0, uint64_t vh) {
    uint64_t s = (uint64_t)v0 + (ulong)carry;
    r[nr - 1 - i] = (ulong)s;
    carry = vh + (carry >> 32) + (s >> 32);
  });
  r[0] = (ulong)carry;  // the product fits na + nb limbs
}

// Four lanes of x y + z w with Montgomery's reduction: each product is
// reduced apart (x y / R < p), the sum brought back below p.
void mul_add_pointwise(const mont_prime& M, ulong* r, const ulong* x, const ulong* y, const ulong* z, const ulong* w,
                       long L) {
  long i = 0;
#ifdef __SSE2__
  mont_lanes V(M);
  for (; i + 4 <= L; i += 4) {
    __m128i a = V.mul(_mm_loadu_si128((const __m128i*)(x + i)), _mm_loadu_si128((const __m128i*)(y + i)));
    if (z) a = V.add(a, V.mul(_mm_loadu_si128((const __m128i*)(z + i)), _mm_loadu_si128((const __m128i*)(w + i))));
    _mm_storeu_si128((__m128i*)(r + i), a);
  }
#endif
  for (; i < L; i++) {
    ulong a = M.mul(x[i], y[i]);
    r[i] = z ? M.add(a, M.mul(z[i], w[i])) : a;
  }
}

}  // namespace

void L_mat2_mul_ntt(ulong* const C[], long nc, const ulong* const A[4], const long na[4], const ulong* const B[],
                    const long nb[], long k) {
  const long nB = 2 * k, nout = 2 * k;
  // the longest convolution among the terms sets the transform length; an
  // operand met only by zeros is never transformed
  long n = 1;
  bool useA[4] = {false, false, false, false}, useB[4] = {false, false, false, false};
  for (long i = 0; i < 2; i++)
    for (long j = 0; j < k; j++)
      for (long t = 0; t < 2; t++) {
        long la = na[2 * i + t], lb = nb[t * k + j];
        if (!la || !lb) continue;
        useA[2 * i + t] = useB[t * k + j] = true;
        if (la + lb - 1 > n) n = la + lb - 1;
      }
  long lg2 = 1;
  while ((1L << lg2) < n) lg2++;
  long L = 1L << lg2;
  // per prime: the transforms of the operands, then the residues of every
  // output for the three primes, then the twiddle tables
  malloc_block block((size_t)((4 + nB) * L + 3 * nout * L + L / 2 + L));
  ulong* opA = block.w;
  ulong* opB = opA + 4 * L;
  ulong* res = opB + nB * L;
  ulong* T = res + 3 * nout * L;
  ulong* W = T + L / 2;
  for (int q = 0; q < 3; q++) {
    mont_prime M(NTT_PRIMES[q].p);
    twiddles(M, NTT_PRIMES[q].g, lg2, false, T);
    level_twiddles(T, lg2, W);
    for (long i = 0; i < 4; i++)
      if (useA[i]) {
        load(M, opA + i * L, A[i], na[i], L, true);
        ntt_forward(M, opA + i * L, lg2, W);
      }
    for (long i = 0; i < nB; i++)
      if (useB[i]) {
        load(M, opB + i * L, B[i], nb[i], L, true);
        ntt_forward(M, opB + i * L, lg2, W);
      }
    twiddles(M, NTT_PRIMES[q].g, lg2, true, T);
    level_twiddles(T, lg2, W);
    ulong invL = M.pow(M.p - ((M.p - 1) >> lg2), 1);
    ulong K = M.mul(invL, M.r2);  // R^2 / L, as in ntt_convolve
    for (long i = 0; i < 2; i++)
      for (long j = 0; j < k; j++) {
        ulong* Rq = res + (q * nout + i * k + j) * L;
        const ulong *x = nullptr, *y = nullptr, *z = nullptr, *w = nullptr;
        if (na[2 * i] && nb[j]) x = opA + 2 * i * L, y = opB + j * L;
        if (na[2 * i + 1] && nb[k + j]) {
          if (x) z = opA + (2 * i + 1) * L, w = opB + (k + j) * L;
          else x = opA + (2 * i + 1) * L, y = opB + (k + j) * L;
        }
        if (!x) {
          for (long t = 0; t < L; t++) Rq[t] = 0;
          continue;
        }
        mul_add_pointwise(M, Rq, x, y, z, w, L);
        ntt_inverse(M, Rq, lg2, W);
        for (long t = 0; t < n; t++) Rq[t] = M.mul(Rq[t], K);
      }
  }
  const ulong p1 = NTT_PRIMES[0].p, p2 = NTT_PRIMES[1].p, p3 = NTT_PRIMES[2].p;
  mont_prime M2(p2), M3(p3);
  const ulong i12 = M2.pow(p1 % p2, p2 - 2);
  const uint64_t P12 = (uint64_t)p1 * p2;
  const ulong i123 = M3.pow((ulong)(P12 % p3), p3 - 2);
  const ulong Pl = (ulong)P12, Ph = (ulong)(P12 >> 32);
  for (long o = 0; o < nout; o++) {
    const ulong *X1 = res + o * L, *X2 = res + (nout + o) * L, *X3 = res + (2 * nout + o) * L;
    ulong* r = C[o];
    uint64_t carry = 0;
    long i = 0;
    for (; i < n && i < nc; i++) {
      ulong x1 = X1[i];
      ulong t2 = M2.mul(M2.sub(X2[i], M2.reduce_limb(x1)), i12);
      uint64_t y = x1 + (uint64_t)p1 * t2;
      ulong ym3 = M3.add(M3.mul((ulong)(y >> 32), M3.r2), M3.reduce_limb((ulong)y));
      ulong t3 = M3.mul(M3.sub(X3[i], ym3), i123);
      uint64_t lo = (uint64_t)Pl * t3 + (ulong)y;
      uint64_t vh = (uint64_t)Ph * t3 + (lo >> 32) + (y >> 32);
      uint64_t s = (uint64_t)(ulong)lo + (ulong)carry;
      r[nc - 1 - i] = (ulong)s;
      carry = vh + (carry >> 32) + (s >> 32);
    }
    for (; i < nc; i++) {
      r[nc - 1 - i] = (ulong)carry;
      carry >>= 32;
    }
  }
}

bool L_mul_ntt_fits(long na, long nb) { return na + nb - 1 <= (1L << NTT_LOG_MAX); }

void L_mul_ntt(ulong* r, const ulong* a, long na, const ulong* b, long nb) { ntt_product(r, a, na, b, nb); }

void L_sqr_ntt(ulong* r, const ulong* a, long n) { ntt_product(r, a, n, nullptr, n); }

void Flv_mul_ntt(ulong* r, const ulong* a, long na, const ulong* b, long nb, ulong p) {
  ntt_convolve(a, na, b, nb, false, [&](long i, ulong v0, uint64_t vh) {
    r[i] = (ulong)((((uint64_t)(ulong)(vh % p) << 32) | v0) % p);
  });
}

}  // namespace vesk
