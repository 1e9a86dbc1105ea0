/*
 * Converts between library objects and C++ text, builds test operands, and runs evaluations whose
 * errors become values. A newly built GEN lives on the library stack until avma is reset, whereas
 * a std::string outlives it, which lets int_to_dec and eval_text reset avma themselves. Error
 * capture points the global err_sink at one static buffer, so captures must not nest.
 */
#include "tests/support/support.h"

#include <algorithm>

#include "interpreter/interpreter.h"
#include "kernel/kernel.h"

namespace testsupport {

using namespace vesk;

std::string text_of(GEN x) {
  char* s = gen_to_cstr(x);
  std::string r(s);
  vesk_free(s);
  return r;
}

GEN int_from_hex(const std::string& text) {
  std::string t = text;
  long s = 1;
  if (!t.empty() && t[0] == '-') {
    s = -1;
    t = t.substr(1);
  }
  size_t i = 0;
  while (i + 1 < t.size() && t[i] == '0') i++;
  t = t.substr(i);
  // Zero has no limbs, so it takes the shared gen_0, also for "-0".
  if (t == "0") return gen_0;
  long n = ((long)t.size() + 7) / 8;
  GEN z = alloc_int((ulong)(n + 2));
  z[1] = (long)(sign_field(s) | (ulong)(n + 2));
  for (long k = 0; k < n; k++) {
    long end = (long)t.size() - 8 * k;
    // Eight digits fill one 32-bit limb, counted from the right: "123456789" puts 23456789 in z[3]
    // and 1 in z[2].
    long beg = end - 8 < 0 ? 0 : end - 8;
    z[n + 1 - k] = (long)std::stoul(t.substr(beg, end - beg), nullptr, 16);
  }
  return z;
}

std::string int_to_hex(const long* x) {
  static const char dig[] = "0123456789abcdef";
  long l = lgefint(x);
  if (l == 2) return "0";
  std::string s = sgn(x) < 0 ? "-" : "";
  bool lead = true;
  for (long i = 2; i < l; i++)
    for (int k = 28; k >= 0; k -= 4) {
      int d = (int)(((ulong)x[i] >> k) & 15);
      if (lead && !d) continue;
      lead = false;
      s += dig[d];
    }
  if (lead) s += '0';
  return s;
}

GEN int_from_dec(const char* s) {
  bool neg = *s == '-';
  if (neg) s++;
  GEN z = gen_0;
  // Horner's rule from the left: "120" goes through 1, 12 and 120.
  for (; *s; s++) z = Z_add_uword_mul((ulong)(*s - '0'), 10, z);
  if (neg && sgn(z)) z = Z_neg_copy(z);
  return z;
}

std::string int_to_dec(GEN x) {
  const ulong av = avma;
  if (sgn(x) == 0) return "0";
  bool neg = sgn(x) < 0;
  GEN y = Z_abs_copy(x);
  std::string s;
  while (sgn(y) != 0) {
    ulong r;
    y = Z_divrem_uword(y, 1000000000UL, &r);
    // A remainder gives exactly nine digits, lowest first, since its inner zeros count: 1000000005
    // gives 500000000 then 100000000, and the loop below drops the eight surplus zeros before the
    // reversal.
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

GEN padic(long p, long v, long u, long r) {
  GEN z = alloc_typed(5, t_PADIC);
  z[1] = (long)valp_field(v);
  set_precp(z, r);
  z[2] = (long)int_from_word(p);
  GEN pr = gen_1;
  for (long i = 0; i < r; i++) pr = Z_mul_sword(p, pr);
  z[3] = (long)pr;
  z[4] = (long)int_from_word(u);
  return z;
}

GEN pol_of(std::initializer_list<GEN> c, long v) {
  GEN z = alloc_typed((ulong)c.size() + 2, t_POL);
  // The sign is set even if all coefficients are zero, and z stores the pointers themselves, so
  // they must outlive it.
  z[1] = (long)(sign_field(1) | varn_field(v));
  long i = 2;
  for (GEN a : c) z[i++] = (long)a;
  return z;
}

std::string eval_text(const char* text) {
  ulong av = avma;
  std::string out;
  trap_cell* cell = trap_push(-1);
  try {
    out = text_of(eval_filtered(text));
    trap_pop(cell);
  } catch (const vesk_exception& e) {
    // Only an exception naming this cell pops it; another one still yields its number.
    if (e.cell == cell) {
      trap_pop(cell);
      recover_after_error();
    }
    out = "error " + std::to_string(e.num);
  }
  avma = av;
  return out;
}

namespace {
std::string captured;
void cap_putc(char c) { captured.push_back(c); }
void cap_puts(const char* s) { captured += s; }
void cap_flush() {}
out_sink capture_sink = {cap_putc, cap_puts, cap_flush, nullptr};
}  // namespace

std::string error_output_of(void (*f)(void*), void* data, bool* raised) {
  const ulong av = avma;
  out_sink* saved = err_sink;
  captured.clear();
  err_sink = &capture_sink;
  bool r = false;
  // No trap is pushed here, so the message reaches the sink before the exception arrives.
  try {
    f(data);
  } catch (const vesk_exception&) {
    r = true;
  }
  err_sink = saved;
  avma = av;
  if (raised) *raised = r;
  return captured;
}

void expect_messages(const message_case* cases, size_t n) {
  for (size_t i = 0; i < n; i++) {
    bool raised = false;
    std::string out = error_output([&] { vesk::eval_filtered(cases[i].text); }, &raised);
    // Both checks are non-fatal, so the remaining cases still run.
    EXPECT_TRUE(raised) << cases[i].text;
    EXPECT_NE(out.find(cases[i].message), std::string::npos) << cases[i].text << ": " << out;
  }
}

}  // namespace testsupport
