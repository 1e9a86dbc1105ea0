// Records, the name hash, the variable manager and the value cells.
#include <cstring>

#include <gtest/gtest.h>

#include "generic/generic.h"
#include "tests/interpreter/helpers.h"
#include "kernel/kernel.h"
#include <string>
#include "interpreter/interpreter.h"
#include "interpreter/interpreter_local.h"
#include "tests/support/support.h"

using namespace vesk;
using interp_test::run;

namespace {

long heap_blocks() {
  ulong av = avma;
  long n = int_to_word(comp(getheap(), 1));
  avma = av;
  return n;
}

}  // namespace

// Buckets computed independently (Python, signed 32-bit words): h = 2h xor c,
// |h| mod 135; the long names overflow the word.
TEST(NameHash, BucketsOfShortAndOverflowingNames) {
  const struct {
    const char* name;
    long bucket;
  } cases[] = {{"x", 120},
               {"sin", 98},
               {"abc_1", 82},
               {"averyveryveryverylongidentifiername_42", 12},
               {"zzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzz", 42}};
  for (const auto& c : cases) {
    const char* p = c.name;
    EXPECT_EQ(ident_hash(p), c.bucket) << c.name;
    EXPECT_EQ(*p, 0) << "the hash reads the whole identifier";
  }
  const char* q = "abc+1";
  ident_hash(q);
  EXPECT_STREQ(q, "+1");
}

TEST(NameHash, LookupRequiresTheWholeName) {
  ASSERT_NE(ident_lookup("kill", main_hash), nullptr);
  EXPECT_EQ(ident_lookup("kil", main_hash), nullptr);
  EXPECT_EQ(ident_lookup("killx", main_hash), nullptr);
  // the identifier ends at the first character that cannot belong to it
  EXPECT_EQ(ident_lookup("kill(x)", main_hash), ident_lookup("kill", main_hash));
}

TEST(Variables, StartUpState) {
  entree* x = ident_lookup("x", main_hash);
  ASSERT_NE(x, nullptr);
  EXPECT_EQ(valence_of(x), VAL_VAR);
  EXPECT_EQ(var_number(x), 0);
  EXPECT_EQ(var_entries[0], x);
  GEN p = pol_x(0);
  EXPECT_EQ(typ(p), t_POL);
  EXPECT_EQ(lg(p), 4);
  EXPECT_EQ(varn(p), 0);
  EXPECT_EQ(comp(p, 2), gen_0);
  EXPECT_EQ(comp(p, 3), gen_1);
  EXPECT_EQ(lg(pol_1(0)), 3);
  EXPECT_EQ(comp(pol_1(0), 2), gen_1);
  EXPECT_EQ(comp(var_named_pols, 1), p);
  EXPECT_NE(var_x_table[16383], gnil) << "the temporary variable 16383 exists";
  EXPECT_EQ(var_entries[16383], nullptr);
  EXPECT_EQ(var_manage(4, nullptr), 16382);
}

TEST(Variables, NamedNumbersGoUpTemporariesDown) {
  long before = var_manage(3, nullptr);
  entree* a = var_entry_fetch("vars_named_a");
  entree* b = var_entry_fetch("vars_named_b");
  EXPECT_EQ(var_number(a), before);
  EXPECT_EQ(var_number(b), before + 1);
  EXPECT_EQ(lg(var_named_pols), before + 3);
  EXPECT_EQ(var_of_name("vars_named_a"), before) << "an existing variable is found, not made";
  long t1 = var_new(), t2 = var_new();
  EXPECT_EQ(t1, 16382);
  EXPECT_EQ(t2, 16381);
  EXPECT_EQ(varn(pol_x(t2)), t2);
  var_drop();
  var_drop();
  EXPECT_EQ(var_manage(4, nullptr), 16382);
  var_drop();  // 16383 is never dropped
  EXPECT_NE(var_x_table[16383], gnil);
  // only the last named variable can be popped
  EXPECT_VESK_ERROR(var_manage(5, a), e_MISC);
  EXPECT_VESK_ERROR(var_manage(9, nullptr), e_MISC);
  kill0(a);
  kill0(b);
  EXPECT_EQ(var_entries[before], nullptr);
  EXPECT_EQ(var_x_table[before], gnil);
  EXPECT_EQ(comp(var_named_pols, before + 1), gnil);
  EXPECT_EQ(ident_lookup("vars_named_a", main_hash), nullptr);
}

