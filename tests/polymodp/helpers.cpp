/*
 * Converts kernel integers to and from decimal strings, builds polynomials from coefficient
 * strings, and records what a callback prints to the error sink. Functions returning text restore
 * the stack, while GEN results stay on it for the caller. The capture uses one static buffer, so
 * its calls must not nest.
 */
#include "tests/polymodp/helpers.h"

#include <algorithm>

#include "kernel/int.h"

namespace polytest {

std::string int_str(GEN x) {
  using namespace vesk;
  const ulong av = avma;
  if (sgn(x) == 0) return "0";
  bool neg = sgn(x) < 0;
  GEN y = Z_abs_copy(x);
  std::string s;
  while (sgn(y) != 0) {
    ulong r;
    y = Z_divrem_uword(y, 1000000000UL, &r);
    // Nine digits per chunk keep inner zeros: 1000000005 gives 500000000, then 100000000, whose
    // surplus zeros are stripped before the reversal.
    for (int i = 0; i < 9; i++) {
      s.push_back((char)('0' + r % 10));
      r /= 10;
    }
  }
  while (s.size() > 1 && s.back() == '0') s.pop_back();
  if (neg) s.push_back('-');
  std::reverse(s.begin(), s.end());
  avma = av;
  return s;
}

GEN int_from_str(const char* s) {
  using namespace vesk;
  bool neg = *s == '-';
  if (neg) s++;
  GEN z = gen_0;
  // Horner step: "407" runs through 4, 40 and 407.
  for (; *s; s++) z = Z_add_uword_mul((ulong)(*s - '0'), 10, z);
  if (neg && sgn(z)) z = Z_neg_copy(z);
  return z;
}

GEN zx_from_strs(const std::vector<const char*>& c, long v) {
  using namespace vesk;
  long l = (long)c.size() + 2;
  GEN z = alloc_typed((ulong)l, t_POL);
  z[1] = (long)varn_field(v);
  for (size_t i = 0; i < c.size(); i++) z[i + 2] = (long)int_from_str(c[i]);
  while (l > 2 && sgn(comp(z, l - 1)) == 0) l--;
  set_lg(z, (ulong)l);
  // Coefficients "0", "0" shrink l from 4 to 2, and the sign is then left unset.
  if (l > 2) set_sgn(z, 1);
  return z;
}

}  // namespace polytest

namespace polytest {

static std::string captured;
static void cap_putc(char c) { captured.push_back(c); }
static void cap_puts(const char* s) { captured += s; }
static void cap_flush() {}
static vesk::out_sink capture_sink = {cap_putc, cap_puts, cap_flush, nullptr};

std::string error_text_of(void (*f)(void*), void* data) {
  using namespace vesk;
  const ulong av = avma;
  out_sink* saved = err_sink;
  captured.clear();
  err_sink = &capture_sink;
  try {
    f(data);
  } catch (const vesk_exception&) {
  }
  err_sink = saved;
  avma = av;
  return captured;
}

}  // namespace polytest
