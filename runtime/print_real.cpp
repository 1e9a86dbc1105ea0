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
  if (d > 0) {
    long l2 = trunc_l(d * 0.10381025296523007) + 3;
    if (l2 < l) l = l2;
  }
  long bits = (l - 2) * 32 - e;
  long s = bits >= 0 ? trunc_l(bits * LOG10_2) : trunc_l(bits * LOG10_2 - 1.0);
  ulong av = avma;
  GEN y = alloc_real_inline((ulong)l);
  R_set(x, y);
  set_sgn(y, 1);
  if (s > 0)
    y = R_mul(y, R_pow_uword(10, (ulong)s, l + 1));
  else if (s < 0)
    y = R_div(y, R_pow_uword(10, (ulong)-s, l + 1));
  const char* digits = int_to_decstr(round_abs(y), 0);
  long n = (long)std::strlen(digits);
  // one more place in front for a carry out of the top
  char* D = (char*)alloc_words((ulong)(n + 2) / 4 + 1);
  D[0] = '0';
  std::memcpy(D + 1, digits, (size_t)n + 1);
  long k = d >= 0 && d < n ? d : n;
  if (d >= 0 && d < n && D[d + 1] >= '5') {  // round half up at the last kept place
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
