// Calls through prototype codes: records linked for the test exercise the
// letters that the language's own commands do not reach.
#include <cstring>
#include <string>

#include <gtest/gtest.h>

#include "generic/generic.h"
#include "tests/interpreter/helpers.h"
#include "interpreter/marshal.h"
#include "kernel/kernel.h"

using namespace vesk;
using interp_test::run;

namespace {

// The slot behind r holds the variable's value on entry, and whatever is left there is stored back
// after the call. With ref_y = 4 the slot becomes 40, while the call itself yields x unchanged.
GEN t_amp(GEN x, GEN* r) {
  *r = Z_mul(*r, int_from_word(10));
  return x;
}
// The letter f takes nothing from the call text, yet f must point at a writable word, because the
// handler stores 3 there and reads it back to return 4.
long t_flag(long* f) {
  *f = 3;
  return *f + 1;
}
// sum(X = a, b, expr) over machine integers
GEN t_sum(entree* ep, GEN a, GEN b, const char* body) {
  // Recorded before anything is allocated, so that the final gerepile_copy can drop every
  // intermediate sum and keep only acc.
  ulong av = avma;
  GEN acc = gen_0;
  var_push(ep, gen_0);
  // Runs on a thrown error as well, so a body that fails halfway still leaves the variable with
  // its former value.
  scope_exit pop([&] { var_pop(ep); });
  // For k = 1 to 4 with body k * k this adds 1 + 4 + 9 + 16 = 30. When a exceeds b the body is
  // never evaluated and the result is 0.
  for (long i = int_to_word(a); i <= int_to_word(b); i++) {
    var_set(ep, int_from_word(i));
    // The body arrives as text and is evaluated afresh on each pass, which is how it sees the
    // value just set.
    acc = Z_add(acc, eval_expr_text(body));
  }
  return gerepile_copy(av, acc);
}
GEN t_prec(long p, long s) { return make_vec_small2(p, s); }
GEN t_def(GEN a, long b, GEN c, long n, const char* s) {
  // Six words: the code word and five components.
  GEN z = alloc_typed(6, t_VEC);
  // DG passes a null pointer for an absent argument, which must not be stored as a component, so a
  // string stands in for it.
  z[1] = (long)(a ? a : gstr_new("null"));
  z[2] = (long)int_from_word(b);
  z[3] = (long)c;
  z[4] = (long)int_from_word(n);
  z[5] = (long)gstr_new(s);
  return z;
}
GEN t_raw(const char* s) { return gstr_new(s); }
long t_varno(long n) { return n; }
GEN t_items(const char* s) { return gstr_new(s); }

// The checker of the tables refuses codes that do not fit the handler.
static_assert(marshal_detail::fits(&t_amp, "G&"));
static_assert(marshal_detail::fits(&t_amp, "GD&"));
// The second parameter is a GEN*, which needs &; a plain G would pass the value itself.
static_assert(!marshal_detail::fits(&t_amp, "GG"));
static_assert(!marshal_detail::fits(&t_amp, "vG&"));
static_assert(marshal_detail::fits(&t_flag, "lf"));
// Without the leading l the code promises a GEN, but t_flag returns a long.
static_assert(!marshal_detail::fits(&t_flag, "f"));
static_assert(marshal_detail::fits(&t_sum, "V=GGE"));
static_assert(!marshal_detail::fits(&t_sum, "V=GGG"));
static_assert(marshal_detail::fits(&t_def, "DGD7,L,D-3,G,DnD\"z\",s,"));
// Four letters for five parameters: nothing would fill the final text.
static_assert(!marshal_detail::fits(&t_def, "DGD7,L,D-3,G,Dn"));
static_assert(!marshal_detail::fits(&t_raw, "rX"));
static_assert(marshal_detail::fits(&kill0, "vS"));
static_assert(!marshal_detail::fits(&kill0, "S"));

// A default text runs to its comma, and a code that breaks off after one
// reads as no letter: the checker, the call and the skipping all see that.
constexpr bool cursor_reads(const char* code, char result, const char* letters, const char* defaults) {
  // The defaults string holds one character per letter: the first character of its default text,
  // or a dot when it has none.
  code_cursor cur(code);
  if (cur.result() != result) return false;
  code_arg a;
  int i = 0;
  for (; cur.next(&a); i++) {
    if (a.letter != letters[i]) return false;
    if ((a.deftext ? a.deftext[0] : '.') != defaults[i]) return false;
  }
  // Reaching the end of letters here proves that the cursor gave no fewer letters than expected;
  // extra ones already fail inside the loop.
  return letters[i] == 0;
}
// The star after s belongs to that letter and is not reported on its own, so five letters come
// out, and only L has a default.
static_assert(cursor_reads("lD7,L,s*V=E", 'l', "LsV=E", "7...."));
static_assert(cursor_reads("D\"z\",sDGD&", 'G', "sG&", "\".."));
static_assert(cursor_reads("GD0", 'G', "G\0", ".0"));
static_assert(!marshal_detail::fits(&t_amp, "GD0"));

// The records are linked into the hash table in place, so they need static storage and cannot be
// const.
entree test_records[] = {
    VESK_CMD("t_amp", 1, t_amp, 0, "G&", nullptr),
    VESK_CMD("t_flag", 1, t_flag, 0, "lf", nullptr),
    VESK_CMD("t_sum", 1, t_sum, 0, "V=GGE", nullptr),
    VESK_CMD("t_prec", 0, t_prec, 0, "pP", nullptr),
    VESK_CMD("t_def", 0, t_def, 0, "DGD7,L,D-3,G,DnD\"z\",s,", nullptr),
    VESK_CMD("t_raw", 1, t_raw, 0, "r", nullptr),
    VESK_CMD("t_varno", 1, t_varno, 0, "ln", nullptr),
    VESK_CMD("t_items", 1, t_items, 0, "s", nullptr),
    VESK_CMD_TODO("t_unbuilt", 1, 0, "G", nullptr),
};

class Calls : public ::testing::Test {
 protected:
  // Runs before each test, but a record already found under its name is left alone, since linking
  // it again would enter the same record twice.
  void SetUp() override {
    for (entree& e : test_records)
      if (ident_lookup(e.name, main_hash) != &e) ident_link(&e, main_hash);
  }
};

}  // namespace

