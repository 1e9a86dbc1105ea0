// The loop commands linked under their own names for the tests.
#pragma once

#include <gtest/gtest.h>

#include "interpreter/loops.h"
#include "interpreter/marshal.h"
#include "tests/interpreter/helpers.h"

namespace loops_test {

// Each entry ties an interpreter name to its handler and to the code string describing the
// handler's arguments. The array is inline, so the test files including this header share one set
// of records, and the address comparison in SetUp means the same thing in each. The two loops_old
// names give the older forms, which take the start value first, names of their own beside sum and
// prod.
inline vesk::entree records[] = {
    VESK_CMD("for", 0, vesk::for0, 11, "vV=GGI", nullptr),
    VESK_CMD("forstep", 0, vesk::forstep0, 11, "vV=GGGI", nullptr),
    VESK_CMD("forprime", 0, vesk::forprime0, 11, "vV=GGI", nullptr),
    VESK_CMD("fordiv", 0, vesk::fordiv0, 11, "vGVI", nullptr),
    VESK_CMD("forvec", 0, vesk::forvec0, 11, "vV=GID0,L,", nullptr),
    VESK_CMD("sum", 0, vesk::sum0, 9, "V=GGEDG", nullptr),
    VESK_CMD("prod", 0, vesk::prod0, 9, "V=GGEDG", nullptr),
    VESK_CMD("sumdiv", 0, vesk::sumdiv0, 9, "GVE", nullptr),
    VESK_CMD("suminf", 0, vesk::suminf0, 9, "V=GEp", nullptr),
    VESK_CMD("prodinf", 0, vesk::prodinf0, 9, "V=GED0,L,p", nullptr),
    VESK_CMD("prodeuler", 0, vesk::prodeuler0, 9, "V=GGEp", nullptr),
    VESK_CMD("direuler", 0, vesk::direuler0, 4, "V=GGEDG", nullptr),
    VESK_CMD("vector", 0, vesk::vector0, 8, "GDVDI", nullptr),
    VESK_CMD("vectorv", 0, vesk::vectorv0, 8, "GDVDI", nullptr),
    VESK_CMD("vectorsmall", 0, vesk::vectorsmall0, 8, "GDVDI", nullptr),
    VESK_CMD("matrix", 0, vesk::matrix0, 8, "GGDVDVDI", nullptr),
    VESK_CMD("sumalt", 0, vesk::sumalt0, 9, "V=GED0,L,p", nullptr),
    VESK_CMD("sumpos", 0, vesk::sumpos0, 9, "V=GED0,L,p", nullptr),
    VESK_CMD("polzagier", 0, vesk::polzagier, 7, "LL", nullptr),
    VESK_CMD("loops_oldsum", 0, vesk::sum_older0, 9, "GV=GGI", nullptr),
    VESK_CMD("loops_oldprod", 0, vesk::prod_older0, 9, "GV=GGI", nullptr),
    VESK_CMD("solve", 0, vesk::solve0, 9, "V=GGEp", nullptr),
};

// Links the records (once) in front of whatever the tables hold.
class Loops : public ::testing::Test {
 protected:
  // Runs before each test of the fixture, so it must tolerate records that are already linked.
  void SetUp() override {
    // The address is compared, not just the presence of the name. If the lookup yields another
    // record of that name, ours is linked; if it yields ours, nothing happens, so later tests do
    // not link it twice.
    for (vesk::entree& e : records)
      if (vesk::ident_lookup(e.name, vesk::main_hash) != &e) vesk::ident_link(&e, vesk::main_hash);
  }
};

}  // namespace loops_test

// The older dialect's codes reach the same handlers.
namespace loops_test {
using vesk::marshal_detail::fits;
static_assert(fits(&vesk::direuler0, "V=GGIDG"));
static_assert(fits(&vesk::matrix0, "GGVVI"));
// The table marks the variable and the body with D, so vector(3) is accepted there. This form
// drops both marks.
static_assert(fits(&vesk::vector0, "GVI"));
static_assert(fits(&vesk::vectorv0, "GVI"));
static_assert(fits(&vesk::prodeuler0, "V=GGIp"));
static_assert(fits(&vesk::prodinf0, "V=GID0,L,p"));
static_assert(fits(&vesk::solve0, "V=GGIp"));
static_assert(fits(&vesk::sumalt0, "V=GID0,L,p"));
static_assert(fits(&vesk::sumpos0, "V=GID0,L,p"));
static_assert(fits(&vesk::suminf0, "V=GIp"));
static_assert(fits(&vesk::sum_older0, "GV=GGI"));
static_assert(fits(&vesk::prod_older0, "GV=GGI"));
}  // namespace loops_test
