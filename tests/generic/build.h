// Builders of test objects and their printed forms.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <initializer_list>
#include <set>
#include <string>

#include "generic/generic.h"
#include "kernel/kernel.h"
#include "polynomials/polynomials.h"
#include "tests/support/support.h"

namespace vt {

using vesk::GEN;

inline std::string S(GEN x) { return testsupport::text_of(x); }

inline GEN Z(long n) { return vesk::int_from_word(n); }
// An integer from its decimal digits (a leading '-' allowed).
inline GEN Zs(const char* s) { return testsupport::int_from_dec(s); }
inline GEN Q(long n, long d) { return vesk::gquotient(Z(n), Z(d)); }
inline GEN R(double d) { return vesk::dbltor(d); }
inline GEN Mod(GEN a, GEN N) {
  GEN r = vesk::gremainder(a, N);
  return vesk::make_intmod(r, N);
}
inline GEN Mod(long a, long N) { return Mod(Z(a), Z(N)); }
inline GEN Cx(GEN a, GEN b) { return vesk::make_complex(a, b); }
inline GEN Cx(long a, long b) { return Cx(Z(a), Z(b)); }

// The polynomial of variable v with the given coefficients, leading first.
inline GEN P(long v, std::initializer_list<GEN> c) {
  long n = (long)c.size();
  GEN z = vesk::alloc_typed((vesk::ulong)n + 2, vesk::t_POL);
  z[1] = (long)(vesk::sign_field(1) | vesk::varn_field(v));
  long i = n + 1;
  for (GEN a : c) z[i--] = (long)a;
  return vesk::normalizepol(z);
}
inline GEN P(std::initializer_list<long> c, long v = 0) {
  long n = (long)c.size();
  GEN z = vesk::alloc_typed((vesk::ulong)n + 2, vesk::t_POL);
  z[1] = (long)(vesk::sign_field(1) | vesk::varn_field(v));
  long i = n + 1;
  for (long a : c) z[i--] = (long)Z(a);
  return vesk::normalizepol(z);
}
inline GEN X(long v = 0) { return P({1, 0}, v); }
// O(X^e) in variable v.
inline GEN O(long e, long v = 0) { return vesk::zero_ser(v, e); }
// The p-adic p^v u + O(p^(v + r)).
inline GEN Padic(long p, long v, long r, long u) {
  GEN pp = Z(p), pr = vesk::gen_1;
  for (long i = 0; i < r; i++) pr = vesk::Z_mul_sword(p, pr);
  GEN z = vesk::alloc_typed(5, vesk::t_PADIC);
  z[1] = (long)(((vesk::ulong)r << vesk::PRECP_SHIFT) | vesk::valp_field(v));
  z[2] = (long)pp;
  z[3] = (long)pr;
  z[4] = (long)vesk::Z_mod(Z(u), pr);
  return z;
}
// a + b w with w a root of X^2 + beta X + gamma.
inline GEN Quad(long gamma, long beta, GEN a, GEN b) {
  GEN z = vesk::alloc_typed(4, vesk::t_QUAD);
  z[1] = (long)P({1, beta, gamma});
  z[2] = (long)a;
  z[3] = (long)b;
  return z;
}
inline GEN Vec(std::initializer_list<GEN> c, long t = vesk::t_VEC) {
  GEN z = vesk::alloc_typed((vesk::ulong)c.size() + 1, t);
  long i = 1;
  for (GEN a : c) z[i++] = (long)a;
  return z;
}
inline GEN Col(std::initializer_list<GEN> c) { return Vec(c, vesk::t_COL); }
// A matrix from its rows.
inline GEN Mat(std::initializer_list<std::initializer_list<long>> rows) {
  long m = (long)rows.size(), n = m ? (long)rows.begin()->size() : 0;
  GEN z = vesk::alloc_typed((vesk::ulong)n + 1, vesk::t_MAT);
  for (long j = 1; j <= n; j++) z[j] = (long)vesk::alloc_typed((vesk::ulong)m + 1, vesk::t_COL);
  long i = 1;
  for (auto& r : rows) {
    long j = 1;
    for (long a : r) ((GEN)z[j++])[i] = (long)Z(a);
    i++;
  }
  return z;
}
inline GEN Perm(std::initializer_list<long> c) {
  GEN z = vesk::alloc_typed((vesk::ulong)c.size() + 1, vesk::t_VECSMALL);
  long i = 1;
  for (long a : c) z[i++] = a;
  return z;
}

// Words of the nodes of x's tree that lie in [lo, hi), each node once.
inline long tree_words_in(GEN x, vesk::ulong lo, vesk::ulong hi, std::set<GEN>& seen) {
  if ((vesk::ulong)x < lo || (vesk::ulong)x >= hi || seen.count(x)) return 0;
  seen.insert(x);
  long n = vesk::lg(x), fc = vesk::first_comp(vesk::typ(x));
  if (fc)
    for (long i = fc; i < vesk::comp_end(x); i++) n += tree_words_in(vesk::comp(x, i), lo, hi, seen);
  return n;
}
// True when everything between the stack pointer and the mark av belongs
// to x's tree (fillers that cover freed words aside): the result was
// collected to the mark and nothing was left behind.
inline bool collected(vesk::ulong av, GEN x) {
  std::set<GEN> nodes;
  tree_words_in(x, vesk::avma, av, nodes);
  for (GEN p = (GEN)vesk::avma; (vesk::ulong)p < av; p += vesk::lg(p)) {
    if (vesk::lg(p) == 0) return false;
    if (!nodes.count(p) && vesk::typ(p) != vesk::t_VECSMALL) return false;
  }
  return true;
}

using StackGuard = testsupport::StackTest;

// A deep copy of x whose integers have room for n limbs, as a target of
// assignments that must not run out of words.
inline GEN roomy(GEN x, long n = 6) {
  using namespace vesk;
  long t = typ(x);
  if (t == t_INT) {
    GEN z = alloc_int((ulong)n + 2);
    long l = lgefint(x);
    for (long i = 1; i < l; i++) z[i] = x[i];
    if (l == 2) z[1] = 2;
    return z;
  }
  if (is_leaf_type(t)) return gdup(x);
  long l = lg(x), fc = first_comp(t);
  GEN z = alloc_words((ulong)l);
  z[0] = (long)((ulong)x[0] & ~CLONE_BIT);
  for (long i = 1; i < fc; i++) z[i] = x[i];
  for (long i = fc; i < comp_end(x); i++) z[i] = (long)roomy(comp(x, i), n);
  return z;
}

// The number of blocks on the clone heap.
inline long heap_blocks() {
  vesk::ulong av = vesk::avma;
  long n = vesk::int_to_word(vesk::comp(vesk::getheap(), 1));
  vesk::avma = av;
  return n;
}

inline GEN Str(const char* s) {
  long n = (long)std::strlen(s);
  GEN z = vesk::alloc_typed((vesk::ulong)(n + 4) / 4 + 1, vesk::t_STR);
  std::memcpy(z + 1, s, (size_t)n + 1);
  return z;
}

}  // namespace vt
