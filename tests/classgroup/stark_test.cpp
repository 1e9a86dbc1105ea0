// The argument checks of bnrstark, with their messages.
#include <gtest/gtest.h>

#include <string>

#include "classgroup/classgroup.h"
#include "interpreter/interpreter.h"
#include "tests/support/support.h"

using namespace vesk;
using testsupport::StackTest;

namespace {

TEST_F(StackTest, StarkMessages) {
  const testsupport::message_case cases[] = {
      // Complex places: the Stark units of rank one need a real place.
      {"bnrstark(bnrinit(bnfinit(y^2 + 23), 1, 1))", "base field not totally real in bnrstark"},
      {"bnrstark(bnrinit(bnfinit(y^3 - 2), 1, 1))", "base field not totally real in bnrstark"},
      // The extension by i of Q(sqrt 5) ramifies at both real places.
      {"bnrstark(bnrinit(bnfinit(y^2 - 5), [4, [1, 1]], 1))", "class field not totally real in bnrstark"},
      // The coefficients are polmods in the field's variable.
      {"bnrstark(bnrinit(bnfinit(x^2 - 229), 1, 1))", "main variable in bnrstark must not be x"},
      {"bnrstark(bnrinit(bnfinit(y^2 - 229), 1))", "please apply bnrinit(,,1)"},
      {"bnrstark(bnfinit(y^2 - 229))", "incorrect bigray field"},
      // Cl = Z/3: a subgroup must contain 3 Z/3.
      {"bnrstark(bnrinit(bnfinit(y^2 - 229), 1, 1), Mat(2))", "incorrect subgrp in bnrstark"},
      {"bnrstark(bnrinit(bnfinit(y^2 - 229), 1, 1), [1, 0; 0, 1])", "incorrect subgrp in bnrstark"},
      {"bnrstark(bnrinit(bnfinit(y^2 - 229), 1, 1), [1, 2])", "incorrect subgrp in bnrstark"},
  };
  testsupport::expect_messages(cases);
}

}  // namespace
