// The eliminations collect their garbage when the stack runs low: with most
// of the stack taken beforehand every loop collects often, and the results
// must not change.
#include "linalg/linalg_local.h"
#include "polynomials/modp.h"
#include "tests/linalg/helpers.h"

using namespace vesk;
using lt::G;
using lt::N;
using lt::S;

namespace {

// The sink callbacks take no context argument, so the captured text has to live at namespace
// scope. Each low_stack empties it on entry, which means it holds the messages of the latest round
// only.
std::string warnings;
void w_putc(char c) { warnings += c; }
void w_puts(const char* s) { warnings += s; }
void w_flush() {}
out_sink warn_sink = {w_putc, w_puts, w_flush, nullptr};

// Takes all but `keep` bytes of the free stack for the scope, and turns on
// the collection warnings (collected into `warnings`).
struct low_stack {
  ulong av;
  out_sink* saved;
  long saved_level;
  explicit low_stack(ulong keep) : av(avma), saved(err_sink), saved_level(debugmem_level) {
    // Stack addresses are in bytes and a word is 4 bytes, so keep = 2048 leaves 512 words free.
    // keep must not exceed the free stack, since the unsigned subtraction below would wrap.
    ulong free_words = (avma - bot) / 4;
    alloc_words(free_words - keep / 4);
    warnings.clear();
    err_sink = &warn_sink;
    debugmem_level = 2;
  }
  ~low_stack() {
    err_sink = saved;
    debugmem_level = saved_level;
  }
};

// A deterministic matrix of fractions of moderate size.
GEN rational_matrix(long m, long n, long seed) {
  GEN z = alloc_typed((ulong)n + 1, t_MAT);
  ulong s = (ulong)seed;
  for (long j = 1; j <= n; j++) {
    GEN c = alloc_typed((ulong)m + 1, t_COL);
    for (long i = 1; i <= m; i++) {
      s = s * 1103515245UL + 12345UL;
      long a = (long)((s >> 16) % 41) - 20, b = (long)((s >> 8) % 5) + 1;
      c[i] = (long)gquotient(int_from_word(a), int_from_word(b));
    }
    z[j] = (long)c;
  }
  return z;
}

GEN big_prime() { return G("170141183460469231731687303715884105727"); }  // 2^127 - 1

// Without a modulus the entries e lie in [-2^26, 3*2^26). With one they are the residues of e^3,
// whose size stays below 2^83: modulo 2^127 - 1 a positive cube is kept as it is and a negative
// one becomes the modulus minus its size.
GEN integer_matrix(long m, long n, long seed, GEN modulus) {
  GEN z = alloc_typed((ulong)n + 1, t_MAT);
  ulong s = (ulong)seed;
  for (long j = 1; j <= n; j++) {
    GEN c = alloc_typed((ulong)m + 1, t_COL);
    for (long i = 1; i <= m; i++) {
      s = s * 1103515245UL + 12345UL;
      GEN e = int_from_word((long)(s >> 4) - (1L << 26));
      c[i] = (long)(modulus ? Z_mod(Z_mul(e, Z_mul(e, e)), modulus) : e);
    }
    z[j] = (long)c;
  }
  return z;
}

// The same computation with room to spare and on a nearly full stack: the
// room left is halved until the routine collects (too little room ends the
// search with error 25).
template <class F>
void same_when_short(F f, const char* what) {
  // The results are compared as strings because the objects themselves do not outlive the stack
  // reset that ends each round.
  std::string want = S(f());
  bool collected = false;
  // At most eleven rounds, from 2^21 down to 2^11 bytes. The first round that collects is the last
  // one, so the earlier rounds only check that less room changes nothing.
  for (ulong keep = 1UL << 21; keep >= 2048 && !collected; keep >>= 1) {
    ulong av = avma;
    std::string got;
    long err = 0;
    {
      low_stack low(keep);
      err = error_of([&] { got = S(f()); });
      collected = warnings.find("collecting garbage in") != std::string::npos;
    }
    // Gives back both the block low_stack reserved and whatever f left behind; the destructor
    // restores only the sink and the debug level.
    avma = av;
    if (err == e_STACK) break;
    // A fatal assertion returns from this helper only, so the calling test still goes on to its
    // next routine.
    ASSERT_EQ(err, -1) << what;
    EXPECT_EQ(got, want) << what << " with " << keep << " bytes";
  }
  EXPECT_TRUE(collected) << what << ": never collected";
}

// Matrices built outside a lambda are shared by all its runs, so a routine that modified its
// argument would also show up as a changed result. Those built inside are allocated on the short
// stack too.
TEST(Collect, EliminationsGiveTheSameResults) {
  GEN A = rational_matrix(9, 9, 1), B = rational_matrix(9, 2, 2);
  same_when_short([&] { return matsolve(A, B); }, "matsolve");
  GEN D = rational_matrix(7, 9, 3);
  same_when_short([&] { return ker(D); }, "ker");
  GEN I = integer_matrix(6, 8, 4, nullptr);
  same_when_short([&] { return keri(I); }, "keri");
  same_when_short([&] { return matdetint(integer_matrix(5, 9, 5, nullptr)); }, "detint");
  // matrank returns a plain number; the small vector wraps it into an object that S can print.
  same_when_short([&] { return make_vec_small1(matrank(rational_matrix(9, 9, 6))); }, "rank");
  GEN p = big_prime();
  GEN P = integer_matrix(8, 8, 7, p), Q = integer_matrix(8, 1, 8, p);
  same_when_short([&] { return FpM_gauss(P, Q, p); }, "FpM_gauss");
  same_when_short([&] { return FpM_ker(integer_matrix(6, 9, 9, p), p); }, "FpM_ker");
  same_when_short([&] { return FpM_indexrank_flag1(integer_matrix(6, 9, 9, p), p); }, "FpM_gauss_pivot");
  same_when_short([&] { return hess(rational_matrix(8, 8, 10)); }, "hess");
  same_when_short([&] { return det(rational_matrix(8, 8, 11)); }, "det");
  same_when_short([&] { return gnorml2(rational_matrix(1, 3000, 12)); }, "gnorml2");
}

TEST(Collect, NormalFormsGiveTheSameResults) {
  // The transformation is not unique when columns are dependent, as they must be in the 7 by 9
  // matrix A. Comparing U as well as H therefore requires that collecting leaves the very steps of
  // the elimination unchanged.
  auto with_U = [](GEN H, GEN U) { return make_vec2(H, U); };
  GEN A = integer_matrix(7, 9, 21, nullptr);
  same_when_short([&] { return hnf0(A, 1); }, "hnf[");
  same_when_short([&] { return hnf0(integer_matrix(8, 6, 22, nullptr), 1); }, "hnf[");
  same_when_short([&] { GEN U, H = hnfall(A, &U, 1); return with_U(H, U); }, "hnfall");
  same_when_short([&] { GEN U, P, H = hnfperm(A, &U, &P); return make_vec3(H, U, P); }, "hnfperm");
  GEN B = integer_matrix(7, 7, 23, nullptr);
  // The modulus is computed inside the lambda, so matdetint runs on the short stack as well.
  same_when_short([&] { return allhnfmod(B, matdetint(B), 0); }, "allhnfmod");
  same_when_short([&] { return allhnfmod(integer_matrix(7, 4, 24, nullptr), int_from_word(360), 1); }, "allhnfmod");
  same_when_short([&] { GEN U, V, D = smithall(B, &U, &V); return make_vec3(U, V, D); }, "smithall");
  same_when_short([&] { return ZM_inv(B, nullptr); }, "ZM_inv");
  same_when_short([&] { GEN U, H = hnflll(A, &U, 0); return with_U(H, U); }, "hnflll");
  same_when_short([&] { return matrixqz3(rational_matrix(6, 4, 25)); }, "matrixqz");
}

TEST(Collect, FiniteFieldKernels) {
  // F_(p^2) with T = t^2 + 1, p = 2^127 - 1 (3 mod 4): the multi-word path,
  // and p = 10007 on words
  GEN T = G("t^2 + 1");
  auto fq_matrix = [&](long m, long n, long seed, GEN p) {
    GEN a = integer_matrix(m, n, seed, p), b = integer_matrix(m, n, seed + 1, p);
    GEN z = alloc_typed((ulong)n + 1, t_MAT);
    for (long j = 1; j <= n; j++) {
      GEN c = alloc_typed((ulong)m + 1, t_COL);
      // Each entry is a + b t with both coefficients already residues, so it needs no further
      // reduction modulo T, which has degree 2.
      for (long i = 1; i <= m; i++) c[i] = (long)gplus(mcoef(a, i, j), gtimes(mcoef(b, i, j), G("t")));
      z[j] = (long)c;
    }
    return z;
  };
  GEN p = big_prime();
  GEN M = fq_matrix(5, 7, 13, p);
  same_when_short([&] { return FqM_ker(M, T, p); }, "FqM_ker");
  // 10007 is also 3 mod 4, so t^2 + 1 stays irreducible and the quotient is a field.
  GEN q = G("10007");
  GEN Mq = fq_matrix(8, 10, 14, q);
  same_when_short([&] { return FqM_ker(Mq, T, q); }, "FlxqM_ker");
}

}  // namespace
