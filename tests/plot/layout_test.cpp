// Ticks, framed graphs, data plots and smoothed curves.
#include <malloc.h>

#include <cmath>

#include "kernel/real.h"
#include "tests/plot/plot_helpers.h"

namespace {
using namespace plot_test;

class Layout : public PlotTest {
 protected:
  entree* t = nullptr;
  void SetUp() override {
    PlotTest::SetUp();
    t = var_entry_fetch("t");
  }
  // The four bounds a plot returns.
  static void expect_bounds(GEN r, double x0, double x1, double y0, double y1) {
    ASSERT_EQ(typ(r), t_VEC);
    ASSERT_EQ(lg(r), 5);
    EXPECT_DOUBLE_EQ(rtodbl(comp(r, 1)), x0);
    EXPECT_DOUBLE_EQ(rtodbl(comp(r, 2)), x1);
    EXPECT_DOUBLE_EQ(rtodbl(comp(r, 3)), y0);
    EXPECT_DOUBLE_EQ(rtodbl(comp(r, 4)), y1);
  }
  static std::vector<const DrawObject*> of_kind(long ne, long kind) {
    std::vector<const DrawObject*> v;
    for (const DrawObject* c : cells(ne))
      if (c->kind == kind) v.push_back(c);
    return v;
  }
};

TEST_F(Layout, TicksOfAScale) {
  const DeviceGeometry* G = postscript_geometry_ready();
  initrect(0, 200, 50);
  window_scale_xy(0, 0, 10, 0, 50);  // 20 device units per unit along x
  // len 40 and n = 10; minstep 10/11, so the step is 1; the margins of
  // 0.1 leave the ticks 1 to 9, the one at 5 long.
  window_ticks(G, 0, 0, 0, 10, 0, 0, 10, TICKS_SIDE_PLUS);
  auto c = cells(0);
  ASSERT_EQ(c.size(), 9u);
  for (long k = 0; k < 9; k++) {
    EXPECT_EQ(c[k]->kind, OBJ_LINE);
    EXPECT_DOUBLE_EQ(c[k]->x1, 20.0 * (k + 1));
    EXPECT_DOUBLE_EQ(c[k]->x2, 20.0 * (k + 1));
    EXPECT_DOUBLE_EQ(c[k]->y2, 50);
    EXPECT_DOUBLE_EQ(c[k]->y1, k == 4 ? 42.5 : 45) << k;
  }

  struct Case {
    long flags;
    long count;
    double first, step, y1, y2;  // positions of the first tick, short
  } cases[] = {
      {TICKS_SIDE_PLUS | TICKS_EVEN, 9, 20, 20, 45, 50},
      {TICKS_SIDE_PLUS | TICKS_SIDE_MINUS, 9, 20, 20, 45, 55},
      {TICKS_SIDE_MINUS, 9, 20, 20, 50, 55},
      // Without margins 0 to 10 makes 11 ticks of 1: the step 2 is taken.
      {TICKS_SIDE_PLUS | TICKS_NO_MARGIN, 6, 0, 40, 42.5, 50},
  };
  for (auto& k : cases) {
    initrect(0, 200, 50);
    window_scale_xy(0, 0, 10, 0, 50);
    window_ticks(G, 0, 0, 0, 10, 0, 0, 10, k.flags);
    auto d = cells(0);
    ASSERT_EQ((long)d.size(), k.count) << k.flags;
    EXPECT_DOUBLE_EQ(d[0]->x1, k.first) << k.flags;
    EXPECT_DOUBLE_EQ(d[1]->x1, k.first + k.step) << k.flags;
    EXPECT_DOUBLE_EQ(d[0]->y1, k.y1) << k.flags;
    EXPECT_DOUBLE_EQ(d[0]->y2, k.y2) << k.flags;
  }
  // Too short a segment carries no tick.
  initrect(0, 200, 50);
  window_ticks(G, 0, 0, 10, 5, 10, 0, 1, TICKS_SIDE_PLUS);
  EXPECT_TRUE(cells(0).empty());
}

// Scales at the edges of the doubles: a denormal span of labels has no
// step (no ticks, and the walk through the steps ends); a segment of 10^9
// device units gets a bounded number of ticks; an infinite one none.
TEST_F(Layout, TicksAtTheEdgesOfTheDoubles) {
  const DeviceGeometry* G = postscript_geometry_ready();
  const struct {
    double scale, l1, l2;
    size_t at_most;
  } cases[] = {
      {20, 0, 4.9e-323, 0},          // denormal span
      {20, 1e-310, 3e-310, 10},      // denormal labels, a step of 10^-311
      {1e8, 0, 10, 10000},           // 10^9 device units
      {1e300, 0, 10, 0},             // an infinite segment
      {20, 0, 1e308, 10},            // a span near the largest double
  };
  for (auto& c : cases) {
    initrect(0, 200, 50);
    window_scale_xy(0, 0, 10 * c.scale / 20, 0, 50);
    window_ticks(G, 0, 0, 0, 10, 0, c.l1, c.l2, TICKS_SIDE_PLUS);
    EXPECT_LE(cells(0).size(), c.at_most) << c.scale << " " << c.l2;
  }
}

TEST_F(Layout, DataPlotOfOnePoint) {
  initrect(3, 100, 100);
  GEN r = window_plot_data(3, wq("[[1],[2]]"), PLOT_HIDE_FRAME);
  expect_bounds(r, 0.9, 1.1, 1.8, 2.2);
  EXPECT_EQ(window_get(3)->has_graph, 1);
  for (const DrawObject* c : cells(3)) EXPECT_NE(c->colour, 2) << c->kind;  // no axis
  auto p = of_kind(3, OBJ_POLYLINE);
  ASSERT_EQ(p.size(), 1u);
  EXPECT_NEAR(p[0]->xs[0], 50, 1e-9);
  EXPECT_NEAR(p[0]->ys[0], 50, 1e-9);

  // x from 0 to 0: the range becomes [-0.1, 0.1], which holds the y axis.
  initrect(3, 100, 100);
  r = window_plot_data(3, wq("[[0,0],[1,2]]"), PLOT_HIDE_FRAME | PLOT_HIDE_X_AXIS);
  expect_bounds(r, -0.1, 0.1, 1, 2);
  auto lines = of_kind(3, OBJ_LINE);
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(lines[0]->colour, 2);
  EXPECT_NEAR(lines[0]->x1, 50, 1e-9);
  EXPECT_NEAR(lines[0]->x2, 50, 1e-9);

  EXPECT_EQ(text_of(window_plot_data(3, wq("[[],[]]"), 0)), "[]");
  EXPECT_EQ(text_of(plot_data(wq("[]"), wq("[]"), 0)), "[]");
}

TEST_F(Layout, CurvesAsMarksAndLines) {
  initrect(2, 100, 100);
  default_point_type = 10;
  default_line_type = 20;
  window_plot_data(2, wq("[[0,1,2],[0,1,4],[4,2,0]]"),
                   PLOT_HIDE_FRAME | PLOT_HIDE_X_AXIS | PLOT_HIDE_Y_AXIS | PLOT_MARKS_LINES);
  auto c = cells(2);
  ASSERT_EQ(c.size(), 10u);
  const long kinds[10] = {OBJ_LINE_TYPE, OBJ_POINT_TYPE, OBJ_POINTS, OBJ_LINE_TYPE, OBJ_POLYLINE,
                          OBJ_LINE_TYPE, OBJ_POINT_TYPE, OBJ_POINTS, OBJ_LINE_TYPE, OBJ_POLYLINE};
  const long values[10] = {10, 10, 0, 20, 0, 11, 11, 0, 21, 0};
  for (long i = 0; i < 10; i++) {
    EXPECT_EQ(c[i]->kind, kinds[i]) << i;
    if (values[i]) {
      EXPECT_EQ(c[i]->ivalue, values[i]) << i;
    }
  }
  EXPECT_EQ(c[2]->colour, 4);
  EXPECT_EQ(c[7]->colour, 5);
  EXPECT_EQ(c[4]->count, 3);

  initrect(2, 100, 100);
  window_plot_data(2, wq("[[0,1,2],[0,1,4]]"), PLOT_HIDE_FRAME | PLOT_MARKS);
  EXPECT_TRUE(of_kind(2, OBJ_POLYLINE).empty());
  EXPECT_EQ(of_kind(2, OBJ_POINTS).size(), 1u);
}

TEST_F(Layout, KeepScaleAndFrameWithoutADevice) {
  initrect(2, 100, 100);
  window_scale_xy(2, 0, 1, 0, 1);
  window_plot_data(2, wq("[[0,10],[0,10]]"), PLOT_HIDE_FRAME | PLOT_KEEP_SCALE);
  EXPECT_DOUBLE_EQ(window_get(2)->x_scale, 100);
  // A frame needs the geometry of the screen.
  EXPECT_EQ(message_of([] { window_plot_data(2, wq("[[0,1],[0,1]]"), 0); }),
            "high resolution graphics disabled");
}

TEST_F(Layout, PostScriptGraph) {
  GEN r = postscript_plot(t, gen_0, wq("3"), "2*t-1", 5, 0, 4);
  expect_bounds(r, 0, 3, -1, 5);
  std::string page = ps_text();
  const char* expected[] = {
      "(5) 14 49 m 90 rotate show -90 rotate\n",     // y_max at (60, 0), right, top, gap
      "(-1) 736 43 m 90 rotate show -90 rotate\n",   // y_min at (60, 741), right, gaps
      "(0) 755 60 m 90 rotate show -90 rotate\n",    // x_min below it
      "(3) 755 1049 m 90 rotate show -90 rotate\n",  // x_max at (1055, 741)
      // The graph window, 995 by 736, at (60, 4).
      "4 60 m 4 1055 l 740 1055 l 740 60 l closepath\nstroke\n",
      // The curve: (0, -1) at the bottom left to (3, 5) at the top right.
      "740 60 m\n495 392 l\n249 723 l\n4 1055 l\nstroke\n",
  };
  for (const char* e : expected) EXPECT_NE(page.find(e), std::string::npos) << e << page;
  EXPECT_EQ(count_lines(page, "%!"), 1);
  EXPECT_EQ(window_get(16)->head, nullptr);  // both windows are gone
  EXPECT_EQ(window_get(17)->head, nullptr);
}

TEST_F(Layout, FlagsAreCombinedBitwise) {
  // A flag that already holds PLOT_TO_POSTSCRIPT still goes to PostScript.
  postscript_plot(t, gen_0, gen_1, "t", 5, PLOT_TO_POSTSCRIPT, 2);
  EXPECT_EQ(count_lines(ps_text(), "%!"), 1);
  // An odd data flag keeps its parametric bit and never turns into
  // PLOT_KEEP_SCALE: the line spans the whole graph window.
  plot_data(wq("[0,10]"), wq("[0,5]"), PLOT_TO_POSTSCRIPT | PLOT_PARAMETRIC | PLOT_REFINE);
  EXPECT_EQ(count_lines(ps_text(), "%!"), 2);
  std::string second = ps_text().substr(ps_text().rfind("%!"));
  EXPECT_NE(second.find("740 60 m\n4 1055 l\nstroke\n"), std::string::npos) << second;
}

TEST_F(Layout, DataPlotFlags) {
  postscript_plot_data(wq("[1,2,3]"), wq("[1,4,9]"), 0);  // marks only
  std::string marks = ps_text();
  EXPECT_EQ(count_lines(marks, "%!"), 1);
  long points = 0;
  for (size_t p = 0; (p = marks.find(" p\n", p)) != std::string::npos; p++) points++;
  EXPECT_EQ(points, 3);
  std::remove(ps.c_str());
  postscript_plot_data(wq("[1,2,3]"), wq("[1,4,9]"), 1);  // a polyline
  std::string line = ps_text();
  EXPECT_EQ(line.find(" p\n"), std::string::npos);
  EXPECT_NE(line.find("740 60 m\n"), std::string::npos);
}

TEST_F(Layout, AnErrorInAPlotLeavesNothing) {
  auto run = [&] { postscript_plot(t, gen_0, gen_1, "if(t>1/2,1/0,t)", 5, PLOT_REFINE, 4); };
  error_of(run);
  size_t before = mallinfo2().uordblks;
  EXPECT_NE(error_of(run), -1);
  EXPECT_EQ(mallinfo2().uordblks, before);
  EXPECT_EQ(ps_text(), "<missing>");
}

// The cubic pieces of a smoothed curve, mapped back to user coordinates.
class Smooth : public Layout {
 protected:
  void plot(const char* data, long flags) {
    initrect(1, 300, 270);
    window_plot_data(1, wq(data), flags | PLOT_SMOOTH | PLOT_HIDE_FRAME | PLOT_HIDE_X_AXIS |
                                      PLOT_HIDE_Y_AXIS);
  }
  static double user_x(const DrawObject* c, long i) {
    const RectWindow* w = window_get(1);
    return (c->xs[i] - w->x_shift) / w->x_scale;
  }
  static double user_y(const DrawObject* c, long i) {
    const RectWindow* w = window_get(1);
    return (c->ys[i] - w->y_shift) / w->y_scale;
  }
};

TEST_F(Smooth, PiecesThroughFourPoints) {
  plot("[[0,1,2,3],[0,1,8,27]]", 0);  // the cubic through them is x^3
  auto p = of_kind(1, OBJ_POLYLINE);
  ASSERT_EQ(p.size(), 1u);
  EXPECT_EQ(p[0]->colour, 4);
  EXPECT_GT(p[0]->count, 2);
  EXPECT_NEAR(user_x(p[0], 0), 0, 1e-9);
  EXPECT_NEAR(user_x(p[0], p[0]->count - 1), 3, 1e-9);
  for (long i = 0; i < p[0]->count; i++)
    EXPECT_NEAR(user_y(p[0], i), std::pow(user_x(p[0], i), 3), 1e-6);

  // Five points: [P1, P3] and [P3, P5], joined at P3.
  plot("[[0,1,2,3,4],[0,1,8,27,64]]", 0);
  p = of_kind(1, OBJ_POLYLINE);
  ASSERT_EQ(p.size(), 2u);
  EXPECT_NEAR(user_x(p[0], p[0]->count - 1), 2, 1e-9);
  EXPECT_NEAR(user_x(p[1], 0), 2, 1e-9);
  EXPECT_NEAR(user_x(p[1], p[1]->count - 1), 4, 1e-9);

  // Parametric: x(t) = t - 1 and y(t) = (t - 1)^2 over t from 1 to 4.
  plot("[[0,1,2,3],[0,1,4,9]]", PLOT_PARAMETRIC);
  p = of_kind(1, OBJ_POLYLINE);
  ASSERT_EQ(p.size(), 1u);
  for (long i = 0; i < p[0]->count; i++)
    EXPECT_NEAR(user_y(p[0], i), std::pow(user_x(p[0], i), 2), 1e-6);
  EXPECT_NEAR(user_x(p[0], p[0]->count - 1), 3, 1e-9);
}

TEST_F(Smooth, LineTypesAndDegeneratePieces) {
  default_line_type = 7;
  plot("[[0,1,2,3],[0,1,8,27],[1,1,1,2]]", 0);
  EXPECT_EQ(default_line_type, 7);
  auto c = cells(1);
  std::vector<long> types;
  for (size_t i = 0; i + 1 < c.size(); i++)
    if (c[i]->kind == OBJ_LINE_TYPE && c[i + 1]->kind == OBJ_POLYLINE) types.push_back(c[i]->ivalue);
  ASSERT_EQ(types.size(), 2u);
  EXPECT_EQ(types[0], 7);
  EXPECT_EQ(types[1], 8);

  // Two equal abscissas in a window of four points: that piece is left out.
  plot("[[0,1,1,2,3],[0,1,2,3,4]]", 0);
  EXPECT_TRUE(of_kind(1, OBJ_POLYLINE).empty());
  plot("[[0,1,2,2,3,4,5],[0,1,2,3,4,5,6]]", 0);
  EXPECT_EQ(of_kind(1, OBJ_POLYLINE).size(), 1u);  // only the last window is sound
  EXPECT_EQ(default_line_type, 7);

  EXPECT_EQ(message_of([&] { plot("[[0,1,2],[0,1,2]]", 0); }), "Too few points (3) for spline plot");
  EXPECT_EQ(default_line_type, 7);
}

}  // namespace
