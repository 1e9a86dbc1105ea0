// Clipping of segments and of window lists.
#include "tests/plot/plot_helpers.h"

namespace {
using namespace plot_test;

TEST(ClipSegment, AgainstTheSquare) {
  struct Case {
    double x1, y1, x2, y2;
    long result;
    double cx1, cy1, cx2, cy2;
  } cases[] = {
      {1, 1, 9, 9, 1, 1, 1, 9, 9},                // inside
      {-5, 5, 5, 5, 3, 0, 5, 5, 5},               // first end moved onto the left border
      {5, 5, -5, 5, 5, 5, 5, 0, 5},               // second end moved
      {-5, 5, 15, 5, 7, 0, 5, 10, 5},             // through both sides
      {5, -5, 5, 15, 7, 5, 0, 5, 10},             // steep: driven along y
      {-2, 6, 6, -2, 7, 0, 4, 4, 0},              // y = 4 - x through two borders
      {10, 5, 12, 5, 5, 10, 5, 10, 5},            // touches the right border
      {-5, -5, -1, 20, 0, 0, 0, 0, 0},            // wholly left
      {11, 0, 12, 5, 0, 0, 0, 0, 0},              // wholly right
      {8, -4, 14, 2, 0, 0, 0, 0, 0},              // passes below the corner
      {-4, 12, 3, 20, 0, 0, 0, 0, 0},             // above, the steep way
  };
  for (auto& c : cases) {
    double x1 = c.x1, y1 = c.y1, x2 = c.x2, y2 = c.y2;
    long r = clip_segment(0, 10, 0, 10, &x1, &y1, &x2, &y2);
    EXPECT_EQ(r, c.result) << c.x1 << "," << c.y1 << " " << c.x2 << "," << c.y2;
    if (!r || !c.result) continue;
    EXPECT_DOUBLE_EQ(x1, c.cx1);
    EXPECT_DOUBLE_EQ(y1, c.cy1);
    EXPECT_DOUBLE_EQ(x2, c.cx2);
    EXPECT_DOUBLE_EQ(y2, c.cy2);
  }
}

class Clip : public PlotTest {
 protected:
  // Window 1 (10 by 10) receives what window 0 (100 by 100) holds, unclipped.
  void copy_into_small() {
    initrect(1, 10, 10);
    window_copy(0, 1, 0, 0);
    window_clip(1);
  }
};

TEST_F(Clip, PolylineThatLeavesAndReentersIsCut) {
  initrect(0, 100, 100);
  const double xs[6] = {1, 5, 15, 15, 5, 1}, ys[6] = {5, 5, 5, 8, 8, 8};
  window_polyline_xy(0, xs, ys, 6, 0);
  window_point_xy(0, 2, 2, 0);  // a cell after the polyline keeps its place
  copy_into_small();
  auto c = cells(1);
  ASSERT_EQ(c.size(), 3u);
  ASSERT_EQ(c[0]->kind, OBJ_POLYLINE);
  ASSERT_EQ(c[0]->count, 3);
  EXPECT_EQ(c[0]->xs[2], 10);
  EXPECT_EQ(c[0]->ys[2], 5);
  ASSERT_EQ(c[1]->kind, OBJ_POLYLINE);
  ASSERT_EQ(c[1]->count, 3);
  EXPECT_EQ(c[1]->xs[0], 10);
  EXPECT_EQ(c[1]->ys[0], 8);
  EXPECT_EQ(c[1]->xs[2], 1);
  EXPECT_EQ(c[2]->kind, OBJ_POINT);
  EXPECT_EQ(window_get(1)->tail, c[2]);
}

TEST_F(Clip, LoneRemainingSegmentBecomesALine) {
  initrect(0, 100, 100);
  const double xs[3] = {1, 15, 5}, ys[3] = {5, 5, 8};
  window_polyline_xy(0, xs, ys, 3, 0);
  copy_into_small();
  auto c = cells(1);
  ASSERT_EQ(c.size(), 2u);
  EXPECT_EQ(c[0]->kind, OBJ_POLYLINE);
  EXPECT_EQ(c[0]->count, 2);
  ASSERT_EQ(c[1]->kind, OBJ_LINE);
  EXPECT_DOUBLE_EQ(c[1]->x1, 10);  // (15, 5) to (5, 8) enters at y = 6.5
  EXPECT_DOUBLE_EQ(c[1]->y1, 6.5);
  EXPECT_DOUBLE_EQ(c[1]->x2, 5);
  EXPECT_DOUBLE_EQ(c[1]->y2, 8);
  EXPECT_EQ(window_get(1)->tail, c[1]);
}

TEST_F(Clip, InvisibleCellsGoAndOthersAreTrimmed) {
  initrect(0, 100, 100);
  window_point_xy(0, 10.4, 3, 0);    // kept: rounds to 10
  window_point_xy(0, 10.6, 3, 0);    // dropped
  window_move_xy(0, 20, 20, 0);
  window_box_xy(0, 30, 30, 0);       // collapses onto the corner: dropped
  window_move_xy(0, 5, 5, 0);
  window_box_xy(0, 50, 8, 0);        // trimmed to the window
  window_move_xy(0, 20, 1, 0);
  window_line_xy(0, 30, 1, 0);       // wholly outside
  const double px[3] = {1, 50, 9}, py[3] = {1, 50, 9.4};
  window_points_xy(0, px, py, 3);
  const double qx[2] = {50, 60}, qy[2] = {50, 60};
  window_points_xy(0, qx, qy, 2);    // none inside: dropped
  const double lx[3] = {20, 30, 40}, ly[3] = {20, 30, 40};
  window_polyline_xy(0, lx, ly, 3, 0);  // no visible segment: dropped
  copy_into_small();
  auto c = cells(1);
  ASSERT_EQ(c.size(), 3u);
  EXPECT_EQ(c[0]->kind, OBJ_POINT);
  EXPECT_EQ(c[0]->x1, 10.4);
  ASSERT_EQ(c[1]->kind, OBJ_BOX);
  EXPECT_EQ(c[1]->x1, 5);
  EXPECT_EQ(c[1]->x2, 10);
  EXPECT_EQ(c[1]->y2, 8);
  ASSERT_EQ(c[2]->kind, OBJ_POINTS);
  ASSERT_EQ(c[2]->count, 2);
  EXPECT_EQ(c[2]->xs[1], 9);
  EXPECT_EQ(window_get(1)->tail, c[2]);
}

}  // namespace