TEST(Variables, RunOutOfNumbers) {
  long lowest = var_manage(4, nullptr);
  long named = var_manage(3, nullptr);
  long made = 0;
  for (; made < lowest - named; made++) var_new();
  EXPECT_EQ(var_manage(4, nullptr), named);
  EXPECT_VESK_ERROR(var_new(), e_SYNTAX);
  EXPECT_VESK_ERROR(var_entry_fetch("vars_one_too_many"), e_SYNTAX);
  EXPECT_EQ(ident_lookup("vars_one_too_many", main_hash), nullptr) << "a refused name leaves no record";
  for (long i = 0; i < made; i++) var_drop();
  EXPECT_EQ(var_manage(4, nullptr), lowest);
}

TEST(Variables, NamingTemporaries) {
  long v = var_new();
  var_name(v, "tmpname");
  EXPECT_EQ(run("type(1)"), "t_INT");  // the interpreter still works
  EXPECT_STREQ(var_entries[v]->name, "tmpname");
  var_name(v, "tmpname2");  // the earlier record is replaced
  EXPECT_STREQ(var_entries[v]->name, "tmpname2");
  EXPECT_EQ(ident_lookup("tmpname2", main_hash), nullptr) << "not linked into any table";
  EXPECT_VESK_ERROR(var_name(0, "y"), e_MISC);
  EXPECT_VESK_ERROR(var_name(16384, "y"), e_MISC);
  var_drop();
}

TEST(Variables, IncompatibleValence) {
  EXPECT_VESK_ERROR(var_entry_fetch("kill"), e_MISC);
}

// A cell that owns a clone releases it when popped or overwritten; one that
// does not own leaves the value alone.
TEST(ValueCells, OwnershipOfClones) {
  entree* v = var_entry_fetch("cells_v");
  GEN own = pol_x(var_number(v));
  long h0 = heap_blocks();
  ulong av = avma;
  var_assign(v, make_vec2(gen_1, gen_2));  // no cell yet: one is pushed, owning the clone
  EXPECT_EQ(heap_blocks(), h0 + 1);
  EXPECT_TRUE(isclone(v->value.val));
  var_assign(v, int_from_word(7));  // the cell's clone is replaced
  EXPECT_EQ(heap_blocks(), h0 + 1);
  GEN s = int_from_word(9);
  var_push(v, s);  // a second cell that does not own
  EXPECT_EQ(v->value.val, s);
  var_set(v, gen_2);
  EXPECT_EQ(v->value.val, gen_2);
  var_pop(v);
  EXPECT_EQ(int_to_word(v->value.val), 7);
  var_set(v, gen_1);  // releases the owned clone, the cell no longer owns
  EXPECT_EQ(heap_blocks(), h0);
  var_pop(v);
  EXPECT_EQ(v->value.val, own) << "the first value of a variable is its own polynomial";
  EXPECT_EQ(v->vstack, nullptr);
  // a clone pushed is copied to the stack first, so the cell never frees it
  GEN c = gtoheap(int_from_word(5));
  var_push(v, c);
  EXPECT_NE(v->value.val, c);
  EXPECT_FALSE(isclone(v->value.val));
  var_pop(v);
  bloc_kill(c);
  avma = av;
  kill0(v);
}

TEST(ValueCells, PopSinceAMark) {
  entree* v = var_entry_fetch("cells_w");
  var_assign(v, gen_1);
  long mark = next_bloc_number;
  var_push(v, gen_2);     // not owning: popped whatever the mark
  var_assign(v, gen_m1);  // owning a clone newer than the mark
  EXPECT_EQ(var_pop_since(v, mark), 1);
  EXPECT_EQ(int_to_word(v->value.val), 1);
  EXPECT_EQ(var_pop_since(v, mark), 0) << "a clone older than the mark stays";
  EXPECT_EQ(int_to_word(v->value.val), 1);
  EXPECT_EQ(bloc_kill_since(v, mark), 0);
  kill0(v);
}

TEST(Recovery, ValuesAssignedSinceTheMarkAreDropped) {
  run("recov_a = 1; recov_b = 2");
  vars_recover(0);
  run("recov_b = 3; recov_c = 4");
  run("recov_f(y) = y");
  // a name made on the fly and left half-defined
  entree* half = ident_new("recov_half", 10, VAL_NEW, false, main_hash);
  (void)half;
  vars_recover(1);
  EXPECT_EQ(run("recov_a"), "1");
  // an assignment replaces the value in its cell: the cell goes, and with
  // it the value from before the mark
  EXPECT_EQ(run("recov_b"), "recov_b");
  EXPECT_EQ(run("recov_c"), "recov_c");
  EXPECT_EQ(ident_lookup("recov_half", main_hash), nullptr);
  EXPECT_EQ(run("recov_f(5)"), "5") << "functions are not values";
  run("kill(recov_a); kill(recov_b); kill(recov_c); kill(recov_f)");
}

