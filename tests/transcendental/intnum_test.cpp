// Double-exponential integration: the endpoint codes, the default step,
// the shape of the tables, sums over tables made by hand, the errors of the
// family with their messages, and the copy the bound variable gets.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "generic/generic.h"
#include "interpreter/interpreter.h"
#include "interpreter/loops.h"
#include "kernel/kernel.h"
#include "runtime/runtime.h"
#include "tests/transcendental/helpers.h"
#include "transcendental/transcendental.h"

using namespace vesk;

namespace {

class Intnum : public testsupport::StackTest {};

GEN wq(const char* text) { return eval_filtered(text); }

GEN one_fn(GEN, void*) { return gen_1; }
GEN identity_fn(GEN x, void*) { return x; }
GEN exp_minus_x2(GEN x, void*) { return gexp(negation(sqr(x)), precision_of(x)); }
GEN inv_1px2(GEN x, void*) { return inverse(gplussg(1, sqr(x))); }

// |x - y| < 2^-bits |y|
bool close(GEN x, GEN y, long bits) {
  GEN d = gminus(x, y);
  return gtestzero(d) || gexpo(d) < gexpo(y) - bits;
}

TEST_F(Intnum, EndpointCodes) {
  struct Case {
    const char* end;
    long code;
  };
  const Case cases[] = {
      {"2", 0},           {"[1/2, 0]", 0},      {"[1+I, 3]", 0},      {"[1, -1/2]", 1},
      {"[1]", 2},         {"[-1]", -2},         {"[0]", -2},          {"[[1], 0]", 2},
      {"[[1], -2]", 2},   {"[[1], -5/2]", 2},   {"[[-1], -3/2]", -3}, {"[[1], 2]", 4},
      {"[[1], -I]", 5},   {"[[-1], 2*I]", -6},  {"[[1], 0.*I + 3]", 4},
  };
  for (const Case& c : cases) EXPECT_EQ(endpoint_code(wq(c.end), false), c.code) << c.end;
  const char* bad[] = {"[]",          "[1, 2, 3]",  "[1, -1]",     "[1, -3]",   "[[1], -1/2]",
                       "[[1], -1]",   "[[1, 2], 1]", "[Mod(1,3), 0]", "[1, I]", "[[1], x]"};
  for (const char* b : bad) {
    EXPECT_TRUE(error_says([&] { endpoint_code(wq(b), false); }, "incorrect a or b in intnum")) << b;
  }
}

TEST_F(Intnum, DecayScale) {
  EXPECT_EQ(endpoint_scale(wq("[[1], 0]"), 4), gen_1);
  EXPECT_EQ(endpoint_scale(wq("[1]"), 4), gen_1);
  EXPECT_TRUE(close(endpoint_scale(wq("[[1], 4]"), 4), gtofp(make_frac(gen_1, int_from_word(4)), 4), 60));
  EXPECT_TRUE(close(endpoint_scale(wq("[[-1], -2*I]"), 4), gtofp(ghalf, 4), 60));
  EXPECT_EQ(lg(endpoint_scale(wq("[[1], 2*I]"), 6)), 6);
}

TEST_F(Intnum, DefaultStep) {
  // the least m >= 2 with 2^m >= trunc(9.6 (prec - 2))
  const long want[][2] = {{2, 2}, {3, 4}, {5, 5}, {6, 6}, {12, 7}, {30, 9}};
  for (auto& w : want) EXPECT_EQ(intnumstep(w[0]), w[1]) << w[0];
}

TEST_F(Intnum, TableShapes) {
  // 's' one table with no negative side, 't' one with both sides, 'c' a
  // pair of tables, '0' no table
  struct Case {
    const char *a, *b;
    char shape;
  };
  const Case cases[] = {
      {"0", "1", 's'},           {"[0, -1/2]", "1", 's'},      {"0", "[1]", 't'},
      {"0", "[[1], -3/2]", 't'}, {"0", "[[1], 1]", 't'},       {"0", "[[1], -I]", 't'},
      {"1", "[[1], -I]", 'c'},   {"0", "[[1], I]", 'c'},       {"[0, -1/2]", "[1]", 'c'},
      {"[-1]", "[1]", 's'},      {"[[-1], 2]", "[[1], 2]", 's'}, {"[[-1], 2]", "[[1], 3]", 'c'},
      {"[-1]", "[[1], I]", 'c'}, {"[1]", "[1]", '0'},          {"[[1], 1]", "[2]", '0'},
  };
  for (const Case& c : cases) {
    GEN t = intnuminit(wq(c.a), wq(c.b), 3, 4);
    char got = t == gen_0 ? '0'
               : table_composite(t) ? 'c'
               : !table_valid(t) ? '?'
               : lg(comp(t, 6)) == 1 ? 's' : 't';
    EXPECT_EQ(got, c.shape) << c.a << " to " << c.b;
  }
  // a composite for two oscillating ends of different frequencies holds a
  // pair itself
  GEN t = intnuminit(wq("[[-1], I]"), wq("[[1], 2*I]"), 3, 4);
  ASSERT_TRUE(table_valid(comp(t, 1)));
  EXPECT_TRUE(table_composite(comp(t, 2)));
  // and the integrators take it back as it is
  EXPECT_EQ(intnuminit0(gen_0, gen_1, t, 4), t);
}

TEST_F(Intnum, TableStopRules) {
  // the last kept weight of the compact table is still significant, the
  // entries are two words beyond the precision
  GEN t = intnuminit(gen_0, gen_1, 4, 4);
  GEN wp = comp(t, 5);
  long n = lg(wp) - 1, eprec = 32 * 3;
  EXPECT_GE(gexpo(comp(wp, n)), -eprec);
  EXPECT_EQ(lg(comp(wp, n)), 6);
  EXPECT_EQ(int_to_word(comp(t, 1)), 4);
  // the abscissas of the half-line slow table at -t are the inverses of
  // those at t
  GEN h = intnuminit(gen_0, wq("[1]"), 3, 4);
  for (long k = 1; k < lg(comp(h, 4)); k += 7)
    EXPECT_TRUE(close(gtimes(mcoef(h, k, 4), mcoef(h, k, 6)), gen_1, 120)) << k;
}

TEST_F(Intnum, SumsOverTablesMadeByHand) {
  // [m, x0, w0, xp, wp, xm, wm] with m = 0 is the plain trapezoidal sum,
  // and a large m only scales it: no pass may be lost or repeated
  struct Case {
    const char* m;
    long shift;
  };
  const Case cases[] = {{"0", 0}, {"1", -1}, {"3", -3}, {"40", -40}, {"-2", 2}};
  for (const Case& c : cases) {
    std::string text = std::string("[") + c.m + ", 0., 1, [1., 2., 3., 4., 5.], [1, 1, 1, 1, 1], [], []]";
    GEN t = wq(text.c_str());
    // the whole line sums w0 f(x0) + sum w (f(x) + f(-x)): 1 + 2 * 5
    GEN r = int_line(one_fn, nullptr, t, -1);
    EXPECT_EQ(gcompare(r, gmul2n(int_from_word(11), c.shift)), 0) << c.m;
    // the odd part leaves nothing of a constant
    EXPECT_TRUE(gtestzero(int_line(one_fn, nullptr, t, 1))) << c.m;
  }
  // abscissas of the negative side without their weights: the half-line
  // sum keeps to the positive side
  GEN t = wq("[0, 0., 1, [1., 2.], [1, 1], [1., 2.], []]");
  ASSERT_TRUE(table_valid(t));
  EXPECT_EQ(gcompare(intnum_core(one_fn, nullptr, gen_0, wq("[1]"), t, 4), int_from_word(3)), 0);
  GEN w = intfuncinit_worker(one_fn, nullptr, wq("[-1]"), wq("[1]"), 0, 2, 4);
  EXPECT_TRUE(table_valid(w));
}

TEST_F(Intnum, ClassicIntegralsThroughCallbacks) {
  struct Case {
    const char *a, *b;
    point_fn f;
    std::function<GEN(long)> want;
  };
  const Case cases[] = {
      {"[[-1], 1]", "[[1], 1]", exp_minus_x2, [](long p) { return gsqrt(Pi(p), p); }},
      {"[-1]", "[1]", inv_1px2, [](long p) { return Pi(p); }},
      {"0", "[1]", inv_1px2, [](long p) { return Pi_mul2n(-1, p); }},
      {"-1", "1", inv_1px2, [](long p) { return Pi_mul2n(-1, p); }},
      {"[1]", "0", inv_1px2, [](long p) { return negation(Pi_mul2n(-1, p)); }},
  };
  for (long prec : {4L, 8L}) {
    for (const Case& c : cases) {
      GEN r = intnum_worker(c.f, nullptr, wq(c.a), wq(c.b), nullptr, prec);
      GEN want = c.want(prec + 1);
      EXPECT_TRUE(close(r, want, 32 * (prec - 2) - 8)) << c.a << " " << c.b << " at " << prec;
      EXPECT_EQ(lg(r), prec);
    }
  }
}

// Both ends at the same infinity: the integral warns and is the exact 0,
// like the table built for those ends.
TEST_F(Intnum, SameInfinityAtBothEnds) {
  const char* ends[][2] = {{"[1]", "[[1], 1]"}, {"[-1]", "[-2]"}, {"[[1], 1]", "[[1], 1]"}, {"[-1]", "[[-1], I]"},
                           {"[[1], -3/2]", "[2]"}};
  for (auto& e : ends) {
    GEN r = nullptr;
    bool raised = true;
    std::string said = testsupport::error_output(
        [&] { r = intnum_worker(one_fn, nullptr, wq(e[0]), wq(e[1]), nullptr, 4); }, &raised);
    EXPECT_FALSE(raised) << e[0] << " " << e[1];
    EXPECT_EQ(r, gen_0) << e[0] << " " << e[1];
    EXPECT_NE(said.find("integral from infty to infty or from -infty to -infty"), std::string::npos) << said;
  }
  EXPECT_EQ(testsupport::eval_text("intnum(x=[1],[1],1/(1+x^2))"), "0");
  EXPECT_EQ(testsupport::eval_text("intnuminit([1],[1])"), "0");
}

TEST_F(Intnum, ErrorMessages) {
  struct Case {
    std::function<void()> f;
    const char* says;
  };
  GEN t = intnuminit(gen_0, gen_1, 2, 4);
  const Case cases[] = {
      {[] { intnuminit(gen_0, gen_1, 31, 4); }, "m too large in intnuminit"},
      {[] { intnuminit(gen_0, gen_1, 20, 4); }, "incorrect table length in intnum initialization"},
      {[] { intnuminit0(gen_0, gen_1, wq("[1, 2]"), 4); }, "intnuminit0"},
      {[&] { intnum_core(one_fn, nullptr, gen_0, gen_1, make_vec2(t, t), 4); }, "intnum"},
      {[&] { intnum_core(one_fn, nullptr, gen_0, wq("Mod(1,3)"), t, 4); }, "intnum"},
      {[] { intnum_worker(one_fn, nullptr, wq("[[-1], I]"), wq("[[1], -I]"), nullptr, 4); },
       "code error in intnum"},
      {[] { inverse_transform(one_fn, nullptr, wq("[1, -1]"), gen_1, 0, nullptr, 4); },
       "exponential increase in integral transform"},
      {[] { inverse_transform(one_fn, nullptr, wq("[1, I]"), gen_1, 0, nullptr, 4); }, "integral transform"},
      {[] { intmellininvshort(wq("[2, 0]"), gen_2, nullptr, 4); },
       "need exponential decrease in intinvmellinshort"},
      {[] { fourier_worker(one_fn, nullptr, wq("[[-1], I]"), gen_0, gen_1, nullptr, 0, 4); },
       "Fourier transform of oscillating functions"},
      {[] { intnuminitgen_worker(one_fn, nullptr, wq("[1]"), wq("[2]"), 0, 0, 4); },
       "infinities of the same sign in intnuminitgen"},
      {[] { intnuminitgen_worker(one_fn, nullptr, wq("[-1]"), wq("[[1], 1]"), 0, 0, 4); },
       "infinities of different type in intnuminitgen"},
      // a constant change of variable never makes the weights negligible
      {[] { intnuminitgen_worker(identity_fn, nullptr, gen_0, gen_1, 2, 0, 4); },
       "incorrect table length in intnum initialization"},
  };
  for (const Case& c : cases) EXPECT_TRUE(error_says(c.f, c.says)) << c.says << ": " << testsupport::error_output(c.f);
  EXPECT_VESK_ERROR(intnuminit0(gen_0, gen_1, wq("2^40"), 4), e_ITOS);
  EXPECT_VESK_ERROR(intnumromb_worker(one_fn, nullptr, gen_0, gen_1, 4, 4), e_FLAG);
}

TEST_F(Intnum, MixedDecayWarnsOnlyInTheBuilders) {
  std::string out = testsupport::error_output([] { intnuminit(gen_0, wq("[[1], 1 + I]"), 2, 4); });
  EXPECT_NE(out.find("both nonzero real and imag. part in coding, real ignored"), std::string::npos) << out;
  out = testsupport::error_output([] { endpoint_code(wq("[[1], 1 + I]"), false); });
  EXPECT_EQ(out, "");
}

// A step function: the trapezoidal sums never settle to the precision.
GEN step_fn(GEN x, void* half) { return R_cmp(x, (GEN)half) > 0 ? gen_1 : gen_0; }

TEST_F(Intnum, RombergGivesUp) {
  GEN third = make_frac(gen_1, int_from_word(3));
  // all 24 refinements, then the error
  EXPECT_VESK_ERROR(intnumromb_worker(step_fn, gtofp(ghalf, 4), third, gen_1, 0, 4), 41);
  // equal ends: the exact zero, nothing evaluated
  EXPECT_EQ(qrom2(nullptr, nullptr, gen_1, gen_1, 4), gen_0);
}

TEST_F(Intnum, RombergFlags) {
  // flag 0 closed, 3 open, 1 the split scheme over a long range, 2 through
  // 1/t from 1 to a far end
  struct Case {
    long flag;
    const char *a, *b, *want;
  };
  const Case cases[] = {
      {0, "0", "1", "Pi/4"},     {3, "0", "1", "Pi/4"},        {1, "-1000", "1000", "2*atan(1000)"},
      {1, "2", "500", "atan(500)-atan(2)"}, {2, "1", "10^30", "Pi/4"}, {0, "1", "0", "-Pi/4"},
  };
  for (const Case& c : cases) {
    GEN r = intnumromb_worker(inv_1px2, nullptr, wq(c.a), wq(c.b), c.flag, 4);
    EXPECT_TRUE(close(r, gtofp(wq(c.want), 4), 50)) << c.flag << " " << c.a << " " << c.b;
  }
}

// Counts the integer points a summation evaluates, and the largest.
struct counter {
  long n = 0, last = 0;
};
GEN counted_inv_square(GEN x, void* d) {
  counter* c = (counter*)d;
  if (typ(x) == t_INT) {
    c->n++;
    c->last = int_to_word(x);
  }
  return inverse(sqr(x));
}

TEST_F(Intnum, SumsSplitAtTheLine) {
  // sigma = 5 from 1: the terms 1..5 directly; alternating sums move an odd
  // last term one further, and both give zeta(2) and -Pi^2/12
  counter c;
  GEN s = sumnum_core(counted_inv_square, &c, gen_1, int_from_word(5), nullptr, 0, 1, 4);
  EXPECT_EQ(c.n, 5);
  EXPECT_EQ(c.last, 5);
  EXPECT_TRUE(close(real(s), szeta(2, 4), 56));
  counter d;
  s = sumnum_core(counted_inv_square, &d, gen_1, int_from_word(5), nullptr, 1, -1, 4);
  EXPECT_EQ(d.n, 6);
  EXPECT_EQ(d.last, 6);
  EXPECT_TRUE(close(real(s), negation(gquotgs(sqr(Pi(4)), 12)), 56));
  EXPECT_TRUE(error_says([] { sumnum_core(one_fn, nullptr, gen_1, wq("I"), nullptr, 0, 1, 4); },
                         "incorrect abscissa in sumnum"));
  EXPECT_TRUE(error_says([] { sumnum_core(one_fn, nullptr, wq("x"), gen_2, nullptr, 0, 1, 4); },
                         "incorrect beginning value in sumnum"));
  EXPECT_VESK_ERROR(sumnum_core(one_fn, nullptr, gen_1, wq("[1, 2, 3]"), nullptr, 0, 1, 4), e_TYPE);
  EXPECT_TRUE(error_says([] { sumnum_core(one_fn, nullptr, gen_1, gen_2, wq("[1]"), 0, 1, 4); },
                         "sumnuminit0"));
}

TEST_F(Intnum, AlternatingTablesDropFarKernels) {
  // beyond x = 32 (prec - 2) the kernel 1/cosh(pi x) is a zero of that
  // exponent, tanh(pi x) leaves the weight alone
  GEN alt = sumnuminit(gen_2, 3, -1, 3), plain = sumnuminit(gen_2, 3, 1, 3);
  GEN base = intnuminit(wq("[-1]"), wq("[1]"), 3, 3);
  GEN xp = comp(base, 4);
  long k = 1;
  while (k < lg(xp) && gcomparesg(32, comp(xp, k)) > 0) k++;
  ASSERT_LT(k, lg(xp));  // the table reaches beyond 32
  GEN w = mcoef(alt, k, 5);
  EXPECT_EQ(typ(w), t_REAL);
  EXPECT_EQ(sgn(w), 0);
  EXPECT_EQ(expo(w), -32);
  EXPECT_EQ(gcompare(mcoef(plain, k, 5), mcoef(base, k, 5)), 0);
  EXPECT_NE(sgn(mcoef(alt, k - 1, 5)), 0);
}

TEST_F(Intnum, TheBoundVariableGetsItsOwnCopy) {
  // a table entry handed to the expression: the variable's value is a copy
  entree* ep = var_entry_fetch("intnum_test_v");
  var_push(ep, gen_0);
  GEN entry = gtoheap(gtofp(ghalf, 4));
  expr_at_record rec{ep, "intnum_test_v"};
  GEN v = expr_point(entry, &rec);
  EXPECT_NE(v, entry);
  EXPECT_NE(ep->value.val, entry);
  EXPECT_EQ(gcompare(v, entry), 0);
  var_pop(ep);
  bloc_kill(entry);
}

}  // namespace
