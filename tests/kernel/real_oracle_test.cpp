// Sums, products, quotients and square roots against the table that
// tests/kernel/gen_real_cases.py computes with mpmath and a model of the kernel's
// algorithms (regenerate it with that script).
#include <gtest/gtest.h>

#include <string>

#include "kernel/kernel.h"
#include "runtime/runtime.h"

using namespace vesk;

namespace {

#include "tests/kernel/real_cases.inc"

// Reads one real {sign, exponent, length, words...} from the table.
GEN read_real(const unsigned long*& p) {
  long s = (long)p[0], e = (long)p[1], l = (long)p[2];
  GEN x = alloc_real_inline((ulong)l);
  x[1] = (long)(sign_field(s) | expo_field(e));
  for (long i = 2; i < l; i++) x[i] = (long)p[1 + i];
  p += l + 1;
  return x;
}

std::string show(GEN x) {
  char buf[64];
  std::string r;
  snprintf(buf, sizeof buf, "{lg %ld, sign %ld, expo %ld:", lg(x), sgn(x), expo(x));
  r = buf;
  for (long i = 2; i < lg(x) && i < 8; i++) {
    snprintf(buf, sizeof buf, " %08lx", (ulong)x[i]);
    r += buf;
  }
  if (lg(x) > 8) r += " ...";
  return r + "}";
}

// Equal as words: length, sign, exponent and mantissa.
bool same_real(GEN a, GEN b) {
  if (typ(a) != t_REAL || lg(a) != lg(b)) return false;
  if (sgn(a) != sgn(b) || expo(a) != expo(b)) return false;
  for (long i = 2; i < lg(a); i++)
    if (a[i] != b[i]) return false;
  return true;
}

template <class Op>
void run_table(const unsigned long* p, int arity, Op op, const char* name) {
  int count = 0;
  while (*p) {
    ulong av = avma;
    GEN x = read_real(p);
    GEN y = arity == 2 ? read_real(p) : nullptr;
    GEN want = read_real(p);
    GEN got = op(x, y);
    EXPECT_TRUE(same_real(got, want)) << name << " case " << count << ": " << show(x)
                                      << (y ? " and " + show(y) : std::string()) << " gave " << show(got)
                                      << ", want " << show(want);
    avma = av;
    count++;
  }
  EXPECT_GT(count, 0);
}

TEST(RealOracle, Sums) {
  run_table(add_cases, 2, [](GEN x, GEN y) { return R_add(x, y); }, "add");
}

TEST(RealOracle, Products) {
  run_table(mul_cases, 2, [](GEN x, GEN y) { return R_mul(x, y); }, "mul");
}

TEST(RealOracle, Quotients) {
  run_table(div_cases, 2, [](GEN x, GEN y) { return R_div(x, y); }, "div");
}

TEST(RealOracle, SquareRoots) {
  run_table(sqrt_cases, 1, [](GEN x, GEN) { return R_sqrt_abs(x); }, "sqrt");
}

}  // namespace
