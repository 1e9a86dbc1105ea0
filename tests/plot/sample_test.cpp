// The picture in characters and the sampling of curves.
#include <malloc.h>

#include <cmath>

#include "tests/plot/plot_helpers.h"

namespace {
using namespace plot_test;

// Bytes the allocator has handed out and not taken back (0 where a
// sanitizer replaces it, which then checks the same thing itself).
size_t heap_in_use() { return mallinfo2().uordblks; }

class Sampling : public PlotTest {
 protected:
  entree* t = nullptr;
  void SetUp() override {
    PlotTest::SetUp();
    t = var_entry_fetch("t");
  }
  // Returns what plot prints to out_file for f over [a, b]. Null bounds leave the range of y to
  // plot, which takes it from the values of f.
  std::string picture(const char* a, const char* b, const std::string& f, GEN ymin = nullptr,
                      GEN ymax = nullptr) {
    // The text has to be read while the capture is still in scope, since out_file is diverted for
    // the life of this object.
    capture c(&out_file);
    plot(t, wq(a), wq(b), f.c_str(), ymin, ymax, 5);
    return c.text();
  }
};

// The constant 5 over [0, 1]: range [0, 5], d = 13, every point at level
// 68 (row 22, a double quote), the zero line at level 3 (row 1, a comma).
const char* const constant_five = R"(
        5 """"""""""""""""""""""""""""""""""""""""""""""""""""""""""""""""
          |                                                              |
          |                                                              |
          |                                                              |
          |                                                              |
          |                                                              |
          |                                                              |
          |                                                              |
          |                                                              |
          |                                                              |
          |                                                              |
          |                                                              |
          |                                                              |
          |                                                              |
          |                                                              |
          |                                                              |
          |                                                              |
          |                                                              |
          |                                                              |
          |                                                              |
          |                                                              |
        0 ,,,,,,,,,,,,,,,,,,,,,,,,,,,,,,,,,,,,,,,,,,,,,,,,,,,,,,,,,,,,,,,,
          0                                                              1
)";

// sin on [0, 6.3]; the levels come from mpmath (gen_picture.py).
const char* const sine_picture = R"(
0.9995736 |'''''''''''_x""""x_'''''''''''''''''''''''''''''''''''''''''''|
          |         _x        "x                                         |
          |        x            "_                                       |
          |       "               _                                      |
          |     _"                 x                                     |
          |    _                    x                                    |
          |   _                      x                                   |
          |  _                        x                                  |
          | _                          x                                 |
          |_                            x                                |
          _,,,,,,,,,,,,,,,,,,,,,,,,,,,,,,x,,,,,,,,,,,,,,,,,,,,,,,,,,,,,,,_
          |                               x                             _|
          |                                _                           _ |
          |                                 _                            |
          |                                  _                        "  |
          |                                   _                      "   |
          |                                    _                   _"    |
          |                                     x                 _      |
          |                                      x               x       |
          |                                       "_            x        |
          |                                         x_        x"         |
-0.999923 |..........................................."x___xx"...........|
          0                                                            6.3
)";

TEST_F(Sampling, PictureOfAConstant) {
  EXPECT_EQ(picture("0", "1", "5"), constant_five);
  // The ends in the other order give the same picture; equal ends none.
  EXPECT_EQ(picture("1", "0", "5"), constant_five);
  EXPECT_EQ(picture("1", "1", "5"), "");
}

TEST_F(Sampling, PictureOfTheSine) { EXPECT_EQ(picture("0", "6.3", sine_text("t")), sine_picture); }

TEST_F(Sampling, PictureBoundsAndVariable) {
  // plot assigns sample points to t while it evaluates the expression; comparing the value pointer
  // afterwards shows that the earlier value is back in place.
  GEN saved = t->value.val;
  std::string given = picture("0", "1", "5", wq("0"), wq("10"));
  // Level (5 - 0) * 6.5 + 3 = 35.5 rounds to 36: row 12, an underscore.
  EXPECT_NE(given.find("       10 |''''"), std::string::npos) << given;
  // The ten blanks are the label column. The first underscore stands where other rows have the
  // axis bar, because the curve is drawn over the frame.
  EXPECT_NE(given.find("          ________"), std::string::npos) << given;
  EXPECT_EQ(t->value.val, saved);
  EXPECT_EQ(message_of([&] { picture("0", "1", "5", wq("3"), wq("2")); }),
            "ymax below ymin in plot");
  // A flat zero: the range becomes [0, 1].
  std::string flat = picture("0", "1", "0");
  EXPECT_EQ(flat.substr(0, 12), "\n        1 |") << flat;
  EXPECT_EQ(t->value.val, saved);
}

