// What the tests of the factor base and the relation searches share: a
// number field with its factor base and sub factor base set up as a class
// group computation sets them, and the check that a relation holds.
#pragma once

#include <string>

#include "classgroup/buch.h"
#include "runtime/vesk.h"

namespace buchtest {

struct fb_setup {
  vesk::GEN nf = nullptr;
  vesk::factor_base F;
  vesk::relation_cache cache;
  vesk::GEN Res = nullptr;
  long LIMC = 0, LIMC2 = 0, RU = 0;
  ~fb_setup() { vesk::fb_pass_release(&F, &cache); }
};

// The field of pol with its factor base for the bounds given, the weighted
// matrices and the sub factor base chosen with the norm bound 30.5 (false when the choice fails).
bool fb_prepare(fb_setup& S, const char* pol, long LIMC, long LIMC2);

// "" when relation r of the cache holds: the ideal of its element (with
// the power-table elements its random exponents select) is the product of
// the base ideals to its exponents; otherwise a description of the fault.
std::string relation_fault(const fb_setup& S, const vesk::relation* r);

}  // namespace buchtest