TEST(Kill, RecordsAndTheirClones) {
  long h0 = heap_blocks();
  run("kill_v = [1, 2, 3]; kill_v[2] = [4]");
  run("kill_f(a, b = 3) = a + b");
  run("alias(kill_g, kill_f)");
  EXPECT_GT(heap_blocks(), h0);
  run("kill(kill_v); kill(kill_f)");
  EXPECT_EQ(heap_blocks(), h0) << "values, bodies, defaults and aliases are released";
  EXPECT_EQ(ident_lookup("kill_g", main_hash), nullptr) << "the alias goes with its function";
  EXPECT_EQ(run("kill(kill)"), "error 7");
  EXPECT_EQ(run("kill(x); x"), "x") << "x keeps its record and its polynomial";
  EXPECT_EQ(run("x = 4; kill(x); x"), "x");
}

TEST(Addhelp, TextIsCopiedAndReplaced) {
  run("addhelp(help_t, \"first\")");
  entree* ep = ident_lookup("help_t", main_hash);
  ASSERT_NE(ep, nullptr);
  EXPECT_STREQ(ep->help, "first");
  run("addhelp(help_t, \"second\" 2)");
  EXPECT_STREQ(ep->help, "second2");
  run("addhelp(kill, \"removes a symbol\")");  // a record of the tables may be described too
  EXPECT_STREQ(ident_lookup("kill", main_hash)->help, "removes a symbol");
  run("kill(help_t)");
}

// A long literal is read by halves; its value must be the one the digits
// spell.  Checked against residues computed digit by digit in machine words,
// against the printer's own decimal conversion, and against 10^k - 1.
TEST(Literals, LongIntegersByDivideAndConquer) {
  ulong av = avma;
  const ulong primes[] = {4294967291UL, 4294967279UL, 1000000007UL, 65521UL};
  for (long n : {1L, 9L, 10L, 25L, 359L, 360L, 361L, 1000L, 4609L, 100000L, 1000000L}) {
    std::string digits;
    for (long i = 0; i < n; i++) digits += (char)('1' + (i * 7 + i / 13) % 9);
    const char* p = digits.c_str();
    GEN z = number_read(p);
    EXPECT_EQ(*p, 0);
    for (ulong m : primes) {
      uint64_t r = 0;
      for (char c : digits) r = (r * 10 + (uint64_t)(c - '0')) % m;
      EXPECT_EQ(Z_mod_word(z, m), (ulong)r) << n << " digits modulo " << m;
    }
    if (n <= 100000) {
      char* back = gen_to_cstr(z);
      EXPECT_EQ(std::string(back), digits) << n << " digits";
      vesk_free(back);
    }
    avma = av;
  }
  for (long k : {9L, 18L, 1000L, 65536L}) {
    std::string nines(k, '9'), power = "1" + std::string(k, '0');
    const char* p = nines.c_str();
    GEN a = number_read(p);
    p = power.c_str();
    GEN b = number_read(p);
    EXPECT_EQ(Z_cmp(Z_add_sword(a, 1), b), 0) << k;
    avma = av;
  }
  std::string zeros = std::string(500, '0') + "42";
  const char* p = zeros.c_str();
  EXPECT_EQ(int_to_word(number_read(p)), 42) << "leading zeros";
  avma = av;
}

// The dialect in force: compatible 1 consults the older table after the
// main one; 2 and 3 put the older table in the main one, keeping variables
// and dropping user functions.
TEST(Dialects, OlderTableAndRelinking) {
  EXPECT_EQ(run("bytesize(1)"), "error 3") << "an older name is unknown with compatible 0";
  compatible_level = 1;
  EXPECT_EQ(run("bytesize(1)"), "12");
  EXPECT_EQ(run("1:2"), "2") << "a colon separates expressions";
  compatible_level = 2;
  run("dia_v = 11; dia_f(a) = a + 1");
  relink_commands();
  EXPECT_EQ(run("dia_v"), "11");
  EXPECT_EQ(run("dia_f(1)"), "error 3") << "user functions are dropped";
  EXPECT_EQ(run("i^2"), "-1");
  EXPECT_EQ(ident_lookup("kill", main_hash), nullptr);
  compatible_level = 3;
  EXPECT_EQ(run("DIA_V"), "11") << "letters are lowered";
  compatible_level = 0;
  relink_commands();
  EXPECT_EQ(run("I^2"), "-1");
  EXPECT_EQ(run("kill(dia_v); dia_v"), "dia_v");
}

