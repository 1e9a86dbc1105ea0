// Builders, a reader and a writer of rational and polynomial objects in one
// plain text form, for comparing results with tables computed in Python:
// an integer "n", a fraction "n/d", a polynomial "[c0,c1,...]" (constant
// term first; nested lists are polynomials in the next variable), a residue
// "Mod(a,N)".  Written constant polynomials inside a polynomial read as
// their constant, and the zero polynomial as "0" (at the top level "[0]").
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "kernel/kernel.h"
#include "polynomials/polynomials.h"
#include "tests/support/support.h"

namespace polytest {

using vesk::GEN;

using testsupport::StackTest;

inline GEN Z(long n) { return vesk::int_from_word(n); }
inline GEN Q(long n, long d) { return vesk::gquotient(Z(n), Z(d)); }
inline GEN Mod(long a, long N) {
  return vesk::make_intmod(vesk::Z_mod(Z(a), Z(N)), Z(N));
}

// The polynomial with the given coefficients (constant first) in variable v.
inline GEN pol(std::initializer_list<GEN> c, long v = 0) {
  GEN z = vesk::alloc_typed(c.size() + 2, vesk::t_POL);
  z[1] = (long)(vesk::sign_field(1) | vesk::varn_field(v));
  long i = 2;
  for (GEN e : c) z[i++] = (long)e;
  return vesk::normalizepol(z);
}
inline GEN polz(std::initializer_list<long> c, long v = 0) {
  GEN z = vesk::alloc_typed(c.size() + 2, vesk::t_POL);
  z[1] = (long)(vesk::sign_field(1) | vesk::varn_field(v));
  long i = 2;
  for (long e : c) z[i++] = (long)Z(e);
  return vesk::normalizepol(z);
}
inline GEN X(long v = 0) { return polz({0, 1}, v); }

// ---------------------------------------------------------------------------
// Reading.
GEN read_int(const char*& s);
GEN read_obj(const char*& s, long var);
inline GEN parse(const std::string& s, long var = 0) {
  const char* p = s.c_str();
  return read_obj(p, var);
}

// ---------------------------------------------------------------------------
// Writing.
inline std::string int_str(GEN x) { return testsupport::int_to_dec(x); }
std::string str(GEN x, bool top = true);

// The polynomial divided by its innermost leading scalar (a gcd up to units).
GEN monic_deep(GEN x);

// True when f raises error 16: a routine it needs is not built yet.
template <class F>
bool needs_pending_routine(F f) {
  vesk::ulong av = vesk::avma;
  vesk::trap_cell* c = vesk::trap_push(vesk::e_ARCH);
  bool pending = false;
  try {
    f();
  } catch (const vesk::vesk_exception& e) {
    if (e.cell != c) throw;
    pending = true;
  }
  vesk::trap_pop(c);
  vesk::avma = av;
  return pending;
}

// x == y as objects of the same shape (through the written forms).
inline void expect_same(GEN x, GEN y) { EXPECT_EQ(str(x), str(y)); }

}  // namespace polytest
