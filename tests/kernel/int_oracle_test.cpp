// Differential tests against Python's integers: seeded operands of 1-5,
// 31-33, 61-63 and a few thousand limbs, limbs drawn from {0, 1, 2^31,
// 2^32 - 1, random}, go through every operation; the operands and results
// are written as hexadecimal lines and check_int.py recomputes each one.
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include "tests/kernel/kernel_test.h"

using namespace vesk;
using namespace ktest;

namespace {

#if defined(__SANITIZE_ADDRESS__)
// Runs the kernel's integer operations on seeded operands and logs each call as one text line:
// operation name, operands, a colon, results. One function per family of operations draws operands
// from a shared Gen and writes through a shared Writer, so adding or removing a draw changes the
// operands that follow it. Results wrapped in chk are also tested for normal form on the spot. The
// test at the end runs the families, closes the log, and passes or fails on the exit status of the
// Python script that reads it.
constexpr long LONG_LIMBS[] = {1500};
#else
constexpr long LONG_LIMBS[] = {2047, 3001};
#endif

// Draws use rng() with % rather than the standard distributions, whose output differs between
// libraries; the seed alone therefore fixes the sequence.
struct Gen {
  std::mt19937 rng;
  explicit Gen(unsigned seed) : rng(seed) {}
  ulong word() { return (ulong)rng(); }
  ulong limb() {
    // Cases 4 to 7 fall to the default, so half of the limbs are random and each special value has
    // one chance in eight.
    switch (rng() % 8) {
      case 0: return 0;
      case 1: return 1;
      case 2: return 0x80000000UL;
      case 3: return 0xFFFFFFFFUL;
      default: return word();
    }
  }
  // A t_INT of exactly n limbs (n = 0: zero), random sign when signed.
  GEN integer(long n, bool is_signed = true, int pattern = -1) {
    // Zero must be the shared gen_0 to count as normal, and this path consumes no random draw.
    if (!n) return gen_0;
    GEN z = alloc_int((ulong)(n + 2));
    long s = is_signed && (rng() & 1) ? -1 : 1;
    z[1] = (long)(sign_field(s) | (ulong)(n + 2));
    // Values 4 and 5 both reach the default case, so mixed limbs come up twice as often as each
    // other pattern.
    if (pattern < 0) pattern = (int)(rng() % 6);
    for (long i = 0; i < n; i++) {
      ulong w;
      switch (pattern) {
        case 0: w = word(); break;                         // uniform
        case 1: w = 0xFFFFFFFFUL; break;                   // all ones
        // Limbs run from the most significant down: with n = 5, i = 0 and 1 are random and the
        // lower three limbs are zero.
        case 2: w = i < n / 2 ? word() : 0; break;         // zero low half
        case 3: w = i == 0 ? 1 : 0; break;                 // a power of 2^32
        default: w = limb(); break;                        // mixed special limbs
      }
      z[2 + i] = (long)w;
    }
    // A zero top limb would break the normal form; the | 1 keeps the replacement nonzero even when
    // word() returns 0.
    if (!z[2]) z[2] = (long)(word() | 1);
    return z;
  }
  long length(const std::vector<long>& v) { return v[rng() % v.size()]; }
};

// Each call but end() returns the writer, so one chained statement makes one line. The FILE is
// borrowed: whoever opened it must close it.
class Writer {
 public:
  explicit Writer(FILE* f) : f_(f) {}
  Writer& op(const char* name) {
    std::fputs(name, f_);
    return *this;
  }
  Writer& z(const long* x) {
    std::fputc(' ', f_);
    std::fputs(H(x).c_str(), f_);
    return *this;
  }
  Writer& w(long v) {
    std::fprintf(f_, " %ld", v);
    return *this;
  }
  // Unsigned words need their own method: with a 32-bit long, w() would print 0xFFFFFFFF as -1
  // instead of 4294967295.
  Writer& u(ulong v) {
    std::fprintf(f_, " %lu", v);
    return *this;
  }
  Writer& sep() {
    std::fputs(" :", f_);
    return *this;
  }
  void end() { std::fputc('\n', f_); }

