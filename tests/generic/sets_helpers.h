// Builders of small-word vectors, permutations and groups, and the printed
// form of objects, for the tests of sorting, sets, groups and the classical
// constructions.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <initializer_list>
#include <set>
#include <string>
#include <vector>

#include "generic/perm.h"
#include "kernel/kernel.h"
#include "runtime/print.h"
#include "tests/support/support.h"

namespace st {

using vesk::GEN;

using testsupport::StackTest;

inline std::string S(GEN x) { return testsupport::text_of(x); }
inline std::string text(GEN s) { return std::string((const char*)(s + 1)); }

inline GEN Z(long n) { return vesk::int_from_word(n); }
inline GEN Q(long n, long d) { return vesk::gquotient(Z(n), Z(d)); }

inline GEN VS(std::initializer_list<long> w) {
  GEN z = vesk::alloc_typed(w.size() + 1, vesk::t_VECSMALL);
  long i = 1;
  for (long e : w) z[i++] = e;
  return z;
}
inline GEN VS(const std::vector<long>& w) {
  GEN z = vesk::alloc_typed(w.size() + 1, vesk::t_VECSMALL);
  for (size_t i = 0; i < w.size(); i++) z[i + 1] = w[i];
  return z;
}
inline GEN V(std::initializer_list<GEN> c, long t = vesk::t_VEC) {
  GEN z = vesk::alloc_typed(c.size() + 1, t);
  long i = 1;
  for (GEN e : c) z[i++] = (long)e;
  return z;
}
inline GEN VZ(std::initializer_list<long> c, long t = vesk::t_VEC) {
  GEN z = vesk::alloc_typed(c.size() + 1, t);
  long i = 1;
  for (long e : c) z[i++] = (long)Z(e);
  return z;
}
// A list holding the given entries (shared), without spare room.
inline GEN L(std::initializer_list<GEN> c) {
  GEN z = vesk::alloc_typed(c.size() + 2, vesk::t_LIST);
  vesk::set_lgeflist(z, (long)c.size() + 2);
  long i = 2;
  for (GEN e : c) z[i++] = (long)e;
  return z;
}
inline GEN Str(const char* s) { return vesk::str_from_cstr(s); }
inline GEN group(std::initializer_list<GEN> gens, std::initializer_list<long> orders) {
  return vesk::make_vec2(V(gens), VS(orders));
}
inline std::vector<long> words(GEN x) { return std::vector<long>(x + 1, x + vesk::lg(x)); }

// A permutation of degree n from its cycles (1-based points).
inline GEN cycles(long n, std::initializer_list<std::initializer_list<long>> cs) {
  std::vector<long> p(n);
  for (long i = 0; i < n; i++) p[i] = i + 1;
  for (auto& c : cs) {
    std::vector<long> v(c);
    for (size_t i = 0; i < v.size(); i++) p[v[i] - 1] = v[(i + 1) % v.size()];
  }
  return VS(p);
}

}  // namespace st

#include "interpreter/interpreter.h"

namespace st {
// An object written in the language (inputs of the tables).
inline GEN G(const char* s) { return vesk::eval_filtered(s); }
}  // namespace st