TEST_F(Sampling, ShapesOfTheFirstValue) {
  // The final 0 asks for the default number of samples, which is 1000 here, 1500 for a parametric
  // plot and 8 before refinement.
  CurveList* L = rectplothin(t, wq("0"), wq("2"), "[t,t^2]", 5, 0, 0);
  ASSERT_NE(L, nullptr);
  // Record 0 holds the shared abscissas and the other two hold t and t^2. In record 0, count is
  // the number of curves and not of values, so the number of points has to be read from record 1.
  EXPECT_EQ(L->records, 3);
  EXPECT_EQ(L->rec[0].count, 2);  // curves
  EXPECT_EQ(L->rec[1].count, 1000);
  EXPECT_EQ(L->rec[2].count, 1000);
  // The last sample falls on the end of the interval, t = 2.
  EXPECT_DOUBLE_EQ(L->rec[2].values[999], 4);
  // The extents in record 0 cover both curves together: t reaches 2 and t^2 reaches 4.
  EXPECT_DOUBLE_EQ(L->rec[0].y_max, 4);
  EXPECT_DOUBLE_EQ(L->rec[0].x_max, 2);
  curve_list_free(L);

  // The value at the first sample fixes the shape that later ones must have. In the two if cases,
  // ten samples over [0, 2] step by 2/9, so the shape changes at the sixth, t = 10/9, after five
  // samples have been accepted.
  struct Case {
    const char* text;
    long flags, testpoints;
    const char* message;
  } errors[] = {
      {"[t,t^2]", PLOT_REFINE, 0, "multi-curves cannot be plot recursively"},
      {"[t,t^2]~", 0, 0, "not a row vector in ploth"},
      {"[1,2;3,4]", 0, 0, "not a row vector in ploth"},
      {"if(t<1,[t,t],[t])", 0, 10, "inconsistent data in rectplothin"},
      {"if(t<1,[t,t],5)", PLOT_PARAMETRIC, 10, "inconsistent data in rectplothin"},
      {"[t,t,t]", PLOT_PARAMETRIC, 0, "odd number of coordinates (3) in a parametric plot"},
      {"t", 0, 1, "at least two test points are needed in rectplothin (1)"},
      {"t", 0, -3, "at least two test points are needed in rectplothin (-3)"},
  };
  for (auto& c : errors)
    EXPECT_EQ(message_of([&] { rectplothin(t, wq("0"), wq("2"), c.text, 5, c.flags, c.testpoints); }),
              c.message)
        << c.text;

  GEN saved = t->value.val;
  // An empty vector and an interval of length zero are not errors: the result is a null list, and
  // t keeps its value.
  EXPECT_EQ(rectplothin(t, wq("0"), wq("1"), "[]", 5, 0, 0), nullptr);
  EXPECT_EQ(rectplothin(t, wq("1"), wq("1"), "t", 5, 0, 0), nullptr);
  EXPECT_EQ(t->value.val, saved);
}

TEST_F(Sampling, ParametricFlagOnANumberIsIgnored) {
  std::string warned = error_text([&] {
    CurveList* L = rectplothin(t, wq("0"), wq("1"), "3*t", 5, PLOT_PARAMETRIC, 11);
    // Inside the lambda a failed ASSERT leaves just the lambda, so the check of the warning below
    // would still run.
    ASSERT_NE(L, nullptr);
    // With the flag ignored this is an ordinary plot: one record of abscissas and one of 3*t,
    // whose eleventh value is 3 at t = 1.
    EXPECT_EQ(L->records, 2);
    EXPECT_EQ(L->rec[1].count, 11);
    EXPECT_DOUBLE_EQ(L->rec[0].values[10], 1);
    EXPECT_DOUBLE_EQ(L->rec[1].values[10], 3);
    curve_list_free(L);
  });
  EXPECT_NE(warned.find("flag PLOT_PARAMETRIC ignored"), std::string::npos) << warned;
}

