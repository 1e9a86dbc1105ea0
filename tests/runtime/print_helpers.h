// Builders of objects and capture of the printed text for the printer tests.
#pragma once

#include <gtest/gtest.h>

#include <initializer_list>
#include <string>

#include "kernel/kernel.h"
#include "runtime/print.h"

namespace vesk_test {
using namespace vesk;

inline GEN Z(long v) { return int_from_word(v); }

// A positive integer from its limbs, most significant first.
inline GEN Zlimbs(std::initializer_list<ulong> limbs) {
  long n = (long)limbs.size();
  GEN z = alloc_int((ulong)n + 2);
  z[1] = (long)(sign_field(1) | (ulong)(n + 2));
  long i = 2;
  for (ulong l : limbs) z[i++] = (long)l;
  return z;
}
inline GEN neg(GEN x) { return Z_neg_copy(x); }
// a^n by squarings, computed here rather than by the powers under test.
inline GEN int_pow(ulong a, ulong n) {
  ulong av = avma;
  GEN z = gen_1, b = int_from_uword(a);
  for (; n; n >>= 1) {
    if (n & 1) z = Z_mul(z, b);
    if (n > 1) b = Z_sqr(b);
  }
  return gerepile_int(av, z);
}

inline GEN mk2(long t, GEN a, GEN b) {
  GEN z = alloc_typed(3, t);
  z[1] = (long)a;
  z[2] = (long)b;
  return z;
}
inline GEN mkintmod(GEN r, GEN m) { return mk2(t_INTMOD, m, r); }
inline GEN mkpolmod(GEN r, GEN m) { return mk2(t_POLMOD, m, r); }
inline GEN mkfrac(GEN n, GEN d) { return mk2(t_FRAC, n, d); }
inline GEN mkrfrac(GEN n, GEN d) { return mk2(t_RFRAC, n, d); }
inline GEN mkcomplex(GEN a, GEN b) { return mk2(t_COMPLEX, a, b); }

// Components from word 1.
inline GEN mkvec_t(long t, std::initializer_list<GEN> c) {
  GEN z = alloc_typed((ulong)c.size() + 1, t);
  long i = 1;
  for (GEN g : c) z[i++] = (long)g;
  return z;
}
inline GEN mkvec(std::initializer_list<GEN> c) { return mkvec_t(t_VEC, c); }
inline GEN mkcol(std::initializer_list<GEN> c) { return mkvec_t(t_COL, c); }
inline GEN mkmat(std::initializer_list<GEN> cols) { return mkvec_t(t_MAT, cols); }
inline GEN mkqfi(GEN a, GEN b, GEN c) { return mkvec_t(t_QFI, {a, b, c}); }
inline GEN mkquad(GEN pol, GEN a, GEN b) { return mkvec_t(t_QUAD, {pol, a, b}); }
inline GEN mklist(std::initializer_list<GEN> c) {
  GEN z = alloc_typed((ulong)c.size() + 2, t_LIST);
  z[1] = (long)c.size() + 2;
  long i = 2;
  for (GEN g : c) z[i++] = (long)g;
  return z;
}
inline GEN mkvecsmall(std::initializer_list<long> c) {
  GEN z = alloc_typed((ulong)c.size() + 1, t_VECSMALL);
  long i = 1;
  for (long g : c) z[i++] = g;
  return z;
}
inline GEN mkstr(const char* s) { return str_from_cstr(s); }

// Polynomial in variable v, coefficients from the constant term up.
inline GEN mkpol(long v, std::initializer_list<GEN> c) {
  GEN z = alloc_typed((ulong)c.size() + 2, t_POL);
  z[1] = (long)(sign_field(c.size() ? 1 : 0) | varn_field(v));
  long i = 2;
  for (GEN g : c) z[i++] = (long)g;
  return z;
}
inline GEN mkser(long v, long e, std::initializer_list<GEN> c) {
  GEN z = alloc_typed((ulong)c.size() + 2, t_SER);
  z[1] = (long)(sign_field(c.size() ? 1 : 0) | varn_field(v) | valp_field(e));
  long i = 2;
  for (GEN g : c) z[i++] = (long)g;
  return z;
}
// p-adic p^e (u + O(p^r)) with pr = p^r.
inline GEN mkpadic(GEN p, GEN pr, long r, long e, GEN u) {
  GEN z = alloc_typed(5, t_PADIC);
  z[1] = (long)(((ulong)r << PRECP_SHIFT) | valp_field(e));
  z[2] = (long)p;
  z[3] = (long)pr;
  z[4] = (long)u;
  return z;
}

// Text written to the current sink by f.
inline std::string& captured() {
  static std::string s;
  return s;
}
inline void cap_putc(char c) { captured() += c; }
inline void cap_puts(const char* s) { captured() += s; }
inline void cap_flush() {}
inline out_sink cap_sink = {cap_putc, cap_puts, cap_flush, nullptr};

template <class F>
std::string capture(F f) {
  captured().clear();
  sink_guard g(&cap_sink);
  f();
  return captured();
}
// Text written to the error sink by f, which raises an error no trap
// catches; returns the error's report.
template <class F>
std::string error_report(F f) {
  captured().clear();
  out_sink* saved = err_sink;
  err_sink = &cap_sink;
  try {
    f();
  } catch (const vesk_exception&) {
  }
  err_sink = saved;
  init_sinks(1);
  return captured();
}
// Number of the error raised by f, 0 when none.
template <class F>
long error_number(F f) {
  trap_cell* cell = trap_push(-1);
  try {
    f();
  } catch (const vesk_exception& e) {
    if (e.cell != cell) throw;
    trap_pop(cell);
    return e.num;
  }
  trap_pop(cell);
  return 0;
}

inline std::string print_mode(GEN x, int mode, int spacing = 1) {
  print_format f = default_format;
  f.mode = mode;
  f.spacing = spacing;
  return capture([&] { gen_output(x, &f); });
}
inline std::string raw(GEN x, int spacing = 1) { return print_mode(x, 0, spacing); }

// Names of the variables in the tests: x, y, and names with indices.
inline const char* test_var_names(long v) {
  static const char* const names[] = {"x", "y", "x1", "a_b_c", "a_b__c", "x_1", "t", "alpha"};
  return v >= 0 && v < 8 ? names[v] : nullptr;
}

struct PrintTest : testing::Test {
  ulong av;
  void SetUp() override {
    av = avma;
    var_record_name = test_var_names;
    compatible_level = 0;
  }
  void TearDown() override {
    var_record_name = nullptr;
    compatible_level = 0;
    avma = av;
  }
};

}  // namespace vesk_test
