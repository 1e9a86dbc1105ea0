// Fixtures of the file tests: a scratch directory, capture of what the
// sinks write, the text of an error, small object builders and a
// structural comparison of object trees.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <initializer_list>
#include <string>
#include <vector>

#include <unistd.h>

#include "runtime/files.h"
#include "runtime/print.h"
#include "tests/support/support.h"

namespace files_test {
using namespace vesk;

// A fresh directory per test, removed with what it holds.
class Scratch : public ::testing::Test {
 protected:
  std::string dir;
  ulong av = 0;
  void SetUp() override {
    char tmpl[] = "/tmp/vesk-files-XXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    dir = tmpl;
    av = avma;
  }
  void TearDown() override {
    avma = av;
    file_close_all(1);
    std::string cmd = "rm -rf '" + dir + "'";
    ASSERT_EQ(std::system(cmd.c_str()), 0);
  }
  std::string path(const char* name) const { return dir + "/" + name; }
  void put(const char* name, const std::string& bytes) const {
    FILE* f = std::fopen(path(name).c_str(), "wb");
    ASSERT_NE(f, nullptr);
    std::fwrite(bytes.data(), 1, bytes.size(), f);
    std::fclose(f);
  }
  std::string get(const char* name) const {
    std::string s;
    FILE* f = std::fopen(path(name).c_str(), "rb");
    if (!f) return "<missing>";
    int c;
    while ((c = std::fgetc(f)) != EOF) s += (char)c;
    std::fclose(f);
    return s;
  }
};

inline std::string slurp(FILE* f) {
  std::fflush(f);
  std::rewind(f);
  std::string s;
  int c;
  while ((c = std::fgetc(f)) != EOF) s += (char)c;
  return s;
}

// Sends the standard sink's file, or the error file, to a temporary file
// for the scope.
struct capture {
  FILE** slot;
  FILE* saved;
  FILE* f;
  explicit capture(FILE** s) : slot(s), saved(*s), f(std::tmpfile()) { *slot = f; }
  ~capture() {
    *slot = saved;
    std::fclose(f);
  }
  std::string text() { return slurp(f); }
};

// The error report of stmt when no trap catches it ("" when none is raised).
template <class F>
std::string error_text(F stmt, long* num = nullptr) {
  FILE* f = std::tmpfile();
  FILE* saved = err_file;
  err_file = f;
  long n = -1;
  try {
    stmt();
  } catch (const vesk_exception& e) {
    n = e.num;
  }
  err_file = saved;  // recovery has put stderr back already
  std::string s = slurp(f);
  std::fclose(f);
  if (num) *num = n;
  return s;
}

inline GEN Z(long v) { return int_from_word(v); }
inline GEN mk(long t, std::initializer_list<GEN> c) {
  GEN z = alloc_typed((ulong)c.size() + 1, t);
  long i = 1;
  for (GEN g : c) z[i++] = (long)g;
  return z;
}
inline GEN vec(std::initializer_list<GEN> c) { return mk(t_VEC, c); }
inline GEN pol(long v, std::initializer_list<GEN> c) {
  GEN z = alloc_typed((ulong)c.size() + 2, t_POL);
  z[1] = (long)(sign_field(c.size() ? 1 : 0) | varn_field(v));
  long i = 2;
  for (GEN g : c) z[i++] = (long)g;
  return z;
}
inline GEN str(const char* s) { return str_from_cstr(s); }

// Same types, lengths and words; integers compared on their lgefint words.
inline bool same_tree(GEN a, GEN b) {
  if (typ(a) != typ(b)) return false;
  long t = typ(a);
  if (t == t_INT) {
    if (lgefint(a) != lgefint(b)) return false;
    for (long i = 1; i < lgefint(a); i++)
      if (a[i] != b[i]) return false;
    return true;
  }
  if (lg(a) != lg(b)) return false;
  long fc = first_comp(t);
  long end = fc ? comp_end(a) : lg(a);
  if (fc && comp_end(b) != end) return false;
  for (long i = 1; i < (fc ? fc : end); i++)
    if (a[i] != b[i]) return false;
  for (long i = fc ? fc : end; i < end; i++)
    if (!same_tree(comp(a, i), comp(b, i))) return false;
  return true;
}

using testsupport::text_of;

}  // namespace files_test