TEST_F(Sampling, ParametricCurves) {
  // Components pair up as x and y: (t, t^2) is the first curve and (2*t, -t) the second. Each has
  // its own abscissas, so the two curves take four records, where the layout with shared abscissas
  // would take three.
  CurveList* L = rectplothin(t, wq("-1"), wq("2"), "[t,t^2,2*t,-t]", 5, PLOT_PARAMETRIC, 0);
  ASSERT_NE(L, nullptr);
  EXPECT_EQ(L->records, 4);
  EXPECT_EQ(L->rec[0].count, 2);
  EXPECT_EQ(L->rec[1].count, 1500);
  EXPECT_EQ(L->rec[3].count, 1500);
  // The extents span both curves. The largest x, 4, comes from 2*t and the largest y, 4, from t^2,
  // both at t = 2.
  const CurveRecord& B = L->rec[0];
  EXPECT_DOUBLE_EQ(B.x_min, -2);  // 2t at t = -1
  EXPECT_DOUBLE_EQ(B.x_max, 4);
  EXPECT_DOUBLE_EQ(B.y_min, -2);  // -t at t = 2
  EXPECT_DOUBLE_EQ(B.y_max, 4);
  EXPECT_DOUBLE_EQ(L->rec[2].values[1499], 4);
  curve_list_free(L);
}

TEST_F(Sampling, RefinementFollowsTheBends) {
  // A flat range never stops the halving before depth 10.
  CurveList* L = rectplothin(t, wq("0"), wq("1"), "2", 5, PLOT_REFINE, 0);
  ASSERT_NE(L, nullptr);
  // The 8 starting points leave 7 gaps. Halving a gap down to depth 10 adds 2^10 - 1 = 1023 points
  // inside it, so the total is 8 + 7161 = 7169.
  EXPECT_EQ(L->rec[1].count, 8 + 7 * 1023);
  curve_list_free(L);

  L = rectplothin(t, wq("0"), wq("1"), "t^3", 5, PLOT_REFINE, 3);
  ASSERT_NE(L, nullptr);
  long n = L->rec[1].count;
  EXPECT_GT(n, 3);
  // Three starting points leave two gaps, so even full refinement gives 3 + 2 * 1023 = 2049
  // points, within this looser limit.
  EXPECT_LT(n, 3 * 1024);
  // Points found by halving must be stored between their neighbours: abscissas have to rise
  // strictly, with each ordinate still beside its own abscissa.
  for (long i = 0; i < n; i++) {
    double x = L->rec[0].values[i];
    EXPECT_NEAR(L->rec[1].values[i], x * x * x, 1e-8);
    if (i) {
      EXPECT_GT(x, L->rec[0].values[i - 1]);
    }
  }
  EXPECT_EQ(L->rec[0].values[0], 0);
  EXPECT_DOUBLE_EQ(L->rec[0].values[n - 1], 1);
  curve_list_free(L);

  // The circle, refined as a parametric curve: every point on it.
  L = rectplothin(t, wq("-1"), wq("1"), "[(1-t^2)/(1+t^2),2*t/(1+t^2)]", 5,
                  PLOT_REFINE | PLOT_PARAMETRIC, 4);
  ASSERT_NE(L, nullptr);
  n = L->rec[1].count;
  EXPECT_GT(n, 4);
  for (long i = 0; i < n; i++)
    EXPECT_NEAR(std::hypot(L->rec[0].values[i], L->rec[1].values[i]), 1, 1e-8);
  // The lowest point belongs to the first sample: at t = -1 the second component is -2/2 = -1.
  EXPECT_DOUBLE_EQ(L->rec[0].y_min, -1);
  curve_list_free(L);
}

TEST_F(Sampling, CurveFunctionWithoutText) {
  // SetUp has cleared the curve function, so a null text leaves nothing to evaluate.
  EXPECT_EQ(message_of([&] { rectplothin(t, wq("0"), wq("1"), nullptr, 5, 0, 5); }),
            "no function to plot");
  curve_function_set(wq("x^2 + 1"));
  avma = av;  // the engine keeps its own copy
  // Reuses the stack space just released by resetting avma. Had the engine kept a pointer to the
  // polynomial instead of a copy, the plot below would read these numbers.
  wq("[1, 2, 3, 4, 5, 6, 7, 8]");
  CurveList* L = rectplothin(nullptr, wq("0"), wq("2"), nullptr, 5, 0, 5);
  ASSERT_NE(L, nullptr);
  // Five samples over [0, 2] end at x = 2, where x^2 + 1 is 5. No variable entry is needed for a
  // stored function.
  EXPECT_DOUBLE_EQ(L->rec[1].values[4], 5);
  curve_list_free(L);
}