// A reference may also name a component: ref_v[2] goes from 2 to 20 and its neighbours stay as
// they were.
TEST_F(Calls, ReferenceArgumentsAreStoredBack) {
  run("ref_y = 4");
  EXPECT_EQ(run("t_amp(1, &ref_y)"), "1");
  EXPECT_EQ(run("ref_y"), "40");
  run("ref_v = [1, 2, 3]");
  EXPECT_EQ(run("t_amp(0, &ref_v[2]); ref_v"), "[1, 20, 3]");
  EXPECT_EQ(run("t_amp(0, ref_y)"), "error 7") << "the & is required";
  EXPECT_EQ(run("t_amp(0, &kill)"), "error 7") << "only variables can be referenced";
}

TEST_F(Calls, FlagWordAndPrecisionLetters) {
  EXPECT_EQ(run("t_flag()"), "4");
  std::string prec = "[" + std::to_string(real_prec_words) + ", " + std::to_string(series_prec) + "]";
  EXPECT_EQ(run("t_prec"), prec) << "valence 0: callable without parentheses";
  EXPECT_EQ(run("t_prec()"), prec);
}

TEST_F(Calls, BoundVariableAndExpressionText) {
  EXPECT_EQ(run("t_sum(k = 1, 4, k * k)"), "30");
  EXPECT_EQ(run("k"), "k") << "the bound variable gets its value back";
  EXPECT_EQ(run("t_sum(k = 1, 4, break)"), "error 8") << "no break inside an expression body";
  EXPECT_EQ(run("t_sum(k, 1, 4, k)"), "error 7") << "the = of the code is required";
  EXPECT_EQ(run("t_sum(kill = 1, 2, 3)"), "error 7");
}

// An empty place between commas takes the default just as a missing tail does. For n that default
// is -1, which differs from 0, the number of the variable x.
TEST_F(Calls, DefaultsOfTheCode) {
  const struct {
    const char* text;
    const char* value;
  } cases[] = {
      {"t_def", "[\"null\", 7, -3, -1, \"z\"]"},
      {"t_def()", "[\"null\", 7, -3, -1, \"z\"]"},
      {"t_def(1)", "[1, 7, -3, -1, \"z\"]"},
      {"t_def(,2)", "[\"null\", 2, -3, -1, \"z\"]"},
      {"t_def(1,,5)", "[1, 7, 5, -1, \"z\"]"},
      {"t_def(,,,x)", "[\"null\", 7, -3, 0, \"z\"]"},
      {"t_def(,,,,abc)", "[\"null\", 7, -3, -1, \"abc\"]"},
      {"t_def(1,2,3,x,\"w\")", "[1, 2, 3, 0, \"w\"]"},
  };
  for (const auto& c : cases) EXPECT_EQ(run(c.text), c.value) << c.text;
  EXPECT_EQ(run("t_def(1,2,3,x,\"w\",6)"), "error 7") << "more arguments than the code";
  EXPECT_EQ(run("t_def(,,,3)"), "error 4") << "n wants a variable";
}

// The r letter keeps its text unevaluated, and a comma inside quotes does not end it. The s letter
// evaluates each item and joins the results, so items_k gives 5 and an unknown name gives itself.
TEST_F(Calls, TextArguments) {
  EXPECT_EQ(run("t_raw(a\"b,c\"d)"), "ab,cd") << "quoted parts are read as strings";
  EXPECT_EQ(run("t_raw()"), "");
  run("items_k = 5");
  EXPECT_EQ(run("t_items(\"k=\" items_k \"; \" unknownname)"), "k=5; unknownname");
  EXPECT_EQ(run("t_items(1+1 \"x\")"), "2x");
  EXPECT_EQ(run("t_varno(x)"), "0");
}

TEST_F(Calls, UnbuiltHandler) {
  EXPECT_EQ(run("t_unbuilt(1)"), "error 16");
  EXPECT_EQ(run("t_unbuilt"), "error 16") << "named before its arguments are read";
}

TEST_F(Calls, MissingParenthesesAndArguments) {
  EXPECT_EQ(run("t_raw"), "error 7") << "valence 1 requires \"(\"";
  EXPECT_EQ(run("t_amp(1)"), "error 7");
  EXPECT_EQ(run("t_amp(1, &ref_y"), "error 7");
  EXPECT_EQ(run("type()"), "error 2");
}
