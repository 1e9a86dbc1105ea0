// The l-adic search for automorphisms of a Galois field: Newton lifting of
// the Frobenius, the test that turns a candidate polynomial into a
// permutation of the l-adic roots, the candidate permutations built from
// Frobenius cycles with a 32-bit filter, and the recursive construction of
// generators through the fixed field of a Frobenius element.
#include <cstdint>

#include "galois/galois_local.h"

#include "arith/modular.h"
#include "generic/perm.h"
#include "kernel/int.h"
#include "polfactor/polfactor.h"
#include "polynomials/modp.h"
#include "polynomials/polynomials.h"

namespace vesk {

namespace {

// C++ % takes the sign of its left operand, so -1 % 5 is -1; adding m gives 4 and keeps the result
// in 0..m-1 for positive m.
long smod_nonneg(long a, long m) {
  long r = a % m;
  return r < 0 ? r + m : r;
}

// Square and multiply, with the base first brought into 0..m-1. An exponent of zero or below skips
// the loop and returns 1 % m, which is 0 when m is 1. The 64-bit products are exact as long as m
// stays below 2^32.
long powmod_word(long a, long e, long m) {
  uint64_t r = 1 % (uint64_t)m, b = (uint64_t)(((a % m) + m) % m);
  for (; e > 0; e >>= 1) {
    if (e & 1) r = r * b % (uint64_t)m;
    b = b * b % (uint64_t)m;
  }
  return (long)r;
}

// 1 + s + ... + s^(k-1) mod m.
long geomsum_mod(long s, long k, long m) {
  // The terms are added one at a time, so the cost is linear in k and no inverse of s - 1 is
  // needed, which need not exist mod m. For s = 3, k = 3, m = 10 the sum 1 + 3 + 9 = 13 gives 3; k
  // = 0 gives 0.
  long r = 0, t = 1 % m;
  for (long i = 0; i < k; i++) {
    r = (r + t) % m;
    t = (long)((int64_t)t * s % m);
  }
  return r;
}

// floor(x 2^32 / q) for 0 <= x < q, as a machine word.
uint32_t fixed_word_fraction(GEN x, GEN q) {
  // Because x < q, the quotient is below 2^32 and fits one word; x = 1, q = 4 gives 2^30. Adding
  // such words with 32-bit wraparound adds the fractions modulo 1, which is what the filters
  // further down rely on. Each word falls short of its exact value by less than one unit.
  ulong av = avma;
  GEN r = Z_divrem(Z_shift(x, 32), q, nullptr);
  // A quotient of more than one word means the precondition x < q was broken, so it is an error
  // rather than a silent truncation.
  if (lgefint(r) > 3) vesk_error(e_ITOS);
  uint32_t w = lgefint(r) == 2 ? 0 : (uint32_t)r[2];
  avma = av;
  return w;
}

// The centred representative of den S mod Q (S a polynomial mod Q).
GEN centred_candidate(GEN S, GEN den, GEN Q) { return FpX_symlift(FpX_scale(S, den, Q), Q); }

}  // namespace

// ---------------------------------------------------------------------------
// The coefficient tests.

galois_test::~galois_test() {
  // The matrices are heap clones outside the stack discipline of avma, so they must be released
  // here. A null slot is a coefficient whose matrix was never built, and slot 0 is never filled.
  if (!PV) return;
  for (long i = 1; i <= nPV; i++)
    if (PV[i]) bloc_kill(PV[i]);
  vesk_free(PV);
}

namespace {

// The matrix (L_a M[b][k] mod ladic)_(a, b): column a, row b.
GEN coefficient_matrix(galois_test* td, long k) {
  // These are the products that test_candidate would otherwise form for one coefficient k. With
  // them tabulated, testing that coefficient for another permutation costs n additions and one
  // reduction.
  ulong av = avma;
  long n = lg(td->L) - 1;
  GEN P = alloc_typed((ulong)n + 1, t_MAT);
  for (long a = 1; a <= n; a++) {
    GEN c = alloc_typed((ulong)n + 1, t_COL);
    for (long b = 1; b <= n; b++) c[b] = (long)Fp_mul((GEN)td->L[a], comp((GEN)td->M[b], k), td->ladic);
    P[a] = (long)c;
  }
  return gerepile_copy(av, P);
}

}  // namespace

// Prepares the state shared by test_candidate and testpermutation. Index 2 of a coefficient column
// belongs to degree 1, and it is placed last in the order: for n = 5 the order is 3, 4, 5, 1, 2.
void test_data_init(GEN L, GEN M, GEN bornesol, GEN ladicsol, galois_test* td) {
  long n = lg(L) - 1;
  if (debug_level >= 8) err_printf("GaloisConj:Entree Init Test\n");
  td->order = alloc_typed((ulong)n + 1, t_VECSMALL);
  for (long i = 1; i <= n - 2; i++) td->order[i] = i + 2;
  if (n >= 2) {
    td->order[n - 1] = 1;
    td->order[n] = 2;
  } else
    td->order[1] = 1;
  td->borne = bornesol;
  // A residue c stands for a small signed integer when c <= borne or c >= lborne. With ladic =
  // 1000 and borne = 10, the residue 995 is accepted as -5 and 500 is rejected.
  td->lborne = Z_sub(ladicsol, bornesol);
  td->ladic = ladicsol;
  td->L = L;
  td->M = M;
  // TM is M transposed, so that row k lists the k-th coefficients over all b and the uncached
  // branch of test_candidate can walk a single vector.
  GEN TM = alloc_typed((ulong)n + 1, t_VEC);
  for (long k = 1; k <= n; k++) {
    GEN r = alloc_typed((ulong)n + 1, t_VEC);
    for (long b = 1; b <= n; b++) r[b] = (long)comp((GEN)M[b], k);
    TM[k] = (long)r;
  }
  td->TM = TM;
  td->PV = (GEN*)vesk_malloc((size_t)(n + 1) * sizeof(GEN));
  td->nPV = n;
  // Every slot must be null before the first matrix is built, since null is what marks a matrix as
  // not yet computed, both for the tests and for the destructor.
  for (long i = 0; i <= n; i++) td->PV[i] = nullptr;
  // The matrix for the last entry of the order is built at once because testpermutation reads it
  // directly for its word filter, without checking for null.
  long k = td->order[n];
  td->PV[k] = gtoheap(coefficient_matrix(td, k));
  if (debug_level >= 8) err_printf("GaloisConj:Sortie Init Test\n");
}

// Computes coefficients of the polynomial that sends root b to root pf[b], by summing L[pf[b]]
// times the matching entry of M, and returns 0 at the first one that is not small modulo ladic. It
// returns 1 when no tested coefficient fails.
long test_candidate(galois_test* td, GEN pf) {
  ulong av = avma;
  long n = lg(td->L) - 1;
  GEN half = Z_shift(td->ladic, -1);
  long i;
  // The loop stops before order[n]. That coefficient is the one testpermutation has already
  // screened with its 32-bit sums, so it is not computed again here.
  for (i = 1; i < n; i++) {
    long k = td->order[i];
    GEN c;
    if (td->PV[k]) {
      GEN P = td->PV[k];
      c = gen_0;
      for (long b = 1; b <= n; b++) c = Z_add(c, comp((GEN)P[pf[b]], b));
      c = Z_mod(c, td->ladic);
    } else {
      GEN row = (GEN)td->TM[k];
      c = gen_0;
      for (long b = 1; b <= n; b++) c = Z_add(c, Z_mul((GEN)row[b], (GEN)td->L[pf[b]]));
      c = Z_mod(c, td->ladic);
      if (Z_cmp(c, half) > 0) c = Z_sub(c, td->ladic);
      c = Z_mod(c, td->ladic);
    }
    if (Z_cmp(c, td->borne) > 0 && Z_cmp(c, td->lborne) < 0) break;
    avma = av;
  }
  avma = av;
  if (i == n) return 1;
  long k = td->order[i];
  // A coefficient that has rejected one candidate is likely to be used again, so its matrix is
  // built on its first rejection. The clone lives on the heap and therefore survives the reset of
  // avma.
  if (!td->PV[k]) {
    td->PV[k] = gtoheap(coefficient_matrix(td, k));
    avma = av;
    if (debug_level > 3) err_printf("M");
  }
  if (debug_level > 3) err_printf("%d.", (int)i);
  // The rejecting coefficient moves to the front so that later bad candidates tend to fail on the
  // first test. With order 3, 4, 5, 1, 2 and i = 3 the result is 5, 3, 4, 1, 2. Since i < n here,
  // the last entry never moves, and testpermutation depends on that.
  for (long j = i; j > 1; j--) td->order[j] = td->order[j - 1];
  td->order[1] = k;
  if (debug_level >= 8) err_printf("%Z", td->order);
  return 0;
}

// ---------------------------------------------------------------------------
// Lifting.

long lift_to_perm_test(GEN f, galois_lift* gl, GEN frob) {
  // Decides whether f, which carries the factor den, permutes the roots, and writes the
  // permutation to frob. On a return of 0 frob may be partly overwritten, so callers may read it
  // only after a return of 1.
  ulong av = avma;
  galois_bound* gb = gl->gb;
  GEN mod = gb->ladicsol;
  // Residues mod l^valsol: a coefficient of an automorphism lies within
  // bornesol of 0 on one side or the other.
  GEN fr = FpX_modp(f, mod);
  // Coefficients of a polynomial object start at index 2. This cheap size test comes first, so
  // most wrong candidates are dropped before the evaluation at n roots.
  for (long i = 2; i < lg(fr); i++) {
    GEN c = (GEN)fr[i];
    if (Z_cmp(c, gb->bornesol) > 0 && Z_cmp(c, gb->lbornesol) < 0) {
      if (debug_level > 3) err_printf("GaloisConj: Solution too large, discard it.\n");
      if (debug_level >= 8) err_printf("f=%Z\n borne=%Z\n l-borne=%Z\n", f, gb->bornesol, gb->lbornesol);
      avma = av;
      return 0;
    }
  }
  long n = lg(gl->L) - 1;
  // Marking the roots already taken forces the map to be injective: two roots with the same image
  // make the second search fail, so a return of 1 guarantees a permutation.
  GEN used = vecsmall_fill(n, 0);
  for (long i = 1; i <= n; i++) {
    // Because f includes den, its value at a root is compared with Lden, the roots multiplied by
    // den modulo the same modulus, and no division is needed.
    GEN v = FpX_horner(fr, (GEN)gl->L[i], mod);
    long j;
    for (j = 1; j <= n; j++)
      if (!used[j] && gtestequal(v, (GEN)gl->Lden[j])) break;
    if (j > n) {
      avma = av;
      return 0;
    }
    used[j] = 1;
    frob[i] = j;
  }
  avma = av;
  return 1;
}

// Newton iteration for a root of P modulo T, starting from S, a root modulo p. It returns S modulo
// p^e, or nullptr when an intermediate precision already gave a valid automorphism; in that case
// frob holds the permutation. So nullptr means success here, not failure. With frob null the early
// test is skipped.
GEN monomorphismlift(GEN P, GEN S, galois_lift* gl, GEN frob) {
  ulong ltop = avma;
  GEN T = gl->T, p = gl->p;
  long e = gl->e;
  timer_rec ti;
  if (debug_level == 1) timer_start(&ti);
  ulong mask;
  long nb = prec_halving_mask(e, &mask);
  GEN Tp = FpX_modp(T, p);
  GEN dP = deriv(P, -1);
  // W is the inverse of P'(S) modulo p. It exists only if S is a simple root modulo p, which is
  // why the caller discards primes where T has a repeated factor.
  GEN W = FpXQ_inv(FpXQ_compose_bsgs(FpX_modp(dP, p), S, Tp, p), Tp, p);
  long k = 1;
  GEN qold = p, Told = Tp;
  ulong av1 = avma;
  for (long i = 0; i < nb; i++) {
    timer_rec ts;
    if (debug_level > 1) timer_start(&ts);
    // The exponent doubles, less one when the mask bit is set, so the last step can land on e
    // instead of overshooting it. With bits 0, 1, 1 it runs through 1, 2, 3, 5.
    long knew = 2 * k - (long)((mask >> i) & 1);
    GEN q = Z_pow_word(p, (ulong)knew);
    GEN Tq = FpX_modp(T, q), Pq = FpX_modp(P, q);
    // The inverse is refined by W (2 - W P'(S)) to the precision S had after the previous step.
    // The first pass needs no refinement because W was just computed modulo p.
    if (i) {
      GEN d = FpXQ_compose_bsgs(FpX_modp(dP, qold), S, Told, qold);
      W = FpXQ_mul(W, FpX_diff(const_to_pol(gen_2, varn(T)), FpXQ_mul(W, d, Told, qold), qold), Told, qold);
    }
    GEN Ps = FpXQ_compose_bsgs(Pq, S, Tq, q);
    // P(S) is divisible by qold, so knowing W modulo qold is enough to make the correction exact
    // modulo q.
    S = FpX_diff(S, FpXQ_mul(W, Ps, Tq, q), q);
    if (debug_level > 1) timer_msg_at(&ts, "MonomorphismLift: lift to prec %d", (int)knew);
    // The first step is too imprecise to try and the last is left to the caller, which tests the
    // full lift itself.
    if (frob && i >= 1 && i < nb - 1) {
      // the bounds of the reconstruction: 2 amax bmax < q
      GEN b = Z_sqrtint(Z_shift(Z_sub_sword(q, 1), -1), nullptr);
      if (Z_cmp(b, qold) > 0) b = qold;
      GEN r = polratlift(S, q, b, b, gl->den);
      if (r) {
        if (debug_level > 3) err_printf("MonomorphismLift: trying early solution %Z\n", r);
        GEN f = FpX_modp(gtimes(r, gl->den), gl->gb->ladicsol);
        if (lift_to_perm_test(f, gl, frob)) {
          if (debug_level > 3) err_printf("MonomorphismLift: true early solution.\n");
          avma = ltop;
          return nullptr;
        }
        if (debug_level > 3) err_printf("MonomorphismLift: false early solution.\n");
      }
    }
    k = knew;
    qold = q;
    Told = Tq;
    // These four values carry over to the next step; the rest of the stack is reclaimed, so memory
    // does not grow with the number of steps.
    GEN* vars[] = {&S, &W, &qold, &Told};
    gerepile_many(av1, vars, 4);
  }
  if (debug_level == 1) timer_msg_at(&ti, "monomorphismlift()");
  return gerepile_copy(ltop, S);
}

// Fills gt with the idempotents attached to the factors in Tmod and with the powers of sigma
// modulo (T, Q). Entry pauto[j + 1] is sigma applied j times to x, so pauto[1] is x itself;
// cached_term and the search use this offset.
void frobenius_powers_init(GEN sigma, GEN Tmod, galois_lift* gl, galois_testlift* gt) {
  long n = lg(gl->L) - 1, g = lg(Tmod) - 1, f = n / g;
  gt->n = n;
  gt->g = g;
  gt->f = f;
  gt->bezoutcoeff = hensel_idempotents(gl->T, Tmod, gl->p, gl->e);
  if (debug_level) timer_lap2();
  GEN pauto = alloc_typed((ulong)f + 2, t_VEC);
  pauto[1] = (long)pol_x(varn(gl->T));
  if (f >= 1) pauto[2] = (long)FpX_modp(sigma, gl->Q);
  // Each later power is the previous one composed with sigma. The table of powers of sigma is
  // shared by these compositions, so it is computed only once.
  GEN V = FpXQ_powtable((GEN)pauto[2], split_blocks(n, 1), gl->TQ, gl->Q);
  for (long k = 3; k <= f + 1; k++) pauto[k] = (long)FpX_FpXQV_compo((GEN)pauto[k - 1], V, gl->TQ, gl->Q);
  gt->pauto = pauto;
  if (debug_level) timer_msg("frobenius power");
}

// ---------------------------------------------------------------------------
// Candidate permutations from the Frobenius cycles.

GEN testpermutation(GEN F, GEN B, GEN x, long s, long e, long cut, galois_test* td) {
  // Looks for a permutation that carries each Frobenius cycle to the next one in its block and
  // multiplies positions inside a cycle by s, so that it conjugates the Frobenius to its s-th
  // power. The unknowns are the shifts x, updated in place; on success they are left at the values
  // found, and the caller reads them.
  ulong av = avma;
  long d = lg(F) - 1, f = lg((GEN)F[1]) - 1, n = d * f;
  long nbb = lg(B) - 1, g = lg((GEN)B[1]) - 1;
  timer_rec ti;
  if (debug_level) timer_start(&ti);
  // cycles block by block, with the position of the first of each block
  GEN G = alloc_typed((ulong)d + 1, t_VEC);
  GEN first = alloc_typed((ulong)d + 1, t_VECSMALL), nxt = alloc_typed((ulong)d + 1, t_VECSMALL);
  for (long b = 1; b <= nbb; b++)
    for (long j = 1; j <= g; j++) {
      // Cycles are renumbered so that those of a block sit next to each other. The successor wraps
      // to the start of the block, which closes the cycle of cycles.
      long i = (b - 1) * g + j;
      G[i] = F[((GEN)B[b])[j]];
      first[i] = (b - 1) * g + 1;
      nxt[i] = j == g ? (b - 1) * g + 1 : i + 1;
    }
  // fixed-point words of the degree-1 coefficient matrix
  GEN P1 = td->PV[td->order[n]];
  // Word (a, b) is the contribution to one coefficient when root b goes to root a, as a fraction
  // of ladic in units of 2^-32. Only sums of these words are needed to screen a candidate.
  uint32_t* W = (uint32_t*)vesk_malloc((size_t)n * (size_t)n * sizeof(uint32_t));
  heap_block_guard wg(W);
  for (long a = 1; a <= n; a++)
    for (long b = 1; b <= n; b++) W[(a - 1) * n + (b - 1)] = fixed_word_fraction(comp((GEN)P1[a], b), td->ladic);
  // N = f^((g - g/e) nbb) / cut candidates
  GEN N = gquotient_euclid_sword(Z_pow_word(int_from_word(f), (ulong)((g - g / e) * nbb)), cut);
  if (debug_level > 3) err_printf("GaloisConj:I will try %Z permutations\n", N);
  // The bound also guarantees that N fits the 64-bit counter filled below.
  if (Z_cmp(N, Z_pow_word(int_from_word(10), 14)) > 0) {
    vesk_warn(e_WARN, "Combinatorics too hard : would need %Z tests!\n I'll skip it but you will get a partial result...", N);
    // The search cannot be made: report it as not found.
    avma = av;
    return nullptr;
  }
  uint64_t total = 0;
  if (lgefint(N) == 3) total = (uint32_t)N[2];
  else if (lgefint(N) == 4) total = ((uint64_t)(uint32_t)N[2] << 32) | (uint32_t)N[3];
  // image of element j (0-based) of cycle G[i] for the current shifts
  auto image = [&](long i, long j) -> long {
    // x holds shifts accumulated along the block, so the step from cycle i to the next uses x[i]
    // and x[i - 1], with 0 before the first cycle. For f = 5, s = 2, x[i - 1] = 1, x[i] = 3 and j
    // = 4 the target position is 3 + 3 * 2 = 9, that is 4.
    long xprev = first[i] == i ? 0 : x[i - 1];
    // When j is less than the previous shift the remainder can be negative, so it is brought back
    // into 0..f-1 before indexing.
    long t = (long)(((int64_t)x[i] + (int64_t)(j - xprev) * s) % f);
    if (t < 0) t += f;
    return ((GEN)G[nxt[i]])[1 + t];
  };
  uint32_t* ar = (uint32_t*)vesk_malloc((size_t)(d + 2) * sizeof(uint32_t));
  heap_block_guard ag(ar);
  ar[d + 1] = 0;
  // ar[i] is the sum of the words of cycles i..d, so ar[1] covers the whole permutation. Only
  // entries from hi down are rebuilt; those above must still match the current shifts.
  auto sums_from = [&](long hi) {
    for (long i = hi; i >= 1; i--) {
      uint32_t t = ar[i + 1];
      GEN c = (GEN)G[i];
      for (long j = 0; j < f; j++) t += W[(image(i, j) - 1) * n + (c[1 + j] - 1)];
      ar[i] = t;
    }
  };
  sums_from(d);
  GEN pf = alloc_typed((ulong)n + 1, t_VECSMALL);
  long hop = 0;
  uint64_t tried = 0, block = 1000000, nblocks = (total + block - 1) / block;
  for (uint64_t done = 0; done < total; done++) {
    if (debug_level > 1 && nblocks > 1 && done % block == 0)
      err_printf("%d%% ", (int)(done / block * 100 / nblocks));
    tried++;
    // A coefficient that is tiny against ladic has a fraction sum near 0 modulo 1, and rounding
    // down n words lowers the sum by less than n units. Adding n maps the window -n..0 to 0..n, so
    // one unsigned comparison covers both sides of zero.
    if ((uint32_t)(ar[1] + (uint32_t)n) <= (uint32_t)n) {
      for (long i = 1; i <= d; i++) {
        GEN c = (GEN)G[i];
        for (long j = 0; j < f; j++) pf[c[1 + j]] = image(i, j);
      }
      if (test_candidate(td, pf)) {
        if (debug_level) {
          timer_msg_at(&ti, "testpermutation(%Z)", int_from_word((long)tried));
          if (debug_level > 1 && hop)
            err_printf("GaloisConj:%d hop sur %Z iterations\n", (int)hop, int_from_word((long)tried));
        }
        // pf is copied before the stack is collapsed. The odometer has not advanced yet, so x
        // still describes this permutation.
        GEN res = vecsmall_copy(pf);
        return gerepile_copy(av, res);
      }
      hop++;
    }
    // odometer over the digits 1..d-1 not multiple of e, digit 1 fastest
    long i = 1;
    for (; i < d; i++) {
      // Shifts at multiples of e are fixed by the caller and stay put. The others must come in as
      // 0, since the count N assumes the odometer starts there.
      if (i % e == 0) continue;
      if (++x[i] < f) break;
      x[i] = 0;
    }
    if (i >= d) i = d - 1;
    // x[i] enters the images of cycles i and i + 1, and the digits below i were reset, so the
    // suffix sums are rebuilt from i + 1 down. The fastest digit touches just two cycles.
    sums_from(i + 1 <= d ? i + 1 : d);
  }
  if (debug_level) {
    timer_msg_at(&ti, "testpermutation(%Z)", int_from_word((long)tried));
    if (debug_level > 1 && hop) err_printf("GaloisConj:%d hop sur %Z iterations\n", (int)hop, int_from_word((long)tried));
  }
  avma = av;
  return nullptr;
}

// ---------------------------------------------------------------------------
// Subgroups of (Z/mZ)^*.

GEN znstar_subgroup_elements(long m, long k) {
  // Lists the subgroups of the units modulo m whose order divides k, shortest first, each as an
  // increasing list of residues. For m = 8 there are five: the trivial one, three of order 2 and
  // the whole group; k = 2 keeps the first four.
  if (m == 2) return make_vec1(make_vecsmall1(1));
  ulong av = avma;
  // the units mod m
  GEN U = alloc_typed((ulong)m + 1, t_VECSMALL);
  long nu = 0;
  for (long a = 1; a < m; a++)
    if (W_gcd(a, m) == 1) U[++nu] = a;
  // every subgroup, as a bit pattern over 0..m-1, by closure from the
  // trivial one
  auto closure = [&](GEN H, long g) -> GEN {
    GEN E = vecsmall_fill(m, 0);
    GEN list = alloc_typed((ulong)m + 1, t_VECSMALL);
    long c = 0;
    E[2] = 1;  // the residue z is at E[z + 1]
    list[++c] = 1;
    for (long i = 1; i < lg(H); i++)
      if (!E[H[i] + 1]) E[H[i] + 1] = 1, list[++c] = H[i];
    if (!E[g + 1]) E[g + 1] = 1, list[++c] = g;
    // Both bounds grow as products are appended. A pair missed in one order is met in the other
    // when i reaches the later element, and the product is commutative, so the final list is
    // closed. A finite set of units closed under multiplication is a group.
    for (long i = 1; i <= c; i++)
      for (long j = 1; j <= c; j++) {
        long z = (long)((int64_t)list[i] * list[j] % m);
        if (!E[z + 1]) E[z + 1] = 1, list[++c] = z;
      }
    GEN r = alloc_typed((ulong)c + 1, t_VECSMALL);
    // Listing the residues in increasing order gives equal subgroups equal vectors, which the
    // duplicate check needs. It also puts 1 first, and the search relies on that for the last
    // factor.
    for (long i = 1, t = 0; i < m; i++)
      if (E[i + 1]) r[++t] = i;
    return r;
  };
  GEN subs = alloc_typed(2, t_VEC);
  subs[1] = (long)make_vecsmall1(1);
  // The list grows while it is scanned. Adding one unit at a time to each known subgroup reaches
  // every subgroup, because each has a finite chain of generators starting from the trivial group.
  for (long i = 1; i < lg(subs); i++)
    for (long u = 2; u <= nu; u++) {
      // subs may have been replaced by a longer copy in the previous pass, so H is read again;
      // positions already filled do not change.
      GEN H = (GEN)subs[i];
      if (vecsmall_isin(H, U[u])) continue;
      GEN S = closure(H, U[u]);
      bool seen = false;
      for (long j = 1; j < lg(subs) && !seen; j++) seen = vecsmall_lexcmp((GEN)subs[j], S) == 0;
      if (seen) continue;
      GEN t = alloc_typed((ulong)lg(subs) + 1, t_VEC);
      for (long j = 1; j < lg(subs); j++) t[j] = subs[j];
      t[lg(subs)] = (long)S;
      subs = t;
    }
  GEN keep = alloc_typed((ulong)lg(subs), t_VEC);
  long c = 0;
  for (long i = 1; i < lg(subs); i++)
    if (k % (lg((GEN)subs[i]) - 1) == 0) keep[++c] = subs[i];
  set_lg(keep, (ulong)c + 1);
  return gerepile_copy(av, gen_sort_cmp(keep, 0, cmp_by_length));
}

// ---------------------------------------------------------------------------
// The Frobenius lift.

namespace {

// Next permutation of the multiset lab[1..m] in lexicographic order; false
// after the last.
bool next_labelling(GEN lab, long m) {
  // The comparisons with equality step over equal labels, so each arrangement appears once: 1 2 2
  // becomes 2 1 2, then 2 2 1, then false. A full enumeration needs an increasing start.
  long i = m - 1;
  while (i >= 1 && lab[i] >= lab[i + 1]) i--;
  if (i < 1) return false;
  long j = m;
  while (lab[j] <= lab[i]) j--;
  long t = lab[i];
  lab[i] = lab[j];
  lab[j] = t;
  for (long a = i + 1, b = m; a < b; a++, b--) t = lab[a], lab[a] = lab[b], lab[b] = t;
  return true;
}

// Owns the heap clones made by cached_term and frees them on every return path of the search.
// Copying is disabled because two owners would free the same clones.
struct term_cache {
  long f = 0, g = 0;
  GEN* t = nullptr;  // clones, f x g
  ~term_cache() {
    if (!t) return;
    for (long i = 0; i < f * g; i++)
      if (t[i]) bloc_kill(t[i]);
    vesk_free(t);
  }
  term_cache() = default;
  term_cache(const term_cache&) = delete;
  term_cache& operator=(const term_cache&) = delete;
};

// den e_i sigma^j(x) mod (TQ, Q), cached.
GEN cached_term(term_cache& C, galois_testlift* gt, galois_lift* gl, long j, long i) {
  // Powers j count from 0 and factors i from 1, hence the index. The term is cloned to the heap
  // because the search resets avma between candidates, and a stack object would be overwritten.
  GEN& slot = C.t[j * C.g + (i - 1)];
  if (!slot) {
    ulong av = avma;
    GEN z = FpXQ_mul((GEN)gt->bezoutcoeff[i], (GEN)gt->pauto[j + 1], gl->TQ, gl->Q);
    z = FpX_scale(z, gl->den, gl->Q);
    slot = gtoheap(z);
    avma = av;
  }
  return slot;
}

uint32_t coef_word(GEN P, long k, GEN Q) {
  // Coefficients above the degree are not stored, so they count as 0 instead of being read past
  // the end.
  if (k + 2 >= lg(P)) return 0;
  return fixed_word_fraction((GEN)P[k + 2], Q);
}

}  // namespace

// First tries the lifted Frobenius itself. If that is not an automorphism, it looks, for each
// prime power d dividing fp, for an automorphism acting on factor i as sigma^(fp/d psi_i), then
// combines the parts. On success gf->deg is the order reached and gf->psi the exponents; nullptr
// means no part was found.
static GEN frobenius_lift_search(GEN T, GEN den, GEN L, GEN Lden, galois_frobenius* gf, galois_bound* gb) {
  ulong ltop = avma;
  long n = degpol(T), g = lg(gf->Tmod) - 1, fp = gf->fp, v = varn(T);
  GEN p = int_from_word(gf->p);
  if (debug_level > 3) err_printf("GaloisConj:p=%ld deg=%ld fp=%ld\n", gf->p, 1L, fp);
  // All exponents are 1 when the Frobenius itself lifts, so the two early returns below need no
  // further work on psi.
  gf->psi = vecsmall_fill(g, 1);
  galois_lift gl;
  gl.T = T;
  gl.den = den;
  gl.p = p;
  gl.L = L;
  gl.Lden = Lden;
  gl.gb = gb;
  // The precision is chosen so that Q is at least 2^34 times bornesol. A valid coefficient is then
  // less than a quarter of a unit in the 32-bit fractions, which makes the word filters below
  // reliable.
  gl.e = Z_ceil_log(Z_shift(gb->bornesol, 34), p, nullptr);
  if (gl.e < 2) gl.e = 2;
  gl.Q = Z_pow_word(p, (ulong)gl.e);
  gl.TQ = FpX_modp(T, gl.Q);
  GEN frob = alloc_typed((ulong)n + 1, t_VECSMALL);
  GEN Tp = FpX_modp(T, p);
  GEN xp = FpXQ_power(pol_x(v), p, Tp, p);
  // A null result means frob was already filled from an early reconstruction.
  GEN S = monomorphismlift(T, xp, &gl, frob);
  if (!S) {
    gf->deg = fp;
    return frob;
  }
  if (lift_to_perm_test(centred_candidate(S, den, gl.Q), &gl, frob)) {
    gf->deg = fp;
    return frob;
  }
  galois_testlift gt;
  frobenius_powers_init(S, gf->Tmod, &gl, &gt);
  term_cache C;
  C.f = fp;
  C.g = g;
  C.t = (GEN*)vesk_malloc((size_t)(fp * g) * sizeof(GEN));
  for (long i = 0; i < fp * g; i++) C.t[i] = nullptr;
  GEN best_perm = nullptr, best_psi = nullptr;
  long best = 1;
  GEN Fa = factor_small((ulong)fp);
  GEN Pr = (GEN)Fa[1], Ex = (GEN)Fa[2];
  GEN pf = alloc_typed((ulong)n + 1, t_VECSMALL);
  for (long iq = lg(Pr) - 1; iq >= 1; iq--) {
    long q = Pr[iq], E = Ex[iq], d = 1, dq = 1;
    GEN permq = nullptr, psiq = nullptr, Hfound = nullptr;
    for (long k = 1; k <= E; k++) {
      d *= q;
      if (debug_level > 3) err_printf("Trying degre %d.\n", (int)d);
      // sigma^(fp/d) has order d on the factors. It is tried alone first, which is the case of
      // equal exponents, so the trivial subgroup is skipped later.
      GEN cand = centred_candidate((GEN)gt.pauto[fp / d + 1], den, gl.Q);
      if (lift_to_perm_test(cand, &gl, pf)) {
        permq = vecsmall_copy(pf);
        psiq = vecsmall_fill(g, 1);
        dq = d;
        Hfound = make_vecsmall1(1);
        continue;
      }
      GEN Hl;
      {
        quiet_traces qs;
        Hl = znstar_subgroup_elements(d, n / fp);
      }
      // The q-th power of a solution of degree d is one of degree d/q with the same exponents
      // reduced modulo d/q. So only subgroups that reduce to the one found at the previous degree
      // are kept.
      if (k > 1 && Hfound) {
        long c = 0;
        GEN K = alloc_typed((ulong)lg(Hl), t_VEC);
        for (long i = 1; i < lg(Hl); i++) {
          GEN H = (GEN)Hl[i];
          // the reduction of H modulo the previous degree
          GEN R = alloc_typed((ulong)lg(H), t_VECSMALL);
          long r = 0;
          for (long j = 1; j < lg(H); j++) {
            long z = H[j] % (d / q);
            if (!vecsmall_isin(vecsmall_shorten(R, r), z)) R[++r] = z;
          }
          R = vecsmall_shorten(R, r);
          vecsmall_mergesort(R);
          GEN Hf = vecsmall_copy(Hfound);
          for (long j = 1; j < lg(Hf); j++) Hf[j] %= d / q;
          vecsmall_mergesort(Hf);
          Hf = vecsmall_dedup_sorted(Hf);
          if (vecsmall_lexcmp(R, Hf) == 0) K[++c] = (long)H;
        }
        set_lg(K, (ulong)c + 1);
        Hl = K;
      }
      if (debug_level > 3) err_printf("Galoisconj:Subgroups list:%Z\n", Hl);
      bool found = false, last = false;
      for (long ih = 1; ih < lg(Hl) && !found; ih++) {
        GEN H = (GEN)Hl[ih];
        long h = lg(H) - 1;
        if (h < 2) continue;
        // The g factors are split into h classes of equal size, one for each element of H, so h
        // must divide g.
        if (g % h) continue;
        long cls = g / h;
        // N = g! / (h (cls!)^h)
        GEN N = gquotient(factorial_int(g), Z_mul_sword(h, Z_pow_word(factorial_int(cls), (ulong)h)));
        if (debug_level > 3) err_printf("GaloisConj:I will try %Z permutations\n", N);
        if (Z_cmp(N, Z_pow_word(int_from_word(10), 16)) > 0) {
          vesk_warn(e_WARN, "Combinatorics too hard : would need %Z tests!\nI will skip it, but it may induce an infinite loop", N);
          continue;
        }
        GEN lab = alloc_typed((ulong)g + 1, t_VECSMALL);
        // The last factor is fixed on the first element of H, which removes a redundant choice.
        // For g = 6 and h = 3 the others start as 1 2 2 3 3, and N = 720 / (3 * 8) = 30 counts
        // their arrangements.
        for (long i = 1; i < g; i++) lab[i] = i / cls + 1;
        lab[g] = 1;
        long hop = 0;
        uint64_t tried = 0;
        do {
          tried++;
          // terms: factor i takes sigma^(fp/d H[label_i] mod fp)
          uint32_t s1 = 0, s2 = 0;
          for (long i = 1; i <= g; i++) {
            long j = (long)((int64_t)(fp / d) * H[i == g ? 1 : lab[i]] % fp);
            GEN t = cached_term(C, &gt, &gl, j, i);
            s1 += coef_word(t, 1, gl.Q);
          }
          // continue in a do-while still evaluates the loop condition, so the next labelling is
          // taken. As in testpermutation, the window -n..0 absorbs the rounding, since at most n
          // words are added.
          if ((uint32_t)(s1 + (uint32_t)n) > (uint32_t)n) continue;
          for (long i = 1; i <= g; i++) {
            long j = (long)((int64_t)(fp / d) * H[i == g ? 1 : lab[i]] % fp);
            s2 += coef_word(cached_term(C, &gt, &gl, j, i), 2, gl.Q);
          }
          if ((uint32_t)(s2 + (uint32_t)n) > (uint32_t)n) continue;
          ulong av2 = avma;
          // Only candidates that pass both word filters pay for full polynomial sums and the
          // permutation test.
          GEN sum = zero_pol(v);
          for (long i = 1; i <= g; i++) {
            long j = (long)((int64_t)(fp / d) * H[i == g ? 1 : lab[i]] % fp);
            sum = FpX_sum(sum, cached_term(C, &gt, &gl, j, i), gl.Q);
          }
          // The sum is centred first because the test reduces modulo a power of a different prime;
          // a negative coefficient left as a residue modulo Q would turn into an unrelated value.
          if (lift_to_perm_test(FpX_symlift(sum, gl.Q), &gl, pf)) {
            found = true;
            break;
          }
          avma = av2;
          hop++;
          if (debug_level > 3) err_printf("M");
        } while (next_labelling(lab, g - 1));
        if (found) {
          if (debug_level > 3) err_printf("GaloisConj: %d hops on %Z tests\n", (int)hop, int_from_word((long)tried));
          permq = vecsmall_copy(pf);
          psiq = alloc_typed((ulong)g + 1, t_VECSMALL);
          for (long i = 1; i < g; i++) psiq[i] = H[lab[i]];
          psiq[g] = H[1];
          dq = d;
          Hfound = H;
          last = ih == lg(Hl) - 1;
        } else if (debug_level > 3)
          err_printf("GaloisConj: not found, %d hops \n", (int)hop);
      }
      // If degree d fails there is no point in trying d q, whose q-th power would be a solution of
      // degree d.
      if (!found || last) break;
    }
    if (dq > 1) {
      if (!best_perm) {
        best_perm = permq;
        best_psi = psiq;
      } else {
        best_perm = perm_mul(best_perm, permq);
        // Both exponents are put over the common order best * dq. With best = 3, psi = 2, dq = 2
        // and psiq = 1 the result is 2 * 2 + 3 * 1 = 7, that is 1 modulo 6.
        for (long i = 1; i <= g; i++)
          best_psi[i] = (long)(((int64_t)dq * best_psi[i] + (int64_t)best * psiq[i]) % (best * dq));
      }
      best *= dq;
    }
  }
  if (debug_level > 3) err_printf("Best lift: %d\n", (int)best);
  if (best == 1) {
    avma = ltop;
    return nullptr;
  }
  // Raising to the power u makes the exponent of the last factor 1, so that factor can serve as
  // the reference in galois_fixedfield_group. With best = 6 and an exponent of 5, u = 5 because 25
  // is 1 modulo 6.
  long u = (long)W_invmod((ulong)smod_nonneg(best_psi[g], best), (ulong)best);
  GEN pi = perm_unit(n);
  for (long i = 0; i < u; i++) pi = perm_mul(pi, best_perm);
  for (long i = 1; i <= g; i++) best_psi[i] = (long)((int64_t)best_psi[i] * u % best);
  gf->deg = best;
  GEN res = vecsmall_copy(pi), psi = vecsmall_copy(best_psi);
  GEN* vars[] = {&res, &psi};
  gerepile_many(ltop, vars, 2);
  gf->psi = psi;
  return res;
}

// Walks the primes until the Frobenius at one of them yields an automorphism, leaving the prime,
// the factors and the exponents in gf. It returns nullptr when the factor degrees differ, when no
// admissible test remains or when the attempts run out.
static GEN galois_frobenius_lift(GEN T, GEN L, GEN den, galois_frobenius* gf, galois_bound* gb, galois_analysis* ga) {
  ulong ltop = avma;
  long n = degpol(T);
  GEN Lden = alloc_typed((ulong)n + 1, t_VEC);
  for (long i = 1; i <= n; i++) Lden[i] = (long)Fp_mul(den, (GEN)L[i], gb->ladicsol);
  gf->p = ga->p;
  gf->deg = ga->deg;
  long deg = ga->deg;
  prime_walk w = ga->next;
  // Bit 1 admits primes whose residue degree is a multiple of deg, bit 2 those with even residue
  // degree. A prime matching neither is passed over without counting as an attempt.
  long test = (ga->group & 2) ? 3 : 1;
  long attempts = 0;
  // The walk is capped: beyond this many failed lifts the group is
  // reported as not found rather than searched for ever.
  const long max_attempts = 4 * n + 20;
  long p = ga->p;
  for (;;) {
    ulong av = avma;
    GEN fa = FpX_factorization(T, int_from_word(p));
    GEN F = (GEN)fa[1], E = (GEN)fa[2];
    bool repeated = false;
    for (long i = 1; i < lg(E); i++)
      if (!gtestone((GEN)E[i])) repeated = true;
    // A repeated factor means T has a multiple root modulo p, where the Newton lift cannot start,
    // so the walk moves on.
    if (!repeated) {
      long fp = degpol((GEN)F[1]);
      for (long i = 2; i < lg(F); i++)
        if (degpol((GEN)F[i]) != fp) {
          avma = ltop;
          return nullptr;
        }
      gf->fp = fp;
      gf->p = p;
      gf->Tmod = F;
      if (((test & 1) && fp % deg == 0) || ((test & 2) && fp % 2 == 0)) {
        GEN pi = frobenius_lift_search(T, den, L, Lden, gf, gb);
        if (pi) {
          GEN Tm = gf->Tmod, psi = gf->psi;
          // The three results live on the stack above ltop and must be moved together; gf is then
          // pointed at the new copies, as the old addresses are no longer valid.
          GEN* vars[] = {&pi, &Tm, &psi};
          gerepile_many(ltop, vars, 3);
          gf->Tmod = Tm;
          gf->psi = psi;
          return pi;
        }
        if ((ga->group & 1) && fp % deg == 0) test &= ~1L;
        if (!test) {
          avma = ltop;
          return nullptr;
        }
        if (++attempts > n && (ga->group & 4)) vesk_warn(e_WARN, "galoisconj _may_ hang up for this polynomial");
        if (attempts > max_attempts) {
          avma = ltop;
          return nullptr;
        }
      }
    }
    // This also releases the factorization that gf->Tmod refers to; the field is set again before
    // the next search uses it.
    avma = av;
    p = (long)prime_walk_next(w);
    if (debug_level > 3) err_printf("GaloisConj:next p=%ld\n", p);
  }
}

// ---------------------------------------------------------------------------
// Generators.

GEN galois_group_elements(GEN gen, GEN orders, long n) {
  // The order of the result follows the generators: the elements built so far are multiplied on
  // the right by each new one. The orders must be relative orders, as returned by
  // galois_generators, for the list to hold each element once.
  ulong av = avma;
  long total = 1;
  for (long i = 1; i < lg(orders); i++) total *= orders[i];
  GEN E = alloc_typed((ulong)total + 1, t_VEC);
  E[1] = (long)perm_unit(n);
  long m = 1;
  for (long i = 1; i < lg(gen); i++) {
    long c = m;
    // The loop reads entries it has just written, so each block of m elements yields the next
    // coset. With orders 3 and 2 the list grows from 1 to 3 and then to 6.
    for (long j = 1; j <= (orders[i] - 1) * m; j++) E[++c] = (long)perm_mul((GEN)E[j], (GEN)gen[i]);
    m = c;
  }
  return gerepile_copy(av, E);
}

// Finds the group of the fixed field polynomial P, by recursion through galois_generators unless
// the degree is 2. For generator j it also records in Pg[j] which factor of P modulo p is carried
// to the last factor. Any failure is returned as nullptr.
static GEN galois_fixedfield_group(GEN Tp, GEN Pmod, GEN S, GEN ip, galois_bound* gb, GEN Pg) {
  ulong ltop = avma;
  GEN P = (GEN)S[3], PL = (GEN)S[2];
  long v = varn(P);
  GEN PM = FpX_modp(P, ip);
  if (debug_level > 5) err_printf("GaloisConj: Fixed field %Z\n", P);
  GEN PG, polys;
  if (degpol(P) == 2) {
    PG = make_vec2(make_vec1(make_vecsmall2(2, 1)), make_vecsmall1(2));
    // The two roots of a monic quadratic add up to minus its linear coefficient, so the nontrivial
    // automorphism sends x to -x minus that coefficient, and the permutation simply swaps them.
    polys = make_vec1(gminus(negation(pol_x(v)), pol_coef(P, 1)));
  } else {
    galois_analysis ga;
    galoisanalysis(P, &ga, 0);
    if (!ga.deg) {
      avma = ltop;
      return nullptr;
    }
    galois_bound gb2;
    gb2.l = gb->l;
    GEN den2 = galoisborne(P, nullptr, &gb2);
    GEN mod2 = gb2.ladicabs;
    // The recursion needs the roots modulo l^valabs for the bound of P. If more digits are needed
    // than are known, the roots are cut back to residues modulo l and lifted again; otherwise they
    // are only reduced.
    if (gb->valabs < gb2.valabs) {
      if (debug_level > 3) err_printf("GaloisConj:increase prec of p-adic roots of %ld.\n", gb2.valabs - gb->valabs);
      GEN R = alloc_typed((ulong)lg(PL), t_VEC);
      for (long i = 1; i < lg(PL); i++) R[i] = (long)Z_mod((GEN)PL[i], gb->l);
      PL = Zp_root_lift(P, R, gb->l, gb2.valabs);
    } else {
      GEN R = alloc_typed((ulong)lg(PL), t_VEC);
      for (long i = 1; i < lg(PL); i++) R[i] = (long)Z_mod((GEN)PL[i], mod2);
      PL = R;
    }
    GEN M2 = vandermondeinversemod(PL, P, den2, mod2);
    PG = galois_generators(P, PL, M2, den2, &gb2, &ga);
    if (PG == gen_0) {
      avma = ltop;
      return nullptr;
    }
    GEN gens = (GEN)PG[1];
    polys = alloc_typed((ulong)lg(gens), t_VEC);
    for (long j = 1; j < lg(gens); j++) polys[j] = (long)permtopol((GEN)gens[j], PL, M2, den2, gb2.ladicsol, v);
  }
  GEN last = (GEN)Pmod[lg(Pmod) - 1];
  for (long j = 1; j < lg(polys); j++) {
    GEN a = RgX_modp((GEN)polys[j], ip);
    // Composing the last factor with the automorphism and taking the gcd with P modulo p isolates
    // the factor whose roots it sends to roots of the last one. Making the gcd monic allows a
    // direct comparison with the entries of Pmod.
    GEN c = FpXQ_compose_bsgs(last, a, PM, ip);
    GEN d = FpX_make_monic(FpX_pgcd(PM, c, ip), ip);
    long i;
    for (i = 1; i < lg(Pmod); i++)
      if (gtestequal(d, (GEN)Pmod[i])) break;
    if (i == lg(Pmod)) {
      avma = ltop;
      return nullptr;
    }
    Pg[j] = i;
  }
  (void)Tp;
  return gerepile_copy(ltop, PG);
}

// The minimal polynomial over F_p of a modulo (Tm, p), Tm irreducible: the
// product of X - a^(p^i) over the Frobenius orbit of a.
static GEN FpXQ_minpoly_frob(GEN a, GEN Tm, GEN p, long v) {
  // The orbit ends when it returns to its first element, so its length is the degree of the
  // minimal polynomial and divides f. An element of F_p has orbit length 1 and gives X - a.
  ulong av = avma;
  long f = degpol(Tm);
  GEN orb = alloc_typed((ulong)f + 1, t_VEC);
  long c = 0;
  GEN z = FpX_euclid(FpX_modp(a, p), Tm, p, DIV_REM);
  for (long i = 0; i < f; i++) {
    if (c && gtestequal(z, (GEN)orb[1])) break;
    orb[++c] = (long)z;
    z = FpXQ_power(z, p, Tm, p);
  }
  set_lg(orb, (ulong)c + 1);
  GEN P = FqV_roots_to_pol(orb, Tm, p, v);
  GEN R = alloc_typed((ulong)lg(P), t_POL);
  R[1] = P[1];
  for (long k = 2; k < lg(P); k++) {
    GEN t = (GEN)P[k];
    // The product has coefficients in F_p, but they may be held as constant polynomials; each is
    // brought back to an integer, with the zero polynomial becoming 0.
    R[k] = (long)(typ(t) == t_POL ? (degpol(t) < 0 ? gen_0 : Z_mod(pol_coef(t, 0), p)) : Z_mod(t, p));
  }
  return gerepile_copy(av, normalizepol(R));
}

// Returns a pair of generators and relative orders, or gen_0 on failure. It takes a Frobenius
// permutation, obtains the group of its fixed field by recursion, and lifts each generator found
// there to the n roots with testpermutation. The Frobenius comes first, so the product of the
// orders is the size of the group.
GEN galois_generators(GEN T, GEN L, GEN M, GEN den, galois_bound* gb, galois_analysis* ga) {
  ulong ltop = avma;
  long n = degpol(T), x = varn(T);
  if (!ga->deg) return gen_0;
  if (debug_level > 8) err_printf("GaloisConj:denominator:%Z\n", den);
  if (n == 12 && ga->ord == 3) {
    if (debug_level > 3) err_printf("GaloisConj:Testing A4 first\n");
    galois_test td;
    test_data_init(L, M, gb->bornesol, gb->ladicsol, &td);
    GEN r = A4GaloisConj(T, &td);
    if (r != gen_0) return gerepile_copy(ltop, r);
    avma = ltop;
  }
  if (n == 24 && ga->ord == 3 && ga->p4) {
    if (debug_level > 3) err_printf("GaloisConj:Testing S4 first\n");
    galois_lift gl;
    gl.T = T;
    gl.den = den;
    gl.p = int_from_word(ga->p4);
    gl.L = L;
    gl.gb = gb;
    GEN Lden = alloc_typed((ulong)n + 1, t_VEC);
    for (long i = 1; i <= n; i++) Lden[i] = (long)Fp_mul(den, (GEN)L[i], gb->ladicsol);
    gl.Lden = Lden;
    gl.e = Z_ceil_log(Z_shift(gb->bornesol, 34), gl.p, nullptr);
    if (gl.e < 2) gl.e = 2;
    gl.Q = Z_pow_word(gl.p, (ulong)gl.e);
    gl.TQ = FpX_modp(T, gl.Q);
    GEN r = S4GaloisConj(T, &gl, ga->p4);
    if (r != gen_0) return gerepile_copy(ltop, r);
    avma = ltop;
  }
  galois_frobenius gf;
  GEN frob = galois_frobenius_lift(T, L, den, &gf, gb, ga);
  if (!frob) {
    avma = ltop;
    return gen_0;
  }
  GEN ip = int_from_word(gf.p);
  long deg = gf.deg;
  GEN O = perm_cycles(frob);
  GEN Fp = permtopol(frob, L, M, den, gb->ladicabs, x);
  if (debug_level > 8) err_printf("GaloisConj:Orbite:%Z\n", O);
  // A Frobenius of order n generates the whole group, which is then cyclic, so no fixed field is
  // needed.
  if (deg == n) return gerepile_copy(ltop, make_vec2(make_vec1(frob), make_vecsmall1(n)));
  if (debug_level > 8) err_printf("GaloisConj:Frobenius:%Z\n", Fp);
  // Each column of OL collects the roots of one Frobenius cycle; symmetric functions of a column
  // are fixed by the Frobenius and generate the fixed field.
  long r = lg(O) - 1;
  GEN OL = alloc_typed((ulong)r + 1, t_MAT);
  for (long i = 1; i <= r; i++) {
    GEN c = (GEN)O[i], col = alloc_typed((ulong)lg(c), t_COL);
    for (long j = 1; j < lg(c); j++) col[j] = L[c[j]];
    OL[i] = (long)col;
  }
  GEN S = fixedfieldsympol(OL, gb->ladicabs, gb->l, ip, x);
  GEN Tp = FpX_modp(T, ip);
  GEN Fpp = RgX_modp(Fp, ip);
  GEN Sp = sympol_frobenius_image((GEN)S[1], deg, Fpp, Tp, ip);
  long g = lg(gf.Tmod) - 1;
  GEN Pmod = alloc_typed((ulong)g + 1, t_VEC);
  // Pmod[i] is the factor of the fixed field polynomial lying under Tmod[i]. The shared index lets
  // Pg[j] select an exponent in gf.psi.
  for (long i = 1; i <= g; i++) Pmod[i] = (long)FpXQ_minpoly_frob(Sp, (GEN)gf.Tmod[i], ip, x);
  GEN Pg = alloc_typed((ulong)n + 1, t_VECSMALL);
  GEN PG = galois_fixedfield_group(Tp, Pmod, S, ip, gb, Pg);
  if (!PG) {
    avma = ltop;
    return gen_0;
  }
  if (debug_level > 3) err_printf("GaloisConj:Back to Earth:%Z\n", PG);
  // One test object serves all the lifts, so the matrices and the order learnt on one generator
  // speed up the next.
  galois_test td;
  test_data_init(L, M, gb->bornesol, gb->ladicsol, &td);
  GEN PGgen = (GEN)PG[1], PGord = (GEN)PG[2];
  long k = lg(PGgen) - 1;
  GEN gen = alloc_typed((ulong)k + 2, t_VEC), ord = alloc_typed((ulong)k + 2, t_VECSMALL);
  gen[1] = (long)frob;
  ord[1] = deg;
  for (long j = 1; j <= k; j++) {
    GEN aj = (GEN)PGgen[j];
    long oj = PGord[j];
    // The lift of a_j must conjugate the Frobenius to this power, which fixes the multiplier s and
    // leaves only the shifts to search.
    long psi = gf.psi[Pg[j]];
    if (debug_level > 5) err_printf("GaloisConj: G[%d]=%Z of relative order %d\n", (int)j, aj, (int)perm_cycle_lcm(aj));
    GEN lift = perm_unit(n);
    GEN Fq = factor_small((ulong)oj);
    // Each prime power part of the order is lifted separately and the parts are multiplied
    // together: for order 6, a part of order 3 and one of order 2.
    for (long iq = lg((GEN)Fq[1]) - 1; iq >= 1; iq--) {
      long q = ((GEN)Fq[1])[iq], a = ((GEN)Fq[2])[iq];
      long qa = 1;
      for (long t = 0; t < a; t++) qa *= q;
      long o1 = oj / qa;
      // the cycles of a_j^(o'), then of its q-th powers taken from those
      // cycles, so that the cycles of one level interleave those of the next
      GEN B = alloc_typed((ulong)a + 1, t_VEC);
      B[a] = (long)cyc_pow(perm_cycles(aj), o1);
      for (long t = a; t >= 2; t--) B[t - 1] = (long)cyc_pow((GEN)B[t], q);
      long psio = powmod_word(psi, o1, deg);
      GEN W = alloc_typed((ulong)a + 2, t_VECSMALL), Gt = alloc_typed((ulong)a + 2, t_VECSMALL);
      for (long t = 1, qt = 1; t <= a; t++, qt *= q) W[t] = qt;
      long s = psio;
      for (long t = a; t >= 1; t--) {
        s = powmod_word(s, q, deg);
        // W[t] still holds q^(t-1), the number of terms of the sum, and is replaced by the weight
        // of level t in the next line.
        long u = geomsum_mod(s, W[t], deg);
        W[t] = (long)((int64_t)u * smod_nonneg(psio - 1, deg) % deg);
      }
      Gt[a + 1] = deg;
      // Gt[t] is the gcd of deg and the weights from level t up, so later levels can change the
      // running sum only by multiples of Gt[t + 1].
      for (long t = a; t >= 1; t--) Gt[t] = (long)W_gcd(Gt[t + 1], W[t]);
      long acc = 0, sprev = 1;
      GEN prev = vecsmall_fill(r, 0);
      GEN found = nullptr;
      // Levels go from order q up to order q^a. Each level reuses the shifts found at the one
      // before, since the q-th power of the new permutation must agree with the old one up to a
      // power of the Frobenius.
      for (long t = 1, qt = q; t <= a; t++, qt *= q) {
        long st = powmod_word(psi, oj / qt, deg);
        if (debug_level > 5) err_printf("GaloisConj: B=%Z\n", (GEN)B[t]);
        long sr = (long)W_gcd(geomsum_mod(st, q, deg), deg);
        if (debug_level > 5)
          err_printf("GaloisConj: exp %d: s=%ld [%ld] a=%ld w=%ld wg=%ld sr=%ld\n", (int)qt, st, deg, acc, W[t],
                     Gt[t + 1], sr);
        found = nullptr;
        long cfound = 0;
        GEN sh = nullptr;
        for (long c = 0; c < sr && !found; c++) {
          // Skips a c after which no later choice could bring the sum to 0 modulo deg. With deg =
          // 6 and weights 1 and 4, the first c must be even; c = 2 then needs 4 c + 2 divisible by
          // 6, met by c = 1.
          if (((int64_t)c * W[t] + acc) % Gt[t + 1]) continue;
          sh = vecsmall_fill(r, 0);
          long run = qt, sub = qt / q;
          for (long b = 0; b + run <= r; b += run) {
            long cm = c;
            for (long m = 1; m <= sub; m++) {
              // cm runs through c times the partial sums of powers of sprev, the shift built up by
              // repeating a Frobenius power c under conjugation. For sprev = 2, c = 3, deg = 7 it
              // takes the values 3, 2, 0.
              sh[b + q * m] = (long)(((int64_t)prev[b + m] + cm) % deg);
              cm = (long)(((int64_t)cm * sprev + c) % deg);
            }
          }
          // The sr values of c share one full enumeration: each call covers 1/sr of it. Only
          // positions that are multiples of q are preset in sh; the call fills in the rest.
          found = testpermutation(O, (GEN)B[t], sh, st, q, sr, &td);
          cfound = c;
        }
        if (!found) {
          avma = ltop;
          return gen_0;
        }
        // sh now contains every shift of the permutation found, and these become the fixed digits
        // of the next level.
        prev = sh;
        acc = (long)(((int64_t)cfound * W[t] + acc) % deg);
        sprev = st;
      }
      lift = perm_mul(lift, cyc_word_pow_perm(found, oj / qa));
    }
    gen[j + 1] = (long)lift;
    ord[j + 1] = oj;
  }
  if (debug_level > 3) err_printf("GaloisConj:Fini!\n");
  return gerepile_copy(ltop, make_vec2(gen, ord));
}

}  // namespace vesk