TEST_F(Sampling, AnErrorInTheExpressionLeavesNothing) {
  GEN saved = t->value.val;
  // Both expressions work for the first half of the interval and then fail, so buffers are already
  // in use when the error is raised. With 20 samples and no refinement the first bad one is the
  // eleventh, t = 10/19. The first text fails in evaluation, the second by changing from a number
  // to a vector.
  const char* bad[] = {"if(t>1/2,1/0,t)", "if(t>1/2,[t],t)"};
  for (const char* text : bad) {
    for (long flags : {0L, (long)PLOT_REFINE}) {
      auto run = [&] { rectplothin(t, gen_0, gen_1, text, 5, flags, 20); };
      error_of(run);  // the interpreter's caches fill on the first run
      size_t before = heap_in_use();
      EXPECT_NE(error_of(run), -1);
      // Equal byte counts mean that the sample buffers were released although the error skipped
      // the normal return.
      EXPECT_EQ(heap_in_use(), before) << text;
      EXPECT_EQ(t->value.val, saved);
      // An entry left on vstack would mean that the temporary binding of t had not been undone.
      EXPECT_EQ(t->vstack, nullptr);
    }
  }
}

TEST_F(Sampling, GivenCoordinates) {
  EXPECT_EQ(message_of([] { gtodblList(wq("[[1, 2]]"), 0); }), "single vector in gtodblList");
  // The second string selects the mode: 1 for parametric pairs, 0 for a first vector of abscissas
  // shared by the rest. Lengths must agree within a pair or with the shared vector, and each
  // component must itself be a vector.
  const char* bad[][2] = {
      {"5", "0"},
      {"[[1, 2], [3]]", "0"},
      {"[[1, 2], [3], [4, 5]]", "1"},
      {"[[1, 2], [3, 4], [5]]", "0"},
      {"[[1, 2], 3]", "1"},
  };
  for (auto& b : bad)
    EXPECT_EQ(message_of([&] { gtodblList(wq(b[0]), b[1][0] == '1' ? (long)PLOT_PARAMETRIC : 0L); }),
              "incorrect type in gtodblList")
        << b[0];
  EXPECT_EQ(gtodblList(wq("[]"), 0), nullptr);
  EXPECT_EQ(gtodblList(wq("[[], []]"), 0), nullptr);
  // The only complete pair is empty and [1] has no partner, so there is no point to plot and the
  // result is null.
  EXPECT_EQ(gtodblList(wq("[[], [], [1]]"), PLOT_PARAMETRIC), nullptr);

  // Two curves sharing their abscissas.
  CurveList* L = gtodblList(wq("[[1, 2, 3], [4, 5, 6]~, [1/2, -7, 0.25]]"), 0);
  ASSERT_NE(L, nullptr);
  // Three vectors make two curves, as the first supplies the abscissas. Rows and columns may be
  // mixed.
  EXPECT_EQ(L->rec[0].count, 2);
  EXPECT_EQ(L->rec[2].count, 3);
  EXPECT_EQ(L->rec[2].values[0], 0.5);
  EXPECT_EQ(L->rec[0].x_min, 1);
  EXPECT_EQ(L->rec[0].x_max, 3);
  // The lowest y comes from the third vector and the highest from the second, so the range covers
  // both curves.
  EXPECT_EQ(L->rec[0].y_min, -7);
  EXPECT_EQ(L->rec[0].y_max, 6);
  curve_list_free(L);

  // Parametric: the last component without a partner takes no part.
  L = gtodblList(wq("[[], [], [1, 2], [3, 4], [100, \"no\"]]"), PLOT_PARAMETRIC);
  ASSERT_NE(L, nullptr);
  // The empty first pair still counts as a curve and keeps its records, which puts the ordinates
  // of the second pair in record 3.
  EXPECT_EQ(L->rec[0].count, 2);
  EXPECT_EQ(L->rec[3].count, 2);
  // The empty pair must not influence the extents, which come from [1, 2] and [3, 4] alone.
  EXPECT_EQ(L->rec[0].x_min, 1);
  EXPECT_EQ(L->rec[0].x_max, 2);
  EXPECT_EQ(L->rec[0].y_min, 3);
  EXPECT_EQ(L->rec[0].y_max, 4);
  curve_list_free(L);

  // Built once, outside the measured calls, so that reading the text does not change the heap
  // count.
  GEN bad_entry = wq("[[1, 2], [3, I]]");
  // A first failing run fills whatever is cached, so the measured run below starts from a steady
  // heap.
  error_of([&] { gtodblList(bad_entry, 0); });
  size_t before = heap_in_use();
  EXPECT_NE(error_of([&] { gtodblList(bad_entry, 0); }), -1);
  EXPECT_EQ(heap_in_use(), before);
}

}  // namespace