// Lists and small-word vectors have no literal of their own: they are made
// here and given to variables.
TEST(Components, ListsCountTheEntriesInUse) {
  ulong av = avma;
  entree* l = var_entry_fetch("comp_list");
  GEN z = alloc_typed(5, t_LIST);  // room for three entries, two in use
  set_lgeflist(z, 4);
  z[2] = (long)int_from_word(10);
  z[3] = (long)int_from_word(20);
  z[4] = (long)gen_0;
  var_assign(l, z);
  avma = av;
  EXPECT_EQ(run("comp_list[2]"), "20");
  EXPECT_EQ(run("comp_list[3]"), "error 7") << "the spare room is not an entry";
  EXPECT_EQ(run("comp_list[1] = 5; comp_list[1]"), "5");
  EXPECT_NE(interp_test::untrapped_error_text("comp_list[3]").find("[1-2]"), std::string::npos);
  kill0(l);
}

TEST(Components, SmallWordVectors) {
  ulong av = avma;
  entree* s = var_entry_fetch("comp_small");
  GEN z = make_vecsmall3(7, -8, 9);
  var_assign(s, z);
  avma = av;
  EXPECT_EQ(run("comp_small[2]"), "-8");
  EXPECT_EQ(run("type(comp_small[2])"), "t_INT");
  EXPECT_EQ(run("comp_small[2] = 100; comp_small[2]"), "100");
  EXPECT_EQ(run("comp_small[2] += 1; comp_small[2]"), "101");
  EXPECT_EQ(run("comp_small[1] = [1]"), "error 7");
  EXPECT_EQ(run("comp_small[1] = 2^40"), "error 23");
  EXPECT_EQ(run("comp_small[1][1]"), "error 2");
  EXPECT_EQ(run("comp_small[4]"), "error 7");
  kill0(s);
}

// Closing and starting again gives the state of the first start.
TEST(Lifecycle, RestartGivesAFreshState) {
  run("life_v = [1, 2]; life_f(a) = a; alias(life_g, life_f); x.life_m = 1");
  long h0 = heap_blocks();
  EXPECT_GT(h0, 0);
  interp_close();
  EXPECT_EQ(heap_blocks(), 0) << "every value, body and alias of the interpreter is released";
  interp_init();
  EXPECT_EQ(var_manage(3, nullptr), 1) << "x alone is named";
  EXPECT_EQ(var_manage(4, nullptr), 16382);
  EXPECT_EQ(run("life_v"), "life_v");
  EXPECT_EQ(run("life_f(1)"), "error 3");
  EXPECT_EQ(run("(1).life_m"), "error 7");
  EXPECT_EQ(run("x"), "x");
  EXPECT_EQ(run("kill(kill)"), "error 7") << "the tables are linked again";
  EXPECT_EQ(run("type(1)"), "t_INT");
}

// kill of a variable that a loop, a sum, an integral or an assignment still
// reads is refused like a static record (error 7), and nothing is freed:
// the holder ends normally and the heap comes back to where it was.
TEST(Kill, RefusesARecordStillHeld) {
  const char* texts[] = {"sum(n=1,2,kill(n))",       "prod(t=1,2,kill(t))",      "sumpos(n=1,kill(n))",
                         "for(i=1,3,kill(i))",       "forvec(w=[[1,2]],kill(w))", "prodeuler(p=2,9,kill(p))",
                         "vector(2,i,kill(i))",      "kh_a=5;kh_a+=kill(kh_a)",   "kh_v=[1,2];kh_v[1]=kill(kh_v)",
                         "for(i=1,2,sum(j=1,2,kill(i)))"};
  long blocks = heap_blocks();
  for (const char* t : texts) EXPECT_EQ(testsupport::eval_text(t), "error 7") << t;
  EXPECT_EQ(testsupport::eval_text("kh_a"), "5");
  EXPECT_EQ(testsupport::eval_text("kill(kh_a);kill(kh_v);kh_a"), "kh_a");
  EXPECT_EQ(heap_blocks(), blocks);
  // let go, the loop variable may be killed again
  EXPECT_EQ(testsupport::eval_text("for(i=1,2,kh_b=i);kill(kh_b);kh_b"), "kh_b");
}
