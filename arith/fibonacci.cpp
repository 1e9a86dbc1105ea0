// Fibonacci numbers through the Lucas numbers, whose doubling formulas
// need one product and one square per bit of the index.
#include "arith/arith.h"
#include "kernel/kernel.h"
#include "runtime/runtime.h"

namespace vesk {

// With (A, B) = (L_k, L_(k+1)) and P = A B = L_(2k+1) + (-1)^k, and
// L_(2k) = A^2 - 2 (-1)^k, L_(2k+2) = B^2 + 2 (-1)^k.
void lucas_pair(ulong m, GEN* L, GEN* L1) {
  if (!m) {
    *L = gen_2;
    *L1 = gen_1;
    return;
  }
  ulong av = avma;
  GEN A, B;
  lucas_pair(m >> 1, &A, &B);
  GEN P = Z_mul(A, B), x, y;
  switch (m & 3) {
    case 0: x = Z_sub_sword(Z_sqr(A), 2), y = Z_sub_sword(P, 1); break;
    case 1: x = Z_sub_sword(P, 1), y = Z_add_sword(Z_sqr(B), 2); break;
    case 2: x = Z_add_sword(Z_sqr(A), 2), y = Z_add_sword(P, 1); break;
    default: x = Z_add_sword(P, 1), y = Z_sub_sword(Z_sqr(B), 2); break;
  }
  GEN* vars[] = {&x, &y};
  gerepile_many(av, vars, 2);
  *L = x;
  *L1 = y;
}

// F_n = (2 L_(n-1) + L_n) / 5, and F_(-n) = (-1)^(n+1) F_n.
GEN fibonacci(long n) {
  if (!n) return gen_0;
  ulong av = avma;
  ulong m = n > 0 ? (ulong)n : -(ulong)n;
  GEN L, L1;
  lucas_pair(m - 1, &L, &L1);
  GEN F = Z_divexact_uword(Z_add(Z_shift(L, 1), L1), 5);
  if (n < 0 && !(m & 1)) F = Z_neg_copy(F);
  return gerepile_int(av, F);
}

}  // namespace vesk