 private:
  FILE* f_;
};

// The directory comes from the path the compiler was given, so a relative path resolves against
// the directory the test is run from.
std::string here() {
  std::string f = __FILE__;
  return f.substr(0, f.rfind('/'));
}

// Every result must be in normal form; the count of bad ones is reported.
long bad_forms = 0;
// Returns its argument so that it can wrap a call inside a Writer chain. ADD_FAILURE does not stop
// the test, so the log is still completed.
GEN chk(GEN x) {
  if (!normal(x)) {
    bad_forms++;
    ADD_FAILURE() << "result not in normal form: " << H(x) << " " << normal(x).message();
  }
  return x;
}

void products(Writer& out, Gen& g, const std::vector<long>& lens) {
  for (long na : lens)
    for (long nb : lens) {
      if (nb > na) continue;
      for (int rep = 0; rep < (na > 100 ? 1 : 3); rep++) {
        // Operands and results live on the stack above this mark. They are dropped together once
        // their lines are written, so nothing built here may be used after the reset.
        ulong av = avma;
        GEN x = g.integer(na), y = g.integer(nb);
        out.op("mul").z(x).z(y).sep().z(chk(Z_mul(x, y))).end();
        if (na == nb) out.op("sqr").z(x).sep().z(chk(Z_sqr(x))).end();
        avma = av;
      }
    }
  // Unbalanced products, and operands whose low halves are zero.
  for (int rep = 0; rep < 3; rep++) {
    ulong av = avma;
    GEN x = g.integer(1000), y = g.integer(40);
    out.op("mul").z(x).z(y).sep().z(chk(Z_mul(x, y))).end();
    out.op("mul").z(y).z(x).sep().z(chk(Z_mul(y, x))).end();
    for (long n : {64L, 65L, 127L, 200L}) {
      // Pattern 2 clears the low half of each operand. For n = 65, a and b have 33 zero low limbs,
      // and c has 35 limbs, just over half their length.
      GEN a = g.integer(n, true, 2), b = g.integer(n, true, 2), c = g.integer(n / 2 + 3, true, 2);
      out.op("mul").z(a).z(b).sep().z(chk(Z_mul(a, b))).end();
      out.op("mul").z(a).z(c).sep().z(chk(Z_mul(a, c))).end();
      out.op("sqr").z(a).sep().z(chk(Z_sqr(a))).end();
    }
    avma = av;
  }
  // The Karatsuba recursion at small sizes: limits lowered in this process.
  for (long t : {2L, 3L, 4L, 7L}) {
    // The limits are read at every call, so lowering them makes operands of a few limbs recurse,
    // and 70 limbs recurse repeatedly.
    kara_mul_limit = t;
    kara_sqr_limit = t;
    for (long na : {2L, 3L, 5L, 8L, 9L, 17L, 33L, 70L})
      for (long nb : {1L, 2L, 3L, 4L, 5L, 8L, 9L, 17L, 33L, 70L}) {
        if (nb > na) continue;
        ulong av = avma;
        GEN x = g.integer(na), y = g.integer(nb);
        out.op("mul").z(x).z(y).sep().z(chk(Z_mul(x, y))).end();
        out.op("sqr").z(x).sep().z(chk(Z_sqr(x))).end();
        avma = av;
      }
  }
  // The limits are shared by the whole process; without this reset the later families and tests
  // would run with 7, and the threshold test expects 32 and 62.
  kara_mul_limit = 32;
  kara_sqr_limit = 62;
}

void sums_and_shifts(Writer& out, Gen& g, const std::vector<long>& lens) {
  for (long na : lens)
    for (long nb : lens) {
      ulong av = avma;
      GEN x = g.integer(na), y = g.integer(nb);
      if (g.rng() % 4 == 0 && na == nb) y = Z_neg_copy(x);  // cancellation
      if (g.rng() % 4 == 0 && na == nb && na > 1) {
        y = Z_copy(x);  // equal top limbs: long borrows
        // Flipping the lowest bit leaves magnitudes that differ by exactly 1. The na > 1 condition
        // matters: in a one-limb integer this is also the top limb, and 1 ^ 1 would make it zero.
        y[lgefint(y) - 1] ^= 1;
        // With opposite signs the sum subtracts nearly equal magnitudes and must come out as 1 or
        // -1.
        if (sgn(x) == sgn(y)) set_sgn(y, -sgn(y));
      }
      out.op("add").z(x).z(y).sep().z(chk(Z_add(x, y))).end();
      out.op("sub").z(x).z(y).sep().z(chk(Z_sub(x, y))).end();
      long s = (long)g.limb();
      out.op("addsword").z(x).w(s).sep().z(chk(Z_add_sword(x, s))).end();
      out.op("subsword").z(x).w(s).sep().z(chk(Z_sub_sword(x, s))).end();
      out.op("swordsub").w(s).z(x).sep().z(chk(Z_sword_sub(s, x))).end();
      long cmp = Z_cmp(x, y), acmp = Z_abs_cmp(x, y);
      // The last field, s, is an input although it follows the colon: the checker needs it to
      // recompute Z_cmp_sword(s, x).
      out.op("cmp").z(x).z(y).sep().w(cmp).w(acmp).w(Z_equal(x, y)).w(Z_cmp_sword(s, x)).w(s).end();
      avma = av;
    }
  for (long n : lens) {
    ulong av = avma;
    GEN x = g.integer(n);
    // The counts sit on both sides of one, two and three 32-bit limbs; 1000 exceeds the shorter
    // operands, so the right shift by it must give gen_0.
    for (long k : {1L, 5L, 31L, 32L, 33L, 63L, 64L, 95L, 100L, 1000L}) {
      out.op("shift").z(x).w(k).sep().z(chk(Z_shift(x, k))).end();
      out.op("shift").z(x).w(-k).sep().z(chk(Z_shift(x, -k))).end();
      GEN ax = Z_abs_copy(x);
      out.op("mod2n").z(ax).w(k).sep().z(chk(Z_mod2n(ax, k))).end();
    }
    avma = av;
  }
}

// Quotient and divisor lengths around the limit of the recursive division
// (40 limbs): divisors on both sides of it and of twice it, quotients
// shorter than the divisor, of whole blocks of it and of a leftover block
// below and above the limit.
void long_divisions(Writer& out, Gen& g) {
  // With a 81-limb divisor, a quotient of 180 limbs is two blocks and a leftover of 18, below the
  // limit of 40, while 210 leaves 48, above it.
  static const long pairs[][2] = {  // {divisor limbs, quotient limbs}
      {39, 39}, {40, 40}, {41, 41}, {40, 39}, {41, 80},  {80, 80},  {81, 81},
      {81, 45}, {81, 162}, {81, 180}, {81, 210}, {97, 300}, {163, 163}, {163, 400},
      {250, 60}, {250, 249}, {501, 500}, {700, 1400},
  };
  for (const auto& pq : pairs) {
    long ny = pq[0], nx = pq[0] + pq[1];
    for (int rep = 0; rep < 4; rep++) {
      ulong av = avma;
      // Plain, then patterns that push the quotient digits to their edges.
      GEN x = g.integer(nx, true, rep == 0 ? 0 : -1), y = g.integer(ny, true, rep < 2 ? 0 : -1);
      // Copying the divisor into the top of x makes abs(x) at least abs(y) B^k, where k = nx - ny,
      // so the quotient has k + 1 limbs instead of k.
      if (rep == 1)
        for (long i = 0; i < ny; i++) x[2 + i] = y[2 + i];
      // abs(y) B^k - 1: every quotient digit 2^32 - 1, remainder abs(y) - 1.
      if (rep == 3) x = Z_add_sword_sign(-1, Z_shift(y, 32 * (nx - ny)), 1);
      GEN r;
      GEN q = chk(Z_divrem(x, y, &r));
      chk(r);
      out.op("divrem").z(x).z(y).sep().z(q).z(r).end();
      // The same division is repeated in the modes that return only one result, since each mode
      // has its own way of handing it back.
      out.op("rem").z(x).z(y).sep().z(chk(Z_divrem(x, y, DIV_REM))).end();
      out.op("quot").z(x).z(y).sep().z(chk(Z_divrem(x, y, DIV_QUOT))).end();
      avma = av;
    }
  }
}

void divisions(Writer& out, Gen& g, const std::vector<long>& lens) {
  for (long nx : lens)
    for (long ny : lens) {
      // A divisor one limb longer than the dividend is let through, which covers the zero quotient
      // with remainder x.
      if (ny > nx + 1) continue;
      for (int rep = 0; rep < (nx > 100 ? 1 : 3); rep++) {
        ulong av = avma;
        GEN x = g.integer(nx), y = g.integer(ny);
        if (rep == 1 && ny > 1 && ny <= nx) {
          // The dividend's top limbs equal the divisor's: the 2^32 - 1 estimate.
          for (long i = 0; i < ny; i++) x[2 + i] = y[2 + i];
        }
        GEN r, fr;
        GEN q = chk(Z_divrem(x, y, &r));
        chk(r);
        out.op("divrem").z(x).z(y).sep().z(q).z(r).end();
        q = chk(Z_divrem_floor(x, y, &fr));
        chk(fr);
        out.op("floor").z(x).z(y).sep().z(q).z(fr).end();
        out.op("mod").z(x).z(y).sep().z(chk(Z_mod(x, y))).end();
        out.op("quot").z(x).z(y).sep().z(chk(Z_divrem(x, y, DIV_QUOT))).end();
        out.op("rem").z(x).z(y).sep().z(chk(Z_divrem(x, y, DIV_REM))).end();
        // Exact division requires a dividend that is a multiple of the divisor, so it is built as
        // a product.
        GEN p = Z_mul(x, y);
        out.op("divexact").z(p).z(y).sep().z(chk(Z_divexact(p, y))).end();
        // A shift of up to 69 bits gives the divisor as many as two whole zero low limbs and 5
        // more zero bits.
        GEN ev = Z_shift(y, (long)(g.rng() % 70));
        GEN pe = Z_mul(x, ev);
        out.op("divexact").z(pe).z(ev).sep().z(chk(Z_divexact(pe, ev))).end();
        avma = av;
      }
    }
  for (long nx : lens) {
    ulong av = avma;
    GEN x = g.integer(nx);
    for (int rep = 0; rep < 4; rep++) {
      ulong u = rep == 0 ? 0xFFFFFFFFUL : rep == 1 ? 3 : g.word() | 1;
      // Shifting by 0 to 31 bits gives divisors of varied widths; the result can be 0, which the
      // next line replaces because it cannot divide.
      if (rep == 3) u = g.word() >> (g.rng() % 32);
      if (!u) u = 7;
      long s = (long)u;
      if (!s) s = 5;
      ulong ur;
      long sr;
      GEN q = chk(Z_divrem_uword(x, u, &ur));
      out.op("divuword").z(x).u(u).sep().z(q).u(ur).end();
      q = chk(Z_divrem_sword(x, s, &sr));
      out.op("divsword").z(x).w(s).sep().z(q).w(sr).end();
      out.op("modword").z(x).u(u).sep().u(Z_mod_word(x, u)).end();
      GEN fr;
      q = chk(Z_divrem_floor_sword(x, s, &fr));
      // Shares the floor tag with the two-integer form, but the divisor is written in decimal
      // without 0x, so the reader of the log must accept both.
      out.op("floor").z(x).w(s).sep().z(q).z(chk(fr)).end();
      out.op("mulword").u(u).z(x).sep().z(chk(Z_mul_uword(u, x))).end();
      out.op("mulsword").w(s).z(x).sep().z(chk(Z_mul_sword(s, x))).end();
      GEN p = Z_mul_uword(u, x);
      out.op("divexactword").z(p).u(u).sep().z(chk(Z_divexact_uword(p, u))).end();
    }
    avma = av;
  }
}

void montgomery(Writer& out, Gen& g, const std::vector<long>& lens) {
  for (long n : lens) {
    for (int rep = 0; rep < 3; rep++) {
      ulong av = avma;
      GEN N = g.integer(n, false);
      // Montgomery reduction needs an odd modulus: only then does the low limb have an inverse
      // modulo 2^32.
      N[lgefint(N) - 1] |= 1;
      // The reduction wants N0 * inv = -1 modulo 2^32, N0 being the low limb. For N0 = 3, inv is
      // 0x55555555, as 3 * 0x55555555 = 0xFFFFFFFF.
      ulong inv = -W_inv_2adic((ulong)N[lgefint(N) - 1]);
      // t below N 2^(32 n): a random t of up to 2 n limbs, reduced.
      GEN t = Z_abs_copy(g.integer(2 * n, false));
      t = Z_mod(t, Z_shift(N, 32 * n));
      // The largest t allowed by the bound, N 2^(32 n) - 1.
      if (rep == 2) t = Z_sub_sword(Z_shift(N, 32 * n), 1);
      out.op("redc").z(t).z(N).u(inv).sep().z(chk(Z_redc(t, N, inv))).end();
      avma = av;
    }
  }
}

void gcds(Writer& out, Gen& g, const std::vector<long>& lens) {
  for (long nx : lens)
    for (long ny : lens) {
      if (ny > nx) continue;
      ulong av = avma;
      GEN x = g.integer(nx), y = g.integer(ny);
      if (g.rng() % 3 == 0) {
        // A common factor.
        GEN c = g.integer(1 + (long)(g.rng() % 3));
        x = Z_mul(x, c);
        y = Z_mul(y, c);
      }
      // Adds up to 79 factors of two to y alone, which can also make y longer than x.
      if (g.rng() % 4 == 0) y = Z_shift(y, (long)(g.rng() % 80));
      out.op("gcd").z(x).z(y).sep().z(chk(Z_gcd(x, y))).end();
      GEN u, v;
      GEN d = chk(bezout(x, y, &u, &v));
      out.op("bezout").z(x).z(y).sep().z(d).z(u).z(v).end();
      GEN res;
      long ok = invmod(x, y, &res);
      // res is written whatever ok says, so this line relies on invmod setting it on failure too.
      out.op("invmod").z(x).z(y).sep().w(ok).z(chk(res)).end();
      ok = invmod(y, x, &res);
      out.op("invmod").z(y).z(x).sep().w(ok).z(chk(res)).end();
      avma = av;
    }
  // Small operands of every sign, including zeros and equal magnitudes.
  long small[] = {0, 1, -1, 2, -2, 3, 6, -6, 12, 18, 35, -35, 97, 1024, -2147483647 - 1, 2147483647};
  for (long a : small)
    for (long b : small) {
      ulong av = avma;
      GEN x = int_from_word(a), y = int_from_word(b);
      out.op("gcd").z(x).z(y).sep().z(chk(Z_gcd(x, y))).end();
      GEN u, v;
      GEN d = chk(bezout(x, y, &u, &v));
      out.op("bezout").z(x).z(y).sep().z(d).z(u).z(v).end();
      GEN res;
      long ok = invmod(x, y, &res);
      out.op("invmod").z(x).z(y).sep().w(ok).z(res).end();
      long wu, wv;
      ulong wd = W_xgcd(a, b, &wu, &wv);
      out.op("wxgcd").w(a).w(b).sep().u(wd).w(wu).w(wv).end();
      out.op("wgcd").w(a).w(b).sep().u(W_gcd(a, b)).w(W_lcm(a, b)).end();
      avma = av;
    }
  for (int rep = 0; rep < 300; rep++) {
    ulong av = avma;
    ulong n = g.word() >> (g.rng() % 32);
    if (n < 2) n = 2;
    ulong a = g.word() % n;
    long ok = 1;
    ulong r = 0;
    trap_cell* cell = trap_push(e_INV);
    try {
      r = W_invmod(a, n);
    } catch (const vesk_exception& e) {
      // Only the exception raised for this trap means that a has no inverse; others are passed on.
      // r then stays 0 and the line is logged with ok = 0.
      if (e.cell != cell) throw;
      ok = 0;
    }
    trap_pop(cell);
    out.op("winvmod").u(a).u(n).sep().w(ok).u(r).end();
    long x = (long)g.word(), y = (long)(g.word() >> (g.rng() % 32));
    long wu, wv;
    ulong wd = W_xgcd(x, y, &wu, &wv);
    out.op("wxgcd").w(x).w(y).sep().u(wd).w(wu).w(wv).end();
    out.op("wgcd").w(x).w(y).sep().u(W_gcd(x, y)).w(W_lcm(x, y)).end();
    avma = av;
  }
}

void roots(Writer& out, Gen& g, const std::vector<long>& lens) {
  for (long n : lens)
    for (int rep = 0; rep < (n > 100 ? 2 : 6); rep++) {
      ulong av = avma;
      GEN x = Z_abs_copy(g.integer(n));
      // One below a square gives the largest remainder for its root: s^2 - 1 = (s - 1)^2 + 2(s -
      // 1), so 99 has root 9 and remainder 18.
      if (rep == 1) x = Z_sub_sword(Z_sqr(Z_abs_copy(g.integer((n + 1) / 2))), 1);
      if (rep == 2) x = Z_sqr(Z_abs_copy(g.integer((n + 1) / 2)));
      GEN r;
      GEN s = chk(Z_sqrtint(x, &r));
      out.op("sqrt").z(x).sep().z(s).z(chk(r)).end();
      avma = av;
    }
  for (int rep = 0; rep < 200; rep++) {
    ulong u = g.word() >> (g.rng() % 32);
    out.op("wsqrt").u(u).sep().u(W_sqrt(u)).end();
  }
}

void reconstructions(Writer& out, Gen& g) {
  // Small moduli, every x: Python decides by brute force.
  for (long m = 2; m < 60; m++) {
    for (long amax = 0; 2 * amax < m; amax++) {
      // The largest bound with 2 amax bmax < m, the condition for a unique fraction. For m = 11
      // and amax = 2 it is 10 / 4 = 2: 2 * 2 * 2 = 8 fits, while 3 would give 12.
      long bmax = amax ? (m - 1) / (2 * amax) : m;
      if (bmax < 1) continue;
      for (long bm : {1L, bmax}) {
        for (long x = 0; x < m; x++) {
          ulong av = avma;
          GEN a = nullptr, b = nullptr;
          long ok = ratlift(int_from_word(x), int_from_word(m), &a, &b, int_from_word(amax),
                            int_from_word(bm));
          out.op("ratlift").w(x).w(m).w(amax).w(bm).sep().w(ok);
          // a and b are logged only on success, so a failed line ends after ok.
          if (ok) out.z(a).z(b);
          out.end();
          avma = av;
        }
      }
    }
  }
  // Long moduli: bounds around sqrt(m / 2), and lopsided ones.
  for (long n : {2L, 3L, 5L, 8L, 33L, 64L, 200L}) {
    for (int rep = 0; rep < 8; rep++) {
      ulong av = avma;
      GEN m = Z_abs_copy(g.integer(n, false, 0));
      long bits = Z_expo(m);
      long ab = rep % 4 == 0 ? bits / 2 - 1 : (long)(g.rng() % (bits - 2)) + 1;
      GEN amax = Z_sub_sword(Z_pow2(ab), 1);
      // amax is below 2^ab and bmax is at most m / 2^(ab + 2), so 2 amax bmax stays below m / 2.
      GEN bmax = Z_shift(m, -(ab + 2));
      if (sgn(bmax) <= 0) bmax = gen_1;
      GEN x;
      if (rep & 1) {
        // x = a / b mod m for a small fraction within the bounds.
        GEN aa = Z_shift(amax, -(long)(g.rng() % 8)), bb = Z_shift(bmax, -(long)(g.rng() % 8));
        // Shifting a small bmax by up to 7 bits can leave zero, which cannot be a denominator.
        if (sgn(bb) <= 0) bb = gen_1;
        GEN inv;
        // When bb shares a factor with m there is no x to build, so the round is skipped after
        // giving the stack back.
        if (!invmod(bb, m, &inv)) {
          avma = av;
          continue;
        }
        x = Z_mod(Z_mul(aa, inv), m);
      } else {
        x = Z_mod(g.integer(n), m);
      }
      GEN a = nullptr, b = nullptr;
      long ok = ratlift(x, m, &a, &b, amax, bmax);
      out.op("ratlift").z(x).z(m).z(amax).z(bmax).sep().w(ok);
      if (ok) out.z(a).z(b);
      out.end();
      avma = av;
    }
  }
}

}  // namespace

