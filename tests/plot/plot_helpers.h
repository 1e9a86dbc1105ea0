// Fixtures of the plotting tests: a scratch directory holding the
// PostScript file, a fresh window table per test, the cells of a window,
// objects read from WQ texts, and error texts.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "interpreter/interpreter.h"
#include "plot/plot.h"
#include "tests/runtime/files_helpers.h"

namespace plot_test {
using namespace vesk;
using files_test::error_text;
using files_test::capture;
using files_test::text_of;

// The psfile setting points into the test's own directory; the windows
// and the attribute defaults start afresh.
class PlotTest : public files_test::Scratch {
 protected:
  std::string ps;
  void SetUp() override {
    Scratch::SetUp();
    ps = path("out.ps");
    vesk_free(psfile_name);
    psfile_name = vesk_strdup(ps.c_str());
    windows_free();
    default_point_type = default_line_type = 0;
    curve_function_set(nullptr);
  }
  void TearDown() override {
    windows_free();
    curve_function_set(nullptr);
    Scratch::TearDown();
  }
  std::string ps_text() const { return get("out.ps"); }
};

// The cells of a window after its head.
inline std::vector<const DrawObject*> cells(long ne) {
  std::vector<const DrawObject*> v;
  for (const DrawObject* c = window_get(ne)->head->next; c; c = c->next) v.push_back(c);
  return v;
}

// An object written in WQ.
inline GEN wq(const char* text) { return eval_filtered(text); }

// The message of the error stmt raises, without the error banner.
template <class F>
std::string message_of(F stmt) {
  std::string s = error_text(stmt);
  size_t p = s.find("***");
  if (p != std::string::npos) s = s.substr(p + 3);
  while (!s.empty() && (s.back() == '\n' || s.back() == ' ' || s.back() == '.')) s.pop_back();
  while (!s.empty() && s.front() == ' ') s.erase(0, 1);
  return s;
}

// The sine as its Taylor polynomial of degree 35 in the variable v, whose
// error stays below 1e-11 on [-6.3, 6.3].
inline std::string sine_text(const char* v) {
  std::string s;
  std::string fact = "1";
  long double f = 1;
  (void)f;
  // (2k+1)! exactly, as decimal digits built by hand multiplication.
  auto times = [](std::string n, int m) {
    std::string r;
    int carry = 0;
    for (long i = (long)n.size() - 1; i >= 0; i--) {
      int d = (n[i] - '0') * m + carry;
      r.insert(r.begin(), (char)('0' + d % 10));
      carry = d / 10;
    }
    while (carry) {
      r.insert(r.begin(), (char)('0' + carry % 10));
      carry /= 10;
    }
    return r;
  };
  for (int k = 0; k <= 17; k++) {
    if (k) fact = times(times(fact, 2 * k), 2 * k + 1);
    s += (k % 2 ? "-" : k ? "+" : "");
    s += std::string(v) + "^" + std::to_string(2 * k + 1) + "/" + fact;
  }
  return s;
}

// Number of lines of the text that begin with the prefix.
inline long count_lines(const std::string& text, const std::string& prefix) {
  long n = 0;
  size_t p = 0;
  while (p < text.size()) {
    size_t e = text.find('\n', p);
    if (e == std::string::npos) e = text.size();
    if (text.compare(p, prefix.size(), prefix) == 0) n++;
    p = e + 1;
  }
  return n;
}

}  // namespace plot_test
