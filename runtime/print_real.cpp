// Decimal conversion of real numbers.
#include <cstdio>
#include <cstring>

#include "kernel/kernel.h"
#include "runtime/print.h"

namespace vesk {

static const double LOG10_2 = 0.3010299956639812;

static long trunc_l(double t) { return (long)t; }  // toward zero

// The nearest integer to the positive real y, halves rounded up.
static GEN round_abs(GEN y) {
  GEN t = R_trunc2n(y, 1);  // floor(2y)
  return Z_shift(Z_add_sword(t, 1), -1);
}

// Exact decimal scaling costs integers of about |t| log2(10) bits: beyond
// these sizes the scaling is done with reals and guard words instead.
static const long EXACT_SCALE_MAX = 40000, EXACT_SHIFT_MAX = 200000;

// The nearest integer to |x| 10^t, halves rounded up, x a nonzero real.
// |x| = M / 2^sh exactly, M the mantissa as an integer, so the rounding is
// that of the stored binary value; the guard-word form serves the huge
// exponents, where a tie within 2^-64 is the only thing it can misjudge.
static GEN round_scaled(GEN x, long t) {
  long l = lg(x), sh = 32 * (l - 2) - 1 - expo(x);
  if ((t < 0 ? -t : t) > EXACT_SCALE_MAX || (sh < 0 ? -sh : sh) > EXACT_SHIFT_MAX) {
    long w = l + 2 + (t > 0 ? t : 0) / 9;
    GEN y = alloc_real_inline((ulong)w);
    R_set(x, y);
    set_sgn(y, 1);
    if (t > 0)
      y = R_mul(y, R_pow_uword(10, (ulong)t, w));
    else if (t < 0)
      y = R_div(y, R_pow_uword(10, (ulong)-t, w));
    return round_abs(y);
  }
  GEN num = Z_abs_copy(R_trunc2n(x, sh)), den = gen_1;
  if (t > 0) num = Z_mul(num, Z_pow_words(10, (ulong)t));
  if (t < 0) den = Z_pow_words(10, (ulong)-t);
  if (sh < 0) {
    num = Z_shift(num, -sh);
    sh = 0;
  }
  if (den == gen_1) return sh ? Z_shift(Z_add(num, Z_pow2(sh - 1)), -sh) : num;
  den = Z_shift(den, sh);  // floor((2 num + den) / (2 den))
  return Z_div(Z_add(Z_shift(num, 1), den), Z_shift(den, 1));
}

void wr_real(print_format* f, GEN x, int addsign) {
  long e = expo(x), d = f->digits;
  char fl = f->letter;
  char b[32];
  if (!sgn(x)) {
    if (fl != 'f') {
      long E = e >= 0 ? trunc_l(e * LOG10_2) + 1 : trunc_l(e * LOG10_2 - 1.0) + 1;
      std::snprintf(b, sizeof b, "0.E%ld", E);
      out_puts(b);
    } else {
      out_puts("0.");
      long z = d >= 0 ? d : trunc_l(-e * LOG10_2);
      for (long i = 0; i < z; i++) out_putc('0');
    }
    return;
  }
  if (addsign && sgn(x) < 0) out_putc('-');
  bool fixed = fl == 'f' || (fl == 'g' && e > -33);
  long l = lg(x);
  // s decimal places hold every digit the precision carries
  long bits = (l - 2) * 32 - e;
  long s = bits >= 0 ? trunc_l(bits * LOG10_2) : trunc_l(bits * LOG10_2 - 1.0);
  ulong av = avma;
  const char* digits = int_to_decstr(round_scaled(x, s), 0);
  long n = (long)std::strlen(digits);
  // Fewer digits asked for: the stored value rounded once to that many.  A
  // carry to the next power of ten gives one digit more, a 1 and zeros.
  if (d >= 1 && d < n) {
    s -= n - d;
    digits = int_to_decstr(round_scaled(x, s), 0);
    n = (long)std::strlen(digits);
  }
  // one more place in front for a carry out of the top
  char* D = (char*)alloc_words((ulong)(n + 2) / 4 + 1);
  D[0] = '0';
  std::memcpy(D + 1, digits, (size_t)n + 1);
  long k = d >= 0 && d < n ? d : n;
  if (d == 0 && D[1] >= '5') {  // no digit kept: the carry alone shows
    long i = d;
    while (D[i] == '9') D[i--] = '0';
    D[i]++;
  }
  const char* g = D + 1;
  if (D[0] == '1') {  // the carry made one more digit: 1 followed by zeros
    g = D;
    n++;
  }
  long E = n - s;
  if (fixed && bits > 0 && E <= k) {
    if (E < 1) {
      out_puts("0.");
      for (long i = 0; i < -E; i++) out_putc('0');
      for (long i = 0; i < k; i++) out_putc(g[i]);
    } else {
      for (long i = 0; i < E; i++) out_putc(g[i]);
      out_putc('.');
      for (long i = E; i < k; i++) out_putc(g[i]);
    }
  } else {
    out_putc(g[0]);
    out_putc('.');
    for (long i = 1; i < k; i++) out_putc(g[i]);
    if (f->spacing) out_putc(' ');
    std::snprintf(b, sizeof b, "E%ld", E - 1);
    out_puts(b);
  }
  avma = av;
}

}  // namespace vesk