TEST_F(Kernel, AgreesWithPythonIntegers) {
  std::vector<long> lens = {1, 2, 3, 4, 5, 31, 32, 33, 61, 62, 63};
  std::vector<long> all = lens;
  for (long n : LONG_LIMBS) all.push_back(n);
  const char* tmpdir = std::getenv("TMPDIR");
  std::string path = std::string(tmpdir && *tmpdir ? tmpdir : "/tmp") + "/vesk_kernel_XXXXXX";
  std::vector<char> buf(path.begin(), path.end());
  // mkstemp overwrites the six X characters in place and needs a writable, null-terminated buffer.
  buf.push_back(0);
  int fd = mkstemp(buf.data());
  ASSERT_GE(fd, 0);
  FILE* f = fdopen(fd, "w");
  ASSERT_NE(f, nullptr);
  Writer out(f);
  Gen g(20240611);
  bad_forms = 0;
  products(out, g, all);
  sums_and_shifts(out, g, all);
  divisions(out, g, all);
  long_divisions(out, g);
  montgomery(out, g, all);
  // Receives the short lengths only; the long ones get a single gcd round each below instead of
  // every pair.
  gcds(out, g, lens);
  {
    // Two long gcd computations of the few-thousand-limb size.
    for (long n : LONG_LIMBS) {
      ulong av = avma;
      GEN c = g.integer(3);
      GEN x = Z_mul(g.integer(n), c), y = Z_mul(g.integer(n - 7), c);
      out.op("gcd").z(x).z(y).sep().z(chk(Z_gcd(x, y))).end();
      GEN u, v;
      GEN d = chk(bezout(x, y, &u, &v));
      out.op("bezout").z(x).z(y).sep().z(d).z(u).z(v).end();
      GEN res;
      // x and y share the factor c, so y has no inverse modulo x unless c is 1 or -1. Adding 1
      // removes that shared factor, because c divides x.
      GEN xo = Z_add_sword(x, 1);
      long ok = invmod(y, xo, &res);
      out.op("invmod").z(y).z(xo).sep().w(ok).z(res).end();
      avma = av;
    }
  }
  roots(out, g, all);
  reconstructions(out, g);
  // Closing flushes the buffered lines and must come before the script starts, or it could read a
  // truncated log.
  std::fclose(f);
  EXPECT_EQ(bad_forms, 0);
  std::string cmd = "/usr/bin/python3 " + here() + "/check_int.py " + buf.data() + " 2>&1";
  FILE* p = popen(cmd.c_str(), "r");
  ASSERT_NE(p, nullptr);
  std::string report;
  char line[4096];
  while (std::fgets(line, sizeof line, p)) report += line;
  int status = pclose(p);
  std::remove(buf.data());
  EXPECT_EQ(status, 0) << report;
  std::printf("%s", report.c_str());
}
