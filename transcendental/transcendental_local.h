// Helpers shared by the files of the transcendental functions.
#pragma once

#include "runtime/vesk.h"

namespace vesk {

// The cost of one word of precision in nats: 32 log 2.
constexpr double NATS_PER_WORD = 22.18070977791825;
constexpr double LOG2 = 0.6931471805599453;

// |x| rounded (or padded) to l words, a fresh real.
GEN real_abs_at(GEN x, long l);

// The partial sums of a series by Horner's rule need the full length only
// near the end: the step of a term of magnitude 2^-bits (relative to the
// sum) works at that many bits fewer, within [3, lw] words.
inline long term_length(long lw, double bits) {
  long l = bits > 0 ? lw - (long)(bits / 32) : lw;
  return l < 3 ? 3 : l;
}
// log2 |x| of a nonzero real, from its exponent and leading word.
double log2_abs(GEN x);
// log2 k!.
double log2_factorial(long k);

// Reals and complex numbers of reals carried to (padded with zeros) or
// rounded to l words; everything else as it is.
GEN extend_real(GEN x, long l);
GEN shorten_real(GEN x, long l);

// 1/1 + s X2/3 + X2^2/5 + s X2^3/7 + ... + (s X2)^n/(2n + 1) for s = 1 or
// -1, by Horner's rule with each step at the length its term needs (the sum
// at lw words).
GEN odd_series(GEN X2, long n, long lw, long s);

// x cut (no rounding) to l words when it is longer; x itself otherwise.
GEN real_view(GEN x, long l);

// The series forms: x as a power series at the default precision, or error
// 20 naming f when x has none.
GEN ser_of(GEN x, const char* f);

// The argument of a + ib (reals of l words, b != 0) by the AGM logarithm,
// a real of l words.
GEN arg_by_agm(GEN a, GEN b, long l);

// Roots modulo N need a prime N: error 8 naming f otherwise.
void check_prime_modulus(GEN N, const char* f);

// x a b and x / (a b) for words a, b: one operation when a b fits a word.
GEN R_mul_words(GEN x, ulong a, ulong b);
GEN R_div_words(GEN x, ulong a, ulong b);
GEN frac_small(long a, long b);  // the fraction a/b, b > 0, in lowest terms

// The entry B_2k of the Bernoulli table (valid until the table changes).
GEN bern_entry(long k);

// ln|x + iy| and arg(x + iy) in doubles, with the short pi of the
// parameter estimates.
void dbl_clog(double x, double y, double* l, double* t);
double dbl_hypot(double x, double y);
double dbl_norm2(double x, double y);

// The argument of the gamma family: x loses a zero imaginary part and
// becomes its t_INT when integral; *q is its precision (p when exact); the
// value is x at q + 1 words.
GEN gamma_prep(long p, GEN* x, long* q);

// Binary splitting of a hypergeometric series sum_k a(k) prod_(j<=k) p(j)/q(j)
// with integer a, p, q (p(0) = q(0) = 1): over [a, b), P = prod p,
// Q = prod q and T = sum a(k) p(a..k) q(k+1..b-1), so that the sum over
// [0, N) is T / Q.  leaf(k) gives {p(k), q(k), a(k) p(k)}.
struct split_pqt {
  GEN P, Q, T;
};
template <class Leaf>
split_pqt binary_split(ulong a, ulong b, const Leaf& leaf) {
  if (b - a == 1) return leaf(a);
  ulong av = avma, m = a + (b - a) / 2;
  split_pqt L = binary_split(a, m, leaf), R = binary_split(m, b, leaf);
  split_pqt z{Z_mul(L.P, R.P), Z_mul(L.Q, R.Q), Z_add(Z_mul(L.T, R.Q), Z_mul(L.P, R.T))};
  gerepile_all(av, 3, &z.P, &z.Q, &z.T);
  return z;
}

}  // namespace vesk
